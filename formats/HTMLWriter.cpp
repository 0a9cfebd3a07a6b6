/*
 * Writes a document as one HTML page with its picture files beside it. NameWebPagePictures is to
 * run first and fills the shared name table; WriteHtml then repaginates, takes the most frequent
 * paragraph and character formats as the page's style rule, and walks the paragraphs, writing just
 * what differs from that rule. The walk keeps the current format, the open run and the links in
 * THtmlWriter, collects note references on its way and writes the notes after the text. Bytes
 * gather in a buffer handed to the save driver in portions; an exception ends as a failed save.
 */
#include "formats/HTMLWriter.h"

#include "document/DocObjects.h"
#include "document/Document.h"
#include "document/Fields.h"
#include "document/Layout.h"
#include "document/Line.h"
#include "document/ParStream.h"
#include "files/OutputWriter.h"
#include "formats/HTML.h"
#include "foundation/base/Arithmetic.h"
#include "foundation/base/Errors.h"
#include "foundation/drawing/Colors.h"
#include "foundation/drawing/Drawing.h"
#include "foundation/drawing/FontManager.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/system/Files.h"
#include "foundation/system/UserActivity.h"
#include "foundation/system/WebLinks.h"
#include "foundation/text/CodePages.h"
#include "foundation/text/TextUtils.h"
#include "platform/FontEngine.h"
#include "platform/Screen.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unordered_map>

namespace fs = std::filesystem;

// One table for the program: NameWebPagePictures refills it, and the writer finds a picture's file
// through it. Naming a second page before the first is written would drop the first page's names.
THtmlPictureNames& HtmlPictureNames() {
    static THtmlPictureNames names;
    return names;
}

namespace {

// Set through SetHtmlFragmentMode. It adds the fragment markers around the body, makes picture
// addresses carry the folder and puts a tick count into picture names.
bool g_fragmentMode = false;

constexpr const char* kAlignmentNames[] = {"left", "center", "right", "justify"};
// Indexed by note kind, 0 for footnotes and 1 for endnotes, and joined with "note" or "noteref"
// into anchor names such as _footnote1 and _footnoteref1. Both ends of a jump are built from these
// words.
constexpr const char* kNoteKindWords[] = {"foot", "end"};
constexpr const char* kProgramVersion = "1.6.6.4";
constexpr int32_t kNoBackground = INT32_MIN;

bool Defined(int32_t value) { return value != kUndefinedAttr; }

int32_t PageBackground() { return Options().SaveAsWeb.BkClr; }
bool HasPageBackground() { return PageBackground() != kNoBackground; }

// Inches from twips, in hundredths.
std::string Inches(int32_t twips) { return HtmlNumber(MulDiv(twips, 100, 1440) / 100.0) + "in"; }
// Points from twips, in tenths of a point.
std::string Points(int32_t twips) { return HtmlNumber(MulDiv(twips, 100, 200) * 10 / 100.0) + "pt"; }
std::string HalfPoints(int32_t halfPoints) { return HtmlNumber(halfPoints * 0.5) + "pt"; }

// An undefined font counts as an ordinary one, so its text is written as characters and not as
// pictures.
bool IsSymbolFont(int32_t entry) { return Defined(entry) && FontEntryCharset(entry) == kSymbolCharset; }

uint32_t CodePageOfFont(int32_t entry) { return CharsetToCodePage(FontEntryCharset(entry)); }

// Characters a face name may bring into a style attribute or the page's
// style element: anything that could end the declaration, the attribute or
// the element is left out.
std::string SafeFaceName(const std::string& name) {
    std::string out;
    for (const char c : name) {
        const auto u = static_cast<unsigned char>(c);
        // Bytes from 0x80 up are parts of UTF-8 characters and pass, so a name outside ASCII
        // survives. The cast to unsigned matters: std::isalnum has no defined result for a
        // negative char.
        if (u >= 0x80 || std::isalnum(u) || c == ' ' || c == '-' || c == '_' || c == '.')
            out += c;
    }
    return out;
}

std::string FaceNameOf(int32_t entry) {
    if (!FontManagerExists() || entry < 0 || entry >= static_cast<int32_t>(FontManager().Registry().size()))
        return {};
    // Face names are kept in the Western code page.
    return SafeFaceName(WideToUtf8(AnsiToWide(FontManager().Entry(entry).FaceName, 1252)));
}

// 8-bit text of the document (targets, names, marks) as UTF-8.
std::string SystemToUtf8(const std::string& text) { return WideToUtf8(AnsiToWide(text, 1252)); }

std::string AttrText(const std::string& systemText) {
    std::string out;
    AppendHtmlAttrText(AnsiToWide(systemText, 1252), out);
    return out;
}

// --- Frequency lists -----------------------------------------------------------

template <typename Format>
struct TFrequencyList {
    struct TEntry {
        Format F;
        int64_t Weight = 0;
        int64_t Reached = 0; // when the weight was last raised
    };
    struct THash {
        size_t operator()(const decltype(Format::Slot)& slots) const {
            size_t h = 0;
            for (const int32_t v : slots)
                h = h * 1000003u ^ static_cast<uint32_t>(v);
            return h;
        }
    };
    std::vector<TEntry> Entries;
    std::unordered_map<decltype(Format::Slot), size_t, THash> Index;
    int64_t Clock = 0;

    void Add(const Format& f, int64_t weight) {
        auto [it, added] = Index.try_emplace(f.Slot, Entries.size());
        if (added)
            Entries.push_back({f, 0, 0});
        // Taken after the push_back, which may move the entries. The clock ticks on every call,
        // even for weight 0: with A +5, B +3 and B +2 both stand at 5, A since tick 1 and B since
        // tick 3, so A wins.
        TEntry& e = Entries[it->second];
        e.Weight += weight;
        e.Reached = ++Clock;
    }
    // The greatest weight; of equal weights the one that reached it first.
    const Format* MostFrequent() const {
        const TEntry* best = nullptr;
        for (const TEntry& e : Entries)
            if (!best || e.Weight > best->Weight || (e.Weight == best->Weight && e.Reached < best->Reached))
                best = &e;
        return best ? &best->F : nullptr;
    }
};

// --- The run of one page -------------------------------------------------------

struct THtmlWriter {
    THtmlWriter(TDocWriteContext& context) : C(context), Doc(*context.Doc) {}

    TDocWriteContext& C;
    TDoc& Doc;
    std::string Folder; // the page's folder, ending in "/"
    std::string Out;    // the bytes not yet handed to the save driver

    // The most frequent formats of the saved range. Runs and paragraphs are compared with these
    // two, and Rule tells the browser the same values, so the three have to be computed together.
    TParFormat DefaultPar{};
    TCharFormat DefaultChar{};
    std::string Rule;

    std::vector<TSymbolGlyph> Glyphs;
    int32_t GlyphCounter = 0;
    int32_t LastPar = -1;
    const TField* SymbolField = nullptr;

    // The paragraph walk.
    TCharFormat RunFormat{};
    // The format the open run's tags were made for.
    TCharFormat OpenFormat{};
    THtmlTags Tags;
    // Where the open run's tags end in the buffer, and after which flush.
    size_t OpenedAt = 0;
    int64_t OpenedFlushes = 0;
    int64_t Flushes = 0;
    // True from OpenRun to CloseRun. Text met while it is false opens a run itself, so closing one
    // early costs nothing.
    bool RunOpen = false;
    bool InLink = false;
    bool InToc = false;
    bool WritingNotes = false;
    // Turns the 8-bit text of the stream into UTF-16. It follows the font, except that a symbol
    // font leaves the last value in place.
    uint32_t CodePage = 1252;
    std::vector<TObjectHandle> Notes[2];
    // While the notes are written: the note (its reference) and its first paragraph.
    TObjectHandle CurrentNote = kNoObject;
    int32_t CurrentNoteKind = 0;
    int32_t CurrentNoteFirstPar = -1;
    // The note mark whose number a note-mark character shows.
    const TField* NumberField = nullptr;
    // Only links that wrote an opening tag are entered, so the end mark of a skipped inner link
    // finds nothing here and writes no closing tag.
    std::vector<TObjectHandle> OpenLinks;
    std::vector<TObjectHandle> OpenNoteAnchors;

    void Put(std::string_view bytes) {
        Out.append(bytes);
        // From 64 KiB on the buffer is emptied, so a position in Out stays meaningful just as long
        // as Flushes has not changed.
        if (Out.size() >= 1 << 16)
            Flush();
    }
    void Flush() {
        if (!Out.empty())
            WriteOutBytes(Out.data(), static_cast<int32_t>(Out.size()), C);
        Out.clear();
        ++Flushes;
    }
    void PutText(std::u16string_view text) { AppendHtmlText(text, Out); }

    void ComputeDefaults();
    void WriteHead();
    void WriteBodyStart();
    void WriteBody();
    void WriteParagraph(int32_t index);
    void WriteParagraphStart(int32_t index);
    void OpenRun();
    void CloseRun();
    void WriteMark(bool start, TObjectHandle handle, int32_t parIndex);
    void StartLink(const TField& field);
    void WriteTab(const TPar& par, int32_t charIndex, uint32_t leader, const TPar* label);
    void WriteGlyph(uint32_t key);
    void WritePicture(TDocObject& object, const TPar* labelOwner);
    std::string LinkTarget(const std::string& target) const;
    int32_t NoteNumber(int kind, TObjectHandle note) const;
};

// --- Page defaults ----------------------------------------------------------------

void THtmlWriter::ComputeDefaults() {
    TFrequencyList<TParFormat> pars;
    TFrequencyList<TCharFormat> chars;
    const TFragment& range = C.SaveOptions.Range;
    const int32_t last = std::min(range.End.Par, Doc.ParCount() - 1);
    for (int32_t p = std::max(0, range.Start.Par); p <= last; ++p) {
        TPar& par = Doc.Par(p);
        pars.Add(par.Format, 1);
        TCharFormat f = DefaultCharFormat();
        int64_t pending = 0;
        TStreamWalker walker(par.Stream);
        TStreamElement e;
        while (walker.Next(e)) {
            if (!e.IsItem) {
                pending += e.Length;
            } else if (IsCharacterKind(e.Kind)) {
                ++pending;
            } else if (IsAttributeKind(e.Kind)) {
                const auto value = static_cast<int32_t>(e.Value);
                // An attribute that changes nothing, or another entry of the same face, does not
                // split the count: the text before and after is one weight for one format.
                if (f[e.Kind] == value || (e.Kind == kCharFont && SameFontFace(value, f[kCharFont])))
                    continue;
                // Characters counted so far belong to the format before this item, so they are
                // booked before the slot changes. In "abc", bold on, "de" the plain format gets 3
                // and the bold one the rest.
                if (pending > 0)
                    chars.Add(f, pending);
                pending = 0;
                f[e.Kind] = value;
            }
        }
        chars.Add(f, pending);
    }

    if (const TParFormat* most = pars.MostFrequent())
        DefaultPar = *most;
    else
        DefaultPar = DefaultParFormat();
    // Automatic space has no length to write; the effective spacing of a paragraph is written in
    // WriteParagraphStart where it differs from this 0.
    for (const int slot : {kParSpaceBefore, kParSpaceAfter})
        if (DefaultPar[slot] == kAutoParSpace)
            DefaultPar[slot] = 0;
    TParFormat parRule = DefaultPar;
    ClearEqualParAttrs(parRule, DefaultParFormat());
    // Both spacings stay in the rule even when they equal the default, because browsers give a
    // paragraph margins of its own.
    for (const int slot : {kParSpaceBefore, kParSpaceAfter})
        parRule[slot] = DefaultPar[slot];
    // Line spacing is read together with its multiple flag, so a cleared flag comes back when the
    // value stays.
    if (Defined(parRule[kParLineSpacing]) && !Defined(parRule[kParLineSpacingMultiple]))
        parRule[kParLineSpacingMultiple] = DefaultPar[kParLineSpacingMultiple];
    Rule = ParFormatToCss(parRule, false);

    DefaultChar = chars.MostFrequent() ? *chars.MostFrequent() : DefaultCharFormat();
    // An inner element cannot take away a line its parent draws, so underline and strikeout are
    // kept out of the page rule and written per run; a highlight is treated the same way.
    if (DefaultChar[kCharStrikeout] > 0 || DefaultChar[kCharDoubleStrikeout] > 0 || DefaultChar[kCharUnderline] > 0 ||
        DefaultChar[kCharHighlight] != kColorAuto) {
        DefaultChar[kCharStrikeout] = 0;
        DefaultChar[kCharDoubleStrikeout] = 0;
        DefaultChar[kCharUnderline] = 0;
        DefaultChar[kCharHighlight] = kColorAuto;
    }
    TCharFormat charRule = DefaultChar;
    ClearEqualCharAttrs(charRule, DefaultCharFormat());
    // Font and size are written even when they equal the default, since a browser's own defaults
    // need not match the document's.
    charRule[kCharFont] = DefaultChar[kCharFont];
    charRule[kCharSize] = DefaultChar[kCharSize];
    // With colour adjustment on, the automatic colour depends on the page background, so it is
    // written too.
    if (!Defined(charRule[kCharColor]) && Options().SmrtClrs && HasPageBackground())
        charRule[kCharColor] = DefaultChar[kCharColor];
    // The paragraph part ends in a semicolon, so the character part can follow directly.
    Rule += CharFormatToCss(charRule, TCssMode::Rule, DefaultChar[kCharSize]).Open;
}

// --- Head and body frame ------------------------------------------------------------

void THtmlWriter::WriteHead() {
    Put("<head>\r\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\r\n"
        "<meta name=Generator content=\"Quillane Word Processor ");
    Put(kProgramVersion);
    Put("\">\r\n");
    const TSaveAsWeb_Info& info = Doc.WebPageInfo;
    if (!info.Title.empty()) {
        Put("<title>");
        PutText(info.Title);
        Put("</title>\r\n");
    }
    if (!info.Author.empty()) {
        Put("<meta name=\"Author\" content=\"");
        AppendHtmlAttrText(info.Author, Out);
        Put("\">\r\n");
    }
    if (!info.Keywords.empty()) {
        Put("<meta name=\"keywords\" content=\"");
        AppendHtmlAttrText(info.Keywords, Out);
        Put("\">\r\n");
    }
    if (!Rule.empty()) {
        // Paragraphs leave out what this rule says; without it the commonest format would be lost
        // from the page.
        Put("<style>p{");
        Put(Rule);
        Put("}</style>\r\n");
    }
    Put("</head>\r\n\r\n");
}

void THtmlWriter::WriteBodyStart() {
    Put("<body");
    if (HasPageBackground()) {
        Put(" bgcolor=");
        Put(ColorToHtml(static_cast<uint32_t>(PageBackground())));
    }
    const std::string& image = Options().SaveAsWeb.BkImg;
    THtmlPictureNames& names = HtmlPictureNames();
    if (!image.empty() && names.HasBackground && !names.Names.empty() && fs::is_regular_file(image)) {
        // The background is the first name NameWebPagePictures gives out, hence index 0. The copy
        // overwrites, unlike WritePicture, which reuses a file that is already there.
        const std::string target = Folder + names.Names[0];
        CreateFolderTree(Folder + names.SubFolder);
        std::error_code error;
        fs::copy_file(image, target, fs::copy_options::overwrite_existing, error);
        if (error)
            throw EFileError("Cannot create file \"" + target + "\".", target, true);
        Put(" background=\"");
        Put(HtmlUrlPath(names.Names[0]));
        Put("\"");
    }
    Put(">\r\n");
}

// --- Runs ------------------------------------------------------------------------------

void THtmlWriter::OpenRun() {
    TCharFormat f = RunFormat;
    // Slots equal to the page default become undefined and so produce no tags; a run wholly in the
    // default format is written without a span.
    ClearEqualCharAttrs(f, DefaultChar);
    // Inside a link the anchor already shows the link colour and underline, so a run that has just
    // those does not repeat them.
    if (InLink) {
        if (f[kCharColor] == Options().HLinkColor)
            f[kCharColor] = kUndefinedAttr;
        if (f[kCharUnderline] == Options().HLinkULine)
            f[kCharUnderline] = kUndefinedAttr;
    }
    Tags = CharFormatToCss(f, TCssMode::Run, DefaultChar[kCharSize]);
    Put(Tags.Open);
    // Measured after Put, which may have flushed. The position is then 0, shorter than the open
    // tags, so CloseRun does not try to cut tags that have left the buffer.
    OpenedAt = Out.size();
    OpenedFlushes = Flushes;
    OpenFormat = RunFormat;
    RunOpen = true;
}

void THtmlWriter::CloseRun() {
    // A run closed before anything was written into it (a mark right at
    // the start of a paragraph) leaves no empty element: its open tags go.
    const bool empty = RunOpen && Flushes == OpenedFlushes && Out.size() == OpenedAt && OpenedAt >= Tags.Open.size();
    if (empty)
        Out.resize(OpenedAt - Tags.Open.size());
    else if (!Tags.Close.empty())
        Put(Tags.Close);
    // Cleared tags make a second call write nothing, so callers may close without asking whether a
    // run is open.
    Tags = {};
    RunOpen = false;
}

// --- Paragraphs --------------------------------------------------------------------------

void THtmlWriter::WriteParagraphStart(int32_t index) {
    const TPar& par = Doc.Par(index);
    TParFormat f = par.Format;
    // The comparison with the page default uses the effective spacings, not the format's, so a
    // paragraph can differ from the rule in spacing although its format does not.
    f[kParSpaceAfter] = par.EffectiveSpaceAfter;
    f[kParSpaceBefore] = par.EffectiveSpaceBefore;
    if (par.Format[kParSpaceBefore] == kAutoParSpace && index == Doc.StoryFirstParagraph(Doc.StoryOfParagraph(index)))
        f[kParSpaceBefore] = 0;
    ClearEqualParAttrs(f, DefaultPar);
    if (Defined(f[kParLineSpacing]) && !Defined(f[kParLineSpacingMultiple]))
        f[kParLineSpacingMultiple] = par.Format[kParLineSpacingMultiple];
    const std::string style = ParFormatToCss(f, true);
    Put(style.empty() ? "<p" : "<p " + style);
    // The first paragraph of a note carries the id its reference links to, _footnote2 for the
    // second footnote.
    if (WritingNotes && index == CurrentNoteFirstPar) {
        Put(" id=\"_");
        Put(kNoteKindWords[CurrentNoteKind]);
        Put("note" + std::to_string(NoteNumber(CurrentNoteKind, CurrentNote)) + "\"");
    }
    Put(">");
}

// Numbers run from 1 in the order the references were written; 0 says the note is not in the list.
// These are positions for the anchor names, not the number the reader sees, which comes from
// NumberText.
int32_t THtmlWriter::NoteNumber(int kind, TObjectHandle note) const {
    const auto& list = Notes[kind];
    const auto it = std::find(list.begin(), list.end(), note);
    return it == list.end() ? 0 : static_cast<int32_t>(it - list.begin()) + 1;
}

void THtmlWriter::WriteGlyph(uint32_t key) {
    const TCharFormat format = SymbolGlyphFormat(RunFormat);
    std::string name;
    if (const TSymbolGlyph* known = FindSymbolGlyph(Glyphs, format, key)) {
        name = known->FileName;
    } else {
        ++GlyphCounter;
        // The counter added to the tick count keeps names apart when several glyphs are drawn
        // within one tick.
        name = HtmlPictureNames().SubFolder + "symbol" + std::to_string(TickCount() + GlyphCounter) + ".png";
        const std::vector<uint8_t> png = DrawSymbolGlyphPng(format, key);
        CreateFolderTree(Folder + HtmlPictureNames().SubFolder);
        std::ofstream file(Folder + name, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        // The stream reports a failed open and a failed write alike here; the glyph is listed only
        // after this test, so a failed file is not reused.
        if (!file)
            throw EFileError("Cannot create file \"" + Folder + name + "\".", Folder + name, true);
        Glyphs.push_back({format, key, name});
    }
    Put("<img border=0 src=\"");
    Put(HtmlUrlPath(g_fragmentMode ? "file://" + Folder + name : name));
    Put("\">");
}

void THtmlWriter::WritePicture(TDocObject& object, const TPar* labelOwner) {
    THtmlPictureNames& names = HtmlPictureNames();
    const auto at = names.Index.find(&object);
    if (at == names.Index.end() || !object.Picture)
        return; // a picture the page was not prepared for has no file
    const std::string& name = names.Names[static_cast<size_t>(at->second)];
    CreateFolderTree(Folder + names.SubFolder);
    const std::string target = Folder + name;
    // NameWebPagePictures gave out names no file had, so a file found here normally comes from an
    // earlier place of the same picture, and a picture shown twice is stored once.
    if (!fs::exists(target)) {
        TDocObjectImage& image = *object.Picture;
        std::error_code error;
        // PNG and JPEG data files are copied unchanged; other kinds are rendered to PNG, which is
        // why such pictures are named with that extension.
        if (image.Kind == kImagePng || image.Kind == kImageJpeg) {
            if (image.DataFileName().empty() || !fs::copy_file(image.DataFileName(), target, error) || error)
                throw EFileError("Cannot create file \"" + target + "\".", target, true);
        } else {
            const bool wasReleased = image.Released();
            image.BuildPngData();
            const std::vector<uint8_t>& png = image.PngRendering();
            if (png.empty())
                throw EFileError("Cannot open file \"" + image.DataFileName() + "\".", image.DataFileName(), false);
            std::ofstream file(target, std::ios::binary | std::ios::trunc);
            file.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
            if (!file)
                throw EFileError("Cannot create file \"" + target + "\".", target, true);
            // A picture that had been released is released again when the memory limit is passed,
            // so saving many pictures does not leave them loaded.
            if (wasReleased && PictureMemory().OverLimit())
                image.SetReleased(true);
        }
    }
    int32_t horizontal = 100, vertical = 100;
    object.GetScale(horizontal, vertical);
    // A picture bullet takes its scale from the paragraph it marks.
    if (labelOwner && LayoutServices().MarkerPictureScale)
        LayoutServices().MarkerPictureScale(*labelOwner, horizontal, vertical);
    // Twips become pixels at 96 per inch: a width of 2880 at 50 percent is 1440 twips, so 96
    // pixels. The 64-bit product cannot overflow for 32-bit factors.
    const int64_t width = int64_t{object.Width} * horizontal / 100 * 96 / 1440;
    const int64_t height = int64_t{object.Height} * vertical / 100 * 96 / 1440;
    Put("<img border=0 src=\"");
    Put(HtmlUrlPath(g_fragmentMode ? "file://" + target : name));
    Put("\" width=" + std::to_string(width) + " height=" + std::to_string(height) + ">");
}

void THtmlWriter::WriteTab(const TPar& par, int32_t charIndex, uint32_t leader, const TPar* label) {
    // A tab in a list marker is looked up in the marker's own lines, for which charIndex has to
    // count from the marker's start.
    const TPar& owner = label ? *label : par;
    int32_t width = 0;
    for (const auto& line : owner.Lines) {
        if (charIndex < line->FirstChar || charIndex >= line->FirstChar + line->CharCount)
            continue;
        // A tab's width is the distance to the next character's position; without a next position
        // it stays 0 and nothing is written.
        const size_t k = static_cast<size_t>(charIndex - line->FirstChar);
        if (k + 1 < line->Positions.size())
            width = (line->Positions[k + 1] - line->Positions[k]) / 8;
        break;
    }
    // The layout's unzoomed pixels, scaled as the page shows them.
    width = width * Doc.Zoom / 100;
    const char filler = leader == 1 ? '.' : leader == 2 ? '-' : leader == 3 ? '_' : ' ';
    platform::TFontRequest request;
    request.FaceName = FaceNameOf(RunFormat[kCharFont]);
    const int32_t size = Defined(RunFormat[kCharSize]) ? RunFormat[kCharSize] : 24;
    // The size is in half-points, hence 144 for 2 times 72: size 24 at 96 pixels per inch gives 16
    // pixels.
    request.Height = -std::max(1, MulDiv(size, platform::ScreenPixelsPerInch(), 144));
    request.Weight = RunFormat[kCharBold] == 1 ? 700 : 400;
    request.Italic = RunFormat[kCharItalic] == 1;
    const int32_t charWidth = platform::MakeFont(request)->CharWidth(static_cast<char32_t>(filler));
    // A gap narrower than one character writes nothing, and the first test keeps the division
    // below from a zero divisor.
    if (charWidth <= 0 || width < charWidth)
        return;
    const std::string one = leader == 0 ? "&nbsp;" : std::string(1, filler);
    // Rounded down: a gap of 100 pixels with a filler 8 pixels wide takes 12 characters. Without a
    // leader these are no-break spaces, as browsers fold ordinary ones into one.
    for (int32_t n = width / charWidth; n > 0; --n)
        Put(one);
}

std::string THtmlWriter::LinkTarget(const std::string& target) const {
    if (target.empty() || target[0] == '#')
        return target;
    if (IsInternetAddress(target) || HasUrlScheme(target))
        return AddHttpIfNoScheme(target);
    // A file: as written in the document it is relative to the document's
    // own folder; the page may lie elsewhere.
    std::string path = target;
    std::replace(path.begin(), path.end(), '\\', '/');
    std::string fragment;
    // The part from # on is set aside, as the path steps below would take it for a piece of the
    // file name.
    if (const size_t hash = path.find('#'); hash != std::string::npos) {
        fragment = path.substr(hash);
        path.resize(hash);
    }
    const std::string& own = C.SaveOptions.DocumentName.empty() ? Doc.FileName : C.SaveOptions.DocumentName;
    fs::path base = fs::path(own).parent_path();
    if (base.empty())
        base = fs::path(GetCurrentFolder());
    const fs::path full = fs::path(path).is_absolute() ? fs::path(path) : (base / path).lexically_normal();
    // With the document in /a/docs, the page in /a/web and the target pics/p.html, this gives
    // ../docs/pics/p.html. It is empty when no relative path exists, for example with an empty
    // Folder against an absolute path, and the full path is used.
    const fs::path relative = full.lexically_relative(fs::path(Folder).lexically_normal());
    return (relative.empty() ? full.string() : relative.generic_string()) + fragment;
}

void THtmlWriter::StartLink(const TField& field) {
    CloseRun();
    InLink = true;
    // The format is changed for the anchor's sake alone and put back before the run opens.
    const TCharFormat kept = RunFormat;
    // Entries of a table of contents are compared as if they had the link colour and underline, so
    // the anchor itself gets no style for these two, and the runs inside keep their own look.
    if (InToc) {
        RunFormat[kCharColor] = Options().HLinkColor;
        RunFormat[kCharUnderline] = Options().HLinkULine;
    }
    std::string target, tip;
    if (field.Type == kFieldTypeHyperlink) {
        std::string address, location;
        ParseHyperlinkField(field.Instruction, address, location, tip);
        // Just the first four letters are looked at, in upper or lower case, so that LinkTarget
        // below receives such an address with its scheme.
        std::string lower = address.substr(0, 4);
        std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
        if (lower == "www.")
            address = "http://" + address;
        target = address;
        if (!location.empty())
            target += "#" + location;
    } else if (field.Type == kFieldTypePageRef) {
        bool hyperlink = false, relative = false;
        std::string bookmark;
        ParsePageRefField(field.Instruction, hyperlink, relative, bookmark);
        target = "#" + bookmark;
    } else {
        TMarkServices marks;
        marks.MarkRange = [this](TObjectHandle mark, TFragment& range) { return Doc.MarkRange(mark, range); };
        // A note reference field leads to the note's text; the anchor, however, is numbered by the
        // reference mark, so the step from the text to its Reference is needed before NoteNumber.
        const TObjectHandle note = field.FindReferencedNote(Doc.Fields, marks);
        if (const TField* text = note != kNoObject ? Doc.Fields.Get(note) : nullptr) {
            const int kind = text->Endnote ? 1 : 0;
            const TObjectHandle reference = text->Reference;
            if (const int32_t n = NoteNumber(kind, reference))
                target = std::string("#_") + kNoteKindWords[kind] + "note" + std::to_string(n);
        }
    }
    Put("<a href=\"");
    Put(HtmlUrlPath(SystemToUtf8(LinkTarget(target))));
    Put("\"");
    if (!tip.empty()) {
        Put(" title=\"");
        Put(AttrText(tip));
        Put("\"");
    }
    const bool colorDiffers = RunFormat[kCharColor] != Options().HLinkColor;
    const bool underlineDiffers = RunFormat[kCharUnderline] != Options().HLinkULine;
    const bool strike = RunFormat[kCharStrikeout] > 0 || RunFormat[kCharDoubleStrikeout] > 0;
    if (colorDiffers || underlineDiffers || strike) {
        Put(" style=\"");
        if (colorDiffers)
            Put("color:" + ColorToHtml(AdjustHtmlColor(static_cast<uint32_t>(RunFormat[kCharColor]))) + ";");
        // The property replaces the whole decoration, so a struck link must name the underline
        // again, and a link without one needs an explicit none.
        if (underlineDiffers || strike) {
            const bool underline = RunFormat[kCharUnderline] > 0;
            Put("text-decoration:");
            Put(underline && strike ? "underline line-through" : strike ? "line-through" : underline ? "underline" : "none");
        }
        Put("\"");
    }
    Put(">");
    RunFormat = kept;
    OpenRun();
}

void THtmlWriter::WriteMark(bool start, TObjectHandle handle, int32_t parIndex) {
    const TField* field = Doc.Fields.Get(handle);
    if (!field)
        return;
    // Looks up the format at a position in the text, held to the last character so that a mark at
    // the paragraph's end has one too. The plain-format flag is set just for the call and has to
    // be popped again.
    auto formatAfter = [&](int32_t par, int32_t offset) {
        TCharFormat f;
        Doc.PushFlags(kFlagPlainFormats);
        Doc.CharFormatInParagraph(par, std::min(offset, Doc.Par(par).CharCount() - 1), f);
        Doc.PopFlags();
        return f;
    };
    if (field->Kind == kFieldBookmark) {
        if (start) {
            // The anchor is closed at once, so a bookmark across paragraphs or runs cannot break
            // their nesting; its end mark writes nothing.
            Put("<a name=\"");
            Put(AttrText(field->Instruction));
            Put("\"></a>");
        }
        return;
    }
    if (field->Kind == kFieldNoteReference) {
        const TField* text = Doc.Fields.Get(field->Note);
        const int kind = text && text->Endnote ? 1 : 0;
        if (start) {
            if (WritingNotes)
                return; // a note inside a note is not listed again
            // The reference is entered before its number is taken, so the first one counts 1, and
            // the notes are later written in this order.
            Notes[kind].push_back(handle);
            OpenNoteAnchors.push_back(handle);
            const int32_t n = static_cast<int32_t>(Notes[kind].size());
            CloseRun();
            TFragment range;
            const TCharFormat f = Doc.MarkRange(handle, range) ? formatAfter(range.Start.Par, range.Start.Offset + 1)
                                                               : RunFormat;
            RunFormat = f;
            // The anchors go inside the run of the number's own format, so
            // that the bracket and the number are one link in that format.
            OpenRun();
            Put(std::string("<a name=\"_") + kNoteKindWords[kind] + "noteref" + std::to_string(n) + "\"><a href=\"#_" +
                kNoteKindWords[kind] + "note" + std::to_string(n) + "\">");
            if (!IsSymbolFont(f[kCharFont]))
                Put("[");
            // From here to the end mark a note-mark character writes this field's NumberText.
            NumberField = field;
        } else {
            // An end whose start was not written, as with a range that begins inside the reference
            // or a note inside a note, closes nothing.
            const auto it = std::find(OpenNoteAnchors.begin(), OpenNoteAnchors.end(), handle);
            if (it == OpenNoteAnchors.end())
                return;
            OpenNoteAnchors.erase(it);
            TFragment range;
            const TCharFormat f = Doc.MarkRange(handle, range) ? formatAfter(range.End.Par, range.End.Offset) : RunFormat;
            if (!IsSymbolFont(f[kCharFont]))
                Put("]");
            Put("</a></a>");
            NumberField = nullptr;
        }
        return;
    }
    if (field->Kind == kFieldNoteMark) {
        if (!WritingNotes || CurrentNote == kNoObject)
            return;
        if (start) {
            CloseRun();
            RunFormat = formatAfter(parIndex, 1);
            OpenRun();
            Put(std::string("<a href=\"#_") + kNoteKindWords[CurrentNoteKind] + "noteref" +
                std::to_string(NoteNumber(CurrentNoteKind, CurrentNote)) + "\">");
            if (!IsSymbolFont(RunFormat[kCharFont]))
                Put("[");
            NumberField = Doc.Fields.Get(CurrentNote);
        } else {
            if (!IsSymbolFont(RunFormat[kCharFont]))
                Put("]");
            Put("</a>");
            NumberField = nullptr;
        }
        return;
    }
    if (field->Kind != kFieldOrdinary)
        return;
    const bool link = field->Type == kFieldTypeHyperlink ||
                      ((field->Type == kFieldTypePageRef || field->Type == kFieldTypeNoteRef) && field->IsHyperlinked());
    if (field->Type == kFieldTypeTOC) {
        InToc = start;
    } else if (field->Type == kFieldTypeSymbol) {
        SymbolField = start ? field : nullptr;
    } else if (link) {
        if (start) {
            if (InLink)
                return; // links do not nest
            OpenLinks.push_back(handle);
            StartLink(*field);
        } else {
            const auto it = std::find(OpenLinks.begin(), OpenLinks.end(), handle);
            if (it == OpenLinks.end())
                return;
            OpenLinks.erase(it);
            // The run closes before the anchor and a new one opens after InLink is cleared, which
            // keeps the tags nested and lets the following text state its colour and underline
            // again.
            CloseRun();
            Put("</a>");
            InLink = false;
            OpenRun();
        }
    }
}

// Data points into the stream the element came from, as marker and paragraph have separate
// streams. It holds just while that stream is not changed.
struct TPiece {
    TStreamElement E;
    const uint8_t* Data = nullptr;
};

void CollectPieces(const TPar& par, std::vector<TPiece>& pieces) {
    TStreamWalker walker(par.Stream);
    TStreamElement e;
    while (walker.Next(e))
        pieces.push_back({e, par.Stream.Data()});
}

void THtmlWriter::WriteParagraph(int32_t index) {
    TPar& par = Doc.Par(index);
    par.Normalize();
    TPar* label = par.ListMarker.get();
    int32_t labelLength = 0;
    if (label) {
        // The marker's own paragraph end is not counted; a marker holding nothing else is treated
        // as no marker.
        labelLength = label->CharCount();
        if (labelLength > 0) {
            const uint8_t lastCode = label->PlainText().Data()[labelLength - 1];
            if (lastCode == kCodeParEnd || lastCode == kCodeSectionBreak)
                --labelLength;
        }
        if (labelLength == 0)
            label = nullptr;
    }
    // A paragraph with just its end mark gets a no-break space, as browsers give an empty p
    // element no height; the underline is removed or the space would show a line.
    if (!label && par.CharCount() <= 1) {
        WriteParagraphStart(index);
        TCharFormat f;
        Doc.CharFormatInParagraph(index, 0, f);
        ClearEqualCharAttrs(f, DefaultChar);
        f[kCharUnderline] = kUndefinedAttr;
        const THtmlTags tags = CharFormatToCss(f, TCssMode::Run, DefaultChar[kCharSize]);
        Put(tags.Open);
        Put("&nbsp;");
        Put(tags.Close);
        Put("</p>\r\n");
        LastPar = index;
        return;
    }

    // The label is written as the paragraph's first text, in its own format;
    // the paragraph's own text follows in the format at its start.
    std::vector<TPiece> pieces;
    std::string plain; // the plain text the walk looks at: label, then paragraph
    TCharFormat paragraphStart;
    size_t labelPieces = 0;
    if (label) {
        label->Normalize();
        Doc.PushFlags(kFlagPlainFormats);
        Doc.CharFormatInParagraph(index, 0, paragraphStart);
        Doc.PopFlags();
        CollectPieces(*label, pieces);
        // Up to the label's own end mark.
        int32_t chars = 0;
        size_t keep = 0;
        for (; keep < pieces.size() && chars < labelLength; ++keep) {
            const TStreamElement& e = pieces[keep].E;
            if (!e.IsItem)
                chars += e.Length;
            else if (IsCharacterKind(e.Kind))
                ++chars;
        }
        pieces.resize(keep);
        labelPieces = pieces.size();
        plain.assign(reinterpret_cast<const char*>(label->PlainText().Data()), static_cast<size_t>(labelLength));
    }
    CollectPieces(par, pieces);
    plain.append(reinterpret_cast<const char*>(par.PlainText().Data()), static_cast<size_t>(par.CharCount()));
    const int32_t lastChar = static_cast<int32_t>(plain.size()) - 1;
    // Answers false outside the text, so the callers can ask about the neighbour of the first or
    // last character.
    auto isBreakCode = [&](int32_t at) {
        if (at < 0 || at >= static_cast<int32_t>(plain.size()))
            return false;
        const auto c = static_cast<uint8_t>(plain[static_cast<size_t>(at)]);
        return c >= 2 && c <= 8;
    };

    RunFormat = DefaultCharFormat();
    size_t i = 0;
    for (; i < pieces.size() && pieces[i].E.IsItem && IsAttributeKind(pieces[i].E.Kind); ++i)
        RunFormat[pieces[i].E.Kind] = static_cast<int32_t>(pieces[i].E.Value);
    if (labelPieces == 0 && label)
        RunFormat = paragraphStart;
    WriteParagraphStart(index);
    OpenRun();
    CodePage = 1252;
    if (!IsSymbolFont(RunFormat[kCharFont]))
        CodePage = CodePageOfFont(RunFormat[kCharFont]);

    int32_t charIndex = 0;
    for (; i < pieces.size(); ++i) {
        // Reached once, at the first piece of the paragraph proper. With equal formats the
        // marker's run simply goes on into the text.
        if (label && i == labelPieces) {
            // From the label to the paragraph's text.
            if (RunFormat.Slot != paragraphStart.Slot) {
                CloseRun();
                RunFormat = paragraphStart;
                if (!IsSymbolFont(RunFormat[kCharFont]))
                    CodePage = CodePageOfFont(RunFormat[kCharFont]);
            }
        }
        const bool inLabel = label && i < labelPieces;
        const TPar& owner = inLabel ? *label : par;
        // With a marker of 2 characters, position 5 of the joined text is character 3 of the
        // paragraph, the index the paragraph's lines use.
        const int32_t ownIndex = inLabel ? charIndex : charIndex - (label ? labelLength : 0);
        const TStreamElement& e = pieces[i].E;
        if (!e.IsItem) {
            if (!RunOpen)
                OpenRun();
            std::string_view bytes(reinterpret_cast<const char*>(pieces[i].Data + e.Offset), static_cast<size_t>(e.Length));
            // Browsers drop spaces at the start of a line, so here each one becomes a no-break
            // space, not all but the last as elsewhere.
            if (charIndex == 0 || isBreakCode(charIndex - 1)) {
                while (!bytes.empty() && bytes.front() == ' ') {
                    Put("&nbsp;");
                    bytes.remove_prefix(1);
                }
            }
            const std::u16string text = AnsiToWide(bytes, CodePage);
            if (IsSymbolFont(RunFormat[kCharFont])) {
                for (const char16_t c : text)
                    WriteGlyph(0xF000u + (c & 0xFF));
            } else if (SymbolField) {
                int32_t code = 0;
                std::string font;
                ParseSymbolField(SymbolField->Instruction, code, font);
                if (!font.empty()) {
                    Put("<span style=\"font-family:" + SafeFaceName(SystemToUtf8(font)) + "\">");
                    PutText(text);
                    Put("</span>");
                } else {
                    PutText(text);
                }
            } else {
                PutText(text);
            }
            charIndex += e.Length;
            continue;
        }
        if (IsAttributeKind(e.Kind)) {
            const auto value = static_cast<int32_t>(e.Value);
            // Compared with the format the tags were made for, not with RunFormat: the look-ahead
            // of a range mark may have put the new value there already, and the run would stay
            // open with old tags.
            if (RunOpen && OpenFormat[e.Kind] != value)
                CloseRun();
            RunFormat[e.Kind] = value;
            if (e.Kind == kCharFont && !IsSymbolFont(value))
                CodePage = CodePageOfFont(value);
            continue;
        }
        if (IsRangeMarkKind(e.Kind)) {
            // The mark's look is that of the text after it.
            size_t k = i + 1;
            while (k < pieces.size() && pieces[k].E.IsItem && IsRangeMarkKind(pieces[k].E.Kind))
                ++k;
            // The open run keeps its tags: the attribute items close it
            // where they stand, so that the mark's tags nest inside it.
            for (; k < pieces.size() && pieces[k].E.IsItem && IsAttributeKind(pieces[k].E.Kind); ++k)
                RunFormat[pieces[k].E.Kind] = static_cast<int32_t>(pieces[k].E.Value);
            if (!IsSymbolFont(RunFormat[kCharFont]))
                CodePage = CodePageOfFont(RunFormat[kCharFont]);
            WriteMark(e.Kind == kItemRangeStart, e.Value, index);
            continue;
        }
        if (!IsCharacterKind(e.Kind))
            continue;
        // No run is opened for the last character, normally the paragraph's end mark, which writes
        // nothing.
        if (!RunOpen && charIndex != lastChar)
            OpenRun();
        switch (e.Kind) {
        case kItemSpecialChar:
            switch (e.Value & 0xFF) {
            case kCodeColumnBreak:
            case kCodeLineBreak:
            case kCodePageBreak:
                Put("<br>");
                // Two breaks in a row enclose an empty line; the no-break space gives it something
                // to hold.
                if (isBreakCode(charIndex + 1))
                    Put("&nbsp;");
                break;
            case kCodeTab:
                // The leader is the upper half of the item's third byte: 0x10 gives 1, dots.
                WriteTab(owner, ownIndex, pieces[i].Data[e.Offset + 2] >> 4u, inLabel ? label : nullptr);
                break;
            case kCodeNoBreakSpace: Put("&nbsp;"); break;
            case kCodeNonBreakingHyphen: Put("-"); break;
            case kCodeEmDash: Put("&mdash;"); break;
            case kCodeEnDash: Put("&ndash;"); break;
            case kCodeOptionalHyphen: Put("&shy;"); break;
            // Cells of a table would otherwise run into one word.
            case kCodeCellEnd:
            case kCodeRowEnd:
            case kCodeEnSpace:
            case kCodeEmSpace:
            case kCodeQuarterEmSpace: Put(" "); break;
            case kCodeNoteMark:
                // Between the marks of a reference or note mark the number stands inside an anchor
                // already written; without them, in a note's first paragraph, the anchor is made
                // here.
                if (NumberField) {
                    // The automatic number the anchor shows.
                    PutText(AnsiToWide(NumberField->NumberText, CodePage));
                } else if (WritingNotes && CurrentNote != kNoObject && index == CurrentNoteFirstPar) {
                    // The note's own number leads back to its anchor.
                    const TField* reference = Doc.Fields.Get(CurrentNote);
                    Put(std::string("<a href=\"#_") + kNoteKindWords[CurrentNoteKind] + "noteref" +
                        std::to_string(NoteNumber(CurrentNoteKind, CurrentNote)) + "\">");
                    const bool symbol = IsSymbolFont(RunFormat[kCharFont]);
                    if (!symbol)
                        Put("[");
                    if (reference)
                        PutText(AnsiToWide(reference->NumberText, CodePage));
                    if (!symbol)
                        Put("]");
                    Put("</a>");
                }
                break;
            default: break;
            }
            break;
        case kItemWideChar: {
            const auto c = static_cast<char16_t>(e.Value & 0xFFFF);
            if (IsSymbolFont(RunFormat[kCharFont])) {
                WriteGlyph(c);
                break;
            }
            // A character beyond U+FFFF stands as two items: its halves are
            // encoded together.
            const bool high = c >= 0xD800 && c <= 0xDBFF;
            if (high && i + 1 < pieces.size() && pieces[i + 1].E.IsItem && pieces[i + 1].E.Kind == kItemWideChar) {
                const auto low = static_cast<char16_t>(pieces[i + 1].E.Value & 0xFFFF);
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    const char16_t pair[2] = {c, low};
                    PutText(std::u16string_view(pair, 2));
                    // The second half is consumed here. The continue goes to the outer loop past
                    // the increment below, hence both counters are moved by hand.
                    ++i;
                    charIndex += 2;
                    continue;
                }
            }
            PutText(std::u16string_view(&c, 1));
            break;
        }
        case kItemPicture:
        case kItemOleObject:
            // An object that is not found writes nothing but still counts as a character below.
            if (TDocObject* object = Doc.Objects.Get(e.Value))
                WritePicture(*object, inLabel ? &par : nullptr);
            break;
        default: break;
        }
        // Counts characters whether or not they wrote anything, so charIndex keeps matching the
        // joined plain text and the line positions.
        ++charIndex;
    }
    CloseRun();
    Put("</p>\r\n");
    LastPar = index;
}

void THtmlWriter::WriteBody() {
    RunFormat = DefaultCharFormat();
    Tags = {};
    RunOpen = InLink = InToc = WritingNotes = false;
    CodePage = 1252;
    Notes[0].clear();
    Notes[1].clear();
    C.ProgressCount = 0;
    const TFragment& range = C.SaveOptions.Range;
    const int32_t last = std::min(range.End.Par, Doc.ParCount() - 1);
    for (int32_t p = std::max(0, range.Start.Par); p <= last; ++p) {
        WriteParagraph(p);
        ++C.ProgressCount;
        Flush();
        ReportSaveProgress(C);
    }
    // Links and note anchors cut by the range's end are closed.
    if (InLink) {
        CloseRun();
        Put("</a>");
        InLink = false;
    }
    OpenLinks.clear();
    OpenNoteAnchors.clear();
    NumberField = nullptr;
    // From here on a reference inside a note adds no entry, and note marks write their links back.
    WritingNotes = true;
    for (int kind = 0; kind < 2; ++kind) {
        if (Notes[kind].empty())
            continue;
        Put("<p>&nbsp;\r\n<hr align=left size=1 width=\"33%\">");
        const std::vector<TObjectHandle> notes = Notes[kind];
        for (const TObjectHandle reference : notes) {
            const TField* field = Doc.Fields.Get(reference);
            TFragment noteRange;
            if (!field || !Doc.MarkRange(field->Note, noteRange))
                continue;
            CurrentNote = reference;
            CurrentNoteKind = kind;
            CurrentNoteFirstPar = noteRange.Start.Par;
            const int32_t end = std::min(noteRange.End.Par, Doc.ParCount() - 1);
            for (int32_t p = std::max(0, noteRange.Start.Par); p <= end; ++p)
                WriteParagraph(p);
            Flush();
        }
    }
    CurrentNote = kNoObject;
    CloseRun();
}

} // namespace

bool HtmlFragmentMode() { return g_fragmentMode; }
void SetHtmlFragmentMode(bool on) { g_fragmentMode = on; }

uint32_t AdjustHtmlColor(uint32_t color) {
    // The automatic colour is taken as black before blending.
    if (color == static_cast<uint32_t>(kColorAuto))
        color = 0;
    if (Options().SmrtClrs && HasPageBackground())
        return static_cast<uint32_t>(BlendColorOnBackground(static_cast<TColor>(color), PageBackground())) & 0xFFFFFF;
    return color;
}

std::string ParFormatToCss(const TParFormat& f, bool asAttribute) {
    std::string css;
    if (Defined(f[kParFirstIndent]))
        css += "text-indent:" + Inches(f[kParFirstIndent]) + ";";
    if (Defined(f[kParLeftIndent]))
        css += "margin-left:" + Inches(f[kParLeftIndent]) + ";";
    // With the flag set, the value counts in 240ths of a line: 360 gives 1.5. Without it a
    // negative value is an exact height, -240 giving 12pt, and another value becomes a line height
    // of 1.
    if (Defined(f[kParLineSpacing])) {
        const int32_t v = f[kParLineSpacing];
        const int32_t mode = f[kParLineSpacingMultiple];
        if (Defined(mode) && mode != 0)
            css += "line-height:" + HtmlNumber(v / 240.0) + ";";
        else if (v < 0)
            css += "line-height:" + Points(-v) + ";";
        else
            css += "line-height:1;";
    }
    if (Defined(f[kParRightIndent]))
        css += "margin-right:" + Inches(f[kParRightIndent]) + ";";
    if (Defined(f[kParAlignment]) && f[kParAlignment] >= 0 && f[kParAlignment] <= 3)
        css += std::string("text-align:") + kAlignmentNames[f[kParAlignment]] + ";";
    if (Defined(f[kParPageBreakBefore]))
        css += f[kParPageBreakBefore] ? "page-break-before: always;" : "page-break-before: auto;";
    if (Defined(f[kParSpaceBefore]))
        css += "margin-top:" + Points(f[kParSpaceBefore]) + ";";
    if (Defined(f[kParSpaceAfter]))
        css += "margin-bottom:" + Points(f[kParSpaceAfter]) + ";";
    // Without the attribute form the final semicolon stays, as ComputeDefaults appends the
    // character rule to it.
    if (!asAttribute || css.empty())
        return css;
    css.pop_back();
    return "style=\"" + css + "\"";
}

THtmlTags CharFormatToCss(const TCharFormat& format, TCssMode mode, int32_t defaultSize) {
    TCharFormat f = format;
    const bool rule = mode == TCssMode::Rule;
    // The page shows a shadow as bold. A shadow switched off turns into an explicit normal weight
    // only when the format says nothing of bold itself, or it would undo that.
    if (f[kCharShadow] == 1)
        f[kCharBold] = 1;
    else if (f[kCharShadow] == 0 && !Defined(f[kCharBold]))
        f[kCharBold] = 0;
    if (f[kCharEmboss] == 1 || f[kCharEngrave] == 1)
        f[kCharColor] = kColorAuto;

    std::string css;
    if (Defined(f[kCharFont]))
        css += "font-family:" + FaceNameOf(f[kCharFont]) + ";";
    if (Defined(f[kCharSize]))
        css += "font-size:" + HalfPoints(f[kCharSize]) + ";";
    // Off states are written as CSS in both modes, to undo the page rule. On states are CSS in the
    // rule, while a run gets tags such as b and i below.
    if (f[kCharBold] == 0)
        css += "font-weight:normal;";
    else if (Defined(f[kCharBold]) && rule)
        css += "font-weight:bold;";
    if (f[kCharItalic] == 0)
        css += "font-style:normal;";
    else if (Defined(f[kCharItalic]) && rule)
        css += "font-style:italic;";
    if (Defined(f[kCharSmallCaps]))
        css += (f[kCharSmallCaps] & 0xFF) ? "font-variant:small-caps;" : "font-variant:normal;";
    if (Defined(f[kCharAllCaps]))
        css += (f[kCharAllCaps] & 0xFF) ? "text-transform:uppercase;" : "text-transform:none;";
    if (Defined(f[kCharColor]))
        css += "color:" + ColorToHtml(AdjustHtmlColor(static_cast<uint32_t>(f[kCharColor]))) + ";";
    if (Defined(f[kCharHighlight])) {
        css += "background:";
        if (f[kCharHighlight] == kColorAuto)
            css += HasPageBackground() ? ColorToHtml(static_cast<uint32_t>(PageBackground())) : "white";
        else
            css += ColorToHtml(AdjustHtmlColor(static_cast<uint32_t>(f[kCharHighlight])));
        css += ";";
    }
    if (f[kCharScript] == 0)
        css += "vertical-align:baseline;";
    else if (Defined(f[kCharScript]) && rule)
        css += f[kCharScript] == 1 ? "vertical-align:super;" : "vertical-align:sub;";
    if (Defined(f[kCharSpacing]))
        css += "letter-spacing:" + Points(f[kCharSpacing]) + ";";
    if (f[kCharVerticalOffset] == 0)
        css += "vertical-align:baseline;";
    else if (Defined(f[kCharVerticalOffset]) && rule)
        css += "vertical-align:" + std::to_string(MulDiv(f[kCharVerticalOffset], 96, 72)) + "px;";

    THtmlTags tags;
    if (!css.empty())
        css.pop_back();
    if (rule) {
        tags.Open = css;
        return tags;
    }
    if (!css.empty()) {
        tags.Open = "<span style=\"" + css + "\">";
        tags.Close = "</span>";
    }
    // Opening tags are appended and closing ones put in front, so bold with italic gives b, i and
    // then the closing i before the closing b.
    auto add = [&](const std::string& open, const std::string& close) {
        tags.Open += open;
        tags.Close = close + tags.Close;
    };
    auto on = [&](int slot) { return Defined(f[slot]) && f[slot] != 0; };
    if (on(kCharBold))
        add("<b>", "</b>");
    if (on(kCharItalic))
        add("<i>", "</i>");
    if (on(kCharStrikeout))
        add("<s>", "</s>");
    if (on(kCharDoubleStrikeout))
        add("<s>", "</s>");
    if (on(kCharUnderline))
        add("<u>", "</u>");
    if (on(kCharScript)) {
        if (f[kCharScript] == 1)
            add("<sup>", "</sup>");
        else if (f[kCharScript] == 2)
            add("<sub>", "</sub>");
        // Raised and lowered text shrinks to 80 percent: size 24 gives 9.6pt. The page default
        // stands in when the run's size was cleared as equal to it.
        const int32_t size = Defined(f[kCharSize]) ? f[kCharSize] : defaultSize;
        add("<span style=\"font-size:" + HtmlNumber(size * 0.5 * 0.8) + "pt;\">", "</span>");
    }
    if (on(kCharVerticalOffset))
        add(f[kCharVerticalOffset] > 0 ? "<sup>" : "<sub>", f[kCharVerticalOffset] > 0 ? "</sup>" : "</sub>");
    return tags;
}

std::string HtmlUrlPath(const std::string& path) {
    std::string out;
    out.reserve(path.size());
    for (const char c : path) {
        switch (c) {
        case ' ': out += "%20"; break;
        case '\\': out += '/'; break;
        // Would end the attribute or the tag.
        case '"': out += "%22"; break;
        case '<': out += "%3C"; break;
        case '>': out += "%3E"; break;
        default:
            // Control characters become a percent sign and two digits, a tab %09; the buffer holds
            // these three and the final zero. A percent sign itself passes, so escapes already in
            // an address are kept.
            if (static_cast<unsigned char>(c) < 0x20) {
                char hex[4];
                std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned char>(c));
                out += hex;
            } else {
                out += c;
            }
        }
    }
    return out;
}

void NameWebPagePictures(TDoc& doc, const std::string& pageFileName, const TFragment& range, bool separateFolder) {
    THtmlPictureNames& names = HtmlPictureNames();
    // The old names go first: an index kept from another document could point to the wrong file.
    names = {};
    const fs::path page(pageFileName);
    if (separateFolder)
        names.SubFolder = page.stem().string() + "_files/";
    const std::string folder = page.parent_path().empty() ? std::string() : page.parent_path().string() + "/";
    int32_t counter = 1;
    const std::string ticks = g_fragmentMode ? std::to_string(TickCount()) : std::string();
    auto nextName = [&](const std::string& extension) {
        // The counter belongs to the whole page and moves past names taken on disk: if
        // Img000001.png exists, the next picture gets Img000002.png. It is raised before
        // returning, since the new name has no file yet and would be found free again.
        for (;; ++counter) {
            char digits[32];
            std::snprintf(digits, sizeof digits, "%06d", counter);
            std::string name = names.SubFolder + "Img" + ticks + digits + extension;
            if (!fs::exists(folder + name)) {
                ++counter;
                names.Names.push_back(name);
                return static_cast<int32_t>(names.Names.size()) - 1;
            }
        }
    };
    const std::string& background = Options().SaveAsWeb.BkImg;
    if (!background.empty() && fs::is_regular_file(background)) {
        // Only letters and digits of the picture's own extension are kept.
        std::string extension;
        for (const char c : fs::path(background).extension().string())
            if (std::isalnum(static_cast<unsigned char>(c)))
                extension += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // Has to be the first name given out, because WriteBodyStart takes the background from
        // index 0.
        nextName(extension.empty() ? "" : "." + extension);
        names.HasBackground = true;
    }
    if (doc.ParCount() == 0)
        return;
    auto add = [&](TDocObject* object) {
        if (!object || names.Index.contains(object))
            return;
        const bool jpeg = object->Picture && object->Picture->Kind == kImageJpeg;
        names.Index[object] = nextName(jpeg ? ".jpg" : ".png");
    };
    auto walk = [&](const TPar& par) {
        TStreamWalker walker(par.Stream);
        TStreamElement e;
        while (walker.Next(e))
            if (e.IsItem && (e.Kind == kItemPicture || e.Kind == kItemOleObject))
                add(doc.Objects.Get(e.Value));
    };
    // Headers and footers are not part of the page.
    const int32_t first = std::max(0, range.Start.Par);
    const int32_t headers = doc.StoryFirstParagraph(kStoryHeadersFooters);
    // The end is moved out to the paragraph before the headers and footers, so notes whose text
    // lies past the range have their pictures named too.
    const int32_t last = std::min(std::max(range.End.Par, headers - 1), doc.ParCount() - 1);
    for (int32_t p = first; p <= last; ++p) {
        if (doc.StoryOfParagraph(p) == kStoryHeadersFooters)
            break;
        const TPar& par = doc.Par(p);
        if (par.ListMarker)
            walk(*par.ListMarker);
        walk(par);
    }
}

int32_t WriteHtml(TDocWriteContext& context) {
    if (!context.Doc || context.Doc->ParCount() == 0)
        return kSaveFailed;
    THtmlWriter w(context);
    TDoc& doc = w.Doc;
    try {
        // WriteTab reads line positions and WriteParagraphStart the effective spacings, so the
        // layout has to be current first.
        doc.RepaginateAll();
        const std::string& fileName = doc.FileName.empty() ? context.FileName : doc.FileName;
        const fs::path folder = fs::path(fileName).parent_path();
        w.Folder = folder.empty() ? std::string() : folder.string() + "/";
        w.ComputeDefaults();
        w.Put("<html>\r\n\r\n");
        w.WriteHead();
        w.WriteBodyStart();
        if (g_fragmentMode)
            w.Put("<!--StartFragment-->\r\n\r\n");
        w.WriteBody();
        if (g_fragmentMode)
            w.Put("\r\n<!--EndFragment-->\r\n");
        w.Put("</body>\r\n\r\n</html>");
        // Put keeps up to 64 KiB back, so the tail goes out here, before the driver's own buffer
        // is emptied for a file.
        w.Flush();
        if (context.SaveOptions.Target == kTargetFile)
            FlushOutputBuffer(context);
    } catch (...) {
        // Exceptions of every type, those for picture files included, end here; files already
        // written beside the page stay.
        return kSaveFailed;
    }
    return kSaveDone;
}
