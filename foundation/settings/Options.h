#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class TSettingsStorage;

// The record of all global settings held in memory while the program runs.
// Each stored value is a field named like its key ("&" dropped, a leading
// digit written out). Booleans are bool; the keys kept in one byte are
// uint8_t (int8_t where the range is signed). Defaults that depend on the
// screen, the document folder, the user or today's date are filled in by the
// load routines; the initializers below hold the fixed defaults only.
//
// Each section has one load and one save routine that opens its section
// itself; the options holder calls them in its own order.

// Settings of the table-of-contents command ("Internal\TOC").
struct TGenerateTOC_Options {
    bool PageNum = true;
    bool RightAlign = true;
    int8_t TabLeader = 1;
    int32_t Levels = 3;
    bool ShowTitle = true;
    std::string Title = "Table Of Contents";
    std::string Template;

    bool operator==(const TGenerateTOC_Options&) const = default;
};

// Envelope settings ("Internal\Envelopes"); lengths in twips.
struct TEnvelopeOptions {
    std::string LastAddrBook; // file name
    std::string LastAddr;
    std::string CSVNames;     // with real line breaks; stored with "||"
    std::string CSVTemplate;
    bool OmitRetAddr = false;
    std::string RetAddr;
    int32_t Width = 9360;
    int32_t Height = 5220;
    int32_t DA_Left = 4000;
    int32_t DA_Top = 5000;
    int32_t RA_Left = 1000;
    int32_t RA_Top = 1000;
    uint8_t FeedMethod = 5;
    bool FeedFace = false;
    std::string AddrFont; // long text below "Internal\Envelopes"
    // Computed at load, never stored: the document folder + "Address Books".
    std::string AddressBooksFolder;

    bool operator==(const TEnvelopeOptions&) const = default;
};

// The insert-symbol window's last state; the window writes it back as it
// closes.
struct TInsertSymbolFormState {
    std::string InsSymbol_Font = "Symbol";
    int32_t InsSymbol_Symbol = 32;
    bool InsSymbol_Hex = false;

    bool operator==(const TInsertSymbolFormState&) const = default;
};

// The optional-message answers are read as at least this many bytes.
constexpr size_t kOptMsgsMinSize = 51;

struct TInternalOptions {
    int32_t RunCount = 0;
    int32_t LastRunVer = 0; // as read; always written as kCurrentRunVersion
    uint8_t StyleListViewKind = 0;
    uint8_t StyleManViewKind = 1;
    uint8_t SectMan_PropCategories = 255; // bit set
    bool AdviseAtStartUp = true;
    int32_t SavePict_Index = 1;
    int32_t SavePict_Digits = 3;
    std::string SavePict_Template = "Picture%s.%s";
    bool InsHLink_RelPaths = true;
    uint8_t BkmkSort = 1;
    int32_t LastFntScaleFactor = 200;
    int32_t PasteSpec_Fmt = 0; // set at load to the rich-text clipboard format
    bool ApplyTemplatePreview = true;
    std::string LastUsedDocTemplate;
    std::string ImportStyles_LastUsedFile;
    int32_t HiliteCol = 65535;   // 0x00BBGGRR: yellow
    int32_t FontCol = 16711680;  // blue
    int32_t LastChkForUpd = 0;   // set at load to today's day number
    bool ChkForUpdts = true;
    uint8_t OpenDlgPreview = 1;
    uint8_t TemplateDlgPreview = 2;
    int32_t OpenDlgSize = 75 + 75 * 65536; // percent in each 16-bit half
    std::string LastFavSubfolder;
    int32_t SaveSelAs_DefDocFmt = 0; // document format code; stored by name
    int32_t DefBulList = 0;
    int32_t DefNumList = 0;
    int32_t DefOutlList = 0;
    bool LstGal_Modified = false;
    uint8_t ApplyListDestination = 0;
    std::string LastBulPic; // file name
    bool FmtPal_ShowDesc = false;
    bool StlPal_ShowDesc = true;
    uint8_t NoteKind = 1; // 1 or 2; stored as a bool, kept value - 1
    std::string Ftn_CustomMarkFont = "Wingdings";
    int32_t Ftn_CustMarkSymb = 61569;
    int32_t Ftn_CustomMarkLang = 0;
    // One answer byte per optional message number.
    std::vector<uint8_t> OptMsgs = std::vector<uint8_t>(kOptMsgsMinSize, 0);
    // Floating toolbar position, x + 65536 * y; INT32_MIN while not placed.
    // Taken from the side-by-side toolbar at shutdown when it exists.
    int32_t FloatTlbrPos1 = INT32_MIN;
    bool SideBySide_SyncScroll = true;
    bool SideBySide_Orientation = true;
    int32_t SideBySide_Zoom = 100;
    uint8_t SideBySide_ZoomKind = 2;
    uint8_t NavObjType = 4;

    TGenerateTOC_Options TOC;
    TEnvelopeOptions Envelopes;
    TInsertSymbolFormState InsertSymbol;
    bool ShowHotKeys = true;           // "Internal\Menus"
    std::vector<uint8_t> MainMenu;     // the customized main menu, as stored

    bool operator==(const TInternalOptions&) const = default;
};

struct TDefDocTemplates {
    int32_t DefDocFmt = 0; // document format code; stored by name
    std::string Template_RTF = "Normal.rtf";
    std::string Template_DOC = "Normal.rtf";
    std::string Template_DOCX = "Normal.rtf";
    std::string Template_COD = "Normal.rtf";
    std::string Template_TXT = "Plain.rtf";

    bool operator==(const TDefDocTemplates&) const = default;
};

// Font sizes in half-points, 8 to 72 points.
std::vector<int32_t> DefaultFontSizes();

struct TGeneralOptions {
    bool NewDocAtStartUp = true;
    bool AlwaysShowTemplWnd = false;
    bool NewDocsContNum = true;
    bool FullPaths = false;
    int32_t DocsToKeep = 10;
    uint8_t Measurements = 0; // set at load from the user's locale
    bool FavFonts = false;
    // Sorted, unique, each within 2..2000.
    std::vector<int32_t> FontSizes = DefaultFontSizes();
    bool UpdFlds = true;
    std::string UsrName; // set at load to the user's login name
    TDefDocTemplates DefDocTemplates;

    bool operator==(const TGeneralOptions&) const = default;
};

struct TLoadSaveOptions {
    bool SuperCmpctSave = true;
    bool GetFileNameFromDoc = true;
    bool OfferDocProp = false;
    bool SaveCaretPos = false;
    bool CreateBackup = true;
    int32_t Backup_MaxFiles = 5;
    bool Backup_SepFolders = true;
    int32_t Backup_MinDiff = 2;
    int32_t Backup_MaxAmount = 100;
    bool ReloadDocs = true;
    int32_t AutoSave = 3; // minutes
    bool UseDocFolder = true;
    std::string DocFolder; // with its trailing "/"; set at load
    uint8_t ReuseEncPass = 0;
    bool OpenHLinksInPlace = false;
    // Opening a document fetches nothing from the network unless asked.
    bool DnldImgsFromWeb = false;
    bool EbookSaveMarg = false;
    uint8_t EbookMargUnit = 2;
    std::string EbookMargL = "0.5";
    std::string EbookMargR = "0.5";
    std::string EbookMargT = "0.5";
    std::string EbookMargB = "0.5";
    uint8_t EbookFntSave = 1;
    std::string EbookFntEmbedEx;
    bool EbookForceManualLists = false;
    bool EbookNoteContNum = true;
    bool Ebook300KB = true;
    std::string Ebook_LastSavedDoc;
    bool BatConv_InclSubFldrs = false;
    std::string BatConv_DestFmt;

    bool operator==(const TLoadSaveOptions&) const = default;
};

struct TPrintOptions {
    bool Collate = true;
    bool TwoSided = false;
    std::string PrnDuplexInfoEx;
    int32_t BookletSize = INT32_MAX; // INT32_MAX while not set, else 4..64 in steps of 4
    bool CutGrid = true;

    bool operator==(const TPrintOptions&) const = default;
};

struct TSaveAsWebOptions {
    std::string KWrds;
    std::string Author; // set at load to the user's login name
    bool SepFldr = true;
    int32_t BkClr = INT32_MIN;
    std::string BkImg; // file name

    bool operator==(const TSaveAsWebOptions&) const = default;
};

struct TClipLibraryOptions {
    bool Thumbnails = true;
    std::string RecentClip; // file name
    bool Preview = true;
    std::string AddTextClip_RecentFolder;
    std::string AddGraphicClip_RecentFolder = "Images";
    bool ReplaceAsYouType = false;
    // Computed at load, never stored: the document folder + "Clip Library".
    std::string ClipLibraryFolder;

    bool operator==(const TClipLibraryOptions&) const = default;
};

// One language's date and time formats ("DateTime\" + number) as stored; the
// language tools check the indexes when they read them.
struct TDateTimeFormatEntry {
    int32_t Lang = 0;
    int32_t DefDateFmt = -1; // -1: not chosen
    int32_t DefTimeFmt = -1;
    int32_t LastDateFmt = -1;
    std::string Overrides; // with real line breaks; stored with "||"
    bool SetByUser = false; // only these are saved

    bool operator==(const TDateTimeFormatEntry&) const = default;
};

struct TOverusedWordsOptions {
    int32_t x = INT32_MIN; // window position; INT32_MIN while not placed
    int32_t y = INT32_MIN;
    int32_t MinDistance = 15;
    bool ReportInflected = true;
    bool ReportHomophones = true;
    bool AlphaSort = false;
    bool BringUnwantedToTop = true;
    bool GroupInflected = true;
    bool ReportNumerals = false;
    bool ReportPhrases = true;
    int32_t SentSize = 25;

    bool operator==(const TOverusedWordsOptions&) const = default;
};

// The automatic colour first, then the 40 named colours.
std::vector<uint32_t> DefaultColorPalette();
// The extensions by which a word counts as a file name (sorted).
std::vector<std::string> DefaultFileExtensions();

// Five bytes for document windows or the print preview.
struct TViewFlags {
    bool Ruler = true;
    bool VerRuler = true;
    uint8_t ScrollBars = 3;
    bool StatusBar = true;
    uint8_t MouseMode = 0; // meaningful for the preview only

    bool operator==(const TViewFlags&) const = default;
};

// Stored values that belong to objects which keep them outside this record
// (the holder, dialogs, windows, the document registry, the hot-key manager,
// the list gallery); each says which object reads and writes it.
struct TLooseSettings {
    // The main window's open dialogs and the save-picture dialog take their
    // filter indexes from here and give them back.
    int32_t OpenDocDlgFilter = 8;
    int32_t OpenPictDlgFilter = 11;
    int32_t SavePictDlgFilter = 1;
    // Only kept: the desktop's file dialogs choose their own list view.
    int32_t OpenDlg_ViewMode = 28715;

    // The main window ("Internal\MainWnd"): applied when it is shown, taken
    // from it before the options are saved; bounds default from the screen.
    int32_t MainWndState = 2; // 0 normal, 1 minimized, 2 maximized
    int32_t MainWndX = 0;
    int32_t MainWndY = 0;
    int32_t MainWndCX = 0;
    int32_t MainWndCY = 0;

    // The find/replace window ("Internal\FindReplace"), which reads them as
    // it is made and writes them back before the options are saved.
    int32_t FindReplaceX = INT32_MIN;
    int32_t FindReplaceY = INT32_MIN;
    int32_t FindReplaceSize = 0;
    int32_t FindTextFlags = 0;
    std::vector<std::u16string> FindHistory;    // most recent first
    std::vector<std::u16string> ReplaceHistory; // most recent first

    // The views' flags and the preview's zoom, read and written in place.
    int32_t PreviewZoomFactor = 100;
    uint8_t PreviewZoomKind = 4;
    TViewFlags PreviewViewFlags{true, true, 2, true, 3};
    TViewFlags ViewFlags{true, true, 3, true, 0};
    std::string BackupFolder; // set at load; created there

    // The document registry reloads and activates these at start-up and
    // rebuilds them from the open documents at shutdown.
    std::string DocsToReload;         // ";" + stored file name, per document
    std::string ReloadDoc_ToActivate; // file name

    // The font manager keeps the font history; the hot-key manager the
    // favourite symbols and the hot keys; the list gallery its document.
    std::string FontHistory = "Arial||Times New Roman||Verdana";
    std::string FavSymbols;
    std::vector<uint8_t> HotKeyOverridesEx;
    std::array<std::string, 4> ComplexCmdHotKeys;
    std::string SymbolHotKeys;
    std::string ListGallery;

    bool operator==(const TLooseSettings&) const = default;
};

struct TOptions {
    TInternalOptions Internal;

    // New-document values.
    bool Maximize = true;
    uint8_t ViewMode = 0; // 1 Draft
    int32_t NewDoc_Index = 1;

    TGeneralOptions General;

    // "View"
    bool PicPlchld = false;
    uint8_t SpecSymbTypesEx = 255;
    uint8_t FldShading = 2;
    bool DocBar = true;
    uint8_t DocBarAlign = 2;
    int32_t DocBarWidth = 170; // set at load from the screen
    bool FlatDocBar = true;
    bool DocBarFileExts = false;
    int32_t DocBarRows = 1;
    uint16_t SBarPanels = 0; // set at load to the default panels
    bool ControlBoard = false;
    int32_t ControlBoardWidth = 172;
    uint8_t ControlBoardTab = 0;
    int32_t DocMap_Lvls = 8;
    uint8_t DocMap_FntSize = 2;
    uint8_t LstMan_ShowLists = 3;
    uint8_t FS_GUI = 128;
    bool RezudiDude = false; // taken at shutdown from the state of its view command
    bool Draft_WrapToWnd = false;
    bool HideWhiteSpace = false;
    bool SpecSymbols = false;
    bool MarginBorders = false;

    // "Edit". HLinkULine and HLinkColor are the look new hyperlinks take.
    bool ReplaceSel = true;
    bool DragDrop = true;
    bool GroupUndo = true;
    bool UndoAfterSave = true;
    bool FindWordAtCursor = true;
    bool SelWholeWords = true;
    bool WiseCutPaste = true;
    bool DiscrVerScroll = false;
    bool FmtWithoutSel = true;
    bool TreatURLsAsWords = true;
    bool ClickType = false;
    bool RezudiDudeCollectsPlainText = false;
    int32_t HLinkULine = 1;
    int32_t HLinkColor = 16711680;
    bool TabLstLvl = true;
    bool ClprdHstr = false;
    bool ZovorOder = true;
    bool ZovorOder_AutoDisabled = false;
    // Words typed in encrypted documents never reach the completion cache
    // on disk unless the user allows it.
    bool ZovorOder_DontCollectEncDoc = true;
    int32_t ZovorOder_SuggAddedLength = 2;
    bool CtrlClkToFollowHLink = true;

    TLoadSaveOptions LoadSave;
    TPrintOptions Print;

    // "Spellcheck"
    uint16_t Flags2 = 0x01F0;

    // "PageNum"
    uint8_t PageNumPos = 1;
    uint8_t PageNumAlign = 2;
    bool FirstPage = true;

    // "ColorScheme"
    std::string Colors;
    bool SmrtClrs = true;
    std::vector<uint32_t> ColPal = DefaultColorPalette(); // automatic colour first
    int32_t MoreCols = 0;
    std::array<uint32_t, 16> ColDlg_CustCols{
        0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF,
        0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF,
        0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};

    // "Autocorrect"
    bool AsYouType = true;
    bool IniCaps = true;
    bool CapSent = true;
    bool CapsLock = true;
    bool RmvSpcs = true;
    bool ReplTxt = true;
    bool SuperscriptOrdinals = true;
    bool ScriptFract = true;
    bool FmtURL = true;
    std::vector<std::string> FileExts = DefaultFileExtensions();
    bool AutoLists = true;
    bool SplChkrAdds = false;

    TSaveAsWebOptions SaveAsWeb;
    TClipLibraryOptions ClipLib;

    // "DateTime"
    uint8_t LastUsedDateTimeCaseFormat = 0;
    bool UpdDtTm = false;
    std::vector<TDateTimeFormatEntry> DateTimeFormats;

    TOverusedWordsOptions OverusedWords;

    TLooseSettings Loose;

    bool operator==(const TOptions&) const = default;
};

// The version every save writes as "LastRunVer".
constexpr int32_t kCurrentRunVersion = 10606004;

// The sections, each described once by a table of its keys (OptionsTable.h)
// that drives both its load and its save; the options holder calls them in
// its own order. Each opens its own section.
struct TOptionsSection;
void LoadOptionsSection(TSettingsStorage& store, TOptions& o, const TOptionsSection& section);
void SaveOptionsSection(TSettingsStorage& store, const TOptions& o, const TOptionsSection& section);

// The internal and general settings.
extern const TOptionsSection kInternalSection;
extern const TOptionsSection kTOCSection;
extern const TOptionsSection kEnvelopesSection; // with the long value "AddrFont" below it
extern const TOptionsSection kMenusSection;     // "ShowHotKeys" and the block "MainMenu" below it
extern const TOptionsSection kMainWindowSection;
extern const TOptionsSection kFindReplaceSection;
extern const TOptionsSection kNewDocSection;
extern const TOptionsSection kPreviewSection;
// Resets "SavePict_Index" when numbering does not continue, so it loads
// after kInternalSection.
extern const TOptionsSection kGeneralSection;
extern const TOptionsSection kDefDocTemplatesSection;

// The view, editing, file and tool settings.
extern const TOptionsSection kViewSection;
extern const TOptionsSection kEditSection;
extern const TOptionsSection kLoadSaveSection;
extern const TOptionsSection kPrintSection;
extern const TOptionsSection kPageNumSection;
extern const TOptionsSection kColorSchemeSection;
// Loads after kEditSection: a cleared word-completion bit switches it off.
extern const TOptionsSection kSpellcheckSection;
extern const TOptionsSection kAutocorrectSection;
extern const TOptionsSection kSaveAsWebSection;
extern const TOptionsSection kClipLibSection;
// With its numbered subsections "DateTime\0", "DateTime\1", ...
extern const TOptionsSection kDateTimeSection;
extern const TOptionsSection kOverusedWordsSection;

// Long values and blocks directly below the root.
extern const TOptionsSection kFontHistoryValue; // "FontHistory"
extern const TOptionsSection kFavSymbolsValue;  // "FavSymbols"
// "HotKeyOverridesEx", "ComplexCmdHotKeys0" to "3" and "SymbolHotKeys".
extern const TOptionsSection kHotKeyValues;
extern const TOptionsSection kListGalleryValue; // "ListGallery"
