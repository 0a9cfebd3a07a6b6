// The envelope operation on documents opened as the program opens them.

#include "FilesTestSupport.h"

#include "document/Page.h"
#include "document/Paragraph.h"
#include "document/Sections.h"
#include "document/Styles.h"
#include "editing/EditOperations.h"
#include "editing/Envelope.h"
#include "editing/OperationEntry.h"
#include "editing/Operations.h"
#include "foundation/settings/OptionsHolder.h"

namespace {

// Envelope options are shared by the whole program. The fixture gives each test the default ones
// and puts the saved ones back, so a test may change them freely.
class EnvelopeTest : public ProgramFilesTest {
protected:
    void SetUp() override {
        ProgramFilesTest::SetUp();
        m_saved = Options().Internal.Envelopes;
        Options().Internal.Envelopes = TEnvelopeOptions{};
    }
    void TearDown() override {
        Options().Internal.Envelopes = m_saved;
        ProgramFilesTest::TearDown();
    }
    // With an undo history, as a document of a window has.
    TDoc& Open(const std::string& rtf) {
        // The documents are held by pointer, so a reference returned earlier stays valid when the
        // vector grows.
        Docs.push_back(std::make_unique<TDoc>());
        TDoc& doc = *Docs.back();
        TDocOpeningOptions o;
        o.Source = kSourceMemory;
        o.Format = kFormatRtf;
        // The options take a bare pointer into the caller's string, which therefore has to live
        // until OpenDocument returns. A temporary argument does, as it lasts to the end of the
        // full expression.
        o.Buffer = reinterpret_cast<const uint8_t*>(rtf.data());
        o.Length = static_cast<int32_t>(rtf.size());
        // ASSERT_TRUE needs a function returning void, so a failed opening is reported here and
        // the document is still returned.
        EXPECT_TRUE(OpenDocument(doc, o));
        return doc;
    }
    TDoc& Letter() {
        TDoc& doc = Open(R"({\rtf1{\header LETTERHEAD\par}Dear Sir,\par\page Yours\par})");
        doc.RelayoutAll();
        const int32_t last = doc.StoryLastParagraph(kStoryMain);
        // CharCount includes the paragraph mark, so the caret lands just before the mark of the
        // last paragraph.
        doc.SetCaretAt(last, doc.Par(last).CharCount() - 1, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
        return doc;
    }
    static int32_t StyleId(TDoc& doc, int32_t par) {
        // A paragraph stores an index into its document's style table, not a built-in id. An index
        // outside the table counts as a user style.
        const int32_t s = doc.Par(par).Format[kParStyle];
        return doc.Styles->ValidIndex(s) ? (*doc.Styles)[s].BuiltInId : kUserStyle;
    }
    static std::string Text(TDoc& doc, int32_t par) {
        const TMemory& t = doc.Par(par).PlainText();
        // Leaves out the paragraph mark. The lower bound of 0 matters because a negative size
        // would turn into a huge unsigned length.
        return std::string(reinterpret_cast<const char*>(t.Data()), std::max(0, t.Size() - 1));
    }
    // The paragraphs of one built-in style, in order.
    static std::vector<int32_t> ParsOf(TDoc& doc, int32_t id) {
        std::vector<int32_t> out;
        for (int32_t p = 0; p <= doc.StoryLastParagraph(kStoryMain); ++p)
            if (StyleId(doc, p) == id)
                out.push_back(p);
        return out;
    }
    TEnvelopeOptions m_saved;
};

TEST_F(EnvelopeTest, AddsAnEnvelopeSectionAfterTheLetterAndUndoesIt) {
    TDoc& doc = Letter();
    const int32_t parsBefore = doc.StoryLastParagraph(kStoryMain) + 1;
    const int32_t pagesBefore = doc.PageCount();
    ASSERT_EQ(CountEnvelopePages(doc), 0);

    ExecuteCommand(doc, TEnvelopeArgs{"Jane Doe\r\n1 Main Street\r\nTown\r\n", "Me\r\nHome\r\n\r\n\r\n", 0});
    doc.RelayoutAll();

    // The command has changed the sections, so their ranges are rebuilt before anything is read
    // from them.
    doc.RebuildSectionRanges();
    ASSERT_EQ(doc.SectionCount(), 2);
    const TSection& envelope = *doc.SectionRanges().back();
    EXPECT_EQ(envelope.PageParams.PageWidth, 9360);
    EXPECT_EQ(envelope.PageParams.PageHeight, 5220);
    EXPECT_EQ(envelope.PageParams.LeftMargin, 0);
    EXPECT_EQ(envelope.PageParams.TopMargin, 0);
    // The letter keeps its header; the envelope gets empty ones of its own.
    const TSection& letter = *doc.SectionRanges().front();
    EXPECT_NE(letter.Slots, envelope.Slots);
    for (TObjectHandle h : envelope.Slots)
        EXPECT_NE(h, kNoObject);

    const std::vector<int32_t> ret = ParsOf(doc, kStyleEnvelopeReturn);
    const std::vector<int32_t> del = ParsOf(doc, kStyleEnvelopeAddress);
    ASSERT_EQ(ret.size(), 2u) << "the return address's empty lines are trimmed";
    ASSERT_EQ(del.size(), 3u);
    EXPECT_EQ(Text(doc, ret[0]), "Me");
    EXPECT_EQ(Text(doc, del[0]), "Jane Doe");
    EXPECT_EQ(Text(doc, del[2]), "Town");
    // The positions are shares of the page: the return address sits a tenth in and a tenth down
    // (936 of 9360, 522 of 5220), the delivery address four tenths in (3744 of 9360).
    EXPECT_EQ(doc.Par(ret[0]).Format[kParLeftIndent], 936);
    EXPECT_EQ(doc.Par(ret[0]).Format[kParSpaceBefore], 522);
    EXPECT_EQ(doc.Par(del[0]).Format[kParLeftIndent], 3744);
    // Half the height, less what the return block took.
    const int32_t before = doc.Par(del[0]).Format[kParSpaceBefore];
    EXPECT_GT(before, 0);
    // Half of 5220 is 2610. The return block takes its 522 of space and the height of its lines as
    // well, so the result lies strictly below 2088.
    EXPECT_LT(before, 2610 - 522);
    EXPECT_EQ(CountEnvelopePages(doc), 1);
    EXPECT_EQ(doc.PageCount(), pagesBefore + 1);

    // A single undo has to take back the text and the section together.
    Undo(doc);
    doc.RelayoutAll();
    doc.RebuildSectionRanges();
    EXPECT_EQ(doc.SectionCount(), 1);
    EXPECT_EQ(doc.StoryLastParagraph(kStoryMain) + 1, parsBefore);
    EXPECT_EQ(CountEnvelopePages(doc), 0);
}

TEST_F(EnvelopeTest, WithoutReturnAddressTheDeliveryTakesTheFullShare) {
    TDoc& doc = Letter();
    ExecuteCommand(doc, TEnvelopeArgs{"Jane Doe\r\n", "", 0});
    const std::vector<int32_t> del = ParsOf(doc, kStyleEnvelopeAddress);
    ASSERT_EQ(del.size(), 1u);
    EXPECT_TRUE(ParsOf(doc, kStyleEnvelopeReturn).empty());
    // With no return block there is nothing to subtract, so the space is the full half of 5220.
    EXPECT_EQ(doc.Par(del[0]).Format[kParSpaceBefore], 2610);
}

TEST_F(EnvelopeTest, ADocumentMadeForPrintingUsesItsOwnEmptyFirstParagraph) {
    TDoc& doc = OpenMemory(R"({\rtf1\par})", kFormatRtf);
    doc.SetCaretAt(0, 0, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
    ExecuteCommand(doc, TEnvelopeArgs{"A\r\n", "B\r\n", 1});
    doc.RebuildSectionRanges();
    // No section is added here: the document's single section takes the envelope's page size, and
    // the return address fills paragraph 0.
    EXPECT_EQ(doc.SectionCount(), 1);
    EXPECT_EQ(doc.SectionRanges().front()->PageParams.PageWidth, 9360);
    EXPECT_EQ(Text(doc, 0), "B");
}

TEST_F(EnvelopeTest, ADamagedFontChoiceFallsBackToTheBuiltInOne) {
    Options().Internal.Envelopes.AddrFont = "{\\rtf1 no styles here\\par}";
    const std::string rtf = EnvelopeAddressFontRtf();
    EXPECT_NE(rtf.find("envelope address"), std::string::npos);
    // The getter also stores the replacement in the options, so the damaged text is gone after the
    // first call.
    EXPECT_EQ(Options().Internal.Envelopes.AddrFont, rtf);
}

} // namespace
