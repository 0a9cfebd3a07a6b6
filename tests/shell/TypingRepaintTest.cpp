// What the window shows after typed keys, compared with a whole paint of the
// view: a key repaints the lines it changed and, where their spelling waves
// reach, the line below; a key that adds a line repaints from the last line
// that kept its place.
#include "SpellDocWindowTestSupport.h"

#include "document/LineDrawing.h"
#include "document/Page.h"
#include "platform/Controls.h"
#include "platform/DeviceContext.h"
#include "platform/Image.h"

namespace {

const std::vector<std::string> kEnglish = {"the", "quick", "brown", "fox", "jumps", "over", "lazy", "dog"};

class TypingRepaintTest : public SpellDocWindowTest {
protected:
    // The first difference between the window's surface and a whole paint
    // of the view, or an empty string.
    static std::string DifferenceFromAWholePaint(TDoc& doc) {
        TDocForm& form = Form(doc);
        form.Native().PaintNow();
        // Read before the whole paint below, which takes the caret off.
        const platform::TImage shownPixels = form.Native().ShownPixels();
        const platform::TRect view = doc.Window()->ViewRect();
        platform::TImage whole(view.Right, view.Bottom, platform::TImageFormat::Argb32);
        whole.Fill(0xFF010203);
        auto dc = platform::CreateMemoryDC(&whole);
        doc.SetPaintRegion(view);
        doc.PaintView(dc.get());
        if (shownPixels.IsNull())
            return "nothing shown";
        const platform::TImage* shown = &shownPixels;
        for (int32_t y = view.Top; y < view.Bottom; ++y)
            for (int32_t x = view.Left; x < view.Right; ++x)
                if (shown->Pixel(x, y) != whole.Pixel(x, y))
                    return "pixel " + std::to_string(x) + "," + std::to_string(y);
        return {};
    }
    void CheckEverything(TDoc& doc) {
        Main->SpellCheckStep();
        for (int i = 0; i < 50 && doc.SpellCheckState == 5; ++i)
            Main->SpellCheckStep();
    }
};

TEST_F(TypingRepaintTest, MarksTypedAndTakenOffShowAsAWholePaintShowsThem) {
    English(kEnglish);
    struct Case {
        int32_t Zoom;
        bool WavesReachBelow;
        const char* Why;
    };
    for (const Case& c : std::vector<Case>{
             {100, false, "the waves' lowest row is the line's last"},
             {200, false, "a large zoom: the waves end above the line's last row"},
             {50, true, "a small zoom: the waves reach into the line below"}}) {
        SCOPED_TRACE(c.Why);
        // The middle paragraph is one line with room to spare, over a
        // paragraph's first line.
        const std::string lines = "the quick brown fox qzx jumps over the lazy dog the quick brown fox qzx jumps "
                                  "over the lazy dog the quick brown fox qzx jumps over the lazy dog";
        const std::string body = lines + "\\par the quick qzx fox\\par " + lines;
        TDoc& doc = OpenEnglish(body);
        doc.SetZoom(c.Zoom);
        platform::ProcessPendingEvents();
        CheckEverything(doc);
        ASSERT_EQ(doc.Par(1).LineCount(), 1);
        const int32_t marked = doc.Par(1).MisspellingCount();
        ASSERT_GT(marked, 0);
        EXPECT_EQ(SpellingWavesReachBelow(*doc.Par(1).Lines[0]), c.WavesReachBelow);
        ASSERT_EQ(DifferenceFromAWholePaint(doc), "");

        // Letters typed before the marked words move their waves, and the
        // keys that take the letters off move them back.
        CaretAt(doc, 1, 4);
        Type(doc, "ab");
        platform::ProcessPendingEvents();
        EXPECT_EQ(DifferenceFromAWholePaint(doc), "") << "after letters typed";
        for (int i = 0; i < 2; ++i)
            Press(doc, platform::kVkBack);
        platform::ProcessPendingEvents();
        EXPECT_EQ(DifferenceFromAWholePaint(doc), "") << "after the letters were taken off";

        // A misspelt word typed and left gets its waves; taking it off
        // takes them off.
        Type(doc, "zqj ");
        platform::ProcessPendingEvents();
        ASSERT_EQ(doc.Par(1).MisspellingCount(), marked + 1) << "the typed word is marked";
        EXPECT_EQ(DifferenceFromAWholePaint(doc), "") << "after the typed word";
        for (int i = 0; i < 4; ++i)
            Press(doc, platform::kVkBack);
        platform::ProcessPendingEvents();
        EXPECT_EQ(doc.Par(1).MisspellingCount(), marked) << "the mark went with the word";
        EXPECT_EQ(DifferenceFromAWholePaint(doc), "") << "after taking the word off";
        Registry().CloseDocument(doc, true);
    }
}

TEST_F(TypingRepaintTest, KeysThatAddALineRepaintWhatMoved) {
    English(kEnglish);
    // A paragraph of a few pages, the caret low on its second page.
    std::string words;
    for (int i = 0; i < 300; ++i)
        words += "the quick brown fox jumps over the lazy dog ";
    TDoc& doc = OpenEnglish("before\\par " + words + "\\par after");
    doc.RepaginateAll();
    TPar& par = doc.Par(1);
    ASSERT_GT(doc.PageCount(), 2);
    int32_t offset = 0;
    for (const auto& line : par.Lines)
        if (line->Page && line->Page->PageIndex == 1)
            offset = line->FirstChar + 3; // ends on the page's last line
    const int32_t onPage = offset - 40 * 8;
    CaretAt(doc, 1, onPage);
    doc.ScrollCaretIntoView(1);
    platform::ProcessPendingEvents();
    ASSERT_EQ(DifferenceFromAWholePaint(doc), "");
    const int32_t lines = par.LineCount();
    for (int i = 0; i < 60 && par.LineCount() == lines; ++i) {
        Type(doc, "dog ");
        platform::ProcessPendingEvents();
        ASSERT_EQ(DifferenceFromAWholePaint(doc), "") << "after key " << i;
    }
    EXPECT_GT(par.LineCount(), lines) << "the typing added a line";
}

} // namespace
