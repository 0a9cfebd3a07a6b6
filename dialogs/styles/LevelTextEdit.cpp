/*
 * Keeps a level's text as single characters and edits and draws it in a paint box. The constructor
 * routes the box's events to the methods here. Edits change m_chars and m_caret and end in
 * Changed, which lays out the line and then tells the owner; mere caret moves call Relayout alone.
 * Painting, hit testing and scrolling all measure through CharWidth, so they agree on where each
 * character stands. SetChars leaves caret and scroll position as they were, so a Relayout has to
 * follow it.
 */
#include "dialogs/styles/LevelTextEdit.h"

#include "foundation/drawing/Colors.h"
#include "foundation/text/TextUtils.h"
#include "platform/AudioOutput.h"
#include "platform/Clipboard.h"
#include "platform/Controls.h"
#include "platform/FontEngine.h"

#include <algorithm>

using namespace platform;

namespace {

constexpr uint16_t kVkInsertKey = 45, kVkLetterV = 'V';
constexpr int32_t kInset = 3;

bool IsPlaceholder(char16_t c) { return c <= 8; }

// Averages each channel, the low byte being red. Pure red on white gives (255+255)/2 = 255 for red
// and (0+255)/2 = 127 for green and blue.
TColorRef Blend(TColorRef color, TColorRef background) {
    // Half the colour on the window colour: readable text on a tint.
    auto mix = [](uint32_t a, uint32_t b) { return (a + b) / 2; };
    return Rgb(uint8_t(mix(color & 0xFF, background & 0xFF)), uint8_t(mix((color >> 8) & 0xFF, (background >> 8) & 0xFF)),
               uint8_t(mix((color >> 16) & 0xFF, (background >> 16) & 0xFF)));
}

} // namespace

// The handlers capture this object's address and the box is held by reference, so the editor must
// stay in place while the box can raise events, and the box must outlive the editor.
TLevelTextEdit::TLevelTextEdit(TPaintBox& box) : m_box(box) {
    m_box.OnPaint = [this](TPaintBox&, TDeviceContext& dc) { Paint(dc); };
    m_box.OnMouseDown = [this](TPaintBox&, int x, int) { MouseDown(x); };
    m_box.OnKeyDown = [this](TComponent*, uint16_t& key, TShiftState shift) {
        // A zeroed key counts as used up; keys that KeyDown turns down go on unchanged.
        if (KeyDown(key, shift))
            key = 0;
    };
    m_box.OnKeyPress = [this](TComponent*, char& key) {
        // Through unsigned char, since a plain char may be signed and codes above 127 would then
        // turn negative and fail the test.
        const unsigned char c = static_cast<unsigned char>(key);
        if (c > 31 && c != 255)
            TypeChar(char16_t(c));
        key = 0;
    };
}

TFontRef TLevelTextEdit::Font() const {
    TFontRequest request;
    request.Height = -13;
    request.FaceName = "Arial";
    return MakeFont(request);
}

// The caret stands between characters: 0 is before the first, the size is after the last. Nothing
// is repainted until Relayout runs.
void TLevelTextEdit::SetCaret(int32_t caret) { m_caret = std::clamp(caret, 0, int32_t(m_chars.size())); }

int32_t TLevelTextEdit::CharWidth(int32_t index) const {
    const char16_t c = m_chars[size_t(index)];
    if (IsPlaceholder(c)) {
        const std::u16string text = PlaceholderSource ? PlaceholderSource(c).second : std::u16string();
        // A placeholder is as wide as the whole text shown for it. Without a source or a text it
        // takes no room, yet still counts as one character for the caret.
        return text.empty() ? 0 : Font()->TextWidth(text);
    }
    return Font()->TextWidth(std::u16string(1, c));
}

int32_t TLevelTextEdit::VisibleCount(int32_t first) const {
    const int32_t room = m_box.Width() - 2 * kInset;
    int32_t n = 0, sum = 0;
    for (int32_t i = first; i < int32_t(m_chars.size()); ++i) {
        sum += CharWidth(i);
        // The first character counts even when it is too wide, so the result is 0 only at the end
        // of the text. A box 100 wide has room for 94; characters of 40 add up to 40, 80, 120, so
        // two fit.
        if (sum > room && n > 0)
            break;
        ++n;
    }
    return n;
}

void TLevelTextEdit::Relayout(int32_t firstVisible) {
    const int32_t n = int32_t(m_chars.size());
    m_caret = std::clamp(m_caret, 0, n);
    int32_t f = std::clamp(firstVisible, 0, std::max(0, n));
    while (f > 0 && f + VisibleCount(f) > n)
        --f;
    // A caret left of the view pulls the view back to it.
    while (f > 0 && m_caret < f)
        --f;
    // A caret right of the view pushes it on, one character at a time. With two characters
    // fitting, caret 5 and first 0, it stops at 3, as 3 + 2 reaches 5.
    while (f < n && f + VisibleCount(f) < m_caret)
        ++f;
    m_first = f;
    m_box.Invalidate();
}

void TLevelTextEdit::Changed() {
    // Done before OnChange, so the owner finds a valid caret and scroll position.
    Relayout(m_first);
    if (OnChange)
        OnChange(*this);
}

bool TLevelTextEdit::KeyDown(uint16_t key, uint8_t shift) {
    switch (key) {
    case kVkBack:
        if (m_caret == 0) {
            Beep();
            return true;
        }
        // The caret steps back first and then names the character to remove: at caret 3, index 2
        // goes and the caret ends at 2.
        m_chars.erase(size_t(--m_caret), 1);
        Changed();
        return true;
    case kVkDelete:
        if (m_caret >= int32_t(m_chars.size())) {
            Beep();
            return true;
        }
        m_chars.erase(size_t(m_caret), 1);
        Changed();
        return true;
    case kVkHome:
    case kVkEnd:
        m_caret = key == kVkHome ? 0 : int32_t(m_chars.size());
        Relayout(m_first);
        return true;
    case kVkLeft:
    case kVkRight:
        SetCaret(m_caret + (key == kVkLeft ? -1 : 1));
        Relayout(m_first);
        return true;
    default:
        break;
    }
    // The shift state must match exactly; with further modifiers held the key is not the editor's.
    if ((key == kVkInsertKey && shift == ssShift) || (key == kVkLetterV && shift == ssCtrl)) {
        const std::u16string wide = Utf8ToWide(ClipboardText());
        Paste(wide);
        return true;
    }
    return false;
}

void TLevelTextEdit::TypeChar(char16_t c) {
    if (c <= 31)
        return;
    if (int32_t(m_chars.size()) >= kMaxChars) {
        Beep();
        return;
    }
    m_chars.insert(size_t(m_caret++), 1, c);
    Changed();
}

void TLevelTextEdit::Paste(const std::u16string& text) {
    for (char16_t c : text) {
        // Characters below 32 include the placeholders 0 to 8, so none can come in from the
        // clipboard. Pasting "12", a line break and "34" inserts "12".
        if (c < 32 || int32_t(m_chars.size()) >= kMaxChars)
            break;
        m_chars.insert(size_t(m_caret++), 1, c);
    }
    Changed();
}

void TLevelTextEdit::MouseDown(int32_t x) {
    int32_t at = kInset, caret = m_first;
    while (caret < int32_t(m_chars.size())) {
        const int32_t w = CharWidth(caret);
        // A click left of a character's middle puts the caret before it, otherwise after it. For a
        // first character 10 wide starting at 3, x = 7 gives the place before it and x = 8 the one
        // after.
        if (at + w / 2 > x)
            break;
        at += w;
        ++caret;
    }
    m_caret = caret;
    m_box.SetFocus();
    Relayout(m_first);
}

void TLevelTextEdit::Paint(TDeviceContext& dc) {
    const int32_t w = m_box.Width(), h = m_box.Height();
    const TColorRef window = static_cast<TColorRef>(SystemColor(TSystemColor::Window)) & 0xFFFFFF;
    const TColorRef text = static_cast<TColorRef>(SystemColor(TSystemColor::WindowText)) & 0xFFFFFF;
    dc.FillRect(TRect{0, 0, w, h}, window);
    dc.SetBrush(TBrush{TBrushStyle::Null});
    dc.SetPen(TPen{TPenStyle::Solid, 1, Rgb(128, 128, 128)});
    dc.Rectangle(TRect{0, 0, w, h});
    dc.SetPen(TPen{TPenStyle::Solid, 1, Rgb(64, 64, 64)});
    dc.Rectangle(TRect{1, 1, w - 1, h - 1});
    TFontRef font = Font();
    dc.SelectFont(font);
    dc.SetTextColor(text);
    dc.SetBkMode(TBkMode::Transparent);
    const int32_t y = (h - font->Metrics().Height) / 2;
    int32_t x = kInset;
    int32_t caretX = kInset;
    for (int32_t i = m_first; i < int32_t(m_chars.size()); ++i) {
        // Noted before the width test below, so a caret just behind the last character that fits
        // still gets its place at the right end.
        if (i == m_caret)
            caretX = x;
        const int32_t cw = CharWidth(i);
        if (x + cw > w - kInset)
            break;
        const char16_t c = m_chars[size_t(i)];
        if (IsPlaceholder(c)) {
            const auto [color, shown] = PlaceholderSource ? PlaceholderSource(c) : std::pair<TColorRef, std::u16string>{};
            dc.FillRect(TRect{x, y, x + cw, y + font->Metrics().Height}, Blend(color, window));
            dc.ExtTextOut(x, y, shown);
        } else {
            dc.ExtTextOut(x, y, std::u16string(1, c));
        }
        x += cw;
    }
    // The loop never reaches the position after the last character; x has arrived there by now.
    if (m_caret >= int32_t(m_chars.size()))
        caretX = x;
    if (m_box.Focused())
        dc.FillRect(TRect{caretX, y, caretX + 1, y + font->Metrics().Height}, text);
}
