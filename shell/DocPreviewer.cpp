/*
 * Loads a document without showing a window and turns its first page into a bitmap of three bytes
 * per pixel, which can then be trimmed to its content. Open must succeed before PaintToBitmap does
 * anything; painting also fills the Page fields with the page's place in the bitmap. The document
 * gets a window that only remembers a view rectangle, through the shell's shared window factory,
 * which is swapped just while the document is constructed. CropToContent uses none of this state
 * and works on a bitmap alone.
 */
#include "shell/DocPreviewer.h"

#include "document/DocFlags.h"
#include "document/DocWindowServices.h"
#include "document/Document.h"
#include "files/FormatCodes.h"
#include "files/OpenDriver.h"
#include "foundation/drawing/Colors.h"
#include "foundation/system/Files.h"
#include "platform/DeviceContext.h"
#include "platform/Image.h"
#include "platform/Screen.h"
#include "shell/DocDispatcher.h"
#include "shell/MainForm.h"

#include <algorithm>

namespace {

// The previewed document's window: nothing on the screen, only a view the
// size of the bitmap it paints into (no rulers or scroll bars count).
class TBareRenderWindow final : public TDocWindow {
public:
    platform::TRect ClientRect() const override { return m_view; }
    platform::TRect ViewRect() const override { return m_view; }
    bool HasFocus() const override { return false; }
    void LayoutControls(const platform::TRect& client) override { m_view = client; }
    void SetViewRect(const platform::TRect& client) override { m_view = client; }
    void Relayout() override {}
    void UpdateRulers() override {}
    void UpdateViewButtons() override {}
    void SetScrollPositions(int32_t, int32_t) override {}
    void SetScrollRanges(int32_t, int32_t, int32_t, int32_t) override {}
    void SetScrollBarsVisible(bool) override {}
    void UpdateScrollPageSizes() override {}
    void HideCaret() override {}
    bool ShouldShowCaret() override { return false; }
    bool MarkCaretPending() override { return false; }
    void RecreateCaret() override {}
    void HideTransientMarks() override {}
    void Invalidate(const platform::TRect*) override {}
    void Scroll(int32_t, int32_t) override {}
    void SetFocus() override {}
    void BringToFront() override {}
    void DetachDocument() override {}

private:
    // This size holds only until PaintToBitmap sets the view to that of its image.
    platform::TRect m_view{0, 0, 800, 600};
};

// Swaps the first and third bytes and leaves green in place: 0x0000FF becomes 0xFF0000.
uint32_t RgbOf(platform::TColorRef c) { return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF); }

} // namespace

TDocPreviewer::TDocPreviewer() = default;
TDocPreviewer::~TDocPreviewer() { Close(); }

// Also run at the start of Open and on destruction. The Page fields keep the values of the last
// painting.
void TDocPreviewer::Close() {
    m_doc.reset();
    m_loaded = false;
}

// The earlier preview is dropped first, so after a failure there is no document at all. An
// exception while the document is constructed passes to the caller; one while it is read counts as
// a file that didn't open.
bool TDocPreviewer::Open(const std::string& fileName, int32_t format) {
    Close();
    // A preview never asks: a clip that went away gives no preview.
    if (GetFileSizeByName(fileName) == kNoFileSize)
        return false;
    TDocShellServices& shell = DocShellServices();
    // The factory is put back on both paths, including the throwing one; left in place, it would
    // give documents opened afterwards a window that shows nothing.
    auto create = shell.CreateDocWindow;
    shell.CreateDocWindow = [](TDoc&) -> std::unique_ptr<TDocWindow> { return std::make_unique<TBareRenderWindow>(); };
    try {
        m_doc = std::make_unique<TDoc>();
    } catch (...) {
        shell.CreateDocWindow = create;
        throw;
    }
    shell.CreateDocWindow = create;
    TDoc& doc = *m_doc;
    doc.SetFlag(kFlagSilent, true);
    TMainForm* main = GetMainForm();
    // Kept so that whatever opening writes to the status bar can be undone, whether or not it
    // succeeds.
    const std::string status = main ? main->GetStatusText() : std::string();
    TDocOpeningOptions options;
    options.Source = kSourceFile;
    options.Format = format;
    options.FileName = fileName;
    options.ReadingOnly = true;
    bool opened = false;
    try {
        // A preview may be asked for while another document is being read.
        TFreshReadBuffer buffer;
        opened = OpenDocument(doc, options);
    } catch (...) {
        opened = false;
    }
    if (main)
        main->SetStatusText(status);
    // A partly read document is discarded, so Doc returns null whenever Loaded is false after
    // Open.
    if (!opened) {
        m_doc.reset();
        return false;
    }
    m_loaded = true;
    return true;
}

void TDocPreviewer::PaintToBitmap(TBitmap& bitmap) {
    if (!m_loaded || !m_doc)
        return;
    TDoc& doc = *m_doc;
    doc.SetViewMode(kViewPrintLayout);
    doc.SetZoom(100);
    TPageParams params;
    doc.GetPageParams(params);
    const int32_t width = std::max(doc.TwipsToPixels(params.PageWidth) + 20, platform::ScreenWidth());
    const int32_t height = std::max(doc.TwipsToPixels(params.PageHeight) + 20, platform::ScreenHeight());
    // Each side is capped at kMaxImageSide, so everything below uses the image's own size rather
    // than the width and height asked for.
    platform::TImage image(std::min(width, platform::kMaxImageSide), std::min(height, platform::kMaxImageSide),
                           platform::TImageFormat::Argb32);
    TColorManager* colors = ColorManager();
    const platform::TColorRef background =
        colors ? static_cast<platform::TColorRef>(colors->CurrentPalette().Color(kSchemeInterpageSpace)) & 0xFFFFFF
               : platform::Rgb(128, 128, 128);
    // The top byte makes the fill opaque; the palette colour was masked to its lower 24 bits.
    image.Fill(0xFF000000 | RgbOf(background));
    doc.Window()->SetViewRect({0, 0, image.Width(), image.Height()});
    doc.ArrangePagesInView();
    // The flags are pushed and popped around the painting, so the first-page limit doesn't stay on
    // the document.
    doc.PushFlags(kFlagFirstPageOnly);
    doc.SetFlag(kFlagFirstPageOnly, true);
    auto dc = platform::CreateMemoryDC(&image);
    dc->SetBkMode(platform::TBkMode::Transparent);
    doc.SetPaintRegion({0, 0, image.Width(), image.Height()});
    doc.PaintView(dc.get());
    dc->SelectImage(nullptr);
    doc.PopFlags();
    // With no pages the rectangle stays zero and the page is reported with no width or height.
    // Subtracting the scroll position turns document coordinates into bitmap ones.
    platform::TRect page{};
    if (doc.PageCount() > 0)
        doc.PageRect(0, page);
    PageLeft = page.Left - doc.ScrollPos.X;
    PageTop = page.Top - doc.ScrollPos.Y;
    PageWidth = page.Width();
    PageHeight = page.Height();
    bitmap = TBitmap(image.Width(), image.Height());
    for (int32_t y = 0; y < image.Height(); ++y) {
        uint8_t* row = bitmap.ScanLine(y);
        for (int32_t x = 0; x < image.Width(); ++x) {
            // Bytes are stored blue, green, red and the alpha is dropped: 0xFF112233 is written as
            // 33, 22, 11.
            const uint32_t argb = image.Pixel(x, y);
            row[3 * x] = uint8_t(argb);
            row[3 * x + 1] = uint8_t(argb >> 8);
            row[3 * x + 2] = uint8_t(argb >> 16);
        }
    }
}

TBitmap CropToContent(const TBitmap& page, uint32_t pageColor, int32_t& placement) {
    placement = 0;
    const int32_t w = page.Width(), h = page.Height();
    if (w <= 0 || h <= 0)
        return page;
    // The last 10 columns are not looked at, so marks lying only there don't keep a row. A page 10
    // pixels wide or less has only blank rows.
    auto blankRow = [&](int32_t y) {
        for (int32_t x = 0; x < w - 10; ++x)
            if (page.PixelColor(x, y) != pageColor)
                return false;
        return true;
    };
    // The top and bottom 5 rows are left out in the same way.
    auto blankColumn = [&](int32_t x) {
        for (int32_t y = 5; y < h - 5; ++y)
            if (page.PixelColor(x, y) != pageColor)
                return false;
        return true;
    };
    // Bottom and right are one past the last row and column kept, and the loops stop when the two
    // sides meet.
    int32_t top = 0, bottom = h, left = 0, right = w;
    while (top < bottom && blankRow(top))
        ++top;
    while (bottom > top && blankRow(bottom - 1))
        --bottom;
    while (left < right && blankColumn(left))
        ++left;
    while (right > left && blankColumn(right - 1))
        --right;
    // A blank page gives its top left corner, at most 10 by 10, with placement 0.
    if (left >= right || top >= bottom) {
        left = 0;
        right = std::min(w, 10);
        top = 0;
        bottom = std::min(h, 10);
    } else {
        // Placement is judged before the margin is added. On a page 800 wide, content from 300 to
        // 504 has its middle at 402, within 3 of 400, so it is centred; content from 500 to 700
        // leaves 100 on the right against 500 on the left and gives 2.
        const int32_t leftMargin = left, rightMargin = w - right;
        if (std::abs((left + right) / 2 - w / 2) <= 3)
            placement = 1;
        else if (rightMargin < leftMargin)
            placement = 2;
        left = std::max(0, left - 5);
        top = std::max(0, top - 5);
        right = std::min(w, right + 5);
        bottom = std::min(h, bottom + 5);
        // Matters when the margin was cut off by the page's edge: content in columns 0 to 1 gives
        // 0 to 7, widened to 0 to 10.
        if (right - left < 10)
            right = std::min(w, left + 10);
        if (bottom - top < 10)
            bottom = std::min(h, top + 10);
    }
    TBitmap out(right - left, bottom - top);
    for (int32_t y = top; y < bottom; ++y)
        std::copy_n(page.ScanLine(y) + 3 * left, 3 * (right - left), out.ScanLine(y - top));
    return out;
}
