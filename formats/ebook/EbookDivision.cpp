/*
 * Cuts a document into the pieces and file names of an e-book. DivideBook sets the size limit,
 * DivideMainText lists the pieces of the main text, and FinishDivision then joins some of them
 * into shared files, gives the final names and appends the notes. The result lives in parallel
 * lists in TEbookPass (Names, FirstPars, Titles, Sizes) that must grow and shrink together. A
 * piece whose name holds '#' is a continuation: it shares the file of an earlier piece. The tests
 * for headings, pictures and hard breaks decide where the cuts fall.
 */
#include "formats/ebook/EbookPass.h"

#include "document/DocObjects.h"
#include "document/Document.h"
#include "document/ParStream.h"
#include "document/Sections.h"
#include "document/Styles.h"
#include "editing/Bookmarks.h"
#include "foundation/base/Arithmetic.h"
#include "foundation/system/Resources.h"

#include <algorithm>

namespace {

// The cover a document names for itself.
constexpr const char* kCoverBookmark = "_ebook_cover";
constexpr size_t kMaxCoverCandidates = 10;
constexpr int32_t kCoverMinPixels = 200;

int32_t ParSize(const TDoc& doc, int32_t par) { return doc.Par(par).CharCount(); }

// Gives 0 past the end of the paragraph, so callers can test position 0 without checking the
// length first.
uint8_t PlainChar(const TDoc& doc, int32_t par, int32_t index) {
    const TPar& p = doc.Par(par);
    return index < p.CharCount() ? p.PlainText().Data()[index] : 0;
}

bool IsHeading(const TEbookPass& pass, int32_t par) { return RelativeHeadingLevel(pass, par) != kNoHeadingLevel; }

} // namespace

// The plain text only tells that an object stands here; its handle comes from the stream.
// Zero-width items may precede the object item at the same character, so the walk skips them and
// gives up at text or at any other item. A handle is returned only if the document holds its
// object.
TObjectHandle ObjectHandleAtChar(const TDoc& doc, int32_t par, int32_t index) {
    const TPar& p = doc.Par(par);
    const uint8_t c = PlainChar(doc, par, index);
    if (c != kCodePicture && c != kCodeOleObject)
        return kNoObject;
    TStreamWalker walker(p.Stream, p.StreamOffsetOfChar(index));
    TStreamElement e;
    while (walker.Next(e)) {
        if (!e.IsItem)
            return kNoObject;
        if (e.Kind == kItemPicture || e.Kind == kItemOleObject)
            return doc.Objects.Get(e.Value) ? static_cast<TObjectHandle>(e.Value) : kNoObject;
        if (!IsZeroWidthKind(e.Kind))
            return kNoObject;
    }
    return kNoObject;
}

TDocObject* ObjectAtChar(const TDoc& doc, int32_t par, int32_t index) {
    return doc.Objects.Get(ObjectHandleAtChar(doc, par, index));
}

// Returns 0 for a style that is no heading, a missing style table and an invalid index alike, so
// callers can use the result as a condition.
int32_t HeadingLevelOfStyle(const TDoc& doc, int32_t par) {
    const int32_t style = doc.Par(par).Format[kParStyle];
    if (!doc.Styles || !doc.Styles->ValidIndex(style))
        return 0;
    const TStyle& s = (*doc.Styles)[style];
    return s.IsHeading() ? s.BuiltInId : 0;
}

// Levels count from the topmost one in use. In a book with heading levels 2 and 3 only,
// HeadingBase is 1, so level 2 gives 2 - 1 - 1 = 0 and level 3 gives 1. HeadingBase must be set
// beforehand; without it no paragraph counts as a heading.
int32_t RelativeHeadingLevel(const TEbookPass& pass, int32_t par) {
    const int32_t level = HeadingLevelOfStyle(pass.Doc, par);
    if (level == 0 || pass.HeadingBase == kNoHeadingBase)
        return kNoHeadingLevel;
    return level - 1 - pass.HeadingBase;
}

// A main text heading counts as hidden when its first character after any leading page breaks is
// struck out.
bool IsHiddenHeading(const TEbookPass& pass, int32_t par) {
    if (pass.Doc.StoryOfParagraph(par) != kStoryMain || !IsHeading(pass, par))
        return false;
    int32_t i = 0;
    const int32_t count = pass.Doc.Par(par).CharCount();
    // Stops at the last character at the latest. With one page break in front of the text, i ends
    // at 1 and the format is read at offset 2.
    while (i < count - 1 && PlainChar(pass.Doc, par, i) == kCodePageBreak)
        ++i;
    TCharFormat format;
    // The format at an offset is that of the character before it.
    pass.Doc.CharFormatInParagraph(par, i + 1, format);
    return format[kCharStrikeout] > 0;
}

bool IsPagePicture(const TDocObject& object) {
    return !object.IsOLEObject() && (object.Flag & kObjectPagePicture) != 0;
}

bool IsPictureParagraph(const TDoc& doc, int32_t par) {
    const TDocObject* object = ObjectAtChar(doc, par, 0);
    return object && IsPagePicture(*object);
}

// Size never overrides a break found here: DivideMainText starts a piece at it and
// MergePiecesBySize does not join across it.
bool IsHardBreakBefore(const TEbookPass& pass, int32_t par) {
    const TDoc& doc = pass.Doc;
    const TPar& p = doc.Par(par);
    if (p.Format[kParPageBreakBefore] > 0)
        return true;
    const uint8_t first = PlainChar(doc, par, 0);
    if (first == kCodeColumnBreak || first == kCodePageBreak)
        return true;
    if (par > 0) {
        // A section break belongs to the paragraph that ends the section, so the one before is
        // asked. Kinds outside the range from next page to odd page do not force a new file.
        if (auto handle = doc.Par(par - 1).EndingSection()) {
            if (const TSection* section = doc.SectionByHandle(*handle)) {
                const int32_t kind = section->Format.BreakKind;
                if (kind >= kBreakNextPage && kind <= kBreakOddPage)
                    return true;
            }
        }
    }
    // A heading that closes the main text of a document with notes gets a piece of its own, which
    // lets FinishDivision move it to the notes.
    const bool hasNotes = doc.StoryCounts[kStoryFootnotes] + doc.StoryCounts[kStoryEndnotes] > 0;
    return hasNotes && par == doc.StoryLastParagraph(kStoryMain) && IsHeading(pass, par);
}

// A picture piece begins either with the picture itself or with a hidden heading and the picture
// right after it. In the second case PicturePars holds the picture's paragraph, not the piece's
// first one, hence the look at first + 1.
bool IsPicturePiece(const TEbookPass& pass, int32_t piece) {
    const int32_t first = pass.FirstPars[static_cast<size_t>(piece)];
    if (pass.PicturePars.contains(first))
        return true;
    return first + 1 < pass.Doc.ParCount() && IsHiddenHeading(pass, first) && pass.PicturePars.contains(first + 1);
}

bool IsContinuationPiece(const TEbookPass& pass, int32_t piece) {
    return pass.Names[static_cast<size_t>(piece)].find('#') != std::string::npos;
}

// Skips the continuations that share the file and ends just before the next file begins. Needs the
// closing entry that FinishDivision adds, since that supplies the end of the last file.
int32_t LastParagraphOfFile(const TEbookPass& pass, int32_t piece) {
    int32_t next = piece + 1;
    while (next < pass.PieceCount() - 1 && IsContinuationPiece(pass, next))
        ++next;
    return pass.FirstPars[static_cast<size_t>(std::min(next, pass.PieceCount() - 1))] - 1;
}

// Pads to three digits: 7 gives "007.html", while 1234 stays "1234.html".
std::string ContentFileName(int32_t number) {
    std::string digits = std::to_string(number);
    if (digits.size() < 3)
        digits.insert(0, 3 - digits.size(), '0');
    return digits + ".html";
}

bool IsCoverCandidate(const TDocObject& object) {
    if (IsPagePicture(object))
        return true;
    // Sizes are scaled first and then turned into pixels at 96 to the inch: a scaled width of 3000
    // gives 96 * 3000 / 1440 = 200, which just reaches the minimum.
    const int32_t width = MulDiv(96, MulDivPercent(object.Width, object.HorizontalScale), 1440);
    const int32_t height = MulDiv(96, MulDivPercent(object.Height, object.VerticalScale), 1440);
    return width >= kCoverMinPixels && height >= kCoverMinPixels;
}

// Lists pictures of the main text in reading order and marks at most one as preselected.
std::vector<TAvailableCover> CollectAvailableCovers(TDoc& doc) {
    std::vector<TAvailableCover> covers;
    const int32_t end = doc.StoryFirstParagraph(kStoryFootnotes);
    for (int32_t par = 0; par < end && covers.size() < kMaxCoverCandidates; ++par) {
        const TPar& p = doc.Par(par);
        for (int32_t i = 0; i < p.CharCount() && covers.size() < kMaxCoverCandidates; ++i) {
            const TObjectHandle handle = ObjectHandleAtChar(doc, par, i);
            if (handle == kNoObject || !IsCoverCandidate(*doc.Objects.Get(handle)))
                continue;
            TAvailableCover cover;
            cover.Object = handle;
            cover.Paragraph = par;
            cover.Offset = i;
            covers.push_back(cover);
        }
    }
    doc.RebuildMarksIndex();
    // A bookmarked object wins over the first candidate. It is added even when the list is full or
    // the object is too small to be a candidate, so the list can exceed kMaxCoverCandidates by
    // one.
    const TObjectHandle mark = FindBookmarkByName(doc, kCoverBookmark);
    TFragment range{};
    if (mark != kNoObject && doc.MarkRange(mark, range)) {
        if (range.Start != range.End) {
            if (const TObjectHandle handle = ObjectHandleAtChar(doc, range.Start.Par, range.Start.Offset)) {
                auto it = std::find_if(covers.begin(), covers.end(),
                                       [&](const TAvailableCover& c) { return c.Object == handle; });
                if (it == covers.end()) {
                    TAvailableCover cover;
                    cover.Object = handle;
                    cover.Paragraph = range.Start.Par;
                    cover.Offset = range.Start.Offset;
                    covers.push_back(cover);
                    it = covers.end() - 1;
                }
                it->Preselected = 1;
            }
        }
        // Once the bookmark has a range, its word is final: if it is empty or holds no object,
        // nothing is preselected.
        return covers;
    }
    if (!covers.empty())
        covers.front().Preselected = 1;
    return covers;
}

std::u16string TitlePageCaption(int32_t languageNumber) {
    switch (languageNumber) {
    case 7: return u"Titelblatt";
    case 10: return u"Título página";
    case 12: return u"Page titre";
    case 16: return u"Titolo pagina";
    case 19: return u"Titelblad";
    case 20: return u"Tittelblad";
    case 22: return u"Página de título";
    case 29: return u"Titel siden";
    // Language numbers without a caption of their own get the English one.
    default: return u"Title page";
    }
}

// Fills the lists anew on each call, so the same pass can be divided again with another limit. The
// names given here are provisional.
void DivideMainText(TEbookPass& pass) {
    TDoc& doc = pass.Doc;
    pass.Names.clear();
    pass.FirstPars.clear();
    pass.Titles.clear();
    pass.Sizes.clear();
    pass.PicturePars.clear();
    pass.AnchorPars.clear();
    pass.FirstNotesPiece = pass.LastNotesPiece = -1;
    pass.HeadingBase = kNoHeadingBase;
    // The scan covers the whole document, not just the main text, and must come before the first
    // call of IsHeading below.
    for (int32_t par = 0; par < doc.ParCount(); ++par)
        if (const int32_t level = HeadingLevelOfStyle(doc, par))
            pass.HeadingBase = std::min(pass.HeadingBase, level - 1);

    const int32_t end = doc.StoryFirstParagraph(kStoryFootnotes);
    const int64_t limit = pass.Limit;
    int32_t counter = 1;
    int32_t start = 0;
    while (start < end) {
        int64_t size = ParSize(doc, start);
        int32_t i = start + 1;
        const bool picture = IsPictureParagraph(doc, start);
        if (!picture) {
            // A piece takes at least one paragraph, so a paragraph longer than the limit makes an
            // oversized piece rather than an endless loop. With a limit of 100 and paragraphs of
            // 60, 30 and 20 characters, the first piece takes 60 + 30 = 90 and the third paragraph
            // starts the next.
            while (i < end && !IsHeading(pass, i) && size + ParSize(doc, i) <= limit &&
                   !IsPictureParagraph(doc, i) && !IsHardBreakBefore(pass, i)) {
                size += ParSize(doc, i);
                ++i;
            }
        }
        // A hidden heading carries the page picture after it.
        if (i == start + 1 && i < end && IsHiddenHeading(pass, start) && IsPictureParagraph(doc, i)) {
            // The picture paragraph is recorded although the piece starts at the heading;
            // IsPicturePiece relies on that.
            pass.PicturePars.insert(i);
            ++i;
        }
        pass.Names.push_back(ContentFileName(counter++));
        pass.FirstPars.push_back(start);
        pass.Sizes.push_back(static_cast<int32_t>(std::min<int64_t>(size, INT32_MAX)));
        std::u16string title;
        if (picture) {
            pass.PicturePars.insert(start);
        } else if (IsHeading(pass, start)) {
            doc.ParagraphDisplayText(start, title);
        }
        pass.Titles.push_back(std::move(title));
        start = i;
    }
}

namespace {

// The bare "#" only marks the piece; FinishDivision replaces it with the file name and anchor once
// the files are numbered. The paragraph is noted in AnchorPars as a link target.
void MakeContinuation(TEbookPass& pass, int32_t piece) {
    pass.Names[static_cast<size_t>(piece)] = "#";
    pass.AnchorPars.insert(pass.FirstPars[static_cast<size_t>(piece)]);
}

bool StartsRun(const TEbookPass& pass, int32_t piece) {
    return IsPicturePiece(pass, piece) || IsHardBreakBefore(pass, pass.FirstPars[static_cast<size_t>(piece)]);
}

// Joins neighbouring pieces into files, trying the coarsest grouping first. Whole runs are joined
// only if every measured run keeps within the limit; a single run that is too long sends the
// entire book to the grouping by headings. Marks are only added here, never cleared.
void MergePiecesBySize(TEbookPass& pass) {
    const int32_t count = pass.PieceCount();
    const int64_t limit = pass.Limit;
    auto size = [&](int32_t piece) { return static_cast<int64_t>(pass.Sizes[static_cast<size_t>(piece)]); };
    auto first = [&](int32_t piece) { return pass.FirstPars[static_cast<size_t>(piece)]; };

    // Runs between picture pages and hard breaks.
    bool fits = true;
    for (int32_t a = 0; a < count && fits;) {
        int32_t b = a + 1;
        while (b < count && !StartsRun(pass, b))
            ++b;
        // A run that opens with a picture piece is neither measured nor joined.
        if (!IsPicturePiece(pass, a)) {
            int64_t sum = 0;
            for (int32_t k = a; k < b && fits; ++k)
                fits = (sum += size(k)) <= limit;
        }
        a = b;
    }
    if (fits) {
        for (int32_t a = 0; a < count;) {
            int32_t b = a + 1;
            while (b < count && !StartsRun(pass, b))
                ++b;
            if (!IsPicturePiece(pass, a))
                for (int32_t k = a + 1; k < b; ++k)
                    MakeContinuation(pass, k);
            a = b;
        }
        return;
    }

    // Runs of a heading with its sub-headings and text.
    auto headingRunEnd = [&](int32_t a) {
        // The run goes on while pieces rank below the top heading level, and ends at a picture
        // piece or hard break whatever the level.
        int32_t b = a + 1;
        while (b < count && RelativeHeadingLevel(pass, first(b)) >= 1 && !StartsRun(pass, b))
            ++b;
        return b;
    };
    auto startsHeadingRun = [&](int32_t a) {
        return RelativeHeadingLevel(pass, first(a)) != kNoHeadingLevel && !IsPicturePiece(pass, a);
    };
    fits = true;
    for (int32_t a = 0; a < count && fits; ++a) {
        if (!startsHeadingRun(a))
            continue;
        const int32_t b = headingRunEnd(a);
        int64_t sum = 0;
        for (int32_t k = a; k < b && fits; ++k)
            fits = (sum += size(k)) <= limit;
        a = b - 1;
    }
    for (int32_t a = 0; a < count; ++a) {
        if (!startsHeadingRun(a))
            continue;
        const int32_t b = headingRunEnd(a);
        int64_t sum = size(a);
        int32_t k = a + 1;
        for (; k < b; ++k) {
            // If some heading run is too long, each file is filled up to the limit instead. With a
            // limit of 100 and sizes 50, 30 and 40, the first two share a file (80) and the third,
            // which would make 120, is left out.
            if (!fits && sum + size(k) > limit)
                break;
            sum += size(k);
            MakeContinuation(pass, k);
        }
        // Resumes at the first piece not taken, which can then open a run of its own.
        a = k - 1;
    }
}

} // namespace

// Expects the lists as DivideMainText leaves them. Returns the number of boundaries in the main
// text due neither to a picture nor to a hard break.
int32_t FinishDivision(TEbookPass& pass) {
    TDoc& doc = pass.Doc;
    // A heading directly followed by its sub-heading stays in one file.
    for (int32_t i = pass.PieceCount() - 1; i >= 1; --i) {
        const int32_t first = pass.FirstPars[static_cast<size_t>(i)];
        if (IsPicturePiece(pass, i) || IsPicturePiece(pass, i - 1) || first == 0)
            continue;
        const int32_t upper = RelativeHeadingLevel(pass, first - 1);
        const int32_t lower = RelativeHeadingLevel(pass, first);
        if (upper != kNoHeadingLevel && lower != kNoHeadingLevel && upper < lower && !IsHardBreakBefore(pass, first))
            MakeContinuation(pass, i);
    }
    MergePiecesBySize(pass);
    // Numbers are given only after all joining, so that continuations leave no gaps in the file
    // names.
    int32_t number = 1;
    for (int32_t i = 0; i < pass.PieceCount(); ++i)
        if (!IsContinuationPiece(pass, i))
            pass.Names[static_cast<size_t>(i)] = ContentFileName(number++);

    // Counts soft boundaries whether or not the pieces around them were joined.
    int32_t soft = 0;
    for (int32_t i = pass.PieceCount() - 1; i >= 1; --i) {
        if (!IsPicturePiece(pass, i) && !IsHardBreakBefore(pass, pass.FirstPars[static_cast<size_t>(i)]))
            ++soft;
        if (!IsContinuationPiece(pass, i))
            continue;
        // Piece 0 is never marked as a continuation, so the search always ends at a piece with a
        // real file name. A continuation starting at paragraph 57 in the third file becomes
        // "003.html#ncx57".
        int32_t owner = i - 1;
        while (owner > 0 && IsContinuationPiece(pass, owner))
            --owner;
        std::string name = pass.Names[static_cast<size_t>(owner)];
        name = name.substr(0, name.find('#'));
        pass.Names[static_cast<size_t>(i)] = name + "#ncx" + std::to_string(pass.FirstPars[static_cast<size_t>(i)]);
    }

    // Must run before the notes and the closing entry are appended, because PieceCount() == 1 here
    // means that the main text is a single piece.
    if (!pass.Titles.empty() && pass.Titles[0].empty() && !IsHiddenHeading(pass, pass.FirstPars[0])) {
        pass.Titles[0] = pass.PieceCount() == 1 ? pass.Options[TSaveDocAsEbook_Options::kTitle]
                                                : TitlePageCaption(pass.LanguageNumber);
    }

    const int32_t notesStart = doc.StoryFirstParagraph(kStoryFootnotes);
    const int32_t notesEnd = doc.StoryLastParagraph(kStoryEndnotes) + 1;
    if (notesEnd > notesStart) {
        int32_t start = notesStart;
        int32_t counter = 1;
        // A closing heading such as "Notes" moves into the notes file.
        std::u16string firstTitle;
        if (!pass.Names.empty()) {
            const int32_t lastFirst = pass.FirstPars.back();
            bool allHeadings = true;
            for (int32_t p = lastFirst; p < notesStart && allHeadings; ++p)
                allHeadings = IsHeading(pass, p);
            // A continuation must stay, since it belongs to the file of the pieces before it.
            // Otherwise the piece is removed from all four lists and its paragraphs start the
            // first notes file.
            if (allHeadings && !IsContinuationPiece(pass, pass.PieceCount() - 1)) {
                start = lastFirst;
                firstTitle = pass.Titles.back();
                pass.Names.pop_back();
                pass.FirstPars.pop_back();
                pass.Titles.pop_back();
                pass.Sizes.pop_back();
            }
        }
        const int64_t limit = pass.Limit;
        pass.FirstNotesPiece = pass.PieceCount();
        while (start < notesEnd) {
            int64_t size = ParSize(doc, start);
            int32_t i = start + 1;
            // Notes are cut by size alone; headings and breaks do not count here.
            while (i < notesEnd && size + ParSize(doc, i) <= limit)
                size += ParSize(doc, i++);
            pass.Names.push_back(counter == 1 ? std::string("notes.html") : "notes" + std::to_string(counter) + ".html");
            pass.FirstPars.push_back(start);
            pass.Titles.push_back(counter == 1 ? firstTitle : std::u16string());
            pass.Sizes.push_back(static_cast<int32_t>(std::min<int64_t>(size, INT32_MAX)));
            ++counter;
            start = i;
        }
        pass.LastNotesPiece = pass.PieceCount() - 1;
    }
    // The closing entry has no name and starts one past the last paragraph, so that the end of a
    // piece can be read from the start of the next.
    pass.Names.emplace_back();
    pass.FirstPars.push_back(notesEnd);
    pass.Titles.emplace_back();
    pass.Sizes.push_back(0);
    pass.SoftBoundaries = soft;
    return soft;
}

// Can be called again on the same pass with a smaller limit, as all lists are rebuilt.
int32_t DivideBook(TEbookPass& pass, int32_t limit) {
    pass.Limit = limit;
    DivideMainText(pass);
    return FinishDivision(pass);
}
