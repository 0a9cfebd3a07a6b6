/*
 * Lets the user see, assign, remove and restore hot keys, through one large dialog and three small
 * ones. The large dialog is driven as a chain: a click in the category list refills the command
 * list, which refreshes the key lists and buttons for the selected item. Edits go straight into
 * the shared hot key manager while the dialog is open, so its caller takes a snapshot first and
 * puts it back on Cancel. Before a key gets a new owner, FreeKeyForItem asks about the current one
 * and takes the key away from it.
 */
#include "commands/HotKeyDialogs.h"

#include "commands/CommandDialogServices.h"
#include "commands/CommandIds.h"
#include "commands/CommandShellServices.h"
#include "commands/FormControls.h"
#include "commands/HotKeys.h"
#include "commands/TextClipboard.h"
#include "commands/ToolbarCustomizeForm.h"
#include "commands/Toolbars.h"
#include "files/FileServices.h"
#include "foundation/dialogs/StrEdit.h"
#include "foundation/drawing/Colors.h"
#include "foundation/drawing/FontManager.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/text/TextUtils.h"
#include "foundation/ui/MessageBoxes.h"
#include "platform/FontEngine.h"
#include "platform/Image.h"
#include "platform/Menus.h"
#include "platform/Screen.h"
#include "platform/Toolbar.h"

#include <algorithm>
#include <cctype>

namespace {

// This command id is left out of the command list by Offered.
constexpr int32_t kListCommandHidden = 6263;
// Ids from this number upwards are left out too; the list takes fonts, sizes and colours from
// their own category rows instead.
constexpr int32_t kFirstValueCommand = 200000;
constexpr int32_t kHotKeysHelpContext = 21900;
// Item data of the "(None)" line. A key code of 0 means no key throughout this code, so the line
// cannot be mistaken for a real key.
constexpr intptr_t kNoKeyLine = 0;
// An empty key list is greyed like a button; 0x80000000 is the system window colour.
constexpr uint32_t kButtonFace = 0xF0F0F0, kWindowColor = 0x80000000u;
constexpr platform::TColorRef kSilver = platform::Rgb(192, 192, 192);
constexpr int32_t kItemTextLeft = 5, kSwatchTextLeft = 30, kFontSampleHeight = 18, kFontSampleGap = 50;
const char* const kChooseHint = "Choose from the list of unused hot keys";

// The order of the names is part of the logic. A row above "All Commands" is the bit number passed
// to ListCommands, and the distance of a later row from kHotKeyFirstValueRow is taken as the value
// kind, so a name cannot be moved or inserted without changing those constants.
const char* const kCategoryNames[kHotKeyCategoryRows] = {
    "File",    "Edit",  "View",         "Insert", "Format",     "Tools",
    "Window and Help", "All Commands", "Fonts", "Font Sizes", "Font Colors", "Highlight Colors"};

using form_controls::Make;

platform::TLabel* MakeLabel(platform::TWinControl* parent, const std::string& caption, int left, int top, int width) {
    auto* label = Make<platform::TLabel>(parent, left, top, width, 16);
    label->SetCaption(caption);
    return label;
}

// The hot-key dialogs' buttons are a little lower than the others.
platform::TButton* MakeButton(platform::TWinControl* parent, const std::string& caption, int left, int top, int width,
                              int height = 23) {
    return form_controls::MakeButton(parent, caption, left, top, width, height);
}

// THotKey is a wrapper, not a control, so it cannot go through Make: the bounds are set on its
// inner edit box, and the form holds the wrapper itself through the returned pointer.
std::unique_ptr<THotKey> MakeKeyBox(platform::TForm& form, int left, int top, int width, bool twoStroke) {
    auto box = std::make_unique<THotKey>(form.Widget());
    box->Edit().SetBounds(left, top, width, 22);
    box->SetSupportsComplexHotKeys(twoStroke);
    return box;
}

// Single-line text vertically centred in [top, bottom) from x.
void DrawItemText(platform::TMenuSurface& surface, int32_t x, int32_t top, int32_t bottom, int32_t right,
                  std::u16string_view text, bool bold, bool selected) {
    const platform::TMenuColors colors = platform::MenuColors();
    // Empty text is measured as "X", so the height is that of a normal line.
    const int32_t h = surface.TextHeight(text.empty() ? u"X" : text, bold);
    // With a cell from 0 to 20 and a text height of 14, y is 0 + (20 - 14) / 2 = 3.
    const int32_t y = top + (bottom - top - h) / 2;
    surface.DrawText({x, y, right, y + h}, text, selected ? colors.HighlightText : colors.WindowText, bold, false,
                     true);
}

// Gives the colour to paint for the automatic entry: the page background of the current scheme for
// highlighting, its automatic text colour otherwise. The mask drops the top byte of the palette
// value, and without a colour manager the result is plain white or black.
platform::TColorRef AutomaticColor(bool highlight) {
    if (TColorManager* colors = ColorManager())
        return platform::TColorRef(uint32_t(colors->CurrentPalette().Color(highlight ? kSchemePageBackground
                                                                                      : kSchemeAutoText)) &
                                   0xFFFFFF);
    return highlight ? platform::Rgb(255, 255, 255) : platform::Rgb(0, 0, 0);
}

bool Confirmed(const std::string& text) { return ShowMessageBox(text, kMsgConfirm, kButtonsYesNo) == kResultYes; }

std::string KeyText(uint32_t key) { return HotKeyManager().KeyCodeToText(key); }

// Filters the ids that ListCommands returns before they reach the command list.
bool Offered(int32_t id) { return id != kListCommandHidden && id < kFirstValueCommand; }

// Sizes are counted in half points, so 21 becomes "10.5 pt" and 24 becomes "12 pt".
std::string SizeText(int32_t halfPoints) {
    return std::to_string(halfPoints / 2) + (halfPoints % 2 ? ".5" : "") + " pt";
}

std::string PaletteItemName(int32_t index) {
    return FillMessage("Format Palette item (%s)", {CommandDialogServices().FormatPaletteItemName(index)});
}

std::string SymbolName(const std::string& font, int32_t character) {
    return "'" + font + "' symbol #" + std::to_string(character);
}

bool IsSystemWideCommand(int32_t id) {
    const std::vector<int32_t>& ids = GlobalHotKeyCommands();
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// The first strokes of the two-stroke keys lead the default table.
std::vector<uint32_t> PrefixKeys() {
    // Takes the first three entries, or fewer if the default table is shorter. Reordering the
    // start of that table would change which keys are named in the message about system-wide
    // commands.
    const std::vector<uint32_t>& defaults = HotKeyManager().DefaultKeys();
    std::vector<uint32_t> prefixes;
    for (size_t i = 0; i < defaults.size() && i < 3; ++i)
        prefixes.push_back(defaults[i]);
    return prefixes;
}

} // namespace

// Tells whether a key must stay with its usual role. The virtual key code sits in bits 8 to 15:
// 0x2500 gives 37, the left arrow, which is reserved. Codes 33 to 40 are Page Up, Page Down, End,
// Home and the four arrows. Alt lifts the ban, while Ctrl or Shift does not.
bool IsReservedHotKey(uint32_t key) {
    if (key & platform::kShiftByteAlt)
        return false;
    const uint8_t vk = uint8_t(key >> 8);
    return vk == platform::kVkEscape || (vk >= 33 && vk <= 40);
}

// Looks for the key's current owner among commands, value commands, palette items and symbols, in
// that order, and stops at the first one found. It returns true if the key has no owner or the
// user agrees to reassign it, and false if the user declines, with nothing changed. On agreement
// the old owner loses the key at once, so a caller that gets true is expected to store the key for
// the new item.
bool FreeKeyForItem(uint32_t key, const std::string& itemName) {
    THotKeyManager& keys = HotKeyManager();
    auto ask = [&](const std::string& owner) {
        return Confirmed(FillMessage("The \"%s\" hot key is already assigned to the \"%s\" command.\rWould you like to "
                                     "reassign this hot key to the \"%s\" command?",
                                     {KeyText(key), owner, itemName}));
    };
    // Lookups here report "not found" with a negative number, so 0 counts as a valid id or line.
    if (const int32_t command = keys.FindCommandByKey(key); command >= 0) {
        if (!ask(CommandManager().GetCommandHint(command)))
            return false;
        keys.RemoveCommandKey(command, key);
        return true;
    }
    int kind = 0;
    TVarCommand_Param param;
    // The lookup also fills kind and param; kind is needed again below, because a line number is
    // passed together with its kind when deleting.
    if (const int line = keys.FindComplexCommandByKey(key, kind, param); line >= 0) {
        if (!ask(CommandManager().GetValueCommandHint(kind, param)))
            return false;
        keys.DeleteComplexHotKey(kind, line);
        return true;
    }
    TCommandDialogServices& palette = CommandDialogServices();
    if (const int32_t item = palette.FormatPaletteItemOfKey(key); item >= 0) {
        // The question comes before the change, as in the other branches, so a refusal leaves the
        // palette item's key alone.
        if (!ask(PaletteItemName(item)))
            return false;
        if (palette.SetFormatPaletteItemKey)
            palette.SetFormatPaletteItemKey(item, 0);
        return true;
    }
    int32_t character = 0;
    std::string font;
    if (const int line = keys.FindSymbolByKey(key, character, font); line >= 0) {
        if (!ask(SymbolName(font, character)))
            return false;
        keys.DeleteSymbolHotKey(line);
        return true;
    }
    return true;
}

// --- Hot Keys ---------------------------------------------------------------------

THotKeysFrm::THotKeysFrm() : TStdDlgForm(nullptr, 505, 355) {
    SetCaption("Hot Keys");
    SetBorderStyle(platform::TBorderStyle::Dialog);
    SetHelpContext(kHotKeysHelpContext);
    MakeLabel(this, "Categories:", 8, 8, 130);
    CatLstBx = Make<platform::TListBox>(this, 8, 26, 130, 292);
    // The first value row is taller than the rest, which leaves room above its text for the
    // dividing rule drawn in CatLstBxDrawItem.
    CatLstBx->OnMeasureItem = [](platform::TListBox&, int index) {
        return index == kHotKeyFirstValueRow ? kHotKeyFontsRowHeight : kHotKeyCategoryRowHeight;
    };
    CatLstBx->OnDrawItem = [this](platform::TListBox&, platform::TImage& cell, int index, bool selected) {
        CatLstBxDrawItem(cell, index, selected);
    };
    MakeLabel(this, "Commands:", 146, 8, 190);
    CmdLstBx = Make<platform::TListBox>(this, 146, 26, 190, 292);
    CmdLstBx->SetItemHeight(kCommandListRowHeight);
    CmdLstBx->OnDrawItem = [this](platform::TListBox&, platform::TImage& cell, int index, bool selected) {
        CmdLstBxDrawItem(cell, index, selected);
    };
    // Hints are meant for the command rows; fonts, sizes and colours return an empty hint.
    CmdLstBx->OnHint = [this](platform::TListBox& box, int x, int y) {
        return CatLstBx->ItemIndex() < kHotKeyFirstValueRow ? UpdateListItemHint(box, x, y) : std::u16string();
    };
    MakeLabel(this, "Assigned hot keys:", 344, 8, 153);
    AssignedLstBx = Make<platform::TListBox>(this, 344, 26, 153, 56);
    RmvBtn = MakeButton(this, "Remove", 344, 86, 153);
    MakeLabel(this, "New hot key:", 344, 116, 153);
    HotKey = MakeKeyBox(*this, 344, 134, 124, true);
    ChooseBtn = MakeButton(this, "...", 472, 134, 25, 22);
    platform::SetControlHint(*ChooseBtn, kChooseHint);
    AssignBtn = MakeButton(this, "Assign", 344, 160, 153);
    MakeLabel(this, "Original hot keys:", 344, 190, 153);
    OriginalLstBx = Make<platform::TListBox>(this, 344, 208, 153, 56);
    // The original keys are for display, so the list stays disabled; restoring them goes through
    // the button below it.
    OriginalLstBx->SetEnabled(false);
    RestoreBtn = MakeButton(this, "Restore Original Hot Keys", 344, 268, 153);
    RestoreAllBtn = MakeButton(this, "Restore All...", 8, 326, 100);
    ShowAllBtn = MakeButton(this, "Show All Assigned Hot Keys...", 114, 326, 180);

    for (const char* name : kCategoryNames)
        CatLstBx->AddItem(Utf8ToWide(name));
    CatLstBx->OnClick = [this](platform::TComponent*) { CatLstBxClick(); };
    CmdLstBx->OnClick = [this](platform::TComponent*) { CmdLstBxClick(); };
    RmvBtn->OnClick = [this](platform::TComponent*) { RmvBtnClick(); };
    ChooseBtn->OnClick = [this](platform::TComponent*) { ChooseBtnClick(); };
    AssignBtn->OnClick = [this](platform::TComponent*) { AssignBtnClick(); };
    RestoreBtn->OnClick = [this](platform::TComponent*) { RestoreBtnClick(); };
    RestoreAllBtn->OnClick = [this](platform::TComponent*) { RestoreAllBtnClick(); };
    ShowAllBtn->OnClick = [](platform::TComponent*) { ShowAssignedHotKeys(); };
    // The Assign button depends on what the box holds at the moment, so it is worked out again
    // both while keys are pressed and when the box loses the focus.
    HotKey->OnChange = [this] { UpdateAssignBtn(); };
    HotKey->OnExit = [this] { UpdateAssignBtn(); };
    // Selecting the first category and then calling the click handler directly fills the command
    // list and, through it, the rest of the dialog before it is shown.
    CatLstBx->SetItemIndex(0);
    CatLstBxClick();
    Position = TFormPosition::ScreenCenter;
}

THotKeysFrm::~THotKeysFrm() = default;

// Refills the command list for the chosen category. What an item's data means depends on that
// category: a command id, an index into m_fontNames, a size in half points or a colour.
// SelectedCommand, SelectedParam and the drawing code therefore have to check the category before
// they read it.
void THotKeysFrm::CatLstBxClick() {
    std::vector<platform::TListItem> items;
    m_fontNames.clear();
    // With no row selected the index is -1, which is treated as the first category.
    const int row = std::max(0, CatLstBx->ItemIndex());
    // Rows before the value rows give a negative number here and so reach the default branch.
    switch (row - kHotKeyFirstValueRow) {
    case kValueFont:
        // Without a font manager the list stays empty, and the code at the end disables it and
        // selects nothing.
        if (FontManagerExists()) {
            std::vector<TFontListItem> fonts;
            FontManager().FillFontList(fonts);
            for (const TFontListItem& f : fonts) {
                // The size is read before the name is appended, so the data is the index the name
                // is about to get. Keeping the name in m_fontNames gives later code the original
                // string and not the converted caption.
                items.push_back({Utf8ToWide(f.Name), intptr_t(m_fontNames.size())});
                m_fontNames.push_back(f.Name);
            }
        }
        break;
    case kValueFontSize:
        for (int32_t halfPoints : Options().General.FontSizes)
            items.push_back({Utf8ToWide(SizeText(halfPoints)), halfPoints});
        break;
    case kValueFontColor:
    case kValueHighlight:
        // The automatic entry comes first under a caption that fits the kind, and the loop then
        // adds the named colours from index 1 on.
        items.push_back({row - kHotKeyFirstValueRow == kValueFontColor ? u"Auto" : u"(None)", kAutoColor});
        for (int i = 1; i < kNamedColorCount; ++i)
            items.push_back({Utf8ToWide(NamedColor(i).Name), NamedColor(i).Color});
        break;
    default: {
        std::vector<std::pair<std::string, int32_t>> commands;
        // A single category is asked for by its bit: row 2 gives the mask 4. Its commands stay in
        // the order ListCommands returns them.
        if (row < kHotKeyAllCommandsRow) {
            CommandManager().ListCommands(commands, 1u << row);
        } else {
            // Subtracting one from the bit of the "All Commands" row sets the bits of the category
            // rows before it; if that row is 7, the mask is 127. The combined list is then sorted
            // by caption, case-sensitively, with equal captions keeping their order.
            CommandManager().ListCommands(commands, (1u << kHotKeyAllCommandsRow) - 1);
            std::stable_sort(commands.begin(), commands.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
        }
        for (const auto& [text, id] : commands)
            if (Offered(id))
                items.push_back({Utf8ToWide(text), id});
    }
    }
    CmdLstBx->SetItems(items);
    CmdLstBx->SetEnabled(!items.empty());
    // The list was just replaced, so the selection is set again, to -1 when there is nothing to
    // select, and the handler is called to bring the key lists and buttons into line with it.
    CmdLstBx->SetItemIndex(items.empty() ? -1 : 0);
    CmdLstBxClick();
}

void THotKeysFrm::CatLstBxDrawItem(platform::TImage& cell, int index, bool selected) {
    std::unique_ptr<platform::TMenuSurface> surface = platform::CreateImageMenuSurface(&cell);
    // The text takes the bottom kHotKeyCategoryRowHeight pixels of the cell. In a row of normal
    // height this is 0; in the taller row it is the height of the extra space.
    const int32_t textTop = std::max(0, cell.Height() - kHotKeyCategoryRowHeight);
    if (index == kHotKeyFirstValueRow) {
        // Painting the extra space in the window colour keeps it looking unselected even when the
        // row below the rule is highlighted.
        surface->DC().FillRect({0, 0, cell.Width(), textTop}, platform::MenuColors().Window);
        // Centres a rule 3 pixels thick: with 11 pixels of extra space it runs from 4 to 7,
        // leaving 4 on either side.
        const int32_t ruleTop = (textTop - 3) / 2;
        surface->DC().FillRect({3, ruleTop, cell.Width() - 3, ruleTop + 3}, kSilver);
    }
    DrawItemText(*surface, kItemTextLeft, textTop, cell.Height(), cell.Width(), CatLstBx->ItemText(index), false,
                 selected);
}

void THotKeysFrm::CmdLstBxDrawItem(platform::TImage& cell, int index, bool selected) {
    // Ordinary commands use the shared command list drawing; the code below handles the value
    // kinds, whose item data is not a command id.
    if (!ValueKindChosen()) {
        DrawCommandListItem(*CmdLstBx, cell, index, selected);
        return;
    }
    std::unique_ptr<platform::TMenuSurface> surface = platform::CreateImageMenuSurface(&cell);
    const std::u16string text = CmdLstBx->ItemText(index);
    const int32_t w = cell.Width(), h = cell.Height();
    switch (ValueKind()) {
    case kValueFont: {
        DrawItemText(*surface, kItemTextLeft, 0, h, w, text, false, selected);
        // The name again in the font itself, right-aligned, as far as it fits.
        platform::TFontRequest request;
        request.FaceName = m_fontNames.at(size_t(CmdLstBx->ItemData(index)));
        request.Height = kFontSampleHeight;
        const platform::TFontRef font = platform::MakeFont(request);
        // Room left for the sample between the plain name plus a gap and the right margin. In a
        // cell 190 wide with a name of 60 pixels it is 190 - 5 - (5 + 60 + 50) = 70.
        const int32_t room = w - kItemTextLeft - (kItemTextLeft + surface->TextWidth(text, false) + kFontSampleGap);
        if (room <= 0)
            break;
        // The sample is measured with its own font, since its widths can differ from those of the
        // list font.
        const std::u16string sample =
            FitListItemText(text, room, [&](std::u16string_view t) { return font->TextWidth(t); });
        // Dots alone show nothing of the font.
        if (sample == u"...")
            break;
        // The sample is written directly to the device context, because DrawItemText gives no way
        // to choose another font.
        platform::TDeviceContext& dc = surface->DC();
        dc.SelectFont(font);
        dc.SetBkMode(platform::TBkMode::Transparent);
        dc.SetTextColor(selected ? platform::MenuColors().HighlightText : platform::MenuColors().WindowText);
        const int32_t cellHeight = font->Metrics().Ascent + font->Metrics().Descent;
        dc.ExtTextOut(w - kItemTextLeft - font->TextWidth(sample), (h - cellHeight) / 2, sample);
        break;
    }
    case kValueFontSize:
        DrawItemText(*surface, kItemTextLeft, 0, h, w, text, false, selected);
        break;
    default: {
        // The automatic entry is recognised by comparing the whole value, before the mask reduces
        // a real colour to its low 24 bits.
        const auto value = uint32_t(CmdLstBx->ItemData(index));
        const platform::TColorRef color = value == uint32_t(kAutoColor)
                                              ? AutomaticColor(ValueKind() == kValueHighlight)
                                              : platform::TColorRef(value & 0xFFFFFF);
        const platform::TRect swatch{3, 1, kSwatchTextLeft - 5, h - 1};
        // The silver fill becomes a frame one pixel wide, as the second fill covers everything
        // inside it. In a row 18 high the swatch spans 3 to 25 across and 1 to 17 down, and its
        // inside 4 to 24 and 2 to 16.
        surface->DC().FillRect(swatch, kSilver);
        surface->DC().FillRect({swatch.Left + 1, swatch.Top + 1, swatch.Right - 1, swatch.Bottom - 1}, color);
        DrawItemText(*surface, kSwatchTextLeft, 0, h, w, text, false, selected);
    }
    }
}

// Returns -1 both when nothing is selected and when a value row is active, so a font index or a
// colour is not taken for a command id.
int32_t THotKeysFrm::SelectedCommand() const {
    const int index = CmdLstBx->ItemIndex();
    return index < 0 || ValueKindChosen() ? -1 : int32_t(CmdLstBx->ItemData(index));
}

// Builds the parameter that identifies the selected value: fonts are known by name, sizes and
// colours by number. With no selection or a command row it returns an untouched default parameter.
TVarCommand_Param THotKeysFrm::SelectedParam() const {
    TVarCommand_Param param;
    const int index = CmdLstBx->ItemIndex();
    if (index < 0 || !ValueKindChosen())
        return param;
    if (ValueKind() == kValueFont)
        param.text = m_fontNames.at(size_t(CmdLstBx->ItemData(index)));
    else
        param.number = int32_t(CmdLstBx->ItemData(index));
    return param;
}

std::string THotKeysFrm::SelectedItemName() const {
    if (CmdLstBx->ItemIndex() < 0)
        return std::string();
    if (ValueKindChosen())
        return CommandManager().GetValueCommandHint(ValueKind(), SelectedParam());
    return CommandManager().GetCommandHint(SelectedCommand());
}

// Gives both kinds of item the same shape. A command can have several keys, while a value command
// has at most one, so its result is a list of one or none.
std::vector<uint32_t> THotKeysFrm::AssignedKeys() const {
    if (CmdLstBx->ItemIndex() < 0)
        return {};
    if (!ValueKindChosen())
        return HotKeyManager().GetCommandKeys(SelectedCommand());
    int line = -1;
    const uint32_t key = HotKeyManager().FindComplexHotKey(ValueKind(), SelectedParam(), line);
    return key ? std::vector<uint32_t>{key} : std::vector<uint32_t>{};
}

// Shows keys in a list with the key code as item data, which RmvBtnClick reads back. An empty list
// gets a "(None)" line with kNoKeyLine as its data.
void THotKeysFrm::ShowKeys(platform::TListBox& list, const std::vector<uint32_t>& keys) {
    std::vector<platform::TListItem> items;
    for (uint32_t key : keys)
        items.push_back({Utf8ToWide(KeyText(key)), intptr_t(key)});
    if (items.empty())
        items.push_back({u"(None)", kNoKeyLine});
    const std::vector<platform::TListItem> shown = list.Items();
    // Sizes are compared first, because std::equal with three iterators would read past the end of
    // a shorter shown list.
    const bool same = shown.size() == items.size() &&
                      std::equal(items.begin(), items.end(), shown.begin(), [](const auto& a, const auto& b) {
                          return a.Text == b.Text && a.Data == b.Data;
                      });
    // Replacing an unchanged list would lose the user's selection in it.
    if (!same)
        list.SetItems(items);
    list.SetEmptyAreaColor(keys.empty() ? kButtonFace : kWindowColor);
}

// Brings the right-hand side of the dialog into line with the selected item. The handlers that
// change keys call it afterwards, so it must be able to run repeatedly on the same selection.
void THotKeysFrm::CmdLstBxClick() {
    const bool chosen = CmdLstBx->ItemIndex() >= 0;
    const std::vector<uint32_t> assigned = AssignedKeys();
    // Value commands have no default keys, so their original list shows "(None)" and the Restore
    // button is enabled just when they have a key.
    const std::vector<uint32_t> defaults =
        chosen && !ValueKindChosen() ? HotKeyManager().GetDefaultKeys(SelectedCommand()) : std::vector<uint32_t>();
    ShowKeys(*AssignedLstBx, assigned);
    AssignedLstBx->SetEnabled(!assigned.empty());
    // A selection that survived ShowKeys is kept; the first key is chosen only if none is
    // selected, so that Remove has something to act on.
    if (!assigned.empty() && AssignedLstBx->ItemIndex() < 0)
        AssignedLstBx->SetItemIndex(0);
    RmvBtn->SetEnabled(!assigned.empty());
    HotKey->Edit().SetEnabled(chosen);
    HotKey->Edit().SetFaceColor(chosen ? kWindowColor : kButtonFace);
    ChooseBtn->SetEnabled(chosen);
    ShowKeys(*OriginalLstBx, defaults);
    // The vectors are compared element by element, so the same keys in a different order also
    // count as changed.
    RestoreBtn->SetEnabled(chosen && defaults != assigned);
    // The box is emptied on each refresh, so a key typed for one item is not carried over to the
    // next; the Assign button is then worked out from the empty box.
    HotKey->SetHotKey(0);
    UpdateAssignBtn();
}

void THotKeysFrm::UpdateAssignBtn() {
    const uint32_t key = HotKey->ShownKeyCode();
    // A two-stroke key whose second stroke is still awaited is not yet complete and must not be
    // assigned.
    bool enabled = CmdLstBx->ItemIndex() >= 0 && key != 0 && !HotKey->AwaitingSecondKey();
    // A command that already has the key would gain nothing, so Assign is disabled for it.
    if (enabled && !ValueKindChosen()) {
        const std::vector<uint32_t> keys = HotKeyManager().GetCommandKeys(SelectedCommand());
        enabled = std::find(keys.begin(), keys.end(), key) == keys.end();
    }
    AssignBtn->SetEnabled(enabled);
}

// Gives the typed key to the selected item. A reserved key or a declined reassignment still ends
// in the refresh, which empties the box; the refusal for system-wide commands returns early and
// leaves the typed key there.
void THotKeysFrm::AssignBtnClick() {
    const uint32_t key = HotKey->ShownKeyCode();
    if (!AssignBtn->Enabled() || key == 0)
        return;
    const std::string name = SelectedItemName();
    // Commands in the system-wide list accept single-stroke keys only. The message lists the
    // prefix keys one per line, since those begin the two-stroke keys.
    if ((key & kKeySecondStrokeMask) && !ValueKindChosen() && IsSystemWideCommand(SelectedCommand())) {
        std::string prefixes;
        for (uint32_t prefix : PrefixKeys())
            prefixes += (prefixes.empty() ? "" : "\r") + KeyText(prefix);
        ShowInfo(FillMessage("The \"%s\" operation cannot be associated with\ra hot key containing any of the "
                             "following components:\r\r%s",
                             {name, prefixes}));
        HotKey->Edit().SetFocus();
        return;
    }
    if (IsReservedHotKey(key)) {
        ShowInfo(FillMessage("The \"%s\" hot key is reserved. Please choose another hot key.", {HotKey->Text()}));
    } else if (FreeKeyForItem(key, name)) {
        THotKeyManager& keys = HotKeyManager();
        if (!ValueKindChosen()) {
            keys.AddCommandKey(SelectedCommand(), key);
        } else {
            // A value command keeps one key, so its old line is deleted before the new one is
            // added. The line is looked up here, after FreeKeyForItem, because that call may
            // itself have deleted a value key line.
            const TVarCommand_Param param = SelectedParam();
            int line = -1;
            if (keys.FindComplexHotKey(ValueKind(), param, line) && line >= 0)
                keys.DeleteComplexHotKey(ValueKind(), line);
            keys.AddComplexHotKey(ValueKind(), param, key);
        }
    }
    CmdLstBxClick();
    HotKey->Edit().SetFocus();
}

void THotKeysFrm::RmvBtnClick() {
    if (CmdLstBx->ItemIndex() < 0)
        return;
    if (ValueKindChosen()) {
        // With at most one key and no defaults, removing a value command's key is the same as
        // restoring it.
        RestoreBtnClick();
        return;
    }
    const int index = AssignedLstBx->ItemIndex();
    // The "(None)" line can be selected but stands for no key, so it must not be passed on as one.
    if (index < 0 || AssignedLstBx->ItemData(index) == kNoKeyLine)
        return;
    HotKeyManager().RemoveCommandKey(SelectedCommand(), uint32_t(AssignedLstBx->ItemData(index)));
    CmdLstBxClick();
}

void THotKeysFrm::RestoreBtnClick() {
    if (CmdLstBx->ItemIndex() < 0)
        return;
    THotKeyManager& keys = HotKeyManager();
    if (ValueKindChosen()) {
        int line = -1;
        // Finding no key is normal here and leaves the tables as they are.
        if (keys.FindComplexHotKey(ValueKind(), SelectedParam(), line) && line >= 0)
            keys.DeleteComplexHotKey(ValueKind(), line);
    } else {
        const int32_t command = SelectedCommand();
        const std::vector<uint32_t> defaults = keys.GetDefaultKeys(command);
        // Default keys may have been given to other commands since. They are taken back first,
        // without asking, so that once the override is gone the same key does not belong to two
        // commands. A key this command still holds is skipped.
        for (auto it = defaults.rbegin(); it != defaults.rend(); ++it) {
            const int32_t owner = keys.FindCommandByKey(*it);
            if (owner >= 0 && owner != command)
                keys.RemoveCommandKey(owner, *it);
        }
        keys.DeleteOverride(command);
    }
    CmdLstBxClick();
}

void THotKeysFrm::RestoreAllBtnClick() {
    if (!Confirmed("Do you want to restore the original hot keys of Quillane?"))
        return;
    // This too acts at once on the shared tables, but Cancel in the dialog still brings back the
    // snapshot taken in ShowHotKeysDialog.
    HotKeyManager().RestoreDefaults();
    CmdLstBxClick();
}

void THotKeysFrm::ChooseBtnClick() {
    uint32_t key = 0;
    if (!ChooseFreeHotKey(key, true))
        return;
    // The chosen key is only placed in the box; it is assigned when the user clicks Assign, with
    // the same checks as a typed key.
    HotKey->SetHotKey(key);
    UpdateAssignBtn();
}

void THotKeysFrm::DlgButtonClick(platform::TComponent* sender) {
    // The base handler runs first, so that a modal result of 0 set further down has the last word
    // and keeps the dialog open.
    TStdDlgForm::DlgButtonClick(sender);
    auto* button = dynamic_cast<TDlgButton*>(sender);
    // The cast gives null when the sender is not a dialog button; such a call is handled as
    // acceptance, not as Cancel.
    if (button && button->Kind == kDlgCancel)
        return;
    // After this call an enabled Assign button means the box holds a complete key that was typed
    // but not assigned, which is what the question below is about.
    UpdateAssignBtn();
    if (AssignBtn->Enabled() && CmdLstBx->ItemIndex() >= 0) {
        const std::string item = WideToUtf8(CmdLstBx->ItemText(CmdLstBx->ItemIndex()));
        if (!Confirmed(FillMessage("Are you sure that you want to close this dialog without assigning the \"%s\" hot "
                                   "key to the \"%s\" command?",
                                   {HotKey->Text(), item}))) {
            SetModalResult(0);
            return;
        }
    }
    // A sender without a button kind still has to close the dialog, so the result is set here.
    if (!button)
        SetModalResult(1);
}

void ShowHotKeysDialog() {
    THotKeyManager& keys = HotKeyManager();
    const TMemory& block = keys.Overrides().Block();
    // The bytes are copied out of the block, because the dialog changes the live overrides and a
    // reference would follow those changes.
    const std::vector<uint8_t> overrides(block.Data(), block.Data() + block.Size());
    const auto valueKeys = keys.ComplexHotKeys;
    bool ok = false;
    {
        // The form lives in its own block, so it is destroyed before the toolbars and menu are
        // rebuilt or the tables restored.
        THotKeysFrm form;
        ok = RunSmallDialog(form) == kResultOK;
    }
    if (ok) {
        ToolbarManager().RebuildToolbars();
        TCommandShellServices& shell = CommandShellServices();
        // Menu captions show each command's first key.
        if (shell.RebuildMainMenu)
            shell.RebuildMainMenu();
        if (shell.InvalidateUI)
            shell.InvalidateUI();
    } else {
        // Symbol lines and palette items that a reassignment cleared stay cleared.
        keys.RestoreTables(overrides, valueKeys);
    }
    // Runs after OK and after Cancel alike, once the tables have their final content, so the
    // system-wide registrations are made from the keys now in force.
    keys.RegisterGlobalHotKeys(GlobalHotKeyCommands());
}

// --- Hot Key ----------------------------------------------------------------------

THotKeyForm::THotKeyForm(uint32_t key, const std::string& itemName, bool twoStroke)
    : TStdDlgForm(nullptr, 249, 160), StartKey(key), ItemName(itemName) {
    SetCaption("Hot Key");
    SetBorderStyle(platform::TBorderStyle::Dialog);
    MakeLabel(this, "Hot key:", 8, 8, 233);
    HotKey = MakeKeyBox(*this, 8, 26, 150, twoStroke);
    // The box opens with the item's present key; StartKey keeps the same value so that an
    // unchanged key can be recognised on OK.
    HotKey->SetHotKey(key);
    ChooseBtn = MakeButton(this, "...", 162, 26, 25, 22);
    platform::SetControlHint(*ChooseBtn, kChooseHint);
    ClearBtn = MakeButton(this, "Clear", 191, 26, 50, 22);
    auto* help = Make<platform::TLabel>(this, 8, 56, 233, 64);
    help->SetWordWrap(true);
    help->SetCaption("Click the \"Hot key\" box above, and press\rthe required hot key on your keyboard.\rOr click the "
                     "three dots button in this dialog,\rto choose from the list of unused hot keys.");
    // twoStroke is captured by value, because the handler runs long after the constructor's
    // parameter is gone. If the user cancels the list, the key in the box stays.
    ChooseBtn->OnClick = [this, twoStroke](platform::TComponent*) {
        uint32_t chosen = 0;
        if (ChooseFreeHotKey(chosen, twoStroke))
            HotKey->SetHotKey(chosen);
    };
    // An empty box is a valid answer: OK then returns key 0, meaning the item is to have no key.
    ClearBtn->OnClick = [this](platform::TComponent*) { HotKey->SetHotKey(0); };
    HotKey->Edit().SetFocus();
    Position = TFormPosition::ScreenCenter;
}

THotKeyForm::~THotKeyForm() = default;

void THotKeyForm::DlgButtonClick(platform::TComponent* sender) {
    TStdDlgForm::DlgButtonClick(sender);
    auto* button = dynamic_cast<TDlgButton*>(sender);
    if (button && button->Kind == kDlgCancel)
        return;
    const uint32_t key = HotKey->ShownKeyCode();
    // An empty box needs no check. An unchanged key is let through as well, since looking up its
    // owner would find this very item and ask whether to take the key from it.
    if (key != 0 && key != StartKey) {
        if (IsReservedHotKey(key)) {
            ShowInfo(FillMessage("The \"%s\" hot key is reserved. Please choose another hot key.", {HotKey->Text()}));
            SetModalResult(0);
            return;
        }
        // A refusal keeps the dialog open for another try. Agreement has already removed the key
        // from its old owner by the time the dialog closes.
        if (!FreeKeyForItem(key, ItemName)) {
            SetModalResult(0);
            return;
        }
    }
    if (!button)
        SetModalResult(1);
}

// key is both input and output: it supplies the starting key and is overwritten on OK alone. True
// with key 0 means the user cleared it. Storing the result for the item is left to the caller.
bool ShowHotKeyDialog(uint32_t& key, const std::string& itemName, bool twoStroke) {
    THotKeyForm form(key, itemName, twoStroke);
    if (RunSmallDialog(form) != kResultOK)
        return false;
    key = form.HotKey->ShownKeyCode();
    return true;
}

// --- Choose Hot Key ---------------------------------------------------------------

TChooseHotKeyFrm::TChooseHotKeyFrm(bool twoStroke) : TStdDlgForm(nullptr, 195, 267) {
    SetCaption("Choose Hot Key");
    SetBorderStyle(platform::TBorderStyle::Dialog);
    LstBx = Make<platform::TListBox>(this, 8, 8, 179, 221);
    // Keys and the list items are built in the same order, so a row number is also an index into
    // Keys; sorting or filtering one without the other would return the wrong key.
    HotKeyManager().ListFreeKeys(Keys, twoStroke);
    std::vector<platform::TListItem> items;
    for (uint32_t key : Keys)
        items.push_back({Utf8ToWide(KeyText(key)), intptr_t(key)});
    LstBx->SetItems(items);
    LstBx->SetItemIndex(items.empty() ? -1 : 0);
    LstBx->OnDblClick = [this](platform::TComponent* sender) { DlgButtonClick(sender); };
    Position = TFormPosition::ScreenCenter;
}

bool ChooseFreeHotKey(uint32_t& key, bool twoStroke) {
    TChooseHotKeyFrm form(twoStroke);
    if (RunSmallDialog(form) != kResultOK)
        return false;
    const int index = form.LstBx->ItemIndex();
    // An empty list has no selection, so OK then returns false and leaves key untouched, just like
    // Cancel.
    if (index < 0 || index >= int(form.Keys.size()))
        return false;
    key = form.Keys[size_t(index)];
    return true;
}

// --- Assigned Hot Keys ------------------------------------------------------------

std::vector<TAssignedHotKeyLine> AssignedHotKeyLines() {
    std::vector<TAssignedHotKeyLine> lines;
    // Adds a line made of the key, a tab and its owner, unless the same text is already there.
    // Duplicates arise when a command is listed in more than one category; the first line added
    // decides the bold flag.
    auto add = [&lines](uint32_t key, const std::string& owner, bool bold) {
        const std::string text = KeyText(key) + "\t" + owner;
        for (const TAssignedHotKeyLine& line : lines)
            if (line.Text == text)
                return;
        lines.push_back({text, bold});
    };
    THotKeyManager& keys = HotKeyManager();
    TCommandManager& commands = CommandManager();
    for (int row = 0; row < kHotKeyAllCommandsRow; ++row) {
        std::vector<std::pair<std::string, int32_t>> listed;
        commands.ListCommands(listed, 1u << row);
        for (const auto& [hint, id] : listed) {
            const std::vector<uint32_t> current = keys.GetCommandKeys(id);
            const std::vector<uint32_t> defaults = keys.GetDefaultKeys(id);
            // Bold marks a key that is not among the command's defaults: with defaults {F5} and
            // current keys {F5, F6}, only F6 is bold.
            for (auto it = current.rbegin(); it != current.rend(); ++it)
                add(*it, hint, std::find(defaults.begin(), defaults.end(), *it) == defaults.end());
        }
    }
    for (int kind = 0; kind < kValueKindCount; ++kind) {
        const std::vector<TValueHotKey> values = keys.ValueHotKeys(kind);
        // Value commands, symbols and palette items have no defaults to compare with, so their
        // keys are shown in bold.
        for (auto it = values.rbegin(); it != values.rend(); ++it)
            add(it->Key, commands.GetValueCommandHint(kind, it->Param), true);
    }
    const std::vector<TSymbolHotKey> symbols = keys.SymbolHotKeyLines();
    for (auto it = symbols.rbegin(); it != symbols.rend(); ++it)
        add(it->Key, SymbolName(it->Font, it->Character), true);
    TCommandDialogServices& palette = CommandDialogServices();
    // The callback may be unset, in which case palette items are left out. With three items the
    // loop visits 2 and 1; with one or none it does not run.
    if (palette.FormatPaletteItemKey) {
        // The palette's first item is its base, which takes no key.
        for (int32_t item = palette.FormatPaletteCount() - 1; item >= 1; --item)
            if (const int32_t key = palette.FormatPaletteItemKey(item); key != 0)
                add(uint32_t(key), PaletteItemName(item), true);
    }
    // Sorts without regard to case. The tab is lower than any printable character, so the "F1"
    // lines come before those of "F10", but "F10" comes before "F2" because the digits are
    // compared as text. Lines that differ only in case keep the order in which they were added.
    std::stable_sort(lines.begin(), lines.end(), [](const TAssignedHotKeyLine& a, const TAssignedHotKeyLine& b) {
        return std::lexicographical_compare(a.Text.begin(), a.Text.end(), b.Text.begin(), b.Text.end(),
                                            [](char x, char y) {
                                                // std::tolower is undefined for negative values
                                                // other than EOF, and bytes of UTF-8 text can be
                                                // negative as char, hence the casts.
                                                return std::tolower(uint8_t(x)) < std::tolower(uint8_t(y));
                                            });
    });
    return lines;
}

TAssignedHotKeysForm::TAssignedHotKeysForm() : TFormEx(nullptr) {
    SetCaption("Assigned Hot Keys");
    SetBorderStyle(platform::TBorderStyle::Dialog);
    SetBounds(Left(), Top(), 528, 362);
    HotKeyLbl = MakeLabel(this, "Hot keys:", 8, 8, 150);
    CmdLbl = MakeLabel(this, "Commands:", 170, 8, 350);
    // The height is 19 rows of 15 pixels, matching the item height set next, plus 4.
    LstBx = Make<platform::TListBox>(this, 8, 26, 512, 15 * 19 + 4);
    LstBx->SetItemHeight(15);
    LstBx->OnDrawItem = [this](platform::TListBox&, platform::TImage& cell, int index, bool selected) {
        LstBxDrawItem(cell, index, selected);
    };
    CopyBtn = MakeButton(this, "&Copy To Clipboard", 8, 330, 130, 25);
    CloseBtn = MakeButton(this, "Close", 445, 330, 75, 25);
    // Close is both the default and the cancel button, so Enter and Esc end the dialog in the same
    // way.
    CloseBtn->ModalResult = kResultCancel;
    CloseBtn->SetDefault(true);
    CloseBtn->SetCancel(true);
    Lines = AssignedHotKeyLines();
    std::vector<platform::TListItem> items;
    // The item data is the index into Lines, through which the drawing code gets at the bold flag
    // that the list item itself does not hold.
    for (size_t i = 0; i < Lines.size(); ++i)
        items.push_back({Utf8ToWide(Lines[i].Text), intptr_t(i)});
    LstBx->SetItems(items);
    CopyBtn->OnClick = [this](platform::TComponent*) { CopyBtnClick(); };
    Position = TFormPosition::ScreenCenter;
}

void TAssignedHotKeysForm::LstBxDrawItem(platform::TImage& cell, int index, bool selected) {
    const size_t line = size_t(LstBx->ItemData(index));
    if (line >= Lines.size())
        return;
    const std::u16string text = Utf8ToWide(Lines[line].Text);
    const size_t tab = text.find(u'\t');
    std::unique_ptr<platform::TMenuSurface> surface = platform::CreateImageMenuSurface(&cell);
    // The owners line up under "Commands:" as the keys do under "Hot keys:".
    const int32_t ownerLeft = CmdLbl->Left() - HotKeyLbl->Left();
    // The key column ends 2 pixels before the owner column: with the labels at 8 and 170, owners
    // start at 162 and keys stop at 160. If there were no tab, substr would take the whole text as
    // the key. Bold applies to the key alone.
    DrawItemText(*surface, kItemTextLeft, 0, cell.Height(), ownerLeft - 2, std::u16string_view(text).substr(0, tab),
                 Lines[line].Bold, selected);
    if (tab != std::u16string::npos)
        DrawItemText(*surface, ownerLeft, 0, cell.Height(), cell.Width(), std::u16string_view(text).substr(tab + 1),
                     false, selected);
}

// Copies every line, not just the selected one. The tab between key and owner is kept, so the text
// pastes as two columns where tabs separate cells; the bold marking is lost.
void TAssignedHotKeysForm::CopyBtnClick() {
    std::string text;
    for (const TAssignedHotKeyLine& line : Lines)
        text += line.Text + "\r\n";
    PutTextOnTextClipboard(text);
}

void ShowAssignedHotKeys() {
    TAssignedHotKeysForm form;
    // The dialog changes nothing, so its result is ignored.
    RunSmallDialog(form);
}
