/*
 * Shows the format palette as a list of rows and edits the styles behind it. The palette wraps a
 * document whose style list holds the formats; item 0 is not shown, so row r stands for item r + 1
 * throughout. An edit changes the style list, then Changed() marks the palette customised, refills
 * the rows and repaints the toolbars. Commands arrive through RunFormatPaletteCommand, which acts
 * on the one registered panel and does nothing while there is none. With the format brush on, a
 * click loads the row's format into the brush.
 */
#include "dialogs/panels/FormatPalPanel.h"

#include "commands/CommandDialogServices.h"
#include "commands/CommandIds.h"
#include "commands/CommandManager.h"
#include "commands/CommandShellServices.h"
#include "commands/HotKeyDialogs.h"
#include "commands/HotKeys.h"
#include "commands/Toolbars.h"
#include "dialogs/formatting/FontFormatForm.h"
#include "dialogs/formatting/FormatPalette.h"
#include "dialogs/formatting/ParFormatForm.h"
#include "dialogs/panels/PanelList.h"
#include "dialogs/panels/PanelText.h"
#include "document/CharFormats.h"
#include "document/DocWindowServices.h"
#include "document/Document.h"
#include "document/Styles.h"
#include "files/FileServices.h"
#include "foundation/dialogs/StrEdit.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/ui/FormBase.h"
#include "foundation/ui/MessageBoxes.h"
#include "platform/Toolbar.h"

#include <algorithm>

using namespace platform;

namespace {

constexpr int32_t kCmdAddFormat = 15800;
constexpr int32_t kCmdEditFont = 15811;
constexpr int32_t kCmdEditParagraph = 15812;
constexpr int32_t kCmdRename = 15813;
constexpr int32_t kCmdHotKey = 15814;
constexpr int32_t kCmdDeleteFormat = 15820;
constexpr int32_t kCmdRestorePalette = 15825;
constexpr int32_t kCmdNormalMouseMode = kCmdMouseModeBase;
constexpr int32_t kLongestName = 255;
constexpr int32_t kFlagsUndefinedAllowed = 1;

TFormatPalManager*& Instance() {
    static TFormatPalManager* panel = nullptr;
    return panel;
}

// The MouseToolMode hook may be unset, which counts as brush off.
bool BrushOn() {
    TTypingServices& typing = TypingServices();
    return typing.MouseToolMode && typing.MouseToolMode() == kMouseToolFormatBrush;
}

void FocusDocument() {
    if (TDoc* doc = CommandManager().ActiveDoc(); doc && doc->Window())
        doc->Window()->SetFocus();
}

void RefreshInterface() {
    if (CommandShellServices().InvalidateUI)
        CommandShellServices().InvalidateUI();
    ToolbarManager().RepaintToolbars();
}

// Moves a style of the list to another position; the references between
// the styles follow.
void MoveStyle(TStyleList& styles, int32_t from, int32_t to) {
    // order[i] is the old index of the style that lands at position i. Moving 1 to 3 among four
    // styles gives 0 2 3 after the erase and 0 2 3 1 after the insert, so "to" is the final
    // position whichever way the style moves.
    std::vector<int32_t> order(size_t(styles.Count()));
    for (int32_t i = 0; i < styles.Count(); ++i)
        order[size_t(i)] = i;
    order.erase(order.begin() + from);
    order.insert(order.begin() + to, from);
    // The inverse table, from old index to new: for the order 0 2 3 1 it holds 0 3 1 2, so a style
    // based on 2 becomes based on 1.
    std::vector<int32_t> newIndex(order.size());
    for (size_t i = 0; i < order.size(); ++i)
        newIndex[size_t(order[i])] = int32_t(i);
    // An index outside the list, such as a negative one, names no style here and passes through
    // unchanged.
    auto remap = [&](int32_t index) { return index >= 0 && index < styles.Count() ? newIndex[size_t(index)] : index; };
    // Built apart from the original, which is still read by old index while the copies are made.
    TStyleList moved(styles.Document());
    for (int32_t old : order) {
        std::unique_ptr<TStyle> copy = TStyle::CreateCopy(&moved, styles[old]);
        copy->BasedOn = remap(copy->BasedOn);
        copy->NextStyle = remap(copy->NextStyle);
        moved.Add(std::move(copy));
    }
    styles.Assign(moved);
}

} // namespace

// Item 0 is left out of the comparison, and so is the item being renamed, which may therefore keep
// its name or change only its case. A name of 255 chars passes, one of 256 is refused.
bool CheckFormatName(TFormatPalette& palette, const std::string& name, int32_t item) {
    if (name.empty()) {
        ShowWarning("Format name cannot be blank.");
        return false;
    }
    if (int32_t(name.size()) > kLongestName) {
        ShowWarning("Format name cannot be longer than " + std::to_string(kLongestName) + " characters.");
        return false;
    }
    bool ok = true;
    const std::u16string folded = FoldPanelName(name);
    for (int32_t i = 1; i < palette.Count(); ++i) {
        if (i == item || FoldPanelName(palette.Item(i).KeyName) != folded)
            continue;
        ShowWarning(FillMessage("The Format Palette already includes a format with the \"%s\" name.\rPlease choose another name.",
                                {palette.Item(i).KeyName}));
        ok = false;
    }
    return ok;
}

TFormatPalManager::TFormatPalManager(TComponent* owner) : TPanel(owner) {
    Caption = new TLabel(this);
    Caption->SetParent(this);
    Caption->SetCaption("Formats:");
    List = new TPanelList(this);
    List->SetParent(this);
    List->SetItemHeight(kRowHeight);
    ShowDescriptions = new TCheckBox(this);
    ShowDescriptions->SetParent(this);
    ShowDescriptions->SetText("Popup descriptions");
    UpButton = new TButton(this);
    DownButton = new TButton(this);
    for (TButton* b : {UpButton, DownButton})
        b->SetParent(this);
    // The arrows of the face the buttons are drawn in.
    UpButton->SetWideText(u"\u2191");
    DownButton->SetWideText(u"\u2193");
    SetControlFontTree(*this, "Arial");
    TFontSpec bold = Caption->Font();
    bold.Style |= 1;
    Caption->SetFont(bold);
    for (TButton* b : {UpButton, DownButton})
        b->SetFont(bold);

    CurrentFormatPalette();
    ShowDescriptions->SetChecked(Options().Internal.FmtPal_ShowDesc);
    ShowDescriptions->OnClick = [this](TComponent*) {
        // RefreshList sets the box from the options; the guard keeps that from being taken for a
        // user's click.
        if (m_refreshing)
            return;
        Options().Internal.FmtPal_ShowDesc = ShowDescriptions->Checked();
        Arrange(Width(), Height());
        List->Invalidate();
    };
    SetControlHint(*UpButton, "Move highlighted format up");
    SetControlHint(*DownButton, "Move highlighted format down");
    UpButton->OnClick = [this](TComponent*) { MoveHighlighted(-1); };
    DownButton->OnClick = [this](TComponent*) { MoveHighlighted(+1); };
    List->OnDrawItem = [](TDeviceContext& dc, int32_t row, const TRect& rect, bool selected) {
        TFormatPalette& palette = CurrentFormatPalette();
        // While the brush is on, the row matching the copied format is marked and the list
        // highlight is suppressed, so the user sees what the brush holds.
        const bool brush = BrushOn();
        palette.DrawItem(row + 1, &dc, 1, false, brush && palette.ItemMatchesCopiedFormat(row + 1),
                         selected && !brush, rect);
    };
    List->OnItemClick = [this](TComponent*) { RowClicked(); };
    List->OnItemDblClick = [this](TComponent*) { RowDoubleClicked(); };
    List->OnHint = [this](int32_t row) { return RowHint(row); };
    RefreshList();
}

void TFormatPalManager::Arrange(int32_t width, int32_t height) {
    const int32_t boxHeight = 17;
    Caption->SetBounds(2, 0, std::max(0, width - 4), 16);
    // The list gets whole rows only. At height 200 the room is 200 - 17 - 4 - 17 = 162, which
    // holds 7 rows of 23, so the list is 161 high and the check box starts at 180. A low panel
    // still gets one row.
    const int32_t room = std::max(kRowHeight, height - boxHeight - 4 - 17);
    const int32_t listHeight = room / kRowHeight * kRowHeight;
    List->SetBounds(2, 17, std::max(0, width - 4), listHeight);
    const int32_t boxTop = 17 + listHeight + 2;
    ShowDescriptions->SetBounds(2, boxTop, PanelTextWidth("Popup descriptions") + boxHeight + 5, boxHeight);
    const int32_t buttonTop = boxTop + (boxHeight - 18) / 2;
    UpButton->SetBounds(width - 40, buttonTop, 18, 18);
    DownButton->SetBounds(width - 20, buttonTop, 18, 18);
}

void TFormatPalManager::RefreshList() {
    m_refreshing = true;
    // Read before the count changes, then cut to the last row; an empty list gives -1, no
    // highlight.
    const int32_t row = List->ItemIndex();
    List->SetCount(std::max(0, CurrentFormatPalette().Count() - 1));
    List->SetItemIndex(std::min(row, List->Count() - 1));
    ShowDescriptions->SetChecked(Options().Internal.FmtPal_ShowDesc);
    List->Invalidate();
    m_refreshing = false;
}

int32_t TFormatPalManager::Highlighted() const { return List->ItemIndex(); }

void TFormatPalManager::SetHighlighted(int32_t row) { List->SetItemIndex(row); }

// Edits end here, once the style list is changed and the highlight is where it should stay, since
// RefreshList keeps the row it finds.
void TFormatPalManager::Changed() {
    CurrentFormatPalette().Customised = true;
    RefreshList();
    RefreshInterface();
}

// The name takes the lowest free number: with "Format 1" and "Format 3" present the new item is
// "Format 2". It joins the end of the list and is highlighted before Changed(), whose refresh
// would otherwise keep the old row.
void TFormatPalManager::AddFormat(const TCharFormat* format) {
    TFormatPalette& palette = CurrentFormatPalette();
    TStyleList& styles = *palette.Document().Styles;
    auto style = std::make_unique<TStyle>(&styles);
    if (format)
        style->CharFormat = *format;
    std::string name;
    for (int n = 1;; ++n) {
        name = "Format " + std::to_string(n);
        if (styles.IndexOfKeyName(name) < 0)
            break;
    }
    style->KeyName = style->DisplayName = name;
    styles.Add(std::move(style));
    List->SetCount(palette.Count() - 1);
    List->SetItemIndex(palette.Count() - 2);
    Changed();
}

bool TFormatPalManager::EditHighlightedItem(int32_t command) {
    const int32_t row = Highlighted();
    TFormatPalette& palette = CurrentFormatPalette();
    if (row < 0 || row + 1 >= palette.Count())
        return false;
    // A reference into the palette: the font and paragraph dialogs are handed the item's own
    // formats, while the name and hot key are edited in copies and written back only on OK.
    TStyle& item = palette.Item(row + 1);
    bool ok = false;
    switch (command) {
    case kCmdEditFont: ok = ShowFontFormatDialog(item.CharFormat, kFlagsUndefinedAllowed, 9100); break;
    case kCmdEditParagraph:
        ok = ShowParagraphFormatDialog(item.ParFormat, palette.Document().FinalSection().PageParams,
                                       kFlagsUndefinedAllowed, 10100);
        break;
    case kCmdRename: {
        std::string name = item.KeyName;
        ok = InputString(name, "Format Name",
                         [&palette, row](const std::string& text) { return CheckFormatName(palette, text, row + 1); });
        if (ok)
            item.KeyName = item.DisplayName = name;
        break;
    }
    case kCmdHotKey: {
        uint32_t key = uint32_t(item.HotKey);
        ok = ShowHotKeyDialog(key, FillMessage("Format Palette item (%s)", {item.KeyName}), false);
        if (ok)
            item.HotKey = int32_t(key);
        break;
    }
    default: return false;
    }
    if (ok)
        Changed();
    return ok;
}

void TFormatPalManager::DeleteHighlightedItem() {
    const int32_t row = Highlighted();
    TFormatPalette& palette = CurrentFormatPalette();
    if (row < 0 || row + 1 >= palette.Count())
        return;
    if (ShowMessageBox("Are you sure that you want to delete the highlighted format?", kMsgConfirm, kButtonsYesNo) !=
        kResultYes)
        return;
    palette.Document().Styles->Delete(row + 1);
    // The highlight stays on the same row, which now shows the next format. Deleting row 2 of
    // three rows leaves two, so it drops to min(2, 1) = 1; deleting the only row gives -1.
    const int32_t rows = palette.Count() - 1;
    List->SetCount(rows);
    List->SetItemIndex(rows == 0 ? -1 : std::min(row, rows - 1));
    Changed();
}

// Refreshes the list and the interface itself, because Changed() would also set Customised on the
// freshly loaded default.
void TFormatPalManager::RestoreDefaultPalette() {
    if (ShowMessageBox("Are you sure that you want to restore the default Format Palette?", kMsgConfirm,
                       kButtonsYesNo) != kResultYes)
        return;
    CurrentFormatPalette().LoadDefault();
    List->SetCount(CurrentFormatPalette().Count() - 1);
    List->SetItemIndex(0);
    RefreshList();
    RefreshInterface();
}

// Works as a switch: with the brush on it puts the normal mouse mode back and applies nothing.
void TFormatPalManager::ApplyHighlightedItem() {
    if (BrushOn()) {
        CommandManager().ExecuteCommand(kCmdNormalMouseMode);
        return;
    }
    if (Highlighted() >= 0)
        ApplyFormatPaletteItem(Highlighted() + 1);
}

// A step past either end does nothing: row 0 up gives target -1, and the last row down gives an
// item index equal to Count().
void TFormatPalManager::MoveHighlighted(int32_t step) {
    const int32_t row = Highlighted(), target = row + step;
    TFormatPalette& palette = CurrentFormatPalette();
    if (row < 0 || target < 0 || target + 1 >= palette.Count())
        return;
    MoveStyle(*palette.Document().Styles, row + 1, target + 1);
    List->SetItemIndex(target);
    Changed();
    List->SetFocus();
}

// Without the brush, moving the highlight was all the click had to do. With it, the list is
// redrawn because another row may now match the copied format, and the focus goes to the document.
void TFormatPalManager::RowClicked() {
    if (!BrushOn() || Highlighted() < 0)
        return;
    LoadFormatPaletteItemIntoBrush(Highlighted() + 1);
    RefreshInterface();
    List->Invalidate();
    FocusDocument();
}

// Starts the brush command rather than applying directly; RunFormatPaletteCommand maps that id to
// ApplyHighlightedItem.
void TFormatPalManager::RowDoubleClicked() {
    if (Highlighted() >= 0 && !BrushOn())
        CommandManager().ExecuteCommand(kCmdPaletteFormatBrush);
    else
        FocusDocument();
}

std::u16string TFormatPalManager::RowHint(int32_t row) {
    TFormatPalette& palette = CurrentFormatPalette();
    if (!Options().Internal.FmtPal_ShowDesc || row < 0 || row + 1 >= palette.Count())
        return {};
    const TStyle& item = palette.Item(row + 1);
    std::string text = item.Description(TWithBase::No);
    if (!text.empty())
        text[0] = char(std::toupper(uint8_t(text[0])));
    if (item.HotKey != 0)
        text = FillMessage("%s (%s)", {text, HotKeyManager().KeyCodeToText(uint32_t(item.HotKey))});
    return PanelWide(text);
}

TFormatPalManager* FormatPalManager() { return Instance(); }
void SetFormatPalManager(TFormatPalManager* panel) { Instance() = panel; }

bool IsFormatPaletteCommand(int32_t id) {
    switch (id) {
    case kCmdAddFormat: case kCmdEditFont: case kCmdEditParagraph: case kCmdRename: case kCmdHotKey:
    case kCmdDeleteFormat: case kCmdRestorePalette: case kCmdPaletteFormatBrush: return true;
    default: return false;
    }
}

void RunFormatPaletteCommand(int32_t id) {
    TFormatPalManager* panel = Instance();
    if (!panel)
        return;
    switch (id) {
    case kCmdAddFormat: panel->AddFormat(nullptr); break;
    case kCmdDeleteFormat: panel->DeleteHighlightedItem(); break;
    case kCmdRestorePalette: panel->RestoreDefaultPalette(); break;
    case kCmdPaletteFormatBrush: panel->ApplyHighlightedItem(); break;
    // The font, paragraph, rename and hot key ids land here; EditHighlightedItem ignores an id it
    // does not know.
    default: panel->EditHighlightedItem(id); break;
    }
}
