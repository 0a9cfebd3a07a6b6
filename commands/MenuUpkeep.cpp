// Menu upkeep: command items attached to the manager, their states and
// run-time captions, the generated favourites, recent-documents and window
// lists, and the small services the prompts and context menus call.
#include "commands/CommandIds.h"
#include "commands/CommandManager.h"
#include "commands/CommandShellServices.h"
#include "commands/HotKeys.h"
#include "commands/MenuCustomize.h"
#include "commands/ValueCommands.h"
#include "document/AutoLists.h"
#include "document/Document.h"
#include "document/Fields.h"
#include "document/Paragraph.h"
#include "document/Sections.h"
#include "editing/Bookmarks.h"
#include "editing/EditOperations.h"
#include "editing/OperationEntry.h"
#include "editing/Operations.h"
#include "editing/ShellHooks.h"
#include "files/SaveCommands.h"
#include "foundation/settings/FileList.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/sound/Sounds.h"
#include "foundation/system/Files.h"
#include "foundation/system/ProgramLocation.h"
#include "foundation/system/WebLinks.h"
#include "foundation/text/CharTables.h"
#include "foundation/text/Languages.h"
#include "foundation/text/TextUtils.h"
#include "foundation/ui/Menus.h"
#include "foundation/ui/MessageBoxes.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <strings.h>

namespace {

// Tag of a favourites submenu. IsFolderItem tells folders from links by this tag alone, since
// links carry zero or a negative tag.
constexpr int32_t kFavoritesFolderTag = 1000001000;
constexpr int32_t kOpenedDocumentSound = 2020;
constexpr int32_t kRemoveObsoleteRecent = 340;
constexpr int32_t kRemoveAllRecent = 343;
constexpr int32_t kOtherWindows = 90100;
// The nine tags from 90105 to 90113 stand for the nine windows a generated window list can show,
// so this range and the limit of nine in RebuildWindowMenu must change together.
constexpr int32_t kFirstWindowEntry = 90105;
constexpr int32_t kLastWindowEntry = 90113;
constexpr int32_t kMenuPathWidth = 300;
// Compared with std::string::size, so the limit counts bytes, not characters.
constexpr size_t kMaxClipName = 128;
// The text code of an embedded object's character.
constexpr uint8_t kObjectTextCode = 10;
// The document format the registry detects on opening.
constexpr int32_t kDetectFormat = 7;

// Children before their parent, the last child first.
template <class Visit>
void ForEachItem(TMenuItem& parent, Visit& visit) {
    // Counting down keeps the indexes still to come valid when the visitor removes the item it was
    // given.
    for (int i = parent.Count() - 1; i >= 0; --i) {
        // A visit may take away more than one item, which can leave i beyond the end. Such indexes
        // are passed over until i is in range again.
        if (i >= parent.Count())
            continue;
        TMenuItem& child = parent.Item(i);
        ForEachItem(child, visit);
        visit(child);
    }
}

std::string FormatNumber(const char* format, int32_t n) {
    // snprintf keeps one byte for the terminator, so the result is cut after 159 characters.
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, format, n);
    return buffer;
}

bool InList(int32_t tag, std::initializer_list<int32_t> tags) {
    return std::find(tags.begin(), tags.end(), tag) != tags.end();
}

bool InRange(int32_t tag, int32_t from, int32_t to) { return tag >= from && tag <= to; }

std::unique_ptr<TMenuItem> NewItem(const std::string& caption, int32_t tag) {
    return std::make_unique<TMenuItem>(caption, tag);
}

// File and folder names are UTF-8, not text of the user's code page.
std::unique_ptr<TMenuItem> FileNameItem(const std::string& caption, int32_t tag) {
    auto item = NewItem(caption, tag);
    // The wide caption is made from the same UTF-8 text, so a caller that changes Caption later
    // has to renew WideCaption as well.
    item->WideCaption = Utf8ToWide(caption);
    return item;
}

// Used for end markers: the item is never seen, but its tag lets FreeGeneratedList find where a
// generated list stops.
std::unique_ptr<TMenuItem> HiddenItem(int32_t tag) {
    auto item = NewItem("", tag);
    item->Visible = false;
    return item;
}

// Frees the items after the start marker up to and including the end marker;
// a menu fresh from its data has no list yet, and no end marker.
void FreeGeneratedList(TMenuItem& parent, int start, int32_t endTag) {
    // The search begins after the start marker, which itself stays in the menu as the anchor for
    // the next list.
    int end = start + 1;
    while (end < parent.Count() && parent.Item(end).Tag != endTag)
        ++end;
    if (end >= parent.Count())
        return;
    // Deleting from the end marker back to start + 1 leaves the positions of the remaining items
    // unchanged while the loop runs. With start 3 and the end marker at 7, items 7, 6, 5 and 4 go.
    for (int i = end; i > start; --i)
        parent.Delete(i);
}

// Every item tagged `startTag` at every depth: its old list freed, a new one
// inserted by `fill`, the separators around it tidied.
template <class Fill>
void RebuildLists(TMenuItem& parent, int32_t startTag, int32_t endTag, Fill& fill) {
    for (int i = 0; i < parent.Count(); ++i) {
        TMenuItem& child = parent.Item(i);
        // The test is made on the children because the list is inserted beside its marker, in the
        // same parent, and not below it.
        if (child.Tag == startTag) {
            FreeGeneratedList(parent, i, endTag);
            // Counted after the old list is gone and before the new one is in. The count can
            // therefore be lower afterwards only if separators were removed and fill did not make
            // up for them.
            const int before = parent.Count();
            fill(parent, i + 1);
            RemoveSurplusSeparators(parent);
            // The marker may have moved up when a separator before it went.
            i = std::max(0, i - std::max(0, before - parent.Count()));
            // Finds the marker again from the corrected index. The loop's own increment then steps
            // past it, so the same marker is not filled twice.
            while (i < parent.Count() && parent.Item(i).Tag != startTag)
                ++i;
            continue;
        }
        RebuildLists(child, startTag, endTag, fill);
    }
}

std::string ShortenedForMenu(const std::string& path, TPathDisplay display) {
    // The path is shortened before it is escaped, so characters added by the escaping do not count
    // towards the width limit.
    const TTextWidth measure = [](const std::string& text) { return CommandShellServices().MenuTextWidth(text); };
    return EscapeMenuCaption(ShortenPathToWidth(path, measure, kMenuPathWidth, display));
}

void OpenThroughRegistry(const std::string& path) {
    // The sound is played only when the shell reports that the document was opened.
    if (CommandShellServices().OpenDocument(path, kDetectFormat, 0))
        PlayEvent(kOpenedDocumentSound);
}

// --- Favourites ------------------------------------------------------------------------

std::string RelativeToFavorites(const std::string& entry) {
    const std::string folder = FavoritesFolder();
    // An entry below the favourites folder keeps its subfolders. Any other entry is cut to its
    // bare file name and so lands on the top level of the menu.
    if (entry.compare(0, folder.size(), folder) == 0)
        return entry.substr(folder.size());
    return std::filesystem::path(entry).filename().string();
}

bool IsFolderItem(const TMenuItem& item) { return item.Tag == kFavoritesFolderTag; }

// Subfolders before links, each group by caption ignoring case; neighbours
// are exchanged until the level is in order.
void SortFavoritesLevel(TMenuItem& level) {
    // A strict order: two items with equal captions are not "before" each other in either
    // direction. The exchange loop needs this to come to an end, and it keeps equal items in their
    // first order.
    auto before = [](const TMenuItem& a, const TMenuItem& b) {
        if (IsFolderItem(a) != IsFolderItem(b))
            return IsFolderItem(a);
        return strcasecmp(a.Caption.c_str(), b.Caption.c_str()) < 0;
    };
    // Passes are repeated until one makes no exchange. For the links c, a, b the first pass gives
    // a, b, c and the second finds nothing to do.
    for (bool swapped = true; swapped;) {
        swapped = false;
        for (int i = 0; i + 1 < level.Count(); ++i) {
            if (!before(level.Item(i + 1), level.Item(i)))
                continue;
            // Extract hands over ownership, so the item is moved together with its whole submenu
            // and is neither copied nor freed.
            std::unique_ptr<TMenuItem> moved = level.Extract(i + 1);
            level.Insert(i, std::move(moved));
            swapped = true;
        }
    }
    // Folders are sorted inside only after this level has settled. Each call orders a single level
    // and recurses into its folder items.
    for (int i = 0; i < level.Count(); ++i)
        if (IsFolderItem(level.Item(i)))
            SortFavoritesLevel(level.Item(i));
}

// --- Caption rows ------------------------------------------------------------------------

// The document's bookmarks in name order, as the bookmark panel lists them.
std::vector<std::string> BookmarkNames(TDoc& doc) {
    doc.RebuildMarksIndex();
    std::vector<std::string> names;
    // Handles start at 1, and Get may return null for a handle, so each field is tested before
    // use. A bookmark field holds its name in Instruction.
    for (TObjectHandle h = 1; h < doc.Fields.End(); ++h)
        if (const TField* field = doc.Fields.Get(h); field && field->Kind == kFieldBookmark)
            names.push_back(field->Instruction);
    // Names that differ only in case compare as equal and keep the order of their fields.
    // GoToBookmarkByIndex relies on getting the same order as the list its index was taken from.
    std::stable_sort(names.begin(), names.end(),
                     [](const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) < 0; });
    return names;
}

// The caller passes the enabled state worked out for the item. When it is false the caption is a
// fixed text, without an operation name or a hot key.
std::string UndoCaption(TDoc* doc, bool redo, bool enabled) {
    if (!enabled || !doc)
        return redo ? "No operation to redo" : "No operation to undo";
    const auto& list = UndoList(*doc);
    // UndoPos is the entry that would be undone next, and the one after it would be redone. With
    // UndoPos 2 in a list of four, undo names entry 2 and redo entry 3; with UndoPos -1, redo
    // names entry 0.
    const int32_t index = redo ? doc->UndoPos + 1 : doc->UndoPos;
    std::string name;
    // Both the list index and the entry's NameIndex are checked. If either is out of range the
    // name stays empty and the caption is just the verb.
    if (index >= 0 && index < int32_t(list.size()) && list[size_t(index)]->NameIndex < OperationNames.size())
        name = std::string(OperationNames[list[size_t(index)]->NameIndex]);
    std::string caption = (redo ? "&Redo " : "&Undo ") + EscapeMenuCaption(name);
    if (Options().Internal.ShowHotKeys)
        caption = HotKeyManager().CaptionWithHotKey(redo ? 3860 : 3840, caption);
    return caption;
}

// "&Footnote", "&Endnotes (3)" or "&Footnotes && Endnotes (4)".
std::string NoteCaption(int32_t foot, int32_t end, const char* what) {
    // Callers make sure that the total is above zero; with both counts zero the text would be
    // "&Endnotes (0)". For two footnote references and no endnotes, with " Reference" as what, the
    // result is "&Footnote References (2)".
    const int32_t total = foot + end;
    const std::string kind = foot && end ? "" : foot ? "Footnote" : "Endnote";
    if (foot && end)
        return FormatNumber((std::string("&Footnote") + what + "s && Endnote" + what + "s (%d)").c_str(), total);
    if (total == 1)
        return "&" + kind + what;
    return FormatNumber(("&" + kind + what + "s (%d)").c_str(), total);
}

int32_t SelectedObjectCount(const TDoc& doc) {
    // A directly selected object counts as one, and the fragments of the selection are then not
    // looked at.
    if (doc.IsObjectSelected())
        return 1;
    int32_t count = 0;
    for (int32_t i = 0; i < doc.Selection.Count(); ++i) {
        const TFragment f = doc.Selection.Item(i);
        // Only the first and last paragraphs of a fragment are limited by its offsets. A fragment
        // from paragraph 2, offset 5, to paragraph 4, offset 3, covers paragraph 2 from offset 5,
        // all of paragraph 3 and offsets 0 to 2 of paragraph 4. The bounds also keep stale
        // positions inside the document and the text.
        for (int32_t p = std::max(0, f.Start.Par); p <= f.End.Par && p < doc.ParCount(); ++p) {
            const TMemory& text = doc.Par(p).PlainText();
            const int32_t from = p == f.Start.Par ? f.Start.Offset : 0;
            const int32_t to = p == f.End.Par ? f.End.Offset : text.Size();
            for (int32_t k = std::max(0, from); k < to && k < text.Size(); ++k)
                if (text.Data()[k] == kObjectTextCode)
                    ++count;
        }
    }
    return count;
}

bool IsUpdatableFieldKind(int32_t kind) {
    // These are the kinds of IsDialogFieldKind without 38, 39 and 40, so for those three command
    // 4930 can be visible while 4900 is hidden.
    return InList(kind, {10, 26, 27, 28, 29, 31, 32, 33, 37, 65, 66, 69, 72}) || InRange(kind, 15, 23);
}

// The field kinds the field dialog lists.
bool IsDialogFieldKind(int32_t kind) {
    return InList(kind, {10, 15, 16, 17, 18, 19, 20, 21, 22, 23, 26, 27, 28, 29, 31, 32, 33, 37, 38, 39, 40,
                         65, 66, 69, 72});
}

std::string FieldsCaption(const TContextMarks& marks) {
    // Takes the first field without a test, so the caller must make sure that Fields is not empty.
    const TContextMarks::TFieldMark& first = marks.Fields.front();
    std::string name = first.Name;
    if (!first.Detail.empty())
        name += " - \"" + first.Detail + "\"";
    // Name and detail are escaped together, before the caption's own access key is added, so an
    // ampersand in a field's text does not become a second one.
    name = EscapeMenuCaption(name);
    if (marks.Fields.size() == 1)
        return "&Field (" + name + ")";
    return FormatNumber(("&Fields (" + name + ") (%d)").c_str(), int32_t(marks.Fields.size()));
}

// Lives for one pass of UpdateMenu. All items of the menu share it, so the marks are gathered at
// most once however many items ask for them.
struct TUpdateContext {
    TCommandManager& Manager;
    bool Popup;
    TDoc* Doc;
    // Gathered on first need: the marks under the pointer.
    bool MarksRead = false;
    TContextMarks Marks{};

    // MarksRead is set even when there is no document. The marks then stay at their empty initial
    // values, and callers can read them without testing for a document.
    const TContextMarks& ContextMarks() {
        if (!MarksRead && Doc)
            CommandShellServices().ContextMarks(*Doc, Marks);
        MarksRead = true;
        return Marks;
    }
};

bool SomeRecentPicture() {
    const TFileList* list = CommandShellServices().RecentList(TRecentList::InsertedPictures);
    return list && !list->Items.empty();
}

// Every item first gets its Enabled state; after that the first matching group or case decides and
// returns. The ranges below the switch are reached only by tags without a case, so a new case
// inside one of those ranges would switch its rule off for that tag.
void UpdateItem(TUpdateContext& c, TMenuItem& item) {
    const int32_t tag = item.Tag;
    TCommandManager& m = c.Manager;
    // Negative tags belong to generated entries, not to commands, and are enabled without asking
    // the manager.
    item.Enabled = tag < 0 || m.IsCommandEnabled(tag);
    if (tag == kEmptyPlaceholderCommand) {
        item.Enabled = false;
        return;
    }
    if (InList(tag, {290, 825, 828, 875, 3485, 3486, 4534, 4535, 6130, 6131, 6250, 6270, 6280, 6400, 6500, 7000,
                     7200, 7300, 7340}) ||
        InRange(tag, 700, 706) || InRange(tag, 6040, 6042) || InRange(tag, 6120, 6125) ||
        InRange(tag, 6170, 6190) || InRange(tag, 6520, 6528) || InRange(tag, 6560, 6564) ||
        InRange(tag, 9320, 9322)) {
        // For these commands the check mark is simply the state reported by the manager, in menus
        // of every kind.
        item.Checked = m.IsCommandChecked(tag);
        return;
    }
    if (InList(tag, {6000, 6020, 6060, 6065, 6080, 6081, 6100, 6140, 8100, 8101, 8110})) {
        // The same check mark, but left off in context menus.
        item.Checked = !c.Popup && m.IsCommandChecked(tag);
        return;
    }
    TDoc* doc = c.Doc;
    switch (tag) {
    case kCmdToggleInsert: item.Checked = !EditingShellHooks().OverwriteMode(); return;
    case 349: case 350: case 150315: case 150320: item.Visible = SomeRecentPicture(); return;
    case kCmdInstallTo: item.Caption = IsPortable() ? "Install to PC..." : "Install to Removable Drive..."; return;
    // The start and end markers of the generated lists are kept in the menu for their tags alone
    // and are hidden on each update.
    case kCmdFavoritesList: case kCmdFavoritesListEntry: case kCmdRecentList: case kCmdRecentListEntry:
    case kCmdWindowList: case kCmdWindowListEntry: item.Visible = false; return;
    // Depends on item.Enabled having been set above, because a disabled command gets the "No
    // operation" text.
    case 3840: case 3860: item.Caption = UndoCaption(doc, tag == 3860, item.Enabled); return;
    case 4510: case 4511:
        item.Visible = doc && !BookmarkNames(*doc).empty();
        return;
    case 4900: {
        const TContextMarks& marks = c.ContextMarks();
        item.Visible = !marks.Fields.empty() && IsUpdatableFieldKind(marks.Fields.front().Kind);
        return;
    }
    case 4930: {
        const TContextMarks& marks = c.ContextMarks();
        item.Visible = !marks.Fields.empty() && IsDialogFieldKind(marks.Fields.front().Kind);
        return;
    }
    case 5055: case 5056: {
        const TContextMarks& marks = c.ContextMarks();
        // Shown only when exactly one reference is found and it is of the item's own kind. One
        // footnote reference next to one endnote reference hides both items.
        const int32_t refs = marks.FootnoteReferences + marks.EndnoteReferences;
        item.Visible = refs == 1 && (tag == 5055 ? marks.FootnoteReferences : marks.EndnoteReferences) == 1;
        return;
    }
    case 5057: case 5058: case 5059: {
        const TContextMarks& marks = c.ContextMarks();
        int32_t foot = marks.Footnotes, end = marks.Endnotes;
        // Notes take precedence; references are counted only when there are no notes at all, so
        // the two are never added together.
        if (foot + end == 0) {
            foot = marks.FootnoteReferences;
            end = marks.EndnoteReferences;
        }
        const int32_t total = foot + end;
        // The three items exclude one another: 5057 shows when there are only endnotes, 5058 when
        // there are only footnotes, 5059 when there are both. With no footnotes and three
        // endnotes, 5057 shows as "&Convert to Footnotes" and the other two are hidden.
        if (tag == 5057) {
            item.Visible = total > 0 && foot == 0;
            item.Caption = total == 1 ? "&Convert to Footnote" : "&Convert to Footnotes";
        } else if (tag == 5058) {
            item.Visible = total > 0 && end == 0;
            item.Caption = total == 1 ? "Co&nvert to Endnote" : "Co&nvert to Endnotes";
        } else {
            item.Visible = foot > 0 && end > 0;
        }
        return;
    }
    case 5060: case 5061: {
        const TContextMarks& marks = c.ContextMarks();
        item.Visible = marks.Footnotes + marks.Endnotes == 1 && (tag == 5060 ? marks.Footnotes : marks.Endnotes) == 1;
        return;
    }
    case 5200: item.Default = true; return;
    case 6220: case 150325: item.Visible = !m.HasState(kCmdStateHideCustomizeItem); return;
    case 9361:
        // Hidden instead of greyed when it does not apply. The stored list level counts from zero,
        // so level 0 is shown as 1.
        item.Visible = item.Enabled;
        if (item.Enabled && doc)
            item.Caption = FormatNumber("Select List Le&vel %d", doc->CurParFormat[kParListLevel] + 1);
        return;
    case 15000: item.Default = c.Popup && item.Enabled && doc && doc->IsObjectSelected(); return;
    case 150205: item.Visible = m.IsCommandEnabled(15050); return;
    case 90400: {
        TDoc* first = nullptr;
        TDoc* second = nullptr;
        bool synchronous = false;
        const std::vector<TDoc*> docs = CommandShellServices().Documents();
        // An active side-by-side view comes first, as the command then ends it. Otherwise the
        // other document is named only when exactly two are open, since with more the partner is
        // not yet known.
        if (CommandShellServices().SideBySide(first, second, synchronous)) {
            item.Caption = "Close Side by Side";
        } else if (docs.size() == 2) {
            TDoc* other = docs[0] == doc ? docs[1] : docs[0];
            const std::string name = std::filesystem::path(other->FileName).filename().string();
            item.Caption = "View Side by Side With \"" + EscapeMenuCaption(name) + "\"";
        } else {
            item.Caption = "View Side by Side With ...";
        }
        // The caption has just been written anew and lost the hot key that AttachMenu added, so it
        // is appended again here.
        if (Options().Internal.ShowHotKeys)
            item.Caption = HotKeyManager().CaptionWithHotKey(tag, item.Caption);
        return;
    }
    case 150200:
        if (doc) {
            const int32_t objects = SelectedObjectCount(*doc);
            // One object gives "Pic&ture"; any other count, zero included, is written out, as in
            // "Pic&tures (3)".
            item.Caption = objects == 1 ? "Pic&ture" : FormatNumber("Pic&tures (%d)", objects);
        }
        return;
    case 150210:
        if (doc)
            if (const TAutoList* list = doc->Lists.Get(doc->CurParFormat[kParList])) {
                static const char* const kListCaptions[] = {"Simple Bulleted &List", "Simple Numbered &List",
                                                            "Outline &List"};
                // Only kinds 0 to 2 have a text in the table. For other kinds, or without a list
                // at the caret, the caption stays as it was.
                const int32_t kind = list->Kind();
                if (kind >= 0 && kind <= 2)
                    item.Caption = kListCaptions[kind];
            }
        return;
    case 150215: item.Visible = m.IsCommandEnabled(kCmdPromoteListItem) || m.IsCommandEnabled(kCmdDemoteListItem); return;
    case 150220: {
        const TContextMarks& marks = c.ContextMarks();
        // Without fields the old caption is kept, and this test also meets the condition
        // FieldsCaption sets for its argument.
        if (!marks.Fields.empty())
            item.Caption = FieldsCaption(marks);
        return;
    }
    case 150222: {
        const int32_t links = c.ContextMarks().Hyperlinks;
        item.Caption = links == 1 ? "&Hyperlink" : FormatNumber("&Hyperlinks (%d)", links);
        return;
    }
    case 150224: {
        const TContextMarks& marks = c.ContextMarks();
        if (marks.FootnoteReferences + marks.EndnoteReferences > 0)
            item.Caption = NoteCaption(marks.FootnoteReferences, marks.EndnoteReferences, " Reference");
        return;
    }
    case 150225: {
        const TContextMarks& marks = c.ContextMarks();
        if (marks.Footnotes + marks.Endnotes > 0)
            item.Caption = NoteCaption(marks.Footnotes, marks.Endnotes, "");
        return;
    }
    case 150310: case 150311: item.Visible = m.IsCommandEnabled(15650); return;
    case 880: case 150330: item.Visible = m.IsCommandEnabled(880); return;
    default: break;
    }
    if (InRange(tag, 1000, 1099)) {
        // Tags in this range are 1000 plus a document format number, so format 3 belongs to tag
        // 1003. The default mark is given in context menus only.
        item.Default = c.Popup && tag - 1000 == DefaultDocumentFormat();
        return;
    }
    if (InRange(tag, 15050, 15057)) {
        item.Visible = item.Enabled;
        return;
    }
    if (InRange(tag, 15650, 15653)) {
        // The tests for sections and paragraphs must come first, because std::clamp needs an upper
        // bound that is not below zero. A caret at paragraph 12 of a document with 10 is taken as
        // paragraph 9. The tag is 15650 plus the section's break kind, so at most one of the four
        // items is checked.
        item.Checked = item.Enabled && doc && doc->SectionCount() > 0 && doc->ParCount() > 0 &&
                       doc->SectionOfParagraph(std::clamp(doc->Caret.Par, 0, doc->ParCount() - 1)).Format.BreakKind ==
                           tag - 15650;
        return;
    }
}

} // namespace

// --- Attaching, clicking, updating ---------------------------------------------------

void TCommandManager::AttachMenu(TMenu& menu) {
    const bool showKeys = Options().Internal.ShowHotKeys;
    auto attach = [showKeys](TMenuItem& item) {
        // Tag 0 stands for items without a command, such as separators, which get neither a
        // handler nor a hot key.
        if (item.Tag == 0)
            return;
        // A handler already present is kept. Entries of the favourites and recent lists have one
        // that opens their own path, and their tags are not commands that could be executed.
        if (!item.OnClick)
            item.OnClick = [](TMenuItem& clicked) { CommandManager().MenuItemClick(clicked); };
        // Everything from the tab on is an earlier hot key text. Cutting it first lets a menu be
        // attached again without doubled keys, and removes the keys when the option is now off.
        const size_t tab = item.Caption.find('\t');
        if (tab != std::string::npos)
            item.Caption.erase(tab);
        if (showKeys && !InRange(item.Tag, kFirstWindowEntry, kLastWindowEntry))
            item.Caption = HotKeyManager().CaptionWithHotKey(item.Tag, item.Caption);
    };
    ForEachItem(menu.Items(), attach);
}

void TCommandManager::MenuItemClick(TMenuItem& item) {
    const bool popup = item.Menu() && item.Menu()->Kind() == TMenu::TKind::Popup;
    // The earlier value is kept so that a click handled inside another one does not clear the
    // state for the outer command.
    const bool wasSet = HasState(kCmdStateFromPopup);
    if (popup)
        SetState(kCmdStateFromPopup, true);
    try {
        ExecuteCommand(item.Tag);
    } catch (...) {
        // The state must also be put back when the command throws, or later commands would still
        // count as coming from a context menu.
        SetState(kCmdStateFromPopup, wasSet);
        throw;
    }
    SetState(kCmdStateFromPopup, wasSet);
}

void TCommandManager::UpdateMenu(TMenu& menu) {
    // The active document is read once, so all items of the menu are judged against the same one.
    TUpdateContext context{*this, menu.Kind() == TMenu::TKind::Popup, ActiveDoc()};
    auto update = [&context](TMenuItem& item) {
        if (item.Tag != 0)
            UpdateItem(context, item);
    };
    ForEachItem(menu.Items(), update);
    // A user's menu may give two menus of the bar one access key.
    if (menu.Kind() == TMenu::TKind::Main)
        for (int i = 1; i < menu.Items().Count(); ++i)
            FixAccelerator(menu.Items().Item(i));
}

// --- Generated lists -----------------------------------------------------------------------

void TCommandManager::RebuildFavoritesMenu() {
    // Does nothing until the state flag reports a change, which spares reading the folder each
    // time.
    if (!HasState(kCmdStateFavoritesChanged))
        return;
    FavoriteLinks.clear();
    const std::string folder = FavoritesFolder();
    // If the folder does not exist the list stays empty. The rebuild below still runs, so the
    // entries of the old list are taken out of the menu.
    if (FolderExists(folder))
        ListFilesRecursive(folder, "*.desktop", FavoriteLinks, TEmptyFolders::Include);
    if (TMenu* menu = CommandShellServices().MainMenu()) {
        auto fill = [this](TMenuItem& parent, int position) {
            if (!FavoriteLinks.empty())
                InsertFavorites(parent, position);
        };
        RebuildLists(menu->Items(), kCmdFavoritesList, kCmdFavoritesListEntry, fill);
    }
    SetState(kCmdStateFavoritesChanged, false);
}

void TCommandManager::InsertFavorites(TMenuItem& item, int position) {
    // The tree is built and sorted in a separate item, so sorting cannot touch the other items of
    // the target menu.
    TMenuItem holder;
    for (size_t index = 0; index < FavoriteLinks.size(); ++index) {
        const std::string& entry = FavoriteLinks[index];
        std::vector<std::string> parts = SplitPathComponents(RelativeToFavorites(entry));
        // A trailing slash marks a folder without links. Its last component is a folder name and
        // is kept, while for a link the last one is the file name and is dropped:
        // "Work/Plans/a.desktop" goes into the submenus Work and Plans.
        const bool emptyFolder = !entry.empty() && entry.back() == '/';
        if (!emptyFolder && !parts.empty())
            parts.pop_back();
        TMenuItem* level = &holder;
        for (const std::string& name : parts) {
            if (name.empty())
                continue;
            const std::string caption = EscapeMenuCaption(name);
            TMenuItem* found = nullptr;
            // Links of one folder share one submenu. The comparison uses the escaped caption,
            // because that is what the existing items hold.
            for (int i = level->Count() - 1; i >= 0 && !found; --i)
                if (IsFolderItem(level->Item(i)) && level->Item(i).Caption == caption)
                    found = &level->Item(i);
            level = found ? found : &level->Add(FileNameItem(caption, kFavoritesFolderTag));
        }
        if (emptyFolder) {
            TMenuItem& empty = level->Add(NewItem("(Empty)", kEmptyPlaceholderCommand));
            // UpdateItem keeps items with this tag disabled on later updates too.
            empty.Enabled = false;
            continue;
        }
        std::string target;
        ReadShellLinkTarget(entry, target);
        // The caption shows the file name of the target and not that of the link. The tag is the
        // negated index in FavoriteLinks, so it cannot be taken for a positive command number.
        TMenuItem& link =
            level->Add(FileNameItem(EscapeMenuCaption(std::filesystem::path(target).filename().string()), -int32_t(index)));
        // A favourite opens as a document, never as a program.
        link.OnClick = [target](TMenuItem&) { OpenThroughRegistry(target); };
    }
    SortFavoritesLevel(holder);
    int at = position;
    item.Insert(at++, NewItem("-", 0));
    // Taking the first item each time keeps the sorted order, passes ownership to the menu and
    // empties the holder, which ends the loop.
    while (holder.Count() > 0)
        item.Insert(at++, holder.Extract(0));
    item.Insert(at++, NewItem("-", 0));
    // The end marker has to be last: the next rebuild deletes everything up to it, the separators
    // included.
    item.Insert(at, HiddenItem(kCmdFavoritesListEntry));
}

void TCommandManager::RebuildRecentMenu() {
    // Without a recent list the function returns with the flag still set, so a later call can do
    // the work once there is one.
    if (!HasState(kCmdStateRecentChanged) || !CommandShellServices().RecentList(TRecentList::Documents))
        return;
    if (TMenu* menu = CommandShellServices().MainMenu()) {
        auto fill = [this](TMenuItem& parent, int position) { InsertRecentDocuments(parent, position); };
        RebuildLists(menu->Items(), kCmdRecentList, kCmdRecentListEntry, fill);
    }
    SetState(kCmdStateRecentChanged, false);
}

void TCommandManager::InsertRecentDocuments(TMenuItem& item, int position) {
    const TFileList* recent = CommandShellServices().RecentList(TRecentList::Documents);
    // Nothing is inserted for an empty list, not even an end marker; FreeGeneratedList then finds
    // no list to free next time.
    if (!recent || recent->Items.empty())
        return;
    int at = position;
    item.Insert(at++, NewItem("-", 0));
    const TPathDisplay display = Options().General.FullPaths ? TPathDisplay::FullPath : TPathDisplay::FileName;
    for (size_t i = 0; i < recent->Items.size(); ++i) {
        // The handler below captures this copy of the path, so a click opens the document shown
        // even if the recent list has changed in the meantime.
        const std::string path = recent->Items[i];
        TMenuItem& entry = item.Insert(at++, FileNameItem(ShortenedForMenu(path, display), -int32_t(i)));
        entry.OnClick = [path](TMenuItem&) { OpenThroughRegistry(path); };
    }
    item.Insert(at++, NewItem("-", 0));
    item.Insert(at++, NewItem("Remove Obsolete", kRemoveObsoleteRecent));
    item.Insert(at++, NewItem("Remove All", kRemoveAllRecent));
    item.Insert(at++, NewItem("-", 0));
    item.Insert(at, HiddenItem(kCmdRecentListEntry));
    // Gives the positive tags, such as the two Remove commands, the general command handler. The
    // documents have the tags 0, -1, -2 and so on, and so keep the handler that opens their path.
    for (int i = position; i <= at; ++i)
        if (item.Item(i).Tag > 0)
            item.Item(i).OnClick = [](TMenuItem& clicked) { CommandManager().MenuItemClick(clicked); };
}

void TCommandManager::RebuildWindowMenu() {
    if (!HasState(kCmdStateWindowsChanged))
        return;
    if (TMenu* menu = CommandShellServices().MainMenu()) {
        auto fill = [this](TMenuItem& parent, int position) {
            const std::vector<TDoc*> docs = CommandShellServices().Documents();
            if (docs.empty())
                return;
            TDoc* active = ActiveDoc();
            int at = position;
            parent.Insert(at++, NewItem("-", 0));
            // Nine windows at most, which keeps the access keys to the single digits 1 to 9 and
            // the tags within the window range.
            const size_t shown = std::min<size_t>(9, docs.size());
            bool activeShown = false;
            for (size_t i = 0; i < shown; ++i) {
                // The number is put in front after the title has been escaped, so its ampersand
                // still sets the access key. The second window becomes "&2 " plus its title, with
                // tag 90106.
                const std::string caption = "&" + std::to_string(i + 1) + " " +
                                            ShortenedForMenu(CommandShellServices().WindowCaption(*docs[i]),
                                                             TPathDisplay::FullPath);
                TMenuItem& entry = parent.Insert(at++, FileNameItem(caption, kFirstWindowEntry + int32_t(i)));
                entry.Checked = docs[i] == active;
                activeShown = activeShown || entry.Checked;
                entry.OnClick = [](TMenuItem& clicked) { CommandManager().MenuItemClick(clicked); };
            }
            if (docs.size() > 9) {
                TMenuItem& other = parent.Insert(at++, NewItem("Other...", kOtherWindows));
                // Checked when the active document is not among the nine shown, so that the list
                // still marks where it is.
                other.Checked = !activeShown;
                other.OnClick = [](TMenuItem& clicked) { CommandManager().MenuItemClick(clicked); };
            }
            parent.Insert(at++, NewItem("-", 0));
            parent.Insert(at, HiddenItem(kCmdWindowListEntry));
        };
        RebuildLists(menu->Items(), kCmdWindowList, kCmdWindowListEntry, fill);
    }
    // Cleared only after the rebuild, and also when there is no main menu to fill.
    SetState(kCmdStateWindowsChanged, false);
}

// --- Validators ------------------------------------------------------------------------------

bool ValidateBookmarkName(std::string& text) {
    // Later steps rely on this test: text[0] is read below without another look at the length.
    if (text.empty()) {
        ShowInfo("Please specify a name for the bookmark.");
        return false;
    }
    if (strcasecmp(text.c_str(), kReservedBookmarkName) == 0) {
        ShowInfo("\"" + text + "\" is a reserved bookmark name. Please choose another name.");
        return false;
    }
    // Changes the caller's string, so "My mark" becomes "My_mark". It has to come before the
    // character test, and the change remains even if a later test refuses the name.
    std::replace(text.begin(), text.end(), ' ', '_');
    for (char c : text)
        if (!IsBookmarkNameChar(static_cast<uint8_t>(c))) {
            ShowInfo("Sorry but bookmark names cannot contain the following character:\r\r" + std::string(1, c));
            return false;
        }
    // Digits are accepted further on in the name, so the first place needs a test of its own:
    // "part2" passes here and "2part" does not.
    if (text[0] >= '0' && text[0] <= '9') {
        ShowInfo("Sorry but bookmark names must begin with a letter.");
        return false;
    }
    TDoc* doc = CommandManager().ActiveDoc();
    // Compared in its final form, with underscores, since that is the name that would be stored.
    // Without an active document this test is left out.
    if (doc && BookmarkNameExists(*doc, text)) {
        CommandShellServices().UpdateUI();
        ShowInfo("Bookmark \"" + text + "\" already exists. Please choose another name.");
        return false;
    }
    return true;
}

bool ValidateClipName(std::string& text) {
    if (text.empty()) {
        ShowInfo("Please specify a non-blank clip name.");
        return false;
    }
    if (text.size() > kMaxClipName) {
        ShowInfo("The clip name is too long.");
        return false;
    }
    static const std::string kInvalid = "*/:<>?[\\]{|}\"\x84\x93\x94\xAB\xBB";
    for (char c : text)
        if (kInvalid.find(c) != std::string::npos) {
            ShowInfo("The clip name contains invalid character: \"" + std::string(1, c) + "\"");
            return false;
        }
    const std::filesystem::path current(CommandShellServices().CurrentClipFile());
    // With no current clip file there is no folder to search and no extension to add, so the name
    // is accepted after the character test.
    if (current.empty())
        return true;
    // Clips are compared as whole file names with the current file's extension. With "old.txt"
    // current, the text "New" is looked up as "New.txt".
    const std::string newName = text + current.extension().string();
    std::error_code error;
    // If the folder cannot be opened, the error code keeps the constructor from throwing and the
    // loop has no entries, so the name is accepted.
    for (const auto& entry : std::filesystem::directory_iterator(current.parent_path(), error)) {
        const std::string name = entry.path().filename().string();
        if (strcasecmp(name.c_str(), newName.c_str()) != 0)
            continue;
        // Case is ignored here as well, so changing "notes" to "Notes" counts as the clip's own
        // name. False is returned without a message.
        if (strcasecmp(name.c_str(), current.filename().c_str()) == 0)
            return false; // its own name: nothing to rename
        ShowInfo("A clip with same name (\"" + text +
                 "\") is already present in the current clip folder. Please choose a different name.");
        return false;
    }
    return true;
}

// --- Context-menu entries ------------------------------------------------------------------

void SetSelectionLanguage(TMenuItem& item) {
    TDoc* doc = CommandManager().ActiveDoc();
    if (!doc)
        return;
    // Language items carry the negated language number as their tag, so tag -1033 sets language
    // 1033. Being negative, the tag also keeps the item enabled in UpdateItem.
    const int32_t language = -item.Tag;
    TCharFormat format;
    ResetCharFormat(format);
    format[kCharLanguage] = language;
    // The operation is given a pointer to this local copy and not to the document's own selection.
    // The copy has to live until ExecuteCommand returns.
    TCompoundFragment selection;
    selection.Assign(doc->Selection);
    ExecuteCommand(*doc, TFormatCharactersArgs{&selection, nullptr, &format, 0});
    GetLangManager().AddToHistory(language);
}

void GoToBookmarkByIndex(int32_t index) {
    TDoc* doc = CommandManager().ActiveDoc();
    if (!doc)
        return;
    // The names are gathered afresh, so the index counts from zero in the present name order. It
    // fits the menu only while no bookmark has been added, removed or renamed since; an index out
    // of range is ignored.
    const std::vector<std::string> names = BookmarkNames(*doc);
    if (index >= 0 && index < int32_t(names.size()))
        GoToBookmark(*doc, names[size_t(index)], false);
}
