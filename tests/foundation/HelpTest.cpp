/*
 * Tests the path from a help context or a tip to the page opened in the browser, and the order in
 * which tips are shown. The fixtures put a recording opener in place of the desktop's, so a
 * request ends as an address in m_opened. The help manager, the tip manager and the opener are
 * shared by the whole process, which is why the tests that use them reset them before and after.
 */
#include "foundation/system/Help.h"

#include "foundation/dialogs/TipFrm.h"
#include "foundation/sound/Sounds.h"
#include "platform/DesktopOpen.h"
#include "support/SharedServicesFixture.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// A recording opener stands in for the desktop's browser.
class HelpTest : public testing::Test {
protected:
    // The help manager remembers when it last opened a page. One left by an earlier test could
    // make this test's first request count as a repeat.
    void SetUp() override {
        FreeHelpManager();
        ClearPlayedEvents();
        platform::SetDesktopOpener([this](const std::string& url) {
            m_opened.push_back(url);
            return platform::TDesktopOpenResult::Opened;
        });
    }
    // The opener holds this fixture's address, so it has to be taken out before the fixture is
    // destroyed.
    void TearDown() override {
        platform::SetDesktopOpener(nullptr);
        FreeHelpManager();
    }
    std::vector<std::string> m_opened;
};

TEST_F(HelpTest, ContextOpensItsPageOnTheHelpSite) {
    ShowHelpTopic(19000);
    ASSERT_EQ(m_opened.size(), 1u);
    EXPECT_EQ(m_opened[0], HelpBaseAddress() + "pictures.htm#resize");
    EXPECT_TRUE(HelpBaseAddress().starts_with("https://"));
    EXPECT_TRUE(HelpBaseAddress().ends_with("/en/help/"));
    EXPECT_EQ(PlayedEvents(), std::vector<int32_t>{kEventHelp});
}

TEST_F(HelpTest, UnknownContextDoesNothing) {
    // One past a known context: the lookup has to match exactly, and a miss gives neither a page
    // nor a sound.
    ShowHelpTopic(19001);
    EXPECT_TRUE(m_opened.empty());
    EXPECT_TRUE(PlayedEvents().empty());
}

TEST_F(HelpTest, RequestsWithinThreeSecondsOpenOnePage) {
    // Two different contexts, so the limit goes by time and not by topic.
    ShowHelpTopic(23000);
    ShowHelpTopic(24000);
    EXPECT_EQ(m_opened.size(), 1u) << "F1 pressed twice";
    // Moving the last tick back by 4000 ms passes the three-second limit without a real wait.
    GetHelpManager().LastPageTick -= 4000; // as if four seconds had passed
    GetHelpManager().ShowHelpContents();
    ASSERT_EQ(m_opened.size(), 2u);
    EXPECT_EQ(m_opened[1], HelpBaseAddress());
}

TEST(TipsTest, TipLinesAndTheirHelpIds) {
    struct Case { const char* Line; const char* Text; int32_t Id; };
    // An id counts only as a '#' followed by digits up to the end of the line; it is then cut from
    // the text. "#42" leaves an empty text and 42, while "#12x" and a bare "#" stay in the text
    // with id 0.
    for (const Case& c : std::vector<Case>{{"Use ^bbold^d.#37610", "Use ^bbold^d.", 37610},
                                           {"No id here", "No id here", 0},
                                           {"Digits then #12x", "Digits then #12x", 0},
                                           {"#42", "", 42},
                                           {"12345", "12345", 0},
                                           {"Ends with #", "Ends with #", 0},
                                           {"Number 7", "Number 7", 0}}) {
        SCOPED_TRACE(c.Line);
        TTip tip = ParseTip(c.Line);
        EXPECT_EQ(tip.Text, c.Text);
        EXPECT_EQ(tip.HelpContext, c.Id);
    }
}

TEST(TipsTest, EveryTipIsShownOnceBeforeOneRepeats) {
    TTipManager tips(12345);
    // The counts below (1 + 38 tips for a full round) rest on this number, so the test stops here
    // if it differs.
    ASSERT_EQ(tips.TipCount(), 39);
    EXPECT_EQ(tips.ReadTip(0).Text, "With Quillane you can convert any document to an ^beBook^d.");
    EXPECT_EQ(tips.ReadTip(0).HelpContext, 37610);
    TTip tip;
    tips.NextTip(tip);
    EXPECT_FALSE(tips.CanGoBack()) << "no earlier tip for the first of the run";
    for (int i = 0; i < 38; ++i)
        tips.NextTip(tip);
    // The history holds 39 entries by now; 39 distinct ones mean that none was repeated.
    EXPECT_EQ(std::set<int>(tips.History().begin(), tips.History().end()).size(), 39u);
    tips.NextTip(tip);
    EXPECT_EQ(tips.History().size(), 40u) << "a new round";
}

// A tip's "More..." button is enabled by its help id: each id must have a page.
TEST(TipsTest, EveryTipsHelpIdHasAPage) {
    TTipManager tips(1);
    THelpManager help;
    for (int n = 0; n < tips.TipCount(); ++n) {
        const TTip tip = tips.ReadTip(n);
        if (tip.HelpContext != 0) {
            EXPECT_FALSE(help.PageOf(tip.HelpContext).empty()) << "tip " << n << ", help id " << tip.HelpContext;
        }
    }
}

TEST(TipsTest, PreviousWalksBackAndNextReplaysTheHistory) {
    // Four tips, of which three are shown. The position in the history then goes 2, 1, 0, 1, 2,
    // and its size stays 3 because replayed tips are not added again. The texts are compared with
    // one another since the order of showing is not assumed.
    TTipManager tips("a\rb\rc\rd", 7);
    TTip first, second, third, back;
    tips.NextTip(first);
    tips.NextTip(second);
    tips.NextTip(third);
    tips.PreviousTip(back);
    EXPECT_EQ(back.Text, second.Text);
    tips.PreviousTip(back);
    EXPECT_EQ(back.Text, first.Text);
    EXPECT_FALSE(tips.CanGoBack());
    tips.NextTip(back);
    EXPECT_EQ(back.Text, second.Text) << "forward again through what was shown";
    tips.NextTip(back);
    EXPECT_EQ(back.Text, third.Text);
    EXPECT_EQ(tips.History().size(), 3u);
}

} // namespace

namespace {

// The window draws its tips with the shared services' fonts, and a
// recording opener stands in for the browser.
class TipsWindowTest : public SharedServicesTest {
protected:
    void SetUp() override {
        SharedServicesTest::SetUp();
        FreeHelpManager();
        platform::SetDesktopOpener([this](const std::string& url) {
            m_opened.push_back(url);
            return platform::TDesktopOpenResult::Opened;
        });
    }
    // Undone in the reverse order of SetUp, with the shared services last.
    void TearDown() override {
        platform::SetDesktopOpener(nullptr);
        FreeHelpManager();
        SharedServicesTest::TearDown();
    }
    std::vector<std::string> m_opened;
};

TEST_F(TipsWindowTest, WalksTheTipsOfTheRun) {
    // Tips shown earlier in the process would leave a history and enable the Previous button, so
    // the run starts afresh.
    FreeTipManager();
    TTipForm form;
    EXPECT_EQ(form.Caption(), "Quillane Tips");
    EXPECT_FALSE(form.PrevBtn->Enabled()) << "no earlier tip for the first of the run";
    EXPECT_EQ(form.Viewer().Text(), form.Tip().Text);
    // A copy, because the form's tip changes with the clicks below.
    const TTip first = form.Tip();
    form.NextBtn->Click();
    EXPECT_TRUE(form.PrevBtn->Enabled());
    EXPECT_NE(form.Tip().Text, first.Text);
    form.PrevBtn->Click();
    EXPECT_EQ(form.Tip().Text, first.Text);
    EXPECT_EQ(form.DetailsBtn->Enabled(), first.HelpContext != 0);
    // The first tip is not fixed and may have no help id; the button is then disabled and there is
    // no page to check.
    if (first.HelpContext != 0) {
        form.DetailsBtn->Click();
        EXPECT_EQ(m_opened.size(), 1u) << "the tip's help page";
    }
    FreeTipManager();
}

TEST_F(TipsWindowTest, HeaderShowsTheBulbBesideItsText) {
    FreeTipManager();
    TTipForm form;
    const TBitmap& bulb = form.Bulb();
    ASSERT_EQ(bulb.Width(), 124);
    ASSERT_EQ(bulb.Height(), 43);
    const platform::TImage face = form.ViewerBox()->Render();
    // The bulb is centred in a height of 50: (50 - 43) / 2 is 3 in whole pixels.
    const int top = (50 - 43) / 2;
    // The top eight bits are dropped so that only the colours are compared.
    auto rgb = [&](int x, int y) { return face.Pixel(x, y) & 0xFFFFFFu; };
    // This point lies left of and above the bulb, which starts at (5, 3), so it shows the plain
    // background.
    const uint32_t background = rgb(2, 2);
    EXPECT_EQ(rgb(5 + 19, top + 16), bulb.PixelColor(19, 16)) << "the bulb's glass";
    EXPECT_EQ(rgb(5, top + 42), background) << "its key colour is left out";
    // The bulb ends at x = 5 + 124 = 129, so the area from 139 on holds text alone. Counting
    // pixels that differ from the background avoids depending on the exact shapes of the letters.
    int ink = 0;
    for (int y = 15; y < 35; ++y)
        for (int x = 139; x < 340; ++x)
            ink += rgb(x, y) != background;
    EXPECT_GT(ink, 100) << "\"Did you know that ...\" after the bulb";
    FreeTipManager();
}

} // namespace
