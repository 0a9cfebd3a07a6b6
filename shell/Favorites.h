#pragma once

#include "foundation/ui/FormBase.h"

#include <string>
#include <vector>

// The favourites folder's subfolders relative to it, each with a trailing
// "/", depth first, after the empty name of the folder itself.
std::vector<std::string> ListFavoritesSubfolders();

// "Add to Favorites": the folder list to choose a subfolder from.
class TAddToFavFrm : public TStdDlgForm {
public:
    explicit TAddToFavFrm(platform::TComponent* owner);
    // Fills the list from the sorted relative names and selects the last one chosen.
    void SetFolders(const std::vector<std::string>& folders, const std::string& last);
    std::string Chosen() const;
    platform::TListBox* LstBx;

private:
    std::vector<std::string> m_folders;
};

// Runs the dialog on the (sorted) folder list; on OK the choice becomes
// the setting "LastFavSubfolder".
bool ChooseFavoritesSubfolder(const std::vector<std::string>& folders);

// Where a new favourite goes: without subfolders the favourites folder,
// else the user's choice; false when the user cancelled.
bool PickFavoritesSubfolder(std::string& subfolder);

// "Organize Favorites".
class TOrgFavForm : public TStdDlgForm {
public:
    explicit TOrgFavForm(platform::TComponent* owner);
    void ViewFldrBtnClick();
    void AddBtnClick();
    void RmvBtnClick();
    platform::TEdit* FldrEdt;
    platform::TButton* ViewBtn;
    platform::TButton* AddBtn;
    platform::TButton* RmvBtn;
};

void ShowOrganizeFavorites();

// Adds the document, or on the user's choice the open project, to the
// favourites (with the subfolder question when there are subfolders).
class TDoc;
void AddDocumentToFavorites(TDoc& doc);
