// Load and save of the internal and general settings: "Internal" and its
// subsections, "NewDocParams", "Preview", "General" and "DefDocTemplates".

#include "foundation/CommandLine.h"
#include "foundation/Options.h"
#include "foundation/OptionsIo.h"
#include "foundation/SettingsStorage.h"
#include "foundation/TextUtils.h"
#include "platform/Screen.h"

#include <algorithm>

namespace {

// The save-picture dialog writes seven picture types.
constexpr int32_t kSavablePictureFormats = 7;
// The open and save dialogs' list views.
constexpr int32_t kFirstDialogViewMode = 28713;
constexpr int32_t kLastDialogViewMode = 28718;
// The find and replace histories keep at most this many texts, lettered
// "A" to "^"; more would run into lower-case letters, which name the same
// values as the capitals in a store that ignores case.
constexpr int32_t kMaxHistoryTexts = 30;

// FIXME: the clipboard manager registers "Rich Text Format" and supplies its
// id; until it exists 0 stands for it.
constexpr int32_t kRichTextClipboardFormat = 0;

// The ranges passed in by the callers here lie within 0 to 255, so a value inside its range
// survives the cast. A setting that can be negative, such as "TabLeader", must not go through this
// function.
uint8_t ReadByte(TSettingsStorage& s, const std::string& name, int32_t minimum, int32_t maximum,
                 int32_t defaultValue) {
    return static_cast<uint8_t>(s.ReadInteger(name, minimum, maximum, defaultValue));
}

// FIXME: the options holder's MonitorSuffix takes over once it exists.
std::string MonitorSuffix() {
    // A 1920 by 1080 screen gives "_1920x1080". Appended to a key, it keeps a separate window
    // placement for each screen size.
    return "_" + std::to_string(platform::ScreenWidth()) + "x" + std::to_string(platform::ScreenHeight());
}

// Packed x + 65536 * y of the work area's corners; the bottom-right one is
// pulled in by 10 pixels each way so that the toolbar stays reachable.
int32_t PackedTopLeft() { return 0; }
int32_t PackedBottomRight() {
    // 655370 is 10 + 65536 * 10, so one subtraction moves both halves: 1920 by 1080 becomes 1910 +
    // 65536 * 1070. The sum is done in 64 bits because a height of 32768 or more would overflow
    // 32, and a screen under 10 pixels high would go below zero without the clamp.
    int64_t packed = int64_t(platform::ScreenWidth()) + 65536 * int64_t(platform::ScreenHeight()) - 655370;
    return static_cast<int32_t>(std::clamp<int64_t>(packed, 0, kMaxInt));
}

// Each 16-bit half of "OpenDlgSize" is a percentage of at most 95.
int32_t ClampDialogSize(int32_t packed) {
    // The halves are limited one by one because a bound on the packed number does not limit the
    // low half: 200 + 65536 * 50 is less than 95 + 65536 * 95, yet its width is 200. Here it
    // becomes 95 + 65536 * 50. The mask after the shift drops the sign bits of a negative number.
    int32_t width = std::min(packed & 0xFFFF, 95);
    int32_t height = std::min((packed >> 16) & 0xFFFF, 95);
    return width + 65536 * height;
}

// No separator is put in between, so the folder name has to end in one already.
std::string DocumentsDefault() { return OptionsDocumentFolder() + "Documents/"; }

// Index 0 gives "Find_A" and index 29 gives "Find_^". The index must stay below kMaxHistoryTexts,
// which both callers ensure by limiting their count first.
std::string HistoryKey(const char* prefix, size_t index) {
    return prefix + std::string(1, static_cast<char>('A' + index));
}

// Reads from the section that is open, so the caller opens it first. The list in memory is
// replaced, not merged, and a text missing from the store still takes up a place, since each of
// the counted keys adds an entry.
void ReadHistory(TSettingsStorage& s, const char* countKey, const char* prefix,
                 std::vector<std::u16string>& history) {
    int32_t count = s.ReadInteger(countKey, 0, kMaxHistoryTexts, 0);
    history.clear();
    // Read from the last to the first, each put on top, so "A" ends first.
    for (int32_t n = count - 1; n >= 0; --n)
        history.insert(history.begin(), HexToWide(s.ReadString(HistoryKey(prefix, n), "")));
}

// Keeps the first kMaxHistoryTexts texts and drops the rest, in the order in which ReadHistory
// restores them. Nothing here deletes the keys of an earlier, longer list; the count is what keeps
// ReadHistory from reaching them.
void WriteHistory(TSettingsStorage& s, const char* countKey, const char* prefix,
                  const std::vector<std::u16string>& history) {
    size_t count = std::min(history.size(), size_t(kMaxHistoryTexts));
    s.WriteInteger(countKey, static_cast<int32_t>(count));
    for (size_t n = 0; n < count; ++n)
        s.WriteString(HistoryKey(prefix, n), WideToHex(history[n]));
}

// Eight hex digits per size: the 32-bit number of half-points, little-endian.
std::vector<int32_t> ParseFontSizes(const std::string& text) {
    std::vector<uint8_t> bytes = HexToBytes(text);
    std::vector<int32_t> sizes;
    // A tail of fewer than four bytes is ignored.
    for (size_t i = 0; i + 4 <= bytes.size(); i += 4) {
        // "18000000" gives the bytes 24, 0, 0, 0 and so the size 24, which is 12 points. The top
        // byte is widened to unsigned first, because shifting it as an int could run into the sign
        // bit.
        uint32_t v = bytes[i] | bytes[i + 1] << 8 | bytes[i + 2] << 16 | uint32_t(bytes[i + 3]) << 24;
        int32_t size = static_cast<int32_t>(v);
        // Allows 1 to 1000 points. Zero, negative numbers and damaged entries are skipped without
        // giving up the rest of the list.
        if (size >= 2 && size <= 2000)
            sizes.push_back(size);
    }
    // std::unique removes only neighbouring duplicates, so the sort has to come first: 24, 20, 24
    // becomes 20, 24, 24 and then 20, 24.
    std::sort(sizes.begin(), sizes.end());
    sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
    // The result is never empty: a text without a single usable size gives the default list.
    return sizes.empty() ? DefaultFontSizes() : sizes;
}

// The inverse of ParseFontSizes. The default list is stored as an empty text, which reads back as
// the defaults, so a store written this way follows later changes to DefaultFontSizes.
std::string FontSizesText(const std::vector<int32_t>& sizes) {
    if (sizes == DefaultFontSizes())
        return std::string();
    std::vector<uint8_t> bytes;
    for (int32_t size : sizes) {
        uint32_t v = static_cast<uint32_t>(size);
        // The lowest byte goes first, as ParseFontSizes expects: size 144 is 0x90 and is written
        // as "90000000".
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<uint8_t>(v >> shift));
    }
    return BytesToHex(bytes.data(), bytes.size());
}

} // namespace

// In half-points, so the list runs from 8 to 72 points. Keep it ascending and free of duplicates:
// FontSizesText compares element by element, and ParseFontSizes returns its lists in that form.
std::vector<int32_t> DefaultFontSizes() {
    return {16, 18, 20, 22, 24, 28, 32, 36, 40, 44, 48, 52, 56, 72, 96, 144};
}

// Fills o.Internal and part of o.Loose from one section. It has to run before LoadGeneralOptions,
// which may set SavePict_Index back to 1; in the other order the stored index would replace that
// reset. Key names must stay the same as in SaveInternalOptions, or a setting is lost between
// runs.
void LoadInternalOptions(TSettingsStorage& s, TOptions& o) {
    TInternalOptions& i = o.Internal;
    TLooseSettings& l = o.Loose;
    s.OpenSection("Internal");
    // This is the count as last saved; the increment happens in SaveInternalOptions, so loading
    // alone does not count a run.
    i.RunCount = s.ReadInteger("RunCount", 0, kMaxInt, 0);
    i.LastRunVer = s.ReadInteger("LastRunVer", kMinInt, kMaxInt, 0);
    i.StyleListViewKind = ReadByte(s, "StyleListViewKind", 0, 1, 0);
    i.StyleManViewKind = ReadByte(s, "StyleManViewKind", 0, 1, 1);
    i.SectMan_PropCategories = ReadByte(s, "SectMan_PropCategories", 0, 255, 255);
    l.OpenDocDlgFilter = s.ReadInteger("OpenDocDlgFilter", 1, 9, 8);
    l.OpenPictDlgFilter = s.ReadInteger("OpenPictDlgFilter", 1, 12, 11);
    // The highest filter number is one more than the number of picture types, which makes the
    // range 1 to 8.
    l.SavePictDlgFilter = s.ReadInteger("SavePictDlgFilter", 1, kSavablePictureFormats + 1, 1);
    l.InitDir = ReadFileName(s, "InitDir", DocumentsDefault());
    i.AdviseAtStartUp = s.ReadBool("AdviseAtStartUp", true);
    i.SavePict_Index = s.ReadInteger("SavePict_Index", 1, kMaxInt, 1);
    i.SavePict_Digits = s.ReadInteger("SavePict_Digits", 1, 10, 3);
    i.SavePict_Template = s.ReadString("SavePict_Template", "Picture%s.%s");
    i.InsertSymbol.InsSymbol_Font = s.ReadString("InsSymbol_Font", "Symbol");
    i.InsertSymbol.InsSymbol_Symbol = s.ReadInteger("InsSymbol_Symbol", 32, 65535, 32);
    i.InsertSymbol.InsSymbol_Hex = s.ReadBool("InsSymbol_Hex", false);
    i.InsHLink_RelPaths = s.ReadBool("InsHLink_RelPaths", true);
    i.BkmkSort = ReadByte(s, "BkmkSort", 0, 1, 1);
    i.LastFntScaleFactor = s.ReadInteger("LastFntScaleFactor", 1, 1000, 200);
    i.PasteSpec_Fmt = s.ReadInteger("PasteSpec_Fmt", kMinInt, kMaxInt, kRichTextClipboardFormat);
    i.ApplyTemplatePreview = s.ReadBool("ApplyTemplatePreview", true);
    i.LastUsedDocTemplate = s.ReadString("LastUsedDocTemplate", "");
    i.ImportStyles_LastUsedFile = s.ReadString("ImportStyles_LastUsedFile", "");
    i.HiliteCol = s.ReadInteger("HiliteCol", kMinInt, kMaxInt, 65535);
    i.FontCol = s.ReadInteger("FontCol", kMinInt, kMaxInt, 16711680);
    // With no stored day the current one is taken, so a new store looks as if the last check had
    // been today.
    i.LastChkForUpd = s.ReadInteger("LastChkForUpd", 0, kMaxInt, OptionsTodayDayNumber());
    i.ChkForUpdts = s.ReadBool("ChkForUpdts", true);
    i.OpenDlgPreview = ReadByte(s, "OpenDlgPreview", 0, 3, 1);
    i.TemplateDlgPreview = ReadByte(s, "TemplateDlgPreview", 0, 3, 2);
    // The upper bound applies to the packed number as a whole; ClampDialogSize then limits each
    // half. The default is 75 percent both ways.
    i.OpenDlgSize = ClampDialogSize(s.ReadInteger("OpenDlgSize", 0, 95 + 95 * 65536, 75 + 75 * 65536));
    i.LastFavSubfolder = s.ReadString("LastFavSubfolder", "");
    i.SaveSelAs_DefDocFmt = ReadSavableFormat(s, "SaveSelAs_DefDocFmt");
    i.DefBulList = s.ReadInteger("DefBulList", 0, kMaxInt, 0);
    i.DefNumList = s.ReadInteger("DefNumList", 0, kMaxInt, 0);
    i.DefOutlList = s.ReadInteger("DefOutlList", 0, kMaxInt, 0);
    i.LstGal_Modified = s.ReadBool("LstGal_Modified", false);
    i.ApplyListDestination = ReadByte(s, "ApplyListDestination", 0, 1, 0);
    i.LastBulPic = ReadFileName(s, "LastBulPic");
    i.FmtPal_ShowDesc = s.ReadBool("FmtPal_ShowDesc", false);
    i.StlPal_ShowDesc = s.ReadBool("StlPal_ShowDesc", true);
    // The store holds a flag while the field holds 1 or 2: false loads as 1 and true as 2.
    // SaveInternalOptions does the reverse.
    i.NoteKind = s.ReadBool("NoteKind", false) ? 2 : 1;
    i.Ftn_CustomMarkFont = s.ReadString("Ftn_CustomMarkFont", "Wingdings");
    i.Ftn_CustMarkSymb = s.ReadInteger("Ftn_CustMarkSymb", 32, 65535, 61569);
    i.Ftn_CustomMarkLang = s.ReadInteger("Ftn_CustomMarkLang", kMinInt, kMaxInt, 0);
    std::string answers = s.ReadString("OptMsgs", "");
    // Two hex digits make one byte, so the text is padded with zero bytes until it has at least 2
    // * kOptMsgsMinSize digits. Code that indexes the first kOptMsgsMinSize answers depends on
    // this when the store is empty or holds a shorter list. A longer text keeps its full length.
    while (answers.size() <= 2 * kOptMsgsMinSize - 1)
        answers += "00";
    i.OptMsgs = HexToBytes(answers);
    // The limits come from the current screen, so they change with its size. kMinInt lies outside
    // them and cannot be confused with a real packed position, which is zero or more.
    i.FloatTlbrPos1 = ReadIntegerOrUnset(s, "FloatTlbrPos1", PackedTopLeft(), PackedBottomRight(), kMinInt);
    i.SideBySide_SyncScroll = s.ReadBool("SideBySide_SyncScroll", true);
    i.SideBySide_Orientation = s.ReadBool("SideBySide_Orientation", true);
    i.SideBySide_Zoom = s.ReadInteger("SideBySide_Zoom", 10, 500, 100);
    i.SideBySide_ZoomKind = ReadByte(s, "SideBySide_ZoomKind", 0, 4, 2);
    i.NavObjType = ReadByte(s, "NavObjType", 0, 11, 4);
    l.OpenDlg_ViewMode = s.ReadInteger("OpenDlg_ViewMode", kFirstDialogViewMode, kLastDialogViewMode, 28715);
}

// Writes the values under the keys LoadInternalOptions reads. The options are const, so the raised
// run count and the current version reach the store but not the options in memory.
void SaveInternalOptions(TSettingsStorage& s, const TOptions& o) {
    const TInternalOptions& i = o.Internal;
    const TLooseSettings& l = o.Loose;
    s.OpenSection("Internal");
    // Saturates rather than wrapping to a negative count.
    s.WriteInteger("RunCount", i.RunCount == kMaxInt ? kMaxInt : i.RunCount + 1);
    // The running version is written, not the loaded field. LastRunVer in memory therefore still
    // names the version of an earlier run, for code that needs to notice an upgrade.
    s.WriteInteger("LastRunVer", kCurrentRunVersion);
    s.WriteInteger("StyleListViewKind", i.StyleListViewKind);
    s.WriteInteger("StyleManViewKind", i.StyleManViewKind);
    s.WriteInteger("SectMan_PropCategories", i.SectMan_PropCategories);
    s.WriteInteger("OpenDocDlgFilter", l.OpenDocDlgFilter);
    s.WriteInteger("OpenPictDlgFilter", l.OpenPictDlgFilter);
    s.WriteInteger("SavePictDlgFilter", l.SavePictDlgFilter);
    WriteFileName(s, "InitDir", l.InitDir);
    s.WriteBool("AdviseAtStartUp", i.AdviseAtStartUp);
    s.WriteInteger("SavePict_Index", i.SavePict_Index);
    s.WriteInteger("SavePict_Digits", i.SavePict_Digits);
    s.WriteString("SavePict_Template", i.SavePict_Template);
    s.WriteString("InsSymbol_Font", i.InsertSymbol.InsSymbol_Font);
    s.WriteInteger("InsSymbol_Symbol", i.InsertSymbol.InsSymbol_Symbol);
    s.WriteBool("InsSymbol_Hex", i.InsertSymbol.InsSymbol_Hex);
    s.WriteBool("InsHLink_RelPaths", i.InsHLink_RelPaths);
    s.WriteInteger("BkmkSort", i.BkmkSort);
    s.WriteInteger("LastFntScaleFactor", i.LastFntScaleFactor);
    s.WriteInteger("PasteSpec_Fmt", i.PasteSpec_Fmt);
    s.WriteBool("ApplyTemplatePreview", i.ApplyTemplatePreview);
    s.WriteString("LastUsedDocTemplate", i.LastUsedDocTemplate);
    s.WriteString("ImportStyles_LastUsedFile", i.ImportStyles_LastUsedFile);
    s.WriteInteger("HiliteCol", i.HiliteCol);
    s.WriteInteger("FontCol", i.FontCol);
    s.WriteInteger("LastChkForUpd", i.LastChkForUpd);
    s.WriteBool("ChkForUpdts", i.ChkForUpdts);
    s.WriteInteger("OpenDlgPreview", i.OpenDlgPreview);
    s.WriteInteger("TemplateDlgPreview", i.TemplateDlgPreview);
    s.WriteInteger("OpenDlgSize", i.OpenDlgSize);
    s.WriteString("LastFavSubfolder", i.LastFavSubfolder);
    WriteFormatName(s, "SaveSelAs_DefDocFmt", i.SaveSelAs_DefDocFmt);
    s.WriteInteger("DefBulList", i.DefBulList);
    s.WriteInteger("DefNumList", i.DefNumList);
    s.WriteInteger("DefOutlList", i.DefOutlList);
    s.WriteBool("LstGal_Modified", i.LstGal_Modified);
    s.WriteInteger("ApplyListDestination", i.ApplyListDestination);
    WriteFileName(s, "LastBulPic", i.LastBulPic);
    s.WriteBool("FmtPal_ShowDesc", i.FmtPal_ShowDesc);
    s.WriteBool("StlPal_ShowDesc", i.StlPal_ShowDesc);
    // The value 1 is stored as false and 2 as true. Any other number would also be stored as true
    // and load as 2.
    s.WriteBool("NoteKind", i.NoteKind - 1 != 0);
    s.WriteString("Ftn_CustomMarkFont", i.Ftn_CustomMarkFont);
    s.WriteInteger("Ftn_CustMarkSymb", i.Ftn_CustMarkSymb);
    s.WriteInteger("Ftn_CustomMarkLang", i.Ftn_CustomMarkLang);
    // The whole vector is written, including the zero bytes added on load, so a short list reaches
    // its full length in the store with the first save.
    s.WriteString("OptMsgs", BytesToHex(i.OptMsgs.data(), i.OptMsgs.size()));
    s.WriteInteger("FloatTlbrPos1", i.FloatTlbrPos1);
    s.WriteBool("SideBySide_SyncScroll", i.SideBySide_SyncScroll);
    s.WriteBool("SideBySide_Orientation", i.SideBySide_Orientation);
    s.WriteInteger("SideBySide_Zoom", i.SideBySide_Zoom);
    s.WriteInteger("SideBySide_ZoomKind", i.SideBySide_ZoomKind);
    s.WriteInteger("NavObjType", i.NavObjType);
    s.WriteInteger("OpenDlg_ViewMode", l.OpenDlg_ViewMode);
}

// The section is named by its full path from the root, with a backslash before the subsection, and
// not relative to the section opened before. The load and save functions can thus each open their
// own section.
void LoadTOCOptions(TSettingsStorage& s, TOptions& o) {
    TGenerateTOC_Options& t = o.Internal.TOC;
    s.OpenSection("Internal\\TOC");
    t.PageNum = s.ReadBool("PageNum", true);
    t.RightAlign = s.ReadBool("RightAlign", true);
    // -1 is a legal value here, so the field is signed and the read does not go through ReadByte,
    // which would turn it into 255.
    t.TabLeader = static_cast<int8_t>(s.ReadInteger("TabLeader", -1, 3, 1));
    t.Levels = s.ReadInteger("Levels", 1, 9, 3);
    t.ShowTitle = s.ReadBool("ShowTitle", true);
    t.Title = s.ReadString("Title", "Table Of Contents");
    t.Template = s.ReadString("Template", "");
}

// Writes the seven keys that LoadTOCOptions reads. A new field needs a line in both functions and
// a default in the load.
void SaveTOCOptions(TSettingsStorage& s, const TOptions& o) {
    const TGenerateTOC_Options& t = o.Internal.TOC;
    s.OpenSection("Internal\\TOC");
    s.WriteBool("PageNum", t.PageNum);
    s.WriteBool("RightAlign", t.RightAlign);
    s.WriteInteger("TabLeader", t.TabLeader);
    s.WriteInteger("Levels", t.Levels);
    s.WriteBool("ShowTitle", t.ShowTitle);
    s.WriteString("Title", t.Title);
    s.WriteString("Template", t.Template);
}

void LoadEnvelopeOptions(TSettingsStorage& s, TOptions& o) {
    TEnvelopeOptions& e = o.Internal.Envelopes;
    s.OpenSection("Internal\\Envelopes");
    e.LastAddrBook = ReadFileName(s, "LastAddrBook");
    e.LastAddr = s.ReadString("LastAddr", "");
    // Line breaks are stored in escaped form, so this call must stay paired with EscapeLineBreaks
    // in SaveEnvelopeOptions; changing one side alone would alter the names with each load and
    // save.
    e.CSVNames = UnescapeLineBreaks(s.ReadString("CSVNames", ""));
    e.CSVTemplate = s.ReadString("CSVTemplate", "");
    e.OmitRetAddr = s.ReadBool("OmitRetAddr", false);
    e.RetAddr = s.ReadString("RetAddr", "");
    e.Width = s.ReadInteger("Width", 1440, 31680, 9360);
    e.Height = s.ReadInteger("Height", 1440, 31680, 5220);
    e.DA_Left = s.ReadInteger("DA_Left", 0, 8000, 4000);
    // The smallest DA_Top, 4000, lies above the largest RA_Top, 2000, so the two ranges cannot
    // overlap. The left positions have no such gap, as both run from 0 to 8000.
    e.DA_Top = s.ReadInteger("DA_Top", 4000, 8000, 5000);
    e.RA_Left = s.ReadInteger("RA_Left", 0, 8000, 1000);
    e.RA_Top = s.ReadInteger("RA_Top", 0, 2000, 1000);
    e.FeedMethod = ReadByte(s, "FeedMethod", 0, 5, 5);
    e.FeedFace = s.ReadBool("FeedFace", false);
    // This helper takes the section path as an argument as well. It must match the path used in
    // SaveEnvelopeOptions, or the font is written to one place and looked for in another.
    e.AddrFont = ReadLongStringBelow(s, "Internal\\Envelopes", "AddrFont", "");
    // Derived on each load and not stored: SaveEnvelopeOptions has no key for it, so a change made
    // to it in memory lasts only until the next load. The folder name must end in a separator, as
    // in DocumentsDefault.
    e.AddressBooksFolder = OptionsDocumentFolder() + "Address Books";
}

void SaveEnvelopeOptions(TSettingsStorage& s, const TOptions& o) {
    const TEnvelopeOptions& e = o.Internal.Envelopes;
    s.OpenSection("Internal\\Envelopes");
    WriteFileName(s, "LastAddrBook", e.LastAddrBook);
    s.WriteString("LastAddr", e.LastAddr);
    // Undone by UnescapeLineBreaks in LoadEnvelopeOptions.
    s.WriteString("CSVNames", EscapeLineBreaks(e.CSVNames));
    s.WriteString("CSVTemplate", e.CSVTemplate);
    s.WriteBool("OmitRetAddr", e.OmitRetAddr);
    s.WriteString("RetAddr", e.RetAddr);
    s.WriteInteger("Width", e.Width);
    s.WriteInteger("Height", e.Height);
    s.WriteInteger("DA_Left", e.DA_Left);
    s.WriteInteger("DA_Top", e.DA_Top);
    s.WriteInteger("RA_Left", e.RA_Left);
    s.WriteInteger("RA_Top", e.RA_Top);
    s.WriteInteger("FeedMethod", e.FeedMethod);
    s.WriteBool("FeedFace", e.FeedFace);
    WriteLongStringBelow(s, "Internal\\Envelopes", "AddrFont", e.AddrFont);
}

void LoadMenuOptions(TSettingsStorage& s, TOptions& o) {
    s.OpenSection("Internal\\Menus");
    o.Internal.ShowHotKeys = s.ReadBool("ShowHotKeys", true);
    // The menu is a block of binary data, not a plain value, so it goes through its own pair of
    // helpers. The path is repeated here and in SaveMenuOptions, and the two must agree.
    o.Internal.MainMenu = ReadBinaryBelow(s, "Internal\\Menus", "MainMenu");
}

void SaveMenuOptions(TSettingsStorage& s, const TOptions& o) {
    s.OpenSection("Internal\\Menus");
    s.WriteBool("ShowHotKeys", o.Internal.ShowHotKeys);
    WriteBinaryBelow(s, "Internal\\Menus", "MainMenu", o.Internal.MainMenu);
}

// Combines the stored placement with the command line. The state is shared by all screen sizes,
// while position and size are looked up under keys that carry the screen size.
void LoadMainWindowOptions(TSettingsStorage& s, TOptions& o) {
    TLooseSettings& l = o.Loose;
    const int32_t w = platform::ScreenWidth(), h = platform::ScreenHeight();
    const std::string suffix = MonitorSuffix();
    s.OpenSection("Internal\\MainWnd");
    l.MainWndState = s.ReadInteger("State", 0, 2, 2);
    // A stored 1 is not brought back but becomes 0, like the Restored switch.
    if (l.MainWndState == 1 || IsSwitchPresent(TSwitch::Restored))
        l.MainWndState = 0;
    // Tested last, so Maximized wins when both switches are given. The switches change the loaded
    // field itself, so a save writes the overridden state unless something sets it again before.
    if (IsSwitchPresent(TSwitch::Maximized))
        l.MainWndState = 2;
    // Positions have no limits, since a window on a monitor to the left of or above the main one
    // has negative coordinates.
    l.MainWndX = s.ReadInteger("x" + suffix, kMinInt, kMaxInt, w / 6);
    l.MainWndY = s.ReadInteger("y" + suffix, kMinInt, kMaxInt, h / 6);
    // Multiplying before dividing matters, as 4 / 6 in integers is 0. On a 1920 by 1080 screen the
    // defaults are 1280 by 720 at 320, 180, which centres the window.
    l.MainWndCX = s.ReadInteger("cx" + suffix, 370, w, w * 4 / 6);
    l.MainWndCY = s.ReadInteger("cy" + suffix, 370, h, h * 4 / 6);
}

void SaveMainWindowOptions(TSettingsStorage& s, const TOptions& o) {
    const TLooseSettings& l = o.Loose;
    // Built anew from the screen as it is now. If its size changed since the load, the placement
    // goes under the keys of the new size, and those of the old one are left as they were.
    const std::string suffix = MonitorSuffix();
    s.OpenSection("Internal\\MainWnd");
    s.WriteInteger("State", l.MainWndState);
    s.WriteInteger("x" + suffix, l.MainWndX);
    s.WriteInteger("y" + suffix, l.MainWndY);
    s.WriteInteger("cx" + suffix, l.MainWndCX);
    s.WriteInteger("cy" + suffix, l.MainWndCY);
}

void LoadFindReplaceOptions(TSettingsStorage& s, TOptions& o) {
    TLooseSettings& l = o.Loose;
    s.OpenSection("Internal\\FindReplace");
    // kMinInt as the default marks a position that was never stored; 0 would not do, being a valid
    // coordinate.
    l.FindReplaceX = s.ReadInteger("x", kMinInt, kMaxInt, kMinInt);
    l.FindReplaceY = s.ReadInteger("y", kMinInt, kMaxInt, kMinInt);
    l.FindReplaceSize = s.ReadInteger("Size", 0, 1, 0);
    l.FindTextFlags = s.ReadInteger("FindTextFlags", 0, 255, 0);
    // Both histories live in this one section, so their prefixes must differ to keep "Find_A" and
    // "Replace_A" apart.
    ReadHistory(s, "StringsToFindW", "Find_", l.FindHistory);
    ReadHistory(s, "StringsToReplaceW", "Replace_", l.ReplaceHistory);
}

void SaveFindReplaceOptions(TSettingsStorage& s, const TOptions& o) {
    const TLooseSettings& l = o.Loose;
    s.OpenSection("Internal\\FindReplace");
    s.WriteInteger("x", l.FindReplaceX);
    s.WriteInteger("y", l.FindReplaceY);
    s.WriteInteger("Size", l.FindReplaceSize);
    // The count keys and prefixes must be the ones used in LoadFindReplaceOptions. WriteHistory
    // cuts a longer list to 30 texts, but the list in memory stays whole.
    WriteHistory(s, "StringsToFindW", "Find_", l.FindHistory);
    WriteHistory(s, "StringsToReplaceW", "Replace_", l.ReplaceHistory);
    s.WriteInteger("FindTextFlags", l.FindTextFlags);
}

void LoadNewDocOptions(TSettingsStorage& s, TOptions& o) {
    // Both settings belong to TOptions itself and not to one of its groups, though they have a
    // section of their own.
    s.OpenSection("NewDocParams");
    o.Maximize = s.ReadBool("Maximize", true);
    o.ViewMode = ReadByte(s, "ViewMode", 0, 1, 0);
}

void SaveNewDocOptions(TSettingsStorage& s, const TOptions& o) {
    s.OpenSection("NewDocParams");
    s.WriteBool("Maximize", o.Maximize);
    s.WriteInteger("ViewMode", o.ViewMode);
}

// The view flags share a structure with other fields that are not touched here; only the five read
// below come from the store.
void LoadPreviewOptions(TSettingsStorage& s, TOptions& o) {
    TLooseSettings& l = o.Loose;
    TViewFlags& f = l.PreviewViewFlags;
    s.OpenSection("Preview");
    l.PreviewZoomFactor = s.ReadInteger("ZoomFactor", 10, 500, 100);
    l.PreviewZoomKind = ReadByte(s, "ZoomKind", 0, 4, 4);
    f.Ruler = s.ReadBool("Ruler", true);
    f.VerRuler = s.ReadBool("VerRuler", true);
    f.ScrollBars = ReadByte(s, "ScrollBars", 0, 3, 2);
    f.StatusBar = s.ReadBool("StatusBar", true);
    f.MouseMode = ReadByte(s, "MouseMode", 0, 6, 3);
}

// Stores the zoom and the same five view flags that LoadPreviewOptions reads.
void SavePreviewOptions(TSettingsStorage& s, const TOptions& o) {
    const TLooseSettings& l = o.Loose;
    const TViewFlags& f = l.PreviewViewFlags;
    s.OpenSection("Preview");
    s.WriteInteger("ZoomFactor", l.PreviewZoomFactor);
    s.WriteInteger("ZoomKind", l.PreviewZoomKind);
    s.WriteBool("Ruler", f.Ruler);
    s.WriteBool("VerRuler", f.VerRuler);
    s.WriteInteger("ScrollBars", f.ScrollBars);
    s.WriteBool("StatusBar", f.StatusBar);
    s.WriteInteger("MouseMode", f.MouseMode);
}

void LoadGeneralOptions(TSettingsStorage& s, TOptions& o) {
    TGeneralOptions& g = o.General;
    s.OpenSection("General");
    g.NewDocAtStartUp = s.ReadBool("NewDocAtStartUp", true);
    g.AlwaysShowTemplWnd = s.ReadBool("AlwaysShowTemplWnd", false);
    g.NewDocsContNum = s.ReadBool("NewDocsContNum", true);
    // This flag has to be read first, because it decides whether the stored number counts at all.
    if (g.NewDocsContNum) {
        o.NewDoc_Index = s.ReadInteger("NewDoc_Index", 1, 99, 1);
    } else {
        // Numbering of new documents and saved pictures starts afresh.
        o.NewDoc_Index = 1;
        // Overrides what LoadInternalOptions read from another section, which is why that function
        // must run earlier.
        o.Internal.SavePict_Index = 1;
    }
    g.FullPaths = s.ReadBool("FullPaths", false);
    g.DocsToKeep = s.ReadInteger("DocsToKeep", 0, 30, 10);
    // The locale matters just for the default: 0 where it is metric, otherwise 1. A stored choice
    // from 0 to 4 is independent of it.
    g.Measurements = ReadByte(s, "Measurements", 0, 4, OptionsLocaleIsMetric() ? 0 : 1);
    g.FavFonts = s.ReadBool("FavFonts", false);
    // ParseFontSizes falls back to the default sizes, so FontSizes has at least one entry after
    // loading.
    g.FontSizes = ParseFontSizes(s.ReadString("FontSizes", ""));
    g.UpdFlds = s.ReadBool("UpdFlds", true);
    g.UsrName = s.ReadString("UsrName", OptionsUserName());
}

void SaveGeneralOptions(TSettingsStorage& s, const TOptions& o) {
    const TGeneralOptions& g = o.General;
    s.OpenSection("General");
    s.WriteBool("NewDocAtStartUp", g.NewDocAtStartUp);
    s.WriteBool("AlwaysShowTemplWnd", g.AlwaysShowTemplWnd);
    s.WriteBool("NewDocsContNum", g.NewDocsContNum);
    // Written even when NewDocsContNum is off; the next load then ignores the stored number and
    // starts at 1.
    s.WriteInteger("NewDoc_Index", o.NewDoc_Index);
    s.WriteBool("FullPaths", g.FullPaths);
    s.WriteInteger("DocsToKeep", g.DocsToKeep);
    s.WriteInteger("Measurements", g.Measurements);
    s.WriteBool("FavFonts", g.FavFonts);
    s.WriteString("FontSizes", FontSizesText(g.FontSizes));
    s.WriteBool("UpdFlds", g.UpdFlds);
    s.WriteString("UsrName", g.UsrName);
}

// FIXME: a template named "Brouillon.rtf" becomes "Plain.rtf" when the
// templates folder holds no such file; that waits for the templates folder.
void LoadDefDocTemplates(TSettingsStorage& s, TOptions& o) {
    TDefDocTemplates& t = o.General.DefDocTemplates;
    s.OpenSection("DefDocTemplates");
    // The format is kept by name and not as a number, so ReadSavableFormat has to be paired with
    // WriteFormatName in the save.
    t.DefDocFmt = ReadSavableFormat(s, "DefDocFmt");
    t.Template_RTF = s.ReadString("Template_RTF", "Normal.rtf");
    t.Template_DOC = s.ReadString("Template_DOC", "Normal.rtf");
    t.Template_DOCX = s.ReadString("Template_DOCX", "Normal.rtf");
    t.Template_COD = s.ReadString("Template_COD", "Normal.rtf");
    // Plain text starts from a template of its own; the other four formats share "Normal.rtf" as
    // their default.
    t.Template_TXT = s.ReadString("Template_TXT", "Plain.rtf");
}

// The template names are written as they stand, so a default that was never changed also ends up
// in the store and no longer follows a change of the defaults in LoadDefDocTemplates.
void SaveDefDocTemplates(TSettingsStorage& s, const TOptions& o) {
    const TDefDocTemplates& t = o.General.DefDocTemplates;
    s.OpenSection("DefDocTemplates");
    WriteFormatName(s, "DefDocFmt", t.DefDocFmt);
    s.WriteString("Template_RTF", t.Template_RTF);
    s.WriteString("Template_DOC", t.Template_DOC);
    s.WriteString("Template_DOCX", t.Template_DOCX);
    s.WriteString("Template_COD", t.Template_COD);
    s.WriteString("Template_TXT", t.Template_TXT);
}
