/*
 * Keeps the user's named formats as the styles of a hidden document and moves them into the format
 * brush or onto a selection. One palette lives in a static holder, made and loaded on first use;
 * loading swaps in a whole new document, so references to items do not survive it. Applying an
 * item runs through LoadIntoBrush, which fills the copied formats shared with the command manager,
 * and then through the ordinary paste commands. Matching compares items with those same copied
 * formats, and drawing works from a readable display format built from the item.
 */
#include "dialogs/formatting/FormatPalette.h"

#include "commands/CommandManager.h"
#include "commands/CommandShellServices.h"
#include "commands/HotKeys.h"
#include "commands/Toolbars.h"
#include "document/CharFormats.h"
#include "document/DocWindowServices.h"
#include "document/Document.h"
#include "document/Styles.h"
#include "editing/Operations.h"
#include "files/FormatCodes.h"
#include "files/OpenDriver.h"
#include "files/SaveDriver.h"
#include "foundation/base/Memory.h"
#include "foundation/drawing/Colors.h"
#include "foundation/drawing/FontManager.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/settings/SettingsStorage.h"
#include "foundation/system/CommandLine.h"
#include "foundation/system/Resources.h"
#include "platform/FontEngine.h"

#include <algorithm>

namespace {

using namespace platform;

constexpr const char* kPaletteValue = "FormatPalette";
constexpr int32_t kCmdPasteFontFormat = 12040;
constexpr int32_t kCmdPasteParFormat = 9040;
constexpr int32_t kCmdFormatBrush = 702;
constexpr int32_t kSymbolCharset = 2;

// The holder stays null until CurrentFormatPalette fills it, which lets FormatPaletteExists ask
// about the palette without loading it.
std::unique_ptr<TFormatPalette>& Palette() {
    static std::unique_ptr<TFormatPalette> palette;
    return palette;
}

// MouseToolMode is a hook that may be unset; the brush then counts as off.
bool BrushOn() {
    TTypingServices& typing = TypingServices();
    return typing.MouseToolMode && typing.MouseToolMode() == kMouseToolFormatBrush;
}

// The paragraph format goes through the paragraph clipboard and is read back from there, so the
// brush holds just the slots the clipboard keeps. ItemMatchesCopiedFormat counts on this when it
// compares.
void LoadIntoBrush(TStyle& item) {
    TCommandManager& commands = CommandManager();
    commands.FormatBrush.Chars = item.CharFormat;
    commands.CharFormatCopied = true;
    StoreParFormatClipboard(item.ParFormat, std::string());
    commands.FormatBrush.Pars = ParFormatClipboard().Format;
    commands.ParFormatCopied = true;
}

} // namespace

// The headless document is made first, so Count and Item have something to work on even before a
// palette is loaded.
TFormatPalette::TFormatPalette() : m_doc(std::make_unique<TDoc>(THeadless::Yes)) {
    if (IsSwitchPresent(TSwitch::DontLoadSettings)) {
        LoadDefault();
        return;
    }
    TSettingsStorage& store = GetSettingsStorage();
    store.OpenSection(std::string());
    const std::string text = store.ReadLongString(kPaletteValue, std::string());
    if (text.empty() || !LoadFromText(text))
        LoadDefault();
}

TFormatPalette::~TFormatPalette() = default;

int32_t TFormatPalette::Count() const { return m_doc->Styles ? m_doc->Styles->Count() : 0; }

TStyle& TFormatPalette::Item(int32_t index) { return (*m_doc->Styles)[index]; }

// The old document is dropped before reading starts, so a failed load does not bring the former
// items back. Customised is left alone; LoadDefault clears it itself.
bool TFormatPalette::LoadFromText(const std::string& text) {
    m_doc = std::make_unique<TDoc>(THeadless::Yes);
    TStyleManager* styles = StyleManager();
    // Item names stay as written, never bound to the built-in style names.
    if (styles)
        ++styles->SuspendBinding;
    // An exception from the reader counts as a failed load. Catching it here also makes sure the
    // binding counter raised above is lowered again.
    bool opened = false;
    try {
        TFreshReadBuffer buffer;
        TDocOpeningOptions open;
        open.Source = kSourceMemory;
        open.Format = kFormatRtf;
        open.Buffer = reinterpret_cast<const uint8_t*>(text.data());
        open.Length = int32_t(text.size());
        opened = OpenDocument(*m_doc, open);
    } catch (...) {
        opened = false;
    }
    if (styles)
        --styles->SuspendBinding;
    // A failed read may leave a half-filled document, so a fresh one takes its place.
    if (!opened) {
        m_doc = std::make_unique<TDoc>(THeadless::Yes);
        InitNewDocument(*m_doc);
    }
    // Items are the user's formats, never built-in styles, whatever their
    // names (which would otherwise be written in lower case).
    for (int32_t i = 1; i < Count(); ++i)
        Item(i).BuiltInId = kUserStyle;
    m_doc->SetZoom(100);
    return opened;
}

// Customised is cleared after loading, so SaveToSettings writes an empty text and the next start
// takes the built-in palette again.
void TFormatPalette::LoadDefault() {
    const TResourceBlock block = LoadResourceData("FMTPALETTE", "FMTPALETTE");
    LoadFromText(std::string(reinterpret_cast<const char*>(block.Data), block.Size));
    Customised = false;
}

void TFormatPalette::SaveToSettings(TSettingsStorage& storage) {
    std::string text;
    if (Customised) {
        TMemory buffer;
        TDocSavingOptions save;
        save.Target = kTargetMemory;
        save.Format = kFormatRtf;
        save.MemoryTarget = &buffer;
        save.Range = m_doc->MainTextRange();
        save.Flags = kSaveCopy;
        if (WriteDocumentFile(*m_doc, save) == kSaveDone)
            text.assign(reinterpret_cast<const char*>(buffer.Data()), buffer.Size());
    }
    // The palette sits at the store's root, not in the caller's section.
    const std::string root = storage.RootPath;
    // RootPath belongs to the caller's store, so it is changed just for this write and put back
    // below.
    storage.RootPath = kSettingsRootPath;
    storage.OpenSection(std::string());
    storage.WriteLongString(kPaletteValue, text);
    storage.RootPath = root;
}

// Index 0 and indexes past the end match nothing. The character slots must be equal one by one,
// undefined ones included.
bool TFormatPalette::ItemMatchesCopiedFormat(int32_t index) {
    TCommandManager& commands = CommandManager();
    if (!commands.CharFormatCopied || index <= 0 || index >= Count())
        return false;
    const TStyle& item = Item(index);
    if (item.CharFormat.Slot != commands.FormatBrush.Chars.Slot)
        return false;
    // The slots that the paragraph clipboard never keeps are left out on the
    // item's side too, so that an item just loaded into the brush matches.
    TParFormat pars = item.ParFormat;
    // The item's format was copied above, so clearing these slots leaves the palette itself
    // unchanged.
    for (int slot : {kParStyle, kParOutlineLevel, kParList, kParListLevel, kParGroup})
        pars[slot] = kUndefinedAttr;
    return pars.Slot == ParFormatClipboard().Format.Slot;
}

std::string TFormatPalette::CopiedFormatItemName() {
    for (int32_t i = 1; i < Count(); ++i)
        if (ItemMatchesCopiedFormat(i))
            return Item(i).KeyName;
    return std::string();
}

// Starts from the defaults and lays the item's defined slots over them, so undefined slots keep a
// drawable value. Sizes are in half-points: 22 is 11 pt, and an item of 48 (24 pt) is cut to 28
// (14 pt).
TCharFormat TFormatPalette::DisplayFormat(int32_t index) {
    TCharFormat format = DefaultCharFormat();
    TFontManager& fonts = FontManager();
    format[kCharFont] = fonts.TimesNewRomanEntry();
    format[kCharSize] = 22;
    if (index > 0 && index < Count()) {
        const TCharFormat& own = Item(index).CharFormat;
        for (int slot = 0; slot < kCharSlotCount; ++slot)
            if (own[slot] != kUndefinedAttr)
                format[slot] = own[slot];
    }
    const int32_t font = format[kCharFont];
    // The range test comes first because Entry is then called with a valid registry index. A
    // symbol font would turn the item's name into signs, so Times New Roman replaces it.
    if (font < 0 || font >= int32_t(fonts.Registry().size()) || fonts.Entry(font).Charset == kSymbolCharset ||
        fonts.Entry(font).LogFontCharset == kSymbolCharset || platform::ResolvesToSymbolFont(fonts.Entry(font).FaceName))
        format[kCharFont] = fonts.TimesNewRomanEntry();
    format[kCharSize] = std::clamp(format[kCharSize], 8, 28);
    return format;
}

int32_t TFormatPalette::DrawItem(int32_t index, TDeviceContext* dc, int32_t inset, bool showHotKey, bool matchesBrush,
                                 bool selected, const TRect& rect) {
    if (index <= 0 || index >= Count())
        return 0;
    TStyle& item = Item(index);
    std::string name = item.KeyName;
    if (showHotKey && item.HotKey != 0)
        name += " (" + HotKeyManager().KeyCodeToText(uint32_t(item.HotKey)) + ")";
    const std::u16string text(name.begin(), name.end());
    const TCharFormat format = DisplayFormat(index);
    TFontRequest request = LogFontFromFormat(format);
    // Half-points at 96 pixels per inch.
    request.Height = -(format[kCharSize] * 96 / 144);
    TFontRef font = MakeFont(request);
    // The extra 10 pixels are the left indent at which the text is drawn below. Measuring stops
    // before anything touches the device context.
    const int32_t width = (font ? font->TextWidth(text) : 0) + 10;
    if (!dc)
        return width;
    TColorRef page = 0xFFFFFF, ruler = 0xC0C0C0;
    if (TColorManager* colors = ColorManager()) {
        page = colors->CurrentPalette().Color(kSchemePageBackground);
        ruler = colors->CurrentPalette().Color(kSchemeRulerBackground);
    }
    // Right and Bottom lie outside the rectangle, so the far edges are drawn one pixel before
    // them.
    auto frame = [dc](const TRect& r, TColorRef color) {
        dc->FillRect({r.Left, r.Top, r.Right, r.Top + 1}, color);
        dc->FillRect({r.Left, r.Bottom - 1, r.Right, r.Bottom}, color);
        dc->FillRect({r.Left, r.Top, r.Left + 1, r.Bottom}, color);
        dc->FillRect({r.Right - 1, r.Top, r.Right, r.Bottom}, color);
    };
    auto inner = [&rect](int32_t by) { return TRect{rect.Left + by, rect.Top + by, rect.Right - by, rect.Bottom - by}; };
    dc->FillRect(inner(2), page);
    dc->SelectFont(font);
    dc->SetBkMode(TBkMode::Transparent);
    const int32_t color = format[kCharColor];
    dc->SetTextColor(color == kAutoColor || color == kUndefinedAttr ? 0 : TColorRef(color) & 0xFFFFFF);
    const int32_t height = font ? font->Metrics().Height : 0;
    dc->ExtTextOut(rect.Left + 10, rect.Top + (rect.Bottom - rect.Top - height) / 2, text);
    frame(inner(1), ruler);
    // A match with the brush wins over the selection. Its three nested one-pixel frames also cover
    // the ruler-coloured frame just drawn.
    if (matchesBrush) {
        for (int32_t by = 0; by < 3; ++by)
            frame(inner(by), 0x0000FF);
    } else if (selected) {
        frame(inner(inset), 0xFF0000);
    } else {
        // Painting the outer edge in the page colour wipes a frame left there by an earlier state.
        frame(rect, page);
    }
    return width;
}

TFormatPalette& CurrentFormatPalette() {
    std::unique_ptr<TFormatPalette>& palette = Palette();
    if (!palette)
        palette = std::make_unique<TFormatPalette>();
    return *palette;
}

void LoadFormatPaletteItemIntoBrush(int32_t index) {
    TFormatPalette& palette = CurrentFormatPalette();
    if (index > 0 && index < palette.Count())
        LoadIntoBrush(palette.Item(index));
}

bool FormatPaletteExists() { return Palette() != nullptr; }

void FreeFormatPalette() { Palette().reset(); }

// With a selection and the brush off, the item is pasted at once; otherwise it is loaded into the
// brush for later use. Both ways replace the copied formats.
void ApplyFormatPaletteItem(int32_t index) {
    TFormatPalette& palette = CurrentFormatPalette();
    if (index <= 0 || index >= palette.Count())
        return;
    TCommandManager& commands = CommandManager();
    TDoc* doc = commands.ActiveDoc();
    // Nothing to apply to without a document.
    if (!doc)
        return;
    TStyle& item = palette.Item(index);
    if (doc->HasSelection() && !BrushOn()) {
        LoadIntoBrush(item);
        // The list sizes show which commands really added an undo entry. With 5 entries before, 6
        // after the first and 7 after the second, the last is joined to the one before; if either
        // command added nothing, joining would tie in an unrelated earlier step.
        const size_t before = UndoList(*doc).size();
        commands.ExecuteCommand(kCmdPasteFontFormat);
        const size_t afterChars = UndoList(*doc).size();
        commands.ExecuteCommand(kCmdPasteParFormat);
        const auto& list = UndoList(*doc);
        // One Undo takes back both halves.
        if (afterChars > before && list.size() > afterChars)
            list.back()->JoinedWithPrevious = 1;
    } else {
        // The brush is switched on before the item is loaded, so whatever the command copies is
        // replaced by the item's formats.
        if (!BrushOn())
            commands.ExecuteCommand(kCmdFormatBrush);
        LoadIntoBrush(item);
    }
    if (CommandShellServices().InvalidateUI)
        CommandShellServices().InvalidateUI();
    ToolbarManager().RepaintToolbars();
    // The document may have no window; when it has one, typing can go on there after a click in
    // the palette.
    if (doc->Window())
        doc->Window()->SetFocus();
}
