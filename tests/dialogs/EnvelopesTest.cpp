/*
 * Checks envelope insertion, layout and printing on small RTF documents loaded from memory. The
 * fixture gives each test default envelope options and keeps the opened documents alive until
 * teardown. A typical test sets the options, opens a letter, calls InsertEnvelopes and then counts
 * sections, styled paragraphs or pages. Section ranges are rebuilt before sections are counted,
 * and pages are laid out before positions or page parameters are read. The printing tests at the
 * end need no document and compare plain function results with tables.
 */
#include "dialogs/envelopes/Envelopes.h"

#include "document/Document.h"
#include "document/Line.h"
#include "document/Page.h"
#include "document/Paragraph.h"
#include "document/Sections.h"
#include "document/Styles.h"
#include "editing/Envelope.h"
#include "editing/Operations.h"
#include "files/OpenDriver.h"
#include "foundation/settings/OptionsHolder.h"
#include "support/SharedServicesFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

class EnvelopesTest : public SharedServicesTest {
protected:
    void SetUp() override {
        SharedServicesTest::SetUp();
        // The options are shared by the whole process, so they are saved here and put back in
        // TearDown. Starting from a default-constructed value keeps one test's return address out
        // of the next.
        Saved = Options().Internal.Envelopes;
        Options().Internal.Envelopes = TEnvelopeOptions{};
    }
    void TearDown() override {
        // Documents go before the base class tears down; left to the destructor of the fixture,
        // they would outlive that step.
        Docs.clear();
        Options().Internal.Envelopes = Saved;
        SharedServicesTest::TearDown();
    }
    // With a window's undo history.
    TDoc& Open(const std::string& rtf) {
        // Held by pointer, so a reference returned earlier stays valid when the vector grows.
        Docs.push_back(std::make_unique<TDoc>());
        TDocOpeningOptions o;
        o.Source = kSourceMemory;
        o.Format = kFormatRtf;
        // The options point into the storage of rtf, which callers pass as a temporary: the bytes
        // last only until the calling statement ends.
        o.Buffer = reinterpret_cast<const uint8_t*>(rtf.data());
        o.Length = static_cast<int32_t>(rtf.size());
        EXPECT_TRUE(OpenDocument(*Docs.back(), o));
        TDoc& doc = *Docs.back();
        const int32_t last = doc.StoryLastParagraph(kStoryMain);
        // CharCount includes the paragraph's end mark, so the caret lands just before it. For
        // "Letter" that is position 6 of 7 characters.
        doc.SetCaretAt(last, doc.Par(last).CharCount() - 1, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
        return doc;
    }
    // Counts main-story paragraphs by built-in style id, because a paragraph stores only an index
    // into its document's style table. ValidIndex must come first, since it guards the lookup.
    int32_t CountStyle(TDoc& doc, int32_t id) {
        int32_t n = 0;
        for (int32_t p = 0; p <= doc.StoryLastParagraph(kStoryMain); ++p) {
            const int32_t s = doc.Par(p).Format[kParStyle];
            n += doc.Styles->ValidIndex(s) && (*doc.Styles)[s].BuiltInId == id;
        }
        return n;
    }
    std::vector<std::unique_ptr<TDoc>> Docs;
    TEnvelopeOptions Saved;
};

TEST_F(EnvelopesTest, SeveralAddresseesAreOneUndoStep) {
    Options().Internal.Envelopes.RetAddr = EscapeReturnAddress("Me\r\nHome");
    TDoc& doc = Open("{\\rtf1 Letter\\par}");
    InsertEnvelopes(doc, {"Ann\r\n1 Road\r\n", "Bob\r\n", "Cy\r\n"}, false);
    doc.RebuildSectionRanges();
    // One section for the letter plus one for each of the three envelopes.
    EXPECT_EQ(doc.SectionCount(), 4);
    // Two lines for Ann and one each for Bob and Cy make 4; the closing line break of an address
    // adds no paragraph. The two-line return address is repeated on three envelopes, which makes
    // 6.
    EXPECT_EQ(CountStyle(doc, kStyleEnvelopeAddress), 4);
    EXPECT_EQ(CountStyle(doc, kStyleEnvelopeReturn), 6);
    // A single Undo has to take back all three envelopes, leaving the letter's one section and one
    // paragraph.
    Undo(doc);
    doc.RebuildSectionRanges();
    EXPECT_EQ(doc.SectionCount(), 1);
    EXPECT_EQ(doc.StoryLastParagraph(kStoryMain), 0);
}

// The envelope's empty header and footer areas are plain paragraphs: a slot
// left undefined gave their lines a width from an undefined right indent.
TEST_F(EnvelopesTest, EveryParagraphOfTheEnvelopeHasAWholeFormat) {
    TDoc& doc = Open("{\\rtf1 Letter\\par}");
    InsertEnvelopes(doc, {"Ann\r\n1 Road\r\n"}, false);
    int32_t areas = 0;
    // Runs over the paragraphs of all stories, as header and footer text lies outside the main
    // story's range.
    for (int32_t p = 0; p < doc.ParCount(); ++p) {
        if (doc.StoryOfParagraph(p) != kStoryHeadersFooters)
            continue;
        SCOPED_TRACE("paragraph " + std::to_string(p));
        ++areas;
        TPar& par = doc.Par(p);
        EXPECT_EQ(std::count(par.Format.Slot.begin(), par.Format.Slot.end(), kUndefinedAttr), 0);
        // Lines are laid out at 9360 twips, the page width an envelope page reports in a later
        // test, so a bad indent would show as a negative width.
        par.RebuildLines(true, 9360);
        for (const auto& line : par.Lines)
            EXPECT_GE(line->AvailWidth, 0);
    }
    // Without this count the test would pass even if the loop had found no header or footer
    // paragraph.
    EXPECT_GE(areas, 6) << "the six empty areas";
}

TEST_F(EnvelopesTest, AnOmittedReturnAddressIsLeftOut) {
    Options().Internal.Envelopes.RetAddr = "Me";
    // The omit flag wins although an address is set.
    Options().Internal.Envelopes.OmitRetAddr = true;
    TDoc& doc = Open("{\\rtf1 Letter\\par}");
    InsertEnvelopes(doc, {"Ann\r\n"}, false);
    EXPECT_EQ(CountStyle(doc, kStyleEnvelopeReturn), 0);
    EXPECT_EQ(CountStyle(doc, kStyleEnvelopeAddress), 1);
}

// Where the first delivery-address line's text starts below the envelope's
// top edge, in twips.
int32_t DeliveryTextTop(TDoc& doc) {
    for (int32_t p = 0; p <= doc.StoryLastParagraph(kStoryMain); ++p) {
        TPar& par = doc.Par(p);
        const int32_t s = par.Format[kParStyle];
        // A paragraph has lines only after layout, so callers repaginate first; one without lines
        // is passed over.
        if (!doc.Styles->ValidIndex(s) || (*doc.Styles)[s].BuiltInId != kStyleEnvelopeAddress || par.Lines.empty())
            continue;
        const TLine& line = *par.Lines[0];
        return doc.PixelsToTwips(line.Y + line.TextTop());
    }
    ADD_FAILURE() << "no delivery address";
    // ADD_FAILURE does not leave the function, so a value is still needed. A real position is not
    // negative, and the caller uses -1 for "not measured yet".
    return -1;
}

TEST_F(EnvelopesTest, DeliveryAddressStandsAtItsPlaceWhateverTheReturnAddress) {
    struct Case {
        const char* ReturnAddress;
        bool Omit;
        const char* Why;
    };
    int32_t expected = -1;
    for (const Case& c : std::vector<Case>{
             {"", true, "omitted: the whole share is space before"},
             {"Me", false, "one line"},
             {"Me\r\nHome\r\nTown", false, "three lines"},
             {"Me\r\nHome\r\nTown\r\n\r\n", false, "trailing empty lines are cut to the one line end"},
         }) {
        SCOPED_TRACE(c.Why);
        Options().Internal.Envelopes.RetAddr = EscapeReturnAddress(c.ReturnAddress);
        Options().Internal.Envelopes.OmitRetAddr = c.Omit;
        TDoc& doc = Open("{\\rtf1 Letter\\par}");
        InsertEnvelopes(doc, {"Ann\r\n1 Road"}, false);
        doc.RepaginateAll();
        const int32_t top = DeliveryTextTop(doc);
        // The first case, with no return address, sets the reference; the later ones must match it
        // to within one pixel.
        if (expected < 0)
            expected = top;
        // The return block's height counted the empty paragraph the caret
        // lands in after it, lifting the delivery address by one line.
        EXPECT_NEAR(top, expected, doc.PixelsToTwips(1));
    }
    // Half of the default 5220-twip height; the text's top sits a little
    // below the line's.
    EXPECT_GE(expected, 2610);
    // The allowance of 120 twips is 6 points.
    EXPECT_LT(expected, 2610 + 120);
}

TEST_F(EnvelopesTest, AnEnvelopeInAnEmptyLastSectionGetsAPageOfItsOwn) {
    // The letter ends in an empty section after a continuous break, as
    // documents with columns often do: the envelope takes that section.
    TDoc& doc = Open("{\\rtf1 {\\header Letterhead\\par}Letter\\sect\\sbknone More\\sect\\sbknone\\par}");
    doc.RebuildSectionRanges();
    ASSERT_EQ(doc.SectionCount(), 3);
    InsertEnvelopes(doc, {"Ann\r\n"}, false);
    doc.RebuildSectionRanges();
    doc.RepaginateAll();
    EXPECT_EQ(doc.SectionCount(), 3) << "no new section";
    // Both breaks are continuous, so "Letter" and "More" share the first page and the envelope
    // takes the second.
    ASSERT_EQ(doc.PageCount(), 2);
    EXPECT_EQ(doc.Pages[1]->Params().PageWidth, 9360);
    EXPECT_EQ(doc.Pages[1]->Params().LeftMargin, 0);
    EXPECT_EQ(CountEnvelopePages(doc), 1);
    EXPECT_NE(doc.Pages[0]->Header, kNoObject);
    const TField* header = doc.Fields.Get(doc.Pages[1]->Header);
    TFragment range;
    ASSERT_TRUE(header && doc.MarkRange(doc.Pages[1]->Header, range));
    // A character count of 1 is the end mark alone, so the header on the envelope's page is empty
    // while the first page keeps its own.
    EXPECT_EQ(doc.Par(range.Start.Par).CharCount(), 1) << "the envelope shows none of the letterhead";
    // Undo must also restore the properties of the reused section, not just remove the address
    // text; otherwise the page break would remain.
    Undo(doc);
    doc.RebuildSectionRanges();
    doc.RepaginateAll();
    EXPECT_EQ(doc.PageCount(), 1) << "the break is continuous again";
}

TEST(EnvelopePrinting, FeedOffsets) {
    struct Case {
        int Feed;
        bool FaceUp;
        int32_t X, Y;
    };
    // A 400 x 200 envelope on a 1000 x 800 sheet.
    for (const Case& c : std::vector<Case>{{0, true, 0, 0},
                                           {1, true, 300, 0},
                                           {2, false, 600, 0},
                                           {3, true, 0, 600},
                                           {3, false, 0, 0},
                                           {4, false, 0, 300},
                                           {5, true, 0, 0},
                                           {5, false, 0, 600}}) {
        // The sheet leaves 1000 - 400 = 600 free across and 800 - 200 = 600 free down. Feeds 0 to
        // 2 place the envelope at 0, half (300) or all (600) of the horizontal space; feeds 3 to 5
        // use the vertical space. For feeds 3 and 5 turning the face over swaps the two ends,
        // while the middle feed 4 stays at 300.
        const TFeedOffset o = EnvelopeFeedOffset(c.Feed, c.FaceUp, 1000, 800, 400, 200);
        EXPECT_EQ(o.X, c.X) << c.Feed << c.FaceUp;
        EXPECT_EQ(o.Y, c.Y) << c.Feed << c.FaceUp;
    }
    EXPECT_FALSE(EnvelopeFeedIsLandscape(2));
    EXPECT_TRUE(EnvelopeFeedIsLandscape(5));
}

TEST(EnvelopePrinting, CopiesOrder) {
    // Three envelopes in two copies: with false each envelope is repeated before the next, with
    // true the whole run is repeated.
    EXPECT_EQ(EnvelopePrintOrder(3, 2, false), (std::vector<int32_t>{0, 0, 1, 1, 2, 2}));
    EXPECT_EQ(EnvelopePrintOrder(3, 2, true), (std::vector<int32_t>{0, 1, 2, 0, 1, 2}));
    // Escaping has to be reversible, line breaks included.
    EXPECT_EQ(UnescapeReturnAddress(EscapeReturnAddress("a\r\nb")), "a\r\nb");
}

} // namespace
