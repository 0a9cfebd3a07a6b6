#include "foundation/ui/RichViewer.h"

#include "foundation/drawing/FontManager.h"
#include "foundation/pictures/Bitmaps.h"
#include "foundation/system/FoundationServices.h"
#include "foundation/text/CharTables.h"
#include "foundation/text/CodePages.h"
#include "foundation/text/Formats.h"
#include "foundation/text/TextUtils.h"
#include "platform/RichViewerWidget.h"
#include "platform/Screen.h"

#include <algorithm>
#include <string_view>

namespace {

// The letters of the marks; a colour mark's index here is its colour.
constexpr std::string_view kMarkLetters = "dbiusARBGFp";

enum class TMarkEffect { State, LineEnd, None };

// `letter` is -1 for a "^" at the very end of the text.
TMarkEffect ApplyMark(int letter, TMarkupState& state) {
    size_t code = letter < 0 ? std::string_view::npos : kMarkLetters.find(static_cast<char>(letter));
    switch (code) {
    case std::string_view::npos: return TMarkEffect::None;
    case 0: state = TMarkupState{}; break;
    case 1: state.Bold = !state.Bold; break;
    case 2: state.Italic = !state.Italic; break;
    case 3: state.Underline = !state.Underline; break;
    case 4: state.Strikeout = !state.Strikeout; break;
    case 10: return TMarkEffect::LineEnd;
    default: state.Color = static_cast<uint8_t>(code); break;
    }
    return TMarkEffect::State;
}

// The mark starting at `at` (a "^" before `end`): its letter or -1, and the
// offset after it.
int MarkLetter(const std::string& text, size_t at, size_t end, size_t& next) {
    next = std::min(at + 2, end);
    return at + 1 < end ? static_cast<uint8_t>(text[at + 1]) : -1;
}

// Breaks the text into lines for an available width. Each chunk is measured
// in the font of the state in force while it was collected: marks place the
// pending chunk before they change the state.
class TLineBreaker {
public:
    TLineBreaker(const std::string& text, int32_t available, int32_t fontSize)
        : m_text(text), m_available(available), m_fontSize(fontSize) {}

    // Lays out the line from `start`; the state runs on to the line's end.
    // Returns the number of characters the line consumed (at least one).
    size_t LayOutLine(size_t start, TMarkupState& state);

private:
    enum class TPlace { Fits, Overflows, Refused };
    TPlace Place(size_t from, size_t length, const TMarkupState& state);
    bool IsSeparatorChunk(size_t from, size_t length) const;
    // The line ends after an overflowing chunk, taking a "^p" right after it.
    size_t EndAfterOverflow(size_t start, size_t next) const;

    const std::string& m_text;
    int32_t m_available;
    int32_t m_fontSize;
    int64_t m_x = 0;
    bool m_placed = false;
};

size_t TLineBreaker::LayOutLine(size_t start, TMarkupState& state) {
    const size_t end = m_text.size();
    m_x = 0;
    m_placed = false;
    size_t chunk = start;
    size_t i = start;
    while (i < end) {
        char c = m_text[i];
        if (c == '^') {
            if (i > chunk) {
                TPlace placed = Place(chunk, i - chunk, state);
                if (placed == TPlace::Refused)
                    return chunk - start;
                if (placed == TPlace::Overflows)
                    return EndAfterOverflow(start, i);
            }
            int letter = MarkLetter(m_text, i, end, i);
            chunk = i;
            if (ApplyMark(letter, state) == TMarkEffect::LineEnd)
                return i - start;
            continue;
        }
        ++i;
        if (c == ' ') {
            TPlace placed = Place(chunk, i - chunk, state);
            if (placed == TPlace::Refused)
                return chunk - start;
            if (placed == TPlace::Overflows)
                return EndAfterOverflow(start, i);
            chunk = i;
        }
    }
    if (i > chunk && Place(chunk, i - chunk, state) == TPlace::Refused)
        return chunk - start;
    return i - start;
}

TLineBreaker::TPlace TLineBreaker::Place(size_t from, size_t length, const TMarkupState& state) {
    const TSharedFont& font = SelectMarkupFont(state, m_fontSize);
    int64_t width = font.TextWidth(std::string_view(m_text).substr(from, length));
    bool overflows = m_x + width > m_available;
    if (overflows && m_placed && !IsSeparatorChunk(from, length))
        return TPlace::Refused;
    m_x += width;
    m_placed = true;
    return overflows ? TPlace::Overflows : TPlace::Fits;
}

// A closing mark never starts a line: a punctuation mark alone, or with the
// space after it, stays on the line it ends.
bool TLineBreaker::IsSeparatorChunk(size_t from, size_t length) const {
    if (length != 1 && !(length == 2 && m_text[from + 1] == ' '))
        return false;
    return WordDelimiterChars[static_cast<uint8_t>(m_text[from])] != 0;
}

size_t TLineBreaker::EndAfterOverflow(size_t start, size_t next) const {
    if (next + 1 < m_text.size() && m_text[next] == '^' && m_text[next + 1] == 'p')
        next += 2;
    return next - start;
}

// number * numerator / denominator, rounded half away from zero.
int32_t MulDivRound(int32_t number, int32_t numerator, int32_t denominator) {
    int64_t product = int64_t(number) * numerator;
    int64_t half = denominator / 2;
    return static_cast<int32_t>(product >= 0 ? (product + half) / denominator : (product - half) / denominator);
}

void DrawRun(platform::TDeviceContext& canvas, const std::string& text, size_t from, size_t length,
             const TMarkupState& state, int32_t fontSize, int32_t& x) {
    if (length == 0)
        return;
    const TSharedFont& font = SelectMarkupFont(state, fontSize);
    std::string_view bytes = std::string_view(text).substr(from, length);
    // The service context is shared: select the font whatever the manager
    // believes is selected.
    canvas.SelectFont(font.Font);
    canvas.SetTextColor(static_cast<platform::TColorRef>(MarkupTextColor(state.Color)));
    // Drawn at the advances it was measured with, so that the lines the
    // layout made are the lines shown.
    std::vector<int32_t> advances;
    if (font.Font->CharsOfBytes(bytes, font.CodePage).size() == bytes.size())
        for (char c : bytes)
            advances.push_back(font.Widths[static_cast<uint8_t>(c)]);
    canvas.ExtTextOutBytes(x, 0, bytes, font.CodePage, advances);
    int32_t width = font.TextWidth(bytes);
    // The font request leaves underline and strike-out to the drawing code.
    const int32_t ascent = font.Metrics.Ascent;
    const int32_t thickness = std::max(1, (ascent + font.Metrics.Descent) / 16);
    const platform::TColorRef color = canvas.TextColor();
    if (state.Underline)
        canvas.FillRect({x, ascent + 1, x + width, ascent + 1 + thickness}, color);
    if (state.Strikeout) {
        const int32_t y = ascent - ascent / 3;
        canvas.FillRect({x, y, x + width, y + thickness}, color);
    }
    x += width;
}

// What the message window hosts: a viewer with the message window's look.
class TExplanationContent final : public platform::TViewerContent {
public:
    TExplanationContent(const std::string& text, const TRichViewerLook& look) : m_text(text), m_look(look) {}

    void Resized(int32_t width, int32_t height) override {
        Prepare();
        m_viewer.SetBounds(0, 0, width, height);
    }

    // The message window's rule: the lines and a margin above and below.
    int32_t HeightForWidth(int32_t width) override {
        Prepare();
        m_viewer.SetBounds(0, 0, width, m_viewer.Height());
        return static_cast<int32_t>(m_viewer.Lines().size()) * m_viewer.LineHeight() + 2 * m_look.Margin;
    }

    void Paint(platform::TDeviceContext& dc) override {
        Prepare();
        m_viewer.Paint(dc);
    }

private:
    void Prepare() {
        if (m_viewer.HasText())
            return;
        RichViewerLook() = m_look;
        m_viewer.SetText(m_text);
    }

    std::string m_text;
    TRichViewerLook m_look;
    TRichViewer m_viewer;
};

} // namespace

TRichViewerLook& RichViewerLook() {
    static TRichViewerLook look;
    return look;
}

TColor MarkupTextColor(uint8_t color) {
    switch (color) {
    case kMarkupRed: return RgbColor(255, 0, 0);
    case kMarkupBlue: return RgbColor(0, 0, 255);
    case kMarkupGreen: return RgbColor(0, 128, 0);
    case kMarkupFuchsia: return RgbColor(255, 0, 255);
    default: return SystemColor(TSystemColor::WindowText);
    }
}

TSharedFont& SelectMarkupFont(const TMarkupState& state, int32_t fontSize) {
    TFontManager& manager = FontManager();
    TCharFormat format = LabelCharFormat();
    format[kCharFont] = manager.ArialEntry();
    format[kCharBold] = state.Bold ? 1 : 0;
    format[kCharItalic] = state.Italic ? 1 : 0;
    format[kCharUnderline] = state.Underline ? kUnderlineSingle : kUnderlineNone;
    format[kCharStrikeout] = state.Strikeout ? 1 : 0;
    const int32_t height = MulDivRound(-fontSize, platform::ScreenPixelsPerInch(), 72);
    return manager.SelectFont(format, height, TFontManager::TPreview::No, TFontManager::TSelect::Yes, *ServiceDC());
}

TRichViewer::TRichViewer() = default;
TRichViewer::~TRichViewer() = default;

void TRichViewer::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) {
    if (left == m_left && top == m_top && width == m_width && height == m_height)
        return;
    m_left = left;
    m_top = top;
    m_width = width;
    m_height = height;
    if (m_textSet)
        LayOut();
}

void TRichViewer::SetText(const std::string& text) {
    m_text = text;
    m_look = RichViewerLook();
    LayOut();
    m_textSet = true;
    if (m_repaint)
        m_repaint();
}

void TRichViewer::LayOut() {
    m_lineHeight = SelectMarkupFont(TMarkupState{}, m_look.FontSize).Metrics.Height;
    m_lines.clear();
    TLineBreaker breaker(m_text, m_width - 2 * m_look.Margin, m_look.FontSize);
    TMarkupState state;
    for (size_t offset = 0; offset < m_text.size();) {
        auto line = std::make_unique<TMessageLine>();
        line->Viewer = this;
        line->State = state;
        line->Start = static_cast<int32_t>(offset);
        size_t length = breaker.LayOutLine(offset, state);
        line->Length = static_cast<int32_t>(length);
        m_lines.push_back(std::move(line));
        offset += length;
    }
}

void TRichViewer::Paint(platform::TDeviceContext& dc) {
    if (!m_textSet || m_width <= 0 || m_height <= 0)
        return;
    const platform::TColorRef back = static_cast<platform::TColorRef>(m_look.BackColor);
    // Every copy stays inside the viewer, also when its lines run below it.
    auto copyHeight = [&](int32_t top, int32_t height) { return std::clamp(m_height - top, 0, height); };

    const int32_t margin = std::clamp(m_look.Margin, 0, m_height);
    dc.FillRect({0, 0, m_width, margin}, back);
    int32_t top = margin;

    if (m_look.HeaderHeight > 0) {
        platform::TImage header(m_width, m_look.HeaderHeight, platform::TImageFormat::Argb32);
        std::unique_ptr<platform::TMemoryDC> canvas = platform::CreateMemoryDC(&header);
        const platform::TRect rect{0, 0, m_width, m_look.HeaderHeight};
        canvas->FillRect(rect, back);
        if (m_headerPainter)
            m_headerPainter(*canvas, rect);
        dc.BitBlt(0, top, m_width, copyHeight(top, m_look.HeaderHeight), *canvas, 0, 0, platform::TRop::SrcCopy);
        top += m_look.HeaderHeight;
    }

    if (m_lineHeight > 0) {
        TServiceBitmap& bitmap = *ServiceBitmap();
        bitmap.RaiseMaxSize(m_width, m_lineHeight);
        bitmap.EnsureSize(m_width, m_lineHeight);
        for (const std::unique_ptr<TMessageLine>& line : m_lines) {
            if (top >= m_height)
                break;
            bitmap.DC().FillRect({0, 0, m_width, m_lineHeight}, back);
            PaintLine(*line, bitmap.DC());
            dc.BitBlt(0, top, m_width, copyHeight(top, m_lineHeight), bitmap.DC(), 0, 0, platform::TRop::SrcCopy);
            top += m_lineHeight;
        }
    }

    if (top < m_height)
        dc.FillRect({0, top, m_width, m_height}, back);
}

void TRichViewer::PaintLine(const TMessageLine& line, platform::TDeviceContext& canvas) {
    TMarkupState state = line.State;
    int32_t x = m_look.Margin;
    const size_t end = std::min(m_text.size(), size_t(line.Start) + size_t(line.Length));
    size_t run = line.Start;
    size_t i = line.Start;
    while (i < end) {
        if (m_text[i] != '^') {
            ++i;
            continue;
        }
        DrawRun(canvas, m_text, run, i - run, state, m_look.FontSize, x);
        int letter = MarkLetter(m_text, i, end, i);
        ApplyMark(letter, state);
        run = i;
    }
    DrawRun(canvas, m_text, run, end - run, state, m_look.FontSize, x);
}

void InstallRichViewerInMessageWindow() {
    platform::SetMarkedTextViewerFactory(
        [](const std::string& marked, const platform::TMarkedTextLook& look) -> std::unique_ptr<platform::TViewerContent> {
            if (!SharedServicesStarted() || !FontManagerExists() || ServiceDC() == nullptr)
                return nullptr;
            TRichViewerLook viewerLook;
            viewerLook.HeaderHeight = look.HeaderHeight;
            viewerLook.Margin = look.Margin;
            viewerLook.BackColor = static_cast<TColor>(look.BackColor);
            viewerLook.FontSize = look.FontSize;
            // The window's texts are UTF-8; the viewer draws 8-bit text in
            // the code page of its font.
            std::string text;
            WideToAnsi(Utf8ToWide(marked), FontManager().CodePageOf(FontManager().ArialEntry()), text);
            return std::make_unique<TExplanationContent>(text, viewerLook);
        });
}
