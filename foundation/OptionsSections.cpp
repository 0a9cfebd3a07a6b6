// Load and save of the view, editing, file and tool settings, and of the long
// values directly below the root that belong to them.

#include "foundation/CommandLine.h"
#include "foundation/Files.h"
#include "foundation/Options.h"
#include "foundation/OptionsIo.h"
#include "foundation/SettingsStorage.h"
#include "foundation/TextUtils.h"
#include "platform/Screen.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace {

// ParsePalette puts this entry in the first slot of a palette, and PaletteText leaves that slot
// out of the stored text, so palette indexes are one higher than positions in the text.
constexpr uint32_t kAutomaticColor = 0xFF000000;
// Marks a booklet size that was not chosen. It equals the upper bound used when reading
// BookletSize, so a stored marker is within range and comes back unchanged.
constexpr int32_t kBookletSizeUnset = kMaxInt;

// Written in the stored form, with "||" for a line break, because it goes through ParseFileExts
// just like a saved list. The pieces are joined by the compiler, so each piece but the last must
// end with "||" or two extensions would merge.
const char* const kDefaultFileExts =
    "ani||arj||asp||avi||bak||bat||bmp||cab||cfg||cgi||chm||cod||com||css||cur||dat||dll||doc||"
    "docx||dot||drv||emf||exe||gif||hlp||htm||html||ico||inf||ini||jpeg||jpg||js||lnk||log||midi||"
    "mp3||mpeg||mpg||ocx||pcx||pdf||php||pif||pl||png||rar||rtf||shtml||tga||tif||tiff||tmp||ttf||"
    "txt||wav||wmf||wmv||wri||xls||xml||zip";

// The cast would drop higher bits, so callers must keep the bounds and the default within 0 to
// 255.
uint8_t ReadByte(TSettingsStorage& s, const std::string& name, int32_t minimum, int32_t maximum,
                 int32_t defaultValue) {
    return static_cast<uint8_t>(s.ReadInteger(name, minimum, maximum, defaultValue));
}

// Folds A to Z alone and ignores the locale; bytes of non-ASCII characters pass through unchanged,
// so accented letters in different case count as different.
char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool SameTextIgnoringCase(const std::string& a, const std::string& b) {
    // The size test must come first: std::equal takes no end for b and would read past it if b
    // were shorter.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return FoldAscii(x) == FoldAscii(y); });
}

// A strict ordering, as std::stable_sort requires. A text that is a prefix of another sorts first,
// so "htm" comes before "html".
bool LessIgnoringCase(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return FoldAscii(x) < FoldAscii(y); });
}

// Eight hex digits per colour, most significant first; false on any other
// character.
bool ParseColors(const std::string& text, std::vector<uint32_t>& colors) {
    colors.clear();
    // A tail of fewer than eight characters is skipped without an error, so callers that need an
    // exact length check it themselves before the call.
    for (size_t i = 0; i + 8 <= text.size(); i += 8) {
        uint32_t value = 0;
        for (size_t k = i; k < i + 8; ++k) {
            char c = text[k];
            int digit = c >= '0' && c <= '9' ? c - '0'
                        : c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                               : -1;
            // Colours parsed before the bad character stay in the vector, so callers must not use
            // it after a false result.
            if (digit < 0)
                return false;
            // Each digit moves the earlier ones up by four bits: "00003399" ends as 0x00003399,
            // and eight digits exactly fill the 32 bits.
            value = value << 4 | uint32_t(digit);
        }
        colors.push_back(value);
    }
    return true;
}

// Writes the form that ParseColors reads. The fixed width matters because there is no separator
// between colours: 0x3399 becomes "00003399", not "3399".
std::string ColorsText(const uint32_t* colors, size_t count) {
    std::string text;
    // Eight digits and the terminating zero.
    char buffer[9];
    for (size_t i = 0; i < count; ++i) {
        std::snprintf(buffer, sizeof buffer, "%08X", static_cast<unsigned>(colors[i]));
        text += buffer;
    }
    return text;
}

// Turns the stored text into a palette that starts with the automatic entry. "?" means a palette
// with nothing else in it; empty text, a length that is not a multiple of eight or a bad digit
// gives the default palette. A text of 16 digits gives three entries: the automatic one and two
// colours.
std::vector<uint32_t> ParsePalette(const std::string& text) {
    if (text == "?")
        return {kAutomaticColor};
    std::vector<uint32_t> colors;
    if (text.empty() || text.size() % 8 != 0 || !ParseColors(text, colors))
        return DefaultColorPalette();
    colors.insert(colors.begin(), kAutomaticColor);
    return colors;
}

// Reverses ParsePalette. A palette with just the automatic entry needs the "?" mark, since the
// empty text it would otherwise produce is read back as the default palette. An empty vector does
// give empty text and so becomes the default palette on the next load.
std::string PaletteText(const std::vector<uint32_t>& palette) {
    if (palette.size() == 1)
        return "?";
    // The first entry is skipped whatever its value, because ParsePalette inserts it again.
    return palette.empty() ? std::string() : ColorsText(palette.data() + 1, palette.size() - 1);
}

// Splits at "\r\n" and drops empty lines, so "a\r\n\r\nb" gives "a" and "b", and empty text gives
// an empty list. A lone "\n" does not split.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    // start may equal the size after a trailing "\r\n"; substr accepts that position and returns
    // an empty line, which is dropped, and the loop then ends at the npos test.
    while (start <= text.size()) {
        size_t end = text.find("\r\n", start);
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!line.empty())
            lines.push_back(line);
        if (end == std::string::npos)
            break;
        start = end + 2;
    }
    return lines;
}

// Unescaping has to come before splitting, because SplitLines looks for real line breaks. The
// result is sorted without regard to ASCII case; entries that differ only in case are both kept,
// in their stored order.
std::vector<std::string> ParseFileExts(const std::string& stored) {
    std::vector<std::string> exts = SplitLines(UnescapeLineBreaks(stored));
    std::stable_sort(exts.begin(), exts.end(), LessIgnoringCase);
    return exts;
}

std::string FileExtsText(const std::vector<std::string>& exts) {
    std::string text;
    // The break goes before every entry but the first, so the text has no trailing separator.
    for (size_t i = 0; i < exts.size(); ++i)
        text += (i ? "\r\n" : "") + exts[i];
    return EscapeLineBreaks(text);
}

// Both names are appended directly, so these defaults rely on OptionsDocumentFolder ending with a
// separator. The backup folder has no trailing slash while the document folder has one; the
// comparisons in SaveLoadSaveOptions depend on these exact forms.
std::string DefaultBackupFolder() { return OptionsDocumentFolder() + "Backup"; }
std::string DefaultDocFolder() { return OptionsDocumentFolder() + "Documents/"; }

} // namespace

// The automatic entry comes first, as in palettes built by ParsePalette, followed by 40 colours.
// PaletteText turns this into 320 digits.
std::vector<uint32_t> DefaultColorPalette() {
    return {kAutomaticColor,
            0x000000, 0x003399, 0x003333, 0x003300, 0x663300, 0x800000, 0x993333, 0x333333,
            0x000080, 0x0066FF, 0x008080, 0x008000, 0x808000, 0xFF0000, 0x996666, 0x808080,
            0x0000FF, 0x0099FF, 0x00CC99, 0x669933, 0xCCCC33, 0xFF6633, 0x800080, 0x999999,
            0xFF00FF, 0x00CCFF, 0x00FFFF, 0x00FF00, 0xFFFF00, 0xFFCC00, 0x663399, 0xC0C0C0,
            0xCC99FF, 0x99CCFF, 0x99FFFF, 0xCCFFCC, 0xFFFFCC, 0xFFCC99, 0xFF99CC, 0xFFFFFF};
}

// Uses the same parser as a stored list, so the defaults arrive split and sorted in the same way
// as loaded extensions.
std::vector<std::string> DefaultFileExtensions() { return ParseFileExts(kDefaultFileExts); }

// Each read carries its own bounds and default, so this function defines both the valid range and
// the first-run value of a setting. The section must be opened before the first read, since the
// value names are looked up in the section that is open.
void LoadViewOptions(TSettingsStorage& s, TOptions& o) {
    // The width limits below depend on the current screen, so the same stored width can be in
    // range on one screen and out of range on another.
    const int32_t w = platform::ScreenWidth();
    TViewFlags& f = o.Loose.ViewFlags;
    s.OpenSection("View");
    o.PicPlchld = s.ReadBool("PicPlchld", false);
    o.SpecSymbTypesEx = ReadByte(s, "SpecSymbTypesEx", 0, 255, 255);
    o.FldShading = ReadByte(s, "FldShading", 0, 2, 2);
    o.DocBar = s.ReadBool("DocBar", true);
    o.DocBarAlign = ReadByte(s, "DocBarAlign", 1, 4, 2);
    // On a screen 1920 wide the range is 60 to 640 and the default 170; on one 640 wide it is 60
    // to 213 and the default drops to 160, a quarter of the screen.
    o.DocBarWidth = s.ReadInteger("DocBarWidth", 60, w / 3, std::min(170, w / 4));
    o.FlatDocBar = s.ReadBool("FlatDocBar", true);
    o.DocBarFileExts = s.ReadBool("DocBarFileExts", false);
    o.DocBarRows = s.ReadInteger("DocBarRows", 1, 5, 1);
    // Any integer is accepted and then cut to its low 16 bits, so a stored 65537 becomes 1.
    o.SBarPanels = static_cast<uint16_t>(s.ReadInteger("SBarPanels", kMinInt, kMaxInt, OptionsDefaultStatusBarPanels()));
    o.ControlBoard = s.ReadBool("ControlBoard", false);
    // The default equals the lower bound; on a screen 1920 wide the upper bound is 960.
    o.ControlBoardWidth = s.ReadInteger("ControlBoardWidth", 172, w / 2, 172);
    o.ControlBoardTab = ReadByte(s, "ControlBoardTab", 0, 6, 0);
    o.DocMap_Lvls = s.ReadInteger("DocMap_Lvls", 0, 8, 8);
    o.DocMap_FntSize = ReadByte(s, "DocMap_FntSize", 0, 4, 2);
    o.LstMan_ShowLists = ReadByte(s, "LstMan_ShowLists", 0, 3, 3);
    // Only the low byte is kept.
    o.FS_GUI = static_cast<uint8_t>(s.ReadInteger("FS_GUI", 0, kMaxInt, 128));
    o.RezudiDude = s.ReadBool("RezudiDude", false);
    o.Draft_WrapToWnd = s.ReadBool("Draft_WrapToWnd", false);
    o.HideWhiteSpace = s.ReadBool("HideWhiteSpace", false);
    o.SpecSymbols = s.ReadBool("SpecSymbols", false);
    o.MarginBorders = s.ReadBool("MarginBorders", false);
    // The settings from here on live in Loose.ViewFlags, not in TOptions itself, but share the
    // same section.
    f.Ruler = s.ReadBool("Ruler", true);
    f.VerRuler = s.ReadBool("VerRuler", true);
    f.ScrollBars = ReadByte(s, "ScrollBars", 0, 3, 3);
    f.StatusBar = s.ReadBool("StatusBar", true);
}

// The name is the link between a stored value and its field, so a value renamed here must be
// renamed in LoadViewOptions too. No bounds are applied on writing; they take effect at the next
// load.
void SaveViewOptions(TSettingsStorage& s, const TOptions& o) {
    const TViewFlags& f = o.Loose.ViewFlags;
    s.OpenSection("View");
    s.WriteBool("PicPlchld", o.PicPlchld);
    s.WriteInteger("SpecSymbTypesEx", o.SpecSymbTypesEx);
    s.WriteInteger("FldShading", o.FldShading);
    s.WriteBool("DocBar", o.DocBar);
    s.WriteInteger("DocBarAlign", o.DocBarAlign);
    s.WriteInteger("DocBarWidth", o.DocBarWidth);
    s.WriteBool("FlatDocBar", o.FlatDocBar);
    s.WriteBool("DocBarFileExts", o.DocBarFileExts);
    s.WriteInteger("DocBarRows", o.DocBarRows);
    s.WriteInteger("SBarPanels", o.SBarPanels);
    s.WriteBool("ControlBoard", o.ControlBoard);
    s.WriteInteger("ControlBoardWidth", o.ControlBoardWidth);
    s.WriteInteger("ControlBoardTab", o.ControlBoardTab);
    s.WriteInteger("DocMap_Lvls", o.DocMap_Lvls);
    s.WriteInteger("DocMap_FntSize", o.DocMap_FntSize);
    s.WriteInteger("LstMan_ShowLists", o.LstMan_ShowLists);
    s.WriteInteger("FS_GUI", o.FS_GUI);
    s.WriteBool("RezudiDude", o.RezudiDude);
    s.WriteBool("Draft_WrapToWnd", o.Draft_WrapToWnd);
    s.WriteBool("HideWhiteSpace", o.HideWhiteSpace);
    s.WriteBool("SpecSymbols", o.SpecSymbols);
    s.WriteBool("MarginBorders", o.MarginBorders);
    s.WriteBool("Ruler", f.Ruler);
    s.WriteBool("VerRuler", f.VerRuler);
    s.WriteInteger("ScrollBars", f.ScrollBars);
    s.WriteBool("StatusBar", f.StatusBar);
    s.WriteInteger("MouseMode", f.MouseMode);
}

// Must run before LoadSpellcheckOptions, which may switch ZovorOder off again depending on Flags2.
// In the other order the values read here would overwrite that decision.
void LoadEditOptions(TSettingsStorage& s, TOptions& o) {
    s.OpenSection("Edit");
    o.ReplaceSel = s.ReadBool("ReplaceSel", true);
    // The stored name contains "&", which the field name cannot; the same goes for WiseCut&Paste
    // and Click&Type.
    o.DragDrop = s.ReadBool("Drag&Drop", true);
    o.GroupUndo = s.ReadBool("GroupUndo", true);
    o.UndoAfterSave = s.ReadBool("UndoAfterSave", true);
    o.FindWordAtCursor = s.ReadBool("FindWordAtCursor", true);
    o.SelWholeWords = s.ReadBool("SelWholeWords", true);
    o.WiseCutPaste = s.ReadBool("WiseCut&Paste", true);
    o.DiscrVerScroll = s.ReadBool("DiscrVerScroll", false);
    o.FmtWithoutSel = s.ReadBool("FmtWithoutSel", true);
    o.TreatURLsAsWords = s.ReadBool("TreatURLsAsWords", true);
    o.ClickType = s.ReadBool("Click&Type", false);
    o.RezudiDudeCollectsPlainText = s.ReadBool("RezudiDudeCollectsPlainText", false);
    // The bounds cover the whole integer range, so this value and the colour below are taken as
    // stored.
    o.HLinkULine = s.ReadInteger("HLinkULine", kMinInt, kMaxInt, 1);
    o.HLinkColor = s.ReadInteger("HLinkColor", kMinInt, kMaxInt, 16711680);
    o.TabLstLvl = s.ReadBool("TabLstLvl", true);
    o.ClprdHstr = s.ReadBool("ClprdHstr", false);
    o.ZovorOder = s.ReadBool("ZovorOder", true);
    // Records that ZovorOder was switched off by LoadSpellcheckOptions; that function sets it but
    // does not clear it.
    o.ZovorOder_AutoDisabled = s.ReadBool("ZovorOder_AutoDisabled", false);
    // On by default: see TOptions.
    o.ZovorOder_DontCollectEncDoc = s.ReadBool("ZovorOder_DontCollectEncDoc", true);
    o.ZovorOder_SuggAddedLength = s.ReadInteger("ZovorOder_SuggAddedLength", 1, 20, 2);
    o.CtrlClkToFollowHLink = s.ReadBool("CtrlClkToFollowHLink", true);
}

// Writes ZovorOder in its current state, including an "off" forced by LoadSpellcheckOptions.
// ZovorOder_AutoDisabled is saved with it, so the reason for that "off" is kept for later runs.
void SaveEditOptions(TSettingsStorage& s, const TOptions& o) {
    s.OpenSection("Edit");
    s.WriteBool("ReplaceSel", o.ReplaceSel);
    s.WriteBool("Drag&Drop", o.DragDrop);
    s.WriteBool("GroupUndo", o.GroupUndo);
    s.WriteBool("UndoAfterSave", o.UndoAfterSave);
    s.WriteBool("FindWordAtCursor", o.FindWordAtCursor);
    s.WriteBool("SelWholeWords", o.SelWholeWords);
    s.WriteBool("WiseCut&Paste", o.WiseCutPaste);
    s.WriteBool("DiscrVerScroll", o.DiscrVerScroll);
    s.WriteBool("FmtWithoutSel", o.FmtWithoutSel);
    s.WriteBool("TreatURLsAsWords", o.TreatURLsAsWords);
    s.WriteBool("Click&Type", o.ClickType);
    s.WriteBool("RezudiDudeCollectsPlainText", o.RezudiDudeCollectsPlainText);
    s.WriteInteger("HLinkULine", o.HLinkULine);
    s.WriteInteger("HLinkColor", o.HLinkColor);
    s.WriteBool("TabLstLvl", o.TabLstLvl);
    s.WriteBool("ClprdHstr", o.ClprdHstr);
    s.WriteBool("ZovorOder", o.ZovorOder);
    s.WriteBool("ZovorOder_AutoDisabled", o.ZovorOder_AutoDisabled);
    s.WriteBool("ZovorOder_DontCollectEncDoc", o.ZovorOder_DontCollectEncDoc);
    s.WriteInteger("ZovorOder_SuggAddedLength", o.ZovorOder_SuggAddedLength);
    s.WriteBool("CtrlClkToFollowHLink", o.CtrlClkToFollowHLink);
}

// Does more than read: it also replaces missing folders with defaults and creates folders on disk,
// so calling it has effects outside the options object.
void LoadLoadSaveOptions(TSettingsStorage& s, TOptions& o) {
    TLoadSaveOptions& ls = o.LoadSave;
    TLooseSettings& l = o.Loose;
    s.OpenSection("LoadSave");
    ls.SuperCmpctSave = s.ReadBool("SuperCmpctSave", true);
    ls.GetFileNameFromDoc = s.ReadBool("GetFileNameFromDoc", true);
    ls.OfferDocProp = s.ReadBool("OfferDocProp", false);
    ls.SaveCaretPos = s.ReadBool("SaveCaretPos", false);
    ls.CreateBackup = s.ReadBool("CreateBackup", true);
    l.BackupFolder = s.ReadString("BackupFolder", "");
    // An empty stored value stands for the default folder, which is worked out anew on each load
    // and so follows the document folder.
    if (l.BackupFolder.empty())
        l.BackupFolder = DefaultBackupFolder();
    // Passing an error code picks the filesystem overloads that report failure through it instead
    // of throwing, so a folder that cannot be created does not stop the loading of the options.
    std::error_code ignored;
    // Runs whether or not CreateBackup is on. If the parent folder is missing, nothing is created
    // and BackupFolder still keeps its value.
    std::filesystem::create_directory(l.BackupFolder, ignored); // its last level only
    ls.Backup_MaxFiles = s.ReadInteger("Backup_MaxFiles", 0, 9, 5);
    ls.Backup_SepFolders = s.ReadBool("Backup_SepFolders", true);
    ls.Backup_MinDiff = s.ReadInteger("Backup_MinDiff", 0, 16, 2);
    ls.Backup_MaxAmount = s.ReadInteger("Backup_MaxAmount", 1, kMaxInt, 100);
    ls.ReloadDocs = s.ReadBool("ReloadDocs", true);
    // Cleared first so that, with ReloadDocs off, no list from an earlier load stays in the
    // options.
    l.DocsToReload.clear();
    l.ReloadDoc_ToActivate.clear();
    if (ls.ReloadDocs) {
        l.DocsToReload = s.ReadString("DocsToReload", "");
        l.ReloadDoc_ToActivate = ReadFileName(s, "ReloadDoc_ToActivate");
    }
    ls.AutoSave = s.ReadInteger("AutoSave", 0, 120, 3);
    ls.UseDocFolder = s.ReadBool("UseDocFolder", true);
    ls.DocFolder = ReadFileName(s, "DocFolder");
    // The empty test protects back(), which is undefined on an empty string. "Docs" becomes
    // "Docs/", the same trailing slash that DefaultDocFolder has.
    if (!ls.DocFolder.empty() && ls.DocFolder.back() != '/')
        ls.DocFolder += '/';
    // The stored folder may have gone since the last run. The default is not checked here, which
    // is why the step below may have to create it.
    if (!FolderExists(ls.DocFolder))
        ls.DocFolder = DefaultDocFolder();
    // Unlike the backup folder, this creates all missing levels of the path, and does so only when
    // the document folder is in use.
    if (ls.UseDocFolder)
        std::filesystem::create_directories(ls.DocFolder, ignored);
    ls.ReuseEncPass = ReadByte(s, "ReuseEncPass", 0, 3, 0);
    ls.OpenHLinksInPlace = s.ReadBool("OpenHLinksInPlace", false);
    // Off by default: see TLoadSaveOptions.
    ls.DnldImgsFromWeb = s.ReadBool("DnldImgsFromWeb", false);
    ls.EbookSaveMarg = s.ReadBool("EbookSaveMarg", false);
    ls.EbookMargUnit = ReadByte(s, "EbookMargUnit", 0, 5, 2);
    // The four margins are kept as text; nothing here checks that they are numbers.
    ls.EbookMargL = s.ReadString("EbookMargL", "0.5");
    ls.EbookMargR = s.ReadString("EbookMargR", "0.5");
    ls.EbookMargT = s.ReadString("EbookMargT", "0.5");
    ls.EbookMargB = s.ReadString("EbookMargB", "0.5");
    ls.EbookFntSave = ReadByte(s, "EbookFntSave", 0, 2, 1);
    ls.EbookFntEmbedEx = s.ReadString("EbookFntEmbedEx", "");
    ls.EbookForceManualLists = s.ReadBool("EbookForceManualLists", false);
    ls.EbookNoteContNum = s.ReadBool("EbookNoteContNum", true);
    ls.Ebook300KB = s.ReadBool("Ebook300KB", true);
    ls.Ebook_LastSavedDoc = s.ReadString("Ebook_LastSavedDoc", "");
    ls.BatConv_InclSubFldrs = s.ReadBool("BatConv_InclSubFldrs", false);
    ls.BatConv_DestFmt = s.ReadString("BatConv_DestFmt", "");
}

// Writes default folders as empty text and holds back the reload list in print runs; the other
// values go out as they are.
void SaveLoadSaveOptions(TSettingsStorage& s, const TOptions& o) {
    const TLoadSaveOptions& ls = o.LoadSave;
    const TLooseSettings& l = o.Loose;
    s.OpenSection("LoadSave");
    s.WriteBool("SuperCmpctSave", ls.SuperCmpctSave);
    s.WriteBool("GetFileNameFromDoc", ls.GetFileNameFromDoc);
    s.WriteBool("OfferDocProp", ls.OfferDocProp);
    s.WriteBool("SaveCaretPos", ls.SaveCaretPos);
    s.WriteBool("CreateBackup", ls.CreateBackup);
    // Storing empty text for the default keeps it from being fixed to today's document folder,
    // since LoadLoadSaveOptions fills in the current default again. Folders that differ only in
    // ASCII case count as the same.
    s.WriteString("BackupFolder", SameTextIgnoringCase(l.BackupFolder, DefaultBackupFolder()) ? "" : l.BackupFolder);
    s.WriteInteger("Backup_MaxFiles", ls.Backup_MaxFiles);
    s.WriteBool("Backup_SepFolders", ls.Backup_SepFolders);
    s.WriteInteger("Backup_MinDiff", ls.Backup_MinDiff);
    s.WriteInteger("Backup_MaxAmount", ls.Backup_MaxAmount);
    s.WriteBool("ReloadDocs", ls.ReloadDocs);
    // A run that only prints files leaves the documents to reload alone.
    // FIXME: the document registry rebuilds both from the open documents.
    if (CommandLineFileMode != kFileModePrint) {
        // With ReloadDocs off, empty text replaces an earlier list, so switching the option on
        // later does not bring back old documents.
        s.WriteString("DocsToReload", ls.ReloadDocs ? l.DocsToReload : "");
        WriteFileName(s, "ReloadDoc_ToActivate", ls.ReloadDocs ? l.ReloadDoc_ToActivate : "");
    }
    s.WriteInteger("AutoSave", ls.AutoSave);
    s.WriteBool("UseDocFolder", ls.UseDocFolder);
    // Compares the exact text, case and trailing slash included, unlike the backup folder. A
    // default path without its final "/" would be stored as a folder of its own.
    WriteFileName(s, "DocFolder", ls.DocFolder == DefaultDocFolder() ? "" : ls.DocFolder);
    s.WriteInteger("ReuseEncPass", ls.ReuseEncPass);
    s.WriteBool("OpenHLinksInPlace", ls.OpenHLinksInPlace);
    s.WriteBool("DnldImgsFromWeb", ls.DnldImgsFromWeb);
    s.WriteBool("EbookSaveMarg", ls.EbookSaveMarg);
    s.WriteInteger("EbookMargUnit", ls.EbookMargUnit);
    s.WriteString("EbookMargL", ls.EbookMargL);
    s.WriteString("EbookMargR", ls.EbookMargR);
    s.WriteString("EbookMargT", ls.EbookMargT);
    s.WriteString("EbookMargB", ls.EbookMargB);
    s.WriteInteger("EbookFntSave", ls.EbookFntSave);
    s.WriteString("EbookFntEmbedEx", ls.EbookFntEmbedEx);
    s.WriteBool("EbookForceManualLists", ls.EbookForceManualLists);
    s.WriteBool("EbookNoteContNum", ls.EbookNoteContNum);
    s.WriteBool("Ebook300KB", ls.Ebook300KB);
    s.WriteString("Ebook_LastSavedDoc", ls.Ebook_LastSavedDoc);
    s.WriteBool("BatConv_InclSubFldrs", ls.BatConv_InclSubFldrs);
    s.WriteString("BatConv_DestFmt", ls.BatConv_DestFmt);
}

void LoadPrintOptions(TSettingsStorage& s, TOptions& o) {
    TPrintOptions& p = o.Print;
    s.OpenSection("Print");
    p.Collate = s.ReadBool("Collate", true);
    p.TwoSided = s.ReadBool("TwoSided", false);
    p.PrnDuplexInfoEx = s.ReadString("PrnDuplexInfoEx", "");
    p.BookletSize = s.ReadInteger("BookletSize", 4, kMaxInt, kBookletSizeUnset);
    // Rounds down to a multiple of four and caps at 64: 7 gives 4, 30 gives 28, and 65 or more
    // gives 64. The lower bound of 4 keeps the result from becoming 0. The unset marker must skip
    // this step, or it would turn into 64.
    if (p.BookletSize != kBookletSizeUnset)
        p.BookletSize = p.BookletSize < 65 ? p.BookletSize / 4 * 4 : 64;
    p.CutGrid = s.ReadBool("CutGrid", true);
}

void SavePrintOptions(TSettingsStorage& s, const TOptions& o) {
    const TPrintOptions& p = o.Print;
    s.OpenSection("Print");
    s.WriteBool("Collate", p.Collate);
    s.WriteBool("TwoSided", p.TwoSided);
    s.WriteString("PrnDuplexInfoEx", p.PrnDuplexInfoEx);
    // The unset marker is written as a plain number and is recognised again by LoadPrintOptions.
    s.WriteInteger("BookletSize", p.BookletSize);
    s.WriteBool("CutGrid", p.CutGrid);
}

void LoadPageNumOptions(TSettingsStorage& s, TOptions& o) {
    s.OpenSection("PageNum");
    o.PageNumPos = ReadByte(s, "PageNumPos", 0, 1, 1);
    o.PageNumAlign = ReadByte(s, "PageNumAlign", 0, 4, 2);
    // The stored name starts with a digit, which a C++ identifier cannot, hence the different
    // field name.
    o.FirstPage = s.ReadBool("1stPage", true);
}

void SavePageNumOptions(TSettingsStorage& s, const TOptions& o) {
    s.OpenSection("PageNum");
    s.WriteInteger("PageNumPos", o.PageNumPos);
    s.WriteInteger("PageNumAlign", o.PageNumAlign);
    s.WriteBool("1stPage", o.FirstPage);
}

void LoadColorSchemeOptions(TSettingsStorage& s, TOptions& o) {
    s.OpenSection("ColorScheme");
    o.Colors = s.ReadString("Colors", "");
    o.SmrtClrs = s.ReadBool("SmrtClrs", true);
    o.ColPal = ParsePalette(s.ReadString("ColPal", ""));
    // The upper bound is 0xFFFFFF, so the value fits in 24 bits.
    o.MoreCols = s.ReadInteger("MoreCols", 0, 16777215, 0);
    std::string custom = s.ReadString("ColDlg_CustCols", "");
    std::vector<uint32_t> colors;
    // 128 digits are 16 colours of eight digits. The length test has to come first, because
    // ParseColors accepts any length and the copy below would then write too few or too many
    // entries. Parsing goes into a local vector, so a bad digit cannot leave the custom colours
    // half replaced.
    if (custom.size() == 128 && ParseColors(custom, colors))
        std::copy(colors.begin(), colors.end(), o.ColDlg_CustCols.begin());
    else
        o.ColDlg_CustCols.fill(0xFFFFFFFF);
}

void SaveColorSchemeOptions(TSettingsStorage& s, const TOptions& o) {
    s.OpenSection("ColorScheme");
    s.WriteString("Colors", o.Colors);
    s.WriteBool("SmrtClrs", o.SmrtClrs);
    s.WriteString("ColPal", PaletteText(o.ColPal));
    s.WriteInteger("MoreCols", o.MoreCols);
    // LoadColorSchemeOptions accepts exactly 128 digits, so the array must hold 16 entries for the
    // saved colours to be read back.
    s.WriteString("ColDlg_CustCols", ColorsText(o.ColDlg_CustCols.data(), o.ColDlg_CustCols.size()));
}

// Must run after LoadEditOptions, because it tests and changes the ZovorOder values read there.
void LoadSpellcheckOptions(TSettingsStorage& s, TOptions& o) {
    s.OpenSection("Spellcheck");
    // Bit 0x20 is switched on whatever was stored: 0x0150 becomes 0x0170. The default 0x01F0
    // already contains both 0x20 and 0x80.
    o.Flags2 = static_cast<uint16_t>(s.ReadInteger("Flags2", 0, 65535, 0x01F0) | 0x20);
    // With bit 0x80 clear, as in 0x0170, ZovorOder cannot stay on.
    if (!(o.Flags2 & 0x80)) {
        // The mark is set only if ZovorOder was still on, so one the user had already switched off
        // is not reported as disabled automatically. The test must come before the assignment
        // below, which would make it false.
        if (o.ZovorOder)
            o.ZovorOder_AutoDisabled = true;
        o.ZovorOder = false;
    }
}

void SaveSpellcheckOptions(TSettingsStorage& s, const TOptions& o) {
    s.OpenSection("Spellcheck");
    s.WriteInteger("Flags2", o.Flags2);
}

void LoadAutocorrectOptions(TSettingsStorage& s, TOptions& o) {
    s.OpenSection("Autocorrect");
    o.AsYouType = s.ReadBool("AsYouType", true);
    o.IniCaps = s.ReadBool("IniCaps", true);
    o.CapSent = s.ReadBool("CapSent", true);
    o.CapsLock = s.ReadBool("CapsLock", true);
    o.RmvSpcs = s.ReadBool("RmvSpcs", true);
    o.ReplTxt = s.ReadBool("ReplTxt", true);
    o.SuperscriptOrdinals = s.ReadBool("SuperscriptOrdinals", true);
    o.ScriptFract = s.ReadBool("ScriptFract", true);
    o.FmtURL = s.ReadBool("FmtURL", true);
    // The default is passed in its stored form, so saved and default lists take the same path
    // through unescaping, splitting and sorting.
    o.FileExts = ParseFileExts(s.ReadString("FileExts", kDefaultFileExts));
    o.AutoLists = s.ReadBool("AutoLists", true);
    o.SplChkrAdds = s.ReadBool("SplChkrAdds", false);
}

void SaveAutocorrectOptions(TSettingsStorage& s, const TOptions& o) {
    s.OpenSection("Autocorrect");
    s.WriteBool("AsYouType", o.AsYouType);
    s.WriteBool("IniCaps", o.IniCaps);
    s.WriteBool("CapSent", o.CapSent);
    s.WriteBool("CapsLock", o.CapsLock);
    s.WriteBool("RmvSpcs", o.RmvSpcs);
    s.WriteBool("ReplTxt", o.ReplTxt);
    s.WriteBool("SuperscriptOrdinals", o.SuperscriptOrdinals);
    s.WriteBool("ScriptFract", o.ScriptFract);
    s.WriteBool("FmtURL", o.FmtURL);
    // The list is joined and escaped back into one line of text, the form that ParseFileExts takes
    // apart.
    s.WriteString("FileExts", FileExtsText(o.FileExts));
    s.WriteBool("AutoLists", o.AutoLists);
    s.WriteBool("SplChkrAdds", o.SplChkrAdds);
}

void LoadSaveAsWebOptions(TSettingsStorage& s, TOptions& o) {
    TSaveAsWebOptions& w = o.SaveAsWeb;
    s.OpenSection("SaveAsWeb");
    w.KWrds = s.ReadString("KWrds", "");
    // The user name is just the starting value. SaveSaveAsWebOptions writes the author out, so a
    // saved name takes precedence over a user name that changes later.
    w.Author = s.ReadString("Author", OptionsUserName());
    w.SepFldr = s.ReadBool("SepFldr", true);
    // kMinInt is both the default and the lower bound, so it lies within range and needs no
    // ReadIntegerOrUnset, unlike the window position in LoadOverusedWordsOptions.
    w.BkClr = s.ReadInteger("BkClr", kMinInt, kMaxInt, kMinInt);
    w.BkImg = ReadFileName(s, "BkImg");
}

void SaveSaveAsWebOptions(TSettingsStorage& s, const TOptions& o) {
    const TSaveAsWebOptions& w = o.SaveAsWeb;
    s.OpenSection("SaveAsWeb");
    s.WriteString("KWrds", w.KWrds);
    s.WriteString("Author", w.Author);
    s.WriteBool("SepFldr", w.SepFldr);
    s.WriteInteger("BkClr", w.BkClr);
    WriteFileName(s, "BkImg", w.BkImg);
}

void LoadClipLibOptions(TSettingsStorage& s, TOptions& o) {
    TClipLibraryOptions& c = o.ClipLib;
    s.OpenSection("ClipLib");
    c.Thumbnails = s.ReadBool("Thumbnails", true);
    c.RecentClip = ReadFileName(s, "RecentClip");
    c.Preview = s.ReadBool("Preview", true);
    c.AddTextClip_RecentFolder = s.ReadString("AddTextClip_RecentFolder", "");
    c.AddGraphicClip_RecentFolder = s.ReadString("AddGraphicClip_RecentFolder", "Images");
    c.ReplaceAsYouType = s.ReadBool("ReplaceAsYouType", false);
    // Not a stored setting: it is derived from the document folder on each load, and
    // SaveClipLibOptions does not write it.
    c.ClipLibraryFolder = OptionsDocumentFolder() + "Clip Library";
}

void SaveClipLibOptions(TSettingsStorage& s, const TOptions& o) {
    const TClipLibraryOptions& c = o.ClipLib;
    s.OpenSection("ClipLib");
    s.WriteBool("Thumbnails", c.Thumbnails);
    WriteFileName(s, "RecentClip", c.RecentClip);
    s.WriteBool("Preview", c.Preview);
    s.WriteString("AddTextClip_RecentFolder", c.AddTextClip_RecentFolder);
    s.WriteString("AddGraphicClip_RecentFolder", c.AddGraphicClip_RecentFolder);
    s.WriteBool("ReplaceAsYouType", c.ReplaceAsYouType);
}

void LoadDateTimeOptions(TSettingsStorage& s, TOptions& o) {
    s.OpenSection("DateTime");
    o.LastUsedDateTimeCaseFormat = ReadByte(s, "LastUsedDateTimeCaseFormat", 0, 4, 0);
    o.UpdDtTm = s.ReadBool("UpdDtTm", false);
    // Count and the values above must be read before the loop, because OpenSection in the loop
    // moves away from "DateTime".
    int32_t count = s.ReadInteger("Count", 0, 65535, 0);
    o.DateTimeFormats.clear();
    for (int32_t n = 0; n < count; ++n) {
        // Each entry has its own numbered subsection; a Count of 2 reads DateTime\0 and
        // DateTime\1. The last one is still open on return, so whatever reads next has to open its
        // own section.
        s.OpenSection("DateTime\\" + std::to_string(n));
        TDateTimeFormatEntry e;
        e.Lang = s.ReadInteger("Lang", 0, kMaxInt, 0);
        // -1 ("not chosen") lies below the bounds; it must survive every store.
        e.DefDateFmt = ReadIntegerOrUnset(s, "DefDateFmt", 0, kMaxInt, -1);
        e.DefTimeFmt = ReadIntegerOrUnset(s, "DefTimeFmt", 0, kMaxInt, -1);
        e.LastDateFmt = ReadIntegerOrUnset(s, "LastDateFmt", 0, kMaxInt, -1);
        // Overrides may span several lines and is stored with its line breaks escaped;
        // SaveDateTimeOptions does the reverse.
        e.Overrides = UnescapeLineBreaks(s.ReadString("Overrides", ""));
        // Without this mark the next SaveDateTimeOptions would leave the entry out, and the user's
        // choice would be lost after one load and save.
        e.SetByUser = true;
        o.DateTimeFormats.push_back(std::move(e));
    }
}

void SaveDateTimeOptions(TSettingsStorage& s, const TOptions& o) {
    s.OpenSection("DateTime");
    s.WriteInteger("LastUsedDateTimeCaseFormat", o.LastUsedDateTimeCaseFormat);
    s.WriteBool("UpdDtTm", o.UpdDtTm);
    // The test must match the one in the loop below, or Count would disagree with the number of
    // subsections written. It is written before the loop, while "DateTime" is still the open
    // section.
    int32_t count = static_cast<int32_t>(std::count_if(o.DateTimeFormats.begin(), o.DateTimeFormats.end(),
                                                       [](const TDateTimeFormatEntry& e) { return e.SetByUser; }));
    s.WriteInteger("Count", count);
    int32_t n = 0;
    for (const TDateTimeFormatEntry& e : o.DateTimeFormats) {
        if (!e.SetByUser)
            continue;
        // n advances for written entries alone, so the numbers have no gaps. With three entries of
        // which the second is not set by the user, Count is 2 and the third entry goes to
        // DateTime\1.
        s.OpenSection("DateTime\\" + std::to_string(n++));
        s.WriteInteger("Lang", e.Lang);
        s.WriteInteger("DefDateFmt", e.DefDateFmt);
        s.WriteInteger("DefTimeFmt", e.DefTimeFmt);
        s.WriteInteger("LastDateFmt", e.LastDateFmt);
        s.WriteString("Overrides", EscapeLineBreaks(e.Overrides));
    }
}

void LoadOverusedWordsOptions(TSettingsStorage& s, TOptions& o) {
    TOverusedWordsOptions& w = o.OverusedWords;
    s.OpenSection("OverusedWords");
    // "Not placed" lies below the bounds; it must survive every store.
    w.x = ReadIntegerOrUnset(s, "x", 0, kMaxInt, kMinInt);
    w.y = ReadIntegerOrUnset(s, "y", 0, kMaxInt, kMinInt);
    w.MinDistance = s.ReadInteger("MinDistance", 1, 500, 15);
    w.ReportInflected = s.ReadBool("ReportInflected", true);
    w.ReportHomophones = s.ReadBool("ReportHomophones", true);
    w.AlphaSort = s.ReadBool("AlphaSort", false);
    w.BringUnwantedToTop = s.ReadBool("BringUnwantedToTop", true);
    w.GroupInflected = s.ReadBool("GroupInflected", true);
    w.ReportNumerals = s.ReadBool("ReportNumerals", false);
    w.ReportPhrases = s.ReadBool("ReportPhrases", true);
    w.SentSize = s.ReadInteger("SentSize", 2, 500, 25);
}

// FIXME: the overused-words window supplies its position once it exists.
void SaveOverusedWordsOptions(TSettingsStorage& s, const TOptions& o) {
    const TOverusedWordsOptions& w = o.OverusedWords;
    s.OpenSection("OverusedWords");
    // x alone decides for both coordinates, so code that places the window must set them together.
    // While it is not placed, neither value is written.
    if (w.x != kMinInt) {
        s.WriteInteger("x", w.x);
        s.WriteInteger("y", w.y);
    }
    s.WriteInteger("MinDistance", w.MinDistance);
    s.WriteBool("ReportInflected", w.ReportInflected);
    s.WriteBool("ReportHomophones", w.ReportHomophones);
    s.WriteBool("AlphaSort", w.AlphaSort);
    s.WriteBool("BringUnwantedToTop", w.BringUnwantedToTop);
    s.WriteBool("GroupInflected", w.GroupInflected);
    s.WriteBool("ReportNumerals", w.ReportNumerals);
    s.WriteBool("ReportPhrases", w.ReportPhrases);
    s.WriteInteger("SentSize", w.SentSize);
}

void LoadFontHistory(TSettingsStorage& s, TOptions& o) {
    // The text stays in its stored form, with "||" between names; unlike FileExts it is neither
    // unescaped nor split here, so code that uses the field has to do that.
    o.Loose.FontHistory = s.ReadLongString("FontHistory", "Arial||Times New Roman||Verdana");
}

void SaveFontHistory(TSettingsStorage& s, const TOptions& o) { s.WriteLongString("FontHistory", o.Loose.FontHistory); }

void LoadFavSymbols(TSettingsStorage& s, TOptions& o) { o.Loose.FavSymbols = s.ReadLongString("FavSymbols", ""); }

void SaveFavSymbols(TSettingsStorage& s, const TOptions& o) { s.WriteLongString("FavSymbols", o.Loose.FavSymbols); }

void LoadHotKeyValues(TSettingsStorage& s, TOptions& o) {
    TLooseSettings& l = o.Loose;
    l.HotKeyOverridesEx = s.ReadBinary("HotKeyOverridesEx");
    // The array size sets how many values are read, named ComplexCmdHotKeys0 and so on.
    // SaveHotKeyValues loops in the same way, so position and name stay matched; reordering the
    // array would give stored keys to other commands.
    for (size_t n = 0; n < l.ComplexCmdHotKeys.size(); ++n)
        l.ComplexCmdHotKeys[n] = s.ReadLongString("ComplexCmdHotKeys" + std::to_string(n), "");
    l.SymbolHotKeys = s.ReadLongString("SymbolHotKeys", "");
}

void SaveHotKeyValues(TSettingsStorage& s, const TOptions& o) {
    const TLooseSettings& l = o.Loose;
    // Written even when there are no overrides, then with a size of 0.
    s.WriteBinary("HotKeyOverridesEx", l.HotKeyOverridesEx.data(), l.HotKeyOverridesEx.size());
    for (size_t n = 0; n < l.ComplexCmdHotKeys.size(); ++n)
        s.WriteLongString("ComplexCmdHotKeys" + std::to_string(n), l.ComplexCmdHotKeys[n]);
    s.WriteLongString("SymbolHotKeys", l.SymbolHotKeys);
}

// Kept as one uninterpreted string that SaveListGallery writes back unchanged.
void LoadListGallery(TSettingsStorage& s, TOptions& o) { o.Loose.ListGallery = s.ReadLongString("ListGallery", ""); }

void SaveListGallery(TSettingsStorage& s, const TOptions& o) { s.WriteLongString("ListGallery", o.Loose.ListGallery); }
