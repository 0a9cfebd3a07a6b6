/*
 * Builds an EPUB 2 book from a document: a temporary folder is filled with content files, style
 * sheets, a package document and a navigation map, then zipped to the target. WriteEpubPackage
 * runs the steps and hands one TEbookPass through them, so later steps rely on fields that earlier
 * ones filled. The text is divided into pieces first, then lists, formats, fonts and style sheets
 * follow, and WritePackageDocument writes the content files while it lists them. The piece table
 * ends in a sentinel, so loops over it stop one short of PieceCount().
 */
#include "formats/ebook/EbookPass.h"

#include "document/Document.h"
#include "document/Fields.h"
#include "formats/Zip.h"
#include "foundation/base/Errors.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/system/Files.h"
#include "foundation/text/LanguageTags.h"
#include "foundation/text/TextUtils.h"
#include "platform/Locale.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr const char* kOpfNamespace = "http://www.idpf.org/2007/opf";
constexpr const char* kDcNamespace = "http://purl.org/dc/elements/1.1/";
constexpr const char* kNcxNamespace = "http://www.daisy.org/z3986/2005/ncx/";
constexpr const char* kXmlHeader = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
constexpr const char* kNcxDoctype =
    "<!DOCTYPE ncx PUBLIC \"-//NISO//DTD ncx 2005-1//EN\" \"http://www.daisy.org/z3986/2005/ncx-2005-1.dtd\">";
constexpr const char* kContainer =
    "<?xml version=\"1.0\"?><container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">"
    "<rootfiles><rootfile full-path=\"Ops/content.opf\" media-type=\"application/oebps-package+xml\"/></rootfiles>"
    "</container>";
constexpr const char* kEpubMimeType = "application/epub+zip";

// The language id that most paragraphs of the text and the notes have.
int32_t PredominantLanguage(const TDoc& doc) {
    // A paragraph counts once, by the language at its start, however long it is. The map is
    // ordered and the comparison strict, so on a tie the lower id wins; without paragraphs the
    // result is US English.
    std::map<int32_t, int32_t> counts;
    const int32_t end = doc.StoryLastParagraph(kStoryEndnotes) + 1;
    for (int32_t par = 0; par < end; ++par)
        ++counts[doc.LanguageAt(par, 0)];
    int32_t best = kLangEnglishUS;
    int32_t most = 0;
    for (const auto& [language, count] : counts)
        if (count > most) {
            most = count;
            best = language;
        }
    return best;
}

// The lookup goes by primary language, so regional variants share one code; a language missing
// from the table is written as "en".
std::string LanguageCode(int32_t languageId) {
    const int32_t primary = PrimaryLanguage(languageId);
    for (const TLangStrAndIntCode& row : LanguageCodeTable())
        if (row.Code == primary)
            return row.Tag;
    return "en";
}

// "a.b.html" gives "a.b"; without a dot rfind returns npos and the whole name is kept. Manifest
// ids and spine references are both built from this stem, so they match.
std::string FileStem(const std::string& name) { return name.substr(0, name.rfind('.')); }

void AddTextChild(TXML& parent, std::string_view name, std::u16string_view text) {
    parent.AddChild(name).SetText(text);
}

void AddItem(TXML& manifest, const std::string& id, const std::string& href, const std::string& mediaType) {
    TXML& item = manifest.AddChild("item");
    item.AddAttribute("id", id);
    item.AddAttribute("href", href);
    item.AddAttribute("media-type", mediaType);
}

// Shared by reference through the whole recursion: Next is the piece to take next, PlayOrder the
// number for the next written point, Depth the deepest nesting so far.
struct TNavState {
    TEbookPass& Pass;
    int32_t Next = 0;
    int32_t PlayOrder = 1;
    int32_t Depth = 1;
};

// Takes piece Next and nests under it the following pieces of a deeper heading level. Titled
// pieces of levels 1, 2, 2, 1 give two top points, the first with two children, and play orders 1
// to 4. A piece that is no heading has level 9, so it goes under a heading before it.
void AddNavPoint(TNavState& nav, TXML& parent, int32_t depth) {
    TEbookPass& pass = nav.Pass;
    // Next moves on before the title is tested, so an untitled piece is used up without a point
    // and the calling loops still come to an end.
    const int32_t a = nav.Next++;
    const std::u16string& title = pass.Titles[static_cast<size_t>(a)];
    if (title.empty())
        return;
    nav.Depth = std::max(nav.Depth, depth);
    TXML& point = parent.AddChild("navPoint");
    point.AddAttribute("id", "navpoint-" + std::to_string(nav.PlayOrder));
    point.AddAttribute("playOrder", std::to_string(nav.PlayOrder));
    AddTextChild(point.AddChild("navLabel"), "text", title);
    point.AddChild("content").AddAttribute("src", pass.Names[static_cast<size_t>(a)]);
    ++nav.PlayOrder;
    const int32_t level = RelativeHeadingLevel(pass, pass.FirstPars[static_cast<size_t>(a)]);
    while (nav.Next < pass.PieceCount() - 1 &&
           RelativeHeadingLevel(pass, pass.FirstPars[static_cast<size_t>(nav.Next)]) > level)
        AddNavPoint(nav, point, depth + 1);
}

// Works in two passes: the first admits a list by the definition of its level 0, the second drops
// it when one of its paragraphs breaks a rule. With EbookForceManualLists the set stays empty, and
// no paragraph gets a list number.
void QualifyNumberedLists(TEbookPass& pass) {
    TDoc& doc = pass.Doc;
    pass.QualifiedLists.clear();
    if (Options().LoadSave.EbookForceManualLists)
        return;
    const int32_t end = doc.StoryLastParagraph(kStoryEndnotes) + 1;
    std::set<int32_t> candidates;
    for (int32_t par = 0; par < end; ++par) {
        const int32_t handle = doc.Par(par).Format[kParList];
        const TAutoList* list = doc.Lists.Get(handle);
        if (!list || candidates.contains(handle) || !list->IsNumberedLevel(0))
            continue;
        const TListLevel& level = list->Levels[0];
        const int32_t format = level.NumberFormat;
        const bool formatOk = (format >= 0 && format <= 4) || format == 22;
        // The explicit length 2 is needed because the text starts with a zero character, which
        // would otherwise end the literal at once.
        if (level.StartNumber == 1 && formatOk && level.LevelText == std::u16string(u"\u0000.", 2) &&
            level.Follow == kFollowTab)
            candidates.insert(handle);
    }
    for (int32_t par = 0; par < end && !candidates.empty(); ++par) {
        const TPar& p = doc.Par(par);
        const int32_t handle = p.Format[kParList];
        if (!candidates.contains(handle))
            continue;
        const TAutoList* list = doc.Lists.Get(handle);
        const bool continued = par > 0 && doc.Par(par - 1).Format[kParList] == handle;
        // A qualified list is one unbroken run. With paragraphs in list A, A, none, A, the fourth
        // neither continues the one before it nor is the first of A, so A is dropped.
        const bool firstOfList = std::none_of(doc.Paragraphs.begin(), doc.Paragraphs.begin() + par,
                                              [&](const auto& q) { return q->Format[kParList] == handle; });
        if ((!list->IsSingleLevel() && p.Format[kParListLevel] != 0) || p.Format[kParFirstIndent] >= 0 ||
            (!continued && !firstOfList))
            candidates.erase(handle);
    }
    pass.QualifiedLists = std::move(candidates);
}

// Numbers run from 1 within each list: paragraphs of lists A, A, B get 1, 2, 1. They are complete
// for the whole document before the second loop builds the first record.
void AddListFormats(TEbookPass& pass) {
    TDoc& doc = pass.Doc;
    const int32_t end = doc.StoryLastParagraph(kStoryEndnotes) + 1;
    std::map<int32_t, int32_t> counters;
    for (int32_t par = 0; par < end; ++par)
        if (const int32_t list = doc.Par(par).Format[kParList]; pass.QualifiedLists.contains(list))
            pass.ListNumbers[par] = ++counters[list];
    for (int32_t par = 0; par < end; ++par)
        if (IsHtmlListItem(pass, par)) {
            const std::array<int32_t, 2> record = ListFormatRecord(pass, par);
            pass.ListFormats.Add(record.data(), 1);
        }
}

// The content files are written between the manifest and the spine, and their sizes go into the
// result. metadata and manifest are held by reference while siblings are added, which relies on
// AddChild leaving existing children in place.
void WritePackageDocument(TEbookPass& pass, TEbookPassResult& result) {
    const TSaveDocAsEbook_Options& o = pass.Options;
    using F = TSaveDocAsEbook_Options;
    TXML& package = *pass.Package;
    package.AddAttribute("xmlns", kOpfNamespace);
    package.AddAttribute("version", "2.0");
    package.AddAttribute("unique-identifier", "BookId");
    TXML& metadata = package.AddChild("metadata");
    metadata.AddAttribute("xmlns:dc", kDcNamespace);
    metadata.AddAttribute("xmlns:opf", kOpfNamespace);
    AddTextChild(metadata, "dc:title", o[F::kTitle]);
    const std::u16string author = o[F::kAuthor].empty() ? std::u16string(u"Anonymous") : o[F::kAuthor];
    TXML& creator = metadata.AddChild("dc:creator");
    creator.AddAttributeW("opf:file-as", AuthorFileAs(author));
    creator.AddAttribute("opf:role", "aut");
    creator.SetText(author);
    // An empty field here gets no element, whereas title, creator, identifier and language are
    // written whatever the options hold.
    const std::pair<int, const char*> optional[] = {
        {F::kSubject, "dc:subject"}, {F::kDescription, "dc:description"}, {F::kPublisher, "dc:publisher"},
        {F::kDate, "dc:date"}};
    for (const auto& [field, name] : optional)
        if (!o[field].empty())
            AddTextChild(metadata, name, o[field]);
    TXML& identifier = metadata.AddChild("dc:identifier");
    identifier.AddAttribute("id", "BookId");
    identifier.SetText(pass.BookId);
    AddTextChild(metadata, "dc:language", Utf8ToWide(pass.Language));
    if (!o[F::kCoverage].empty())
        AddTextChild(metadata, "dc:coverage", o[F::kCoverage]);
    if (!o[F::kRights].empty())
        AddTextChild(metadata, "dc:rights", o[F::kRights]);
    if (!o[F::kPrice].empty()) {
        TXML& price = metadata.AddChild("meta");
        price.AddAttribute("name", "price");
        price.AddAttributeW("content", o[F::kPrice]);
    }

    TXML& manifest = package.AddChild("manifest");
    // Set before the content files are written, so that code given the pass can list further
    // files. It points into the tree of pass.Package and must not outlive it.
    pass.Manifest = &manifest;
    AddItem(manifest, "ncx", "toc.ncx", "application/x-dtbncx+xml");
    AddItem(manifest, "style", "style.css", "text/css");
    const TDocObject* cover = pass.Doc.Objects.Get(pass.CoverObject);
    if (cover && IsPagePicture(*cover))
        AddItem(manifest, "coverstyle", "cover.css", "text/css");
    // Continuation pieces are skipped here, in the writing loop and in the spine alike; a skip
    // missing from one loop would leave an item without a file or an itemref without an item.
    for (int32_t i = 0; i + 1 < pass.PieceCount(); ++i)
        if (!IsContinuationPiece(pass, i))
            AddItem(manifest, "id" + FileStem(pass.Names[static_cast<size_t>(i)]), pass.Names[static_cast<size_t>(i)],
                    "application/xhtml+xml");
    std::vector<std::string> fonts;
    for (const auto& font : pass.EmbeddedFonts)
        fonts.push_back(font.FileName);
    // Embedded fonts may share a file name. Sorting brings equal names together for unique, and
    // ids are numbered afterwards: a.otf twice and b.otf once give idfont1 and idfont2.
    std::sort(fonts.begin(), fonts.end());
    fonts.erase(std::unique(fonts.begin(), fonts.end()), fonts.end());
    for (size_t k = 0; k < fonts.size(); ++k)
        AddItem(manifest, "idfont" + std::to_string(k + 1), "fonts/" + fonts[k], "application/vnd-ms-opentype");

    pass.ImageCounter = 0;
    for (int32_t i = 0; i + 1 < pass.PieceCount(); ++i) {
        if (IsContinuationPiece(pass, i))
            continue;
        const uint64_t size = WriteEbookContentFile(pass, i);
        result.TotalSize += size;
        result.LargestFile = std::max(result.LargestFile, size);
    }
    if (cover) {
        TXML& meta = metadata.AddChild("meta");
        meta.AddAttribute("name", "cover");
        meta.AddAttribute("content", "cover");
    }

    TXML& spine = package.AddChild("spine");
    spine.AddAttribute("toc", "ncx");
    for (int32_t i = 0; i + 1 < pass.PieceCount(); ++i) {
        if (IsContinuationPiece(pass, i))
            continue;
        const std::string& name = pass.Names[static_cast<size_t>(i)];
        TXML& itemref = spine.AddChild("itemref");
        itemref.AddAttribute("idref", "id" + FileStem(name));
        if (name == pass.CoverFile)
            itemref.AddAttribute("linear", "no");
    }

    // A bookmark that the book does not hold (a table of contents whose first
    // link names a missing one) has no address: an empty href is none, so its
    // reference is left out, and a guide left without references is too.
    struct TReference {
        const char* Type;
        const char* Title;
        std::string Href;
    };
    std::vector<TReference> references;
    // The start reference is considered when there is a cover page or a table of contents; a start
    // bookmark by itself makes no guide.
    if (!pass.CoverFile.empty() || !pass.TocBookmark.empty()) {
        if (!pass.CoverFile.empty())
            references.push_back({"cover", "Cover", pass.CoverFile});
        if (!pass.TocBookmark.empty())
            references.push_back({"toc", "Table of Contents", BookmarkHref(pass, pass.TocBookmark, -1)});
        if (!pass.StartBookmark.empty())
            references.push_back({"text", "Beginning", BookmarkHref(pass, pass.StartBookmark, -1)});
    }
    std::erase_if(references, [](const TReference& r) { return r.Href.empty(); });
    if (references.empty())
        return;
    TXML& guide = package.AddChild("guide");
    for (const TReference& reference : references) {
        TXML& r = guide.AddChild("reference");
        r.AddAttribute("type", reference.Type);
        r.AddAttribute("title", reference.Title);
        r.AddAttribute("href", reference.Href);
    }
}

// A call of AddNavPoint uses up at least one piece, so the loop reaches the sentinel. dtb:uid
// repeats pass.BookId, the value of the package's identifier.
void WriteNavigationMap(TEbookPass& pass, TXML& ncx) {
    ncx.AddAttribute("xmlns", kNcxNamespace);
    ncx.AddAttribute("xml:lang", pass.Language);
    ncx.AddAttribute("version", "2005-1");
    AddTextChild(ncx.AddChild("docTitle"), "text", pass.Options[TSaveDocAsEbook_Options::kTitle]);
    TXML& navMap = ncx.AddChild("navMap");
    TNavState nav{pass};
    while (nav.Next < pass.PieceCount() - 1)
        AddNavPoint(nav, navMap, 1);
    // The head comes first but needs the depth the map reached.
    TXML& head = ncx.InsertChild(0, "head");
    auto meta = [&](const char* name, const std::u16string& content) {
        TXML& m = head.AddChild("meta");
        m.AddAttribute("name", name);
        m.AddAttributeW("content", content);
    };
    meta("dtb:uid", pass.BookId);
    meta("dtb:depth", Utf8ToWide(std::to_string(nav.Depth)));
    meta("dtb:totalPageCount", u"0");
    meta("dtb:maxPageNumber", u"0");
}

void SaveTree(TXML& root, const std::string& fileName, const std::string& header) {
    root.SetFileName(fileName);
    root.SaveToFile(header);
}

} // namespace

// "John Ronald Smith" becomes "Smith, John Ronald" and "John Smith Jr." becomes "Smith, John Jr.";
// a single word is returned as it is, and a name without words gives an empty text.
std::u16string AuthorFileAs(std::u16string_view name) {
    std::vector<std::u16string> words;
    std::u16string word;
    for (char16_t c : name) {
        if (c == u' ' || c == u',') {
            if (!word.empty())
                words.push_back(std::move(word));
            // A moved-from string has an unspecified value, so it is cleared before the next word
            // starts.
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty())
        words.push_back(std::move(word));
    if (words.empty())
        return {};
    if (words.size() == 1)
        return words[0];
    auto upper = [](const std::u16string& w) { return platform::UpperCase(w, "en-US"); };
    // "La" or "Le" is joined to the last word: "Anna de La Tour" gives "La Tour, Anna de". Three
    // words are required so that two remain after joining; with one left, words[firstName] would
    // be out of range.
    if (words.size() > 2) {
        const std::u16string particle = upper(words[words.size() - 2]);
        if (particle == u"LA" || particle == u"LE") {
            words[words.size() - 2] += u" " + words.back();
            words.pop_back();
        }
    }
    size_t surname = words.size() - 1;
    // A suffix moves the surname one word to the left and is itself appended with the remaining
    // words. In "Smith Jr." the surname is word 0, so firstName has to be 1.
    const std::u16string last = upper(words.back());
    if (surname > 0 && (last == u"JR" || last == u"JR." || last == u"II" || last == u"III"))
        --surname;
    const size_t firstName = surname == 0 ? 1 : 0;
    std::u16string result = words[surname] + u", " + words[firstName];
    for (size_t i = 0; i < words.size(); ++i)
        if (i != surname && i != firstName)
            result += u" " + words[i];
    return result;
}

// Throws EFileError when the temporary folder, container.xml or the zip cannot be made. The target
// itself is not touched before ZipFolder runs.
TEbookPassResult WriteEpubPackage(TDoc& doc, const TSaveDocAsEbook_Options& options, const std::string& target,
                                  const std::string& tocBookmark, const std::string& startBookmark, int32_t limit) {
    TEbookPassResult result;
    TEbookPass pass(doc, options);
    pass.TocBookmark = tocBookmark;
    pass.StartBookmark = startBookmark;
    pass.Limit = limit;
    const std::string folder = MakeTempSubfolder();
    if (folder.empty())
        throw EFileError("Error writing file \"" + target + "\".", target, true);
    pass.Folder = folder + "/";
    CreateFolderTree(pass.Folder + "Ops");

    doc.RepaginateAll();
    const int32_t language = PredominantLanguage(doc);
    pass.Language = LanguageCode(language);
    pass.LanguageNumber = PrimaryLanguage(language);
    doc.RebuildMarksIndex();

    DivideMainText(pass);
    // The cover is looked up between the two halves of the division, so that FinishDivision has
    // it. If several candidates are preselected, the last one wins.
    for (const TAvailableCover& cover : CollectAvailableCovers(doc))
        if (cover.Preselected) {
            pass.CoverObject = cover.Object;
            pass.CoverPar = cover.Paragraph;
        }
    result.SoftBoundaries = FinishDivision(pass);

    TParFormat merged{};
    doc.MergeRangeParFormat(doc.WholeRange(), merged, TDoc::TMergeStart::Fresh);
    // 240 is one full line in 240ths, so this is true when the merged format of the whole document
    // shows single spacing.
    pass.SingleSpaced = merged[kParLineSpacingMultiple] == 1 && merged[kParLineSpacing] == 240;

    QualifyNumberedLists(pass);
    AddListFormats(pass);
    CollectEbookFormats(pass);
    if (Options().LoadSave.EbookFntSave == 2)
        EmbedEbookFonts(pass);
    WriteEbookStyleSheets(pass);

    const std::u16string& id = options[TSaveDocAsEbook_Options::kIdentifier];
    // Settled once, before either tree is built, because the package and the navigation map must
    // carry the same identifier.
    pass.BookId = id.empty() ? Utf8ToWide("QWP-" + NewGuidText()) : id;
    pass.Package = std::make_unique<TXML>(pass.Xml, "package");
    WritePackageDocument(pass, result);

    CreateFolderTree(pass.Folder + "META-INF");
    if (!SaveStringToFile(pass.Folder + "META-INF/container.xml", kContainer))
        throw EFileError("Error writing file \"" + target + "\".", target, true);

    // Switched on after the content files are written, since added white space can change how a
    // page's text shows.
    pass.Xml.XMLWriteLineBreaks = true;
    TXML ncx(pass.Xml, "ncx");
    WriteNavigationMap(pass, ncx);
    SaveTree(ncx, pass.Folder + "Ops/toc.ncx", std::string(kXmlHeader) + "\r\n" + kNcxDoctype);
    SaveTree(*pass.Package, pass.Folder + "Ops/content.opf", kXmlHeader);
    pass.Xml.XMLWriteLineBreaks = false;

    TZipSwitches switches;
    switches.ZipMimeType = kEpubMimeType;
    switches.ZipShowProgress = false;
    std::string error;
    const bool zipped = ZipFolder(folder, target, switches, &error);
    // The folder is deleted before the outcome is tested, so a failed zip leaves no book folder
    // behind either.
    DeleteFolderTree(folder);
    if (!zipped)
        throw EFileError(error.empty() ? "Error writing file \"" + target + "\"." : error, target, true);
    return result;
}
