/*
 * Lets the user set up a table of contents with a live preview, then inserts or updates it in the
 * document. Each change to a control goes through ControlChange or SourceChange into m_options,
 * and WriteControls then copies the options back to the controls and redraws the preview. The
 * preview runs the real contents command on a small sample document held in memory. The command
 * and the dialog exchange their settings through the global Internal.TOC options, which
 * RunTableOfContentsCommand saves first and partly restores afterwards.
 */
#include "dialogs/misc/TOCForm.h"

#include "commands/CommandShellServices.h"
#include "dialogs/misc/FormPlacing.h"
#include "document/Document.h"
#include "document/Fields.h"
#include "document/Page.h"
#include "document/Styles.h"
#include "document/TabManager.h"
#include "editing/EditOperations.h"
#include "editing/OperationEntry.h"
#include "editing/TableOfContents.h"
#include "files/OpenDriver.h"
#include "foundation/dialogs/StrEdit.h"
#include "foundation/drawing/Colors.h"
#include "foundation/settings/OptionsHolder.h"
#include "platform/Screen.h"

#include <algorithm>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

using namespace platform;
using namespace form_placing;

constexpr int32_t kHelpTOC = 8200;
// Bounds the style loops, the sample's headings and the highest value of the levels edit.
constexpr int32_t kLevelCount = 9;

// Opens a file as a headless document. The result is null if it cannot be opened, and callers have
// to allow for that.
std::unique_ptr<TDoc> LoadTemplate(const std::string& path) {
    auto doc = std::make_unique<TDoc>(THeadless::Yes);
    TDocOpeningOptions o;
    o.Source = kSourceFile;
    o.FileName = path;
    if (!OpenDocument(*doc, o))
        return nullptr;
    return doc;
}

// The sample the preview lays out: the nine headings on a page of the
// given pixel size without margins.
std::unique_ptr<TDoc> SampleDocument(int32_t width, int32_t height) {
    // The lower bound of 1 keeps the divisions below from dividing by zero.
    const int32_t ppi = std::max(1, ScreenPixelsPerInch());
    std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}{\\stylesheet{\\s0 Normal;}";
    for (int level = 1; level <= kLevelCount; ++level)
        rtf += "{\\s" + std::to_string(level) + " heading " + std::to_string(level) + ";}";
    // Pixels become twips, 1440 to the inch: at 96 pixels per inch a width of 206 gives 206 * 1440
    // / 96 = 3090. The 64-bit product avoids overflow.
    rtf += "}\\paperw" + std::to_string(int64_t(width) * 1440 / ppi) + "\\paperh" +
           std::to_string(int64_t(height) * 1440 / ppi) + "\\margl0\\margr0\\margt0\\margb0 ";
    for (int level = 1; level <= kLevelCount; ++level)
        rtf += "\\pard\\plain\\s" + std::to_string(level) + " Heading " + std::to_string(level) + "\\par ";
    rtf += "}";
    auto doc = std::make_unique<TDoc>(THeadless::Yes);
    TDocOpeningOptions o;
    o.Source = kSourceMemory;
    o.Format = 0;
    // The buffer points into the local string, which must stay alive and unchanged while the
    // document is opened.
    o.Buffer = reinterpret_cast<const uint8_t*>(rtf.data());
    o.Length = int32_t(rtf.size());
    if (!OpenDocument(*doc, o))
        return nullptr;
    doc->SetCaretAt(0, 0, 0, 0);
    return doc;
}

// Takes the colour from the current palette, or from a default scheme when there is no colour
// manager. The mask keeps the low 24 bits.
TColorRef PageBackground() {
    if (TColorManager* manager = ColorManager())
        return TColorRef(manager->CurrentPalette().Color(kSchemePageBackground)) & 0xFFFFFF;
    return TColorRef(TColorScheme().GetColor(kSchemePageBackground)) & 0xFFFFFF;
}

// Empty when no folder callback is installed; ListSources then skips its search.
std::string TemplatesFolder() {
    const auto& folder = CommandShellServices().TemplatesFolder;
    return folder ? folder() : std::string();
}

} // namespace

// Derives the alignment and tab leader from the TOC styles the source has. Right alignment needs a
// tab stop in every one of them. The leader is that of each style's last stop: leaders 1, 1, 1
// give 1, while 1, 1, 2 give -1 for mixed. If no style has a stop, TabLeader keeps its value.
void TocLookOfStyles(TDoc& source, TGenerateTOC_Options& options) {
    bool allHaveTabs = true, any = false, agree = true;
    int leader = -1;
    for (int32_t level = 1; level <= kLevelCount; ++level) {
        const int32_t index = source.Styles->IndexOfBuiltIn(TocStyleId(level));
        // A missing level is passed over and does not count against the alignment.
        if (index < 0)
            continue;
        any = true;
        TParFormat format;
        (*source.Styles)[index].EffectiveFormats(nullptr, &format, 0);
        const TTabTable* tabs = TabManager()->Table(format[kParTabTable]);
        if (!tabs || tabs->Count() == 0) {
            allHaveTabs = false;
            continue;
        }
        const int last = UnpackTabStop(tabs->Stop(tabs->Count() - 1)).Leader;
        if (leader < 0)
            leader = last;
        else if (leader != last)
            agree = false;
    }
    // With no TOC styles at all there is nothing to learn, so the options stay untouched.
    if (!any)
        return;
    options.RightAlign = allHaveTabs;
    if (leader >= 0)
        options.TabLeader = agree ? int8_t(leader) : int8_t(-1);
}

TTOCForm::TTOCForm(TDoc& doc, const TGenerateTOC_Options& options)
    : TStdDlgForm(nullptr, 612, 230), m_doc(doc), m_options(options) {
    SetCaption("Table Of Contents");
    SetHelpContext(kHelpTOC);
    ShowTitleChkBx = Place(new TCheckBox(this), this, 8, 10, 100, 20);
    ShowTitleChkBx->SetText("Show titl&e:");
    TitleEdt = Place(new TEdit(this), this, 110, 8, 262, 22);
    PageNumChkBx = Place(new TCheckBox(this), this, 8, 40, 200, 20);
    PageNumChkBx->SetText("Show page &numbers");
    RightAlignChkBx = Place(new TCheckBox(this), this, 24, 64, 200, 20);
    RightAlignChkBx->SetText("&Right align page numbers");
    Place(new TLabel(this), this, 24, 92, 80, 16)->SetCaption("&Tab leader:");
    LeaderCmbBx = Place(new TComboBox(this, TComboStyle::DropDownList), this, 110, 90, 120, 22);
    // The row number is stored directly as TabLeader, so the order of these entries must not
    // change.
    for (const char16_t* item : {u"(none)", u".......", u"-------", u"____"})
        LeaderCmbBx->AddItem(item);
    Place(new TLabel(this), this, 8, 124, 100, 16)->SetCaption("Show &levels:");
    LevelsUpDnEdt = Place(new TUpDownEdit(this), this, 110, 122, 60, 22);
    LevelsUpDnEdt->SetNrOfDigitsAfterSeparator(0);
    LevelsUpDnEdt->Min = 1;
    LevelsUpDnEdt->Max = kLevelCount;
    LevelsUpDnEdt->Increment = 1;
    LevelsUpDnEdt->AttachUpDown();
    Place(new TLabel(this), this, 8, 156, 100, 16)->SetCaption("Use &formats from:");
    SourceCmbBx = Place(new TComboBox(this, TComboStyle::DropDownList), this, 110, 154, 262, 22);
    PreviewBox = Place(new TPaintBox(this), this, 384, 8, 220, 168);
    PreviewBox->OnPaint = [this](TPaintBox&, TDeviceContext& dc) {
        if (m_preview)
            dc.DrawImage(0, 0, *m_preview, TRect{0, m_previewTop, m_preview->Width(), m_preview->Height()},
                         TRop::SrcCopy);
    };
    PreviewBox->OnMouseWheel = [this](TPaintBox& box, int delta, TShiftState) {
        // The image is taller than the box, and this is how far it can scroll: 336 - 168 = 168 for
        // a box 168 high.
        const int32_t room = m_preview ? std::max(0, m_preview->Height() - box.Height()) : 0;
        // One wheel notch is a delta of 120 and moves the view by 20 pixels; a positive delta
        // scrolls towards the top.
        m_previewTop = std::clamp(m_previewTop - delta / 120 * 20, 0, room);
        box.Invalidate();
    };
    // Must come before WriteControls, which selects a row in the list filled here.
    ListSources();

    DlgFormManager = new TDlgFormManager(this);
    DlgFormManager->AddEdit(LevelsUpDnEdt);
    DlgFormManager->OnGetDataFromControls = [this](TComponent* s) { ControlChange(s); };
    DlgFormManager->OnSetDataToControls = [this](TComponent*) { WriteControls(); };
    WriteControls();
    DlgFormManager->Active = true;

    // Attached only after the first WriteControls, so that filling the controls does not count as
    // user input.
    auto change = [this](TComponent* s) { ControlChange(s); };
    for (TCheckBox* box : {ShowTitleChkBx, PageNumChkBx, RightAlignChkBx})
        box->OnClick = change;
    TitleEdt->OnChange = change;
    LeaderCmbBx->OnChange = change;
    LevelsUpDnEdt->OnValueChanged = change;
    SourceCmbBx->OnChange = [this](TComponent* s) { SourceChange(s); };
}

TTOCForm::~TTOCForm() = default;

// Opens every regular file below the templates folder to look at its styles, so the time to show
// the dialog grows with that folder. Files that do not open as documents are left out, and an
// error while walking the folder ends the search with what was found so far.
void TTOCForm::ListSources() {
    // Templates without a "TOC 1" style have nothing to give the table.
    const std::string folder = TemplatesFolder();
    std::error_code ec;
    if (!folder.empty() && fs::is_directory(folder, ec)) {
        for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec)) {
            if (!it->is_regular_file(ec))
                continue;
            std::unique_ptr<TDoc> t = LoadTemplate(it->path().string());
            if (t && t->Styles->IndexOfBuiltIn(kStyleToc1) >= 0)
                m_sources.push_back(fs::relative(it->path(), folder, ec).string());
        }
    }
    // Row 0 of the combo is this document, so entry i of the sorted list is row i + 1. The entries
    // are paths relative to the folder, while the combo shows only the file names.
    std::sort(m_sources.begin(), m_sources.end());
    // A remembered template that is no longer found falls back to this document.
    if (std::find(m_sources.begin(), m_sources.end(), m_options.Template) == m_sources.end())
        m_options.Template.clear();
    SourceCmbBx->AddItem(u"This document");
    for (const std::string& s : m_sources)
        SourceCmbBx->AddItem(Wide(fs::path(s).filename().string()));
}

// Copies m_options to the controls and updates which of them are enabled. The guard makes the
// change handlers return at once; without it they would read controls that are only partly
// written.
void TTOCForm::WriteControls() {
    m_guard = true;
    ShowTitleChkBx->SetChecked(m_options.ShowTitle);
    TitleEdt->SetText(m_options.Title);
    TitleEdt->SetEnabled(m_options.ShowTitle);
    PageNumChkBx->SetChecked(m_options.PageNum);
    RightAlignChkBx->SetChecked(m_options.RightAlign);
    RightAlignChkBx->SetEnabled(m_options.PageNum);
    // A mixed leader (-1) leaves the combo without a selection.
    LeaderCmbBx->SetItemIndex(m_options.TabLeader >= 0 && m_options.TabLeader <= 3 ? m_options.TabLeader : -1);
    LeaderCmbBx->SetEnabled(m_options.PageNum && m_options.RightAlign);
    // Written only when it differs or is invalid, so a value just typed is not set over itself.
    if (LevelsUpDnEdt->Value() != m_options.Levels || !LevelsUpDnEdt->IsValid())
        LevelsUpDnEdt->SetValue(m_options.Levels);
    const auto at = std::find(m_sources.begin(), m_sources.end(), m_options.Template);
    SourceCmbBx->SetItemIndex(at == m_sources.end() ? 0 : int(at - m_sources.begin()) + 1);
    m_guard = false;
    BuildPreview();
}

// Generates a real table of contents in the sample and paints it into an image. The order matters:
// build the table, paginate, fill in the page numbers, move the caret away, paginate again, then
// paint.
void TTOCForm::BuildPreview() {
    // Twice the height of the box, which gives the mouse wheel something to scroll.
    const int32_t width = std::max(1, PreviewBox->Width()), height = std::max(1, PreviewBox->Height()) * 2;
    auto image = std::make_unique<TImage>(width, height, TImageFormat::Argb32);
    {
        // The inner block ends the life of this device context before the image it draws on is
        // handed to m_preview.
        auto dc = CreateMemoryDC(image.get());
        dc->FillRect(TRect{0, 0, width, height}, PageBackground());
        // The loaded template is kept by name, so changing other options does not open the file
        // again. A template that failed to load is tried again on each rebuild.
        if (!m_options.Template.empty() && (!m_loaded || m_loadedName != m_options.Template)) {
            m_loaded = LoadTemplate((fs::path(TemplatesFolder()) / m_options.Template).string());
            m_loadedName = m_options.Template;
        }
        // The styles come from the edited document itself when no template is chosen. The pointer
        // is null if the template could not be loaded.
        TDoc* source = m_options.Template.empty() ? &m_doc : m_loaded.get();
        std::unique_ptr<TDoc> sample = SampleDocument(std::max(1, width - 14), height);
        if (sample) {
            ExecuteCommand(*sample, TTableOfContentsArgs{&m_options, source, 0});
            sample->RepaginateAll();
            // The page numbers, once the pages are known.
            const int32_t last = sample->ParCount() - 1;
            // Covers everything from the first character to the end of the last paragraph.
            const TFragment all{{0, 0, 0, 0}, {last, sample->Par(last).CharCount(), 0, 0}};
            TUpdateFieldsArgs numbers{&all, {}};
            // Kinds is a bit set with eight field types to a byte: type 37 would be bit 5 of byte
            // 4. Only the page reference fields are updated.
            numbers.Kinds[kFieldTypePageRef / 8] |= uint8_t(1u << (kFieldTypePageRef % 8));
            ExecuteCommand(*sample, numbers);
            // The caret away from the table, which would show it shaded.
            sample->SetCaretAt(last, 0, 0, 0);
            sample->SetSelection(last, 0, TDoc::kSelReplace, 0, last);
            sample->RepaginateAll();
            // Pages.back() below needs at least one page.
            if (sample->PageCount() > 0) {
                // Drawn as on paper: no marks, shading or screen fills over
                // the background laid first.
                sample->UpdateRegion = TRegion(TRect{0, 0, width, height});
                dc->SetBkMode(TBkMode::Transparent);
                // The global display options are changed only while the page is painted. The
                // members save the old values before the constructor body clears them, and the
                // destructor puts them back even if painting throws.
                struct TNoShading {
                    uint8_t Saved = ::Options().FldShading;
                    bool SavedMarks = ::Options().SpecSymbols;
                    TNoShading() {
                        ::Options().FldShading = 0;
                        ::Options().SpecSymbols = false;
                    }
                    ~TNoShading() {
                        ::Options().FldShading = Saved;
                        ::Options().SpecSymbols = SavedMarks;
                    }
                } noShading;
                sample->Pages.back()->Paint(*dc, 7, kAllParagraphs, 7);
            }
        }
    }
    m_preview = std::move(image);
    // Keeps the scroll position across rebuilds, limited to the range the wheel handler allows.
    m_previewTop = std::min(m_previewTop, std::max(0, height - PreviewBox->Height()));
    PreviewBox->Invalidate();
}

// Reads all controls into m_options, then writes them back to refresh the enabled states and the
// preview.
void TTOCForm::ControlChange(TComponent*) {
    if (m_guard)
        return;
    m_options.ShowTitle = ShowTitleChkBx->Checked();
    m_options.Title = TitleEdt->Text();
    m_options.PageNum = PageNumChkBx->Checked();
    m_options.RightAlign = RightAlignChkBx->Checked();
    // With no leader selected the stored value stays, so a mixed leader survives changes to other
    // controls.
    if (LeaderCmbBx->ItemIndex() >= 0)
        m_options.TabLeader = int8_t(LeaderCmbBx->ItemIndex());
    // While the level count is invalid the other values are already stored, but the controls and
    // the preview wait for a valid number.
    if (!LevelsUpDnEdt->IsValid())
        return;
    m_options.Levels = LevelsUpDnEdt->Value();
    WriteControls();
}

void TTOCForm::SourceChange(TComponent*) {
    if (m_guard)
        return;
    const int index = SourceCmbBx->ItemIndex();
    // Going back to this document clears only the template name; the alignment and leader stay as
    // they are.
    if (index <= 0) {
        m_options.Template.clear();
        WriteControls();
        return;
    }
    const std::string& name = m_sources[size_t(index - 1)];
    m_options.Template = name;
    // Loaded here because its styles are read next; BuildPreview then finds it ready under the
    // same name.
    if (m_loadedName != name || !m_loaded) {
        m_loaded = LoadTemplate((fs::path(TemplatesFolder()) / name).string());
        m_loadedName = name;
    }
    // Choosing a template also takes over its alignment and leader, replacing what the user had
    // set. If it cannot be loaded, both stay.
    if (m_loaded)
        TocLookOfStyles(*m_loaded, m_options);
    WriteControls();
}

// The base handler runs first, so that failed validation can clear the modal result afterwards.
// Cancel skips the check, so invalid input does not stop the user from leaving.
void TTOCForm::DlgButtonClick(TComponent* sender) {
    TStdDlgForm::DlgButtonClick(sender);
    auto* button = dynamic_cast<TDlgButton*>(sender);
    if (button && button->Kind == kDlgCancel)
        return;
    if (!DlgFormManager->ValidateEdits())
        SetModalResult(0);
}

// Starts from the global options and stores the edited ones there only when the dialog returns 1.
bool ShowTOCDialog(TDoc& doc) {
    TTOCForm form(doc, ::Options().Internal.TOC);
    if (RunSmallDialog(form) != 1)
        return false;
    ::Options().Internal.TOC = form.Options();
    return true;
}

void RunTableOfContentsCommand(TDoc& doc) {
    // Inside a table, its own instruction is what the dialog shows; the
    // remembered options come back afterwards, but for the format source.
    const TGenerateTOC_Options remembered = ::Options().Internal.TOC;
    TFragment range;
    const TObjectHandle existing = doc.MarkAtPosition(doc.Caret, &range, {}, kFieldTypeTOC, kFieldOrdinary);
    // The dialog reads the global options, so the settings of the existing table are parsed into
    // them before it opens.
    if (existing != kNoObject)
        if (const TField* field = doc.Fields.Get(existing))
            ParseTOCField(field->Instruction, ::Options().Internal.TOC);
    if (!ShowTOCDialog(doc)) {
        const std::string source = ::Options().Internal.TOC.Template;
        ::Options().Internal.TOC = remembered;
        ::Options().Internal.TOC.Template = source;
        return;
    }
    // A copy is needed because the command receives a pointer to it and the global options may be
    // restored below.
    const TGenerateTOC_Options chosen = ::Options().Internal.TOC;
    // Owns the template while the command runs, which gets only a raw pointer. It stays null when
    // no template is chosen or the file does not open.
    std::unique_ptr<TDoc> styles;
    if (!chosen.Template.empty())
        styles = LoadTemplate((fs::path(TemplatesFolder()) / chosen.Template).string());
    ExecuteCommand(doc, TTableOfContentsArgs{&chosen, styles.get(), 0});
    // Editing an existing table does not change the remembered options apart from the template.
    // For a new table, the choices just made become the remembered ones.
    if (existing != kNoObject) {
        ::Options().Internal.TOC = remembered;
        ::Options().Internal.TOC.Template = chosen.Template;
    }
}
