#pragma once

#include "platform/DeviceContext.h"
#include "platform/Image.h"
#include "platform/PaintBox.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class TDoc;

// The sides the document bar docks to, as "DocBarAlign" stores them.
enum TDocBarSide : uint8_t { kDocBarTop = 1, kDocBarBottom = 2, kDocBarLeft = 3, kDocBarRight = 4 };

// The bar's own command ("Document Bar") and the command that closes the
// active document.
constexpr int32_t kDocBarCommand = 6100;
constexpr int32_t kCloseDocumentCommand = 140;

class TDocBar;

// One open document's button.
struct TDocBarButton {
    platform::TPoint DownPoint;
    bool Dragging = false;
    TDocBar* Bar = nullptr;
    std::string FullCaption;
    TDoc* Doc = nullptr;
    std::string IconFile;

    std::string Caption; // the fitted caption
    std::string Hint;    // the document's full path
    platform::TRect Bounds;
    int32_t Width = 80;
    bool Visible = false;
    bool Down = false;
    bool Flat = true;
    std::shared_ptr<const platform::TImage> Glyph;
};

struct TDocBarScrollButton {
    int32_t Tag = 0; // -1 back, +1 forward
    std::string Caption; // "3"/"4" across, "5"/"6" down: the arrow it shows
    platform::TRect Bounds;
    bool Visible = false;
    bool Enabled = false;
};

// What a button drag would do if it ended where the pointer is now.
enum class TDocBarDropKind : uint8_t {
    None,   // the own slot, the next one, or just outside the bar: nothing
    Move,   // the button moves to Slot
    Close,  // far outside the bar: its document closes
};

// A strip of buttons, one per open document in the registry's order, docked
// to a side of the main window.
class TDocBar final : public platform::TPaintBox {
public:
    // Where the bar reaches the rest of the program; the main window installs
    // them. Move tells the registry of a button moved from one index to another.
    struct THooks {
        std::function<void(TDoc& doc)> Activate;
        std::function<void(TDoc& doc)> Close;
        std::function<void(int32_t from, int32_t to)> MoveDocument;
        std::function<void()> ToggleBar;
        // The rows changed by dragging the edge: the bar's height changes.
        std::function<void()> RowsChanged;
        std::function<void(int32_t screenX, int32_t screenY)> ShowPopupMenu;
        // The picture for the Rezudi Dude's document; null for other documents.
        std::function<std::shared_ptr<const platform::TImage>(TDoc& doc)> SpecialGlyph;
        // A file type's small icon; null when the desktop has none.
        std::function<std::shared_ptr<const platform::TImage>(const std::string& extension)> FileTypeIcon;
        // Outside drags: the document under the drag changed (to none too),
        // and the drag left or was dropped (with or without a file list).
        std::function<void(TDoc* doc)> DragOverButton;
        std::function<void(bool dropped, bool files)> DragEnded;
    };

    TDocBar();
    ~TDocBar() override;

    THooks Hooks;

    void AddButton(const std::string& name, const std::string& hint, TDoc* doc, const std::string& iconFile);
    void RemoveButton(int32_t index);
    void Clear();
    int32_t IndexOfDoc(const TDoc* doc) const;
    void SetActive(int32_t index, bool ensureVisible);
    void Rebuild(bool ensureVisible);
    void UpdateFlat();
    void UpdateIcon(int32_t index);

    // The docking side; the main window applies "DocBarAlign".
    uint8_t Side() const { return m_side; }
    void SetSide(uint8_t side);
    bool Across() const { return m_side == kDocBarTop || m_side == kDocBarBottom; }
    // Rows (top or bottom) from "DocBarRows".
    int32_t Rows() const;
    // The height a top or bottom bar takes for its rows.
    int32_t WantedHeight() const;
    int32_t RowHeight() const { return m_rowHeight; }

    int32_t ButtonCount() const { return int32_t(m_buttons.size()); }
    const TDocBarButton& Button(int32_t index) const { return *m_buttons.at(size_t(index)); }
    const TDocBarScrollButton& PrevButton() const { return m_prev; }
    const TDocBarScrollButton& NextButton() const { return m_next; }
    const platform::TRect& CloseButtonBounds() const { return m_closeBounds; }
    bool CloseButtonVisible() const { return m_closeVisible; }
    int32_t ActiveIndex() const { return m_activeIndex; }
    int32_t FirstVisible() const { return m_firstVisible; }
    int32_t PerRow() const { return m_perRow; }
    int32_t EmptyRows() const { return m_emptyRows; }
    TDoc* HotDoc() const;
    TDoc* DragOverDoc = nullptr;

    // The slot index a dragged button would land in at a point of the bar,
    // with the corner the insertion mark is drawn at; -1 outside the client
    // area or without a shown button.
    int32_t DropSlotAt(int32_t x, int32_t y, platform::TPoint* corner = nullptr) const;
    TDocBarDropKind DropKindAt(int32_t dragged, int32_t x, int32_t y, int32_t* slot = nullptr) const;
    // A click on a scroll button (tag -1 or +1).
    void ScrollBy(int32_t tag);
    // A caption cut to a width with "..." appended when the full one is too wide.
    std::string FitCaption(const std::string& full, int32_t width) const;
    int32_t TextWidth(const std::string& text) const;

    // Mouse input in bar pixels, as the platform reports it; also the way
    // tests drive the bar.
    void MouseDown(int32_t x, int32_t y);
    void MouseMove(int32_t x, int32_t y);
    void MouseUp(int32_t x, int32_t y);
    void RightMouseDown(int32_t x, int32_t y);
    void DoubleClick();
    void MouseLeft();
    bool DraggingButton() const { return m_dragIndex >= 0 && m_buttons[size_t(m_dragIndex)]->Dragging; }
    bool Resizing() const { return m_resizing; }
    // Something of any program dragged over the bar: it only ever activates
    // the document whose button it rests on; nothing is dropped.
    platform::TBoxDropEffect DragOver(const platform::TBoxDragInfo& drag);
    void DragLeave();
    void Drop(const platform::TBoxDragInfo& drag);

    // Ends a drag or a resize without its effect.
    void CancelMouse();
    // The main window's periodic check: the pointer (in bar pixels) left the
    // hot button.
    void CheckHotButton(int32_t x, int32_t y);

private:
    void LayOutAcross(bool ensureVisible);
    void LayOutDown(bool ensureVisible);
    int32_t ButtonAt(int32_t x, int32_t y) const;
    bool OnInnerEdge(int32_t y) const;
    void SetHot(int32_t index);
    void Paint(platform::TDeviceContext& dc);
    void PaintButton(platform::TDeviceContext& dc, const TDocBarButton& button, bool hot) const;
    void PaintDragFeedback(platform::TDeviceContext& dc) const;

    std::map<std::string, std::shared_ptr<const platform::TImage>> m_icons; // by lower-case extension
    int32_t m_activeIndex = -1;
    bool m_resizing = false;
    std::vector<std::unique_ptr<TDocBarButton>> m_buttons;
    int32_t m_firstVisible = 0;
    TDocBarScrollButton m_prev, m_next;
    int32_t m_perRow = 1;
    int32_t m_emptyRows = 0;
    platform::TRect m_closeBounds;
    bool m_closeVisible = false;
    int32_t m_hotIndex = -1;

    uint8_t m_side = kDocBarBottom;
    int32_t m_rowHeight = 23;
    int32_t m_dragIndex = -1; // the button the left button went down on
    platform::TPoint m_mouse;
    int32_t m_laidOutWidth = -1, m_laidOutHeight = -1;
    platform::TFontRef m_font;
};
