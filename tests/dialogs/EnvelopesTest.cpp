#include "dialogs/envelopes/Envelopes.h"

#include "document/Document.h"
#include "document/Paragraph.h"
#include "document/Sections.h"
#include "document/Styles.h"
#include "editing/Operations.h"
#include "files/OpenDriver.h"
#include "foundation/settings/OptionsHolder.h"
#include "support/SharedServicesFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

class EnvelopesTest : public SharedServicesTest {
protected:
    void SetUp() override {
        SharedServicesTest::SetUp();
        Saved = Options().Internal.Envelopes;
        Options().Internal.Envelopes = TEnvelopeOptions{};
    }
    void TearDown() override {
        Docs.clear();
        Options().Internal.Envelopes = Saved;
        SharedServicesTest::TearDown();
    }
    // With a window's undo history.
    TDoc& Open(const std::string& rtf) {
        Docs.push_back(std::make_unique<TDoc>());
        TDocOpeningOptions o;
        o.Source = kSourceMemory;
        o.Format = kFormatRtf;
        o.Buffer = reinterpret_cast<const uint8_t*>(rtf.data());
        o.Length = static_cast<int32_t>(rtf.size());
        EXPECT_TRUE(OpenDocument(*Docs.back(), o));
        TDoc& doc = *Docs.back();
        const int32_t last = doc.StoryLastParagraph(kStoryMain);
        doc.SetCaretAt(last, doc.Par(last).CharCount() - 1, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
        return doc;
    }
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
    EXPECT_EQ(doc.SectionCount(), 4);
    EXPECT_EQ(CountStyle(doc, kStyleEnvelopeAddress), 4);
    EXPECT_EQ(CountStyle(doc, kStyleEnvelopeReturn), 6);
    Undo(doc);
    doc.RebuildSectionRanges();
    EXPECT_EQ(doc.SectionCount(), 1);
    EXPECT_EQ(doc.StoryLastParagraph(kStoryMain), 0);
}

TEST_F(EnvelopesTest, AnOmittedReturnAddressIsLeftOut) {
    Options().Internal.Envelopes.RetAddr = "Me";
    Options().Internal.Envelopes.OmitRetAddr = true;
    TDoc& doc = Open("{\\rtf1 Letter\\par}");
    InsertEnvelopes(doc, {"Ann\r\n"}, false);
    EXPECT_EQ(CountStyle(doc, kStyleEnvelopeReturn), 0);
    EXPECT_EQ(CountStyle(doc, kStyleEnvelopeAddress), 1);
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
        const TFeedOffset o = EnvelopeFeedOffset(c.Feed, c.FaceUp, 1000, 800, 400, 200);
        EXPECT_EQ(o.X, c.X) << c.Feed << c.FaceUp;
        EXPECT_EQ(o.Y, c.Y) << c.Feed << c.FaceUp;
    }
    EXPECT_FALSE(EnvelopeFeedIsLandscape(2));
    EXPECT_TRUE(EnvelopeFeedIsLandscape(5));
}

TEST(EnvelopePrinting, CopiesOrder) {
    EXPECT_EQ(EnvelopePrintOrder(3, 2, false), (std::vector<int32_t>{0, 0, 1, 1, 2, 2}));
    EXPECT_EQ(EnvelopePrintOrder(3, 2, true), (std::vector<int32_t>{0, 1, 2, 0, 1, 2}));
    EXPECT_EQ(UnescapeReturnAddress(EscapeReturnAddress("a\r\nb")), "a\r\nb");
}

} // namespace
