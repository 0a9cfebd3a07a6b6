/*
 * Exports the document as a web page, either through a save dialog and a form or, while the
 * command manager copies as HTML, without showing anything. Both ways end in WriteWebPage, which
 * names the pictures and sets the fragment mode around the save itself. The form's handlers write
 * straight into the global options, which its controls, its preview drawing and the export share.
 * SaveAsWebPage therefore takes a copy of the options before the form runs and puts it back when
 * the form is cancelled. Note numbering is switched to continuous for the whole command, browser
 * previews included.
 */
#include "dialogs/misc/SaveAsWeb.h"

#include "commands/CommandManager.h"
#include "dialogs/formatting/EditColPal.h"
#include "document/Document.h"
#include "document/Sections.h"
#include "files/FileServices.h"
#include "files/SaveCommands.h"
#include "formats/HTMLWriter.h"
#include "foundation/dialogs/ExtDialogs.h"
#include "foundation/dialogs/StrEdit.h"
#include "foundation/drawing/Colors.h"
#include "foundation/drawing/Drawing.h"
#include "foundation/pictures/Graphics.h"
#include "foundation/pictures/Resample.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/system/Files.h"
#include "foundation/system/WebLinks.h"
#include "foundation/text/TextUtils.h"
#include "foundation/ui/MessageBoxes.h"
#include "platform/Controls.h"
#include "platform/DeviceContext.h"
#include "platform/FontEngine.h"
#include "platform/PaintBox.h"

#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int32_t kHelpContext = 3100;
// Stands for no background in the options. It differs from kPaletteNone, the colour box's own
// value for the same choice, so the two are translated when the box is read and when it is set.
constexpr int32_t kNoColor = INT32_MIN;
constexpr const char* kNone = "(None)";

// The colour box's value for no background: its special button's.
constexpr int32_t kPaletteNone = int32_t(0xFF000000u);

// Kept after the form closes, since the browser may still be reading the page. The next preview
// deletes the folder before it makes its own.
std::string PreviousPreviewFolder;

// The text of the first main-text paragraph that has any.
std::u16string SuggestedTitle(TDoc& doc) {
    // Counts the main story only, so text in notes, headers or footers cannot become the title.
    const int32_t last = doc.StoryCounts[kStoryMain] - 1;
    for (int32_t p = 0; p <= last && p < doc.ParCount(); ++p) {
        std::u16string text;
        // The paragraph's last character is left out, and the clamp keeps the end at 0 for an
        // empty paragraph.
        const int32_t end = std::max(0, doc.Par(p).CharCount() - 1);
        doc.FragmentTextMulti(TFragment{{p, 0, 0, 0}, {p, end, 0, 0}}, TDoc::TLineMode::Normal, text);
        // A paragraph of nothing but blanks ends up empty here or after the leading spaces are
        // skipped, and the search moves on. "  Report " gives "Report".
        while (!text.empty() && (text.back() == u' ' || text.back() == u'\r' || text.back() == u'\n'))
            text.pop_back();
        size_t start = 0;
        while (start < text.size() && text[start] == u' ')
            ++start;
        if (start < text.size())
            return text.substr(start);
    }
    return {};
}

// Notes are numbered on through the page: the sections' own restarts are
// put aside for the export and back afterwards.
class TContinuousNotes {
public:
    // Without a note mark in the document nothing is saved or changed, which spares two full
    // repaginations; the destructor takes an empty m_saved as the sign of that.
    explicit TContinuousNotes(TDoc& doc) : m_doc(doc) {
        bool notes = false;
        for (int32_t p = 0; p < doc.ParCount() && !notes; ++p)
            notes = doc.Par(p).HasNoteMark();
        if (!notes)
            return;
        for (TSection* section : doc.SectionRanges()) {
            m_saved.push_back({section, section->Footnotes.Restart, section->Endnotes.Restart});
            section->Footnotes.Restart = 0;
            section->Endnotes.Restart = 0;
        }
        // One repagination after the last section is changed, so that the layout is worked out
        // from the new restart values.
        doc.RepaginateAll();
    }
    // Puts each section's own values back and paginates again, so the document is laid out as
    // before the export.
    ~TContinuousNotes() {
        if (m_saved.empty())
            return;
        for (const TSaved& s : m_saved) {
            s.Section->Footnotes.Restart = s.Footnotes;
            s.Section->Endnotes.Restart = s.Endnotes;
        }
        m_doc.RepaginateAll();
    }

private:
    // Holds a plain pointer to the section, so no section may be removed while the export runs.
    struct TSaved {
        TSection* Section;
        uint8_t Footnotes;
        uint8_t Endnotes;
    };
    TDoc& m_doc;
    std::vector<TSaved> m_saved;
};

// Asked by both SaveAsWebPage and WriteWebPage, so the state has to stay the same for the whole
// command.
bool CopyingAsHtml() { return CommandManager().HasState(kCmdStateCopyHtml); }

// The background picture over the background colour, at the size it has on
// a page as wide as the preview; null when there is none or it cannot be read.
platform::TImage PreviewTile(const std::string& file, TColor background, int32_t previewWidth, TDoc& doc) {
    if (file.empty() || !fs::is_regular_file(file))
        return {};
    try {
        const std::unique_ptr<TPicture> picture = LoadPictureFile(file);
        // Only a bitmap can be tiled. Any other kind of picture, or none loaded, fails the cast
        // and gives a null image.
        const auto* bitmap = dynamic_cast<const TBitmap*>(picture.get());
        if (!bitmap || bitmap->Empty())
            return {};
        TBitmap over(bitmap->Width(), bitmap->Height(), TPixelFormat::pf24bit);
        const platform::TImage source = bitmap->ToImage();
        for (int32_t y = 0; y < over.Height(); ++y) {
            uint8_t* row = over.ScanLine(y);
            for (int32_t x = 0; x < over.Width(); ++x) {
                const uint32_t p = source.Pixel(x, y);
                const uint32_t alpha = p >> 24;
                // Weighs picture against background by the alpha in the pixel's top byte, rounding
                // down. A channel of 200 over 100 at alpha 128 gives (200 * 128 + 100 * 127) / 255
                // = 150; alpha 0 leaves the background and 255 the picture.
                auto mix = [&](int shift, uint32_t back) {
                    return static_cast<uint8_t>((((p >> shift) & 0xFF) * alpha + back * (255 - alpha)) / 255);
                };
                // Rows of a 24-bit bitmap hold blue, green, red in that order, so the lowest byte
                // of the pixel goes first.
                row[3 * x] = mix(0, BlueOf(background));
                row[3 * x + 1] = mix(8, GreenOf(background));
                row[3 * x + 2] = mix(16, RedOf(background));
            }
        }
        // 12240 twips are 8.5 inches. If that is 816 pixels at the current zoom and the preview is
        // 150 wide, a picture 400 pixels wide becomes 400 * 150 / 816 = 73. Height is scaled by
        // the same ratio to keep the proportions, and the products are taken in 64 bits so large
        // pictures do not overflow. The minimum of 2 also guarantees that the tiling loops in
        // PaintPreview advance.
        const int32_t pageWidth = std::max(1, doc.TwipsToZoomedX(12240));
        const int32_t w = std::max(2, static_cast<int32_t>(int64_t{over.Width()} * previewWidth / pageWidth));
        const int32_t h = std::max(2, static_cast<int32_t>(int64_t{over.Height()} * previewWidth / pageWidth));
        TBitmap scaled(w, h, TPixelFormat::pf24bit);
        ResampleBitmap(over, scaled);
        return scaled.ToImage();
    } catch (...) {
        // A picture that fails to load or scale must not break painting; the caller then shows the
        // plain colour.
        return {};
    }
}

} // namespace

std::string HtmlClipboardFolder() { return GetTempFolder() + "QulHTMLClip/"; }

bool WriteWebPage(TDoc& doc, const std::string& fileName) {
    const bool fragment = CopyingAsHtml();
    // This range goes to the picture naming. A copy with a selection takes just the selection;
    // otherwise it is the main text, stretched to the last paragraph before the headers and
    // footers when there are notes, so that pictures inside notes are named too.
    TFragment range = doc.MainTextRange();
    if (fragment && doc.HasSelection())
        range = doc.Selection.GetSpan();
    else if (doc.StoryCounts[kStoryEndnotes] > 0 || doc.StoryCounts[kStoryFootnotes] > 0)
        range.End.Par = std::max(range.End.Par, doc.StoryFirstParagraph(kStoryHeadersFooters) - 1);
    // The mode and the picture names are global, so they are set before the save and cleared after
    // it; otherwise the next export would start with this one's.
    SetHtmlFragmentMode(fragment);
    NameWebPagePictures(doc, fileName, range, Options().SaveAsWeb.SepFldr);
    const int32_t result = SaveCopyToFile(doc, fileName, kCopyAsWebPage);
    HtmlPictureNames() = {};
    SetHtmlFragmentMode(false);
    return result == kSaveDone;
}

std::string SaveAsWebPage(TDoc& doc) {
    // Declared first so that it is undone last, on every return including a cancelled dialog.
    // Previews started from the form are numbered the same way as the saved page.
    TContinuousNotes notes(doc);
    const bool noDialog = CopyingAsHtml();
    std::string fileName;
    if (noDialog) {
        // The folder is emptied by deleting and recreating it, so pictures of an earlier copy do
        // not remain beside the new page.
        const std::string folder = HtmlClipboardFolder();
        if (FolderExists(folder))
            DeleteFolderTree(folder);
        CreateFolderTree(folder);
        fileName = folder + "clip.htm";
    } else {
        TExSaveDialog own;
        // The file services may supply the dialog; the local one serves when there is no such hook
        // or it returns null.
        TExSaveDialog* dialog = FileServices().MainSaveAsDialog ? FileServices().MainSaveAsDialog() : nullptr;
        if (!dialog)
            dialog = &own;
        std::string name = doc.FileName.empty() ? std::string("Untitled") : doc.FileName;
        // Keeps the file's name but moves the suggestion into the document folder.
        if (Options().LoadSave.UseDocFolder)
            name = GetDocumentFolder() + fs::path(name).filename().string();
        dialog->Title = "Save As Web Page";
        dialog->Filter = "Web Page (*.htm;*.html)|*.htm;*.html";
        dialog->FilterIndex = 1;
        dialog->DefaultExt = "htm";
        // Replaces an existing extension or adds one: "Plan.rtf" is offered as "Plan.htm" and
        // "Untitled" as "Untitled.htm".
        dialog->FileName = fs::path(name).replace_extension(".htm").string();
        if (!dialog->Execute())
            return {};
        fileName = dialog->FileName;
    }

    // Must be taken before the form runs, because its handlers change the options as soon as a
    // choice is made.
    const TOptions saved = Options();
    if (noDialog) {
        // The clipboard's page carries no background. These three settings are overridden for the
        // write only and restored one by one after it.
        Options().SaveAsWeb.BkClr = kNoColor;
        Options().SaveAsWeb.BkImg.clear();
        Options().SmrtClrs = false;
    }
    TSaveAsWebForm form(doc, fileName);
    bool written = false;
    if (noDialog) {
        // CheckEntries does not run on this path, so the document's WebPageInfo stays as it was.
        written = WriteWebPage(doc, fileName);
        Options().SaveAsWeb.BkClr = saved.SaveAsWeb.BkClr;
        Options().SaveAsWeb.BkImg = saved.SaveAsWeb.BkImg;
        Options().SmrtClrs = saved.SmrtClrs;
    } else if (RunSmallDialog(form) == 1) {
        // Read back from the form, since its "..." button may have picked another file. The
        // changed options are kept from here on, even when the write fails.
        fileName = form.FileNameEdit->Text();
        written = WriteWebPage(doc, fileName);
        if (!written)
            ShowError(FillMessage("Cannot create file \"%s\".", {fileName}));
    } else {
        // Undoes what the form's handlers, and CheckEntries during a preview, put into the
        // options.
        Options() = saved;
    }
    return written ? fileName : std::string();
}

// --- The dialog ---------------------------------------------------------------------

TSaveAsWebForm::TSaveAsWebForm(TDoc& doc, const std::string& fileName)
    : TStdDlgForm(nullptr, 420, 330), Doc(doc) {
    SetCaption("Save As Web Page");
    SetHelpContext(kHelpContext);
    int y = 10;
    auto label = [this](const char* caption, int top) {
        auto* l = new platform::TLabel(this);
        l->SetParent(this);
        l->SetCaption(caption);
        l->SetBounds(10, top + 3, 80, 18);
    };
    auto edit = [this](int top, int width) {
        auto* e = new platform::TEdit(this);
        e->SetParent(this);
        e->SetBounds(95, top, width, 22);
        return e;
    };
    label("&Filename:", y);
    FileNameEdit = edit(y, 280);
    // Read-only, so the name can change only through the save dialog behind the button.
    FileNameEdit->SetReadOnly(true);
    FileNameEdit->SetText(fileName);
    FileNameButton = new platform::TButton(this);
    FileNameButton->SetParent(this);
    FileNameButton->SetCaption("...");
    FileNameButton->SetBounds(380, y, 30, 22);
    y += 30;
    label("&Title:", y);
    TitleEdit = edit(y, 315);
    // Suggested afresh from the text each time, unlike the keywords and author, which come from
    // the options.
    TitleEdit->SetWideText(SuggestedTitle(doc));
    y += 30;
    label("&Keywords:", y);
    KeywordsEdit = edit(y, 315);
    KeywordsEdit->SetText(Options().SaveAsWeb.KWrds);
    y += 30;
    label("&Author:", y);
    AuthorEdit = edit(y, 315);
    AuthorEdit->SetText(Options().SaveAsWeb.Author);
    y += 30;
    SeparateFolderCheck = new platform::TCheckBox(this);
    SeparateFolderCheck->SetParent(this);
    SeparateFolderCheck->SetText("Store pictures in a &separate folder");
    SeparateFolderCheck->SetBounds(95, y, 315, 20);
    SeparateFolderCheck->SetChecked(Options().SaveAsWeb.SepFldr);
    y += 28;
    auto* group = new platform::TLabel(this);
    group->SetParent(this);
    group->SetCaption("Background");
    group->SetBounds(10, y, 100, 18);
    y += 22;
    label("&Color:", y);
    ColorCombo = new TColorPalComboBox(this);
    ColorCombo->SetParent(this);
    ColorCombo->SetBounds(95, y, 150, 22);
    // The palette's first button stands for no background.
    ColorCombo->First = {kPaletteNone, static_cast<uint32_t>(SystemColor(TSystemColor::Window)), kNone};
    y += 30;
    label("&Picture:", y);
    PictureEdit = edit(y, 150);
    PictureEdit->SetReadOnly(true);
    BrowseButton = new platform::TButton(this);
    BrowseButton->SetParent(this);
    BrowseButton->SetCaption("&Browse...");
    BrowseButton->SetBounds(95, y + 28, 72, 24);
    ClearButton = new platform::TButton(this);
    ClearButton->SetParent(this);
    ClearButton->SetCaption("Cl&ear");
    ClearButton->SetBounds(173, y + 28, 72, 24);
    PreviewBox = new platform::TPaintBox(this);
    PreviewBox->SetParent(this);
    // Lines up with the controls on the left: y is 210 here, so the box runs from 180, the top of
    // the colour row, to 262, the bottom of the Browse and Clear buttons.
    PreviewBox->SetBounds(260, y - 30, 150, 82);
    // Painting reads the options each time, so a change needs only an Invalidate to show.
    PreviewBox->OnPaint = [this](platform::TPaintBox&, platform::TDeviceContext& dc) { PaintPreview(dc); };
    PreviewButton = new platform::TButton(this);
    PreviewButton->SetParent(this);
    PreviewButton->SetCaption("Preview in Bro&wser...");
    PreviewButton->SetBounds(10, 290, 140, 24);
    if (TDlgButton* ok = ButtonRow->ButtonsByKind[kDlgOK]) {
        ok->SetCaption("Save");
        ok->SetDefault(true);
    }

    // The choices of the folder, the colour and the picture take effect at once.
    SeparateFolderCheck->OnClick = [this](platform::TComponent*) {
        // RefreshControls sets this box itself; the guard keeps that from being handled as a
        // choice of the user.
        if (ChangeGuard)
            return;
        Options().SaveAsWeb.SepFldr = SeparateFolderCheck->Checked();
        RefreshControls();
    };
    ColorCombo->OnColorChange = [this](platform::TComponent*) {
        if (ChangeGuard)
            return;
        const int32_t color = ColorCombo->Color();
        Options().SaveAsWeb.BkClr = color == kPaletteNone ? kNoColor : color;
        RefreshControls();
    };
    BrowseButton->OnClick = [this](platform::TComponent*) {
        TExOpenDialog open;
        open.Title = "Open Picture";
        open.Filter = "Pictures (*.png;*.jpg;*.jpeg;*.gif;*.bmp)|*.png;*.jpg;*.jpeg;*.gif;*.bmp";
        const std::string& known = Options().SaveAsWeb.BkImg;
        // Starts in the folder of the present picture, or in the user's pictures folder when none
        // is set.
        open.InitialDir = known.empty() ? GetSpecialFolderPath(TSpecialFolder::Pictures) : fs::path(known).parent_path().string();
        open.FileName = known;
        open.Options |= kOfnFileMustExist;
        if (!open.Execute())
            return;
        Options().SaveAsWeb.BkImg = open.FileName;
        RefreshControls();
    };
    ClearButton->OnClick = [this](platform::TComponent*) {
        Options().SaveAsWeb.BkImg.clear();
        RefreshControls();
    };
    FileNameButton->OnClick = [this](platform::TComponent*) {
        TExSaveDialog save;
        save.Title = "Save As Web Page";
        save.Filter = "Web Page (*.htm;*.html)|*.htm;*.html";
        save.DefaultExt = "htm";
        save.FileName = FileNameEdit->Text();
        if (save.Execute())
            FileNameEdit->SetText(save.FileName);
    };
    PreviewButton->OnClick = [this](platform::TComponent*) { PreviewInBrowser(); };
    // Comes last because it touches controls created above; it also fills in the colour and the
    // picture for the first time.
    RefreshControls();
}

// Carries values one way, from the options to the controls, so a handler stores its change first
// and then calls this.
void TSaveAsWebForm::RefreshControls() {
    ChangeGuard = true;
    const TSaveAsWebOptions& o = Options().SaveAsWeb;
    SeparateFolderCheck->SetChecked(o.SepFldr);
    ColorCombo->SetColor(o.BkClr == kNoColor ? kPaletteNone : o.BkClr);
    PictureEdit->SetText(o.BkImg.empty() ? std::string(kNone) : o.BkImg);
    ClearButton->SetEnabled(!o.BkImg.empty());
    PreviewBox->Invalidate();
    ChangeGuard = false;
}

// Runs before both saving and previewing. The entries are stored before the picture is checked, so
// they are kept even when the result is false. The document gets the wide text, while the options
// keep keywords and author for the next time.
bool TSaveAsWebForm::CheckEntries() {
    TSaveAsWebOptions& o = Options().SaveAsWeb;
    o.KWrds = KeywordsEdit->Text();
    o.Author = AuthorEdit->Text();
    Doc.WebPageInfo = {TitleEdit->WideText(), KeywordsEdit->WideText(), AuthorEdit->WideText()};
    if (!o.BkImg.empty() && !fs::is_regular_file(o.BkImg)) {
        ShowWarning(FillMessage("Cannot open file \"%s\".", {o.BkImg}));
        PictureEdit->SetFocus();
        return false;
    }
    return true;
}

// The base class has to run first, since it sets the modal result tested here. Clearing the result
// to 0 takes the OK back and leaves the dialog open for correction.
void TSaveAsWebForm::DlgButtonClick(platform::TComponent* sender) {
    TStdDlgForm::DlgButtonClick(sender);
    if (ModalResult() == 1 && !CheckEntries())
        SetModalResult(0);
}

void TSaveAsWebForm::PreviewInBrowser() {
    if (!CheckEntries())
        return;
    if (!PreviousPreviewFolder.empty() && FolderExists(PreviousPreviewFolder))
        DeleteFolderTree(PreviousPreviewFolder);
    PreviousPreviewFolder = MakeTempSubfolder();
    // No folder could be made, so there is nowhere to write the preview.
    if (PreviousPreviewFolder.empty())
        return;
    AddTrailingBackslash(PreviousPreviewFolder);
    // Takes only the file name from the chosen path, so the preview never overwrites the real
    // target.
    const std::string page = PreviousPreviewFolder + fs::path(FileNameEdit->Text()).filename().string();
    if (WriteWebPage(Doc, page))
        OpenLink(page);
}

void TSaveAsWebForm::PaintPreview(platform::TDeviceContext& dc) {
    const int32_t width = PreviewBox->ClientWidth();
    const int32_t height = PreviewBox->ClientHeight();
    const int32_t background = Options().SaveAsWeb.BkClr;
    const TColor window = SystemColor(TSystemColor::Window);
    const TColor fill = background == kNoColor ? window : background;
    dc.FillRect({0, 0, width, height}, static_cast<platform::TColorRef>(fill));
    // Text colour is worked out against the fill, so it suits a coloured page; with a picture on
    // top it goes back to the plain window text colour below.
    TColor text = BlendColorOnBackground(SystemColor(TSystemColor::WindowText), fill);
    if (const platform::TImage tile = PreviewTile(Options().SaveAsWeb.BkImg, fill, width, Doc); !tile.IsNull()) {
        // Tiles start at the top left, and the last ones in each direction may run past the edge
        // of the box.
        for (int32_t y = 0; y < height; y += tile.Height())
            for (int32_t x = 0; x < width; x += tile.Width())
                dc.DrawImage(x, y, tile, {0, 0, tile.Width(), tile.Height()}, platform::TRop::SrcCopy);
        text = SystemColor(TSystemColor::WindowText);
    }
    platform::TFontRequest request;
    request.FaceName = "Arial";
    request.Height = -11; // 8 points at 96 pixels per inch
    const platform::TFontRef font = platform::MakeFont(request);
    dc.SelectFont(font);
    dc.SetBkMode(platform::TBkMode::Transparent);
    dc.SetTextColor(static_cast<platform::TColorRef>(text));
    const std::u16string word = u"Preview";
    const int32_t lineHeight = std::max(1, font->Metrics().Height);
    const int32_t wordWidth = font->TextWidth(word);
    // Six centred lines, the odd ones moved 5 pixels right. With a box 150 wide and a word 40 wide
    // they start at 55 and 60 in turn.
    for (int line = 0; line < 6; ++line)
        dc.ExtTextOut((width - wordWidth) / 2 + (line % 2) * 5, 5 + line * lineHeight, word);
    platform::TPen pen;
    pen.Color = static_cast<platform::TColorRef>(text);
    dc.SetPen(pen);
    // The empty brush makes the rectangle a frame only; a filled one would cover what was just
    // drawn.
    dc.SetBrush(platform::TBrush{platform::TBrushStyle::Null});
    dc.Rectangle({0, 0, width, height});
}
