/*
 * Shows a chosen file as a rewrapped text, as whole pages, as a list of properties or as a fitted
 * picture. ShowFile decides whether Load has to run again, Load fills the document or picture
 * members, and the paint box handler later draws from those members alone. PictureMode has to be
 * set before Setup, which lays the controls out by it, and until Setup has run neither a mode
 * change nor a resize loads anything. Documents are opened through the installed service. The
 * modal windows at the end use the same fitting arithmetic but hold nothing of the panel's state.
 */
#include "foundation/dialogs/FilePreview.h"

#include "document/DocObjects.h"
#include "document/Document.h"
#include "document/Page.h"
#include "foundation/base/Arithmetic.h"
#include "foundation/base/DateTime.h"
#include "foundation/base/Errors.h"
#include "foundation/drawing/Colors.h"
#include "foundation/pictures/Graphics.h"
#include "foundation/pictures/Resample.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/system/Files.h"
#include "foundation/text/LocaleDates.h"
#include "platform/DesktopOpen.h"
#include "platform/DeviceContext.h"
#include "platform/FontEngine.h"
#include "platform/Forms.h"
#include "platform/Screen.h"
#include "platform/WorkArea.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Built on the first call, so the service can be installed at any point of the program's start.
TPreviewServices& Services() {
    static TPreviewServices services;
    return services;
}

// Blue is the highest byte: 0x800000 is blue 128 with no green and no red.
constexpr uint32_t kNavy = 0x800000;   // BGR
constexpr uint32_t kSilver = 0xC0C0C0;

// A colour of the current palette; white or grey before the colour
// manager exists.
uint32_t PaletteColor(int element) {
    // The mask drops the top byte, so callers get the three colour bytes only.
    if (TColorManager* colors = ColorManager())
        return static_cast<uint32_t>(colors->CurrentPalette().Color(element)) & 0xFFFFFF;
    // The page border falls back to black, which keeps a white page apart from the grey around it.
    return element == kSchemeInterpageSpace ? 0x808080 : element == kSchemePageBorderAndShadow ? 0 : 0xFFFFFF;
}

// The size test comes first because size() - 8 would wrap round for a short name and compare would
// then throw. The match is case-sensitive, and a name that is nothing but the 8 characters of the
// suffix does not count.
bool IsShellLink(const std::string& name) {
    return name.size() > 8 && name.compare(name.size() - 8, 8, ".desktop") == 0;
}

} // namespace

TPreviewServices& PreviewServices() { return Services(); }

// Assigning a fresh value empties the function, after which LoadDocument and ShowFullPreview
// return before they open a document.
void ResetPreviewServices() { Services() = TPreviewServices(); }

// Gives six lines at least, since an empty property still gets its line, and eight when both
// modified lines are added.
std::vector<TPropertyLine> DocumentPropertyLines(const TDocProps& props) {
    std::vector<TPropertyLine> lines;
    auto add = [&](const char* label, const std::string& value) {
        lines.push_back({label, value.empty() ? "(None)" : value, value.empty()});
    };
    add("Title:", props.Title);
    add("Subject:", props.Subject);
    add("Author:", props.Author);
    add("Keywords:", props.Keywords);
    add("Comment:", props.Comments);
    // A time of 0 means not set and gives an empty text, which add turns into "(None)".
    auto when = [](TDateTime t) {
        std::string text;
        if (t != 0)
            FormatShortDateTime(text, t);
        return text;
    };
    add("Created on:", when(props.Created));
    if (props.Saved != 0 && props.Saved != props.Created) {
        add("Last modified on:", when(props.Saved));
        // The name depends on the time above it: with Saved equal to Created, a LastSavedBy that
        // is set does not appear.
        if (!props.LastSavedBy.empty())
            add("Last modified by:", props.LastSavedBy);
    }
    return lines;
}

// The larger ratio decides, so both sides fit. For 800 x 600 in a box of 200 x 200 the ratios are
// 4 and 3, f is 4 and the result is 200 x 150.
void FitPictureSize(int32_t width, int32_t height, int32_t boxWidth, int32_t boxHeight, int32_t& fittedWidth,
                    int32_t& fittedHeight) {
    fittedWidth = width;
    fittedHeight = height;
    if (width <= boxWidth && height <= boxHeight)
        return;
    double f = 1;
    // A box side of 0 or less is left out, which also avoids dividing by it; with both sides so, f
    // stays 1 and the size is unchanged.
    if (boxHeight > 0 && height > boxHeight)
        f = std::max(f, double(height) / boxHeight);
    if (boxWidth > 0 && width > boxWidth)
        f = std::max(f, double(width) / boxWidth);
    // Very flat pictures would round to nothing: 1000 x 1 in 100 x 100 gives 100 x 0.1, and the
    // limit turns the height into 2.
    fittedWidth = std::max(2, int32_t(std::lround(width / f)));
    fittedHeight = std::max(2, int32_t(std::lround(height / f)));
}

TFilePreviewPanel::TFilePreviewPanel(platform::TComponent* owner) : platform::TPanel(owner) {
    ModeCombo = new platform::TComboBox(this, platform::TComboStyle::DropDownList);
    ModeCombo->SetParent(this);
    // The order of the items has to follow TPreviewMode, because the item index is used as the
    // mode without any mapping.
    for (const char* mode : {"No preview", "Readable preview", "Page layout preview", "Document properties"})
        ModeCombo->AddItem(std::u16string(mode, mode + std::char_traits<char>::length(mode)));
    ModeCombo->OnChange = [this](platform::TComponent*) { ModeChanged(); };
    InfoLabel = new platform::TLabel(this);
    InfoLabel->SetParent(this);
    PreviewButton = new platform::TButton(this);
    PreviewButton->SetParent(this);
    PreviewButton->SetCaption("...");
    PreviewButton->SetVisible(false);
    PreviewButton->OnClick = [this](platform::TComponent*) { ShowFullPreview(); };
    InnerPanel = new platform::TPanel(this);
    InnerPanel->SetParent(this);
    NoneLabel = new platform::TLabel(InnerPanel);
    NoneLabel->SetParent(InnerPanel);
    NoneLabel->SetCaption("(None)");
    NoneLabel->SetAlignment(platform::TAlignment::Center);
    PaintBox = new platform::TPaintBox(InnerPanel);
    PaintBox->SetParent(InnerPanel);
    PaintBox->SetVisible(false);
    PaintBox->OnPaint = [this](platform::TPaintBox&, platform::TDeviceContext& dc) { Paint(dc); };
    // A double click reaches ShowFullPreview even when the button is hidden, so that method checks
    // the state again itself.
    PaintBox->OnDblClick = [this](platform::TComponent*) { ShowFullPreview(); };
    ScrollBar = new platform::TScrollBar(InnerPanel, platform::TScrollBarKind::Vertical);
    ScrollBar->SetParent(InnerPanel);
    ScrollBar->SetVisible(false);
    // Scrolling only asks for a repaint; PaintDocument reads the position when it runs and nothing
    // is paginated again.
    ScrollBar->OnChange = [this](platform::TComponent*) { PaintBox->Invalidate(); };
    // A stored option above 3 is held to 3, because Setup uses the mode as an index into the combo
    // box.
    m_mode = std::min<uint8_t>(Options().Internal.OpenDlgPreview, kPreviewProperties);
}

// Defined here, where the document and picture classes are complete; the header only declares
// them, and unique_ptr needs the full type to delete its object.
TFilePreviewPanel::~TFilePreviewPanel() = default;

// ModeChanged reads the mode back from the combo box, so the index is set first. Call this after
// Setup, which puts the combo box back to m_mode.
void TFilePreviewPanel::SetMode(uint8_t mode) {
    ModeCombo->SetItemIndex(mode);
    ModeChanged();
}

void TFilePreviewPanel::Setup(int left, int top, int width, int height) {
    SetBounds(left, top, width, height);
    ModeCombo->SetItemIndex(m_mode);
    ModeCombo->SetVisible(!PictureMode);
    Layout();
    // Set last, so that a Resized or ModeChanged call during the steps above returns without
    // loading.
    Ready = true;
}

void TFilePreviewPanel::Resized() {
    // An unchanged size returns here, which spares reading the file again.
    if (!Ready || (Width() == m_laidOutWidth && Height() == m_laidOutHeight))
        return;
    Layout();
    // The drawing area changed: the file is drawn for the new one.
    const std::string name = m_shownFileName;
    // ForgetFile clears m_shownFileName, hence the copy taken before it. Without this step
    // ShowFile would see the same name already loaded and keep the picture or the pages made for
    // the old size.
    ForgetFile();
    ShowFile(name);
}

void TFilePreviewPanel::Layout() {
    // Remembered for Resized, which compares the current size with this one.
    m_laidOutWidth = Width();
    m_laidOutHeight = Height();
    const int border = 6;
    const int w = std::max(40, Width() - 2 * border);
    // The 130 pixels hold at 96 dots per inch and grow with the screen: at 144 they become 195,
    // but never more than the panel's inner width.
    ModeCombo->SetBounds(border, 2, std::min(w, 130 * platform::ScreenPixelsPerInch() / 96), 22);
    InfoLabel->SetBounds(border, PictureMode ? 6 : 28, std::min(w, 145), 23);
    // Without the mode box the inner panel starts 22 pixels higher, which is just the height of
    // that box.
    const int innerTop = PictureMode ? 32 : 54;
    InnerPanel->SetBounds(border, innerTop, w, std::max(20, Height() - innerTop - border));
    PreviewButton->SetBounds(InnerPanel->Left() + InnerPanel->Width() - 23 - 2, innerTop - 24, 23, 22);
    const int sb = 16;
    NoneLabel->SetBounds(0, InnerPanel->Height() / 2 - 8, InnerPanel->Width(), 16);
    // Pictures do not scroll, so they also get the strip of the scroll bar: an inner panel 200
    // wide leaves 180 for a document and 196 for a picture. LoadPicture and LoadDocument fit to
    // this size, so the layout must be done before they run.
    PaintBox->SetBounds(2, 2, InnerPanel->Width() - 4 - (PictureMode ? 0 : sb), InnerPanel->Height() - 4);
    ScrollBar->SetBounds(InnerPanel->Width() - 2 - sb, 2, sb, InnerPanel->Height() - 4);
}

void TFilePreviewPanel::ModeChanged() {
    if (!Ready)
        return;
    // An index of -1, with nothing selected, counts as mode 0, no preview.
    const uint8_t mode = static_cast<uint8_t>(std::max(0, ModeCombo->ItemIndex()));
    if (mode == m_mode)
        return;
    // What was loaded for one mode does not serve another: the properties mode asks for the
    // properties only, and the readable mode changes the page sizes. Clearing the flag makes
    // ShowFile load again.
    m_fileLoaded = false;
    m_mode = mode;
    // Stored at once, so a panel constructed later starts in this mode.
    Options().Internal.OpenDlgPreview = mode;
    // A copy is needed because ShowFile takes a reference and the member is cleared next.
    const std::string name = m_shownFileName;
    m_shownFileName.clear();
    ShowFile(name);
}

// Loads only when the name is new, nothing is loaded yet or the file has gone, then sets every
// control for one of two states: content shown, or the "(None)" label.
void TFilePreviewPanel::ShowFile(const std::string& fileName) {
    // Keeps a nested call, such as one from an event raised during loading, from replacing the
    // members while they are being filled.
    if (Busy)
        return;
    Busy = true;
    std::error_code ec;
    if ((m_mode != kPreviewNone || PictureMode) && !fileName.empty()) {
        // A file that has vanished is loaded again on purpose: Load drops the old content and
        // fails, so the panel changes to "(None)".
        const bool gone = !fs::exists(fileName, ec);
        if (fileName != m_shownFileName || !m_fileLoaded || gone)
            Load(fileName);
    } else if (fileName.empty() && !m_shownFileName.empty()) {
        // Only the flag falls here. The old document or picture stays in memory until the next
        // Load, with the paint box hidden.
        m_fileLoaded = false;
    }
    m_shownFileName = fileName;
    // Switching to no preview hides the content through this test, without a load.
    const bool shown = m_fileLoaded && (m_mode != kPreviewNone || PictureMode);
    if (shown) {
        PreviewButton->SetVisible(!(m_mode == kPreviewProperties && !PictureMode));
        InfoLabel->SetCaption(PictureMode && m_picture ? " (" + std::to_string(m_picture->Width()) + "x" +
                                                             std::to_string(m_picture->Height()) + "), " +
                                                             FormatFileSize(static_cast<uint64_t>(m_fileSize))
                                                       : std::string());
        NoneLabel->SetVisible(false);
        PaintBox->Color = PictureMode ? 0xFFFFFF : PaletteColor(kSchemePageBackground);
        PaintBox->SetVisible(true);
        // At a height of 300 an arrow moves 15 pixels and a page step 270, which leaves a tenth of
        // the old view visible.
        ScrollBar->SmallChange = std::max(1, InnerPanel->Height() * 5 / 100);
        ScrollBar->LargeChange = std::max(1, InnerPanel->Height() * 90 / 100);
        ScrollBar->SetControlPageSize(InnerPanel->Height());
        ScrollBar->SetVisible(!PictureMode);
    } else {
        InfoLabel->SetCaption("");
        PreviewButton->SetVisible(false);
        PaintBox->SetVisible(false);
        ScrollBar->SetVisible(false);
        NoneLabel->SetVisible(true);
    }
    // Has to come before Invalidate, because Paint draws nothing while Busy is set.
    Busy = false;
    PaintBox->Invalidate();
}

void TFilePreviewPanel::Load(const std::string& name) {
    // Everything of the previous file goes first, so a load that returns early leaves the flag
    // false and no stale content. The two loaders set the flag as their last step.
    m_fileLoaded = false;
    m_document.reset();
    m_picture.reset();
    m_fitted.reset();
    m_properties.clear();
    std::error_code ec;
    // The error_code form does not throw; a size that cannot be read ends up as -1 after the cast.
    m_fileSize = static_cast<int64_t>(fs::file_size(name, ec));
    if (PictureMode)
        LoadPicture(name);
    else
        LoadDocument(name);
}

void TFilePreviewPanel::LoadPicture(const std::string& name) {
    std::error_code ec;
    if (!fs::is_regular_file(name, ec))
        return;
    // A damaged picture ends as "(None)". Letting the exception through would also leave ShowFile
    // with Busy still set.
    try {
        m_picture = LoadPictureFile(name);
    } catch (const std::exception&) {
        m_picture.reset();
    }
    if (!m_picture || m_picture->Empty())
        return;
    if (auto* bitmap = dynamic_cast<TBitmap*>(m_picture.get())) {
        int32_t w = 0, h = 0;
        FitPictureSize(bitmap->Width(), bitmap->Height(), PaintBox->Width(), PaintBox->Height(), w, h);
        // The reduced copy is made once here and not at each repaint. m_fitted stays null for a
        // picture that already fits, and Paint then takes the picture itself.
        if (w != bitmap->Width() || h != bitmap->Height()) {
            m_fitted = std::make_unique<TBitmap>();
            m_fitted->SetPixelFormat(TPixelFormat::pf24bit);
            m_fitted->SetSize(w, h);
            ResampleBitmap(*bitmap, *m_fitted);
        }
    }
    m_fileLoaded = true;
}

void LimitPictureWidths(TDoc& doc, int32_t widthTwips) {
    if (widthTwips <= 0)
        return;
    // Handles start at 1, and a slot in the range may be empty.
    for (TObjectHandle h = 1; h < doc.Objects.End(); ++h) {
        TDocObject* object = doc.Objects.Get(h);
        // Skipping widths of 0 or less also protects the division by the width below.
        if (!object || object->Width <= 0)
            continue;
        int32_t horizontal = 100, vertical = 100;
        object->GetScale(horizontal, vertical);
        // Compares the width as shown, not as stored: 6000 twips at 50 percent count as 3000.
        if (MulDiv(object->Width, horizontal, 100) <= widthTwips)
            continue;
        // Rounded down: the picture must not pass the width.
        const int32_t scale = std::max<int32_t>(1, static_cast<int32_t>(int64_t{widthTwips} * 100 / object->Width));
        // The vertical scale changes by the same factor as the horizontal one. A picture 6000 wide
        // at 100 by 50 percent, limited to 3000, gets a scale of 50 and a vertical scale of 50 *
        // 50 / 100 = 25, so the 2 to 1 relation stays.
        object->VerticalScale = std::max(1, MulDiv(vertical, scale, std::max(1, horizontal)));
        object->HorizontalScale = scale;
        object->CommonScale = scale;
    }
}

// Each early return leaves m_fileLoaded false, as Load set it, and the panel then shows "(None)".
void TFilePreviewPanel::LoadDocument(const std::string& name) {
    std::string target = name;
    std::error_code ec;
    // A name with '*' is taken as a mask and not as a file.
    if (!fs::exists(target, ec) || target.find('*') != std::string::npos)
        return;
    // Follows one step only: a target that is itself a link is not resolved further.
    if (IsShellLink(target)) {
        platform::TDesktopLink link;
        if (!platform::ReadDesktopLink(target, link))
            return;
        target = link.Target;
    }
    // Tested after the link is resolved, so a link to a folder ends here as well.
    if (fs::is_directory(target, ec) || !fs::is_regular_file(target, ec))
        return;
    if (!Services().OpenPreviewDocument)
        return;
    m_document = Services().OpenPreviewDocument(target, OpenFormat, m_mode == kPreviewProperties);
    if (!m_document)
        return;
    if (m_mode == kPreviewProperties) {
        m_properties = DocumentPropertyLines(m_document->Props);
    } else {
        TDoc& doc = *m_document;
        // The readable branch walks SectionRanges, so the ranges must be rebuilt before it.
        doc.RebuildSectionRanges();
        doc.SetZoom(100);
        if (m_mode == kPreviewReadable) {
            // The text rewrapped to the panel: every section one tall page
            // as wide as the drawing area, without margins.
            const int32_t width = std::max(40, PaintBox->Width() - 20);
            // Text wraps to the new width but a picture cannot, so wide ones are scaled before the
            // pagination. The width is 20 less than the paint box: PaintDocument starts at 8,
            // which leaves 12 at the right.
            LimitPictureWidths(doc, doc.PixelsToTwips(width));
            for (TSection* section : doc.SectionRanges()) {
                TPageParams& page = section->PageParams;
                page.PageWidth = doc.PixelsToTwips(width);
                // Twips, 1440 to the inch, so this is 22 inches; a longer section goes on to
                // another page.
                page.PageHeight = 31680;
                page.LeftMargin = page.RightMargin = page.TopMargin = page.BottomMargin = 0;
            }
        }
        // Follows the changes to the page sizes and precedes Paginate, so the pixel values match
        // the new pages.
        doc.UpdateSectionPixelMetrics();
        doc.Paginate(0, INT32_MAX, 0);
        // Whole pages fit the width in the page layout; the readable view
        // keeps the text at its own size.
        if (m_mode == kPreviewPageLayout && doc.PageCount() > 0) {
            const int32_t pageWidth = std::max(1, doc.TwipsToZoomedX(doc.Pages[0]->PageWidth));
            // Measured on the first page at zoom 100: a page 800 pixels wide in a box of 240 gives
            // 30 percent. The clamp never enlarges a page and stops at 10 percent.
            const int32_t zoom = std::clamp(PaintBox->Width() * 100 / pageWidth, 10, 100);
            doc.SetZoom(zoom);
            // The first pagination served to find the page width; the pages are laid out again at
            // the final zoom.
            doc.Paginate(0, INT32_MAX, 0);
        }
        // The gap of 8 must equal the one in PaintDocument, or the scroll range and the painted
        // pages drift apart. Two pages of 300 give 616.
        int32_t bottom = 0;
        for (const auto& page : doc.Pages)
            bottom += doc.TwipsToZoomedY(page->PageHeight) + 8;
        ScrollBar->SetParams(0, 0, std::max(0, bottom));
    }
    m_fileLoaded = true;
}

void TFilePreviewPanel::Paint(platform::TDeviceContext& dc) {
    // A repaint that arrives during a load would otherwise meet half-filled members.
    if (Busy)
        return;
    if (PictureMode) {
        if (!m_picture)
            return;
        // The cast gives null for a picture class other than TBitmap, and then nothing is drawn.
        const TBitmap* shown = m_fitted ? m_fitted.get() : dynamic_cast<const TBitmap*>(m_picture.get());
        if (!shown)
            return;
        platform::TImage image = shown->ToImage();
        const int x = (PaintBox->Width() - image.Width()) / 2, y = (PaintBox->Height() - image.Height()) / 2;
        dc.DrawImage(x, y, image, {0, 0, image.Width(), image.Height()}, platform::TRop::SrcCopy);
        return;
    }
    if (m_mode == kPreviewProperties)
        PaintProperties(dc);
    else if (m_document)
        PaintDocument(dc);
}

// Walks the pages from the top in document coordinates and subtracts the scroll offset p to get
// paint box coordinates.
void TFilePreviewPanel::PaintDocument(platform::TDeviceContext& dc) {
    TDoc& doc = *m_document;
    // The last useful offset is the range less one view: a range of 616 with a view of 200 stops
    // at 416. When everything fits, the difference is negative and becomes 0.
    const int32_t p = std::max(0, std::min(ScrollBar->Position(), ScrollBar->Max() - ScrollBar->ControlPageSize()));
    const int32_t height = PaintBox->Height();
    if (m_mode == kPreviewPageLayout)
        dc.FillRect({0, 0, PaintBox->Width(), height}, PaletteColor(kSchemeInterpageSpace));
    int32_t y = 0;
    for (const auto& page : doc.Pages) {
        const int32_t w = doc.TwipsToZoomedX(page->PageWidth), h = doc.TwipsToZoomedY(page->PageHeight);
        // Pages run downwards, so the first one below the view ends the loop. Those wholly above
        // are skipped by the next test but still counted in y.
        if (y - p > height)
            break;
        if (y + h >= p) {
            const int32_t x = m_mode == kPreviewPageLayout ? std::max(0, (PaintBox->Width() - w) / 2) : 8;
            // The readable view has no page frame; its background is the paint box colour that
            // ShowFile set.
            if (m_mode == kPreviewPageLayout) {
                dc.FillRect({x, y - p, x + w, y - p + h}, PaletteColor(kSchemePageBackground));
                const uint32_t border = PaletteColor(kSchemePageBorderAndShadow);
                // Four strips, one pixel thick, lie just outside the page, so the border takes no
                // room from its content.
                dc.FillRect({x - 1, y - p - 1, x + w + 1, y - p}, border);
                dc.FillRect({x - 1, y - p + h, x + w + 1, y - p + h + 1}, border);
                dc.FillRect({x - 1, y - p, x, y - p + h}, border);
                dc.FillRect({x + w, y - p, x + w + 1, y - p + h}, border);
            }
            // Set anew for each page, before it paints, in the same scrolled coordinates that
            // Paint receives.
            doc.UpdateRegion = platform::TRegion(platform::TRect{x, y - p, x + w, y - p + h});
            page->Paint(dc, x, kAllParagraphs, y - p);
        }
        y += h + 8;
    }
}

void TFilePreviewPanel::PaintProperties(platform::TDeviceContext& dc) {
    platform::TFontRequest request;
    request.FaceName = "Liberation Sans";
    request.Height = -12;
    request.Weight = 700;
    platform::TFontRef bold = platform::MakeFont(request);
    request.Weight = 400;
    platform::TFontRef normal = platform::MakeFont(request);
    dc.SetBkMode(platform::TBkMode::Transparent);
    int32_t y = 7;
    // 1728 of 1440 units is 1.2 inches: at 96 dots per inch the values start at 7 + 115 = 122.
    const int32_t valueX = 7 + 1728 * platform::ScreenPixelsPerInch() / 1440;
    for (const TPropertyLine& line : m_properties) {
        dc.SelectFont(bold);
        dc.SetTextColor(kNavy);
        dc.ExtTextOutBytes(7, y, line.Label, 1252);
        dc.SelectFont(normal);
        dc.SetTextColor(line.None ? kSilver : 0);
        dc.ExtTextOutBytes(valueX, y, line.Value, 1252);
        // Rows stand 32 pixels apart, at 7, 39, 71 and so on.
        y += 2 * 16;
    }
}

platform::TImage TFilePreviewPanel::RenderPreview() { return PaintBox->Render(); }

void TFilePreviewPanel::ShowFullPreview() {
    if (!m_fileLoaded || (m_mode == kPreviewProperties && !PictureMode))
        return;
    if (PictureMode) {
        if (auto* bitmap = dynamic_cast<TBitmap*>(m_picture.get()))
            ShowImagePreview(*bitmap, m_shownFileName, true);
        return;
    }
    if (!Services().OpenPreviewDocument)
        return;
    // Opened afresh and in full, because the panel's own document may have lost its margins, had
    // its pictures reduced or been zoomed out.
    std::unique_ptr<TDoc> full = Services().OpenPreviewDocument(m_shownFileName, OpenFormat, false);
    if (!full)
        return;
    full->RebuildSectionRanges();
    full->UpdateSectionPixelMetrics();
    full->SetZoom(100);
    full->Paginate(0, INT32_MAX, 0);
    // The window draws from this document by reference; the call is modal, so the local owner
    // outlives it.
    ShowDocPreview(*full);
}

// Derived from the width alone: 1600 x 1200 in an area of 800 x 800 is fitted to 800 wide, which
// is 50 percent. A width of 0 gives 100 and avoids the division.
int32_t FitZoomPercent(int32_t width, int32_t height, int32_t areaWidth, int32_t areaHeight) {
    int32_t w = 0, h = 0;
    FitPictureSize(width, height, areaWidth, areaHeight, w, h);
    return width > 0 ? static_cast<int32_t>(std::lround(w * 100.0 / width)) : 100;
}

namespace {

// A modal window whose face is painted; Esc, Enter or a click closes it.
class TPreviewWindow final : public platform::TForm {
public:
    TPreviewWindow(int width, int height) : platform::TForm(nullptr) {
        SetBounds(0, 0, width, height);
        Box = new platform::TPaintBox(this);
        Box->SetParent(this);
        Box->SetBounds(0, 0, width, height);
        Box->OnClick = [this](platform::TComponent*) { SetModalResult(2); };
        // Keys that do not close the window go on to OnKey when a caller has set it.
        Box->OnKeyDown = [this](platform::TComponent*, uint16_t& key, platform::TShiftState) {
            if (key == platform::kVkEscape || key == platform::kVkReturn)
                SetModalResult(2);
            else if (OnKey)
                OnKey(key);
        };
    }
    // Public so that the preview functions can install their own OnPaint.
    platform::TPaintBox* Box;
    std::function<void(uint16_t)> OnKey;
};

} // namespace

void ShowImagePreview(const TBitmap& picture, const std::string& fileName, bool fit) {
    const platform::TScreenRect area = platform::PrimaryWorkArea();
    const int aw = area.Right - area.Left - 50, ah = area.Bottom - area.Top - 50;
    const int32_t zoom = fit ? FitZoomPercent(picture.Width(), picture.Height(), aw, ah) : 100;
    int32_t w = picture.Width(), h = picture.Height();
    // Lives outside the branch because shown may point to it until the function returns.
    TBitmap fitted;
    const TBitmap* shown = &picture;
    // At 100 percent the caller's picture is used as it is, without a copy.
    if (zoom < 100) {
        FitPictureSize(picture.Width(), picture.Height(), aw, ah, w, h);
        fitted.SetPixelFormat(TPixelFormat::pf24bit);
        fitted.SetSize(w, h);
        ResampleBitmap(picture, fitted);
        shown = &fitted;
    }
    const int margin = fit ? 6 : 0;
    // The width is at least 120, so a small picture can be narrower than its window; OnPaint
    // centres it, 60 pixels in 120 starting at 30.
    TPreviewWindow window(std::max(120, w + 2 * margin), h + 2 * margin);
    window.SetCaption("Preview (zoom: " + std::to_string(zoom) + "%)");
    (void)fileName;
    const platform::TImage image = shown->ToImage();
    // Captures locals by reference, which holds because ShowModal returns before they are
    // destroyed.
    window.Box->OnPaint = [&](platform::TPaintBox& box, platform::TDeviceContext& dc) {
        dc.DrawImage((box.Width() - image.Width()) / 2, (box.Height() - image.Height()) / 2, image,
                     {0, 0, image.Width(), image.Height()}, platform::TRop::SrcCopy);
    };
    // Centres in the work area: a window 812 wide in an area from 0 to 1920 starts at 554.
    window.SetLeft(area.Left + (area.Right - area.Left - window.Width()) / 2);
    window.SetTop(area.Top + (area.Bottom - area.Top - window.Height()) / 2);
    window.ShowModal();
}

void ShowDocPreview(TDoc& doc) {
    const platform::TScreenRect area = platform::PrimaryWorkArea();
    TPreviewWindow window(area.Right - area.Left, area.Bottom - area.Top);
    window.SetBorderStyle(platform::TBorderStyle::None);
    window.SetLeft(area.Left);
    window.SetTop(area.Top);
    window.Box->Color = PaletteColor(kSchemeInterpageSpace);
    // Shared by both handlers below: OnKey moves it and OnPaint reads it.
    int32_t position = 0;
    int32_t total = 0;
    // The sum equals the bottom edge of the last page, as painting starts at 10 and puts 10
    // between pages. Two pages of 1000 give 2020; in a window of 1000 the limit is 1020, which
    // puts that edge on the window's bottom.
    for (const auto& page : doc.Pages)
        total += doc.TwipsToZoomedY(page->PageHeight) + 10;
    window.Box->OnPaint = [&](platform::TPaintBox& box, platform::TDeviceContext& dc) {
        int32_t y = 10 - position;
        for (const auto& page : doc.Pages) {
            const int32_t w = doc.TwipsToZoomedX(page->PageWidth), h = doc.TwipsToZoomedY(page->PageHeight);
            if (y > box.Height())
                break;
            if (y + h >= 0) {
                const int32_t x = std::max(0, (box.Width() - w) / 2);
                dc.FillRect({x, y, x + w, y + h}, PaletteColor(kSchemePageBackground));
                // The shadow is two strips of 4 pixels, below and to the right, each shifted by 4.
                dc.FillRect({x + 4, y + h, x + w + 4, y + h + 4}, PaletteColor(kSchemePageBorderAndShadow));
                dc.FillRect({x + w, y + 4, x + w + 4, y + h}, PaletteColor(kSchemePageBorderAndShadow));
                doc.UpdateRegion = platform::TRegion(platform::TRect{x, y, x + w, y + h});
                page->Paint(dc, x, kAllParagraphs, y);
            }
            y += h + 10;
        }
    };
    window.OnKey = [&](uint16_t key) {
        const int32_t pageStep = window.Height() * 90 / 100, line = window.Height() * 5 / 100;
        const int32_t limit = std::max(0, total - window.Height());
        if (key == platform::kVkNext)
            position += pageStep;
        else if (key == platform::kVkPrior)
            position -= pageStep;
        else if (key == platform::kVkDown)
            position += line;
        else if (key == platform::kVkUp)
            position -= line;
        else if (key == platform::kVkHome)
            position = 0;
        else if (key == platform::kVkEnd)
            position = limit;
        // One clamp serves all keys, so a step past either end stops there, and a document shorter
        // than the window stays at 0.
        position = std::clamp(position, 0, limit);
        window.Box->Invalidate();
    };
    window.ShowModal();
}
