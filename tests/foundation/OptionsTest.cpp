/*
 * Checks how the option record is turned into stored keys and back, through an INI file, the
 * registry and a store that holds nothing. The fixture gives each test its own folders and a fixed
 * locale; most tests then write a small INI text, load it with LoadAll and look at the fields, or
 * save a record with SaveAll and look at the text. ChangedOptions supplies a record away from the
 * defaults for the round trips, the key list and the byte comparison, so a new option has to be
 * added there and in ExpectedKeys. Loading can change the current folder and saving reads it,
 * which is why the fixture restores it.
 */
#include "foundation/base/DateTime.h"
#include "foundation/settings/IniFile.h"
#include "foundation/settings/Options.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/settings/OptionsTable.h"
#include "foundation/settings/SettingsStorage.h"
#include "foundation/system/CommandLine.h"
#include "foundation/system/Files.h"
#include "platform/Environment.h"
#include "platform/Screen.h"
#include "platform/UserRegistry.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Ends in a backslash because section names are appended to it directly; WrittenKeys cuts the same
// prefix off again.
const char* kRoot = "\\Software\\Quillane Word Processor\\";

// Every section in the holder's order of loading.
void LoadAll(TSettingsStorage& s, TOptions& o) {
    s.RootPath = kRoot;
    // The order carries meaning. NewDocsContNum in General can reset SavePict_Index from Internal,
    // and Flags2 in Spellcheck can switch off ZovorOder from Edit, so each of these is loaded
    // after the section it corrects. The other way round, the stored value would overwrite the
    // correction.
    for (const TOptionsSection* section :
         {&kInternalSection, &kTOCSection, &kEnvelopesSection, &kMenusSection, &kMainWindowSection,
          &kFindReplaceSection, &kNewDocSection, &kPreviewSection, &kFontHistoryValue, &kFavSymbolsValue,
          &kGeneralSection, &kDefDocTemplatesSection, &kViewSection, &kEditSection, &kLoadSaveSection,
          &kPrintSection, &kPageNumSection, &kColorSchemeSection, &kSpellcheckSection, &kAutocorrectSection,
          &kSaveAsWebSection, &kClipLibSection, &kDateTimeSection, &kOverusedWordsSection, &kHotKeyValues,
          &kListGalleryValue})
        LoadOptionsSection(s, o, *section);
}

// And in its order of saving.
void SaveAll(TSettingsStorage& s, const TOptions& o) {
    s.RootPath = kRoot;
    // The order of saving is the order of the sections in the file. It differs from loading, for
    // example in DefDocTemplates, which comes before FindReplace here and after General there. A
    // section added to one list has to be added to the other, or the round trips lose it.
    for (const TOptionsSection* section :
         {&kInternalSection, &kTOCSection, &kEnvelopesSection, &kMenusSection, &kMainWindowSection,
          &kDefDocTemplatesSection, &kFindReplaceSection, &kNewDocSection, &kPreviewSection, &kGeneralSection,
          &kViewSection, &kEditSection, &kLoadSaveSection, &kPrintSection, &kPageNumSection, &kFontHistoryValue,
          &kFavSymbolsValue, &kHotKeyValues, &kColorSchemeSection, &kSpellcheckSection, &kAutocorrectSection,
          &kSaveAsWebSection, &kClipLibSection, &kDateTimeSection, &kListGalleryValue, &kOverusedWordsSection})
        SaveOptionsSection(s, o, *section);
}

std::string LoginName() {
    // getpwuid gives null when the user has no account entry, as can happen in a container; the
    // USER variable is used then.
    const passwd* entry = getpwuid(getuid());
    return entry && entry->pw_name ? entry->pw_name : platform::GetEnvironmentVariable("USER");
}

// The ending of the main window's keys: a screen of 1280 by 1024 gives "_1280x1024", so the left
// edge is stored as "x_1280x1024".
std::string Suffix() {
    return "_" + std::to_string(platform::ScreenWidth()) + "x" + std::to_string(platform::ScreenHeight());
}

class OptionsTest : public testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs that run at the same time out of each other's
        // folders. Whatever an earlier process with the same id left behind is removed next.
        m_dir = fs::temp_directory_path() / ("qul-options-" + std::to_string(::getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir / "config");
        setenv("XDG_CONFIG_HOME", (m_dir / "config").c_str(), 1);
        if (const char* old = getenv("XDG_DOCUMENTS_DIR"))
            m_oldDocuments = old;
        setenv("XDG_DOCUMENTS_DIR", (m_dir / "docs").c_str(), 1);
        // The default of Measurements follows the locale, so a fixed tag keeps the expected
        // defaults the same on every machine.
        platform::SetUserLocaleTagOverride("en-US");
        platform::ResetCurrentUserRegistry();
        ResetFolderCaches();
        // Must equal the document folder that the code under test computes from XDG_DOCUMENTS_DIR,
        // closing slash included, because expected paths are built by appending to it.
        m_docFolder = (m_dir / "docs").string() + "/Quillane/";
        // Loading InitDir enters the stored folder and some tests change the folder themselves, so
        // the place to return to is noted first.
        m_oldCurrent = fs::current_path();
    }
    void TearDown() override {
        // Comes before the folders are removed, so that the process does not stay in a current
        // folder that no longer exists.
        fs::current_path(m_oldCurrent);
        // The mode is a global that DocumentsToReload sets to printing; left on, it would keep
        // later saves from writing the documents to reload.
        CommandLineFileMode = kFileModeNone;
        platform::SetUserLocaleTagOverride("");
        platform::ResetCurrentUserRegistry();
        // An empty text means that SetUp found no value, so the variable is removed again instead
        // of being set to nothing.
        if (m_oldDocuments.empty())
            unsetenv("XDG_DOCUMENTS_DIR");
        else
            setenv("XDG_DOCUMENTS_DIR", m_oldDocuments.c_str(), 1);
        ResetFolderCaches();
        fs::remove_all(m_dir);
    }

    std::string IniPath() const { return (m_dir / "options.ini").string(); }

    // A file whose sections are given without the root path.
    std::string WriteIni(const std::vector<std::pair<std::string, std::string>>& sections) {
        std::string text;
        for (const auto& [section, body] : sections)
            text += "[" + std::string(kRoot) + section + "]\r\n" + body + "\r\n";
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the file is complete when a test opens it. Binary mode keeps the line ends as they are
        // given.
        std::ofstream(IniPath(), std::ios::binary) << text;
        return IniPath();
    }

    // Starts from a fresh record, so a field that no stored key touches shows what loading makes
    // of a missing value.
    TOptions LoadFromIni() {
        TIniFile ini(IniPath(), false);
        TOptions o;
        LoadAll(ini, o);
        return o;
    }

    // The saved text takes the place of the old file rather than being merged into it.
    // DocumentsToReload depends on this: a key written by its earlier save must be gone after a
    // later save that leaves it out.
    void SaveToIni(const TOptions& o) {
        TIniFile ini(IniPath(), true);
        SaveAll(ini, o);
        // Save reports failure by its result. A failing ASSERT returns from this helper only, so
        // the calling test goes on and reads whatever file is there.
        ASSERT_TRUE(ini.Save());
    }

    std::string ReadIniText() const {
        std::ifstream in(IniPath(), std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // Every field away from its default, with values that loading keeps.
    TOptions ChangedOptions() {
        TOptions o;
        TInternalOptions& i = o.Internal;
        i.RunCount = 41;
        i.LastRunVer = 5;
        i.StyleListViewKind = 1;
        i.StyleManViewKind = 0;
        i.SectMan_PropCategories = 7;
        i.AdviseAtStartUp = false;
        i.SavePict_Index = 12;
        i.SavePict_Digits = 5;
        i.SavePict_Template = "Pic%s.%s";
        i.InsHLink_RelPaths = false;
        i.BkmkSort = 0;
        i.LastFntScaleFactor = 150;
        i.PasteSpec_Fmt = 49400;
        i.ApplyTemplatePreview = false;
        i.LastUsedDocTemplate = "Letter.rtf";
        i.ImportStyles_LastUsedFile = "/tmp/styles.rtf";
        i.HiliteCol = 255;
        i.FontCol = 65280;
        i.LastChkForUpd = 737000;
        i.ChkForUpdts = false;
        i.OpenDlgPreview = 3;
        i.TemplateDlgPreview = 0;
        // Two numbers packed into one, 80 in the low 16 bits and 90 in the high ones. Both are
        // below the limit of 95 that loading applies to each half.
        i.OpenDlgSize = 80 + 90 * 65536;
        i.LastFavSubfolder = "Work";
        // Stored by name, not by number: 2 is written as "DOCX". DefDocFmt further down is 6,
        // written as "TXT".
        i.SaveSelAs_DefDocFmt = 2;
        i.DefBulList = 3;
        i.DefNumList = 4;
        i.DefOutlList = 5;
        i.LstGal_Modified = true;
        i.ApplyListDestination = 1;
        i.LastBulPic = "/pics/bullet.png";
        i.FmtPal_ShowDesc = true;
        i.StlPal_ShowDesc = false;
        // The other of the two kinds that loading can give; a missing value gives 1. It is stored
        // one lower, as 1.
        i.NoteKind = 2;
        i.Ftn_CustomMarkFont = "Symbol";
        i.Ftn_CustMarkSymb = 0x2020;
        i.Ftn_CustomMarkLang = 1033;
        // Sixty bytes are more than the 51 that a load pads to, so the comparison also shows that
        // longer data is not cut.
        i.OptMsgs.assign(60, 0);
        // The product is cut to a byte, which gives a varied pattern: byte 6 is 222, and byte 7 is
        // 259 - 256 = 3.
        for (size_t n = 0; n < i.OptMsgs.size(); ++n)
            i.OptMsgs[n] = static_cast<uint8_t>(n * 37);
        i.FloatTlbrPos1 = 100 + 65536 * 50;
        i.SideBySide_SyncScroll = false;
        i.SideBySide_Orientation = false;
        i.SideBySide_Zoom = 250;
        i.SideBySide_ZoomKind = 0;
        i.NavObjType = 11;
        i.TOC = {false, false, -1, 9, false, "Contents", "toc.rtf"};
        TEnvelopeOptions& e = i.Envelopes;
        e.LastAddrBook = "/books/a.csv";
        e.LastAddr = "Jane";
        // Line breaks must be "\r\n" pairs; they are stored as "||" on one line and turned back at
        // load.
        e.CSVNames = "Name\r\nStreet\r\nTown";
        e.CSVTemplate = "t";
        e.OmitRetAddr = true;
        e.RetAddr = "Home";
        e.Width = 10000;
        e.Height = 6000;
        e.DA_Left = 3000;
        e.DA_Top = 4500;
        e.RA_Left = 500;
        e.RA_Top = 1500;
        e.FeedMethod = 2;
        e.FeedFace = true;
        // 150 times the 9 characters of "Arial 12 " makes 1350.
        for (int n = 0; n < 150; ++n)
            e.AddrFont += "Arial 12 "; // longer than one chunk, with blanks at the cuts
        // No key is written for this folder. Loading derives it from the document folder, so the
        // record has to hold the same path for the comparison to match. ClipLibraryFolder below
        // follows the same rule.
        e.AddressBooksFolder = m_docFolder + "Address Books"; // computed
        i.InsertSymbol = {"Wingdings", 0x41, true};
        i.ShowHotKeys = false;
        i.MainMenu = {1, 2, 3, 0xFF};

        o.Maximize = false;
        o.ViewMode = 1;
        o.NewDoc_Index = 7;

        TGeneralOptions& g = o.General;
        g.NewDocAtStartUp = false;
        g.AlwaysShowTemplWnd = true;
        // NewDocsContNum stays on: off resets both numbers (tested apart).
        g.FullPaths = true;
        g.DocsToKeep = 20;
        g.Measurements = 3;
        g.FavFonts = true;
        // In ascending order without duplicates, as loading sorts and merges the sizes.
        g.FontSizes = {20, 24, 1000};
        g.UpdFlds = false;
        g.UsrName = "Jane Roe";
        g.DefDocTemplates = {6, "a.rtf", "b.rtf", "c.rtf", "d.rtf", "e.rtf"};

        o.PicPlchld = true;
        o.SpecSymbTypesEx = 15;
        o.FldShading = 0;
        o.DocBar = false;
        o.DocBarAlign = 4;
        o.DocBarWidth = 200;
        o.FlatDocBar = false;
        o.DocBarFileExts = true;
        o.DocBarRows = 3;
        o.SBarPanels = 0x0123;
        o.ControlBoard = true;
        o.ControlBoardWidth = 300;
        o.ControlBoardTab = 5;
        o.DocMap_Lvls = 4;
        o.DocMap_FntSize = 4;
        o.LstMan_ShowLists = 1;
        o.FS_GUI = 200;
        o.RezudiDude = true;
        o.Draft_WrapToWnd = true;
        o.HideWhiteSpace = true;
        o.SpecSymbols = true;
        o.MarginBorders = true;

        o.ReplaceSel = false;
        o.DragDrop = false;
        o.GroupUndo = false;
        o.UndoAfterSave = false;
        o.FindWordAtCursor = false;
        o.SelWholeWords = false;
        o.WiseCutPaste = false;
        o.DiscrVerScroll = true;
        o.FmtWithoutSel = false;
        o.TreatURLsAsWords = false;
        o.ClickType = true;
        o.RezudiDudeCollectsPlainText = true;
        o.HLinkULine = 2;
        o.HLinkColor = 255;
        o.TabLstLvl = false;
        o.ClprdHstr = true;
        o.ZovorOder = false;
        o.ZovorOder_AutoDisabled = true;
        o.ZovorOder_DontCollectEncDoc = false;
        o.ZovorOder_SuggAddedLength = 5;
        o.CtrlClkToFollowHLink = false;

        TLoadSaveOptions& ls = o.LoadSave;
        ls.SuperCmpctSave = false;
        ls.GetFileNameFromDoc = false;
        ls.OfferDocProp = true;
        ls.SaveCaretPos = true;
        ls.CreateBackup = false;
        ls.Backup_MaxFiles = 9;
        ls.Backup_SepFolders = false;
        ls.Backup_MinDiff = 16;
        ls.Backup_MaxAmount = 1000;
        // ReloadDocs stays on: off drops the documents to reload (tested apart).
        ls.AutoSave = 10;
        ls.UseDocFolder = false;
        // The closing slash belongs to the loaded form; without it the loaded text would be one
        // character longer than the saved one.
        ls.DocFolder = (m_dir / "mydocs").string() + "/";
        fs::create_directories(ls.DocFolder); // a folder that is gone reads as the default
        ls.ReuseEncPass = 2;
        ls.OpenHLinksInPlace = true;
        ls.DnldImgsFromWeb = true;
        ls.EbookSaveMarg = true;
        ls.EbookMargUnit = 0;
        ls.EbookMargL = "1";
        ls.EbookMargR = "2";
        ls.EbookMargT = "3";
        ls.EbookMargB = "4";
        ls.EbookFntSave = 2;
        ls.EbookFntEmbedEx = "Arial";
        ls.EbookForceManualLists = true;
        ls.EbookNoteContNum = false;
        ls.Ebook300KB = false;
        ls.Ebook_LastSavedDoc = "/x/book.epub";
        ls.BatConv_InclSubFldrs = true;
        ls.BatConv_DestFmt = "DOCX";

        // A booklet size that is not a multiple of 4 is rounded down at load, so 16 stays 16.
        o.Print = {false, true, "duplex", 16, false};
        // 0x00A1 is 0x80 + 0x20 + 0x01. With 0x80 set, loading leaves ZovorOder and its
        // AutoDisabled flag as they were stored.
        o.Flags2 = 0x00A1; // keeps 0x20 and 0x80, so loading changes nothing
        o.PageNumPos = 0;
        o.PageNumAlign = 4;
        o.FirstPage = false;
        o.Colors = "00FF000000FFFFFF";
        o.SmrtClrs = false;
        // The first entry is the fixed one that every loaded palette starts with; the two after it
        // are the colours that are stored.
        o.ColPal = {0xFF000000, 0x123456, 0xABCDEF};
        o.MoreCols = 0x00FF00;
        // Gives each entry its own value, with n repeated in three bytes: entry 2 is 0x020202.
        // Swapped or shifted entries would show.
        for (size_t n = 0; n < o.ColDlg_CustCols.size(); ++n)
            o.ColDlg_CustCols[n] = static_cast<uint32_t>(n * 0x010101);
        o.AsYouType = false;
        o.IniCaps = false;
        o.CapSent = false;
        o.CapsLock = false;
        o.RmvSpcs = false;
        o.ReplTxt = false;
        o.SuperscriptOrdinals = false;
        o.ScriptFract = false;
        o.FmtURL = false;
        // Sorted without regard to case, as loading leaves them. By character code "Def" would
        // come before "abc", and the loaded list would not match.
        o.FileExts = {"abc", "Def", "xyz"};
        o.AutoLists = false;
        o.SplChkrAdds = true;
        o.SaveAsWeb = {"k1, k2", "Ann", false, 0x00FFFF, "/img/bg.png"};
        o.ClipLib = {false, "/clips/a.rtf", false, "Texts", "Pics", true, m_docFolder + "Clip Library"};
        o.LastUsedDateTimeCaseFormat = 3;
        o.UpdDtTm = true;
        // The last member marks a format set by the user; entries without it are not saved. The
        // second entry uses -1 for formats that are not set, which must come back as -1 and not as
        // 0.
        o.DateTimeFormats = {{1033, 2, 3, 4, "a\r\nb", true}, {1036, -1, -1, 0, "", true}};
        o.OverusedWords = {100, 200, 30, false, false, true, false, false, true, false, 40};

        TLooseSettings& l = o.Loose;
        l.OpenDocDlgFilter = 3;
        l.OpenPictDlgFilter = 12;
        l.SavePictDlgFilter = 8;
        l.OpenDlg_ViewMode = 28718;
        l.MainWndState = 0;
        l.MainWndX = 10;
        l.MainWndY = 20;
        l.MainWndCX = 800;
        l.MainWndCY = 600;
        l.FindReplaceX = 5;
        l.FindReplaceY = 6;
        l.FindReplaceSize = 1;
        l.FindTextFlags = 0x15;
        // Letters outside ASCII show that the 16-bit texts keep their full code units.
        l.FindHistory = {u"\u00e9t\u00e9", u"b"};
        l.ReplaceHistory = {u"c"};
        l.PreviewZoomFactor = 150;
        l.PreviewZoomKind = 1;
        l.PreviewViewFlags = {false, false, 1, false, 5};
        // The document windows' mouse mode is written but never read back.
        l.ViewFlags = {false, false, 0, false, 0};
        l.BackupFolder = (m_dir / "bak").string();
        l.DocsToReload = ";/a.rtf;/b.rtf";
        l.ReloadDoc_ToActivate = "/a.rtf";
        l.FontHistory = "Courier||Arial";
        l.FavSymbols = "Symbol\t65||Wingdings\t66";
        // Hot keys, font history, favourite symbols and the list gallery are blocks or long texts,
        // each stored in a section of its own under a "Count" and numbered pieces.
        l.HotKeyOverridesEx = {9, 8, 7};
        l.ComplexCmdHotKeys = {"a", "b", "c", "d"};
        l.SymbolHotKeys = "s";
        l.ListGallery = "{\\rtf1 \\par list}";
        return o;
    }

    // What a load gives back after a save of ChangedOptions.
    static TOptions AfterRoundTrip(TOptions o) {
        // Saving counts the run, so the 41 of ChangedOptions is loaded as 42, and the stored
        // version is the current one whatever the record held. The parameter is a copy, so the
        // caller's record keeps its values.
        o.Internal.RunCount += 1;
        o.Internal.LastRunVer = kCurrentRunVersion;
        return o;
    }

    // Compares the parts before the whole. The last line alone would catch any difference, but the
    // lines above it name the group where it lies.
    static void ExpectSameOptions(const TOptions& a, const TOptions& b) {
        EXPECT_EQ(a.Internal.TOC, b.Internal.TOC);
        EXPECT_EQ(a.Internal.Envelopes, b.Internal.Envelopes);
        EXPECT_EQ(a.Internal.InsertSymbol, b.Internal.InsertSymbol);
        EXPECT_EQ(a.Internal, b.Internal);
        EXPECT_EQ(a.General.DefDocTemplates, b.General.DefDocTemplates);
        EXPECT_EQ(a.General, b.General);
        EXPECT_EQ(a.LoadSave, b.LoadSave);
        EXPECT_EQ(a.Print, b.Print);
        EXPECT_EQ(a.SaveAsWeb, b.SaveAsWeb);
        EXPECT_EQ(a.ClipLib, b.ClipLib);
        EXPECT_EQ(a.DateTimeFormats, b.DateTimeFormats);
        EXPECT_EQ(a.OverusedWords, b.OverusedWords);
        EXPECT_EQ(a.Loose, b.Loose);
        EXPECT_EQ(a, b); // the flat "View", "Edit", colour and AutoCorrect fields
    }

    fs::path m_dir;
    std::string m_docFolder;
    std::string m_oldDocuments;
    fs::path m_oldCurrent;
};

// The keys the record writes, section by section (long values and blocks are
// sections of their own holding "Count").
std::set<std::pair<std::string, std::string>> ExpectedKeys() {
    const std::string s = Suffix();
    // Not every key has a field behind it: InitDir is written from the current folder. The other
    // way round, the computed folders have a field but no key, so they are not listed.
    const std::vector<std::pair<std::string, std::vector<std::string>>> table = {
        {"Internal",
         {"RunCount", "LastRunVer", "StyleListViewKind", "StyleManViewKind", "SectMan_PropCategories",
          "OpenDocDlgFilter", "OpenPictDlgFilter", "SavePictDlgFilter", "InitDir", "AdviseAtStartUp",
          "SavePict_Index", "SavePict_Digits", "SavePict_Template", "InsSymbol_Font", "InsSymbol_Symbol",
          "InsSymbol_Hex", "InsHLink_RelPaths", "BkmkSort", "LastFntScaleFactor", "PasteSpec_Fmt",
          "ApplyTemplatePreview", "LastUsedDocTemplate", "ImportStyles_LastUsedFile", "HiliteCol",
          "FontCol", "LastChkForUpd", "ChkForUpdts", "OpenDlgPreview", "TemplateDlgPreview",
          "OpenDlgSize", "LastFavSubfolder", "SaveSelAs_DefDocFmt", "DefBulList", "DefNumList",
          "DefOutlList", "LstGal_Modified", "ApplyListDestination", "LastBulPic", "FmtPal_ShowDesc",
          "StlPal_ShowDesc", "NoteKind", "Ftn_CustomMarkFont", "Ftn_CustMarkSymb", "Ftn_CustomMarkLang",
          "OptMsgs", "FloatTlbrPos1", "SideBySide_SyncScroll", "SideBySide_Orientation",
          "SideBySide_Zoom", "SideBySide_ZoomKind", "NavObjType", "OpenDlg_ViewMode"}},
        {"Internal\\TOC", {"PageNum", "RightAlign", "TabLeader", "Levels", "ShowTitle", "Title", "Template"}},
        {"Internal\\Envelopes",
         {"LastAddrBook", "LastAddr", "CSVNames", "CSVTemplate", "OmitRetAddr", "RetAddr", "Width",
          "Height", "DA_Left", "DA_Top", "RA_Left", "RA_Top", "FeedMethod", "FeedFace"}},
        {"Internal\\Envelopes\\AddrFont", {"Count"}},
        {"Internal\\Menus", {"ShowHotKeys"}},
        {"Internal\\Menus\\MainMenu", {"Count"}},
        {"Internal\\MainWnd", {"State", "x" + s, "y" + s, "cx" + s, "cy" + s}},
        {"Internal\\FindReplace",
         {"x", "y", "Size", "FindTextFlags", "StringsToFindW", "Find_A", "Find_B", "StringsToReplaceW",
          "Replace_A"}},
        {"NewDocParams", {"Maximize", "ViewMode"}},
        {"Preview", {"ZoomFactor", "ZoomKind", "Ruler", "VerRuler", "ScrollBars", "StatusBar", "MouseMode"}},
        {"General",
         {"NewDocAtStartUp", "AlwaysShowTemplWnd", "NewDocsContNum", "NewDoc_Index", "FullPaths",
          "DocsToKeep", "Measurements", "FavFonts", "FontSizes", "UpdFlds", "UsrName"}},
        {"DefDocTemplates",
         {"DefDocFmt", "Template_RTF", "Template_DOC", "Template_DOCX", "Template_COD", "Template_TXT"}},
        {"View",
         {"PicPlchld", "SpecSymbTypesEx", "FldShading", "DocBar", "DocBarAlign", "DocBarWidth",
          "FlatDocBar", "DocBarFileExts", "DocBarRows", "SBarPanels", "ControlBoard", "ControlBoardWidth",
          "ControlBoardTab", "DocMap_Lvls", "DocMap_FntSize", "LstMan_ShowLists", "FS_GUI", "RezudiDude",
          "Draft_WrapToWnd", "HideWhiteSpace", "SpecSymbols", "MarginBorders", "Ruler", "VerRuler",
          "ScrollBars", "StatusBar", "MouseMode"}},
        {"Edit",
         {"ReplaceSel", "Drag&Drop", "GroupUndo", "UndoAfterSave", "FindWordAtCursor", "SelWholeWords",
          "WiseCut&Paste", "DiscrVerScroll", "FmtWithoutSel", "TreatURLsAsWords", "Click&Type",
          "RezudiDudeCollectsPlainText", "HLinkULine", "HLinkColor", "TabLstLvl", "ClprdHstr",
          "ZovorOder", "ZovorOder_AutoDisabled", "ZovorOder_DontCollectEncDoc",
          "ZovorOder_SuggAddedLength", "CtrlClkToFollowHLink"}},
        {"LoadSave",
         {"SuperCmpctSave", "GetFileNameFromDoc", "OfferDocProp", "SaveCaretPos", "CreateBackup",
          "BackupFolder", "Backup_MaxFiles", "Backup_SepFolders", "Backup_MinDiff", "Backup_MaxAmount",
          "ReloadDocs", "DocsToReload", "ReloadDoc_ToActivate", "AutoSave", "UseDocFolder", "DocFolder",
          "ReuseEncPass", "OpenHLinksInPlace", "DnldImgsFromWeb", "EbookSaveMarg", "EbookMargUnit",
          "EbookMargL", "EbookMargR", "EbookMargT", "EbookMargB", "EbookFntSave", "EbookFntEmbedEx",
          "EbookForceManualLists", "EbookNoteContNum", "Ebook300KB", "Ebook_LastSavedDoc",
          "BatConv_InclSubFldrs", "BatConv_DestFmt"}},
        {"Print", {"Collate", "TwoSided", "PrnDuplexInfoEx", "BookletSize", "CutGrid"}},
        {"PageNum", {"PageNumPos", "PageNumAlign", "1stPage"}},
        {"ColorScheme", {"Colors", "SmrtClrs", "ColPal", "MoreCols", "ColDlg_CustCols"}},
        {"Spellcheck", {"Flags2"}},
        {"Autocorrect",
         {"AsYouType", "IniCaps", "CapSent", "CapsLock", "RmvSpcs", "ReplTxt", "SuperscriptOrdinals",
          "ScriptFract", "FmtURL", "FileExts", "AutoLists", "SplChkrAdds"}},
        {"SaveAsWeb", {"KWrds", "Author", "SepFldr", "BkClr", "BkImg"}},
        {"ClipLib",
         {"Thumbnails", "RecentClip", "Preview", "AddTextClip_RecentFolder", "AddGraphicClip_RecentFolder",
          "ReplaceAsYouType"}},
        {"DateTime", {"LastUsedDateTimeCaseFormat", "UpdDtTm", "Count"}},
        {"DateTime\\0", {"Lang", "DefDateFmt", "DefTimeFmt", "LastDateFmt", "Overrides"}},
        {"DateTime\\1", {"Lang", "DefDateFmt", "DefTimeFmt", "LastDateFmt", "Overrides"}},
        {"OverusedWords",
         {"x", "y", "MinDistance", "ReportInflected", "ReportHomophones", "AlphaSort", "BringUnwantedToTop",
          "GroupInflected", "ReportNumerals", "ReportPhrases", "SentSize"}},
        {"FontHistory", {"Count"}},
        {"FavSymbols", {"Count"}},
        {"HotKeyOverridesEx", {"Count"}},
        {"ComplexCmdHotKeys0", {"Count"}},
        {"ComplexCmdHotKeys1", {"Count"}},
        {"ComplexCmdHotKeys2", {"Count"}},
        {"ComplexCmdHotKeys3", {"Count"}},
        {"SymbolHotKeys", {"Count"}},
        {"ListGallery", {"Count"}},
    };
    std::set<std::pair<std::string, std::string>> keys;
    for (const auto& [section, names] : table)
        for (const std::string& name : names)
            keys.insert({section, name});
    return keys;
}

// (section, key) of every value of an INI text, the root path dropped and
// the numbered chunks of long values left out.
std::set<std::pair<std::string, std::string>> WrittenKeys(const std::string& text) {
    std::set<std::pair<std::string, std::string>> keys;
    std::istringstream in(text);
    std::string line, section;
    const std::string root = kRoot;
    while (std::getline(in, line)) {
        // getline stops at "\n" and leaves the "\r" of the pair at the end, where it would hide
        // the closing bracket of a header.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.size() > 2 && line.front() == '[') {
            section = line.substr(1, line.size() - 2);
            // rfind with position 0 only looks at the start of the text, so this asks whether the
            // section begins with the root path. A section elsewhere keeps its full name and then
            // shows up as unexpected.
            if (section.rfind(root, 0) == 0)
                section = section.substr(root.size());
            continue;
        }
        size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        std::string name = line.substr(0, eq);
        // Chunks of long values are named by digits alone, and their number depends on the length
        // of the value; the "Count" beside them is kept and stands for the block.
        if (!std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
            keys.insert({section, name});
    }
    return keys;
}

} // namespace

TEST_F(OptionsTest, EveryFieldRoundTripsThroughIniFile) {
    TOptions changed = ChangedOptions();
    // Guards the test itself: if the changed record equalled the defaults, a save that wrote
    // nothing could pass the comparison.
    ASSERT_NE(changed, TOptions{});
    SaveToIni(changed);
    ExpectSameOptions(LoadFromIni(), AfterRoundTrip(changed));
}

TEST_F(OptionsTest, EveryFieldRoundTripsThroughRegistry) {
    TOptions changed = ChangedOptions();
    {
        // The block ends the life of this registry object before the shared registry is dropped,
        // and Flush has by then brought the values to the file.
        TRegistryEx registry;
        SaveAll(registry, changed);
        ASSERT_TRUE(registry.Flush());
    }
    platform::ResetCurrentUserRegistry(); // read back from the file
    TRegistryEx registry;
    TOptions loaded;
    LoadAll(registry, loaded);
    ExpectSameOptions(loaded, AfterRoundTrip(changed));
}

// Catches a misspelt key: the round trip alone cannot, since the same name
// is used for writing and reading.
TEST_F(OptionsTest, EveryKeyIsWrittenUnderItsName) {
    SaveToIni(ChangedOptions());
    std::set<std::pair<std::string, std::string>> written = WrittenKeys(ReadIniText());
    std::set<std::pair<std::string, std::string>> expected = ExpectedKeys();
    // Checked in both directions: the first loop finds keys that were not written or are misspelt,
    // the second finds keys that the table does not know.
    for (const auto& key : expected)
        EXPECT_TRUE(written.count(key)) << "missing " << key.first << " / " << key.second;
    for (const auto& key : written)
        EXPECT_TRUE(expected.count(key)) << "unexpected " << key.first << " / " << key.second;
}

// Loads from a store without any values and compares the result with defaults worked out here from
// the screen, the date, the login name and the document folder. It covers defaults that depend on
// the machine and so cannot be constants.
TEST_F(OptionsTest, FirstRunGivesEveryDefault) {
    const int32_t w = platform::ScreenWidth(), h = platform::ScreenHeight();
    TDateParts today = DecodeDateTime(Now());
    TOptions expected;
    // Not a true count of days, only a number that grows with the date: 5 March 2020 gives 2020 *
    // 365 + 3 * 31 + 5 = 737398. The expected value has to use the same formula as the load.
    expected.Internal.LastChkForUpd = today.Year * 365 + today.Month * 31 + today.Day;
    expected.Internal.Envelopes.AddressBooksFolder = m_docFolder + "Address Books";
    expected.General.Measurements = 1; // en-US measures in inches
    expected.General.UsrName = LoginName();
    expected.SaveAsWeb.Author = LoginName();
    // On a screen 1280 wide a quarter is 320, so 170 applies; below 680 the quarter is smaller and
    // takes over.
    expected.DocBarWidth = std::min(170, w / 4);
    expected.SBarPanels = w >= 1024 ? 0x1A7F : 0x027F;
    expected.LoadSave.DocFolder = m_docFolder + "Documents/";
    expected.ClipLib.ClipLibraryFolder = m_docFolder + "Clip Library";
    expected.Loose.BackupFolder = m_docFolder + "Backup";
    // The window starts a sixth of the way in and covers four sixths. In whole numbers, 1280 by
    // 1024 gives position 213, 170 and size 853 by 682. Multiplying before dividing matters: 1280
    // / 6 * 4 would give 852.
    expected.Loose.MainWndX = w / 6;
    expected.Loose.MainWndY = h / 6;
    expected.Loose.MainWndCX = w * 4 / 6;
    expected.Loose.MainWndCY = h * 4 / 6;

    // The base class serves as a store in which no key is found, so each read gives back the
    // default it was called with.
    TSettingsStorage nullStore;
    TOptions loaded;
    // A new record already holds these lists, which would hide a load that leaves them alone.
    // Emptied first, they can only be filled by the load.
    loaded.Internal.OptMsgs.clear(); // the load must rebuild it
    loaded.FileExts.clear();
    LoadAll(nullStore, loaded);
    ExpectSameOptions(loaded, expected);

    // The sizes are given as plain numbers because the comparison above takes its expected lists
    // from the record's own defaults, and would not notice if those changed.
    EXPECT_EQ(loaded.FileExts.size(), 62u);
    EXPECT_EQ(loaded.ColPal.size(), 41u);
    EXPECT_EQ(loaded.Internal.OptMsgs.size(), 51u);
    // Safer than the stored program's defaults: no word collection in
    // encrypted documents, no downloads on opening.
    EXPECT_TRUE(loaded.ZovorOder_DontCollectEncDoc);
    EXPECT_FALSE(loaded.LoadSave.DnldImgsFromWeb);
    EXPECT_EQ(loaded.LoadSave.ReuseEncPass, 0);
    // The document folder is made when it is used; the backup folder always.
    EXPECT_TRUE(fs::is_directory(expected.LoadSave.DocFolder));
    EXPECT_TRUE(fs::is_directory(expected.Loose.BackupFolder));
}

TEST_F(OptionsTest, MeasurementsDefaultFollowsLocale) {
    struct Case { const char* Tag; uint8_t Measurements; };
    // 1 stands for inches. The cases show that the region decides and not the language: "en-US"
    // and "en-GB" differ, while "my-MM" goes with "en-US".
    for (const Case& c : std::vector<Case>{{"en-US", 1}, {"fr-FR", 0}, {"en-GB", 0}, {"my-MM", 1}}) {
        SCOPED_TRACE(c.Tag);
        platform::SetUserLocaleTagOverride(c.Tag);
        TSettingsStorage nullStore;
        TOptions o;
        // One section is enough here, and the root path can stay unset because the store has no
        // values to look up.
        LoadOptionsSection(nullStore, o, kGeneralSection);
        EXPECT_EQ(o.General.Measurements, c.Measurements);
    }
}

// Each case stores one line, loads everything and reads one field through Get. Get returns 64 bits
// so that signed and unsigned fields of different widths can share one table without a value
// changing on the way.
TEST_F(OptionsTest, StoredValuesAreClampedToTheirBounds) {
    struct Case {
        const char* Section;
        std::string Line;
        std::function<int64_t(const TOptions&)> Get;
        int64_t Expected;
    };
    // Not every value goes to the nearest bound. SBarPanels keeps the low 16 bits, so 74565 =
    // 0x12345 becomes 0x2345, and FS_GUI keeps the low byte, so 300 becomes 300 - 256 = 44, while
    // -5 becomes 0. BookletSize is also brought down to a multiple of 4: 30 gives 28. For
    // OpenDlgSize, 720895 is 10 * 65536 + 65535, so the low half drops to 95 and the high half
    // stays 10.
    const std::vector<Case> cases = {
        {"Internal", "RunCount=-5", [](const TOptions& o) { return o.Internal.RunCount; }, 0},
        {"Internal", "SavePict_Digits=11", [](const TOptions& o) { return o.Internal.SavePict_Digits; }, 10},
        {"Internal", "OpenDocDlgFilter=0", [](const TOptions& o) { return o.Loose.OpenDocDlgFilter; }, 1},
        {"Internal", "SavePictDlgFilter=20", [](const TOptions& o) { return o.Loose.SavePictDlgFilter; }, 8},
        {"Internal", "InsSymbol_Symbol=5", [](const TOptions& o) { return o.Internal.InsertSymbol.InsSymbol_Symbol; }, 32},
        {"Internal", "NavObjType=300", [](const TOptions& o) { return o.Internal.NavObjType; }, 11},
        {"Internal", "OpenDlg_ViewMode=1", [](const TOptions& o) { return o.Loose.OpenDlg_ViewMode; }, 28713},
        // Each 16-bit half is at most 95, not only the packed whole.
        {"Internal", "OpenDlgSize=720895", [](const TOptions& o) { return o.Internal.OpenDlgSize; }, 95 + 10 * 65536},
        {"Internal", "OpenDlgSize=99999999", [](const TOptions& o) { return o.Internal.OpenDlgSize; }, 95 + 95 * 65536},
        {"Internal", "FloatTlbrPos1=-5", [](const TOptions& o) { return o.Internal.FloatTlbrPos1; }, 0},
        {"Internal\\TOC", "TabLeader=-7", [](const TOptions& o) { return o.Internal.TOC.TabLeader; }, -1},
        {"Internal\\TOC", "Levels=20", [](const TOptions& o) { return o.Internal.TOC.Levels; }, 9},
        {"Internal\\Envelopes", "Width=100", [](const TOptions& o) { return o.Internal.Envelopes.Width; }, 1440},
        {"Internal\\Envelopes", "DA_Top=0", [](const TOptions& o) { return o.Internal.Envelopes.DA_Top; }, 4000},
        {"Internal\\MainWnd", "State=7", [](const TOptions& o) { return o.Loose.MainWndState; }, 2},
        {"Internal\\MainWnd", "State=1", [](const TOptions& o) { return o.Loose.MainWndState; }, 0},
        {"Internal\\MainWnd", "cx" + Suffix() + "=100", [](const TOptions& o) { return o.Loose.MainWndCX; }, 370},
        {"Internal\\FindReplace", "FindTextFlags=999", [](const TOptions& o) { return o.Loose.FindTextFlags; }, 255},
        {"Preview", "ZoomFactor=1", [](const TOptions& o) { return o.Loose.PreviewZoomFactor; }, 10},
        {"Preview", "MouseMode=9", [](const TOptions& o) { return o.Loose.PreviewViewFlags.MouseMode; }, 6},
        {"General", "DocsToKeep=99", [](const TOptions& o) { return o.General.DocsToKeep; }, 30},
        {"General", "NewDoc_Index=500", [](const TOptions& o) { return o.NewDoc_Index; }, 99},
        {"View", "DocBarWidth=10", [](const TOptions& o) { return o.DocBarWidth; }, 60},
        {"View", "SBarPanels=74565", [](const TOptions& o) { return o.SBarPanels; }, 0x2345},
        {"View", "FS_GUI=300", [](const TOptions& o) { return o.FS_GUI; }, 44},
        {"View", "FS_GUI=-5", [](const TOptions& o) { return o.FS_GUI; }, 0},
        {"Edit", "ZovorOder_SuggAddedLength=0", [](const TOptions& o) { return o.ZovorOder_SuggAddedLength; }, 1},
        {"LoadSave", "AutoSave=500", [](const TOptions& o) { return o.LoadSave.AutoSave; }, 120},
        {"LoadSave", "ReuseEncPass=9", [](const TOptions& o) { return o.LoadSave.ReuseEncPass; }, 3},
        {"Print", "BookletSize=30", [](const TOptions& o) { return o.Print.BookletSize; }, 28},
        {"Print", "BookletSize=100", [](const TOptions& o) { return o.Print.BookletSize; }, 64},
        {"Print", "BookletSize=1", [](const TOptions& o) { return o.Print.BookletSize; }, 4},
        {"Print", "BookletSize=64", [](const TOptions& o) { return o.Print.BookletSize; }, 64},
        {"Print", "BookletSize=65", [](const TOptions& o) { return o.Print.BookletSize; }, 64},
        {"ColorScheme", "MoreCols=-1", [](const TOptions& o) { return o.MoreCols; }, 0},
        {"Spellcheck", "Flags2=70000", [](const TOptions& o) { return o.Flags2; }, 0xFFFF},
        {"DateTime\\0", "DefDateFmt=-9", [](const TOptions& o) { return o.DateTimeFormats.at(0).DefDateFmt; }, 0},
        {"OverusedWords", "x=-5", [](const TOptions& o) { return o.OverusedWords.x; }, 0},
        {"OverusedWords", "SentSize=1", [](const TOptions& o) { return o.OverusedWords.SentSize; }, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Section) + " " + c.Line);
        // The count is written in every case because the date formats are only read up to it;
        // without it the list would be empty and at(0) would throw in the DefDateFmt case.
        WriteIni({{c.Section, c.Line}, {"DateTime", "Count=1"}});
        EXPECT_EQ(c.Get(LoadFromIni()), c.Expected);
    }
}

// Defaults below their bounds mean "not set"; the registry clamps every
// value it reads, so without care a round trip through it would place a
// toolbar or choose a date format that the user never chose.
TEST_F(OptionsTest, NotSetMarkersSurviveTheRegistry) {
    TOptions o;
    // Marked as set by the user, since other entries are not saved at all and the test would have
    // nothing to read back.
    o.DateTimeFormats = {{1033, -1, -1, -1, "", true}};
    // Only y stays unset, so its marker is checked next to a real x. With x unset as well, neither
    // key would be written.
    o.OverusedWords.x = 10;
    o.OverusedWords.y = kMinInt;
    // The toolbar position is not assigned here, so the test depends on its default being the
    // marker.
    ASSERT_EQ(o.Internal.FloatTlbrPos1, kMinInt);
    {
        TRegistryEx registry;
        SaveAll(registry, o);
    }
    platform::ResetCurrentUserRegistry();
    TRegistryEx registry;
    TOptions loaded;
    LoadAll(registry, loaded);
    // A plain clamp would have turned the marker into 0, a real position in the corner of the
    // screen.
    EXPECT_EQ(loaded.Internal.FloatTlbrPos1, kMinInt);
    EXPECT_EQ(loaded.DateTimeFormats, o.DateTimeFormats);
    EXPECT_EQ(loaded.OverusedWords.y, kMinInt);
}

TEST_F(OptionsTest, RunCountIsWrittenOneHigherWithTheCurrentVersion) {
    struct Case { int32_t Kept; const char* Written; };
    // The largest value stays as it is, because adding one would overflow a signed 32-bit number;
    // the other counts go up by one.
    for (const Case& c : std::vector<Case>{{0, "RunCount=1\r\n"}, {41, "RunCount=42\r\n"},
                                           {kMaxInt, "RunCount=2147483647\r\n"}}) {
        SCOPED_TRACE(c.Kept);
        TOptions o;
        o.Internal.RunCount = c.Kept;
        o.Internal.LastRunVer = 3;
        SaveToIni(o);
        std::string text = ReadIniText();
        EXPECT_NE(text.find(c.Written), std::string::npos);
        // The record held version 3; the current version is written in its place.
        EXPECT_NE(text.find("LastRunVer=10606004\r\n"), std::string::npos);
    }
}

// The record holds 1 or 2 and the store holds one less, 0 or 1. Saving after loading must
// therefore give back the stored number, and a mistake in one direction only would move it by one
// on each run.
TEST_F(OptionsTest, NoteKindKeepsOneOrTwo) {
    struct Case { const char* Stored; uint8_t Kept; const char* Written; };
    for (const Case& c : std::vector<Case>{{"", 1, "NoteKind=0"}, {"NoteKind=0", 1, "NoteKind=0"},
                                           {"NoteKind=1", 2, "NoteKind=1"}}) {
        SCOPED_TRACE(c.Stored);
        WriteIni({{"Internal", c.Stored}});
        TOptions o = LoadFromIni();
        EXPECT_EQ(o.Internal.NoteKind, c.Kept);
        SaveToIni(o);
        EXPECT_NE(ReadIniText().find(std::string(c.Written) + "\r\n"), std::string::npos);
    }
}

// The text holds two hex digits for each byte. Whatever its length, the loaded buffer has at least
// 51 bytes, so code that looks up an answer by its number finds an entry even with a short or
// missing value.
TEST_F(OptionsTest, OptionalMessageAnswersArePaddedToTheWholeBuffer) {
    struct Case { std::string Stored; size_t Size; std::vector<uint8_t> Head; const char* Why; };
    // 110 digits make 55 bytes, which are kept in full. In "01zz02" decoding ends at the bad pair,
    // so the third byte is 0 and not 2.
    for (const Case& c : std::vector<Case>{
             {"", 51, {0, 0}, "missing"},
             {"01", 51, {1, 0}, "short"},
             {"0a0B", 51, {10, 11}, "either case"},
             {std::string(110, '1'), 55, {0x11, 0x11}, "longer than the padding"},
             {"01zz02", 51, {1, 0, 0}, "bytes after a bad pair are zero, not left over"}}) {
        SCOPED_TRACE(c.Why);
        WriteIni({{"Internal", "OptMsgs=" + c.Stored}});
        TOptions o = LoadFromIni();
        ASSERT_EQ(o.Internal.OptMsgs.size(), c.Size);
        EXPECT_TRUE(std::equal(c.Head.begin(), c.Head.end(), o.Internal.OptMsgs.begin()));
        // 102 digits fill all 51 bytes, so only shorter texts have padding to check. The check
        // starts at byte 3 because the heads above cover at most three bytes.
        if (c.Stored.size() < 102) {
            EXPECT_TRUE(std::all_of(o.Internal.OptMsgs.begin() + 3, o.Internal.OptMsgs.end(),
                                    [](uint8_t b) { return b == 0; }));
        }
    }
    TOptions o;
    // Saving writes the bytes that are there, in small letters and without padding: two bytes give
    // four digits.
    o.Internal.OptMsgs = {0xAB, 0x01};
    SaveToIni(o);
    EXPECT_NE(ReadIniText().find("OptMsgs=ab01\r\n"), std::string::npos);
}

// Names that are not accepted as a default format fall back to 0, the number of "RTF". That holds
// for other format names such as "ODT" as well as for unknown text, and "docx" shows that the case
// of the letters counts.
TEST_F(OptionsTest, DocumentFormatsAreStoredByName) {
    struct Case { const char* Stored; int32_t Format; };
    for (const Case& c : std::vector<Case>{{"RTF", 0}, {"DOC", 1}, {"DOCX", 2}, {"COD", 4}, {"TXT", 6},
                                           {"ODT", 0}, {"WRI", 0}, {"docx", 0}, {"XYZ", 0}, {"", 0}}) {
        SCOPED_TRACE(c.Stored);
        // The same text is tried in both keys that hold a format, so they cannot drift apart in
        // what they accept.
        WriteIni({{"Internal", std::string("SaveSelAs_DefDocFmt=") + c.Stored},
                  {"DefDocTemplates", std::string("DefDocFmt=") + c.Stored}});
        TOptions o = LoadFromIni();
        EXPECT_EQ(o.Internal.SaveSelAs_DefDocFmt, c.Format);
        EXPECT_EQ(o.General.DefDocTemplates.DefDocFmt, c.Format);
    }
    TOptions o;
    o.Internal.SaveSelAs_DefDocFmt = 2;
    SaveToIni(o);
    EXPECT_NE(ReadIniText().find("SaveSelAs_DefDocFmt=DOCX\r\n"), std::string::npos);
}

// Sizes are stored as 32-bit numbers in hex with the lowest byte first and count half points:
// "14000000" is 0x14 = 20, or 10 pt.
TEST_F(OptionsTest, FontSizesAreSortedFilteredAndDefaulted) {
    struct Case { std::string Stored; std::vector<int32_t> Sizes; const char* Why; };
    // "b80b0000" is 0x0BB8 = 3000, which is out of range like the 1 before it. When no size is
    // left, the defaults are used instead of an empty list. "140000" has only three of the four
    // bytes, so it gives no size either.
    for (const Case& c : std::vector<Case>{
             {"14000000", {20}, "a single size 10 pt"},
             {"01000000b80b0000", DefaultFontSizes(), "1 and 3000 are dropped, leaving none"},
             {"30000000140000003000000002000000", {2, 20, 48}, "sorted, duplicates merged"},
             {"", DefaultFontSizes(), "missing"},
             {"140000", DefaultFontSizes(), "a cut size is no size"}}) {
        SCOPED_TRACE(c.Why);
        WriteIni({{"General", "FontSizes=" + c.Stored}});
        EXPECT_EQ(LoadFromIni().General.FontSizes, c.Sizes);
    }
    TOptions o;
    SaveToIni(o);
    // Empty text is read back as the defaults, so an unchanged list is not fixed in the store.
    EXPECT_NE(ReadIniText().find("FontSizes=\r\n"), std::string::npos) << "the defaults are written empty";
}

TEST_F(OptionsTest, NumberingStartsAfreshWithoutContinuedNumbers) {
    // The switch is in General, but one of the two numbers it resets is in Internal. Both stored
    // numbers differ from 1, so the reset shows.
    WriteIni({{"Internal", "SavePict_Index=40"}, {"General", "NewDocsContNum=0\r\nNewDoc_Index=9"}});
    TOptions o = LoadFromIni();
    EXPECT_EQ(o.NewDoc_Index, 1);
    EXPECT_EQ(o.Internal.SavePict_Index, 1);
    // The same numbers with the switch on must come through as stored.
    WriteIni({{"Internal", "SavePict_Index=40"}, {"General", "NewDocsContNum=1\r\nNewDoc_Index=9"}});
    o = LoadFromIni();
    EXPECT_EQ(o.NewDoc_Index, 9);
    EXPECT_EQ(o.Internal.SavePict_Index, 40);
}

TEST_F(OptionsTest, ColourPaletteAndCustomColours) {
    // The fixed first entry has its top byte set, unlike the colours in the stored texts of this
    // test.
    const std::vector<uint32_t> defaults = DefaultColorPalette();
    ASSERT_EQ(defaults.size(), 41u);
    ASSERT_EQ(defaults.front(), 0xFF000000u);
    struct Case { std::string Stored; std::vector<uint32_t> Palette; const char* Why; };
    // Each colour is eight hex digits with the highest first, so "000000FF" is 0xFF; the font
    // sizes are stored the other way round. The fixed first entry is not stored but put in front
    // at load. A length that is not a multiple of 8, such as 12, or a character that is not hex
    // makes the whole text count as missing.
    for (const Case& c : std::vector<Case>{
             {"?", {0xFF000000}, "no colours of its own"},
             {"000000FF0000ff00", {0xFF000000, 0xFF, 0xFF00}, "two colours, either case"},
             {"000000FF0000", defaults, "12 digits"},
             {"", defaults, "missing"},
             {"0000zzFF", defaults, "not hex"}}) {
        SCOPED_TRACE(c.Why);
        WriteIni({{"ColorScheme", "ColPal=" + c.Stored}});
        EXPECT_EQ(LoadFromIni().ColPal, c.Palette);
    }

    // One colour is fewer than the list needs. Nothing is taken from a text that is too short, not
    // even the colour it has, and all entries become 0xFFFFFFFF.
    WriteIni({{"ColorScheme", "ColDlg_CustCols=00112233"}});
    TOptions o = LoadFromIni();
    EXPECT_TRUE(std::all_of(o.ColDlg_CustCols.begin(), o.ColDlg_CustCols.end(),
                            [](uint32_t v) { return v == 0xFFFFFFFF; }));

    // A palette with the fixed entry alone is written as "?", because empty text already means the
    // default palette.
    o.ColPal = {0xFF000000};
    SaveToIni(o);
    EXPECT_NE(ReadIniText().find("ColPal=?\r\n"), std::string::npos);
}

// Bit 0x80 of Flags2 decides. When it is clear, ZovorOder goes off, and ZovorOder_AutoDisabled
// notes this only if it had been on; a user who had switched it off gets no such mark. Loading
// always adds 0x20, so 0 becomes 0x20 and 128 becomes 0xA0.
TEST_F(OptionsTest, ZovorOderIsSwitchedOffWhenItsSpellcheckBitIsClear) {
    struct Case { const char* Flags2; const char* ZovorOder; uint16_t Kept; bool On, AutoDisabled; };
    for (const Case& c : std::vector<Case>{{"Flags2=0", "ZovorOder=1", 0x20, false, true},
                                           {"Flags2=0", "ZovorOder=0", 0x20, false, false},
                                           {"Flags2=128", "ZovorOder=1", 0xA0, true, false}}) {
        SCOPED_TRACE(std::string(c.Flags2) + " " + c.ZovorOder);
        WriteIni({{"Edit", c.ZovorOder}, {"Spellcheck", c.Flags2}});
        TOptions o = LoadFromIni();
        EXPECT_EQ(o.Flags2, c.Kept);
        EXPECT_EQ(o.ZovorOder, c.On);
        EXPECT_EQ(o.ZovorOder_AutoDisabled, c.AutoDisabled);
    }
}

TEST_F(OptionsTest, FoldersFallBackAndDefaultsAreWrittenEmpty) {
    // This folder is never created, so the stored name is dropped in favour of the default.
    WriteIni({{"LoadSave", "DocFolder=" + (m_dir / "gone").string()}});
    TOptions o = LoadFromIni();
    EXPECT_EQ(o.LoadSave.DocFolder, m_docFolder + "Documents/");

    fs::create_directories(m_dir / "kept");
    WriteIni({{"LoadSave", "DocFolder=" + (m_dir / "kept").string()}});
    EXPECT_EQ(LoadFromIni().LoadSave.DocFolder, (m_dir / "kept").string() + "/") << "gains its slash";

    // The comparison with the default ignores case, so this still counts as the default folder.
    // The record also holds the default DocFolder from the first load.
    o.Loose.BackupFolder = m_docFolder + "BACKUP"; // the default, letter case aside
    SaveToIni(o);
    std::string text = ReadIniText();
    // An empty value is read back as the default, so the store does not tie the user to the
    // present path of the document folder.
    EXPECT_NE(text.find("DocFolder=\r\n"), std::string::npos);
    EXPECT_NE(text.find("BackupFolder=\r\n"), std::string::npos);
}

TEST_F(OptionsTest, DocumentsToReload) {
    // The list and the document to activate are stored but the switch is off, so loading has to
    // drop both.
    WriteIni({{"LoadSave", "ReloadDocs=0\r\nDocsToReload=;/a.rtf\r\nReloadDoc_ToActivate=/a.rtf"}});
    TOptions o = LoadFromIni();
    EXPECT_EQ(o.Loose.DocsToReload, "");
    EXPECT_EQ(o.Loose.ReloadDoc_ToActivate, "");

    // ChangedOptions holds two documents to reload, so the empty value below comes from the switch
    // and not from an empty list.
    o = ChangedOptions();
    o.LoadSave.ReloadDocs = false;
    SaveToIni(o);
    EXPECT_NE(ReadIniText().find("DocsToReload=\r\n"), std::string::npos) << "empty when reloading is off";

    o.LoadSave.ReloadDocs = true;
    // Printing also changes what is saved: the two keys are left out altogether instead of being
    // written empty, so they do not replace the list of the user's last editing session. TearDown
    // resets the mode.
    CommandLineFileMode = kFileModePrint;
    SaveToIni(o);
    EXPECT_EQ(ReadIniText().find("DocsToReload"), std::string::npos) << "a printing run leaves them alone";
    EXPECT_EQ(ReadIniText().find("ReloadDoc_ToActivate"), std::string::npos);
}

TEST_F(OptionsTest, FindAndReplaceHistories) {
    // The texts are 16-bit units in hex with the low byte first: "6100" is "a" and "E9006200" is
    // an e with an acute accent followed by "b". The replace count claims 40 entries while only
    // one is present, which tests the limit.
    WriteIni({{"Internal\\FindReplace", "StringsToFindW=2\r\nFind_A=6100\r\nFind_B=E9006200\r\n"
                                        "StringsToReplaceW=40\r\nReplace_A=7A00"}});
    TOptions o = LoadFromIni();
    EXPECT_EQ(o.Loose.FindHistory, (std::vector<std::u16string>{u"a", u"\u00e9b"}));
    ASSERT_EQ(o.Loose.ReplaceHistory.size(), 30u) << "at most 30 texts";
    EXPECT_EQ(o.Loose.ReplaceHistory.front(), u"z");

    // Letters past "^" would reach "a", which names "A" again in a store
    // that ignores case.
    o.Loose.FindHistory.assign(40, u"x");
    // Marks the front of the list, so the load at the end shows that the newest entries survive
    // the cut from 40 to 30.
    o.Loose.FindHistory[0] = u"first";
    SaveToIni(o);
    std::string text = ReadIniText();
    // The names run from "A", code 65, to "^", code 94, which makes 30. The 33rd would be "a",
    // code 97.
    EXPECT_NE(text.find("StringsToFindW=30\r\n"), std::string::npos);
    EXPECT_EQ(text.find("Find_a="), std::string::npos);
    EXPECT_EQ(LoadFromIni().Loose.FindHistory.front(), u"first");
}

TEST_F(OptionsTest, MainWindowKeysNameTheScreenSize) {
    TOptions o;
    o.Loose.MainWndX = 33;
    SaveToIni(o);
    EXPECT_NE(ReadIniText().find("x" + Suffix() + "=33\r\n"), std::string::npos);
    // A key for another screen size is not read, so a window placed on a large screen does not
    // turn up at that place on a small one; the default of a sixth of the width applies.
    WriteIni({{"Internal\\MainWnd", "x_1x1=77"}});
    EXPECT_EQ(LoadFromIni().Loose.MainWndX, platform::ScreenWidth() / 6) << "another screen's bounds";
}

TEST_F(OptionsTest, OnlyUserSetDateFormatsAreSavedNumberedFromZero) {
    TOptions o;
    // The first entry was not set by the user. It is passed over and takes no number, so the
    // second is stored as 0 and the count is 1; a gap would make a load that counts from 0 miss
    // it.
    o.DateTimeFormats = {{1031, 1, 1, 1, "", false}, {1033, 2, 2, 2, "x||y", true}};
    SaveToIni(o);
    std::string text = ReadIniText();
    // The header and its values are searched as one text because "Count=1" alone could belong to
    // another section.
    EXPECT_NE(text.find("[\\Software\\Quillane Word Processor\\DateTime]\r\nLastUsedDateTimeCaseFormat=0\r\n"
                        "UpdDtTm=0\r\nCount=1\r\n"),
              std::string::npos);
    EXPECT_NE(text.find("Lang=1033"), std::string::npos);
    EXPECT_EQ(text.find("Lang=1031"), std::string::npos);
    EXPECT_EQ(text.find("DateTime\\1]"), std::string::npos);
}

TEST_F(OptionsTest, UnplacedOverusedWordsWindowWritesNoPosition) {
    TOptions o;
    // A new record has the marker kMinInt in place of a position. Both keys are left out, so a
    // later load finds nothing and gives the marker back.
    SaveToIni(o);
    std::set<std::pair<std::string, std::string>> keys = WrittenKeys(ReadIniText());
    EXPECT_FALSE(keys.count({"OverusedWords", "x"}));
    EXPECT_FALSE(keys.count({"OverusedWords", "y"}));
    EXPECT_EQ(LoadFromIni().OverusedWords.x, kMinInt);
}

TEST_F(OptionsTest, MultiLineTextsKeepTheirBreaksAsBars) {
    TOptions o;
    o.Internal.Envelopes.CSVNames = "Name\r\nTown";
    // Saved in the order given; only the load sorts the list.
    o.FileExts = {"zip", "Abc", "doc"};
    SaveToIni(o);
    std::string text = ReadIniText();
    EXPECT_NE(text.find("CSVNames=Name||Town\r\n"), std::string::npos);
    EXPECT_NE(text.find("FileExts=zip||Abc||doc\r\n"), std::string::npos);
    EXPECT_EQ(LoadFromIni().FileExts, (std::vector<std::string>{"Abc", "doc", "zip"})) << "sorted at load";
}

// A name inside the document folder is stored with "%" in place of that folder, so it still fits
// when the folder moves. Names elsewhere are stored whole.
TEST_F(OptionsTest, FileNameKeysAreKeptInTheirStoredForm) {
    TOptions o;
    o.Internal.LastBulPic = m_docFolder + "Bullets/dot.png";
    o.SaveAsWeb.BkImg = "/elsewhere/bg.png";
    fs::create_directories(m_docFolder + "Documents");
    // InitDir is taken from the current folder at the time of saving and not from the record, so
    // the test has to be in a folder whose name can be shortened.
    fs::current_path(m_docFolder + "Documents");
    SaveToIni(o);
    std::string text = ReadIniText();
    EXPECT_NE(text.find("LastBulPic=%Bullets/dot.png\r\n"), std::string::npos);
    EXPECT_NE(text.find("BkImg=/elsewhere/bg.png\r\n"), std::string::npos);
    EXPECT_NE(text.find("InitDir=%Documents/\r\n"), std::string::npos);
    // Loading puts the document folder back in place of the "%".
    EXPECT_EQ(LoadFromIni().Internal.LastBulPic, o.Internal.LastBulPic);
}

// The files a save writes, byte for byte, for the defaults and for every
// field changed, through both stores: the keys, their values and the order in
// which they are written are what other installations and older files read.
// The screen size in the main window's keys is replaced by "@SCREEN@".
// QUL_WRITE_GOLDEN=1 rewrites the files from the current code.
TEST_F(OptionsTest, StartFolderIsTheCurrentFolder) {
    // Reading the start folder enters it; a folder that is gone leaves the
    // current folder as it is.
    fs::create_directories(m_dir / "start");
    WriteIni({{"Internal", "InitDir=" + (m_dir / "start").string() + "/\r\n"}});
    LoadFromIni();
    EXPECT_EQ(fs::current_path(), m_dir / "start");
    WriteIni({{"Internal", "InitDir=" + (m_dir / "gone").string() + "/\r\n"}});
    // The load before this one moved to "start"; a folder that does not exist must leave the
    // process there and not send it back to where the test began.
    LoadFromIni();
    EXPECT_EQ(fs::current_path(), m_dir / "start");

    // Saving writes wherever the user has gone since.
    fs::create_directories(m_dir / "later");
    fs::current_path(m_dir / "later");
    SaveToIni(TOptions{});
    EXPECT_NE(ReadIniText().find("InitDir=" + (m_dir / "later").string() + "/\r\n"), std::string::npos);
}

TEST_F(OptionsTest, SavedFilesMatchTheirGoldenBytes) {
    TOptions changed = ChangedOptions();
    // The start folder is written from the current folder.
    fs::current_path("/usr");
    // Fixed folders, so that the bytes do not depend on the test's temporary folder.
    changed.LoadSave.DocFolder = "/golden/mydocs/";
    // These names are only written and never loaded here, so the folders need not exist.
    changed.Loose.BackupFolder = "/golden/bak";
    struct Case { const char* File; TOptions Options; bool Ini; };
    // Two records through two stores. The registry is compared by the file that lies behind it.
    for (const Case& c : std::vector<Case>{{"defaults.ini", TOptions{}, true},
                                           {"changed.ini", changed, true},
                                           {"defaults.reg", TOptions{}, false},
                                           {"changed.reg", changed, false}}) {
        SCOPED_TRACE(c.File);
        ResetOptionsHolder();
        platform::ResetCurrentUserRegistry();
        // Without this the second registry case would be written over the values of the first, and
        // keys left from the defaults could stay in the file.
        fs::remove(platform::CurrentUserRegistryFileName());
        std::string written;
        if (c.Ini) {
            ASSERT_TRUE(SaveOptionsToIniFile(c.Options, IniPath()));
            written = ReadIniText();
        } else {
            ASSERT_TRUE(SaveOptionsToRegistry(c.Options));
            std::ifstream in(platform::CurrentUserRegistryFileName(), std::ios::binary);
            std::ostringstream text;
            text << in.rdbuf();
            written = text.str();
        }
        // Replaces one occurrence after another until none is found. The loop ends because the new
        // text does not contain the old one. The key "x_1280x1024" becomes "x@SCREEN@", so the
        // files hold for any screen size in the key names.
        for (size_t at; (at = written.find(Suffix())) != std::string::npos;)
            written.replace(at, Suffix().size(), "@SCREEN@");
        const std::string golden = std::string(QUL_TEST_DATA) + "/options/" + c.File;
        // When the files are rewritten, the comparison below reads back what was just written and
        // passes, so the changes have to be looked at in the files themselves.
        if (getenv("QUL_WRITE_GOLDEN")) {
            fs::create_directories(fs::path(golden).parent_path());
            std::ofstream(golden, std::ios::binary) << written;
        }
        std::ifstream in(golden, std::ios::binary);
        // A golden file that cannot be opened ends the test here, before an empty text is
        // compared.
        ASSERT_TRUE(in) << golden;
        std::ostringstream expected;
        expected << in.rdbuf();
        EXPECT_EQ(written, expected.str());
    }
}

// A key listed twice in a section would be written twice and read back from
// either copy; the stores compare names without regard to case.
TEST_F(OptionsTest, NoSectionListsAKeyTwice) {
    for (const TOptionsSection* section :
         {&kInternalSection, &kTOCSection, &kEnvelopesSection, &kMenusSection, &kMainWindowSection,
          &kFindReplaceSection, &kNewDocSection, &kPreviewSection, &kGeneralSection, &kDefDocTemplatesSection,
          &kViewSection, &kEditSection, &kLoadSaveSection, &kPrintSection, &kPageNumSection, &kColorSchemeSection,
          &kSpellcheckSection, &kAutocorrectSection, &kSaveAsWebSection, &kClipLibSection, &kDateTimeSection,
          &kOverusedWordsSection, &kFontHistoryValue, &kFavSymbolsValue, &kHotKeyValues, &kListGalleryValue}) {
        // Some entries have no section name, as their rows are blocks with sections of their own;
        // the first key names them in a failure message instead.
        SCOPED_TRACE(section->Name ? section->Name : section->Rows.front().Key);
        std::set<std::string> keys;
        for (const TStoredKey<TOptions>& row : section->Rows) {
            std::string key = row.Key;
            // tolower is only defined for values of an unsigned char, and a plain char can be
            // negative.
            std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
            // insert reports false when the name is already in the set, so "Width" and "width" in
            // one section would fail here. The set starts empty for each section, as the same key
            // may appear in several, such as "Ruler" in Preview and View.
            EXPECT_TRUE(keys.insert(key).second) << row.Key;
        }
    }
}
