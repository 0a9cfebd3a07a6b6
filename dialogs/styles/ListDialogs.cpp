/*
 * Connects the list dialogs and the list gallery to the commands and to the style dialog.
 * InstallListDialogs registers the functions here as hooks, and the other modules reach them
 * through those. The dialog paths work on copies of lists, and the document changes only through
 * commands or an added list once the user has confirmed. The gallery functions take a kind and
 * mostly a position within that kind, which has to be translated to an index in the whole gallery.
 */
#include "dialogs/styles/ListDialogs.h"

#include "commands/CommandDialogServices.h"
#include "commands/CommandManager.h"
#include "dialogs/ListPreview.h"
#include "dialogs/styles/ListForm.h"
#include "dialogs/styles/ListGallery.h"
#include "document/Document.h"
#include "document/Styles.h"
#include "editing/EditOperations.h"
#include "editing/ListCommands.h"
#include "editing/OperationEntry.h"
#include "foundation/base/Seams.h"
#include "foundation/settings/OptionsHolder.h"
#include "language/AutocorrectEngine.h"

#include <algorithm>

namespace {

// The style dialog's request: the style's list among the copies of the
// document's lists, tied to other styles' lists when it shares one.
bool EditListOfStyle(TDoc& doc, TListDialogRequest& request) {
    if (!doc.Styles || !doc.Styles->ValidIndex(request.StyleIndex))
        return false;
    const TStyle& style = (*doc.Styles)[request.StyleIndex];
    // List handles count from 1, positions in request.Lists from 0: handle 1 is Lists[0], while 0
    // or a handle past the end gives null. The request keeps ownership of the lists.
    auto listAt = [&request](int32_t handle) -> TAutoList* {
        const int32_t p = handle - 1;
        return p >= 0 && p < int32_t(request.Lists.size()) ? request.Lists[size_t(p)].get() : nullptr;
    };
    TListDialogChoice choice;
    TAutoList* own = style.HasList() ? listAt(style.ParFormat[kParList]) : nullptr;
    choice.List = own;
    choice.Level = request.Level;
    choice.StyleList = own;
    choice.StyleName = style.DisplayName;
    TGenerateListPreviewOptions options;
    options.Style = &style;
    options.StyleIndex = request.StyleIndex;
    for (int32_t i = 0; i < doc.Styles->Count(); ++i) {
        const TStyle& other = (*doc.Styles)[i];
        if (i == request.StyleIndex || !other.HasList())
            continue;
        TAutoList* list = listAt(other.ParFormat[kParList]);
        // Styles that share a list add it once to StyleControlled, but each gets an entry of its
        // own in OtherStyles, with a null list if its handle leads nowhere. A negative level
        // counts as 0.
        if (list && std::find(choice.StyleControlled.begin(), choice.StyleControlled.end(), list) ==
                        choice.StyleControlled.end())
            choice.StyleControlled.push_back(list);
        choice.OtherStyles.push_back({other.DisplayName, list, std::max(0, other.ParFormat[kParListLevel])});
    }
    if (!ShowListDialog(choice, doc, request.Caption, &options, kListDlgLowerHalf | kListDlgNoListCell))
        return false;
    request.ChosenLevel = choice.Level;
    // Stays -1 when the dialog is confirmed without a list.
    request.ChosenList = -1;
    if (choice.Associated) {
        // The dialog returned one of the request's own lists, so it is found by address, not by
        // content.
        for (size_t i = 0; i < request.Lists.size(); ++i)
            if (request.Lists[i].get() == choice.Associated)
                request.ChosenList = int32_t(i);
    } else if (choice.Chosen) {
        // A new list joins the request's copies and is named by its position there: with four
        // lists present it becomes number 4, counted from 0.
        request.Lists.push_back(std::move(choice.Chosen));
        request.ChosenList = int32_t(request.Lists.size()) - 1;
    }
    return true;
}

int32_t KindCount(int32_t kind) { return int32_t(ListGallery().KindIndexes(kind).size()); }

void DrawGalleryEntry(int32_t kind, int32_t entry, platform::TDeviceContext& dc, const platform::TRect& rect) {
    TListGallery& gallery = ListGallery();
    const std::vector<int32_t> indexes = gallery.KindIndexes(kind);
    // A position outside the kind is drawn as a null list instead of reading past the indexes.
    const TAutoList* list =
        entry >= 0 && entry < int32_t(indexes.size()) ? &gallery.Entry(indexes[size_t(entry)]) : nullptr;
    DrawListPreview(list, 0, gallery.Document(), nullptr, nullptr, 0, kFitPreviewRows, rect, dc);
}

int32_t SwapChoice(int32_t kind, int32_t entry) {
    // A reference, so the assignment below writes the option itself. Kinds other than 0 and 1 use
    // the outline slot.
    int32_t& slot = kind == 0 ? Options().Internal.DefBulList
                    : kind == 1 ? Options().Internal.DefNumList
                                : Options().Internal.DefOutlList;
    const int32_t before = slot;
    slot = entry;
    // The caller can put the old choice back with a second call.
    return before;
}

// Copies of the gallery's lists of a kind, its default entry first.
std::vector<std::unique_ptr<TAutoList>> GalleryCopies(int32_t kind, const TDoc*& owner) {
    TListGallery& gallery = ListGallery();
    owner = &gallery.Document();
    std::vector<std::unique_ptr<TAutoList>> copies;
    // A negative entry means no preference, and the lists keep the gallery's order. With indexes
    // 4, 5, 6 and 5 preferred, the copies come as 5, 4, 6.
    const int32_t preferred = gallery.DefaultEntry(kind);
    if (preferred >= 0)
        copies.push_back(CopyListLevels(gallery.Entry(preferred)));
    for (int32_t index : gallery.KindIndexes(kind))
        if (index != preferred)
            copies.push_back(CopyListLevels(gallery.Entry(index)));
    return copies;
}

const TAutoList* GalleryChoice(int32_t kind, TDoc*& owner) {
    // Has to come first, as the gallery is read right after it. The result points at the gallery's
    // own entry, not at a copy, and stays the gallery's.
    LoadListGallery(false);
    TListGallery& gallery = ListGallery();
    owner = &gallery.Document();
    // "no list" chosen in a drop-down stands as a negative choice.
    const int32_t index = gallery.DefaultIndex(kind) < 0 ? -1 : gallery.DefaultEntry(kind);
    return index < 0 ? nullptr : &gallery.Entry(index);
}

// The first-line and left indents that the selected paragraphs of the list
// share, per level; slots where they differ stay undefined.
void SelectionLevelIndents(TDoc& doc, TAutoListHandle handle, const TAutoList& list, std::array<TParFormat, 9>& pars) {
    for (TParFormat& f : pars)
        ResetParFormat(f);
    std::array<bool, 9> seen{};
    for (const int32_t p : SelectedListParagraphs(doc)) {
        const TParFormat& format = doc.Par(p).Format;
        if (format[kParList] != handle)
            continue;
        // A single-level list keeps everything in slot 0, whatever level its paragraphs carry;
        // otherwise the level is forced into the valid range before it serves as an index.
        const int32_t level = list.IsSingleLevel() ? 0 : std::clamp(format[kParListLevel], 0, kListLevelCount - 1);
        for (int slot : {kParFirstIndent, kParLeftIndent}) {
            int32_t& shared = pars[size_t(level)][slot];
            // The first paragraph of a level sets the value and later ones can only confirm or
            // undo it. Left indents of 360, 360, 720 end undefined, and a further 360 cannot bring
            // the value back.
            if (!seen[size_t(level)])
                shared = format[slot];
            else if (shared != format[slot])
                shared = kUndefinedAttr;
        }
        // Set after both slots are done; set earlier, it would make the second indent of the first
        // paragraph compare with the reset value.
        seen[size_t(level)] = true;
    }
}

// The paragraphs that the bullet commands work on: those of the first
// selected list item's list.
const TParFormat* FirstSelectedListItem(TDoc& doc) {
    const std::vector<int32_t> items = SelectedListParagraphs(doc);
    return items.empty() ? nullptr : &doc.Par(items.front()).Format;
}

} // namespace

// Returns a copy of the list with its indents replaced by those the paragraphs really have; the
// list itself is not touched. The paragraphs come from the selection or, through
// GetListLevelFormats, from the list as a whole. An indent on which they differ is undefined and
// leaves the copy with the list's own value.
std::unique_ptr<TAutoList> ListWithSharedIndents(TDoc& doc, TAutoListHandle handle, const TAutoList& list,
                                                 bool selectedOnly) {
    std::unique_ptr<TAutoList> shown = CopyListLevels(list);
    std::array<TParFormat, 9> pars;
    std::array<TCharFormat, 9> chars;
    if (selectedOnly)
        SelectionLevelIndents(doc, handle, list, pars);
    else
        GetListLevelFormats(doc, handle, pars, chars);
    for (int32_t i = 0; i < shown->LevelCount(); ++i)
        for (int slot : {kParFirstIndent, kParLeftIndent})
            if (pars[size_t(i)][slot] != kUndefinedAttr)
                shown->Levels[size_t(i)].LevelParFormat[slot] = pars[size_t(i)][slot];
    return shown;
}

// Changes the bullet of one level, that of the first selected list item. The choice is made on a
// copy, so leaving the chooser without a result changes nothing in the document.
void ChooseListBullet(TDoc& doc, bool picture) {
    const TParFormat* item = FirstSelectedListItem(doc);
    if (!item || !ListFormatEditable(doc))
        return;
    const TAutoListHandle handle = (*item)[kParList];
    const TAutoList* list = doc.Lists.Get(handle);
    if (!list)
        return;
    const int32_t level = list->IsSingleLevel() ? 0 : std::clamp((*item)[kParListLevel], 0, kListLevelCount - 1);
    std::unique_ptr<TAutoList> copy = CopyListLevels(*list);
    TListLevel& chosen = copy->Levels[size_t(level)];
    if (!(picture ? ChooseLevelBulletPicture(chosen, doc) : ChooseLevelBulletSymbol(chosen)))
        return;
    // The whole list selected changes the list; a part of it leaves for a
    // list of its own.
    if (ListInSelection(doc, handle, kUndefinedAttr)) {
        // The command only borrows the copy, which is destroyed when this function returns.
        ExecuteCommand(doc, TFormatAutoListArgs{handle, copy.get()});
        return;
    }
    // The document takes over the copy here, so from now on the list is known by its new handle
    // alone.
    const TAutoListHandle added = doc.Lists.Add(std::move(copy));
    ExecuteCommand(doc, TApplyListArgs{added});
}

// Runs the list dialog for the selection and turns its answer into one command. The dialog starts
// from the current list, from kMixedList when the selection has no single list handle, or from
// null when there is no list.
void RunListDialogCommand(TDoc& doc) {
    const int32_t handle = doc.CurParFormat[kParList];
    TAutoList* list = handle == kUndefinedAttr ? nullptr : doc.Lists.Get(handle);
    const bool mixed = handle == kUndefinedAttr;
    if (!ListFormatEditable(doc))
        return;
    // The levels show the indents that the list's paragraphs share.
    std::unique_ptr<TAutoList> shown;
    // Edit List Format on one item speaks for the whole list.
    if (list)
        shown = ListWithSharedIndents(doc, handle, *list,
                                      doc.HasSelection() && !CommandManager().HasState(kCmdStateOneListPar));
    TListDialogChoice choice;
    // Borrowed from shown, which therefore has to live until the dialog has closed.
    choice.List = shown ? shown.get() : mixed ? kMixedList : nullptr;
    choice.Level = doc.CurParFormat[kParListLevel] == kUndefinedAttr ? 0 : doc.CurParFormat[kParListLevel];
    choice.HasSelection = doc.HasSelection();
    // The test of list comes first, so neither function is asked about a handle without a list.
    choice.StyleUsesList = list && StyleUsesList(doc, handle);
    choice.ListInSelection = list && ListInSelection(doc, handle, kUndefinedAttr);
    TGenerateListPreviewOptions options;
    options.DocumentList = list;
    if (!ShowListDialog(choice, doc, "List", &options, kListDlgLowerHalf | kListDlgNoListCell | kListDlgApplyTo))
        return;
    if (choice.Chosen) {
        // Changes the existing list under its handle, so its paragraphs need no new one. Without a
        // current list this path is closed, whatever ApplyChoice says.
        if (list && choice.ApplyChoice == 1) {
            ExecuteCommand(doc, TFormatAutoListArgs{handle, choice.Chosen.get()});
            return;
        }
        // An equal list that no style uses is taken again, so that repeating a choice does not add
        // another copy. The search has to precede Add, which moves the chosen list away.
        TAutoListHandle target = FindEqualUnstyledList(doc, *choice.Chosen);
        if (target == kNoAutoList)
            target = doc.Lists.Add(std::move(choice.Chosen));
        ExecuteCommand(doc, TApplyListArgs{target});
    } else if (!choice.Mixed) {
        // Confirmed with no list chosen: the selection loses its list. If the answer is still
        // mixed, the paragraphs keep what they have.
        ExecuteCommand(doc, TRemoveListFromSelectionArgs{});
    }
}

// Has to run before a command or dialog calls one of these hooks.
void InstallListDialogs() {
    SetListDialog(EditListOfStyle);
    SetAutoListGallerySource(GalleryCopies);
    TCommandDialogServices& s = CommandDialogServices();
    s.ListDialogCommand = RunListDialogCommand;
    s.ChooseListBullet = ChooseListBullet;
    s.ListGalleryCount = KindCount;
    s.DrawListGalleryEntry = DrawGalleryEntry;
    s.SwapListGalleryChoice = SwapChoice;
    s.ListGalleryChoice = GalleryChoice;
    // These names repeat the hooks set above; keep both in step when one is added or removed.
    RecordSeams({"SetListDialog", "TCommandDialogServices.ListDialogCommand", "TCommandDialogServices.ChooseListBullet", "TCommandDialogServices.ListGalleryCount",
                 "TCommandDialogServices.DrawListGalleryEntry", "TCommandDialogServices.SwapListGalleryChoice",
                 "SetAutoListGallerySource", "TCommandDialogServices.ListGalleryChoice"});
}

// Only the gallery goes; the hooks set by InstallListDialogs stay in place.
void FreeListDialogs() { FreeListGallery(); }
