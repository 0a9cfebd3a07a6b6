/*
 * Writes one content file of the book as XHTML from a range of the document's paragraphs, and
 * builds the links that lead into such files. Each paragraph's stream is walked item by item: text
 * waits in Pending until the format changes, a flush turns it into escaped text in Out, with a
 * span where needed, and the finished Out becomes an entry of Lines, which Write joins and saves.
 * The pass object is shared by the content files and carries the format tables, file names,
 * manifest and picture list. The format tables, names and first paragraphs are just looked up
 * here, so they must be filled before a file is written. Link targets and anchors agree because
 * both are built from the letter "a" and the mark's handle.
 */
#include "formats/ebook/EbookPass.h"

#include "document/AutoLists.h"
#include "document/DocObjects.h"
#include "document/Document.h"
#include "document/Fields.h"
#include "document/ParStream.h"
#include "document/Sections.h"
#include "files/OutputWriter.h"
#include "foundation/base/Arithmetic.h"
#include "foundation/base/Errors.h"
#include "foundation/base/Memory.h"
#include "foundation/drawing/FontManager.h"
#include "foundation/pictures/Jpeg.h"
#include "foundation/pictures/MetafilePicture.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/system/Files.h"
#include "foundation/system/Resources.h"
#include "foundation/text/CodePages.h"
#include "foundation/text/NumberText.h"
#include "foundation/text/TextUtils.h"
#include "platform/Environment.h"
#include "platform/FontEngine.h"
#include "platform/Locale.h"

#include <algorithm>
#include <cstring>

namespace {

// Stands in pairs around ready markup inside Pending. Text between a pair is neither upper-cased
// nor escaped, and the markers are dropped on output. A pair must stay within one run, because
// each run starts reading as plain text.
constexpr char16_t kMarkupMarker = 0x0001;
// A stream offset that ApplyFollowingFormatItems reads nothing from.
constexpr int32_t kNoFollowingItems = -1;
constexpr char16_t kNoBreakSpace = 0x00A0;
constexpr const char* kXhtmlDoctype =
    "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.1//EN\" \"http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd\">";

bool Defined(int32_t value) { return value != kUndefinedAttr; }

// A range test, so it relies on the break codes lying together between these two values.
bool IsBreakCode(uint8_t c) { return c >= kCodeParEnd && c <= kCodePageBreak; }

bool IsSymbolFont(int32_t font) { return Defined(font) && FontEntryCharset(font) == platform::kCharsetSymbol; }

// Two font entries can share one face. Without a font manager, or for an index outside the
// registry, the index itself is returned, so comparing two results still works.
int32_t FaceOf(int32_t font) {
    if (!FontManagerExists() || font < 0 || font >= static_cast<int32_t>(FontManager().Registry().size()))
        return font;
    return FontManager().Registry()[static_cast<size_t>(font)]->FaceId;
}

// Builds the key for the character format table. The line height has a slot of its own, so the
// same font in paragraphs of different line height gives different records.
TEbookCharRecord RecordOf(const TCharFormat& format, int32_t lineHeight) {
    TEbookCharRecord record{};
    std::copy(format.Slot.begin(), format.Slot.end(), record.begin());
    record[kEbookLineHeightSlot] = lineHeight;
    return record;
}

// Width and height of PNG or JPEG bytes, read from their headers.
bool ImagePixelSize(const std::vector<uint8_t>& b, int32_t& width, int32_t& height) {
    auto be16 = [&](size_t i) { return static_cast<int32_t>((b[i] << 8) | b[i + 1]); };
    // The first byte is widened to unsigned before the shift by 24, because a value of 0x80 or
    // more would otherwise be shifted into the sign bit of an int.
    auto be32 = [&](size_t i) { return static_cast<int32_t>((uint32_t(b[i]) << 24) | (b[i + 1] << 16) | (b[i + 2] << 8) | b[i + 3]); };
    // In a PNG the header chunk comes first: 8 bytes of signature, 4 of length and 4 of type put
    // the width at 16 and the height at 20, so 24 bytes are enough.
    if (b.size() >= 24 && b[0] == 0x89 && b[1] == 'P') {
        width = be32(16);
        height = be32(20);
        return true;
    }
    if (b.size() < 4 || b[0] != 0xFF || b[1] != 0xD8)
        return false;
    // Walks the JPEG segments after the two-byte start marker until a frame header is found. The
    // loop condition keeps the furthest read, byte i + 8, inside the data; data that ends first
    // gives false.
    size_t i = 2;
    while (i + 9 < b.size()) {
        if (b[i] != 0xFF) {
            ++i;
            continue;
        }
        const uint8_t marker = b[i + 1];
        // C0 to CF are frame headers except C4, C8 and CC, which lie in the same range but carry
        // no picture size. The height is stored ahead of the width.
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            height = be16(i + 5);
            width = be16(i + 7);
            return true;
        }
        // A segment's length counts its own two bytes but not the marker. A segment at 2 with
        // length 16 leads to 2 + 2 + 16 = 20.
        i += 2 + static_cast<size_t>(be16(i + 2));
    }
    return false;
}

// Writes a single piece and is then done with: its list, link and note state starts empty and is
// never reset as a whole. Write is the one entry point.
class TContentWriter {
public:
    TContentWriter(TEbookPass& pass, int32_t piece) : P(pass), Doc(pass.Doc), Piece(piece) {}
    uint64_t Write();

private:
    // --- Runs ---
    void AppendPendingText(std::u16string_view text) { Pending.append(text); }
    // The markup joins the waiting text, so a line break or dash does not split the run into two
    // spans.
    void AppendPendingMarkup(std::string_view markup) {
        Pending += kMarkupMarker;
        Pending += Utf8ToWide(markup);
        Pending += kMarkupMarker;
    }
    void FlushPendingText();
    void WriteTextRun(const std::u16string& text, bool reducedSize);
    int LookupCharFormat(const TCharFormat& format) const;
    bool NeedsSpan(int index) const;
    std::string SpanClass(int index) const;

    // --- Paragraphs ---
    void WriteParagraph(int32_t par);
    void WriteContent(int32_t par);
    void CloseList();
    std::string ListElement() const { return IsBulletFormat(OpenFormat) ? "ul" : "ol"; }
    void TakePendingAnchors();
    void Line(std::string text) { Lines.push_back(std::move(text)); }

    // --- Marks, fields, notes and pictures ---
    void MarkStart(TObjectHandle handle, const TPar& par, int32_t streamOffset);
    void MarkEnd(TObjectHandle handle);
    // The number at the start of a note's text: a link back to its reference.
    // A note mark without a mark range of its own is its note's first note
    // mark character; it stands for the handle of its note then.
    void NoteMarkStart(TObjectHandle handle, const TPar& par, int32_t streamOffset);
    void NoteMarkEnd(TObjectHandle handle);
    void ApplyFollowingFormatItems(const TPar& par, int32_t streamOffset);
    std::u16string NoteNumberText(const TField& reference) const;
    void WriteNumber(const TField& reference, const TPar& par, int32_t streamOffset);
    bool IsAutoNoteRefField(const TField* field) const;
    void WritePicture(TObjectHandle handle);
    void WriteGlyph(uint32_t key);
    // A negative FirstNotesPiece means that there are no notes pieces.
    bool InNotesFile() const { return Piece >= P.FirstNotesPiece && Piece <= P.LastNotesPiece && P.FirstNotesPiece >= 0; }

    TEbookPass& P;
    TDoc& Doc;
    int32_t Piece;
    std::vector<std::string> Lines;
    // The markup of the paragraph being written. What is added here directly comes ahead of the
    // text still in Pending, so code that needs the written order flushes first.
    std::string Out;
    // Text in the format Cur, already converted to UTF-16. It has to be flushed before Cur,
    // OpenLink or the symbol field changes, since the flush reads them all.
    std::u16string Pending;
    TCharFormat Cur{};
    uint32_t CodePage = 1252;
    int32_t LineHeight = kUndefinedAttr;
    bool ListOpen = false;
    int32_t OpenLevel = 0;
    int32_t OpenIndent = 0;
    int32_t OpenFormat = 0;
    // The number a numbered paragraph must have to continue the open list. It is 2 after a list
    // opens, grows by one with each item at the same or a shallower level, and stays as it is when
    // an item goes deeper. Bullets ignore it.
    int32_t ItemCounter = 0;
    // Ids of hidden headings, kept until the next written paragraph can hold them.
    std::vector<std::string> PendingAnchors;
    int32_t Written = 0;
    bool CoverPage = false;
    bool PicturePiece = false;
    std::string LastElement = "p";
    // The mark whose end has to write the closing link tag. Links must not nest in XHTML, so while
    // this is set, further marks write no link of their own.
    TObjectHandle OpenLink = kNoObject;
    // A note-reference field that wrote "{" for a note without a number.
    TObjectHandle BracedField = kNoObject;
    TObjectHandle OpenSymbol = kNoObject;
    int32_t SymbolFont = kUndefinedAttr;
    // The note whose text is being written, set when its range starts. NoteMarkDone is reset with
    // it and keeps the note's number from being written twice.
    TObjectHandle CurrentNote = kNoObject;
    bool NoteMarkDone = false;
};

// Depends on P.Context and LineHeight, which WriteParagraph sets for each paragraph. The format is
// normalized in a copy, so Cur keeps its real values; a negative result means that the format is
// not in the table.
int TContentWriter::LookupCharFormat(const TCharFormat& format) const {
    TCharFormat f = format;
    NormalizeEbookCharFormat(f);
    const TEbookCharRecord record = RecordOf(f, LineHeight);
    return P.Contexts[static_cast<size_t>(P.Context)].CharFormats.IndexOf(record.data());
}

// Text goes without a span on the cover page, when its format is not in the table, when it is the
// table's MaxIndex entry, or when it is listed in Plain.
bool TContentWriter::NeedsSpan(int index) const {
    const TEbookContext& context = P.Contexts[static_cast<size_t>(P.Context)];
    if (CoverPage || index < 0 || index == context.CharFormats.MaxIndex())
        return false;
    return std::find(context.Plain.begin(), context.Plain.end(), index) == context.Plain.end();
}

// Index 5 gives "t5" in context 0. In other contexts the tag name stands between the letter and
// the number, because each context counts its formats separately.
std::string TContentWriter::SpanClass(int index) const {
    return "t" + (P.Context == 0 ? std::string() : EbookTagName(P.Context)) + std::to_string(index);
}

// Accepts null, so it can be asked about OpenLink when no link is open.
bool TContentWriter::IsAutoNoteRefField(const TField* field) const {
    if (!field || field->Kind != kFieldOrdinary || field->Type != kFieldTypeNoteRef)
        return false;
    TMarkServices marks;
    marks.MarkRange = [this](TObjectHandle mark, TFragment& range) { return Doc.MarkRange(mark, range); };
    marks.MarkAtPosition = [this](const TTextPos& pos, int32_t kind) {
        return Doc.MarkAtPosition(pos, nullptr, {}, 255, kind);
    };
    const TField* reference = Doc.Fields.Get(field->FindReferencedNote(Doc.Fields, marks));
    return reference && reference->Automatic;
}

// Writes the waiting text in the current format and empties Pending. Inside a field that refers to
// an automatically numbered note the text is dropped instead, which is why WriteNumber sets
// OpenLink aside for its own flush.
void TContentWriter::FlushPendingText() {
    if (Pending.empty())
        return;
    if (IsAutoNoteRefField(Doc.Fields.Get(OpenLink))) {
        // The number was written in braces already.
        Pending.clear();
        return;
    }
    // Small capitals are imitated by splitting the text at changes of case. "Ab c" gives four
    // runs: "A" at full size, "b" reduced, the space at full size and "c" reduced. WriteTextRun
    // then upper-cases them.
    if (Cur[kCharSmallCaps] > 0) {
        std::u16string run;
        bool lower = false;
        bool markup = false;
        auto flush = [&] {
            if (!run.empty())
                WriteTextRun(run, lower);
            run.clear();
        };
        for (char16_t c : Pending) {
            // Characters of ready markup are not tested for case and start no new run, so a marker
            // pair always ends up whole in one run.
            if (c == kMarkupMarker) {
                markup = !markup;
                run += c;
                continue;
            }
            if (!markup) {
                const bool isLower = platform::UpperCase(std::u16string_view(&c, 1), "en-US") != std::u16string_view(&c, 1);
                if (isLower != lower && !run.empty())
                    flush();
                lower = isLower;
            }
            run += c;
        }
        flush();
    } else {
        WriteTextRun(Pending, false);
    }
    Pending.clear();
}

// Works on a copy of Cur, since the changes below hold for this run alone. The steps are ordered:
// upper case first, then spaces, then entities, because an upper-cased entity name would no longer
// be valid.
void TContentWriter::WriteTextRun(const std::u16string& text, bool reducedSize) {
    TCharFormat f = Cur;
    if (OpenSymbol != kNoObject && Defined(SymbolFont))
        f[kCharFont] = SymbolFont;
    // Inside the link of a note reference the script value is taken as 0 for the lookup, whatever
    // the document's format says.
    if (const TField* link = Doc.Fields.Get(OpenLink); link && link->Kind == kFieldNoteReference)
        f[kCharScript] = 0;
    // Letters that were lower case get 80 percent of the size: 20 becomes 16.
    if (reducedSize && Defined(f[kCharSize]))
        f[kCharSize] = MulDiv(f[kCharSize], 80, 100);
    const int index = LookupCharFormat(f);
    const bool span = NeedsSpan(index);
    if (span)
        Out += "<span class=\"" + SpanClass(index) + "\">";
    std::u16string t = text;
    if (Cur[kCharSmallCaps] > 0 || Cur[kCharAllCaps] > 0) {
        std::u16string upper;
        bool markup = false;
        std::u16string piece;
        // Text between markers is copied unchanged, so a line break tag or a dash entity keeps its
        // lower-case name.
        for (char16_t c : t) {
            if (c == kMarkupMarker) {
                upper += markup ? piece : platform::UpperCase(piece, platform::UserLocaleTag());
                piece.clear();
                upper += c;
                markup = !markup;
                continue;
            }
            piece += c;
        }
        upper += markup ? piece : platform::UpperCase(piece, platform::UserLocaleTag());
        t = std::move(upper);
    }
    // HTML folds a row of spaces into one. All but the last become no-break spaces, so three
    // spaces give two no-break ones and an ordinary one, where the line can still break.
    for (size_t i = 0; i + 1 < t.size(); ++i)
        if (t[i] == u' ' && t[i + 1] == u' ')
            t[i] = kNoBreakSpace;
    std::u16string escaped;
    bool markup = false;
    for (char16_t c : t) {
        if (c == kMarkupMarker) {
            markup = !markup;
            continue;
        }
        const char* entity = markup ? nullptr : EbookEntity(c);
        if (entity)
            escaped += Utf8ToWide(entity);
        else
            escaped += c;
    }
    Out += EbookUtf8(escaped);
    if (span)
        Out += "</span>";
}

void TContentWriter::TakePendingAnchors() {
    for (const std::string& name : PendingAnchors)
        Out += "<a id=\"" + name + "\"></a>";
    PendingAnchors.clear();
}

// Every open level holds an open item, because an inner list stands inside its parent's item. From
// level 2 this writes three pairs of closing tags. The tag name comes from OpenFormat, so the list
// must be closed before that changes.
void TContentWriter::CloseList() {
    if (!ListOpen)
        return;
    for (int32_t l = OpenLevel; l >= 0; --l) {
        Line("</li>");
        Line("</" + ListElement() + ">");
    }
    ListOpen = false;
}

// With continuous numbering on, an automatic note is numbered from its Number in the format of the
// first section, or in a fixed format when there are no sections. Otherwise, and for custom marks,
// the stored number text is used.
std::u16string TContentWriter::NoteNumberText(const TField& reference) const {
    if (Options().LoadSave.EbookNoteContNum && reference.Automatic) {
        int32_t code = reference.Endnote ? 2 : 0;
        if (!Doc.SectionRanges().empty()) {
            const TSection& first = *Doc.SectionRanges().front();
            code = reference.Endnote ? first.Endnotes.NumberFormat : first.Footnotes.NumberFormat;
        }
        return AnsiToWide(FormatNumberByCode(reference.Number, code), 1252);
    }
    return AnsiToWide(reference.NumberText, 1252);
}

// Looks ahead with a walker of its own at the attributes directly behind a mark, so that a number
// written at the mark already has the format of the text it stands for. The main walker reads the
// same items again and sets the same values. Pending must be empty here, as Cur changes without a
// flush.
void TContentWriter::ApplyFollowingFormatItems(const TPar& par, int32_t streamOffset) {
    if (streamOffset < 0)
        return;
    TStreamWalker walker(par.Stream, streamOffset);
    TStreamElement e;
    while (walker.Next(e) && e.IsItem && IsAttributeKind(e.Kind)) {
        Cur[e.Kind] = static_cast<int32_t>(e.Value);
        if (e.Kind == kCharFont && !IsSymbolFont(Cur[kCharFont]))
            CodePage = FontCodePage(Cur[kCharFont]);
    }
}

// Writes the number in braces, such as "{3}", as a run of its own. Callers flush first, or earlier
// text would join the run and take its format.
void TContentWriter::WriteNumber(const TField& reference, const TPar& par, int32_t streamOffset) {
    ApplyFollowingFormatItems(par, streamOffset);
    AppendPendingText(u"{" + NoteNumberText(reference) + u"}");
    // Flushed outside the link test: this text is the link's own.
    const TObjectHandle link = OpenLink;
    OpenLink = kNoObject;
    FlushPendingText();
    OpenLink = link;
}

void TContentWriter::NoteMarkStart(TObjectHandle handle, const TPar& par, int32_t streamOffset) {
    if (!InNotesFile())
        return;
    const TField* note = Doc.Fields.Get(CurrentNote);
    const TField* reference = note ? Doc.Fields.Get(note->Reference) : nullptr;
    if (!reference)
        return;
    // Set before anything is written, so the note mark character that follows in the text does not
    // start the number again.
    NoteMarkDone = true;
    FlushPendingText();
    ApplyFollowingFormatItems(par, streamOffset);
    const bool linkWasOpen = OpenLink != kNoObject;
    if (!linkWasOpen)
        Out += "<a href=\"" + MarkHref(P, note->Reference) + "\">";
    // An automatic number is complete at once, so its link is closed here and OpenLink stays
    // empty. A custom mark gets its text from the characters that follow, so the brace and the
    // link stay open until NoteMarkEnd.
    if (reference->Automatic) {
        WriteNumber(*reference, par, streamOffset);
        if (!linkWasOpen)
            Out += "</a>";
    } else {
        Out += "{";
        if (!linkWasOpen)
            OpenLink = handle;
    }
}

void TContentWriter::NoteMarkEnd(TObjectHandle handle) {
    if (!InNotesFile())
        return;
    const TField* note = Doc.Fields.Get(CurrentNote);
    const TField* reference = note ? Doc.Fields.Get(note->Reference) : nullptr;
    // The flush puts the custom mark's text inside the braces. An automatic number has its closing
    // brace already.
    if (reference && !reference->Automatic) {
        FlushPendingText();
        Out += "}";
    }
    if (OpenLink == handle) {
        Out += "</a>";
        OpenLink = kNoObject;
    }
}

// streamOffset is the place just behind the mark's item, where the look-ahead for a number's
// format begins.
void TContentWriter::MarkStart(TObjectHandle handle, const TPar& par, int32_t streamOffset) {
    TField* mark = Doc.Fields.Get(handle);
    if (!mark)
        return;
    const std::string id = "a" + std::to_string(handle);
    switch (mark->Kind) {
    case kFieldBookmark:
    case kFieldNote:
        if (mark->Kind == kFieldNote) {
            CurrentNote = handle;
            NoteMarkDone = false;
        }
        // The anchor goes straight into Out, ahead of any waiting text, and so does not split a
        // run. Inside an open link a span carries the id, because a link must not contain another.
        Out += OpenLink != kNoObject ? "<span id=\"" + id + "\"></span>" : "<a id=\"" + id + "\"></a>";
        return;
    // A note reference is both a target and a link: its id is where the note's number leads back
    // to, and its own link leads to the note's text. With a custom mark the link stays open for
    // the mark's text, and MarkEnd closes it.
    case kFieldNoteReference: {
        FlushPendingText();
        const bool linkWasOpen = OpenLink != kNoObject;
        if (linkWasOpen) {
            Out += "<span id=\"" + id + "\"></span>";
        } else {
            Out += "<a id=\"" + id + "\"></a><a href=\"" + MarkHref(P, mark->Note) + "\">";
        }
        if (mark->Automatic) {
            WriteNumber(*mark, par, streamOffset);
            if (!linkWasOpen)
                Out += "</a>";
        } else if (!linkWasOpen) {
            Out += "{";
            OpenLink = handle;
        }
        return;
    }
    case kFieldNoteMark:
        NoteMarkStart(handle, par, streamOffset);
        return;
    default: break;
    }
    // A field proper.
    if (mark->Type == kFieldTypeSymbol) {
        FlushPendingText();
        OpenSymbol = handle;
        int32_t code = 0;
        std::string fontName;
        ParseSymbolField(mark->Instruction, code, fontName);
        // Stays undefined when the field names no font or the font is not registered; the text
        // then keeps its current font.
        SymbolFont = kUndefinedAttr;
        if (FontManagerExists() && !fontName.empty()) {
            const int32_t entry = FontManager().FindRegFontByName(fontName);
            if (entry >= 0)
                SymbolFont = entry;
        }
        return;
    }
    const bool link = mark->Type == kFieldTypeHyperlink ||
                      ((mark->Type == kFieldTypePageRef || mark->Type == kFieldTypeNoteRef) && mark->IsHyperlinked());
    if (!link)
        return;
    FlushPendingText();
    std::string href;
    const TField* reference = nullptr;
    if (mark->Type == kFieldTypeHyperlink) {
        std::string address, location, tip;
        ParseHyperlinkField(mark->Instruction, address, location, tip);
        // A location wins over the address, which is then ignored.
        if (!location.empty()) {
            href = BookmarkHref(P, location, Piece);
        } else {
            const std::string start = LowerAscii(address.substr(0, 4));
            if (start == "www.")
                href = "http://" + address;
            else if (start == "http" || address.find('@') != std::string::npos)
                href = address;
        }
        href = EbookUtf8(EscapeEntities(AnsiToWide(href, 1252)));
    } else if (mark->Type == kFieldTypePageRef) {
        bool hyperlink = false, relative = false;
        std::string bookmark;
        ParsePageRefField(mark->Instruction, hyperlink, relative, bookmark);
        href = BookmarkHref(P, bookmark, Piece);
    } else {
        TMarkServices marks;
        marks.MarkRange = [this](TObjectHandle m, TFragment& range) { return Doc.MarkRange(m, range); };
        marks.MarkAtPosition = [this](const TTextPos& pos, int32_t kind) {
            return Doc.MarkAtPosition(pos, nullptr, {}, 255, kind);
        };
        reference = Doc.Fields.Get(mark->FindReferencedNote(Doc.Fields, marks));
        if (reference)
            href = MarkHref(P, reference->Note);
    }
    // Without a target no link is opened and OpenLink stays unset, so the field's own text is
    // written as plain text and MarkEnd finds nothing to close.
    if (href.empty())
        return;
    const bool linkWasOpen = OpenLink != kNoObject;
    if (!linkWasOpen)
        Out += "<a href=\"" + href + "\">";
    // The reference is not null here, since for this field href is filled only after the note was
    // found. For an automatic note the number is written now, and the field's own text is dropped
    // at the flush as long as OpenLink is this field.
    if (mark->Type == kFieldTypeNoteRef) {
        if (reference->Automatic) {
            WriteNumber(*reference, par, streamOffset);
        } else {
            Out += "{";
            BracedField = handle;
        }
    }
    if (!linkWasOpen)
        OpenLink = handle;
}

// Closes just what the same handle opened; a mark that opened nothing, or whose link was closed at
// the end of its paragraph, writes no tag.
void TContentWriter::MarkEnd(TObjectHandle handle) {
    TField* mark = Doc.Fields.Get(handle);
    if (!mark)
        return;
    switch (mark->Kind) {
    case kFieldNoteReference:
        if (OpenLink == handle) {
            FlushPendingText();
            Out += "}</a>";
            OpenLink = kNoObject;
        }
        return;
    case kFieldNoteMark:
        NoteMarkEnd(handle);
        return;
    case kFieldOrdinary: break;
    default: return;
    }
    if (mark->Type == kFieldTypeSymbol) {
        // Flushed while the symbol field is still open, so that its text is looked up in the
        // field's font.
        FlushPendingText();
        if (OpenSymbol == handle)
            OpenSymbol = kNoObject;
        return;
    }
    if (mark->Type != kFieldTypePageRef && mark->Type != kFieldTypeNoteRef && mark->Type != kFieldTypeHyperlink)
        return;
    // This must come before OpenLink is cleared: the flush recognizes an automatic note's field by
    // it, and the text would otherwise appear a second time behind the number.
    FlushPendingText();
    if (BracedField == handle) {
        Out += "}";
        BracedField = kNoObject;
    }
    if (OpenLink == handle) {
        Out += "</a>";
        OpenLink = kNoObject;
    }
}

void TContentWriter::WriteContent(int32_t par) {
    TPar& p = Doc.Par(par);
    Cur = EbookStartFormat(Doc, par);
    CodePage = IsSymbolFont(Cur[kCharFont]) ? 1252 : FontCodePage(Cur[kCharFont]);
    // A list paragraph that does not become an HTML list item still shows its number or bullet,
    // written as ordinary text in the paragraph's starting format.
    if (p.Format[kParList] != kNoAutoList && !IsHtmlListItem(P, par)) {
        const std::u16string number = ListMarkerTextOf(Doc, par);
        AppendPendingText(number);
        FlushPendingText();
    }
    p.Normalize();
    const uint8_t* plain = p.PlainText().Data();
    const int32_t chars = p.CharCount();
    // Position in the plain text, used to look at neighbouring characters. Text adds its length
    // and a character item adds one; attributes and range marks add nothing.
    int32_t index = 0;
    TStreamWalker walker(p.Stream);
    TStreamElement e;
    while (walker.Next(e)) {
        if (!e.IsItem) {
            const uint8_t* bytes = p.Stream.Data() + e.Offset;
            int32_t k = 0;
            // HTML drops spaces at the start of a line, so those at the start of the paragraph or
            // behind a break become no-break spaces.
            if (index == 0 || (index > 0 && IsBreakCode(plain[index - 1])))
                for (; k < e.Length && bytes[k] == ' '; ++k)
                    Pending += kNoBreakSpace;
            // Text in a symbol font is written as one small picture for each character. The byte
            // is moved into the range from 0xF000, so 0x41 is looked up as 0xF041.
            if (IsSymbolFont(Cur[kCharFont])) {
                FlushPendingText();
                for (; k < e.Length; ++k)
                    WriteGlyph(0xF000u | bytes[k]);
            } else if (k < e.Length) {
                AppendPendingText(AnsiToWide(std::string_view(reinterpret_cast<const char*>(bytes + k),
                                                              static_cast<size_t>(e.Length - k)),
                                             CodePage));
            }
            index += e.Length;
            continue;
        }
        if (IsAttributeKind(e.Kind)) {
            const int32_t value = static_cast<int32_t>(e.Value);
            if (e.Kind == kCharFont) {
                // A change between entries of the same face does not end the run. The waiting text
                // is in UTF-16 already, so a new code page affects just what follows.
                if (FaceOf(value) != FaceOf(Cur[kCharFont]))
                    FlushPendingText();
                if (!IsSymbolFont(value))
                    CodePage = FontCodePage(value);
            } else {
                FlushPendingText();
            }
            Cur[e.Kind] = value;
            continue;
        }
        if (e.Kind == kItemRangeStart) {
            MarkStart(e.Value, p, walker.Offset());
            continue;
        }
        if (e.Kind == kItemRangeEnd) {
            MarkEnd(e.Value);
            continue;
        }
        if (!IsCharacterKind(e.Kind))
            continue;
        switch (e.Kind) {
        case kItemSpecialChar:
            switch (e.Value) {
            case kCodeLineBreak:
                AppendPendingMarkup("<br/>");
                // A line break with nothing behind it before the next break would show no empty
                // line, so a no-break space is put there.
                if (index + 1 < chars && IsBreakCode(plain[index + 1]))
                    Pending += kNoBreakSpace;
                break;
            // Tabs and wide spaces become ordinary spaces. Two in a row still keep their width of
            // two, since WriteTextRun makes the first one a no-break space.
            case kCodeTab:
            case kCodeEnSpace:
            case kCodeEmSpace:
            case kCodeQuarterEmSpace: Pending += u' '; break;
            case kCodeNoBreakSpace: Pending += kNoBreakSpace; break;
            case kCodeNonBreakingHyphen: Pending += u'-'; break;
            case kCodeEmDash: AppendPendingMarkup("&mdash;"); break;
            case kCodeEnDash: AppendPendingMarkup("&ndash;"); break;
            case kCodeNoteMark: {
                if (InNotesFile() && !NoteMarkDone && OpenLink == kNoObject && CurrentNote != kNoObject) {
                    // The character is in its own format already.
                    NoteMarkStart(CurrentNote, p, kNoFollowingItems);
                    if (OpenLink == CurrentNote) {
                        const TField* note = Doc.Fields.Get(CurrentNote);
                        AppendPendingText(AnsiToWide(Doc.Fields.Get(note->Reference)->NumberText, 1252));
                    }
                    NoteMarkEnd(CurrentNote);
                    break;
                }
                // A custom note mark shows its own text inside the braces.
                const TField* link = Doc.Fields.Get(OpenLink);
                if (link && link->Kind == kFieldNoteReference)
                    AppendPendingText(AnsiToWide(link->NumberText, 1252));
                else if (link && link->Kind == kFieldNoteMark)
                    if (const TField* note = Doc.Fields.Get(CurrentNote))
                        if (const TField* reference = Doc.Fields.Get(note->Reference))
                            AppendPendingText(AnsiToWide(reference->NumberText, 1252));
                break;
            }
            default: break;
            }
            break;
        case kItemWideChar:
            if (IsSymbolFont(Cur[kCharFont])) {
                FlushPendingText();
                WriteGlyph(e.Value & 0xFFFF);
            } else {
                Pending += static_cast<char16_t>(e.Value & 0xFFFF);
            }
            break;
        case kItemPicture:
        case kItemOleObject: WritePicture(e.Value); break;
        default: break;
        }
        ++index;
    }
    FlushPendingText();
    // A link cannot reach beyond its paragraph's element. One whose range goes on is closed here,
    // and its text in later paragraphs is written without a link.
    if (OpenLink != kNoObject) {
        Out += "</a>";
        OpenLink = kNoObject;
        BracedField = kNoObject;
    }
}

void TContentWriter::WriteParagraph(int32_t par) {
    // A hidden heading writes no element, but links and the contents may still lead to it, so its
    // ids are handed to the next paragraph. It does not count in Written.
    if (IsHiddenHeading(P, par)) {
        if (P.AnchorPars.contains(par))
            PendingAnchors.push_back("ncx" + std::to_string(par));
        const TPar& p = Doc.Par(par);
        TStreamWalker walker(p.Stream);
        TStreamElement e;
        while (walker.Next(e))
            if (e.IsItem && e.Kind == kItemRangeStart)
                if (const TField* mark = Doc.Fields.Get(e.Value);
                    mark && (mark->Kind == kFieldBookmark || mark->Kind == kFieldNoteReference))
                    PendingAnchors.push_back("a" + std::to_string(e.Value));
        return;
    }
    TPar& p = Doc.Par(par);
    const TParFormat reduced = ReducedEbookParFormat(P, par, PicturePiece);
    // Set ahead of the lookups below, because the context selects the format tables and the class
    // names.
    P.Context = ParagraphHeadingLevel(Doc, par);
    const std::string element = EbookTagName(P.Context);
    LastElement = element;
    LineHeight = EbookLineHeight(P, par);
    TEbookContext& context = P.Contexts[static_cast<size_t>(P.Context)];

    const bool item = IsHtmlListItem(P, par) && !CoverPage;
    int32_t level = 0;
    std::array<int32_t, 2> record{};
    int32_t number = 0;
    if (item) {
        const TAutoList* list = Doc.Lists.Get(p.Format[kParList]);
        level = list->IsSingleLevel() ? 0 : std::clamp(p.Format[kParListLevel], 0, kListLevelCount - 1);
        record = ListFormatRecord(P, par);
        if (auto it = P.ListNumbers.find(par); it != P.ListNumbers.end())
            number = it->second;
    }
    // An open list ends at a paragraph that is no item, at another format, or at a break in the
    // numbering: after items 1 and 2 the counter is 3, so an item numbered 1 starts a new list.
    // This comes before OpenFormat is overwritten, as the closing tags depend on it.
    if (ListOpen && (!item || record[1] != OpenFormat || (!IsBulletFormat(OpenFormat) && ItemCounter != number)))
        CloseList();
    if (item && ListOpen) {
        // Going deeper leaves the parent's item open and nests the new lists in it. From level 0
        // to 2 this gives a list, an item of class "linone", a second list and then the item
        // itself.
        if (level > OpenLevel) {
            for (int32_t l = OpenLevel + 1; l <= level; ++l) {
                Line("<" + ListElement() + ">");
                if (l < level)
                    Line("<li class=\"linone\">");
            }
            Out = "<li>";
        } else {
            // Coming back from level 2 to 0 closes two inner lists with their items; the single
            // closing tag below then ends the earlier item of level 0.
            for (int32_t l = OpenLevel; l > level; --l) {
                Line("</li>");
                Line("</" + ListElement() + ">");
            }
            Line("</li>");
            Out = level == 0 ? "<li class=\"li1\">" : "<li>";
            ++ItemCounter;
        }
        OpenLevel = level;
    } else if (item) {
        ListOpen = true;
        OpenLevel = level;
        OpenIndent = record[0];
        OpenFormat = record[1];
        ItemCounter = 2;
        // A list that opens at level 0 can carry the class of its format. One that opens deeper
        // gets empty outer items first, with "linone1" for the outermost and "linone" for the
        // rest.
        if (level == 0) {
            const int j = P.ListFormats.IndexOf(record.data());
            const bool plain = j < 0 || std::find(P.ListFormatsWithoutClass.begin(), P.ListFormatsWithoutClass.end(),
                                                  j) != P.ListFormatsWithoutClass.end();
            Line("<" + ListElement() + (plain ? std::string() : " class=\"l" + std::to_string(j) + "\"") + ">");
            Out = "<li class=\"li1\">";
        } else {
            for (int32_t l = 0; l <= level; ++l) {
                Line("<" + ListElement() + ">");
                if (l < level)
                    Line(l == 0 ? "<li class=\"linone1\">" : "<li class=\"linone\">");
            }
            Out = "<li>";
        }
    } else {
        Out.clear();
        if (CoverPage) {
            Out = "<" + element + " class=\"p0\">";
        } else {
            // A format that is not in the table is treated like the MaxIndex one. That one is
            // written without a class if the paragraph has a first-line indent, and with the class
            // of NoIndentRecord if it has none. Any other gets the element's name and its index,
            // such as "p3".
            int index = context.ParFormats.IndexOf(reduced.Slot.data());
            const int top = context.ParFormats.MaxIndex();
            if (index < 0)
                index = top;
            if (index == top && reduced[kParFirstIndent] != 0)
                Out = "<" + element + ">";
            else
                Out = "<" + element + " class=\"" + element +
                      std::to_string(index == top ? context.NoIndentRecord : index) + "\">";
        }
    }
    TakePendingAnchors();
    if (P.AnchorPars.contains(par))
        Out += "<a id=\"ncx" + std::to_string(par) + "\"></a>";
    const int32_t chars = p.CharCount();
    const uint8_t first = chars > 0 ? p.PlainText().Data()[0] : 0;
    // One character, or two of which the first is a column or page break, counts as a blank
    // paragraph, unless it belongs to a list and has a marker to show.
    const bool content = chars > 2 || (chars == 2 && first != kCodeColumnBreak && first != kCodePageBreak) ||
                         p.Format[kParList] != kNoAutoList;
    if (content) {
        WriteContent(par);
    } else {
        // A blank paragraph keeps its bookmarks as anchors and gets a no-break space in the format
        // of its last character, because an empty element would take up no height.
        TStreamWalker walker(p.Stream);
        TStreamElement e;
        while (walker.Next(e))
            if (e.IsItem && e.Kind == kItemRangeStart)
                if (const TField* mark = Doc.Fields.Get(e.Value); mark && mark->Kind == kFieldBookmark)
                    Out += "<a id=\"a" + std::to_string(e.Value) + "\"></a>";
        TCharFormat end;
        Doc.CharFormatInParagraph(par, std::max(0, chars - 1), end);
        const int index = LookupCharFormat(end);
        if (NeedsSpan(index))
            Out += "<span class=\"" + SpanClass(index) + "\">&nbsp;</span>";
        else
            Out += "&nbsp;";
    }
    // A list item stays open, since a deeper list may still go into it. The next item or CloseList
    // writes its closing tag.
    if (!item)
        Out += "</" + element + ">";
    Line(std::move(Out));
    // A string that was moved from has no guaranteed content, so it is emptied before the next
    // use.
    Out.clear();
    ++Written;
}

// Saves the picture under Ops/images if needed, enters it in the manifest and writes its image
// tag. A missing picture, or one that yields no bytes, leaves nothing behind.
void TContentWriter::WritePicture(TObjectHandle handle) {
    FlushPendingText();
    TDocObject* object = Doc.Objects.Get(handle);
    if (!object || !object->Picture)
        return;
    TDocObjectImage& image = *object->Picture;
    const bool cover = handle == P.CoverObject;
    const bool wasReleased = image.Released();
    std::vector<uint8_t> bytes;
    // JPEG pictures stay JPEG and the cover always becomes one; everything else is written as PNG.
    bool jpeg = image.Kind == kImageJpeg || cover;
    auto stored = [&] {
        std::vector<uint8_t> data;
        if (image.Kind == kImageMetafile) {
            image.BuildPngData();
            data = image.PngRendering();
        } else if (!image.DataFileName().empty()) {
            TMemory memory;
            memory.LoadFromFile(image.DataFileName());
            data.assign(memory.Data(), memory.Data() + memory.Size());
        }
        return data;
    };
    if (jpeg && image.Kind == kImageMetafile && image.Metafile()) {
        // A metafile cover is played straight into the JPEG at its shown size.
        image.SetReleased(false);
        try {
            int32_t width = 0, height = 0;
            object->GetPixelSize(width, height);
            TJpegImage picture;
            EnhMetafileToJpeg(*image.Metafile(), picture, width, height);
            picture.SaveToStream(bytes);
        } catch (const std::exception&) {
            // A metafile that cannot be converted is left out of the book through the test for
            // empty bytes below, and the export goes on.
            bytes.clear();
        }
    } else {
        bytes = stored();
        if (jpeg && image.Kind != kImageJpeg && !bytes.empty())
            bytes = PngBytesToJpeg(bytes);
    }
    if (!jpeg && image.Kind == kImagePng)
        bytes = RepackFourBitPng(bytes);
    // Reading the data may have loaded a picture that was released before; it is released again
    // when memory is short.
    if (wasReleased && PictureMemory().OverLimit())
        image.SetReleased(true);
    if (bytes.empty())
        return;
    std::string name;
    const std::string extension = jpeg ? ".jpg" : ".png";
    // A picture with the same bytes as an earlier one reuses that file and its manifest entry.
    // Covers and pictures on pages of their own neither look for an earlier file nor are
    // remembered for later ones.
    if (!PicturePiece && !cover) {
        for (const auto& [earlier, contents] : P.WrittenImages)
            if (contents == bytes)
                name = earlier;
    }
    if (name.empty()) {
        name = (cover ? std::string("cover") : "img" + std::to_string(++P.ImageCounter)) + extension;
        CreateFolderTree(P.Folder + "Ops/images");
        const std::string path = P.Folder + "Ops/images/" + name;
        if (!SaveStringToFile(path, std::string(bytes.begin(), bytes.end())))
            throw EFileError("Error writing file \"" + name + "\".", name, true);
        TXML& item = P.Manifest->AddChild("item");
        item.AddAttribute("id", name.substr(0, name.rfind('.')));
        item.AddAttribute("href", "images/" + name);
        item.AddAttribute("media-type", jpeg ? "image/jpeg" : "image/png");
        if (!PicturePiece && !cover)
            P.WrittenImages.emplace_back(name, bytes);
    }
    if (PicturePiece && cover)
        P.CoverFile = P.Names[static_cast<size_t>(Piece)];
    // The last attribute's quote is left open on purpose: each addition below starts by closing
    // it, and the final one ends the tag.
    std::string markup = "<img src=\"images/" + name;
    // Twips to pixels at 96 per inch: a scaled width of 2880 gives 96 * 2880 / 1440 = 192.
    const int32_t shownWidth = MulDiv(96, MulDivPercent(object->Width, object->HorizontalScale), 1440);
    const int32_t shownHeight = MulDiv(96, MulDivPercent(object->Height, object->VerticalScale), 1440);
    if (PicturePiece) {
        // On a picture page the longer side fills the page and the other one is merely limited,
        // which keeps the proportions.
        markup += shownWidth < shownHeight ? "\" style=\"height:100%;max-width:100%"
                                           : "\" style=\"width:100%;max-height:100%";
    } else {
        int32_t width = 0, height = 0;
        // The size is left out when the file's own pixels already match it. If the header cannot
        // be read, it is written.
        if (!ImagePixelSize(bytes, width, height) || width != shownWidth || height != shownHeight)
            markup += "\" width=\"" + std::to_string(shownWidth) + "\" height=\"" + std::to_string(shownHeight);
    }
    markup += "\" alt=\"" + name + "\"/>";
    Out += markup;
}

// Writes into Out directly, so callers flush the waiting text first to keep the order. A glyph
// without a picture is skipped.
void TContentWriter::WriteGlyph(uint32_t key) {
    TCharFormat f = Cur;
    if (OpenSymbol != kNoObject && Defined(SymbolFont))
        f[kCharFont] = SymbolFont;
    const std::string name = SymbolGlyphImage(P, f, key);
    if (!name.empty())
        Out += "<img src=\"images/" + name + "\" alt=\"" + name + "\"/>";
}

// Writes the whole file and returns its size on disk in bytes. Both page flags are set before the
// first paragraph, since the choice of style sheet and the paragraph markup depend on them.
uint64_t TContentWriter::Write() {
    const int32_t first = P.FirstPars[static_cast<size_t>(Piece)];
    const int32_t last = LastParagraphOfFile(P, Piece);
    const TDocObject* cover = Doc.Objects.Get(P.CoverObject);
    // The cover may follow a hidden heading that opens the piece; that heading writes no element,
    // so the picture still comes first.
    CoverPage = cover && IsPagePicture(*cover) &&
                (first == P.CoverPar || (IsHiddenHeading(P, first) && first + 1 == P.CoverPar));
    PicturePiece = IsPicturePiece(P, Piece);
    Line("<?xml version=\"1.0\" encoding=\"utf-8\"?>");
    Line(kXhtmlDoctype);
    Line("<html xmlns=\"http://www.w3.org/1999/xhtml\" xml:lang=\"" + P.Language + "\">");
    Line("<head>");
    Line("<meta http-equiv=\"Content-Type\" content=\"application/xhtml+xml; charset=utf-8\"/>");
    Line("<meta name=\"Generator\" content=\"Quillane Word Processor 1.6.6.4\"/>");
    Line(std::string("<link rel=\"stylesheet\" type=\"text/css\" href=\"") + (CoverPage ? "cover.css" : "style.css") +
         "\"/>");
    Line("<title>" + EbookUtf8(EscapeEntities(P.Titles[static_cast<size_t>(Piece)])) + "</title>");
    Line("</head>");
    Line("<body>");
    for (int32_t par = first; par <= last; ++par)
        WriteParagraph(par);
    CloseList();
    // Hidden headings at the end have no following paragraph to take their ids, so an extra
    // element holds them. The list is closed before this, or the element would land inside its
    // last item.
    if (!PendingAnchors.empty()) {
        Out.clear();
        TakePendingAnchors();
        Line("<" + LastElement + ">" + Out + "</" + LastElement + ">");
        Out.clear();
    } else if (Written == 0) {
        // XHTML 1.1 does not allow an empty body.
        Line("<p></p>");
    }
    Line("</body>");
    Line("</html>");
    std::string text;
    for (const std::string& line : Lines)
        text += line + "\r\n";
    const std::string path = P.Folder + "Ops/" + P.Names[static_cast<size_t>(Piece)];
    if (!SaveStringToFile(path, text))
        throw EFileError("Error writing file \"" + path + "\".", path, true);
    // The pass is shared, so the context of a closing heading must not stay behind in it.
    P.Context = 0;
    return GetFileSizeByName(path);
}

} // namespace

std::u16string EscapeEntities(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (char16_t c : text) {
        if (const char* entity = EbookEntity(c))
            out += Utf8ToWide(entity);
        else
            out += c;
    }
    return out;
}

std::string EbookUtf8(std::u16string_view text) { return WideToUtf8(text); }

namespace {

// The content file that holds the paragraph; -1 for none.
int32_t FileOfParagraph(const TEbookPass& pass, int32_t par) {
    // Continuation pieces are passed over, and the search stops one short of the piece count, so
    // the last index is never a result.
    for (int32_t n = 0; n + 1 < pass.PieceCount(); ++n)
        if (!IsContinuationPiece(pass, n) && pass.FirstPars[static_cast<size_t>(n)] <= par &&
            LastParagraphOfFile(pass, n) >= par)
            return n;
    return -1;
}

} // namespace

// Gives an empty string when the bookmark is unknown or lies in no content file; MarkStart then
// writes no link.
std::string BookmarkHref(TEbookPass& pass, const std::string& name, int32_t currentPiece) {
    const TObjectHandle mark = pass.Doc.Fields.FindBookmark(name);
    const TField* field = mark != kNoObject ? pass.Doc.LocatedField(mark) : nullptr;
    if (!field)
        return {};
    const int32_t n = FileOfParagraph(pass, field->StartPar);
    if (n < 0)
        return {};
    const std::string anchor = "#a" + std::to_string(mark);
    // The names are compared, not the piece numbers, as pieces can share a file. A link within one
    // file needs just the anchor, such as "#a12"; a negative current piece always gets the file
    // name too.
    if (currentPiece >= 0 && pass.Names[static_cast<size_t>(n)] == pass.Names[static_cast<size_t>(currentPiece)])
        return anchor;
    return pass.Names[static_cast<size_t>(n)] + anchor;
}

// Always includes the file name, even for a mark in the file being written, since the caller's
// piece is not known here.
std::string MarkHref(TEbookPass& pass, TObjectHandle mark) {
    const TField* field = pass.Doc.LocatedField(mark);
    if (!field)
        return {};
    const int32_t n = FileOfParagraph(pass, field->StartPar);
    if (n < 0)
        return {};
    return pass.Names[static_cast<size_t>(n)] + "#a" + std::to_string(mark);
}

// A new writer for each piece keeps open lists, links and notes from running over into the next
// file.
uint64_t WriteEbookContentFile(TEbookPass& pass, int32_t piece) { return TContentWriter(pass, piece).Write(); }
