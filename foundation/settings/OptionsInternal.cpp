// The tables of the internal and general settings: "Internal" and its
// subsections, "NewDocParams", "Preview", "General" and "DefDocTemplates",
// with the hooks of their keys whose stored form is not the field itself.

#include "foundation/settings/Options.h"
#include "foundation/settings/OptionsIo.h"
#include "foundation/settings/OptionsTable.h"
#include "foundation/settings/SettingsStorage.h"
#include "foundation/system/CommandLine.h"
#include "foundation/system/Files.h"
#include "foundation/system/ProgramLocation.h"
#include "foundation/text/TextUtils.h"
#include "platform/Screen.h"

#include <algorithm>

namespace {

// The save-picture dialog writes seven picture types.
constexpr int32_t kSavablePictureFormats = 7;
// The open and save dialogs' list views.
constexpr int32_t kFirstDialogViewMode = 28713;
// Six consecutive ids, both ends included, bound the "OpenDlg_ViewMode" row, whose default 28715
// lies among them.
constexpr int32_t kLastDialogViewMode = 28718;
// The find and replace histories keep at most this many texts (see the
// lettered keys in OptionsTable.cpp).
constexpr int32_t kMaxHistoryTexts = 30;

// FIXME: the clipboard manager registers "Rich Text Format" and supplies its
// id; until it exists 0 stands for it.
constexpr int32_t kRichTextClipboardFormat = 0;

// Packed x + 65536 * y of the work area's corners; the bottom-right one is
// pulled in by 10 pixels each way so that the toolbar stays reachable.
int32_t PackedTopLeft() { return 0; }
// The 64-bit arithmetic keeps a large screen height from overflowing before the clamp, and the
// clamp turns the negative result of a screen smaller than the margin into 0. A 1920 x 1080 screen
// gives 1910 + 65536 * 1070 = 70125430, that is x 1910 and y 1070.
int32_t PackedBottomRight() {
    int64_t packed = int64_t(platform::ScreenWidth()) + 65536 * int64_t(platform::ScreenHeight()) - 655370;
    return static_cast<int32_t>(std::clamp<int64_t>(packed, 0, kMaxInt));
}

// Each 16-bit half of "OpenDlgSize" is a percentage of at most 95.
int32_t ClampDialogSize(int32_t packed) {
    // Each half is limited by itself because the row's bounds only see the packed number: 65535
    // lies within them, yet it means width 65535 and height 0, and comes out as width 95 and
    // height 0. A half that is already 95 or less passes unchanged, so a second run alters
    // nothing.
    int32_t width = std::min(packed & 0xFFFF, 95);
    int32_t height = std::min((packed >> 16) & 0xFFFF, 95);
    return width + 65536 * height;
}

// The folder name is joined without a separator, so OptionsDocumentFolder has to return a text
// that already ends in one.
std::string DocumentsDefault() { return OptionsDocumentFolder() + "Documents/"; }

// Eight hex digits per size: the 32-bit number of half-points, little-endian.
std::vector<int32_t> ParseFontSizes(const std::string& text) {
    // HexToBytes leaves zeros from the first bad pair on. The groups made of those zeros give size
    // 0, which the range test below drops, so a damaged text still yields the sizes before the
    // damage.
    std::vector<uint8_t> bytes = HexToBytes(text);
    std::vector<int32_t> sizes;
    // Works on whole groups of four bytes; an incomplete group at the end is ignored.
    for (size_t i = 0; i + 4 <= bytes.size(); i += 4) {
        // "18000000" gives the bytes 24, 0, 0, 0 and so 24 half-points, a 12 point size. The last
        // byte is widened to unsigned before the shift, because shifting it by 24 as an int could
        // run into the sign bit.
        uint32_t v = bytes[i] | bytes[i + 1] << 8 | bytes[i + 2] << 16 | uint32_t(bytes[i + 3]) << 24;
        int32_t size = static_cast<int32_t>(v);
        // Accepts 1 to 1000 points. A number with its top bit set has become negative by now and
        // fails the lower bound.
        if (size >= 2 && size <= 2000)
            sizes.push_back(size);
    }
    // Sorting has to come first, since std::unique only removes equal neighbours.
    std::sort(sizes.begin(), sizes.end());
    sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
    // An empty text, or one without a usable size, selects the default list, so callers never get
    // an empty list from here.
    return sizes.empty() ? DefaultFontSizes() : sizes;
}

// The inverse of ParseFontSizes. The default list is written as an empty text, which reads back as
// whatever DefaultFontSizes returns then, so users who never changed the sizes follow a change of
// the defaults. The comparison depends on order, so a list with the same sizes in another order is
// written out in full.
std::string FontSizesText(const std::vector<int32_t>& sizes) {
    if (sizes == DefaultFontSizes())
        return std::string();
    std::vector<uint8_t> bytes;
    for (int32_t size : sizes) {
        uint32_t v = static_cast<uint32_t>(size);
        // Lowest byte first, the order ParseFontSizes reassembles: 144 is written as "90000000".
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<uint8_t>(v >> shift));
    }
    return BytesToHex(bytes.data(), bytes.size());
}

using K = TKeys<TOptions>;

int32_t ScreenWidth() { return platform::ScreenWidth(); }
int32_t ScreenHeight() { return platform::ScreenHeight(); }
// The default main window is centred, with a sixth of the screen free on each side: on 1920 x 1080
// it starts at 320, 180 and measures 1280 x 720. The sizes multiply before dividing, because 4 / 6
// in integers would be 0.
int32_t MainWindowLeft() { return platform::ScreenWidth() / 6; }
int32_t MainWindowTop() { return platform::ScreenHeight() / 6; }
int32_t MainWindowWidth() { return platform::ScreenWidth() * 4 / 6; }
int32_t MainWindowHeight() { return platform::ScreenHeight() * 4 / 6; }
// The default for "Measurements": 0 for a metric locale, 1 for one that measures in inches. The
// row accepts values up to 4, so the others can only come from a stored choice.
int32_t LocaleMeasurements() { return OptionsLocaleIsMetric() ? 0 : 1; }

// Saturates rather than wrapping to a negative count.
TStoredValue NextRunCount(const TOptions& o) {
    // Only the written value is raised and the record keeps the count it read, so several saves in
    // one session write the same number and count as one run.
    return o.Internal.RunCount == kMaxInt ? kMaxInt : o.Internal.RunCount + 1;
}
// The field keeps the version read at start-up while the store receives the current one. Code that
// compares the two during the session therefore still sees which version ran last, even after a
// save.
TStoredValue CurrentRunVersion(const TOptions&) { return kCurrentRunVersion; }

// Runs after the row's own bounds, which can't limit the two halves separately.
void ClampOpenDlgSize(TOptions& o) { o.Internal.OpenDlgSize = ClampDialogSize(o.Internal.OpenDlgSize); }

// Kept as 1 or 2, stored as a bool.
void KeepNoteKind(TOptions& o, const TStoredValue& stored) { o.Internal.NoteKind = std::get<bool>(stored) ? 2 : 1; }
// 1 is stored as false and 2 as true. Any other value is also stored as true and comes back as 2.
TStoredValue StoredNoteKind(const TOptions& o) { return o.Internal.NoteKind - 1 != 0; }

// The answers are padded with "00" to the whole buffer before decoding.
void KeepOptMsgs(TOptions& o, const TStoredValue& stored) {
    // A local copy is padded, so the stored value stays as it was read.
    std::string answers = std::get<std::string>(stored);
    // Stops once there are at least two digits per byte of the minimum size. An empty text thus
    // becomes a buffer of zeros, and a longer text keeps its length. Code that indexes OptMsgs
    // below kOptMsgsMinSize relies on this.
    while (answers.size() <= 2 * kOptMsgsMinSize - 1)
        answers += "00";
    o.Internal.OptMsgs = HexToBytes(answers);
}
// Writes the whole buffer, padding included, so a reload gives the same bytes.
TStoredValue StoredOptMsgs(const TOptions& o) {
    return BytesToHex(o.Internal.OptMsgs.data(), o.Internal.OptMsgs.size());
}

// std::get throws when the value holds another type, so this hook belongs on a row whose stored
// form is text, such as TextCoded.
void KeepFontSizes(TOptions& o, const TStoredValue& stored) {
    o.General.FontSizes = ParseFontSizes(std::get<std::string>(stored));
}
TStoredValue StoredFontSizes(const TOptions& o) { return FontSizesText(o.General.FontSizes); }

// The start folder is not kept in the record: reading it makes it the
// current folder, where the open dialogs start, and saving takes the current
// folder back. A removable drive may be gone at the next start, so outside a
// portable copy the document folder is written instead.
void KeepInitDir(TOptions&, const TStoredValue& stored) {
    // An empty text leaves the current folder alone. The change applies to the whole process, so
    // relative paths resolved after this row is read start from the new folder.
    const std::string& folder = std::get<std::string>(stored);
    if (!folder.empty())
        SetCurrentFolder(folder);
}
TStoredValue StoredInitDir(const TOptions&) {
    const std::string current = GetCurrentFolder();
    // The current folder is taken at the moment of saving, so any code that changed it during the
    // session also changes what is stored.
    if (!IsPortable() && IsRemovableDrive(current))
        return GetDataFolder(4);
    return current;
}

// A minimized window comes back restored; the switches override the state.
void ApplyWindowSwitches(TOptions& o) {
    // The states are 0 restored, 1 minimized and 2 maximized. The Maximized switch is tested last
    // and wins when both switches are given. A stored 1 with no switch gives 0.
    int32_t& state = o.Loose.MainWndState;
    if (state == 1 || IsSwitchPresent(TSwitch::Restored))
        state = 0;
    if (IsSwitchPresent(TSwitch::Maximized))
        state = 2;
}

// The "NewDoc_Index" row asks this before it reads, so the "NewDocsContNum" row has to stand above
// it in the table; otherwise the answer would come from the flag's earlier value.
bool ContinuesNumbering(const TOptions& o) { return o.General.NewDocsContNum; }

// Numbering of new documents and saved pictures starts afresh.
void RestartNumbering(TOptions& o) {
    // The picture index belongs to the "Internal" section, while this hook runs from a row of
    // "General". "General" therefore has to be loaded after "Internal", or the stored index would
    // overwrite the 1 set here.
    if (!o.General.NewDocsContNum)
        o.Internal.SavePict_Index = 1;
}

// Derived from the document folder and given no row in the table, so it is worked out again and
// not stored. The result has no separator at its end.
void ComputeAddressBooksFolder(TOptions& o) {
    o.Internal.Envelopes.AddressBooksFolder = OptionsDocumentFolder() + "Address Books";
}

} // namespace

// A row ties a stored name to a field, its default and, for numbers, its lowest and highest value;
// a default or bound that depends on the machine is given as a function. The names are the stored
// format, so renaming one loses the users' value. The "OpenDlgSize" default 75 + 75 * 65536 means
// 75 percent both ways. "FloatTlbrPos1" uses kMinInt for a position not set yet, which can't
// collide with a real one because its lower bound is 0.
const K::Row kInternalKeys[] = {
    K::Int("RunCount", FIELD(Internal.RunCount), 0, 0, kMaxInt).WrittenAs(NextRunCount),
    K::Int("LastRunVer", FIELD(Internal.LastRunVer), 0, kMinInt, kMaxInt).WrittenAs(CurrentRunVersion),
    K::Int("StyleListViewKind", FIELD(Internal.StyleListViewKind), 0, 0, 1),
    K::Int("StyleManViewKind", FIELD(Internal.StyleManViewKind), 1, 0, 1),
    K::Int("SectMan_PropCategories", FIELD(Internal.SectMan_PropCategories), 255, 0, 255),
    K::Int("OpenDocDlgFilter", FIELD(Loose.OpenDocDlgFilter), 8, 1, 9),
    K::Int("OpenPictDlgFilter", FIELD(Loose.OpenPictDlgFilter), 11, 1, 12),
    K::Int("SavePictDlgFilter", FIELD(Loose.SavePictDlgFilter), 1, 1, kSavablePictureFormats + 1),
    K::TextCoded("InitDir", DocumentsDefault, KeepInitDir, StoredInitDir).With(kFileName),
    K::Bool("AdviseAtStartUp", FIELD(Internal.AdviseAtStartUp), true),
    K::Int("SavePict_Index", FIELD(Internal.SavePict_Index), 1, 1, kMaxInt),
    K::Int("SavePict_Digits", FIELD(Internal.SavePict_Digits), 3, 1, 10),
    K::Text("SavePict_Template", FIELD(Internal.SavePict_Template), "Picture%s.%s"),
    K::Text("InsSymbol_Font", FIELD(Internal.InsertSymbol.InsSymbol_Font), "Symbol"),
    K::Int("InsSymbol_Symbol", FIELD(Internal.InsertSymbol.InsSymbol_Symbol), 32, 32, 65535),
    K::Bool("InsSymbol_Hex", FIELD(Internal.InsertSymbol.InsSymbol_Hex), false),
    K::Bool("InsHLink_RelPaths", FIELD(Internal.InsHLink_RelPaths), true),
    K::Int("BkmkSort", FIELD(Internal.BkmkSort), 1, 0, 1),
    K::Int("LastFntScaleFactor", FIELD(Internal.LastFntScaleFactor), 200, 1, 1000),
    K::Int("PasteSpec_Fmt", FIELD(Internal.PasteSpec_Fmt), kRichTextClipboardFormat, kMinInt, kMaxInt),
    K::Bool("ApplyTemplatePreview", FIELD(Internal.ApplyTemplatePreview), true),
    K::Text("LastUsedDocTemplate", FIELD(Internal.LastUsedDocTemplate)),
    K::Text("ImportStyles_LastUsedFile", FIELD(Internal.ImportStyles_LastUsedFile)),
    K::Int("HiliteCol", FIELD(Internal.HiliteCol), 65535, kMinInt, kMaxInt),
    K::Int("FontCol", FIELD(Internal.FontCol), 16711680, kMinInt, kMaxInt),
    K::Int("LastChkForUpd", FIELD(Internal.LastChkForUpd), OptionsTodayDayNumber, 0, kMaxInt),
    K::Bool("ChkForUpdts", FIELD(Internal.ChkForUpdts), true),
    K::Int("OpenDlgPreview", FIELD(Internal.OpenDlgPreview), 1, 0, 3),
    K::Int("TemplateDlgPreview", FIELD(Internal.TemplateDlgPreview), 2, 0, 3),
    K::Int("OpenDlgSize", FIELD(Internal.OpenDlgSize), 75 + 75 * 65536, 0, 95 + 95 * 65536).Then(ClampOpenDlgSize),
    K::Text("LastFavSubfolder", FIELD(Internal.LastFavSubfolder)),
    K::FormatName("SaveSelAs_DefDocFmt", FIELD(Internal.SaveSelAs_DefDocFmt)),
    K::Int("DefBulList", FIELD(Internal.DefBulList), 0, 0, kMaxInt),
    K::Int("DefNumList", FIELD(Internal.DefNumList), 0, 0, kMaxInt),
    K::Int("DefOutlList", FIELD(Internal.DefOutlList), 0, 0, kMaxInt),
    K::Bool("LstGal_Modified", FIELD(Internal.LstGal_Modified), false),
    K::Int("ApplyListDestination", FIELD(Internal.ApplyListDestination), 0, 0, 1),
    K::FileName("LastBulPic", FIELD(Internal.LastBulPic)),
    K::Bool("FmtPal_ShowDesc", FIELD(Internal.FmtPal_ShowDesc), false),
    K::Bool("StlPal_ShowDesc", FIELD(Internal.StlPal_ShowDesc), true),
    K::BoolCoded("NoteKind", false, KeepNoteKind, StoredNoteKind),
    K::Text("Ftn_CustomMarkFont", FIELD(Internal.Ftn_CustomMarkFont), "Wingdings"),
    K::Int("Ftn_CustMarkSymb", FIELD(Internal.Ftn_CustMarkSymb), 61569, 32, 65535),
    K::Int("Ftn_CustomMarkLang", FIELD(Internal.Ftn_CustomMarkLang), 0, kMinInt, kMaxInt),
    K::TextCoded("OptMsgs", "", KeepOptMsgs, StoredOptMsgs),
    K::Int("FloatTlbrPos1", FIELD(Internal.FloatTlbrPos1), kMinInt, PackedTopLeft, PackedBottomRight)
        .With(kUnsetMarker),
    K::Bool("SideBySide_SyncScroll", FIELD(Internal.SideBySide_SyncScroll), true),
    K::Bool("SideBySide_Orientation", FIELD(Internal.SideBySide_Orientation), true),
    K::Int("SideBySide_Zoom", FIELD(Internal.SideBySide_Zoom), 100, 10, 500),
    K::Int("SideBySide_ZoomKind", FIELD(Internal.SideBySide_ZoomKind), 2, 0, 4),
    K::Int("NavObjType", FIELD(Internal.NavObjType), 4, 0, 11),
    K::Int("OpenDlg_ViewMode", FIELD(Loose.OpenDlg_ViewMode), 28715, kFirstDialogViewMode, kLastDialogViewMode),
};
// Ties the rows to their section of the store. The names of nested sections contain the backslash
// themselves, as in "Internal\TOC".
const TOptionsSection kInternalSection{"Internal", kInternalKeys};

// "TabLeader" accepts -1 as well, so code that uses it as an index has to test for that first.
const K::Row kTOCKeys[] = {
    K::Bool("PageNum", FIELD(Internal.TOC.PageNum), true),
    K::Bool("RightAlign", FIELD(Internal.TOC.RightAlign), true),
    K::Int("TabLeader", FIELD(Internal.TOC.TabLeader), 1, -1, 3),
    K::Int("Levels", FIELD(Internal.TOC.Levels), 3, 1, 9),
    K::Bool("ShowTitle", FIELD(Internal.TOC.ShowTitle), true),
    K::Text("Title", FIELD(Internal.TOC.Title), "Table Of Contents"),
    K::Text("Template", FIELD(Internal.TOC.Template)),
};
const TOptionsSection kTOCSection{"Internal\\TOC", kTOCKeys};

// The bounds keep hand-edited numbers usable, and each default lies within its own. "DA_Top" has a
// lower bound of 4000, not 0, so a smaller stored number doesn't survive loading.
const K::Row kEnvelopeKeys[] = {
    K::FileName("LastAddrBook", FIELD(Internal.Envelopes.LastAddrBook)),
    K::Text("LastAddr", FIELD(Internal.Envelopes.LastAddr)),
    K::Text("CSVNames", FIELD(Internal.Envelopes.CSVNames)).With(kLineBreaks),
    K::Text("CSVTemplate", FIELD(Internal.Envelopes.CSVTemplate)),
    K::Bool("OmitRetAddr", FIELD(Internal.Envelopes.OmitRetAddr), false),
    K::Text("RetAddr", FIELD(Internal.Envelopes.RetAddr)),
    K::Int("Width", FIELD(Internal.Envelopes.Width), 9360, 1440, 31680),
    K::Int("Height", FIELD(Internal.Envelopes.Height), 5220, 1440, 31680),
    K::Int("DA_Left", FIELD(Internal.Envelopes.DA_Left), 4000, 0, 8000),
    K::Int("DA_Top", FIELD(Internal.Envelopes.DA_Top), 5000, 4000, 8000),
    K::Int("RA_Left", FIELD(Internal.Envelopes.RA_Left), 1000, 0, 8000),
    K::Int("RA_Top", FIELD(Internal.Envelopes.RA_Top), 1000, 0, 2000),
    K::Int("FeedMethod", FIELD(Internal.Envelopes.FeedMethod), 5, 0, 5),
    K::Bool("FeedFace", FIELD(Internal.Envelopes.FeedFace), false),
    K::LongText("AddrFont", FIELD(Internal.Envelopes.AddrFont)).With(kBelowSection),
};
// The third member is a hook for the section as a whole; here it fills the one envelope field that
// has no row.
const TOptionsSection kEnvelopesSection{"Internal\\Envelopes", kEnvelopeKeys, ComputeAddressBooksFolder};

// Neither row has a hook, so loading this section on its own changes nothing else in the record.
const K::Row kMenuKeys[] = {
    K::Bool("ShowHotKeys", FIELD(Internal.ShowHotKeys), true),
    K::Block("MainMenu", FIELD(Internal.MainMenu)).With(kBelowSection),
};
const TOptionsSection kMenusSection{"Internal\\Menus", kMenuKeys};

// Each screen size keeps its own window bounds.
const K::Row kMainWindowKeys[] = {
    K::Int("State", FIELD(Loose.MainWndState), 2, 0, 2).Then(ApplyWindowSwitches),
    K::Int("x", FIELD(Loose.MainWndX), MainWindowLeft, kMinInt, kMaxInt).With(kScreenSuffix),
    K::Int("y", FIELD(Loose.MainWndY), MainWindowTop, kMinInt, kMaxInt).With(kScreenSuffix),
    K::Int("cx", FIELD(Loose.MainWndCX), MainWindowWidth, 370, ScreenWidth).With(kScreenSuffix),
    K::Int("cy", FIELD(Loose.MainWndCY), MainWindowHeight, 370, ScreenHeight).With(kScreenSuffix),
};
// "State" carries no screen suffix and is shared by all screen sizes, unlike the bounds. The upper
// limits of "cx" and "cy" are functions, so they follow the present screen, while "x" and "y" are
// unlimited and may be negative.
const TOptionsSection kMainWindowSection{"Internal\\MainWnd", kMainWindowKeys};

// The position defaults to kMinInt, which no real window position takes, so the dialog can tell
// that none was stored. Each history row has two names, the second being the prefix of its
// lettered keys.
const K::Row kFindReplaceKeys[] = {
    K::Int("x", FIELD(Loose.FindReplaceX), kMinInt, kMinInt, kMaxInt),
    K::Int("y", FIELD(Loose.FindReplaceY), kMinInt, kMinInt, kMaxInt),
    K::Int("Size", FIELD(Loose.FindReplaceSize), 0, 0, 1),
    K::History("StringsToFindW", "Find_", kMaxHistoryTexts, FIELD(Loose.FindHistory)),
    K::History("StringsToReplaceW", "Replace_", kMaxHistoryTexts, FIELD(Loose.ReplaceHistory)),
    K::Int("FindTextFlags", FIELD(Loose.FindTextFlags), 0, 0, 255),
};
const TOptionsSection kFindReplaceSection{"Internal\\FindReplace", kFindReplaceKeys};

// These two fields lie directly in the record, not in its General or Internal part.
const K::Row kNewDocKeys[] = {
    K::Bool("Maximize", FIELD(Maximize), true),
    K::Int("ViewMode", FIELD(ViewMode), 0, 0, 1),
};
const TOptionsSection kNewDocSection{"NewDocParams", kNewDocKeys};

// The preview has its own set of view flags, so changing its rulers or scroll bars leaves those of
// the document windows alone.
const K::Row kPreviewKeys[] = {
    K::Int("ZoomFactor", FIELD(Loose.PreviewZoomFactor), 100, 10, 500),
    K::Int("ZoomKind", FIELD(Loose.PreviewZoomKind), 4, 0, 4),
    K::Bool("Ruler", FIELD(Loose.PreviewViewFlags.Ruler), true),
    K::Bool("VerRuler", FIELD(Loose.PreviewViewFlags.VerRuler), true),
    K::Int("ScrollBars", FIELD(Loose.PreviewViewFlags.ScrollBars), 2, 0, 3),
    K::Bool("StatusBar", FIELD(Loose.PreviewViewFlags.StatusBar), true),
    K::Int("MouseMode", FIELD(Loose.PreviewViewFlags.MouseMode), 3, 0, 6),
};
const TOptionsSection kPreviewSection{"Preview", kPreviewKeys};

// Row order matters here: "NewDocsContNum" precedes "NewDoc_Index", whose reading depends on it.
// The empty default of "FontSizes" stands for the built-in list.
const K::Row kGeneralKeys[] = {
    K::Bool("NewDocAtStartUp", FIELD(General.NewDocAtStartUp), true),
    K::Bool("AlwaysShowTemplWnd", FIELD(General.AlwaysShowTemplWnd), false),
    K::Bool("NewDocsContNum", FIELD(General.NewDocsContNum), true).Then(RestartNumbering),
    K::Int("NewDoc_Index", FIELD(NewDoc_Index), 1, 1, 99).Reading(ContinuesNumbering),
    K::Bool("FullPaths", FIELD(General.FullPaths), false),
    K::Int("DocsToKeep", FIELD(General.DocsToKeep), 10, 0, 30),
    K::Int("Measurements", FIELD(General.Measurements), LocaleMeasurements, 0, 4),
    K::Bool("FavFonts", FIELD(General.FavFonts), false),
    K::TextCoded("FontSizes", "", KeepFontSizes, StoredFontSizes),
    K::Bool("UpdFlds", FIELD(General.UpdFlds), true),
    K::Text("UsrName", FIELD(General.UsrName), OptionsUserName),
};
const TOptionsSection kGeneralSection{"General", kGeneralKeys};

// FIXME: a template named "Brouillon.rtf" becomes "Plain.rtf" when the
// templates folder holds no such file; that waits for the templates folder.
const K::Row kDefDocTemplateKeys[] = {
    K::FormatName("DefDocFmt", FIELD(General.DefDocTemplates.DefDocFmt)),
    K::Text("Template_RTF", FIELD(General.DefDocTemplates.Template_RTF), "Normal.rtf"),
    K::Text("Template_DOC", FIELD(General.DefDocTemplates.Template_DOC), "Normal.rtf"),
    K::Text("Template_DOCX", FIELD(General.DefDocTemplates.Template_DOCX), "Normal.rtf"),
    K::Text("Template_COD", FIELD(General.DefDocTemplates.Template_COD), "Normal.rtf"),
    K::Text("Template_TXT", FIELD(General.DefDocTemplates.Template_TXT), "Plain.rtf"),
};
// Stored as a section of its own beside "General", although its fields lie inside the record's
// General part.
const TOptionsSection kDefDocTemplatesSection{"DefDocTemplates", kDefDocTemplateKeys};

// Half-points, so 16 to 144 means 8 to 72 points. Keep the list ascending and free of duplicates:
// ParseFontSizes returns sorted lists, and FontSizesText recognises the default only by an exact
// match.
std::vector<int32_t> DefaultFontSizes() {
    return {16, 18, 20, 22, 24, 28, 32, 36, 40, 44, 48, 52, 56, 72, 96, 144};
}
