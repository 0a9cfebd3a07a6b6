/*
 * Inserts, edits and deactivates hyperlinks through a dialog. ShowHyperlinkDialog finds the link
 * to edit, the form's constructor fills the edits from that link, the selection or an address at
 * the caret, and the buttons write a file or bookmark into TargetEdt as "address#bookmark". On OK,
 * CheckAndApply questions doubtful targets, splits the text at "#" and runs the editing commands;
 * a false result keeps the dialog open. The constructor may select text in the document itself,
 * which m_selectedHere records so that CancelSelection can drop it when the dialog is cancelled.
 */
#include "dialogs/misc/HyperlinkForm.h"

#include "dialogs/misc/FieldForm.h"
#include "dialogs/misc/FormPlacing.h"
#include "document/CharFormats.h"
#include "document/DocFlags.h"
#include "document/Document.h"
#include "document/Fields.h"
#include "editing/EditOperations.h"
#include "editing/Marks.h"
#include "editing/OperationEntry.h"
#include "editing/Operations.h"
#include "editing/Primitives.h"
#include "editing/ShellHooks.h"
#include "files/FormatCodes.h"
#include "files/OpenDriver.h"
#include "foundation/dialogs/ExtDialogs.h"
#include "foundation/dialogs/StrEdit.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/system/WebLinks.h"
#include "foundation/ui/MessageBoxes.h"
#include "foundation/ui/OptionalMessages.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace {

using namespace platform;
using namespace form_placing;

constexpr int32_t kHelpHyperlink = 8150;
constexpr uint8_t kMsgMissingBookmark = 32;
// Stands in TextEdt while m_textFixed is set. It is a notice and not a display text, so
// CheckAndApply tests m_textFixed before it uses what the edit holds.
constexpr char kFixedText[] = "<<< Current document selection >>>";

// Fills in the first occurrence of the token only, so a text with two "%s" takes two calls, in the
// order in which the values appear. A text without the token comes back unchanged.
std::string Replace(std::string text, const std::string& token, const std::string& value) {
    const size_t at = text.find(token);
    if (at != std::string::npos)
        text.replace(at, token.size(), value);
    return text;
}

// Compares without regard to case, so "#Intro" finds a bookmark named "intro". The cast to uint8_t
// keeps characters above 127 from reaching tolower as negative values, for which it is undefined.
bool IsBookmarkOf(TDoc& doc, const std::string& name) {
    for (const std::string& b : DocumentBookmarks(doc))
        if (b.size() == name.size() && std::equal(b.begin(), b.end(), name.begin(), [](char x, char y) {
                return std::tolower(uint8_t(x)) == std::tolower(uint8_t(y));
            }))
            return true;
    return false;
}

bool IsHex(char c) { return std::isxdigit(uint8_t(c)) != 0; }

// A plain list of names in the standard dialog frame. The controls are created with the form as
// owner, and a double click on the list goes through the same handler as the dialog's buttons.
class TChooseBookmarkForm : public TStdDlgForm {
public:
    explicit TChooseBookmarkForm(const std::vector<std::string>& names) : TStdDlgForm(nullptr, 260, 240) {
        SetCaption("Bookmarks");
        List = Place(new TListBox(this), this, 8, 8, 244, 190);
        for (const std::string& n : names)
            List->AddItem(Wide(n));
        List->SetItemIndex(names.empty() ? -1 : 0);
        List->OnDblClick = [this](TComponent* s) { DlgButtonClick(s); };
    }
    TListBox* List;
};

} // namespace

// An empty list has no selected item, so OK then returns false just as Cancel does. The name is
// left untouched whenever the result is false.
bool ChooseBookmark(const std::vector<std::string>& names, std::string& name) {
    TChooseBookmarkForm form(names);
    if (RunSmallDialog(form) != 1 || form.List->ItemIndex() < 0)
        return false;
    name = Narrow(form.List->ItemText(form.List->ItemIndex()));
    return true;
}

THyperlinkForm::THyperlinkForm(TDoc& doc, TObjectHandle hyperlink)
    : TStdDlgForm(nullptr, 460, 250), m_doc(doc), m_hadSelection(doc.HasSelection()), m_hyperlink(hyperlink) {
    SetHelpContext(kHelpHyperlink);
    AddLabel(this, "&Text to display:", 8, 10, 110);
    TextEdt = Place(new TEdit(this), this, 120, 8, 332, 22);
    AddLabel(this, "&ScreenTip:", 8, 38, 110);
    ScreenTipEdt = Place(new TEdit(this), this, 120, 36, 332, 22);
    AddLabel(this, "Enter the name of the &file, bookmark, or Internet address to create a hyperlink to:", 8, 68, 444);
    TargetEdt = Place(new TEdit(this), this, 8, 86, 444, 22);
    FileBtn = Place(new TButton(this), this, 8, 116, 90, 24);
    FileBtn->SetCaption("&File...");
    BookmarkBtn = Place(new TButton(this), this, 104, 116, 250, 24);
    BookmarkBtn->SetCaption("&Bookmark from the active document...");
    OtherDocBtn = Place(new TButton(this), this, 104, 144, 250, 24);
    OtherDocBtn->SetCaption("Book&mark from another document...");
    RelativeChkBx = Place(new TCheckBox(this), this, 8, 176, 250, 20);
    RelativeChkBx->SetText("S&uggest relative file paths");
    RelativeChkBx->SetChecked(Options().Internal.InsHLink_RelPaths);
    RelativeChkBx->OnClick = [this](TComponent*) { Options().Internal.InsHLink_RelPaths = RelativeChkBx->Checked(); };
    DeactivateBtn = Place(new TButton(this), this, 8, 214, 90, 24);
    DeactivateBtn->SetCaption("&Deactivate");
    // Without bookmarks in this document there is nothing to pick, so the button is disabled from
    // the start.
    BookmarkBtn->SetEnabled(!DocumentBookmarks(doc).empty());

    const bool oneFragment = doc.Selection.Count() <= 1;
    if (m_hyperlink != kNoObject) {
        SetCaption("Edit Hyperlink");
        TFragment range;
        // Selecting the whole link shows the user what is edited and lets the code below read its
        // display text like that of any selection. Only where nothing was selected before does the
        // selection count as the dialog's own, to be dropped on cancel.
        if (MarkRange(doc, m_hyperlink, range)) {
            doc.SetSelection(range.Start.Par, range.Start.Offset, TDoc::kSelReplace, range.End.Offset, range.End.Par);
            m_selectedHere = !m_hadSelection;
        }
        const TField* field = doc.Fields.Get(m_hyperlink);
        std::string address, location, tip;
        if (field)
            ParseHyperlinkField(field->Instruction, address, location, tip);
        TargetEdt->SetText(location.empty() ? address : address + "#" + location);
        ScreenTipEdt->SetText(tip);
    } else {
        SetCaption("Insert Hyperlink");
        DeactivateBtn->SetVisible(false);
        if (doc.HasSelection() && oneFragment) {
            // A selection up to its paragraph's end leaves the mark out.
            TFragment f = doc.Selection.First();
            // With 5 characters and the mark, CharCount is 6, so an end offset of 6 becomes 5 and
            // one of 3 stays. If only the mark was selected, start and end now coincide and a
            // caret replaces the selection. An offset of 0 is left alone, as there is nothing
            // before it to step back to.
            if (f.End.Offset >= doc.Par(f.End.Par).CharCount() - 1 && f.End.Offset > 0) {
                f.End.Offset = doc.Par(f.End.Par).CharCount() - 1;
                if (f.Start == f.End)
                    doc.SetCaretAt(f.End.Par, f.End.Offset, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
                else
                    doc.SetSelection(f.Start.Par, f.Start.Offset, TDoc::kSelReplace, f.End.Offset, f.End.Par);
            }
        }
        if (oneFragment) {
            const TTextPos at = doc.HasSelection() ? doc.Selection.First().Start : doc.Caret;
            TTextSpan span{at, 0};
            // A web address is looked for first, and a file path only when the span's length is
            // still 0. With no selection the find is selected and becomes the target. With a
            // selection it counts only when both start at the same position, and then the selected
            // text, not the whole find, becomes the target.
            doc.WebAddressAt(at, span);
            if (span.Length == 0)
                doc.FilePathAt(at, span);
            if (span.Length > 0) {
                TFragment found;
                FragmentFromPosAndLength(span, found);
                std::u16string text;
                doc.FragmentTextW(found, TDoc::TLineMode::SingleLine, text);
                if (!doc.HasSelection()) {
                    doc.SetSelection(found.Start.Par, found.Start.Offset, TDoc::kSelReplace, found.End.Offset,
                                     found.End.Par);
                    m_selectedHere = true;
                    TargetEdt->SetWideText(text);
                } else if (doc.Selection.First().Start == found.Start) {
                    std::u16string selected;
                    doc.FragmentTextW(doc.Selection.First(), TDoc::TLineMode::SingleLine, selected);
                    TargetEdt->SetWideText(selected);
                }
            }
        }
    }

    // Must come after the selection changes above, because CurCharFormat is tested below for the
    // selection as it now stands.
    doc.UpdateSelectionFormats();
    if (oneFragment && doc.HasSelection()) {
        std::u16string text;
        doc.FragmentTextW(doc.Selection.First(), TDoc::TLineMode::Normal, text);
        // Characters below 32 are control codes that a single-line edit cannot hold as typed text.
        // Such a selection, or one whose character format has an undefined slot, keeps its text
        // and only gets the link.
        const bool special = std::any_of(text.begin(), text.end(), [](char16_t c) { return c < 32; });
        m_textFixed = special || HasUndefinedCharSlot(doc.CurCharFormat);
        m_shownText = text;
    }
    if (m_textFixed) {
        TextEdt->SetText(kFixedText);
        TextEdt->SetEnabled(false);
    } else if (doc.HasSelection() && oneFragment) {
        // An existing link whose text equals its target leaves the edit empty. CheckAndApply takes
        // an empty edit as "text not changed" when editing.
        if (m_hyperlink == kNoObject || Narrow(m_shownText) != TargetEdt->Text())
            TextEdt->SetWideText(m_shownText);
    }

    FileBtn->OnClick = [this](TComponent*) {
        TExOpenDialog dialog;
        dialog.Title = "Link to File";
        dialog.Filter = "All Files (*.*)|*.*";
        dialog.Options |= kOfnFileMustExist;
        if (!dialog.Execute())
            return;
        std::string name = dialog.FileName;
        // A relative path needs a saved document to start from. For a document /docs/a/x.doc the
        // file /docs/b/y.doc becomes ../b/y.doc. On an error, or an empty result as for two
        // different drives, the full name stays.
        if (RelativeChkBx->Checked() && !m_doc.FileName.empty()) {
            std::error_code ec;
            const auto relative = std::filesystem::relative(name, std::filesystem::path(m_doc.FileName).parent_path(), ec);
            if (!ec && !relative.empty())
                name = relative.string();
        }
        TargetEdt->SetText(name);
    };
    BookmarkBtn->OnClick = [this](TComponent* s) { BookmarkBtnClick(s); };
    OtherDocBtn->OnClick = [this](TComponent*) { OtherDocBtnClick(); };
    DeactivateBtn->OnClick = [this](TComponent* s) { DeactivateBtnClick(s); };
    TargetEdt->SetFocus();
}

void THyperlinkForm::BookmarkBtnClick(TComponent*) {
    std::string name;
    if (ChooseBookmark(DocumentBookmarks(m_doc), name))
        TargetEdt->SetText("#" + name);
}

namespace {

// The file chosen last for a bookmark of another document, for this run.
std::string& LastBookmarkFile() {
    // Being static, the string outlives the form, so the next dialog opens in the same folder. It
    // is set only once a bookmark has been chosen, so a cancelled choice does not move the folder.
    static std::string file;
    return file;
}

} // namespace

void THyperlinkForm::OtherDocBtnClick() {
    TExOpenDialog dialog;
    dialog.Title = "Open";
    dialog.Filter = "All Files (*.*)|*.*";
    dialog.Options |= kOfnFileMustExist;
    if (!LastBookmarkFile().empty())
        dialog.InitialDir = std::filesystem::path(LastBookmarkFile()).parent_path().string();
    if (!dialog.Execute())
        return;
    const std::string file = dialog.FileName;
    // An open document answers with what the user sees; another is read
    // without a window and freed again.
    std::unique_ptr<TDoc> loaded;
    // The hook may be unset, which counts as "not open". `doc` then points into `loaded`, which
    // owns the document until this method returns; a document that was already open is not owned
    // here.
    TDoc* doc = EditingShellHooks().FindOpenDocument ? EditingShellHooks().FindOpenDocument(file) : nullptr;
    if (!doc) {
        loaded = std::make_unique<TDoc>(THeadless::Yes);
        // Set before opening, so that the flag is already in force while the file is read.
        loaded->SetFlag(kFlagSilent, true);
        TDocOpeningOptions options;
        options.Source = kSourceFile;
        options.Format = kFormatDetect;
        options.FileName = file;
        // A file that cannot be opened ends the method here, with TargetEdt and the remembered
        // file as they were.
        if (!OpenDocument(*loaded, options))
            return;
        doc = loaded.get();
    }
    const std::vector<std::string> bookmarks = DocumentBookmarks(*doc);
    if (bookmarks.empty()) {
        ShowInfo("Sorry but this document contains no bookmarks.");
        return;
    }
    std::string name;
    if (!ChooseBookmark(bookmarks, name))
        return;
    LastBookmarkFile() = file;
    std::string target = file;
    if (RelativeChkBx->Checked() && !m_doc.FileName.empty()) {
        std::error_code ec;
        const auto relative = std::filesystem::relative(file, std::filesystem::path(m_doc.FileName).parent_path(), ec);
        if (!ec && !relative.empty())
            target = relative.string();
    }
    TargetEdt->SetText(target + "#" + name);
}

void THyperlinkForm::DeactivateBtnClick(TComponent*) {
    // The command works at the caret or selection, which the constructor placed on the link. The
    // OK result then closes the dialog, so ShowHyperlinkDialog returns true and leaves the
    // selection alone.
    ExecuteCommand(m_doc, TRemoveHyperlinkAtCaretArgs{});
    SetModalResult(kResultOK);
}

// Every refusal goes through `stay`, which returns the focus to the target and yields false. The
// questions come before the first command, so a refused target leaves the document unchanged.
bool THyperlinkForm::CheckAndApply() {
    std::string target = TargetEdt->Text();
    auto stay = [this] {
        TargetEdt->SetFocus();
        return false;
    };
    if (target.empty()) {
        ShowInfo("Please specify the file or Web page name you want to associate your hyperlink with.");
        return stay();
    }
    if (target[0] == '#' && !IsBookmarkOf(m_doc, target.substr(1))) {
        const std::string text = Replace(
            "The \"%s\" bookmark could not be found in this document.\r\rClick \"Yes\" if you still want to create a "
            "hyperlink to this non-existent bookmark.\r\rClick \"No\" to choose a target from the existing bookmarks.",
            "%s", target.substr(1));
        const uint16_t answer = ShowOptionalMessage(text, kMsgConfirm, kMsgMissingBookmark);
        // "No" opens the bookmark list and then stays in the dialog even if a name was picked, so
        // the new target is checked afresh at the next OK. Any answer other than "Yes" stays as
        // well.
        if (answer == kResultNo) {
            BookmarkBtnClick(BookmarkBtn);
            return stay();
        }
        if (answer != kResultYes)
            return stay();
    }
    std::string display = m_textFixed ? std::string() : TextEdt->Text();
    // An empty text falls back to the target, without the "#" for a bookmark of this document:
    // "#Intro" shows as "Intro".
    if (!m_textFixed && display.empty())
        display = target[0] == '#' ? target.substr(1) : target;
    // The search starts at 1, since a leading "#" means a bookmark in this document and needs no
    // question.
    const size_t hash = target.find('#', 1);
    if (hash != std::string::npos && !IsInternetAddress(target)) {
        const size_t dot = target.rfind('.');
        // The extension is what follows the last dot of the whole target. In "a#b.doc" it is
        // "doc", so the user is asked whether "b.doc" is a bookmark in "a". In "report.doc#part"
        // it is "doc#part", longer than three characters, and unless the known extensions list it,
        // no question is asked.
        std::string ext = dot == std::string::npos ? std::string() : target.substr(dot + 1);
        std::string lower = ext;
        for (char& c : lower)
            c = char(std::tolower(uint8_t(c)));
        const std::vector<std::string>& known = Options().FileExts;
        const bool looksLikeFile = (ext.size() >= 1 && ext.size() <= 3) ||
                                   std::find(known.begin(), known.end(), lower) != known.end();
        if (dot != std::string::npos && looksLikeFile) {
            std::string text =
                "This hyperlink targets what looks like a filename. The target name contains the character \"#\" "
                "which is reserved by hyperlinks to flag bookmarks. Accordingly, any string of text following this "
                "\"#\" will be treated by Quillane as a bookmark within a document.\r\rIs it your intention to "
                "create a hyperlink to a bookmark named \"%s\" within a document called \"%s\"?";
            text = Replace(text, "%s", target.substr(hash + 1));
            text = Replace(text, "%s", target.substr(0, hash));
            if (ShowMessageBox(text, kMsgConfirm, kButtonsYesNo) != kResultYes)
                return stay();
        }
    }
    // Here the search starts at 0: "#Intro" gives an empty address and the location "Intro",
    // "report.doc#part" gives "report.doc" and "part", and a target without "#" is all address.
    const size_t split = target.find('#');
    const std::string address = split == std::string::npos ? target : target.substr(0, split);
    const std::string location = split == std::string::npos ? std::string() : target.substr(split + 1);
    if (!IsInternetAddress(address)) {
        // From the end: a "%" with two hexadecimal digits and something after them.
        for (size_t i = address.size(); i-- > 0;) {
            // For "a%20b.doc" the match is at index 1 and the message quotes "%20". In "file%20"
            // the code ends the address, 4 + 3 reaches its size of 7, and it is passed over. The
            // size test comes first, so the two digit reads stay in range.
            if (address[i] != '%' || i + 3 >= address.size() || !IsHex(address[i + 1]) || !IsHex(address[i + 2]))
                continue;
            const std::string text = Replace(
                "This hyperlink targets what looks like a filename containing characters encoded in a hexadecimal "
                "format (\"%s\"). Hyperlinks to such files might not work correctly.\r\rAre you sure that you want "
                "to create this hyperlink?",
                "%s", address.substr(i, 3));
            if (ShowMessageBox(text, kMsgConfirm, kButtonsYesNo) != kResultYes)
                return stay();
            // One confirmed code is enough; others further left are not asked about.
            break;
        }
    }
    const std::string instruction = BuildHyperlinkField(address, location, ScreenTipEdt->Text());
    if (m_hyperlink != kNoObject) {
        const std::u16string typed = TextEdt->WideText();
        // With the display text untouched, only the field's instruction is replaced and the text
        // in the document keeps its formatting and marks.
        if (m_textFixed || typed.empty() || typed == m_shownText) {
            ExecuteCommand(m_doc, TChangeMarkTextArgs{m_doc.Fields.Get(m_hyperlink), instruction});
            return true;
        }
        // A new display text: the link goes and a new one is typed over its
        // text, both in one undo step, so the marks never lose their text.
        TFragment result;
        // The range must be read while the link still exists, since the next command removes it
        // and the new link needs the same place.
        if (!MarkRange(m_doc, m_hyperlink, result))
            return true;
        ExecuteCommand(m_doc, TDeactivateHyperlinksArgs{{m_hyperlink}});
        // Kept now because the second command reports through the same flag.
        const bool removed = m_doc.Flag(kFlagOperationCommitted);
        m_doc.SetSelection(result.Start.Par, result.Start.Offset, TDoc::kSelReplace, result.End.Offset, result.End.Par);
        const uint32_t before = LastOperationSerial(m_doc);
        ExecuteCommand(m_doc, TInsertHyperlinkArgs{instruction, display});
        // The flag alone could still stem from the first command, so the changed serial shows that
        // the insertion really added an operation. Joining without that proof would tie the
        // removal to whatever operation came before it.
        if (removed && m_doc.Flag(kFlagOperationCommitted) && LastOperationSerial(m_doc) != before)
            UndoList(m_doc).back()->JoinedWithPrevious = 1;
        return true;
    }
    // With several fragments selected, no one display text fits them all, so an empty one is
    // passed, as for fixed text.
    const bool several = m_doc.Selection.Count() > 1;
    ExecuteCommand(m_doc, TInsertHyperlinkArgs{instruction, m_textFixed || several ? std::string() : display});
    return true;
}

void THyperlinkForm::DlgButtonClick(TComponent* sender) {
    TStdDlgForm::DlgButtonClick(sender);
    auto* button = dynamic_cast<TDlgButton*>(sender);
    if (button && button->Kind == kDlgCancel)
        return;
    // The base has already handled the click, so a failed check has to reset the modal result
    // afterwards for the dialog to stay open.
    if (!CheckAndApply())
        SetModalResult(0);
}

void THyperlinkForm::CancelSelection() {
    if (!m_selectedHere || !m_doc.HasSelection())
        return;
    // The caret goes to the end of the text the dialog had selected. A selection the user made is
    // never touched, as m_selectedHere is then false.
    const TTextPos end = m_doc.Selection.First().End;
    m_doc.SetCaretAt(end.Par, end.Offset, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
}

bool ShowHyperlinkDialog(TDoc& doc, bool edit) {
    TObjectHandle link = kNoObject;
    // Only a single fragment or a caret can name the link to edit, and without a link there no
    // dialog appears. With several fragments `link` stays kNoObject and the dialog opens for a new
    // link.
    if (edit && doc.Selection.Count() <= 1) {
        TFragment range;
        link = doc.MarkAtPosition(doc.HasSelection() ? doc.Selection.First().Start : doc.Caret, &range, {},
                                  kFieldTypeHyperlink, kFieldOrdinary);
        if (link == kNoObject)
            return false;
    }
    THyperlinkForm form(doc, link);
    if (RunSmallDialog(form) == kResultOK)
        return true;
    form.CancelSelection();
    return false;
}
