/*
 * Serves the editor's clipboard interface from the desktop's plain-text clipboard. A paste reads
 * the desktop's UTF-8, widens it and fills the caller's memory one UTF-16 unit at a time; a copy
 * runs the other way, with its line ends turned to LF first. Opening and closing just flip a flag,
 * which the reading and writing methods do not consult.
 */
#include "commands/TextClipboard.h"

#include "foundation/text/CodePages.h"
#include "foundation/text/TextUtils.h"
#include "platform/Clipboard.h"

#include <string>

std::u16string ToDesktopLines(const std::u16string& text) {
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r') {
            out += u'\n';
            // CR LF is one line end, so its LF is skipped: "a\r\nb\rc" becomes "a\nb\nc".
            if (i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

namespace {

class TTextClipboard final : public TClipboardService {
public:
    bool Open(int32_t) override {
        m_open = true;
        return true;
    }
    void Close() override { m_open = false; }
    bool IsOpen() const override { return m_open; }
    bool HasFormat(int32_t format) const override {
        return (format == kClipFormatText || format == kClipFormatUnicodeText) && platform::ClipboardHasText();
    }
    TClipContentKind ContentKind() const override {
        return platform::ClipboardHasText() ? kClipTextOnly : kClipNothing;
    }
    int32_t Locale() const override { return 0; }
    bool PastingHistoryItem() const override { return false; }
    int32_t HistoryItemFormat() const override { return kClipFormatNone; }

    // Memory is cleared only once text is known to be there, so a false return leaves it and both
    // outputs as they were. The paragraph count is the number of LFs: "a\nb" gives 1.
    bool PasteInto(int32_t, bool, TMemory& memory, int32_t& paragraphs, int32_t& formatRead) override {
        if (!platform::ClipboardHasText())
            return false;
        const std::u16string text = Utf8ToWide(platform::ClipboardText());
        memory.Clear();
        paragraphs = 0;
        for (char16_t c : text) {
            memory.AppendWord(c);
            if (c == u'\n')
                ++paragraphs;
        }
        formatRead = kClipFormatUnicodeText;
        return true;
    }

    // Narrow text is read as code page 1252, then takes the same path as UTF-16 text.
    void SetText(const std::string& text) override { SetUnicodeText(AnsiToWide(text, 1252)); }
    void SetUnicodeText(const std::u16string& text) override {
        platform::SetClipboardText(WideToUtf8(ToDesktopLines(text)));
    }

private:
    bool m_open = false;
};

} // namespace

std::unique_ptr<TClipboardService> MakeTextClipboardService() { return std::make_unique<TTextClipboard>(); }

void PutTextOnTextClipboard(const std::string& utf8) {
    TClipboardService& clipboard = ClipboardService();
    if (!clipboard.Open(0))
        return;
    clipboard.SetUnicodeText(Utf8ToWide(utf8));
    clipboard.Close();
}
