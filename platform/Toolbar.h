#pragma once

#include "platform/Controls.h"
#include "platform/DeviceContext.h"
#include "platform/Image.h"
#include "platform/WorkArea.h"

#include <cstdint>
#include <functional>
#include <string>

// Toolbar rows, their buttons and the pop-up panel that holds the buttons a
// row had no room for. A row puts nothing anywhere by itself: its owner
// places every control, so that the rows can be filled to a width the owner
// computes.
namespace platform {

class TImageList;

class TToolBar : public TWinControl {
public:
    explicit TToolBar(TComponent* owner);
    // Sits on a toolkit widget that is no control of ours (the main window's
    // toolbar area); null detaches it.
    void SetParentWidget(void* widget);
    // The pictures of the buttons, normal and disabled; they outlive the row.
    void SetImages(const TImageList* normal, const TImageList* disabled);
    const TImageList* Images() const { return m_images; }
    const TImageList* DisabledImages() const { return m_disabled; }
    int32_t ButtonWidth = 23;
    int32_t ButtonHeight = 22;
    int32_t Tag = 0;
    void SetColor(TColorRef color);
    // A right click, at its screen point.
    std::function<void(int32_t x, int32_t y)> OnContextMenu;
    void Repaint();
    // The row as the screen shows it, children included; for tests and screenshots.
    TImage Grab();

private:
    const TImageList* m_images = nullptr;
    const TImageList* m_disabled = nullptr;
};

enum class TToolButtonStyle : uint8_t { Button, Separator };

// A toolbar button: a picture, shown down, checked or in the mixed look, with
// an optional drop-down arrow that takes the right third of its width.
class TToolButton : public TControl {
public:
    // Parented to the row, whose pictures it shows.
    TToolButton(TComponent* owner, TToolBar& row, TToolButtonStyle style = TToolButtonStyle::Button);
    TToolBar& Row() const { return m_row; }
    TToolButtonStyle Style() const { return m_style; }
    int32_t Tag = 0;
    int32_t ImageIndex = -1;
    bool HasArrow() const { return m_arrow; }
    void SetArrow(bool arrow);
    bool Down() const { return m_down; }
    void SetDown(bool down);
    bool Mixed() const { return m_mixed; }
    void SetMixed(bool mixed);
    void SetHint(const std::string& hint);
    std::string Hint() const;
    // Being pressed with the mouse inside it.
    bool Pressed() const;
    // The arrow was clicked (or ClickArrow called).
    TNotifyEvent OnDropDown;
    void ClickArrow();
    // After the toolkit drew the button: a surface of the button's size.
    std::function<void(TToolButton& button, TDeviceContext& dc, const TRect& rect)> OnAfterPaint;
    TScreenRect ScreenRect() const;
    TImage Grab();

private:
    TToolBar& m_row;
    TToolButtonStyle m_style;
    bool m_arrow = false;
    bool m_down = false;
    bool m_mixed = false;
};

// A flat button with a glyph or a caption, as at a row's right end and at
// the bottom of the pop-up panel.
class TSpeedButton : public TControl {
public:
    explicit TSpeedButton(TComponent* owner);
    int32_t Tag = 0;
    void SetGlyph(const TImage& glyph);
    void SetCaption(const std::string& caption) { SetText(caption); }
    bool Down() const { return m_down; }
    void SetDown(bool down);
    void SetHint(const std::string& hint);
    std::string Hint() const;
    TScreenRect ScreenRect() const;

private:
    bool m_down = false;
};

// A frameless pop-up window. It hides when it loses activation, on a click
// elsewhere and on Esc, unless CanHide says no; other keys are routed as a
// control's keys are.
class TDropDownPanel : public TWinControl {
public:
    explicit TDropDownPanel(TComponent* owner);
    // Shows the panel with its top-left at the screen point, not modal.
    void PopupAt(int32_t x, int32_t y);
    void Hide();
    bool IsShown() const;
    void SetClientSize(int32_t width, int32_t height);
    std::function<bool()> CanHide;
    TNotifyEvent OnHide;
    intptr_t Tag = 0;
    TImage Grab();
};

// A control's face and text colours; kInvalidColor puts the desktop's back.
void SetControlColors(TControl& control, TColorRef face, TColorRef text);

// A control's tool tip.
void SetControlHint(TControl& control, const std::string& hint);
std::string ControlHint(const TControl& control);
// How many rows a combo box's open list shows at most.
void SetComboListRows(TComboBox& combo, int rows);

// The scale of measures given at 96 dots per inch.
int32_t ScaleByDpi(int32_t value);

} // namespace platform
