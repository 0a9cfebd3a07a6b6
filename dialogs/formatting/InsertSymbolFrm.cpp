/*
 * Runs the symbols window, both as a floating tool that inserts into the active document and as a
 * modal picker that returns a font and a code. The main map, the favourites map and the code box
 * are kept in step: a selection writes the code, a typed code moves the main map, and m_current
 * tells which map is meant. m_updating marks changes made by the code itself, so the change
 * handlers ignore them. Insert, export and picker all pass through TakeTypedCode, which accepts a
 * code only if a map has it selected. One window is kept and reused; m_mode is 0 except while
 * RunPicker runs.
 */
#include "dialogs/formatting/InsertSymbolFrm.h"

#include "commands/CommandManager.h"
#include "commands/HotKeyDialogs.h"
#include "commands/HotKeys.h"
#include "document/Document.h"
#include "editing/EditOperations.h"
#include "editing/OperationEntry.h"
#include "editing/Primitives.h"
#include "files/FileServices.h"
#include "files/FormatCodes.h"
#include "files/OpenDriver.h"
#include "files/PartExports.h"
#include "files/SaveCommands.h"
#include "foundation/base/Constants.h"
#include "foundation/dialogs/StrEdit.h"
#include "foundation/drawing/FontManager.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/ui/MessageBoxes.h"
#include "platform/FontEngine.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

using namespace platform;

constexpr int32_t kHelpInsertSymbol = 7000;
constexpr const char* kDefaultFont = "Symbol";
constexpr int32_t kSymbolCharsetOffset = 0xF000;
constexpr int32_t kCmdCopy = 3340;

std::unique_ptr<TInsertSymbolForm>& Window() {
    static std::unique_ptr<TInsertSymbolForm> form;
    return form;
}

// Each byte becomes one code unit with no code page conversion, which fits ASCII names and
// captions.
std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// Characters outside ASCII become '?'. In the code box this makes ParseCode refuse the text
// instead of misreading it.
std::string Narrow(const std::u16string& text) {
    std::string out;
    for (char16_t c : text)
        out += c < 0x80 ? char(c) : '?';
    return out;
}

// Takes 64 bits so that a large parsed number is compared in full before it is cut to 16 bits.
// Codes below 32 are control characters.
bool ValidCode(int64_t code) { return code >= 32 && code <= 0xFFFF; }

bool FontInstalled(const std::string& face) { return FontManager().FindFamily(face) >= 0; }

template <class T>
T* Place(T* control, TWinControl* parent, int left, int top, int width, int height) {
    control->SetParent(parent);
    control->SetBounds(left, top, width, height);
    return control;
}

} // namespace

// Each row holds a sample in code page 1252, a name and the command that inserts the symbol. The
// list box shows the rows in this order and its index is used directly as an index here, so the
// two orders must stay the same. Several rows share a sample, such as the spaces, and differ only
// in name and command.
const TSpecSymbol kSpecSymbols[22] = {
    {0x97, "Long Dash", 3011},          {0x96, "Short Dash", 3012},         {0x2D, "Nonbreaking Hyphen", 3008},
    {0x2D, "Optional Hyphen", 3009},    {0x20, "Nonbreaking Space", 3007},  {0x20, "Em Space", 3025},
    {0x20, "En Space", 3026},           {0x20, "1/4 Em Space", 3027},       {0xA9, "Copyright", 3004},
    {0xAE, "Registered", 3005},         {0x99, "Trademark", 3006},          {0xA7, "Section", 3023},
    {0xB6, "Paragraph", 3024},          {0x85, "Dots", 3010},               {0x91, "Left Quote", 3014},
    {0x92, "Right Quote", 3015},        {0x93, "Left Double Quote", 3016},  {0x94, "Right Double Quote", 3017},
    {0xAB, "Left French Quote", 3018},  {0xBB, "Right French Quote", 3019}, {0x84, "Left German Quote", 3020},
    {0x93, "Right German Quote", 3021},
};

// Builds the controls, then connects the handlers, then loads the data. The fonts must be listed
// before the saved symbol is selected, because selecting it looks its font up in the font box.
TInsertSymbolForm::TInsertSymbolForm() : TFormEx(nullptr) {
    SetCaption("Symbols & Characters");
    SetHelpContext(kHelpInsertSymbol);
    SetBorderStyle(TBorderStyle::Dialog);
    SetFormStyle(TFormStyle::StayOnTop);
    SetBounds(0, 0, 540, 380);

    PageControl = Place(new TPageControl(this), this, 8, 8, 524, 330);
    auto* symbols = new TTabSheet(this, PageControl, "Symbols");
    auto* special = new TTabSheet(this, PageControl, "Special Characters");

    FontLbl = Place(new TLabel(this), symbols, 8, 10, 40, 16);
    FontLbl->SetCaption("&Font:");
    FontCmbBx = Place(new TComboBox(this, TComboStyle::DropDownList), symbols, 50, 6, 190, 22);
    SubsetLbl = Place(new TLabel(this), symbols, 250, 10, 50, 16);
    SubsetLbl->SetCaption("&Subset:");
    SubsetCmbBx = Place(new TComboBox(this, TComboStyle::DropDownList), symbols, 300, 6, 200, 22);

    CharMap = std::make_unique<TCharMap>(this, symbols, this, 5, false);
    CharMap->Box->SetBounds(8, 34, 0, 0);
    CharMap->FitToGrid();
    FavLbl = Place(new TLabel(this), symbols, 8, 200, 120, 16);
    FavLbl->SetCaption("Favorites:");
    FavCharMap = std::make_unique<TCharMap>(this, symbols, this, 1, true);
    FavCharMap->Box->SetBounds(8, 218, 0, 0);
    FavCharMap->FitToGrid();
    AddToFavBtn = Place(new TButton(this), symbols, 8, 256, 120, 22);
    AddToFavBtn->SetCaption("&Add to Favorites");
    DelFavBtn = Place(new TButton(this), symbols, 134, 256, 120, 22);
    DelFavBtn->SetCaption("&Delete Favorite");

    auto* codeLabel = Place(new TLabel(this), symbols, 270, 260, 80, 16);
    codeLabel->SetCaption("Character &code:");
    CodeEdt = Place(new TEdit(this), symbols, 350, 256, 60, 22);
    DecRadBtn = Place(new TRadioButton(this), symbols, 416, 250, 90, 18);
    DecRadBtn->SetText("Dec&imal");
    HexRadBtn = Place(new TRadioButton(this), symbols, 416, 268, 90, 18);
    HexRadBtn->SetText("&Hex");

    SpecSymbLstBx = Place(new TListBox(this), special, 8, 8, 500, 280);

    auto* hotKeyLabel = Place(new TLabel(this), symbols, 270, 206, 80, 16);
    hotKeyLabel->SetCaption("Hot key:");
    HotKeyEdt = Place(new TEdit(this), symbols, 270, 224, 140, 22);
    HotKeyEdt->SetReadOnly(true);
    HotKeyEdt->SetEnabled(false);
    HotKeyBtn = Place(new TButton(this), symbols, 416, 224, 90, 22);
    HotKeyBtn->SetCaption("Cha&nge...");

    InsertBtn = Place(new TButton(this), this, 370, 346, 78, 24);
    InsertBtn->SetCaption("&Insert");
    InsertBtn->SetDefault(true);
    CloseBtn = Place(new TButton(this), this, 454, 346, 78, 24);
    CloseBtn->SetCaption("Close");
    CloseBtn->SetCancel(true);
    ClipLibBtn = Place(new TButton(this), this, 8, 346, 130, 24);
    ClipLibBtn->SetCaption("Add to Clip Li&brary");
    ClipboardBtn = Place(new TButton(this), this, 144, 346, 130, 24);
    ClipboardBtn->SetCaption("S&end to Clipboard");
    ClipLibBtn->OnClick = [this](TComponent*) { ExportBtnClick(true); };
    ClipboardBtn->OnClick = [this](TComponent*) { ExportBtnClick(false); };

    FontCmbBx->OnChange = [this](TComponent*) { FontCmbBxChange(); };
    SubsetCmbBx->OnChange = [this](TComponent*) { SubsetCmbBxChange(); };
    AddToFavBtn->OnClick = [this](TComponent*) { AddToFavBtnClick(); };
    DelFavBtn->OnClick = [this](TComponent*) { DelFavBtnClick(); };
    CodeEdt->OnChange = [this](TComponent*) { CodeEdtChange(); };
    DecRadBtn->OnClick = [this](TComponent*) { RadBtnClick(); };
    HexRadBtn->OnClick = [this](TComponent*) { RadBtnClick(); };
    SpecSymbLstBx->OnDblClick = [this](TComponent*) { SpecSymbLstBxDblClick(); };
    InsertBtn->OnClick = [this](TComponent*) { InsertBtnClick(); };
    CloseBtn->OnClick = [this](TComponent*) { CloseBtnClick(); };
    HotKeyBtn->OnClick = [this](TComponent*) { HotKeyBtnClick(); };

    // The main map is current at the start, so the code box and the hot key refer to it until the
    // favourites are activated.
    m_current = CharMap.get();
    LoadFavourites();
    m_hex = Options().Internal.InsertSymbol.InsSymbol_Hex;
    // Checking a button from code may raise its click handler; the guard keeps RadBtnClick from
    // taking that for a user's choice.
    m_updating = true;
    (m_hex ? HexRadBtn : DecRadBtn)->SetChecked(true);
    m_updating = false;
    std::vector<TListItem> rows;
    for (const TSpecSymbol& s : kSpecSymbols) {
        // The sample in code page 1252 (the dashes, quotes and signs used here).
        static const char16_t kHigh[] = {0x201E, 0x2026, 0x2018, 0x2019, 0x201C, 0x201D, 0x2013, 0x2014, 0x2122};
        char16_t sample = s.Sample;
        // Code page 1252 differs from Unicode between 0x80 and 0x9F, so those samples are mapped:
        // 0x97 becomes 0x2014, the long dash. Samples such as 0xA9 have the same value in both and
        // pass unchanged.
        switch (s.Sample) {
        case 0x84: sample = kHigh[0]; break;
        case 0x85: sample = kHigh[1]; break;
        case 0x91: sample = kHigh[2]; break;
        case 0x92: sample = kHigh[3]; break;
        case 0x93: sample = kHigh[4]; break;
        case 0x94: sample = kHigh[5]; break;
        case 0x96: sample = kHigh[6]; break;
        case 0x97: sample = kHigh[7]; break;
        case 0x99: sample = kHigh[8]; break;
        default: break;
        }
        rows.push_back({std::u16string(1, sample) + u"\t" + Wide(HotKeyManager().CaptionWithHotKey(s.Command, s.Name)),
                        s.Command});
    }
    SpecSymbLstBx->SetItems(rows);
    SpecSymbLstBx->SetItemIndex(0);

    ReloadFonts();
    const auto& saved = Options().Internal.InsertSymbol;
    SelectSymbol(saved.InsSymbol_Font, saved.InsSymbol_Symbol);
}

TInsertSymbolForm::~TInsertSymbolForm() = default;

// Each stored line is a face, a tab and a decimal code, such as "Symbol", tab, "183". Lines
// without a tab, without a face, with trailing characters after the number or with a code outside
// 32 to 65535 are skipped, so one bad line does not cost the others.
void TInsertSymbolForm::LoadFavourites() {
    std::vector<uint16_t> codes;
    std::vector<std::string> faces;
    for (const std::string& line : HotKeyManager().FavSymbols) {
        const size_t tab = line.find('\t');
        if (tab == std::string::npos || tab == 0)
            continue;
        char* end = nullptr;
        const std::string number = line.substr(tab + 1);
        const long code = std::strtol(number.c_str(), &end, 10);
        // The empty case needs its own test, because strtol then stops at the terminator just as
        // it does after a good number.
        if (number.empty() || *end != '\0' || !ValidCode(code))
            continue;
        faces.push_back(line.substr(0, tab));
        codes.push_back(uint16_t(code));
    }
    // Both lists run in parallel: the face at an index belongs to the code at the same index.
    FavCharMap->SetCodes(std::move(codes), std::move(faces));
}

std::string TInsertSymbolForm::FavouritesText() const {
    std::string text;
    const auto& codes = FavCharMap->Codes();
    for (size_t i = 0; i < codes.size(); ++i) {
        if (i)
            text += "\r\n";
        text += FavCharMap->CellFaces[i] + "\t" + std::to_string(codes[i]);
    }
    return text;
}

// Copies the window's state into the options and the hot key manager. The favourites go to both:
// as separate lines that LoadFavourites reads back, and as one string with "||" between the
// entries.
void TInsertSymbolForm::SaveState() {
    auto& saved = Options().Internal.InsertSymbol;
    saved.InsSymbol_Font = CharMap->FaceName;
    // With no usable selection the code saved earlier is kept.
    if (CharMap->SelectedCode() >= 32)
        saved.InsSymbol_Symbol = CharMap->SelectedCode();
    saved.InsSymbol_Hex = m_hex;
    std::vector<std::string> lines;
    std::string stored;
    const auto& codes = FavCharMap->Codes();
    for (size_t i = 0; i < codes.size(); ++i) {
        lines.push_back(FavCharMap->CellFaces[i] + "\t" + std::to_string(codes[i]));
        stored += (i ? "||" : "") + lines.back();
    }
    HotKeyManager().FavSymbols = lines;
    Options().Loose.FavSymbols = stored;
}

// The guard covers the refill, since replacing the items may raise the change handler, which would
// load another font into the map.
void TInsertSymbolForm::ReloadFonts() {
    std::vector<TFontListItem> fonts;
    FontManager().FillFontList(fonts);
    std::vector<TListItem> items;
    for (const TFontListItem& f : fonts)
        items.push_back({Wide(f.Name), 0});
    m_updating = true;
    FontCmbBx->SetItems(items);
    m_updating = false;
    RefreshFontControls();
}

// Brings the font box in line with the map's face without changing the map. A face that is not
// listed shows as Symbol, and if that is missing too nothing is selected.
void TInsertSymbolForm::RefreshFontControls() {
    m_updating = true;
    int found = -1;
    const std::u16string face = Wide(CharMap->FaceName);
    for (int i = 0; i < FontCmbBx->ItemCount(); ++i)
        if (FontCmbBx->ItemText(i) == face)
            found = i;
    if (found < 0)
        for (int i = 0; i < FontCmbBx->ItemCount(); ++i)
            if (FontCmbBx->ItemText(i) == u"Symbol")
                found = i;
    FontCmbBx->SetItemIndex(found);
    m_updating = false;
    // The subset box is of use only with at least two subsets, a font whose characters come from
    // its cmap, and no list of allowed codes.
    const bool subsets = SubsetCmbBx->ItemCount() > 1 && CharMap->FromCmap() && !CharMap->AllowedCodes;
    SubsetLbl->SetVisible(subsets);
    SubsetCmbBx->SetVisible(subsets);
}

// The glyphs are loaded before the selection, because the codes that can be selected depend on the
// face. A font that is not installed is replaced by the default one.
void TInsertSymbolForm::SelectSymbol(const std::string& font, int32_t code) {
    CharMap->FaceName = FontInstalled(font) ? font : kDefaultFont;
    CharMap->LoadFontGlyphs();
    CharMap->SelectChar(code, CharMap->FaceName, -1, false);
    RefreshFontControls();
    RefreshButtons();
}

bool TInsertSymbolForm::HexCodes() const { return m_hex; }

// The whole text must be a number in the current base: "41" is 41 in decimal mode and 65 in hex
// mode. A number too long for the type is clamped by strtoll and so fails the range test. Codes
// below 32 pass here; callers that mind use ValidCode.
int32_t TInsertSymbolForm::ParseCode() const {
    const std::string text = Narrow(CodeEdt->WideText());
    if (text.empty())
        return kInvalidCode;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, m_hex ? 16 : 10);
    if (*end != '\0' || value < 0 || value > 0xFFFF)
        return kInvalidCode;
    return int32_t(value);
}

// The guard keeps CodeEdtChange from treating the new text as typed. It ends cleared rather than
// restored, so a caller that needs it afterwards must set it again, as SelectionChanged does.
void TInsertSymbolForm::WriteCode(int32_t code) {
    m_updating = true;
    CodeEdt->SetWideText(Wide(CharMap->CodeText(code)));
    m_updating = false;
}

void TInsertSymbolForm::SelectionChanged(TCharMap& map, bool codeChanged) {
    if (codeChanged && map.SelectedCode() >= 0) {
        WriteCode(map.SelectedCode());
        // Only the main map moves the subset box, since the box lists the subsets of that map's
        // font and favourites can come from several fonts.
        if (&map == CharMap.get()) {
            const int32_t block = UnicodeRangeIndex(uint32_t(map.SelectedCode()));
            m_updating = true;
            for (int i = 0; i < SubsetCmbBx->ItemCount(); ++i)
                if (int32_t(SubsetCmbBx->ItemData(i)) == block)
                    SubsetCmbBx->SetItemIndex(i);
            m_updating = false;
        }
    }
    RefreshButtons();
}

// Each item carries its block number as data, by which SelectionChanged and SubsetCmbBxChange find
// it. The favourites map has no subset box and is ignored.
void TInsertSymbolForm::SubsetsChanged(TCharMap& map) {
    if (&map != CharMap.get())
        return;
    std::vector<TListItem> items;
    for (const TCharSubset& s : CharSubsets(map.Codes()))
        items.push_back({Wide(s.Name), intptr_t(s.Block)});
    m_updating = true;
    SubsetCmbBx->SetItems(items);
    m_updating = false;
}

// The code box takes over the activated map's code before the buttons are refreshed, because the
// hot key is looked up from the text in that box. The other map is repainted as it is no longer
// the current one.
void TInsertSymbolForm::MapActivated(TCharMap& map) {
    TCharMap* other = &map == CharMap.get() ? FavCharMap.get() : CharMap.get();
    m_current = &map;
    if (map.SelectedCode() >= 0)
        WriteCode(map.SelectedCode());
    RefreshButtons();
    other->Invalidate();
}

void TInsertSymbolForm::MapDoubleClicked(TCharMap&) { InsertBtnClick(); }

// The ItemIndex test keeps ItemText from being asked for row -1. The face must be set before the
// glyphs are loaded from it.
void TInsertSymbolForm::FontCmbBxChange() {
    if (m_updating || FontCmbBx->ItemIndex() < 0)
        return;
    CharMap->FaceName = Narrow(FontCmbBx->ItemText(FontCmbBx->ItemIndex()));
    CharMap->LoadFontGlyphs();
    RefreshFontControls();
    RefreshButtons();
}

void TInsertSymbolForm::SubsetCmbBxChange() {
    if (m_updating || SubsetCmbBx->ItemIndex() < 0)
        return;
    const int32_t block = int32_t(SubsetCmbBx->ItemData(SubsetCmbBx->ItemIndex()));
    const auto& codes = CharMap->Codes();
    // These are positions in the code list, not codes. All codes are scanned, so the last hit is
    // the end of the block.
    int32_t first = -1, last = -1;
    for (size_t i = 0; i < codes.size(); ++i)
        if (UnicodeRangeIndex(codes[i]) == block) {
            if (first < 0)
                first = int32_t(i);
            last = int32_t(i);
        }
    if (first < 0)
        return;
    // Aimed at the block's end first, so the view shows as much of it as fits.
    CharMap->SelectChar(codes[size_t(first)], CharMap->FaceName, last, false);
    FavCharMap->Invalidate();
}

// A typed code refers to the main map's font, so that map becomes current even if a favourite was
// chosen before. A code the font lacks leaves the selection where it was; TakeTypedCode later
// notices the difference between the two.
void TInsertSymbolForm::CodeEdtChange() {
    if (m_updating)
        return;
    const int32_t code = ParseCode();
    m_current = CharMap.get();
    const auto& codes = CharMap->Codes();
    if (code != kInvalidCode && std::find(codes.begin(), codes.end(), uint16_t(code)) != codes.end()) {
        m_updating = true;
        CharMap->SelectChar(code, CharMap->FaceName, -1, false);
        m_updating = false;
    }
    RefreshButtons();
    CharMap->Invalidate();
    FavCharMap->Invalidate();
}

void TInsertSymbolForm::RadBtnClick() {
    if (m_updating)
        return;
    const bool hex = HexRadBtn->Checked();
    if (hex == m_hex)
        return;
    // The text is read in the old base before m_hex changes: decimal "65" stays code 65 and is
    // then written as hex 41. Read after the switch, it would mean 0x65, which is 101. Text that
    // is no valid code is left as typed.
    const int32_t code = ParseCode();
    m_hex = hex;
    if (ValidCode(code))
        WriteCode(code);
}

// A favourite is a pair of code and face, so the same code from two fonts makes two entries. A
// pair already present is not added again, only selected.
void TInsertSymbolForm::AddToFavBtnClick() {
    if (CharMap->Empty())
        return;
    const int32_t code = CharMap->SelectedCode();
    const std::string face = CharMap->FaceName;
    std::vector<uint16_t> codes = FavCharMap->Codes();
    std::vector<std::string> faces = FavCharMap->CellFaces;
    bool present = false;
    for (size_t i = 0; i < codes.size(); ++i)
        present = present || (codes[i] == code && faces[i] == face);
    if (!present) {
        // Code and face are appended together to keep the parallel lists the same length.
        codes.push_back(uint16_t(code));
        faces.push_back(face);
        FavCharMap->SetCodes(std::move(codes), std::move(faces));
    }
    RefreshButtons();
    FavCharMap->SelectChar(code, face, -1, false);
    SaveState();
}

// Removes the selected favourite and selects the one that moves into its place, then saves at
// once.
void TInsertSymbolForm::DelFavBtnClick() {
    const int32_t index = FavCharMap->SelectedIndex();
    if (index < 0 || FavCharMap->Empty())
        return;
    std::vector<uint16_t> codes = FavCharMap->Codes();
    std::vector<std::string> faces = FavCharMap->CellFaces;
    codes.erase(codes.begin() + index);
    faces.erase(faces.begin() + index);
    FavCharMap->SetCodes(std::move(codes), std::move(faces));
    m_current = FavCharMap.get();
    // With no favourite left there is nothing to select, so the main map becomes current and takes
    // the focus.
    if (FavCharMap->Empty()) {
        m_current = CharMap.get();
        CharMap->Box->SetFocus();
    } else {
        // The last position is the limit: after deleting index 4 of five entries, four remain and
        // index 3 is selected.
        const int32_t next = std::min(index, int32_t(FavCharMap->Codes().size()) - 1);
        FavCharMap->SelectChar(FavCharMap->Codes()[size_t(next)], FavCharMap->CellFaces[size_t(next)], next, false);
    }
    CharMap->Invalidate();
    RefreshButtons();
    SaveState();
}

void TInsertSymbolForm::RefreshButtons() {
    AddToFavBtn->SetEnabled(!CharMap->Empty());
    DelFavBtn->SetEnabled(!FavCharMap->Empty());
    RefreshHotKey();
}

// Finds the font that the code in the box belongs to. The favourite's face counts only while that
// map is current and its selection equals the typed code; otherwise the main font is used if it
// has the code. False means that no face was found, and the code may then be kInvalidCode.
bool TInsertSymbolForm::HotKeySymbol(int32_t& code, std::string& face) {
    code = ParseCode();
    face.clear();
    if (m_current == FavCharMap.get() && !FavCharMap->Empty() && FavCharMap->SelectedCode() == code) {
        face = FavCharMap->SelectedFace();
    } else {
        const auto& codes = CharMap->Codes();
        if (code != kInvalidCode && std::find(codes.begin(), codes.end(), uint16_t(code)) != codes.end())
            face = CharMap->FaceName;
    }
    return !face.empty();
}

void TInsertSymbolForm::RefreshHotKey() {
    int32_t typed = 0;
    std::string face;
    const bool known = HotKeySymbol(typed, face);
    // Without a known symbol the button is off and the box is empty, which differs from "(None)"
    // for a known symbol that has no key.
    HotKeyBtn->SetEnabled(known);
    if (!known) {
        HotKeyEdt->SetWideText(u"");
        return;
    }
    int line = -1;
    const uint32_t key = HotKeyManager().FindSymbolHotKey(typed, face, line);
    HotKeyEdt->SetWideText(Wide(key ? HotKeyManager().KeyCodeToText(key) : std::string("(None)")));
}

// The dialog starts with the symbol's present key, and the key it leaves in the variable is
// stored. When it is cancelled nothing changes. The box is then refreshed from the manager.
void TInsertSymbolForm::HotKeyBtnClick() {
    int32_t code = 0;
    std::string face;
    if (!HotKeySymbol(code, face))
        return;
    int line = -1;
    uint32_t key = HotKeyManager().FindSymbolHotKey(code, face, line);
    if (!ShowHotKeyDialog(key, "'" + face + "' symbol #" + std::to_string(code), true))
        return;
    HotKeyManager().SetSymbolHotKey(code, face, key);
    RefreshHotKey();
}

// Answers true only when the typed code is the one selected in the map it belongs to. In the other
// cases it tells the user why, or offers another font, and answers false, so callers simply stop.
bool TInsertSymbolForm::TakeTypedCode(int32_t& code, std::string& face) {
    const int32_t typed = ParseCode();
    TCharMap* map = CharMap.get();
    if (m_current == FavCharMap.get() && !FavCharMap->Empty() && FavCharMap->SelectedCode() == typed)
        map = FavCharMap.get();
    if (map->Empty())
        return false;
    if (map->SelectedCode() == typed) {
        code = typed;
        face = map == FavCharMap.get() ? FavCharMap->SelectedFace() : CharMap->FaceName;
        return true;
    }
    if (typed == kInvalidCode) {
        ShowError("The specified number is invalid.");
        CodeEdt->SetFocus();
        return false;
    }
    const std::string codeText = Narrow(CodeEdt->WideText());
    char text[400];
    // In mode 2 the font box is hidden and the font is fixed, so searching the other fonts would
    // be no help.
    if (m_mode == 2) {
        std::snprintf(text, sizeof text, "Sorry but the selected font has no character with code %s.",
                      codeText.c_str());
        ShowError(text);
        return false;
    }
    std::snprintf(text, sizeof text,
                  "Sorry but the selected font has no character with code %s.\rWould you like Quillane to search for "
                  "a character with same code in your installed fonts?",
                  codeText.c_str());
    if (ShowMessageBox(text, kMsgConfirm, kButtonsYesNo) != kResultYes)
        return false;
    TDoc* doc = CommandManager().ActiveDoc();
    std::string found;
    if (doc)
        FindFontForChar(*doc, char16_t(typed), doc->CurCharFormat, found);
    // A found font is selected in the box and its symbol in the map, but the answer is still
    // false: the user sees the new font first and must press the button again.
    for (int i = 0; !found.empty() && i < FontCmbBx->ItemCount(); ++i)
        if (FontCmbBx->ItemText(i) == Wide(found)) {
            FontCmbBx->SetItemIndex(i);
            FontCmbBxChange();
            CharMap->SelectChar(typed, CharMap->FaceName, -1, false);
            WriteCode(typed);
            return false;
        }
    std::snprintf(text, sizeof text, "Sorry but no font on your system has a character with code %s.",
                  codeText.c_str());
    ShowInfo(text);
    return false;
}

// On the special characters page the button does the same as a double click in the list. On the
// symbols page it ends the modal picker, or inserts into the active document when the window
// floats.
void TInsertSymbolForm::InsertBtnClick() {
    if (PageControl->ActivePageIndex() == 1) {
        SpecSymbLstBxDblClick();
        return;
    }
    int32_t code = 0;
    std::string face;
    if (!TakeTypedCode(code, face))
        return;
    if (m_mode != 0) {
        // The result 1 is what RunPicker takes as a choice; it reads the symbol from the map
        // itself.
        SetModalResult(1);
        return;
    }
    // The symbol goes into a document; without one there is nowhere to put it.
    TDoc* doc = CommandManager().ActiveDoc();
    if (!doc)
        return;
    ExecuteCommand(*doc, TInsertSymbolArgs{code, face, 2});
    SaveState();
}

// Builds the symbol in a hidden document of its own, then saves that as a file or copies it to the
// clipboard, so the user's document is not changed. Returns the file's path or the symbol's file
// name, or an empty string when nothing was exported.
std::string TInsertSymbolForm::ExportBtnClick(bool toClipLibrary) {
    TDoc hidden(THeadless::Yes);
    // A document with one empty paragraph gives the insert commands a place to work in.
    const std::string empty = "{\\rtf1\\ansi\\par}";
    TFreshReadBuffer buffer;
    TDocOpeningOptions open;
    open.Source = kSourceMemory;
    open.Format = kFormatRtf;
    open.Buffer = reinterpret_cast<const uint8_t*>(empty.data());
    open.Length = int32_t(empty.size());
    if (!OpenDocument(hidden, open))
        return std::string();
    TCommandManager& commands = CommandManager();
    // Commands are aimed at the hidden document through CommandDocument. That document is local to
    // this call, so the former target must be put back before returning, or the manager would keep
    // a dangling pointer.
    TDoc* const aimed = commands.CommandDocument;
    std::string name;
    if (PageControl->ActivePageIndex() == 1) {
        const int index = SpecSymbLstBx->ItemIndex();
        if (index < 0 || index >= int(std::size(kSpecSymbols)))
            return std::string();
        commands.CommandDocument = &hidden;
        commands.ExecuteCommand(kSpecSymbols[index].Command);
        commands.CommandDocument = aimed;
        name = kSpecSymbols[index].Name;
        // A slash would be read as a folder separator: "1/4 Em Space" becomes "1_4 Em Space.rtf".
        std::replace(name.begin(), name.end(), '/', '_');
        name += ".rtf";
    } else {
        int32_t code = 0;
        std::string face;
        if (!TakeTypedCode(code, face))
            return std::string();
        ExecuteCommand(hidden, TInsertSymbolArgs{code, face, 2});
        char text[300];
        // The code is padded to five digits, so code 183 of Symbol gives "Symbol (#00183).rtf".
        std::snprintf(text, sizeof text, "%s (#%05d).rtf", face.c_str(), code);
        name = text;
    }
    if (toClipLibrary) {
        const std::string folder = ClipLibraryFolder() + "Symbols/";
        std::error_code ec;
        // The error code version does not throw. Success is judged by whether the file exists
        // after saving, which covers a folder that could not be made as well.
        std::filesystem::create_directories(folder, ec);
        SaveCopyToFile(hidden, folder + name, 0);
        if (!std::filesystem::exists(folder + name, ec))
            return std::string();
        if (FileServices().ClipLibraryChanged)
            FileServices().ClipLibraryChanged();
        return folder + name;
    }
    hidden.SetSelection(0, 0, 0, 1, 0);
    commands.CommandDocument = &hidden;
    commands.ExecuteCommand(kCmdCopy);
    commands.CommandDocument = aimed;
    return name;
}

// The index is -1 when no row is selected, so it is checked before it is used in the table. The
// command is left to find its own target document.
void TInsertSymbolForm::SpecSymbLstBxDblClick() {
    const int index = SpecSymbLstBx->ItemIndex();
    if (index < 0 || index >= int(std::size(kSpecSymbols)))
        return;
    CommandManager().ExecuteCommand(kSpecSymbols[index].Command);
}

// In picker mode the result 2 ends the dialog without a choice and without saving the state.
// Otherwise the window is only hidden, so the next opening finds it as it was left.
void TInsertSymbolForm::CloseBtnClick() {
    if (m_mode != 0) {
        SetModalResult(2);
        return;
    }
    SaveState();
    Hide();
}

// Turns the floating window into a modal dialog for one call and then puts it back. Returns the
// chosen code and its font, or 0 with the font untouched when the user cancels. What is changed on
// the way in must be undone on the way out, since the same window serves both uses.
int32_t TInsertSymbolForm::RunPicker(std::string& font, int32_t initialCode, const std::vector<uint16_t>* allowed,
                                     uint8_t mode) {
    const int left = Left(), top = Top(), width = Width(), height = Height();
    SetModalResult(0);
    SetFormStyle(TFormStyle::Normal);
    m_mode = mode;
    if (allowed)
        CharMap->AllowedCodes = *allowed;
    InsertBtn->SetCaption("OK");
    CloseBtn->SetCaption("Cancel");
    // A font the box lacks is offered for the time of the call.
    bool addedFont = false;
    if (!font.empty()) {
        bool listed = false;
        for (int i = 0; i < FontCmbBx->ItemCount(); ++i)
            listed = listed || FontCmbBx->ItemText(i) == Wide(font);
        if (!listed) {
            m_updating = true;
            FontCmbBx->AddItem(Wide(font));
            m_updating = false;
            // The flag tells the restoring part that the last item of the font box is the
            // temporary one.
            addedFont = true;
        }
    }
    // The selection, scroll position, face, page and current map are noted before the picker's own
    // font is loaded over them.
    const int32_t savedCode = CharMap->SelectedCode();
    const int32_t savedFirst = CharMap->FirstRow();
    const std::string savedFace = CharMap->FaceName;
    const int savedPage = PageControl->ActivePageIndex();
    TCharMap* const savedCurrent = m_current;
    if (!font.empty())
        CharMap->FaceName = font;
    CharMap->LoadFontGlyphs();
    // An initial code of 0 means that none was given; the selection left after loading then
    // supplies the code box.
    if (initialCode != 0)
        CharMap->SelectChar(initialCode, CharMap->FaceName, -1, false);
    else if (CharMap->SelectedCode() >= 0)
        WriteCode(CharMap->SelectedCode());
    // The symbols page must be active, because InsertBtnClick would otherwise run a special
    // character command instead of ending the dialog.
    PageControl->SetActivePageIndex(0);
    // The same list is used to show the controls again afterwards, so a control added here is
    // restored without further code.
    std::vector<TControl*> hidden = {PageControl->Page(1), FavLbl, FavCharMap->Box, FavCharMap->ScrollBar,
                                     AddToFavBtn, DelFavBtn, ClipLibBtn, ClipboardBtn};
    if (mode == 2) {
        hidden.push_back(FontLbl);
        hidden.push_back(FontCmbBx);
    }
    for (TControl* control : hidden)
        control->SetVisible(false);
    m_current = CharMap.get();
    RefreshFontControls();
    RefreshButtons();

    int32_t chosen = 0;
    if (RunSmallDialog(*this) == 1 && m_current->SelectedCode() >= 0) {
        // The choice is taken before the restoring below loads the former font and selection
        // again.
        chosen = m_current->SelectedCode();
        font = m_current == FavCharMap.get() ? FavCharMap->SelectedFace() : CharMap->FaceName;
    }

    // Everything as it was before the call.
    for (TControl* control : hidden)
        control->SetVisible(true);
    m_mode = 0;
    // The restriction is lifted before the glyphs are reloaded, so the main map gets its full set
    // of characters back.
    CharMap->AllowedCodes.reset();
    InsertBtn->SetCaption("&Insert");
    CloseBtn->SetCaption("Close");
    if (addedFont) {
        m_updating = true;
        std::vector<TListItem> items = FontCmbBx->Items();
        items.pop_back();
        FontCmbBx->SetItems(items);
        m_updating = false;
    }
    CharMap->FaceName = savedFace;
    CharMap->LoadFontGlyphs();
    if (savedCode >= 0)
        CharMap->SelectChar(savedCode, savedFace, -1, false);
    // The scroll position is set after SelectChar, since selecting a symbol may scroll the map.
    CharMap->SetFirstRow(savedFirst);
    m_current = savedCurrent;
    PageControl->SetActivePageIndex(savedPage);
    SetFormStyle(TFormStyle::StayOnTop);
    SetBounds(left, top, width, height);
    if (m_current && m_current->SelectedCode() >= 0)
        WriteCode(m_current->SelectedCode());
    RefreshFontControls();
    RefreshButtons();
    return chosen;
}

// Makes the window if needed, without showing it first. Mode 0 is raised to 1, because 0 means the
// floating window, whose Insert button would not end the dialog.
int32_t ChooseSymbol(std::string& font, int32_t initialCode, const std::vector<uint16_t>* allowed, uint8_t mode) {
    std::unique_ptr<TInsertSymbolForm>& form = Window();
    if (!form)
        form = std::make_unique<TInsertSymbolForm>();
    return form->RunPicker(font, initialCode, allowed, std::max<uint8_t>(1, mode));
}

TInsertSymbolForm* InsertSymbolForm() { return Window().get(); }

void ShowInsertSymbolForm() {
    std::unique_ptr<TInsertSymbolForm>& form = Window();
    if (!form)
        form = std::make_unique<TInsertSymbolForm>();
    if (form->Visible())
        form->BringToFront();
    else
        form->Show();
}

// Opens the window on a given symbol. The face is settled here as well as in SelectSymbol, because
// the symbol font test and the final selection need the name that is really shown.
void ShowSymbolInInsertSymbolForm(const std::string& font, int32_t code) {
    ShowInsertSymbolForm();
    TInsertSymbolForm& form = *Window();
    const std::string face = FontInstalled(font) ? font : kDefaultFont;
    form.SelectSymbol(face, code);
    // A symbol font may keep its characters in the private range only.
    const std::vector<uint16_t>& codes = form.CharMap->Codes();
    auto has = [&codes](int32_t c) { return std::find(codes.begin(), codes.end(), uint16_t(c)) != codes.end(); };
    // For example, code 65 is looked for as 0xF041 when a symbol font has no 65 but does have that
    // one. If the font has neither, the code stays as it was given.
    if (code < 256 && ResolvesToSymbolFont(face) && !has(code) && has(code + kSymbolCharsetOffset))
        code += kSymbolCharsetOffset;
    form.CharMap->Box->SetFocus();
    // The main map is made current before the final selection, so the code box and hot key follow
    // it and not a favourite.
    form.MapActivated(*form.CharMap);
    form.CharMap->SelectChar(code, face, -1, true);
}

// The state is saved while the maps still exist. If the window was never made, the stored options
// stay as they are.
void FreeInsertSymbolForm() {
    if (Window())
        Window()->SaveState();
    Window().reset();
}
