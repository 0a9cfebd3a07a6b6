#pragma once

#include "platform/DeviceContext.h"
#include "platform/PaintBox.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

// The one-line editor of a numbered level's text. The characters 0 to 8
// stand for the numbers of levels 1 to 9: a plain edit can neither show nor
// protect them, so this one keeps the text as single characters, draws each
// placeholder as the number it stands for on its level's colour and edits
// whole characters only. Placeholders come in through the owner, never by
// typing.
class TLevelTextEdit {
public:
    static constexpr int32_t kMaxChars = 255;

    explicit TLevelTextEdit(platform::TPaintBox& box);

    // The owner's display of a placeholder: its colour and the text shown.
    std::function<std::pair<platform::TColorRef, std::u16string>(char16_t placeholder)> PlaceholderSource;
    // After every change of the characters.
    std::function<void(TLevelTextEdit& editor)> OnChange;

    const std::u16string& Chars() const { return m_chars; }
    void SetChars(const std::u16string& chars) { m_chars = chars.substr(0, kMaxChars); }
    int32_t Caret() const { return m_caret; }
    void SetCaret(int32_t caret);
    int32_t FirstVisible() const { return m_first; }
    // Measures the characters again, keeps the caret in view and repaints.
    void Relayout(int32_t firstVisible);

    // Key-down; false when the key is not the editor's.
    bool KeyDown(uint16_t key, uint8_t shift);
    void TypeChar(char16_t c);
    // Inserts up to the first control character, within the length limit.
    void Paste(const std::u16string& text);
    void MouseDown(int32_t x);
    void Paint(platform::TDeviceContext& dc);

    platform::TPaintBox& Box() { return m_box; }

private:
    int32_t CharWidth(int32_t index) const;
    int32_t VisibleCount(int32_t first) const;
    void Changed();
    platform::TFontRef Font() const;

    platform::TPaintBox& m_box;
    std::u16string m_chars;
    int32_t m_first = 0;
    int32_t m_caret = 0;
};
