/*
 * Builds a dialog control in one call: each helper creates it with the parent as owner, attaches
 * it, and sets its bounds and content. Click callbacks without parameters are wrapped to fit
 * OnClick, which passes the sender.
 */
#pragma once

#include "foundation/text/TextUtils.h"
#include "platform/Controls.h"

#include <functional>
#include <string>
#include <vector>

// Placing the controls of the printing and page dialogs.
namespace printing_controls {

// TControlKind needs a constructor taking just the owner. Empty text is not set, so the control
// keeps its default.
template <class TControlKind>
TControlKind* Place(platform::TWinControl* parent, const std::string& text, int left, int top, int width,
                    int height) {
    auto* control = new TControlKind(parent);
    control->SetParent(parent);
    if (!text.empty())
        control->SetText(text);
    control->SetBounds(left, top, width, height);
    return control;
}

inline platform::TLabel* Label(platform::TWinControl* parent, const std::string& text, int left, int top, int width) {
    return Place<platform::TLabel>(parent, text, left, top, width, 16);
}

inline platform::TCheckBox* CheckBox(platform::TWinControl* parent, const std::string& text, int left, int top,
                                     int width, std::function<void()> click = nullptr) {
    auto* box = Place<platform::TCheckBox>(parent, text, left, top, width, 18);
    // Without a callback OnClick stays unset; a wrapped empty std::function would throw when
    // clicked.
    if (click)
        box->OnClick = [click](platform::TComponent*) { click(); };
    return box;
}

inline platform::TRadioButton* Radio(platform::TWinControl* parent, const std::string& text, int left, int top,
                                     int width, std::function<void()> click = nullptr) {
    auto* radio = Place<platform::TRadioButton>(parent, text, left, top, width, 18);
    if (click)
        radio->OnClick = [click](platform::TComponent*) { click(); };
    return radio;
}

inline platform::TButton* Button(platform::TWinControl* parent, const std::string& text, int left, int top, int width,
                                 std::function<void()> click) {
    auto* button = Place<platform::TButton>(parent, text, left, top, width, 24);
    // Here the callback is required and must not be empty.
    button->OnClick = [click](platform::TComponent*) { click(); };
    return button;
}

inline platform::TComboBox* List(platform::TWinControl* parent, int left, int top, int width,
                                 const std::vector<std::string>& items) {
    // Place cannot be used, as this constructor also takes the combo style.
    auto* combo = new platform::TComboBox(parent, platform::TComboStyle::DropDownList);
    combo->SetParent(parent);
    combo->SetBounds(left, top, width, 22);
    // Each item carries its index in items as data.
    for (size_t i = 0; i < items.size(); ++i)
        combo->AddItem(Utf8ToWide(items[i]), static_cast<intptr_t>(i));
    // The first item is preselected; an empty list has no selection.
    if (!items.empty())
        combo->SetItemIndex(0);
    return combo;
}

} // namespace printing_controls
