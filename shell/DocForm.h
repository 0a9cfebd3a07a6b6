#pragma once

#include "document/DocWindowServices.h"
#include "document/TextPos.h"
#include "platform/DocViewWindow.h"
#include "platform/Image.h"
#include "platform/Keys.h"
#include "platform/WorkArea.h"
#include "shell/HitTest.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TDoc;
class TRuler;
class TScrollBar95;
namespace platform {
class TSpeedButton;
class THintWindow;
class TPanel;
} // namespace platform

// The window of one open document: the view with its caret, the two scroll
// bars, the panel of view buttons above the vertical bar and the panel of
// browse buttons below it. It routes the keyboard into its document; the
// painting, layout, caret geometry and scrolling are the document's.
class TDocForm final : public TDocWindow, public platform::TDocViewHandler, private platform::TKeyTarget {
public:
    // While a print job runs the document is drawn at the printer's zoom:
    // the view shows what it showed before the job.
    void TakePrintSnapshot();
    void DropPrintSnapshot() { m_printSnapshot.reset(); }
    // The keys of what the view lays over the document (TDocViewWindow::SetMark).
    static constexpr uint32_t kMarkRulerGuides = 1, kMarkVerticalRulerGuides = 2, kMarkResizeFrame = 3,
                              kMarkPanOrigin = 4;
    // Window state flags.
    enum TState : uint32_t {
        BareRender = 1u << 0,
        AutoScrollTimer = 1u << 1,
        TextDrag = 1u << 2,
        DragCopy = 1u << 3,
        OleDragOver = 1u << 4,
        MouseSelecting = 1u << 5,
        DragStatusShown = 1u << 6,
        ShiftSelecting = 1u << 7,
        ResizingPicture = 1u << 8,
        CaretPending = 1u << 9,
        CaretShown = 1u << 10,
        DropCaretShown = 1u << 11,
        ScrollBarsUpdating = 1u << 12,
        ThumbHintShown = 1u << 13,
        Panning = 1u << 14,
        CapsLockPressed = 1u << 15,
        NumLockPressed = 1u << 16,
        // The mouse handling's.
        ColumnSelecting = 1u << 17,
        ClickPending = 1u << 18,
        HandScrolling = 1u << 19,
        HyperlinkClickPending = 1u << 20,
        OleDragOut = 1u << 21,
        // The caret is drawn while another window (Go To) has the focus.
        FakeCaretShown = 1u << 22,
    };

    static constexpr int32_t kNoColumn = static_cast<int32_t>(0x80000000);
    // The drag auto-scroll's period, for text and ruler drags alike: the
    // display's frame, not a busy 1 ms loop that flings the view to its end.
    static constexpr int32_t kDragTimerMs = 16;
    // The optional message of the close question.
    static constexpr uint8_t kSaveChangesMessage = 6;
    // The undo name "Header and Footer".
    static constexpr uint8_t kHeaderFooterUndoName = 53;

    // Inside the main frame's document area, or top-level without one.
    TDocForm(TDoc& doc, void* frameArea);
    ~TDocForm() override;
    TDocForm(const TDocForm&) = delete;
    TDocForm& operator=(const TDocForm&) = delete;

    // The form of a document's window; none for another kind of window.
    static TDocForm* Of(const TDoc& doc);

    platform::TDocViewWindow& Native() { return m_window; }
    // The browse-object button on the screen; the view's bottom right corner
    // while the button is hidden.
    platform::TScreenRect BrowseObjectButtonRect() const;
    // The browse-object button stays down while its picker is open.
    void SetBrowseObjectButtonDown(bool down);
    bool BrowseObjectButtonDown() const;
    bool IsAlive() const;
    bool Has(uint32_t flags) const { return (State & flags) != 0; }
    void Set(uint32_t flags, bool on) { State = on ? State | flags : State & ~flags; }

    // Shows the window, maximised or at its cascaded place, and focuses it.
    void ShowWindow(bool maximized);
    // The icon of the document's file type.
    void UpdateIcon();

    // --- TDocWindow ---
    platform::TRect ClientRect() const override;
    platform::TRect ViewRect() const override;
    bool HasFocus() const override;
    void LayoutControls(const platform::TRect& client) override;
    void SetViewRect(const platform::TRect& client) override;
    void Relayout() override;
    void UpdateRulers() override;
    void UpdateViewButtons() override;
    void SetScrollPositions(int32_t x, int32_t y) override;
    void SetScrollRanges(int32_t maxX, int32_t maxY, int32_t largeX, int32_t largeY) override;
    void SetScrollBarsVisible(bool visible) override;
    void UpdateScrollPageSizes() override;
    void HideCaret() override;
    bool ShouldShowCaret() override;
    bool MarkCaretPending() override;
    void RecreateCaret() override;
    void HideTransientMarks() override;
    void Invalidate(const platform::TRect* rect) override;
    void Scroll(int32_t dx, int32_t dy) override;
    void SetFocus() override;
    void BringToFront() override;
    void DetachDocument() override;

    // The view rectangle that the client rectangle leaves for the document.
    platform::TRect GetViewRect(const platform::TRect& client) const;
    void ShowCaret();
    // Draws the caret while the window lacks the focus, until HideFakeCaret.
    void ShowFakeCaret();
    void HideFakeCaret();
    // Window and document view coordinates.
    platform::TPoint WindowToDoc(platform::TPoint p) const;
    platform::TPoint DocToWindow(platform::TPoint p) const;
    // Clips the rectangle to the view; false when nothing is left.
    bool IntersectsView(platform::TRect& rect) const;

    // --- Scroll bars ---
    void HorScrlBar95Change();
    void VerScrlBar95Change();
    void ControlsEnter();
    TScrollBar95& HorScrlBar95() { return *m_horBar; }
    TScrollBar95& VerScrlBar95() { return *m_verBar; }
    platform::TPanel& ViewPanel() { return *m_viewPanel; }
    platform::TPanel& NavPanel() { return *m_navPanel; }

    // --- Rulers ---
    TRuler* HorizontalRuler() { return m_ruler.get(); }
    TRuler* VerticalRuler() { return m_verRuler.get(); }
    // Both rulers forget what they last showed and render at the next update.
    void ResetRulers();
    // The ruler whose marker is being dragged; none without a drag.
    TRuler* DraggedRuler() const { return m_draggedRuler; }
    // A ruler drag moved to the ruler point: the view scrolls while it lies
    // outside the ruler.
    void StartRulerDragAutoScroll(TRuler& ruler, int32_t x, int32_t y);
    void EndRulerDrag(TRuler& ruler);
    // Abandons a ruler drag (Esc, focus loss): the rulers show the document again.
    void CancelRulerDrags();
    // The ruler's pop-up menu at the ruler point.
    void ShowRulerMenu(TRuler& ruler, int32_t x, int32_t y);

    // --- Thumb hint ---
    void ThumbDragged(int32_t position);
    void ThumbDragEnded();
    const std::u16string& ThumbHintText() const { return m_thumbHintText; }

    // --- Closing ---
    // True when the window may close; asks about unsaved changes.
    bool FormCloseQuery();
    // The registry closes the document, which frees this window.
    void FormClose();
    // The close query, then the close; false when the window stayed.
    bool Close();

    // --- Keyboard ---
    // A key down that the key notifications left over, in the order of the
    // window's own handling; true when it was consumed.
    bool CNKeyDown(platform::TKeyMessage& message, bool autoRepeat);
    void WMKeyDown(platform::TKeyMessage& message);
    void WMKeyUp(platform::TKeyMessage& message);
    // A typed character (16-bit); true when it was consumed.
    bool CNChar(char16_t character);
    // Characters from the input method, one at a time by their codes.
    void ImeChars(const std::u16string& text);
    // The numeric code entry of Alt and the numeric pad ("0169", "X3A9").
    void InsertCharacterByCode(const std::string& text);

    // The caret movement keys (virtual keys 33 to 40); true when consumed.
    bool MoveCaretByKey(uint16_t key, uint8_t shift);

    // --- Mouse ---
    // What lies under the window point; refills the hit lists.
    void HitTest(int32_t x, int32_t y, THitInfo& hit);
    const THitLists& HitLists() const { return m_hitLists; }
    void MouseMessage(const platform::TMouseMessage& message) override;
    void WMLButtonDown(const platform::TMouseMessage& message);
    void WMLButtonDblClk(const platform::TMouseMessage& message);
    void WMLButtonUp(const platform::TMouseMessage& message);
    void WMMouseMove(const platform::TMouseMessage& message);
    void WMMButtonDown(const platform::TMouseMessage& message);
    // Ends every mouse action: flags, auto-scroll and the drop caret.
    void CancelMouseMode();
    void ExtendMouseSelection(const THitInfo& hit, uint32_t keys);
    void ExtendSelectionTo(const TTextPos& position, uint32_t keys);
    void SelectColumnBlock(const TTextPos& corner, int32_t cornerX);
    void PlaceCaretQuietly(const TTextPos& position);
    void ClickInMouseMode();
    void ZoomAtPoint(int32_t x, int32_t y, bool enlarge, uint32_t keys);
    void StartDragAutoScroll(int32_t x, int32_t y, uint32_t keys);
    // Bullet selection: mode 1 a click, 2 a double click, 3 a triple click;
    // `paragraph` (kNoColumn: none) is toggled by a Ctrl+click.
    void SelectListMarkers(const THitInfo& hit, int32_t mode, int32_t paragraph);
    // Leaves bullet selection: no marked paragraph, the caret alone.
    void EndBulletSelection();
    bool InBulletSelection() const;
    // Picture resizing by one of the selected object's handles.
    void StartPictureResize(const THitInfo& hit, int32_t x, int32_t y);
    void TrackPictureResize(int32_t x, int32_t y);
    void CommitPictureResize();
    // Shows or takes off the resize frame over the view.
    void InvertResizeFrame();
    // The mark of the middle-button panning origin, 32 by 32 pixels about it.
    void DrawPanMarker();
    void ErasePanMarker();
    platform::TRect PanMarkerRect() const;
    // One tick of the drag timer.
    void DragTimer() override;

    // --- Drag and drop with other windows and programs (DocDragDrop.cpp) ---
    uint32_t DragMessage(const platform::TDragMessage& message) override;
    // The selection handed to the desktop's drag when the pointer leaves the
    // window; a move into another window deletes it here.
    void DragOut();
    // After the desktop's drag: a move deletes the selection as one "Drag &
    // Drop" step, linked to the drop's step when that went into this program.
    void FinishDragOut(uint32_t effect);
    // The drop target's state for the drag over this window.
    bool DropAccepted = false;
    bool DropOffersClip = false;
    uint32_t DropAllowed = 0;
    uint32_t DropLastEffect = 0;
    // The auto-scroll is moving the drag, not the pointer.
    bool m_scrollMove = false;
    void ShowDragStatus();
    // The hit of the latest double click that asked for Click and Type
    // formatting: the record the formatting operation reads.
    THitInfo ClickAndTypeRecord;
    // The cursor id the window shows now.
    int32_t MouseCursor() const { return m_mouseCursor; }

    // --- Context menus and the wheel ---
    void WMRButtonDown(const platform::TMouseMessage& message);
    // The keyboard's context menu, for the caret.
    void WMContextMenu();
    void WMMouseWheel(const platform::TWheelMessage& message);
    // Composes the parts (TContextPart bits) into one pop-up at the screen point.
    void ShowContextMenu(platform::TPoint screen, uint32_t parts);
    // The caret position of the last right click, which the menu's commands act on.
    TTextPos ContextPos;
    // While the keyboard's menu is on its way: the band the menu must not cover.
    const platform::TRect* PopupExclusion = nullptr;

    // --- Hints and the spelling menu ---
    // The hint for a window point; `reevaluateMs` says when to ask again.
    std::u16string HintText(int32_t x, int32_t y, int32_t& reevaluateMs);
    bool IsCaretOnMisspeltWord();
    void ShowSpellingMenu(const TTextPos& position);

    enum TSelectionUnit : uint8_t { kUnitCharacter = 0, kUnitSentence = 1, kUnitLine = 2, kUnitParagraph = 3, kUnitWord = 4 };
    uint8_t SelectionUnit = kUnitCharacter;
    int32_t AnchorPar = 0, AnchorLine = 0, AnchorParagraph = 0;
    TFragment AnchorSentence{};
    TTextPos AnchorCopy, AnchorEnd, DownPos;
    int32_t DownScreenX = 0, DownScreenY = 0;
    uint64_t LastDoubleClickTick = 0;
    int32_t MoveCountdown = 0;
    platform::TPoint HyperlinkPoint;
    TTextPos ColumnStart, ColumnEnd;
    int32_t ColumnStartX = 0, ColumnEndX = 0;
    int32_t PanOriginX = 0, PanOriginY = 0;
    bool PanMarkerShown = false;
    uint32_t DragKeys = 0;
    // The remembered drag point, pushed outward by every auto-scroll step;
    // 32 bits and saturated so that a resting pointer never wraps it.
    int32_t LastMouseX = 0, LastMouseY = 0;
    uint64_t LastMouseTick = 0;
    // The latest move's point, for the drag threshold.
    int32_t LastMoveX = 0, LastMoveY = 0;
    platform::TPoint HandPoint, HandScrollOrigin;
    // The paragraphs whose list markers are selected, in order.
    std::vector<int32_t> MarkedListParagraphs;
    // Picture resizing: the object, its place, the handle, the edges that
    // stay, the frame shown (document view pixels) and the size limits.
    TDocObject* ResizeObject = nullptr;
    int32_t ResizePar = 0, ResizeLine = 0, ResizeOffset = 0;
    uint8_t ResizeHandle = 0;
    int32_t GrabOffsetX = 0, GrabOffsetY = 0;
    int32_t MinWidth = 0, MinHeight = 0, MaxWidth = 0, MaxHeight = 0;
    int32_t FixedLeft = 0, FixedTop = 0, FixedRight = 0, FixedBottom = 0;
    int32_t FrameLeft = 0, FrameTop = 0, FrameRight = 0, FrameBottom = 0;
    bool FrameShown = false;

    TDoc* Doc = nullptr;
    int32_t RememberedX = kNoColumn;
    int32_t RememberedLineX = 0;
    int32_t ThumbHintPage = kNoColumn;
    int32_t ThumbHintWidth = 0;
    int32_t ViewLeft = 0, ViewTop = 0, ViewRight = 0, ViewBottom = 0;
    int32_t ViewWidth = 0, ViewHeight = 0;
    std::unique_ptr<platform::TImage> m_printSnapshot;
    // The window's paint is drawing the view (the marks over it stay).
    bool m_paintingView = false;
    platform::TRect PageKeyCaretRect{};
    int32_t KeyRepeatCount = 0;
    uint32_t LastKeyDown = 0;
    uint32_t PreviousTypedKey = 0;
    int32_t SoundFailureCount = 0;
    uint32_t State = 0;

private:
    // --- TDocViewHandler ---
    void Resized(int32_t width, int32_t height) override;
    void Paint(platform::TDeviceContext& surface, const platform::TRect& rect) override;
    void KeyMessage(platform::TKeyMessage& message, const platform::TKeyEventInfo& info) override;
    bool WantsShortcutKey(const platform::TKeyMessage& message) override;
    void InputMethodCommit(const std::u16string& text) override;
    platform::TRect InputCursorRect() override;
    void FocusChanged(bool focused) override;
    void CaretTimer() override;
    void CloseRequested() override;
    void Activated() override;
    void MouseWheel(const platform::TWheelMessage& message) override { WMMouseWheel(message); }
    void ContextMenuKey() override { WMContextMenu(); }
    std::u16string HintAt(int32_t x, int32_t y, int32_t& reevaluateMs) override {
        return HintText(x, y, reevaluateMs);
    }

    // --- TKeyTarget: the window wants every key itself ---
    bool RouteKeys() const override { return true; }
    bool TakesAsChildKey(const platform::TKeyMessage&) override { return false; }
    bool WantsSpecialKey(uint16_t) override { return true; }
    uint32_t DialogCode() override;
    bool OfferDialogKey(const platform::TKeyMessage&) override { return false; }
    bool OfferDialogChar(const platform::TKeyMessage&) override { return false; }

    void SetMouseCursor(int32_t id);
    // A right click with `reruns` repeats left for the moves that ask for one.
    void RightButtonDown(const platform::TMouseMessage& message, int reruns);
    bool SwitchEditedHeaderFooter(const THitInfo& hit);
    // The scroll bars' own menus, "HSCRLBAR" and "VSCRLBAR".
    void AttachScrollBarMenus();
    int32_t HoverCursor(const THitInfo& hit, uint32_t keys) const;
    void TextDragMove(const THitInfo& hit, uint32_t keys);
    // The drop caret is the window's caret overlay at the document's caret
    // point: painting and scrolling leave it alone, so it stays shown (and the
    // drop position chosen) until the drag ends.
    void DrawDropCaret();
    void EraseDropCaret();
    void Drop(uint32_t state);
    bool OnHyperlink() const;

    void PlaceCascaded();
    void FlipCaret();
    void SyncScrollBars();
    void PlaceRulers(const platform::TRect& client, bool horizontal, bool vertical, int32_t verBarWidth, int32_t horBottom);
    void RulerDragTimer();
    // Typing: the keystroke sound and the lock and end-of-line warnings.
    void PlayKeystroke(uint32_t key, bool& soundsDisabled);
    bool LockWarning(char16_t character, bool& soundsDisabled);
    void EndOfLineWarning(bool& soundsDisabled);
    std::u16string ThumbHintFor(int32_t page);

    // Caret keys.
    bool VerticalTarget(bool up, TTextPos& target);
    bool TextOrderLine(bool up, TTextPos& target);
    bool NeighbourHeaderFooterLine(bool up, TTextPos& target);
    bool GeometricLine(bool up, TTextPos& target);
    void PageKey(bool up, bool plain);
    void RememberColumn();

    platform::TDocViewWindow m_window;
    std::unique_ptr<TScrollBar95> m_horBar;
    std::unique_ptr<TScrollBar95> m_verBar;
    std::unique_ptr<platform::TPanel> m_viewPanel;
    std::unique_ptr<platform::TPanel> m_navPanel;
    std::array<std::unique_ptr<platform::TSpeedButton>, 5> m_buttons;
    std::unique_ptr<platform::THintWindow> m_thumbHint;
    std::unique_ptr<TRuler> m_ruler;
    std::unique_ptr<TRuler> m_verRuler;
    TRuler* m_draggedRuler = nullptr;
    bool m_rulerShown = false;
    bool m_verRulerShown = false;
    std::u16string m_thumbHintText;
    platform::TRect m_view{};
    bool m_horBarShown = false;
    bool m_verBarShown = true;
    bool m_panelsShown = true;
    THitLists m_hitLists;
    int32_t m_mouseCursor = 0;
    // One re-run of a click that switched the edited header or footer.
    bool m_clickRerun = false;
};

// Where the next document window of the frame goes: the main window keeps
// the place of the last one.
struct TCascadePlace {
    int32_t X = 0, Y = 0;
};
// The place after `last` for a window that is the frame's `count`th, with the
// given step, in an area of the given size.
TCascadePlace NextCascadePlace(TCascadePlace last, int32_t count, int32_t step, platform::TPoint area);
// The character set of word separators, of the quote characters and of
// the AutoCorrect triggers (byte values of 8-bit text).
bool IsWordSeparator(uint8_t c);
bool IsQuoteCharacter(uint8_t c);
bool IsAutoCorrectTrigger(uint8_t c);
// The characters that type with state flag 43 pushed.
bool IsPlainInsertCharacter(uint8_t c);
