#pragma once

#include "document/Line.h"
#include "platform/Controls.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class TDoc;

// The control board's list of the active document's bookmarks: goes to,
// renames, deletes and links to the highlighted one, with type-ahead.
class TBookmarkPanel final : public platform::TListBox {
public:
    explicit TBookmarkPanel(platform::TComponent* owner);

    // The board's page refresh: the list follows the document's bookmarks.
    void RefreshBookmarks(TDoc* doc);

    // Commands 4530, 4532, 4533 and 4536.
    void RunCommand(int32_t id);
    void GoToSelected();
    void RenameSelected();
    void DeleteSelected();
    void LinkSelectionToSelected();
    // A typed character: the first name that begins with the typed prefix.
    void TypeAhead(char c);

    // The bookmark becomes the one the list highlights for the document.
    void Highlight(TDoc& doc, TObjectHandle mark);
    bool Empty() const { return m_names.empty(); }
    std::string SelectedName() const;
    const std::string& TypedPrefix() const { return m_prefix; }

    bool GoEnabled = false;
    bool DeletePending = false;
    // Where the focus goes when the Delete key empties the list.
    std::function<void()> FocusBoard;

protected:
    bool KeyDown(uint16_t& key, platform::TShiftState shift) override;
    void KeyPress(char& key) override;

private:
    struct TRemembered {
        TObjectHandle Selected = kNoObject;
        int32_t TopIndex = 0;
    };
    TDoc* Doc() const;
    void AfterChange(TDoc& doc);

    TDoc* m_doc = nullptr;
    std::vector<std::pair<std::string, TObjectHandle>> m_names;
    std::map<const TDoc*, TRemembered> m_remembered;
    std::string m_prefix;
};

// New Bookmark: the name the user confirms (proposed from the selection or
// the word at the caret, spaces made "_") becomes a bookmark over the
// selection, and the highlighted one of the list.
void NewBookmark(TDoc& doc);

// The board's bookmark page panel; null until the page was first shown.
TBookmarkPanel* BookmarkPanel();
void SetBookmarkPanel(TBookmarkPanel* panel);
