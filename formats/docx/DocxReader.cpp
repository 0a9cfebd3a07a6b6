#include "formats/docx/DocxReader.h"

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
#include "files/DamagedFiles.h"
#include "files/FileServices.h"
#include "files/OpenDriver.h"
#include "files/ReaderServices.h"
#include "files/RtfReader.h"
#include "formats/PackageMemory.h"
#include "formats/PackagePicture.h"
#include "formats/XML.h"
#include "formats/Zip.h"
#include "formats/docx/DocxVocabulary.h"
#include "foundation/base/DateTime.h"
#include "foundation/base/Errors.h"
#include "foundation/drawing/FontManager.h"
#include "foundation/pictures/Metafile.h"
#include "foundation/text/CharTables.h"
#include "foundation/text/CodePages.h"
#include "foundation/text/LanguageTags.h"
#include "foundation/ui/MessageBoxes.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace {

constexpr const char* kDefaultTypePrefix = "application/vnd.openxmlformats-officedocument.";
constexpr uint32_t kAutoColor = 0xFF000000u;
// A stop that hides an inherited stop at its position; never kept in a
// paragraph's table.
constexpr uint8_t kTabClear = 5;
constexpr int32_t kToggleOn = 129;
// Open complex fields that still make fields; deeper ones are only counted.
constexpr size_t kMaxFieldNesting = 64;
// Numbers that reach format records take the RTF reader's ranges.
constexpr int32_t kMaxLength = kMaxRtfLength;

std::string Narrow(std::u16string_view text) {
    std::string out;
    // ASCII is the same in every code page: no conversion for it.
    if (std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0x80; }))
        out.assign(text.begin(), text.end());
    else
        WideToAnsi(text, 0, out);
    return out;
}

// The code page of printable ASCII when one code page holds all of it, else
// kNoCodePage; text of nothing else needs no splitting into runs.
uint32_t PrintableAsciiCodePage() {
    static const uint32_t codePage = [] {
        const uint32_t first = CodePageForChar(u' ', kNoCodePage);
        for (char16_t c = u' '; c < 0x7F; ++c)
            if (CodePageForChar(c, kNoCodePage) != first)
                return kNoCodePage;
        return first;
    }();
    return codePage;
}

// The number at the start of the text; false when there is none.
bool ParseNumber(std::string_view text, int64_t& value) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    if (i >= text.size() || text[i] < '0' || text[i] > '9')
        return false;
    int64_t v = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        v = std::min<int64_t>(v * 10 + (text[i] - '0'), int64_t{1} << 40);
        ++i;
    }
    value = negative ? -v : v;
    return true;
}

int32_t NumberOr(std::string_view text, int32_t fallback) {
    int64_t v = 0;
    if (!ParseNumber(text, v))
        return fallback;
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN + 1, INT32_MAX));
}

int32_t Length(int32_t n) { return RtfLength(n); }

// "a/b/../c" against the folder: the archive name, or empty when the name
// leaves the package, is a URL or names no entry.
std::string ResolvePackageName(std::string_view folder, std::string_view target) {
    if (target.empty() || target.find(':') != std::string_view::npos)
        return {};
    std::string path;
    if (target.front() != '/' && target.front() != '\\')
        path = folder;
    path += target;
    std::vector<std::string> parts;
    std::string part;
    auto flush = [&]() -> bool {
        if (part == "..") {
            if (parts.empty())
                return false;
            parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        part.clear();
        return true;
    };
    for (char ch : path) {
        if (ch == '/' || ch == '\\') {
            if (!flush())
                return {};
        } else {
            part += ch;
        }
    }
    if (!flush())
        return {};
    std::string out;
    for (const std::string& p : parts) {
        if (!out.empty())
            out += '/';
        out += p;
    }
    return out;
}

std::string FolderOf(std::string_view name) {
    const size_t slash = name.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(name.substr(0, slash + 1));
}

// "2024-05-01T10:20:30.5Z": a time ending in "Z" is UTC and becomes local.
bool ParseIsoDateTime(std::string_view text, TDateTime& out) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    char zone = 0;
    const std::string s(text);
    int used = 0;
    if (std::sscanf(s.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &year, &month, &day, &hour, &minute, &second, &used) < 6)
        return false;
    size_t at = static_cast<size_t>(used);
    if (at < s.size() && s[at] == '.') {
        ++at;
        while (at < s.size() && s[at] >= '0' && s[at] <= '9')
            ++at;
    }
    if (at < s.size())
        zone = s[at++];
    if (at != s.size() || (zone != 0 && zone != 'Z'))
        return false;
    if (zone == 'Z') {
        if (!IsValidDate(year, month, day) || hour > 23 || minute > 59 || second > 59)
            return false;
        std::tm utc{};
        utc.tm_year = year - 1900;
        utc.tm_mon = month - 1;
        utc.tm_mday = day;
        utc.tm_hour = hour;
        utc.tm_min = minute;
        utc.tm_sec = second;
        out = UnixTimeToLocalDateTime(static_cast<int64_t>(timegm(&utc)));
        return true;
    }
    TDateParts parts;
    parts.Year = year;
    parts.Month = month;
    parts.Day = day;
    parts.Hour = hour;
    parts.Minute = minute;
    parts.Second = second;
    return TryEncodeDateTime(parts, out);
}

// The values of the run properties that a package leaves out; font, size
// and language come from the package's own defaults.
const TCharFormat& RunPropertyDefaults() {
    static const TCharFormat defaults = [] {
        TCharFormat f = WriterCharDefaults();
        f[kCharFont] = kUndefinedAttr;
        f[kCharSize] = kUndefinedAttr;
        f[kCharLanguage] = kUndefinedAttr;
        f[kCharStyle] = kUndefinedAttr;
        return f;
    }();
    return defaults;
}

struct TOpenComplexField {
    TField* Field = nullptr;
    TObjectHandle Handle = kNoObject;
    TPar* StartPar = nullptr;
    int32_t StartLength = 0;
};

class TDocxReader {
public:
    TDocxReader(TDocReadContext& c, TUnpackedZip& zip) : m_c(c), m_doc(*c.Doc), m_zip(zip) {
        ChargePackageReading(c, zip, m_xml);
    }

    bool Read();

private:
    // --- Parts ---
    const TXML& LoadEntry(const std::string& name);
    const TXML& LoadPart(const std::string& name);
    bool OpenMainPart(const std::string& name);
    std::string PartNameByContentType(std::string_view suffix) const;
    const TXML& LoadPartByContentType(const char* prefix, std::string_view suffix);
    const TXML& LoadPartByRelId(const std::string& id);
    const TXML& RelationshipById(const TXML& part, const std::string& id) const;

    // --- Small readers ---
    std::string WVal(const TXML& e) const;
    bool OnOff(const TXML& e) const;
    int32_t OnOffValue(const TXML& e) const { return OnOff(e) ? (m_styleFlag ? kToggleOn : 1) : 0; }
    static void OnOffAttr(const TXML& e, std::string_view name, bool& flag);
    static uint32_t ColorToRgb(const std::string& text);
    static uint32_t HighlightToRgb(const std::string& name);
    static int32_t StyleIndexById(const TStyleList* list, const std::string& id);
    TAutoListHandle ListByNumId(int32_t number) const;

    // --- Settings and properties ---
    void ReadSettings();
    static void ReadNoteProps(const TXML& e, TNoteSettings& settings);
    void ReadTheme();
    void ReadProperties();

    // --- Formats ---
    void ReadParProps(TParFormat& f, const TXML& pPr);
    void ReadTabs(TParFormat& f, const TXML& tabs);
    void ReadRunProps(TCharFormat& f, const TXML& rPr);
    void ReadNumbering();
    void ReadListLevel(TAutoList& list, const TXML& lvl);
    void ReadStyles();
    static void MergeParFormat(TParFormat& f, const TParFormat& base);
    static void RemoveClearTabs(TParFormat& f);
    const TListLevel* ListLevel(const TParFormat& f) const;

    // --- Body ---
    void ReadBlock(const TXML& e);
    void ReadElement(const TXML& e);
    void ReadParagraph(const TXML& p);
    void ReadRun(const TXML& r);
    void ReadText(std::u16string_view text);
    void ReadBreak(const TXML& br);
    void ReadSymbol(const TXML& sym);
    void ReadFieldChar(const TXML& e);
    void ReadSimpleField(const TXML& e);
    void ReadHyperlink(const TXML& e);
    void ReadBookmarkStart(const TXML& e);
    void ReadBookmarkEnd(const TXML& e);
    void ReadNoteReference(const TXML& e, int kind);
    void ReadHeaderFooter(int slot, const std::string& id);
    void ReadSectionProps(const TXML& sectPr);
    void EmitRunFormat();
    void ClosePendingNote();
    TDocObject* ReadBlipPicture(const TXML& e);
    TDocObject* ReadVmlPicture(const TXML& e);
    void ReadDrawing(const TXML& drawing);
    void AppendPicture(TDocObject* picture);
    TObjectHandle HandleOf(const TDocObject* picture) const;

    TPar& Current() { return *m_c.CurrentPar; }
    bool InMainPart() const { return m_part == m_main; }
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
    void AppendMarkEnd(TObjectHandle mark, bool here);
    void ForgetOpenMark(TObjectHandle mark);
    TObjectHandle AddField(std::unique_ptr<TField> field);
    bool InsideTocField() const;

    TDocReadContext& m_c;
    TDoc& m_doc;
    TUnpackedZip& m_zip;
    TXMLContext m_xml;
    TXMLRoots m_roots;
    std::map<std::string, const TXML*> m_parts;
    std::vector<uint8_t> m_bytes;
    const TXML* m_types = &EmptyXMLElement();
    const TXML* m_part = &EmptyXMLElement();
    const TXML* m_main = &EmptyXMLElement();
    const TXML* m_footnotes = &EmptyXMLElement();
    const TXML* m_endnotes = &EmptyXMLElement();
    const TXML* m_numbering = &EmptyXMLElement();
    // The main part is read a child of its body at a time, inflated a piece
    // at a time: its root has no children, and one child's tree lives in
    // m_childXml until the next.
    std::unique_ptr<TZipEntryReader> m_mainEntry;
    std::unique_ptr<TXMLPullParser> m_mainReader;
    TXMLContext m_childXml{size_t{64} << 10};
    TTreeCharge m_childCharge{m_c, m_childXml};
    std::string m_minorFont, m_majorFont, m_eastAsiaFont;
    TNoteSettings m_footnoteSettings, m_endnoteSettings;
    bool m_styleFlag = false;
    bool m_inParagraph = false;
    TStyleList* m_charStyles = nullptr;
    std::unique_ptr<TStyleList> m_numberingStyles;
    std::vector<std::unique_ptr<TAutoList>> m_abstractLists;
    TParFormat m_defaultPar{};
    TCharFormat m_defaultChar{}, m_baseChar{}, m_runFormat{}, m_lastWritten{};
    std::vector<TOpenComplexField> m_fieldStack;
    std::vector<std::string> m_instructions;
    std::vector<char> m_inInstruction;
    size_t m_depth = 0;
    TObjectHandle m_pendingNote = kNoObject;
    std::vector<std::unique_ptr<TPar>>* m_pars = nullptr;
    std::vector<std::pair<int32_t, TObjectHandle>> m_openBookmarks;
    // The document's sections in reading order; the last one is being filled.
    std::vector<TSection*> m_sections;
    // Lists that take their levels from a numbering style, with its id.
    std::vector<std::pair<TAutoListHandle, std::string>> m_styleLinks;
    size_t m_elementDepth = 0;
    // Scratch of the text conversion, kept between runs.
    std::string m_textBytes;
    std::vector<size_t> m_runEnds;
    std::vector<uint32_t> m_runCodePages;
};

// --- Parts ------------------------------------------------------------------------

const TXML& TDocxReader::LoadEntry(const std::string& name) {
    if (name.empty() || !m_zip.Find(name) || !m_zip.ReadEntry(name, m_bytes))
        return EmptyXMLElement();
    return LoadXMLBlock(m_xml, m_bytes, name, &m_roots);
}

const TXML& TDocxReader::LoadPart(const std::string& name) {
    // A part named again (one header for many sections) is parsed once.
    if (const auto loaded = m_parts.find(name); loaded != m_parts.end())
        return *loaded->second;
    const TXML& root = LoadEntry(name);
    m_parts.emplace(name, &root);
    if (&root == &EmptyXMLElement())
        return root;
    const size_t slash = name.rfind('/');
    const std::string file = slash == std::string::npos ? name : name.substr(slash + 1);
    const TXML& rels = LoadEntry(FolderOf(name) + "_rels/" + file + ".rels");
    const_cast<TXML&>(root).SetRelationships(rels);
    return root;
}

std::string TDocxReader::PartNameByContentType(std::string_view suffix) const {
    std::u16string wanted = AnsiToWide(kDefaultTypePrefix, 0);
    wanted += AnsiToWide(suffix, 0);
    const TXML& override = m_types->FindChildWithAttribute("Override", "ContentType", wanted);
    std::u16string partName;
    if (!override.FindAttribute("PartName", partName))
        return {};
    return ResolvePackageName("", Narrow(partName));
}

// True when the part has a body; its root then stands for the part, with
// its relationships, as a loaded part's does.
bool TDocxReader::OpenMainPart(const std::string& name) {
    m_mainReader.reset();
    const TPackedFile* packed = name.empty() ? nullptr : m_zip.Find(name);
    if (!packed)
        return false;
    // The body is read in pieces, but its inflated size still counts as if
    // it were held: a body that inflates past the budget is refused at once
    // instead of after seconds of reading.
    ChargeDocumentMemory(m_c, static_cast<int64_t>(packed->Entry.Size));
    m_mainEntry = m_zip.OpenEntry(name);
    TZipEntryReader* const entry = m_mainEntry.get();
    const size_t offset = static_cast<size_t>(packed->Entry.DataOffset);
    const auto more = [entry, offset](std::vector<uint8_t>& buffer, size_t count) {
        if (entry->Append(buffer, count) != TZipRead::Done)
            throw EDecompressionError("An entry of the archive is damaged.", offset);
        return !entry->AtEnd();
    };
    m_mainReader = std::make_unique<TXMLPullParser>(m_xml, more, packed->Entry.Size, name);
    if (!m_mainReader->Enter("w:body"))
        return false;
    TXML& root = m_mainReader->Root();
    const size_t slash = name.rfind('/');
    const std::string file = slash == std::string::npos ? name : name.substr(slash + 1);
    root.SetRelationships(LoadEntry(FolderOf(name) + "_rels/" + file + ".rels"));
    m_parts.emplace(name, &root);
    m_main = &root;
    return true;
}

const TXML& TDocxReader::LoadPartByContentType(const char* prefix, std::string_view suffix) {
    std::u16string wanted = AnsiToWide(prefix ? prefix : kDefaultTypePrefix, 0);
    wanted += AnsiToWide(suffix, 0);
    const TXML& override = m_types->FindChildWithAttribute("Override", "ContentType", wanted);
    std::u16string partName;
    if (!override.FindAttribute("PartName", partName))
        return EmptyXMLElement();
    return LoadPart(ResolvePackageName("", Narrow(partName)));
}

const TXML& TDocxReader::RelationshipById(const TXML& part, const std::string& id) const {
    if (id.empty())
        return EmptyXMLElement();
    return part.Relationships().FindChildWithAttribute("Relationship", "Id", AnsiToWide(id, 0));
}

const TXML& TDocxReader::LoadPartByRelId(const std::string& id) {
    std::u16string target;
    if (!RelationshipById(*m_part, id).FindAttribute("Target", target))
        return EmptyXMLElement();
    return LoadPart(ResolvePackageName(FolderOf(m_part->FileName()), Narrow(target)));
}

// --- Small readers ------------------------------------------------------------------

std::string TDocxReader::WVal(const TXML& e) const {
    std::string value;
    e.FindWAttribute("val", value);
    return value;
}

bool TDocxReader::OnOff(const TXML& e) const {
    std::string value;
    if (!e.FindWAttribute("val", value) || value.empty())
        return true;
    return value == "on" || value == "1" || value == "true";
}

void TDocxReader::OnOffAttr(const TXML& e, std::string_view name, bool& flag) {
    std::string value;
    if (e.FindWAttribute(name, value))
        flag = value == "on" || value == "1" || value == "true";
}

uint32_t TDocxReader::ColorToRgb(const std::string& text) {
    if (text.empty() || text == "auto")
        return kAutoColor;
    char* end = nullptr;
    const unsigned long rgb = std::strtoul(text.c_str(), &end, 16);
    if (!end || *end != 0 || text.size() > 6)
        return kAutoColor;
    return static_cast<uint32_t>(((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF));
}

uint32_t TDocxReader::HighlightToRgb(const std::string& name) {
    for (const TDocxHiliteColor& h : TDOCX_HiliteColor)
        if (h.Name == name)
            return h.Color;
    return kAutoColor;
}

int32_t TDocxReader::StyleIndexById(const TStyleList* list, const std::string& id) {
    if (!list || id.empty())
        return -1;
    for (int32_t i = list->Count() - 1; i >= 0; --i)
        if ((*list)[i].SourceStyleId == id)
            return i;
    return -1;
}

TAutoListHandle TDocxReader::ListByNumId(int32_t number) const {
    for (TAutoListHandle h = m_doc.Lists.End() - 1; h >= 1; --h) {
        const TAutoList* list = m_doc.Lists.Get(h);
        if (list && list->Identifier == number)
            return h;
    }
    return kNoAutoList;
}

// --- Settings and properties --------------------------------------------------------

void TDocxReader::ReadNoteProps(const TXML& e, TNoteSettings& settings) {
    for (size_t i = 0; i < e.Count(); ++i) {
        const TXML& child = e.Child(i);
        std::string v;
        child.FindWAttribute("val", v);
        switch (DocxElementIndex(child.Name())) {
        case kDxNumFmt: {
            const TDocxValue value = DocxValueIndex(v);
            settings.NumberFormat = value == kDvUpperRoman ? 1 : value == kDvLowerRoman ? 2 : value == kDvUpperLetter ? 3
                                  : value == kDvLowerLetter ? 4 : value == kDvChicago ? 9 : 0;
            break;
        }
        case kDxNumRestart: {
            const TDocxValue value = DocxValueIndex(v);
            settings.Restart = value == kDvEachSect ? 1 : value == kDvEachPage ? 2 : 0;
            break;
        }
        case kDxNumStart: settings.StartNumber = std::clamp(NumberOr(v, 1), 1, 16383); break;
        case kDxPos:
            switch (DocxValueIndex(v)) {
            case kDvSectEnd: settings.Position = kNotesEndOfSection; break;
            case kDvPageBottom: settings.Position = kNotesBottomOfPage; break;
            case kDvBeneathText: settings.Position = kNotesBeneathText; break;
            case kDvDocEnd: settings.Position = kNotesEndOfDocument; break;
            default: break;
            }
            break;
        default: break;
        }
    }
}

void TDocxReader::ReadSettings() {
    TSection& first = *m_doc.SectionRanges().front();
    m_footnoteSettings = first.Footnotes;
    m_endnoteSettings = first.Endnotes;
    const TXML& root = LoadPartByContentType(nullptr, "wordprocessingml.settings+xml");
    for (size_t i = 0; i < root.Count(); ++i) {
        const TXML& e = root.Child(i);
        switch (DocxElementIndex(e.Name())) {
        case kDxAutoHyphenation: m_doc.AutoHyphenation = OnOff(e); break;
        case kDxDefaultTabStop: m_doc.DefaultTabWidth = std::clamp(NumberOr(WVal(e), 720), 15, kMaxLength); break;
        case kDxDoNotHyphenateCaps: m_doc.HyphenateCaps = !OnOff(e); break;
        case kDxEndnotePr: ReadNoteProps(e, m_endnoteSettings); break;
        case kDxEvenAndOddHeaders: first.PageParams.DifferentOddEven = OnOff(e); break;
        case kDxFootnotePr: ReadNoteProps(e, m_footnoteSettings); break;
        case kDxHyphenationZone: m_doc.HyphenationZone = RtfPositiveLength(NumberOr(WVal(e), 360)); break;
        case kDxMirrorMargins: first.PageParams.MirrorMargins = OnOff(e); break;
        case kDxZoom: {
            const TDocxValue v = DocxValueIndex(WVal(e));
            m_doc.ZoomKind = v == kDvBestFit ? kZoomPageWidth : v == kDvTextFit ? kZoomTextWidth
                           : v == kDvFullPage ? kZoomWholePage : kZoomPercent;
            std::string percent;
            if (e.FindWAttribute("percent", percent))
                m_doc.Zoom = std::clamp(NumberOr(percent, 100), kMinZoom, kMaxZoom);
            break;
        }
        default: break;
        }
    }
    ReadTheme();
}

void TDocxReader::ReadTheme() {
    const TXML& root = LoadPartByContentType(nullptr, "theme+xml");
    const TXML& scheme = root.FindChild("a:themeElements").FindChild("a:fontScheme");
    std::u16string face;
    if (scheme.FindChild("a:minorFont").FindChild("a:latin").FindAttribute("typeface", face))
        m_minorFont = Narrow(face);
    face.clear();
    if (scheme.FindChild("a:majorFont").FindChild("a:latin").FindAttribute("typeface", face))
        m_majorFont = Narrow(face);
}

void TDocxReader::ReadProperties() {
    const TXML& core = LoadPartByContentType("application/vnd.openxmlformats-package.", "core-properties+xml");
    TDocProps& p = m_doc.Props;
    for (size_t i = 0; i < core.Count(); ++i) {
        const TXML& e = core.Child(i);
        const std::string_view name = e.Name();
        const std::string text = Narrow(e.Text());
        if (name == "dc:title") p.Title = text;
        else if (name == "dc:subject") p.Subject = text;
        else if (name == "dc:creator") p.Author = text;
        else if (name == "cp:lastModifiedBy") p.LastSavedBy = text;
        else if (name == "cp:keywords") p.Keywords = text;
        else if (name == "dc:description") p.Comments = text;
        else if (name == "dcterms:created") ParseIsoDateTime(text, p.Created);
        else if (name == "dcterms:modified") ParseIsoDateTime(text, p.Saved);
        else if (name == "cp:lastPrinted") ParseIsoDateTime(text, p.Printed);
    }
    const TXML& app = LoadPartByContentType(nullptr, "extended-properties+xml");
    const TXML& par = app.FindChild("qwp:caretPosPar");
    const TXML& offset = app.FindChild("qwp:caretPosChar");
    if (&par != &EmptyXMLElement())
        m_c.CaretPar = std::max(0, NumberOr(Narrow(par.Text()), 0));
    if (&offset != &EmptyXMLElement())
        m_c.CaretOffset = std::max(0, NumberOr(Narrow(offset.Text()), 0));
}

// --- Formats ------------------------------------------------------------------------

void TDocxReader::ReadTabs(TParFormat& f, const TXML& tabs) {
    TTabTable table;
    for (size_t i = 0; i < tabs.Count(); ++i) {
        const TXML& tab = tabs.Child(i);
        std::string pos, val, leader;
        if (DocxElementIndex(tab.Name()) != kDxTab || !tab.FindWAttribute("pos", pos))
            continue;
        tab.FindWAttribute("val", val);
        tab.FindWAttribute("leader", leader);
        uint8_t type;
        switch (DocxValueIndex(val)) {
        case kDvLeft: type = kTabLeft; break;
        case kDvCenter: type = kTabCenter; break;
        case kDvRight: type = kTabRight; break;
        case kDvDecimal: type = kTabDecimal; break;
        case kDvBar: type = kTabBar; break;
        case kDvClear: type = kTabClear; break;
        default: continue;
        }
        const TDocxValue l = DocxValueIndex(leader);
        const uint8_t lead = (l == kDvDot || l == kDvMiddleDot) ? kLeaderDots : l == kDvHyphen ? kLeaderHyphens
                           : (l == kDvUnderscore || l == kDvHeavy) ? kLeaderUnderline : kLeaderNone;
        table.Add(PackTabStop(RtfPositiveLength(NumberOr(pos, 0)), type, lead));
    }
    if (table.Count() > 0 && TabManager()) {
        table.Sort();
        f[kParTabTable] = TabManager()->Intern(table);
    } else {
        f[kParTabTable] = kUndefinedAttr;
    }
}

void TDocxReader::ReadParProps(TParFormat& f, const TXML& pPr) {
    for (size_t i = 0; i < pPr.Count(); ++i) {
        const TXML& e = pPr.Child(i);
        std::string a;
        switch (DocxElementIndex(e.Name())) {
        case kDxContextualSpacing: f[kParNoSpaceSameStyle] = OnOff(e); break;
        case kDxInd:
            if (e.FindWAttribute("left", a) || e.FindWAttribute("start", a))
                f[kParLeftIndent] = Length(NumberOr(a, 0));
            if (e.FindWAttribute("right", a) || e.FindWAttribute("end", a))
                f[kParRightIndent] = Length(NumberOr(a, 0));
            if (e.FindWAttribute("firstLine", a))
                f[kParFirstIndent] = Length(NumberOr(a, 0));
            if (e.FindWAttribute("hanging", a))
                f[kParFirstIndent] = -Length(NumberOr(a, 0));
            break;
        case kDxJc:
            switch (DocxValueIndex(WVal(e))) {
            case kDvLeft: f[kParAlignment] = 0; break;
            case kDvCenter: f[kParAlignment] = 1; break;
            case kDvRight: f[kParAlignment] = 2; break;
            case kDvBoth: f[kParAlignment] = 3; break;
            default: break;
            }
            break;
        case kDxKeepLines: f[kParKeepIntact] = OnOff(e); break;
        case kDxKeepNext: f[kParKeepWithNext] = OnOff(e); break;
        case kDxNumPr: {
            const TXML& numId = e.FindChild("w:numId");
            f[kParList] = &numId == &EmptyXMLElement() ? kNoAutoList : ListByNumId(NumberOr(WVal(numId), -1));
            std::string level = WVal(e.FindChild("w:ilvl"));
            f[kParListLevel] = std::clamp(NumberOr(level, 0), 0, 8);
            break;
        }
        case kDxOutlineLvl: f[kParOutlineLevel] = std::clamp(NumberOr(WVal(e), 0), 0, kBodyTextLevel); break;
        case kDxPStyle: f[kParStyle] = std::max(0, StyleIndexById(m_doc.Styles.get(), WVal(e))); break;
        case kDxPageBreakBefore: f[kParPageBreakBefore] = OnOff(e); break;
        case kDxSpacing: {
            bool automatic = false;
            OnOffAttr(e, "beforeAutospacing", automatic);
            if (automatic)
                f[kParSpaceBefore] = kAutoParSpace;
            else if (e.FindWAttribute("before", a))
                f[kParSpaceBefore] = RtfPositiveLength(NumberOr(a, 0));
            automatic = false;
            OnOffAttr(e, "afterAutospacing", automatic);
            if (automatic)
                f[kParSpaceAfter] = kAutoParSpace;
            else if (e.FindWAttribute("after", a))
                f[kParSpaceAfter] = RtfPositiveLength(NumberOr(a, 0));
            if (e.FindWAttribute("line", a)) {
                int32_t line = Length(NumberOr(a, 0));
                if (line == 0)
                    line = 240;
                f[kParLineSpacing] = line;
                std::string rule;
                if (e.FindWAttribute("lineRule", rule) && rule != "auto") {
                    f[kParLineSpacingMultiple] = 0;
                    if (rule == "exact")
                        f[kParLineSpacing] = -line;
                } else {
                    f[kParLineSpacingMultiple] = 1;
                }
            }
            break;
        }
        case kDxSuppressAutoHyphens: f[kParNoHyphenation] = OnOff(e); break;
        case kDxTabs: ReadTabs(f, e); break;
        case kDxWidowControl: f[kParWidowControl] = OnOff(e); break;
        default: break;
        }
    }
}

void TDocxReader::ReadRunProps(TCharFormat& f, const TXML& rPr) {
    for (size_t i = 0; i < rPr.Count(); ++i) {
        const TXML& e = rPr.Child(i);
        std::string a;
        switch (DocxElementIndex(e.Name())) {
        case kDxB: f[kCharBold] = OnOffValue(e); break;
        case kDxCaps: f[kCharAllCaps] = OnOffValue(e); break;
        case kDxColor: f[kCharColor] = static_cast<int32_t>(ColorToRgb(WVal(e))); break;
        case kDxDstrike: f[kCharDoubleStrikeout] = OnOffValue(e); break;
        case kDxEmboss: f[kCharEmboss] = OnOffValue(e); break;
        case kDxHighlight: f[kCharHighlight] = static_cast<int32_t>(HighlightToRgb(WVal(e))); break;
        case kDxI: f[kCharItalic] = OnOffValue(e); break;
        case kDxImprint: f[kCharEngrave] = OnOffValue(e); break;
        case kDxKerning: f[kCharKerning] = std::clamp(NumberOr(WVal(e), 0), 0, kMaxRtfKerning); break;
        case kDxLang: {
            const int32_t id = LanguageTagToLcid(WVal(e));
            if (id > 1024)
                f[kCharLanguage] = NormalizeLanguageId(std::clamp(id, 0, 0xFFFF));
            break;
        }
        case kDxNoProof:
            if (OnOffValue(e) == 1)
                f[kCharLanguage] = kLangNoProof;
            break;
        case kDxOutline: f[kCharOutline] = OnOffValue(e); break;
        case kDxPosition: f[kCharVerticalOffset] = std::clamp(NumberOr(WVal(e), 0) / 2, -kMaxRtfVerticalOffset, kMaxRtfVerticalOffset); break;
        case kDxRFonts: {
            if (!FontManagerExists())
                break;
            if (e.FindWAttribute("ascii", a) && !a.empty())
                f[kCharFont] = FontManager().FontIndex(a, kDefaultCharset, TFontManager::TShortening::No);
            if (e.FindWAttribute("eastAsia", a) && !a.empty() && m_eastAsiaFont.empty())
                m_eastAsiaFont = a;
            if (e.FindWAttribute("asciiTheme", a)) {
                const std::string& theme = a == "minorHAnsi" ? m_minorFont : a == "majorHAnsi" ? m_majorFont : m_eastAsiaFont;
                if ((a == "minorHAnsi" || a == "majorHAnsi") && !theme.empty())
                    f[kCharFont] = FontManager().FontIndex(theme, kDefaultCharset, TFontManager::TShortening::No);
            }
            if (e.FindWAttribute("hint", a) && a == "eastAsia" && !m_eastAsiaFont.empty())
                f[kCharFont] = FontManager().FontIndex(m_eastAsiaFont, kDefaultCharset, TFontManager::TShortening::No);
            break;
        }
        case kDxRStyle: f[kCharStyle] = StyleIndexById(m_charStyles, WVal(e)); break;
        case kDxShadow: f[kCharShadow] = OnOffValue(e); break;
        case kDxSmallCaps: f[kCharSmallCaps] = OnOffValue(e); break;
        case kDxSpacing: f[kCharSpacing] = Length(NumberOr(WVal(e), 0)); break;
        case kDxStrike: f[kCharStrikeout] = OnOffValue(e); break;
        case kDxSz: {
            const int32_t size = NumberOr(WVal(e), 0);
            if (size >= 2 && size <= 2000)
                f[kCharSize] = size;
            break;
        }
        case kDxU: {
            const std::string v = WVal(e);
            for (const TDocxUnderlineType& u : TDOCX_UnderlineType)
                if (u.Name == v)
                    f[kCharUnderline] = u.Kind;
            if (e.FindWAttribute("color", a))
                f[kCharUnderlineColor] = static_cast<int32_t>(ColorToRgb(a));
            break;
        }
        case kDxVertAlign: {
            const TDocxValue v = DocxValueIndex(WVal(e));
            f[kCharScript] = v == kDvSuperscript ? 1 : v == kDvSubscript ? 2 : 0;
            break;
        }
        case kDxW: {
            const int32_t scale = NumberOr(WVal(e), 100);
            if (scale >= 1 && scale <= 600)
                f[kCharScale] = scale;
            break;
        }
        default:
            if (e.Name() == "qwp:hilite") {
                int64_t v = 0;
                f[kCharHighlight] = ParseNumber(Narrow(e.Text()), v) ? static_cast<int32_t>(static_cast<uint32_t>(v))
                                                                      : static_cast<int32_t>(kAutoColor);
            }
            break;
        }
    }
}

void TDocxReader::ReadListLevel(TAutoList& list, const TXML& lvl) {
    std::string a;
    lvl.FindWAttribute("ilvl", a);
    const int32_t index = std::clamp(NumberOr(a, 0), 0, kListLevelCount - 1);
    TListLevel& level = list.Levels[static_cast<size_t>(index)];
    for (size_t i = 0; i < lvl.Count(); ++i) {
        const TXML& e = lvl.Child(i);
        const std::string v = WVal(e);
        switch (DocxElementIndex(e.Name())) {
        case kDxIsLgl: level.Legal = OnOff(e); break;
        case kDxLvlJc: {
            const TDocxValue j = DocxValueIndex(v);
            level.Alignment = j == kDvCenter ? kMarkerCentre : j == kDvRight ? kMarkerRight : kMarkerLeft;
            break;
        }
        case kDxLvlPicBulletId: {
            const TXML* bullet = &EmptyXMLElement();
            for (size_t k = m_numbering->Count(); k-- > 0 && bullet == &EmptyXMLElement();) {
                const TXML& candidate = m_numbering->Child(k);
                std::string id;
                if (candidate.Name() == "w:numPicBullet" && candidate.FindWAttribute("numPicBulletId", id) && id == v)
                    bullet = &candidate;
            }
            // The bullet's picture is named in the numbering part's relationships.
            const TXML* const savedPart = m_part;
            m_part = m_numbering;
            TDocObject* picture = ReadVmlPicture(bullet->FindChild("w:pict"));
            m_part = savedPart;
            if (picture)
                level.PictureBullet = HandleOf(picture);
            break;
        }
        case kDxLvlRestart: level.NoRestart = v == "0"; break;
        case kDxLvlText: {
            std::u16string text;
            e.FindAttribute("w:val", text);
            std::u16string out;
            for (size_t k = 0; k < text.size(); ++k) {
                if (text[k] == u'%' && k + 1 < text.size() && text[k + 1] >= u'1' && text[k + 1] <= u'9') {
                    out += static_cast<char16_t>(std::min<int32_t>(index, text[k + 1] - u'1'));
                    ++k;
                } else {
                    out += text[k];
                }
            }
            level.LevelText = out;
            break;
        }
        case kDxNumFmt:
            switch (DocxValueIndex(v)) {
            case kDvDecimal: level.NumberFormat = 0; break;
            case kDvUpperRoman: level.NumberFormat = 1; break;
            case kDvLowerRoman: level.NumberFormat = 2; break;
            case kDvUpperLetter: level.NumberFormat = 3; break;
            case kDvLowerLetter: level.NumberFormat = 4; break;
            case kDvOrdinal: level.NumberFormat = 5; break;
            case kDvCardinalText: level.NumberFormat = 6; break;
            case kDvOrdinalText: level.NumberFormat = 7; break;
            case kDvDecimalZero: level.NumberFormat = 22; break;
            case kDvBullet: level.NumberFormat = 23; break;
            case kDvNoneValue: level.NumberFormat = 255; break;
            default: break;
            }
            break;
        case kDxPPr: ReadParProps(level.LevelParFormat, e); break;
        case kDxRPr: ReadRunProps(level.MarkerFormat, e); break;
        case kDxStart: level.StartNumber = std::clamp(NumberOr(v, 0), 0, 32767); break;
        case kDxSuff: {
            const TDocxValue s = DocxValueIndex(v);
            level.Follow = s == kDvSpace ? kFollowSpace : s == kDvNothing ? kFollowNothing : kFollowTab;
            break;
        }
        default: break;
        }
    }
}

void TDocxReader::ReadNumbering() {
    m_numbering = &LoadPartByContentType(nullptr, "wordprocessingml.numbering+xml");
    const TXML& root = *m_numbering;
    std::vector<std::string> styleLinks;
    for (size_t i = 0; i < root.Count(); ++i) {
        const TXML& e = root.Child(i);
        if (e.Name() != "w:abstractNum")
            continue;
        auto list = std::make_unique<TAutoList>();
        std::string a;
        e.FindWAttribute("abstractNumId", a);
        list->Identifier = NumberOr(a, 0);
        list->SingleLevel = WVal(e.FindChild("w:multiLevelType")) == "singleLevel";
        for (size_t k = 0; k < e.Count(); ++k)
            if (DocxElementIndex(e.Child(k).Name()) == kDxLvl)
                ReadListLevel(*list, e.Child(k));
        m_abstractLists.push_back(std::move(list));
        styleLinks.push_back(WVal(e.FindChild("w:numStyleLink")));
    }
    for (size_t i = 0; i < root.Count(); ++i) {
        const TXML& e = root.Child(i);
        if (e.Name() != "w:num")
            continue;
        auto list = std::make_unique<TAutoList>();
        const int32_t abstractId = NumberOr(WVal(e.FindChild("w:abstractNumId")), -1);
        std::string link;
        for (size_t k = m_abstractLists.size(); k-- > 0;) {
            if (m_abstractLists[k]->Identifier == abstractId) {
                list->AssignLevels(*m_abstractLists[k]);
                list->SingleLevel = m_abstractLists[k]->SingleLevel;
                link = styleLinks[k];
                break;
            }
        }
        std::string a;
        e.FindWAttribute("numId", a);
        list->Identifier = NumberOr(a, 0);
        for (size_t k = 0; k < e.Count(); ++k) {
            const TXML& over = e.Child(k);
            if (over.Name() == "w:lvlOverride") {
                const TXML& lvl = over.FindChild("w:lvl");
                if (&lvl != &EmptyXMLElement())
                    ReadListLevel(*list, lvl);
                // A list that shares its levels with others starts its own
                // count where it says.
                const TXML& start = over.FindChild("w:startOverride");
                std::string level;
                if (&start != &EmptyXMLElement() && over.FindWAttribute("ilvl", level)) {
                    const int32_t index = NumberOr(level, -1);
                    if (index >= 0 && index < kListLevelCount)
                        list->Levels[static_cast<size_t>(index)].StartNumber =
                            std::clamp(NumberOr(WVal(start), 0), 0, 32767);
                }
            }
        }
        const TAutoListHandle handle = m_doc.Lists.Add(std::move(list));
        if (!link.empty())
            m_styleLinks.emplace_back(handle, link);
    }
    if (m_doc.Lists.End() > 1)
        m_c.HasListTable = true;
}

void TDocxReader::ReadStyles() {
    const TXML& root = LoadPartByContentType(nullptr, "wordprocessingml.styles+xml");
    ResetParFormat(m_defaultPar);
    ResetCharFormat(m_defaultChar);
    auto styles = std::make_unique<TStyleList>(&m_doc);
    m_numberingStyles = std::make_unique<TStyleList>(&m_doc);
    std::vector<std::pair<std::string, std::string>> links;
    // Paragraph styles are found by id while later styles are read.
    TStyleList* const documentStyles = m_doc.Styles.release();
    m_doc.Styles = std::move(styles);
    for (size_t i = 0; i < root.Count(); ++i) {
        const TXML& e = root.Child(i);
        if (DocxElementIndex(e.Name()) == kDxDocDefaults) {
            ReadParProps(m_defaultPar, e.FindChild("w:pPrDefault").FindChild("w:pPr"));
            ReadRunProps(m_defaultChar, e.FindChild("w:rPrDefault").FindChild("w:rPr"));
            const TXML& language = e.FindChild("qwp:defLang");
            if (&language != &EmptyXMLElement())
                m_doc.DefaultCharFormat[kCharLanguage] =
                    NormalizeLanguageId(std::clamp(NumberOr(Narrow(language.Text()), 0), 0, 0xFFFF));
            continue;
        }
        if (DocxElementIndex(e.Name()) != kDxStyle)
            continue;
        std::string type;
        e.FindWAttribute("type", type);
        TStyleList* list = type == "character" ? m_charStyles : type == "numbering" ? m_numberingStyles.get()
                         : (type.empty() || type == "paragraph") ? m_doc.Styles.get() : nullptr;
        if (!list)
            continue;
        auto style = std::make_unique<TStyle>(list);
        ResetParFormat(style->ParFormat);
        ResetCharFormat(style->CharFormat);
        e.FindWAttribute("styleId", style->SourceStyleId);
        style->DisplayName = WVal(e.FindChild("w:name"));
        if (style->DisplayName.empty())
            style->DisplayName = style->SourceStyleId;
        style->KeyName = style->DisplayName;
        style->SourceBasedOnName = WVal(e.FindChild("w:basedOn"));
        style->SourceNextStyleName = WVal(e.FindChild("w:next"));
        style->IsCharStyle = list == m_charStyles;
        ReadParProps(style->ParFormat, e.FindChild("w:pPr"));
        m_styleFlag = true;
        ReadRunProps(style->CharFormat, e.FindChild("w:rPr"));
        m_styleFlag = false;
        const TXML& hotKey = e.FindChild("qwp:hotKey");
        style->HotKey = NumberOr(Narrow(hotKey.Text()), 0);
        list->Add(std::move(style));
    }
    TStyleList& paragraphStyles = *m_doc.Styles;
    // Looked up by id once: a file may hold a hundred thousand styles.
    std::unordered_map<std::string, int32_t> byId;
    for (int32_t i = 0; i < paragraphStyles.Count(); ++i)
        byId[paragraphStyles[i].SourceStyleId] = i; // the last of an id, as StyleIndexById
    const auto withId = [&](const std::string& id) {
        const auto found = id.empty() ? byId.end() : byId.find(id);
        return found == byId.end() ? -1 : found->second;
    };
    for (int32_t i = paragraphStyles.Count() - 1; i >= 0; --i) {
        TStyle& s = paragraphStyles[i];
        s.BasedOn = withId(s.SourceBasedOnName);
        const int32_t next = withId(s.SourceNextStyleName);
        s.NextStyle = next >= 0 ? next : i;
    }
    if (paragraphStyles.Count() == 0) {
        m_doc.Styles.reset(documentStyles);
        return;
    }
    delete documentStyles;
    // The fix-up works on the reader's list: the paragraph styles stand in
    // it while it runs.
    std::unique_ptr<TStyleList> charStyles = std::move(m_c.ReaderStyles);
    m_c.ReaderStyles = std::move(m_doc.Styles);
    FixUpLoadedStyles(m_c);
    m_doc.Styles = std::move(m_c.ReaderStyles);
    m_c.ReaderStyles = std::move(charStyles);
    if (StyleManager())
        StyleManager()->BindBuiltInStyles(*m_doc.Styles);
    // The as-read formats take what each style's chain gives; a base is
    // composed before the styles based on it, so no chain is walked per
    // style. The merges are in chain order, nearest first, as one by one.
    TStyleList& chained = *m_doc.Styles;
    std::vector<uint8_t> composed(static_cast<size_t>(chained.Count()), 0);
    std::vector<int32_t> walk;
    for (int32_t i = 0; i < chained.Count(); ++i) {
        for (int32_t at = i; at >= 0 && !composed[static_cast<size_t>(at)]; at = chained[at].BasedOn)
            walk.push_back(at);
        for (auto it = walk.rbegin(); it != walk.rend(); ++it) {
            TStyle& s = chained[*it];
            s.CharFormatAsRead = s.CharFormat;
            s.ParFormatAsRead = s.ParFormat;
            if (s.BasedOn >= 0) {
                const TStyle& base = chained[s.BasedOn];
                FillUndefinedCharAttrs(s.CharFormatAsRead, base.CharFormatAsRead);
                MergeParFormat(s.ParFormatAsRead, base.ParFormatAsRead);
            }
            composed[static_cast<size_t>(*it)] = 1;
        }
        walk.clear();
    }
    for (int32_t i = 0; i < paragraphStyles.Count(); ++i) {
        TStyle& s = chained[i];
        s.ParFormat[kParStyle] = i;
        s.ParFormatAsRead[kParStyle] = i;
    }
    for (const auto& [handle, link] : m_styleLinks) {
        const int32_t index = StyleIndexById(m_numberingStyles.get(), link);
        if (index < 0)
            continue;
        const int32_t named = (*m_numberingStyles)[index].ParFormat[kParList];
        TAutoList* target = m_doc.Lists.Get(handle);
        const TAutoList* source = named != kUndefinedAttr && named != kNoAutoList ? m_doc.Lists.Get(named) : nullptr;
        if (target && source && target != source)
            target->AssignLevels(*source);
    }
}

void TDocxReader::MergeParFormat(TParFormat& f, const TParFormat& base) {
    const int32_t own = f[kParTabTable];
    FillUndefinedParAttrs(f, base);
    const int32_t inherited = base[kParTabTable];
    if (own == kUndefinedAttr || inherited == kUndefinedAttr || inherited == -1 || own == inherited || !TabManager())
        return;
    const TTabTable* mine = TabManager()->Table(own);
    const TTabTable* theirs = TabManager()->Table(inherited);
    if (!mine || !theirs)
        return;
    TTabTable merged = *mine;
    for (int32_t i = 0; i < theirs->Count(); ++i) {
        const uint32_t stop = theirs->Stop(i);
        bool taken = false;
        for (int32_t k = 0; k < mine->Count() && !taken; ++k)
            taken = TabStopPosition(mine->Stop(k)) == TabStopPosition(stop);
        if (!taken)
            merged.Add(stop);
    }
    merged.Sort();
    f[kParTabTable] = TabManager()->Intern(merged);
}

void TDocxReader::RemoveClearTabs(TParFormat& f) {
    const int32_t index = f[kParTabTable];
    if (index == kUndefinedAttr || index < 0 || !TabManager())
        return;
    const TTabTable* table = TabManager()->Table(index);
    if (!table)
        return;
    TTabTable kept;
    bool cleared = false;
    for (int32_t i = 0; i < table->Count(); ++i) {
        if (TabStopType(table->Stop(i)) == kTabClear)
            cleared = true;
        else
            kept.Add(table->Stop(i));
    }
    if (cleared)
        f[kParTabTable] = TabManager()->Intern(kept);
}

const TListLevel* TDocxReader::ListLevel(const TParFormat& f) const {
    if (f[kParList] == kUndefinedAttr || f[kParList] == kNoAutoList || f[kParListLevel] == kUndefinedAttr)
        return nullptr;
    const TAutoList* list = m_doc.Lists.Get(f[kParList]);
    return list ? &list->Levels[static_cast<size_t>(std::clamp(f[kParListLevel], 0, kListLevelCount - 1))] : nullptr;
}

// --- Body ---------------------------------------------------------------------------

void TDocxReader::NewParagraph() {
    // A finished paragraph keeps no room to grow: the buffers' doubling
    // would leave a third of the model unused.
    Current().Stream.ShrinkToFit();
    Current().PlainText.ShrinkToFit();
    ChargeDocumentMemory(m_c, ParagraphMemoryCost(Current()));
    auto par = std::make_unique<TPar>(&m_doc);
    par->Index = static_cast<int32_t>(m_pars->size());
    m_c.CurrentPar = par.get();
    m_pars->push_back(std::move(par));
}

TPar* TDocxReader::PreviousParagraph() {
    for (size_t i = m_pars->size(); i-- > 0;)
        if ((*m_pars)[i].get() == m_c.CurrentPar)
            return i > 0 ? (*m_pars)[i - 1].get() : nullptr;
    return nullptr;
}

void TDocxReader::AppendMarkEnd(TObjectHandle mark, bool here) {
    TPar* par = m_c.CurrentPar;
    if (!here)
        if (TPar* previous = PreviousParagraph())
            par = previous;
    AppendObjectRecord(par->Stream, kItemRangeEnd, mark);
}

void TDocxReader::ForgetOpenMark(TObjectHandle mark) { ForgetOpenField(m_c, mark); }

TObjectHandle TDocxReader::AddField(std::unique_ptr<TField> field) {
    return AddReadField(m_c, std::move(field));
}

bool TDocxReader::InsideTocField() const {
    for (const TOpenComplexField& f : m_fieldStack)
        if (f.Field && f.Field->Type == kFieldTypeTOC)
            return true;
    return false;
}

void TDocxReader::EmitRunFormat() {
    const TStyle* style = nullptr;
    if (m_charStyles && m_runFormat[kCharStyle] != kUndefinedAttr && m_charStyles->ValidIndex(m_runFormat[kCharStyle]))
        style = &(*m_charStyles)[m_runFormat[kCharStyle]];
    for (int slot = kCharSlotCount - 1; slot >= 0; --slot) {
        int32_t value = m_runFormat[slot];
        if (value == kUndefinedAttr && style && slot != kCharStyle) {
            const int32_t own = style->CharFormat[slot];
            const bool toggle = (slot >= kCharBold && slot <= kCharDoubleStrikeout) || (slot >= kCharSmallCaps && slot <= kCharEngrave);
            const bool link = (slot == kCharUnderline || slot == kCharColor) && style->DisplayName == "Hyperlink" && InsideTocField();
            if (own != kUndefinedAttr && !link)
                value = toggle ? (own != 0 ? 1 : 0) : own;
        }
        if (value == kUndefinedAttr)
            value = m_baseChar[slot];
        // A run without a character style after one with a style has none:
        // left unwritten, the style would run on to the paragraph's end.
        if (value == kUndefinedAttr && slot == kCharStyle && m_lastWritten[slot] != kUndefinedAttr)
            value = -1;
        if (value == kUndefinedAttr || value == m_lastWritten[slot])
            continue;
        m_lastWritten[slot] = value;
        AppendItem(static_cast<uint8_t>(slot), static_cast<uint32_t>(value));
    }
}

void TDocxReader::ReadBlock(const TXML& e) {
    for (size_t i = 0; i < e.Count(); ++i)
        ReadElement(e.Child(i));
}

void TDocxReader::ReadElement(const TXML& e) {
    // The tree is no deeper than its own limit; this guards the walk as well.
    if (m_elementDepth >= kXMLMaxDepth)
        return;
    ++m_elementDepth;
    struct TLeave {
        size_t& Depth;
        ~TLeave() { --Depth; }
    } leave{m_elementDepth};
    switch (DocxElementIndex(e.Name())) {
    case kDxP: ReadParagraph(e); return;
    case kDxR: ReadRun(e); return;
    case kDxHyperlink: ReadHyperlink(e); return;
    case kDxFldSimple: ReadSimpleField(e); return;
    case kDxBookmarkStart: ReadBookmarkStart(e); return;
    case kDxBookmarkEnd: ReadBookmarkEnd(e); return;
    case kDxSectPr:
        if (InMainPart() && !Restricted())
            ReadSectionProps(e);
        return;
    case kDxNone: ReadBlock(e); return;
    default: return;
    }
}

void TDocxReader::ReadParagraph(const TXML& p) {
    if (m_inParagraph)
        return;
    m_inParagraph = true;
    TPar& par = Current();
    const TXML& pPr = p.FindChild("w:pPr");
    ResetParFormat(par.Format);
    ReadParProps(par.Format, pPr);
    if (const TListLevel* level = ListLevel(par.Format))
        MergeParFormat(par.Format, level->LevelParFormat);
    int32_t styleIndex = par.Format[kParStyle];
    if (styleIndex == kUndefinedAttr || styleIndex < 0 || !m_doc.Styles->ValidIndex(styleIndex))
        styleIndex = 0;
    const TStyle* style = m_doc.Styles->ValidIndex(styleIndex) ? &(*m_doc.Styles)[styleIndex] : nullptr;
    if (style) {
        MergeParFormat(par.Format, style->ParFormatAsRead);
        if (const TListLevel* level = ListLevel(style->ParFormatAsRead))
            MergeParFormat(par.Format, level->LevelParFormat);
    }
    MergeParFormat(par.Format, m_defaultPar);
    RemoveClearTabs(par.Format);
    FillUndefinedParAttrs(par.Format, DefaultParFormat());
    if (par.Format[kParList] == kUndefinedAttr)
        par.Format[kParList] = kNoAutoList;

    ResetCharFormat(m_baseChar);
    if (style)
        m_baseChar = style->CharFormatAsRead;
    FillUndefinedCharAttrs(m_baseChar, m_defaultChar);
    // A property that no run, style or default sets has its off value: a
    // run without "u" is not underlined, whatever the run before it was.
    FillUndefinedCharAttrs(m_baseChar, RunPropertyDefaults());
    ResetCharFormat(m_lastWritten);
    m_runFormat = m_baseChar;
    EmitRunFormat();

    for (size_t i = 0; i < p.Count(); ++i)
        ReadElement(p.Child(i));

    ResetCharFormat(m_runFormat);
    const TXML& markProps = pPr.FindChild("w:rPr");
    if (markProps.Count() > 0)
        ReadRunProps(m_runFormat, markProps);
    EmitRunFormat();

    const TXML& sectPr = pPr.FindChild("w:sectPr");
    if (&sectPr != &EmptyXMLElement() && InMainPart() && !Restricted()) {
        ReadSectionProps(sectPr);
        TSection& last = *m_sections.back();
        AppendChar(kItemSectionBreak, static_cast<uint32_t>(m_doc.SectionHandle(&last)), kCodeSectionBreak);
        ChargeDocumentMemory(m_c, static_cast<int64_t>(sizeof(TSection)) + 48);
        TSection& next = m_doc.AddSection();
        next.ResetFormat();
        m_doc.MakeFinalSection(next);
        m_sections.push_back(&next);
    } else {
        AppendSpecial(kCodeParEnd);
    }
    NewParagraph();
    m_inParagraph = false;
}

void TDocxReader::ClosePendingNote() {
    if (m_pendingNote == kNoObject)
        return;
    AppendItem(kItemRangeEnd, m_pendingNote);
    ForgetOpenMark(m_pendingNote);
    m_pendingNote = kNoObject;
}

void TDocxReader::ReadRun(const TXML& r) {
    m_runFormat = m_baseChar;
    // Properties that come first are emitted at once: the base format's
    // items would only be overwritten.
    if (r.Count() == 0 || DocxElementIndex(r.Child(0).Name()) != kDxRPr)
        EmitRunFormat();
    for (size_t i = 0; i < r.Count(); ++i) {
        const TXML& e = r.Child(i);
        switch (DocxElementIndex(e.Name())) {
        case kDxRPr:
            ResetCharFormat(m_runFormat);
            ReadRunProps(m_runFormat, e);
            EmitRunFormat();
            break;
        case kDxT: ReadText(e.Text()); break;
        case kDxTab:
        case kDxPtab: AppendSpecial(kCodeTab); break;
        case kDxBr: ReadBreak(e); break;
        case kDxNoBreakHyphen: AppendSpecial(kCodeNonBreakingHyphen); break;
        case kDxSoftHyphen: AppendSpecial(kCodeOptionalHyphen); break;
        case kDxFootnoteRef:
        case kDxEndnoteRef: AppendSpecial(kCodeNoteMark); break;
        case kDxFootnoteReference: ReadNoteReference(e, 1); break;
        case kDxEndnoteReference: ReadNoteReference(e, 2); break;
        case kDxFldChar: ReadFieldChar(e); break;
        case kDxInstrText: {
            // A nested field's code stays in the code of the field around it.
            const size_t open = std::min(m_depth, m_inInstruction.size());
            const auto outer = std::find(m_inInstruction.begin(), m_inInstruction.begin() + open, 1);
            if (outer != m_inInstruction.begin() + open)
                m_instructions[static_cast<size_t>(outer - m_inInstruction.begin())] += Narrow(e.Text());
            break;
        }
        case kDxPgNum:
            if (TField* field = CreateFieldFromCode("PAGE", kFieldTypePage, m_c)) {
                const TObjectHandle handle = m_doc.Fields.End() - 1;
                ReadText(u"1");
                AppendItem(kItemRangeEnd, handle);
                ForgetOpenMark(handle);
                (void)field;
            }
            break;
        case kDxSym: ReadSymbol(e); break;
        case kDxDrawing: ReadDrawing(e); break;
        case kDxPict:
        case kDxObject: AppendPicture(ReadVmlPicture(e)); break;
        default: break;
        }
    }
}

// --- Pictures -----------------------------------------------------------------------

int32_t ScaleFor(int64_t emu, int32_t naturalTwips) {
    if (emu <= 0 || naturalTwips <= 0)
        return 100;
    return static_cast<int32_t>(std::clamp<int64_t>(emu * 1440 / (int64_t{naturalTwips} * 9144), 1, 1000));
}

TObjectHandle TDocxReader::HandleOf(const TDocObject* picture) const {
    // The object was just added: the search ends at once.
    for (TObjectHandle h = m_doc.Objects.End() - 1; h >= 1; --h)
        if (m_doc.Objects.Get(h) == picture)
            return h;
    return kNoObject;
}

void TDocxReader::AppendPicture(TDocObject* picture) {
    if (const TObjectHandle handle = picture ? HandleOf(picture) : kNoObject; handle != kNoObject)
        AppendChar(kItemPicture, handle, kCodePicture);
}

TDocObject* TDocxReader::ReadBlipPicture(const TXML& e) {
    std::u16string id;
    const bool blip = e.Name() == "a:blip";
    if (!(blip ? (e.FindAttribute("r:embed", id) || e.FindAttribute("r:link", id)) : e.FindAttribute("r:id", id)))
        return nullptr;
    const TXML& rel = RelationshipById(*m_part, Narrow(id));
    std::u16string target, mode;
    if (!rel.FindAttribute("Target", target))
        return nullptr;
    if (rel.FindAttribute("TargetMode", mode) && mode == u"External") {
        // A linked picture is never fetched: it stays a field naming it.
        std::string name = Narrow(target);
        for (size_t at = name.find("%20"); at != std::string::npos; at = name.find("%20", at + 1))
            name.replace(at, 3, " ");
        auto field = std::make_unique<TField>();
        field->Kind = kFieldOrdinary;
        field->Type = kFieldTypeIncludePicture;
        field->Instruction = "INCLUDEPICTURE \"" + name + "\"";
        const TObjectHandle handle = AddField(std::move(field));
        AppendItem(kItemRangeStart, handle);
        AppendBytes(" ", 1);
        AppendItem(kItemRangeEnd, handle);
        return nullptr;
    }
    std::vector<uint8_t> bytes;
    const std::string name = ResolvePackageName(FolderOf(m_part->FileName()), Narrow(target));
    if (name.empty() || !m_zip.Find(name) || !m_zip.ReadEntry(name, bytes) || bytes.size() < 8)
        return nullptr;
    return AddPackagePicture(m_c, bytes);
}

void TDocxReader::ReadDrawing(const TXML& drawing) {
    const TXML* frame = nullptr;
    for (size_t i = 0; i < drawing.Count() && !frame; ++i)
        if (drawing.Child(i).Name() == "wp:inline" || drawing.Child(i).Name() == "wp:anchor")
            frame = &drawing.Child(i);
    if (!frame)
        return;
    const TXML& extent = frame->FindChild("wp:extent");
    std::u16string value;
    int64_t cx = 0, cy = 0;
    if (extent.FindAttribute("cx", value))
        ParseNumber(Narrow(value), cx);
    value.clear();
    if (extent.FindAttribute("cy", value))
        ParseNumber(Narrow(value), cy);
    const TXML& blip = frame->FindChild("a:graphic").FindChild("a:graphicData").FindChild("pic:pic")
                           .FindChild("pic:blipFill").FindChild("a:blip");
    TDocObject* picture = ReadBlipPicture(blip);
    if (!picture)
        return;
    if (cx != 0)
        picture->HorizontalScale = ScaleFor(cx, picture->Width);
    if (cy != 0)
        picture->VerticalScale = ScaleFor(cy, picture->Height);
    if (&frame->FindChild("qwp:zoomToFitPage") != &EmptyXMLElement())
        picture->Flag |= 4;
    AppendPicture(picture);
}

// A VML length: "72pt", "1in"; anything but inches is points.
bool VmlLengthToEmu(std::string_view text, int64_t& emu) {
    std::string number(text);
    const bool inches = number.size() >= 2 && number.substr(number.size() - 2) == "in";
    while (!number.empty() && (std::isalpha(static_cast<unsigned char>(number.back())) || number.back() == ' '))
        number.pop_back();
    char* end = nullptr;
    const double value = std::strtod(number.c_str(), &end);
    if (number.empty() || !end || *end != 0 || !(value > -1e9 && value < 1e9))
        return false;
    emu = static_cast<int64_t>(value * (inches ? 914400.0 : 12700.0));
    return true;
}

TDocObject* TDocxReader::ReadVmlPicture(const TXML& e) {
    const TXML* shape = &e.FindChild("v:shape");
    if (shape == &EmptyXMLElement())
        shape = &e.FindChild("v:rect");
    std::u16string style;
    shape->FindAttribute("style", style);
    int64_t width = 0, height = 0;
    bool hasWidth = false, hasHeight = false;
    const std::string text = Narrow(style);
    size_t from = 0;
    while (from <= text.size()) {
        const size_t semicolon = std::min(text.find(';', from), text.size());
        const std::string pair = text.substr(from, semicolon - from);
        const size_t colon = pair.find(':');
        if (colon != std::string::npos) {
            std::string key = pair.substr(0, colon);
            key.erase(0, key.find_first_not_of(' '));
            const std::string value = pair.substr(colon + 1);
            if (key == "width")
                hasWidth = VmlLengthToEmu(value, width);
            else if (key == "height")
                hasHeight = VmlLengthToEmu(value, height);
        }
        from = semicolon + 1;
    }
    TDocObject* picture = ReadBlipPicture(shape->FindChild("v:imagedata"));
    if (!picture)
        return nullptr;
    if (hasWidth) {
        picture->HorizontalScale = ScaleFor(width, picture->Width);
        if (hasHeight)
            picture->VerticalScale = ScaleFor(height, picture->Height);
    }
    std::u16string aspect;
    if (shape->FindChild("o:lock").FindAttribute("aspectratio", aspect) && aspect == u"t") {
        picture->UniformScale = 1;
        picture->CommonScale = picture->HorizontalScale;
    }
    return picture;
}

void TDocxReader::ReadBreak(const TXML& br) {
    std::string type;
    if (!br.FindWAttribute("type", type)) {
        AppendSpecial(kCodeLineBreak);
        return;
    }
    const TDocxValue v = DocxValueIndex(type);
    const bool pageBreaks = InMainPart() && !Restricted();
    if (v == kDvTextWrapping || v == kDvNone)
        AppendSpecial(kCodeLineBreak);
    else if (v == kDvColumn && pageBreaks)
        AppendSpecial(kCodeColumnBreak);
    else if (v == kDvPage && pageBreaks)
        AppendSpecial(kCodePageBreak);
}

void TDocxReader::ReadText(std::u16string_view text) {
    if (text.empty())
        return;
    ChargeDocumentMemory(m_c, static_cast<int64_t>(text.size()) * 2);
    std::string& bytes = m_textBytes;
    std::vector<size_t>& ends = m_runEnds;
    std::vector<uint32_t>& codePages = m_runCodePages;
    const uint32_t ascii = PrintableAsciiCodePage();
    if (ascii != kNoCodePage &&
        std::all_of(text.begin(), text.end(), [](char16_t c) { return c >= 0x20 && c < 0x7F; })) {
        bytes.assign(text.begin(), text.end());
        ends.assign(1, text.size());
        codePages.assign(1, ascii);
    } else {
        bytes.assign(text.size(), '\0');
        WideToAnsiRuns(text.data(), bytes.data(), text.size(), ends, codePages);
    }
    size_t from = 0;
    for (size_t run = 0; run < ends.size(); ++run) {
        const size_t to = std::min(ends[run], text.size());
        const uint32_t codePage = run < codePages.size() ? codePages[run] : kNoCodePage;
        if (codePage == kNoCodePage) {
            for (size_t k = from; k < to; ++k) {
                const uint8_t code = SpecialCharCode(text[k]);
                if (code != 255)
                    AppendSpecial(code);
                else
                    AppendChar(kItemWideChar, text[k], kCodeWideChar);
            }
            from = to;
            continue;
        }
        if (FontManagerExists() && !FontManager().Registry().empty()) {
            int32_t font = m_runFormat[kCharFont] != kUndefinedAttr ? m_runFormat[kCharFont] : m_baseChar[kCharFont];
            if (font == kUndefinedAttr || font < 0 || font >= static_cast<int32_t>(FontManager().Registry().size()))
                font = 0;
            // The font already in the code page's character set stays.
            const TRegFont& current = FontManager().Entry(font);
            const int32_t entry =
                CharsetToCodePage(static_cast<uint8_t>(current.Charset)) == codePage
                    ? font
                    : FontManager().FontIndexWithCharset(current.FaceId, CodePageToCharset(codePage));
            if (entry >= 0 && entry != m_runFormat[kCharFont]) {
                m_runFormat[kCharFont] = entry;
                EmitRunFormat();
            }
        }
        // Bytes that stand for codes of the stream become their items.
        static const std::array<bool, 256> plainByte = [] {
            std::array<bool, 256> table{};
            for (int b = 0; b < 256; ++b)
                table[static_cast<size_t>(b)] = IsPlainTextByte(static_cast<uint8_t>(b));
            return table;
        }();
        size_t k = from;
        while (k < to) {
            size_t plain = k;
            while (plain < to && plainByte[static_cast<uint8_t>(bytes[plain])])
                ++plain;
            if (plain > k)
                AppendBytes(bytes.data() + k, static_cast<int32_t>(plain - k));
            if (plain < to) {
                const uint8_t code = SpecialCharCode(text[plain]);
                if (code != 255)
                    AppendSpecial(code);
                else if (text[plain] >= 32)
                    AppendChar(kItemWideChar, text[plain], kCodeWideChar);
                ++plain;
            }
            k = plain;
        }
        from = to;
    }
    ClosePendingNote();
}

void TDocxReader::ReadSymbol(const TXML& sym) {
    std::string face, code;
    if (!sym.FindWAttribute("font", face) || !FontManagerExists())
        return;
    const int32_t font = FontManager().FontIndex(face, kDefaultCharset, TFontManager::TShortening::No);
    const int32_t back = m_lastWritten[kCharFont];
    AppendItem(kCharFont, static_cast<uint32_t>(font));
    m_lastWritten[kCharFont] = font;
    char* end = nullptr;
    if (sym.FindWAttribute("char", code) && !code.empty()) {
        const unsigned long c = std::strtoul(code.c_str(), &end, 16);
        if (end && *end == 0 && c > 0 && c <= 0xFFFF)
            AppendChar(kItemWideChar, static_cast<uint32_t>(c), kCodeWideChar);
    }
    if (back != kUndefinedAttr) {
        AppendItem(kCharFont, static_cast<uint32_t>(back));
        m_lastWritten[kCharFont] = back;
    }
    ClosePendingNote();
}

void TDocxReader::ReadFieldChar(const TXML& e) {
    std::string type;
    e.FindWAttribute("fldCharType", type);
    const TDocxValue v = DocxValueIndex(type);
    auto outerInInstruction = [&] {
        for (size_t d = 0; d + 1 < m_depth; ++d)
            if (m_inInstruction[d])
                return true;
        return false;
    };
    if (v == kDvBegin) {
        if (m_depth < kMaxFieldNesting)
            m_fieldStack.push_back({});
        ++m_depth;
        if (m_instructions.size() < m_depth) {
            m_instructions.resize(std::min(m_depth, kMaxFieldNesting + 1));
            m_inInstruction.resize(std::min(m_depth, kMaxFieldNesting + 1));
        }
        const size_t at = std::min(m_depth, kMaxFieldNesting + 1) - 1;
        m_instructions[at].clear();
        m_inInstruction[at] = 1;
    } else if (v == kDvSeparate) {
        if (m_depth == 0)
            return;
        const size_t at = std::min(m_depth, kMaxFieldNesting + 1) - 1;
        m_inInstruction[at] = 0;
        if (m_depth > kMaxFieldNesting || outerInInstruction() || m_fieldStack.empty() || m_fieldStack.back().Field)
            return;
        const TObjectHandle before = m_doc.Fields.End();
        TField* field = CreateFieldFromCode(m_instructions[at], 255, m_c);
        if (field)
            m_fieldStack.back() = {field, before, m_c.CurrentPar, Current().PlainText.Size()};
    } else if (v == kDvEnd) {
        if (m_depth == 0)
            return;
        const size_t at = std::min(m_depth, kMaxFieldNesting + 1) - 1;
        m_inInstruction[at] = 0;
        // Every "begin" pushed an entry, so every "end" takes one off, also
        // one inside an outer field's code.
        if (m_depth <= kMaxFieldNesting && !m_fieldStack.empty()) {
            const TOpenComplexField top = m_fieldStack.back();
            if (top.Field && !outerInInstruction()) {
                if (m_c.CurrentPar == top.StartPar && Current().PlainText.Size() == top.StartLength)
                    ReadText(u" ");
                const bool here = Current().PlainText.Size() > 0 || m_pars->size() == 1;
                AppendMarkEnd(top.Handle, here);
                ForgetOpenMark(top.Handle);
            }
            m_fieldStack.pop_back();
        }
        --m_depth;
    }
}

void TDocxReader::ReadSimpleField(const TXML& e) {
    std::u16string instr;
    e.FindAttribute("w:instr", instr);
    const TObjectHandle handle = m_doc.Fields.End();
    TField* field = CreateFieldFromCode(Narrow(instr), 255, m_c);
    TPar* startPar = m_c.CurrentPar;
    const int32_t startLength = Current().PlainText.Size();
    ReadBlock(e);
    if (!field)
        return;
    if (m_c.CurrentPar == startPar && Current().PlainText.Size() == startLength)
        ReadText(u" ");
    AppendItem(kItemRangeEnd, handle);
    ForgetOpenMark(handle);
}

void TDocxReader::ReadHyperlink(const TXML& e) {
    std::string id, anchor, tooltip;
    std::u16string target;
    std::u16string rid;
    if (e.FindAttribute("r:id", rid))
        RelationshipById(*m_part, Narrow(rid)).FindAttribute("Target", target);
    e.FindWAttribute("anchor", anchor);
    e.FindWAttribute("tooltip", tooltip);
    auto field = std::make_unique<TField>();
    field->Kind = kFieldOrdinary;
    field->Type = kFieldTypeHyperlink;
    field->Instruction = BuildHyperlinkField(Narrow(target), anchor, tooltip);
    const TObjectHandle handle = AddField(std::move(field));
    m_c.OpenFields.push_back(handle);
    AppendItem(kItemRangeStart, handle);
    TPar* startPar = m_c.CurrentPar;
    const int32_t startLength = Current().PlainText.Size();
    ReadBlock(e);
    if (m_c.CurrentPar == startPar && Current().PlainText.Size() == startLength)
        ReadText(u" ");
    AppendItem(kItemRangeEnd, handle);
    ForgetOpenMark(handle);
}

void TDocxReader::ReadBookmarkStart(const TXML& e) {
    std::string name, id;
    if (!e.FindWAttribute("name", name) || name.empty() || BookmarkNameExists(m_doc, name))
        return;
    e.FindWAttribute("id", id);
    auto mark = std::make_unique<TField>();
    mark->Kind = kFieldBookmark;
    mark->Instruction = name;
    const TObjectHandle handle = AddField(std::move(mark));
    m_c.OpenFields.push_back(handle);
    m_openBookmarks.emplace_back(NumberOr(id, -1), handle);
    AppendItem(kItemRangeStart, handle);
}

void TDocxReader::ReadBookmarkEnd(const TXML& e) {
    std::string id;
    e.FindWAttribute("id", id);
    const int32_t number = NumberOr(id, -1);
    for (auto it = m_openBookmarks.begin(); it != m_openBookmarks.end(); ++it) {
        if (it->first != number)
            continue;
        const TObjectHandle mark = it->second;
        m_openBookmarks.erase(it);
        const bool here = Current().PlainText.Size() > 0 || MarkStartsCurrentParagraph(mark, m_c) || !PreviousParagraph();
        AppendMarkEnd(mark, here);
        ForgetOpenMark(mark);
        return;
    }
}

void TDocxReader::ReadNoteReference(const TXML& e, int kind) {
    if (!InMainPart() || Restricted())
        return;
    bool custom = false;
    OnOffAttr(e, "customMarkFollows", custom);
    auto reference = std::make_unique<TField>();
    reference->Kind = kFieldNoteReference;
    reference->Automatic = !custom;
    reference->Endnote = kind == 2;
    const TObjectHandle refHandle = AddField(std::move(reference));
    AppendItem(kItemRangeStart, refHandle);
    if (!custom) {
        AppendSpecial(kCodeNoteMark);
        AppendItem(kItemRangeEnd, refHandle);
    } else {
        m_c.OpenFields.push_back(refHandle);
        m_pendingNote = refHandle;
    }

    std::string id;
    e.FindWAttribute("id", id);
    const TXML& notes = kind == 1 ? *m_footnotes : *m_endnotes;
    const TXML& note = notes.FindChildWithAttribute(kind == 1 ? "w:footnote" : "w:endnote", "w:id", AnsiToWide(id, 0));

    // The note's text is a story of its own, read as the main text is.
    std::vector<std::unique_ptr<TPar>> pars;
    std::vector<std::unique_ptr<TPar>>* const savedPars = m_pars;
    TPar* const savedPar = m_c.CurrentPar;
    const TXML* const savedPart = m_part;
    const bool savedInParagraph = m_inParagraph;
    const TCharFormat savedBase = m_baseChar, savedRun = m_runFormat, savedLast = m_lastWritten;
    m_pars = &pars;
    pars.push_back(std::make_unique<TPar>(&m_doc));
    m_c.CurrentPar = pars.back().get();
    m_inParagraph = false;
    m_part = &notes;

    auto text = std::make_unique<TField>();
    text->Kind = kFieldNote;
    text->Endnote = kind == 2;
    text->Reference = refHandle;
    const TObjectHandle textHandle = AddField(std::move(text));
    m_doc.Fields.Get(refHandle)->Note = textHandle;
    AppendItem(kItemRangeStart, textHandle);
    ReadBlock(note);

    if (pars.size() > 1 && pars.back()->CharCount() == 0)
        pars.pop_back();
    if (pars.size() == 1 && pars.back()->CharCount() == 0) {
        m_c.CurrentPar = pars.back().get();
        AppendBytes(" ", 1);
        AppendSpecial(kCodeParEnd);
    }
    AppendObjectRecord(pars.back()->Stream, kItemRangeEnd, textHandle);
    auto& story = m_c.StoryPars[kind - 1];
    for (auto& par : pars)
        story.push_back(std::move(par));
    m_c.StoryParsUsed[kind - 1] = true;

    m_pars = savedPars;
    m_c.CurrentPar = savedPar;
    m_part = savedPart;
    m_inParagraph = savedInParagraph;
    m_baseChar = savedBase;
    m_runFormat = savedRun;
    m_lastWritten = savedLast;
}

void TDocxReader::ReadHeaderFooter(int slot, const std::string& id) {
    if (!InMainPart() || Restricted())
        return;
    const TXML& part = LoadPartByRelId(id);
    if (&part == &EmptyXMLElement())
        return;
    std::vector<std::unique_ptr<TPar>> pars;
    std::vector<std::unique_ptr<TPar>>* const savedPars = m_pars;
    TPar* const savedPar = m_c.CurrentPar;
    const TXML* const savedPart = m_part;
    const bool savedInParagraph = m_inParagraph;
    m_pars = &pars;
    pars.push_back(std::make_unique<TPar>(&m_doc));
    m_c.CurrentPar = pars.back().get();
    m_inParagraph = false;
    m_part = &part;

    auto range = std::make_unique<TField>();
    range->Kind = kFieldHeaderFooter;
    const TObjectHandle handle = AddField(std::move(range));
    AppendItem(kItemRangeStart, handle);
    ReadBlock(part);
    if (pars.size() > 1 && pars.back()->CharCount() == 0)
        pars.pop_back();
    if (pars.back()->CharCount() > 0) {
        AppendObjectRecord(pars.back()->Stream, kItemRangeEnd, handle);
        m_sections.back()->Slots[static_cast<size_t>(slot)] = handle;
        auto& story = m_c.StoryPars[kStoryHeadersFooters - 1];
        for (auto& par : pars)
            story.push_back(std::move(par));
        m_c.StoryParsUsed[kStoryHeadersFooters - 1] = true;
    } else {
        m_doc.Fields.Remove(handle);
    }
    m_pars = savedPars;
    m_c.CurrentPar = savedPar;
    m_part = savedPart;
    m_inParagraph = savedInParagraph;
}

void TDocxReader::ReadSectionProps(const TXML& sectPr) {
    TSection& section = *m_sections.back();
    section.Footnotes = m_footnoteSettings;
    section.Endnotes = m_endnoteSettings;
    TPageParams& page = section.PageParams;
    for (size_t i = 0; i < sectPr.Count(); ++i) {
        const TXML& e = sectPr.Child(i);
        std::string a;
        auto attr = [&](std::string_view name, int32_t fallback, int32_t& into) {
            if (e.FindWAttribute(name, a))
                into = NumberOr(a, fallback);
        };
        switch (DocxElementIndex(e.Name())) {
        case kDxCols: {
            TSectionFormat& f = section.Format;
            bool equal = true;
            OnOffAttr(e, "equalWidth", equal);
            f.EqualWidth = equal;
            if (e.FindWAttribute("num", a))
                f.ColumnCount = std::clamp(NumberOr(a, 1), 1, kMaxColumns);
            bool line = false;
            OnOffAttr(e, "sep", line);
            f.LineBetween = line;
            if (e.FindWAttribute("space", a))
                f.Spacing = RtfPositiveLength(NumberOr(a, 720));
            if (!equal) {
                int32_t count = 0;
                for (size_t k = 0; k < e.Count() && count < kMaxColumns; ++k) {
                    const TXML& col = e.Child(k);
                    std::string w, space;
                    if (DocxElementIndex(col.Name()) != kDxCol || !col.FindWAttribute("w", w) || NumberOr(w, 0) == 0)
                        continue;
                    col.FindWAttribute("space", space);
                    f.Columns[static_cast<size_t>(count)].Width = RtfPositiveLength(NumberOr(w, 0));
                    f.Columns[static_cast<size_t>(count)].SpaceAfter = RtfPositiveLength(NumberOr(space, 720));
                    ++count;
                }
                f.ColumnCount = std::max(1, count);
            }
            break;
        }
        case kDxFootnotePr: ReadNoteProps(e, section.Footnotes); break;
        case kDxEndnotePr: ReadNoteProps(e, section.Endnotes); break;
        case kDxHeaderReference:
        case kDxFooterReference: {
            std::string type;
            std::u16string id;
            if (!e.FindWAttribute("type", type) || !e.FindAttribute("r:id", id))
                break;
            const bool header = DocxElementIndex(e.Name()) == kDxHeaderReference;
            const TDocxValue v = DocxValueIndex(type);
            const int slot = header ? (v == kDvEven ? kSlotEvenHeader : v == kDvFirst ? kSlotFirstHeader : kSlotHeader)
                                    : (v == kDvEven ? kSlotEvenFooter : v == kDvFirst ? kSlotFirstFooter : kSlotFooter);
            ReadHeaderFooter(slot, Narrow(id));
            break;
        }
        case kDxNoEndnote: page.SuppressEndnotes = OnOff(e); break;
        case kDxPgMar:
            attr("top", 1440, page.TopMargin);
            attr("bottom", 1440, page.BottomMargin);
            attr("left", 1800, page.LeftMargin);
            attr("right", 1800, page.RightMargin);
            attr("header", 720, page.HeaderDistance);
            attr("footer", 720, page.FooterDistance);
            page.TopMargin = RtfPositiveLength(std::abs(Length(page.TopMargin)));
            page.BottomMargin = RtfPositiveLength(std::abs(Length(page.BottomMargin)));
            page.LeftMargin = RtfPositiveLength(Length(page.LeftMargin));
            page.RightMargin = RtfPositiveLength(Length(page.RightMargin));
            page.HeaderDistance = RtfPositiveLength(Length(page.HeaderDistance));
            page.FooterDistance = RtfPositiveLength(Length(page.FooterDistance));
            break;
        case kDxPgNumType: {
            if (e.FindWAttribute("start", a))
                section.PageNumberStart = std::clamp(NumberOr(a, -1), -1, 32767);
            std::string fmt;
            e.FindWAttribute("fmt", fmt);
            const TDocxValue v = DocxValueIndex(fmt);
            section.PageNumberFormat = v == kDvLowerLetter ? 1 : v == kDvUpperLetter ? 2 : v == kDvLowerRoman ? 3
                                     : v == kDvUpperRoman ? 4 : 0;
            break;
        }
        case kDxPgSz:
            if (e.FindWAttribute("w", a))
                page.PageWidth = RtfPositiveLength(NumberOr(a, 12240));
            if (e.FindWAttribute("h", a))
                page.PageHeight = RtfPositiveLength(NumberOr(a, 15840));
            if (e.FindWAttribute("orient", a))
                page.Orientation = a == "landscape";
            break;
        case kDxTitlePg: page.DifferentFirstPage = OnOff(e); break;
        case kDxType:
            if (m_sections.size() >= 2) {
                const TDocxValue v = DocxValueIndex(WVal(e));
                m_sections[m_sections.size() - 2]->Format.BreakKind = v == kDvContinuous ? kBreakContinuous
                    : v == kDvEvenPage ? kBreakEvenPage : v == kDvOddPage ? kBreakOddPage : kBreakNextPage;
            }
            break;
        default: break;
        }
    }
}

// --- The reading --------------------------------------------------------------------

bool TDocxReader::Read() {
    m_types = &LoadEntry("[Content_Types].xml");
    if (m_types->Count() == 0)
        return false;
    if (!OpenMainPart(PartNameByContentType("wordprocessingml.document.main+xml")) &&
        !OpenMainPart(PartNameByContentType("wordprocessingml.template.main+xml")) &&
        !OpenMainPart("word/document.xml"))
        return false;
    m_part = m_main;
    m_footnotes = &LoadPartByContentType(nullptr, "wordprocessingml.footnotes+xml");
    m_endnotes = &LoadPartByContentType(nullptr, "wordprocessingml.endnotes+xml");
    if (!m_c.ReaderStyles)
        m_c.ReaderStyles = std::make_unique<TStyleList>(&m_doc);
    m_charStyles = m_c.ReaderStyles.get();

    m_doc.RebuildSectionRanges();
    if (m_doc.SectionRanges().empty())
        return false;
    m_sections.push_back(m_doc.SectionRanges().back());
    ReadSettings();
    ReadProperties();
    ReadNumbering();
    ReadStyles();
    if (m_doc.Styles->Count() == 0 && StyleManager())
        StyleManager()->EnsureNormalStyle(*m_doc.Styles);

    m_pars = &m_doc.Paragraphs;
    if (!m_c.CurrentPar)
        m_c.CurrentPar = m_doc.Paragraphs.back().get();
    SetCodePageRunSplitting(true);
    struct TSplitting {
        ~TSplitting() { SetCodePageRunSplitting(false); }
    } splitting;
    // Progress in kilobytes of the part read.
    const bool progress = !FileServices().BatchConversion();
    if (progress)
        DocShellServices().StartProgress(static_cast<int32_t>(m_mainReader->Size() >> 10));
    int32_t shown = 0;
    while (const TXML* child = m_mainReader->Next(m_childXml)) {
        ReadElement(*child);
        m_childXml.Reset();
        m_childCharge.Released();
        const int32_t done = static_cast<int32_t>(m_mainReader->Offset() >> 10);
        if (progress && done != shown)
            DocShellServices().UpdateProgress(shown = done);
    }
    for (int32_t i = 0; i < m_doc.Styles->Count(); ++i)
        RemoveClearTabs((*m_doc.Styles)[i].ParFormat);
    return true;
}

} // namespace

bool ReadDocx(TDocReadContext& c) {
    if (c.Doc->Flag(kFlagReadNoContent))
        return true;
    bool ok = false;
    try {
        std::unique_ptr<TUnpackedZip> zip;
        if (c.Options->Source == kSourceMemory)
            zip = std::make_unique<TUnpackedZip>(std::vector<uint8_t>(c.Buffer, c.Buffer + std::max(0, c.BufferLength)),
                                                 std::string());
        else if (::lseek(c.Fd, 0, SEEK_SET) == 0)
            zip = std::make_unique<TUnpackedZip>(c.Fd, std::string());
        else
            throw EFormatError("package cannot be read", 0);
        // An encrypted package is a compound file: no entries, no content.
        TDocxReader reader(c, *zip);
        ok = reader.Read();
    } catch (const EDocumentTooLarge&) {
        throw;
    } catch (const EAbort&) {
        return false;
    } catch (const std::exception&) {
        ok = false;
    }
    if (!ok)
        ShowReadFailure(c);
    return ok;
}
