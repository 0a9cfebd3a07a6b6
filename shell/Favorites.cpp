/*
 * Files links to documents and projects in the Favorites folder and its subfolders, and clears out
 * links whose target is gone. Both ways of adding, from the organize dialog and for the active
 * document, let PickFavoritesSubfolder settle the folder and then run kCmdAddToFavorites with the
 * path and that folder. A subfolder is named relative to the Favorites folder and ends in a slash,
 * and the empty name is the Favorites folder itself. The last choice is kept in the options and
 * preselected the next time.
 */
#include "shell/Favorites.h"

#include "commands/CommandIds.h"
#include "commands/CommandManager.h"
#include "commands/CommandShellServices.h"
#include "commands/ValueCommands.h"
#include "document/Document.h"
#include "foundation/dialogs/StrEdit.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/system/Files.h"
#include "foundation/system/WebLinks.h"
#include "foundation/text/TextUtils.h"
#include "foundation/ui/MessageBoxes.h"
#include "platform/DesktopOpen.h"
#include "shell/DocProject.h"
#include "shell/MainForm.h"

#include <algorithm>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

constexpr int32_t kHelpOrganizeFavorites = 2700;
constexpr int kIndentPerLevel = 5;

std::u16string Wide(const std::string& s) { return Utf8ToWide(s); }

// Adds each folder just before its own subfolders: "a/", "a/b/", "c/". A folder that is missing or
// cannot be read adds nothing.
void AddSubfolders(const fs::path& folder, const std::string& relative, std::vector<std::string>& list) {
    std::error_code error;
    // The names are gathered first, so a folder's iterator is closed before the search goes
    // deeper.
    std::vector<std::string> names;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (it->is_directory(error))
            names.push_back(it->path().filename().string());
    }
    for (const std::string& name : names) {
        list.push_back(relative + name + "/");
        AddSubfolders(folder / name, relative + name + "/", list);
    }
}

// What the list shows for a relative folder name: its last component,
// indented by its depth.
std::string ShownFolderName(const std::string& relative) {
    if (relative.empty())
        return "Favorites";
    std::string trimmed = relative.substr(0, relative.size() - 1);
    // The number of slashes is the depth, thanks to the one at the end. "work/notes/" has two, so
    // it is shown as "notes" after ten spaces.
    const int depth = int(std::count(relative.begin(), relative.end(), '/'));
    const size_t slash = trimmed.rfind('/');
    return std::string(size_t(kIndentPerLevel * depth), ' ') +
           (slash == std::string::npos ? trimmed : trimmed.substr(slash + 1));
}

} // namespace

// The Favorites folder itself comes first and is always there, so a list of one entry means that
// there are no subfolders.
std::vector<std::string> ListFavoritesSubfolders() {
    std::vector<std::string> list = {std::string()};
    AddSubfolders(FavoritesFolder(), std::string(), list);
    return list;
}

// --- Add to Favorites ---------------------------------------------------------

TAddToFavFrm::TAddToFavFrm(platform::TComponent* owner) : TStdDlgForm(owner, 317, 241) {
    Position = TFormPosition::ScreenCenter;
    SetCaption("Add to Favorites");
    auto* label = new platform::TLabel(this);
    label->SetParent(this);
    label->SetBounds(8, 8, 300, 16);
    label->SetCaption("Choose a &folder:");
    LstBx = new platform::TListBox(this);
    LstBx->SetParent(this);
    LstBx->SetBounds(8, 26, 301, 170);
    LstBx->OnDblClick = [this](platform::TComponent* sender) { DlgButtonClick(sender); };
}

// The names are kept in the order of the items, so that Chosen can turn the selected index back
// into a name. If `last` is not among them, the first item is selected.
void TAddToFavFrm::SetFolders(const std::vector<std::string>& folders, const std::string& last) {
    m_folders = folders;
    LstBx->ClearItems();
    int selected = 0;
    for (size_t i = 0; i < folders.size(); ++i) {
        LstBx->AddItem(Wide(ShownFolderName(folders[i])));
        if (folders[i] == last)
            selected = int(i);
    }
    if (!folders.empty())
        LstBx->SetItemIndex(selected);
}

// No selection gives the empty name, and with it the Favorites folder itself.
std::string TAddToFavFrm::Chosen() const {
    const int index = LstBx->ItemIndex();
    return index >= 0 && index < int(m_folders.size()) ? m_folders[size_t(index)] : std::string();
}

bool ChooseFavoritesSubfolder(const std::vector<std::string>& folders) {
    TAddToFavFrm form(nullptr);
    // A reference into the options, so the assignment below is what remembers the choice. After a
    // cancel the old value stands.
    std::string& last = Options().Internal.LastFavSubfolder;
    form.SetFolders(folders, last);
    if (RunSmallDialog(form) != 1)
        return false;
    last = form.Chosen();
    return true;
}

// Without subfolders there is nothing to ask, and the remembered choice is left alone. False means
// that the user cancelled, and callers then add nothing.
bool PickFavoritesSubfolder(std::string& subfolder) {
    std::vector<std::string> folders = ListFavoritesSubfolders();
    if (folders.size() == 1) {
        subfolder.clear();
        return true;
    }
    // Sorting keeps the tree readable. The empty name comes first, and as names end in a slash,
    // "a/" is followed directly by everything below it.
    std::sort(folders.begin(), folders.end());
    if (!ChooseFavoritesSubfolder(folders))
        return false;
    subfolder = Options().Internal.LastFavSubfolder;
    return true;
}

// --- Organize Favorites ----------------------------------------------------------

TOrgFavForm::TOrgFavForm(platform::TComponent* owner) : TStdDlgForm(owner, 379, 150) {
    Position = TFormPosition::ScreenCenter;
    SetCaption("Organize Favorites");
    SetHelpContext(kHelpOrganizeFavorites);
    auto* label = new platform::TLabel(this);
    label->SetParent(this);
    label->SetBounds(8, 8, 120, 16);
    label->SetCaption("Favorites &folder:");
    FldrEdt = new platform::TEdit(this);
    FldrEdt->SetParent(this);
    FldrEdt->SetBounds(8, 26, 280, 22);
    FldrEdt->SetReadOnly(true);
    const std::string folder = FavoritesFolder();
    // Shows the folder without its last character, the closing slash, unless that is the whole
    // path.
    FldrEdt->SetText(folder.size() > 1 ? folder.substr(0, folder.size() - 1) : folder);
    ViewBtn = new platform::TButton(this);
    ViewBtn->SetParent(this);
    ViewBtn->SetBounds(296, 25, 75, 24);
    ViewBtn->SetCaption("&View...");
    ViewBtn->OnClick = [this](platform::TComponent*) { ViewFldrBtnClick(); };
    auto* note = new platform::TLabel(this);
    note->SetParent(this);
    note->SetBounds(8, 56, 363, 32);
    note->SetWordWrap(true);
    note->SetCaption("Note: the Quillane Favorites folder does not contain actual documents but only links to your "
                     "favorite documents.");
    AddBtn = new platform::TButton(this);
    AddBtn->SetParent(this);
    AddBtn->SetBounds(8, 116, 120, 24);
    AddBtn->SetCaption("&Add Documents...");
    AddBtn->OnClick = [this](platform::TComponent*) { AddBtnClick(); };
    RmvBtn = new platform::TButton(this);
    RmvBtn->SetParent(this);
    RmvBtn->SetBounds(136, 116, 120, 24);
    RmvBtn->SetCaption("&Remove Obsolete");
    RmvBtn->OnClick = [this](platform::TComponent*) { RmvBtnClick(); };
    // A dialog of one button: Close.
    ButtonRow->ButtonsByKind[kDlgOK]->SetVisible(false);
    ButtonRow->ButtonsByKind[kDlgCancel]->SetCaption("Close");
}

void TOrgFavForm::ViewFldrBtnClick() {
    const std::string folder = FavoritesFolder();
    // The folder may not exist before the first favorite, and the desktop needs one to open.
    CreateFolderTree(folder);
    platform::OpenWithDesktop(platform::LocalFileUrl(folder));
}

void TOrgFavForm::AddBtnClick() {
    TMainForm* main = GetMainForm();
    if (!main)
        return;
    // This is the main form's own open dialog, so its title is put back right after use, whether
    // or not a file was chosen.
    TExOpenDialog& dialog = main->OpenDocDlg;
    const std::string title = dialog.Title;
    dialog.Title = "Add Documents To Favorites";
    dialog.FileName.clear();
    const bool chosen = dialog.Execute();
    dialog.Title = title;
    std::vector<std::string> files = dialog.Files;
    // A single choice may stand in FileName alone; it is then treated as a list of one.
    if (files.empty() && !dialog.FileName.empty())
        files.push_back(dialog.FileName);
    if (!chosen || files.empty())
        return;
    std::string subfolder;
    // Asked once, before the loop, so all the chosen files go to the same subfolder.
    if (!PickFavoritesSubfolder(subfolder))
        return;
    for (const std::string& file : files) {
        TVarCommand_Param param(file);
        param.folder = subfolder;
        CommandManager().ExecuteCommandWithParam(kCmdAddToFavorites, param);
    }
}

// Takes the links from the command manager's list, not from the disk, which is why that list is
// refreshed first.
void TOrgFavForm::RmvBtnClick() {
    TCommandManager& manager = CommandManager();
    // The list is current once the menu was built; read it now in case not.
    manager.SetState(kCmdStateFavoritesChanged, true);
    manager.RebuildFavoritesMenu();
    // Works on a copy, so the loop does not depend on the manager's own list staying unchanged.
    const std::vector<std::string> links = manager.FavoriteLinks;
    for (auto it = links.rbegin(); it != links.rend(); ++it) {
        if (!it->empty() && it->back() == '/')
            continue; // an empty subfolder
        std::string target;
        ReadShellLinkTarget(*it, target);
        std::error_code error;
        // A link is obsolete when nothing exists at its target now. What gets removed is the link
        // file, and an error in removing it is ignored.
        if (!fs::exists(target, error))
            fs::remove(*it, error);
    }
    // The menu was built with the links just removed, so it is marked as out of date again.
    manager.SetState(kCmdStateFavoritesChanged, true);
    CommandShellServices().InvalidateUI();
    // Stays disabled for as long as this dialog is open; the next one is a new form.
    RmvBtn->SetEnabled(false);
}

void ShowOrganizeFavorites() {
    TOrgFavForm form(nullptr);
    RunSmallDialog(form);
}

// When a saved project is open, the user chooses what to add: Yes takes the project file, No the
// document, and Cancel ends the command. A project without a file name is not offered, as there is
// no file to link to.
void AddDocumentToFavorites(TDoc& doc) {
    TCommandShellServices& shell = CommandShellServices();
    std::string path = doc.FileName;
    if (const TDocProject* project = CurrentDocProject(); project && !project->FileName.empty()) {
        const uint16_t answer = ShowMessageBox(
            "Would you like to add the active document project \"" + fs::path(project->FileName).stem().string() +
                "\" to your Quillane Favorites?\r\rIf you click \"No\", only the active document (\"" +
                fs::path(doc.FileName).filename().string() + "\") will be added to your Quillane Favorites.",
            kMsgConfirm, kButtonsYesNoCancel);
        if (answer == kResultCancel)
            return;
        if (answer == kResultYes)
            path = project->FileName;
    }
    // Applies only when the document itself is to be added; a project file passes. The service is
    // optional, so it is tested before the call.
    if (path == doc.FileName && shell.IsRezudiDudeDocument && shell.IsRezudiDudeDocument(doc)) {
        ShowInfo("Sorry, but the Rezudi Dude cannot be added to Favorites.");
        return;
    }
    std::string subfolder;
    if (!PickFavoritesSubfolder(subfolder))
        return;
    TVarCommand_Param param(path);
    param.folder = subfolder;
    CommandManager().ExecuteCommandWithParam(kCmdAddToFavorites, param);
}
