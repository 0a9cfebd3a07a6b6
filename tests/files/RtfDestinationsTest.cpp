/*
 * Feeds small RTF strings to the reader and checks what it leaves in the document for everything
 * beyond body text: information texts, fields, bookmarks, notes, headers and footers, pictures and
 * objects. Each test reads through one fixture method, then looks at the result from two sides,
 * the document's field table and the item stream of a paragraph. A bookmark shows in both, as one
 * table entry and as a pair of range items, so a mark half removed is noticed. Tests that look at
 * section slots rebuild the section ranges first.
 */
#include "document/Document.h"
#include "document/Fields.h"
#include "document/ParStream.h"
#include "document/Sections.h"
#include "files/RtfReader.h"
#include "support/SharedServicesFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The document belongs to the unique_ptr that Read returns, so the pointers from Marks and the
// paragraph references hold only while that pointer lives.
class RtfDestinationsTest : public SharedServicesTest {
protected:
    // A failed read is recorded but does not stop the test: the document comes back either way.
    std::unique_ptr<TDoc> Read(const std::string& rtf) {
        auto doc = std::make_unique<TDoc>(THeadless::Yes);
        EXPECT_TRUE(ReadRtfFromMemory(*doc, rtf.data(), rtf.size()));
        return doc;
    }
    static std::vector<const TField*> Marks(const TDoc& doc, int32_t kind) {
        std::vector<const TField*> marks;
        // Handles start at 1 and End() is one past the last. A handle in that range can give null,
        // which is skipped. The result is in handle order, and tests that index it expect that to
        // be the order of the file.
        for (TObjectHandle h = 1; h < doc.Fields.End(); ++h)
            if (const TField* f = doc.Fields.Get(h); f && f->Kind == kind)
                marks.push_back(f);
        return marks;
    }
    static std::string Text(const TPar& par) {
        // The length comes from CharCount, not from a terminator, so codes such as the paragraph
        // end stay in the string.
        return std::string(reinterpret_cast<const char*>(par.PlainText().Data()), static_cast<size_t>(par.CharCount()));
    }
    static int Count(const TPar& par, uint8_t kind) {
        TStreamWalker walker(par.Stream);
        TStreamElement e;
        int n = 0;
        // Next fills e and returns false at the end of the stream; Kind is compared just for
        // elements that are items.
        while (walker.Next(e))
            n += e.IsItem && e.Kind == kind;
        return n;
    }
};

TEST_F(RtfDestinationsTest, InformationTexts) {
    // Author and operator differ so that a mix-up of Author and LastSavedBy would show.
    auto doc = Read("{\\rtf1{\\info{\\title A title}{\\author Ann}{\\operator Bob}{\\company Skipped}}x}");
    EXPECT_EQ(doc->Props.Title, "A title");
    EXPECT_EQ(doc->Props.Author, "Ann");
    EXPECT_EQ(doc->Props.LastSavedBy, "Bob");
}

TEST_F(RtfDestinationsTest, FieldsWithEmptyResults) {
    // Text is the whole of paragraph 0, including the A put before the field; Fields is how many
    // ordinary fields stay in the table.
    struct Case {
        const char* Field;
        const char* Text;
        int Fields;
        const char* Why;
    };
    for (const Case& c : std::vector<Case>{
             {"{\\field{\\*\\fldinst DATE}{\\fldrslt }}", "A?", 1, "an empty DATE shows a question mark"},
             {"{\\field{\\*\\fldinst PRIVATE}{\\fldrslt }}", "A", 0, "PRIVATE leaves no trace"},
             {"{\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt }}", "A", 0, "an empty link after text goes"},
             {"{\\field{\\*\\fldinst PAGE}{\\fldrslt 7}}", "A7", 1, "a result is kept as it stands"},
             {"{\\field{\\*\\fldinst NOSUCHFIELD}{\\fldrslt kept}}", "Akept", 0, "an unknown instruction keeps its text"},
         }) {
        SCOPED_TRACE(c.Why);
        // The A matters to the empty link case, which is about a link with text before it. No par
        // follows, so the expected texts carry no paragraph end code.
        auto doc = Read(std::string("{\\rtf1 A") + c.Field + "}");
        EXPECT_EQ(Text(doc->Par(0)), c.Text);
        EXPECT_EQ(static_cast<int>(Marks(*doc, kFieldOrdinary).size()), c.Fields);
        // A field that goes must not leave one half of its range pair in the stream.
        EXPECT_EQ(Count(doc->Par(0), kItemRangeStart), Count(doc->Par(0), kItemRangeEnd));
    }
}

TEST_F(RtfDestinationsTest, BookmarksKeepOneOfEachName) {
    // Three groups here must add nothing: the second start of a, the second end of a, and the end
    // of a name that never started.
    auto doc = Read("{\\rtf1{\\*\\bkmkstart a}One{\\*\\bkmkend a}{\\*\\bkmkstart a}Two{\\*\\bkmkend a}"
                    "{\\*\\bkmkend nostart}\\par}");
    const auto bookmarks = Marks(*doc, kFieldBookmark);
    ASSERT_EQ(bookmarks.size(), 1u);
    EXPECT_EQ(bookmarks[0]->Instruction, "a");
    EXPECT_EQ(Count(doc->Par(0), kItemRangeStart), 1);
    EXPECT_EQ(Count(doc->Par(0), kItemRangeEnd), 1);
}

// Marks end in any order; each ends once, those left open at the end of
// the file too, and an empty link between them leaves the others whole.
TEST_F(RtfDestinationsTest, MarksEndInAnyOrderOnce) {
    // The starts come as a, b, c, the ends as a, b, a. So a closes while b and c are open, its
    // second end finds nothing to close, and c stays open.
    auto doc = Read("{\\rtf1{\\*\\bkmkstart a}x{\\*\\bkmkstart b}y{\\*\\bkmkstart c}"
                    "{\\field{\\*\\fldinst HYPERLINK \"u\"}{\\fldrslt }}{\\*\\bkmkend a}z{\\*\\bkmkend b}"
                    "{\\*\\bkmkend a}\\par}");
    EXPECT_EQ(Marks(*doc, kFieldBookmark).size(), 3u);
    EXPECT_EQ(Marks(*doc, kFieldOrdinary).size(), 0u);
    EXPECT_EQ(Count(doc->Par(0), kItemRangeStart), 3);
    // The mark left open ends where the reading ends, in the last paragraph.
    EXPECT_EQ(Count(doc->Par(0), kItemRangeEnd), 2);
    EXPECT_EQ(Count(doc->Par(doc->ParCount() - 1), kItemRangeEnd), 1);
}

TEST_F(RtfDestinationsTest, BookmarkEndingBeforeTextEndsWithThePreviousParagraph) {
    // When the end of b arrives, paragraph 1 is open but still empty. The end item goes back into
    // paragraph 0, so the range does not reach into a paragraph whose text it does not cover.
    auto doc = Read("{\\rtf1{\\*\\bkmkstart b}One\\par{\\*\\bkmkend b}Two\\par}");
    EXPECT_EQ(Count(doc->Par(0), kItemRangeEnd), 1);
    EXPECT_EQ(Count(doc->Par(1), kItemRangeEnd), 0);
}

TEST_F(RtfDestinationsTest, FootnotesAndEndnotesGoToTheirStories) {
    // ftnalt turns the first note into an endnote; the second group, without it, stays a footnote.
    // chftn stands four times, twice in the body and twice inside the notes, yet two references
    // come of it.
    auto doc = Read("{\\rtf1 A\\chftn{\\footnote\\ftnalt \\chftn End.}B\\chftn{\\footnote \\chftn Foot.}\\par}");
    EXPECT_EQ(doc->StoryCounts[kStoryFootnotes], 1);
    EXPECT_EQ(doc->StoryCounts[kStoryEndnotes], 1);
    const auto notes = Marks(*doc, kFieldNote);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0]->Endnote, 1);
    EXPECT_EQ(notes[1]->Endnote, 0);
    const auto anchors = Marks(*doc, kFieldNoteReference);
    ASSERT_EQ(anchors.size(), 2u);
    EXPECT_NE(anchors[0]->Note, kNoObject);
}

TEST_F(RtfDestinationsTest, HeadersAndFootersTakeTheirSlots) {
    auto doc = Read("{\\rtf1{\\header Head\\par}{\\footerf First foot}Body\\par}");
    // The header's empty last paragraph goes; the footer without a paragraph
    // end keeps its text and gets one.
    EXPECT_EQ(doc->StoryCounts[kStoryHeadersFooters], 2);
    doc->RebuildSectionRanges();
    // Without a sect word there is one section, so the last range is the whole document.
    const TSection& section = *doc->SectionRanges().back();
    EXPECT_NE(section.Slots[kSlotHeader], kNoObject);
    EXPECT_NE(section.Slots[kSlotFirstFooter], kNoObject);
    // footerf fills the first-page slot alone and must not spill into the ordinary footer.
    EXPECT_EQ(section.Slots[kSlotFooter], kNoObject);
    // A header group without text makes no story, so no slot can point to an empty one.
    auto empty = Read("{\\rtf1{\\header }Body\\par}");
    EXPECT_EQ(empty->StoryCounts[kStoryHeadersFooters], 0);
}

TEST_F(RtfDestinationsTest, PicturesByBlipKind) {
    // A 1 x 1 PNG.
    const std::string png =
        "89504e470d0a1a0a0000000d4948445200000001000000010802000000907753de0000000c49444154"
        "08d763f8ffff3f0005fe02fedccc59e70000000049454e44ae426082";
    struct Case {
        std::string Group;
        int Pictures;
        const char* Why;
    };
    for (const Case& c : std::vector<Case>{
             {"{\\pict\\pngblip\\picwgoal0\\pichgoal0 " + png + "}", 1, "a zero goal takes the pixel size"},
             {"{\\pict\\picwgoal200\\pichgoal200 " + png + "}", 0, "no blip kind: dropped"},
             {"{\\pict\\pngblip\\picwgoal200\\pichgoal200 }", 0, "no data: dropped"},
             {"{\\object\\objemb{\\*\\objclass Paint}{\\*\\objdata 0102}}", 0, "an object without a picture goes"},
             {"{\\object\\objemb{\\*\\objclass Paint}{\\*\\objdata 0102}{\\result{\\rtlch{\\*\\shppict{\\pict\\pngblip "
              "\\picwgoal200\\pichgoal200 " + png + "}}}}}",
              1, "an object's picture inside plain groups of its result"},
         }) {
        SCOPED_TRACE(c.Why);
        auto doc = Read("{\\rtf1 " + c.Group + "\\par}");
        // Both item kinds are added up, so an object that keeps its picture counts as 1 whichever
        // kind it is stored as.
        EXPECT_EQ(Count(doc->Par(0), kItemPicture) + Count(doc->Par(0), kItemOleObject), c.Pictures);
    }
    // The first case again, now for the object behind the item: the item's Value is its handle in
    // doc->Objects. The loop may rely on finding a picture, as the table above has checked the
    // count.
    auto doc = Read("{\\rtf1{\\pict\\pngblip\\picwgoal0\\pichgoal0 " + png + "}\\par}");
    TStreamWalker walker(doc->Par(0).Stream);
    TStreamElement e;
    while (walker.Next(e))
        if (e.IsItem && e.Kind == kItemPicture) {
            const TDocObject* picture = doc->Objects.Get(e.Value);
            ASSERT_NE(picture, nullptr);
            EXPECT_GT(picture->Width, 0);
            EXPECT_EQ(picture->HorizontalScale, 100);
        }
}

// Goal sizes are held to page lengths, so that the writer's conversion to
// hundredths of a millimetre cannot overflow.
TEST_F(RtfDestinationsTest, PictureGoalSizesAreClamped) {
    const std::string png =
        "89504e470d0a1a0a0000000d4948445200000001000000010802000000907753de0000000c49444154"
        "08d763f8ffff3f0005fe02fedccc59e70000000049454e44ae426082";
    struct Case {
        const char* Goals;
        int32_t Width, Height;
        const char* Why;
    };
    // The last case tests the limit from both sides: 31681 comes down to kMaxRtfLength and 31680
    // is already equal to it, which is 22 inches at 1440 twips each. 2147483647 is the largest
    // 32-bit value.
    for (const Case& c : std::vector<Case>{
             {"\\picwgoal2000\\pichgoal1000", 2000, 1000, "ordinary sizes stay"},
             {"\\picwgoal2147483647\\pichgoal1000000", kMaxRtfLength, kMaxRtfLength, "huge goals: the page limit"},
             {"\\picwgoal31681\\pichgoal31680", kMaxRtfLength, kMaxRtfLength, "just past the limit"},
         }) {
        SCOPED_TRACE(c.Why);
        auto doc = Read(std::string("{\\rtf1{\\pict\\pngblip") + c.Goals + " " + png + "}\\par}");
        TStreamWalker walker(doc->Par(0).Stream);
        TStreamElement e;
        int pictures = 0;
        while (walker.Next(e))
            if (e.IsItem && e.Kind == kItemPicture) {
                const TDocObject* picture = doc->Objects.Get(e.Value);
                ASSERT_NE(picture, nullptr);
                EXPECT_EQ(picture->Width, c.Width);
                EXPECT_EQ(picture->Height, c.Height);
                ++pictures;
            }
        // The size checks stand inside the loop, so without this count a document with no picture
        // would pass.
        EXPECT_EQ(pictures, 1);
    }
}

} // namespace

// Each section keeps the headers and footers given after its "sectd"; a
// section without its own has none of its own.
TEST_F(RtfDestinationsTest, HeadersAndFootersPerSection) {
    // The first section gives a header, the second a footer, the third nothing. Checking the empty
    // slots too would show a header or footer carried over from the section before.
    auto doc = Read("{\\rtf1\\sectd{\\header One\\par}One\\par\\sect\\sectd{\\footer Two\\par}Two\\par"
                    "\\sect\\sectd Three\\par}");
    doc->RebuildSectionRanges();
    const auto& sections = doc->SectionRanges();
    ASSERT_EQ(sections.size(), 3u);
    EXPECT_NE(sections[0]->Slots[kSlotHeader], kNoObject);
    EXPECT_EQ(sections[0]->Slots[kSlotFooter], kNoObject);
    EXPECT_EQ(sections[1]->Slots[kSlotHeader], kNoObject);
    EXPECT_NE(sections[1]->Slots[kSlotFooter], kNoObject);
    EXPECT_EQ(sections[2]->Slots[kSlotHeader], kNoObject);
    EXPECT_EQ(sections[2]->Slots[kSlotFooter], kNoObject);
    EXPECT_EQ(doc->StoryCounts[kStoryHeadersFooters], 2);
}
