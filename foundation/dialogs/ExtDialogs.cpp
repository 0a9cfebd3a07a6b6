/*
 * Runs the file dialogs: the fields of a TExOpenDialog go in, and the chosen files, filter and
 * read-only state come back in the same fields. Run asks the installed script if there is one,
 * else shows the toolkit dialog, else answers Cancel. For a shown dialog, TDialogPanels builds the
 * extra panels, turns the fields into the toolkit's spec and ties its events to the panels. The
 * caller's folder history fills the combo and is given the folders of accepted files.
 */
#include "foundation/dialogs/ExtDialogs.h"

#include "foundation/dialogs/StrEdit.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/system/Files.h"
#include "foundation/text/TextUtils.h"
#include "foundation/ui/FormBase.h"
#include "platform/DesktopOpen.h"
#include "platform/FileDialog.h"
#include "platform/MessageDialog.h"

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// An empty function means that no script is set, which is what Run tests for.
TFileDialogScript& Script() {
    static TFileDialogScript script;
    return script;
}

const char* const kEditHistoryItem = "Edit History List...";
const char* const kRemoveAllItem = "Remove All";
const char* const kRemoveObsoleteItem = "Remove Obsolete";

// Keeps the trailing slash, the form in which the history holds folders: "/docs/a.txt" gives
// "/docs/". A name without a slash gives an empty string.
std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Form-font text is about six pixels a character.
int ApproximateWidth(const std::string& text) { return static_cast<int>(text.size()) * 6; }

} // namespace

void SetFileDialogScript(TFileDialogScript script) { Script() = std::move(script); }

// Splits at the bars, then pairs the parts as name and patterns. "Text|*.txt;*.md|All|*.*" makes
// four parts and two entries: Text with *.txt and *.md, All with *. A last name without patterns
// is dropped, and an empty filter gives no entries.
std::vector<TFilterEntry> ParseFilter(const std::string& filter) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= filter.size() && !filter.empty()) {
        size_t bar = filter.find('|', start);
        parts.push_back(filter.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos)
            break;
        start = bar + 1;
    }
    std::vector<TFilterEntry> entries;
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        TFilterEntry e{parts[i], {}};
        size_t s = 0;
        const std::string& patterns = parts[i + 1];
        while (s <= patterns.size()) {
            size_t semi = patterns.find(';', s);
            std::string p = patterns.substr(s, semi == std::string::npos ? std::string::npos : semi - s);
            // Empty patterns, as from a doubled semicolon, are skipped. "*.*" becomes "*" so that
            // names without a dot match too.
            if (!p.empty())
                e.Patterns.push_back(p == "*.*" ? "*" : p);
            if (semi == std::string::npos)
                break;
            s = semi + 1;
        }
        entries.push_back(std::move(e));
    }
    return entries;
}

std::vector<std::string> FolderComboItems(const TFileList* history,
                                          const std::function<int(const std::string&)>& measure, int width) {
    std::vector<std::string> items;
    if (history && !history->Items.empty()) {
        const int room = std::max(20, width - 16 - 13);
        for (const std::string& folder : history->Items)
            items.push_back(ShortenPathToWidth(folder, measure, room, TPathDisplay::FullPath));
        // The separator is as many dashes as fit: at six pixels each, a width of 300 holds 50.
        std::string separator;
        while (measure(separator + "-") <= width)
            separator += '-';
        // The separator and the three commands must keep this order at the end, since
        // FolderComboChoice tells them apart only by their distance from it.
        items.push_back(separator.empty() ? "-" : separator);
        items.push_back(kRemoveObsoleteItem);
        items.push_back(kRemoveAllItem);
    }
    items.push_back(kEditHistoryItem);
    return items;
}

// With two folders the combo has six items: index 5 is at distance 0 and edits the list, index 2
// is at distance 3 and is the separator, 0 and 1 are folders. Without folders the single item is
// at distance 0, so it still edits the list.
TFolderChoice FolderComboChoice(int index, int itemCount) {
    switch (itemCount - 1 - index) {
    case 0: return TFolderChoice::EditList;
    case 1: return TFolderChoice::RemoveAll;
    case 2: return TFolderChoice::RemoveObsolete;
    case 3: return TFolderChoice::Separator;
    default: return TFolderChoice::Folder;
    }
}

// 3932230 is 60 * 65536 + 70 and gives 60 and 70. A stored 0 gives 10 and 10, so the dialog keeps
// a usable size.
void DialogSizePercent(int32_t packed, int& widthPercent, int& heightPercent) {
    widthPercent = std::clamp<int>((static_cast<uint32_t>(packed) >> 16) & 0xFFFF, 10, 95);
    heightPercent = std::clamp<int>(packed & 0xFFFF, 10, 95);
}

// Clamps before packing, so the height can't spill into the width's bits and the result reads back
// unchanged through DialogSizePercent.
int32_t PackDialogSize(int widthPercent, int heightPercent) {
    return std::clamp(widthPercent, 10, 95) * 65536 + std::clamp(heightPercent, 10, 95);
}

// --- The dialogs ----------------------------------------------------------------------

TExOpenDialog::TExOpenDialog(TFileDialogKind kind) : m_kind(kind) {}
TExOpenDialog::~TExOpenDialog() = default;

TFileDialogRequest TExOpenDialog::Request() const {
    TFileDialogRequest r;
    r.Kind = m_kind;
    r.Title = Title;
    r.Filter = Filter;
    r.FilterIndex = FilterIndex;
    r.InitialDir = InitialDir;
    r.FileName = FileName;
    r.ShowPreview = ShowPreview || m_kind == TFileDialogKind::SavePicture;
    // ReadOnly is a wish of the caller here, and it counts for the plain open dialog only.
    r.OffersReadOnly = ReadOnly && m_kind == TFileDialogKind::Open;
    r.FolderItems = FolderComboItems(FolderHistory, ApproximateWidth, 300);
    return r;
}

void TExOpenDialog::AddToFolderHistory() {
    if (!FolderHistory)
        return;
    // Falls back to FileName when no list of files was set. The "::" before Options is needed
    // because the member of that name hides the global function.
    for (const std::string& file : Files.empty() ? std::vector<std::string>{FileName} : Files)
        if (!file.empty())
            FolderHistory->Add(FolderOf(file), ::Options().General.DocsToKeep);
}

bool TExOpenDialog::Execute() { return Run(false); }

namespace {

// The extra controls of one showing and their handlers.
struct TDialogPanels {
    // The handlers capture this object, so it must stay at its address and live as long as the
    // toolkit dialog can call them; the referenced dialog must live that long too.
    TExOpenDialog& Dialog;
    std::unique_ptr<TFilePreviewPanel> Preview;
    std::unique_ptr<platform::TPanel> FolderPanel;
    platform::TLabel* FoldersLabel = nullptr;
    platform::TComboBox* FolderCombo = nullptr;
    platform::TCheckBox* ReadOnlyCheck = nullptr;
    // The text of the name box before a jump to a history folder, kept until FolderChanged puts it
    // back.
    std::string SavedFileName;
    bool FileNameSaved = false;
    // Null until the toolkit's first event or until BuildFileDialogForShow sets it; while it is
    // null, picking a folder has no effect.
    platform::TFileDialogHandle* Handle = nullptr;

    explicit TDialogPanels(TExOpenDialog& dialog) : Dialog(dialog) {
        const TFileDialogRequest request = dialog.Request();
        if (request.ShowPreview) {
            Preview = std::make_unique<TFilePreviewPanel>(nullptr);
            Preview->PictureMode = dialog.Kind() == TFileDialogKind::OpenPicture ||
                                   dialog.Kind() == TFileDialogKind::SavePicture;
            Preview->SaveDialog = dialog.Kind() == TFileDialogKind::Save;
            Preview->SetWidth(Preview->PictureMode ? 240 : 300);
            Preview->Setup(0, 0, Preview->Width(), 360);
            // Only a plain open dialog follows the filter. FilterIndex counts from 1 and
            // OpenFormat from 0, so the first filter gives 0.
            Preview->OpenFormat = Preview->SaveDialog || Preview->PictureMode ? 7 : dialog.FilterIndex - 1;
        }
        FolderPanel = std::make_unique<platform::TPanel>(nullptr);
        FolderPanel->SetBounds(0, 0, 560, 30);
        FoldersLabel = new platform::TLabel(FolderPanel.get());
        FoldersLabel->SetParent(FolderPanel.get());
        FoldersLabel->SetCaption("&Folders:");
        FoldersLabel->SetBounds(6, 7, 70, 16);
        FolderCombo = new platform::TComboBox(FolderPanel.get(), platform::TComboStyle::DropDownList);
        FolderCombo->SetParent(FolderPanel.get());
        FolderCombo->SetBounds(80, 3, 360, 22);
        FolderCombo->OnSelect = [this](platform::TComponent*) { FolderChosen(); };
        ReadOnlyCheck = new platform::TCheckBox(FolderPanel.get());
        ReadOnlyCheck->SetParent(FolderPanel.get());
        ReadOnlyCheck->SetText("Open as\nread-only");
        ReadOnlyCheck->SetBounds(450, 0, 100, 28);
        ReadOnlyCheck->SetChecked(false);
        ReadOnlyCheck->SetVisible(request.OffersReadOnly);
        FillFolderCombo();
    }

    // Also runs after each command of the combo, so that the current folder is selected again in
    // place of the command just picked.
    void FillFolderCombo() {
        FolderCombo->ClearItems();
        for (const std::string& item : FolderComboItems(Dialog.FolderHistory, ApproximateWidth, FolderCombo->Width()))
            FolderCombo->AddItem(Utf8ToWide(item));
        SelectCurrentFolder();
    }

    void SelectCurrentFolder() {
        if (!Handle || !Dialog.FolderHistory)
            return;
        // History folders end in a slash, so "/docs" is looked up as "/docs/".
        std::string current = Handle->CurrentFolder();
        if (!current.empty() && current.back() != '/')
            current += '/';
        const auto& items = Dialog.FolderHistory->Items;
        // Searches the history and not the combo's texts, which may be shortened. The folders come
        // first in the combo and in the same order, so the index fits both.
        auto it = std::find(items.begin(), items.end(), current);
        FolderCombo->SetItemIndex(it == items.end() ? -1 : static_cast<int>(it - items.begin()));
    }

    void FolderChosen() {
        const int index = FolderCombo->ItemIndex();
        switch (FolderComboChoice(index, FolderCombo->ItemCount())) {
        case TFolderChoice::EditList:
            if (Dialog.FolderHistory)
                EditFolderHistory(*Dialog.FolderHistory);
            FillFolderCombo();
            break;
        case TFolderChoice::RemoveAll:
            if (Dialog.FolderHistory)
                Dialog.FolderHistory->Items.clear();
            FillFolderCombo();
            break;
        case TFolderChoice::RemoveObsolete:
            if (Dialog.FolderHistory)
                Dialog.FolderHistory->RemoveMissing();
            FillFolderCombo();
            break;
        case TFolderChoice::Separator:
            FolderCombo->SetItemIndex(-1);
            break;
        case TFolderChoice::Folder:
            if (Handle && Dialog.FolderHistory && index >= 0 &&
                index < static_cast<int>(Dialog.FolderHistory->Items.size())) {
                // Going to another folder may alter the name box, so its text is saved first. A
                // second pick before FolderChanged arrives must not replace the text saved by the
                // first.
                if (!FileNameSaved) {
                    SavedFileName = Handle->FileNameText();
                    FileNameSaved = true;
                }
                Handle->GoToFolder(Dialog.FolderHistory->Items[static_cast<size_t>(index)]);
            }
            break;
        }
    }

    // Each handler stores the handle it is given, because the combo's own handler receives none
    // and needs one to read and change the folder.
    platform::TFileDialogEvents Events() {
        platform::TFileDialogEvents e;
        e.SelectionChanged = [this](platform::TFileDialogHandle& h, const std::string& file) {
            Handle = &h;
            if (Preview)
                Preview->ShowFile(file);
        };
        e.FolderChanged = [this](platform::TFileDialogHandle& h, const std::string&) {
            Handle = &h;
            if (FileNameSaved) {
                h.SetFileNameText(SavedFileName);
                FileNameSaved = false;
            }
            SelectCurrentFolder();
            if (Preview)
                Preview->ShowFile({});
        };
        // The toolkit counts filters from 0 and OnTypeChange from 1, so index 1 is reported as 2.
        // OpenFormat takes the index as it is, and keeps its first value in save and picture
        // dialogs.
        e.FilterChanged = [this](platform::TFileDialogHandle& h, int index) {
            Handle = &h;
            if (Dialog.OnTypeChange)
                Dialog.OnTypeChange(h, index + 1);
            if (Preview) {
                Preview->ForgetFile();
                if (!Preview->SaveDialog && !Preview->PictureMode)
                    Preview->OpenFormat = index;
            }
        };
        e.Resized = [this](platform::TFileDialogHandle& h) {
            Handle = &h;
            if (Preview)
                Preview->Resized();
            SelectCurrentFolder();
        };
        return e;
    }

    platform::TFileDialogSpec Spec() const {
        platform::TFileDialogSpec s;
        s.Save = Dialog.Kind() == TFileDialogKind::Save || Dialog.Kind() == TFileDialogKind::SavePicture;
        s.Title = Dialog.Title;
        for (const TFilterEntry& f : ParseFilter(Dialog.Filter))
            s.Filters.push_back({f.Name, f.Patterns});
        s.FilterIndex = Dialog.FilterIndex - 1;
        s.Folder = Dialog.InitialDir;
        s.FileName = Dialog.FileName;
        s.DefaultExt = Dialog.DefaultExt;
        s.MultiSelect = Dialog.Options & kOfnAllowMultiSelect;
        s.FileMustExist = Dialog.Options & kOfnFileMustExist;
        s.ConfirmOverwrite = Dialog.Options & kOfnOverwritePrompt;
        // Options() is the global settings function here; the dialog's own bits are in
        // Dialog.Options.
        DialogSizePercent(Options().Internal.OpenDlgSize, s.WidthPercent, s.HeightPercent);
        s.Screen = FormServices().MainWindowScreen ? FormServices().MainWindowScreen() : platform::TScreenRect{};
        return s;
    }
};

} // namespace

// With keepInitialDir, InitialDir stays as the caller set it. Otherwise an empty one is taken from
// FileName, or from the current folder when there is no name, and it is cleared at the end so that
// the next run works it out afresh. Cancel leaves Files, FileName and FilterIndex as they were.
bool TExOpenDialog::Run(bool keepInitialDir) {
    if (InitialDir.empty() && !keepInitialDir)
        InitialDir = FileName.empty() ? GetCurrentFolder() : FolderOf(FileName);
    // Read now because ReadOnly is overwritten with the answer below; a caller who wants the box
    // offered has to set it before each run.
    const bool offerReadOnly = ReadOnly && m_kind == TFileDialogKind::Open;
    bool ok = false;
    bool readOnlyChecked = false;
    if (Script()) {
        TFileDialogAnswer answer = Script()(Request());
        // An OK without files counts as Cancel, because FileName is taken from the first file.
        ok = answer.Ok && !answer.Files.empty();
        if (ok) {
            Files = answer.Files;
            FilterIndex = answer.FilterIndex;
            readOnlyChecked = answer.ReadOnly;
        }
    } else if (platform::CanShowModalWindows()) {
        TDialogPanels panels(*this);
        platform::TFileDialogSpec spec = panels.Spec();
        platform::TFileDialogResult result =
            platform::RunFileDialog(spec, panels.Preview.get(), panels.FolderPanel.get(), panels.Events());
        ok = result.Ok;
        // Not tied to OK: a size reported after Cancel is kept as well.
        if (result.WidthPercent > 0)
            ::Options().Internal.OpenDlgSize = PackDialogSize(result.WidthPercent, result.HeightPercent);
        if (ok) {
            Files = result.Files;
            FilterIndex = result.FilterIndex + 1;
            readOnlyChecked = panels.ReadOnlyCheck->Checked();
        }
    }
    if (ok)
        FileName = Files.front();
    ReadOnly = offerReadOnly && ok && readOnlyChecked;
    if (ok)
        AddToFolderHistory();
    if (!keepInitialDir)
        InitialDir.clear();
    return ok;
}

// This body runs before the members are destroyed, so the toolkit dialog closes while the panels
// it was given still exist.
TBuiltFileDialog::~TBuiltFileDialog() { platform::CloseBuiltFileDialog(); }

std::unique_ptr<TBuiltFileDialog> BuildFileDialogForShow(TExOpenDialog& dialog) {
    if (dialog.InitialDir.empty())
        dialog.InitialDir = dialog.FileName.empty() ? GetCurrentFolder() : FolderOf(dialog.FileName);
    // The panels live as long as the built dialog, so its handlers may keep them.
    static std::unique_ptr<TDialogPanels> panels;
    // The one static slot serves one built dialog: building another replaces these panels, so the
    // earlier result has to be released first.
    panels = std::make_unique<TDialogPanels>(dialog);
    auto built = std::make_unique<TBuiltFileDialog>();
    platform::TFileDialogHandle* handle =
        platform::BuildFileDialog(panels->Spec(), panels->Preview.get(), panels->FolderPanel.get(), panels->Events());
    // Set by hand because the handle otherwise comes with an event; without it SelectCurrentFolder
    // would return at once.
    panels->Handle = handle;
    panels->SelectCurrentFolder();
    built->FoldersLabel = panels->FoldersLabel;
    built->FolderCombo = panels->FolderCombo;
    built->ReadOnlyCheck = panels->ReadOnlyCheck;
    built->Window = platform::BuiltFileDialogWidget();
    // Ownership passes to the result; from here on the handlers find a null Preview and skip it.
    built->Preview = std::move(panels->Preview);
    built->FolderPanel = std::move(panels->FolderPanel);
    return built;
}

// --- Edit Folder History List ------------------------------------------------------------

namespace {

class TEdtFldrHistoryLstFrm final : public TStdDlgForm {
public:
    // Works on a sorted copy, so the history changes only when EditFolderHistory copies the result
    // back. The list box is the one store of the edited folders: AddFolder and Remove read it into
    // a vector, change that and refill the box.
    explicit TEdtFldrHistoryLstFrm(TFileList& list) : TStdDlgForm(nullptr, 488, 239) {
        SetCaption("Edit Folder History List");
        SetHelpContext(37400);
        LstBx = new platform::TListBox(this);
        LstBx->SetParent(this);
        LstBx->SetBounds(9, 9, 470, 186);
        std::vector<std::string> sorted = list.Items;
        std::sort(sorted.begin(), sorted.end());
        for (const std::string& item : sorted)
            LstBx->AddItem(Utf8ToWide(item));
        auto* add = new platform::TButton(this);
        add->SetParent(this);
        add->SetCaption("&Add...");
        add->SetBounds(9, 203, 80, 24);
        add->OnClick = [this](platform::TComponent*) { AddFolder(); };
        DelBtn = new platform::TButton(this);
        DelBtn->SetParent(this);
        DelBtn->SetCaption("&Remove");
        DelBtn->SetBounds(95, 203, 80, 24);
        DelBtn->OnClick = [this](platform::TComponent*) { Remove(); };
        LockChkBx = new platform::TCheckBox(this);
        LockChkBx->SetParent(this);
        LockChkBx->SetText("&Locked");
        LockChkBx->SetBounds(185, 207, 100, 17);
        LockChkBx->SetChecked(list.Locked);
        DelBtn->SetEnabled(LstBx->ItemCount() > 0);
    }

    std::vector<std::string> Items() const {
        std::vector<std::string> items;
        for (int i = 0; i < LstBx->ItemCount(); ++i) {
            items.push_back(WideToUtf8(LstBx->ItemText(i)));
        }
        return items;
    }

    platform::TListBox* LstBx;
    platform::TButton* DelBtn;
    platform::TCheckBox* LockChkBx;

private:
    void AddFolder() {
        std::string folder;
        if (!platform::PickFolder("Choose a folder to add to the history list:", GetCurrentFolder(), folder))
            return;
        // Gives the folder the form FolderOf produces; without the slash the same folder could be
        // listed twice, and SelectCurrentFolder would not find it.
        if (folder.empty() || folder.back() != '/')
            folder += '/';
        std::vector<std::string> items = Items();
        // A folder that is already listed isn't added again, only selected below.
        if (std::find(items.begin(), items.end(), folder) == items.end()) {
            items.push_back(folder);
            std::sort(items.begin(), items.end());
            LstBx->ClearItems();
            for (const std::string& item : items)
                LstBx->AddItem(Utf8ToWide(item));
        }
        items = Items();
        LstBx->SetItemIndex(static_cast<int>(std::find(items.begin(), items.end(), folder) - items.begin()));
        DelBtn->SetEnabled(true);
    }
    void Remove() {
        const int index = LstBx->ItemIndex();
        if (index < 0)
            return;
        std::vector<std::string> items = Items();
        items.erase(items.begin() + index);
        LstBx->ClearItems();
        for (const std::string& item : items)
            LstBx->AddItem(Utf8ToWide(item));
        // Selects the row that moved into the gap, or the new last one: removing index 2 of three
        // rows selects 1, removing index 0 selects 0.
        if (!items.empty())
            LstBx->SetItemIndex(std::min(index, static_cast<int>(items.size()) - 1));
        DelBtn->SetEnabled(!items.empty());
    }
};

} // namespace

// A result of 1 is OK; any other returns before the history is touched, so a cancelled edit
// changes neither the folders nor the lock.
bool EditFolderHistory(TFileList& history) {
    TEdtFldrHistoryLstFrm form(history);
    if (RunSmallDialog(form) != 1)
        return false;
    history.Items = form.Items();
    history.Locked = form.LockChkBx->Checked();
    return true;
}
