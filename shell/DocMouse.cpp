// The mouse in the document window: the clicks that place the caret and
// select, the middle-button pan, the cursor of each spot and the moves that
// drive the gestures, and the zoom at a point.
#include "commands/CommandIds.h"
#include "commands/CommandManager.h"
#include "dialogs/formatting/InsertSymbolFrm.h"
#include "document/AutoLists.h"
#include "document/CharFormats.h"
#include "document/DocFlags.h"
#include "document/DocObjects.h"
#include "document/DocView.h"
#include "document/Document.h"
#include "document/Fields.h"
#include "document/Line.h"
#include "document/Page.h"
#include "document/ParStream.h"
#include "document/Paragraph.h"
#include "document/PostActions.h"
#include "editing/EditOperations.h"
#include "editing/Hyperlinks.h"
#include "editing/Marks.h"
#include "editing/ObjectSteps.h"
#include "editing/OperationEntry.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/sound/Sounds.h"
#include "foundation/system/Resources.h"
#include "foundation/ui/MessageBoxes.h"
#include "platform/Clock.h"
#include "platform/Controls.h"
#include "platform/Cursor.h"
#include "platform/ImageList.h"
#include "shell/BulletModeForm.h"
#include "shell/DocForm.h"
#include "shell/MainForm.h"
#include "shell/Ruler.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <sstream>

using platform::TMouseMessage;
using platform::TPoint;
using platform::TRect;

namespace {

constexpr int32_t kEventDoubleClick = 13100;
constexpr int32_t kEventHyperlinkClick = 10140;
constexpr int32_t kEventViruDodoCapture = 10040;
constexpr int32_t kEventZoomIn = 10120;
constexpr int32_t kEventZoomOut = 10100;
constexpr int32_t kCmdUndo = 3840;
constexpr int32_t kCmdFootnote = 5050;
constexpr int32_t kCmdFormatBrush = 15550;
constexpr int32_t kCmdOpenLink = 202500;
constexpr int32_t kCmdZoomAtPoint = 206200;
constexpr int32_t kMarkField = 0;
constexpr int32_t kMarkNoteText = 2;

// The key field of a plain, Shift and Ctrl left click.
uint32_t ClickKeys(uint32_t keys) { return keys & (TMouseMessage::kLeft | TMouseMessage::kShift | TMouseMessage::kControl); }

// A paragraph index outside the document answers false rather than reaching the document, so a hit
// with no paragraph behind it gives the upright cursor. Callers turn the answer into 0 or 1 and
// add it to a cursor id. The offset is passed on unchecked.
bool IsItalicAt(TDoc& doc, const TTextPos& pos) {
    if (pos.Par < 0 || pos.Par >= doc.ParCount())
        return false;
    return doc.IsItalicAt(pos.Par, pos.Offset);
}

} // namespace

// --- Messages -----------------------------------------------------------------------------

void TDocForm::MouseMessage(const TMouseMessage& message) {
    // A double click arrives as a kind of its own, so WMLButtonDown sees the first and third
    // presses of a triple click and WMLButtonDblClk the second. Releasing the middle button ends
    // the pan by way of the common CancelMouseMode.
    switch (message.Kind) {
    case TMouseMessage::Move: WMMouseMove(message); break;
    case TMouseMessage::LeftDown: WMLButtonDown(message); break;
    case TMouseMessage::LeftUp: WMLButtonUp(message); break;
    case TMouseMessage::LeftDouble: WMLButtonDblClk(message); break;
    case TMouseMessage::MiddleDown: WMMButtonDown(message); break;
    case TMouseMessage::MiddleUp: CancelMouseMode(); break;
    case TMouseMessage::RightDown: WMRButtonDown(message); break;
    case TMouseMessage::RightUp:
        // The right button's release abandons a running gesture without committing it. With none
        // of these flags set, the state is left as it is.
        if (Has(MouseSelecting | ColumnSelecting | TextDrag | ResizingPicture | Panning | HandScrolling))
            CancelMouseMode();
        break;
    case TMouseMessage::RightDouble:
        if (MouseMode() == 3)
            ZoomAtPoint(message.X, message.Y, false, message.Keys);
        break;
    default: break;
    }
}

// The answer comes from the form's own hit lists, not from a THitInfo, so the handlers here call
// HitTest for their point before they ask. Asked without that, it would speak of an earlier point.
bool TDocForm::OnHyperlink() const { return !m_hitLists.Hyperlinks.empty(); }

// A click into another page's header or footer while one is edited moves
// the editing there; false when nothing changed.
bool TDocForm::SwitchEditedHeaderFooter(const THitInfo& hit) {
    TDoc& doc = *Doc;
    if ((hit.Area != kHitHeader && hit.Area != kHitFooter) || !doc.IsEditingHeaderFooter())
        return false;
    // The page index is used as it stands: the hit must carry a page of this document once its
    // area is a header or footer.
    TPage& page = *doc.Pages[size_t(hit.CaretPos.Page)];
    const TObjectHandle range = hit.Area == kHitHeader ? page.Header : page.Footer;
    // One header serves many pages: another page is another place to edit it.
    if (range == kNoObject || (range == doc.EditedHeaderFooter && hit.CaretPos.Page == doc.EditedPage))
        return false;
    // Two steps are needed: the call with no object leaves the header or footer being edited, and
    // the second opens the one that was clicked. The refresh must come after both, as it lays out
    // the new state.
    doc.ToggleHeaderFooterMode(kNoObject, hit.CaretPos.Page, nullptr);
    doc.ToggleHeaderFooterMode(range, hit.CaretPos.Page, nullptr);
    // The page's header lines are laid out now, so that the click that
    // follows finds them.
    doc.LatestPostActions().FullRefresh = true;
    RefreshAfterDirectChange(doc);
    return true;
}

// Puts the caret at a position without scrolling the view and without touching the selection, for
// callers that have just set one. Flag 0 instead of kCaretClearSelection is what keeps that
// selection. The position is resolved on a copy, so passing doc.SelectionAnchor itself leaves the
// anchor unchanged. Each push of the flags needs its pop.
void TDocForm::PlaceCaretQuietly(const TTextPos& position) {
    TDoc& doc = *Doc;
    doc.PushFlags(kFlagKeepView);
    doc.SetFlag(kFlagKeepView, true);
    TTextPos pos = position;
    doc.ResolvePosition(pos, false);
    doc.PlaceCaret(pos, 0);
    doc.PopFlags();
}

// Decides what a left press starts. Hand and zoom modes act first and need no hit test; a press
// outside the active text at most switches the edited header or footer. For the rest, the keys,
// the area and what lies under the point choose a selection, a drag or a resize. The choice is
// left in State flags, anchors and SelectionUnit, which WMMouseMove uses to carry the gesture on
// and WMLButtonUp to finish it.
void TDocForm::WMLButtonDown(const TMouseMessage& message) {
    if (!IsAlive())
        return;
    TDoc& doc = *Doc;
    doc.ResetFindStart();
    // Marker clicks in bullet selection leave the focus with the list tools.
    bool onMarker = false;
    // The marker has to be known before the focus is set, hence a hit test of its own here.
    // Outside bullet selection it is skipped and the window takes the focus.
    if (InBulletSelection()) {
        THitInfo markerHit;
        HitTest(message.X, message.Y, markerHit);
        onMarker = markerHit.OnListMarker;
    }
    if (!onMarker)
        SetFocus();
    if (doc.Flag(kFlagClickAndTypeApplied)) {
        // A Click and Type formatting nobody typed into is taken back.
        doc.PushFlags(kFlagKeepView);
        doc.SetFlag(kFlagKeepView, true);
        CommandManager().ExecuteCommand(kCmdUndo);
        doc.PopFlags();
        // Cleared so that the next click does not undo again. The command may have closed the
        // form, which is why it is checked before anything more is done with it.
        doc.SetFlag(kFlagClickAndTypeApplied, false);
        if (!IsAlive())
            return;
    }
    const int32_t mode = MouseMode();
    if (mode == 1) {
        Set(HandScrolling, true);
        // The grab point and the scroll position at that moment are kept together; WMMouseMove
        // works out each new position from this pair, not from the previous move.
        HandPoint = {message.X, message.Y};
        HandScrollOrigin = doc.ScrollPos;
        SetMouseCursor(18);
        PlayEvent(kEventViruDodoCapture);
        return;
    }
    if (mode == 3) {
        ZoomAtPoint(message.X, message.Y, true, message.Keys);
        return;
    }
    // Tested after the undo above, which may have changed the text under the point; the earlier
    // marker hit is not reused for that reason.
    THitInfo hit;
    HitTest(message.X, message.Y, hit);
    // In this mode a press in active text runs the command for the base mouse mode and places no
    // caret; a press elsewhere does nothing.
    if (mode == 6) {
        if (IsTextArea(hit.Area) && !doc.IsParagraphInactive(hit.CaretPos.Par))
            CommandManager().ExecuteCommand(kCmdMouseModeBase);
        return;
    }
    if (!IsTextArea(hit.Area) || doc.IsParagraphInactive(hit.CaretPos.Par)) {
        // A click into another page's header or footer switches the edited one.
        if (!m_clickRerun && SwitchEditedHeaderFooter(hit)) {
            // The press is handled once more, now that the clicked header or footer is the active
            // text. The flag allows a single rerun: if the second pass still misses the active
            // text, it returns instead of calling itself again.
            m_clickRerun = true;
            WMLButtonDown(message);
            m_clickRerun = false;
        }
        return;
    }
    // Any other click leaves bullet selection.
    if (InBulletSelection() && !(hit.Area == kHitSelectionBar && hit.OnListMarker && mode == 0))
        EndBulletSelection();
    // ClickKeys strips all but the left button, Shift and Ctrl, so the three tests below are exact
    // and exclude one another. A press with both Ctrl and Shift matches none of them and falls
    // through to the branches chosen by area. Alt is tested apart, from the message or the
    // keyboard.
    const uint32_t keys = ClickKeys(message.Keys);
    const bool ctrlClick = keys == (TMouseMessage::kLeft | TMouseMessage::kControl);
    const bool shiftClick = keys == (TMouseMessage::kLeft | TMouseMessage::kShift);
    const bool plain = keys == TMouseMessage::kLeft;
    const bool alt = (message.Keys & TMouseMessage::kAlt) || platform::AltKeyDown();
    // A press counts as the third click while the time since the last double click is within the
    // system's double-click time: at 500 ms, a press after 300 ms counts and one after 600 ms does
    // not. Zero stands for no double click to follow.
    const bool triple = LastDoubleClickTick != 0 &&
                        platform::TickCount() - LastDoubleClickTick <= uint64_t(platform::DoubleClickTime());
    auto setAnchor = [&](const TTextPos& pos) {
        doc.SelectionAnchor = pos;
        AnchorCopy = pos;
    };
    // The end is exclusive: a line starting at offset 40 with 12 characters gives 40 to 52. The
    // hit supplies the page, since the line itself is asked only for its paragraph, index and
    // characters.
    auto lineRange = [&](TLine& line, TTextPos& from, TTextPos& to) {
        from = {line.Par->Index, line.FirstChar, hit.CaretPos.Page, line.LineIndex};
        to = {line.Par->Index, line.FirstChar + line.CharCount, hit.CaretPos.Page, line.LineIndex};
    };
    // Selects the clicked paragraph and leaves the mouse selecting, so a drag that follows starts
    // from a whole paragraph. The caret goes to the paragraph's start, quietly, so a paragraph
    // taller than the view does not make it jump. With kSelAdd the earlier selection stays.
    auto selectParagraph = [&](int32_t flags) {
        const int32_t par = hit.CaretPos.Par;
        doc.SetSelection(par, 0, flags, doc.Par(par).CharCount(), par);
        setAnchor({par, 0, 0, 0});
        AnchorParagraph = par;
        PlaceCaretQuietly(doc.SelectionAnchor);
        SelectionUnit = kUnitParagraph;
        Set(MouseSelecting, true);
    };
    // The anchor is read back from the document's caret after placing it, so both agree even where
    // placing adjusted the position. DownPos keeps the position as it was hit.
    auto characterSelect = [&] {
        doc.PlaceCaret(hit.CaretPos, TDoc::kCaretClearSelection);
        SelectionUnit = kUnitCharacter;
        Set(MouseSelecting, true);
        setAnchor(doc.Caret);
        DownPos = hit.CaretPos;
    };
    const bool area4 = hit.Area == kHitSelectionBar;
    // A press that is not a third click forgets the last double click, so later presses are not
    // measured against it.
    LastDoubleClickTick = triple ? LastDoubleClickTick : 0;
    // The view keeps still under a click that offers Click and Type.
    if (hit.ClickAndType) {
        // Pushed here and popped at the end under the same condition. A return added between the
        // two would leave the view held still.
        doc.PushFlags(kFlagKeepView);
        doc.SetFlag(kFlagKeepView, true);
    }

    // Alt with a plain left press starts a column block. Both ends begin at the hit, with LineX as
    // the horizontal edge, and WMMouseMove moves the far end. While a header or footer is edited,
    // the press is treated as an ordinary one.
    if (alt && plain && !doc.IsEditingHeaderFooter()) {
        doc.PlaceCaret(hit.CaretPos, TDoc::kCaretClearSelection);
        ColumnStart = ColumnEnd = hit.CaretPos;
        ColumnStartX = ColumnEndX = hit.LineX;
        Set(ColumnSelecting, true);
    } else {
        if (mode == 0)
            PlayEvent(kEventMouseClick);
        // The order of the cases matters: the selection bar comes first, then an existing
        // selection, which the press adds to, then a web address, and last the sentence. So Ctrl
        // on a web address opens it only while nothing is selected.
        if (ctrlClick && !hit.OnSelection && !hit.OnListMarker && !OnHyperlink()) {
            if (area4 && hit.Line) {
                TTextPos from, to;
                lineRange(*hit.Line, from, to);
                if (doc.HasSelection()) {
                    // kSelAdd keeps the pieces already selected and adds this line; the anchors
                    // move to the new piece so that a drag extends it.
                    doc.SetSelection(from.Par, from.Offset, TDoc::kSelAdd, to.Offset, to.Par);
                    AnchorPar = from.Par;
                    AnchorLine = from.Line;
                    setAnchor(from);
                    PlaceCaretQuietly(from);
                    SelectionUnit = kUnitLine;
                    Set(MouseSelecting, true);
                } else {
                    doc.SelectAll();
                    setAnchor(doc.Selection.Item(0).Start);
                    PlaceCaretQuietly(doc.SelectionAnchor);
                    // This selection is complete at the press and MouseSelecting is not set, so
                    // the release would not run the mouse mode's command. It is run here instead.
                    ClickInMouseMode();
                    CancelMouseMode();
                }
            } else if (doc.HasSelection()) {
                // Placed without kCaretClearSelection: the present selection stays while a new
                // piece grows from this anchor.
                doc.PlaceCaret(hit.CaretPos, 0);
                SelectionUnit = kUnitCharacter;
                setAnchor(doc.Caret);
                DownPos = hit.CaretPos;
                Set(MouseSelecting, true);
            } else if (hit.OnWebAddress) {
                doc.PlaceCaret(hit.CaretPos, 0);
                PlayEvent(kEventHyperlinkClick);
                std::string address;
                doc.SpanText(hit.WebAddress, address);
                TVarCommand_Param param;
                param.text = address;
                CommandManager().ExecuteCommandWithParam(kCmdOpenLink, param);
            } else {
                TFragment sentence{};
                doc.SentenceAt(hit.CaretPos, sentence);
                doc.SetSelection(sentence.Start.Par, sentence.Start.Offset, 0, sentence.End.Offset, sentence.End.Par);
                AnchorSentence = sentence;
                setAnchor(sentence.Start);
                PlaceCaretQuietly(sentence.Start);
                SelectionUnit = kUnitSentence;
                Set(MouseSelecting, true);
            }
        } else if (ctrlClick && hit.OnSelection && triple) {
            // The double click before has selected the word under the mouse, so the third press
            // lands on a selection. With Ctrl held, the paragraph is added to what is selected.
            selectParagraph(TDoc::kSelAdd);
        } else if (shiftClick) {
            // Without a selection the text is selected from where the caret stands to the click:
            // caret at 10, click at 25, anchor at 10. With one, its anchor stays, so a second
            // Shift click moves the same end again.
            if (!doc.HasSelection())
                setAnchor(doc.Caret);
            AnchorCopy = doc.SelectionAnchor;
            ExtendSelectionTo(hit.CaretPos, message.Keys);
            ClickInMouseMode();
        } else if (!area4) {
            // The link is not followed yet. The press point is kept, and WMLButtonUp follows the
            // link only if the button comes up at that very point; the caret or selection work
            // below goes on meanwhile.
            if (!doc.HasSelection() && OnHyperlink()) {
                Set(HyperlinkClickPending, true);
                HyperlinkPoint = {message.X, message.Y};
            }
            // These cases run from the most to the least specific, all on a point inside the
            // selection: third click, resize handle, dragging switched off, then the drag. Moving
            // the drag up would swallow the others.
            if (hit.OnSelection && triple) {
                selectParagraph(0);
            } else if (hit.OnSelection && hit.OnObject && hit.Handle) {
                StartPictureResize(hit, message.X, message.Y);
            } else if (hit.OnSelection && !Options().DragDrop && doc.Selection.Count() == 1) {
                doc.PlaceCaret(hit.CaretPos, TDoc::kCaretClearSelection);
            } else if (hit.OnSelection) {
                // A press on selected text may be a click or the start of a drag. ClickPending
                // marks it as a click until the mouse has moved two pixels; released before that,
                // the selection is cleared. A column block gets the pending click but no text
                // drag.
                if (doc.Selection.ColumnBlock) {
                    Set(ClickPending, true);
                } else {
                    Set(TextDrag, true);
                    DownScreenX = message.X;
                    DownScreenY = message.Y;
                    Set(DragStatusShown, false);
                    // With Ctrl held the drag copies, and no click is pending, so a release
                    // without moving does not clear the selection.
                    if (message.Keys & TMouseMessage::kControl)
                        Set(DragCopy, true);
                    else
                        Set(ClickPending, true);
                }
                // The selection must outlive this call, as it is the text to be dragged; flag 0
                // leaves it alone.
                doc.PlaceCaret(hit.CaretPos, 0);
            } else if (hit.OnObject) {
                // An object takes up one character of the text, so a range of length one selects
                // it.
                doc.SetSelection(hit.HitCharPos.Par, hit.HitCharPos.Offset, 0, hit.HitCharPos.Offset + 1,
                                 hit.HitCharPos.Par);
                setAnchor(hit.HitCharPos);
                PlaceCaretQuietly(hit.HitCharPos);
            } else {
                characterSelect();
            }
        } else {
            // The second argument grows with the clicks: 1 here, 2 in WMLButtonDblClk, 3 for a
            // third press. Ctrl inside a running bullet selection adds to the marked paragraphs
            // and names the clicked one; any other press on a marker first empties the list and
            // repaints, so old marks do not linger.
            if (hit.OnListMarker && mode == 0) {
                if (!triple && ctrlClick && InBulletSelection()) {
                    SelectListMarkers(hit, 1, hit.CaretPos.Par);
                } else {
                    if (InBulletSelection()) {
                        MarkedListParagraphs.clear();
                        Invalidate(nullptr);
                    }
                    SelectListMarkers(hit, triple ? 3 : 1, kNoColumn);
                }
            } else if (hit.ClickAndType) {
                characterSelect();
            } else if (triple) {
                // In the selection bar one click takes the line, two the paragraph and three the
                // whole document.
                doc.SelectAll();
                setAnchor(doc.Selection.Item(0).Start);
                PlaceCaretQuietly(doc.SelectionAnchor);
                ClickInMouseMode();
            } else if (hit.Line) {
                TTextPos from, to;
                lineRange(*hit.Line, from, to);
                doc.SetSelection(from.Par, from.Offset, 0, to.Offset, to.Par);
                // The line's paragraph and index are kept beside the text anchor, since the
                // selection unit is a line and a later drag has to know which one it began on.
                AnchorPar = from.Par;
                AnchorLine = from.Line;
                setAnchor(from);
                PlaceCaretQuietly(from);
                SelectionUnit = kUnitLine;
                Set(MouseSelecting, true);
            }
        }
    }
    if (hit.ClickAndType)
        doc.PopFlags();
    RememberedX = kNoColumn;
    PageKeyCaretRect = {};
}

// A Symbol field opens the symbols window on its character.
static bool SymbolFieldDoubleClick(TDoc& doc, const TTextPos& pos) {
    // Answers false when no Symbol field lies at the position, and the double click then goes on
    // to select a word. The type is checked again on the field found before its instruction is
    // parsed; an instruction that names no font falls back to Symbol.
    const TObjectHandle mark = doc.MarkAtPosition(pos, nullptr, {}, kFieldTypeSymbol, kMarkField);
    const TField* field = mark != kNoObject ? doc.LocatedField(mark) : nullptr;
    if (!field || field->Type != kFieldTypeSymbol)
        return false;
    int32_t code = 0;
    std::string font;
    ParseSymbolField(field->Instruction, code, font);
    ShowSymbolInInsertSymbolForm(font.empty() ? "Symbol" : font, code);
    return true;
}

// Handles the second press of a double click. Cases that open something, such as a header, a note
// or an object's command, return at once. Those that select a paragraph or a word set
// MouseSelecting, so dragging on extends by that unit, and record the tick that lets the next
// press count as a third.
void TDocForm::WMLButtonDblClk(const TMouseMessage& message) {
    if (!IsAlive())
        return;
    TDoc& doc = *Doc;
    const int32_t mode = MouseMode();
    if (mode == 1 || mode == 6)
        return;
    if (mode == 3) {
        ZoomAtPoint(message.X, message.Y, true, message.Keys);
        return;
    }
    THitInfo hit;
    HitTest(message.X, message.Y, hit);
    if (mode != 2 && mode != 4 && mode != 5)
        PlayEvent(kEventDoubleClick);
    if ((hit.Area == kHitHeader || hit.Area == kHitFooter) && !doc.IsEditingHeaderFooter()) {
        TPage& page = *doc.Pages[size_t(hit.CaretPos.Page)];
        doc.ToggleHeaderFooterMode(hit.Area == kHitHeader ? page.Header : page.Footer, hit.CaretPos.Page, nullptr);
        return;
    }
    // The reverse of the case above: a double click on text that is not active leaves header or
    // footer editing, and the clicked position goes along with the call.
    if (IsTextArea(hit.Area) && doc.IsParagraphInactive(hit.CaretPos.Par)) {
        doc.ToggleHeaderFooterMode(kNoObject, hit.CaretPos.Page, &hit.CaretPos);
        return;
    }
    if (hit.ClickAndType) {
        doc.ClearSelection(0);
        ClickAndTypeRecord = hit;
        // The record lives on the stack and goes to the command by address, so it is valid only
        // during that call. The form keeps its own copy of the hit in ClickAndTypeRecord.
        TClickAndTypeRecord record;
        record.TargetPar = hit.ClickAndTypePar;
        record.Count = hit.ClickAndTypeCount;
        record.Actions = hit.ClickAndTypeActions;
        ExecuteCommand(doc, TClickAndTypeArgs{&record});
        RememberedX = kNoColumn;
        PageKeyCaretRect = {};
        return;
    }
    const bool ctrl = (message.Keys & TMouseMessage::kControl) != 0;
    const int32_t addFlag = ctrl ? TDoc::kSelAdd : 0;
    if (hit.Area == kHitOutside) {
        if (doc.ViewMode == kViewPrintLayout && hit.OnNoteBand && hit.NoteBandLine && hit.NoteBandLine->Par) {
            // The band above the notes opens them at their first line.
            const TLine& band = *hit.NoteBandLine;
            TTextPos start{band.Par->Index, band.FirstChar, hit.CaretPos.Page, band.LineIndex};
            // While a header or footer is edited, the start of the band goes with the call that
            // leaves that mode; otherwise the caret is placed there first, because the command
            // that follows takes no position.
            if (doc.IsEditingHeaderFooter()) {
                doc.ToggleHeaderFooterMode(kNoObject, hit.CaretPos.Page, &start);
            } else {
                doc.PlaceCaret(start, TDoc::kCaretClearSelection);
                CommandManager().ExecuteCommand(kCmdFootnote);
            }
        } else if (doc.ViewMode == kViewPrintLayout && hit.OnPageGap)
            CommandManager().ExecuteCommand(8110);
        else if (doc.ViewMode == kViewPrintLayout && !hit.OnNoteBand)
            CommandManager().ExecuteCommand(260);
    } else if (hit.Area == kHitSelectionBar && hit.OnListMarker && mode == 0) {
        if (InBulletSelection()) {
            MarkedListParagraphs.clear();
            Invalidate(nullptr);
        }
        SelectListMarkers(hit, 2, kNoColumn);
        LastDoubleClickTick = platform::TickCount();
    } else if (hit.Area == kHitSelectionBar) {
        const int32_t par = hit.CaretPos.Par;
        doc.SetSelection(par, 0, addFlag, doc.Par(par).CharCount(), par);
        doc.SelectionAnchor = AnchorCopy = {par, 0, 0, 0};
        AnchorParagraph = par;
        PlaceCaretQuietly(doc.SelectionAnchor);
        Set(MouseSelecting, true);
        SelectionUnit = kUnitParagraph;
        LastDoubleClickTick = platform::TickCount();
        // WMMouseMove counts this down and forgets the double click at the third move. One or two
        // stray moves of the hand therefore still allow a triple click, while a real drag rules it
        // out.
        MoveCountdown = 3;
    } else if (IsTextArea(hit.Area)) {
        if (hit.OnObject) {
            // Another object selected is no reason to keep the selection.
            const bool selected = doc.IsObjectSelected() && doc.Selection.Item(0).Start.Par == hit.HitCharPos.Par &&
                                  std::min(doc.Selection.Item(0).Start.Offset, doc.Selection.Item(0).End.Offset) ==
                                      hit.HitCharPos.Offset;
            if (!selected)
                doc.SetSelection(hit.HitCharPos.Par, hit.HitCharPos.Offset, 0, hit.HitCharPos.Offset + 1,
                                 hit.HitCharPos.Par);
            CommandManager().ExecuteCommand(15000);
            return;
        }
        if (!ctrl && hit.NoteRef != kNoObject) {
            // The reference leads to its note text.
            TFragment range{};
            // Each lookup may fail: the mark may have no range, the field may be absent or have no
            // note. Any failure falls through to the word selection below instead of returning.
            if (doc.MarkRange(hit.NoteRef, range)) {
                TObjectHandle text = kNoObject;
                TField* ref = doc.LocatedField(hit.NoteRef);
                if (ref)
                    text = ref->Note;
                TFragment textRange{};
                if (text != kNoObject && doc.MarkRange(text, textRange)) {
                    doc.SetCaretAt(textRange.Start.Par, textRange.Start.Offset, TDoc::kCaretClearSelection,
                                   TDoc::kNoLineHint);
                    doc.ScrollCaretIntoView(1);
                    return;
                }
            }
        }
        // The same walk in the other direction: from the note text around the hit to its field,
        // then to the reference and its place in the text. Ctrl skips both jumps, as it is meant
        // to add a selection.
        if (!ctrl && hit.NoteNumber != kNoObject) {
            // The note's number leads back to its reference.
            const TObjectHandle text =
                doc.MarkAtPosition(hit.CaretPos, nullptr, {}, kAnyFieldType, kMarkNoteText);
            TField* note = text != kNoObject ? doc.LocatedField(text) : nullptr;
            TFragment refRange{};
            if (note && note->Reference != kNoObject && doc.MarkRange(note->Reference, refRange)) {
                doc.SetCaretAt(refRange.Start.Par, refRange.Start.Offset, TDoc::kCaretClearSelection,
                               TDoc::kNoLineHint);
                doc.ScrollCaretIntoView(1);
                return;
            }
        }
        if (!ctrl && SymbolFieldDoubleClick(doc, hit.CharPos))
            return;
        TTextSpan word{};
        doc.WordAt(hit.CaretPos, word);
        // The word is looked up at the caret position, which lies between characters, so it need
        // not contain the character pointed at. A word at offset 10 of length 5 covers 10 to 14: a
        // double click on character 12 selects 10 to 15, one on character 15 selects just 15 to
        // 16. A blank offset has no character to compare, so the word is taken.
        const int32_t c = hit.CharPos.Offset;
        if (c == kBlankOffset || (word.Length > 0 && word.Pos.Par == hit.CharPos.Par && c >= word.Pos.Offset &&
                                  c <= word.Pos.Offset + word.Length - 1)) {
            doc.SetSelection(word.Pos.Par, word.Pos.Offset, addFlag, word.Pos.Offset + word.Length, word.Pos.Par);
            doc.SelectionAnchor = AnchorCopy = word.Pos;
            // Both ends of the first word are kept, the start as the anchor and the end here, so
            // an extension to either side can still include the whole word.
            AnchorEnd = {word.Pos.Par, word.Pos.Offset + word.Length, 0, 0};
        } else {
            doc.SetSelection(hit.CharPos.Par, c, addFlag, c + 1, hit.CharPos.Par);
            doc.SelectionAnchor = AnchorCopy = hit.CharPos;
            AnchorEnd = {hit.CharPos.Par, c + 1, 0, 0};
        }
        doc.SelectionAnchor.Line = hit.CaretPos.Line;
        PlaceCaretQuietly(doc.SelectionAnchor);
        Set(MouseSelecting, true);
        SelectionUnit = kUnitWord;
        LastDoubleClickTick = platform::TickCount();
        MoveCountdown = 3;
    }
    RememberedX = kNoColumn;
    PageKeyCaretRect = {};
}

void TDocForm::WMLButtonUp(const TMouseMessage& message) {
    if (!IsAlive())
        return;
    TDoc& doc = *Doc;
    // Copied before anything else, because CancelMouseMode clears the very flags that decide below
    // what the release completes.
    const uint32_t state = State;
    THitInfo hit;
    HitTest(message.X, message.Y, hit);
    // Following a link takes a press that armed it, a release at the same pixel and, where the
    // option asks for it, Ctrl. The mouse mode is cancelled first, so no gesture is still running
    // if following the link closes this form.
    if (OnHyperlink() && (state & HyperlinkClickPending) &&
        (!Options().CtrlClkToFollowHLink || (message.Keys & TMouseMessage::kControl)) &&
        HyperlinkPoint.X == message.X && HyperlinkPoint.Y == message.Y) {
        CancelMouseMode();
        FollowHyperlink(doc, m_hitLists.Hyperlinks.front());
        if (!IsAlive())
            return;
    }
    // A press on the selection that never became a drag ends as a click. Clearing the selection
    // here also keeps such a click from being dropped below, as Drop needs a selection.
    // CancelMouseMode does not clear this flag, so it is done here.
    if (Has(ClickPending)) {
        doc.ClearSelection(0);
        Set(ClickPending, false);
    }
    CancelMouseMode();
    // The gesture's marks are gone by now, and the result is applied according to the copied
    // state. A text drag takes precedence over a resize.
    if (!(state & TextDrag) && (state & ResizingPicture))
        CommitPictureResize();
    if ((state & TextDrag) && doc.HasSelection())
        Drop(state);
    // The mouse mode's command waits for the release, when the dragged selection has reached its
    // final extent.
    if (state & (MouseSelecting | ColumnSelecting))
        ClickInMouseMode();
}

void TDocForm::WMMButtonDown(const TMouseMessage& message) {
    if (!IsAlive())
        return;
    // Comes first, as it takes down a marker still shown: DrawPanMarker does nothing while one is
    // up, and the old origin would stay marked. The origin in turn must be set before the marker
    // is drawn from it.
    CancelMouseMode();
    SetFocus();
    Set(Panning, true);
    PanOriginX = message.X;
    PanOriginY = message.Y;
    DrawPanMarker();
    // The main window's auto-scroll step pans; it ticks only meanwhile.
    // A frame's pace: a 1 ms timer really fires every millisecond here.
    constexpr int32_t kAutoScrollMs = 16;
    if (TMainForm* main = GetMainForm())
        main->StartTimer(kTimerAutoScroll, kAutoScrollMs);
}

namespace {

// The still wheel-scroll cursor, drawn as the mark of the panning origin.
constexpr const char* kPanMarkerImage = "WHLSCL11STAT";
constexpr int32_t kPanMarkerSize = 32;
constexpr int32_t kPanMarkerHotSpot = 15;

// Loaded and decoded on the first call and kept for the life of the program, so the painting
// callback can ask for it each time at no cost and the reference stays valid.
const platform::TImage& PanMarkerImage() {
    static const platform::TImage image = [] {
        const TResourceBlock png = LoadResourceData(kPanMarkerImage, "CURSOR");
        return platform::DecodePngImage(png.Data, png.Size);
    }();
    return image;
}

} // namespace

// The hot spot sits on the panning origin: for an origin of 100, 80 the square runs from 85, 65 to
// 117, 97.
TRect TDocForm::PanMarkerRect() const {
    const int32_t left = PanOriginX - kPanMarkerHotSpot, top = PanOriginY - kPanMarkerHotSpot;
    return {left, top, left + kPanMarkerSize, top + kPanMarkerSize};
}

void TDocForm::DrawPanMarker() {
    if (PanMarkerShown)
        return;
    const TRect square = PanMarkerRect();
    // The callback runs later, when the window paints its marks, so it holds its own copy of the
    // square. A reference to the local would be dangling by then.
    m_window.SetMark(kMarkPanOrigin, square, [square](platform::TDeviceContext& surface) {
        const platform::TImage& image = PanMarkerImage();
        // Laid over what the view shows, as a cursor is: translucent pixels blend.
        for (int32_t y = 0; y < image.Height(); ++y)
            for (int32_t x = 0; x < image.Width(); ++x) {
                const uint32_t argb = image.Pixel(x, y);
                const uint32_t alpha = argb >> 24;
                if (alpha == 0)
                    continue;
                const platform::TColorRef below = surface.GetPixel(square.Left + x, square.Top + y);
                // A pixel that cannot be read has nothing to blend with and is left out.
                if (below == platform::kInvalidColor)
                    continue;
                auto mix = [alpha](uint32_t over, uint32_t under) {
                    // Adding 127 before the division rounds to the nearest value: 10 over 0 with
                    // alpha 150 is 1500 / 255, about 5.9, and gives 6 where plain division would
                    // give 5. The weights add up to 255, so the result fits a byte.
                    return uint8_t((over * alpha + under * (255 - alpha) + 127) / 255);
                };
                surface.SetPixel(square.Left + x, square.Top + y,
                                 platform::Rgb(mix((argb >> 16) & 0xFF, below & 0xFF),
                                               mix((argb >> 8) & 0xFF, (below >> 8) & 0xFF),
                                               mix(argb & 0xFF, (below >> 16) & 0xFF)));
            }
    });
    PanMarkerShown = true;
}

void TDocForm::ErasePanMarker() {
    if (!PanMarkerShown)
        return;
    m_window.RemoveMark(kMarkPanOrigin);
    PanMarkerShown = false;
}

// The common end of the mouse gestures, also called before a new pan. It takes down marks, timers
// and status text but commits nothing, so a caller that wants the result must copy State
// beforehand. Each flag is tested before the mask below clears it; clearing first would leave the
// timers running and the status text in place.
void TDocForm::CancelMouseMode() {
    if (Has(AutoScrollTimer))
        m_window.SetDragTimer(0);
    EraseDropCaret();
    if (Has(DragStatusShown))
        if (TMainForm* main = GetMainForm())
            main->SetStatusMode(kStatusPanels);
    // Inverting the frame again removes it, so this must happen only while it is shown; otherwise
    // the call would draw one.
    if (FrameShown)
        InvertResizeFrame();
    ErasePanMarker();
    if (Has(ResizingPicture))
        if (TMainForm* main = GetMainForm())
            main->SetStatusMode(kStatusPanels);
    if (Has(Panning))
        if (TMainForm* main = GetMainForm())
            main->StopTimer(kTimerAutoScroll);
    Set(AutoScrollTimer | TextDrag | DragCopy | OleDragOver | MouseSelecting | ColumnSelecting | ResizingPicture |
            HandScrolling | Panning | HyperlinkClickPending,
        false);
    CancelRulerDrags();
}

void TDocForm::HideTransientMarks() {
    // Called before every paint and scroll. The marks lie over the view and
    // the window draws them after its paint, so they stay through one; a
    // scroll moves what lies under them, and they go. The drop caret also
    // records that a drop position was chosen, so it is not taken down here:
    // the paint puts it back.
    if (m_paintingView)
        return;
    // Either ruler may be absent, and one that is not being dragged has no feedback to hide.
    for (TRuler* ruler : {m_ruler.get(), m_verRuler.get()})
        if (ruler && ruler->Dragging())
            ruler->HideDragFeedback();
    if (FrameShown)
        InvertResizeFrame();
    ErasePanMarker();
}

// --- Moves --------------------------------------------------------------------------------

namespace {

// The program's cursor pictures, given to the platform on first use.
void LoadCursorImages() {
    static bool loaded = false;
    if (loaded)
        return;
    // Set before the table is read, so a missing table is not looked for again at every mouse
    // move.
    loaded = true;
    const TResourceBlock table = LoadResourceData("HOTSPOTS", "CURSOR");
    if (!table.Data)
        return;
    // The resource is copied with its size, as it need not end in a zero. Each entry is an id, a
    // resource name and the two hot spot coordinates; reading stops at the first entry that does
    // not parse.
    std::istringstream lines(std::string(reinterpret_cast<const char*>(table.Data), table.Size));
    int32_t id = 0, hotX = 0, hotY = 0;
    std::string name;
    while (lines >> id >> name >> hotX >> hotY) {
        const TResourceBlock png = LoadResourceData(name, "CURSOR");
        platform::SetProgramCursorImage(id, png.Data, png.Size, hotX, hotY);
    }
}

} // namespace

void TDocForm::SetMouseCursor(int32_t id) {
    LoadCursorImages();
    // Giving the same cursor again would only cost the move its time.
    if (id == m_mouseCursor && platform::ControlCursor(m_window.Host()) == id)
        return;
    m_mouseCursor = id;
    platform::SetCursorNow(m_window.Host(), id);
}

// Picks the cursor for a point when no gesture is running. The first case that fits wins, so the
// order is the priority: Click and Type, selection bar, links, notes, selection, objects, web
// addresses, plain text. It should promise what WMLButtonDown does with the same keys, so the two
// have to be changed together.
int32_t TDocForm::HoverCursor(const THitInfo& hit, uint32_t keys) const {
    const int32_t mode = MouseMode();
    TDoc& doc = *Doc;
    if (hit.ClickAndType && mode == 0)
        return hit.ClickAndTypeCursor;
    if (hit.Area == kHitSelectionBar) {
        switch (mode) {
        case 2: return 16;
        case 4: return 24;
        case 5: return 28;
        case 6: return 33;
        default: return hit.OnListMarker ? 46 : 11;
        }
    }
    const bool ctrl = (keys & TMouseMessage::kControl) != 0;
    if (OnHyperlink()) {
        // If the option asks for Ctrl, the link cursor appears only while it is held. If not, it
        // appears except when Ctrl is held over an existing selection.
        if (Options().CtrlClkToFollowHLink ? ctrl : !(doc.HasSelection() && ctrl))
            return 20;
    }
    if (hit.NoteRef != kNoObject || hit.NoteNumber != kNoObject)
        return 47;
    if (hit.OnSelection) {
        if (mode == 6)
            return 33;
        if (hit.OnObject) {
            // Handles that add up to nine share a cursor: 2 and 7 both give 3, 4 and 5 both give
            // 5. Without a handle the object shows the cursor of any selected text.
            switch (hit.Handle) {
            case 1: case 8: return 4;
            case 2: case 7: return 3;
            case 3: case 6: return 2;
            case 4: case 5: return 5;
            default: return 1;
            }
        }
        return 1;
    }
    if (hit.OnObject)
        return 1;
    // As with the click, a web address gives way to an existing selection, which Ctrl would
    // extend.
    if (hit.OnWebAddress && (keys == 8 || keys == 9) && !doc.HasSelection())
        return 20;
    // Each text cursor is followed by its italic form, so adding one picks it: in mode 2, 13 over
    // upright text and 14 over italic.
    const int32_t italic = IsItalicAt(doc, hit.CaretPos) ? 1 : 0;
    switch (mode) {
    case 2: return 13 + italic;
    case 4: return 21 + italic;
    case 5: return 25 + italic;
    case 6: return 33;
    default: return 9 + italic;
    }
}

// Carries on whatever the press began. Panning and the hand and zoom modes need no hit test and
// return early; after it, one gesture flag at most is acted on, in the order selecting, text drag,
// resize, column block. With none set, the move merely updates the cursor.
void TDocForm::WMMouseMove(const TMouseMessage& message) {
    if (!IsAlive() || Has(OleDragOut))
        return;
    TDoc& doc = *Doc;
    const int32_t mode = MouseMode();
    const int32_t x = message.X, y = message.Y;
    if (Has(Panning)) {
        const int32_t dx = x - PanOriginX, dy = y - PanOriginY;
        // Row and column choose one of nine cursors around the origin, 1 being the neutral middle
        // within 16 pixels. With sideways panning possible, 20 right and 30 up gives row 0, column
        // 2 and so 34 + 0 + 2 = 36; at rest it is 38. The column stays neutral when the view
        // already shows the full width or the zoom is not a percentage.
        const int row = std::abs(dy) < 17 ? 1 : dy > 16 ? 2 : 0;
        const bool sideways = ViewWidth < doc.ScrollExtent.X && doc.ZoomKind == kZoomPercent;
        const int column = (std::abs(dx) < 17 || !sideways) ? 1 : dx > 16 ? 2 : 0;
        SetMouseCursor(34 + 3 * row + column);
        return;
    }
    if (mode == 1) {
        if (Has(HandScrolling)) {
            // The scroll position follows the grab, within the document.
            const TPoint target = doc.ClampScrollPos(
                {HandScrollOrigin.X - (x - HandPoint.X), HandScrollOrigin.Y - (y - HandPoint.Y)});
            if (target.X != doc.ScrollPos.X || target.Y != doc.ScrollPos.Y)
                doc.ScrollTo(target);
        }
        SetMouseCursor(Has(HandScrolling) ? 18 : 17);
        return;
    }
    if (mode == 3) {
        SetMouseCursor(19);
        return;
    }
    LastMoveX = x;
    LastMoveY = y;
    THitInfo hit;
    HitTest(x, y, hit);
    const bool inText = IsTextArea(hit.Area) && !doc.IsParagraphInactive(hit.CaretPos.Par);
    // Off the active text, a selecting drag just keeps the automatic scrolling going and leaves
    // the selection as it is. A text drag or a resize goes on to its own handling below.
    if (!inText && !Has(TextDrag | ResizingPicture)) {
        if (Has(MouseSelecting | ColumnSelecting)) {
            StartDragAutoScroll(x, y, message.Keys);
            return;
        }
        if ((hit.Area == kHitHeader || hit.Area == kHitFooter) && doc.IsEditingHeaderFooter())
            SetMouseCursor(9);
        else if (hit.OnPageGap)
            SetMouseCursor(Options().HideWhiteSpace ? 49 : 48);
        else
            SetMouseCursor(1);
        return;
    }
    // One pixel of movement still counts as a click; from two pixels in either direction the press
    // is a drag, and the release no longer clears the selection.
    if (Has(ClickPending) && (std::abs(x - DownScreenX) >= 2 || std::abs(y - DownScreenY) >= 2))
        Set(ClickPending, false);
    if (MoveCountdown > 0 && --MoveCountdown == 0)
        LastDoubleClickTick = 0;
    if (Has(MouseSelecting)) {
        StartDragAutoScroll(x, y, message.Keys);
        // The selection grows only within the story of its anchor, so a drag cannot join, say,
        // body text with a paragraph of another story. The scrolling and the cursor go on
        // regardless.
        if (doc.StoryOfParagraph(hit.CaretPos.Par) == doc.StoryOfParagraph(doc.SelectionAnchor.Par))
            ExtendMouseSelection(hit, message.Keys);
        const int32_t italic = IsItalicAt(doc, hit.CaretPos) ? 1 : 0;
        SetMouseCursor((mode == 2 ? 13 : mode == 4 ? 21 : mode == 5 ? 25 : 9) + italic);
    } else if (Has(TextDrag)) {
        StartDragAutoScroll(x, y, message.Keys);
        TextDragMove(hit, message.Keys);
    } else if (Has(ResizingPicture)) {
        StartDragAutoScroll(x, y, message.Keys);
        // Switched once and not at each move; CancelMouseMode brings the panels back when the
        // resize ends.
        if (TMainForm* main = GetMainForm(); main && main->StatusMode() != kStatusText)
            main->SetStatusMode(kStatusText);
        TrackPictureResize(x, y);
    } else if (Has(ColumnSelecting)) {
        StartDragAutoScroll(x, y, message.Keys);
        SelectColumnBlock(hit.CaretPos, hit.LineX);
        SetMouseCursor(mode == 2 ? 15 : mode == 4 ? 23 : mode == 5 ? 27 : 1);
    } else {
        // Alt is taken out because HoverCursor compares the whole key state with exact values in
        // one case, and an extra bit would make that fail.
        SetMouseCursor(HoverCursor(hit, message.Keys & ~TMouseMessage::kAlt));
    }
}

// Applies the current mouse mode to the selection just made. Modes 4 and 5 then drop the selection
// but keep the caret in place, after checking that the command has not closed the form; in mode 2
// the selection is not touched here. In other modes a finished selection is left as it is.
void TDocForm::ClickInMouseMode() {
    switch (MouseMode()) {
    case 2: CommandManager().ExecuteCommand(kCmdFormatBrush); break;
    case 4:
    case 5:
        CommandManager().ExecuteCommand(MouseMode() == 4 ? kCmdApplyHighlight : kCmdApplyFontColor);
        if (IsAlive())
            Doc->PlaceCaret(Doc->Caret, TDoc::kCaretClearSelection);
        break;
    default: break;
    }
}

void TDocForm::ZoomAtPoint(int32_t x, int32_t y, bool enlarge, uint32_t keys) {
    // kNoColumn as x means that no point was given, and the middle of the view is used; y is then
    // ignored.
    if (x == kNoColumn) {
        x = ViewLeft + ViewWidth / 2;
        y = ViewTop + ViewHeight / 2;
    }
    THitInfo hit;
    HitTest(x, y, hit);
    // Ctrl wins over Shift when both are held: the step is 10 with Ctrl, 100 with Shift alone and
    // 25 without either.
    const int32_t step = (keys & TMouseMessage::kControl) ? 10 : (keys & TMouseMessage::kShift) ? 100 : 25;
    TVarCommand_Param param;
    param.number = step;
    param.mode = enlarge ? 1 : 0;
    // The hit test takes window coordinates, while the command gets the point relative to the
    // view: with the view's left edge at 40, an x of 240 is passed as 200.
    param.x = x - ViewLeft;
    param.y = y - ViewTop;
    param.page = hit.CaretPos.Page;
    CommandManager().ExecuteCommandWithParam(kCmdZoomAtPoint, param);
    PlayEvent(enlarge ? kEventZoomIn : kEventZoomOut);
}
