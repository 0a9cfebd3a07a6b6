#pragma once

#include "foundation/ui/FormBase.h"
#include "platform/DeviceContext.h"
#include "platform/PaintBox.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The user's colour palette: entry 0 is the automatic colour and is never a
// swatch; entries 1 to n are the user's colours in display order. It lives
// in the options, which load and save it.
std::vector<uint32_t>& UserColorPalette();

// A button above the swatches that stands for a value that is not a colour
// of its own ("Auto", "(None)", "(Any)").
struct TColorPalSpecial {
    int32_t Value = int32_t(0xFF000000u);
    uint32_t Display = 0;
    std::string Caption;
};

// The display colour that draws no swatch (the "(Any)" button).
constexpr uint32_t kNoSwatchColor = 0xFE000000u;

// The pop-up's size and the place of each of its buttons, from the number
// of user colours and of special buttons (1 or 2).
struct TColorPalLayout {
    int32_t Width = 158;
    int32_t Height = 0;
    std::vector<platform::TRect> Specials;
    std::vector<platform::TRect> Swatches;
    platform::TRect MoreColors{};
    platform::TRect Customize{};
};
TColorPalLayout ColorPalLayout(int32_t userColors, int32_t specials);

// One button of the pop-up: a special value or a user colour.
struct TColorPalButton {
    platform::TPaintBox* Box = nullptr;
    int32_t Color = 0;
    bool Special = false;
    bool Down = false;
    std::string Hint;
    // The hot key of the toolbar button's command with this colour; empty
    // for none or outside the toolbar.
    std::string HotKeyText;
};
// The tooltip of a button: the special value's key alone when it has one,
// a colour's name with its key in brackets, else the name.
std::string ColorPalButtonTooltip(const TColorPalButton& button, bool firstSpecial);

// The borderless pop-up with the palette's swatches.
class TColorPalForm : public platform::TForm {
public:
    explicit TColorPalForm(platform::TComponent* owner);

    std::vector<TColorPalSpecial> Specials; // one or two
    int32_t CurrentColor = int32_t(0x80000000u);
    // The control that gets the focus back; none: the document window.
    platform::TControl* FocusOwner = nullptr;
    std::function<void(int32_t color)> OnPick;

    // Rebuilds every button from the specials and the palette; command 704
    // or 705 (the toolbar's highlight and font colour) adds hot keys to the
    // hints.
    void BuildButtons(int32_t commandId);
    const std::vector<TColorPalButton>& Buttons() const { return m_buttons; }
    platform::TButton* MoreColorsBtn = nullptr;
    platform::TButton* CustomizeBtn = nullptr;

    // What a click on a button does: hands its colour to the pick handler.
    void PickButton(size_t index);
    void MoreColorsClick();
    void CustomizeClick();
    void ClosePalette();

protected:
    void Activate(bool active) override;
    void CancelMode() override;
    bool KeyDown(uint16_t& key, platform::TShiftState shift) override;

private:
    void PaintButton(const TColorPalButton& button, platform::TDeviceContext& dc) const;
    void ReturnFocus();
    std::vector<TColorPalButton> m_buttons;
};

// A combo box that shows a colour and opens the palette pop-up instead of a
// list.
class TColorPalComboBox : public platform::TComboBox {
public:
    explicit TColorPalComboBox(platform::TComponent* owner);
    ~TColorPalComboBox() override;

    // 0x80000000: undefined, the box shows nothing.
    int32_t Color() const { return m_color; }
    // Stores the colour and repaints when it differs; fires nothing.
    void SetColor(int32_t color);
    // The first special value, always offered; the second when set.
    TColorPalSpecial First{int32_t(0xFF000000u), 0, "Auto"};
    bool HasSecond = false;
    TColorPalSpecial Second{int32_t(kNoSwatchColor), kNoSwatchColor, "(Any)"};
    // The user picked a colour in the pop-up.
    platform::TNotifyEvent OnColorChange;

    // Null until the box was opened once.
    TColorPalForm* Palette() const { return m_palette.get(); }
    // The closed box's face: the swatch, and a special value's caption.
    void PaintFace(platform::TImage& cell) const;

protected:
    void DropDown() override;

private:
    int32_t m_color = int32_t(0x80000000u);
    std::unique_ptr<TColorPalForm> m_palette;
};

// Set while a colour pop-up is open.
bool ColorPaletteOpen();

// Opens the shared toolbar pop-up below a toolbar button (704 highlight,
// 705 font colour, 12150 underline colour) and calls `picked` with the
// colour the user picks.
void OpenToolbarColorPalette(int32_t commandId, int32_t left, int32_t top, int32_t current,
                             std::function<void(int32_t color)> picked);
TColorPalForm* ToolbarColorPalette();

// "Customize Colors": edits the user's colours.
class TEditColPalFrm : public TStdDlgForm {
public:
    explicit TEditColPalFrm(const std::vector<uint32_t>& palette);

    // The user's colours as listed (without the automatic entry).
    const std::vector<uint32_t>& Colors() const { return m_colors; }

    platform::TListBox* ColLstBx;
    platform::TPaintBox* SwatchBox;
    platform::TButton* NewBtn;
    platform::TButton* ChangeBtn;
    platform::TButton* DeleteBtn;
    platform::TButton* UpBtn;
    platform::TButton* DownBtn;
    platform::TButton* RestoreBtn;

    void NewBtnClick();
    void ChangeBtnClick();
    void DeleteBtnClick();
    void MoveBtnClick(int step);
    void RestoreBtnClick();
    void RefreshButtons();

private:
    void FillList(int selected);
    std::vector<uint32_t> m_colors;
};

// Runs "Customize Colors" on the user's palette and stores the result on
// OK; true then.
bool CustomizeColorPalette();
