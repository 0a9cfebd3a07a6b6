/*
 * Converts the documents of one folder, and if wanted its subfolders, to one format in another
 * folder. The dialog gathers the matching files when it is accepted, so that an empty selection
 * can still be corrected there. After it closes, the choices are remembered and the file list goes
 * to a loop that opens the documents one by one without a window and saves or exports them. Dialog
 * and loop refer to the target by its index in the same table.
 */
#include "formats/BatConv.h"

#include "document/DocWindowServices.h"
#include "document/Document.h"
#include "document/Pagination.h"
#include "editing/ListNumbers.h"
#include "files/DocumentFiles.h"
#include "files/FormatCodes.h"
#include "files/OpenDriver.h"
#include "files/PasswordDialogs.h"
#include "files/SaveCommands.h"
#include "formats/ebook/Ebook.h"
#include "foundation/dialogs/StrEdit.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/system/Files.h"
#include "foundation/text/TextUtils.h"
#include "foundation/ui/MessageBoxes.h"
#include "platform/DesktopOpen.h"

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

// The name is shown in the list, stored in the options and, in lower case, used as the file
// extension; a format below 0 means an export instead of a save. ConvertBatchFiles limits its
// index to 0 to 5, so a change in the number of targets must be made there too.
const std::array<TBatchTarget, 6> kBatchTargets = {{{"RTF", kFormatRtf},
                                                    {"DOC", kFormatWordDoc},
                                                    {"DOCX", kFormatDocx},
                                                    {"COD", kFormatEncrypted},
                                                    {"TXT", kFormatPlainText},
                                                    {"EPUB", -1}}};
// In the order of the dialog's check boxes. The dialog cuts off the first two characters for the
// caption, so a mask has to begin with a star and a dot.
const std::array<const char*, 6> kBatchMasks = {"*.rtf", "*.doc", "*.docx", "*.odt", "*.cod", "*.txt"};

namespace {

constexpr int32_t kStatusMessageMode = 2;
constexpr int32_t kStatusPanelMode = 0;

// What the dialog shows again at its next use in this run.
struct TBatchDialogState {
    // False until the first dialog has filled in the folders and the target; later dialogs show
    // what the last accepted one left here.
    bool Made = false;
    std::array<bool, 6> Types{true, false, false, false, false, false};
    std::string Source;
    std::string Destination;
    int Target = 0;
};
TBatchDialogState& DialogState() {
    static TBatchDialogState state;
    return state;
}

platform::TLabel* AddLabel(platform::TForm& form, const char* caption, int left, int top, int width) {
    auto* label = new platform::TLabel(&form);
    label->SetParent(&form);
    label->SetCaption(caption);
    label->SetBounds(left, top, width, 16);
    return label;
}

platform::TEdit* AddFolderEdit(platform::TForm& form, int top) {
    auto* edit = new platform::TEdit(&form);
    edit->SetParent(&form);
    edit->SetReadOnly(true);
    edit->SetBounds(8, top, 300, 22);
    return edit;
}

bool Browse(const char* title, platform::TEdit& edit) {
    std::string folder;
    if (!platform::PickFolder(title, edit.Text(), folder))
        return false;
    edit.SetText(folder);
    return true;
}

// With the separator at the end, the prefix test in ConvertBatchFiles cannot take "/in2/a.doc" for
// a file below "/in".
std::string WithSlash(std::string folder) {
    AddTrailingBackslash(folder);
    return folder;
}

} // namespace

// Appends to files without clearing it, so the recursion and the loop over several masks can share
// one list. A folder that cannot be opened adds nothing. Extensions are compared whole and without
// regard to case: "*.doc" takes "A.DOC" but not "a.docx".
void CollectBatchFiles(const std::string& folder, const std::string& mask, bool subfolders,
                       std::vector<std::string>& files) {
    const std::string extension = LowerAscii(mask.substr(mask.find('.') == std::string::npos ? mask.size() : mask.find('.')));
    std::error_code ec;
    std::vector<fs::path> entries;
    for (fs::directory_iterator it(WithSlash(folder), ec), end; !ec && it != end; it.increment(ec))
        entries.push_back(it->path());
    // A directory is read in no specified order; sorting makes the result repeatable.
    std::sort(entries.begin(), entries.end());
    if (subfolders) {
        for (const fs::path& entry : entries) {
            const std::string name = entry.filename().string();
            // Links to folders are passed over, since one that leads back up would make the
            // recursion go round; folders with a leading dot are skipped as well.
            if (name.starts_with(".") || fs::is_symlink(entry, ec) || !fs::is_directory(entry, ec))
                continue;
            CollectBatchFiles(entry.string(), mask, true, files);
        }
    }
    for (const fs::path& entry : entries)
        if (!fs::is_directory(entry, ec) && LowerAscii(entry.extension().string()) == extension)
            files.push_back(entry.string());
}

TBatConvForm::TBatConvForm() : TStdDlgForm(nullptr, 400, 250) {
    Position = TFormPosition::ScreenCenter;
    SetCaption("Batch Conversion");
    SetHelpContext(37620);
    AddLabel(*this, "Convert all documents of the following types:", 8, 8, 384);
    for (size_t i = 0; i < TypeChkBxs.size(); ++i) {
        auto* box = new platform::TCheckBox(this);
        box->SetParent(this);
        const char* mask = kBatchMasks[i];
        std::string caption = mask + 2;
        std::transform(caption.begin(), caption.end(), caption.begin(), [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); });
        box->SetText(caption);
        box->SetBounds(8 + static_cast<int>(i) * 64, 28, 60, 20);
        TypeChkBxs[i] = box;
    }
    AddLabel(*this, "from folder:", 8, 56, 200);
    SrcPathEdt = AddFolderEdit(*this, 74);
    auto* srcBtn = new platform::TButton(this);
    srcBtn->SetParent(this);
    srcBtn->SetCaption("Browse...");
    srcBtn->SetBounds(314, 73, 78, 24);
    srcBtn->OnClick = [this](platform::TComponent* s) { SrcBtnClick(s); };
    SubFoldChkBx = new platform::TCheckBox(this);
    SubFoldChkBx->SetParent(this);
    SubFoldChkBx->SetText("include subfolders");
    SubFoldChkBx->SetBounds(8, 100, 200, 20);
    AddLabel(*this, "to the", 8, 131, 40);
    DestFmtCmbBx = new platform::TComboBox(this, platform::TComboStyle::DropDownList);
    DestFmtCmbBx->SetParent(this);
    DestFmtCmbBx->SetBounds(50, 128, 80, 22);
    for (const TBatchTarget& target : kBatchTargets)
        DestFmtCmbBx->AddItem(Utf8ToWide(target.Name));
    AddLabel(*this, "format, and put converted files", 136, 131, 250);
    AddLabel(*this, "to folder:", 8, 156, 200);
    DestPathEdt = AddFolderEdit(*this, 174);
    auto* destBtn = new platform::TButton(this);
    destBtn->SetParent(this);
    destBtn->SetCaption("Browse...");
    destBtn->SetBounds(314, 173, 78, 24);
    destBtn->OnClick = [this](platform::TComponent* s) { DestBtnClick(s); };

    TBatchDialogState& state = DialogState();
    const TLoadSaveOptions& o = Options().LoadSave;
    if (!state.Made) {
        state.Made = true;
        state.Source = GetCurrentFolder();
        state.Destination = GetDocumentFolder();
        // The options hold the target by name; a name that is not in the table leaves index 0,
        // which is RTF.
        for (size_t i = 0; i < kBatchTargets.size(); ++i)
            if (o.BatConv_DestFmt == kBatchTargets[i].Name)
                state.Target = static_cast<int>(i);
        SubFoldChkBx->SetChecked(o.BatConv_InclSubFldrs);
    } else {
        SubFoldChkBx->SetChecked(o.BatConv_InclSubFldrs);
    }
    // A folder that went away since the last use is replaced now, not later.
    if (!FolderExists(state.Source))
        state.Source = GetCurrentFolder();
    if (!FolderExists(state.Destination))
        state.Destination = GetDocumentFolder();
    for (size_t i = 0; i < TypeChkBxs.size(); ++i)
        TypeChkBxs[i]->SetChecked(state.Types[i]);
    SrcPathEdt->SetText(state.Source);
    DestPathEdt->SetText(state.Destination);
    DestFmtCmbBx->SetItemIndex(state.Target);
}

void TBatConvForm::SrcBtnClick(platform::TComponent*) {
    Browse("Choose a folder with documents to convert:", *SrcPathEdt);
}

void TBatConvForm::DestBtnClick(platform::TComponent*) {
    Browse("Choose a folder to save converted documents to:", *DestPathEdt);
}

// The base class handles the button first; a modal result of 1 afterwards means the dialog was
// accepted. Setting it back to 0 withdraws that, so the user can change the choices.
void TBatConvForm::DlgButtonClick(platform::TComponent* sender) {
    TStdDlgForm::DlgButtonClick(sender);
    if (ModalResult() != 1)
        return;
    std::vector<std::string> masks;
    for (size_t i = 0; i < TypeChkBxs.size(); ++i)
        if (TypeChkBxs[i]->Checked())
            masks.push_back(kBatchMasks[i]);
    if (masks.empty()) {
        ShowMessageBox("Please choose at least one document type to convert.", kMsgInformation, kButtonsOK);
        SetModalResult(0);
        return;
    }
    Files.clear();
    for (const std::string& mask : masks)
        CollectBatchFiles(SrcPathEdt->Text(), mask, SubFoldChkBx->Checked(), Files);
    // The files were collected mask by mask; this sort puts the types together in one order by
    // path.
    std::sort(Files.begin(), Files.end());
    if (Files.empty()) {
        ShowMessageBox("Sorry, but the specified source folder does not contain document files of the requested "
                       "type.",
                       kMsgInformation, kButtonsOK);
        SetModalResult(0);
    }
}

// Returns how many documents were converted. Paths that are not regular files are passed over, but
// a document that does not open, a cancelled password question or a save that returns 1 ends the
// whole batch.
int32_t ConvertBatchFiles(const std::vector<std::string>& files, const std::string& sourceFolder,
                          const std::string& destinationFolder, int targetIndex) {
    // An index outside the table moves to its nearest end: -1 gives RTF, 9 gives EPUB.
    const TBatchTarget& target = kBatchTargets[static_cast<size_t>(std::clamp(targetIndex, 0, 5))];
    std::string extension = LowerAscii(target.Name);
    const std::string source = WithSlash(sourceFolder);
    const std::string destination = WithSlash(destinationFolder);
    TDocShellServices& shell = DocShellServices();
    BatchConversionRunning() = true;
    // Asked for at the first document that needs it and then used for the rest of the batch.
    TSecretText password;
    int32_t converted = 0;
    const int32_t count = static_cast<int32_t>(files.size());
    // Its destructor runs at the return, also after a break, and when an exception passes through,
    // so the running flag and the status line are reset on these ways out.
    struct TEnd {
        TDocShellServices& Shell;
        ~TEnd() {
            BatchConversionRunning() = false;
            if (Shell.InvalidateUI)
                Shell.InvalidateUI();
            if (Shell.SetStatusMode)
                Shell.SetStatusMode(kStatusPanelMode);
        }
    } end{shell};
    for (int32_t n = 0; n < count; ++n) {
        const std::string& file = files[static_cast<size_t>(n)];
        std::error_code ec;
        if (!fs::is_regular_file(file, ec))
            continue;
        if (shell.SetStatusMode)
            shell.SetStatusMode(kStatusMessageMode);
        if (shell.SetStatusText)
            shell.SetStatusText("Converting document " + std::to_string(n + 1) + " of " + std::to_string(count) +
                                " (" + fs::path(file).filename().string() + ") ...");
        TDoc doc(THeadless::Yes);
        TDocOpeningOptions open;
        open.Source = kSourceFile;
        open.Format = kFormatDetect;
        open.FileName = file;
        if (!OpenDocument(doc, open))
            break;
        ForgetDocumentFile(doc);
        RenumberLists(doc);
        // The relative path below the source folder; a file outside it (a
        // list made by hand) keeps only its name.
        std::string relative = file.starts_with(source) ? file.substr(source.size()) : fs::path(file).filename().string();
        // With the source "/in/", the destination "/out/" and the target RTF, the file
        // "/in/a/b.doc" has the relative path "a/b.doc" and becomes "/out/a/b.rtf".
        const std::string name = destination + RemoveFileExt(relative) + "." + extension;
        // The subfolder may not exist below the destination yet, so it is made before anything is
        // written.
        CreateFolderTree(fs::path(name).parent_path().string());
        // An export goes round the password and the save below, hence its own count and continue.
        if (target.Format < 0) {
            doc.RepaginateAll();
            ExportDocumentAsEpub(doc, name, DefaultEbookOptions(doc, name));
            RunKindlegen(name);
            ++converted;
            continue;
        }
        if (target.Format == kFormatEncrypted) {
            if (password.Empty() && !AskPasswordForSaving(password))
                break;
            doc.Password.Assign(password.Reveal());
        }
        // The save call is not given a format, so the document must carry it beforehand.
        doc.DocFormat = target.Format;
        if (SaveDocumentAs(doc, name, false, "") == 1)
            break;
        ++converted;
    }
    return converted;
}

// A dialog that was not accepted leaves the remembered state and the options as they were. The
// choices are stored before the conversion starts, so they are kept even when it stops early.
void RunBatchConversion() {
    TBatConvForm form;
    if (RunSmallDialog(form) != 1)
        return;
    TBatchDialogState& state = DialogState();
    for (size_t i = 0; i < form.TypeChkBxs.size(); ++i)
        state.Types[i] = form.TypeChkBxs[i]->Checked();
    state.Source = form.SrcPathEdt->Text();
    state.Destination = form.DestPathEdt->Text();
    // An index of -1, with no item chosen, becomes 0, which keeps the table lookup below in range.
    state.Target = std::max(0, form.DestFmtCmbBx->ItemIndex());
    TLoadSaveOptions& o = Options().LoadSave;
    o.BatConv_InclSubFldrs = form.SubFoldChkBx->Checked();
    o.BatConv_DestFmt = kBatchTargets[static_cast<size_t>(state.Target)].Name;
    ConvertBatchFiles(form.Files, state.Source, state.Destination, state.Target);
}
