/*
 * Reads a zipped WordprocessingML package into the document of the reading context. ReadDocx opens
 * the package, runs one TDocxReader over it and decides which failures are shown, passed on or
 * kept quiet. Read finds the main part through the content types and loads notes, settings,
 * properties, numbering and styles before it streams the body. Part names come from content types
 * or from the relationships of the part being read, and parsed parts are kept by name. A missing
 * part or element is one shared empty element, recognised by its address, so lookups can be
 * chained without null checks.
 */
#include "formats/docx/DocxReader.h"

#include "formats/docx/DocxReadState.h"

#include "document/DocObjects.h"
#include "document/Fields.h"
#include "document/ParStream.h"
#include "document/TabManager.h"
#include "files/DamagedFiles.h"
#include "files/ReaderServices.h"
#include "files/RtfReader.h"
#include "formats/PackageParts.h"
#include "formats/PackagePicture.h"
#include "formats/docx/DocxVocabulary.h"
#include "foundation/base/DateTime.h"
#include "foundation/base/Errors.h"
#include "foundation/drawing/FontManager.h"
#include "foundation/text/CodePages.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// --- Values -------------------------------------------------------------------------

bool TDocxReader::ParseNumber(std::string_view text, int64_t& value) {
    // Skips leading blanks, takes one sign and stops at the first character that is not a digit,
    // so " -12pt" gives -12. On failure value is untouched, and callers rely on that to keep their
    // preset 0.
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
        // The cap is applied at each digit, so a long run of digits cannot overflow:
        // "99999999999999" ends as 1099511627776.
        v = std::min<int64_t>(v * 10 + (text[i] - '0'), int64_t{1} << 40);
        ++i;
    }
    value = negative ? -v : v;
    return true;
}

int32_t TDocxReader::NumberOr(std::string_view text, int32_t fallback) {
    int64_t v = 0;
    if (!ParseNumber(text, v))
        return fallback;
    // The lowest result is INT32_MIN + 1, so it can be negated or passed to abs without overflow.
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN + 1, INT32_MAX));
}

int32_t TDocxReader::Length(int32_t n) { return RtfLength(n); }

std::string TDocxReader::ResolvePackageName(std::string_view folder, std::string_view target) {
    // A colon anywhere marks a URL or a drive, neither of which names an entry.
    if (target.empty() || target.find(':') != std::string_view::npos)
        return {};
    std::string path;
    // A leading slash starts at the package root and ignores the folder. Otherwise the folder must
    // end in a slash, as FolderOf returns it: "word/" and "../media/a.png" give "media/a.png".
    if (target.front() != '/' && target.front() != '\\')
        path = folder;
    path += target;
    std::vector<std::string> parts;
    std::string part;
    // Takes in one finished part. Empty parts and "." vanish, ".." removes the part before it, and
    // a ".." with nothing left to remove rejects the whole name.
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
    // No slash follows the last part, so it is still pending here.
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

std::string TDocxReader::FolderOf(std::string_view name) {
    // Keeps the slash: "word/document.xml" gives "word/". A name at the root gives an empty
    // folder.
    const size_t slash = name.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(name.substr(0, slash + 1));
}

namespace {

constexpr const char* kDefaultTypePrefix = "application/vnd.openxmlformats-officedocument.";
// Numbers that reach format records take the RTF reader's ranges.
constexpr int32_t kMaxLength = kMaxRtfLength;

// "2024-05-01T10:20:30.5Z": a time ending in "Z" is UTC and becomes local.
bool ParseIsoDateTime(std::string_view text, TDateTime& out) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    char zone = 0;
    const std::string s(text);
    int used = 0;
    // %n stores how many characters were read but is not counted in the result, so 6 means every
    // number was found. For "2024-05-01T10:20:30" used is 19.
    if (std::sscanf(s.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &year, &month, &day, &hour, &minute, &second, &used) < 6)
        return false;
    size_t at = static_cast<size_t>(used);
    // Fractions of a second are dropped, not rounded.
    if (at < s.size() && s[at] == '.') {
        ++at;
        while (at < s.size() && s[at] >= '0' && s[at] <= '9')
            ++at;
    }
    // At most one character may follow the time, and it must be "Z". An offset such as "+02:00"
    // leaves more text and fails.
    if (at < s.size())
        zone = s[at++];
    if (at != s.size() || (zone != 0 && zone != 'Z'))
        return false;
    if (zone == 'Z') {
        // timegm would carry values out of range into the next unit, turning month 13 into January
        // of the next year, so they are refused first.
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
    // Without a zone the time is taken as local and stored unshifted.
    TDateParts parts;
    parts.Year = year;
    parts.Month = month;
    parts.Day = day;
    parts.Hour = hour;
    parts.Minute = minute;
    parts.Second = second;
    return TryEncodeDateTime(parts, out);
}

} // namespace

// --- Parts ------------------------------------------------------------------------

const TXML& TDocxReader::LoadEntry(const std::string& name) {
    // m_bytes is one buffer for all entries and is overwritten by the next load.
    if (name.empty() || !m_zip.Find(name) || !m_zip.ReadEntry(name, m_bytes))
        return EmptyXMLElement();
    return LoadXMLBlock(m_xml, m_bytes, name, &m_roots);
}

const TXML& TDocxReader::LoadPart(const std::string& name) {
    // A part named again (one header for many sections) is parsed once.
    if (const auto loaded = m_parts.find(name); loaded != m_parts.end())
        return *loaded->second;
    const TXML& root = LoadEntry(name);
    // A failed load is remembered too, so a missing part is not looked for again.
    m_parts.emplace(name, &root);
    // The empty element is shared by all failed lookups and must not be given relationships.
    if (&root == &EmptyXMLElement())
        return root;
    const size_t slash = name.rfind('/');
    const std::string file = slash == std::string::npos ? name : name.substr(slash + 1);
    // The relationships of "word/document.xml" are in "word/_rels/document.xml.rels". Without that
    // entry, lookups by id in this part find nothing.
    const TXML& rels = LoadEntry(FolderOf(name) + "_rels/" + file + ".rels");
    const_cast<TXML&>(root).SetRelationships(rels);
    return root;
}

std::string TDocxReader::PartNameByContentType(std::string_view suffix) const {
    // The whole content type must match, prefix and suffix together. The result is empty if no
    // Override has it, and a PartName of "/word/document.xml" loses its leading slash.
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
    // Read may try several names, so the parser of a failed attempt goes before OpenStreamedPart
    // fills m_mainEntry again.
    m_mainReader.reset();
    m_mainReader = OpenStreamedPart(m_c, m_zip, name, m_xml, m_mainEntry);
    // On failure m_main is left as it was, and the next name can be tried.
    if (!m_mainReader || !m_mainReader->Enter("w:body"))
        return false;
    TXML& root = m_mainReader->Root();
    const size_t slash = name.rfind('/');
    const std::string file = slash == std::string::npos ? name : name.substr(slash + 1);
    root.SetRelationships(LoadEntry(FolderOf(name) + "_rels/" + file + ".rels"));
    // Registered like any loaded part, so a relationship that leads back to the main part gets
    // this root and does not parse the part a second time.
    m_parts.emplace(name, &root);
    m_main = &root;
    return true;
}

const TXML& TDocxReader::LoadPartByContentType(const char* prefix, std::string_view suffix) {
    // A null prefix means the default one; the core properties have a prefix of their own.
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
    // The id belongs to m_part, so the same id can lead to different parts in the body and in a
    // header. A target that is a URL resolves to an empty name, which loads as the empty element.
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
    // An element without val, or with an empty one, switches its property on. Given a value, only
    // "on", "1" and "true" do so.
    if (!e.FindWAttribute("val", value) || value.empty())
        return true;
    return value == "on" || value == "1" || value == "true";
}

void TDocxReader::OnOffAttr(const TXML& e, std::string_view name, bool& flag) {
    std::string value;
    // Here an absent attribute leaves the caller's default, while an empty one means off, unlike
    // in OnOff.
    if (e.FindWAttribute(name, value))
        flag = value == "on" || value == "1" || value == "true";
}

uint32_t TDocxReader::ColorToRgb(const std::string& text) {
    if (text.empty() || text == "auto")
        return kAutoColor;
    char* end = nullptr;
    const unsigned long rgb = std::strtoul(text.c_str(), &end, 16);
    // Text that is not hexadecimal to its end, or is longer than six digits, counts as automatic.
    if (!end || *end != 0 || text.size() > 6)
        return kAutoColor;
    // The file has red in the high byte and the document has it in the low one, so "FF8000"
    // becomes 0x0080FF.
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
    // Searched from the end, so the last of several styles with the same id is found.
    for (int32_t i = list->Count() - 1; i >= 0; --i)
        if ((*list)[i].SourceStyleId == id)
            return i;
    return -1;
}

TAutoListHandle TDocxReader::ListByNumId(int32_t number) const {
    // Handles start at 1 and some may have no list, hence the null test. Of lists with equal
    // numbers the one with the highest handle wins.
    for (TAutoListHandle h = m_doc.Lists.End() - 1; h >= 1; --h) {
        const TAutoList* list = m_doc.Lists.Get(h);
        if (list && list->Identifier == number)
            return h;
    }
    return kNoAutoList;
}

// --- Settings and properties --------------------------------------------------------

void TDocxReader::ReadNoteProps(const TXML& e, TNoteSettings& settings) {
    // Changes only the settings whose elements are present, so the caller must fill in the
    // defaults first. ReadSettings does it from the first section, ReadSectionProps from the
    // document-wide settings.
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
        // The start is held to 1..16383, and text without a number gives 1.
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
    // Needs at least one section, which Read checks before calling. Its note settings are the
    // defaults that the elements below refine and ReadSectionProps later copies to each section it
    // reads.
    TSection& first = *m_doc.SectionRanges().front();
    m_footnoteSettings = first.Footnotes;
    m_endnoteSettings = first.Endnotes;
    const TXML& root = LoadPartByContentType(nullptr, "wordprocessingml.settings+xml");
    for (size_t i = 0; i < root.Count(); ++i) {
        const TXML& e = root.Child(i);
        switch (DocxElementIndex(e.Name())) {
        case kDxAutoHyphenation: m_doc.AutoHyphenation = OnOff(e); break;
        case kDxDefaultTabStop: m_doc.DefaultTabWidth = std::clamp(NumberOr(WVal(e), 720), 15, kMaxLength); break;
        // The element forbids what the field allows, hence the negation.
        case kDxDoNotHyphenateCaps: m_doc.HyphenateCaps = !OnOff(e); break;
        case kDxEndnotePr: ReadNoteProps(e, m_endnoteSettings); break;
        // Written to the first section only, as is MirrorMargins.
        case kDxEvenAndOddHeaders: first.PageParams.DifferentOddEven = OnOff(e); break;
        case kDxFootnotePr: ReadNoteProps(e, m_footnoteSettings); break;
        case kDxHyphenationZone: m_doc.HyphenationZone = RtfPositiveLength(NumberOr(WVal(e), 360)); break;
        case kDxMirrorMargins: first.PageParams.MirrorMargins = OnOff(e); break;
        case kDxZoom: {
            const TDocxValue v = DocxValueIndex(WVal(e));
            m_doc.ZoomKind = v == kDvBestFit ? kZoomPageWidth : v == kDvTextFit ? kZoomTextWidth
                           : v == kDvFullPage ? kZoomWholePage : kZoomPercent;
            std::string percent;
            // The percentage is stored whatever the kind of zoom.
            if (e.FindWAttribute("percent", percent))
                m_doc.Zoom = std::clamp(NumberOr(percent, 100), kMinZoom, kMaxZoom);
            break;
        }
        default: break;
        }
    }
    // Runs even if the package has no settings part, as the loop above then has no children to
    // visit.
    ReadTheme();
}

void TDocxReader::ReadTheme() {
    const TXML& root = LoadPartByContentType(nullptr, "theme+xml");
    // A theme without these elements leaves both font names empty.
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
        // A property whose element is absent keeps its value, while an empty element clears a text
        // property. A date that cannot be read does not fail the reading.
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
    // The caret is set only if the package records it, and negative positions become 0.
    if (&par != &EmptyXMLElement())
        m_c.CaretPar = std::max(0, NumberOr(Narrow(par.Text()), 0));
    if (&offset != &EmptyXMLElement())
        m_c.CaretOffset = std::max(0, NumberOr(Narrow(offset.Text()), 0));
}

// --- The reading --------------------------------------------------------------------

bool TDocxReader::Read() {
    // Comes first, because every search by content type goes through m_types.
    m_types = &LoadEntry("[Content_Types].xml");
    if (m_types->Count() == 0)
        return false;
    // Tries a document, then a template, then the usual name for packages whose types name
    // neither. The chain stops at the first part that has a body.
    if (!OpenMainPart(PartNameByContentType("wordprocessingml.document.main+xml")) &&
        !OpenMainPart(PartNameByContentType("wordprocessingml.template.main+xml")) &&
        !OpenMainPart("word/document.xml"))
        return false;
    m_part = m_main;
    m_footnotes = &LoadPartByContentType(nullptr, "wordprocessingml.footnotes+xml");
    m_endnotes = &LoadPartByContentType(nullptr, "wordprocessingml.endnotes+xml");
    // The context owns this list and may already have one; m_charStyles only borrows it.
    if (!m_c.ReaderStyles)
        m_c.ReaderStyles = std::make_unique<TStyleList>(&m_doc);
    m_charStyles = m_c.ReaderStyles.get();

    // The ranges must be rebuilt before the sections are used: the last becomes the one being
    // filled, and ReadSettings takes the first.
    m_doc.RebuildSectionRanges();
    if (m_doc.SectionRanges().empty())
        return false;
    m_sections.push_back(m_doc.SectionRanges().back());
    // The settings must be read before the body, where ReadSectionProps copies the note settings
    // into each section.
    ReadSettings();
    ReadProperties();
    ReadNumbering();
    ReadStyles();
    if (m_doc.Styles->Count() == 0 && StyleManager())
        StyleManager()->EnsureNormalStyle(*m_doc.Styles);

    m_pars = &m_doc.Paragraphs;
    if (!m_c.CurrentPar)
        m_c.CurrentPar = m_doc.Paragraphs.back().get();
    // Held in a named variable so that it lasts through the reading of the body.
    const TCodePageRunSplitting splitting;
    // The tree of one child is gone once the next is read, so ReadElement must not leave pointers
    // into it.
    ReadStreamedChildren(*m_mainReader, m_childXml, m_childCharge, [this](const TXML& child) { ReadElement(child); });
    // Done after the body, so the styles still hold their clear tabs while paragraphs are being
    // read.
    for (int32_t i = 0; i < m_doc.Styles->Count(); ++i)
        RemoveClearTabs((*m_doc.Styles)[i].ParFormat);
    return true;
}

bool ReadDocx(TDocReadContext& c) {
    // A request for no content succeeds without opening the package.
    if (c.Doc->Flag(kFlagReadNoContent))
        return true;
    bool ok = false;
    try {
        // The reader keeps a reference to the package, so zip is declared first and destroyed
        // last.
        const std::unique_ptr<TUnpackedZip> zip = OpenReadPackage(c);
        // An encrypted package is a compound file: no entries, no content.
        TDocxReader reader(c, *zip);
        ok = reader.Read();
    } catch (const EDocumentTooLarge&) {
        // The order of the handlers matters, as the general one at the end would take in any
        // exception derived from std::exception. Too large a document is left to the caller, an
        // abort returns false with no message, and other errors join the ordinary failure below.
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
