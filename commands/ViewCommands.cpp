/*
 * Carries out the view commands: one handler takes a command id, changes an option, the toolbars
 * or a document, and then has the interface updated. Handles says which ids are accepted and Run
 * dispatches them, first by ranges, where the offset from the first id usually gives the value or
 * index to use, then by a switch over single ids. The two must be kept in step when an id is
 * added. The helpers above the class do what takes more than flipping one flag, such as laying
 * windows out again or moving between headers and footers. The lasting state is held outside, in
 * Options(), ToolbarManager() and the documents.
 */
#include "commands/ViewCommands.h"

#include "commands/CommandIds.h"
#include "commands/CommandShellServices.h"
#include "commands/ToolbarCustomizeForm.h"
#include "commands/ToolbarImages.h"
#include "commands/Toolbars.h"
#include "foundation/ui/Menus.h"
#include "document/CharFormats.h"
#include "document/DocView.h"
#include "document/DocWindowServices.h"
#include "document/Document.h"
#include "document/Fields.h"
#include "document/Page.h"
#include "document/Sections.h"
#include "editing/EditOperations.h"
#include "editing/OperationEntry.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/sound/Sounds.h"
#include "foundation/ui/MessageBoxes.h"

#include <algorithm>
#include <limits>

namespace {

constexpr int32_t kCmdHideWhiteSpace = 8110;
constexpr int32_t kEventZoomIn = 10120;
constexpr int32_t kEventZoomOut = 10100;
constexpr int32_t kZoomCentreStep = 25;
constexpr uint8_t kSameAsPreviousQuestion = 20;
constexpr int32_t kMouseModePickFormat = 6;

// The Rezudi Dude's document is opened under this reserved name, which no
// file can have, in format 7.
const std::string kRezudiDudeName = std::string(1, '\0') + "clipstore";
constexpr int32_t kRezudiDudeFormat = 7;

bool InRange(int32_t id, int32_t from, int32_t to) { return id >= from && id <= to; }

// A document can be without a window; there is then nothing to draw and the call does nothing.
void Repaint(TDoc& doc) {
    if (TDocWindow* window = doc.Window())
        window->Invalidate(nullptr);
}

// Every document window lays out its view again, then the interface follows.
void RelayoutAll() {
    for (TDoc* doc : CommandShellServices().Documents())
        if (TDocWindow* window = doc->Window())
            window->Relayout();
}

// Marks shown in the text: in preview only that document is drawn again.
void MarksChanged(TDoc* doc) {
    if (doc && doc->PrintPreview) {
        Repaint(*doc);
        return;
    }
    // All layouts are renewed before the first repaint, so that each window is drawn from its new
    // layout.
    RelayoutAll();
    for (TDoc* each : CommandShellServices().Documents())
        Repaint(*each);
}

// The record of the view elements of the document's mode, made the one the
// windows use.
template <class Change>
void ChangeViewFlags(TDoc* doc, Change change) {
    // Takes a reference, so the change goes straight into the stored options. Preview and normal
    // view have a record each: hiding the ruler in preview leaves it showing in the normal view.
    // With no document the normal record is changed. The record must be applied after the change
    // and before the relayout, or the windows would be laid out from the old flags.
    TLooseSettings& o = Options().Loose;
    TViewFlags& flags = doc && doc->PrintPreview ? o.PreviewViewFlags : o.ViewFlags;
    change(flags);
    OptionsHolder().ApplyViewFlags(flags);
    RelayoutAll();
}

// The zoom itself is left to the command manager, with a step of 25 and a mode of 1 to enlarge or
// 0 to shrink. The point is half the view's width and height, so it counts from the view's own
// corner: a view from 200 to 1000 gives x = 400, not 600. Without a window the point keeps its
// default value.
void ZoomAtCentre(TCommandManager& manager, TDoc& doc, bool enlarge) {
    TVarCommand_Param param;
    param.number = kZoomCentreStep;
    param.mode = enlarge ? 1 : 0;
    if (TDocWindow* window = doc.Window()) {
        const platform::TRect view = window->ViewRect();
        param.x = (view.Right - view.Left) / 2;
        param.y = (view.Bottom - view.Top) / 2;
    }
    manager.ExecuteCommandWithParam(kCmdZoomStepValue, param);
    PlayEvent(enlarge ? kEventZoomIn : kEventZoomOut);
}

void ToggleRezudiDude() {
    TCommandShellServices& shell = CommandShellServices();
    if (shell.RezudiDudeVisible()) {
        for (TDoc* doc : shell.Documents())
            if (shell.IsRezudiDudeDocument(*doc)) {
                // Returning at once matters, because closing the document may alter the list the
                // loop is walking through.
                shell.CloseDocument(*doc);
                return;
            }
        // Shown but not found among the documents: nothing is opened, so no second one can appear.
        return;
    }
    shell.OpenDocument(kRezudiDudeName, kRezudiDudeFormat, 0);
}

// Lays every document out again, keeping the top of its last visible page
// where it was on screen.
void HideWhiteSpaceChanged() {
    // The option is flipped before the layouts, so that they are made with the new value. Since
    // this is a toggle, a caller that wants white space shown must first test that it is hidden,
    // as command 7200 does.
    Options().HideWhiteSpace = !Options().HideWhiteSpace;
    for (TDoc* doc : CommandShellServices().Documents()) {
        const int32_t topBefore = doc->ScrollPos.Y;
        doc->RelayoutAll();
        // The earlier Y is put back as a number, but clamped, because the new layout can be
        // shorter than the old one and the position could lie past its end.
        doc->ScrollTo(doc->ClampScrollPos({doc->ScrollPos.X, topBefore}));
        Repaint(*doc);
    }
}

// The header and footer slots that pair up on one page.
int PartnerSlot(int slot) {
    // The pairing works both ways: applying it twice gives the first slot again. A slot without a
    // partner returns itself, which SwitchHeaderFooter takes as nothing to switch to.
    switch (slot) {
    case kSlotHeader: return kSlotFooter;
    case kSlotFooter: return kSlotHeader;
    case kSlotEvenHeader: return kSlotEvenFooter;
    case kSlotEvenFooter: return kSlotEvenHeader;
    case kSlotFirstHeader: return kSlotFirstFooter;
    case kSlotFirstFooter: return kSlotFirstHeader;
    default: return slot;
    }
}

// The header is edited when the footer was, and the other way round, on
// the same page.
void SwitchHeaderFooter(TDoc& doc) {
    const TSection* section = SectionOfEditedPage(doc);
    if (!section)
        return;
    const THeaderFooterSlots& slots = section->Slots;
    // The place of the edited story in the array is its slot number, so the kSlot constants have
    // to match the order of the section's slots.
    const auto at = std::find(slots.begin(), slots.end(), doc.EditedHeaderFooter);
    if (at == slots.end())
        return;
    const TObjectHandle partner = slots[size_t(PartnerSlot(int(at - slots.begin())))];
    // A section may lack the partner story. The check comes before the first toggle, so that
    // editing goes on undisturbed in that case.
    if (partner == kNoObject || partner == doc.EditedHeaderFooter)
        return;
    // The page is copied first, because leaving header and footer editing may change EditedPage,
    // and the second call needs the same page. The first call names no story and ends the editing;
    // the second starts it in the partner.
    const int32_t page = doc.EditedPage;
    doc.ToggleHeaderFooterMode(kNoObject, page, nullptr);
    doc.ToggleHeaderFooterMode(partner, page, nullptr);
}

// The page's header or footer story, as the one being edited is.
TObjectHandle StoryOfPage(const TPage& page, bool header) { return header ? page.Header : page.Footer; }

// The position of the page among its section's pages, counted from 0.
int32_t PlaceInSection(const TDoc& doc, int32_t page) {
    // Walks back to the first page of the unbroken run that has the same section. If the section
    // starts on page 3, page 5 steps back to 3 and gives 2. The page must be a valid index.
    const TSection* section = doc.Pages[size_t(page)]->Section();
    int32_t first = page;
    while (first > 0 && doc.Pages[size_t(first - 1)]->Section() == section)
        --first;
    return page - first;
}

// Edits the next header or footer of the same kind that differs from the one
// being edited: on a page of another section, or on one of the first pages
// of a section, where the section may give a page its own.
void ShowNeighbourHeaderFooter(TDoc& doc, int32_t direction) {
    if (!doc.IsEditingHeaderFooter() || doc.EditedPage < 0 || doc.EditedPage >= doc.PageCount())
        return;
    const TPage& current = *doc.Pages[size_t(doc.EditedPage)];
    // If the edited story is not this page's header, it is taken to be its footer; the search then
    // stays with that kind.
    const bool header = current.Header == doc.EditedHeaderFooter;
    const TSection* section = current.Section();
    // Forward, the next differing story may be on a page not laid out yet, so the whole document
    // is paginated first. Backward, the pages needed already exist.
    if (direction > 0 && !doc.Flag(kFlagPaginationComplete))
        PaginateToPageCount(doc, std::numeric_limits<int32_t>::max());
    for (int32_t p = doc.EditedPage + direction; p >= 0 && p < doc.PageCount(); p += direction) {
        const TPage& page = *doc.Pages[size_t(p)];
        const TObjectHandle story = StoryOfPage(page, header);
        // Pages without such a story, or sharing the one being edited, offer nothing new to edit.
        if (story == kNoObject || story == doc.EditedHeaderFooter)
            continue;
        const TSection* own = page.Section();
        const int32_t layoutKind =
            own ? int32_t(own->PageParams.DifferentFirstPage != 0) + int32_t(own->PageParams.DifferentOddEven != 0) : 0;
        // Within the same section only the first pages can introduce another story. With neither
        // setting only place 0 counts; with a different first page and different odd and even
        // pages the kind is 2, so places 0, 1 and 2 count. A page of another section qualifies at
        // any place. If no page qualifies, the editing stays where it is.
        if (own != section || PlaceInSection(doc, p) < layoutKind + 1) {
            doc.ToggleHeaderFooterMode(kNoObject, doc.EditedPage, nullptr);
            doc.ToggleHeaderFooterMode(story, p, nullptr);
            return;
        }
    }
}

// Scrolls the first range of the selection into view when it is out of it,
// else the last one.
void ShowMoreSelections(TDoc& doc) {
    if (!doc.HasSelection())
        return;
    // Item(0) and Item(Count() - 1) need at least one range, which the check above ensures. With a
    // single range both are the same, and its start is tried before its end.
    const TFragment first = doc.Selection.Item(0);
    const TFragment last = doc.Selection.Item(doc.Selection.Count() - 1);
    TTextPos target;
    if (!doc.IsRangeVisible(first))
        target = first.Start;
    else if (!doc.IsRangeVisible(last))
        target = last.End;
    else
        return;
    // The caret is only borrowed: it is moved to the target because the scrolling follows the
    // caret, then put back. The position must be resolved before its point is calculated, and the
    // point is calculated again after the restore, or it would still belong to the target.
    const TTextPos caret = doc.Caret;
    doc.Caret = target;
    doc.ResolvePosition(doc.Caret, false);
    doc.CalcCaretPoint();
    doc.ScrollCaretIntoView(4);
    doc.Caret = caret;
    doc.CalcCaretPoint();
    Repaint(doc);
}

void SameAsPrevious(TCommandManager& manager, TDoc& doc) {
    // A checked state means the section already uses the previous one's header or footer, so
    // nothing would be removed and no question is needed. Otherwise the section's own would be
    // lost, and any answer but yes leaves it alone.
    if (manager.GetCommandState(7340) != kChecked) {
        const std::string question =
            "Do you want to remove this header/footer and use that of the previous section instead?";
        if (ShowOptionalMessage(question, kMsgConfirm, kSameAsPreviousQuestion) != kResultYes)
            return;
    }
    ExecuteCommand(doc, TSameAsPreviousArgs{});
}

class TViewCommandHandler final : public TCommandHandler {
public:
    void Execute(TCommandManager& manager, int32_t id) override {
        // Switching the toolbars returns before Run and before the interface update made for the
        // other commands.
        if (id == kCmdSwitchToolbars) {
            ToolbarManager().SwitchToolbars();
            return;
        }
        Run(manager, id);
        CommandShellServices().UpdateUI();
    }
    bool Handles(int32_t id) const override;

private:
    void Run(TCommandManager& manager, int32_t id);
};

// Single ids are in the list and blocks of ids in the ranges at the end. An id accepted here
// without a branch in Run ends in the empty default, where only the interface update takes place.
bool TViewCommandHandler::Handles(int32_t id) const {
    static constexpr int32_t kIds[] = {6000, 6020, 6060, 6065, 6080, 6081, 6100, 6130, 6131, 6140, kCmdZoomList,
                                       6195, 6196, 6220, 6250, kCmdSwitchToolbars, 6270, 6280, 6400, 6500,
                                       kCmdFullScreen, 7200, 7300, 7340, 7350, 7400, 7401, 8050, kCmdDraftView,
                                       kCmdPrintLayoutView, kCmdHideWhiteSpace, 6550, 6551, 6570, 6571,
                                       6575, 6580, 6581, 6582, 6583, 6585};
    // The Toolbars submenu itself is live with its commands.
    if (id == kToolbarsCommand || std::find(std::begin(kIds), std::end(kIds), id) != std::end(kIds))
        return true;
    return InRange(id, 6040, 6042) || InRange(id, 6120, 6125) || InRange(id, 6170, 6174) ||
           InRange(id, 6520, 6528) || InRange(id, 6560, 6564);
}

void TViewCommandHandler::Run(TCommandManager& manager, int32_t id) {
    TDoc* doc = manager.ActiveDoc();
    TOptions& o = Options();
    TToolbarManager& toolbars = ToolbarManager();
    if (InRange(id, 6040, 6042)) {
        // The offset is the slot: 6041 - 6040 = 1. The change shows only once the toolbars are
        // rebuilt.
        TSingleToolbarSettings& slot = toolbars.Settings.Slots[size_t(id - 6040)];
        slot.Visible = !slot.Visible;
        toolbars.RebuildToolbars();
        return;
    }
    if (InRange(id, 6120, 6125)) {
        o.DocBarAlign = uint8_t(id - 6120);
        return;
    }
    if (InRange(id, 6170, 6174)) {
        // ZoomOfCommand fills in both the mode and the percentage for the id. The result goes on
        // as a zoom value command, so these fixed choices take the same path as a value entered by
        // the user.
        TVarCommand_Param param;
        int32_t percent = 0;
        ZoomOfCommand(id, param.mode, percent);
        param.number = percent;
        manager.ExecuteCommandWithParam(kCmdZoomValue, param);
        return;
    }
    if (InRange(id, 6520, 6528)) {
        o.DocMap_Lvls = id - 6520;
        return;
    }
    if (InRange(id, 6560, 6564)) {
        o.DocMap_FntSize = uint8_t(id - 6560);
        return;
    }
    switch (id) {
    case 6550:
    case 6551:
    case 6570:
    case 6571:
    case 6575:
    case 6580:
    case 6581:
    case 6582:
    case 6583:
    case 6585: CommandShellServices().RunDocumentMapCommand(id); break;
    case 6000: o.SpecSymbols = !o.SpecSymbols; MarksChanged(doc); break;
    case 6020: o.MarginBorders = !o.MarginBorders; MarksChanged(doc); break;
    case 6060: ChangeViewFlags(doc, [](TViewFlags& f) { f.Ruler = !f.Ruler; }); break;
    case 6065: ChangeViewFlags(doc, [](TViewFlags& f) { f.VerRuler = !f.VerRuler; }); break;
    // Bit 0 is the horizontal scroll bar, bit 1 the vertical one.
    case 6080: ChangeViewFlags(doc, [](TViewFlags& f) { f.ScrollBars ^= 1; }); break;
    case 6081: ChangeViewFlags(doc, [](TViewFlags& f) { f.ScrollBars ^= 2; }); break;
    case 6140: ChangeViewFlags(doc, [](TViewFlags& f) { f.StatusBar = !f.StatusBar; }); break;
    case 6100: o.DocBar = !o.DocBar; break;
    case 6130: o.FlatDocBar = !o.FlatDocBar; break;
    case 6131: o.DocBarFileExts = !o.DocBarFileExts; break;
    case kCmdZoomList: toolbars.OpenToolbarControl(kCmdZoomValue); break;
    case 6195:
    case 6196:
        if (doc)
            ZoomAtCentre(manager, *doc, id == 6196);
        break;
    case 6250:
        toolbars.Settings.LargeButtons = !toolbars.Settings.LargeButtons;
        // The images are loaded for the new button size before the rebuild, so that the rebuilt
        // toolbars find the right ones.
        toolbars.GetButtonImages().LoadImages(toolbars.Settings);
        toolbars.RebuildToolbars();
        break;
    case 6270:
        toolbars.Settings.DropDownMenus = !toolbars.Settings.DropDownMenus;
        toolbars.RebuildToolbars();
        break;
    case 6280: toolbars.Settings.ComboBoxHints = !toolbars.Settings.ComboBoxHints; break;
    case 6220: ShowCustomizeToolbarsDialog(); break;
    case 6400: ToggleRezudiDude(); break;
    case 6500: {
        const bool wasShown = o.ControlBoard;
        o.ControlBoard = !o.ControlBoard;
        // Only hiding the board needs tidying up: the focus goes back to the document, and the
        // format picking mouse mode, if on, is ended so that it does not outlast the board.
        if (wasShown) {
            if (doc && doc->Window())
                doc->Window()->SetFocus();
            if (TypingServices().MouseToolMode() == kMouseModePickFormat)
                manager.ExecuteCommand(kCmdMouseModeBase);
        }
        break;
    }
    case kCmdFullScreen: CommandShellServices().ToggleFullScreen(); break;
    case 7200:
        if (!doc)
            break;
        // White space is brought back before the toggle, so the header or footer is opened on
        // pages laid out with it. The test is needed because the call flips the option and would
        // otherwise hide it.
        if (o.HideWhiteSpace)
            HideWhiteSpaceChanged();
        doc->ToggleHeaderFooterMode(kNoObject, doc->Caret.Page, nullptr);
        break;
    case 7300:
        if (doc) {
            doc->SetFlag(kFlagHideMainText, !doc->Flag(kFlagHideMainText));
            Repaint(*doc);
        }
        break;
    case 7340:
        if (doc)
            SameAsPrevious(manager, *doc);
        break;
    case 7350:
        if (doc)
            SwitchHeaderFooter(*doc);
        break;
    case 7400:
    case 7401:
        if (doc)
            ShowNeighbourHeaderFooter(*doc, id == 7400 ? -1 : 1);
        break;
    case 8050:
        if (doc)
            ShowMoreSelections(*doc);
        break;
    case kCmdDraftView:
    case kCmdPrintLayoutView:
        if (doc)
            doc->SetViewMode(id == kCmdDraftView ? kViewDraft : kViewPrintLayout);
        break;
    case kCmdHideWhiteSpace: HideWhiteSpaceChanged(); break;
    default: break;
    }
}

} // namespace

std::unique_ptr<TCommandHandler> MakeViewCommandHandler() { return std::make_unique<TViewCommandHandler>(); }
