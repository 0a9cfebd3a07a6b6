// Whether a command may run now. Computed afresh on every call; only the
// clipboard's paste answer is kept until the clipboard changes.
#include "commands/CommandDialogServices.h"
#include "commands/CommandIds.h"
#include "commands/CommandManager.h"
#include "commands/CommandShellServices.h"
#include "commands/LanguageCommands.h"
#include "commands/Toolbars.h"
#include "document/AutoLists.h"
#include "document/CharFormats.h"
#include "document/DocObjects.h"
#include "document/Document.h"
#include "document/ParStream.h"
#include "document/Paragraph.h"
#include "editing/Hyperlinks.h"
#include "editing/ListCommands.h"
#include "editing/OperationEntry.h"
#include "editing/Operations.h"
#include "editing/PictureCommands.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/ui/Menus.h"
#include "language/SpellcheckManager.h"

#include <algorithm>

namespace {

// "FS_GUI": the elements that stay in full-screen mode.
constexpr uint8_t kFullScreenToolbars = 0x02, kFullScreenRulers = 0x04, kFullScreenScrollBars = 0x08,
                  kFullScreenControlBoard = 0x10, kFullScreenDocBar = 0x20, kFullScreenStatusBar = 0x40;

// Outside full-screen mode each element counts as kept; in full screen its bit in FS_GUI decides.
// Commands that show or hide an element ask here, so they are greyed when full screen has taken
// the element away.
bool FullScreenKeeps(uint8_t element) {
    return !CommandShellServices().FullScreen() || (Options().FS_GUI & element);
}

bool FormatBrushMode() { return TypingServices().MouseToolMode() == kMouseToolFormatBrush; }

bool InRange(int32_t id, int32_t from, int32_t to) { return id >= from && id <= to; }

// The stories of the selection's ranges; of the caret when it is a bare caret
// (the selection then keeps no range of its own).
template <class Test>
bool SomeRangeIn(const TDoc& doc, Test inStory) {
    // The index is checked before StoryOfParagraph is asked, so a caret or range end outside the
    // document counts as being in no story.
    auto test = [&](int32_t par) { return par >= 0 && par < doc.ParCount() && inStory(doc.StoryOfParagraph(par)); };
    if (!doc.HasSelection())
        return test(doc.Caret.Par);
    // A range counts when either of its ends lies in the story; the paragraphs between the ends
    // are not looked at.
    for (int32_t i = 0; i < doc.Selection.Count(); ++i) {
        const TFragment f = doc.Selection.Item(i);
        if (test(f.Start.Par) || test(f.End.Par))
            return true;
    }
    return false;
}

bool InNotes(const TDoc& doc) {
    return SomeRangeIn(doc, [](int story) { return story == kStoryFootnotes || story == kStoryEndnotes; });
}

bool InHeadersFooters(const TDoc& doc) {
    return SomeRangeIn(doc, [](int story) { return story == kStoryHeadersFooters; });
}

bool HasBookmarks(TDoc& doc) {
    doc.RebuildMarksIndex();
    // Handles start at 1 and End() is one past the last. A handle with no field behind it gives
    // null and is passed over, and the first bookmark ends the search.
    for (TObjectHandle h = 1; h < doc.Fields.End(); ++h)
        if (const TField* field = doc.Fields.Get(h); field && field->Kind == kFieldBookmark)
            return true;
    return false;
}

// The size is made signed before the subtraction, so an empty undo list gives -1 instead of a huge
// unsigned number.
int32_t LastOperationIndex(TDoc& doc) { return int32_t(UndoList(doc).size()) - 1; }

// Works in three stages: ids that need no document, then the null check, then ids that read the
// document. The last return enables the remaining ids whenever a document is open, so a new
// command that needs more must get its own case.
bool FileCommandEnabled(int32_t id, TDoc* doc) {
    static constexpr int32_t kAlways[] = {100, 105, 120, 122, 123, 125, 233, 340, 343, 345, 346, 351, 352,
                                          635, kCmdFactorySettings, 650, 660, 1200, 1245, 1250, 1260, 1270};
    for (int32_t always : kAlways)
        if (id == always)
            return true;
    if (InRange(id, 640, 644) || InRange(id, 1000, 1099) || InRange(id, 1310, 1312))
        return true;
    const TCommandShellServices& shell = CommandShellServices();
    switch (id) {
    case kCmdSaveAll: return shell.SomeDocumentNeedsSaving();
    case kCmdExit: return shell.MainWindowEnabled();
    case kCmdPickFormat: return !FormatBrushMode();
    case 810:
    case 811: return false;
    case 828: return (Options().Flags2 & (1u << 7)) != 0;
    case 880: return ThesaurusCommandEnabled();
    case 1313:
    case 1314:
    case 1315: return shell.DocumentProjectOpen();
    default: break;
    }
    if (!doc)
        return false;
    switch (id) {
    case kCmdSave: return doc->NeedsSaving() && !shell.IsRezudiDudeDocument(*doc);
    case kCmdMagnifierOrViruDodo: return doc->PrintPreview;
    case 816: {
        // With a selection the window judges the word at its caret.
        if (doc->HasSelection())
            return shell.CaretOnMisspeltWord(*doc);
        // CheckWordAtCaret has to run before CaretCheck is read, because the answer is taken from
        // the manager's record of the caret word. The word must be misspelt and the record must
        // also name a checker.
        TSpellcheckManager& spelling = GetSpellcheckManager();
        spelling.CheckWordAtCaret(*doc);
        return spelling.CaretCheck().Misspelt && spelling.CaretCheck().Checker;
    }
    case kCmdShowNextMisspelling: return !doc->PrintPreview;
    // A selection whose language is kUndefinedAttr has no single value to work with, so it greys
    // the command just as a bare caret does.
    case 864: return doc->HasSelection() && doc->CurCharFormat[kCharLanguage] != kUndefinedAttr;
    default: break;
    }
    return true;
}

// The first switch answers without a document, so the cases that do use `doc` there test it
// themselves. Below the null check the document may be used freely. Ids without a case end up
// enabled.
bool EditingCommandEnabled(TCommandManager& manager, int32_t id, TDoc* doc) {
    const TCommandShellServices& shell = CommandShellServices();
    switch (id) {
    case 3485:
    case 3486:
    case 5105:
    case 5215: return true;
    case 5200: return doc && shell.ClipChosen();
    case 5205:
    case 5212:
    case 5213:
    case 5210:
        // Pictures can always be edited here, so editing a clip needs no more.
        return Options().ControlBoard && Options().ControlBoardTab == 6 && shell.ClipCount() > 0;
    default: break;
    }
    if (!doc)
        return false;
    const bool headerFooter = doc->IsEditingHeaderFooter();
    switch (id) {
    case 3002: case 3022: case 3080: case 3081: case 3082: case 3083: case 3805: case 3810:
    case 4600: case 4620: case 4630:
        return !headerFooter && !InNotes(*doc);
    case kCmdCopy: case 3345: case kCmdCut: case 5250: return doc->HasSelection();
    // Goes through the manager because the clipboard answer is cached there; asking the shell
    // directly would repeat the clipboard query on every refresh.
    case kCmdPaste: case 3380: case 3400: return manager.CanPasteNow();
    case 3440: case 3445: return doc->HasSelection() && !shell.IsRezudiDudeDocument(*doc);
    case 3460: return !shell.RezudiDudeEmpty();
    case 3480: return !shell.RezudiDudeEmpty() && !shell.IsRezudiDudeDocument(*doc);
    // Needs both a copied paragraph format and a copied character format. Asking through
    // IsCommandEnabled also requires the handlers of both blocks to be built and to accept those
    // ids.
    case 3511: return manager.IsCommandEnabled(9040) && manager.IsCommandEnabled(12040);
    case 3680: return !headerFooter && doc->HasSelection();
    case 3700: return doc->IsObjectSelected();
    // UndoPos is compared with both ends of the undo list. With three operations and UndoPos at 1,
    // these two are enabled as 1 >= 0, and 3860 and 3900 as 1 < 2; at UndoPos 2 the latter pair is
    // greyed, and at -1 this pair is.
    case 3840: case 3880: return doc->UndoPos >= 0;
    // Their operations come with the paragraph-order routines.
    case 3500: return bool(CommandRoutine(kOpDuplicateText));
    case 3920: return bool(CommandRoutine(kOpJoinParagraphs));
    case 3925: return bool(CommandRoutine(kOpSplitParagraphs));
    case 3930: case 3931: return bool(CommandRoutine(kOpSortParagraphs));
    case 3935: case 3936: return bool(CommandRoutine(kOpMoveParagraphs));
    case 3860: case 3900: return doc->UndoPos < LastOperationIndex(*doc);
    // Greyed only by the combination of draft view and object type 4; either one alone leaves both
    // directions enabled.
    case kCmdPreviousBrowseObject:
    case kCmdNextBrowseObject: return !(doc->ViewMode == kViewDraft && Options().Internal.NavObjType == 4);
    case 4510: case 4511: return !headerFooter && HasBookmarks(*doc);
    case 4530: case 4532: case 4533: case 4534: case 4535: case 4536: return HasBookmarks(*doc);
    case 4531: case 5050: return !headerFooter;
    // Exactly one link must be in reach: with none there is nothing to act on, and with two or
    // more the target would be ambiguous.
    case 4541: case 4545: return shell.ContextHyperlinkCount(*doc) == 1;
    case 4546: return shell.CanNavigate(*doc, false);
    case 4547: return shell.CanNavigate(*doc, true);
    case 4561: {
        // One link whose shown text differs from its address is enough. An empty list of links
        // gives false.
        const std::vector<uint32_t> links = shell.ContextHyperlinks(*doc);
        return std::any_of(links.begin(), links.end(),
                           [doc](uint32_t link) { return HyperlinkShowsOtherThanAddress(*doc, link); });
    }
    case 5051: case 5052: return !InHeadersFooters(*doc);
    default: return true;
    }
}

// The first switch holds the commands that can run with no document open; the second reads the
// view settings of the document. The print layout and draft flags are computed between the two
// because they need a document.
bool ViewCommandEnabled(int32_t id, TDoc* doc) {
    const TCommandShellServices& shell = CommandShellServices();
    switch (id) {
    case 1310: case kToolbarsCommand: case 6400: case kCmdFullScreen: return true;
    case 6040: case 6041: case 6042: case 6220: case kCmdSwitchToolbars:
        // With no document open, print preview counts as off, so the full-screen setting alone
        // decides.
        return FullScreenKeeps(kFullScreenToolbars) && !(doc && doc->PrintPreview);
    case 6250: case 6270: case 6280: return FullScreenKeeps(kFullScreenToolbars);
    case 6570: case 6571: case 6575: case 6580: case 6581: case 6582: case 6583: case 6585:
        return shell.DocumentMapListsHeadings() && shell.DocumentMapCommandEnabled(id);
    default: break;
    }
    if (!doc)
        return false;
    const bool printLayout = doc->ViewMode == kViewPrintLayout;
    const bool draftWrapped = doc->ViewMode == kViewDraft && Options().Draft_WrapToWnd;
    switch (id) {
    case 6000: return !doc->PrintPreview;
    case 6020: return printLayout && !doc->PrintPreview;
    case 6060: return FullScreenKeeps(kFullScreenRulers);
    case 6065: return printLayout && FullScreenKeeps(kFullScreenRulers);
    case 6080: {
        // The tests run from the strongest reason to the weakest: a hidden bar or text wrapped to
        // the window refuses at once, then the zoom kind decides, and only a percent zoom needs
        // the measuring below.
        if (!FullScreenKeeps(kFullScreenScrollBars) || draftWrapped)
            return false;
        if (doc->ZoomKind == kZoomPageWidth || doc->ZoomKind == kZoomTextWidth)
            return false;
        if (doc->ZoomKind == kZoomWholePage || doc->ZoomKind == kZoomTwoPages)
            return true;
        // Percent zoom: only when the view is narrower than the widest page.
        TDocWindow* window = doc->Window();
        // Without a window the view counts as 0 wide. The 20 is added to the page's zoomed width:
        // for a page 800 wide the command is enabled up to a view of 819 and greyed from 820.
        const int32_t view = window ? window->ViewRect().Right - window->ViewRect().Left : 0;
        return view < doc->PageExtents.WidthZoomed + 20;
    }
    case 6081: return FullScreenKeeps(kFullScreenScrollBars);
    case 6100: return FullScreenKeeps(kFullScreenDocBar);
    case 6140: return FullScreenKeeps(kFullScreenStatusBar);
    case 6170: case 6172: case 6173: return printLayout;
    case 6171: return !draftWrapped;
    case 6500: return !doc->PrintPreview && FullScreenKeeps(kFullScreenControlBoard);
    case 6550: case 6551: return shell.DocumentMapListsHeadings() && Options().DocMap_Lvls > 0;
    // The section is looked up only while a header or footer is being edited; otherwise it stays
    // null and the answer is false. The first section is refused by comparing it with the front of
    // the section ranges.
    case 7340: {
        // Only a later section can share the header or footer of the one before it.
        const TSection* section = doc->IsEditingHeaderFooter() ? SectionOfEditedPage(*doc) : nullptr;
        return section && !doc->SectionRanges().empty() && section != doc->SectionRanges().front();
    }
    case 8050:
        // Only the first and the last range of the selection are tested; one of them being out of
        // view is enough.
        return doc->HasSelection() && (!doc->IsRangeVisible(doc->Selection.Item(0)) ||
                                       !doc->IsRangeVisible(doc->Selection.Item(doc->Selection.Count() - 1)));
    case 8100: case 8101: case 8110: return !doc->PrintPreview;
    default: break;
    }
    // Reached only by ids without a case above, so 7340, which lies in this range, keeps its own
    // stricter answer.
    if (InRange(id, 7300, 8000))
        return doc->IsEditingHeaderFooter();
    return true;
}

// Sets `list` on every path, to null when the selection's list is undefined, when it is 0, or when
// the handle finds no list. Callers may use the pointer only after a true answer.
bool ListOfSelection(TDoc& doc, TAutoList*& list) {
    const int32_t handle = doc.CurParFormat[kParList];
    list = handle == kUndefinedAttr || handle == 0 ? nullptr : doc.Lists.Get(handle);
    return list != nullptr;
}

// Both values must be ruled out: kUndefinedAttr means that no list value is set, kNoAutoList that
// the value says "no list".
bool IsListed(const TParFormat& format) {
    return format[kParList] != kUndefinedAttr && format[kParList] != kNoAutoList;
}

// Runs `test` on the format of each paragraph the selection touches and stops at the first that
// passes. The commands built on it are therefore enabled when a single paragraph qualifies, even
// if the others do not.
template <class TTest> bool AnySelectedParagraph(TDoc& doc, TTest test) {
    const std::unique_ptr<TCompoundFragment> fragments = doc.SelectionFragments();
    for (int32_t i = 0; i < fragments->Count(); ++i) {
        const TFragment f = fragments->Item(i);
        // A range may run backwards or past the end. With ends at 7 and 3 in a document of 6
        // paragraphs, `last` becomes min(7, 5) = 5 and the loop tests 3, 4 and 5. An empty
        // document gives -1, so nothing is read.
        const int32_t last = std::min(std::max(f.Start.Par, f.End.Par), doc.ParCount() - 1);
        for (int32_t p = std::max(0, std::min(f.Start.Par, f.End.Par)); p <= last; ++p)
            if (test(doc.Par(p).Format))
                return true;
    }
    return false;
}

// The comparison is strict: a picture that already has exactly `colors` colours gains nothing from
// a reduction to that number. Objects without a picture are passed over.
bool HasPictureWithMoreColors(TDoc& doc, int32_t colors) {
    const std::vector<TDocObject*> pictures = SelectedPictures(doc);
    return std::any_of(pictures.begin(), pictures.end(), [colors](TDocObject* object) {
        return object->Picture && object->Picture->CountColors() > colors;
    });
}

// The character at the caret, or the paragraph's last one with the caret at
// its end.
bool CaretOnSectionBreak(TDoc& doc) {
    if (doc.ParCount() == 0)
        return false;
    // Paragraph and offset are both clamped, so a caret at the end reads the last character: in a
    // text of size 3, offset 3 becomes index 2. The size test before it is needed, as an empty
    // text has no index to clamp to.
    const TMemory& text = doc.Par(std::clamp(doc.Caret.Par, 0, doc.ParCount() - 1)).PlainText();
    if (text.Size() == 0)
        return false;
    return text.Data()[std::clamp(doc.Caret.Offset, 0, text.Size() - 1)] == kCodeSectionBreak;
}

bool AnySelectedListItem(TDoc& doc) { return AnySelectedParagraph(doc, IsListed); }

// The bullet commands work on one level of one list, whose marker is a
// bullet (a picture one to copy it).
bool SelectionOnBulletLevel(TDoc& doc, bool picture) {
    TAutoList* list = nullptr;
    if (!ListOfSelection(doc, list))
        return false;
    // A single-level list ignores the paragraph's level and uses 0. For an outline list an
    // undefined level means there is no one level to change, so the command is refused before the
    // value could serve as an index.
    const int32_t slot = doc.CurParFormat[kParListLevel];
    if (!list->IsSingleLevel() && slot == kUndefinedAttr)
        return false;
    const int32_t level = list->IsSingleLevel() ? 0 : slot;
    const TListLevel* used = list->UsedLevel(level);
    if (!used || !list->IsBulletLevel(level))
        return false;
    // For a picture bullet the level's handle must still lead to an object in the document.
    return !picture || doc.Objects.Get(used->PictureBullet) != nullptr;
}

// A level step needs an outline list with room that way; a paragraph whose
// style carries its list steps only to a level some style is bound to.
bool CanStepListLevel(TDoc& doc, bool promote) {
    return AnySelectedParagraph(doc, [&doc, promote](const TParFormat& f) {
        if (!IsListed(f))
            return false;
        const TAutoList* list = doc.Lists.Get(f[kParList]);
        // An undefined level is taken as 0, so such a paragraph can be demoted to level 1 but not
        // promoted.
        const int32_t level = f[kParListLevel] == kUndefinedAttr ? 0 : f[kParListLevel];
        if (!list || list->IsSingleLevel() || (promote ? level <= 0 : level >= kListLevelCount - 1))
            return false;
        // Without a valid style the paragraph's list is its own, and the range check above is all
        // that is needed.
        if (!doc.Styles || !doc.Styles->ValidIndex(f[kParStyle]))
            return true;
        // The style's formats are worked out starting from undefined, so a list found in them
        // comes from the style itself and not from the paragraph. If there is none, the step needs
        // no style for the new level.
        TParFormat style;
        (*doc.Styles)[f[kParStyle]].EffectiveFormats(nullptr, &style, kEffectiveFromUndefined);
        if (!IsListed(style))
            return true;
        // Looks for a style bound to the neighbouring level of the same list. At level 2,
        // promoting asks for level 1 and demoting for level 3; a negative index means no such
        // style, and the step is refused.
        return doc.Styles->IndexOfListLevel(f[kParList], level + (promote ? -1 : 1)) >= 0;
    });
}

// Start new list needs an earlier paragraph of the same list to part from;
// resume previous list one of another list formatted alike to join.
bool CanStartOrResumeList(TDoc& doc, bool resume) {
    TAutoList* list = nullptr;
    if (!ListOfSelection(doc, list))
        return false;
    const TAutoListHandle handle = doc.CurParFormat[kParList];
    // A list that a style uses is refused for both commands, before any paragraph is searched.
    if (StyleUsesList(doc, handle))
        return false;
    bool numbered = false;
    // One numbered level is enough, and the walk stops there. A list with no numbered level has no
    // count to restart or continue.
    for (int32_t level = list->LevelCount() - 1; level >= 0 && !numbered; --level)
        numbered = list->IsNumberedLevel(level);
    if (!numbered || doc.ParCount() == 0)
        return false;
    int32_t first = doc.Caret.Par;
    // The selection may have been made backwards, so the smaller paragraph is taken as its start.
    if (doc.HasSelection())
        first = std::min(doc.Selection.GetSpan().Start.Par, doc.Selection.GetSpan().End.Par);
    const TFragment body = doc.BodyRange();
    // Walks upward from the paragraph before the selection to the start of the body. With the
    // selection at 5 and the body starting at 2, it tests 4, 3 and 2. The min keeps a position
    // beyond the last paragraph from being read.
    for (int32_t p = std::min(first, doc.ParCount()) - 1; p >= std::max(0, body.Start.Par); --p) {
        const TAutoListHandle other = doc.Par(p).Format[kParList];
        if (!resume && other == handle)
            return true;
        // Start numbers are ignored because a list that differs only in where it starts counting
        // is still formatted alike. Paragraphs of the same list do not end the search; it goes on
        // to earlier ones.
        if (resume && other != handle && other != kUndefinedAttr)
            if (const TAutoList* earlier = doc.Lists.Get(other);
                earlier && AutoListsEqual(*earlier, *list, TStartNumbers::Ignore))
                return true;
    }
    return false;
}

bool ParagraphCommandEnabled(TCommandManager& manager, int32_t id, TDoc* doc) {
    if (!doc)
        return false;
    const TCommandShellServices& shell = CommandShellServices();
    switch (id) {
    case 9040: return manager.ParFormatCopied;
    case 9100: case 9120: case 9140: case 9160: case 9240: case 9243: case 9246: case 9260: case 9300:
    case 9310: case 9315: case 9320: case 9321: case 9322:
        return !FormatBrushMode();
    // The panel is tested first, so the highlighted list is asked for only when there is a panel.
    case 9330: case 9331: case 9334: case 9335: return shell.ListPanelExists() && shell.HighlightedList() > 0;
    case 9332: return shell.ListPanelExists();
    case 9333: return shell.HighlightedList() > 0 && shell.HighlightedList() != doc->CurParFormat[kParList];
    case 9360:
    case 9380: {
        TAutoList* list = nullptr;
        return ListOfSelection(*doc, list);
    }
    case 9361: {
        TAutoList* list = nullptr;
        // ListOfSelection must come first, as it fills the pointer that the next test reads. The
        // command needs an outline list and one defined level for the whole selection.
        return ListOfSelection(*doc, list) && !list->IsSingleLevel() &&
               doc->CurParFormat[kParListLevel] != kUndefinedAttr;
    }
    // The id picks the direction: 9351 resumes and 9350 starts a list, and below 9340 promotes and
    // 9341 demotes.
    case 9350: case 9351: return CanStartOrResumeList(*doc, id == 9351);
    case 9340: case 9341: return CanStepListLevel(*doc, id == 9340);
    // The routine that changes the size is run as a trial with TApplyChange::No, so the command is
    // enabled by the same rules that later carry it out. Leaving that argument out of step would
    // change the document on a mere menu refresh.
    case 9370: case 9371: return ChangeListNumberSize(*doc, id == 9371, TApplyChange::No);
    case 9535: return AnySelectedListItem(*doc);
    case 9530: case 9531: return SelectionOnBulletLevel(*doc, false);
    case 9532: return SelectionOnBulletLevel(*doc, true);
    case 9534: return AnySelectedListItem(*doc);
    case 9601: case 9609: case 9610: case 9615: case 9620: return shell.StyleHighlighted();
    default: return true;
    }
}

bool CharacterCommandEnabled(TCommandManager& manager, int32_t id, TDoc* doc) {
    if (id == 12600)
        return true;
    if (!doc)
        return false;
    switch (id) {
    case 12040: return manager.CharFormatCopied;
    case 12150: case 12220: case 12240: case 12260: case 12280: case 12300: case 12320: case 12340:
    case 12360: case 12380: case 12400:
        return !FormatBrushMode();
    case 12310: return !doc->IsEditingHeaderFooter() && doc->ViewMode == kViewPrintLayout;
    default: return true;
    }
}

bool PictureSectionCommandEnabled(int32_t id, TDoc* doc) {
    const TCommandDialogServices& palette = CommandDialogServices();
    switch (id) {
    case 15800: return !FormatBrushMode();
    // The count must exceed 1 because the items a user can pick run from 1 to count - 1. With the
    // default count of 0, or with item 0 alone, the menu would have nothing to list.
    case 15810: case 15820: return !FormatBrushMode() && palette.FormatPaletteCount() > 1;
    case 15825: return !FormatBrushMode() && palette.FormatPaletteChanged();
    case kCmdPaletteFormatBrush: return palette.FormatPaletteCount() > 1;
    default: break;
    }
    if (!doc)
        return false;
    // A negative index means no section is highlighted. With three sections, 15662 is enabled at 1
    // and 2, 15663 at 0 and 1, and 15664 at each of them; a document with one section greys all
    // three.
    const int32_t section = CommandShellServices().HighlightedSection();
    switch (id) {
    case 15000: return doc->IsObjectSelected();
    case 15050: case 15051: case 15052: case 15053: case 15054: case 15055: case 15056: case 15057:
        // The shift turns the id into a colour count: 15050 gives 1 << 1 = 2 and 15057 gives 1 <<
        // 8 = 256. A picture with 200 colours thus enables 15056 (128) but not 15057.
        return HasPictureWithMoreColors(*doc, 1 << (id - 15049));
    case 15500: case 15600: case 15670: return !doc->IsEditingHeaderFooter();
    case 15650: case 15651: case 15652: case 15653:
        return !doc->IsEditingHeaderFooter() && CaretOnSectionBreak(*doc);
    case 15660: case 15661: case 15675: return section >= 0;
    case 15662: return section > 0;
    case 15663: return section >= 0 && section < doc->SectionCount() - 1;
    case 15664: return doc->SectionCount() > 1 && section >= 0;
    default: return true;
    }
}

bool WindowCommandEnabled(int32_t id, TDoc* doc) {
    const TCommandShellServices& shell = CommandShellServices();
    // Each id stands for a position in the list of open documents: 90105 needs at least 1 open
    // document and 90113 at least 9.
    if (InRange(id, 90105, 90113))
        return shell.OpenDocumentCount() >= id - 90104;
    if (id == kCmdSideBySide)
        return shell.OpenDocumentCount() > 1;
    if (!doc)
        return false;
    switch (id) {
    case 90060: return shell.SomeWindowNotMinimized();
    case 90080: return shell.SomeWindowMinimized(true);
    // Each of the three ids is greyed while the window is already in the state numbered beside it,
    // so two of them stay enabled in any of those states.
    case 90160: return shell.WindowShowState(*doc) != 0;
    case 90161: return shell.WindowShowState(*doc) != 1;
    case 90162: return shell.WindowShowState(*doc) != 2;
    default: return true;
    }
}

} // namespace

bool TCommandManager::CanPasteNow() {
    TCommandShellServices& shell = CommandShellServices();
    // The shell is asked only while the cached answer is stale. It may clear `current` to say its
    // answer is provisional; the flag then stays set and the next call asks again.
    if (HasState(kCmdStatePasteStale)) {
        bool current = true;
        PasteAnswer = shell.CanPaste(current);
        if (current)
            SetState(kCmdStatePasteStale, false);
    }
    // PastingDataObject is not cached, and it can enable pasting even when the stored clipboard
    // answer is false.
    return PasteAnswer || shell.PastingDataObject();
}

// Decides in order: value commands, ids in no block, which are enabled, then ids whose handler is
// not built or does not accept them, which are greyed. Only what passes reaches the rules of its
// block, so their "enabled by default" covers handled commands alone.
bool TCommandManager::IsCommandEnabled(int32_t id) {
    TDoc* doc = ActiveDoc();
    if (id >= kCmdValueFirst) {
        if (!Handler(TCommandBlock::Value).Built() || !Handler(TCommandBlock::Value).Handles(id))
            return false;
        // Pasting in a chosen format follows the plain paste command, including its need for an
        // active document.
        if (id == kCmdPasteInFormat)
            return IsCommandEnabled(kCmdPaste);
        if (InRange(id, 203000, 217999))
            return doc != nullptr;
        return true;
    }
    const std::optional<TCommandBlock> block = CommandBlockOf(id);
    if (!block)
        return true;
    if (!Handler(*block).Built() || !Handler(*block).Handles(id))
        return false;
    return IsEnabledInBlock(id, doc);
}

bool TCommandManager::IsEnabledInBlock(int32_t id, TDoc* doc) {
    // The block is dereferenced without a test, so the id must belong to one; IsCommandEnabled has
    // made sure of that before calling.
    switch (*CommandBlockOf(id)) {
    case TCommandBlock::File: return FileCommandEnabled(id, doc);
    case TCommandBlock::Editing: return EditingCommandEnabled(*this, id, doc);
    case TCommandBlock::View: return ViewCommandEnabled(id, doc);
    case TCommandBlock::Paragraph: return ParagraphCommandEnabled(*this, id, doc);
    case TCommandBlock::Character: return CharacterCommandEnabled(*this, id, doc);
    case TCommandBlock::PictureSection: return PictureSectionCommandEnabled(id, doc);
    case TCommandBlock::Window: return WindowCommandEnabled(id, doc);
    case TCommandBlock::Help: return id != 101210 || CommandShellServices().InternetAvailable();
    case TCommandBlock::Value: return true;
    }
    return true;
}
