/*
 * Carries out and reverses the edit steps that change the text: insertions and removals, moves of
 * mark items, overwritten characters, moved text, sorted and moved paragraphs. One method, Undo,
 * serves both directions: each run leaves the step's fields describing the opposite change, so the
 * next run takes it back. An insertion or removal keeps its content in exactly one place, the
 * paragraph streams or the step's own buffer. Stored content is a stream of text bytes and items
 * in which paragraph ends, optionally followed by a format, separate the paragraphs. After the
 * paragraphs change, the steps set document flags for headings, sections and marks, so that these
 * are brought up to date later.
 */
#include "editing/TextSteps.h"

#include "document/CharFormats.h"
#include "document/Document.h"
#include "document/ParStream.h"
#include "document/PostActions.h"
#include "editing/Hyperlinks.h"
#include "editing/ListNumbers.h"
#include "editing/Marks.h"
#include "editing/ObjectMemory.h"
#include "editing/Primitives.h"
#include "editing/UndoServices.h"
#include "foundation/text/CodePages.h"
#include "platform/Environment.h"
#include "platform/Locale.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace {

// Given to ReflowParagraph in place of a line number when there is no line to start from.
constexpr int32_t kWholeParagraph = INT32_MIN;

// One element of stored content.
struct TContentElement {
    enum Kind { Text, Item, ParEnd } Type = Text;
    int32_t Offset = 0;
    // For a paragraph end this is 1, or 2 + kStoredParFormatSize when a format follows, so adding
    // it to Offset always gives the next element.
    int32_t Length = 0;          // of the whole element, the stored format included
    uint8_t ItemKind = 0;
    uint32_t Value = 0;
    bool HasFormat = false;      // ParEnd only
};

// Walks stored content; a cut item or format at the end ends the walk.
class TContentWalker {
public:
    TContentWalker(const uint8_t* data, int32_t size) : m_data(data), m_size(size) {}
    // An item is a zero byte, its kind, one byte skipped here and a 32-bit value. Any other byte
    // that is not a paragraph end belongs to a text run, which extends to the next zero byte or
    // paragraph end. When the walk stops at a cut element the offset does not move, so further
    // calls return false as well.
    bool Next(TContentElement& e) {
        if (m_offset >= m_size)
            return false;
        e = TContentElement{};
        e.Offset = m_offset;
        const uint8_t b = m_data[m_offset];
        if (b == 0) {
            if (m_size - m_offset < kItemSize)
                return false;
            e.Type = TContentElement::Item;
            e.ItemKind = m_data[m_offset + 1];
            e.Value = ReadLe32(m_data + m_offset + 3);
            e.Length = kItemSize;
        } else if (b == kContentParEnd) {
            e.Type = TContentElement::ParEnd;
            e.Length = 1;
            // A stored format is recognised only directly behind a paragraph end. Anywhere else
            // its tag byte would be read as text.
            if (m_offset + 1 < m_size && m_data[m_offset + 1] == kContentParFormat) {
                if (m_size - m_offset < 2 + kStoredParFormatSize)
                    return false;
                e.HasFormat = true;
                e.Length = 2 + kStoredParFormatSize;
            }
        } else {
            e.Type = TContentElement::Text;
            int32_t end = m_offset;
            while (end < m_size && m_data[end] != 0 && m_data[end] != kContentParEnd)
                ++end;
            e.Length = end - m_offset;
        }
        m_offset += e.Length;
        return true;
    }

private:
    const uint8_t* m_data;
    int32_t m_size;
    int32_t m_offset = 0;
};

// The counterpart of AppendStoredParFormat. The caller passes the address behind the tag byte, and
// the walker has already checked the length of the stored format.
TParFormat ReadStoredParFormat(const uint8_t* bytes) {
    TParFormat format;
    for (int i = 0; i < kParSlotCount; ++i)
        format[i] = static_cast<int32_t>(ReadLe32(bytes + 4 * i));
    return format;
}

// One paragraph's piece of stored content.
struct TPiece {
    // Offset and Length refer to the content buffer, so a piece is usable only until that buffer
    // is cleared or changed.
    int32_t Offset = 0;
    int32_t Length = 0;
    bool HasFormat = false;
    TParFormat Format{};
};

// The pieces between paragraph ends; the last one follows the last end.
std::vector<TPiece> SplitContent(const TMemory& content) {
    // Starting with one piece makes the result always one longer than the number of paragraph
    // ends: "ab", end, "cd" gives two pieces, "ab", end gives "ab" and an empty one, and empty
    // content gives a single empty piece.
    std::vector<TPiece> pieces(1);
    TContentWalker walker(content.Data(), content.Size());
    TContentElement e;
    while (walker.Next(e)) {
        if (e.Type != TContentElement::ParEnd) {
            pieces.back().Length = e.Offset + e.Length - pieces.back().Offset;
            continue;
        }
        // The format stored behind an end describes the paragraph which that end closes, so it
        // goes to the current piece before a new one is opened. The last piece therefore never has
        // a format.
        if (e.HasFormat) {
            pieces.back().HasFormat = true;
            pieces.back().Format = ReadStoredParFormat(content.Data() + e.Offset + 2);
        }
        TPiece next;
        next.Offset = e.Offset + e.Length;
        pieces.push_back(next);
    }
    return pieces;
}

// Byte offset just behind character `charIndex - 1`, the stream start for 0.
int32_t OffsetAfterChar(const TPar& par, int32_t charIndex) {
    // This stops in front of the zero-width items that follow the character, whereas
    // StreamOffsetOfChar(charIndex) gives the place of the next character behind them. The
    // removals use the gap between the two offsets to find the marks standing before the removed
    // text.
    if (charIndex <= 0)
        return 0;
    const int32_t at = par.StreamOffsetOfChar(charIndex - 1);
    if (at >= par.Stream.Size())
        return par.Stream.Size();
    // A character is either one text byte or a whole item, such as a picture.
    return at + (par.Stream.Data()[at] == 0 ? kItemSize : 1);
}

// Where inserted content goes: behind the character before the offset and
// the marks that follow it (so text typed where a mark starts goes inside
// it), or before the first character; at most `limit` marks are passed, so
// that content put back where it was removed lands before the marks that
// stood after it. Gives the number of marks passed.
int32_t InsertionOffset(const TPar& par, int32_t charOffset, int32_t limit, int32_t& marks) {
    // Behind a character the walk stops at the first attribute item, so inserted text continues
    // the format before it. At the paragraph start attribute items are passed as well. With a
    // limit of 1 and two marks in a row, the result lies between the two marks.
    marks = 0;
    const bool atStart = charOffset <= 0;
    int32_t at = atStart ? 0 : OffsetAfterChar(par, charOffset);
    TStreamWalker walker(par.Stream, at);
    TStreamElement e;
    while (walker.Next(e, 1) && e.IsItem && IsZeroWidthKind(e.Kind)) {
        if (IsRangeMarkKind(e.Kind)) {
            if (marks >= limit)
                break;
            ++marks;
        } else if (!atStart) {
            break;
        }
        at = e.Offset + e.Length;
    }
    return at;
}

// The mark items in bytes [from, to) of a stream.
int32_t CountMarksBetween(const TMemory& stream, int32_t from, int32_t to) {
    int32_t count = 0;
    // Passing `to` as the size makes the walk end there although the stream goes on.
    TStreamWalker walker(stream.Data(), to, from);
    TStreamElement e;
    while (walker.Next(e))
        if (e.IsItem && IsRangeMarkKind(e.Kind))
            ++count;
    return count;
}

// INT32_MIN means that the marks have not been counted yet, and then there is no limit. A count of
// 0 is a real limit: the content goes in front of all the marks.
int32_t InsertionLimit(int32_t markCount) { return markCount == INT32_MIN ? INT32_MAX : markCount; }

// The end of a removal: behind the last character and the mark ends that
// follow it. Mark starts there belong to the text after the range.
int32_t RemovalEndOffset(const TPar& par, int32_t endOffset) {
    // An attribute item or a mark start ends the walk, even when more mark ends stand behind it.
    int32_t at = OffsetAfterChar(par, endOffset);
    TStreamWalker walker(par.Stream, at);
    TStreamElement e;
    while (walker.Next(e) && e.IsItem && e.Kind == kItemRangeEnd)
        at = e.Offset + e.Length;
    return at;
}

// Writes the items that switch from the format `other` to the format `wanted`, one for each slot
// that differs. Equal formats write nothing.
void AppendAttributeItems(TMemory& out, const TCharFormat& wanted, const TCharFormat& other) {
    for (int slot = 0; slot < kCharSlotCount; ++slot)
        if (wanted[slot] != other[slot])
            AppendObjectRecord(out, static_cast<uint8_t>(slot), static_cast<uint32_t>(wanted[slot]));
}

// Copies bytes [from, to) of a stream into content, leaving out the first
// `dropMarks` mark items of its zero-width front.
void AppendDroppingMarks(TMemory& out, const TMemory& stream, int32_t from, int32_t to, int32_t dropMarks) {
    TStreamWalker walker(stream.Data(), to, from);
    TStreamElement e;
    bool front = true;
    while (walker.Next(e)) {
        // The front ends at the first text or character item. Attribute items within it are copied
        // and do not end it, so marks behind them can still be dropped.
        if (!e.IsItem || IsCharacterKind(e.Kind))
            front = false;
        if (front && dropMarks > 0 && e.IsItem && IsRangeMarkKind(e.Kind)) {
            --dropMarks;
            continue;
        }
        out.Append(stream.Data() + e.Offset, e.Length);
    }
}

// Removes bytes [from, removalStart) of the zero-width run before a removal
// that are mark items, except the first `keep` of them. Returns how many
// bytes went.
int32_t DropMarksBefore(TMemory& stream, int32_t from, int32_t removalStart, int32_t keep) {
    // The run is rebuilt with its other items in their order and put back in place. Everything
    // behind it moves forward by the returned number of bytes, and a caller holding an offset
    // there must subtract it: with three marks and `keep` 1, two items go and 2 * kItemSize is
    // returned.
    TMemory kept;
    TStreamWalker walker(stream.Data(), removalStart, from);
    TStreamElement e;
    while (walker.Next(e)) {
        if (e.IsItem && IsRangeMarkKind(e.Kind)) {
            if (keep > 0) {
                --keep;
                kept.Append(stream.Data() + e.Offset, e.Length);
            }
            continue;
        }
        kept.Append(stream.Data() + e.Offset, e.Length);
    }
    const int32_t removed = (removalStart - from) - kept.Size();
    stream.Delete(from, removalStart - from);
    stream.Insert(kept.Data(), from, kept.Size());
    return removed;
}

// The format the attribute items before a byte offset give.
TCharFormat FormatAtByte(const TDoc& doc, const TPar& par, int32_t at) {
    // Each paragraph starts from the document's default format, and a later item for the same slot
    // replaces an earlier one.
    TCharFormat format = doc.DefaultCharFormat;
    TStreamWalker walker(par.Stream.Data(), at);
    TStreamElement e;
    while (walker.Next(e))
        if (e.IsItem && IsAttributeKind(e.Kind))
            format[e.Kind] = static_cast<int32_t>(e.Value);
    return format;
}

// An undefined list attribute counts as no list, like an explicit kNoAutoList.
bool IsListed(const TPar& par) { return par.Format[kParList] != kNoAutoList && par.Format[kParList] != kUndefinedAttr; }
bool HasOutlineLevel(const TPar& par) { return par.Format[kParOutlineLevel] != kBodyTextLevel; }

bool PlainHasCode(const TMemory& text, uint8_t code) {
    // An empty paragraph's text may have no buffer at all.
    if (text.Size() <= 0)
        return false;
    return std::memchr(text.Data(), code, static_cast<size_t>(text.Size())) != nullptr;
}

// The lines and their valid flag go together, so that nothing takes the empty list for a finished
// layout.
void DropLines(TPar& par) {
    par.Lines.clear();
    par.Flags &= static_cast<uint8_t>(~TPar::kLinesValid);
}

// LineOfChar gives a negative result when it finds no line for the character, and then the whole
// paragraph is laid out.
void ReflowFromChar(TDoc& doc, int32_t p, int32_t charOffset) {
    const int32_t line = doc.Par(p).LineOfChar(charOffset, 0, false);
    doc.ReflowParagraph(p, line < 0 ? kWholeParagraph : line);
}

// One past the last paragraph of the story. An empty story gives its own first index.
int32_t StoryEnd(const TDoc& doc, int story) {
    return doc.StoryFirstParagraph(story) + doc.StoryCounts[static_cast<size_t>(story)];
}

void RequestFullRefresh(TDoc& doc) {
    doc.LatestPostActions().FullRefresh = true;
    doc.MergePostActions();
}

// The page geometry follows a change of the sections.
void SectionsChanged(TDoc& doc) {
    doc.SetFlag(kFlagSectionRangesStale, true);
    doc.SetFlag(kFlagColumnWidthsStale, true);
    doc.SetFlag(kFlagPagesLaidOut, false);
    RequestFullRefresh(doc);
}

// Start and end items alike: a moved end item changes a range as much as a
// moved start item.
int32_t CountMarkItems(const TMemory& content) {
    int32_t count = 0;
    TContentWalker walker(content.Data(), content.Size());
    TContentElement e;
    while (walker.Next(e))
        if (e.Type == TContentElement::Item && IsRangeMarkKind(e.ItemKind))
            ++count;
    return count;
}

} // namespace

// The tag byte has to come right behind a kContentParEnd, since the content walker looks for a
// format only there.
void AppendStoredParFormat(TMemory& content, const TParFormat& format) {
    content.AppendByte(kContentParFormat);
    for (int i = 0; i < kParSlotCount; ++i)
        content.AppendDWord(static_cast<uint32_t>(format[i]));
}

void ContentPlainText(const uint8_t* bytes, int32_t length, TMemory& plainText) {
    TMemory piece;
    piece.SetData(bytes, length);
    BuildPlainText(piece, plainText);
}

// --- TInsDelOperation ------------------------------------------------------------

TInsDelOperation::TInsDelOperation(TDoc& doc, bool isPresent) : TSubOperation(doc), IsPresent(isPresent ? 1 : 0) {}

TInsDelOperation::~TInsDelOperation() {
    // Content that is in the text belongs to the document, so only a step that holds its content
    // outside the text frees the objects in it. kFlagKeepStepObjects is set while a text move
    // discards its helper steps, whose objects have gone back into the text.
    if (IsPresent || !OwnsObjects || Doc.Flag(kFlagKeepStepObjects))
        return;
    TContentWalker walker(Content.Data(), Content.Size());
    TContentElement e;
    while (walker.Next(e)) {
        if (e.Type != TContentElement::Item)
            continue;
        if (e.ItemKind == kItemSectionBreak)
            Doc.RemoveSection(e.Value);
        else if (e.ItemKind == kItemPicture || e.ItemKind == kItemOleObject)
            DeleteObject(Doc, e.Value);
    }
    // Only the marks wholly held here are this step's: a mark of which one
    // item stayed in the text is still the document's.
    std::vector<TObjectHandle> marks = MarksOfStream(Content);
    // Marks still listed in the link history are taken off the list, so they outlive the step.
    std::erase_if(marks, [&](TObjectHandle mark) { return IsInLinkHistory(Doc, mark); });
    FreeRemovedMarks(Doc, marks);
}

// The caret goes behind content that is in the text, and to the place where it stood when it is
// out.
TTextPos TInsDelOperation::GetPosition() const {
    if (IsPresent)
        return TTextPos{EndParagraph, EndOffset, 0, 0};
    return TTextPos{StartParagraph, StartOffset, 0, 0};
}

// Reads the step's own Content, so an insertion must call this before clearing the buffer and a
// removal after filling it.
void TInsDelOperation::RegisterObjects(bool inserting) {
    if (!OwnsObjects)
        return;
    bool sections = false;
    TContentWalker walker(Content.Data(), Content.Size());
    TContentElement e;
    while (walker.Next(e)) {
        if (e.Type != TContentElement::Item)
            continue;
        if (e.ItemKind == kItemSectionBreak)
            sections = true;
        else if (e.ItemKind == kItemRangeStart)
            // The index finds its marks by scanning the text: a mark that
            // enters or leaves it only makes the index stale.
            MarkMarksIndexDirty(Doc);
    }
    if (!sections)
        return;
    // The section list is rebuilt from the breaks in the text.
    Doc.SetFlag(kFlagSectionRangesStale, true);
    if (inserting)
        Doc.UpdateSectionPixelMetrics();
}

// Removes the content when it is in the text and inserts it when it is not, then flips IsPresent.
// The start and end positions must match the current text, as no search is made for the content.
void TInsDelOperation::Undo() {
    // Read before the change, because a removal over several paragraphs sets this flag itself. If
    // the index was stale already, rebuilding one paragraph of it would not make it right.
    const bool marksWereStale = Doc.Flag(kFlagMarksStale);
    // Counted now for the insertion, which empties Content. For a removal Content is filled only
    // afterwards, so the test below counts again in that case.
    const int32_t movedMarks = CountMarkItems(Content);
    const TParagraphChange marksChange = BeginParagraphChange(Doc);
    if (IsPresent) {
        const int32_t storyEnd = StoryEnd(Doc, Story);
        TTextPos end{EndParagraph, EndOffset, 0, 0};
        // A step that reaches the story's end has an EndParagraph past the last paragraph. The
        // format lookup needs a position that exists, so the end is moved to the last paragraph;
        // the step's own fields stay as they are.
        if (end.Par >= storyEnd)
            end = TTextPos{storyEnd - 1, Doc.Par(storyEnd - 1).CharCount() - 1, 0, 0};
        // Has to run before the removal: RemoveSingle and RemoveMulti read RangeStartFormat and
        // RangeEndFormat, which can no longer be found once the bytes are gone.
        Doc.StoreRangeEdgeFormats(TFragment{{StartParagraph, StartOffset, 0, 0}, end});
        if (ParagraphBreaks > 0)
            RemoveMulti();
        else
            RemoveSingle();
    } else {
        if (ParagraphBreaks > 0)
            InsertMulti();
        else
            InsertSingle();
    }
    IsPresent = IsPresent ? 0 : 1;
    // The inserted paragraphs, or the one the removal left.
    EndParagraphChange(Doc, marksChange, StartParagraph, IsPresent ? EndParagraph + 1 : StartParagraph + 1);
    // Only a change within one paragraph that moved no mark items is repaired here. It merely
    // shifts positions in that paragraph, so rebuilding its part of the index is enough.
    if (!marksWereStale && ParagraphBreaks == 0 && (IsPresent ? movedMarks : CountMarkItems(Content)) == 0)
        RebuildMarksIndexForParagraph(Doc, StartParagraph);
    DocEditingServices().RestartBackgroundSpellcheck(Doc);
}

void TInsDelOperation::InsertSingle() {
    RegisterObjects(true);
    TPar& par = Doc.Par(StartParagraph);
    par.Normalize();
    int32_t marks = 0;
    // The number of marks passed is kept in MarkCount. The removal that takes this insertion back
    // leaves that many marks in front of the text, since they stood there before it.
    const int32_t at = InsertionOffset(par, StartOffset, InsertionLimit(MarkCount), marks);
    MarkCount = marks;
    TMemory plain;
    BuildPlainText(Content, plain);
    par.InsertStreamBytes(at, StartOffset, Content);
    // Measured in plain text characters, not stream bytes: attribute and mark items add nothing,
    // so the end offset fits the character offsets used elsewhere.
    Length = plain.Size();
    EndParagraph = StartParagraph;
    EndOffset = StartOffset + Length;
    ReflowFromChar(Doc, StartParagraph, StartOffset);
    Content.Clear();
    if (IsListed(par) && (PlainHasCode(plain, kCodeColumnBreak) || PlainHasCode(plain, kCodeLineBreak) ||
                          PlainHasCode(plain, kCodePageBreak)))
        RenumberLists(Doc);
    if (HasOutlineLevel(par))
        Doc.SetFlag(kFlagHeadingsStale, true);
}

void TInsDelOperation::RemoveSingle() {
    TPar& par = Doc.Par(StartParagraph);
    par.Normalize();
    const bool hadBreaks = par.HasBreakCharsFrom(0);
    // storeFrom to removeFrom holds the zero-width items before the first removed character,
    // removeFrom to removeTo the bytes that go, and removeTo to storeTo the zero-width items up to
    // the next character. The std::max calls keep the offsets in order when nothing lies between
    // them.
    const int32_t storeFrom = OffsetAfterChar(par, StartOffset);
    const int32_t removeFrom = par.StreamOffsetOfChar(StartOffset);
    const int32_t removeTo = std::max(removeFrom, RemovalEndOffset(par, EndOffset));
    const int32_t storeTo = std::max(removeTo, EndOffset < par.CharCount() ? par.StreamOffsetOfChar(EndOffset) : par.Stream.Size());
    const TCharFormat startFormat = Doc.RangeStartFormat;
    const TCharFormat afterFormat = Doc.RangeEndFormat;

    Content.Clear();
    // Content put back at the paragraph start can land behind attribute items there, including
    // those written below for the text that remains. It must therefore begin by switching back to
    // its own format.
    if (StartOffset == 0)
        AppendAttributeItems(Content, startFormat, afterFormat);
    // Without a count no mark is kept, so all the marks before the text go with it. The minimum
    // covers a paragraph that now has fewer marks there than were counted: a count of 3 with 1
    // mark present keeps 1.
    const int32_t known = std::min(MarkCount == INT32_MIN ? 0 : MarkCount,
                                   CountMarksBetween(par.Stream, storeFrom, removeFrom));
    // From now on the count is known: the marks that stayed before the text.
    MarkCount = known;
    AppendDroppingMarks(Content, par.Stream, storeFrom, removeTo, known);
    // The formats after the removed text are stored too; the mark starts
    // there stay in the document, and a copy in the store would come back
    // doubled.
    {
        TStreamWalker walker(par.Stream.Data(), storeTo, removeTo);
        TStreamElement e;
        while (walker.Next(e))
            if (!(e.IsItem && IsRangeMarkKind(e.Kind)))
                Content.Append(par.Stream.Data() + e.Offset, e.Length);
    }

    TMemory removedText;
    // Copied before the stream is changed, because the tests for breaks further down need the
    // removed characters.
    removedText.SetData(par.PlainText().Data() + StartOffset, EndOffset - StartOffset);
    par.Stream.Delete(removeFrom, removeTo - removeFrom);
    // The bytes at removeFrom go first, as they lie behind this run. Dropping marks earlier would
    // shift removeFrom and delete the wrong bytes.
    const int32_t gone = DropMarksBefore(par.Stream, storeFrom, removeFrom, known);
    TMemory restore;
    // The removed bytes may have held the items that set the format of the text behind them. If
    // plain text is removed together with a switch to bold, the rest would turn plain, so the
    // difference is written at the cut, moved forward by the bytes that went before it.
    AppendAttributeItems(restore, afterFormat, startFormat);
    par.Stream.Insert(restore.Data(), removeFrom - gone, restore.Size());
    par.StreamChanged();
    Length = EndOffset - StartOffset;

    if (PlainHasCode(par.PlainText(), kCodeNoteMark) || PlainHasCode(removedText, kCodeColumnBreak) ||
        PlainHasCode(removedText, kCodePageBreak)) {
        // Marked while its lines still stand on their pages: a paragraph
        // without lines asks for no repagination.
        Doc.MarkParagraphDirty(StartParagraph);
        DropLines(par);
    } else {
        ReflowFromChar(Doc, StartParagraph, StartOffset);
    }
    // The test uses the paragraph as it was before the removal, since the removed text may have
    // held its only break.
    if (IsListed(par) && hadBreaks)
        RenumberLists(Doc);
    if (HasOutlineLevel(par))
        Doc.SetFlag(kFlagHeadingsStale, true);
    RegisterObjects(false);
}

void TInsDelOperation::InsertMulti() {
    RegisterObjects(true);
    // Taken before any paragraph is added, for the comparison at the end that shows whether the
    // insertion brought section breaks.
    const int32_t sectionsBefore = Doc.SectionCount();
    const std::vector<TPiece> pieces = SplitContent(Content);
    const int32_t breaks = static_cast<int32_t>(pieces.size()) - 1;
    const int32_t storyEnd = StoryEnd(Doc, Story);
    auto& pars = Doc.Paragraphs;
    // A piece without a stored format takes that of the paragraph before it. RemoveMulti relies on
    // this when it leaves out a format equal to the previous one.
    auto fill = [&](TPar& target, const TPiece& piece, const TParFormat& fallback) {
        target.Format = piece.HasFormat ? piece.Format : fallback;
        target.SetStream(Content.Data() + piece.Offset, piece.Length);
    };

    // With no paragraph to cut, the content is a run of whole paragraphs: n ends make n new
    // paragraphs, and the piece behind the last end is not used. The end position is then the
    // start of the paragraph after them, which may not exist.
    if (StartParagraph >= storyEnd) {
        StartParagraph = storyEnd;
        StartOffset = 0;
        if (StartParagraph > 0)
            Doc.MarkParagraphDirty(StartParagraph - 1);
        // A story's paragraphs continue its own last one; the first paragraph
        // of an empty story takes nothing from the story before it (a note
        // typed in a list item would show a bullet).
        const bool ownBefore = StartParagraph > Doc.StoryFirstParagraph(Story);
        TParFormat previous = ownBefore ? Doc.Par(StartParagraph - 1).Format : DefaultParFormat();
        for (int32_t i = 0; i < breaks; ++i) {
            auto par = std::make_unique<TPar>(&Doc);
            fill(*par, pieces[static_cast<size_t>(i)], previous);
            previous = par->Format;
            pars.insert(pars.begin() + StartParagraph + i, std::move(par));
        }
        EndParagraph = StartParagraph + breaks;
        EndOffset = 0;
    } else {
        TPar& cut = Doc.Par(StartParagraph);
        cut.Normalize();
        Doc.MarkParagraphDirty(StartParagraph);
        DropLines(cut);
        int32_t marks = 0;
        const int32_t at = InsertionOffset(cut, StartOffset, InsertionLimit(MarkCount), marks);
        MarkCount = marks;
        // The cut paragraph's format is copied here because the head piece may replace it below,
        // and the text behind the cut must keep the old one.
        auto last = std::make_unique<TPar>(&Doc);
        last->Format = cut.Format;
        const TPiece& tail = pieces.back();
        TMemory lastStream;
        lastStream.Append(Content.Data() + tail.Offset, tail.Length);
        // The text after the cut keeps its format in the new paragraph,
        // whatever the content left in force.
        AppendAttributeItems(lastStream, FormatAtByte(Doc, cut, at), Doc.DefaultCharFormat);
        // The rest of the stream is taken before cut.SetStream replaces it.
        lastStream.Append(cut.Stream.Data() + at, cut.Stream.Size() - at);
        // With three ends there are four pieces: piece 0 joins the text before the cut, pieces 1
        // and 2 become paragraphs of their own, and piece 3 opens the paragraph that receives the
        // rest.
        const TPiece& head = pieces.front();
        TMemory cutStream;
        cutStream.Append(cut.Stream.Data(), at);
        cutStream.Append(Content.Data() + head.Offset, head.Length);
        cut.SetStream(cutStream.Data(), cutStream.Size());
        if (head.HasFormat)
            cut.Format = head.Format;
        TParFormat previous = cut.Format;
        std::vector<std::unique_ptr<TPar>> added;
        for (int32_t i = 1; i < breaks; ++i) {
            auto par = std::make_unique<TPar>(&Doc);
            fill(*par, pieces[static_cast<size_t>(i)], previous);
            previous = par->Format;
            added.push_back(std::move(par));
        }
        last->SetStream(lastStream.Data(), lastStream.Size());
        TMemory tailPlain;
        ContentPlainText(Content.Data() + tail.Offset, tail.Length, tailPlain);
        if (!Doc.Flag(kFlagUndoOrRedo) && tailPlain.Size() == 0) {
            // Only formats follow the last break: typing there continues them.
            Doc.PrepareTypingFormat(TTextPos{StartParagraph + breaks, 0, 0, 0}, TDoc::TTypingStart::Fresh);
            Doc.CurCharFormat = Doc.InsertionFormat;
            Doc.SetFlag(kFlagPendingFormatChanged, true);
            Doc.SetFlag(kFlagKeepCharFormat, true);
        }
        added.push_back(std::move(last));
        pars.insert(pars.begin() + StartParagraph + 1, std::make_move_iterator(added.begin()),
                    std::make_move_iterator(added.end()));
        EndParagraph = StartParagraph + breaks;
        // Only the tail piece stands in front of the old text in the last paragraph, so its plain
        // length is the end of the insertion.
        EndOffset = tailPlain.Size();
    }
    Doc.StoryCounts[Story] += breaks;
    ParagraphBreaks = breaks;
    Content.Clear();
    Doc.RenumberParagraphs(StartParagraph);
    Doc.SetFlag(kFlagSectionRangesStale, true);
    if (Story == kStoryMain && Doc.SectionCount() != sectionsBefore)
        SectionsChanged(Doc);
    bool listed = false;
    // The check against ParCount is needed because content added at the end of the last story has
    // an EndParagraph one past the last paragraph.
    for (int32_t p = StartParagraph; p <= EndParagraph && p < Doc.ParCount(); ++p)
        listed = listed || IsListed(Doc.Par(p));
    if (listed)
        RenumberLists(Doc);
    Doc.SetFlag(kFlagHeadingsStale, true);
}

void TInsDelOperation::RemoveMulti() {
    const int32_t storyEnd = StoryEnd(Doc, Story);
    Doc.MarkParagraphDirty(StartParagraph);
    bool listed = false;
    // Looked up before the removal, while all the paragraphs concerned still exist.
    for (int32_t p = StartParagraph; p <= std::min(EndParagraph, storyEnd - 1); ++p)
        listed = listed || IsListed(Doc.Par(p));
    bool sectionBreaks = false;
    auto& pars = Doc.Paragraphs;
    const TCharFormat startFormat = Doc.RangeStartFormat;
    const TCharFormat afterFormat = Doc.RangeEndFormat;
    Content.Clear();

    // Stores a paragraph with its end, and its format only where it differs from the one before.
    // `previous` points into a paragraph that the document still owns, which holds because nothing
    // is erased until everything is stored.
    auto storeWhole = [&](TPar& par, const TParFormat* previous) {
        par.Normalize();
        Content.AppendMemory(par.Stream);
        Content.AppendByte(kContentParEnd);
        if (!previous || !(previous->Slot == par.Format.Slot))
            AppendStoredParFormat(Content, par.Format);
        sectionBreaks = sectionBreaks || par.EndingSection().has_value();
    };

    // Paragraphs up to the story's end go as a whole, and nothing is left to join. For paragraphs
    // 4 to 6 with a story end of 7, ParagraphBreaks becomes 3 and EndParagraph 7, which
    // InsertMulti meets again as a start at the story's end.
    if (EndParagraph >= storyEnd) {
        const TParFormat* previous = nullptr;
        for (int32_t p = StartParagraph; p < storyEnd; ++p) {
            storeWhole(Doc.Par(p), previous);
            previous = &Doc.Par(p).Format;
        }
        pars.erase(pars.begin() + StartParagraph, pars.begin() + storyEnd);
        ParagraphBreaks = storyEnd - StartParagraph;
        EndParagraph = storyEnd;
        EndOffset = 0;
    } else {
        TPar& first = Doc.Par(StartParagraph);
        first.Normalize();
        sectionBreaks = first.EndingSection().has_value();
        const int32_t storeFrom = OffsetAfterChar(first, StartOffset);
        const int32_t removeFrom = first.StreamOffsetOfChar(StartOffset);
        const int32_t known = std::min(MarkCount == INT32_MIN ? 0 : MarkCount,
                                       CountMarksBetween(first.Stream, storeFrom, removeFrom));
        MarkCount = known;
        if (StartOffset == 0)
            AppendAttributeItems(Content, startFormat, afterFormat);
        AppendDroppingMarks(Content, first.Stream, storeFrom, first.Stream.Size(), known);
        Content.AppendByte(kContentParEnd);
        // Always stored, since the joined paragraph takes the format of the last one below. When
        // the content comes back, InsertMulti gives this format to the head and leaves the other
        // to the rest.
        AppendStoredParFormat(Content, first.Format);
        const TParFormat* previous = &first.Format;
        for (int32_t p = StartParagraph + 1; p < EndParagraph; ++p) {
            storeWhole(Doc.Par(p), previous);
            previous = &Doc.Par(p).Format;
        }

        TPar& last = Doc.Par(EndParagraph);
        last.Normalize();
        // The head goes up to the last removed character and the formats and
        // mark ends that follow it, as in a removal within one paragraph: a
        // mark that ends right after the text goes with it. Mark starts there
        // stay with the rest of the paragraph.
        int32_t headEnd = OffsetAfterChar(last, EndOffset);
        {
            TStreamWalker walker(last.Stream, headEnd);
            TStreamElement e;
            while (walker.Next(e) && e.IsItem && (IsAttributeKind(e.Kind) || e.Kind == kItemRangeEnd))
                headEnd = e.Offset + e.Length;
        }
        // No paragraph end follows, so these bytes become the tail piece when the content is split
        // again.
        Content.Append(last.Stream.Data(), headEnd);

        // The joined stream is the start of the first paragraph without the marks that go, then
        // the items that restore the format after the range, then what remains of the last
        // paragraph.
        TMemory firstStream;
        firstStream.Append(first.Stream.Data(), removeFrom);
        const int32_t gone = DropMarksBefore(firstStream, storeFrom, removeFrom, known);
        (void)gone;
        AppendAttributeItems(firstStream, afterFormat, startFormat);
        firstStream.Append(last.Stream.Data() + headEnd, last.Stream.Size() - headEnd);
        first.Format = last.Format;
        first.SetStream(firstStream.Data(), firstStream.Size());
        DropLines(first);
        // `last` refers to one of the paragraphs erased here, so its format and remaining bytes
        // must have been copied before this.
        pars.erase(pars.begin() + StartParagraph + 1, pars.begin() + EndParagraph + 1);
        ParagraphBreaks = EndParagraph - StartParagraph;
    }
    Doc.StoryCounts[Story] -= ParagraphBreaks;
    Doc.SetFlag(kFlagSectionRangesStale, true);
    // Several paragraphs have gone and the later ones have new numbers, so the whole index is
    // stale rather than one paragraph's part of it.
    Doc.SetFlag(kFlagMarksStale, true);
    if (listed)
        RenumberLists(Doc);
    Doc.RenumberParagraphs(StartParagraph);
    RegisterObjects(false);
    if (sectionBreaks && Story == kStoryMain)
        SectionsChanged(Doc);
    Doc.SetFlag(kFlagHeadingsStale, true);
}

// --- TMarkItemsOperation ----------------------------------------------------------

TMarkItemsOperation::TMarkItemsOperation(TDoc& doc, std::span<const TMarkItemChange> changes, bool removesMark)
    : TSubOperation(doc), Changes(changes.begin(), changes.end()), Applied(changes.size(), 0),
      RemovesMark(removesMark ? 1 : 0) {}

TMarkItemsOperation::~TMarkItemsOperation() {
    // Frees the mark only if the step took its items out and they are still out. After an undo the
    // items stand in the text again, and the mark is in use.
    if (!RemovesMark || !IsApplied || Changes.empty() || Doc.Flag(kFlagKeepStepObjects))
        return;
    const TObjectHandle mark = Changes.front().Mark;
    if (IsInLinkHistory(Doc, mark))
        return;
    FreeRemovedMarks(Doc, std::span<const TObjectHandle>(&mark, 1));
}

void TMarkItemsOperation::Undo() {
    if (!IsApplied) {
        // Whether each change took effect is recorded, so that going back reverts only those that
        // did.
        for (size_t i = 0; i < Changes.size(); ++i)
            Applied[i] = ApplyMarkItemChange(Doc, Changes[i]) ? 1 : 0;
    } else {
        // Reverted in the opposite order, so each change finds the items as it left them. The
        // index runs from size to 1 and is used as i - 1 because an unsigned counter cannot go
        // below zero.
        for (size_t i = Changes.size(); i > 0; --i)
            if (Applied[i - 1])
                RevertMarkItemChange(Doc, Changes[i - 1]);
    }
    IsApplied = IsApplied ? 0 : 1;
}

// --- TFastReplaceTextOperation ---------------------------------------------------

TFastReplaceTextOperation::TFastReplaceTextOperation(TDoc& doc, int32_t paragraph, int32_t offset, std::string chars)
    : TSubOperation(doc), Paragraph(paragraph), Offset(offset), Chars(std::move(chars)) {}

// Exchanges the stored characters with those in the text, which makes the step its own inverse:
// with "cat" in the text and "dog" in Chars, one run swaps them and the next swaps them back. The
// paragraph's length stays the same, so no position elsewhere has to move.
void TFastReplaceTextOperation::Undo() {
    TPar& par = Doc.Par(Paragraph);
    TStreamWalker walker(par.Stream, par.StreamOffsetOfChar(Offset));
    TStreamElement e;
    size_t done = 0;
    while (done < Chars.size() && walker.Next(e)) {
        // Items between the characters stay where they are and use up none of Chars, so the
        // formats and marks in the range are kept.
        if (e.IsItem)
            continue;
        for (int32_t i = 0; i < e.Length && done < Chars.size(); ++i, ++done) {
            uint8_t& live = par.Stream.Data()[e.Offset + i];
            std::swap(reinterpret_cast<uint8_t&>(Chars[done]), live);
        }
    }
    par.StreamChanged();
    Doc.ReflowParagraph(Paragraph, kWholeParagraph);
}

// --- TMoveTextOperation ------------------------------------------------------------

void TMoveTextOperation::Undo() {
    // Moves the text by a removal and an insertion in two temporary operations, then sets the
    // source to where the text now stands and the target to where it came from. Source and target
    // are given in positions before the move, so both have to be converted.
    const int32_t breaks = SourceEnd.Par - SourceStart.Par;
    const bool singlePar = breaks == 0;
    const int32_t length = SourceEnd.Offset - SourceStart.Offset;
    TTextPos insertAt;
    TTextPos back;
    if (CompareTextPos(Target, SourceStart) <= 0) {
        insertAt = Target;
        // The moved text now stands before its old place and pushes it back if both are in one
        // paragraph. With a source of 10 to 14 and a target of 3, the text goes to 3 to 7 and the
        // way back leads to 14.
        if (singlePar)
            back = TTextPos{SourceEnd.Par, Target.Par == SourceStart.Par ? SourceEnd.Offset : SourceStart.Offset, 0, 0};
        else
            back = TTextPos{SourceEnd.Par,
                            Target.Par == SourceStart.Par ? SourceStart.Offset + SourceEnd.Offset - Target.Offset
                                                          : SourceStart.Offset,
                            0, 0};
    } else {
        insertAt = Target;
        // The removal comes first and shifts a target behind the source. The difference may be
        // negative across paragraphs and still fits: a source from 2:5 to 4:3 gives a length of
        // -2, so the target 4:10 becomes 2:12.
        if (insertAt.Par == SourceEnd.Par)
            insertAt.Offset -= length;
        insertAt.Par -= breaks;
        back = SourceStart;
    }

    const int story = Doc.StoryOfParagraph(SourceStart.Par);
    Doc.StoreRangeEdgeFormats(TFragment{SourceStart, SourceEnd});
    // Copied now, as the removal below can store the edge formats anew.
    const TCharFormat startFormat = Doc.RangeStartFormat;

    // The source goes with its marks (no mark cut); the marks standing at its
    // start that belong to the text there stay, as counted by the last move.
    TOperation removal(Doc, 0);
    BeginOperation(Doc, &removal);
    Doc.PushFlags(kFlagDeleteKeepsMarks);
    SetPendingKeptMarkCount(Doc, KeptMarkCount);
    DeleteText(Doc, nullptr, SourceStart, kDeleteKeepParFormats | kDeleteKeepNoteTexts | kDeleteLastParMark,
               SourceEnd);
    // The count is meant for this one removal. Left in place, it could be taken up by a later
    // step.
    SetPendingKeptMarkCount(Doc, INT32_MIN);
    Doc.PopFlags();
    EndOperation(Doc);
    TInsDelOperation* removed = nullptr;
    // Searched from the end for the last step that changed text, since the operation may hold
    // steps of other kinds.
    for (auto it = removal.Steps.rbegin(); it != removal.Steps.rend() && !removed; ++it)
        removed = dynamic_cast<TInsDelOperation*>(it->get());
    if (!removed)
        return; // nothing to move

    Doc.PrepareTypingFormat(insertAt, TDoc::TTypingStart::Fresh);
    TMemory content;
    // Every slot is written, so the text keeps its look whatever format is in force at the target.
    for (int slot = 0; slot < kCharSlotCount; ++slot)
        AppendObjectRecord(content, static_cast<uint8_t>(slot), static_cast<uint32_t>(startFormat[slot]));
    content.AppendMemory(removed->Content);
    const int32_t movedBreaks = removed->ParagraphBreaks;

    TOperation insertion(Doc, 0);
    BeginOperation(Doc, &insertion);
    Doc.PushFlags(kFlagInsertKeepsMarks);
    SetPendingKeptMarkCount(Doc, m_insertMarkCount);
    InsertContentAt(Doc, content, insertAt, 0, story, movedBreaks);
    SetPendingKeptMarkCount(Doc, INT32_MIN);
    Doc.PopFlags();
    // These marks stayed at the source when the text left. The move back must pass the same
    // number, so that the text lands behind them again.
    m_insertMarkCount = removed->MarkCount;
    EndOperation(Doc);
    TInsDelOperation* inserted = nullptr;
    for (auto it = insertion.Steps.rbegin(); it != insertion.Steps.rend() && !inserted; ++it)
        inserted = dynamic_cast<TInsDelOperation*>(it->get());
    if (inserted) {
        // The marks passed at the target belong to the text there, and the next run leaves them
        // behind when it takes the moved text away.
        KeptMarkCount = inserted->MarkCount;
        SourceStart = TTextPos{inserted->StartParagraph, inserted->StartOffset, 0, 0};
        SourceEnd = TTextPos{inserted->EndParagraph, inserted->EndOffset, 0, 0};
    }
    Target = back;
    // The moved sections, marks and objects now live in the text again.
    Doc.PushFlags(kFlagKeepStepObjects);
    insertion.Steps.clear();
    removal.Steps.clear();
    Doc.PopFlags();
}

// --- TSortParsOperation --------------------------------------------------------------

TSortParsOperation::TSortParsOperation(TDoc& doc, int32_t first, int32_t last, bool descending)
    : TSubOperation(doc), FirstParagraph(first), LastParagraph(last), Descending(descending ? 1 : 0) {}

// Returns -1, 0 or 1, and 0 only for texts that are the same byte for byte.
int TSortParsOperation::ComparePars(int32_t a, int32_t b) const {
    const TMemory& ta = Doc.Par(a).PlainText();
    const TMemory& tb = Doc.Par(b).PlainText();
    const std::string_view va(reinterpret_cast<const char*>(ta.Data()), static_cast<size_t>(ta.Size()));
    const std::string_view vb(reinterpret_cast<const char*>(tb.Data()), static_cast<size_t>(tb.Size()));
    int result = platform::CompareText(AnsiToWide(va, 1252), AnsiToWide(vb, 1252), platform::UserLocaleTag(),
                                       platform::TCaseSense::Sensitive);
    // Texts the locale finds equal keep one order: the shorter first, then by bytes.
    if (result == 0)
        result = va.size() != vb.size() ? (va.size() < vb.size() ? -1 : 1) : va.compare(vb);
    result = result < 0 ? -1 : (result > 0 ? 1 : 0);
    // The sign is turned after the tie rule, so among texts the locale finds equal a descending
    // sort puts the longer first.
    return Descending ? -result : result;
}

// Swaps the owning pointers only. The paragraph objects stay at their addresses, which is why
// QuickSort can keep a plain pointer to its pivot.
void TSortParsOperation::Exchange(int32_t a, int32_t b) {
    std::swap(Doc.Paragraphs[static_cast<size_t>(a)], Doc.Paragraphs[static_cast<size_t>(b)]);
}

void TSortParsOperation::QuickSort(int32_t lo, int32_t hi) {
    int32_t i = lo;
    int32_t j = hi;
    // The pivot is a paragraph, followed through the exchanges.
    TPar* pivot = Doc.Paragraphs[static_cast<size_t>(lo + (hi - lo) / 2)].get();
    auto pivotIndex = [&] {
        for (int32_t k = lo; k <= hi; ++k)
            if (Doc.Paragraphs[static_cast<size_t>(k)].get() == pivot)
                return k;
        return lo;
    };
    int32_t p = pivotIndex();
    while (i <= j) {
        while (ComparePars(i, p) < 0)
            ++i;
        while (ComparePars(j, p) > 0)
            --j;
        if (i <= j) {
            // Identical texts are not exchanged, so they cause no entries in the list and no
            // refresh for a range that is already in order.
            if (i != j && ComparePars(i, j) != 0) {
                Exchange(i, j);
                Exchanges.emplace_back(i, j);
                LowestExchanged = LowestExchanged == INT32_MIN ? i : std::min(LowestExchanged, i);
                // The comparisons use an index, so it has to follow the pivot when the exchange
                // moves that paragraph.
                if (p == i)
                    p = j;
                else if (p == j)
                    p = i;
            }
            ++i;
            --j;
        }
    }
    // Both indexes have passed each other here, so the two parts do not overlap and each is
    // smaller than the range.
    if (lo < j)
        QuickSort(lo, j);
    if (i < hi)
        QuickSort(i, hi);
}

void TSortParsOperation::Undo() {
    // Only the first run compares texts. Later runs replay the recorded exchanges, so the result
    // does not depend on a locale or a text that may have changed since.
    if (!Sorted) {
        if (FirstParagraph < LastParagraph)
            QuickSort(FirstParagraph, LastParagraph);
        Sorted = 1;
    } else {
        for (const auto& [a, b] : Exchanges)
            Exchange(a, b);
    }
    // An exchange undoes itself, but a series must be taken back from its end: (1,4), (2,3) is
    // undone as (2,3), (1,4). Reversing after every run prepares the list for the next one in
    // either direction.
    std::reverse(Exchanges.begin(), Exchanges.end());
    if (!Exchanges.empty())
        RequestFullRefresh(Doc);
    RenumberLists(Doc);
    Doc.SetFlag(kFlagHeadingsStale, true);
    Doc.SetFlag(kFlagSectionRangesStale, true);
    Doc.SetFlag(kFlagMarksStale, true);
    Doc.RenumberParagraphs(FirstParagraph);
}

// --- TMoveParsOperation --------------------------------------------------------------

void TMoveParsOperation::Undo() {
    // Target is the index before which the block goes, counted while the block is still in its old
    // place. Both old values are kept because the fields are rewritten for the way back.
    const int32_t oldFirst = First;
    const int32_t oldTarget = Target;
    const int32_t low = std::min(oldFirst, oldTarget);
    Doc.MarkParagraphDirty(low);
    auto& pars = Doc.Paragraphs;
    // A target at the block's first paragraph or right behind its last one leaves the order as it
    // is. The story counts below can still change, when the block stands on the border between two
    // stories.
    if (First + Count != Target && First != Target) {
        std::vector<std::unique_ptr<TPar>> moved(std::make_move_iterator(pars.begin() + First),
                                                 std::make_move_iterator(pars.begin() + First + Count));
        pars.erase(pars.begin() + First, pars.begin() + First + Count);
        // Erasing the block moves a target behind it down by Count.
        const int32_t at = Target > First ? Target - Count : Target;
        pars.insert(pars.begin() + at, std::make_move_iterator(moved.begin()), std::make_move_iterator(moved.end()));
    }
    // With First 5, Count 2 and Target 1 the block lands at 1, and the way back is First 1, Target
    // 7. That run inserts at 7 - 2 = 5 and restores First 5, Target 1.
    if (oldTarget < oldFirst) {
        First = oldTarget;
        Target = oldFirst + Count;
    } else {
        First = oldTarget - Count;
        Target = oldFirst;
    }
    Doc.RenumberParagraphs(low);
    if (ChangesStory) {
        // The total stays the same while the border between the stories shifts. Swapping the two
        // stories makes the next run return the paragraphs.
        Doc.StoryCounts[FromStory] -= Count;
        Doc.StoryCounts[ToStory] += Count;
        std::swap(FromStory, ToStory);
    }
    RenumberLists(Doc);
    Doc.SetFlag(kFlagHeadingsStale, true);
    Doc.SetFlag(kFlagSectionRangesStale, true);
    Doc.SetFlag(kFlagMarksStale, true);
    RequestFullRefresh(Doc);
}

// --- TNullOperation -------------------------------------------------------------------

void TNullOperation::Undo() {
    // No text changes in either direction. The step only asks for a new layout from its paragraph
    // on.
    Doc.LatestPostActions().ReflowFrom = Paragraph;
    Doc.MergePostActions();
}
