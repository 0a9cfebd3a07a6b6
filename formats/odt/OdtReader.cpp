/*
 * Turns the parts of an ODT package into the program's document, from the zip entries down to
 * paragraphs, sections and fields. ReadOdt drives it: it opens the package, runs Read, then
 * Finish, which repairs what can be settled only once the whole body is known. Read takes
 * content.xml through a streamed reader, child by child, while styles, settings and meta are
 * loaded as whole trees. Lookups that miss yield one shared empty element, so they can be chained
 * without checks. Records in a paragraph's stream and its plain text describe the same characters,
 * so a change to one goes with a change to the other.
 */
#include "formats/odt/OdtReader.h"

#include "formats/odt/OdtReadState.h"

#include "document/DocObjects.h"
#include "document/Document.h"
#include "document/Fields.h"
#include "document/ParStream.h"
#include "files/DamagedFiles.h"
#include "files/ReaderServices.h"
#include "files/RtfReader.h"
#include "formats/PackageParts.h"
#include "formats/PackagePicture.h"
#include "formats/odt/OdtNames.h"
#include "foundation/base/Arithmetic.h"
#include "foundation/base/Errors.h"
#include "foundation/drawing/FontManager.h"
#include "foundation/pictures/Metafile.h"
#include "foundation/text/CodePages.h"

#include <algorithm>
#include <array>
#include <clocale>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// --- Values -------------------------------------------------------------------------

TOdtNumber ParseOdtNumber(std::u16string_view text) {
    // Takes the longest run of digits, minus signs and points; what follows must match a unit
    // exactly. "1.5cm" gives 1.5 and kOdtCentimetres, while "1.5 cm" has the unit " cm" and gets
    // kOdtNoUnit.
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
            // After the point each digit weighs a tenth of the one before: in "2.54" the 5 adds
            // 0.5 and the 4 adds 0.04. Before it the value stops at 1e15, so a long row of digits
            // cannot grow without bound.
            if (fraction)
                value += (c - '0') * (scale /= 10);
            else
                value = std::min(value * 10 + (c - '0'), 1e15);
        }
    }
    // A second point, a minus sign past the start or a lack of digits makes the value 0, but the
    // unit is still read: "1-2pt" is 0 points.
    out.Value = bad || !digits ? 0 : negative ? -value : value;
    const std::u16string_view rest = text.substr(n);
    out.Unit = rest == u"pt" ? kOdtPoints : rest == u"in" ? kOdtInches : rest == u"cm" ? kOdtCentimetres
             : rest == u"%" ? kOdtPercent : kOdtNoUnit;
    return out;
}

// Works in hundredths of the unit, so two decimals survive: "2.54cm" becomes 254 and then 254 *
// 1440 / 254 = 1440 twips, and "12pt" becomes 1200 and then 240. A percentage or a bare number is
// only rounded, so the caller gets 50 for "50%".
int32_t OdtLengthToTwips(std::u16string_view text) {
    const TOdtNumber n = ParseOdtNumber(text);
    // Ten kilometres is more than any page: the products below stay in range.
    const double v = std::clamp(n.Value, -1e6, 1e6);
    // At the clamp this is 100,000,000, which as inches gives 1,440,000,000 twips, still within
    // int32_t.
    const int32_t r = static_cast<int32_t>(std::nearbyint(v * 100));
    switch (n.Unit) {
    case kOdtPoints: return MulDiv(r, 20, 100);
    case kOdtInches: return MulDiv(r, 1440, 100);
    case kOdtCentimetres: return MulDiv(r, 1440, 254);
    default: return static_cast<int32_t>(std::nearbyint(v));
    }
}

// Accepts just "#" and six hex digits; other text gives the automatic colour, whose top byte 0xFF
// no parsed colour can have.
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
    // Swaps red and blue, as the result keeps red in the low byte: "#FF8000" is read as 0xFF8000
    // and returned as 0x0080FF.
    return (rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16 & 0xFF);
}

// The first character alone decides; empty text and others, such as "1", give 0.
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

// --- Markup ---------------------------------------------------------------------------

void TOdtReader::PutRecord(uint8_t* at, uint8_t kind, uint32_t value) {
    at[0] = 0;
    at[1] = kind;
    at[2] = 0;
    // The value lies low byte first at offsets 3 to 6, the order in which RemoveTrailingSection
    // reads a handle back. 0x0105 is stored as 05 01 00 00.
    for (int i = 0; i < 4; ++i)
        at[3 + i] = static_cast<uint8_t>(value >> (8 * i));
    at[7] = 1;
}

std::u16string TOdtReader::Wide(std::string_view text) { return std::u16string(text.begin(), text.end()); }

std::u16string TOdtReader::Attr(const TXML& e, std::string_view name) {
    std::u16string value;
    e.FindAttribute(name, value);
    return value;
}

std::u16string_view TOdtReader::AttrView(const TXML& e, std::string_view name) {
    std::u16string_view value;
    e.FindAttribute(name, value);
    return value;
}

bool TOdtReader::HasAttr(const TXML& e, std::string_view name) {
    std::u16string_view value;
    return e.FindAttribute(name, value);
}

// Compares addresses, not contents: an element found without text or children still exists, and a
// copy of the shared empty element would count as found.
bool TOdtReader::Exists(const TXML& e) { return &e != &EmptyXMLElement(); }

// The element's own text comes first, then that of its direct "content:qwp" children in order;
// other children add nothing.
std::u16string TOdtReader::TextOf(const TXML& e) {
    std::u16string text(e.Text());
    for (size_t i = 0; i < e.Count(); ++i)
        if (e.Child(i).Name() == "content:qwp")
            text += e.Child(i).Text();
    return text;
}

// Reads an optional sign and the digits after it and ignores the rest, so "75%" is 75. The
// fallback is used only when no digit follows the sign, as in "" or "-".
int32_t TOdtReader::IntOr(std::u16string_view text, int32_t fallback) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    if (i >= text.size() || text[i] < u'0' || text[i] > u'9')
        return fallback;
    int64_t v = 0;
    // The cap at each step keeps the 64-bit product small. "99999999999" ends as 2147483647, and
    // with a minus sign as -2147483647.
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9')
        v = std::min<int64_t>(v * 10 + (text[i++] - u'0'), INT32_MAX);
    return static_cast<int32_t>(negative ? -v : v);
}

int32_t TOdtReader::Length(std::u16string_view text) { return RtfLength(OdtLengthToTwips(text)); }

const TXML& TOdtReader::ChildWith(const TXML& e, std::string_view name, std::string_view attribute, std::u16string_view value) {
    return e.FindChildWithAttribute(name, attribute, value);
}

namespace {

// The program's decimal separator is "." while a package is read, whatever
// the user's locale, and comes back however the reading ends.
class TDecimalPoint {
public:
    TDecimalPoint() {
        // The pointer from setlocale may be overwritten by the next call, so the name is copied
        // before the locale changes.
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

} // namespace

// --- Package ------------------------------------------------------------------------

const TXML& TOdtReader::LoadEntry(const std::string& name) {
    // An entry that is absent or cannot be read looks to callers like an element without children,
    // so optional parts need no special case.
    if (!m_zip.Find(name) || !m_zip.ReadEntry(name, m_bytes))
        return EmptyXMLElement();
    return LoadXMLBlock(m_xml, m_bytes, name, &m_roots);
}

// True when the content has a text body, which the reader then stands in.
bool TOdtReader::OpenContent() {
    // Both modes are set before the part is opened, since the parser is already at work when the
    // root comes back.
    m_contentXml.XMLOdtMode = true;
    m_contentXml.XMLMixedContent = true;
    m_contentReader = OpenStreamedPart(m_c, m_zip, "content.xml", m_contentXml, m_contentEntry);
    if (!m_contentReader)
        return false;
    m_content = &m_contentReader->Root();
    // An encrypted package keeps its parts as ciphertext: no tree comes of
    // them, and an empty document would pass for what the file holds.
    if (m_content->Name() != "office:document-content")
        throw EFormatError("content.xml holds no document", 0);
    // What is passed on the way to office:body is kept because DateStyleToPicture later looks for
    // office:automatic-styles under m_content.
    return m_contentReader->Enter("office:body", TXMLPassed::Kept) && m_contentReader->Enter("office:text");
}

// Needs OpenContent to have returned true, for the streamed reader must stand in office:text.
void TOdtReader::ReadBody() {
    // Whatever a paragraph defers is read before it ends, so nothing points
    // into the child once it is read.
    ReadStreamedChildren(*m_contentReader, m_childXml, m_childCharge, [this](const TXML& child) { ReadElement(child); });
}

// Each setting has a default for when its item is missing: zoom by percent, at 100, and tabs
// relative to the indent. Only the exact text "false" turns the last one off.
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

// Builds a date picture from the parts of a named style: a long day, the text "." and a short
// month give "dd.M". An unknown name leaves the empty element, and so an empty picture.
std::u16string TOdtReader::DateStyleToPicture(const std::u16string& name) {
    const TXML* style = &EmptyXMLElement();
    // The first match wins: content.xml goes before styles.xml, and in each a date style before a
    // time style.
    for (const TXML* root : {m_content, m_stylesRoot}) {
        const TXML& automatic = root->FindChild("office:automatic-styles");
        for (const char* kind : {"number:date-style", "number:time-style"})
            if (!Exists(*style))
                style = &ChildWith(automatic, kind, "style:name", name);
    }
    // Looked up before the loop because the hours usually stand ahead of the am/pm part, and they
    // must already choose between "h" and "H".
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
    // The top byte is widened to unsigned first, so that shifting it by 24 cannot run into the
    // sign bit of an int.
    const auto handle = static_cast<TObjectHandle>(record[3] | record[4] << 8 | record[5] << 16 | static_cast<uint32_t>(record[6]) << 24);
    TSection* referred = m_doc.SectionByHandle(handle);
    if (!referred)
        return;
    TSection& final = m_doc.FinalSection();
    // The handle is taken while this section is still the final one; after MakeFinalSection,
    // FinalSection would no longer lead to it.
    const TObjectHandle finalHandle = m_doc.SectionHandle(&final);
    pars.pop_back();
    // The paragraph just destroyed may have been the current one, so the pointer moves to the new
    // last paragraph.
    m_c.CurrentPar = pars.back().get();
    // The break is overwritten in place by a paragraph end, in the stream here and in the plain
    // text next, so neither changes length.
    PutRecord(record, kItemSpecialChar, kCodeParEnd);
    before.MutablePlainText().Data()[before.CharCount() - 1] = kCodeParEnd;
    m_doc.MakeFinalSection(*referred);
    m_doc.RemoveSection(finalHandle);
    std::erase(m_sections, &final);
    m_doc.SetFlag(kFlagSectionRangesStale, true);
}

// Gives links to "...|outline" a real target by pairing them, in order, with the headings of the
// document. A link whose location is already a bookmark is left alone.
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
        // The suffix is 8 characters long, so a location needs at least one character before it.
        if (location.size() > 8 && location.ends_with("|outline") && !bookmarks.contains(location))
            links.push_back({f, level, address, tip});
    }
    size_t next = 0;
    int32_t counter = 1;
    // One pass forward: a paragraph serves at most one link, and one passed over is not tried
    // again. A link of level 1 takes the next paragraph of outline level 0, a link of level 2 the
    // next of level 0 or 1. Links left over keep their instruction.
    for (size_t p = 0; p < m_doc.Paragraphs.size() && next < links.size(); ++p) {
        TPar& par = *m_doc.Paragraphs[p];
        const int32_t level = par.Format[kParOutlineLevel];
        if (level == kUndefinedAttr || level >= links[next].Level)
            continue;
        std::string name;
        // Names run h1, h2 and so on, skipping those in use: if the document has an "h1", the
        // first new mark is "h2".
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
        // Both records go in at offset 0, so the end is inserted first and the start then lands
        // before it.
        InsertObjectRecord(par.Stream, 0, kItemRangeEnd, static_cast<uint32_t>(handle));
        InsertObjectRecord(par.Stream, 0, kItemRangeStart, static_cast<uint32_t>(handle));
        links[next].Field->Instruction = BuildHyperlinkField(links[next].Address, name, links[next].ScreenTip);
        ++next;
    }
}

// Points STYLEREF fields at the style that the document's headings really use. For each outline
// level it picks the style with the most paragraphs, then replaces the name in each field whose
// style name ends in that level's digit.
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
        // With equal counts the later style wins: if styles 2 and 5 share a level and have 3
        // paragraphs each, 5 is chosen.
        if (best < 0 || counts[static_cast<size_t>(i)] >= counts[static_cast<size_t>(best)])
            best = i;
    }
    for (TObjectHandle h = 1; h < m_doc.Fields.End(); ++h) {
        TField* f = m_doc.Fields.Get(h);
        if (!f || f->Kind != kFieldOrdinary || f->Type != kFieldTypeStyleRef)
            continue;
        const size_t open = f->Instruction.find('"');
        const size_t close = open == std::string::npos ? open : f->Instruction.find('"', open + 1);
        // An empty name is skipped here, which lets name.back() below be used without a check.
        if (close == std::string::npos || close == open + 1)
            continue;
        const std::string name = f->Instruction.substr(open + 1, close - open - 1);
        if (styles.IndexOfName(name) < 0 && FindStyle(&styles, false, Wide(name)) < 0)
            continue;
        // The last character gives the level, counted from 0: "Heading 2" gives 1, and a final "0"
        // gives -1 and is skipped.
        const int32_t level = static_cast<unsigned char>(name.back()) - '1';
        if (level < 0 || level >= kListLevelCount || chosen[static_cast<size_t>(level)] < 0)
            continue;
        f->Instruction = "STYLEREF \"" + EscapeFieldArgument(styles[chosen[static_cast<size_t>(level)]].DisplayName) + "\"";
    }
}

// --- The reading --------------------------------------------------------------------

void TOdtReader::Read() {
    // Comes first, so a content.xml without a document throws before the other parts are touched.
    // Without a text body the styles, settings and meta are still read.
    const bool body = OpenContent();
    m_xml.XMLOdtMode = true;
    m_xml.XMLMixedContent = true;
    m_stylesRoot = &LoadEntry("styles.xml");
    // Mixed content is wanted for styles.xml only; settings.xml and meta.xml go through the same
    // parser without it.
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
    // Styles come before the body and need the three style lists created above.
    ReadStyles();

    m_pars = &m_doc.Paragraphs;
    if (!m_c.CurrentPar)
        m_c.CurrentPar = m_doc.Paragraphs.back().get();
    m_run = DefaultCharFormat();
    m_base = DefaultCharFormat();
    m_last = DefaultCharFormat();
    const TCodePageRunSplitting splitting;
    if (body)
        ReadBody();
    // The automatic styles serve only the reading of the body, so their lists are dropped once it
    // ends.
    m_autoPar.reset();
    m_autoText.reset();
    ReadElements(LoadEntry("meta.xml").FindChild("office:meta"));
}

// Runs after a complete reading and also after one cut short by an error, so it relies only on the
// document having a paragraph.
void TOdtReader::Finish() {
    // What an error left half done is given back to the main text.
    m_pars = &m_doc.Paragraphs;
    m_c.CurrentPar = m_doc.Paragraphs.back().get();
    m_mode = kModeMain;
    // Goes first: a bookmark put into the empty last paragraph by the next step would keep it from
    // being removed.
    RemoveTrailingSection();
    ResolveOutlineLinks();
    if (m_chapterSeen)
        ResolveChapterFields();
}

// Returns false when the user's abort or a failure before the reader exists leaves nothing to
// show. A later failure is reported, but what was read so far is finished and kept, and the result
// is true.
bool ReadOdt(TDocReadContext& c) {
    if (c.Doc->Flag(kFlagReadNoContent))
        return true;
    TDecimalPoint decimalPoint;
    // Declared ahead of the reader, which refers to the package, so that the reader is destroyed
    // first.
    std::unique_ptr<TUnpackedZip> zip;
    std::unique_ptr<TOdtReader> reader;
    try {
        zip = OpenReadPackage(c);
        // A package whose directory is lost shows no parts: no empty
        // document passes for what it holds.
        if (zip->Count() == 0)
            throw EFormatError("package without parts", 0);
        reader = std::make_unique<TOdtReader>(c, *zip);
        reader->Read();
        // Every write to a paragraph puts its characters into the stream and
        // the plain text together; a reading cut short may not have.
        c.PlainTextInStep = true;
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
