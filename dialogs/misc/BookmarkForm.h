#pragma once

#include "foundation/ui/FormBase.h"

#include <string>
#include <vector>

class TDoc;

// A bookmark's new name under the rules of renaming: the separators and
// quote characters become "_". The message why the name cannot be taken,
// or empty when it can; `others` are the names of the other bookmarks.
std::string CheckNewBookmarkName(std::string& name, const std::vector<std::string>& others);

// The marks index lists bookmarks in the order of the "BkmkSort" setting.
void FollowBookmarkSortSetting(TDoc& doc);
// The names of the document's bookmarks in the order of "BkmkSort".
std::vector<std::string> BookmarkNames(TDoc& doc);

// The "Bookmarks" dialog that picks one bookmark of a document by name.
class TBookmarkForm final : public TStdDlgForm {
public:
    explicit TBookmarkForm(TDoc& doc);

    // Refills the list from the document and selects the name (else the first).
    void Fill(const std::string& name);

    void NameEdtChange();
    // Up and Down in the edit move the list's selection instead.
    void NameEdtKeyDown(uint16_t& key);
    void NameLstBxClick();
    void SortByRadBtnClick();

    platform::TLabel* NameLbl;
    platform::TEdit* NameEdt;
    platform::TListBox* NameLstBx;
    platform::TLabel* SortByLbl;
    platform::TRadioButton* SortByNameRadBtn;
    platform::TRadioButton* SortByLocatRadBtn;

    bool Updating = false;
    std::string Chosen;

protected:
    void DlgButtonClick(platform::TComponent* sender) override;

private:
    TDoc& m_doc;
    std::vector<std::string> m_names;
};

// Runs the dialog; true with the chosen name on OK.
bool ChooseBookmark(TDoc& doc, std::string& name);
