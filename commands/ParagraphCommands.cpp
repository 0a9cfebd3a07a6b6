/*
 * Runs the paragraph and list commands on the active document. A command number passes from
 * Handles to Execute, which collects the selection's ranges and two formats: one with the present
 * values and one to be filled with changes. Run then either carries the command out itself and
 * returns false, or fills in the changes and returns true, leaving Execute to apply them. With the
 * format brush on, those changes go to the brush's stored format instead of the document. In a
 * format of changes, an undefined slot means that the attribute is left alone.
 */
#include "commands/ParagraphCommands.h"

#include "commands/CommandDialogServices.h"
#include "commands/CommandIds.h"
#include "commands/CommandManager.h"
#include "commands/CommandShellServices.h"
#include "commands/Toolbars.h"
#include "document/AutoLists.h"
#include "document/CharFormats.h"
#include "document/DocObjects.h"
#include "document/DocWindowServices.h"
#include "document/Document.h"
#include "document/ParStream.h"
#include "document/Paragraph.h"
#include "document/Sections.h"
#include "document/Styles.h"
#include "editing/EditOperations.h"
#include "editing/ListCommands.h"
#include "editing/ObjectMemory.h"
#include "editing/OperationEntry.h"
#include "editing/Typing.h"
#include "files/OpenDriver.h"
#include "foundation/sound/Sounds.h"

#include <algorithm>

namespace {

constexpr int32_t kIndentStep = 360;
constexpr int32_t kFirstLineIndent = 720;
constexpr int32_t kSpacingStep = 240;
constexpr int32_t kHelpParagraph = 10000;
constexpr int32_t kHelpParagraphBrush = 10100;
// Sound of the alignment commands: 4000 + the alignment.
constexpr int32_t kEventAlignLeft = 4000;
constexpr int32_t kEventBullets = 4100;
constexpr int32_t kCmdBullets = 9320;
constexpr int32_t kCmdOutlineList = 9322;
constexpr int32_t kCmdStartNewList = 9350;
constexpr int32_t kCmdBulletSymbol = 9530, kCmdBulletPicture = 9531, kCmdCopyBulletPicture = 9532,
                  kCmdEditListFormat = 9534;
constexpr int32_t kCmdResumeList = 9351;

// Flags of the paragraph format dialog.
constexpr uint8_t kParDlgUndefinedAllowed = 1;
constexpr uint8_t kParDlgOutlineFixed = 2;

// The kinds of operation 8 by the commands that step them.
struct TStepRow {
    int32_t Id;
    uint8_t Kind;
    int32_t Amount;
};
// Handles and Run both search this table, so a row is all that such a command needs. Kinds 0 and 1
// come in pairs with opposite amounts: 9100 passes 360 and 9120 passes -360. The other kinds pass
// 0.
constexpr TStepRow kStepRows[] = {
    {9100, 0, kIndentStep}, {9120, 0, -kIndentStep}, {9140, 1, kIndentStep}, {9160, 1, -kIndentStep},
    {9250, 2, 0},           {9251, 3, 0},            {9255, 4, 0},           {9256, 5, 0},
    {kCmdPromoteListItem, 6, 0}, {kCmdDemoteListItem, 7, 0}};

// The slots of the paragraph options 9270-9274.
constexpr int kOptionSlots[] = {kParKeepWithNext, kParKeepIntact, kParPageBreakBefore, kParWidowControl,
                                kParNoSpaceSameStyle};

bool InRange(int32_t id, int32_t from, int32_t to) { return id >= from && id <= to; }

void Repaint(TDoc& doc) {
    if (TDocWindow* window = doc.Window())
        window->Invalidate(nullptr);
}

bool BrushMode() { return TypingServices().MouseToolMode() == kMouseToolFormatBrush; }

// Whether any paragraph of the selection has a heading style: its outline
// level is then the style's.
bool SelectionHasHeadingStyle(TDoc& doc) {
    if (!doc.Styles)
        return false;
    std::unique_ptr<TCompoundFragment> fragments = doc.SelectionFragments();
    for (int32_t i = 0; i < fragments->Count(); ++i) {
        const TFragment f = fragments->Item(i);
        // A fragment's ends may come in either order and may lie past the text, so they are sorted
        // and clamped. With 6 paragraphs, a fragment from 7 back to 3 checks 3 to 5. In an empty
        // document last is -1 and the loop doesn't run.
        const int32_t last = std::min(std::max(f.Start.Par, f.End.Par), doc.ParCount() - 1);
        for (int32_t p = std::max(0, std::min(f.Start.Par, f.End.Par)); p <= last; ++p) {
            const int32_t style = doc.Par(p).Format[kParStyle];
            // The index is tested first because the style table is only read with a valid one.
            if (doc.Styles->ValidIndex(style) && (*doc.Styles)[style].IsHeading())
                return true;
        }
    }
    return false;
}

// A slot that the command switches: mixed becomes on; in the brush's mode an
// off slot stops being carried; else the low bit flips.
int32_t SwitchedSlot(int32_t current, bool brush) {
    // The undefined value has to be caught before the xor, which is meant for 0 and 1 alone.
    // Outside the brush the result alternates 1, 0, 1. In the brush it goes round three states:
    // undefined, 1, 0 and back to undefined.
    if (current == kUndefinedAttr)
        return 1;
    if (brush && current == 0)
        return kUndefinedAttr;
    return current ^ 1;
}

// A list of the document formatted like the given one (start numbers too)
// that no style controls; else a copy of it added to the document.
TAutoListHandle DocumentListLike(TDoc& doc, const TAutoList& list, TDoc* owner, bool withPictures) {
    // Looking for an equal list first keeps repeated presses of a gallery command from adding
    // another copy to the document each time.
    if (const TAutoListHandle equal = FindEqualUnstyledList(doc, list, owner); equal != kNoAutoList)
        return equal;
    return doc.Lists.Add(CopyListIntoDocument(list, withPictures ? owner : nullptr, doc));
}

// Bullets, Numbering and Outline list work as switches: the gallery's list
// of the kind comes on unless the caret's paragraph has a list of that kind
// already, which then goes (a drop-down's choice always applies).
void SwitchGalleryList(TCommandManager& manager, TDoc& doc, int32_t id) {
    // Tested before anything else, so a document whose list format can't be edited gets neither
    // the change nor the sound.
    if (!ListFormatEditable(doc))
        return;
    // The three command numbers are consecutive, so 9320 gives 0 for bullets, 9321 gives 1 for
    // numbering and 9322 gives 2 for an outline list.
    const int32_t kind = id - kCmdBullets;
    TDoc* owner = nullptr;
    const TAutoList* chosen = CommandDialogServices().ListGalleryChoice(kind, owner);
    const TAutoListHandle handle = doc.CurParFormat[kParList];
    const int32_t level = doc.CurParFormat[kParListLevel];
    const TAutoList* current = handle == kUndefinedAttr ? nullptr : doc.Lists.Get(handle);
    // An undefined list or level can't be matched with a kind, so it counts as another kind, and
    // the command then applies a list rather than removing one.
    bool otherKind = !current || level == kUndefinedAttr;
    // Bullets and numbering are judged by the caret's level alone, so in a list that mixes the two
    // the answer can differ from level to level. For the outline kind, having more than one level
    // is what counts.
    if (!otherKind)
        otherKind = kind == 0 ? !current->IsBulletLevel(level)
                    : kind == 1 ? !current->IsNumberedLevel(level)
                                : current->IsSingleLevel();
    // Without a gallery choice this falls through to removal, whatever the caret's paragraph has.
    if (chosen && (manager.HasState(kCmdStateApplyListAnyway) || otherKind))
        ExecuteCommand(doc, TApplyListArgs{DocumentListLike(doc, *chosen, owner, id == kCmdBullets)});
    else
        ExecuteCommand(doc, TRemoveListFromSelectionArgs{});
    if (id == kCmdBullets)
        PlayEvent(kEventBullets);
}

// Start new list gives the caret's list a copy of its own from the caret on;
// resume previous list joins it to the nearest earlier list that differs only
// in its start numbers. Without a selection the rest of the list's
// paragraphs follow.
void StartOrResumeList(TDoc& doc, bool resume) {
    const TAutoListHandle handle = doc.CurParFormat[kParList];
    const TAutoList* list = handle == kUndefinedAttr ? nullptr : doc.Lists.Get(handle);
    if (!list || doc.ParCount() == 0)
        return;
    std::unique_ptr<TCompoundFragment> fragments = doc.SelectionFragments();
    int32_t startPar = doc.Caret.Par;
    // A selection may have been made backwards, so its smaller paragraph number is where the
    // search for an earlier list begins.
    if (doc.HasSelection())
        startPar = std::min(doc.Selection.GetSpan().Start.Par, doc.Selection.GetSpan().End.Par);
    const TFragment body = doc.BodyRange();
    TParFormat format;
    // Every slot starts undefined, so the format applied at the end changes nothing but the list
    // handle.
    ResetParFormat(format);
    if (!resume) {
        auto copy = std::make_unique<TAutoList>();
        // The copy has the same levels but a handle of its own, and it is the handle that decides
        // which paragraphs belong together.
        copy->AssignLevels(*list);
        format[kParList] = doc.Lists.Add(std::move(copy));
    } else {
        // Walks up from the paragraph before the start, so the first match is the nearest one.
        // With a start at 8 it looks at 7, 6 and so on to the start of the body. Paragraphs of the
        // same list are passed over, since joining a list to itself would change nothing.
        for (int32_t p = std::min(startPar - 1, doc.ParCount() - 1); p >= body.Start.Par && p >= 0; --p) {
            const TAutoListHandle h = doc.Par(p).Format[kParList];
            const TAutoList* other = h == handle || h == kUndefinedAttr ? nullptr : doc.Lists.Get(h);
            if (other && AutoListsEqual(*other, *list, TStartNumbers::Ignore)) {
                format[kParList] = h;
                break;
            }
        }
        // No earlier list matched, so the paragraphs keep the one they have.
        if (format[kParList] == kUndefinedAttr)
            return;
    }
    TCompoundFragment targets;
    if (!doc.HasSelection()) {
        // Starting a new list leaves the items above the caret in the old one, while resuming
        // moves them all. With items at 2, 3, 6 and 7 and the caret at 6, a new list takes 6 and
        // 7, and resuming takes all four.
        const int32_t from = resume ? body.Start.Par : std::clamp(doc.Caret.Par, 0, doc.ParCount() - 1);
        for (int32_t p = std::max(0, from); p <= body.End.Par && p < doc.ParCount(); ++p)
            if (doc.Par(p).Format[kParList] == handle)
                // Whole paragraphs: empty ranges would be merged away but one.
                targets.Insert(targets.Count(), TFragment{TTextPos{p, 0, 0, 0}, TTextPos{p, doc.Par(p).CharCount(), 0, 0}});
        // A new compound fragment already holds one item, so a count below 2 means that no
        // paragraph was added.
        if (targets.Count() < 2)
            return;
        targets.Delete(0); // the caret it starts with
        // Replaces the caret's own range. With a selection this block is skipped and the ranges
        // fetched at the top are used as they are.
        fragments = std::make_unique<TCompoundFragment>();
        fragments->Assign(targets);
    }
    ExecuteCommand(doc, TFormatParagraphsArgs{fragments.get(), nullptr, &format});
}


// The picture bullet of the first selected list item's level goes to the
// clipboard as a document of that picture alone.
void CopyBulletPicture(TCommandManager& manager, TDoc& doc) {
    const std::vector<int32_t> items = SelectedListParagraphs(doc);
    if (items.empty())
        return;
    const TParFormat& format = doc.Par(items.front()).Format;
    const TAutoList* list = doc.Lists.Get(format[kParList]);
    if (!list)
        return;
    // A single-level list is read at level 0 whatever level the paragraph has stored, and a
    // negative level is read as 0 too.
    const TListLevel* level = list->UsedLevel(list->IsSingleLevel() ? 0 : std::max(0, format[kParListLevel]));
    TDocObject* picture = level ? doc.Objects.Get(level->PictureBullet) : nullptr;
    if (!picture)
        return;
    auto clip = std::make_unique<TDoc>();
    InitNewDocument(*clip);
    TMemory stream;
    // The picture is copied into the temporary document first, and the record made from that copy
    // is then read in as its content.
    AppendObjectRecord(stream, kItemPicture, CopyObject(*clip, *picture));
    InputContentStream(*clip, stream, 0, 0);
    // The picture alone, so that it goes as a picture too, not only as text.
    clip->SetSelection(0, 0, TDoc::kSelReplace, 1, 0);
    // The copy command has to work on the temporary document, so it stands in as the command
    // document for that one call. The old pointer is put back on both the normal and the exception
    // path, because clip is destroyed when this function ends and the manager would otherwise keep
    // a dangling pointer.
    TDoc* const saved = manager.CommandDocument;
    manager.CommandDocument = clip.get();
    try {
        manager.ExecuteCommand(kCmdCopy);
    } catch (...) {
        manager.CommandDocument = saved;
        throw;
    }
    manager.CommandDocument = saved;
}

// Edit List Format: the List dialog takes the indents of the whole list
// when only one of its items is selected.
void EditListFormat(TCommandManager& manager, TDoc& doc) {
    // The state is meant for this one dialog call only, so it is cleared afterwards, also when the
    // dialog throws. Left on, it would still hold for later commands.
    manager.SetState(kCmdStateOneListPar, SelectedListParagraphs(doc).size() == 1);
    try {
        CommandDialogServices().ListDialogCommand(doc);
    } catch (...) {
        manager.SetState(kCmdStateOneListPar, false);
        throw;
    }
    manager.SetState(kCmdStateOneListPar, false);
}

// Keeps no data of its own: all state lives in the document, the manager and the services. A new
// command needs an entry in Handles as well as a branch in Run.
class TParagraphCommandHandler final : public TCommandHandler {
public:
    void Execute(TCommandManager& manager, int32_t id) override;
    bool Handles(int32_t id) const override;

private:
    // False when the row ends the command (no format to apply).
    bool Run(TCommandManager& manager, TDoc& doc, int32_t id, bool brush, TParFormat& current, TParFormat& format,
             const TCompoundFragment& fragments);
};

// A command that depends on a dialog hook is accepted only while that hook is set. Run calls those
// hooks without testing them again, so it relies on this answer.
bool TParagraphCommandHandler::Handles(int32_t id) const {
    // The list and style panels' commands.
    if (CommandDialogServices().HasDocumentDialog && CommandDialogServices().HasDocumentDialog(id))
        return true;
    if (id == 9000)
        return bool(CommandDialogServices().ShowParagraphFormatDialog);
    if (id == 9300)
        return bool(CommandDialogServices().EditStyleList);
    if (id == 9315 || id == kCmdEditListFormat)
        return bool(CommandDialogServices().ListDialogCommand);
    if (id == kCmdBulletSymbol || id == kCmdBulletPicture)
        return bool(CommandDialogServices().ChooseListBullet);
    if (id == kCmdCopyBulletPicture)
        return true;
    if (InRange(id, kCmdBullets, kCmdOutlineList))
        return bool(CommandDialogServices().ListGalleryChoice);
    if (id == kCmdStartNewList || id == kCmdResumeList)
        return true;
    if (id == 9020 || id == 9040 || id == kCmdStyleList || id == 9170 || id == 9180 || id == 9200 || id == 9220 ||
        id == 9240 || id == 9243 || id == 9246 || id == 9260 || id == 9280 || id == 9310 || id == 9360 ||
        id == 9361 || id == 9380 || id == 9535 || id == 9370 || id == 9371)
        return true;
    if (InRange(id, 9080, 9083) || InRange(id, 9270, 9274))
        return true;
    return std::any_of(std::begin(kStepRows), std::end(kStepRows), [id](const TStepRow& r) { return r.Id == id; });
}

void TParagraphCommandHandler::Execute(TCommandManager& manager, int32_t id) {
    TDoc* doc = manager.ActiveDoc();
    if (!doc)
        return;
    // Comes before the brush and the selection are looked at, so a number claimed by the document
    // dialogs never reaches Run.
    if (CommandDialogServices().HasDocumentDialog && CommandDialogServices().HasDocumentDialog(id)) {
        CommandDialogServices().RunDocumentDialog(id, *doc);
        return;
    }
    // The brush mode alone isn't enough: the toolbars must also show this command's format. Other
    // commands act on the document even while the brush is on.
    const bool brush = BrushMode() && ToolbarManager().ShowsFormat(id);
    std::unique_ptr<TCompoundFragment> fragments = doc->SelectionFragments();
    // A copy for Run to compare with when it switches a value, while format collects what is to
    // change.
    TParFormat current = doc->CurParFormat;
    TParFormat format;
    ResetParFormat(format);
    if (brush) {
        // Both start from the brush's format, so the attributes that the command doesn't touch
        // stay in the brush.
        current = manager.FormatBrush.Pars;
        format = manager.FormatBrush.Pars;
    }
    if (!Run(manager, *doc, id, brush, current, format, *fragments))
        return;
    if (brush) {
        // The clipboard and the brush get the same format, and the document isn't changed.
        StoreParFormatClipboard(format, std::string());
        manager.FormatBrush.Pars = format;
        CommandShellServices().InvalidateUI();
        manager.UpdateBrushStyleName();
        return;
    }
    // Attributes that already have the wanted value are dropped, and if none is left no operation
    // is run. Choosing alignment 1 where the current alignment is 1 ends here.
    ClearEqualParAttrs(format, doc->CurParFormat);
    if (IsParFormatUndefined(format))
        return;
    ExecuteCommand(*doc, TFormatParagraphsArgs{fragments.get(), nullptr, &format});
}

bool TParagraphCommandHandler::Run(TCommandManager& manager, TDoc& doc, int32_t id, bool brush, TParFormat& current,
                                   TParFormat& format, const TCompoundFragment& fragments) {
    // Steps depend on each paragraph's own value, so they can't be expressed as one format for the
    // whole selection. They run directly on the ranges, whether or not the brush is on.
    for (const TStepRow& row : kStepRows)
        if (row.Id == id) {
            ExecuteCommand(doc, TStepParAttributeArgs{&fragments, nullptr, row.Kind, row.Amount});
            return false;
        }
    if (InRange(id, 9080, 9083)) {
        // The command's offset is the alignment itself: 9082 gives alignment 2 and sound 4002.
        const int32_t alignment = id - 9080;
        // Only the brush switches an alignment off again, by no longer carrying it. In the
        // document, choosing the same one twice keeps it.
        format[kParAlignment] = brush && current[kParAlignment] == alignment ? kUndefinedAttr : alignment;
        PlayEvent(kEventAlignLeft + alignment);
        return true;
    }
    if (InRange(id, 9270, 9274)) {
        // The table's order must follow the command numbers: 9272 takes entry 2, the page break
        // before.
        const int slot = kOptionSlots[id - 9270];
        format[slot] = SwitchedSlot(current[slot], brush);
        return true;
    }
    switch (id) {
    case 9000: {
        format = doc.CurParFormat;
        // The section is looked up by the caret's paragraph, clamped into the document; a document
        // without paragraphs gets default page parameters.
        const TPageParams params = doc.ParCount() > 0
                                       ? doc.SectionOfParagraph(std::clamp(doc.Caret.Par, 0, doc.ParCount() - 1)).PageParams
                                       : TPageParams{};
        // The brush gives both flags, 1 | 2 = 3, since it may carry undefined attributes. A
        // heading style in the selection gives 2, and anything else 0.
        const uint8_t flags = BrushMode()                   ? uint8_t(kParDlgUndefinedAllowed | kParDlgOutlineFixed)
                              : SelectionHasHeadingStyle(doc) ? kParDlgOutlineFixed
                                                              : 0;
        if (brush)
            format = manager.FormatBrush.Pars;
        // The dialog's answer becomes Run's own, so false leaves both the document and the brush
        // as they were.
        return CommandDialogServices().ShowParagraphFormatDialog(format, params, flags,
                                                                 BrushMode() ? kHelpParagraphBrush : kHelpParagraph);
    }
    case 9020:
        StoreParFormatClipboard(doc.CurParFormat, std::string());
        // Read back from the clipboard, so that the brush and a later paste hold the same format.
        manager.FormatBrush.Pars = ParFormatClipboard().Format;
        manager.ParFormatCopied = true;
        CommandShellServices().InvalidateUI();
        manager.UpdateBrushStyleName();
        return false;
    case 9040:
        if (!ParFormatClipboard().Full)
            return false;
        // Replaces the whole format, including what the brush had put there. Execute then applies
        // or stores it like any other change.
        format = ParFormatClipboard().Format;
        return true;
    case kCmdStyleList: ToolbarManager().OpenToolbarControl(kCmdStyleValue); return false;
    // Any value below 1 counts as no indent, so a hanging one is switched too: -360 and 0 both
    // become 720, while 360 becomes 0.
    case 9170: format[kParFirstIndent] = current[kParFirstIndent] < 1 ? kFirstLineIndent : 0; return true;
    case 9180:
    case 9200:
    case 9220: {
        const int32_t spacing = id == 9180 ? 240 : id == 9200 ? 360 : 480;
        // The spacing and its multiple flag form one setting, so both branches write the two
        // together. Choosing the brush's present spacing again makes it carry neither.
        if (brush && current[kParLineSpacing] == spacing) {
            format[kParLineSpacing] = kUndefinedAttr;
            format[kParLineSpacingMultiple] = kUndefinedAttr;
        } else {
            format[kParLineSpacing] = spacing;
            format[kParLineSpacingMultiple] = 1;
        }
        return true;
    }
    // Only the exact step counts as on: 240 becomes 0, while 0 or 120 becomes 240.
    case 9240: format[kParSpaceBefore] = current[kParSpaceBefore] == kSpacingStep ? 0 : kSpacingStep; return true;
    case 9243: format[kParSpaceAfter] = current[kParSpaceAfter] == kSpacingStep ? 0 : kSpacingStep; return true;
    case 9246: {
        // The two go off only when both are on. With 240 before and 0 after, both become 240, and
        // the next press sets both to 0.
        const bool both = current[kParSpaceBefore] == kSpacingStep && current[kParSpaceAfter] == kSpacingStep;
        format[kParSpaceBefore] = format[kParSpaceAfter] = both ? 0 : kSpacingStep;
        return true;
    }
    case 9260: ExecuteCommand(doc, TResetToStyleFormatArgs{&fragments, nullptr, 0}); return false;
    case 9280: {
        TVarCommand_Param param;
        param.number = kUndefinedAttr;
        manager.ExecuteCommandWithParam(kCmdTabStopsValue, param);
        return false;
    }
    case 9300: CommandDialogServices().EditStyleList(doc); return false;
    case 9310: ExecuteCommand(doc, TUpdateStyleArgs{-1}); return false;
    case 9315: CommandDialogServices().ListDialogCommand(doc); return false;
    case 9320:
    case 9321:
    case 9322: SwitchGalleryList(manager, doc, id); return false;
    case kCmdStartNewList:
    case kCmdResumeList: StartOrResumeList(doc, id == kCmdResumeList); return false;
    case 9360:
    case 9361: SelectWholeList(doc, id == 9361); return false;
    case 9380: {
        const int32_t list = doc.CurParFormat[kParList];
        // Two values rule the command out: undefined, where there is no single list to convert,
        // and the handle that stands for no list.
        if (list != kUndefinedAttr && list != kNoAutoList)
            ExecuteCommand(doc, TListNumbersToTextArgs{list});
        return false;
    }
    case 9370:
    case 9371:
        if (ListFormatEditable(doc))
            ExecuteCommand(doc, TChangeListNumberSizeArgs{uint8_t(id == 9371)});
        return false;
    case kCmdBulletSymbol:
    case kCmdBulletPicture: CommandDialogServices().ChooseListBullet(doc, id == kCmdBulletPicture); return false;
    case kCmdCopyBulletPicture: CopyBulletPicture(manager, doc); return false;
    case kCmdEditListFormat: EditListFormat(manager, doc); return false;
    case 9535:
        if (ListFormatEditable(doc))
            ExecuteCommand(doc, TRemoveListFromSelectionArgs{});
        return false;
    default: return false;
    }
}

} // namespace

void SelectWholeList(TDoc& doc, bool caretLevelOnly) {
    // Reads the caret's paragraph itself rather than the selection's common format, so a selection
    // over several lists still gives one definite list.
    const TParFormat& caretFormat = doc.Par(std::clamp(doc.Caret.Par, 0, doc.ParCount() - 1)).Format;
    const TAutoListHandle list = caretFormat[kParList];
    if (list == kUndefinedAttr || list == kNoAutoList)
        return;
    const int32_t level = caretFormat[kParListLevel];
    const TFragment body = doc.BodyRange();
    TCompoundFragment selection;
    for (int32_t p = body.Start.Par; p <= body.End.Par && p < doc.ParCount(); ++p) {
        const TParFormat& f = doc.Par(p).Format;
        // Items are matched by list handle, so other text between them is left out of the
        // selection and the result may be several separate ranges.
        if (f[kParList] != list || (caretLevelOnly && f[kParListLevel] != level))
            continue;
        selection.Insert(selection.Count(), TFragment{TTextPos{p, 0, 0, 0}, TTextPos{p, doc.Par(p).CharCount(), 0, 0}});
    }
    // Nothing was added to the item that a new compound fragment starts with. Leaving here also
    // keeps the deletion below from emptying it.
    if (selection.Count() < 2)
        return;
    selection.Delete(0); // the caret it starts with
    doc.Selection.Assign(selection);
    // The caret goes to the end of the last item, and the formats are updated only after both the
    // selection and the caret are in place.
    doc.Caret = selection.Item(selection.Count() - 1).End;
    doc.UpdateSelectionFormats();
    Repaint(doc);
}

std::unique_ptr<TCommandHandler> MakeParagraphCommandHandler() { return std::make_unique<TParagraphCommandHandler>(); }
