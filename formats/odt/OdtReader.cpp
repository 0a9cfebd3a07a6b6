#include "formats/odt/OdtReader.h"

#include "document/AutoLists.h"
#include "document/DocObjects.h"
#include "document/DocWindowServices.h"
#include "document/Document.h"
#include "document/Fields.h"
#include "document/ParStream.h"
#include "document/Sections.h"
#include "document/Styles.h"
#include "document/TabManager.h"
#include "editing/Bookmarks.h"
#include "editing/Hyperlinks.h"
#include "files/DamagedFiles.h"
#include "files/FileServices.h"
#include "files/OpenDriver.h"
#include "files/ReaderServices.h"
#include "files/RtfReader.h"
#include "formats/PackageMemory.h"
#include "formats/PackagePicture.h"
#include "formats/XML.h"
#include "formats/Zip.h"
#include "formats/odt/OdtNames.h"
#include "foundation/base/Arithmetic.h"
#include "foundation/base/Errors.h"
#include "foundation/drawing/FontManager.h"
#include "foundation/pictures/Metafile.h"
#include "foundation/text/CharTables.h"
#include "foundation/text/CodePages.h"
#include "foundation/text/LanguageTags.h"
#include "foundation/text/LocaleDates.h"
#include "foundation/ui/MessageBoxes.h"

#include <algorithm>
#include <array>
#include <clocale>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unistd.h>
#include <unordered_map>
#include <vector>

// --- Values -------------------------------------------------------------------------

TOdtNumber ParseOdtNumber(std::u16string_view text) {
    size_t n = 0;
    while (n < text.size() && ((text[n] >= u'0' && text[n] <= u'9') || text[n] == u'-' || text[n] == u'.'))
        ++n;
    TOdtNumber out;
    const std::string number(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n));
    // Parsed by hand: the reading never depends on the locale's separator.
    bool negative = false, digits = false, fraction = false, bad = false;
    double value = 0, scale = 1;
    for (size_t i = 0; i < number.size(); ++i) {
        const char c = number[i];
        if (c == '-') {
            if (i != 0)
                bad = true;
            negative = true;
        } else if (c == '.') {
            if (fraction)
                bad = true;
            fraction = true;
        } else {
            digits = true;
            if (fraction)
                value += (c - '0') * (scale /= 10);
            else
                value = std::min(value * 10 + (c - '0'), 1e15);
        }
    }
    out.Value = bad || !digits ? 0 : negative ? -value : value;
    const std::u16string_view rest = text.substr(n);
    out.Unit = rest == u"pt" ? kOdtPoints : rest == u"in" ? kOdtInches : rest == u"cm" ? kOdtCentimetres
             : rest == u"%" ? kOdtPercent : kOdtNoUnit;
    return out;
}

int32_t OdtLengthToTwips(std::u16string_view text) {
    const TOdtNumber n = ParseOdtNumber(text);
    // Ten kilometres is more than any page: the products below stay in range.
    const double v = std::clamp(n.Value, -1e6, 1e6);
    const int32_t r = static_cast<int32_t>(std::nearbyint(v * 100));
    switch (n.Unit) {
    case kOdtPoints: return MulDiv(r, 20, 100);
    case kOdtInches: return MulDiv(r, 1440, 100);
    case kOdtCentimetres: return MulDiv(r, 1440, 254);
    default: return static_cast<int32_t>(std::nearbyint(v));
    }
}

uint32_t OdtColor(std::u16string_view text) {
    constexpr uint32_t kAuto = 0xFF000000u;
    if (text.size() != 7 || text[0] != u'#')
        return kAuto;
    uint32_t rgb = 0;
    for (size_t i = 1; i < 7; ++i) {
        const char16_t c = text[i];
        const int d = c >= u'0' && c <= u'9' ? c - u'0' : c >= u'a' && c <= u'f' ? c - u'a' + 10
                    : c >= u'A' && c <= u'F' ? c - u'A' + 10 : -1;
        if (d < 0)
            return kAuto;
        rgb = rgb << 4 | static_cast<uint32_t>(d);
    }
    return (rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16 & 0xFF);
}

int32_t OdtNumberFormatLetter(std::u16string_view text) {
    if (text.empty())
        return 0;
    switch (text[0]) {
    case u'a': return 1;
    case u'A': return 2;
    case u'i': return 3;
    case u'I': return 4;
    default: return 0;
    }
}

namespace {

constexpr int32_t kAutoColor = static_cast<int32_t>(0xFF000000u);
constexpr int kModeMain = 0, kModeFootnote = 1, kModeEndnote = 2, kModeHeaderFooter = 3;
constexpr char16_t kAutoPrefix[] = u"_qwp_";

std::string Narrow(std::u16string_view text) {
    std::string out;
    if (std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0x80; }))
        out.assign(text.begin(), text.end());
    else
        WideToAnsi(text, 0, out);
    return out;
}

// Rewrites an item of a stream in place.
void PutRecord(uint8_t* at, uint8_t kind, uint32_t value) {
    at[0] = 0;
    at[1] = kind;
    at[2] = 0;
    for (int i = 0; i < 4; ++i)
        at[3 + i] = static_cast<uint8_t>(value >> (8 * i));
    at[7] = 1;
}

// The smallest page side a file may set: one inch.
constexpr int32_t kMinPageSide = 1440;

std::u16string Wide(std::string_view text) { return std::u16string(text.begin(), text.end()); }

std::u16string Attr(const TXML& e, std::string_view name) {
    std::u16string value;
    e.FindAttribute(name, value);
    return value;
}

bool HasAttr(const TXML& e, std::string_view name) {
    std::u16string value;
    return e.FindAttribute(name, value);
}

bool Exists(const TXML& e) { return &e != &EmptyXMLElement(); }

// The text of an element of a part read with its text runs as children.
std::u16string TextOf(const TXML& e) {
    std::u16string text(e.Text());
    for (size_t i = 0; i < e.Count(); ++i)
        if (e.Child(i).Name() == "content:qwp")
            text += e.Child(i).Text();
    return text;
}

// An integer attribute; the fallback when it is no number.
int32_t IntOr(std::u16string_view text, int32_t fallback) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    if (i >= text.size() || text[i] < u'0' || text[i] > u'9')
        return fallback;
    int64_t v = 0;
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9')
        v = std::min<int64_t>(v * 10 + (text[i++] - u'0'), INT32_MAX);
    return static_cast<int32_t>(negative ? -v : v);
}

int32_t Length(std::u16string_view text) { return RtfLength(OdtLengthToTwips(text)); }

// The child of that name whose attribute has that value.
const TXML& ChildWith(const TXML& e, std::string_view name, std::string_view attribute, std::u16string_view value) {
    return e.FindChildWithAttribute(name, attribute, value);
}

// The program's decimal separator is "." while a package is read, whatever
// the user's locale, and comes back however the reading ends.
class TDecimalPoint {
public:
    TDecimalPoint() {
        if (const char* current = std::setlocale(LC_NUMERIC, nullptr))
            m_saved = current;
        std::setlocale(LC_NUMERIC, "C");
    }
    ~TDecimalPoint() {
        if (!m_saved.empty())
            std::setlocale(LC_NUMERIC, m_saved.c_str());
    }
    TDecimalPoint(const TDecimalPoint&) = delete;
    TDecimalPoint& operator=(const TDecimalPoint&) = delete;

private:
    std::string m_saved;
};

// A list read from the package: the id and style name it was made with.
struct TOdtListInfo {
    TAutoListHandle Handle = kNoAutoList;
    std::u16string Id;
    std::u16string StyleName;
};

class TOdtReader {
public:
    TOdtReader(TDocReadContext& c, TUnpackedZip& zip) : m_c(c), m_doc(*c.Doc), m_zip(zip) {
        ChargePackageReading(c, zip, m_xml);
        m_contentXml.ChargeNodes = m_xml.ChargeNodes;
    }

    void Read();
    void Finish();

private:
    // --- Package ---
    const TXML& LoadEntry(const std::string& name);
    bool OpenContent();
    void ReadBody();
    void ReadSettings();
    std::u16string DateStyleToPicture(const std::u16string& name);

    // --- Styles ---
    void ReadProperties(const TXML& e, TParFormat& pf, TCharFormat& cf);
    void ReadFontName(std::u16string_view name, TCharFormat& cf);
    void ReadTabStops(const TXML& tabs, TParFormat& pf);
    void ShiftTabs(TParFormat& pf);
    void ReadStyle(const TXML& e, bool automatic, bool fromStyles);
    int32_t FindStyle(const TStyleList* list, bool usePrefix, std::u16string_view name) const;
    void ReadStyles();
    void ReadNoteSettings(const TXML& e, TNoteSettings& settings);
    void ReadListLevelStyle(const TXML& e, TAutoList& list);
    void ReadListLevelProperties(const TXML& e, TAutoList& list, TListLevel& level);
    const TStyle* FindTextStyle(std::u16string_view name) const;
    const TXML& FindListStyle(std::u16string_view name) const;

    // --- Body ---
    void ReadElements(const TXML& e);
    void ReadElement(const TXML& e);
    void ReadParagraph(const TXML& e);
    void ReadList(const TXML& e);
    void ReadListItem(const TXML& e);
    void RestartList(int32_t number);
    void ReadSpan(const TXML& e);
    void ReadHyperlink(const TXML& e);
    void ReadBookmark(const TXML& e, int kind);
    void ReadNote(const TXML& e, int kind);
    void ReadNoteCitation(const TXML& citation, bool automatic);
    void ReadField(const TXML& e, int name);
    void ReadToc(const TXML& e);
    void ReadFrame(const TXML& e);
    void ReadTableBreak(const TXML& e);
    void ReadMetaElement(const TXML& e, int name);
    void AppendText(std::u16string_view text);
    void EmitRunFormat();
    TObjectHandle BeginField(int32_t type, const std::string& code);
    void EndField(const TXML& e, TObjectHandle field);
    TDocObject* LoadPicture(const std::u16string& href);
    TObjectHandle HandleOf(const TDocObject* object) const;

    // --- Pages and sections ---
    void ApplyMasterPage();
    void ReadMasterPage(const std::u16string& name, TSection& section);
    void ReadHeaderFooter(const TXML& e, int slot, TSection& section, const TSection* previous);
    void ReadColumns(const TXML& properties, TSection& section);
    void ReadSection(const TXML& e);
    void BreakSectionAfter(TPar& par, TSection& section);
    TSection& AppendSection(const TSection* copyOf, int32_t breakKind);

    // --- Fix-ups ---
    void RemoveTrailingSection();
    void ResolveOutlineLinks();
    void ResolveChapterFields();

    TPar& Current() { return *m_c.CurrentPar; }
    bool Restricted() const { return m_doc.Flag(kFlagInsertHeaderFooter); }
    void AppendItem(uint8_t kind, uint32_t value) { AppendObjectRecord(Current().Stream, kind, value); }
    void AppendChar(uint8_t kind, uint32_t value, uint8_t text) {
        AppendItem(kind, value);
        Current().PlainText.AppendByte(text);
    }
    void AppendSpecial(uint8_t code) { AppendChar(kItemSpecialChar, code, code); }
    void AppendBytes(const char* bytes, int32_t n) {
        Current().Stream.Append(bytes, n);
        Current().PlainText.Append(bytes, n);
    }
    void NewParagraph();
    TPar* PreviousParagraph();
    TObjectHandle AddMark(std::unique_ptr<TField> field);
    void ForgetOpenMark(TObjectHandle mark);
    bool EndsSection(const TPar& par) const;

    TDocReadContext& m_c;
    TDoc& m_doc;
    TUnpackedZip& m_zip;
    TXMLContext m_xml;
    TXMLRoots m_roots;
    std::vector<uint8_t> m_bytes;
    // The content is read a child of its text at a time, inflated a piece
    // at a time: its root keeps only what comes before the body (the font
    // faces and automatic styles), and one child's tree lives in m_childXml
    // until the next.
    TXMLContext m_contentXml;
    std::unique_ptr<TZipEntryReader> m_contentEntry;
    std::unique_ptr<TXMLPullParser> m_contentReader;
    TXMLContext m_childXml{size_t{64} << 10};
    TTreeCharge m_childCharge{m_c, m_childXml};
    const TXML* m_content = &EmptyXMLElement();
    const TXML* m_stylesRoot = &EmptyXMLElement();
    TStyleList* m_textStyles = nullptr;
    std::unique_ptr<TStyleList> m_autoPar, m_autoText;
    int m_mode = kModeMain;
    bool m_tabsRelative = true;
    bool m_inParagraph = false;
    bool m_inToc = false;
    bool m_chapterSeen = false;
    bool m_numberedItem = false;
    bool m_listHeader = false;
    bool m_inSection = false;
    bool m_flushing = false;
    TCharFormat m_base{}, m_run{}, m_last{};
    TCharFormat m_defaultChar{};
    TParFormat m_defaultPar{};
    TAutoListHandle m_list = kNoAutoList;
    int m_depth = -1;
    std::vector<const TXML*> m_deferred;
    std::u16string m_pendingMaster;
    bool m_masterPending = false;
    int32_t m_tocLevel = 9;
    size_t m_walkDepth = 0;
    // The start of a note's first paragraph, kept until that paragraph is read.
    std::string m_prefixStream, m_prefixText;
    bool m_prefixPending = false;
    std::vector<std::unique_ptr<TPar>>* m_pars = nullptr;
    std::vector<TSection*> m_sections;
    std::vector<std::pair<std::string, TObjectHandle>> m_openBookmarks;
    std::vector<TOdtListInfo> m_lists;
    // Hyperlinks with the table-of-contents level they were read at.
    std::vector<std::pair<TObjectHandle, int32_t>> m_links;
    std::vector<std::u16string> m_keywords;
    TTabTable m_scratchTabs;
    // The levels whose left indent comes from the space before the number.
    std::map<const TAutoList*, std::array<bool, kListLevelCount>> m_spaceBefore;
    // The master page each section was read from.
    std::map<const TSection*, std::u16string> m_masterNames;
    // Scratch of the text conversion, kept between runs.
    std::u16string m_textWide;
    std::string m_textBytes;
    std::vector<size_t> m_runEnds;
    std::vector<uint32_t> m_runCodePages;
};

// --- Package ------------------------------------------------------------------------

const TXML& TOdtReader::LoadEntry(const std::string& name) {
    if (!m_zip.Find(name) || !m_zip.ReadEntry(name, m_bytes))
        return EmptyXMLElement();
    return LoadXMLBlock(m_xml, m_bytes, name, &m_roots);
}

// True when the content has a text body, which the reader then stands in.
bool TOdtReader::OpenContent() {
    const std::string name = "content.xml";
    const TPackedFile* packed = m_zip.Find(name);
    if (!packed)
        return false;
    // Read in pieces, the content still counts as if it were held: one that
    // inflates past the budget is refused before it is read.
    ChargeDocumentMemory(m_c, static_cast<int64_t>(packed->Entry.Size));
    m_contentEntry = m_zip.OpenEntry(name);
    TZipEntryReader* const entry = m_contentEntry.get();
    const size_t offset = static_cast<size_t>(packed->Entry.DataOffset);
    const auto more = [entry, offset](std::vector<uint8_t>& buffer, size_t count) {
        if (entry->Append(buffer, count) != TZipRead::Done)
            throw EDecompressionError("An entry of the archive is damaged.", offset);
        return !entry->AtEnd();
    };
    m_contentXml.XMLOdtMode = true;
    m_contentXml.XMLMixedContent = true;
    m_contentReader = std::make_unique<TXMLPullParser>(m_contentXml, more, packed->Entry.Size, name);
    m_content = &m_contentReader->Root();
    // An encrypted package keeps its parts as ciphertext: no tree comes of
    // them, and an empty document would pass for what the file holds.
    if (m_content->Name() != "office:document-content")
        throw EFormatError("content.xml holds no document", 0);
    return m_contentReader->Enter("office:body", TXMLPassed::Kept) && m_contentReader->Enter("office:text");
}

void TOdtReader::ReadBody() {
    // Progress in kilobytes of the content read.
    const bool progress = !FileServices().BatchConversion();
    if (progress)
        DocShellServices().StartProgress(static_cast<int32_t>(m_contentReader->Size() >> 10));
    int32_t shown = 0;
    while (const TXML* child = m_contentReader->Next(m_childXml)) {
        // Whatever a paragraph defers is read before it ends, so nothing
        // points into the child once it is read.
        ReadElement(*child);
        m_childXml.Reset();
        m_childCharge.Released();
        const int32_t done = static_cast<int32_t>(m_contentReader->Offset() >> 10);
        if (progress && done != shown)
            DocShellServices().UpdateProgress(shown = done);
    }
}

void TOdtReader::ReadSettings() {
    const TXML& settings = LoadEntry("settings.xml").FindChild("office:settings");
    const TXML& view = ChildWith(settings, "config:config-item-set", "config:name", u"ooo:view-settings");
    const TXML& entry = ChildWith(view, "config:config-item-map-indexed", "config:name", u"Views")
                            .FindChild("config:config-item-map-entry");
    const TXML& type = ChildWith(entry, "config:config-item", "config:name", u"ZoomType");
    const TXML& factor = ChildWith(entry, "config:config-item", "config:name", u"ZoomFactor");
    switch (IntOr(type.Text(), 0)) {
    case 1: m_doc.ZoomKind = kZoomTextWidth; break;
    case 2: m_doc.ZoomKind = kZoomWholePage; break;
    case 3: m_doc.ZoomKind = kZoomPageWidth; break;
    default: m_doc.ZoomKind = kZoomPercent; break;
    }
    m_doc.Zoom = std::clamp(IntOr(factor.Text(), 100), kMinZoom, kMaxZoom);
    const TXML& configuration = ChildWith(settings, "config:config-item-set", "config:name", u"ooo:configuration-settings");
    const TXML& relative = ChildWith(configuration, "config:config-item", "config:name", u"TabsRelativeToIndent");
    m_tabsRelative = relative.Text() != u"false";
}

std::u16string TOdtReader::DateStyleToPicture(const std::u16string& name) {
    const TXML* style = &EmptyXMLElement();
    for (const TXML* root : {m_content, m_stylesRoot}) {
        const TXML& automatic = root->FindChild("office:automatic-styles");
        for (const char* kind : {"number:date-style", "number:time-style"})
            if (!Exists(*style))
                style = &ChildWith(automatic, kind, "style:name", name);
    }
    const bool ampm = Exists(style->FindChild("number:am-pm"));
    std::u16string picture;
    for (size_t i = 0; i < style->Count(); ++i) {
        const TXML& e = style->Child(i);
        const bool shortForm = Attr(e, "number:style") == u"short";
        auto add = [&](const char16_t* longForm, const char16_t* brief) { picture += shortForm ? brief : longForm; };
        switch (OdtNameIndex(e.Name())) {
        case kOnNumberDay: add(u"dd", u"d"); break;
        case kOnNumberDayOfWeek: add(u"dddd", u"ddd"); break;
        case kOnNumberMonth:
            if (Attr(e, "number:textual") == u"true")
                add(u"MMMM", u"MMM");
            else
                add(u"MM", u"M");
            break;
        case kOnNumberYear: add(u"yyyy", u"yy"); break;
        case kOnNumberHours: ampm ? add(u"hh", u"h") : add(u"HH", u"H"); break;
        case kOnNumberMinutes: add(u"mm", u"m"); break;
        case kOnNumberSeconds: add(u"ss", u"s"); break;
        case kOnNumberAmPm: picture += u"tt"; break;
        case kOnNumberText: picture += TextOf(e); break;
        default: break;
        }
    }
    return picture;
}

// --- Styles -------------------------------------------------------------------------

void TOdtReader::ReadFontName(std::u16string_view name, TCharFormat& cf) {
    if (name.empty() || !FontManagerExists())
        return;
    std::u16string family;
    for (const TXML* root : {m_content, m_stylesRoot}) {
        const TXML& face = ChildWith(root->FindChild("office:font-face-decls"), "style:font-face", "style:name", name);
        if (Exists(face)) {
            face.FindAttribute("svg:font-family", family);
            break;
        }
    }
    std::erase(family, u'\'');
    family = family.substr(0, family.find(u','));
    const size_t first = family.find_first_not_of(u' ');
    family = first == std::u16string::npos ? std::u16string() : family.substr(first, family.find_last_not_of(u' ') - first + 1);
    const std::string face = Narrow(family.empty() ? name : std::u16string_view(family));
    cf[kCharFont] = FontManager().FontIndex(face, kDefaultCharset, TFontManager::TShortening::No);
}

void TOdtReader::ReadTabStops(const TXML& tabs, TParFormat& pf) {
    m_scratchTabs.Clear();
    for (size_t i = 0; i < tabs.Count(); ++i) {
        const TXML& tab = tabs.Child(i);
        if (OdtNameIndex(tab.Name()) != kOnStyleTabStop)
            continue;
        const int32_t position = Length(Attr(tab, "style:position"));
        if (position <= 0)
            continue;
        const std::u16string type = Attr(tab, "style:type");
        const std::u16string leader = Attr(tab, "style:leader-text");
        const uint8_t kind = type == u"center" ? kTabCenter : type == u"right" ? kTabRight : type == u"char" ? kTabDecimal : kTabLeft;
        const char16_t l = leader.empty() ? 0 : leader[0];
        const uint8_t lead = l == u'.' ? kLeaderDots : l == u'-' ? kLeaderHyphens : l == u'_' ? kLeaderUnderline : kLeaderNone;
        if (!m_scratchTabs.Exists(position))
            m_scratchTabs.Add(PackTabStop(position, kind, lead));
    }
    if (m_scratchTabs.Count() > 0 && TabManager()) {
        m_scratchTabs.Sort();
        pf[kParTabTable] = TabManager()->Intern(m_scratchTabs);
    } else if (m_scratchTabs.Count() == 0) {
        pf[kParTabTable] = -1;
    }
}

void TOdtReader::ShiftTabs(TParFormat& pf) {
    const int32_t indent = pf[kParLeftIndent];
    const int32_t index = pf[kParTabTable];
    if (!m_tabsRelative || index == kUndefinedAttr || index < 0 || indent == kUndefinedAttr || indent == 0 || !TabManager())
        return;
    const TTabTable* table = TabManager()->Table(index);
    if (!table || table->Count() == 0)
        return;
    TTabTable shifted;
    for (int32_t i = 0; i < table->Count(); ++i) {
        const uint32_t stop = table->Stop(i);
        const int32_t position = RtfPositiveLength(TabStopPosition(stop) + indent);
        if (position > 0 && !shifted.Exists(position))
            shifted.Add(PackTabStop(position, TabStopType(stop), UnpackTabStop(stop).Leader));
    }
    shifted.Sort();
    pf[kParTabTable] = TabManager()->Intern(shifted);
}

void TOdtReader::ReadProperties(const TXML& e, TParFormat& pf, TCharFormat& cf) {
    const std::u16string underlineWidth = Attr(e, "style:text-underline-width");
    const std::u16string underlineType = Attr(e, "style:text-underline-type");
    const bool wordsOnly = Attr(e, "style:text-line-through-mode") == u"skip-white-space" ||
                           Attr(e, "style:text-underline-mode") == u"skip-white-space";
    for (size_t i = 0; i < e.AttributeCount(); ++i) {
        const std::u16string_view v = e.AttributeValue(i);
        const int name = OdtNameIndex(e.AttributeName(i));
        const int value = OdtNameIndex(Narrow(v));
        switch (name) {
        case kOnFoMarginLeft: pf[kParLeftIndent] = Length(v); break;
        case kOnFoMarginRight: pf[kParRightIndent] = Length(v); break;
        case kOnFoTextIndent: pf[kParFirstIndent] = Length(v); break;
        case kOnFoMarginTop: pf[kParSpaceBefore] = RtfPositiveLength(Length(v)); break;
        case kOnFoMarginBottom: pf[kParSpaceAfter] = RtfPositiveLength(Length(v)); break;
        case kOnFoLineHeight: {
            const TOdtNumber n = ParseOdtNumber(v);
            if (n.Unit == kOdtPercent) {
                pf[kParLineSpacing] = std::clamp(MulDiv(240, static_cast<int32_t>(std::clamp(n.Value, 0.0, 10000.0)), 100), 0, kMaxRtfLength);
                pf[kParLineSpacingMultiple] = 1;
            } else {
                pf[kParLineSpacing] = value == kOnNormal ? 0 : -RtfPositiveLength(Length(v));
                pf[kParLineSpacingMultiple] = 0;
            }
            break;
        }
        case kOnStyleLineHeightAtLeast:
            pf[kParLineSpacing] = RtfPositiveLength(Length(v));
            pf[kParLineSpacingMultiple] = 0;
            break;
        case kOnStyleLineSpacing:
            pf[kParLineSpacing] = RtfPositiveLength(Length(v) + 240);
            pf[kParLineSpacingMultiple] = 0;
            break;
        case kOnFoTextAlign:
            pf[kParAlignment] = value == kOnCenter ? 1 : (value == kOnEnd || value == kOnRight) ? 2 : value == kOnJustify ? 3 : 0;
            break;
        case kOnFoBreakBefore: pf[kParPageBreakBefore] = value == kOnPage ? 1 : 0; break;
        case kOnFoKeepTogether: pf[kParKeepIntact] = value == kOnAlways ? 1 : 0; break;
        case kOnFoKeepWithNext: pf[kParKeepWithNext] = value == kOnAlways ? 1 : 0; break;
        case kOnFoOrphans:
        case kOnFoWidows: pf[kParWidowControl] = IntOr(v, 0) != 0 ? 1 : 0; break;
        case kOnFoHyphenate: pf[kParNoHyphenation] = value == kOnTrue ? 0 : 1; break;
        case kOnStyleTabStopDistance: {
            const int32_t width = Length(v);
            if (width > 0)
                m_doc.DefaultTabWidth = std::clamp(width, 15, kMaxRtfLength);
            break;
        }
        case kOnFoColor: cf[kCharColor] = static_cast<int32_t>(OdtColor(v)); break;
        case kOnStyleUseWindowFontColor:
            if (value == kOnTrue)
                cf[kCharColor] = kAutoColor;
            break;
        case kOnFoBackgroundColor: cf[kCharHighlight] = static_cast<int32_t>(OdtColor(v)); break;
        case kOnFoFontSize: {
            const TOdtNumber n = ParseOdtNumber(v);
            if (n.Unit == kOdtPoints)
                cf[kCharSize] = std::clamp(static_cast<int32_t>(std::nearbyint(n.Value * 2)), 2, 3276);
            else if (n.Unit == kOdtPercent)
                cf[kCharSize] = -static_cast<int32_t>(std::clamp(n.Value, 1.0, 10000.0));
            break;
        }
        case kOnStyleFontName: ReadFontName(v, cf); break;
        case kOnFoFontWeight: cf[kCharBold] = value == kOnNormal ? 0 : 1; break;
        case kOnFoFontStyle: cf[kCharItalic] = value == kOnNormal ? 0 : 1; break;
        case kOnFoFontVariant:
            cf[kCharSmallCaps] = value == kOnSmallCaps ? 1 : 0;
            if (cf[kCharSmallCaps] == 1)
                cf[kCharAllCaps] = 0;
            break;
        case kOnFoTextTransform:
            cf[kCharAllCaps] = value == kOnUppercase ? 1 : 0;
            if (cf[kCharAllCaps] == 1)
                cf[kCharSmallCaps] = 0;
            break;
        case kOnFoTextShadow:
            cf[kCharShadow] = value == kOnNone ? 0 : 1;
            if (cf[kCharShadow] == 1)
                cf[kCharOutline] = 0;
            break;
        case kOnStyleTextOutline:
            cf[kCharOutline] = value == kOnTrue ? 1 : 0;
            if (cf[kCharOutline] == 1)
                cf[kCharShadow] = 0;
            break;
        case kOnStyleFontRelief:
            cf[kCharEmboss] = value == kOnEmbossed ? 1 : 0;
            cf[kCharEngrave] = value == kOnEngraved ? 1 : 0;
            break;
        case kOnStyleTextLineThroughStyle:
            if (value == kOnNone)
                cf[kCharStrikeout] = 0, cf[kCharDoubleStrikeout] = 0;
            else
                cf[kCharStrikeout] = 1;
            break;
        case kOnStyleTextLineThroughType:
            if (value == kOnDouble)
                cf[kCharStrikeout] = 0, cf[kCharDoubleStrikeout] = 1;
            else if (value == kOnNone)
                cf[kCharStrikeout] = 0, cf[kCharDoubleStrikeout] = 0;
            else
                cf[kCharStrikeout] = 1, cf[kCharDoubleStrikeout] = 0;
            break;
        case kOnStyleTextUnderlineStyle: {
            struct TKind {
                int Name;
                int32_t Plain, Bold, Double;
            };
            static constexpr TKind kKinds[] = {
                {kOnSolid, 1, 6, 3},       {kOnDotted, 4, 20, 4},       {kOnDash, 7, 23, 7},
                {kOnDotDash, 9, 25, 9},    {kOnDotDotDash, 10, 26, 10}, {kOnWave, 11, 27, 43},
                {kOnLongDash, 39, 55, 39}, {kOnNone, 0, 0, 0},
            };
            for (const TKind& k : kKinds) {
                if (k.Name != value)
                    continue;
                cf[kCharUnderline] = underlineType == u"double" ? k.Double : underlineWidth == u"bold" ? k.Bold : k.Plain;
                if (value == kOnSolid && wordsOnly)
                    cf[kCharUnderline] = kUnderlineWords;
            }
            break;
        }
        case kOnStyleTextUnderlineColor:
            cf[kCharUnderlineColor] = v == u"font-color" ? kAutoColor : static_cast<int32_t>(OdtColor(v));
            break;
        case kOnStyleTextPosition:
            cf[kCharScript] = v.starts_with(u"super") ? 1 : v.starts_with(u"sub") ? 2 : 0;
            break;
        case kOnStyleTextScale: {
            const int32_t scale = static_cast<int32_t>(std::nearbyint(std::clamp(ParseOdtNumber(v).Value, 1.0, 600.0)));
            cf[kCharScale] = scale;
            break;
        }
        case kOnFoLetterSpacing: cf[kCharSpacing] = value == kOnNormal ? 0 : Length(v); break;
        case kOnStyleLetterKerning: cf[kCharKerning] = value == kOnTrue ? 20 : 0; break;
        case kOnFoLanguage:
            if (value == kOnZxx) {
                cf[kCharLanguage] = kLangNoProof;
            } else if (HasAttr(e, "fo:country")) {
                const int32_t id = LanguageTagToLcid(Narrow(v) + "-" + Narrow(Attr(e, "fo:country")));
                if (id > 0)
                    cf[kCharLanguage] = NormalizeLanguageId(std::clamp(id, 0, 0xFFFF));
            }
            break;
        default: break;
        }
    }
    const TXML& tabs = e.FindChild("style:tab-stops");
    if (Exists(tabs))
        ReadTabStops(tabs, pf);
}

void TOdtReader::ReadStyle(const TXML& e, bool automatic, bool fromStyles) {
    const std::u16string name = Attr(e, "style:name");
    const std::u16string family = Attr(e, "style:family");
    if (name.empty() || family.empty())
        return;
    TStyleList* list = nullptr;
    if (family == u"paragraph")
        list = automatic ? m_autoPar.get() : m_doc.Styles.get();
    else if (family == u"text")
        list = automatic ? m_autoText.get() : m_textStyles;
    if (!list)
        return;
    auto style = std::make_unique<TStyle>(list);
    ResetParFormat(style->ParFormat);
    ResetCharFormat(style->CharFormat);
    std::u16string stored = automatic && fromStyles ? std::u16string(kAutoPrefix) + name : name;
    style->SourceStyleId = Narrow(stored);
    std::u16string display = Attr(e, "style:display-name");
    style->DisplayName = Narrow(display.empty() ? name : display);
    style->KeyName = style->DisplayName;
    style->SourceBasedOnName = Narrow(Attr(e, "style:parent-style-name"));
    style->SourceNextStyleName = Narrow(Attr(e, "style:next-style-name"));
    style->IsCharStyle = family == u"text";
    ReadProperties(e.FindChild("style:paragraph-properties"), style->ParFormat, style->CharFormat);
    ReadProperties(e.FindChild("style:text-properties"), style->ParFormat, style->CharFormat);
    if (HasAttr(e, "style:default-outline-level")) {
        const int32_t n = IntOr(Attr(e, "style:default-outline-level"), 10);
        style->ParFormat[kParOutlineLevel] = std::min(9, std::max(0, n - 1));
    }
    style->MasterPageName = Attr(e, "style:master-page-name");
    style->CharFormatAsRead = style->CharFormat;
    style->ParFormatAsRead = style->ParFormat;
    ChargeDocumentMemory(m_c, static_cast<int64_t>(sizeof(TStyle)) + 64);
    list->Add(std::move(style));
}

int32_t TOdtReader::FindStyle(const TStyleList* list, bool usePrefix, std::u16string_view name) const {
    if (!list || name.empty())
        return -1;
    std::string wanted = usePrefix && m_mode == kModeHeaderFooter ? Narrow(kAutoPrefix) : std::string();
    wanted += Narrow(name);
    for (int32_t i = list->Count() - 1; i >= 0; --i)
        if ((*list)[i].SourceStyleId == wanted)
            return i;
    return -1;
}

const TStyle* TOdtReader::FindTextStyle(std::u16string_view name) const {
    if (const int32_t i = FindStyle(m_autoText.get(), true, name); i >= 0)
        return &(*m_autoText)[i];
    if (const int32_t i = FindStyle(m_textStyles, false, name); i >= 0)
        return &(*m_textStyles)[i];
    return nullptr;
}

void TOdtReader::ReadNoteSettings(const TXML& e, TNoteSettings& settings) {
    const std::u16string format = Attr(e, "style:num-format");
    if (!format.empty()) {
        switch (format[0]) {
        case u'1': settings.NumberFormat = 0; break;
        case u'I': settings.NumberFormat = 1; break;
        case u'i': settings.NumberFormat = 2; break;
        case u'A': settings.NumberFormat = 3; break;
        case u'a': settings.NumberFormat = 4; break;
        default: break;
        }
    }
    const std::u16string position = Attr(e, "text:footnotes-position");
    if (position == u"section") settings.Position = kNotesEndOfSection;
    else if (position == u"page") settings.Position = kNotesBottomOfPage;
    else if (position == u"text") settings.Position = kNotesBeneathText;
    else if (position == u"document") settings.Position = kNotesEndOfDocument;
    const std::u16string restart = Attr(e, "text:start-numbering-at");
    if (restart == u"document") settings.Restart = 0;
    else if (restart == u"chapter") settings.Restart = 1;
    else if (restart == u"page") settings.Restart = 2;
    if (HasAttr(e, "text:start-value"))
        settings.StartNumber = std::clamp(IntOr(Attr(e, "text:start-value"), 0) + 1, 1, 16383);
}

void TOdtReader::ReadListLevelProperties(const TXML& e, TAutoList& list, TListLevel& level) {
    TParFormat& pf = level.LevelParFormat;
    if (Attr(e, "text:list-level-position-and-space-mode") == u"label-alignment") {
        const TXML& alignment = e.FindChild("style:list-level-label-alignment");
        const std::u16string follow = Attr(alignment, "text:label-followed-by");
        if (follow == u"space")
            level.Follow = kFollowSpace;
        else if (follow == u"nothing")
            level.Follow = kFollowNothing;
        const std::u16string align = Attr(alignment, "text:label-alignment");
        if (align == u"center")
            level.Alignment = kMarkerCentre;
        else if (align == u"right")
            level.Alignment = kMarkerRight;
        if (HasAttr(alignment, "fo:margin-left"))
            pf[kParLeftIndent] = Length(Attr(alignment, "fo:margin-left"));
        if (HasAttr(alignment, "fo:text-indent"))
            pf[kParFirstIndent] = Length(Attr(alignment, "fo:text-indent"));
        return;
    }
    int32_t a = 0;
    if (Attr(e, "fo:text-align") == u"end")
        a = Length(Attr(e, "text:min-label-width")) + Length(Attr(e, "text:min-label-distance"));
    const int32_t c = Length(Attr(e, "text:space-before"));
    if (a != 0 || c != 0) {
        pf[kParLeftIndent] = RtfLength(a + c);
        m_spaceBefore[&list][static_cast<size_t>(&level - list.Levels.data())] = true;
    }
    if (pf[kParLeftIndent] == kUndefinedAttr)
        level.Follow = level.LevelText.empty() || level.LevelText.back() == u' ' ? kFollowNothing : kFollowSpace;
    else
        level.Follow = kFollowSpace;
}

void TOdtReader::ReadListLevelStyle(const TXML& e, TAutoList& list) {
    const int32_t n = IntOr(Attr(e, "text:level"), 1);
    if (n < 1 || n > kListLevelCount)
        return;
    TListLevel& level = list.Levels[static_cast<size_t>(n - 1)];
    ResetCharFormat(level.MarkerFormat);
    ResetParFormat(level.LevelParFormat);
    level.LevelText.clear();
    if (const TStyle* style = FindTextStyle(Attr(e, "text:style-name"))) {
        level.MarkerFormat = style->CharFormat;
        level.LevelParFormat = style->ParFormat;
        if (level.MarkerFormat[kCharColor] != kUndefinedAttr && level.MarkerFormat[kCharHighlight] != kUndefinedAttr)
            level.MarkerFormat[kCharColor] = kUndefinedAttr;
    }
    switch (OdtNameIndex(e.Name())) {
    case kOnTextListLevelStyleBullet:
        level.LevelText = Attr(e, "text:bullet-char");
        level.NumberFormat = 23;
        break;
    case kOnTextListLevelStyleImage: {
        level.NumberFormat = 23;
        level.LevelText = u"\uF0B7";
        if (TDocObject* picture = LoadPicture(Attr(e, "xlink:href"))) {
            level.PictureBullet = HandleOf(picture);
            const int32_t height = std::max(1, m_doc.TwipsToPixels(picture->Height));
            for (int32_t i = 2; i <= 2000; ++i) {
                if (m_doc.FontSizeToLogHeight(MulDiv(2 * i, 85, 100)) >= height || i == 2000) {
                    level.MarkerFormat[kCharSize] = 2 * i;
                    break;
                }
            }
        }
        break;
    }
    default: {
        const std::u16string format = Attr(e, "style:num-format");
        if (format.empty()) {
            level.NumberFormat = 255;
        } else {
            static constexpr int32_t kCodes[] = {0, 4, 3, 2, 1};
            level.NumberFormat = kCodes[OdtNumberFormatLetter(format)];
            const int32_t shown = std::clamp(IntOr(Attr(e, "text:display-levels"), 1), 1, n);
            for (int32_t k = n - shown; k < n - 1; ++k) {
                level.LevelText += static_cast<char16_t>(k);
                level.LevelText += u'.';
            }
            level.LevelText += static_cast<char16_t>(n - 1);
        }
        level.LevelText = Attr(e, "style:num-prefix") + level.LevelText + Attr(e, "style:num-suffix");
        level.StartNumber = std::clamp(IntOr(Attr(e, "text:start-value"), 1), 0, 32767);
        break;
    }
    }
    ReadProperties(e.FindChild("style:text-properties"), level.LevelParFormat, level.MarkerFormat);
    ReadListLevelProperties(e.FindChild("style:list-level-properties"), list, level);
}

void TOdtReader::ReadStyles() {
    const TXML& common = m_stylesRoot->FindChild("office:styles");
    TSection& first = *m_sections.front();
    for (size_t i = 0; i < common.Count(); ++i) {
        const TXML& e = common.Child(i);
        if (e.Name() == "text:notes-configuration") {
            const std::u16string kind = Attr(e, "text:note-class");
            if (kind == u"footnote")
                ReadNoteSettings(e, first.Footnotes);
            else if (kind == u"endnote")
                ReadNoteSettings(e, first.Endnotes);
        }
    }
    m_defaultChar = DefaultCharFormat();
    m_defaultPar = DefaultParFormat();
    for (size_t i = 0; i < common.Count(); ++i) {
        const TXML& e = common.Child(i);
        const int name = OdtNameIndex(e.Name());
        if (name == kOnStyleDefaultStyle && Attr(e, "style:family") == u"paragraph") {
            ReadProperties(e.FindChild("style:paragraph-properties"), m_defaultPar, m_defaultChar);
            ReadProperties(e.FindChild("style:text-properties"), m_defaultPar, m_defaultChar);
            if (m_defaultChar[kCharSize] < 0)
                m_defaultChar[kCharSize] = MulDiv(DefaultCharFormat()[kCharSize], -m_defaultChar[kCharSize], 100);
            ShiftTabs(m_defaultPar);
        } else if (name == kOnStyleStyle) {
            ReadStyle(e, false, true);
        }
    }
    TStyleList& styles = *m_doc.Styles;
    // Looked up by name once: a file may hold a hundred thousand styles.
    std::unordered_map<std::string, int32_t> byName;
    for (int32_t i = 0; i < styles.Count(); ++i)
        byName[styles[i].SourceStyleId] = i; // the last of a name, as FindStyle
    const auto named = [&](const std::string& name) {
        const auto found = name.empty() ? byName.end() : byName.find(name);
        return found == byName.end() ? -1 : found->second;
    };
    for (int32_t i = styles.Count() - 1; i >= 0; --i) {
        TStyle& s = styles[i];
        s.BasedOn = named(s.SourceBasedOnName);
        const int32_t next = named(s.SourceNextStyleName);
        s.NextStyle = next >= 0 ? next : 0;
        s.ParFormat[kParStyle] = i;
        s.ParFormatAsRead[kParStyle] = i;
    }
    if (styles.Count() > 0) {
        // The fix-up works on the reader's list: the paragraph styles stand
        // in it while it runs.
        std::unique_ptr<TStyleList> textStyles = std::move(m_c.ReaderStyles);
        m_c.ReaderStyles = std::move(m_doc.Styles);
        FixUpLoadedStyles(m_c);
        m_doc.Styles = std::move(m_c.ReaderStyles);
        m_c.ReaderStyles = std::move(textStyles);
        m_textStyles = m_c.ReaderStyles.get();
        if (StyleManager())
            StyleManager()->BindBuiltInStyles(*m_doc.Styles);
    }
    TStyleList& list = *m_doc.Styles;
    // What each style's chain gives it, a base before the styles based on
    // it, so that no chain is walked once per style.
    const int32_t count = list.Count();
    std::vector<TCharFormat> chainChars(static_cast<size_t>(count));
    std::vector<TParFormat> chainPars(static_cast<size_t>(count));
    std::vector<uint8_t> composed(static_cast<size_t>(count), 0);
    std::vector<int32_t> walk;
    for (int32_t i = 0; i < count; ++i) {
        for (int32_t at = i; at >= 0 && !composed[static_cast<size_t>(at)]; at = list[at].BasedOn)
            walk.push_back(at);
        for (auto it = walk.rbegin(); it != walk.rend(); ++it) {
            const size_t index = static_cast<size_t>(*it);
            TCharFormat& cf = chainChars[index];
            TParFormat& pf = chainPars[index];
            cf = list[*it].CharFormat;
            pf = list[*it].ParFormat;
            if (const int32_t base = list[*it].BasedOn; base >= 0) {
                const TCharFormat& theirs = chainChars[static_cast<size_t>(base)];
                const int32_t size = cf[kCharSize], their = theirs[kCharSize];
                if (size != kUndefinedAttr && size < 0 && their != kUndefinedAttr)
                    cf[kCharSize] = their < 0 ? MulDiv(size, -their, 100) : MulDiv(-size, their, 100);
                FillUndefinedCharAttrs(cf, theirs);
                FillUndefinedParAttrs(pf, chainPars[static_cast<size_t>(base)]);
            }
            composed[index] = 1;
        }
        walk.clear();
    }
    for (int32_t i = list.Count() - 1; i >= 0; --i) {
        TStyle& s = list[i];
        TCharFormat& cf = s.CharFormatAsRead;
        TParFormat& pf = s.ParFormatAsRead;
        cf = chainChars[static_cast<size_t>(i)];
        pf = chainPars[static_cast<size_t>(i)];
        if (cf[kCharSize] != kUndefinedAttr && cf[kCharSize] < 0)
            cf[kCharSize] = MulDiv(-cf[kCharSize], m_defaultChar[kCharSize], 100);
        cf[kCharSize] = std::clamp(cf[kCharSize] == kUndefinedAttr ? m_defaultChar[kCharSize] : cf[kCharSize], 2, 3276);
        FillUndefinedCharAttrs(cf, m_defaultChar);
        FillUndefinedParAttrs(pf, m_defaultPar);
        if (s.CharFormat[kCharSize] != kUndefinedAttr && s.CharFormat[kCharSize] < 0)
            s.CharFormat[kCharSize] = cf[kCharSize];
        if (s.ParFormat[kParTabTable] != kUndefinedAttr) {
            ShiftTabs(pf);
            s.ParFormat[kParTabTable] = pf[kParTabTable];
        }
        pf[kParStyle] = i;
    }
    if (list.Count() == 0 && StyleManager()) {
        StyleManager()->EnsureNormalStyle(list);
        for (int32_t i = 0; i < list.Count(); ++i) {
            list[i].CharFormatAsRead = DefaultCharFormat();
            list[i].ParFormatAsRead = DefaultParFormat();
            list[i].ParFormatAsRead[kParStyle] = i;
        }
    }
    // Automatic styles: those of the content, then those of the styles part
    // (headers and footers), kept apart by a prefix.
    for (const TXML* root : {m_content, m_stylesRoot}) {
        const TXML& automatic = root->FindChild("office:automatic-styles");
        for (size_t i = 0; i < automatic.Count(); ++i)
            if (OdtNameIndex(automatic.Child(i).Name()) == kOnStyleStyle)
                ReadStyle(automatic.Child(i), true, root == m_stylesRoot);
    }
    for (int32_t i = m_autoPar->Count() - 1; i >= 0; --i) {
        TStyle& s = (*m_autoPar)[i];
        const int32_t parent = FindStyle(&list, false, Wide(s.SourceBasedOnName));
        TCharFormat& cf = s.CharFormatAsRead;
        TParFormat& pf = s.ParFormatAsRead;
        if (parent >= 0) {
            const TStyle& p = list[parent];
            if (cf[kCharSize] != kUndefinedAttr && cf[kCharSize] < 0)
                cf[kCharSize] = MulDiv(-cf[kCharSize], p.CharFormatAsRead[kCharSize], 100);
            FillUndefinedCharAttrs(cf, p.CharFormatAsRead);
            pf[kParStyle] = kUndefinedAttr;
            FillUndefinedParAttrs(pf, p.ParFormatAsRead);
        } else {
            if (cf[kCharSize] != kUndefinedAttr && cf[kCharSize] < 0)
                cf[kCharSize] = MulDiv(-cf[kCharSize], m_defaultChar[kCharSize], 100);
            FillUndefinedCharAttrs(cf, m_defaultChar);
            pf[kParStyle] = kUndefinedAttr;
            FillUndefinedParAttrs(pf, m_defaultPar);
            if (pf[kParStyle] == kUndefinedAttr || !list.ValidIndex(pf[kParStyle]))
                pf[kParStyle] = 0;
        }
        cf[kCharSize] = std::clamp(cf[kCharSize], 2, 3276);
        if (s.ParFormat[kParTabTable] != kUndefinedAttr)
            ShiftTabs(pf);
    }
    // Outline numbering.
    const TXML& outline = common.FindChild("text:outline-style");
    if (Exists(outline)) {
        auto numbering = std::make_unique<TAutoList>();
        for (size_t i = 0; i < outline.Count(); ++i)
            if (OdtNameIndex(outline.Child(i).Name()) == kOnTextOutlineLevelStyle)
                ReadListLevelStyle(outline.Child(i), *numbering);
        const TAutoList& levels = *numbering;
        std::array<TListLevel, kListLevelCount> copy;
        for (int32_t k = 0; k < kListLevelCount; ++k) {
            copy[static_cast<size_t>(k)].LevelParFormat = levels.Levels[static_cast<size_t>(k)].LevelParFormat;
        }
        const TAutoListHandle handle = m_doc.Lists.Add(std::move(numbering));
        m_c.HasListTable = true;
        for (int32_t i = 0; i < list.Count(); ++i) {
            TStyle& s = list[i];
            const int32_t level = s.ParFormatAsRead[kParOutlineLevel];
            if (level == kUndefinedAttr || level < 0 || level >= kBodyTextLevel)
                continue;
            s.ParFormat[kParList] = s.ParFormatAsRead[kParList] = handle;
            s.ParFormat[kParListLevel] = s.ParFormatAsRead[kParListLevel] = level;
            const TParFormat& lf = copy[static_cast<size_t>(level)].LevelParFormat;
            if (lf[kParLeftIndent] != kUndefinedAttr)
                s.ParFormatAsRead[kParLeftIndent] = lf[kParLeftIndent];
            if (lf[kParFirstIndent] != kUndefinedAttr)
                s.ParFormatAsRead[kParFirstIndent] = lf[kParFirstIndent];
        }
    }
}

const TXML& TOdtReader::FindListStyle(std::u16string_view name) const {
    const TXML& automatic = m_content->FindChild("office:automatic-styles");
    const TXML& common = m_stylesRoot->FindChild("office:styles");
    for (const TXML* root : {&automatic, &common})
        for (const char* kind : {"text:list-style", "text:outline-style"})
            if (const TXML& style = ChildWith(*root, kind, "style:name", name); Exists(style))
                return style;
    return EmptyXMLElement();
}

// --- Body ---------------------------------------------------------------------------

void TOdtReader::NewParagraph() {
    ChargeReadParagraph(m_c, Current());
    auto par = std::make_unique<TPar>(&m_doc);
    par->Index = static_cast<int32_t>(m_pars->size());
    m_c.CurrentPar = par.get();
    m_pars->push_back(std::move(par));
}

TPar* TOdtReader::PreviousParagraph() {
    return m_pars->size() >= 2 && m_pars->back().get() == m_c.CurrentPar ? (*m_pars)[m_pars->size() - 2].get() : nullptr;
}

TObjectHandle TOdtReader::AddMark(std::unique_ptr<TField> field) {
    return AddReadField(m_c, std::move(field));
}

void TOdtReader::ForgetOpenMark(TObjectHandle mark) { ForgetOpenField(m_c, mark); }

bool TOdtReader::EndsSection(const TPar& par) const {
    const int32_t n = par.CharCount();
    return n > 0 && par.PlainText.Data()[n - 1] == kCodeSectionBreak;
}

void TOdtReader::EmitRunFormat() {
    const TStyle* style = nullptr;
    if (m_textStyles && m_run[kCharStyle] != kUndefinedAttr && m_textStyles->ValidIndex(m_run[kCharStyle]))
        style = &(*m_textStyles)[m_run[kCharStyle]];
    for (int slot = kCharSlotCount - 1; slot >= 0; --slot) {
        int32_t value = m_run[slot];
        if (value == kUndefinedAttr && style && slot != kCharStyle) {
            const int32_t own = style->CharFormat[slot];
            const bool toggle = (slot >= kCharBold && slot <= kCharDoubleStrikeout) || (slot >= kCharSmallCaps && slot <= kCharEngrave);
            if (own != kUndefinedAttr)
                value = toggle ? (own != 0 ? 1 : 0) : own;
        }
        if (value == kUndefinedAttr)
            value = m_base[slot];
        // A relative size of a text style is taken of the paragraph's size.
        if (slot == kCharSize && value != kUndefinedAttr && value < 0)
            value = std::clamp(MulDiv(-value, m_base[kCharSize] > 0 ? m_base[kCharSize] : 24, 100), 2, 3276);
        if (value == kUndefinedAttr || value == m_last[slot])
            continue;
        m_last[slot] = value;
        AppendItem(static_cast<uint8_t>(slot), static_cast<uint32_t>(value));
    }
}

void TOdtReader::AppendText(std::u16string_view input) {
    if (input.empty())
        return;
    // White space of the markup (line ends, tabs) is one space, as the
    // format has it; spaces that count are written as elements.
    std::u16string& text = m_textWide;
    text.resize(input.size());
    size_t length = 0;
    for (char16_t c : input) {
        if (c == u'\t' || c == u'\r' || c == u'\n')
            c = u' ';
        if (c == u' ' && length > 0 && text[length - 1] == u' ')
            continue;
        text[length++] = c;
    }
    text.resize(length);
    ChargeDocumentMemory(m_c, static_cast<int64_t>(text.size()) * 2);
    std::string& bytes = m_textBytes;
    bytes.resize(text.size());
    std::vector<size_t>& ends = m_runEnds;
    std::vector<uint32_t>& codePages = m_runCodePages;
    WideToAnsiRuns(text.data(), bytes.data(), text.size(), ends, codePages);
    size_t from = 0;
    for (size_t run = 0; run < ends.size(); ++run) {
        const size_t to = std::min(ends[run], text.size());
        const uint32_t codePage = run < codePages.size() ? codePages[run] : kNoCodePage;
        if (codePage == kNoCodePage) {
            for (size_t k = from; k < to; ++k) {
                const uint8_t code = SpecialCharCode(text[k]);
                if (code != 255)
                    AppendSpecial(code);
                else if (text[k] >= 32)
                    AppendChar(kItemWideChar, text[k], kCodeWideChar);
            }
            from = to;
            continue;
        }
        // Text of another character set is written in the run's font of that
        // set, and the run's own font comes back after it.
        int32_t restore = kUndefinedAttr;
        if (FontManagerExists() && !FontManager().Registry().empty()) {
            int32_t font = m_last[kCharFont];
            if (font == kUndefinedAttr || font < 0 || font >= static_cast<int32_t>(FontManager().Registry().size()))
                font = 0;
            const TRegFont& current = FontManager().Entry(font);
            if (CharsetToCodePage(static_cast<uint8_t>(current.Charset)) != codePage) {
                const int32_t entry = FontManager().FontIndexWithCharset(current.FaceId, CodePageToCharset(codePage));
                if (entry >= 0 && entry != font) {
                    AppendItem(kCharFont, static_cast<uint32_t>(entry));
                    restore = font;
                }
            }
        }
        size_t k = from;
        while (k < to) {
            size_t plain = k;
            // A soft hyphen is the stream's optional hyphen, never its byte.
            while (plain < to && IsPlainTextByte(static_cast<uint8_t>(bytes[plain])) && static_cast<uint8_t>(bytes[plain]) != 0xAD)
                ++plain;
            if (plain > k)
                AppendBytes(bytes.data() + k, static_cast<int32_t>(plain - k));
            if (plain < to) {
                const uint8_t code = static_cast<uint8_t>(bytes[plain]) == 0xAD ? static_cast<uint8_t>(kCodeOptionalHyphen) : SpecialCharCode(text[plain]);
                if (code != 255)
                    AppendSpecial(code);
                else if (text[plain] >= 32)
                    AppendChar(kItemWideChar, text[plain], kCodeWideChar);
                ++plain;
            }
            k = plain;
        }
        if (restore != kUndefinedAttr)
            AppendItem(kCharFont, static_cast<uint32_t>(restore));
        from = to;
    }
}

void TOdtReader::ReadElements(const TXML& e) {
    for (size_t i = 0; i < e.Count(); ++i)
        ReadElement(e.Child(i));
}

void TOdtReader::ReadElement(const TXML& e) {
    // The tree is no deeper than its own limit; this guards the walk as well.
    if (m_walkDepth >= kXMLMaxDepth)
        return;
    ++m_walkDepth;
    struct TLeave {
        size_t& Depth;
        ~TLeave() { --Depth; }
    } leave{m_walkDepth};
    const int name = OdtNameIndex(e.Name());
    switch (name) {
    case kOnContentQwp: AppendText(e.Text()); return;
    case kOnTextP:
    case kOnTextH: ReadParagraph(e); return;
    case kOnTextList: ReadList(e); return;
    case kOnTextListItem: ReadListItem(e); return;
    case kOnTextListHeader: {
        const bool saved = m_listHeader;
        m_listHeader = true;
        ReadElements(e);
        m_listHeader = saved;
        return;
    }
    case kOnTextSpan: ReadSpan(e); return;
    case kOnTextS: {
        const int32_t n = HasAttr(e, "text:c") ? std::clamp(IntOr(Attr(e, "text:c"), 0), 0, 65536) : 1;
        ChargeDocumentMemory(m_c, n);
        const std::string spaces(static_cast<size_t>(n), ' ');
        AppendBytes(spaces.data(), n);
        return;
    }
    case kOnTextTab: AppendSpecial(kCodeTab); return;
    case kOnTextLineBreak: {
        const TPar& par = Current();
        if (par.Format[kParAlignment] == 3 && par.Format[kParTabTable] == -1 &&
            std::find(par.PlainText.Data(), par.PlainText.Data() + par.CharCount(), kCodeTab) ==
                par.PlainText.Data() + par.CharCount())
            AppendSpecial(kCodeTab);
        AppendSpecial(kCodeLineBreak);
        return;
    }
    case kOnTextA:
    case kOnDrawA: ReadHyperlink(e); return;
    case kOnTextBookmark:
    case kOnTextBookmarkStart:
    case kOnTextBookmarkEnd: ReadBookmark(e, name); return;
    case kOnTextNote: {
        std::u16string kind;
        if (e.FindAttribute("text:note-class", kind))
            ReadNote(e, kind == u"footnote" ? 1 : 2);
        return;
    }
    case kOnTextTableOfContent: ReadToc(e); return;
    case kOnTextChapter:
    case kOnTextCharacterCount:
    case kOnTextPageCount:
    case kOnTextPageNumber:
    case kOnTextWordCount:
    case kOnTextCreationDate:
    case kOnTextCreationTime:
    case kOnTextModificationDate:
    case kOnTextModificationTime:
    case kOnTextPrintDate:
    case kOnTextPrintTime:
    case kOnTextDate:
    case kOnTextTime:
    case kOnTextCreator:
    case kOnTextDescription:
    case kOnTextInitialCreator:
    case kOnTextKeywords:
    case kOnTextSubject:
    case kOnTextTitle:
    case kOnTextFileName: ReadField(e, name); return;
    case kOnDrawFrame:
        ReadFrame(e);
        return;
    case kOnTableTable:
    case kOnTableTableRow:
    case kOnTableTableCell:
    case kOnTableTableColumn:
    case kOnTableTableHeaderRows:
        ReadTableBreak(e);
        ReadElements(e);
        return;
    case kOnTextSection: ReadSection(e); return;
    case kOnDcTitle:
    case kOnDcSubject:
    case kOnDcCreator:
    case kOnDcDescription:
    case kOnDcDate:
    case kOnMetaInitialCreator:
    case kOnMetaKeyword:
    case kOnMetaCreationDate:
    case kOnMetaPrintDate: ReadMetaElement(e, name); return;
    case kOnDrawG:
    case kOnTextIndexBody:
    case kOnTextIndexTitle:
    case kOnTextNoteRef:
    case kOnTextReferenceRef:
    case kOnTextBookmarkRef:
    case kOnTextSequence:
    case kOnTextSequenceRef:
    case kOnTextNumberedParagraph:
    case kOnTextConditionalText:
    case kOnTextDropDown:
    case kOnTextTextInput:
    case kOnTextUserDefined:
    case kOnTextUserFieldGet:
    case kOnTextTemplateName:
    case kOnTextPrintedBy:
    case kOnTextPageContinuation:
    case kOnTextAuthorName:
    case kOnTextAuthorInitials:
    case kOnTextBibliographyMark:
    case kOnTextEditingCycles:
    case kOnTextEditingDuration:
    case kOnTextImageCount:
    case kOnTextObjectCount:
    case kOnTextParagraphCount:
    case kOnTextTableCount:
    case kOnTextTableIndex:
        ReadElements(e);
        return;
    default:
        if (e.Name().starts_with("text:sender-") && name != kOnUnknown)
            ReadElements(e);
        return;
    }
}

void TOdtReader::ReadMetaElement(const TXML& e, int name) {
    TDocProps& p = m_doc.Props;
    const std::u16string text = TextOf(e);
    switch (name) {
    case kOnDcTitle: p.Title = Narrow(text); break;
    case kOnDcSubject: p.Subject = Narrow(text); break;
    case kOnMetaInitialCreator: p.Author = Narrow(text); break;
    case kOnDcCreator: p.LastSavedBy = Narrow(text); break;
    case kOnMetaKeyword:
        if (!p.Keywords.empty())
            p.Keywords += ", ";
        p.Keywords += Narrow(text);
        break;
    case kOnDcDescription: p.Comments = Narrow(text); break;
    case kOnMetaCreationDate: ParseIsoDateTime(Narrow(text), p.Created); break;
    case kOnDcDate: ParseIsoDateTime(Narrow(text), p.Saved); break;
    case kOnMetaPrintDate: ParseIsoDateTime(Narrow(text), p.Printed); break;
    default: break;
    }
}

void TOdtReader::ReadParagraph(const TXML& e) {
    if (m_inParagraph) {
        m_deferred.push_back(&e);
        return;
    }
    TPar& par = Current();
    const bool heading = OdtNameIndex(e.Name()) == kOnTextH;
    int32_t level = kBodyTextLevel;
    if (HasAttr(e, "text:outline-level"))
        level = std::min(9, std::max(0, IntOr(Attr(e, "text:outline-level"), 10) - 1));
    else if (heading)
        level = 0;
    std::u16string styleName = Attr(e, "text:style-name");
    const TStyleList& styles = *m_doc.Styles;
    const TStyle* style = nullptr;
    const TStyle* ownStyle = nullptr; // the style as the paragraph names it, for its own indents
    if (styleName.empty() && heading && level < kBodyTextLevel) {
        const std::string wanted = "Heading " + std::to_string(level + 1);
        int32_t i = FindStyle(&styles, false, Wide("Heading_20_" + std::to_string(level + 1)));
        if (i < 0)
            i = styles.IndexOfName(wanted);
        if (i >= 0)
            style = &styles[i];
    } else if (const int32_t i = FindStyle(&styles, false, styleName); i >= 0) {
        style = &styles[i];
    } else if (const int32_t k = FindStyle(m_autoPar.get(), true, styleName); k >= 0) {
        style = &(*m_autoPar)[k];
    }
    if (!style && styles.Count() > 0)
        style = &styles[0];
    ownStyle = style;
    ResetParFormat(par.Format);
    if (style)
        par.Format = style->ParFormatAsRead;
    FillUndefinedParAttrs(par.Format, DefaultParFormat());
    if (!styles.ValidIndex(par.Format[kParStyle]))
        par.Format[kParStyle] = 0;
    par.Format[kParOutlineLevel] = level;
    if (par.Format[kParList] == kUndefinedAttr)
        par.Format[kParList] = kNoAutoList;
    if (style)
        m_base = style->CharFormatAsRead;
    else
        m_base = DefaultCharFormat();
    FillUndefinedCharAttrs(m_base, DefaultCharFormat());

    // Lists.
    const TAutoList* list = m_list != kNoAutoList ? m_doc.Lists.Get(m_list) : nullptr;
    const bool numbered = list && m_numberedItem && !m_listHeader;
    if (numbered) {
        par.Format[kParList] = m_list;
        par.Format[kParListLevel] = std::min(8, m_depth);
    }
    if (list && m_depth >= 0 && m_depth <= 8) {
        const TListLevel& l = list->Levels[static_cast<size_t>(m_depth)];
        const TParFormat& lf = l.LevelParFormat;
        const auto flags = m_spaceBefore.find(list);
        const bool fromSpaceBefore = flags != m_spaceBefore.end() && flags->second[static_cast<size_t>(m_depth)];
        if (fromSpaceBefore) {
            if (lf[kParLeftIndent] != kUndefinedAttr)
                par.Format[kParLeftIndent] = RtfLength(par.Format[kParLeftIndent] + lf[kParLeftIndent]);
        } else if (!ownStyle || ownStyle->ParFormat[kParLeftIndent] == kUndefinedAttr) {
            if (lf[kParLeftIndent] != kUndefinedAttr)
                par.Format[kParLeftIndent] = lf[kParLeftIndent];
            if (numbered && lf[kParFirstIndent] != kUndefinedAttr)
                par.Format[kParFirstIndent] = lf[kParFirstIndent];
        }
    }
    m_numberedItem = false;

    m_last = DefaultCharFormat();
    m_run = m_base;
    EmitRunFormat();
    if (m_prefixPending) {
        Current().Stream.Append(m_prefixStream.data(), static_cast<int32_t>(m_prefixStream.size()));
        Current().PlainText.Append(m_prefixText.data(), static_cast<int32_t>(m_prefixText.size()));
        if (par.Format[kParFirstIndent] != 0)
            AppendSpecial(kCodeTab);
        m_prefixPending = false;
        m_prefixStream.clear();
        m_prefixText.clear();
        m_last = DefaultCharFormat();
        EmitRunFormat();
    }
    if (m_mode == kModeMain && !Restricted()) {
        if (!m_masterPending && style) {
            if (!style->MasterPageName.empty()) {
                m_pendingMaster = style->MasterPageName;
                m_masterPending = true;
            } else if (style->ParFormatAsRead[kParPageBreakBefore] == 1 && !m_masterNames[m_sections.back()].empty()) {
                m_pendingMaster = u"Standard";
                m_masterPending = true;
            }
        }
        if (!m_masterPending && m_pars == &m_doc.Paragraphs && m_pars->size() == 1) {
            m_pendingMaster = u"Standard";
            m_masterPending = true;
        }
        ApplyMasterPage();
    }
    m_inParagraph = true;
    ReadElements(e);
    m_inParagraph = false;
    AppendSpecial(kCodeParEnd);
    NewParagraph();
    if (!m_flushing && !m_deferred.empty()) {
        m_flushing = true;
        const TAutoListHandle savedList = m_list;
        const int savedDepth = m_depth;
        m_list = kNoAutoList;
        m_depth = -1;
        // Deferred elements may defer more of their own; they join the queue.
        for (size_t i = 0; i < m_deferred.size(); ++i)
            ReadElement(*m_deferred[i]);
        m_deferred.clear();
        m_list = savedList;
        m_depth = savedDepth;
        m_flushing = false;
    }
}

void TOdtReader::ReadList(const TXML& e) {
    if (m_inParagraph) {
        m_deferred.push_back(&e);
        return;
    }
    const TAutoListHandle saved = m_list;
    ++m_depth;
    if (m_depth == 0) {
        const std::u16string styleName = Attr(e, "text:style-name");
        const std::u16string id = Attr(e, "xml:id");
        const std::u16string continueList = Attr(e, "text:continue-list");
        if (Attr(e, "text:continue-numbering") == u"true" && !m_lists.empty()) {
            m_list = m_lists.back().Handle;
            for (size_t i = m_pars->size() - 1; i-- > 0;) {
                const TAutoListHandle h = (*m_pars)[i]->Format[kParList];
                if (h == kUndefinedAttr || h == kNoAutoList)
                    continue;
                const auto info = std::find_if(m_lists.begin(), m_lists.end(), [&](const TOdtListInfo& l) { return l.Handle == h; });
                if (info != m_lists.end() && (styleName.empty() || info->StyleName == styleName)) {
                    m_list = h;
                    break;
                }
            }
        } else if (!continueList.empty()) {
            m_list = kNoAutoList;
            for (size_t i = m_lists.size(); i-- > 0;) {
                if (m_lists[i].Id == continueList) {
                    m_list = m_lists[i].Handle;
                    if (!id.empty())
                        m_lists[i].Id = id;
                    break;
                }
            }
        } else {
            auto list = std::make_unique<TAutoList>();
            TAutoList& made = *list;
            const TXML& style = FindListStyle(styleName);
            for (size_t i = 0; i < style.Count(); ++i) {
                const int kind = OdtNameIndex(style.Child(i).Name());
                if (kind == kOnTextListLevelStyleNumber || kind == kOnTextListLevelStyleBullet ||
                    kind == kOnTextListLevelStyleImage || kind == kOnTextOutlineLevelStyle)
                    ReadListLevelStyle(style.Child(i), made);
            }
            ChargeDocumentMemory(m_c, static_cast<int64_t>(sizeof(TAutoList)));
            m_list = m_doc.Lists.Add(std::move(list));
            m_c.HasListTable = true;
            m_lists.push_back({m_list, id, styleName});
        }
    }
    ReadElements(e);
    --m_depth;
    m_list = saved;
}

void TOdtReader::ReadListItem(const TXML& e) {
    if (m_list == kNoAutoList || m_depth < 0 || m_depth > 8) {
        ReadElements(e);
        return;
    }
    if (HasAttr(e, "text:start-value"))
        RestartList(IntOr(Attr(e, "text:start-value"), 1));
    m_numberedItem = true;
    ReadElements(e);
    m_numberedItem = false;
}

// An item that gives its own number starts the count again: it and the
// items after it belong to a copy of the list whose level starts there, and
// lists that continue this one by its id or style continue the copy.
void TOdtReader::RestartList(int32_t number) {
    const TAutoList* current = m_doc.Lists.Get(m_list);
    if (!current)
        return;
    auto copy = std::make_unique<TAutoList>();
    copy->AssignLevels(*current);
    copy->Levels[static_cast<size_t>(m_depth)].StartNumber = std::clamp(number, 0, 32767);
    TOdtListInfo info;
    if (const auto known = std::find_if(m_lists.begin(), m_lists.end(),
                                        [&](const TOdtListInfo& l) { return l.Handle == m_list; });
        known != m_lists.end())
        info = *known;
    ChargeDocumentMemory(m_c, static_cast<int64_t>(sizeof(TAutoList)));
    m_list = m_doc.Lists.Add(std::move(copy));
    info.Handle = m_list;
    m_lists.push_back(std::move(info));
}

void TOdtReader::ReadSpan(const TXML& e) {
    const TStyle* style = FindTextStyle(Attr(e, "text:style-name"));
    if (!style) {
        ReadElements(e);
        return;
    }
    const TCharFormat savedBase = m_base, savedRun = m_run;
    for (int slot = 0; slot < kCharSlotCount; ++slot)
        if (style->CharFormat[slot] != kUndefinedAttr)
            m_run[slot] = style->CharFormat[slot];
    EmitRunFormat();
    ReadElements(e);
    m_base = savedBase;
    m_run = savedRun;
    EmitRunFormat();
}

void TOdtReader::ReadHyperlink(const TXML& e) {
    std::u16string href;
    if (!e.FindAttribute("xlink:href", href)) {
        ReadElements(e);
        return;
    }
    const size_t hash = href.find(u'#');
    const std::string address = Narrow(href.substr(0, hash));
    const std::string location = hash == std::u16string::npos ? std::string() : Narrow(href.substr(hash + 1));
    auto field = std::make_unique<TField>();
    field->Kind = kFieldOrdinary;
    field->Type = kFieldTypeHyperlink;
    field->Instruction = BuildHyperlinkField(address, location, "");
    const TObjectHandle handle = AddMark(std::move(field));
    m_links.emplace_back(handle, m_tocLevel);
    m_c.OpenFields.push_back(handle);
    AppendItem(kItemRangeStart, handle);
    const TCharFormat savedBase = m_base, savedRun = m_run;
    if (!m_inToc) {
        const TCharFormat look = HyperlinkLook();
        for (int slot = 0; slot < kCharSlotCount; ++slot)
            if (look[slot] != kUndefinedAttr)
                m_run[slot] = look[slot];
    }
    EmitRunFormat();
    TPar* startPar = m_c.CurrentPar;
    const int32_t startLength = Current().PlainText.Size();
    ReadElements(e);
    if (m_c.CurrentPar == startPar && Current().PlainText.Size() == startLength)
        AppendBytes(" ", 1);
    m_base = savedBase;
    m_run = savedRun;
    EmitRunFormat();
    AppendItem(kItemRangeEnd, handle);
    ForgetOpenMark(handle);
}

void TOdtReader::ReadBookmark(const TXML& e, int kind) {
    const std::string name = Narrow(Attr(e, "text:name"));
    if (kind == kOnTextBookmarkEnd) {
        for (size_t i = m_openBookmarks.size(); i-- > 0;) {
            if (m_openBookmarks[i].first != name)
                continue;
            const TObjectHandle mark = m_openBookmarks[i].second;
            m_openBookmarks.erase(m_openBookmarks.begin() + static_cast<std::ptrdiff_t>(i));
            TPar* par = m_c.CurrentPar;
            if (Current().CharCount() == 0 && !MarkStartsCurrentParagraph(mark, m_c))
                if (TPar* previous = PreviousParagraph())
                    par = previous;
            AppendObjectRecord(par->Stream, kItemRangeEnd, mark);
            ForgetOpenMark(mark);
            return;
        }
        return;
    }
    if (m_mode == kModeHeaderFooter || name.empty() || BookmarkNameExists(m_doc, name))
        return;
    auto mark = std::make_unique<TField>();
    mark->Kind = kFieldBookmark;
    mark->Instruction = name;
    const TObjectHandle handle = AddMark(std::move(mark));
    AppendItem(kItemRangeStart, handle);
    if (kind == kOnTextBookmark) {
        AppendItem(kItemRangeEnd, handle);
        return;
    }
    m_c.OpenFields.push_back(handle);
    m_openBookmarks.emplace_back(name, handle);
}

void TOdtReader::ReadNoteCitation(const TXML& citation, bool automatic) {
    if (m_last[kCharScript] != 1)
        AppendItem(kCharScript, 1);
    if (automatic) {
        AppendSpecial(kCodeNoteMark);
    } else {
        const int32_t before = Current().CharCount();
        ReadElements(citation);
        if (Current().CharCount() == before)
            AppendBytes("?", 1);
    }
    if (m_last[kCharScript] != 1)
        AppendItem(kCharScript, static_cast<uint32_t>(m_last[kCharScript] == kUndefinedAttr ? 0 : m_last[kCharScript]));
}

void TOdtReader::ReadNote(const TXML& e, int kind) {
    if (m_mode != kModeMain || Restricted())
        return;
    const TXML& citation = e.FindChild("text:note-citation");
    const bool automatic = !HasAttr(citation, "text:label");
    auto anchor = std::make_unique<TField>();
    anchor->Kind = kFieldNoteReference;
    anchor->Automatic = automatic;
    anchor->Endnote = kind == 2;
    const TObjectHandle anchorHandle = AddMark(std::move(anchor));
    AppendItem(kItemRangeStart, anchorHandle);
    ReadNoteCitation(citation, automatic);
    AppendItem(kItemRangeEnd, anchorHandle);

    std::vector<std::unique_ptr<TPar>> pars;
    std::vector<std::unique_ptr<TPar>>* const savedPars = m_pars;
    TPar* const savedPar = m_c.CurrentPar;
    const bool savedInParagraph = m_inParagraph;
    const TCharFormat savedBase = m_base, savedRun = m_run, savedLast = m_last;
    const TAutoListHandle savedList = m_list;
    const int savedDepth = m_depth;
    std::vector<const TXML*> savedDeferred;
    savedDeferred.swap(m_deferred);
    m_mode = kind == 1 ? kModeFootnote : kModeEndnote;
    m_pars = &pars;
    pars.push_back(std::make_unique<TPar>(&m_doc));
    m_c.CurrentPar = pars.back().get();
    m_inParagraph = false;

    auto text = std::make_unique<TField>();
    text->Kind = kFieldNote;
    text->Endnote = kind == 2;
    text->Reference = anchorHandle;
    const TObjectHandle textHandle = AddMark(std::move(text));
    m_doc.Fields.Get(anchorHandle)->Note = textHandle;
    AppendItem(kItemRangeStart, textHandle);
    auto number = std::make_unique<TField>();
    number->Kind = kFieldNoteMark;
    number->Endnote = kind == 2;
    number->Automatic = automatic;
    const TObjectHandle numberHandle = AddMark(std::move(number));
    AppendItem(kItemRangeStart, numberHandle);
    m_last = DefaultCharFormat();
    ReadNoteCitation(citation, automatic);
    AppendItem(kItemRangeEnd, numberHandle);
    // That start is the first paragraph's prefix, put after its formats.
    TPar& first = *pars.front();
    m_prefixStream.assign(reinterpret_cast<const char*>(first.Stream.Data()), static_cast<size_t>(first.Stream.Size()));
    m_prefixText.assign(reinterpret_cast<const char*>(first.PlainText.Data()), static_cast<size_t>(first.PlainText.Size()));
    m_prefixPending = true;
    first.Stream.Clear();
    first.PlainText.Clear();
    m_list = kNoAutoList;
    m_depth = -1;
    ReadElements(e.FindChild("text:note-body"));
    if (m_prefixPending) {
        // No paragraph took it: the note starts with it on its own.
        m_prefixPending = false;
        m_prefixStream.clear();
        m_prefixText.clear();
    }
    if (pars.size() > 1 && pars.back()->CharCount() == 0)
        pars.pop_back();
    if (pars.size() == 1 && pars.back()->CharCount() == 0) {
        m_c.CurrentPar = pars.back().get();
        Current().Stream.Clear();
        AppendItem(kItemRangeStart, textHandle);
        AppendBytes(" ", 1);
        AppendSpecial(kCodeParEnd);
    }
    AppendObjectRecord(pars.back()->Stream, kItemRangeEnd, textHandle);
    auto& story = m_c.StoryPars[kind - 1];
    for (auto& par : pars)
        story.push_back(std::move(par));
    m_c.StoryParsUsed[kind - 1] = true;

    m_deferred.swap(savedDeferred);
    m_pars = savedPars;
    m_c.CurrentPar = savedPar;
    m_inParagraph = savedInParagraph;
    m_base = savedBase;
    m_run = savedRun;
    m_last = savedLast;
    m_list = savedList;
    m_depth = savedDepth;
    m_mode = kModeMain;
}

TObjectHandle TOdtReader::BeginField(int32_t type, const std::string& code) {
    const TObjectHandle handle = m_doc.Fields.End();
    if (!CreateFieldFromCode(code, type, m_c))
        return kNoObject;
    return handle;
}

void TOdtReader::EndField(const TXML& e, TObjectHandle field) {
    TPar* startPar = m_c.CurrentPar;
    const int32_t startLength = Current().PlainText.Size();
    ReadElements(e);
    if (field == kNoObject)
        return;
    if (m_c.CurrentPar == startPar && Current().PlainText.Size() == startLength)
        AppendBytes(" ", 1);
    AppendItem(kItemRangeEnd, field);
    ForgetOpenMark(field);
}

void TOdtReader::ReadField(const TXML& e, int name) {
    int32_t type = 0;
    std::string code;
    auto numberFormat = [&] {
        std::u16string format;
        if (!e.FindAttribute("style:num-format", format))
            return;
        static constexpr const char* kNames[] = {"Arabic", "alphabetic", "ALPHABETIC", "roman", "ROMAN"};
        code += " \\* ";
        code += kNames[OdtNumberFormatLetter(format)];
    };
    auto datePicture = [&] {
        std::u16string style;
        if (e.FindAttribute("style:data-style-name", style))
            code += " \\@ \"" + EscapeFieldArgument(Narrow(DateStyleToPicture(style))) + "\"";
    };
    switch (name) {
    case kOnTextChapter: {
        type = kFieldTypeStyleRef;
        std::u16string level = Attr(e, "text:outline-level");
        if (level.empty())
            level = u"1";
        code = " \"Heading " + Narrow(level) + "\"";
        m_chapterSeen = true;
        break;
    }
    case kOnTextCharacterCount: type = kFieldTypeNumChars; numberFormat(); break;
    case kOnTextPageCount: type = kFieldTypeNumPages; numberFormat(); break;
    case kOnTextPageNumber: type = kFieldTypePage; numberFormat(); break;
    case kOnTextWordCount: type = kFieldTypeNumWords; numberFormat(); break;
    case kOnTextCreationDate:
    case kOnTextCreationTime: type = kFieldTypeCreateDate; datePicture(); break;
    case kOnTextModificationDate:
    case kOnTextModificationTime: type = kFieldTypeSaveDate; datePicture(); break;
    case kOnTextPrintDate:
    case kOnTextPrintTime: type = kFieldTypePrintDate; datePicture(); break;
    case kOnTextDate: type = kFieldTypeDate; datePicture(); break;
    case kOnTextTime: type = kFieldTypeTime; datePicture(); break;
    case kOnTextCreator: type = kFieldTypeLastSavedBy; break;
    case kOnTextDescription: type = kFieldTypeComments; break;
    case kOnTextInitialCreator: type = kFieldTypeAuthor; break;
    case kOnTextKeywords: type = kFieldTypeKeywords; break;
    case kOnTextSubject: type = kFieldTypeSubject; break;
    case kOnTextTitle: type = kFieldTypeTitle; break;
    case kOnTextFileName:
        type = kFieldTypeFileName;
        if (Attr(e, "text:display") == u"full")
            code = " \\p";
        break;
    default: ReadElements(e); return;
    }
    EndField(e, BeginField(type, FieldKeyword(type) + code));
}

void TOdtReader::ReadToc(const TXML& e) {
    const TXML& source = e.FindChild("text:table-of-content-source");
    const bool savedInToc = m_inToc;
    if (HasAttr(source, "text:outline-level"))
        m_tocLevel = std::min(9, IntOr(Attr(source, "text:outline-level"), 9));
    const TObjectHandle field = BeginField(kFieldTypeTOC, "TOC \\h \\o \"1-9\"");
    m_inToc = true;
    TPar* startPar = m_c.CurrentPar;
    const int32_t startLength = Current().PlainText.Size();
    ReadElements(e);
    m_inToc = savedInToc;
    if (field == kNoObject)
        return;
    if (m_c.CurrentPar == startPar && Current().PlainText.Size() == startLength)
        AppendBytes(" ", 1);
    AppendItem(kItemRangeEnd, field);
    ForgetOpenMark(field);
}

TObjectHandle TOdtReader::HandleOf(const TDocObject* object) const {
    for (TObjectHandle h = m_doc.Objects.End() - 1; h >= 1; --h)
        if (m_doc.Objects.Get(h) == object)
            return h;
    return kNoObject;
}

TDocObject* TOdtReader::LoadPicture(const std::u16string& href) {
    // Only entries of the package: a link outside it is never fetched.
    std::string name = Narrow(href);
    if (name.starts_with("./"))
        name.erase(0, 2);
    if (name.empty() || name.find(':') != std::string::npos || name.front() == '/' || name.find("..") != std::string::npos)
        return nullptr;
    std::vector<uint8_t> bytes;
    if (!m_zip.Find(name) || !m_zip.ReadEntry(name, bytes) || bytes.size() < 8)
        return nullptr;
    return AddPackagePicture(m_c, bytes);
}

void TOdtReader::ReadFrame(const TXML& e) {
    const TXML& image = e.FindChild("draw:image");
    std::u16string width, height, href;
    if (e.FindAttribute("svg:width", width) && e.FindAttribute("svg:height", height) && image.FindAttribute("xlink:href", href)) {
        if (TDocObject* picture = LoadPicture(href)) {
            picture->HorizontalScale = std::clamp(MulDiv(std::max(1, Length(width)), 100, picture->Width), 1, 1000);
            picture->VerticalScale = std::clamp(MulDiv(std::max(1, Length(height)), 100, picture->Height), 1, 1000);
            if (const TObjectHandle handle = HandleOf(picture); handle != kNoObject)
                AppendChar(kItemPicture, static_cast<uint32_t>(handle), kCodePicture);
        }
    }
    ReadElements(e.FindChild("draw:text-box"));
}

void TOdtReader::ReadTableBreak(const TXML& e) {
    if (OdtNameIndex(e.Name()) != kOnTableTable || m_mode != kModeMain || Restricted())
        return;
    const TXML& style = ChildWith(m_content->FindChild("office:automatic-styles"), "style:style", "style:name",
                                  Attr(e, "table:style-name"));
    if (!Exists(style))
        return;
    std::u16string master;
    if (style.FindAttribute("style:master-page-name", master) && !master.empty()) {
        m_pendingMaster = master;
        m_masterPending = true;
    } else if (Attr(style.FindChild("style:table-properties"), "fo:break-before") == u"page") {
        m_pendingMaster = u"Standard";
        m_masterPending = true;
    }
}

// --- Pages and sections -------------------------------------------------------------

TSection& TOdtReader::AppendSection(const TSection* copyOf, int32_t breakKind) {
    ChargeDocumentMemory(m_c, static_cast<int64_t>(sizeof(TSection)) + 48);
    TSection& next = m_doc.AddSection();
    next.ResetFormat();
    if (copyOf) {
        next.AssignFormat(*copyOf);
        next.Slots = copyOf->Slots;
        m_masterNames[&next] = m_masterNames[copyOf];
    }
    next.Format.BreakKind = breakKind;
    m_doc.MakeFinalSection(next);
    m_sections.push_back(&next);
    return next;
}

void TOdtReader::BreakSectionAfter(TPar& par, TSection& section) {
    // The paragraph's end (the last item and the last code) becomes the break.
    TMemory& stream = par.Stream;
    if (stream.Size() < kItemSize || par.CharCount() == 0)
        return;
    const int32_t at = stream.Size() - kItemSize;
    PutRecord(stream.Data() + at, kItemSectionBreak, static_cast<uint32_t>(m_doc.SectionHandle(&section)));
    par.PlainText.Data()[par.CharCount() - 1] = kCodeSectionBreak;
}

void TOdtReader::ApplyMasterPage() {
    if (!m_masterPending)
        return;
    if (m_doc.Paragraphs.size() > 1) {
        TPar* previous = PreviousParagraph();
        if (previous && !EndsSection(*previous)) {
            BreakSectionAfter(*previous, *m_sections.back());
            AppendSection(nullptr, kBreakNextPage);
        }
    }
    TSection& last = *m_sections.back();
    m_masterNames[&last] = m_pendingMaster;
    const TCharFormat savedBase = m_base, savedRun = m_run, savedLast = m_last;
    const TAutoListHandle savedList = m_list;
    const int savedDepth = m_depth;
    m_list = kNoAutoList;
    m_depth = -1;
    const std::u16string name = m_pendingMaster;
    m_masterPending = false;
    m_pendingMaster.clear();
    ReadMasterPage(name, last);
    m_base = savedBase;
    m_run = savedRun;
    m_last = savedLast;
    m_list = savedList;
    m_depth = savedDepth;
}

void TOdtReader::ReadMasterPage(const std::u16string& name, TSection& section) {
    const TXML& master = ChildWith(m_stylesRoot->FindChild("office:master-styles"), "style:master-page", "style:name", name);
    if (!Exists(master))
        return;
    const auto self = std::find(m_sections.begin(), m_sections.end(), &section);
    const TSection* previous = self != m_sections.begin() && self != m_sections.end() ? *(self - 1) : nullptr;
    if (!Restricted()) {
        ReadHeaderFooter(master.FindChild("style:header"), kSlotHeader, section, previous);
        ReadHeaderFooter(master.FindChild("style:header-left"), kSlotEvenHeader, section, previous);
        ReadHeaderFooter(master.FindChild("style:footer"), kSlotFooter, section, previous);
        ReadHeaderFooter(master.FindChild("style:footer-left"), kSlotEvenFooter, section, previous);
        if (&section == m_sections.front())
            section.PageParams.DifferentOddEven =
                section.Slots[kSlotEvenHeader] != kNoObject || section.Slots[kSlotEvenFooter] != kNoObject;
    }
    std::u16string layoutName;
    if (!master.FindAttribute("style:page-layout-name", layoutName))
        return;
    const TXML& layout = ChildWith(m_stylesRoot->FindChild("office:automatic-styles"), "style:page-layout", "style:name", layoutName);
    if (!Exists(layout))
        return;
    const TXML& properties = layout.FindChild("style:page-layout-properties");
    TPageParams& page = section.PageParams;
    for (size_t i = 0; i < properties.AttributeCount(); ++i) {
        const std::u16string_view v = properties.AttributeValue(i);
        switch (OdtNameIndex(properties.AttributeName(i))) {
        case kOnFoPageWidth: page.PageWidth = std::max(kMinPageSide, RtfPositiveLength(Length(v))); break;
        case kOnFoPageHeight: page.PageHeight = std::max(kMinPageSide, RtfPositiveLength(Length(v))); break;
        case kOnFoMarginLeft: page.LeftMargin = RtfPositiveLength(Length(v)); break;
        case kOnFoMarginRight: page.RightMargin = RtfPositiveLength(Length(v)); break;
        case kOnFoMarginTop: page.TopMargin = RtfPositiveLength(Length(v)); break;
        case kOnFoMarginBottom: page.BottomMargin = RtfPositiveLength(Length(v)); break;
        case kOnStylePrintOrientation: page.Orientation = v == u"portrait" ? 0 : 1; break;
        case kOnStyleNumFormat: {
            section.PageNumberFormat = static_cast<uint8_t>(OdtNumberFormatLetter(v));
            if (previous && previous->PageNumberFormat != section.PageNumberFormat)
                section.PageNumberStart = 1;
            break;
        }
        default: break;
        }
    }
    ReadColumns(properties, section);
    const TXML& header = layout.FindChild("style:header-style").FindChild("style:header-footer-properties");
    if (HasAttr(header, "fo:margin-bottom")) {
        page.HeaderDistance = page.TopMargin;
        const int32_t grow = std::max(RtfPositiveLength(Length(Attr(header, "fo:margin-bottom"))),
                                      HasAttr(header, "fo:min-height") ? RtfPositiveLength(Length(Attr(header, "fo:min-height"))) : 0);
        page.TopMargin = RtfPositiveLength(page.TopMargin + grow);
    }
    const TXML& footer = layout.FindChild("style:footer-style").FindChild("style:header-footer-properties");
    if (HasAttr(footer, "fo:margin-top")) {
        page.FooterDistance = page.BottomMargin;
        const int32_t grow = std::max(RtfPositiveLength(Length(Attr(footer, "fo:margin-top"))),
                                      HasAttr(footer, "fo:min-height") ? RtfPositiveLength(Length(Attr(footer, "fo:min-height"))) : 0);
        page.BottomMargin = RtfPositiveLength(page.BottomMargin + grow);
    }
}

void TOdtReader::ReadHeaderFooter(const TXML& e, int slot, TSection& section, const TSection* previous) {
    section.Slots[static_cast<size_t>(slot)] = kNoObject;
    std::vector<std::unique_ptr<TPar>> pars;
    std::vector<std::unique_ptr<TPar>>* const savedPars = m_pars;
    TPar* const savedPar = m_c.CurrentPar;
    const bool savedInParagraph = m_inParagraph;
    const int savedMode = m_mode;
    std::vector<const TXML*> savedDeferred;
    savedDeferred.swap(m_deferred);
    m_pars = &pars;
    pars.push_back(std::make_unique<TPar>(&m_doc));
    m_c.CurrentPar = pars.back().get();
    auto range = std::make_unique<TField>();
    range->Kind = kFieldHeaderFooter;
    const TObjectHandle handle = AddMark(std::move(range));
    AppendItem(kItemRangeStart, handle);
    bool keep = false;
    if (!Exists(e)) {
        // An empty one stops the previous section's from going on here.
        if (previous && previous->Slots[static_cast<size_t>(slot)] != kNoObject) {
            AppendSpecial(kCodeParEnd);
            AppendItem(kItemRangeEnd, handle);
            keep = true;
        }
    } else {
        m_mode = kModeHeaderFooter;
        m_inParagraph = false;
        ReadElements(e);
        if (pars.size() > 1 && pars.back()->CharCount() == 0)
            pars.pop_back();
        if (pars.back()->CharCount() > 0) {
            AppendObjectRecord(pars.back()->Stream, kItemRangeEnd, handle);
            keep = true;
        }
    }
    if (keep) {
        section.Slots[static_cast<size_t>(slot)] = handle;
        auto& story = m_c.StoryPars[kStoryHeadersFooters - 1];
        for (auto& par : pars)
            story.push_back(std::move(par));
        m_c.StoryParsUsed[kStoryHeadersFooters - 1] = true;
    } else {
        m_doc.Fields.Remove(handle);
    }
    m_deferred.swap(savedDeferred);
    m_pars = savedPars;
    m_c.CurrentPar = savedPar;
    m_inParagraph = savedInParagraph;
    m_mode = savedMode;
}

void TOdtReader::ReadColumns(const TXML& properties, TSection& section) {
    const TXML& columns = properties.FindChild("style:columns");
    std::u16string countText;
    if (!columns.FindAttribute("fo:column-count", countText))
        return;
    TSectionFormat& f = section.Format;
    const int32_t count = std::clamp(IntOr(countText, 1), 1, kMaxColumns);
    f.ColumnCount = count;
    f.Spacing = RtfPositiveLength(Length(Attr(columns, "fo:column-gap")));
    f.EqualWidth = 0;
    std::array<int32_t, kMaxColumns> relative{};
    int32_t filled = 0;
    for (size_t i = 0; i < columns.Count(); ++i) {
        const TXML& c = columns.Child(i);
        const int name = OdtNameIndex(c.Name());
        if (name == kOnStyleColumnSep) {
            f.LineBetween = Attr(c, "style:style") == u"none" ? 0 : 1;
            continue;
        }
        if (name != kOnStyleColumn || filled >= kMaxColumns)
            continue;
        const std::u16string width = Attr(c, "style:rel-width");
        if (width.size() > 1)
            relative[static_cast<size_t>(filled)] = std::clamp(IntOr(width.substr(0, width.size() - 1), 0), 0, 1 << 20);
        f.Columns[static_cast<size_t>(filled)].SpaceAfter =
            HasAttr(c, "fo:end-indent") ? RtfPositiveLength(Length(Attr(c, "fo:end-indent"))) : f.Spacing;
        if (filled > 0) {
            TColumnEntry& before = f.Columns[static_cast<size_t>(filled - 1)];
            before.SpaceAfter = RtfPositiveLength(before.SpaceAfter + Length(Attr(c, "fo:start-indent")));
        }
        ++filled;
    }
    const TPageParams& page = section.PageParams;
    const int32_t w = std::max(0, page.PageWidth - page.LeftMargin - page.RightMargin);
    int64_t sum = 0;
    for (int32_t i = 0; i < filled; ++i)
        sum += relative[static_cast<size_t>(i)];
    if (sum <= 0) {
        // Without relative widths the columns share the text width equally.
        f.EqualWidth = 1;
        return;
    }
    for (int32_t i = 0; i < count; ++i) {
        TColumnEntry& c = f.Columns[static_cast<size_t>(i)];
        const int64_t share = relative[static_cast<size_t>(i)] * int64_t{w};
        int32_t width = static_cast<int32_t>((share + sum / 2) / sum);
        if (i + 1 < count)
            width -= c.SpaceAfter >> 1;
        if (i > 0)
            width -= f.Columns[static_cast<size_t>(i - 1)].SpaceAfter >> 1;
        c.Width = std::max(0, width);
    }
}

void TOdtReader::ReadSection(const TXML& e) {
    if (m_inSection || m_mode != kModeMain || Restricted()) {
        ReadElements(e);
        return;
    }
    m_inSection = true;
    const size_t n = m_doc.Paragraphs.size();
    ReadElements(e);
    m_inSection = false;
    if (m_doc.Paragraphs.size() <= n)
        return;
    TSection* const last = m_sections.back();
    TSection* own = last;
    if (n > 1 && !EndsSection(*m_doc.Paragraphs[n - 2])) {
        BreakSectionAfter(*m_doc.Paragraphs[n - 2], *last);
        own = &AppendSection(last, kBreakContinuous);
    }
    // The text after the section goes on as before it.
    TSection after(&m_doc);
    after.AssignFormat(*last);
    after.Slots = last->Slots;
    const std::u16string master = m_masterNames[last];
    const TXML& style = ChildWith(m_content->FindChild("office:automatic-styles"), "style:style", "style:name",
                                  Attr(e, "text:style-name"));
    if (Exists(style))
        ReadColumns(style.FindChild("style:section-properties"), *own);
    if (TPar* end = PreviousParagraph(); end && !EndsSection(*end)) {
        BreakSectionAfter(*end, *own);
        AppendSection(&after, kBreakContinuous);
        m_masterNames[m_sections.back()] = master;
    }
}

// --- Fix-ups ------------------------------------------------------------------------

void TOdtReader::RemoveTrailingSection() {
    auto& pars = m_doc.Paragraphs;
    if (pars.size() < 2 || pars.back()->CharCount() != 0 || !EndsSection(*pars[pars.size() - 2]))
        return;
    TPar& before = *pars[pars.size() - 2];
    TMemory& stream = before.Stream;
    if (stream.Size() < kItemSize)
        return;
    uint8_t* record = stream.Data() + stream.Size() - kItemSize;
    if (record[1] != kItemSectionBreak)
        return;
    const auto handle = static_cast<TObjectHandle>(record[3] | record[4] << 8 | record[5] << 16 | static_cast<uint32_t>(record[6]) << 24);
    TSection* referred = m_doc.SectionByHandle(handle);
    if (!referred)
        return;
    TSection& final = m_doc.FinalSection();
    const TObjectHandle finalHandle = m_doc.SectionHandle(&final);
    pars.pop_back();
    m_c.CurrentPar = pars.back().get();
    PutRecord(record, kItemSpecialChar, kCodeParEnd);
    before.PlainText.Data()[before.CharCount() - 1] = kCodeParEnd;
    m_doc.MakeFinalSection(*referred);
    m_doc.RemoveSection(finalHandle);
    std::erase(m_sections, &final);
    m_doc.SetFlag(kFlagSectionRangesStale, true);
}

void TOdtReader::ResolveOutlineLinks() {
    std::set<std::string> bookmarks;
    for (TObjectHandle h = 1; h < m_doc.Fields.End(); ++h)
        if (const TField* f = m_doc.Fields.Get(h); f && f->Kind == kFieldBookmark)
            bookmarks.insert(f->Instruction);
    struct TLink {
        TField* Field;
        int32_t Level;
        std::string Address, ScreenTip;
    };
    std::vector<TLink> links;
    for (const auto& [handle, level] : m_links) {
        TField* f = m_doc.Fields.Get(handle);
        if (!f)
            continue;
        std::string address, location, tip;
        ParseHyperlinkField(f->Instruction, address, location, tip);
        if (location.size() > 8 && location.ends_with("|outline") && !bookmarks.contains(location))
            links.push_back({f, level, address, tip});
    }
    size_t next = 0;
    int32_t counter = 1;
    for (size_t p = 0; p < m_doc.Paragraphs.size() && next < links.size(); ++p) {
        TPar& par = *m_doc.Paragraphs[p];
        const int32_t level = par.Format[kParOutlineLevel];
        if (level == kUndefinedAttr || level >= links[next].Level)
            continue;
        std::string name;
        do
            name = "h" + std::to_string(counter++);
        while (bookmarks.contains(name));
        bookmarks.insert(name);
        auto mark = std::make_unique<TField>();
        mark->Kind = kFieldBookmark;
        mark->Instruction = name;
        mark->StartPar = static_cast<int32_t>(p);
        mark->StartOffset = 0;
        const TObjectHandle handle = m_doc.Fields.Add(std::move(mark));
        InsertObjectRecord(par.Stream, 0, kItemRangeEnd, static_cast<uint32_t>(handle));
        InsertObjectRecord(par.Stream, 0, kItemRangeStart, static_cast<uint32_t>(handle));
        links[next].Field->Instruction = BuildHyperlinkField(links[next].Address, name, links[next].ScreenTip);
        ++next;
    }
}

void TOdtReader::ResolveChapterFields() {
    TStyleList& styles = *m_doc.Styles;
    std::vector<int64_t> counts(static_cast<size_t>(styles.Count()), 0);
    for (const auto& par : m_doc.Paragraphs) {
        const int32_t s = par->Format[kParStyle];
        if (styles.ValidIndex(s))
            ++counts[static_cast<size_t>(s)];
    }
    std::array<int32_t, kListLevelCount> chosen;
    chosen.fill(-1);
    for (int32_t i = 0; i < styles.Count(); ++i) {
        const int32_t level = styles[i].ParFormatAsRead[kParOutlineLevel];
        if (level == kUndefinedAttr || level < 0 || level >= kBodyTextLevel || counts[static_cast<size_t>(i)] == 0)
            continue;
        int32_t& best = chosen[static_cast<size_t>(level)];
        if (best < 0 || counts[static_cast<size_t>(i)] >= counts[static_cast<size_t>(best)])
            best = i;
    }
    for (TObjectHandle h = 1; h < m_doc.Fields.End(); ++h) {
        TField* f = m_doc.Fields.Get(h);
        if (!f || f->Kind != kFieldOrdinary || f->Type != kFieldTypeStyleRef)
            continue;
        const size_t open = f->Instruction.find('"');
        const size_t close = open == std::string::npos ? open : f->Instruction.find('"', open + 1);
        if (close == std::string::npos || close == open + 1)
            continue;
        const std::string name = f->Instruction.substr(open + 1, close - open - 1);
        if (styles.IndexOfName(name) < 0 && FindStyle(&styles, false, Wide(name)) < 0)
            continue;
        const int32_t level = static_cast<unsigned char>(name.back()) - '1';
        if (level < 0 || level >= kListLevelCount || chosen[static_cast<size_t>(level)] < 0)
            continue;
        f->Instruction = "STYLEREF \"" + EscapeFieldArgument(styles[chosen[static_cast<size_t>(level)]].DisplayName) + "\"";
    }
}

// --- The reading --------------------------------------------------------------------

void TOdtReader::Read() {
    const bool body = OpenContent();
    m_xml.XMLOdtMode = true;
    m_xml.XMLMixedContent = true;
    m_stylesRoot = &LoadEntry("styles.xml");
    m_xml.XMLMixedContent = false;
    ReadSettings();
    if (!m_c.ReaderStyles)
        m_c.ReaderStyles = std::make_unique<TStyleList>(&m_doc);
    m_textStyles = m_c.ReaderStyles.get();
    m_autoPar = std::make_unique<TStyleList>(&m_doc);
    m_autoText = std::make_unique<TStyleList>(&m_doc);
    m_doc.RebuildSectionRanges();
    if (m_doc.SectionRanges().empty())
        return;
    m_sections.push_back(m_doc.SectionRanges().back());
    ReadStyles();

    m_pars = &m_doc.Paragraphs;
    if (!m_c.CurrentPar)
        m_c.CurrentPar = m_doc.Paragraphs.back().get();
    m_run = DefaultCharFormat();
    m_base = DefaultCharFormat();
    m_last = DefaultCharFormat();
    SetCodePageRunSplitting(true);
    struct TSplitting {
        ~TSplitting() { SetCodePageRunSplitting(false); }
    } splitting;
    if (body)
        ReadBody();
    m_autoPar.reset();
    m_autoText.reset();
    ReadElements(LoadEntry("meta.xml").FindChild("office:meta"));
}

void TOdtReader::Finish() {
    // What an error left half done is given back to the main text.
    m_pars = &m_doc.Paragraphs;
    m_c.CurrentPar = m_doc.Paragraphs.back().get();
    m_mode = kModeMain;
    RemoveTrailingSection();
    ResolveOutlineLinks();
    if (m_chapterSeen)
        ResolveChapterFields();
}

} // namespace

bool ReadOdt(TDocReadContext& c) {
    if (c.Doc->Flag(kFlagReadNoContent))
        return true;
    TDecimalPoint decimalPoint;
    std::unique_ptr<TUnpackedZip> zip;
    std::unique_ptr<TOdtReader> reader;
    try {
        if (c.Options->Source == kSourceMemory)
            zip = std::make_unique<TUnpackedZip>(std::vector<uint8_t>(c.Buffer, c.Buffer + std::max(0, c.BufferLength)),
                                                 std::string());
        else if (::lseek(c.Fd, 0, SEEK_SET) == 0)
            zip = std::make_unique<TUnpackedZip>(c.Fd, std::string());
        else
            throw EFormatError("package cannot be read", 0);
        // A package whose directory is lost shows no parts: no empty
        // document passes for what it holds.
        if (zip->Count() == 0)
            throw EFormatError("package without parts", 0);
        reader = std::make_unique<TOdtReader>(c, *zip);
        reader->Read();
    } catch (const EDocumentTooLarge&) {
        throw;
    } catch (const EAbort&) {
        return false;
    } catch (const std::exception&) {
        ShowReadFailure(c);
        // Without a reader nothing of the package was read.
        if (!reader)
            return false;
    }
    if (reader)
        reader->Finish();
    return true;
}
