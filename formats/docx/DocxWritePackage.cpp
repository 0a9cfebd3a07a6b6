/*
 * Turns a document into a DOCX package: a set of XML parts, media files and relationship lists
 * zipped in memory and handed to the output. WriteDocx runs the whole sequence, and one
 * DocxWriteState carries the shared roots, counters and current part through it. The helpers
 * register what they create there, so content types and relationships grow while the parts are
 * built. The content types root and the main document root have to exist before the helpers that
 * add to them are called. PackDocx comes last, once every tree is complete and the streamed body
 * has been closed.
 */
#include "formats/docx/DocxWriteState.h"
#include "formats/docx/DocxWriter.h"

#include "document/DocObjects.h"
#include "document/Document.h"
#include "files/OutputWriter.h"
#include "formats/Zip.h"
#include "foundation/base/DateTime.h"
#include "foundation/base/Errors.h"
#include "foundation/base/Memory.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/text/CodePages.h"
#include "foundation/text/LocaleDates.h"
#include "foundation/text/TextUtils.h"
#include "platform/Environment.h"
#include "platform/Locale.h"

#include <algorithm>
#include <ctime>
#include <numeric>

namespace {

constexpr const char* kApplicationName = "Quillane Word Processor";
constexpr const char* kApplicationVersion = "1.6.6.4";

struct TMediaType {
    std::string_view Extension;
    std::string_view ContentType;
};
// The rows follow TDocxMediaType, whose values index both this table and DefaultWritten.
// kDocxMediaPng is 2 and picks "png"; a row inserted or moved here needs the same change in the
// enum.
constexpr TMediaType kMediaTypes[kDocxMediaTypeCount] = {
    {"emf", "image/x-emf"},
    {"jpeg", "image/jpeg"},
    {"png", "image/png"},
    {"rels", "application/vnd.openxmlformats-package.relationships+xml"},
    {"wmf", "image/x-wmf"},
    {"xml", "application/xml"},
};

std::string ContentType(std::string_view suffix) { return std::string(kDocxContentTypePrefix) + std::string(suffix); }
std::string RelationshipType(std::string_view suffix) {
    return std::string(kDocxRelationshipPrefix) + std::string(suffix);
}

// The stored times are local; the package keeps UTC, as its "Z" says.
std::string UtcIsoDateTime(TDateTime local) {
    const TDateParts p = DecodeDateTime(local);
    std::tm t{};
    // std::tm counts years from 1900 and months from 0, so December 2024 is stored as 124 and 11.
    // The reverse shift is applied to the UTC result below.
    t.tm_year = p.Year - 1900;
    t.tm_mon = p.Month - 1;
    t.tm_mday = p.Day;
    t.tm_hour = p.Hour;
    t.tm_min = p.Minute;
    t.tm_sec = p.Second;
    // A negative value lets mktime work out whether daylight saving applied at that date. A fixed
    // 0 would put summer times an hour off in zones that observe it.
    t.tm_isdst = -1;
    const time_t when = std::mktime(&t);
    std::tm utc{};
    // If the conversion to UTC fails, the local time stays in place and is written as it stands,
    // so the property is still present.
    TDateTime value = local;
    if (when != static_cast<time_t>(-1) && ::gmtime_r(&when, &utc)) {
        TDateParts u;
        u.Year = utc.tm_year + 1900;
        u.Month = utc.tm_mon + 1;
        u.Day = utc.tm_mday;
        u.Hour = utc.tm_hour;
        u.Minute = utc.tm_min;
        u.Second = utc.tm_sec;
        TryEncodeDateTime(u, value);
    }
    std::string text;
    FormatIsoDateTime(text, value);
    return text;
}

// For text the user can type: it is decoded through a code page, where AddExtension below widens
// byte by byte.
void AddTextChild(TXML& parent, std::string_view name, const std::string& text) {
    parent.AddChild(name).SetText(AnsiToWide(text, 0));
}

// The text is widened byte by byte, which is right for ASCII alone. The callers pass a version
// string and decimal numbers.
TXML& AddExtension(TXML& parent, std::string_view name, const std::string& text) {
    TXML& e = parent.AddChild(name);
    e.SetExtensionComment(true);
    e.SetText(std::u16string(text.begin(), text.end()));
    return e;
}

} // namespace

DocxWriteState::DocxWriteState(TDocWriteContext& context, TDoc& doc) : Context(context), Doc(doc) {}

void AddAsciiAttribute(TXML& element, std::string_view name, std::string_view value) {
    // Most values are short numbers: the widened text is built without a
    // heap block of its own.
    char16_t buffer[32];
    // No terminator is stored, so a value of exactly 32 characters still fits the buffer; one of
    // 33 takes the allocating path below.
    if (value.size() <= std::size(buffer)) {
        std::copy(value.begin(), value.end(), buffer);
        element.AddAttributeW(name, std::u16string_view(buffer, value.size()));
        return;
    }
    element.AddAttributeW(name, std::u16string(value.begin(), value.end()));
}

TXML& NewDocxRoot(DocxWriteState& s, std::string_view name, std::string_view fileName) {
    // The state owns the root through a pointer, so the returned reference stays valid when later
    // roots make the list grow. PackDocx names the packed part by the file name set here.
    auto root = std::make_unique<TXML>(s.Xml, name);
    root->SetFileName(fileName);
    TXML& result = *root;
    s.Roots.push_back(std::move(root));
    return result;
}

// The flag for the row makes repeated calls harmless: ten PNG pictures lead to one "Default"
// element. The content types part may name an extension just once.
void AddDocxDefaultType(int32_t row, DocxWriteState& s) {
    if (s.DefaultWritten[static_cast<size_t>(row)])
        return;
    s.DefaultWritten[static_cast<size_t>(row)] = true;
    TXML& e = s.Types->AddChild("Default");
    AddAsciiAttribute(e, "Extension", kMediaTypes[row].Extension);
    AddAsciiAttribute(e, "ContentType", kMediaTypes[row].ContentType);
}

// Part names start with a slash here, as in "/word/settings.xml", while the root of the same part
// carries the file name "word/settings.xml" without it.
void AddDocxOverride(std::string_view partName, std::string_view contentType, DocxWriteState& s) {
    TXML& e = s.Types->AddChild("Override");
    AddAsciiAttribute(e, "PartName", partName);
    AddAsciiAttribute(e, "ContentType", contentType);
}

std::string AddDocxRelationship(TXML& partRoot, std::string_view type, std::string_view target, bool external,
                                DocxWriteState& s) {
    // The lookup inserts a null entry for a part without relationships. Because this is a
    // reference to the map's slot, the assignment below also records the new root for later calls.
    TXML*& rels = s.Relationships[&partRoot];
    if (!rels) {
        // The relationships of a part lie in a "_rels" folder beside it: "word/document.xml" leads
        // to "word/_rels/document.xml.rels". A file name without a slash gives an empty folder.
        const std::string file(partRoot.FileName());
        const size_t slash = file.rfind('/');
        const std::string folder = slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
        const std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
        rels = &NewDocxRoot(s, "Relationships", folder + "_rels/" + name + ".rels");
        AddAsciiAttribute(*rels, "xmlns", "http://schemas.openxmlformats.org/package/2006/relationships");
    }
    // External targets skip the search, so two links to the same address get two relationships.
    // Internal ones are matched by the target text; the type is not compared.
    if (!external) {
        const std::u16string wanted = AnsiToWide(target, 0);
        for (size_t i = rels->Count(); i-- > 0;) {
            std::u16string existing, id;
            if (rels->Child(i).FindAttribute("Target", existing) && existing == wanted &&
                rels->Child(i).FindAttribute("Id", id))
                return std::string(id.begin(), id.end());
        }
    }
    // One counter serves all parts, starting at rId0. Ids need to be unique within one
    // relationships part, so the gaps this leaves in a single part do no harm.
    const std::string id = "rId" + std::to_string(s.RelationshipCounter++);
    TXML& e = rels->AddChild("Relationship");
    AddAsciiAttribute(e, "Id", id);
    AddAsciiAttribute(e, "Type", type);
    e.AddAttribute("Target", target);
    if (external)
        AddAsciiAttribute(e, "TargetMode", "External");
    return id;
}

void AddDocxNamespaces(TXML& root) {
    AddAsciiAttribute(root, "xmlns:ve", "http://schemas.openxmlformats.org/markup-compatibility/2006");
    AddAsciiAttribute(root, "xmlns:o", "urn:schemas-microsoft-com:office:office");
    AddAsciiAttribute(root, "xmlns:r", "http://schemas.openxmlformats.org/officeDocument/2006/relationships");
    AddAsciiAttribute(root, "xmlns:m", "http://schemas.openxmlformats.org/officeDocument/2006/math");
    AddAsciiAttribute(root, "xmlns:v", "urn:schemas-microsoft-com:vml");
    AddAsciiAttribute(root, "xmlns:wp", "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing");
    AddAsciiAttribute(root, "xmlns:w10", "urn:schemas-microsoft-com:office:word");
    AddAsciiAttribute(root, "xmlns:w", "http://schemas.openxmlformats.org/wordprocessingml/2006/main");
    AddAsciiAttribute(root, "xmlns:wne", "http://schemas.microsoft.com/office/word/2006/wordml");
}

void AddWValNumber(TXML& element, int32_t number) { AddAsciiAttribute(element, "w:val", std::to_string(number)); }

// An on/off element without "w:val" already means on, so the attribute is needed for the off case
// alone.
void AddWValOff(TXML& element, bool flag) {
    if (!flag)
        AddAsciiAttribute(element, "w:val", "0");
}

// The low byte of the colour is red and the text wants red first, so the bytes come out in
// reverse: 0x00336699 becomes "996633". The value 0xFF000000 stands for the automatic colour; for
// other values the top byte is ignored.
std::string DocxColorText(uint32_t color) {
    if (color == 0xFF000000u)
        return "auto";
    static const char kHex[] = "0123456789ABCDEF";
    const uint8_t rgb[3] = {static_cast<uint8_t>(color), static_cast<uint8_t>(color >> 8),
                            static_cast<uint8_t>(color >> 16)};
    std::string text;
    for (const uint8_t b : rgb) {
        text += kHex[b >> 4];
        text += kHex[b & 15];
    }
    return text;
}

void WriteDocxSettings(DocxWriteState& s) {
    TDoc& doc = s.Doc;
    AddDocxOverride("/word/settings.xml", ContentType("wordprocessingml.settings+xml"), s);
    // Relationship targets are relative to the folder of the part that holds them, here "word/",
    // hence the bare file name. s.Document must already be set.
    AddDocxRelationship(*s.Document, RelationshipType("settings"), "settings.xml", false, s);
    TXML& root = NewDocxRoot(s, "w:settings", "word/settings.xml");
    AddAsciiAttribute(root, "xmlns:o", "urn:schemas-microsoft-com:office:office");
    AddAsciiAttribute(root, "xmlns:r", "http://schemas.openxmlformats.org/officeDocument/2006/relationships");
    AddAsciiAttribute(root, "xmlns:m", "http://schemas.openxmlformats.org/officeDocument/2006/math");
    AddAsciiAttribute(root, "xmlns:v", "urn:schemas-microsoft-com:vml");
    AddAsciiAttribute(root, "xmlns:w10", "urn:schemas-microsoft-com:office:word");
    AddAsciiAttribute(root, "xmlns:w", "http://schemas.openxmlformats.org/wordprocessingml/2006/main");
    AddAsciiAttribute(root, "xmlns:sl", "http://schemas.openxmlformats.org/schemaLibrary/2006/main");

    // In print preview the saved pair is written in place of the current zoom, so the file does
    // not take over the preview's setting.
    const uint8_t kind = doc.PrintPreview ? doc.SavedZoomKind : doc.ZoomKind;
    const int32_t percent = doc.PrintPreview ? doc.SavedZoom : doc.Zoom;
    static constexpr const char* kZoomNames[] = {"none", "bestFit", "textFit", "fullPage", "fullPage"};
    TXML& zoom = root.AddWChild("zoom");
    // A kind beyond kZoomTwoPages falls back to "none" instead of reading past the table. The last
    // two entries share "fullPage".
    AddAsciiAttribute(zoom, "w:val", kZoomNames[kind <= kZoomTwoPages ? kind : 0]);
    AddAsciiAttribute(zoom, "w:percent", std::to_string(percent));
    AddWValNumber(root.AddWChild("defaultTabStop"), doc.DefaultTabWidth);
    if (doc.AutoHyphenation)
        root.AddWChild("autoHyphenation");
    // The element states the opposite of the flag, because hyphenating capitals is what the format
    // assumes when it is absent.
    if (!doc.HyphenateCaps)
        root.AddWChild("doNotHyphenateCaps");
    AddWValNumber(root.AddWChild("hyphenationZone"), doc.HyphenationZone);
    // The separator notes that the notes parts begin with.
    for (const bool endnotes : {false, true}) {
        if (!(endnotes ? s.RangeHasEndnotes : s.RangeHasFootnotes))
            continue;
        TXML& pr = root.AddWChild(endnotes ? "endnotePr" : "footnotePr");
        for (const char* id : {"0", "1"})
            AddAsciiAttribute(pr.AddWChild(endnotes ? "endnote" : "footnote"), "w:id", id);
    }
    if (!doc.SectionRanges().empty()) {
        // These two switches apply to the whole document in DOCX, so the first section decides for
        // all of them. WriteDocx rebuilds the section ranges before this is called.
        const TPageParams& first = doc.SectionRanges().front()->PageParams;
        if (first.DifferentOddEven)
            root.AddWChild("evenAndOddHeaders");
        if (first.MirrorMargins)
            root.AddWChild("mirrorMargins");
    }
}

// Both parts are created even when the document has no properties, since WriteDocx has already
// named them in the package's relationships. Empty texts and zero times are left out one by one.
void WriteDocxProperties(DocxWriteState& s) {
    TDoc& doc = s.Doc;
    const TDocProps& p = doc.Props;
    AddDocxOverride("/docProps/core.xml", "application/vnd.openxmlformats-package.core-properties+xml", s);
    TXML& core = NewDocxRoot(s, "cp:coreProperties", "docProps/core.xml");
    AddAsciiAttribute(core, "xmlns:cp", "http://schemas.openxmlformats.org/package/2006/metadata/core-properties");
    AddAsciiAttribute(core, "xmlns:dc", "http://purl.org/dc/elements/1.1/");
    AddAsciiAttribute(core, "xmlns:dcterms", "http://purl.org/dc/terms/");
    AddAsciiAttribute(core, "xmlns:dcmitype", "http://purl.org/dc/dcmitype/");
    AddAsciiAttribute(core, "xmlns:xsi", "http://www.w3.org/2001/XMLSchema-instance");
    // The created and modified elements need the "xsi:type" attribute. The time of the last
    // printing takes none, which is why it is written without this helper.
    auto time = [&](std::string_view name, TDateTime value) {
        TXML& e = core.AddChild(name);
        AddAsciiAttribute(e, "xsi:type", "dcterms:W3CDTF");
        const std::string text = UtcIsoDateTime(value);
        e.SetText(std::u16string(text.begin(), text.end()));
    };
    if (!p.Author.empty())
        AddTextChild(core, "dc:creator", p.Author);
    if (p.Created != 0)
        time("dcterms:created", p.Created);
    // A name equal to the author's adds nothing and is dropped, as is a saving time equal to the
    // creation time below.
    if (!p.LastSavedBy.empty() && p.LastSavedBy != p.Author)
        AddTextChild(core, "cp:lastModifiedBy", p.LastSavedBy);
    if (p.Saved != 0 && p.Saved != p.Created)
        time("dcterms:modified", p.Saved);
    if (p.Printed != 0) {
        const std::string text = UtcIsoDateTime(p.Printed);
        core.AddChild("cp:lastPrinted").SetText(std::u16string(text.begin(), text.end()));
    }
    if (!p.Title.empty())
        AddTextChild(core, "dc:title", p.Title);
    if (!p.Subject.empty())
        AddTextChild(core, "dc:subject", p.Subject);
    if (!p.Keywords.empty())
        AddTextChild(core, "cp:keywords", p.Keywords);
    if (!p.Comments.empty())
        AddTextChild(core, "dc:description", p.Comments);

    AddDocxOverride("/docProps/app.xml", ContentType("extended-properties+xml"), s);
    TXML& app = NewDocxRoot(s, "Properties", "docProps/app.xml");
    AddAsciiAttribute(app, "xmlns", "http://schemas.openxmlformats.org/officeDocument/2006/extended-properties");
    AddAsciiAttribute(app, "xmlns:vt", "http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes");
    AddTextChild(app, "Application", kApplicationName);
    AddExtension(app, "qwp:appVersion", kApplicationVersion);
    // The caret is a matter of the user's own file, so saving a copy leaves it out.
    if (Options().LoadSave.SaveCaretPos && !(s.Context.SaveOptions.Flags & kSaveCopy)) {
        TTextPos caret = doc.Caret;
        if (doc.IsEditingHeaderFooter()) {
            // While a header or footer is edited, the caret remembered from before is used, and
            // this case goes ahead of a selection.
            caret = doc.CaretBeforeHeaderFooter;
        } else if (doc.Selection.Count() > 0) {
            const TFragment first = doc.Selection.First();
            // A selection can run backwards. With its start in paragraph 5 and its end in
            // paragraph 2, the caret is stored in paragraph 2.
            caret = first.End < first.Start ? first.End : first.Start;
        }
        // A zero is not written, so a caret at the very start of the text leaves no element at
        // all.
        if (caret.Par > 0)
            AddExtension(app, "qwp:caretPosPar", std::to_string(caret.Par));
        if (caret.Offset > 0)
            AddExtension(app, "qwp:caretPosChar", std::to_string(caret.Offset));
    }
}

// An empty result means that no file and no relationship were made, and a caller has to check for
// it before using the id.
std::string WriteDocxImagePart(TDocObject& picture, DocxWriteState& s) {
    TDocObjectImage* image = picture.Picture.get();
    std::vector<uint8_t> bytes;
    if (image) {
        if (image->Kind == kImageMetafile) {
            // Rendering may bring released picture data back into memory. It is released again if
            // it was so before and memory is over its limit; otherwise it stays loaded.
            const bool wasReleased = image->Released();
            image->BuildPngData();
            bytes = image->PngRendering();
            if (wasReleased && PictureMemory().OverLimit())
                image->SetReleased(true);
        } else if (!image->DataFileName().empty()) {
            TMemory data;
            data.LoadFromFile(image->DataFileName());
            bytes.assign(data.Data(), data.Data() + data.Size());
        }
    }
    // A picture whose data is gone has nothing to show: no empty media file.
    if (bytes.empty())
        return {};
    ++s.ImageCounter;
    const bool jpeg = image->Kind == kImageJpeg;
    const std::string name = "image" + std::to_string(s.ImageCounter) + (jpeg ? ".jpeg" : ".png");
    AddDocxDefaultType(jpeg ? kDocxMediaJpeg : kDocxMediaPng, s);
    // Media are packed as they are; no tree stands for them.
    s.Media.emplace_back("word/media/" + name, std::move(bytes));
    // The relationship goes to the part being written, as a header cannot use the main part's ids.
    // Its target is relative to "word/", so "media/image1.png" means "word/media/image1.png".
    return AddDocxRelationship(*s.CurrentPart, RelationshipType("image"), "media/" + name, false, s);
}

namespace {

// The package's parts in the order ZipFolder packs a folder.
bool PackDocx(DocxWriteState& s, std::vector<uint8_t>& archive) {
    std::vector<std::pair<std::string, std::string>> parts;
    parts.reserve(s.Roots.size() + s.Media.size());
    // The main part was deflated while it was written.
    size_t streamed = SIZE_MAX;
    for (const auto& root : s.Roots) {
        if (root.get() == s.Document && s.DocumentBytes) {
            streamed = parts.size();
            // The empty text holds the place of the main part, so that its name is sorted with the
            // others; its bytes come from DocumentBytes when the archive is filled.
            parts.emplace_back(std::string(root->FileName()), std::string());
        } else {
            parts.emplace_back(std::string(root->FileName()), root->SaveToString(kDocxXmlHeader));
        }
    }
    for (auto& [name, bytes] : s.Media)
        parts.emplace_back(name, std::string(bytes.begin(), bytes.end()));
    const std::string tag = platform::UserLocaleTag();
    std::vector<std::u16string> keys(parts.size());
    for (size_t i = 0; i < parts.size(); ++i)
        keys[i] = Utf8ToWide(parts[i].first);
    // Indices are sorted rather than the parts, which keeps "streamed" valid and leaves the large
    // texts where they are. Names that compare equal stay in the order they were added.
    std::vector<size_t> order(parts.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return platform::CompareText(keys[a], keys[b], tag, platform::TCaseSense::Insensitive) < 0;
    });
    TZipSwitches switches;
    switches.ZipShowProgress = false;
    TZipFile zip(switches);
    zip.OpenInMemory(s.Context.FileName);
    // The first entry that fails ends the packing with the output vector untouched. Finish has to
    // succeed before the bytes are taken.
    for (const size_t i : order)
        if (!(i == streamed ? zip.AddData(parts[i].first, *s.DocumentBytes) : zip.AddData(parts[i].first, parts[i].second)))
            return false;
    if (!zip.Finish())
        return false;
    archive = zip.Bytes();
    return true;
}

} // namespace

int32_t WriteDocx(TDocWriteContext& context) {
    TDoc& doc = *context.Doc;
    DocxWriteState s(context, doc);
    s.Range = context.SaveOptions.Range;
    s.RangeHasFootnotes = context.RangeHasFootnotes;
    s.RangeHasEndnotes = context.RangeHasEndnotes;
    s.Xml.XMLWritePreserveSpace = true;
    doc.RebuildSectionRanges();
    ResetCharFormat(s.DefaultChar);
    s.DefaultChar[kCharSize] = 20;
    // An empty document has no position to ask for a language, so it keeps the one ResetCharFormat
    // gave.
    if (doc.ParCount() > 0)
        s.DefaultChar[kCharLanguage] = doc.LanguageAt(0, 0);

    // This root comes first because the default types and overrides registered from here on are
    // added to it.
    s.Types = &NewDocxRoot(s, "Types", "[Content_Types].xml");
    AddAsciiAttribute(*s.Types, "xmlns", "http://schemas.openxmlformats.org/package/2006/content-types");
    AddDocxDefaultType(kDocxMediaRels, s);
    AddDocxDefaultType(kDocxMediaXml, s);
    // The package's own list belongs to no part root, so it is filled by hand instead of through
    // AddDocxRelationship. Its ids run from rId1 to rId3, apart from the shared counter.
    TXML& packageRels = NewDocxRoot(s, "Relationships", "_rels/.rels");
    AddAsciiAttribute(packageRels, "xmlns", "http://schemas.openxmlformats.org/package/2006/relationships");
    const std::pair<const char*, std::string> packageParts[] = {
        {"word/document.xml", RelationshipType("officeDocument")},
        {"docProps/core.xml", "http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties"},
        {"docProps/app.xml", RelationshipType("extended-properties")},
    };
    for (size_t i = 0; i < std::size(packageParts); ++i) {
        TXML& e = packageRels.AddChild("Relationship");
        AddAsciiAttribute(e, "Id", "rId" + std::to_string(i + 1));
        AddAsciiAttribute(e, "Type", packageParts[i].second);
        AddAsciiAttribute(e, "Target", packageParts[i].first);
    }
    AddDocxOverride("/word/document.xml", ContentType("wordprocessingml.document.main+xml"), s);
    // Set before the settings are written, as they attach their relationship to this root.
    s.Document = &NewDocxRoot(s, "w:document", "word/document.xml");
    s.CurrentPart = s.Document;

    WriteDocxSettings(s);
    WriteDocxProperties(s);
    // The temporary note reference styles leave the list however the writing ends.
    struct TNoteStyles {
        DocxWriteState& S;
        // Runs on a return or an exception alike. The guard is declared after the state, so the
        // state still exists when it is destroyed.
        ~TNoteStyles() { RemoveDocxNoteStyles(S); }
    } noteStyles{s};
    PrepareDocxStyles(s);
    WriteDocxNumbering(s);
    WriteDocxStyles(s);
    // The namespaces must be on the root before the range is written: the tail added later holds
    // no start tags, so by then the opening of the document is already in the stream.
    AddDocxNamespaces(*s.Document);
    TXML& body = s.Document->AddWChild("body");
    // Paragraphs are serialised from a context of their own, which needs the same switches as the
    // main one for both to give the same kind of XML.
    s.ParagraphXml.XMLWritePreserveSpace = s.Xml.XMLWritePreserveSpace;
    s.ParagraphXml.XMLWriteLineBreaks = s.Xml.XMLWriteLineBreaks;
    s.StreamedBody = &body;
    WriteDocxRange(s.Range, body, *s.Document, s);
    s.StreamedBody = nullptr;
    // Without streamed bytes the body is still a complete tree, and PackDocx serialises it like
    // any other part. Otherwise the remaining children and the two end tags, inner one first,
    // complete the stream.
    if (s.DocumentBytes) {
        // What follows the paragraphs is still a tree.
        std::string tail;
        for (size_t i = 0; i < body.Count(); ++i)
            body.Child(i).AppendTo(tail);
        body.AppendEndTag(tail);
        s.Document->AppendEndTag(tail);
        s.DocumentBytes->Append(tail);
    }
    // The styles are removed here, before packing and output begin. The guard calls the same
    // routine again on leaving, so it has to tolerate a second call.
    RemoveDocxNoteStyles(s);

    std::vector<uint8_t> archive;
    if (!PackDocx(s, archive))
        return kSaveFailed;
    // An abort while writing out becomes a failed save. Other exceptions are not caught here and
    // pass to the caller.
    try {
        WriteOutBytes(archive.data(), static_cast<int32_t>(archive.size()), context);
        if (context.SaveOptions.Target == kTargetFile)
            FlushOutputBuffer(context);
    } catch (const EAbort&) {
        return kSaveFailed;
    }
    return kSaveDone;
}
