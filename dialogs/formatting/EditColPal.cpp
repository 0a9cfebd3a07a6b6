/*
 * Draws and runs a pop-up grid of colour buttons, and edits the list of colours behind it. Two
 * callers share the pop-up class: a combo box that owns its own instance, and the toolbar, which
 * reuses one static instance. Each opening sets the specials, the current colour and the pick
 * handler, has BuildButtons recreate the buttons from the palette in the options, and then shows
 * the form. A click goes through PickButton to the handler, which closes the pop-up and passes the
 * colour on. The customize dialog works on a copy of the palette without its leading automatic
 * entry, and writes it back on OK only.
 */
#include "dialogs/formatting/EditColPal.h"

#include "commands/CommandManager.h"
#include "commands/HotKeys.h"
#include "commands/Toolbars.h"
#include "document/DocWindowServices.h"
#include "document/Document.h"
#include "foundation/dialogs/StrEdit.h"
#include "foundation/drawing/Colors.h"
#include "foundation/settings/OptionsHolder.h"
#include "platform/ColorDialog.h"
#include "platform/FontEngine.h"

#include <algorithm>

namespace {

using namespace platform;

constexpr int32_t kSpecialHeight = 22;
constexpr int32_t kSwatchSize = 18;
constexpr int32_t kColumns = 8;
constexpr int32_t kMargin = 7;
constexpr int32_t kRowHeight = 18;

// One flag serves the combo boxes' pop-ups and the toolbar's. Both opening paths set it just
// before Show, and ClosePalette clears it, so a pop-up has to be closed through ClosePalette and
// not by a bare Hide.
bool g_paletteOpen = false;

// Widens byte by byte without decoding, so only ASCII text is sure to come through unchanged.
std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

TColorRef Shadow() { return SystemColor(TSystemColor::ButtonShadow); }

// Draws a one-pixel border that lies wholly inside the rectangle; Right and Bottom are exclusive,
// hence the minus one.
void Frame(TDeviceContext& dc, const TRect& r, TColorRef color) {
    dc.FillRect({r.Left, r.Top, r.Right, r.Top + 1}, color);
    dc.FillRect({r.Left, r.Bottom - 1, r.Right, r.Bottom}, color);
    dc.FillRect({r.Left, r.Top, r.Left + 1, r.Bottom}, color);
    dc.FillRect({r.Right - 1, r.Top, r.Right, r.Bottom}, color);
}

TRect Inset(const TRect& r, int32_t by) { return {r.Left + by, r.Top + by, r.Right - by, r.Bottom - by}; }

TFontRef ArialFont() {
    TFontRequest request;
    request.FaceName = "Arial";
    request.Height = -11;
    return MakeFont(request);
}

void FocusDocument() {
    if (TDoc* doc = CommandManager().ActiveDoc())
        if (doc->Window())
            doc->Window()->SetFocus();
}

// The pointer stays null until OpenToolbarColorPalette first fills it. The form is then kept and
// reused for the rest of the run.
std::unique_ptr<TColorPalForm>& SharedToolbarPalette() {
    static std::unique_ptr<TColorPalForm> form;
    return form;
}

} // namespace

// Returns the live vector in the options, so changes through the reference change the user's
// settings. Callers count on entry 0 being there: BuildButtons subtracts one from the size, and
// CustomizeColorPalette cuts the vector back to that entry. A stored list of red and blue comes
// back as automatic, red, blue.
std::vector<uint32_t>& UserColorPalette() {
    std::vector<uint32_t>& palette = Options().ColPal;
    // The automatic colour always leads, even in a palette made by hand.
    if (palette.empty() || palette.front() != uint32_t(kAutoColor))
        palette.insert(palette.begin(), uint32_t(kAutoColor));
    return palette;
}

bool ColorPaletteOpen() { return g_paletteOpen; }

// Stacks the special buttons, the swatch rows and the two text buttons without gaps. With 40
// colours and one special there are (40 + 7) / 8 = 5 rows and a height of 90 + 22 + 36 = 148. The
// special spans 7 to 29, the swatches 29 to 119, and the bottom buttons start at 148 - 29 = 119.
// With no colours there are 0 rows and the buttons follow the specials directly.
TColorPalLayout ColorPalLayout(int32_t userColors, int32_t specials) {
    TColorPalLayout layout;
    const int32_t rows = (userColors + kColumns - 1) / kColumns;
    layout.Height = kSwatchSize * rows + kSpecialHeight * specials + 36;
    for (int32_t i = 0; i < specials; ++i) {
        const int32_t top = kMargin + kSpecialHeight * i;
        layout.Specials.push_back({kMargin, top, kMargin + 144, top + kSpecialHeight});
    }
    // Counts from 1 to match palette indexes, as entry 0 has no swatch. With one special, colour 9
    // wraps to column 0 of the second row: left 7, top 29 + 18 = 47.
    for (int32_t j = 1; j <= userColors; ++j) {
        const int32_t left = kMargin + kSwatchSize * ((j - 1) % kColumns);
        const int32_t top = 29 + kSpecialHeight * (specials - 1) + kSwatchSize * ((j - 1) / kColumns);
        layout.Swatches.push_back({left, top, left + kSwatchSize, top + kSwatchSize});
    }
    // (158 - 14) / 2 = 72, so the two buttons cover 7 to 79 and 79 to 151, the same span as eight
    // swatches of 18 pixels.
    const int32_t half = (layout.Width - 2 * kMargin) / 2;
    const int32_t top = layout.Height - 29;
    layout.MoreColors = {kMargin, top, kMargin + half, top + 22};
    layout.Customize = {kMargin + half, top, kMargin + 2 * half, top + 22};
    return layout;
}

// --- the pop-up ---

TColorPalForm::TColorPalForm(TComponent* owner) : TForm(owner) {
    SetBorderStyle(TBorderStyle::None);
    SetFormStyle(TFormStyle::StayOnTop);
    // BuildButtons reads the first special unconditionally, so the list must hold at least one
    // entry before it runs.
    Specials.push_back({int32_t(0xFF000000u), 0, "Auto"});
    MoreColorsBtn = new TButton(this);
    MoreColorsBtn->SetParent(this);
    MoreColorsBtn->SetCaption("More Colors...");
    MoreColorsBtn->OnClick = [this](TComponent*) { MoreColorsClick(); };
    CustomizeBtn = new TButton(this);
    CustomizeBtn->SetParent(this);
    CustomizeBtn->SetCaption("Customize...");
    CustomizeBtn->OnClick = [this](TComponent*) { CustomizeClick(); };
    TFontSpec arial = MoreColorsBtn->Font();
    arial.Name = "Arial";
    MoreColorsBtn->SetFont(arial);
    CustomizeBtn->SetFont(arial);
}

// A red swatch with the key Ctrl+1 gives "Red (Ctrl+1)". A second special button shows its caption
// even when it has a key.
std::string ColorPalButtonTooltip(const TColorPalButton& button, bool firstSpecial) {
    if (button.HotKeyText.empty())
        return button.Hint;
    if (button.Special)
        return firstSpecial ? button.HotKeyText : button.Hint;
    return button.Hint + " (" + button.HotKeyText + ")";
}

// Must run before each Show, because the specials, the current colour or the stored palette may
// have changed since the last opening. It sets the form's size from the layout but keeps its
// position, so the caller may place the form before or after.
void TColorPalForm::BuildButtons(int32_t commandId) {
    // The toolbar's highlight and font colour buttons name each colour's hot key.
    const bool keys = (commandId == 704 || commandId == 705) && ToolbarManager().Settings.ShowHotKeys;
    // For commands other than 704 and 705 this value goes unused, since keys is false then.
    const int kind = commandId == 704 ? kValueHighlight : kValueFontColor;
    // The paint boxes are deleted by hand because the form outlives a rebuild; clearing the vector
    // alone would leave the old boxes on the form.
    for (TColorPalButton& b : m_buttons)
        delete b.Box;
    m_buttons.clear();
    const std::vector<uint32_t>& palette = UserColorPalette();
    const int32_t userColors = int32_t(palette.size()) - 1;
    // Entries after the second special are ignored, as the layout has room for two at most.
    const int32_t specials = std::clamp<int32_t>(int32_t(Specials.size()), 1, 2);
    const TColorPalLayout layout = ColorPalLayout(userColors, specials);
    SetBounds(Left(), Top(), layout.Width, layout.Height);
    auto add = [this, keys, kind](const TRect& r, int32_t color, bool special, const std::string& hint) {
        TColorPalButton b;
        b.Box = new TPaintBox(this);
        b.Box->SetParent(this);
        b.Box->SetBounds(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
        b.Box->Color = SystemColor(TSystemColor::ButtonFace);
        b.Color = color;
        b.Special = special;
        b.Down = color == CurrentColor;
        b.Hint = hint;
        if (keys) {
            TVarCommand_Param param;
            param.number = color;
            int line = -1;
            // A result of 0 means no key is assigned; the text then stays empty and the tooltip
            // falls back to the plain hint.
            if (const uint32_t key = HotKeyManager().FindComplexHotKey(kind, param, line))
                b.HotKeyText = HotKeyManager().KeyCodeToText(key);
        }
        // The handlers keep the index and not a reference, because push_back can move the elements
        // of m_buttons. Index 0 is the first special, since the specials are added before the
        // swatches.
        const size_t index = m_buttons.size();
        b.Box->OnHint = [this, index](TPaintBox&, int, int) {
            return Wide(ColorPalButtonTooltip(m_buttons[index], index == 0));
        };
        b.Box->OnPaint = [this, index](TPaintBox&, TDeviceContext& dc) { PaintButton(m_buttons[index], dc); };
        b.Box->OnMouseUp = [this, index](TPaintBox&, int, int) { PickButton(index); };
        m_buttons.push_back(b);
    };
    for (int32_t i = 0; i < specials; ++i)
        add(layout.Specials[size_t(i)], Specials[size_t(i)].Value, true, Specials[size_t(i)].Caption);
    for (int32_t j = 1; j <= userColors; ++j)
        add(layout.Swatches[size_t(j - 1)], int32_t(palette[size_t(j)]), false,
            TColorManager::ColorName(TColor(palette[size_t(j)])));
    const TRect& more = layout.MoreColors;
    MoreColorsBtn->SetBounds(more.Left, more.Top, more.Right - more.Left, more.Bottom - more.Top);
    const TRect& cust = layout.Customize;
    CustomizeBtn->SetBounds(cust.Left, cust.Top, cust.Right - cust.Left, cust.Bottom - cust.Top);
}

// On an 18-pixel swatch box the frame covers 2 to 16 and the colour 3 to 15. The selected swatch
// also gets a window-coloured ring inside a dark outer frame. Special buttons take the lower path,
// with a centred caption.
void TColorPalForm::PaintButton(const TColorPalButton& button, TDeviceContext& dc) const {
    const TRect all{0, 0, dc.Width(), dc.Height()};
    dc.FillRect(all, SystemColor(TSystemColor::ButtonFace));
    if (button.Down)
        dc.FillRect(Inset(all, 1), SystemColor(TSystemColor::Window));
    if (!button.Special) {
        Frame(dc, Inset(all, 2), Shadow());
        dc.FillRect(Inset(all, 3), TColorRef(button.Color) & 0xFFFFFF);
        if (button.Down)
            Frame(dc, all, SystemColor(TSystemColor::WindowText));
        return;
    }
    Frame(dc, all, Shadow());
    const TColorPalSpecial* special = nullptr;
    // Finds the special by value to get its display colour, which the button record does not
    // carry. With kNoSwatchColor only the caption is drawn.
    for (const TColorPalSpecial& s : Specials)
        if (s.Value == button.Color)
            special = &s;
    if (special && special->Display != kNoSwatchColor) {
        const TRect swatch{4, 3, 16, 15};
        dc.FillRect(swatch, special->Display & 0xFFFFFF);
        Frame(dc, swatch, Shadow());
    }
    TFontRef font = ArialFont();
    dc.SelectFont(font);
    dc.SetBkMode(TBkMode::Transparent);
    dc.SetTextColor(SystemColor(TSystemColor::WindowText));
    const std::u16string caption = Wide(button.Hint);
    // Without a font the width counts as 0 and the height as 12, so the caption starts at the
    // middle of the button.
    const int32_t width = font ? font->TextWidth(caption) : 0;
    const int32_t height = font ? font->Metrics().Height : 12;
    dc.ExtTextOut((dc.Width() - width) / 2, (dc.Height() - height) / 2, caption);
}

// Leaves the pop-up open: closing it is the pick handler's job. The colour is copied out first, so
// the handler's argument does not depend on the button list.
void TColorPalForm::PickButton(size_t index) {
    if (index >= m_buttons.size())
        return;
    const int32_t color = m_buttons[index].Color;
    if (OnPick)
        OnPick(color);
}

void TColorPalForm::ReturnFocus() {
    if (FocusOwner)
        FocusOwner->SetFocus();
    else
        FocusDocument();
}

// The pop-up is a stay-on-top form, so it is hidden before the modal colour dialog appears. The
// pick handler then calls ClosePalette a second time, which leaves the same closed state.
void TColorPalForm::MoreColorsClick() {
    ClosePalette();
    uint32_t color = uint32_t(Options().MoreCols) & 0xFFFFFF;
    TCustomColors custom;
    std::copy(Options().ColDlg_CustCols.begin(), Options().ColDlg_CustCols.end(), custom.begin());
    const bool chosen = platform::ChooseColor(color, custom);
    // Custom colours are stored even when the dialog was cancelled; only the chosen colour depends
    // on OK.
    std::copy(custom.begin(), custom.end(), Options().ColDlg_CustCols.begin());
    if (chosen) {
        Options().MoreCols = int32_t(color & 0xFFFFFF);
        if (OnPick)
            OnPick(int32_t(color & 0xFFFFFF));
    }
    ReturnFocus();
}

// The buttons are not rebuilt here. The edited palette shows at the next opening, when
// BuildButtons reads it again.
void TColorPalForm::CustomizeClick() {
    ClosePalette();
    CustomizeColorPalette();
    ReturnFocus();
}

void TColorPalForm::ClosePalette() {
    Hide();
    SetPopupParent(nullptr);
    g_paletteOpen = false;
}

// Losing activation dismisses the pop-up without a pick. The focus is not handed back here, since
// it is already going elsewhere; a hidden form is left alone.
void TColorPalForm::Activate(bool active) {
    if (!active && Visible())
        ClosePalette();
}

void TColorPalForm::CancelMode() { ClosePalette(); }

bool TColorPalForm::KeyDown(uint16_t& key, TShiftState shift) {
    if (key == kVkEscape) {
        ClosePalette();
        ReturnFocus();
        // Zeroing the key marks Escape as used up, so that it is not handled further, for example
        // as a cancel of the dialog beneath.
        key = 0;
        return true;
    }
    return TForm::KeyDown(key, shift);
}

TColorPalForm* ToolbarColorPalette() { return SharedToolbarPalette().get(); }

// --- The colour combo box ---

TColorPalComboBox::TColorPalComboBox(TComponent* owner) : TComboBox(owner, TComboStyle::DropDownList) {
    // One item carries the face; the pop-up stands in for the list.
    AddItem(u"");
    TComboBox::SetItemIndex(0);
    SetItemPainter([this](TComboBox&, TImage& cell, int, bool) { PaintFace(cell); });
}

TColorPalComboBox::~TColorPalComboBox() {
    // Its window must not outlive the dialog it stood above.
    if (m_palette)
        m_palette->ClosePalette();
}

void TColorPalComboBox::SetColor(int32_t color) {
    if (color == m_color)
        return;
    m_color = color;
    Repaint();
}

// Draws one of three faces: blank for the undefined value, a wide swatch for a plain colour, or a
// small square with a caption for a special value. First is compared before Second, and Second
// counts only while HasSecond is set.
void TColorPalComboBox::PaintFace(TImage& cell) const {
    cell.Fill(OpaqueArgb(SystemColor(TSystemColor::Window)));
    if (m_color == int32_t(0x80000000u))
        return;
    auto dc = CreateMemoryDC(&cell);
    const TColorPalSpecial* special = m_color == First.Value ? &First
                                      : HasSecond && m_color == Second.Value ? &Second
                                                                             : nullptr;
    // A cell 16 pixels high gives a side of 14, a square from 1 to 15 and a caption starting at x
    // = 22. The lower bound of 2 keeps the square from vanishing in a tiny cell.
    const int32_t side = std::max(2, cell.Height() - 2);
    const TRect square{1, 1, 1 + side, 1 + side};
    if (!special) {
        // A plain colour's swatch runs to the right edge.
        const TRect swatch{1, 1, std::max(2, cell.Width() - 2), 1 + side};
        dc->FillRect(swatch, TColorRef(m_color) & 0xFFFFFF);
        Frame(*dc, swatch, Shadow());
        return;
    }
    if (special->Display != kNoSwatchColor) {
        dc->FillRect(square, special->Display & 0xFFFFFF);
        Frame(*dc, square, Shadow());
    }
    const TFontRef font = ArialFont();
    dc->SelectFont(font);
    dc->SetBkMode(TBkMode::Transparent);
    dc->SetTextColor(SystemColor(TSystemColor::WindowText));
    const int32_t height = font ? font->Metrics().Height : 12;
    dc->ExtTextOut(square.Right + 7, (cell.Height() - height) / 2, Wide(special->Caption));
}

// Replaces the list with the pop-up, created on the first opening and reused later. The specials
// are copied afresh each time, so changes to First, Second or HasSecond take effect at the next
// opening.
void TColorPalComboBox::DropDown() {
    TComboBox::DropDown();
    // The combo's own list never opens.
    DoEndChoice(false);
    if (!m_palette)
        m_palette = std::make_unique<TColorPalForm>(nullptr);
    TColorPalForm& palette = *m_palette;
    palette.Specials = {First};
    if (HasSecond)
        palette.Specials.push_back(Second);
    palette.CurrentColor = m_color;
    palette.FocusOwner = this;
    // OnColorChange fires on every pick, even when the same colour is picked again and SetColor
    // returns early. By then Color() already gives the new value.
    palette.OnPick = [this](int32_t color) {
        m_palette->ClosePalette();
        SetColor(color);
        if (OnColorChange)
            OnColorChange(this);
    };
    int x = 0, y = 0;
    ClientOriginOnScreen(*this, x, y);
    g_paletteOpen = true;
    // Command 0 leaves the hot keys out of the hints. This call comes before SetBounds below,
    // which passes on the width and height it has just set.
    palette.BuildButtons(0);
    palette.SetBounds(x, y + Height(), palette.Width(), palette.Height());
    palette.SetPopupParent(ParentForm());
    palette.Show();
}

// Positions the shared form in screen terms given by the caller and swaps in that caller's
// handler, replacing the one from the previous opening. The handler is called without a check, so
// it must not be empty.
void OpenToolbarColorPalette(int32_t commandId, int32_t left, int32_t top, int32_t current,
                             std::function<void(int32_t color)> picked) {
    std::unique_ptr<TColorPalForm>& form = SharedToolbarPalette();
    if (!form)
        form = std::make_unique<TColorPalForm>(nullptr);
    TColorPalForm& palette = *form;
    // The highlight's special value is no highlight; the colours' is automatic.
    const TColorRef text = ColorManager() ? ColorManager()->CurrentPalette().Color(kSchemeAutoText) : 0;
    palette.Specials = {commandId == 704 ? TColorPalSpecial{int32_t(0xFF000000u), kNoSwatchColor, "(None)"}
                                         : TColorPalSpecial{int32_t(0xFF000000u), text, "Auto"}};
    palette.CurrentColor = current;
    // With no owner set, ReturnFocus goes to the document window. It has to be reset because the
    // form is reused.
    palette.FocusOwner = nullptr;
    // Capturing the form by reference works because it lives in a static pointer and is not
    // recreated. The document has been given the focus before the caller's handler runs.
    palette.OnPick = [&palette, picked = std::move(picked)](int32_t color) {
        palette.ClosePalette();
        FocusDocument();
        picked(color);
    };
    g_paletteOpen = true;
    palette.SetBounds(left, top, palette.Width(), palette.Height());
    palette.BuildButtons(commandId);
    palette.Show();
}

// --- "Customize Colors" ---

TEditColPalFrm::TEditColPalFrm(const std::vector<uint32_t>& palette) : TStdDlgForm(nullptr, 300, 260) {
    SetCaption("Customize Colors");
    // Drops the automatic entry, so list rows and m_colors share the same indexes throughout the
    // dialog.
    if (!palette.empty())
        m_colors.assign(palette.begin() + 1, palette.end());
    auto* label = new TLabel(this);
    label->SetParent(this);
    label->SetBounds(8, 8, 180, 16);
    label->SetCaption("&Colors:");
    ColLstBx = new TListBox(this);
    ColLstBx->SetParent(this);
    ColLstBx->SetBounds(8, 26, 180, 200);
    ColLstBx->SetItemHeight(kRowHeight);
    // The handler uses SwatchBox and the buttons, which are created further down, so the list is
    // filled only at the end of the constructor.
    ColLstBx->OnClick = [this](TComponent*) {
        RefreshButtons();
        SwatchBox->Invalidate();
    };
    ColLstBx->OnDblClick = [this](TComponent*) { ChangeBtnClick(); };
    SwatchBox = new TPaintBox(this);
    SwatchBox->SetParent(this);
    SwatchBox->SetBounds(196, 196, 96, 30);
    SwatchBox->OnPaint = [this](TPaintBox&, TDeviceContext& dc) {
        const int index = ColLstBx->ItemIndex();
        if (index < 0 || index >= int(m_colors.size()))
            return;
        const TRect all{0, 0, dc.Width(), dc.Height()};
        dc.FillRect(Inset(all, 1), m_colors[size_t(index)] & 0xFFFFFF);
        Frame(dc, all, 0);
    };
    auto button = [this](const std::string& caption, int top, std::function<void()> click) {
        auto* b = new TButton(this);
        b->SetParent(this);
        b->SetBounds(196, top, 96, 24);
        b->SetCaption(caption);
        b->OnClick = [click = std::move(click)](TComponent*) { click(); };
        return b;
    };
    NewBtn = button("&New...", 26, [this] { NewBtnClick(); });
    ChangeBtn = button("C&hange...", 54, [this] { ChangeBtnClick(); });
    DeleteBtn = button("&Delete", 82, [this] { DeleteBtnClick(); });
    RestoreBtn = button("&Restore Default", 110, [this] { RestoreBtnClick(); });
    UpBtn = button(std::string(1, char(173)), 146, [this] { MoveBtnClick(-1); });
    DownBtn = button(std::string(1, char(175)), 146, [this] { MoveBtnClick(1); });
    // Both arrows were created at full width in the same place; here they split that row into 196
    // to 242 and 246 to 292.
    UpBtn->SetBounds(196, 146, 46, 24);
    DownBtn->SetBounds(246, 146, 46, 24);
    // The two captions are single non-ASCII bytes that take their shape from the Symbol font, so
    // both buttons need it.
    TFontSpec symbol = UpBtn->Font();
    symbol.Name = "Symbol";
    symbol.Charset = 2;
    UpBtn->SetFont(symbol);
    DownBtn->SetFont(symbol);
    FillList(m_colors.empty() ? -1 : 0);
}

// Rebuilds the whole list from m_colors after each edit and then updates the buttons and the
// swatch, which depend on the selection. Pass -1 when no colours are left.
void TEditColPalFrm::FillList(int selected) {
    std::vector<TListItem> items;
    for (uint32_t color : m_colors)
        items.push_back({Wide(TColorManager::ColorName(TColor(color))), intptr_t(color)});
    ColLstBx->SetItems(items);
    ColLstBx->SetItemIndex(selected);
    RefreshButtons();
    SwatchBox->Invalidate();
}

// Up needs a row above the selection and Down one below, so a single colour disables both. Change
// and Delete look only at the count; their handlers check the selection themselves.
void TEditColPalFrm::RefreshButtons() {
    const int index = ColLstBx->ItemIndex();
    const int count = int(m_colors.size());
    ChangeBtn->SetEnabled(count > 0);
    DeleteBtn->SetEnabled(count > 0);
    UpBtn->SetEnabled(index > 0);
    DownBtn->SetEnabled(index >= 0 && index < count - 1);
}

void TEditColPalFrm::NewBtnClick() {
    uint32_t color = 0;
    TCustomColors custom;
    std::copy(Options().ColDlg_CustCols.begin(), Options().ColDlg_CustCols.end(), custom.begin());
    const bool chosen = platform::ChooseColor(color, custom);
    std::copy(custom.begin(), custom.end(), Options().ColDlg_CustCols.begin());
    if (!chosen)
        return;
    color &= 0xFFFFFF;
    // The search follows the masking, as the list is compared by exact value. A colour already
    // listed is selected instead of being added twice.
    const auto found = std::find(m_colors.begin(), m_colors.end(), color);
    if (found != m_colors.end()) {
        FillList(int(found - m_colors.begin()));
        return;
    }
    m_colors.push_back(color);
    FillList(int(m_colors.size()) - 1);
}

void TEditColPalFrm::ChangeBtnClick() {
    const int index = ColLstBx->ItemIndex();
    if (index < 0 || index >= int(m_colors.size()))
        return;
    uint32_t color = m_colors[size_t(index)];
    TCustomColors custom;
    std::copy(Options().ColDlg_CustCols.begin(), Options().ColDlg_CustCols.end(), custom.begin());
    const bool chosen = platform::ChooseColor(color, custom);
    std::copy(custom.begin(), custom.end(), Options().ColDlg_CustCols.begin());
    if (!chosen)
        return;
    m_colors[size_t(index)] = color & 0xFFFFFF;
    FillList(index);
}

void TEditColPalFrm::DeleteBtnClick() {
    const int index = ColLstBx->ItemIndex();
    if (index < 0 || index >= int(m_colors.size()))
        return;
    m_colors.erase(m_colors.begin() + index);
    // The selection stays at the same position, or moves to the new last row: deleting index 4 of
    // five colours selects min(4, 3) = 3.
    FillList(m_colors.empty() ? -1 : std::min(index, int(m_colors.size()) - 1));
}

void TEditColPalFrm::MoveBtnClick(int step) {
    const int index = ColLstBx->ItemIndex();
    const int target = index + step;
    // The index needs its own test: with nothing selected, -1 + 1 gives target 0, which would pass
    // the range check alone.
    if (index < 0 || target < 0 || target >= int(m_colors.size()))
        return;
    std::swap(m_colors[size_t(index)], m_colors[size_t(target)]);
    FillList(target);
}

// The built-in palette also starts with an entry that is skipped here. The change stays in the
// dialog until OK, so Cancel still undoes it.
void TEditColPalFrm::RestoreBtnClick() {
    const std::vector<uint32_t> builtIn = DefaultColorPalette();
    m_colors.assign(builtIn.begin() + 1, builtIn.end());
    FillList(0);
}

bool CustomizeColorPalette() {
    TEditColPalFrm form(UserColorPalette());
    if (RunSmallDialog(form) != 1)
        return false;
    // Fetched again after the dialog, which also ensures the leading automatic entry. Cutting to
    // one element keeps that entry, and the edited colours are appended behind it.
    std::vector<uint32_t>& palette = UserColorPalette();
    palette.resize(1);
    palette.insert(palette.end(), form.Colors().begin(), form.Colors().end());
    return true;
}
