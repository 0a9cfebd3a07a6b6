// The value boxes of the toolbars: zoom, style, outline level, font, font
// size and underline style.
#include "commands/Toolbars.h"

#include "commands/CommandManager.h"
#include "commands/CommandShellServices.h"
#include "commands/HotKeys.h"
#include "commands/ToolbarShellServices.h"
#include "platform/ComboList.h"
#include "document/CharFormats.h"
#include "document/Document.h"
#include "document/Line.h"
#include "document/LineDrawing.h"
#include "document/Paragraph.h"
#include "document/Styles.h"
#include "editing/EditOperations.h"
#include "editing/ListCommands.h"
#include "editing/ListNumbers.h"
#include "editing/OperationEntry.h"
#include "editing/Primitives.h"
#include "foundation/base/Memory.h"
#include "foundation/drawing/Colors.h"
#include "foundation/drawing/Drawing.h"
#include "foundation/drawing/FontManager.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/text/CodePages.h"
#include "foundation/text/Formats.h"
#include "foundation/text/TextUtils.h"
#include "foundation/ui/MessageBoxes.h"
#include "foundation/ui/NumericInput.h"
#include "foundation/ui/ScrollBars.h"
#include "platform/DeviceContext.h"
#include "platform/FontEngine.h"
#include "platform/Image.h"
#include "platform/Menus.h"
#include "platform/Screen.h"
#include "platform/Toolbar.h"

#include <algorithm>
#include <charconv>

using platform::ScaleByDpi;
using platform::TComboStyle;

namespace {

// The ids double as command numbers: BoxChange runs the command that has the box's own id.
constexpr int32_t kZoomBox = 206100, kStyleBox = 209050, kOutlineBox = 209150, kFontBox = 212100,
                  kSizeBox = 212200, kUnderlineBox = 212400;
// Sent in place of a size when the size box is emptied in the Format Brush's mode. It can't be
// mistaken for a typed size, since ParseFontSize accepts only 2 to 2000.
constexpr int32_t kNoBrushSize = int32_t(0x80000000u);

// Width and ListPadding are unscaled; AddToolbarBox passes both through ScaleByDpi.
struct TBoxSpec {
    int32_t Id;
    TComboStyle Style;
    int32_t Width;
    int32_t ListPadding;
};
// The two DropDownList boxes are read by item index in BoxChange. Of the others, style, font and
// size are read by their text, and zoom by item or by text.
constexpr TBoxSpec kBoxes[] = {
    {kZoomBox, TComboStyle::DropDown, 55, 12},       {kStyleBox, TComboStyle::DropDown, 110, 12},
    {kOutlineBox, TComboStyle::DropDownList, 80, 12}, {kFontBox, TComboStyle::DropDown, 120, 12},
    {kSizeBox, TComboStyle::DropDown, 48, 12},       {kUnderlineBox, TComboStyle::DropDownList, 85, 10},
};

// Null means the id is not one of these boxes, which AddToolbarBox takes as nothing to add.
const TBoxSpec* SpecOf(int32_t id) {
    for (const TBoxSpec& spec : kBoxes)
        if (spec.Id == id)
            return &spec;
    return nullptr;
}

constexpr int32_t kZoomPercents[] = {500, 250, 200, 150, 100, 75, 50, 25, 10};

// Names of styles and fonts are kept in the program's code page.
std::u16string U16(const std::string& s) { return AnsiToWide(s, 0); }
std::string U8(const std::u16string& s) {
    std::string out;
    WideToAnsi(s, 0, out);
    return out;
}

// A whole integer, or nothing.
std::optional<int32_t> ParseInt(const std::string& text) {
    // from_chars takes no leading space or plus sign and stops at the first character that doesn't
    // fit, so "12a" fails because p is not at the end. A number too large for int32 fails through
    // ec.
    int32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [p, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || p != end || text.empty())
        return std::nullopt;
    return value;
}

// MouseToolMode is an optional hook; while it is not set, the brush's mode counts as off.
bool FormatBrushMode() {
    TTypingServices& typing = TypingServices();
    return typing.MouseToolMode && typing.MouseToolMode() == kMouseToolFormatBrush;
}

// The character format the boxes show: the brush's in its mode, else the document's.
std::optional<TCharFormat> ShownCharFormat() {
    if (FormatBrushMode() && TypingServices().FormatBrush)
        return TypingServices().FormatBrush();
    if (TDoc* doc = CommandManager().ActiveDoc())
        return doc->CurCharFormat;
    return std::nullopt;
}

void RangeWarning(const std::string& low, const std::string& high) {
    ShowWarning("The number must be between " + low + " and " + high + ".");
}

std::vector<platform::TListItem> ZoomItems(const TDoc* doc) {
    std::vector<platform::TListItem> items;
    for (int32_t percent : kZoomPercents)
        items.push_back({U16(std::to_string(percent) + "%"), percent});
    // Without a document the list is that of the print layout. Other views get "Text Width" alone,
    // and lose that too when the draft text wraps to the window.
    const bool pageView = !doc || doc->ViewMode == kViewPrintLayout;
    if (pageView || !Options().Draft_WrapToWnd) {
        // Fit modes carry 100 in the low 16 bits and the mode above them, the layout ZoomParam
        // splits. The plain percents above leave the mode part 0.
        if (pageView)
            items.push_back({u"Page Width", 100 + kZoomPageWidth * 65536});
        items.push_back({u"Text Width", 100 + kZoomTextWidth * 65536});
        if (pageView) {
            items.push_back({u"Whole Pages", 100 + kZoomWholePage * 65536});
            items.push_back({u"Two Pages", 100 + kZoomTwoPages * 65536});
        }
    }
    return items;
}

std::vector<platform::TListItem> StyleItems(const TDoc* doc) {
    std::vector<platform::TListItem> items;
    if (!doc || !doc->Styles)
        return items;
    // The data is the style's index in the document, not its place in the list. It has to travel
    // with the item, because the sort below breaks the match between the two, and PaintBoxPreview
    // uses it to find the style.
    for (int32_t i = 0; i < doc->Styles->Count(); ++i)
        items.push_back({U16((*doc->Styles)[i].DisplayName), i});
    // Names compare by UTF-16 code unit, so "Zeta" comes before "alpha".
    std::sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.Text < b.Text; });
    return items;
}

// The underline box shows each kind as a sample of the line it draws.
void DrawUnderlineBoxItem(platform::TComboBox& box, platform::TImage& cell, int index, bool selected) {
    if (index < 0 || index >= box.ItemCount())
        return;
    std::unique_ptr<platform::TMemoryDC> dc = platform::CreateMemoryDC(&cell);
    platform::TFontRequest request;
    request.FaceName = "Arial";
    request.Height = -12;
    dc->SelectFont(platform::MakeFont(request));
    const platform::TMenuColors colors = platform::MenuColors();
    const platform::TColorRef ink = selected ? colors.HighlightText : colors.WindowText;
    dc->SetBkMode(platform::TBkMode::Transparent);
    dc->SetTextColor(ink);
    dc->SetPen(platform::TPen{platform::TPenStyle::Solid, 1, ink});
    dc->SetBrush(platform::TBrush{platform::TBrushStyle::Solid, ink});
    DrawUnderlineSample(*dc, {4, 3, cell.Width() - 4, cell.Height() - 3}, int32_t(box.ItemData(index)), false);
}

std::vector<platform::TListItem> FontItems() {
    std::vector<platform::TListItem> items;
    if (!FontManagerExists())
        return items;
    std::vector<TFontListItem> fonts;
    FontManager().FillFontList(fonts);
    for (const TFontListItem& f : fonts)
        items.push_back({U16(f.Name), f.Family});
    return items;
}

void SetBoxText(TAdvComboBox& box, const std::string& text) {
    const std::u16string wide = U16(text);
    if (box.GetText() != wide)
        box.SetText(wide);
}

// Selects the last item whose data equals value, or no item (-1) when value is undefined or
// matches nothing. The box is touched only if the selection changes.
void SelectByData(TAdvComboBox& box, intptr_t value, bool defined) {
    int index = -1;
    for (int i = 0; defined && i < box.ItemCount(); ++i)
        if (box.ItemData(i) == value)
            index = i;
    if (index != box.ItemIndex())
        box.SetItemIndex(index);
}

} // namespace

// The order is the one shown in the list; the codes follow no sequence. A code is both the item's
// data, which BoxChange sends to the underline command, and the value RefreshBox compares with the
// character format, so the two uses must stay in step. The list is built on the first call and
// stays put, so references to it remain valid.
const std::vector<TUnderlineKind>& ToolbarUnderlineKinds() {
    static const std::vector<TUnderlineKind> kinds = {
        {0, "(none)"},          {2, "Words only"},      {1, "Single"},          {3, "Double"},
        {6, "Thick"},           {4, "Dotted"},          {20, "Thick dotted"},   {7, "Dash"},
        {23, "Thick dash"},     {39, "Long dash"},      {55, "Thick long dash"}, {9, "Dash-dot"},
        {25, "Thick dash-dot"}, {10, "Dash-dot-dot"},   {26, "Thick dash-dot-dot"}, {11, "Wave"},
        {27, "Heavy wave"},     {43, "Double wave"},
    };
    return kinds;
}

namespace {

// The zoom items keep the zoom mode above the percent, as one number; the
// zoom command reads them apart.
TVarCommand_Param ZoomParam(int32_t packed) {
    TVarCommand_Param param;
    // 100 + m * 65536 comes apart as number 100 and mode m. This holds for packed values that are
    // not negative and whose low part is below 65536. The outline box sends its levels this way
    // too: 9 gives number 9, mode 0.
    param.number = packed % 65536;
    param.mode = static_cast<uint8_t>(packed / 65536);
    return param;
}

// The text of a size in half-points: points in their shortest decimal form.
std::string HalfPointsText(int32_t halfPoints) {
    // 21 gives "10.5" and 24 gives "12".
    return std::to_string(halfPoints / 2) + (halfPoints % 2 ? ".5" : "");
}

// What a typed font size means in half-points, or why not.
enum class TSizeParse { Ok, Invalid, OutOfRange };
// The text is first turned into tenths of a point, so "10.5" is read as 105 and comes out as 21
// half-points. On Invalid halfPoints is left untouched; on OutOfRange it has been written but must
// not be used.
TSizeParse ParseFontSize(const std::string& text, int32_t& halfPoints) {
    const std::optional<int32_t> tenths = ParseInt(DecimalToFixedPointText(text, 1));
    if (!tenths)
        return TSizeParse::Invalid;
    // Tenths of a point to half-points, rounded.
    halfPoints = int32_t((int64_t(*tenths) * 2 + 5) / 10);
    // Integer division cuts toward zero, so a negative value needs the 5 taken away to round to
    // the nearest.
    if (*tenths < 0)
        halfPoints = int32_t((int64_t(*tenths) * 2 - 5) / 10);
    // 2 to 2000 half-points are the 1 to 1000 points that BoxChange names in its warning.
    return halfPoints < 2 || halfPoints > 2000 ? TSizeParse::OutOfRange : TSizeParse::Ok;
}

} // namespace

// Builds the box for id at the end of the row, fills its list and shows the current value. False
// means that the row has no room left; an id that is not a box here returns true and adds nothing.
bool TToolbarManager::AddToolbarBox(int32_t id, TToolbarRow& row, int rowIndex, int32_t usedWidth, int32_t rowWidth) {
    (void)rowIndex;
    const TBoxSpec* spec = SpecOf(id);
    if (!spec)
        return true;
    const int32_t width = ScaleByDpi(spec->Width);
    // An empty row takes the box however narrow it is, so a box wider than the whole row is still
    // placed. The 10 is the extra width of the panel around the box.
    if (!row.Controls.empty() && rowWidth < width + usedWidth + 10)
        return false;
    auto* panel = new platform::TPanel(row.Bar.get());
    panel->SetParent(row.Bar.get());
    panel->Color = uint32_t(SystemColor(TSystemColor::ButtonFace));
    panel->SetBounds(usedWidth, 0, width + 10, row.Bar->Height());
    auto* box = new TAdvComboBox(panel, spec->Style);
    box->SetParent(panel);
    box->RouteKeys = true;
    platform::SetControlHint(*box, HintOf(id));
    platform::SetComboListRows(*box, 25);
    platform::SetComboListPadding(*box, ScaleByDpi(spec->ListPadding));
    const int32_t boxHeight = std::min(row.Bar->Height(), ScaleByDpi(24));
    box->SetBounds(ScaleByDpi(5), (row.Bar->Height() - boxHeight) / 2, width, boxHeight);
    // Both handlers capture this manager, so it must outlive any event the box can raise.
    box->OnSelect = [this](platform::TComponent* sender) { BoxChange(*static_cast<TAdvComboBox*>(sender)); };
    box->OnKeyDown = [this](platform::TComponent* sender, uint16_t& key, platform::TShiftState) {
        BoxKeyPress(*static_cast<TAdvComboBox*>(sender), key);
    };
    TDoc* doc = CommandManager().ActiveDoc();
    switch (id) {
    // Zoom and style items depend on the active document, and RefreshBox can replace them later.
    // The other lists are filled here and not rebuilt by RefreshBox.
    case kZoomBox: box->SetItems(ZoomItems(doc)); break;
    case kStyleBox: box->SetItems(StyleItems(doc)); break;
    case kOutlineBox: {
        // The data is the stored outline level: "Level 1" is 0, "Level 9" is 8 and body text is 9.
        // RefreshBox finds the item by that value.
        std::vector<platform::TListItem> items{{u"Body text", 9}};
        for (int level = 1; level <= 9; ++level)
            items.push_back({U16("Level " + std::to_string(level)), level - 1});
        box->SetItems(items);
        break;
    }
    case kFontBox: box->SetItems(FontItems()); break;
    case kSizeBox: {
        std::vector<platform::TListItem> items;
        for (int32_t hp : Options().General.FontSizes)
            items.push_back({U16(HalfPointsText(hp)), hp});
        box->SetItems(items);
        break;
    }
    case kUnderlineBox: {
        std::vector<platform::TListItem> items;
        for (const TUnderlineKind& u : ToolbarUnderlineKinds())
            items.push_back({U16(u.Name), u.Code});
        box->SetItems(items);
        box->SetItemPainter(DrawUnderlineBoxItem);
        break;
    }
    }
    if (id == kStyleBox || id == kFontBox || id == kSizeBox) {
        const int w = id == kStyleBox ? 200 : id == kFontBox ? 230 : 120;
        // The size box's preview grows with its list, 16 pixels a row up to the 25 rows the list
        // shows: 10 sizes give 164, 25 or more give 404, and an empty list still gives 20.
        const int h = id == kStyleBox ? 30 : id == kFontBox ? 50 : std::min(25, std::max(1, box->ItemCount())) * 16 + 4;
        new TComboBoxHint(*box, [this](TComboBoxHint& hint, platform::TDeviceContext& dc, int index) {
            PaintBoxPreview(hint, dc, index);
        }, h, w);
    }
    panel->SetVisible(true);
    // RefreshBox learns the box's id by searching the rows' controls for its pointer, so the entry
    // has to be in place before that call.
    row.Controls.push_back({id, box, nullptr, nullptr, box, width + 10, false});
    RefreshBox(*box);
    return true;
}

// Turns the box's state into its command, both for a list choice and for Enter. m_handlingClicks
// is off while this runs, so a change event raised by the command or by a warning returns at once.
// No path may leave between here and the end without setting it again, or the boxes would stop
// responding.
void TToolbarManager::BoxChange(TAdvComboBox& box) {
    if (!m_handlingClicks)
        return;
    int32_t id = 0;
    for (const auto& rows : m_rows)
        for (const TToolbarRow& row : rows)
            for (const TToolbarControl& c : row.Controls)
                if (c.Box == &box)
                    id = c.Id;
    m_handlingClicks = false;
    TCommandManager& commands = CommandManager();
    const std::string text = U8(box.GetText());
    const int index = box.ItemIndex();
    // The index alone is not enough: the text may have been edited since an item was picked. With
    // "100%" picked and "120" typed over it, the texts differ and the typed number is used.
    const bool itemChosen = index >= 0 && box.ItemText(index) == box.GetText();
    switch (id) {
    case kZoomBox:
        if (itemChosen) {
            commands.ExecuteCommandWithParam(id, ZoomParam(int32_t(box.ItemData(index))));
        } else {
            std::string typed = text;
            // "150 %" is cut to "150". Only the end is trimmed, so a leading space still makes the
            // number invalid.
            while (!typed.empty() && (typed.back() == ' ' || typed.back() == '%'))
                typed.pop_back();
            const std::optional<int32_t> percent = ParseInt(typed);
            if (!percent)
                ShowWarning("The specified number is invalid.");
            else if (*percent < kMinZoom || *percent > kMaxZoom)
                RangeWarning("10%", "500%");
            else
                commands.ExecuteCommandWithParam(id, ZoomParam(*percent + kZoomPercent * 65536));
        }
        break;
    case kStyleBox:
        // A choice made while a refresh of the style box is requested is dropped. Otherwise the
        // name is sent, not the index, so a typed name reaches the command just as a picked one
        // does.
        if (!(ToolbarShellServices().StyleBoxRefreshRequested && ToolbarShellServices().StyleBoxRefreshRequested()))
            commands.ExecuteCommandWithParam(id, {text, 0});
        break;
    case kOutlineBox:
        if (index >= 0)
            commands.ExecuteCommandWithParam(id, ZoomParam(int32_t(box.ItemData(index))));
        break;
    case kFontBox: commands.ExecuteCommandWithParam(id, {text, 0}); break;
    case kSizeBox: {
        if (FormatBrushMode() && text.empty()) {
            commands.ExecuteCommandWithParam(id, {std::string(), kNoBrushSize});
            break;
        }
        const std::optional<TCharFormat> format = ShownCharFormat();
        // RefreshBox shows an undefined size as an empty box, so Enter on that untouched box does
        // nothing instead of warning about an invalid number.
        if (format && (*format)[kCharSize] == kUndefinedAttr && text.empty())
            break;
        int32_t halfPoints = 0;
        switch (ParseFontSize(text, halfPoints)) {
        case TSizeParse::Invalid: ShowWarning("The specified number is invalid."); break;
        case TSizeParse::OutOfRange: RangeWarning("1", "1000"); break;
        case TSizeParse::Ok: commands.ExecuteCommandWithParam(id, {std::string(), halfPoints}); break;
        }
        break;
    }
    case kUnderlineBox:
        // -1 tells the command that no item is selected.
        commands.ExecuteCommandWithParam(id, {std::string(), index >= 0 ? int32_t(box.ItemData(index)) : -1});
        break;
    }
    // Focus goes back after every outcome, including a rejected number, and the UI is then marked
    // for updating.
    if (ToolbarShellServices().FocusActiveControl)
        ToolbarShellServices().FocusActiveControl();
    if (CommandShellServices().InvalidateUI)
        CommandShellServices().InvalidateUI();
    // Set last, so that box events raised by the focus change above are ignored as well.
    m_handlingClicks = true;
}

void TToolbarManager::BoxKeyPress(TAdvComboBox& box, uint16_t& key) {
    if (key == platform::kVkReturn) {
        // Zeroing the key marks it as handled, so the box does not act on it as well.
        key = 0;
        BoxChange(box);
    } else if (key == platform::kVkEscape) {
        key = 0;
        // Escape runs no command. What was typed stays until a RefreshBox that finds the box
        // without focus writes the current value over it. While a popup is opening, the focus is
        // left where it is.
        if (!(Flags & kTbOpeningPopup) && ToolbarShellServices().FocusActiveControl)
            ToolbarShellServices().FocusActiveControl();
    }
}

// Brings the box in line with the active document or the Format Brush. It goes through the list,
// then the text or selection, then the colors, and runs no command itself.
void TToolbarManager::RefreshBox(TAdvComboBox& box) {
    int32_t id = 0;
    for (const auto& rows : m_rows)
        for (const TToolbarRow& row : rows)
            for (const TToolbarControl& c : row.Controls)
                if (c.Box == &box)
                    id = c.Id;
    const bool styleRefresh = ToolbarShellServices().StyleBoxRefreshRequested && ToolbarShellServices().StyleBoxRefreshRequested();
    // A box in use is left alone, so a refresh can't overwrite half-typed text or change an open
    // list. The style box is the exception when its refresh is requested, since its items may no
    // longer match the document's styles.
    if ((box.Focused() || box.DroppedDown()) && !(id == kStyleBox && styleRefresh))
        return;
    TDoc* doc = CommandManager().ActiveDoc();
    const std::optional<TCharFormat> format = ShownCharFormat();
    // Without a format each slot reads as undefined, which the cases below show as an empty box or
    // no selection.
    auto slot = [&](int s) { return format ? (*format)[s] : kUndefinedAttr; };
    switch (id) {
    case kZoomBox: {
        const std::vector<platform::TListItem> items = ZoomItems(doc);
        // Comparing counts is enough, because ZoomItems yields just three lists and their lengths
        // differ: 13 items in print layout, 10 with "Text Width" alone and 9 with percents only. A
        // change that made two lengths equal would leave a stale list here.
        if (box.ItemCount() != int(items.size()))
            box.SetItems(items);
        SetBoxText(box, doc ? std::to_string(doc->Zoom) + "%" : std::string());
        break;
    }
    case kStyleBox: {
        // The list can be open here only when a refresh was requested, as the check at the top
        // returns otherwise. It is closed before its items may be replaced.
        if (box.DroppedDown())
            box.SetDroppedDown(false);
        if (styleRefresh) {
            const std::vector<platform::TListItem> items = StyleItems(doc);
            const std::vector<platform::TListItem> shown = box.Items();
            // Equal counts prove nothing for styles: a rename keeps the count, and a reordering
            // changes the indexes in the data. Both text and data are therefore compared, and the
            // list is replaced only on a difference.
            bool same = items.size() == shown.size();
            for (size_t i = 0; same && i < items.size(); ++i)
                same = items[i].Text == shown[i].Text && items[i].Data == shown[i].Data;
            if (!same)
                box.SetItems(items);
        }
        std::string name;
        if (doc && doc->Styles) {
            const int32_t style = doc->CurParFormat[kParStyle];
            // The paragraph's value is matched with the one kept in each style's own paragraph
            // format, not used as an index. An undefined value skips the loop and leaves the name
            // empty.
            for (int32_t i = 0; style != kUndefinedAttr && i < doc->Styles->Count(); ++i)
                if ((*doc->Styles)[i].ParFormat[kParStyle] == style)
                    name = (*doc->Styles)[i].DisplayName;
        }
        SetBoxText(box, name);
        break;
    }
    case kOutlineBox: {
        const int32_t level = doc ? doc->CurParFormat[kParOutlineLevel] : kUndefinedAttr;
        SelectByData(box, level, level != kUndefinedAttr);
        break;
    }
    case kFontBox: {
        std::string name;
        const int32_t font = slot(kCharFont);
        // The font number is an index into the registry. The test for a negative must come before
        // the cast to size_t, which would turn -1 into a huge number; a number out of range shows
        // an empty box.
        if (font != kUndefinedAttr && FontManagerExists() && font >= 0 &&
            size_t(font) < FontManager().Registry().size())
            name = FontManager().GetName(FontManager().Entry(font));
        SetBoxText(box, name);
        break;
    }
    case kSizeBox: {
        const int32_t size = slot(kCharSize);
        SetBoxText(box, size == kUndefinedAttr ? std::string() : HalfPointsText(size));
        break;
    }
    case kUnderlineBox: {
        const int32_t underline = slot(kCharUnderline);
        SelectByData(box, underline, underline != kUndefinedAttr);
        break;
    }
    }
    if (ShowsFormat(id)) {
        // In the Format Brush's mode its boxes say whether the brush sets their value.
        constexpr platform::TColorRef kRed = 0x0000FF, kWhite = 0xFFFFFF, kAqua = 0xFFFF00;
        // An empty text is what tells that the brush leaves the value unset, so the colors must be
        // chosen after the switch has written the text.
        if (!FormatBrushMode())
            platform::SetControlColors(box, platform::kInvalidColor, platform::kInvalidColor);
        else if (!box.GetText().empty())
            platform::SetControlColors(box, kRed, kWhite);
        else
            platform::SetControlColors(box, kAqua, platform::kInvalidColor);
    }
}

// Gives "Name (keys)" for a style with a hot key, else the name alone. An index that is not valid
// gives an empty text, which StylePreviewSample relies on before it reads the style.
std::u16string StylePreviewText(const TDoc& doc, int32_t style) {
    if (!doc.Styles || !doc.Styles->ValidIndex(style))
        return {};
    const TStyle& s = (*doc.Styles)[style];
    // Style names are kept in the user's code page.
    std::u16string text = AnsiToWide(s.DisplayName, UserCodePage);
    if (s.HotKey != 0)
        text += u" (" + Utf8ToWide(HotKeyManager().KeyCodeToText(uint32_t(s.HotKey))) + u")";
    return text;
}

// Types the style's name into a temporary document without a window, applies the style's effective
// formats, lays it out, paints the first line and crops it to its ink. An empty image comes back
// when there is no text, line or ink; PaintBoxPreview tests for its zero width.
platform::TImage StylePreviewSample(const TDoc& doc, int32_t style, TColor background) {
    const std::u16string text = StylePreviewText(doc, style);
    if (text.empty())
        return platform::TImage();
    const TStyle& s = (*doc.Styles)[style];
    TDoc sample(THeadless::Yes);
    TMemory typed;
    // SetData takes bytes, so the length is doubled: a name of 6 UTF-16 units is 12 bytes.
    // kInsertUtf16 makes the insertion read them as such.
    typed.SetData(reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size() * sizeof(char16_t)));
    ExecuteCommand(sample, TInputTextArgs{&typed, kInsertUtf16});
    TCharFormat charFormat;
    TParFormat parFormat;
    s.EffectiveFormats(&charFormat, &parFormat, kEffectiveListIndents);
    // The list lives in the styled document; the sample takes a copy of it.
    parFormat[kParList] = kNoAutoList;
    if (s.HasList())
        if (const TAutoList* list = doc.Lists.Get(s.ParFormat[kParList]))
            parFormat[kParList] = sample.Lists.Add(CopyListIntoDocument(*list, &doc, sample));
    // The sample document has no such style to name.
    parFormat[kParStyle] = kUndefinedAttr;
    // Page breaks and spacing would push the line away from the sample's top.
    parFormat[kParPageBreakBefore] = parFormat[kParSpaceBefore] = parFormat[kParSpaceAfter] = kUndefinedAttr;
    charFormat[kCharLanguage] = kUndefinedAttr;
    const TFragment all{TTextPos{0, 0, 0, 0}, TTextPos{0, int32_t(text.size()), 0, 0}};
    ExecuteCommand(sample, TFormatParagraphsArgs{nullptr, &all, &parFormat});
    ExecuteCommand(sample, TFormatCharactersArgs{nullptr, &all, &charFormat, 0});
    // A document without a window is laid out and numbered only when asked;
    // laying out drops the list labels, so numbering comes second.
    sample.RelayoutAll();
    RenumberLists(sample);
    TPar& first = sample.Par(0);
    if (first.Lines.empty())
        return platform::TImage();
    TLine& line = *first.Lines.front();
    TPageParams page;
    sample.GetPageParams(page);
    // The line is painted at x 20, y 1 below, which leaves 20 pixels on either side of the page's
    // width and one above and below the line's height.
    const int32_t width = sample.TwipsToPixels(page.PageWidth) + 40;
    const int32_t height = std::max<int32_t>(line.Height, 1) + 2;
    platform::TImage strip(width, height, platform::TImageFormat::Argb32);
    const platform::TColorRef paper(uint32_t(background) & 0xFFFFFF);
    {
        // The drawing reaches the image when its device closes.
        std::unique_ptr<platform::TMemoryDC> dc = platform::CreateMemoryDC(&strip);
        dc->FillRect(platform::TRect{0, 0, width, height}, paper);
        PaintLineOnDevice(line, *dc, 20, 1);
    }
    // The line's ink from its leftmost to its rightmost column (a bullet or
    // number included), over the height of its text.
    int32_t left = 0, right = 0;
    // The corner lies outside the painted line, so it holds the paper as the image itself stores
    // it, and ink is whatever differs from it.
    if (!platform::InkColumns(strip, strip.Pixel(0, 0), left, right))
        return platform::TImage();
    // Stopping at height - 1 keeps top + 1 within height, so the next clamp has its bounds in
    // order and the crop is at least one pixel high.
    const int32_t top = std::clamp(1 + line.TextTop(), 0, height - 1);
    const int32_t bottom = std::clamp(top + line.Ascent + line.Descent, top + 1, height);
    // right is the last inked column itself, hence the + 1: columns 20 to 29 make a width of 10.
    platform::TImage out(right - left + 1, bottom - top, platform::TImageFormat::Argb32);
    for (int32_t y = 0; y < out.Height(); ++y)
        for (int32_t x = 0; x < out.Width(); ++x)
            out.SetPixel(x, y, strip.Pixel(left + x, top + y));
    return out;
}

namespace {

// A preview too small for its sample grows, keeping its corner; the window
// paints itself again at the new size.
void GrowPreview(TComboBoxHint& hint, int32_t width, int32_t height) {
    // This return ends the repainting: the new size causes another paint, which asks for the same
    // size, finds it met and resizes no more.
    if (hint.Width() >= width && hint.Height() >= height)
        return;
    hint.SetBounds(hint.Left(), hint.Top(), std::max(hint.Width(), width), std::max(hint.Height(), height));
}

} // namespace

// Paints the preview of one list item. A style is drawn as a ready image and returns early; fonts
// and sizes share the code below, which builds a font request and draws the item's own text with
// it.
void TToolbarManager::PaintBoxPreview(TComboBoxHint& hint, platform::TDeviceContext& dc, int itemIndex) {
    TAdvComboBox& box = hint.ComboBox();
    int32_t id = 0;
    for (const auto& rows : m_rows)
        for (const TToolbarRow& row : rows)
            for (const TToolbarControl& c : row.Controls)
                if (c.Box == &box)
                    id = c.Id;
    const platform::TRect r{1, 1, dc.Width() - 1, dc.Height() - 1};
    TColor background = SystemColor(TSystemColor::Window);
    TColor textColor = SystemColor(TSystemColor::WindowText);
    // The palette's page colors replace the system ones when there is a color manager, so the
    // sample stands on the same background as the page.
    if (TColorManager* colors = ColorManager()) {
        background = colors->CurrentPalette().Color(kSchemePageBackground);
        textColor = colors->CurrentPalette().Color(kSchemeAutoText);
    }
    // Filled before the index is checked, so a preview without a valid item is blank rather than
    // left with the previous one.
    dc.FillRect(r, platform::TColorRef(uint32_t(background) & 0xFFFFFF));
    if (itemIndex < 0 || itemIndex >= box.ItemCount())
        return;
    // While a refresh is pending, the items may hold indexes of styles that have moved or gone, so
    // no sample is drawn from them.
    if (id == kStyleBox && ToolbarShellServices().StyleBoxRefreshRequested &&
        ToolbarShellServices().StyleBoxRefreshRequested())
        return;
    if (id == kStyleBox) {
        const TDoc* doc = CommandManager().ActiveDoc();
        if (!doc)
            return;
        const platform::TImage sample = StylePreviewSample(*doc, int32_t(box.ItemData(itemIndex)), background);
        if (sample.Width() == 0)
            return;
        GrowPreview(hint, sample.Width() + 20, sample.Height() + 20);
        // Centered vertically; a sample taller than the window starts at the top edge, so its
        // upper part stays visible.
        dc.DrawImage(10, std::max(r.Top, (dc.Height() - sample.Height()) / 2), sample,
                     platform::TRect{0, 0, sample.Width(), sample.Height()}, platform::TRop::SrcCopy);
        return;
    }
    const std::optional<TCharFormat> format = ShownCharFormat();
    auto slot = [&](int s) { return format ? (*format)[s] : kUndefinedAttr; };
    platform::TFontRequest request;
    std::u16string text = box.ItemText(itemIndex);
    int32_t points = 10;
    if (id == kFontBox) {
        // The font's name in the font itself.
        request.FaceName = U8(text);
        const int32_t size = slot(kCharSize);
        // Sizes are half-points, and the name is drawn at 16 points or more: 24 (12 points) gives
        // 16, 34 gives 17 and 48 gives 24.
        points = size != kUndefinedAttr && size > 33 ? size / 2 : 16;
    } else if (id == kSizeBox) {
        const int32_t font = slot(kCharFont);
        if (font != kUndefinedAttr && FontManagerExists() && font >= 0 && size_t(font) < FontManager().Registry().size())
            request.FaceName = FontManager().GetName(FontManager().Entry(font));
        // Half-points again, capped at 72 points: 48 gives 24, 200 gives 72, and 21 gives 10
        // because the half is dropped.
        points = std::min<int32_t>(72, int32_t(box.ItemData(itemIndex)) / 2);
    }
    if (id == kFontBox || id == kSizeBox) {
        if (slot(kCharBold) == 1)
            request.Weight = 700;
        request.Italic = slot(kCharItalic) == 1;
        const int32_t color = slot(kCharColor);
        // An undefined, automatic or zero color keeps the text color chosen above, so it follows
        // the palette.
        if (color != kUndefinedAttr && color != 0 && color != kColorAuto)
            textColor = color;
    }
    // Points become pixels at 72 to the inch: 16 points at 96 pixels per inch give 21. The lower
    // bound of 1 keeps the height from becoming zero when the points round down to nothing.
    request.Height = -std::max(1, points * platform::ScreenPixelsPerInch() / 72);
    const platform::TFontRef font = platform::MakeFont(request);
    dc.SelectFont(font);
    dc.SetBkMode(platform::TBkMode::Transparent);
    dc.SetTextColor(platform::TColorRef(uint32_t(textColor) & 0xFFFFFF));
    const int32_t width = font->TextWidth(text);
    const int32_t height = font->Metrics().Ascent + font->Metrics().Descent;
    // The size preview passes 0 for the height, so it can only widen; its height stays as set in
    // AddToolbarBox. The font preview may grow both ways.
    GrowPreview(hint, width + 20, id == kFontBox ? height + 20 : 0);
    // Centered both ways; the lower bounds keep the start of a text that is too large inside the
    // window, so it is cut at its end.
    dc.ExtTextOut(std::max(r.Left, (r.Left + r.Right - width) / 2), std::max(r.Top, (r.Top + r.Bottom - height) / 2),
                  text);
}
