/*
 * Manages the installed spellcheckers and their dictionaries, and can take the changes back. The
 * handlers work directly on the files and on the manager's checkers, so ShowSpellcheckEditDialog
 * copies the files before the form opens and restores them unless it ends with OK. The form keeps
 * two indexes, m_checker and m_userDictionary, and fills its lists again from the manager after a
 * change. File deletion goes through RemoveFile, which is limited to the spell-checker folder.
 */
#include "language/SpellcheckEditDialog.h"

#include "foundation/dialogs/ExtDialogs.h"
#include "foundation/dialogs/StrEdit.h"
#include "foundation/system/Files.h"
#include "foundation/text/Languages.h"
#include "foundation/text/TextUtils.h"
#include "foundation/ui/MessageBoxes.h"
#include "language/LexiconFiles.h"
#include "language/SpellcheckManager.h"
#include "language/Spellchecker.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int32_t kHelpContext = 30000;
// Captions and patterns alternate, separated by "|"; the patterns of one entry are separated by
// ";".
constexpr const char* kDictionaryFilter =
    "Dictionaries (*.tlx;*.dic;*.txt)|*.tlx;*.dic;*.txt|All Files (*.*)|*.*";

// The copies have plain numbers for names, so Files is the one link between a copy and the path it
// belongs to.
struct TBackup {
    std::string Folder;
    std::vector<std::pair<std::string, std::string>> Files; // (file, copy)
};

// The one backup slot; null means there is none. It is returned by reference so that
// ShowSpellcheckEditDialog can move a backup out and back in.
std::unique_ptr<TBackup>& Backup() {
    static std::unique_ptr<TBackup> backup;
    return backup;
}

std::string FileNameOf(const std::string& path) { return fs::path(path).filename().string(); }

// Works byte by byte. The cast is needed because tolower is undefined for negative char values,
// which bytes above 127 can be.
std::string Lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Compares the paths as text, without asking the disk: "Spell/./Lex" and "spell/lex" count as the
// same folder, while a link to a folder does not match its target.
bool SameFolder(const std::string& a, const std::string& b) {
    auto norm = [](const std::string& p) {
        std::string s = fs::path(p).lexically_normal().string();
        while (s.size() > 1 && s.back() == '/')
            s.pop_back();
        return Lower(s);
    };
    return norm(a) == norm(b);
}

// The affix file that sits beside an external engine's dictionary.
std::string AffixFileOf(const std::string& dictionary) { return fs::path(dictionary).replace_extension(".aff").string(); }

// Paths a checker depends on, whether or not they exist. Checkers may share dictionaries, so the
// caller has to deal with repeats.
std::vector<std::string> FilesOf(const TSpellchecker& checker) {
    std::vector<std::string> files{checker.PackagePath()};
    for (const TLexiconRef& ref : checker.FixedLexicons()) {
        files.push_back(ref.Path);
        if (checker.UsesExternalEngine())
            files.push_back(AffixFileOf(ref.Path));
    }
    for (const TLexiconRef& ref : checker.EditableLexicons())
        files.push_back(ref.Path);
    files.push_back(checker.CachePath());
    return files;
}

// A list box's text is replaced only when its items differ, so that its
// scroll position and selection survive a refresh that changes nothing.
void SetListItems(platform::TListBox& list, const std::vector<std::string>& items) {
    // Letter case is ignored, so an item that differs in case alone keeps its old spelling on
    // show.
    bool same = list.ItemCount() == static_cast<int>(items.size());
    for (size_t i = 0; same && i < items.size(); ++i)
        same = Lower(WideToUtf8(list.ItemText(static_cast<int>(i)))) == Lower(items[i]);
    if (same)
        return;
    list.ClearItems();
    for (const std::string& item : items)
        list.AddItem(Utf8ToWide(item));
}

// Gives null for an index outside the list, including the -1 of a list box without a selection.
// The manager owns the checker, so the pointer must not be used after RemoveChecker or
// FreeCheckers.
TSpellchecker* CheckerAt(int32_t index) {
    const auto& checkers = GetSpellcheckManager().Checkers();
    return index >= 0 && size_t(index) < checkers.size() ? checkers[size_t(index)].get() : nullptr;
}

// Tells whether another checker lists the same path, compared exactly; uninstalling must leave
// such a dictionary in place.
bool ListedByOther(const TSpellchecker& self, const std::string& path, bool fixed) {
    for (const auto& other : GetSpellcheckManager().Checkers()) {
        if (other.get() == &self)
            continue;
        for (const TLexiconRef& ref : fixed ? other->FixedLexicons() : other->EditableLexicons())
            if (ref.Path == path)
                return true;
    }
    return false;
}

// A checker may use the system's dictionaries (the external engine's):
// only the program's own spell-checker folder is ever changed.
bool InSpellcheckFolder(const std::string& path) {
    // With the folder "/app/spell", "/app/spell/en.tlx" becomes "en.tlx" and is accepted, while
    // "/usr/share/en.dic" becomes "../../usr/share/en.dic" and is refused. Normalizing first
    // exposes a ".." hidden in the middle of a path.
    const fs::path relative = fs::path(path).lexically_normal().lexically_relative(fs::path(SpellcheckFolder()).lexically_normal());
    // An empty result means the paths have no common base; it is tested first because an empty
    // path has no first part to read.
    return !relative.empty() && *relative.begin() != "..";
}

void RemoveFile(const std::string& path) {
    if (!InSpellcheckFolder(path))
        return;
    std::error_code error;
    fs::remove(path, error); // failures are not reported
}

template <class T>
T* Make(TSpellcheckEditForm* form, int left, int top, int width, int height) {
    auto* control = new T(form);
    control->SetParent(form);
    control->SetBounds(left, top, width, height);
    return control;
}

// Buttons stand in one column to the right of the lists, which end at 308.
platform::TButton* Button(TSpellcheckEditForm* form, const char* caption, int top, std::function<void()> click) {
    auto* b = Make<platform::TButton>(form, 316, top, 96, 24);
    b->SetCaption(caption);
    b->OnClick = [click](platform::TComponent*) { click(); };
    return b;
}

void Label(TSpellcheckEditForm* form, const char* caption, int top) {
    Make<platform::TLabel>(form, 8, top, 300, 16)->SetCaption(caption);
}

// Keeps the current folder of the process as it was around a file dialog.
class TKeepCurrentFolder {
public:
    TKeepCurrentFolder() : m_folder(fs::current_path(m_error)) {}
    // Does nothing when the folder could not be read at the start. The error code overload keeps
    // the destructor from throwing.
    ~TKeepCurrentFolder() {
        if (!m_error)
            fs::current_path(m_folder, m_error);
    }

private:
    // Must stay above m_folder: members are initialized in this order, and reading the current
    // folder writes to m_error.
    std::error_code m_error;
    fs::path m_folder;
};

} // namespace

TSpellcheckEditForm::TSpellcheckEditForm() : TStdDlgForm(nullptr, 420, 330) {
    SetCaption("Spellcheckers & Dictionaries");
    SetHelpContext(kHelpContext);
    Label(this, "&Spellcheckers:", 8);
    SystemLstBx = Make<platform::TListBox>(this, 8, 26, 300, 80);
    SystemLstBx->OnClick = [this](platform::TComponent*) { SystemLstBxClick(); };
    UninstallBtn = Button(this, "Uninstall", 26, [this] { UninstallBtnClick(); });
    Label(this, "&User dictionaries:", 114);
    UsrLexLstBx = Make<platform::TListBox>(this, 8, 132, 300, 100);
    UsrLexLstBx->OnClick = [this](platform::TComponent*) { UsrLexLstBxClick(); };
    AddUsrLexBtn = Button(this, "Add...", 132, [this] { AddUsrLexBtnClick(); });
    RmvUsrLexBtn = Button(this, "Remove", 160, [this] { RmvUsrLexBtnClick(); });
    NewUsrLexBtn = Button(this, "New...", 188, [this] { NewUsrLexBtnClick(); });
    EdtLexBtn = Button(this, "Edit...", 216, [this] { EdtLexBtnClick(); });
    Label(this, "&Main dictionaries:", 240);
    MainLexLstBx = Make<platform::TListBox>(this, 8, 258, 300, 64);
    // For display only: main dictionaries cannot be selected or changed here.
    MainLexLstBx->SetEnabled(false);
    // Needs every list and button, so it runs after they are made.
    RefreshAll();
}

// The order matters: the first step corrects m_checker, loads that checker and resets
// m_userDictionary, and the other two read these.
void TSpellcheckEditForm::RefreshAll() {
    RefreshSpellcheckers();
    RefreshMainDictionaries();
    RefreshUserDictionaries();
}

void TSpellcheckEditForm::RefreshSpellcheckers() {
    // While this is set, the list click handlers return at once, so a selection made by code is
    // not taken for the user's.
    m_updating = true;
    std::vector<std::string> names;
    for (const auto& checker : GetSpellcheckManager().Checkers()) {
        // The language is known only once the package information has been read. If that fails,
        // the package's file name stands in.
        if (!checker->IsReady())
            checker->ReadPackageInfo();
        std::string name = checker->IsReady() ? GetLangManager().LanguageName(checker->LanguageId()) : std::string();
        if (name.empty())
            name = RemoveFileExt(FileNameOf(checker->PackagePath()));
        names.push_back(name);
    }
    SetListItems(*SystemLstBx, names);
    // The list may have become shorter. With no checkers at all the index is also 0, and CheckerAt
    // then gives null.
    if (m_checker >= static_cast<int32_t>(names.size()))
        m_checker = 0;
    if (TSpellchecker* checker = CheckerAt(m_checker)) {
        // Only the selected checker is loaded; the buttons that add dictionaries depend on it.
        if (!checker->IsLoaded())
            checker->Load();
        SystemLstBx->SetItemIndex(m_checker);
    }
    UninstallBtn->SetEnabled(!names.empty());
    // The old index belonged to the previous selection's dictionaries.
    m_userDictionary = 0;
    m_updating = false;
}

void TSpellcheckEditForm::RefreshMainDictionaries() {
    std::vector<std::string> names;
    if (TSpellchecker* checker = CheckerAt(m_checker))
        for (const TLexiconRef& ref : checker->FixedLexicons())
            names.push_back(FileNameOf(ref.Path));
    SetListItems(*MainLexLstBx, names);
}

void TSpellcheckEditForm::RefreshUserDictionaries() {
    m_updating = true;
    TSpellchecker* checker = CheckerAt(m_checker);
    std::vector<std::string> names;
    if (checker)
        for (const TLexiconRef& ref : checker->EditableLexicons())
            names.push_back(FileNameOf(ref.Path));
    SetListItems(*UsrLexLstBx, names);
    // Only the shown selection is limited: index 2 with two names selects row 1. m_userDictionary
    // keeps its value, which is why RmvUsrLexBtnClick checks the range itself.
    if (!names.empty())
        UsrLexLstBx->SetItemIndex(std::min<int32_t>(m_userDictionary, int32_t(names.size()) - 1));
    UsrLexLstBx->SetEnabled(checker != nullptr);
    // Adding needs a loaded checker; removing and editing also need at least one dictionary.
    const bool canAdd = checker && checker->IsLoaded();
    const bool canRemove = canAdd && !names.empty();
    AddUsrLexBtn->SetEnabled(canAdd);
    NewUsrLexBtn->SetEnabled(canAdd);
    RmvUsrLexBtn->SetEnabled(canRemove);
    EdtLexBtn->SetEnabled(canRemove);
    m_updating = false;
}

void TSpellcheckEditForm::SystemLstBxClick() {
    if (m_updating || !CheckerAt(SystemLstBx->ItemIndex()))
        return;
    m_checker = SystemLstBx->ItemIndex();
    RefreshAll();
}

void TSpellcheckEditForm::UsrLexLstBxClick() {
    if (!m_updating)
        m_userDictionary = std::max(0, UsrLexLstBx->ItemIndex());
}

// Deletes the files at once, without waiting for OK; Cancel works from the copies made before the
// form opened.
void TSpellcheckEditForm::UninstallBtnClick() {
    TSpellchecker* checker = CheckerAt(m_checker);
    if (!checker)
        return;
    const std::string name = WideToUtf8(SystemLstBx->ItemText(m_checker));
    std::string question = "Are you sure that you want to remove the %s spellchecker from Quillane completely?";
    question.replace(question.find("%s"), 2, name);
    if (ShowMessageBox(question, kMsgConfirm, kButtonsYesNo) != kResultYes)
        return;
    RemoveFile(checker->PackagePath());
    // A dictionary that another checker lists stays on disk, together with its affix file.
    for (const TLexiconRef& ref : checker->FixedLexicons())
        if (!ListedByOther(*checker, ref.Path, true)) {
            RemoveFile(ref.Path);
            if (checker->UsesExternalEngine())
                RemoveFile(AffixFileOf(ref.Path));
        }
    for (const TLexiconRef& ref : checker->EditableLexicons())
        if (!ListedByOther(*checker, ref.Path, false))
            RemoveFile(ref.Path);
    // Copied because RemoveChecker ends the checker's life, and both paths are needed after it.
    const std::string cache = checker->CachePath();
    const std::string package = checker->PackagePath();
    // The checker writes its package and cache when it goes: unload it and
    // remove them after.
    checker->Unload();
    GetSpellcheckManager().RemoveChecker(size_t(m_checker));
    RemoveFile(package);
    RemoveFile(cache);
    m_checker = 0;
    RefreshAll();
}

// Asks again until the user picks a file in the right folder or cancels. The save dialog is
// handled through its base class, so both kinds share the settings below.
void TSpellcheckEditForm::ChooseDictionary(bool create) {
    TSpellchecker* checker = CheckerAt(m_checker);
    if (!checker)
        return;
    const std::string folder = SpellcheckFolder();
    for (;;) {
        std::unique_ptr<TExOpenDialog> dialog;
        if (create) {
            dialog = std::make_unique<TExSaveDialog>();
            dialog->Title = "Create New User Dictionary";
            dialog->FileName = FileNameOf(checker->NewUserDictionaryName());
        } else {
            dialog = std::make_unique<TExOpenDialog>();
            dialog->Title = "Add Dictionary";
        }
        dialog->Filter = kDictionaryFilter;
        dialog->InitialDir = folder;
        dialog->ShowPreview = false;
        bool chosen;
        {
            // The inner block ends right after the dialog, so the current folder is back before
            // the chosen path is used.
            TKeepCurrentFolder keep;
            chosen = dialog->Execute();
        }
        if (!chosen)
            return;
        const std::string path = dialog->FileName;
        // The file must lie directly in the folder; one in a subfolder is refused too.
        if (!SameFolder(fs::path(path).parent_path().string(), folder)) {
            ShowInfo("Spellchecker files should be stored under this folder:\r\r" + folder);
            continue;
        }
        checker->AddLexiconFile(path, create ? TLexiconAddKind::EditableCreate : TLexiconAddKind::Editable);
        // Selects the last dictionary, where an added one is expected: with three in the list,
        // index 2. An empty list gives 0.
        m_userDictionary = std::max(0, static_cast<int32_t>(checker->EditableLexicons().size()) - 1);
        RefreshUserDictionaries();
        return;
    }
}

void TSpellcheckEditForm::AddUsrLexBtnClick() { ChooseDictionary(false); }
void TSpellcheckEditForm::NewUsrLexBtnClick() { ChooseDictionary(true); }

// The index can be out of range when the list is empty, so it is checked before use.
void TSpellcheckEditForm::RmvUsrLexBtnClick() {
    TSpellchecker* checker = CheckerAt(m_checker);
    if (!checker || m_userDictionary >= static_cast<int32_t>(checker->EditableLexicons().size()))
        return;
    checker->RemoveLexicon(m_userDictionary, true);
    m_userDictionary = 0;
    RefreshUserDictionaries();
}

void TSpellcheckEditForm::EdtLexBtnClick() {
    if (TSpellchecker* checker = CheckerAt(m_checker))
        checker->EditLexicon(m_userDictionary);
}

// --- The copy behind Cancel --------------------------------------------------------

bool SpellcheckBackupExists() { return Backup() != nullptr; }

// Works in two passes: the first has every checker write its changes, the second copies. As
// dictionaries can be shared, copying within the first pass could catch a file before another
// checker has written it. Does nothing when a backup is already held.
void BackupSpellcheckFiles() {
    if (Backup())
        return;
    auto backup = std::make_unique<TBackup>();
    backup->Folder = MakeTempSubfolder();
    TSpellcheckManager& manager = GetSpellcheckManager();
    for (const auto& checker : manager.Checkers()) {
        if (!checker->IsReady())
            checker->ReadPackageInfo();
        // A checker whose package could not be read is left out of both passes.
        if (!checker->IsReady())
            continue;
        checker->Unload(); // writes the modified user dictionaries
        if (checker->IsModified())
            checker->SavePackage();
    }
    for (const auto& checker : manager.Checkers()) {
        if (!checker->IsReady())
            continue;
        for (const std::string& file : FilesOf(*checker)) {
            // A dictionary shared by several checkers is copied once.
            const bool listed = std::any_of(backup->Files.begin(), backup->Files.end(),
                                            [&](const auto& pair) { return pair.first == file; });
            // Files outside the program's folder are never changed here, so they need no copy. A
            // listed file, such as the cache, may also not exist.
            if (listed || !InSpellcheckFolder(file) || !fs::exists(file))
                continue;
            // Files grows by one with each copy, so the names 0, 2, 4 and so on never repeat, even
            // for originals with equal names.
            const std::string copy = (fs::path(backup->Folder) / std::to_string(backup->Files.size() * 2)).string();
            std::error_code error;
            fs::copy_file(file, copy, fs::copy_options::overwrite_existing, error);
            backup->Files.emplace_back(file, copy);
        }
    }
    // The slot is filled only at the end, so a backup that exists has been through both passes.
    Backup() = std::move(backup);
}

void RestoreSpellcheckFiles() {
    if (!Backup())
        return;
    TSpellcheckManager& manager = GetSpellcheckManager();
    // Every checker is waited for before any of them is freed.
    for (const auto& checker : manager.Checkers())
        checker->WaitForZovorOderLoader();
    // Must come before the copying: a checker writes its package and cache when it goes, which
    // would overwrite the restored files.
    manager.FreeCheckers();
    for (const auto& [file, copy] : Backup()->Files) {
        std::error_code error;
        fs::copy_file(copy, file, fs::copy_options::overwrite_existing, error);
    }
    // Builds the checkers anew from the restored files, so checker pointers taken earlier are no
    // longer valid. The backup stays until it is discarded.
    manager.DiscoverPackages();
    manager.LexiconsChanged();
}

void DiscardSpellcheckBackup() {
    if (!Backup())
        return;
    // Comes before the reset, because the folder's path is stored in the backup.
    DeleteFolderTree(Backup()->Folder);
    Backup().reset();
    // Tested first so that discarding a backup does not call for a manager that is already gone.
    if (SpellcheckManagerExists())
        GetSpellcheckManager().LexiconsChanged();
}

void ShowSpellcheckEditDialog() {
    GetSpellcheckManager();
    // Opened before from the same options dialog: that copy stays the one
    // that the options dialog's Cancel goes back to.
    std::unique_ptr<TBackup> older = std::move(Backup());
    // The slot was emptied just above; otherwise this would return at once and keep the older
    // copy.
    BackupSpellcheckFiles();
    {
        TSpellcheckEditForm form;
        // Any result but 1 counts as Cancel. The form is still alive while the checkers are
        // replaced, which works because it holds indexes and not pointers.
        if (RunSmallDialog(form) != 1)
            RestoreSpellcheckFiles();
    }
    // This dialog's own copy goes first, then the older one returns to the slot; the other way
    // round would delete the older copy. Without an older one, the new copy stays in the slot.
    if (older) {
        DiscardSpellcheckBackup();
        Backup() = std::move(older);
    }
}
