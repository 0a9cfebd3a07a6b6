/*
 * Lists a document's bookmarks in a panel and carries out going to, renaming, deleting and linking
 * to the selected one, as well as adding a new one. RefreshBookmarks fills m_names with name and
 * handle pairs, and the other methods take their bookmark from there by row index, so the rows and
 * m_names have to stay in step. The selection is remembered per document as a mark handle, which
 * lets it survive renaming and sorting. Changes go through ExecuteCommand, and a changed operation
 * serial shows that a command recorded something. Renaming and deleting end in AfterChange, which
 * refills the list.
 */
#include "shell/BookmarkPanel.h"

#include "commands/CommandManager.h"
#include "commands/CommandShellServices.h"
#include "dialogs/misc/BookmarkForm.h"
#include "document/Document.h"
#include "document/Fields.h"
#include "editing/Bookmarks.h"
#include "editing/EditOperations.h"
#include "editing/Hyperlinks.h"
#include "editing/Marks.h"
#include "editing/OperationEntry.h"
#include "editing/Operations.h"
#include "foundation/dialogs/StrEdit.h"
#include "foundation/text/CodePages.h"
#include "foundation/ui/MessageBoxes.h"
#include "foundation/ui/OptionalMessages.h"
#include "shell/DocDispatcher.h"

#include <algorithm>
#include <strings.h>

namespace {

// The number of the optional message that asks whether links should follow a renamed bookmark.
constexpr uint8_t kMsgRenamedLinkTarget = 45;
constexpr uint8_t kUndoFormatHyperlinks = 46;

// Bookmark names match without regard to case, so a link to "intro" counts as pointing at "Intro".
bool SameName(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

// The length test rejects texts shorter than the prefix; an empty prefix matches everything.
bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && strncasecmp(text.c_str(), prefix.c_str(), prefix.size()) == 0;
}

// The hyperlinks of the document that point at the bookmark inside it.
std::vector<TObjectHandle> LinksToBookmark(TDoc& doc, const std::string& name) {
    std::vector<TObjectHandle> links;
    for (TObjectHandle h : doc.FieldsByStart()) {
        const TField* field = doc.Fields.Get(h);
        if (!field || field->Kind != kFieldOrdinary || field->Type != kFieldTypeHyperlink)
            continue;
        std::string address, location, tip;
        ParseHyperlinkField(field->Instruction, address, location, tip);
        // An empty address marks a link within this document. A link with an address is left alone
        // even if its location has the same name.
        if (address.empty() && SameName(location, name))
            links.push_back(h);
    }
    return links;
}

void FocusDocument(TDoc& doc) {
    if (doc.Window())
        doc.Window()->SetFocus();
}

} // namespace

TBookmarkPanel::TBookmarkPanel(platform::TComponent* owner) : platform::TListBox(owner) {
    platform::TFontSpec font = Font();
    font.Name = "Arial";
    SetFont(font);
    SetItemHeight(18);
    OnDblClick = [this](platform::TComponent*) {
        if (GoEnabled)
            GoToSelected();
    };
    // A click ends type-ahead and remembers the handle of the row. The bounds test also covers the
    // placeholder row, which has no entry in m_names.
    OnClick = [this](platform::TComponent*) {
        m_prefix.clear();
        if (TDoc* doc = Doc(); doc && ItemIndex() >= 0 && size_t(ItemIndex()) < m_names.size())
            m_remembered[doc].Selected = m_names[size_t(ItemIndex())].second;
    };
}

TDoc* TBookmarkPanel::Doc() const { return m_doc; }

// Gives an empty string when no row is selected or only the placeholder is shown; callers take
// that as nothing to do.
std::string TBookmarkPanel::SelectedName() const {
    const int index = ItemIndex();
    return index >= 0 && size_t(index) < m_names.size() ? m_names[size_t(index)].first : std::string();
}

// Rebuilds the list for doc, or empties it when doc is null. GoEnabled stays false until real rows
// are in place, so a double click or Enter cannot jump from a half-filled list.
void TBookmarkPanel::RefreshBookmarks(TDoc* doc) {
    GoEnabled = false;
    m_doc = doc;
    std::vector<std::pair<std::string, TObjectHandle>> names;
    if (doc) {
        FollowBookmarkSortSetting(*doc);
        doc->RebuildMarksIndex();
        names = BookmarkNameIndex(*doc);
    }
    if (names.empty()) {
        // True if the panel was enabled and showed bookmarks or had no rows yet. Only then is
        // focus moved away, so repeated refreshes of an empty list don't take it again.
        const bool wasEnabled = Enabled() && (!m_names.empty() || ItemCount() == 0);
        m_names.clear();
        ClearItems();
        AddItem(u"<No bookmark in document>");
        SetItemIndex(-1);
        SetEnabled(false);
        if (wasEnabled) {
            // When the Delete key removed the last bookmark, focus goes to FocusBoard if it is
            // set, otherwise to the document.
            if (DeletePending && FocusBoard)
                FocusBoard();
            else if (doc)
                FocusDocument(*doc);
        }
        DeletePending = false;
        return;
    }
    TRemembered& remembered = m_remembered[doc];
    // With nothing remembered, the choice follows the caret: with bookmarks starting at offsets
    // 10, 40 and 90 of one paragraph and the caret at 50, the one at 40 wins because later matches
    // overwrite earlier ones.
    if (remembered.Selected == kNoObject) {
        // The last bookmark at or before the caret, in document order.
        for (const auto& [name, mark] : BookmarksInDocumentOrder(*doc)) {
            TFragment range;
            if (doc->MarkRange(mark, range) && range.Start <= doc->Caret)
                remembered.Selected = mark;
        }
        names = BookmarkNameIndex(*doc);
    }
    // Row 0 is the fallback when the remembered mark is no longer listed or none starts before the
    // caret.
    int select = 0;
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i].second == remembered.Selected)
            select = int(i);
    // Rows are rebuilt only if a name, a handle or the selected row differs, so an unchanged
    // refresh also keeps the typed prefix.
    if (names != m_names || !Enabled() || ItemIndex() != select) {
        m_names = names;
        ClearItems();
        for (const auto& entry : m_names)
            AddItem(AnsiToWide(entry.first, 1252));
        SetEnabled(true);
        SetItemIndex(select);
        m_prefix.clear();
    }
    // Stores the row really selected, which replaces a handle that was not found.
    remembered.Selected = m_names[size_t(select)].second;
    remembered.TopIndex = TopIndex();
    DeletePending = false;
    GoEnabled = true;
}

void TBookmarkPanel::RunCommand(int32_t id) {
    switch (id) {
    case 4530: GoToSelected(); break;
    case 4532: RenameSelected(); break;
    case 4533: DeleteSelected(); break;
    case 4536: LinkSelectionToSelected(); break;
    default: break;
    }
}

void TBookmarkPanel::GoToSelected() {
    TDoc* doc = Doc();
    const std::string name = SelectedName();
    if (!doc || name.empty())
        return;
    GoToBookmark(*doc, name, false);
    FocusDocument(*doc);
}

// The list is refilled last, once the links and the rest of the interface have been brought up to
// date.
void TBookmarkPanel::AfterChange(TDoc& doc) {
    SelectBrokenHyperlinks(doc);
    CommandShellServices().UpdateUI();
    RefreshBookmarks(&doc);
}

void TBookmarkPanel::RenameSelected() {
    TDoc* doc = Doc();
    const int index = ItemIndex();
    if (!doc || index < 0 || size_t(index) >= m_names.size())
        return;
    // A copy of the entry, so the old name and handle stay valid when m_names is refilled.
    const auto [oldName, mark] = m_names[size_t(index)];
    std::vector<std::string> others;
    // The bookmark's own name is left out, so it does not count as taken by another.
    for (size_t i = 0; i < m_names.size(); ++i)
        if (int(i) != index)
            others.push_back(m_names[i].first);
    std::string name = oldName;
    InputStringMaxLength = kMaxBookmarkName;
    const bool ok = InputString(name, "Rename bookmark", [&](const std::string& text) {
        std::string checked = text;
        const std::string message = CheckNewBookmarkName(checked, others);
        if (!message.empty())
            ShowInfo(message);
        return message.empty();
    });
    // The dialog checked a copy, so the check runs again on name itself; any adjustment it makes
    // then counts in the comparison below. That comparison is case-sensitive, so a change of case
    // alone is still a rename.
    CheckNewBookmarkName(name, others);
    if (!ok || name == oldName)
        return;
    ExecuteCommand(*doc, TChangeMarkTextArgs{doc->Fields.Get(mark), name});
    m_remembered[doc].Selected = mark;

    // The link fields still hold the old name after the rename, so that is the name to search for.
    const std::vector<TObjectHandle> links = LinksToBookmark(*doc, oldName);
    if (!links.empty() &&
        ShowOptionalMessage(OptionalMessage(kMsgRenamedLinkTarget).Text, kMsgConfirm, kMsgRenamedLinkTarget) ==
            kResultYes) {
        // One undo takes back every rewritten link.
        doc->BeginSensitiveOperation();
        bool first = true;
        for (TObjectHandle link : links) {
            TField* field = doc->Fields.Get(link);
            std::string address, location, tip;
            ParseHyperlinkField(field->Instruction, address, location, tip);
            const uint32_t before = LastOperationSerial(*doc);
            ExecuteCommand(*doc, TChangeMarkTextArgs{field, BuildHyperlinkField("", name, tip)});
            // Without a new operation, back() would be an older one and must not be relabelled or
            // joined.
            if (LastOperationSerial(*doc) == before)
                continue;
            TOperation& op = *UndoList(*doc).back();
            op.NameIndex = kUndoFormatHyperlinks;
            // The first recorded change starts a new undo step and later ones join it. With three
            // links of which the second records nothing, the flags are 0 and 1, and the rename
            // stays a separate step.
            op.JoinedWithPrevious = first ? 0 : 1;
            first = false;
        }
        doc->EndSensitiveOperation();
    }
    AfterChange(*doc);
}

// The choice is remembered even if another document is shown, and takes effect when the panel next
// shows this one.
void TBookmarkPanel::Highlight(TDoc& doc, TObjectHandle mark) {
    m_remembered[&doc].Selected = mark;
    if (m_doc == &doc)
        RefreshBookmarks(&doc);
}

// The selection, else the word at the caret, else the bare caret gives the suggested name. This
// range serves only the suggestion; the command itself receives just the name.
void NewBookmark(TDoc& doc) {
    TFragment range{doc.Caret, doc.Caret};
    if (doc.HasSelection()) {
        range = doc.Selection.First();
    } else {
        TTextSpan word;
        doc.WordAt(doc.Caret, word);
        if (word.Length > 0)
            range = TFragment{word.Pos, TTextPos{word.Pos.Par, word.Pos.Offset + word.Length, 0, 0}};
    }
    std::string name = DeriveBookmarkName(doc, range);
    const std::vector<std::string> existing = BookmarkNames(doc);
    InputStringMaxLength = kMaxBookmarkName;
    const bool ok = InputString(name, "New bookmark", [&](const std::string& text) {
        std::string checked = text;
        const std::string message = CheckNewBookmarkName(checked, existing);
        if (!message.empty())
            ShowInfo(message);
        return message.empty();
    });
    if (!ok)
        return;
    CheckNewBookmarkName(name, existing);
    const uint32_t before = LastOperationSerial(doc);
    ExecuteCommand(doc, TAddBookmarkArgs{name});
    if (LastOperationSerial(doc) == before)
        return;
    // The index is rebuilt before the new bookmark is looked up by name, as its handle is needed
    // to highlight it.
    doc.RebuildMarksIndex();
    const TObjectHandle mark = FindBookmarkByName(doc, name);
    if (TBookmarkPanel* panel = BookmarkPanel(); panel && mark != kNoObject)
        panel->Highlight(doc, mark);
    CommandShellServices().UpdateUI();
}

void TBookmarkPanel::DeleteSelected() {
    TDoc* doc = Doc();
    const int index = ItemIndex();
    if (!doc || index < 0 || size_t(index) >= m_names.size())
        return;
    const std::string name = m_names[size_t(index)].first;
    // Selects the following row, or the previous one when the last is deleted: of three rows,
    // deleting row 1 picks row 2 and deleting row 2 picks row 1. A sole row yields its own index,
    // which means nothing is left to remember.
    const size_t next = size_t(index) + 1 < m_names.size() ? size_t(index) + 1 : size_t(std::max(0, index - 1));
    m_remembered[doc].Selected = next == size_t(index) ? kNoObject : m_names[next].second;
    ExecuteCommand(*doc, TDeleteBookmarkArgs{name});
    AfterChange(*doc);
}

void TBookmarkPanel::LinkSelectionToSelected() {
    TDoc* doc = Doc();
    const std::string name = SelectedName();
    if (!doc || name.empty())
        return;
    if (!doc->HasSelection()) {
        ShowInfo("The \"" + CommandManager().GetMenuCaption(4536) +
                 "\" operation can only be applied to a selection of text.\rMake a selection and try again.");
        return;
    }
    // Hyperlinks already in the selection are deactivated before the new link is inserted over the
    // same text.
    std::vector<TObjectHandle> inside;
    CollectMarks(*doc, doc->Selection, kFieldOrdinary, inside, kFieldTypeHyperlink);
    bool deactivated = false;
    if (!inside.empty()) {
        const uint32_t before = LastOperationSerial(*doc);
        TDeactivateHyperlinksArgs args;
        args.Hyperlinks.assign(inside.begin(), inside.end());
        ExecuteCommand(*doc, args);
        if (LastOperationSerial(*doc) != before) {
            UndoList(*doc).back()->NameIndex = kUndoFormatHyperlinks;
            deactivated = true;
        }
    }
    // The serial is read again after the deactivation, so this test concerns the insertion alone.
    // The two are joined into one undo step only if both recorded an operation.
    const uint32_t before = LastOperationSerial(*doc);
    ExecuteCommand(*doc, TInsertHyperlinkArgs{BuildHyperlinkField("", name, ""), ""});
    if (deactivated && LastOperationSerial(*doc) != before)
        UndoList(*doc).back()->JoinedWithPrevious = 1;
    CommandShellServices().UpdateUI();
}

// Extends the prefix and selects the first name that starts with it. With "Chapter", "Cover" and
// "End", typing "co" selects "Cover"; a following "e" makes "coe", which matches nothing, so the
// search restarts with "e" and finds "End".
void TBookmarkPanel::TypeAhead(char c) {
    if (uint8_t(c) <= 32 || m_names.empty())
        return;
    auto find = [this](const std::string& prefix) {
        for (size_t i = 0; i < m_names.size(); ++i)
            if (StartsWithNoCase(m_names[i].first, prefix))
                return int(i);
        return -1;
    };
    m_prefix += c;
    int found = find(m_prefix);
    if (found < 0) {
        m_prefix = std::string(1, c);
        found = find(m_prefix);
    }
    // A selected row that already matches is kept, even if an earlier row matches too.
    if (found >= 0 && !StartsWithNoCase(SelectedName(), m_prefix)) {
        SetItemIndex(found);
        if (TDoc* doc = Doc())
            m_remembered[doc].Selected = m_names[size_t(found)].second;
    }
}

// Movement keys drop the typed prefix and still reach the list box; Delete and Enter are consumed
// when they act.
bool TBookmarkPanel::KeyDown(uint16_t& key, platform::TShiftState shift) {
    switch (key) {
    case platform::kVkPrior:
    case platform::kVkNext:
    case platform::kVkEnd:
    case platform::kVkHome:
    case platform::kVkUp:
    case platform::kVkDown: m_prefix.clear(); break;
    case platform::kVkDelete:
        if (!m_names.empty()) {
            // Must be set before the deletion, because the refresh inside it reads the flag to
            // place focus and then clears it.
            DeletePending = m_names.size() == 1;
            DeleteSelected();
            key = 0;
            return true;
        }
        break;
    case platform::kVkReturn:
        if (GoEnabled) {
            GoToSelected();
            key = 0;
            return true;
        }
        break;
    default: break;
    }
    return platform::TListBox::KeyDown(key, shift);
}

void TBookmarkPanel::KeyPress(char& key) {
    // The cast makes characters above 127 count as printable where char is signed. Zeroing the key
    // marks it as handled.
    if (uint8_t(key) > 32) {
        TypeAhead(key);
        key = 0;
        return;
    }
    platform::TListBox::KeyPress(key);
}

namespace {
// A plain pointer that owns nothing; it is null until SetBookmarkPanel is called, so users of
// BookmarkPanel have to test it.
TBookmarkPanel* g_panel = nullptr;
}

TBookmarkPanel* BookmarkPanel() { return g_panel; }
void SetBookmarkPanel(TBookmarkPanel* panel) { g_panel = panel; }
