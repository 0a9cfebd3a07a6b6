#pragma once

#include "platform/EventLoopHooks.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The controls of our forms: thin classes over the toolkit's widgets with the
// properties and events that the program's dialogs use. Positions and sizes
// are in pixels of the parent's client area. 8-bit texts (Text, Caption) are
// in the controls' ANSI code page; the wide accessors carry the exact text.
namespace platform {

class TComponent;
class TControl;
class TImage;
class TWinControl;
class TForm;
class TDeviceContext;

using TNotifyEvent = std::function<void(TComponent* sender)>;

// Shift-state bits of key events.
using TShiftState = uint8_t;
constexpr TShiftState ssShift = 1, ssAlt = 2, ssCtrl = 4;

// Windows virtual-key numbers of the keys the controls themselves handle.
constexpr uint16_t kVkBack = 8, kVkTab = 9, kVkReturn = 13, kVkEscape = 27, kVkSpace = 32,
                   kVkPrior = 33, kVkNext = 34, kVkEnd = 35, kVkHome = 36, kVkLeft = 37, kVkUp = 38,
                   kVkRight = 39, kVkDown = 40, kVkDelete = 46, kVkF1 = 112;

// Turns a toolkit key code into a Windows virtual key (0: none). The key
// tables replace the default, which knows only the keys above, digits,
// letters and the function keys.
using TVirtualKeyTranslator = std::function<uint16_t(int toolkitKey)>;
void SetVirtualKeyTranslator(TVirtualKeyTranslator translator);
uint16_t TranslateToolkitKey(int toolkitKey);

// Offered every key that reaches a control before the control sees it; true
// means the key was taken (by the hot-key manager) and goes no further.
// Default: no hook, every key goes to its control.
using TKeyRouteHook = std::function<bool(TControl& target, uint16_t key, TShiftState shift)>;
void SetKeyRouteHook(TKeyRouteHook hook);

// The ANSI code page of 8-bit control texts (1252 until the program sets the
// user's).
void SetControlCodePage(uint32_t codePage);
uint32_t ControlCodePage();

// An owner frees the components it owns, the last first; a component freed
// earlier leaves its owner's list.
class TComponent {
public:
    explicit TComponent(TComponent* owner);
    virtual ~TComponent();
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    TComponent* Owner() const { return m_owner; }
    const std::vector<TComponent*>& Components() const { return m_components; }
    int ComponentCount() const { return static_cast<int>(m_components.size()); }
    // Takes a component into this one's list, out of its former owner's.
    void InsertComponent(TComponent* component);
    // Gives the component up without freeing it.
    void RemoveComponent(TComponent* component);

    // A component built as a whole (a form with its controls) is loading
    // until EndLoading, which runs Loaded on it and then on its components.
    void BeginLoading();
    void EndLoading();
    bool IsLoading() const { return m_loading; }
    virtual void Loaded() {}

    std::string Name;

private:
    TComponent* m_owner = nullptr;
    std::vector<TComponent*> m_components;
    bool m_loading = false;
};

struct TFontSpec {
    std::string Name = "MS Sans Serif";
    int32_t Height = -11; // negative: pixels of the character height at 96 pixels per inch
    uint8_t Charset = 1;
    uint32_t Color = 0x80000008u; // the system's window text colour
    uint8_t Style = 0;            // bit 0 bold, 1 italic, 2 underline, 3 strike-out
};

enum class TAlignment : uint8_t { LeftJustify, RightJustify, Center };

class TControl : public TComponent {
public:
    ~TControl() override;

    TWinControl* Parent() const { return m_parent; }
    void SetParent(TWinControl* parent);
    // The form this control sits on (itself for a form), or none.
    TForm* ParentForm() const;

    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    void SetLeft(int left);
    void SetTop(int top);
    void SetWidth(int width);
    void SetHeight(int height);
    void SetBounds(int left, int top, int width, int height);
    int ClientWidth() const;
    int ClientHeight() const;

    // The control's own flag; Showing also needs every parent shown.
    bool Visible() const { return m_visible; }
    void SetVisible(bool visible);
    bool Showing() const;
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool enabled);

    std::string Text() const;
    void SetText(const std::string& text);
    std::u16string WideText() const;
    // An equal text changes nothing and notifies nobody.
    void SetWideText(const std::u16string& text);

    const TFontSpec& Font() const { return m_font; }
    void SetFont(const TFontSpec& font);

    bool Focused() const;
    void SetFocus();
    // Keys typed here are offered to the hot-key manager first.
    bool RouteKeys = false;

    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    // A right click on the control, or the menu key or Shift+F10 while it has
    // the focus, with the screen point where its menu belongs (below the
    // control for a key). While set it replaces the toolkit's own menu of the
    // control (an edit's Cut and Paste); a disabled control offers none.
    std::function<void(TComponent* sender, int32_t screenX, int32_t screenY)> OnContextPopup;
    std::function<void(TComponent* sender, uint16_t& key, TShiftState shift)> OnKeyDown;
    // The typed character as one byte; a character beyond U+00FF comes as 255
    // and is still typed as itself. Setting the key to 0 swallows it.
    std::function<void(TComponent* sender, char& key)> OnKeyPress;

    virtual void Click();
    // Hands a key-down to this control after the current event, as if typed.
    void PostKeyDown(uint16_t key, TShiftState shift = 0);

    // The platform's widgets report to their control through these.
    bool DispatchKeyDown(uint16_t key, TShiftState shift);
    bool DispatchKeyPress(char16_t& character);
    void DispatchTextChanged() { TextChanged(); }
    void* Widget() const; // the toolkit widget
    // The widget is already being destroyed: the control must not delete it
    // a second time.
    void ForgetWidget();
    // A key event of the toolkit that reached this control's widget: routed,
    // offered to the control, then typed. True when it was used up.
    bool HandleToolkitKeyEvent(void* keyEvent);

protected:
    // Takes the widget, which the control frees (unless its parent did).
    TControl(TComponent* owner, void* widget);

    // The key is 0 after a handler took it; true means handled.
    virtual bool KeyDown(uint16_t& key, TShiftState shift);
    virtual void KeyPress(char& key);
    virtual void TextChanged() {}
    // The program writes the control's text; false keeps the text as it is.
    virtual bool AcceptTextWrite() { return true; }
    virtual void EnabledChanged() {}
    virtual void VisibleChanged() {}

private:
    struct TImpl;
    std::unique_ptr<TImpl> m_impl;
    TWinControl* m_parent = nullptr;
    bool m_visible = true;
    bool m_enabled = true;
    TFontSpec m_font;
};

// A control that holds other controls.
class TWinControl : public TControl {
public:
    ~TWinControl() override;
    // The child controls in the order they were parented.
    const std::vector<TControl*>& Controls() const { return m_children; }
    void AddChild(TControl* child);
    void RemoveChild(TControl* child);

protected:
    TWinControl(TComponent* owner, void* widget);

private:
    std::vector<TControl*> m_children;
};

class TPanel : public TWinControl {
public:
    explicit TPanel(TComponent* owner);
    uint32_t Color = 0x8000000Fu;
};

// The caption, and so Text, keeps its access-key marks ("Sound sche&me:");
// the label shows it without them ("Sound scheme:"), a doubled "&&" as "&".
class TLabel : public TControl {
public:
    explicit TLabel(TComponent* owner);
    std::u16string ShownText() const;
    std::string Caption() const { return Text(); }
    void SetCaption(const std::string& caption) { SetText(caption); }
    TAlignment Alignment() const { return m_alignment; }
    void SetAlignment(TAlignment alignment);
    void SetWordWrap(bool wrap);

private:
    TAlignment m_alignment = TAlignment::LeftJustify;
};

class TButton : public TControl {
public:
    explicit TButton(TComponent* owner);
    std::string Caption() const { return Text(); }
    void SetCaption(const std::string& caption) { SetText(caption); }
    uint16_t ModalResult = 0;
    // Enter presses the default button (unless a button has the focus); Esc
    // presses the cancel button.
    bool Default() const { return m_default; }
    void SetDefault(bool value);
    bool Cancel() const { return m_cancel; }
    void SetCancel(bool value) { m_cancel = value; }
    // Sets the form's modal result to the button's, then fires OnClick.
    void Click() override;

private:
    bool m_default = false;
    bool m_cancel = false;
};

// The grey state stands for a value that is mixed or left as it is.
enum class TCheckBoxState : uint8_t { Unchecked, Checked, Grayed };

class TCheckBox : public TControl {
public:
    explicit TCheckBox(TComponent* owner);
    bool Checked() const;
    // A change fires OnClick.
    void SetChecked(bool checked);
    // Whether a click may also lead to the grey state.
    bool AllowGrayed() const;
    void SetAllowGrayed(bool allow);
    TCheckBoxState State() const;
    // A change fires OnClick; the grey state may be set in any case.
    void SetState(TCheckBoxState state);
};

// Radio buttons with one parent form one group: checking one unchecks the
// others.
class TRadioButton : public TControl {
public:
    explicit TRadioButton(TComponent* owner);
    bool Checked() const;
    // A change fires OnClick.
    void SetChecked(bool checked);
};

class TCustomEdit : public TControl {
public:
    TNotifyEvent OnChange;
    bool ReadOnly() const;
    void SetReadOnly(bool readOnly);
    int SelStart() const;
    int SelLength() const;
    void SetSelection(int start, int length);
    void SelectAll();
    // Replaces the selection (or inserts at the caret); not undoable.
    void ReplaceSelection(const std::u16string& text);

protected:
    TCustomEdit(TComponent* owner, void* widget);
    // Fires OnChange; the text changed by the user or by the program.
    virtual void Change();
    void TextChanged() override { Change(); }
};

class TEdit : public TCustomEdit {
public:
    explicit TEdit(TComponent* owner);
};

class TMemo : public TCustomEdit {
public:
    explicit TMemo(TComponent* owner);
};

// Items of combo boxes and list boxes: a text and a word of data.
struct TListItem {
    std::u16string Text;
    intptr_t Data = 0;
};

enum class TComboStyle : uint8_t { DropDown, DropDownList };

class TComboBox : public TControl {
public:
    explicit TComboBox(TComponent* owner, TComboStyle style = TComboStyle::DropDown);
    TComboStyle Style() const { return m_style; }

    int ItemCount() const;
    std::vector<TListItem> Items() const;
    void SetItems(const std::vector<TListItem>& items);
    void AddItem(const std::u16string& text, intptr_t data = 0);
    void ClearItems();
    std::u16string ItemText(int index) const;
    intptr_t ItemData(int index) const;
    int ItemIndex() const;
    // Selects without firing OnChange, as the program's own choice.
    void SetItemIndex(int index);

    bool DroppedDown() const;
    void SetDroppedDown(bool dropped);

    TNotifyEvent OnChange;   // the chosen item or the typed text changed
    TNotifyEvent OnSelect;   // an item was chosen from the list
    TNotifyEvent OnDropDown; // the list is about to open
    TNotifyEvent OnCloseUp;  // the list closed

    // What the user does, also callable without a message loop. The list
    // highlights items while open; ending the choice either selects the
    // highlighted item or cancels, leaving item and text as they were.
    void DoDropDown();
    void DoHighlight(int index);
    void DoEndChoice(bool accept);
    int HighlightedIndex() const { return m_highlighted; }

    // The list's width when dropped down, in pixels.
    int DropDownWidth() const;

    // Owner-drawn items, in the open list and in a fixed list's closed box:
    // the painter paints an item's cell, given as a picture of the cell's
    // size already filled with the background (the highlight when selected).
    using TItemPainter = std::function<void(TComboBox& box, TImage& cell, int index, bool selected)>;
    void SetItemPainter(TItemPainter painter);
    const TItemPainter& ItemPainter() const { return m_itemPainter; }
    // The height of an owner-drawn item in the open list; 0 keeps the style's.
    void SetItemHeight(int height) { m_itemHeight = height; }
    int ItemHeight() const { return m_itemHeight; }
    // Paints the closed box again: what its painter draws from changed.
    void Repaint();

protected:
    virtual void DropDown();              // fires OnDropDown
    virtual void CloseUp();               // fires OnCloseUp
    virtual void SelectionChanged();      // an item was chosen: fires OnChange and OnSelect
    virtual void SelectionCancelled() {}  // the choice was cancelled
    void TextChanged() override;
    bool KeyDown(uint16_t& key, TShiftState shift) override;

private:
    friend struct TComboAccess;
    TItemPainter m_itemPainter;
    int m_itemHeight = 0;
    TComboStyle m_style;
    int m_highlighted = -1;
    bool m_dropped = false;
    bool m_settingIndex = false;
};

class TListBox : public TControl {
public:
    explicit TListBox(TComponent* owner);
    int ItemCount() const;
    std::vector<TListItem> Items() const;
    void SetItems(const std::vector<TListItem>& items);
    void AddItem(const std::u16string& text, intptr_t data = 0);
    void ClearItems();
    std::u16string ItemText(int index) const;
    int ItemIndex() const;
    void SetItemIndex(int index);
    int TopIndex() const;
    void SetTopIndex(int index);
    int ItemHeight() const;
    void SetItemHeight(int height);
    intptr_t ItemData(int index) const;
    // With several selected items the item index is the focused one.
    bool MultiSelect() const;
    void SetMultiSelect(bool on);
    bool Selected(int index) const;
    void SetSelected(int index, bool selected);
    // Items with a check box: setting a state makes the item checkable. A
    // click on the box fires OnItemCheck with CheckedIndex set; setting it
    // from the program fires nothing.
    void SetItemChecked(int index, bool checked);
    bool ItemChecked(int index) const;
    // What a click on the item's box does.
    void ClickItemCheck(int index);
    TNotifyEvent OnItemCheck;
    int CheckedIndex = -1;
    // Background of the part of the list that no item covers; 0x80000000
    // is the system window colour.
    void SetEmptyAreaColor(uint32_t rgb);
    uint32_t EmptyAreaColor() const { return m_emptyColor; }
    // Items dragged out of the list: the left button's press, moves and
    // release in client pixels.
    bool DragSource = false;
    std::function<void(TListBox& box, int x, int y)> OnMouseDown;
    std::function<void(TListBox& box, int x, int y)> OnMouseMove;
    std::function<void(TListBox& box, int x, int y)> OnMouseUp;
    // Owner-drawn items: the handler paints the item's cell, given as a
    // picture of the cell's size already filled with the list's background
    // (the highlight when the item is selected).
    std::function<void(TListBox& box, TImage& cell, int index, bool selected)> OnDrawItem;
    // Items of their own heights: the handler answers an item's height in
    // pixels. Set it before the items and leave the item height unset.
    std::function<int(TListBox& box, int index)> OnMeasureItem;
    // The tooltip for a point of the list; empty shows none.
    std::function<std::u16string(TListBox& box, int x, int y)> OnHint;
    // The item at a client point; -1 for none.
    int ItemAt(int x, int y) const;
    // Whether the items overflow the list, so that it shows a scroll bar.
    bool HasVerticalScrollBar() const;
    // The list's face as it would be painted now.
    TImage Render();
    // Paints the items again: what an owner draws from changed.
    void Repaint();

private:
    uint32_t m_emptyColor = 0xFFFFFF;
};

class TTabSheet;

class TPageControl : public TWinControl {
public:
    explicit TPageControl(TComponent* owner);
    int PageCount() const { return static_cast<int>(m_pages.size()); }
    TTabSheet* Page(int index) const { return m_pages.at(static_cast<size_t>(index)); }
    // -1 when there is no page.
    int ActivePageIndex() const;
    void SetActivePageIndex(int index);
    void SetActivePage(TTabSheet* page);
    TNotifyEvent OnChange;

private:
    friend class TTabSheet;
    void AddPage(TTabSheet* page);
    void RemovePage(TTabSheet* page);
    std::vector<TTabSheet*> m_pages;
    bool m_settingPage = false;
};

class TTabSheet : public TWinControl {
public:
    TTabSheet(TComponent* owner, TPageControl* pageControl, const std::string& caption);
    ~TTabSheet() override;
    TPageControl* PageControl() const { return m_pageControl; }
    int PageIndex() const;

private:
    TPageControl* m_pageControl;
};

class TTreeView : public TControl {
public:
    using TNodeId = int32_t; // 0: none (the root for AddNode)
    explicit TTreeView(TComponent* owner);
    ~TTreeView() override;
    TNodeId AddNode(TNodeId parent, const std::u16string& text, intptr_t data = 0);
    void Clear();
    int NodeCount() const;
    std::u16string NodeText(TNodeId node) const;
    intptr_t NodeData(TNodeId node) const;
    TNodeId Selected() const;
    void SetSelected(TNodeId node);
    TNodeId ParentNode(TNodeId node) const;
    // Every node shows its children.
    void FullExpand();
    // Lines and expand marks at the top level; off for a flat list.
    void SetShowLines(bool on);
    void SetIndent(int pixels);
    TNotifyEvent OnChange;
    // Dragging a node with the left button: asked for each node the pointer
    // passes over (true accepts it as the target), told of the drop on an
    // accepted one.
    std::function<bool(TNodeId source, TNodeId target)> OnDragOver;
    std::function<void(TNodeId source, TNodeId target)> OnDragDrop;

private:
    struct TNodes;
    std::unique_ptr<TNodes> m_nodes;
};

enum class TUDBtnType : uint8_t { btNext, btPrev }; // upper and lower arrow

// Two stacked arrow buttons.
class TUpDown : public TControl {
public:
    explicit TUpDown(TComponent* owner);
    std::function<void(TComponent* sender, TUDBtnType button)> OnArrowClick;
    void ClickArrow(TUDBtnType button);
};

enum class TScrollBarKind : uint8_t { Horizontal, Vertical };

// The scroll codes of a scroll bar's notifications.
enum class TScrollCode : uint8_t {
    LineUp = 0, LineDown = 1, PageUp = 2, PageDown = 3, ThumbPosition = 4, ThumbTrack = 5,
    Top = 6, Bottom = 7, EndScroll = 8,
};

class TScrollBar : public TControl {
public:
    explicit TScrollBar(TComponent* owner, TScrollBarKind kind = TScrollBarKind::Horizontal);
    TScrollBarKind Kind() const { return m_kind; }
    int32_t Min() const { return m_min; }
    int32_t Max() const { return m_max; }
    int32_t Position() const { return m_position; }
    void SetPosition(int32_t position) { SetParams(position, m_min, m_max); }
    void SetMin(int32_t min) { SetParams(m_position, min, m_max); }
    void SetMax(int32_t max) { SetParams(m_position, m_min, max); }
    // Keeps Min <= Max and the position inside; fires OnChange when the
    // position moved.
    void SetParams(int32_t position, int32_t min, int32_t max);
    int32_t SmallChange = 1;
    int32_t LargeChange = 1;
    // The visible part in scroll units: the thumb's share of the track.
    int32_t ControlPageSize() const { return m_page; }
    void SetControlPageSize(int32_t page);
    // Where the thumb is being dragged to.
    int32_t TrackPosition() const { return m_track; }
    TNotifyEvent OnChange;
    // A right click shows the OnContextPopup menu or none, never the
    // toolkit's scrolling menu.

    // What the user does, also callable without a message loop: a scroll
    // action (with the thumb's position for the thumb codes), a wheel turn
    // (120 units a notch, positive away from the user), the end of a drag.
    void DoScroll(TScrollCode code, int32_t thumbPosition = 0);
    void DoMouseWheel(int delta);
    void DoReleaseCapture();

protected:
    // The toolkit's handling: steps by the changes, clamped.
    virtual void Scroll(TScrollCode code);
    virtual void MouseWheel(int delta);
    // The mouse was released or the drag taken away.
    virtual void CaptureLost() {}

private:
    void SyncWidget();
    TScrollBarKind m_kind;
    int32_t m_min = 0, m_max = 100, m_position = 0, m_page = 0, m_track = 0;
};

// A borderless window without activation that shows a picture painted by
// its owner (a preview beside a list).
class THintWindow : public TComponent {
public:
    explicit THintWindow(TComponent* owner);
    ~THintWindow() override;
    uint32_t Color = 0xFFFFFF; // RGB, red in the low byte
    void SetBounds(int left, int top, int width, int height);
    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    // Shown on top of other windows without taking the focus.
    void ShowNoActivate();
    void Hide();
    bool Visible() const;
    // Paints now: the background in Color, then OnPaint.
    void Repaint();
    std::function<void(THintWindow& hint, TDeviceContext& dc)> OnPaint;
    // A left-button press in client pixels, for a window that holds a
    // drawn button; the window stays without activation.
    std::function<void(THintWindow& hint, int x, int y)> OnMouseDown;
    // The release of that button.
    std::function<void(THintWindow& hint, int x, int y)> OnMouseUp;
    // The tooltip at a client point; empty shows none.
    std::function<std::u16string(THintWindow& hint, int x, int y)> OnHint;
    // How many times the window was painted.
    int PaintCount() const { return m_paints; }

private:
    struct TImpl;
    std::unique_ptr<TImpl> m_impl;
    int m_paints = 0;
};

// Screen position of a control's client origin.
void ClientOriginOnScreen(const TControl& control, int& x, int& y);

// Delivers a right click's menu request at a point of the control to the
// toolkit widget found there (an edit inside a box, a list's viewport), as
// the user's click would; for tests and for replaying input.
void SendContextMenuToControl(TControl& control, int32_t x, int32_t y);


// Handles the events that are waiting, then returns.
void ProcessPendingEvents();

// The system's number of lines a wheel notch scrolls.
int WheelScrollLines();

} // namespace platform
