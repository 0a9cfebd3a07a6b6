// The tables of the view, editing, file and tool settings, and of the long
// values directly below the root that belong to them, with the hooks of
// their keys whose stored form is not the field itself.

#include "foundation/settings/Options.h"
#include "foundation/settings/OptionsIo.h"
#include "foundation/settings/OptionsTable.h"
#include "foundation/settings/SettingsStorage.h"
#include "foundation/system/CommandLine.h"
#include "foundation/system/Files.h"
#include "foundation/text/TextUtils.h"
#include "platform/Screen.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <ranges>
#include <system_error>

namespace {

// Fills the first slot of every palette built here. Its top byte is FF, while the default colours
// leave that byte at 00, so it differs even from black, 0x00000000.
constexpr uint32_t kAutomaticColor = 0xFF000000;
// This marker is the upper bound of the BookletSize row, so it passes the clamp unchanged and the
// row needs no kUnsetMarker rule. Lowering that bound would turn "unset" into an ordinary size.
constexpr int32_t kBookletSizeUnset = kMaxInt;

// Written in the stored form, because it goes through ParseFileExts like a list read from the
// store: line breaks are unescaped first, then the text is split.
const char* const kDefaultFileExts =
    "ani||arj||asp||avi||bak||bat||bmp||cab||cfg||cgi||chm||cod||com||css||cur||dat||dll||doc||"
    "docx||dot||drv||emf||exe||gif||hlp||htm||html||ico||inf||ini||jpeg||jpg||js||lnk||log||midi||"
    "mp3||mpeg||mpg||ocx||pcx||pdf||php||pif||pl||png||rar||rtf||shtml||tga||tif||tiff||tmp||ttf||"
    "txt||wav||wmf||wmv||wri||xls||xml||zip";

// As signed bytes, the order the stored list has always had.
bool LessIgnoringCase(const std::string& a, const std::string& b) {
    // Where one text begins the other, the shorter comes first, so "htm" sorts before "html".
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return LowerAscii(x) < LowerAscii(y); });
}

// Eight hex digits per colour, most significant first; false on any other
// character.
bool ParseColors(const std::string& text, std::vector<uint32_t>& colors) {
    // After a false return the vector may still hold the colours parsed before the bad character,
    // so callers must look at the result before using it.
    colors.clear();
    // Up to seven characters left over at the end are ignored: 12 characters give one colour and
    // still return true. Callers that care about the length check it themselves.
    for (size_t i = 0; i + 8 <= text.size(); i += 8) {
        uint32_t value = 0;
        for (size_t k = i; k < i + 8; ++k) {
            char c = text[k];
            // Both cases of the letters are accepted, although ColorsText writes capitals only. -1
            // marks any other character.
            int digit = c >= '0' && c <= '9' ? c - '0'
                        : c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                               : -1;
            if (digit < 0)
                return false;
            // Each digit moves the earlier ones up by four bits, so eight digits fill the 32 bits
            // exactly: "00336699" becomes 0x00336699.
            value = value << 4 | uint32_t(digit);
        }
        colors.push_back(value);
    }
    return true;
}

std::string ColorsText(const uint32_t* colors, size_t count) {
    std::string text;
    // Eight digits and the terminating zero.
    char buffer[9];
    for (size_t i = 0; i < count; ++i) {
        // The zero padding keeps each colour at eight characters, which ParseColors depends on
        // since there is no separator: 0xFF is written as "000000FF".
        std::snprintf(buffer, sizeof buffer, "%08X", static_cast<unsigned>(colors[i]));
        text += buffer;
    }
    return text;
}

std::vector<uint32_t> ParsePalette(const std::string& text) {
    // A palette holding nothing but the automatic colour has its own mark, because writing its
    // zero remaining colours would give an empty text, and that reads as the default palette.
    if (text == "?")
        return {kAutomaticColor};
    std::vector<uint32_t> colors;
    // The length is tested here because ParseColors would drop an incomplete last colour. One bad
    // character rejects the whole text, so a palette is never taken over in part.
    if (text.empty() || text.size() % 8 != 0 || !ParseColors(text, colors))
        return DefaultColorPalette();
    // The automatic colour is not part of the stored text. PaletteText leaves it out and it is put
    // back here, which keeps the first slot the same over a save and a load.
    colors.insert(colors.begin(), kAutomaticColor);
    return colors;
}

std::string PaletteText(const std::vector<uint32_t>& palette) {
    // The counterpart of ParsePalette. It takes the first entry to be the automatic colour without
    // checking, so code that edits the palette must keep that entry in front.
    if (palette.size() == 1)
        return "?";
    // The test for an empty palette also guards the arithmetic below: size() - 1 would wrap round
    // to a huge count.
    return palette.empty() ? std::string() : ColorsText(palette.data() + 1, palette.size() - 1);
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    // With "<=" a text that ends in a line break gets one more pass with start equal to the size.
    // substr allows that position and returns an empty line, which is then dropped.
    while (start <= text.size()) {
        size_t end = text.find("\r\n", start);
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // Empty lines vanish, so "a", a blank line and "b" give two entries, and an empty text
        // gives an empty list rather than one blank entry.
        if (!line.empty())
            lines.push_back(line);
        if (end == std::string::npos)
            break;
        // Steps over both characters of the line break.
        start = end + 2;
    }
    return lines;
}

std::vector<std::string> ParseFileExts(const std::string& stored) {
    std::vector<std::string> exts = SplitLines(UnescapeLineBreaks(stored));
    // The sort is stable, so extensions that differ only in case stay in their stored order.
    // Duplicates are kept.
    std::stable_sort(exts.begin(), exts.end(), LessIgnoringCase);
    return exts;
}

// The reverse of ParseFileExts: entries are joined by line breaks with none after the last, then
// escaped into the one-line stored form.
std::string FileExtsText(const std::vector<std::string>& exts) {
    std::string text;
    for (size_t i = 0; i < exts.size(); ++i)
        text += (i ? "\r\n" : "") + exts[i];
    return EscapeLineBreaks(text);
}

// The trailing "/" matters: StoredDocFolder compares the whole text, and SettleDocFolder gives
// stored folders the same ending.
std::string DefaultDocFolder() { return OptionsDocumentFolder() + "Documents/"; }

using K = TKeys<TOptions>;

// A quarter of the screen, but at most 170: a width of 600 gives 150, a width of 1920 gives 170.
// The table row names this function rather than a number because the result depends on the screen
// in use.
int32_t DefaultDocBarWidth() { return std::min(170, platform::ScreenWidth() / 4); }
int32_t WidestDocBar() { return platform::ScreenWidth() / 3; }
int32_t WidestControlBoard() { return platform::ScreenWidth() / 2; }
int32_t DefaultPanels() { return OptionsDefaultStatusBarPanels(); }

// An empty folder is the default one; the folder is made at load (its last
// level only) and written empty while it is the default.
void SettleBackupFolder(TOptions& o) {
    // Changes the field in place after the row has been loaded, so later code finds a real path
    // here and not the empty text that means "default".
    std::string& folder = o.Loose.BackupFolder;
    if (folder.empty())
        folder = DefaultBackupFolder();
    // With an error code the call reports a failure there instead of throwing, so a folder that
    // cannot be made does not stop the load. A folder that already exists is no error.
    std::error_code ignored;
    std::filesystem::create_directory(folder, ignored);
}
// Because the default is written empty, the next load asks DefaultBackupFolder again and follows
// it if it has moved. The comparison ignores ASCII case, so a path typed in other capitals still
// counts as the default.
TStoredValue StoredBackupFolder(const TOptions& o) {
    return SameTextAscii(o.Loose.BackupFolder, DefaultBackupFolder()) ? "" : o.Loose.BackupFolder;
}

// A stored folder gains its trailing "/"; one that is gone gives the default,
// which is written empty.
void SettleDocFolder(TOptions& o) {
    std::string& folder = o.LoadSave.DocFolder;
    // The test for an empty text must come first, as back() on an empty string is undefined.
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    // Checked before anything is created, so a stored folder that has disappeared is replaced by
    // the default and not made anew.
    if (!FolderExists(folder))
        folder = DefaultDocFolder();
    std::error_code ignored;
    // UseDocFolder has its own row above DocFolder in kLoadSaveKeys, so it already holds the
    // loaded value here. Swapping the two rows would make this test see the old one. Unlike the
    // backup folder, all missing levels are created.
    if (o.LoadSave.UseDocFolder)
        std::filesystem::create_directories(folder, ignored);
}
// Compares exactly, capitals included. A default folder is written empty and so follows the
// document folder of the next run.
TStoredValue StoredDocFolder(const TOptions& o) {
    return o.LoadSave.DocFolder == DefaultDocFolder() ? "" : o.LoadSave.DocFolder;
}

// Reads the field that the "ReloadDocs" row has just filled, so that row must stay above the two
// rows that use this condition. It is asked again at save time: while it is false, WrittenValue
// writes the default of those rows instead of their fields.
bool ReloadsDocuments(const TOptions& o) { return o.LoadSave.ReloadDocs; }
// A run that only prints files leaves the documents to reload alone; other
// runs have the document registry rebuild both from the open documents.
bool NotPrintingRun(const TOptions&) { return CommandLineFileMode != kFileModePrint; }

void RoundBookletSize(TOptions& o) {
    int32_t& size = o.Print.BookletSize;
    // The marker has to be left out, or "unset" would become 64. Other values are rounded down to
    // a multiple of 4 and capped at 64: 10 gives 8, 64 stays, 66 gives 64. The row's minimum of 4
    // means the result cannot be 0.
    if (size != kBookletSizeUnset)
        size = size < 65 ? size / 4 * 4 : 64;
}

// std::get throws when the value holds another type than a string, so this hook fits text rows
// only.
void KeepPalette(TOptions& o, const TStoredValue& stored) { o.ColPal = ParsePalette(std::get<std::string>(stored)); }
TStoredValue StoredPalette(const TOptions& o) { return PaletteText(o.ColPal); }

// Any other length than all 16 colours gives 16 times white.
void KeepCustomColors(TOptions& o, const TStoredValue& stored) {
    const std::string& custom = std::get<std::string>(stored);
    std::vector<uint32_t> colors;
    // 16 colours of eight digits make 128 characters. The length is tested before parsing, so the
    // copy delivers exactly 16 colours and cannot run past them.
    if (custom.size() == 128 && ParseColors(custom, colors))
        std::copy(colors.begin(), colors.end(), o.ColDlg_CustCols.begin());
    else
        o.ColDlg_CustCols.fill(0xFFFFFFFF);
}
TStoredValue StoredCustomColors(const TOptions& o) {
    return ColorsText(o.ColDlg_CustCols.data(), o.ColDlg_CustCols.size());
}

// Bit 0x20 is always set; a cleared bit 0x80 switches word completion off.
void SettleFlags2(TOptions& o) {
    // ZovorOder and ZovorOder_AutoDisabled are rows of kEditSection, so that section has to be
    // loaded before kSpellcheckSection, or its stored values would overwrite what is set here. The
    // default 0x01F0 contains 0x80 and changes nothing; a stored 0x0150 becomes 0x0170, still
    // lacks 0x80 and switches ZovorOder off.
    o.Flags2 |= 0x20;
    if (!(o.Flags2 & 0x80)) {
        // The flag is raised only when ZovorOder was on, so it tells a switch-off made here from a
        // setting that was already off. It is not cleared here.
        if (o.ZovorOder)
            o.ZovorOder_AutoDisabled = true;
        o.ZovorOder = false;
    }
}

void KeepFileExts(TOptions& o, const TStoredValue& stored) { o.FileExts = ParseFileExts(std::get<std::string>(stored)); }
TStoredValue StoredFileExts(const TOptions& o) { return FileExtsText(o.FileExts); }

// This folder has no row of its own: it is worked out afresh after each load of the section and is
// not saved.
void ComputeClipLibraryFolder(TOptions& o) { o.ClipLib.ClipLibraryFolder = OptionsDocumentFolder() + "Clip Library"; }

using KE = TKeys<TDateTimeFormatEntry>;

// -1 ("not chosen") lies below the bounds; it must survive every store.
const KE::Row kDateTimeEntryKeys[] = {
    KE::Int("Lang", FIELD(Lang), 0, 0, kMaxInt),
    KE::Int("DefDateFmt", FIELD(DefDateFmt), -1, 0, kMaxInt).With(kUnsetMarker),
    KE::Int("DefTimeFmt", FIELD(DefTimeFmt), -1, 0, kMaxInt).With(kUnsetMarker),
    KE::Int("LastDateFmt", FIELD(LastDateFmt), -1, 0, kMaxInt).With(kUnsetMarker),
    KE::Text("Overrides", FIELD(Overrides)).With(kLineBreaks),
};

// The backslash places the entry's section below "DateTime", for example "DateTime\3" for the
// fourth entry.
std::string DateTimeEntrySection(size_t n) { return "DateTime\\" + std::to_string(n); }

// Entries read are the user's own; only those are saved, numbered from 0.
void LoadDateTimeEntries(TSettingsStorage& s, const K::Row& count, TOptions& o) {
    // The bounds come from the "Count" row, so a stored count that is negative or too large is
    // brought into 0 to 65535 before the loop relies on it.
    int32_t entries = s.ReadInteger(count.Key, count.Min(), count.Max(), count.Default());
    // Without this, loading a second time into the same record would append the entries again.
    o.DateTimeFormats.clear();
    for (int32_t n = 0; n < entries; ++n) {
        const std::string section = DateTimeEntrySection(n);
        // Opening the entry's section leaves "DateTime" itself, and nothing here opens it again
        // afterwards.
        s.OpenSection(section);
        // The reference is used within this pass only, since the next emplace_back may move the
        // entries to other memory.
        TDateTimeFormatEntry& e = o.DateTimeFormats.emplace_back();
        LoadKeys<TDateTimeFormatEntry>(s, e, kDateTimeEntryKeys, section);
        e.SetByUser = true;
    }
}

void SaveDateTimeEntries(TSettingsStorage& s, const K::Row& count, const TOptions& o) {
    auto setByUser = [](const TDateTimeFormatEntry& e) { return e.SetByUser; };
    // The number of entries set by the user is written, not the size of the list, so it agrees
    // with the sections numbered below. It has to be written before the loop, while "DateTime" is
    // still the open section.
    s.WriteInteger(count.Key, static_cast<int32_t>(std::ranges::count_if(o.DateTimeFormats, setByUser)));
    size_t n = 0;
    for (const TDateTimeFormatEntry& e : o.DateTimeFormats) {
        if (!setByUser(e))
            continue;
        // The number advances only for entries that are saved: with the first and third of three
        // set by the user, they become sections 0 and 1 and the count is 2. The load relies on
        // there being no gaps.
        const std::string section = DateTimeEntrySection(n++);
        s.OpenSection(section);
        SaveKeys<TDateTimeFormatEntry>(s, e, kDateTimeEntryKeys, section);
    }
}

const TKeyHooks<TOptions> kDateTimeEntries{LoadDateTimeEntries, SaveDateTimeEntries};

// The overused-words window writes its position back once it was shown.
bool OverusedWordsPlaced(const TOptions& o) { return o.OverusedWords.x != kMinInt; }

} // namespace

// Rows are loaded and saved from top to bottom. An integer row gives its default first, then its
// minimum and maximum; from kMinInt to kMaxInt means that no value is clamped.
const K::Row kViewKeys[] = {
    K::Bool("PicPlchld", FIELD(PicPlchld), false),
    K::Int("SpecSymbTypesEx", FIELD(SpecSymbTypesEx), 255, 0, 255),
    K::Int("FldShading", FIELD(FldShading), 2, 0, 2),
    K::Bool("DocBar", FIELD(DocBar), true),
    K::Int("DocBarAlign", FIELD(DocBarAlign), 2, 1, 4),
    K::Int("DocBarWidth", FIELD(DocBarWidth), DefaultDocBarWidth, 60, WidestDocBar),
    K::Bool("FlatDocBar", FIELD(FlatDocBar), true),
    K::Bool("DocBarFileExts", FIELD(DocBarFileExts), false),
    K::Int("DocBarRows", FIELD(DocBarRows), 1, 1, 5),
    K::Int("SBarPanels", FIELD(SBarPanels), DefaultPanels, kMinInt, kMaxInt),
    K::Bool("ControlBoard", FIELD(ControlBoard), false),
    K::Int("ControlBoardWidth", FIELD(ControlBoardWidth), 172, 172, WidestControlBoard),
    K::Int("ControlBoardTab", FIELD(ControlBoardTab), 0, 0, 6),
    K::Int("DocMap_Lvls", FIELD(DocMap_Lvls), 8, 0, 8),
    K::Int("DocMap_FntSize", FIELD(DocMap_FntSize), 2, 0, 4),
    K::Int("LstMan_ShowLists", FIELD(LstMan_ShowLists), 3, 0, 3),
    // Only the low byte is kept.
    K::Int("FS_GUI", FIELD(FS_GUI), 128, 0, kMaxInt),
    K::Bool("RezudiDude", FIELD(RezudiDude), false),
    K::Bool("Draft_WrapToWnd", FIELD(Draft_WrapToWnd), false),
    K::Bool("HideWhiteSpace", FIELD(HideWhiteSpace), false),
    K::Bool("SpecSymbols", FIELD(SpecSymbols), false),
    K::Bool("MarginBorders", FIELD(MarginBorders), false),
    K::Bool("Ruler", FIELD(Loose.ViewFlags.Ruler), true),
    K::Bool("VerRuler", FIELD(Loose.ViewFlags.VerRuler), true),
    K::Int("ScrollBars", FIELD(Loose.ViewFlags.ScrollBars), 3, 0, 3),
    K::Bool("StatusBar", FIELD(Loose.ViewFlags.StatusBar), true),
    // Meaningful for the print preview only.
    K::Int("MouseMode", FIELD(Loose.ViewFlags.MouseMode), 0, 0, 6).With(kWrittenOnly),
};
const TOptionsSection kViewSection{"View", kViewKeys};

// The quoted key is the name in the store and need not match the field, as "Drag&Drop" and
// DragDrop show. A field can be renamed freely, but a changed key no longer finds the values saved
// under the old one.
const K::Row kEditKeys[] = {
    K::Bool("ReplaceSel", FIELD(ReplaceSel), true),
    K::Bool("Drag&Drop", FIELD(DragDrop), true),
    K::Bool("GroupUndo", FIELD(GroupUndo), true),
    K::Bool("UndoAfterSave", FIELD(UndoAfterSave), true),
    K::Bool("FindWordAtCursor", FIELD(FindWordAtCursor), true),
    K::Bool("SelWholeWords", FIELD(SelWholeWords), true),
    K::Bool("WiseCut&Paste", FIELD(WiseCutPaste), true),
    K::Bool("DiscrVerScroll", FIELD(DiscrVerScroll), false),
    K::Bool("FmtWithoutSel", FIELD(FmtWithoutSel), true),
    K::Bool("TreatURLsAsWords", FIELD(TreatURLsAsWords), true),
    K::Bool("Click&Type", FIELD(ClickType), false),
    K::Bool("RezudiDudeCollectsPlainText", FIELD(RezudiDudeCollectsPlainText), false),
    K::Int("HLinkULine", FIELD(HLinkULine), 1, kMinInt, kMaxInt),
    K::Int("HLinkColor", FIELD(HLinkColor), 16711680, kMinInt, kMaxInt),
    K::Bool("TabLstLvl", FIELD(TabLstLvl), true),
    K::Bool("ClprdHstr", FIELD(ClprdHstr), false),
    K::Bool("ZovorOder", FIELD(ZovorOder), true),
    K::Bool("ZovorOder_AutoDisabled", FIELD(ZovorOder_AutoDisabled), false),
    // On by default: see TOptions.
    K::Bool("ZovorOder_DontCollectEncDoc", FIELD(ZovorOder_DontCollectEncDoc), true),
    K::Int("ZovorOder_SuggAddedLength", FIELD(ZovorOder_SuggAddedLength), 2, 1, 20),
    K::Bool("CtrlClkToFollowHLink", FIELD(CtrlClkToFollowHLink), true),
};
const TOptionsSection kEditSection{"Edit", kEditKeys};

// The order of the rows matters here, as several hooks and conditions look at fields filled by
// rows above them. The two rows for documents to reload are not written at all on a printing run,
// so the stored list survives it; on other runs with ReloadDocs off, their defaults replace it.
const K::Row kLoadSaveKeys[] = {
    K::Bool("SuperCmpctSave", FIELD(LoadSave.SuperCmpctSave), true),
    K::Bool("GetFileNameFromDoc", FIELD(LoadSave.GetFileNameFromDoc), true),
    K::Bool("OfferDocProp", FIELD(LoadSave.OfferDocProp), false),
    K::Bool("SaveCaretPos", FIELD(LoadSave.SaveCaretPos), false),
    K::Bool("CreateBackup", FIELD(LoadSave.CreateBackup), true),
    K::Text("BackupFolder", FIELD(Loose.BackupFolder)).Then(SettleBackupFolder).WrittenAs(StoredBackupFolder),
    K::Int("Backup_MaxFiles", FIELD(LoadSave.Backup_MaxFiles), 5, 0, 9),
    K::Bool("Backup_SepFolders", FIELD(LoadSave.Backup_SepFolders), true),
    K::Int("Backup_MinDiff", FIELD(LoadSave.Backup_MinDiff), 2, 0, 16),
    K::Int("Backup_MaxAmount", FIELD(LoadSave.Backup_MaxAmount), 100, 1, kMaxInt),
    K::Bool("ReloadDocs", FIELD(LoadSave.ReloadDocs), true),
    K::Text("DocsToReload", FIELD(Loose.DocsToReload))
        .Reading(ReloadsDocuments).Writing(NotPrintingRun).With(kDefaultWhenUnread),
    K::FileName("ReloadDoc_ToActivate", FIELD(Loose.ReloadDoc_ToActivate))
        .Reading(ReloadsDocuments).Writing(NotPrintingRun).With(kDefaultWhenUnread),
    K::Int("AutoSave", FIELD(LoadSave.AutoSave), 3, 0, 120),
    K::Bool("UseDocFolder", FIELD(LoadSave.UseDocFolder), true),
    K::FileName("DocFolder", FIELD(LoadSave.DocFolder)).Then(SettleDocFolder).WrittenAs(StoredDocFolder),
    K::Int("ReuseEncPass", FIELD(LoadSave.ReuseEncPass), 0, 0, 3),
    K::Bool("OpenHLinksInPlace", FIELD(LoadSave.OpenHLinksInPlace), false),
    // Off by default: see TLoadSaveOptions.
    K::Bool("DnldImgsFromWeb", FIELD(LoadSave.DnldImgsFromWeb), false),
    K::Bool("EbookSaveMarg", FIELD(LoadSave.EbookSaveMarg), false),
    K::Int("EbookMargUnit", FIELD(LoadSave.EbookMargUnit), 2, 0, 5),
    K::Text("EbookMargL", FIELD(LoadSave.EbookMargL), "0.5"),
    K::Text("EbookMargR", FIELD(LoadSave.EbookMargR), "0.5"),
    K::Text("EbookMargT", FIELD(LoadSave.EbookMargT), "0.5"),
    K::Text("EbookMargB", FIELD(LoadSave.EbookMargB), "0.5"),
    K::Int("EbookFntSave", FIELD(LoadSave.EbookFntSave), 1, 0, 2),
    K::Text("EbookFntEmbedEx", FIELD(LoadSave.EbookFntEmbedEx)),
    K::Bool("EbookForceManualLists", FIELD(LoadSave.EbookForceManualLists), false),
    K::Bool("EbookNoteContNum", FIELD(LoadSave.EbookNoteContNum), true),
    K::Bool("Ebook300KB", FIELD(LoadSave.Ebook300KB), true),
    K::Text("Ebook_LastSavedDoc", FIELD(LoadSave.Ebook_LastSavedDoc)),
    K::Bool("BatConv_InclSubFldrs", FIELD(LoadSave.BatConv_InclSubFldrs), false),
    K::Text("BatConv_DestFmt", FIELD(LoadSave.BatConv_DestFmt)),
};
const TOptionsSection kLoadSaveSection{"LoadSave", kLoadSaveKeys};

const K::Row kPrintKeys[] = {
    K::Bool("Collate", FIELD(Print.Collate), true),
    K::Bool("TwoSided", FIELD(Print.TwoSided), false),
    K::Text("PrnDuplexInfoEx", FIELD(Print.PrnDuplexInfoEx)),
    K::Int("BookletSize", FIELD(Print.BookletSize), kBookletSizeUnset, 4, kMaxInt).Then(RoundBookletSize),
    K::Bool("CutGrid", FIELD(Print.CutGrid), true),
};
const TOptionsSection kPrintSection{"Print", kPrintKeys};

// "1stPage" goes to FirstPage, as a C++ name cannot begin with a digit.
const K::Row kPageNumKeys[] = {
    K::Int("PageNumPos", FIELD(PageNumPos), 1, 0, 1),
    K::Int("PageNumAlign", FIELD(PageNumAlign), 2, 0, 4),
    K::Bool("1stPage", FIELD(FirstPage), true),
};
const TOptionsSection kPageNumSection{"PageNum", kPageNumKeys};

// The two coded rows have no field of their own: their hooks turn the text into colours and back.
// The upper bound of MoreCols, 16777215, is 0xFFFFFF, the largest 24-bit value.
const K::Row kColorSchemeKeys[] = {
    K::Text("Colors", FIELD(Colors)),
    K::Bool("SmrtClrs", FIELD(SmrtClrs), true),
    K::TextCoded("ColPal", "", KeepPalette, StoredPalette),
    K::Int("MoreCols", FIELD(MoreCols), 0, 0, 16777215),
    K::TextCoded("ColDlg_CustCols", "", KeepCustomColors, StoredCustomColors),
};
const TOptionsSection kColorSchemeSection{"ColorScheme", kColorSchemeKeys};

const K::Row kSpellcheckKeys[] = {
    K::Int("Flags2", FIELD(Flags2), 0x01F0, 0, 65535).Then(SettleFlags2),
};
const TOptionsSection kSpellcheckSection{"Spellcheck", kSpellcheckKeys};

// The default of "FileExts" goes through KeepFileExts just as a stored text does, so both end up
// split and sorted in the same way.
const K::Row kAutocorrectKeys[] = {
    K::Bool("AsYouType", FIELD(AsYouType), true),
    K::Bool("IniCaps", FIELD(IniCaps), true),
    K::Bool("CapSent", FIELD(CapSent), true),
    K::Bool("CapsLock", FIELD(CapsLock), true),
    K::Bool("RmvSpcs", FIELD(RmvSpcs), true),
    K::Bool("ReplTxt", FIELD(ReplTxt), true),
    K::Bool("SuperscriptOrdinals", FIELD(SuperscriptOrdinals), true),
    K::Bool("ScriptFract", FIELD(ScriptFract), true),
    K::Bool("FmtURL", FIELD(FmtURL), true),
    K::TextCoded("FileExts", kDefaultFileExts, KeepFileExts, StoredFileExts),
    K::Bool("AutoLists", FIELD(AutoLists), true),
    K::Bool("SplChkrAdds", FIELD(SplChkrAdds), false),
};
const TOptionsSection kAutocorrectSection{"Autocorrect", kAutocorrectKeys};

// The default of BkClr is also its lower bound, so the clamp leaves it as it is. The default
// author is asked from OptionsUserName and not fixed in the table.
const K::Row kSaveAsWebKeys[] = {
    K::Text("KWrds", FIELD(SaveAsWeb.KWrds)),
    K::Text("Author", FIELD(SaveAsWeb.Author), OptionsUserName),
    K::Bool("SepFldr", FIELD(SaveAsWeb.SepFldr), true),
    K::Int("BkClr", FIELD(SaveAsWeb.BkClr), kMinInt, kMinInt, kMaxInt),
    K::FileName("BkImg", FIELD(SaveAsWeb.BkImg)),
};
const TOptionsSection kSaveAsWebSection{"SaveAsWeb", kSaveAsWebKeys};

const K::Row kClipLibKeys[] = {
    K::Bool("Thumbnails", FIELD(ClipLib.Thumbnails), true),
    K::FileName("RecentClip", FIELD(ClipLib.RecentClip)),
    K::Bool("Preview", FIELD(ClipLib.Preview), true),
    K::Text("AddTextClip_RecentFolder", FIELD(ClipLib.AddTextClip_RecentFolder)),
    K::Text("AddGraphicClip_RecentFolder", FIELD(ClipLib.AddGraphicClip_RecentFolder), "Images"),
    K::Bool("ReplaceAsYouType", FIELD(ClipLib.ReplaceAsYouType), false),
};
// The third member runs once all rows of the section are loaded.
const TOptionsSection kClipLibSection{"ClipLib", kClipLibKeys, ComputeClipLibraryFolder};

// "Count" must stay the last row: its hooks open the sections of the entries, and a row placed
// after it would be read from or written to the last entry's section.
const K::Row kDateTimeKeys[] = {
    K::Int("LastUsedDateTimeCaseFormat", FIELD(LastUsedDateTimeCaseFormat), 0, 0, 4),
    K::Bool("UpdDtTm", FIELD(UpdDtTm), false),
    K::Custom("Count", kDateTimeEntries, 0, 0, 65535),
};
const TOptionsSection kDateTimeSection{"DateTime", kDateTimeKeys};

// "Not placed" lies below the bounds; it must survive every store, and no
// position is written for a window never placed.
const K::Row kOverusedWordsKeys[] = {
    K::Int("x", FIELD(OverusedWords.x), kMinInt, 0, kMaxInt).With(kUnsetMarker).Writing(OverusedWordsPlaced),
    K::Int("y", FIELD(OverusedWords.y), kMinInt, 0, kMaxInt).With(kUnsetMarker).Writing(OverusedWordsPlaced),
    K::Int("MinDistance", FIELD(OverusedWords.MinDistance), 15, 1, 500),
    K::Bool("ReportInflected", FIELD(OverusedWords.ReportInflected), true),
    K::Bool("ReportHomophones", FIELD(OverusedWords.ReportHomophones), true),
    K::Bool("AlphaSort", FIELD(OverusedWords.AlphaSort), false),
    K::Bool("BringUnwantedToTop", FIELD(OverusedWords.BringUnwantedToTop), true),
    K::Bool("GroupInflected", FIELD(OverusedWords.GroupInflected), true),
    K::Bool("ReportNumerals", FIELD(OverusedWords.ReportNumerals), false),
    K::Bool("ReportPhrases", FIELD(OverusedWords.ReportPhrases), true),
    K::Int("SentSize", FIELD(OverusedWords.SentSize), 25, 2, 500),
};
const TOptionsSection kOverusedWordsSection{"OverusedWords", kOverusedWordsKeys};

const K::Row kFontHistoryKeys[] = {
    K::LongText("FontHistory", FIELD(Loose.FontHistory), "Arial||Times New Roman||Verdana"),
};
// Without a section name no section is opened, and the key is handed to the store's long-value
// calls as it stands.
const TOptionsSection kFontHistoryValue{nullptr, kFontHistoryKeys};
const K::Row kFavSymbolsKeys[] = {K::LongText("FavSymbols", FIELD(Loose.FavSymbols))};
const TOptionsSection kFavSymbolsValue{nullptr, kFavSymbolsKeys};
// Each element of ComplexCmdHotKeys has its own key, so a longer array needs a further row here,
// or the new element is neither loaded nor saved.
const K::Row kHotKeyKeys[] = {
    K::Block("HotKeyOverridesEx", FIELD(Loose.HotKeyOverridesEx)),
    K::LongText("ComplexCmdHotKeys0", FIELD(Loose.ComplexCmdHotKeys[0])),
    K::LongText("ComplexCmdHotKeys1", FIELD(Loose.ComplexCmdHotKeys[1])),
    K::LongText("ComplexCmdHotKeys2", FIELD(Loose.ComplexCmdHotKeys[2])),
    K::LongText("ComplexCmdHotKeys3", FIELD(Loose.ComplexCmdHotKeys[3])),
    K::LongText("SymbolHotKeys", FIELD(Loose.SymbolHotKeys)),
};
const TOptionsSection kHotKeyValues{nullptr, kHotKeyKeys};
const K::Row kListGalleryKeys[] = {K::LongText("ListGallery", FIELD(Loose.ListGallery))};
const TOptionsSection kListGalleryValue{nullptr, kListGalleryKeys};

// The automatic colour leads, as PaletteText expects, and 40 colours follow, so the stored form of
// this palette is 320 digits long.
std::vector<uint32_t> DefaultColorPalette() {
    return {kAutomaticColor,
            0x000000, 0x003399, 0x003333, 0x003300, 0x663300, 0x800000, 0x993333, 0x333333,
            0x000080, 0x0066FF, 0x008080, 0x008000, 0x808000, 0xFF0000, 0x996666, 0x808080,
            0x0000FF, 0x0099FF, 0x00CC99, 0x669933, 0xCCCC33, 0xFF6633, 0x800080, 0x999999,
            0xFF00FF, 0x00CCFF, 0x00FFFF, 0x00FF00, 0xFFFF00, 0xFFCC00, 0x663399, 0xC0C0C0,
            0xCC99FF, 0x99CCFF, 0x99FFFF, 0xCCFFCC, 0xFFFFCC, 0xFFCC99, 0xFF99CC, 0xFFFFFF};
}

// Uses the same parsing as the load, so the list has the same order as one read from an unchanged
// store.
std::vector<std::string> DefaultFileExtensions() { return ParseFileExts(kDefaultFileExts); }
