#pragma once

#include "platform/Controls.h"
#include "platform/Forms.h"

#include <string>

// Placing the controls of the field, note, page-number, columns, hyperlink
// and table of contents dialogs, and the 8-bit texts (field instructions,
// bookmark names) they show.
namespace form_placing {

template <class T>
T* Place(T* control, platform::TWinControl* parent, int left, int top, int width, int height) {
    control->SetParent(parent);
    control->SetBounds(left, top, width, height);
    return control;
}

inline platform::TLabel* AddLabel(platform::TForm* form, const std::string& caption, int left, int top, int width) {
    auto* label = Place(new platform::TLabel(form), form, left, top, width, 16);
    label->SetCaption(caption);
    return label;
}

// Each byte as the character of the same code.
inline std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// Characters beyond one byte become "?".
inline std::string Narrow(const std::u16string& text) {
    std::string out;
    for (char16_t c : text)
        out += c < 256 ? char(c) : '?';
    return out;
}

} // namespace form_placing
