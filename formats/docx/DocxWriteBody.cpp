/*
 * Writes ranges of the document as WordprocessingML paragraphs, runs, notes, headers, pictures and
 * section properties. WriteDocxRange walks the paragraphs, and WriteDocxParagraph turns the items
 * of one paragraph's stream into runs, passing marks, special characters and pictures to their own
 * functions. All of them share the DocxWriteState, which holds the open paragraph, run and text
 * element, the current character format and the marks still open. A note or a header is written by
 * a nested WriteDocxRange, so its caller must first put the paragraph state aside with
 * TParagraphState. The main body can be streamed: each finished paragraph becomes bytes and its
 * tree is dropped.
 */
#include "formats/docx/DocxWriteState.h"

#include "document/DocObjects.h"
#include "document/Document.h"
#include "document/Fields.h"
#include "document/ParStream.h"
#include "document/Sections.h"
#include "document/Styles.h"
#include "files/OutputWriter.h"
#include "foundation/text/CodePages.h"
#include "foundation/text/TextUtils.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr const char* kDrawingNamespace = "http://schemas.openxmlformats.org/drawingml/2006/main";
constexpr const char* kPictureNamespace = "http://schemas.openxmlformats.org/drawingml/2006/picture";
// Field instructions are kept in the Western code page.
constexpr uint32_t kInstructionCodePage = 1252;

bool Defined(int32_t value) { return value != kUndefinedAttr; }

// --- Runs and text ------------------------------------------------------------

void FlushText(DocxWriteState& s) {
    // Text collects in PendingText and reaches its element in one call here. Whatever ends the
    // element must come through this function first, or the collected text would be lost or land
    // in a later element.
    if (s.TextElement && !s.PendingText.empty())
        s.TextElement->SetText(s.PendingText);
    s.PendingText.clear();
    s.TextElement = nullptr;
}

void CloseRun(DocxWriteState& s) {
    FlushText(s);
    s.Run = nullptr;
}

// Returns the open run or starts one in the current paragraph. A new run carries only what differs
// from its base, which is the paragraph style with the defined attributes of the note reference
// style laid over it while a note flag is set. The format is fixed when the run is created, so a
// change of format or flag has to close the run first to take effect.
TXML& CurrentDocxRun(DocxWriteState& s) {
    if (s.Run)
        return *s.Run;
    TXML& run = s.Para->AddWChild("r");
    s.Run = &run;
    TCharFormat base = DocxStyleChars(s, s.ParStyle);
    const int32_t reference = s.FootnoteRefFlag ? s.FootnoteRefStyle : s.EndnoteRefFlag ? s.EndnoteRefStyle : -1;
    if (reference >= 0 && s.Doc.Styles && s.Doc.Styles->ValidIndex(reference)) {
        const TCharFormat& own = (*s.Doc.Styles)[reference].CharFormat;
        for (int slot = 0; slot < kCharSlotCount; ++slot)
            if (Defined(own[slot]))
                base[slot] = own[slot];
    }
    TCharFormat format = s.CharFormat;
    ClearEqualCharAttrs(format, base);
    // The character style is written just for note references; for other runs the slot is cleared,
    // and their formatting stands as direct attributes.
    format[kCharStyle] = reference >= 0 ? reference : kUndefinedAttr;
    WriteDocxRunPropsOnce(format, run, s);
    return run;
}

TXML& AddRunChild(DocxWriteState& s, std::string_view name) {
    TXML& run = CurrentDocxRun(s);
    // Ending the text element keeps the order of the content: "ab", a tab and "cd" become a text
    // element, the tab and a second text element, not one text with the tab after it.
    FlushText(s);
    return run.AddWChild(name);
}

void AppendText(DocxWriteState& s, std::u16string_view text) {
    TXML& run = CurrentDocxRun(s);
    if (!s.TextElement)
        s.TextElement = &run.AddWChild("t");
    s.PendingText.append(text);
}

void AppendChar(DocxWriteState& s, char16_t c) { AppendText(s, std::u16string_view(&c, 1)); }

void AppendBytes(DocxWriteState& s, const uint8_t* bytes, size_t count) {
    // ASCII is the same in every code page.
    if (std::all_of(bytes, bytes + count, [](uint8_t b) { return b < 0x80; })) {
        // The empty text opens the run and the text element without adding anything; the bytes
        // then widen one by one straight into the pending text, with no temporary string.
        AppendText(s, {});
        s.PendingText.append(bytes, bytes + count);
        return;
    }
    AppendText(s, AnsiToWide(std::string_view(reinterpret_cast<const char*>(bytes), count), s.CodePage));
}

// --- The state of one paragraph, put aside while a note or a header is
// written in the middle of it. ---
struct TParagraphState {
    // The deferred ends are moved out, because the nested range would otherwise write them into
    // its own first paragraph. The pending text is flushed while its element is still current.
    // OpenMarks is not saved: a nested range closes only the marks above the level it started
    // from.
    explicit TParagraphState(DocxWriteState& s)
        : S(s), Container(s.Container), Para(s.Para), PPr(s.PPr), Run(s.Run), CharFormat(s.CharFormat),
          CodePage(s.CodePage), ParEndReached(s.ParEndReached), ParIndex(s.ParIndex), LastParOfRange(s.LastParOfRange),
          ParStyle(s.ParStyle), PendingSection(s.PendingSection), FootnoteRefFlag(s.FootnoteRefFlag),
          EndnoteRefFlag(s.EndnoteRefFlag), DeferredEnds(std::move(s.DeferredEnds)) {
        FlushText(s);
        s.DeferredEnds.clear();
    }
    ~TParagraphState() {
        // The nested text has to be flushed before the pointers change back. TextElement stays
        // null afterwards, so further text in the restored run starts a new element.
        FlushText(S);
        S.Container = Container;
        S.Para = Para;
        S.PPr = PPr;
        S.Run = Run;
        S.CharFormat = CharFormat;
        S.CodePage = CodePage;
        S.ParEndReached = ParEndReached;
        S.ParIndex = ParIndex;
        S.LastParOfRange = LastParOfRange;
        S.ParStyle = ParStyle;
        S.PendingSection = PendingSection;
        S.FootnoteRefFlag = FootnoteRefFlag;
        S.EndnoteRefFlag = EndnoteRefFlag;
        S.DeferredEnds = std::move(DeferredEnds);
    }
    DocxWriteState& S;
    TXML* Container;
    TXML* Para;
    TXML* PPr;
    TXML* Run;
    TCharFormat CharFormat;
    uint32_t CodePage;
    bool ParEndReached;
    int32_t ParIndex;
    int32_t LastParOfRange;
    int32_t ParStyle;
    const TSection* PendingSection;
    bool FootnoteRefFlag;
    bool EndnoteRefFlag;
    std::vector<TObjectHandle> DeferredEnds;
};

// --- Notes ---------------------------------------------------------------------

TXML& NotesRoot(bool endnotes, DocxWriteState& s) {
    // A reference to the state's own pointer, so that the part created on the first call is found
    // by the later ones. A document without notes gets no notes part.
    TXML*& root = endnotes ? s.Endnotes : s.Footnotes;
    if (root)
        return *root;
    const std::string kind = endnotes ? "endnote" : "footnote";
    const std::string file = kind + "s.xml";
    AddDocxOverride("/word/" + file, std::string(kDocxContentTypePrefix) + "wordprocessingml." + kind + "s+xml", s);
    AddDocxRelationship(*s.Document, std::string(kDocxRelationshipPrefix) + kind + "s", file, false, s);
    root = &NewDocxRoot(s, "w:" + kind + "s", "word/" + file);
    AddDocxNamespaces(*root);
    // The two separators take ids 0 and 1, which is why the counter for real notes is set to 2
    // below.
    for (const char* type : {"separator", "continuationSeparator"}) {
        TXML& note = root->AddWChild(kind);
        AddAsciiAttribute(note, "w:type", type);
        AddAsciiAttribute(note, "w:id", type[0] == 's' ? "0" : "1");
        TXML& spacing = note.AddWChild("p").AddWChild("pPr").AddWChild("spacing");
        AddAsciiAttribute(spacing, "w:after", "0");
        AddAsciiAttribute(spacing, "w:line", "240");
        AddAsciiAttribute(spacing, "w:lineRule", "auto");
        // The run belongs to the same paragraph as the spacing.
        note.Child(0).AddWChild("r").AddWChild(type);
    }
    (endnotes ? s.EndnoteId : s.FootnoteId) = 2;
    return *root;
}

// Writes the note's text into the notes part and then the reference into the current paragraph. A
// reference whose text field is missing counts as a footnote and gets an empty note, so the id in
// the body still has a counterpart.
void WriteDocxNoteReference(TObjectHandle handle, DocxWriteState& s) {
    const TField* reference = s.Doc.Fields.Get(handle);
    if (!reference)
        return;
    const TField* text = s.Doc.Fields.Get(reference->Note);
    const bool endnote = text && text->Endnote;
    TXML& root = NotesRoot(endnote, s);
    const int32_t id = (endnote ? s.EndnoteId : s.FootnoteId)++;
    TXML& note = root.AddWChild(endnote ? "endnote" : "footnote");
    AddAsciiAttribute(note, "w:id", std::to_string(id));
    TFragment range;
    if (text && s.Doc.MarkRange(reference->Note, range)) {
        // The block limits the saved state to the note's text: the interrupted paragraph is back
        // before the reference run is added to it.
        TParagraphState saved(s);
        WriteDocxRange(range, note, root, s);
    }
    // The reference needs a run of its own. With the old run closed and the flag set,
    // CurrentDocxRun gives the new one the note reference style; the flag stays set until EndMark
    // clears it, so a custom mark that follows has the style too.
    CloseRun(s);
    (endnote ? s.EndnoteRefFlag : s.FootnoteRefFlag) = true;
    TXML& run = CurrentDocxRun(s);
    TXML& mark = run.AddWChild(endnote ? "endnoteReference" : "footnoteReference");
    if (!reference->Automatic)
        AddAsciiAttribute(mark, "w:customMarkFollows", "1");
    AddAsciiAttribute(mark, "w:id", std::to_string(id));
}

// --- Marks -----------------------------------------------------------------------

void EndMark(TObjectHandle handle, DocxWriteState& s) {
    const TField* field = s.Doc.Fields.Get(handle);
    if (!field)
        return;
    switch (field->Kind) {
    case kFieldOrdinary:
        AddAsciiAttribute(AddRunChild(s, "fldChar"), "w:fldCharType", "end");
        break;
    case kFieldBookmark:
        // Bookmark ends are siblings of the runs, so the run is closed and later text goes into a
        // new one behind the mark. The handle serves as the id, which pairs this element with its
        // bookmarkStart.
        CloseRun(s);
        AddAsciiAttribute(s.Para->AddWChild("bookmarkEnd"), "w:id", std::to_string(handle));
        break;
    case kFieldNoteReference:
    case kFieldNoteMark:
        // The flags are cleared before any new run is made, so text after the reference goes back
        // to the plain paragraph style as its base.
        s.FootnoteRefFlag = false;
        s.EndnoteRefFlag = false;
        CloseRun(s);
        break;
    default: break;
    }
}

void WriteDocxMark(bool start, TObjectHandle handle, DocxWriteState& s) {
    const TField* field = s.Doc.Fields.Get(handle);
    if (!field)
        return;
    if (!start) {
        // Searched from the back, so the innermost of equal handles is the one that ends.
        const auto it = std::find(s.OpenMarks.rbegin(), s.OpenMarks.rend(), handle);
        if (it == s.OpenMarks.rend())
            return; // started before the range
        // An end behind the paragraph's closing code belongs to the next paragraph, which writes
        // it before its own content. The handle stays in OpenMarks until then. The last paragraph
        // has no successor in the range, so there the end is written at once.
        if (s.ParEndReached && s.ParIndex != s.LastParOfRange) {
            s.DeferredEnds.push_back(handle);
            return;
        }
        // A reverse iterator's base() points one element further on, hence the step. With marks 5,
        // 7, 9 and handle 7, it.base() is at 9 and next(it).base() is at 7.
        s.OpenMarks.erase(std::next(it).base());
        EndMark(handle, s);
        return;
    }
    switch (field->Kind) {
    case kFieldOrdinary: {
        // A field opens with three parts: begin, the instruction and separate. The result then
        // follows as ordinary content of the stream, until EndMark writes the end.
        AddAsciiAttribute(AddRunChild(s, "fldChar"), "w:fldCharType", "begin");
        TXML& instruction = AddRunChild(s, "instrText");
        instruction.SetText(AnsiToWide(" " + field->Instruction + " ", kInstructionCodePage));
        AddAsciiAttribute(AddRunChild(s, "fldChar"), "w:fldCharType", "separate");
        break;
    }
    case kFieldBookmark: {
        CloseRun(s);
        TXML& mark = s.Para->AddWChild("bookmarkStart");
        AddAsciiAttribute(mark, "w:id", std::to_string(handle));
        mark.AddAttribute("w:name", field->Instruction);
        break;
    }
    case kFieldNoteReference: WriteDocxNoteReference(handle, s); break;
    case kFieldNoteMark: {
        // Inside a note's own text, the story of the paragraph tells which of the two reference
        // styles applies to the mark. Any story but the endnotes takes the footnote style.
        const int story = s.ParIndex >= 0 ? s.Doc.StoryOfParagraph(s.ParIndex) : kStoryMain;
        if (story == kStoryEndnotes)
            s.EndnoteRefFlag = true;
        else
            s.FootnoteRefFlag = true;
        CloseRun(s);
        break;
    }
    default: break;
    }
    // The handle is pushed last, so the nested range of a note reference takes its base level
    // without it and cannot close it. Kinds that write nothing are recorded as well; their end is
    // then found and passes through EndMark without output.
    s.OpenMarks.push_back(handle);
}

// --- Pictures ----------------------------------------------------------------------

// The displayed size in twips.
void DisplayedSize(const TDocObject& picture, int64_t& width, int64_t& height) {
    // 100 percent applies if GetScale leaves the values alone. The product is formed in 64 bits so
    // that a large picture cannot overflow: a width of 1440 twips at 50 percent gives 720.
    int32_t horizontal = 100, vertical = 100;
    picture.GetScale(horizontal, vertical);
    width = int64_t{picture.Width} * horizontal / 100;
    height = int64_t{picture.Height} * vertical / 100;
}

bool KeepsAspectRatio(const TDocObject& picture) { return (picture.Flag & 1) != 0; }

void WriteDocxDrawing(TDocObject& picture, DocxWriteState& s) {
    int64_t width = 0, height = 0;
    DisplayedSize(picture, width, height);
    // DrawingML measures in EMU, 12700 to a point, and a point has 20 twips: 1440 twips, one inch,
    // become 914400. The multiplication comes first, so the division loses nothing.
    const std::string cx = std::to_string(width * 12700 / 20);
    const std::string cy = std::to_string(height * 12700 / 20);
    // The image's relationship first: its attributes are written before the
    // drawing's own.
    const std::string id = WriteDocxImagePart(picture, s);
    // Nothing has been added to the run yet, so a picture without an image part leaves no empty
    // drawing behind.
    if (id.empty())
        return;
    TXML& inline_ = AddRunChild(s, "drawing").AddChild("wp:inline");
    TXML& extent = inline_.AddChild("wp:extent");
    AddAsciiAttribute(extent, "cx", cx);
    AddAsciiAttribute(extent, "cy", cy);
    TXML& docPr = inline_.AddChild("wp:docPr");
    // The counter is raised before use, so each drawing gets a different id.
    AddAsciiAttribute(docPr, "id", std::to_string(++s.DrawingCounter));
    AddAsciiAttribute(docPr, "name", "");
    TXML& graphic = inline_.AddChild("a:graphic");
    AddAsciiAttribute(graphic, "xmlns:a", kDrawingNamespace);
    TXML& data = graphic.AddChild("a:graphicData");
    AddAsciiAttribute(data, "uri", kPictureNamespace);
    TXML& pic = data.AddChild("pic:pic");
    AddAsciiAttribute(pic, "xmlns:pic", kPictureNamespace);
    TXML& nv = pic.AddChild("pic:nvPicPr");
    TXML& cNvPr = nv.AddChild("pic:cNvPr");
    AddAsciiAttribute(cNvPr, "id", "0");
    AddAsciiAttribute(cNvPr, "name", "");
    AddAsciiAttribute(nv.AddChild("pic:cNvPicPr").AddChild("a:picLocks"), "noChangeAspect",
                      KeepsAspectRatio(picture) ? "1" : "0");
    TXML& fill = pic.AddChild("pic:blipFill");
    AddAsciiAttribute(fill.AddChild("a:blip"), "r:embed", id);
    fill.AddChild("a:srcRect");
    fill.AddChild("a:stretch").AddChild("a:fillRect");
    TXML& shape = pic.AddChild("pic:spPr");
    AddAsciiAttribute(shape, "bwMode", "auto");
    TXML& transform = shape.AddChild("a:xfrm");
    TXML& offset = transform.AddChild("a:off");
    AddAsciiAttribute(offset, "x", "0");
    AddAsciiAttribute(offset, "y", "0");
    TXML& ext = transform.AddChild("a:ext");
    AddAsciiAttribute(ext, "cx", cx);
    AddAsciiAttribute(ext, "cy", cy);
    TXML& geometry = shape.AddChild("a:prstGeom");
    AddAsciiAttribute(geometry, "prst", "rect");
    geometry.AddChild("a:avLst");
    shape.AddChild("a:noFill");
    if (FitsToPage(picture)) {
        TXML& fit = inline_.AddChild("qwp:zoomToFitPage");
        fit.SetExtensionComment(true);
        fit.SetText(u"1");
    }
}

// --- Headers and footers ---------------------------------------------------------------

// Writes the slot's part and returns its relationship id; empty when the
// slot is not written.
std::string WriteDocxHeaderFooter(const TSection& section, int slot, DocxWriteState& s) {
    TDoc& doc = s.Doc;
    const TObjectHandle mark = section.Slots[static_cast<size_t>(slot)];
    TFragment range;
    // The slot is skipped if it has no mark, if the mark's field is gone or if the mark has no
    // range in the document.
    if (mark == kNoObject || !doc.Fields.Get(mark) || !doc.MarkRange(mark, range))
        return {};
    // A section's headers belong to its end, so a save range that stops earlier leaves them out.
    if (!section.RangeReachesEnd(s.Range))
        return {};
    // When the range being saved is itself header or footer text, its paragraphs are the content
    // and are not written again as a header part.
    if (doc.IsEditingHeaderFooter() && s.Range.Start.Par >= doc.StoryFirstParagraph(kStoryHeadersFooters))
        return {};
    // An empty one only ends the previous section's.
    if (MarkInEmptyParagraph(static_cast<uint32_t>(mark), s.Context) && s.Range.Start.Par >= section.FirstPar)
        return {};
    // Headers and footers are numbered separately, and the counter moves on at each part, so no
    // two parts share a name.
    const bool header = IsHeaderSlot(slot);
    int32_t& counter = header ? s.HeaderCounter : s.FooterCounter;
    const std::string name = std::string(header ? "header" : "footer") + std::to_string(counter++) + ".xml";
    AddDocxOverride("/word/" + name,
                    std::string(kDocxContentTypePrefix) + "wordprocessingml." + (header ? "header" : "footer") + "+xml",
                    s);
    const std::string id =
        AddDocxRelationship(*s.Document, std::string(kDocxRelationshipPrefix) + (header ? "header" : "footer"), name,
                            false, s);
    TXML& root = NewDocxRoot(s, header ? "w:hdr" : "w:ftr", "word/" + name);
    AddDocxNamespaces(root);
    // Section properties may be written in the middle of a paragraph, whose state the header's
    // paragraphs would overwrite. The destructor puts it back on return.
    TParagraphState saved(s);
    WriteDocxRange(range, root, root, s);
    return id;
}

// --- Paragraphs --------------------------------------------------------------------------

struct TPiece {
    TStreamElement E;
    int32_t Char = 0; // the character offset at the element's start
};

void WriteSpecial(uint32_t code, DocxWriteState& s) {
    auto breakOf = [&](const char* type) { AddAsciiAttribute(AddRunChild(s, "br"), "w:type", type); };
    switch (code) {
    case kCodeColumnBreak: breakOf("column"); break;
    case kCodeLineBreak: breakOf("textWrapping"); break;
    case kCodePageBreak: breakOf("page"); break;
    case kCodeTab: AddRunChild(s, "tab"); break;
    case kCodeNoBreakSpace: AppendChar(s, u'\u00A0'); break;
    case kCodeNonBreakingHyphen: AddRunChild(s, "noBreakHyphen"); break;
    case kCodeEmDash: AppendChar(s, u'\u2014'); break;
    case kCodeEnDash: AppendChar(s, u'\u2013'); break;
    case kCodeOptionalHyphen: AddRunChild(s, "softHyphen"); break;
    // The automatic number inside a note's text. Its element depends on the story; outside the two
    // note stories the code writes nothing.
    case kCodeNoteMark: {
        const int story = s.ParIndex >= 0 ? s.Doc.StoryOfParagraph(s.ParIndex) : kStoryMain;
        if (story == kStoryFootnotes)
            AddRunChild(s, "footnoteRef");
        else if (story == kStoryEndnotes)
            AddRunChild(s, "endnoteRef");
        break;
    }
    case kCodeEnSpace: AppendChar(s, u'\u2002'); break;
    case kCodeEmSpace: AppendChar(s, u'\u2003'); break;
    case kCodeQuarterEmSpace: AppendChar(s, u'\u2005'); break;
    // The end of the XML paragraph is implied by its element, so these codes only set the flag by
    // which WriteDocxMark defers the ends that follow.
    case kCodeParEnd:
    case kCodeSectionBreak:
    case kCodeCellEnd:
    case kCodeRowEnd: s.ParEndReached = true; break;
    default: break;
    }
}

// Writes the characters from start up to, but not including, end as one w:p in s.Container. The
// properties come first, then the ends deferred by the previous paragraph, the stream's items in
// order, and finally the paragraph mark's format and a section that ends here. Marks below
// openMarksBase belong to an enclosing range and are left open.
void WriteDocxParagraph(int32_t parIndex, int32_t start, int32_t end, size_t openMarksBase, DocxWriteState& s) {
    TDoc& doc = s.Doc;
    TPar& par = doc.Par(parIndex);
    par.Normalize();
    s.ParIndex = parIndex;
    s.ParEndReached = false;
    s.PendingSection = nullptr;
    s.Run = nullptr;
    s.TextElement = nullptr;
    s.PendingText.clear();
    s.Para = &s.Container->AddWChild("p");

    TParFormat format = par.Format;
    int32_t style = format[kParStyle];
    // An undefined or unknown style falls back to style 0 for comparing formats; the paragraph's
    // own value is still the one handed on below.
    if (!Defined(style) || !doc.Styles || !doc.Styles->ValidIndex(style))
        style = 0;
    s.ParStyle = style;
    ClearEqualParAttrs(format, DocxStylePars(s, style));
    // The comparison with the style's attributes must not decide whether the style itself is
    // named, so its slot is put back.
    format[kParStyle] = par.Format[kParStyle];
    // The list and its level go together, as the indents do: a level alone
    // would read as no list.
    if (Defined(format[kParList]) != Defined(format[kParListLevel])) {
        // For example, a paragraph at level 1 of a list that its style uses at level 0 differs in
        // the level alone, and gets both values back.
        format[kParList] = par.Format[kParList];
        format[kParListLevel] = par.Format[kParListLevel];
    }
    // The tab owner is set just for this call, so that a later writer of tabs does not take this
    // paragraph for its owner.
    s.Tabs = {TDocxTabsOwner::Paragraph, style};
    s.PPr = WriteDocxParProps(format, *s.Para, s);
    s.Tabs = {};

    // The starting format must be known before the deferred ends are written, since a field's end
    // may open a run, and that run takes its format from here.
    doc.CharFormatInParagraph(parIndex, start, s.CharFormat);
    s.CodePage = FontCodePage(s.CharFormat[kCharFont]);

    // The list is emptied before the replay. ParEndReached is false again, so WriteDocxMark writes
    // these ends now and does not defer them a second time.
    std::vector<TObjectHandle> deferred = std::move(s.DeferredEnds);
    s.DeferredEnds.clear();
    for (const TObjectHandle handle : deferred)
        WriteDocxMark(false, handle, s);

    // The items are collected first so that the loop below can look ahead. Text advances the
    // offset by its length, a character item by one and other items by nothing: "abc", an
    // attribute, a tab and "de" start at 0, 3, 3 and 4.
    std::vector<TPiece> pieces;
    {
        TStreamWalker walker(par.Stream);
        TStreamElement e;
        int32_t offset = 0;
        while (walker.Next(e)) {
            pieces.push_back({e, offset});
            if (!e.IsItem)
                offset += e.Length;
            else if (IsCharacterKind(e.Kind))
                ++offset;
        }
    }
    const uint8_t* data = par.Stream.Data();
    for (size_t i = 0; i < pieces.size(); ++i) {
        const TPiece& piece = pieces[i];
        const TStreamElement& e = piece.E;
        // A mark that ends exactly at the end offset still belongs to the range, so range ends
        // there are let through. The first other item at that place stops the loop.
        if (piece.Char >= end && !(e.IsItem && e.Kind == kItemRangeEnd && piece.Char == end))
            break;
        if (!e.IsItem) {
            // Cuts the text to the range. With "abcdef" at offset 0, start 2 and end 4, bytes 2
            // and 3 remain. Text wholly before the start gives from above to, and the loop does
            // not run.
            const int32_t from = std::max(start - piece.Char, 0);
            const int32_t to = std::min(e.Length, end - piece.Char);
            const char* bytes = reinterpret_cast<const char*>(data + e.Offset);
            for (int32_t k = from; k < to;) {
                const size_t printable = PrintableRunLength(bytes + k, static_cast<size_t>(to - k));
                if (printable > 0) {
                    AppendBytes(s, reinterpret_cast<const uint8_t*>(bytes + k), printable);
                    k += static_cast<int32_t>(printable);
                } else {
                    // Without this step a byte that is not printable would stop the loop from
                    // advancing.
                    ++k; // a placeholder byte
                }
            }
            continue;
        }
        // Items before the start offset are in the starting format already.
        if (piece.Char < start)
            continue;
        // Only the format changes here; the next content opens the run. Several attributes in a
        // row therefore leave no empty runs.
        if (IsAttributeKind(e.Kind)) {
            s.CharFormat[e.Kind] = static_cast<int32_t>(e.Value);
            CloseRun(s);
            if (e.Kind == kCharFont)
                s.CodePage = FontCodePage(static_cast<int32_t>(e.Value));
            continue;
        }
        switch (e.Kind) {
        case kItemSpecialChar: WriteSpecial(e.Value, s); break;
        case kItemWideChar: AppendChar(s, static_cast<char16_t>(e.Value & 0xFFFF)); break;
        case kItemSectionBreak:
            s.ParEndReached = true;
            // The section is only remembered: its properties go into the paragraph's pPr, after
            // all the content.
            s.PendingSection = doc.SectionByHandle(e.Value);
            break;
        case kItemPicture:
        case kItemOleObject:
            if (TDocObject* picture = doc.Objects.Get(e.Value))
                WriteDocxDrawing(*picture, s);
            break;
        case kItemRangeStart: {
            const TField* field = doc.Fields.Get(e.Value);
            if (field && field->Kind == kFieldNoteReference) {
                // The reference's own format belongs to its run.
                while (i + 1 < pieces.size() && pieces[i + 1].E.IsItem && IsAttributeKind(pieces[i + 1].E.Kind)) {
                    ++i;
                    s.CharFormat[pieces[i].E.Kind] = static_cast<int32_t>(pieces[i].E.Value);
                    if (pieces[i].E.Kind == kCharFont)
                        s.CodePage = FontCodePage(static_cast<int32_t>(pieces[i].E.Value));
                }
                CloseRun(s);
            }
            WriteDocxMark(true, e.Value, s);
            break;
        }
        case kItemRangeEnd: WriteDocxMark(false, e.Value, s); break;
        default: break;
        }
    }
    // Marks whose end lies beyond the range are closed here, innermost first, so that no field or
    // bookmark stays open in the output.
    if (parIndex == s.LastParOfRange) {
        while (s.OpenMarks.size() > openMarksBase) {
            const TObjectHandle handle = s.OpenMarks.back();
            s.OpenMarks.pop_back();
            EndMark(handle, s);
        }
        s.DeferredEnds.clear();
    }
    // Flushes the last text; the caller may serialize the paragraph and drop its tree right after
    // the return.
    CloseRun(s);

    // What is in force after the last item is taken as the paragraph mark's format. It goes into
    // an rPr inside pPr, and only where it differs from the style.
    TCharFormat mark = s.CharFormat;
    ClearEqualCharAttrs(mark, DocxStyleChars(s, style));
    mark[kCharStyle] = kUndefinedAttr;
    const bool markProps = !IsCharFormatUndefined(mark);
    // The properties have to stand before the runs already written, hence the insertion at index
    // 0.
    if ((markProps || s.PendingSection) && !s.PPr)
        s.PPr = &s.Para->InsertChild(0, "w:pPr");
    if (markProps)
        WriteDocxRunPropsOnce(mark, *s.PPr, s);
    if (s.PendingSection)
        WriteDocxSectionProps(*s.PendingSection, *s.PPr, s);
}

// Large enough that the body has few children, small enough to stay in the
// caches while it grows.
constexpr size_t kBodyBlockSize = size_t{1} << 20;

// Hands the collected bytes to the compressed part and empties the block. An empty block is
// ignored, so the start tags are written only once there is paragraph text to follow them.
void FlushBodyBlock(TXML& body, DocxWriteState& s) {
    if (s.BodyBlock.empty())
        return;
    if (!s.DocumentBytes) {
        // The part's start: nothing is added to the root or the body's start
        // tag once paragraphs are written.
        s.DocumentBytes = std::make_unique<TDeflatingEntry>();
        std::string head(kDocxXmlHeader);
        s.Document->AppendStartTag(head);
        body.AppendStartTag(head);
        s.DocumentBytes->Append(head);
    }
    s.DocumentBytes->Append(s.BodyBlock);
    s.BodyBlock.clear();
}

} // namespace

// Writes the range's paragraphs into container, which lies in the part under partRoot. It can be
// entered again for notes and headers: the current part is restored at the end and the marks are
// bounded by their level at the start, but the paragraph state is the caller's to save.
void WriteDocxRange(const TFragment& range, TXML& container, TXML& partRoot, DocxWriteState& s) {
    TDoc& doc = s.Doc;
    if (doc.ParCount() == 0)
        return;
    TXML* const savedPart = s.CurrentPart;
    s.CurrentPart = &partRoot;
    s.Container = &container;
    // Both ends are forced into the document, and last can never come before first, so at least
    // one paragraph is written.
    const int32_t first = std::clamp(range.Start.Par, 0, doc.ParCount() - 1);
    const int32_t last = std::clamp(range.End.Par, first, doc.ParCount() - 1);
    const int story = doc.StoryOfParagraph(first);
    s.LastParOfRange = last;
    // Marks already open belong to an enclosing range; closing stops at this level.
    const size_t openMarksBase = s.OpenMarks.size();
    const bool streamed = &container == s.StreamedBody;
    for (int32_t p = first; p <= last; ++p) {
        // Only the outer paragraphs are cut. A range from paragraph 2, offset 5, to paragraph 4,
        // offset 3, takes 2 from 5 on, the whole of 3, and 4 up to 3.
        const int32_t from = p == first ? std::max(0, range.Start.Offset) : 0;
        const int32_t to = p == last ? std::min(range.End.Offset, doc.Par(p).CharCount()) : doc.Par(p).CharCount();
        s.LastParOfRange = last;
        if (streamed) {
            {
                // A temporary parent with the container's name. Only its children are serialized,
                // and the inner block ends its life before ParagraphXml is reset beneath it.
                TXML paragraphs(s.ParagraphXml, container.Name());
                s.Container = &paragraphs;
                WriteDocxParagraph(p, from, to, openMarksBase, s);
                for (size_t i = 0; i < paragraphs.Count(); ++i)
                    paragraphs.Child(i).AppendTo(s.BodyBlock);
            }
            // Nothing may point into the forgotten tree.
            s.Container = &container;
            s.Para = s.PPr = s.Run = s.TextElement = nullptr;
            s.ParagraphXml.Reset();
            if (s.BodyBlock.size() >= kBodyBlockSize)
                FlushBodyBlock(container, s);
        } else {
            s.Container = &container;
            WriteDocxParagraph(p, from, to, openMarksBase, s);
        }
        if (story == kStoryMain) {
            ++s.Context.ProgressCount;
            ReportSaveProgress(s.Context);
        }
    }
    if (streamed)
        FlushBodyBlock(container, s);
    // The last section has no following break to carry its properties, so they go directly into
    // the container after the paragraphs. Notes and headers lie in other stories and get none.
    if (story == kStoryMain && doc.SectionCount() > 0) {
        const TSection& section = doc.SectionOfParagraph(last);
        if (section.LastPar == last && section.RangeReachesEnd(range))
            WriteDocxSectionProps(section, container, s);
    }
    s.CurrentPart = savedPart;
}

// Writes one section's properties into parent, which is a paragraph's pPr for a section ended by a
// break and the container itself for the last one. The children must keep the order the schema
// gives them.
void WriteDocxSectionProps(const TSection& section, TXML& parent, DocxWriteState& s) {
    TDoc& doc = s.Doc;
    TXML& sectPr = parent.AddWChild("sectPr");
    // Schema order: the references first; each part is written before its
    // reference gets its attributes.
    static constexpr const char* kSlotTypes[kHeaderFooterSlotCount] = {"even", "default", "even",
                                                                       "default", "first", "first"};
    for (int slot = 0; slot < kHeaderFooterSlotCount; ++slot) {
        const std::string id = WriteDocxHeaderFooter(section, slot, s);
        if (id.empty())
            continue;
        TXML& reference = sectPr.AddWChild(IsHeaderSlot(slot) ? "headerReference" : "footerReference");
        AddAsciiAttribute(reference, "w:type", kSlotTypes[slot]);
        AddAsciiAttribute(reference, "r:id", id);
    }
    WriteDocxNoteProps(section.Footnotes, sectPr.AddWChild("footnotePr"));
    WriteDocxNoteProps(section.Endnotes, sectPr.AddWChild("endnotePr"));
    // The document keeps the kind of break with the section before it, while the XML states how a
    // section begins, so the value comes from the predecessor. The first section has none, and
    // nextPage is left out as the format's default. The search compares addresses, so section must
    // be the document's own object.
    const auto& sections = doc.SectionRanges();
    const auto at = std::find(sections.begin(), sections.end(), &section);
    if (at != sections.end() && at != sections.begin()) {
        static constexpr const char* kBreaks[] = {"continuous", "nextPage", "evenPage", "oddPage"};
        const int32_t kind = (*(at - 1))->Format.BreakKind;
        if (kind != kBreakNextPage && kind >= 0 && kind <= kBreakOddPage)
            AddAsciiAttribute(sectPr.AddWChild("type"), "w:val", kBreaks[kind]);
    }
    const TPageParams& p = section.PageParams;
    TXML& size = sectPr.AddWChild("pgSz");
    AddAsciiAttribute(size, "w:w", std::to_string(p.PageWidth));
    AddAsciiAttribute(size, "w:h", std::to_string(p.PageHeight));
    if (p.Orientation == 1)
        AddAsciiAttribute(size, "w:orient", "landscape");
    TXML& margins = sectPr.AddWChild("pgMar");
    AddAsciiAttribute(margins, "w:top", std::to_string(p.TopMargin));
    AddAsciiAttribute(margins, "w:right", std::to_string(p.RightMargin));
    AddAsciiAttribute(margins, "w:bottom", std::to_string(p.BottomMargin));
    AddAsciiAttribute(margins, "w:left", std::to_string(p.LeftMargin));
    AddAsciiAttribute(margins, "w:header", std::to_string(p.HeaderDistance));
    AddAsciiAttribute(margins, "w:footer", std::to_string(p.FooterDistance));
    {
        static constexpr const char* kPageFormats[] = {"decimal", "lowerLetter", "upperLetter", "lowerRoman",
                                                       "upperRoman"};
        TXML& numbers = sectPr.AddWChild("pgNumType");
        // A number above 4 has no entry in the table and is written as decimal.
        AddAsciiAttribute(numbers, "w:fmt", kPageFormats[section.PageNumberFormat <= 4 ? section.PageNumberFormat : 0]);
        if (section.PageNumberStart != -1)
            AddAsciiAttribute(numbers, "w:start", std::to_string(section.PageNumberStart));
    }
    const TSectionFormat& f = section.Format;
    TXML& cols = sectPr.AddWChild("cols");
    if (!f.EqualWidth)
        AddAsciiAttribute(cols, "w:equalWidth", "0");
    if (f.LineBetween)
        AddAsciiAttribute(cols, "w:sep", "1");
    AddAsciiAttribute(cols, "w:space", std::to_string(f.Spacing));
    if (f.ColumnCount > 1) {
        AddAsciiAttribute(cols, "w:num", std::to_string(f.ColumnCount));
        if (!f.EqualWidth) {
            // Columns is read up to kMaxColumns entries at most. The gap is written between
            // columns only: three columns give three widths and two spaces.
            const int32_t count = std::min(f.ColumnCount, kMaxColumns);
            for (int32_t c = 0; c < count; ++c) {
                TXML& col = cols.AddWChild("col");
                AddAsciiAttribute(col, "w:w", std::to_string(f.Columns[static_cast<size_t>(c)].Width));
                if (c + 1 < count)
                    AddAsciiAttribute(col, "w:space", std::to_string(f.Columns[static_cast<size_t>(c)].SpaceAfter));
            }
        }
    }
    // The schema places both elements after cols, in this order.
    if (p.SuppressEndnotes)
        sectPr.AddWChild("noEndnote");
    if (p.DifferentFirstPage)
        sectPr.AddWChild("titlePg");
}

// Writes a picture in the older VML form, sized by a style string instead of EMU attributes. As in
// WriteDocxDrawing, the image part comes first, and a failure there leaves parent unchanged.
void WriteDocxVmlPicture(TDocObject& picture, TXML& parent, DocxWriteState& s) {
    int64_t width = 0, height = 0;
    DisplayedSize(picture, width, height);
    const std::string id = WriteDocxImagePart(picture, s);
    if (id.empty())
        return;
    // Points with "." whatever the locale: %g of the C locale.
    char style[96];
    // A twip is a twentieth of a point, so 1440 twips by 720 give "width:72pt;height:36pt".
    std::snprintf(style, sizeof style, "width:%gpt;height:%gpt", static_cast<double>(width) * 0.05,
                  static_cast<double>(height) * 0.05);
    std::string text = style;
    // The pattern has no comma of its own, so any comma found is a decimal sign from the locale.
    std::replace(text.begin(), text.end(), ',', '.');
    TXML& shape = parent.AddWChild("pict").AddChild("v:shape");
    AddAsciiAttribute(shape, "style", text);
    TXML& data = shape.AddChild("v:imagedata");
    AddAsciiAttribute(data, "r:id", id);
    AddAsciiAttribute(data, "o:title", "");
    if (KeepsAspectRatio(picture)) {
        TXML& lock = shape.AddChild("o:lock");
        AddAsciiAttribute(lock, "v:ext", "edit");
        AddAsciiAttribute(lock, "aspectratio", "t");
    }
}
