/*
 * Writes what surrounds the main text of a Word binary file: field, bookmark and note marks,
 * pictures, the note and header stories, and the tables that index them. WriteWordMark and
 * EndOpenWordMarks run while text is being written and only collect character positions in the
 * shared WordWriteState. The story writers then append their text, set the story lengths and
 * advance StoryBase. The table writers turn the collected positions into tables and enter each
 * place in the header. They close their tables with the story lengths, so they must run after the
 * stories are complete.
 */
#include "formats/msword/WordWriteState.h"

#include "document/DocFlags.h"
#include "document/DocObjects.h"
#include "document/Document.h"
#include "document/Fields.h"
#include "document/ParStream.h"
#include "document/Sections.h"
#include "files/OutputWriter.h"
#include "foundation/base/Memory.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/text/CodePages.h"

#include <algorithm>

namespace {

// Field instructions and bookmark names are kept in the Western code page.
constexpr uint32_t kInstructionCodePage = 1252;

// The low five bits of each value repeat the character written at that place: 0x13 is 19, 0x94
// gives 20 and 0x95 gives 21. For a begin mark the high byte is the field type, so type 88 is
// stored as 0x5813.
constexpr uint16_t kFldBegin = 0x13;
constexpr uint16_t kFldSeparator = 0xFF94;
constexpr uint16_t kFldEnd = 0x8095;

constexpr uint16_t kSprmCPicLocation = 0x6A03;
constexpr uint16_t kSprmCFVanish = 0x083C;

// A story ends where the next one starts, or at the end of the document for the last. With a first
// paragraph of 10 and a next story at 14 the answer is 13; an empty story gives the fallback.
int32_t LastParagraphOfStory(const TDoc& doc, int story, int32_t fallback) {
    const int32_t first = doc.StoryFirstParagraph(story);
    const int32_t end = story + 1 < kStoryCount ? doc.StoryFirstParagraph(story + 1) : doc.ParCount();
    return end > first ? end - 1 : fallback;
}

void AppendInstruction(const std::string& text, WordWriteState& s) {
    std::string clean;
    clean.reserve(text.size());
    // Characters 19, 20 and 21 delimit fields in the text, so a control character inside an
    // instruction could break the field apart. The unsigned cast keeps bytes from 128 up, which a
    // signed char would show as negative.
    for (const char c : text)
        if (static_cast<uint8_t>(c) >= 32)
            clean += c;
    AppendWordBytes(reinterpret_cast<const uint8_t*>(clean.data()), clean.size(), kInstructionCodePage, s);
}

// Callers take the mark off OpenMarks first. It is passed as a copy, so nothing here depends on
// that list.
void EndMark(const TWordOpenMark& mark, WordWriteState& s) {
    switch (mark.Kind) {
    case kFieldOrdinary: {
        // The pending run is closed first so that it keeps its own format. The position is noted
        // before the end character is written, as the table must point at that character.
        CloseWordCharRun(s);
        s.Fields[static_cast<size_t>(s.Story)].Cps.push_back(s.Cp() - s.StoryBase);
        s.Fields[static_cast<size_t>(s.Story)].Flds.push_back(kFldEnd);
        const TCharFormat saved = s.LastFormat;
        // The end character gets the format the field began with, whatever the result text changed
        // since; the current format is put back afterwards.
        s.LastFormat = mark.FieldFormat;
        WriteWordSpecialChar(21, s);
        s.LastFormat = saved;
        break;
    }
    case kFieldBookmark:
        if (mark.Bookmark >= 0) {
            // Ends are listed in the order they occur, not in the order of the starts. If A opens,
            // then B, and B closes first, B gets end index 0 and A gets 1.
            s.Bookmarks[static_cast<size_t>(mark.Bookmark)].EndIndex = static_cast<int32_t>(s.BookmarkEndCps.size());
            s.BookmarkEndCps.push_back(s.Cp());
        }
        break;
    case kFieldNoteReference:
    case kFieldNoteMark:
        // Closing the run before the flags are cleared keeps the reference text written so far
        // under them.
        CloseWordCharRun(s);
        s.NoteReference = false;
        s.EndnoteReference = false;
        break;
    default: break;
    }
}

// The pictures' bytes as the file keeps them: PNG or JPEG; empty when the
// picture has no data.
std::vector<uint8_t> PictureBytes(TDocObject& picture, bool& jpeg) {
    std::vector<uint8_t> bytes;
    jpeg = false;
    TDocObjectImage* image = picture.Picture.get();
    if (!image)
        return bytes;
    // A metafile is stored as its PNG rendering, so jpeg stays false. The bytes are copied out
    // before the image may be released, and it is released again only if it was so on entry and
    // memory is over the limit.
    if (image->Kind == kImageMetafile) {
        const bool wasReleased = image->Released();
        image->BuildPngData();
        bytes = image->PngRendering();
        if (wasReleased && PictureMemory().OverLimit())
            image->SetReleased(true);
        return bytes;
    }
    if (!image->DataFileName().empty()) {
        TMemory data;
        data.LoadFromFile(image->DataFileName());
        bytes.assign(data.Data(), data.Data() + data.Size());
    }
    jpeg = image->Kind == kImageJpeg;
    // By now the bytes are a copy of their own, so letting the image go cannot affect the result.
    if (PictureMemory().OverLimit())
        image->SetReleased(true);
    return bytes;
}

// The first word holds the version in its low four bits and the instance above them. The length
// counts what follows the eight header bytes.
void PutRecordHeader(TWordSprms& b, uint16_t verInstance, uint16_t type, uint32_t length) {
    AppendWord16(b, verInstance);
    AppendWord16(b, type);
    AppendWord32(b, length);
}

// Builds one block for the data stream: a header of 68 bytes, a shape record with its properties,
// then an entry that wraps the image. Lengths are computed ahead, so a field added to a record
// must also be counted in the lengths of the records around it.
TWordSprms PictureData(const TDocObject& picture, const std::vector<uint8_t>& image, bool jpeg) {
    TWordSprms b(68, 0);
    PutWord16(b, 4, 68);
    PutWord16(b, 6, 100);
    PutWord16(b, 28, static_cast<uint32_t>(picture.Width));
    PutWord16(b, 30, static_cast<uint32_t>(picture.Height));
    int32_t horizontal = 100, vertical = 100;
    picture.GetScale(horizontal, vertical);
    // The scale is stored in tenths of a percent: 100 becomes 1000.
    PutWord16(b, 32, static_cast<uint32_t>(horizontal * 10));
    PutWord16(b, 34, static_cast<uint32_t>(vertical * 10));

    const bool keepsAspect = (picture.Flag & 1) != 0;
    std::vector<std::pair<uint16_t, uint32_t>> properties;
    if (!keepsAspect)
        properties.emplace_back(0x007F, 0x00800000);
    properties.emplace_back(0x4104, 1);
    properties.emplace_back(0x01FF, 0x00080000);
    // A property takes 6 bytes. The 36 added for the container are the shape record (8 + 8), the
    // header of the property record (8) and the anchor (8 + 4).
    const uint32_t propertyBytes = static_cast<uint32_t>(6 * properties.size());
    PutRecordHeader(b, 0x000F, 0xF004, propertyBytes + 36);
    PutRecordHeader(b, 0x04B2, 0xF00A, 8);
    AppendWord32(b, 0);
    AppendWord32(b, 0x0A00);
    // The instance part of the header carries the number of properties: 3 of them give 0x33, 2
    // give 0x23.
    PutRecordHeader(b, static_cast<uint16_t>(0x03 + 16 * properties.size()), 0xF00B, propertyBytes);
    for (const auto& [id, value] : properties) {
        AppendWord16(b, id);
        AppendWord32(b, value);
    }
    PutRecordHeader(b, 0, 0xF010, 4);
    AppendWord32(b, 0);

    const uint32_t size = static_cast<uint32_t>(image.size());
    // The 61 bytes are 36 of entry fields, the 8-byte header of the inner record and 17 bytes
    // before the image. A PNG of 1000 bytes thus gives lengths of 1061 here, 1025 in the entry and
    // 1017 in the inner record.
    PutRecordHeader(b, jpeg ? 0x52 : 0x62, 0xF007, size + 61);
    b.push_back(jpeg ? 5 : 6);
    b.push_back(jpeg ? 5 : 6);
    b.insert(b.end(), 16, 0); // UID
    AppendWord16(b, 0);         // tag
    AppendWord32(b, size + 25);
    AppendWord32(b, 0); // cRef
    AppendWord32(b, 0); // foDelay
    b.insert(b.end(), 4, 0);
    PutRecordHeader(b, jpeg ? 0x46A0 : 0x6E00, jpeg ? 0xF01D : 0xF01E, size + 17);
    b.insert(b.end(), 17, 0);
    b.insert(b.end(), image.begin(), image.end());
    // The total size stands first but is known only now, so it is patched in.
    PutWord32(b, 0, static_cast<uint32_t>(b.size()));
    return b;
}

// The sections in the order the section table lists them: every section
// ended by a break in the text, then the one the range ends in.
std::vector<const TSection*> SectionsOfRange(WordWriteState& s) {
    std::vector<const TSection*> sections;
    for (const auto& [cp, section] : s.Sections)
        sections.push_back(section);
    TDoc& doc = s.Doc;
    // The clamp needs an upper bound of at least 0, hence the test for paragraphs.
    if (doc.SectionCount() > 0 && doc.ParCount() > 0)
        sections.push_back(&doc.SectionOfParagraph(std::clamp(s.Range.End.Par, 0, doc.ParCount() - 1)));
    return sections;
}

// Before the paragraph's own end, or after its last character when it has none.
int32_t LastPlace(const TPar& par) {
    bool ends = false;
    TStreamWalker walker(par.Stream);
    for (TStreamElement e; walker.Next(e);) {
        // Items that are not characters, such as marks, are passed over, so a mark standing after
        // the paragraph end does not hide that end.
        if (e.IsItem && !IsCharacterKind(e.Kind))
            continue;
        ends = e.IsItem && (e.Kind == kItemSectionBreak ||
                            (e.Kind == kItemSpecialChar && (e.Value == kCodeParEnd || e.Value == kCodeCellEnd ||
                                                            e.Value == kCodeRowEnd)));
    }
    // The paragraph's end counts as a character: with three letters and an end, CharCount is 4 and
    // the place is 3.
    return ends ? par.CharCount() - 1 : par.CharCount();
}

// Writes at the current position and adds no closing entry; the seek and the last position are the
// caller's part.
void WriteCpTable(const std::vector<uint32_t>& cps, WordWriteState& s) {
    for (const uint32_t cp : cps)
        s.Table.WriteU32(cp);
}

} // namespace

// Called for both ends of a mark. A start notes its position and joins OpenMarks; an end finds its
// start there and leaves the closing work to EndMark. An unknown handle is ignored.
void WriteWordMark(bool start, TObjectHandle handle, const TCharFormat& resultFormat, WordWriteState& s) {
    TDoc& doc = s.Doc;
    const TField* field = doc.Fields.Get(handle);
    if (!field)
        return;
    if (!start) {
        auto it = std::find_if(s.OpenMarks.rbegin(), s.OpenMarks.rend(),
                               [&](const TWordOpenMark& m) { return m.Handle == handle; });
        if (it == s.OpenMarks.rend())
            return; // started before the range
        const TWordOpenMark mark = *it;
        // Marks may overlap, so the one that ends need not be the last opened. A reverse
        // iterator's base points one element further on, hence the step before erasing.
        s.OpenMarks.erase(std::next(it).base());
        EndMark(mark, s);
        return;
    }
    TWordOpenMark mark;
    mark.Handle = handle;
    mark.Kind = static_cast<uint8_t>(field->Kind);
    switch (field->Kind) {
    case kFieldOrdinary: {
        CloseWordCharRun(s);
        TWordFields& fields = s.Fields[static_cast<size_t>(s.Story)];
        // Field positions count from the start of their story, while bookmark and note reference
        // positions count from the start of the whole text.
        fields.Cps.push_back(s.Cp() - s.StoryBase);
        fields.Flds.push_back(static_cast<uint16_t>(field->Type * 256 + kFldBegin));
        const TCharFormat saved = s.LastFormat;
        s.LastFormat = resultFormat;
        // The result text follows the separator and is written by the caller, up to the end
        // character from EndMark. For the instruction PAGE, with a space on each side, a field
        // beginning at 100 has its separator at 107.
        WriteWordSpecialChar(19, s);
        AppendInstruction(" " + field->Instruction + " ", s);
        CloseWordCharRun(s);
        fields.Cps.push_back(s.Cp() - s.StoryBase);
        fields.Flds.push_back(kFldSeparator);
        WriteWordSpecialChar(20, s);
        s.LastFormat = saved;
        mark.FieldFormat = resultFormat;
        break;
    }
    case kFieldBookmark: {
        TWordBookmark bookmark;
        bookmark.Name = AnsiToWide(field->Instruction, kInstructionCodePage);
        bookmark.StartCp = s.Cp();
        // An index and not a pointer, since the bookmark list may move in memory as it grows.
        mark.Bookmark = static_cast<int32_t>(s.Bookmarks.size());
        s.Bookmarks.push_back(std::move(bookmark));
        break;
    }
    case kFieldNoteReference: {
        const TField* text = doc.Fields.Get(field->Note);
        const bool endnote = text && text->Endnote;
        TWordNotes& notes = s.Notes[endnote ? 1 : 0];
        // The three lists run in parallel, one entry per reference. WriteWordNotes later writes
        // the note texts in this same order, which is what ties a text to its reference. A note
        // whose text field is not found counts as a footnote.
        notes.RefCps.push_back(s.Cp());
        notes.Frds.push_back(field->Automatic ? 1 : 0);
        notes.Texts.push_back(field->Note);
        // The run before the reference is closed while the old flags still hold; what follows is
        // written as a reference until the mark ends.
        CloseWordCharRun(s);
        s.NoteReference = true;
        s.EndnoteReference = endnote;
        break;
    }
    case kFieldNoteMark:
        CloseWordCharRun(s);
        s.NoteReference = true;
        // A mark inside a note's own text has no reference to look up, so the story being written
        // decides the kind.
        s.EndnoteReference = s.Story == kWordEndnotes;
        break;
    default: break;
    }
    // Kinds without a case above are kept as well, so that their end finds a partner; EndMark does
    // nothing for them.
    s.OpenMarks.push_back(mark);
}

// Closes the marks opened since the list had base entries, innermost first, and leaves the outer
// ones open. The entry is removed before EndMark runs, so the loop shrinks the list on each pass.
void EndOpenWordMarks(size_t base, WordWriteState& s) {
    while (s.OpenMarks.size() > base) {
        const TWordOpenMark mark = s.OpenMarks.back();
        s.OpenMarks.pop_back();
        EndMark(mark, s);
    }
}

void WriteWordPicture(TDocObject& picture, bool bullet, WordWriteState& s) {
    bool jpeg = false;
    const std::vector<uint8_t> image = PictureBytes(picture, jpeg);
    // A picture whose data is gone has nothing to show.
    if (image.empty())
        return;
    CloseWordCharRun(s);
    s.Data.Created = true;
    // The picture character refers to its data by this offset, so it is taken before the block is
    // written, and the block must then land exactly there.
    const uint32_t offset = s.Data.Size();
    TWordSprms extra;
    AppendWord16(extra, kSprmCPicLocation);
    AppendWord32(extra, offset);
    // Bullet pictures sit in the text only so that lists can refer to them, and are hidden there.
    if (bullet)
        PutSprm8(extra, kSprmCFVanish, 1);
    WriteWordSpecialChar(1, s, extra);
    s.Data.Seek(offset);
    s.Data.Write(PictureData(picture, image, jpeg));
    s.Fib[kFibOffsetFlags] |= kFibHasPic;
}

// Appends the texts of one kind of note as a story of its own and sets its length. Positions in
// TextCps count from the start of that story.
void WriteWordNotes(bool endnotes, WordWriteState& s) {
    TWordNotes& notes = s.Notes[endnotes ? 1 : 0];
    if (notes.RefCps.empty())
        return;
    TDoc& doc = s.Doc;
    s.Story = endnotes ? kWordEndnotes : kWordFootnotes;
    uint32_t cp = 0;
    for (const TObjectHandle text : notes.Texts) {
        // The start is noted even when the text has no range; such a note is empty and shares its
        // position with the next, and the table still matches the references.
        notes.TextCps.push_back(cp);
        TFragment range;
        if (doc.Fields.Get(text) && doc.MarkRange(text, range))
            cp += WriteWordRange(range, s);
    }
    notes.TextCps.push_back(cp);
    const int story = endnotes ? kStoryEndnotes : kStoryFootnotes;
    WriteWordParagraphMark(LastParagraphOfStory(doc, story, std::max(0, s.Range.End.Par)), s);
    // There are two entries more than notes. Texts of 10 and 5 characters give 0, 10, 15 and 18,
    // and a story length of 16 with the closing paragraph mark.
    notes.TextCps.push_back(cp + 3);
    (endnotes ? s.CcpEdn : s.CcpFtn) = cp + 1;
    // Moves the base past this story so that field positions in the next one start from 0 again.
    s.StoryBase += cp + 1;
}

void WriteWordHeaders(WordWriteState& s) {
    TDoc& doc = s.Doc;
    // When the range being saved is itself header or footer text, it is written as main text and
    // gets no header story.
    if (doc.IsEditingHeaderFooter() && s.Range.Start.Par >= doc.StoryFirstParagraph(kStoryHeadersFooters))
        return;
    const std::vector<const TSection*> sections = SectionsOfRange(s);
    // Tells whether a slot has text to write and, when its mark resolves, leaves its extent in
    // range, which the writing loop below then uses.
    auto written = [&](const TSection& section, int slot, TFragment& range) {
        const TObjectHandle mark = section.Slots[static_cast<size_t>(slot)];
        if (mark == kNoObject || !doc.Fields.Get(mark) || !doc.MarkRange(mark, range))
            return false;
        // An empty header counts only in a section that starts after the first saved paragraph.
        // Word lets a slot of no length take over the previous section's header, so an empty one
        // there must be written to stay empty.
        return !MarkInEmptyParagraph(static_cast<uint32_t>(mark), s.Context) || section.FirstPar > s.Range.Start.Par;
    };
    bool any = false;
    TFragment range;
    for (const TSection* section : sections)
        for (int slot = 0; slot < kHeaderFooterSlotCount && !any; ++slot)
            any = written(*section, slot, range);
    if (!any)
        return;
    s.Story = kWordHeaders;
    uint32_t cp = 0;
    // Word places its note separators before the headers. The seven zeros make six empty entries
    // for them, and the last zero is also where the first slot begins.
    s.HeaderCps.assign(7, 0);
    for (const TSection* section : sections)
        for (int slot = 0; slot < kHeaderFooterSlotCount; ++slot) {
            if (written(*section, slot, range)) {
                // The added 1 is the paragraph mark written next. A slot left out repeats the
                // position: a text of 20 characters followed by an unused slot gives 21 and 21.
                cp += WriteWordRange(range, s) + 1;
                WriteWordParagraphMark(std::clamp(range.End.Par, 0, doc.ParCount() - 1), s);
            }
            s.HeaderCps.push_back(cp);
        }
    // One more paragraph mark closes the story, and both the last table entry and the story length
    // count it.
    WriteWordParagraphMark(LastParagraphOfStory(doc, kStoryHeadersFooters, std::max(0, s.Range.End.Par)), s);
    s.HeaderCps.push_back(cp + 1);
    s.CcpHdd = cp + 1;
    s.StoryBase += cp + 1;
}

// Each section's properties go to the main stream, and a table of positions and offsets to the
// table stream. Several values are written only when they differ from what a reader assumes
// without them, such as 720 for the header distance or one column.
void WriteWordSections(WordWriteState& s) {
    TDoc& doc = s.Doc;
    if (s.Sections.empty())
        return;
    std::vector<uint32_t> sepx;
    const auto& all = doc.SectionRanges();
    for (size_t i = 0; i < s.Sections.size(); ++i) {
        const TSection& section = *s.Sections[i].second;
        const TPageParams& p = section.PageParams;
        const TSectionFormat& f = section.Format;
        TWordSprms g;
        if (p.Orientation == 1)
            PutSprm8(g, 0x301D, 2);
        PutSprm16(g, 0xB01F, static_cast<uint32_t>(p.PageWidth));
        PutSprm16(g, 0xB020, static_cast<uint32_t>(p.PageHeight));
        PutSprm16(g, 0xB021, static_cast<uint32_t>(p.LeftMargin));
        PutSprm16(g, 0xB022, static_cast<uint32_t>(p.RightMargin));
        PutSprm16(g, 0x9023, static_cast<uint32_t>(p.TopMargin));
        PutSprm16(g, 0x9024, static_cast<uint32_t>(p.BottomMargin));
        if (p.HeaderDistance != 720)
            PutSprm16(g, 0xB017, static_cast<uint32_t>(p.HeaderDistance));
        if (p.FooterDistance != 720)
            PutSprm16(g, 0xB018, static_cast<uint32_t>(p.FooterDistance));
        if (p.DifferentFirstPage)
            PutSprm8(g, 0x300A, 1);
        if (section.Endnotes.Position == kNotesEndOfDocument)
            PutSprm8(g, 0x3012, 0);
        if (f.ColumnCount != 1)
            PutSprm16(g, 0x500B, static_cast<uint32_t>(std::max(f.ColumnCount, 1) - 1));
        // A section's break tells how the next one starts.
        const TSection* before = &section;
        // The break is stored with the section before, so its kind is taken from there. The first
        // section has none before it and uses its own.
        if (const auto at = std::find(all.begin(), all.end(), &section); at != all.end() && at != all.begin())
            before = *(at - 1);
        const int32_t kind = before->Format.BreakKind;
        // Kinds 0, 1 and 2 become codes 0, 2 and 3, and anything else 4. Code 2 is what holds when
        // nothing is written, so it is left out.
        const uint32_t code = kind == 0 ? 0 : kind == 1 ? 2 : kind == 2 ? 3 : 4;
        if (code != 2)
            PutSprm8(g, 0x3009, code);
        if (f.ColumnCount > 1) {
            if (f.EqualWidth != 1)
                PutSprm8(g, 0x3005, static_cast<uint32_t>(f.EqualWidth));
            if (f.Spacing != 720)
                PutSprm16(g, 0x900C, static_cast<uint32_t>(f.Spacing));
            const int32_t count = std::min(f.ColumnCount, kMaxColumns);
            for (int32_t c = 0; c < count; ++c) {
                // These operands are three bytes, a column index and a 16-bit value, which the
                // one, two and four byte helpers cannot write.
                AppendWord16(g, 0xF203);
                g.push_back(static_cast<uint8_t>(c));
                AppendWord16(g, static_cast<uint32_t>(f.Columns[static_cast<size_t>(c)].Width));
                AppendWord16(g, 0xF204);
                g.push_back(static_cast<uint8_t>(c));
                AppendWord16(g, static_cast<uint32_t>(f.Columns[static_cast<size_t>(c)].SpaceAfter));
            }
            PutSprm8(g, 0x3019, static_cast<uint32_t>(f.LineBetween));
        }
        PutSprm8(g, 0x300E, PageNumberStyleToWordNfc(section.PageNumberFormat));
        // A start number of -1 means the numbering runs on. Otherwise the restart must be switched
        // on as well as the number given.
        if (section.PageNumberStart != -1) {
            PutSprm8(g, 0x3011, 1);
            PutSprm16(g, 0x501C, static_cast<uint32_t>(section.PageNumberStart));
        }
        const TNoteSettings& fn = section.Footnotes;
        const TNoteSettings& en = section.Endnotes;
        PutSprm8(g, 0x303B, static_cast<uint32_t>(fn.Position));
        PutSprm16(g, 0x5040, static_cast<uint32_t>(fn.NumberFormat));
        PutSprm16(g, 0x503F, static_cast<uint32_t>(fn.StartNumber));
        PutSprm8(g, 0x303C, fn.Restart);
        PutSprm16(g, 0x5042, static_cast<uint32_t>(en.NumberFormat));
        PutSprm16(g, 0x5041, static_cast<uint32_t>(en.StartNumber));
        PutSprm8(g, 0x303E, en.Restart);

        const uint32_t at = s.WordDocument.Size();
        s.WordDocument.Seek(at);
        // The length word counts the properties only, not itself.
        s.WordDocument.WriteU16(static_cast<uint32_t>(g.size()));
        s.WordDocument.Write(g);
        sepx.push_back(at);
    }
    const uint32_t fc = s.Table.Size();
    s.Table.Seek(fc);
    // The positions are 0 and then the one after each break, one more than there are sections.
    // Entries of 12 bytes follow, so two sections take 3 * 4 + 2 * 12 = 36 bytes.
    s.Table.WriteU32(0);
    for (const auto& [cp, section] : s.Sections)
        s.Table.WriteU32(cp);
    for (const uint32_t at : sepx) {
        s.Table.WriteU16(0);
        s.Table.WriteU32(at);
        s.Table.WriteU16(0);
        s.Table.WriteU32(0);
    }
    s.SetFibPair(kWordFib97.FcPlcfsed, fc, s.Table.Size() - fc);
}

void WriteWordNoteTables(WordWriteState& s) {
    for (const bool endnotes : {false, true}) {
        const TWordNotes& notes = s.Notes[endnotes ? 1 : 0];
        // Without references the header pair is left untouched and no table is written.
        if (notes.RefCps.empty())
            continue;
        uint32_t fc = s.Table.Size();
        s.Table.Seek(fc);
        WriteCpTable(notes.RefCps, s);
        s.Table.WriteU32(s.CcpText + s.CcpFtn + s.CcpHdd + 1);
        for (const uint16_t frd : notes.Frds)
            s.Table.WriteU16(frd);
        s.SetFibPair(endnotes ? kWordFib97.FcPlcfendRef : kWordFib97.FcPlcffndRef, fc, s.Table.Size() - fc);
        // The second table starts right where the first ended. Its closing positions were already
        // added by WriteWordNotes.
        fc = s.Table.Size();
        WriteCpTable(notes.TextCps, s);
        s.SetFibPair(endnotes ? kWordFib97.FcPlcfendTxt : kWordFib97.FcPlcffndTxt, fc, s.Table.Size() - fc);
    }
}

// Three tables work together: the names, the starts with an end index each, and the ends. Names
// and starts share one order, while the ends keep the order in which the bookmarks closed.
void WriteWordBookmarkTables(WordWriteState& s) {
    if (s.Bookmarks.empty())
        return;
    uint32_t fc = s.Table.Size();
    s.Table.Seek(fc);
    // The leading 0xFFFF announces 16-bit names; the number of names and a zero for extra bytes
    // per name follow.
    s.Table.WriteU16(0xFFFF);
    s.Table.WriteU16(static_cast<uint32_t>(s.Bookmarks.size()));
    s.Table.WriteU16(0);
    for (const TWordBookmark& b : s.Bookmarks) {
        // The cut comes before the length is written, so the stated count and the characters that
        // follow agree.
        const size_t count = std::min<size_t>(b.Name.size(), 255);
        s.Table.WriteU16(static_cast<uint32_t>(count));
        for (size_t i = 0; i < count; ++i)
            s.Table.WriteU16(b.Name[i]);
    }
    s.SetFibPair(kWordFib97.FcSttbfbkmk, fc, s.Table.Size() - fc);
    const uint32_t last = s.CcpText + s.CcpFtn + s.CcpHdd + s.CcpEdn;
    fc = s.Table.Size();
    for (const TWordBookmark& b : s.Bookmarks)
        s.Table.WriteU32(b.StartCp);
    s.Table.WriteU32(last);
    for (const TWordBookmark& b : s.Bookmarks) {
        s.Table.WriteU16(static_cast<uint32_t>(std::max(b.EndIndex, 0)));
        s.Table.WriteU16(0);
    }
    s.SetFibPair(kWordFib97.FcPlcfbkf, fc, s.Table.Size() - fc);
    fc = s.Table.Size();
    WriteCpTable(s.BookmarkEndCps, s);
    s.Table.WriteU32(last);
    s.SetFibPair(kWordFib97.FcPlcfbkl, fc, s.Table.Size() - fc);
}

void WriteWordFieldTables(WordWriteState& s) {
    struct TStoryTable {
        int Story;
        uint32_t Length;
        uint32_t FibOffset;
    };
    const TStoryTable tables[] = {{kWordMain, s.CcpText, kWordFib97.FcPlcffldMom},
                                  {kWordHeaders, s.CcpHdd, kWordFib97.FcPlcffldHdr},
                                  {kWordFootnotes, s.CcpFtn, kWordFib97.FcPlcffldFtn},
                                  {kWordEndnotes, s.CcpEdn, kWordFib97.FcPlcffldEdn}};
    for (const TStoryTable& t : tables) {
        const TWordFields& fields = s.Fields[static_cast<size_t>(t.Story)];
        if (fields.Cps.empty())
            continue;
        const uint32_t fc = s.Table.Size();
        s.Table.Seek(fc);
        WriteCpTable(fields.Cps, s);
        // Positions here are relative to their story, so the story's own length closes the table.
        // Three marks take 4 * 4 bytes of positions and 3 * 2 of descriptors, 22 in all.
        s.Table.WriteU32(t.Length);
        for (const uint16_t fld : fields.Flds)
            s.Table.WriteU16(fld);
        s.SetFibPair(t.FibOffset, fc, s.Table.Size() - fc);
    }
}

// Only chooses the place and the caret's name; WriteWordSpecialBookmarks does the writing. The
// place is set before the caret tests because picture bullets need it even when no caret is kept.
void AddWordSpecialBookmarks(WordWriteState& s) {
    TDoc& doc = s.Doc;
    if (doc.ParCount() == 0)
        return;
    s.SpecialPar = std::clamp(s.Range.End.Par, 0, doc.ParCount() - 1);
    // Held before the paragraph's own end, so that what is added there stays inside the last
    // paragraph.
    s.SpecialOffset = std::max(0, std::min(s.Range.End.Offset, LastPlace(doc.Par(s.SpecialPar))));
    const bool keepCaret = doc.Flag(kFlagSafeCopyInProgress) ||
                           (Options().LoadSave.SaveCaretPos && !(s.Context.SaveOptions.Flags & kSaveCopy));
    if (!keepCaret)
        return;
    // While a header or footer is being edited, the caret kept from before that editing is the one
    // saved.
    const TTextPos caret = doc.IsEditingHeaderFooter() ? doc.CaretBeforeHeaderFooter : doc.Caret;
    if (caret.Par == 0 && caret.Offset == 0)
        return;
    // The name itself carries the position: paragraph 12, offset 5 gives _CursorPos_12_5. The
    // start of the document needs no bookmark, and a name the document already has is not added
    // twice.
    const std::string name = "_CursorPos_" + std::to_string(caret.Par) + "_" + std::to_string(caret.Offset);
    if (doc.Fields.FindBookmark(name) != kNoObject)
        return;
    s.CaretBookmark = name;
}

void WriteWordSpecialBookmarks(WordWriteState& s) {
    s.SpecialsWritten = true;
    if (!s.PictureBullets.empty()) {
        TWordBookmark bookmark;
        bookmark.Name = u"_PictureBullets";
        // The bookmark spans the hidden picture characters: its start is taken before the first
        // and its end after the last.
        bookmark.StartCp = s.Cp();
        for (TDocObject* picture : s.PictureBullets)
            WriteWordPicture(*picture, true, s);
        bookmark.EndIndex = static_cast<int32_t>(s.BookmarkEndCps.size());
        s.BookmarkEndCps.push_back(s.Cp());
        s.Bookmarks.push_back(std::move(bookmark));
    }
    if (!s.CaretBookmark.empty()) {
        TWordBookmark bookmark;
        bookmark.Name = AnsiToWide(s.CaretBookmark, kInstructionCodePage);
        // Start and end fall on the same position, because the information lies in the name and
        // not in the place.
        bookmark.StartCp = s.Cp();
        bookmark.EndIndex = static_cast<int32_t>(s.BookmarkEndCps.size());
        s.BookmarkEndCps.push_back(s.Cp());
        s.Bookmarks.push_back(std::move(bookmark));
    }
}
