/*
 * Drives the hyphenation dialogs offscreen and checks what they show, refuse and write back. A
 * form script plays the user: it is handed the form that is to run, fills its edits, clicks its
 * buttons and returns the modal result, and it is entered again when one form opens another.
 * Message boxes go to a handler that records each text in Shown and takes its reply from Answers.
 * The tests work on the English data of the shared hyphenation manager, so the fixture copies that
 * language's user patterns before a test and puts them back afterwards.
 */
#include "MemoryStore.h"

#include "foundation/dialogs/StrEdit.h"
#include "foundation/ui/FormBase.h"
#include "foundation/ui/MessageBoxes.h"
#include "language/HyphDialogs.h"
#include "language/HyphManager.h"
#include "support/SharedServicesFixture.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int32_t kEnglishUS = 1033;

// The dialogs run offscreen: a script works each form as a person would, and
// messages are answered from a list.
class HyphDialogsTest : public SharedServicesTest {
protected:
    void SetUp() override {
        SharedServicesTest::SetUp();
        SetMessageDialog([this](const TShownMessage& m) {
            Shown.push_back(m.Text);
            // With no answer left the reply is Cancel, so a message the test did not plan for is
            // not confirmed by accident. Answers are used up from the front, one per message.
            const uint16_t answer = Answers.empty() ? kResultCancel : Answers.front();
            if (!Answers.empty())
                Answers.erase(Answers.begin());
            return TMessageAnswer(answer);
        });
        // GetLangData returns a reference to data that outlives the test. Copying the lists here
        // lets TearDown undo changes made through a dialog as well as direct ones.
        TLangHyphData& english = GetHyphManager().GetLangData(kEnglishUS);
        m_words = english.UserWords;
        m_patterns = english.UserPatterns;
        m_changed = english.UserPatternsChanged;
    }
    void TearDown() override {
        TLangHyphData& english = GetHyphManager().GetLangData(kEnglishUS);
        english.UserWords = m_words;
        english.UserPatterns = m_patterns;
        english.UserPatternsChanged = m_changed;
        // The handlers are lambdas that may refer to this fixture or to locals of the test body,
        // so they must not stay installed once the test is over.
        SetDialogFormScript(nullptr);
        SetMessageDialog(nullptr);
        SharedServicesTest::TearDown();
    }
    // Clicks OK through the button row and returns the form's modal result. 0 means the form
    // declined to close, so a test may go on and call this again on the same form.
    static uint16_t Ok(TStdDlgForm& form) {
        form.ButtonRow->ButtonsByKind[kDlgOK]->Click();
        return form.ModalResult();
    }
    std::vector<std::string> Shown;
    std::vector<uint16_t> Answers;

private:
    std::vector<std::string> m_words, m_patterns;
    bool m_changed = false;
};

// A pattern's key is its text without the hyphens, compared without regard to case.
// "com-bina-tion" has the key of "com-bi-na-tion", and "Draught" that of "draught", so each takes
// the place of the listed entry instead of adding a second one. The case typed last is the one
// kept.
TEST_F(HyphDialogsTest, CustomizeNormalisesAddsAndReplaces) {
    TCustomizeHyphForm form(kEnglishUS, {}, {}, "");
    EXPECT_EQ(form.Caption(), "Customize Hyphenation: English (United States)");
    struct Step { const char* Typed; const char* Caption; bool Enabled; std::vector<std::string> After; };
    // The first step also checks the clean-up: the leading hyphen, the doubled hyphen and the
    // trailing space are gone from the listed pattern. The steps share one form, so each expected
    // list builds on the one before.
    for (const Step& s : std::vector<Step>{
             {"-com--bi-na-tion ", "&Add", true, {"com-bi-na-tion"}},
             {"draught", "&Add", true, {"com-bi-na-tion", "draught"}},
             {"com-bina-tion", "&Replace", true, {"com-bina-tion", "draught"}},
             {"Draught", "&Replace", true, {"com-bina-tion", "Draught"}}}) {
        SCOPED_TRACE(s.Typed);
        form.PatternEdt->SetText(s.Typed);
        EXPECT_EQ(form.AddBtn->Caption(), s.Caption);
        EXPECT_EQ(form.AddBtn->Enabled(), s.Enabled);
        form.AddBtn->Click();
        EXPECT_EQ(form.Patterns(), s.After);
        EXPECT_FALSE(form.AddBtn->Enabled()) << "the pattern is listed now";
    }
    EXPECT_EQ(form.Keys(), (std::vector<std::string>{"combination", "Draught"}));
    form.PatternLstBx->SetItemIndex(0);
    form.DelBtnClick();
    EXPECT_EQ(form.Patterns(), std::vector<std::string>{"Draught"});
    EXPECT_EQ(form.PatternEdt->Text(), "Draught") << "the next item comes into the edit";
}

TEST_F(HyphDialogsTest, OkWithAPatternNotAddedAsks) {
    // The last argument puts "ta-ble" into the edit without listing it, which is the state OK has
    // to ask about.
    TCustomizeHyphForm form(kEnglishUS, {}, {}, "ta-ble");
    // No keeps the form open with result 0, so the same form can be confirmed a second time; Yes
    // then closes it with 1.
    Answers = {kResultNo};
    EXPECT_EQ(Ok(form), 0);
    ASSERT_EQ(Shown.size(), 1u);
    EXPECT_NE(Shown[0].find("without adding the \"ta-ble\" pattern"), std::string::npos);
    Answers = {kResultYes};
    EXPECT_EQ(Ok(form), 1);
}

TEST_F(HyphDialogsTest, ExportNamesCountUpAndFilesLoadBack) {
    const std::filesystem::path folder = ScratchFolder() / "qul-hyph-export";
    std::filesystem::create_directories(folder);
    const std::string prefix = folder.string() + "/";
    // Files left by a run that stopped early would make the count start higher, so both names are
    // cleared before the first free one is asked for.
    std::filesystem::remove(prefix + "Hyphenation Patterns 1.txt");
    std::filesystem::remove(prefix + "Hyphenation Patterns 2.txt");
    // The prefix ends in a slash because it is joined directly to the file name; the answer comes
    // back without the folder.
    EXPECT_EQ(TCustomizeHyphForm::FreeExportName(prefix), "Hyphenation Patterns 1.txt");
    // Words and patterns are parallel lists: "table" is the key of "ta-ble" at the same index.
    TCustomizeHyphForm form(kEnglishUS, {"table", "zebra"}, {"ta-ble", "ze-bra"}, "");
    ASSERT_TRUE(form.SaveToFile(prefix + "Hyphenation Patterns 1.txt"));
    EXPECT_EQ(TCustomizeHyphForm::FreeExportName(prefix), "Hyphenation Patterns 2.txt");
    // The edit starts with "x" so that finding it empty afterwards shows that loading cleared it.
    TCustomizeHyphForm other(kEnglishUS, {}, {}, "x");
    other.LoadFromFile(prefix + "Hyphenation Patterns 1.txt");
    EXPECT_EQ(other.Patterns(), (std::vector<std::string>{"ta-ble", "ze-bra"}));
    EXPECT_EQ(other.PatternEdt->Text(), "");
    std::filesystem::remove_all(folder);
}

TEST_F(HyphDialogsTest, OptionsCancelUndoesCustomizeAndOkKeepsIt) {
    THyphenationOptions options;
    options.Automatic = 1;
    options.Zone = 360;
    // One script serves both windows. Clicking Customize runs the second form inside the first
    // one's run, and the script is entered again with that form. The inner form is confirmed both
    // times, so only the outer result differs between the two calls.
    auto customizeThen = [&](bool ok) {
        SetDialogFormScript([ok](platform::TForm& f) -> uint16_t {
            if (auto* customize = dynamic_cast<TCustomizeHyphForm*>(&f)) {
                customize->PatternEdt->SetText("tab-le");
                customize->AddBtn->Click();
                return Ok(*customize);
            }
            auto& form = dynamic_cast<THyphOptForm&>(f);
            form.CustomizeBtn->Click();
            return ok ? Ok(form) : kResultCancel;
        });
        return ShowHyphenationOptions(options, kEnglishUS);
    };
    TLangHyphData& english = GetHyphManager().GetLangData(kEnglishUS);
    english.UserWords.clear();
    english.UserPatterns.clear();
    english.UserPatternsChanged = false;
    // The inner OK had already accepted "tab-le", so this shows the outer Cancel taking back both
    // the pattern and the changed mark.
    EXPECT_EQ(customizeThen(false), kHyphOptionsCancelled);
    EXPECT_TRUE(english.UserPatterns.empty());
    EXPECT_FALSE(english.UserPatternsChanged);
    EXPECT_EQ(customizeThen(true), kHyphOptionsConfirmed);
    EXPECT_EQ(english.UserPatterns, std::vector<std::string>{"tab-le"});
    std::vector<int32_t> points;
    // The capital letter does not matter to the lookup, and the break comes after three letters,
    // as in "tab-le".
    english.Hyphenate("Table", points);
    EXPECT_EQ(points, std::vector<int32_t>{3});
    EXPECT_EQ(options.Automatic, 1);
    EXPECT_EQ(options.Zone, 360);
    // Written at shutdown under the language's number.
    TMemoryStore store;
    GetHyphManager().Save(store);
    // The value's name is the primary language, the low ten bits of the number: 1033 is 0x409,
    // which gives 9.
    store.RootPath = "\\Software\\Quillane Word Processor\\Hyphenation\\";
    EXPECT_EQ(store.ReadLongString("9", ""), "tab-le");
}

TEST_F(HyphDialogsTest, OptionsCheckZoneLimitAndManual) {
    // Expected is -1 where the window has to stay open. 1 cm is about 567 twips and passes, while
    // 0.1 cm is about 57. Both Manual cases start with automatic hyphenation on and differ only in
    // the answer to the question.
    struct Case { std::string Zone, Limit; bool Auto; std::vector<uint16_t> Answers; bool Manual; int Expected; int32_t Limited; const char* Why; };
    for (const Case& c : std::vector<Case>{
             {"0.1 cm", "No limit", false, {}, false, -1, 0, "a zone below 144 twips is refused"},
             {"1 cm", "no LIMIT", false, {}, false, kHyphOptionsConfirmed, 0, "\"No limit\" in any case is 0"},
             {"1 cm", "3", false, {}, false, kHyphOptionsConfirmed, 3, "a limit"},
             {"1 cm", "No limit", true, {kResultNo}, true, -1, 0, "Manual and No keeps the dialog"},
             {"1 cm", "No limit", true, {kResultYes}, true, kHyphOptionsManual, 0, "Manual and Yes"}}) {
        SCOPED_TRACE(c.Why);
        Shown.clear();
        Answers = c.Answers;
        THyphenationOptions options;
        options.Automatic = c.Auto;
        bool stayed = false;
        SetDialogFormScript([&](platform::TForm& f) -> uint16_t {
            auto& form = dynamic_cast<THyphOptForm&>(f);
            EXPECT_EQ(form.ConsecHyphLimitUpDnEdt->Text(), "No limit");
            form.HyphZoneUpDnEdt->SetText(c.Zone);
            form.ConsecHyphLimitUpDnEdt->SetText(c.Limit);
            uint16_t result = 0;
            if (c.Manual)
                form.ManualBtn->Click();
            else
                Ok(form);
            result = form.ModalResult();
            // The form is still open after the click, so the script must end the run itself by
            // cancelling. The flag tells this forced cancel from a result the form reached on its
            // own.
            if (result == 0) {
                stayed = true;
                EXPECT_EQ(form.AutoChkBx->Checked(), c.Auto) << "nothing changed";
                return kResultCancel;
            }
            return result;
        });
        const int result = ShowHyphenationOptions(options, kEnglishUS);
        if (c.Expected < 0) {
            EXPECT_TRUE(stayed);
            EXPECT_EQ(result, kHyphOptionsCancelled);
            continue;
        }
        EXPECT_EQ(result, c.Expected);
        EXPECT_EQ(options.ConsecutiveLimit, c.Limited);
        // Confirming Manual switches automatic hyphenation off, so 1 is expected only for an
        // automatic case that did not go through Manual. Adding 0 turns the bool into an int for
        // the comparison.
        EXPECT_EQ(options.Automatic, 0 + (c.Auto && !c.Manual));
    }
}

TEST_F(HyphDialogsTest, ManualWindowWithoutSuggestions) {
    TManualHyphForm form("strength", kEnglishUS, {}, 2, 2);
    EXPECT_EQ(form.Caption(), "Manual Hyphenation: English (United States)");
    // With nothing suggested there is no place to confirm, so the position is -1 and No becomes
    // the default button.
    EXPECT_EQ(form.Box->Position(), -1);
    EXPECT_FALSE(form.YesBtn->Enabled());
    EXPECT_TRUE(form.NoBtn->Default());
    EXPECT_FALSE(form.Lbl2->Visible());
}

TEST_F(HyphDialogsTest, ManualWindowChoosesWithinTheLimits) {
    // The word has 11 letters. A break at 10 would leave one letter, fewer than the right limit of
    // 2, so the window starts at 6, which leaves five.
    TManualHyphForm form("hyphenation", kEnglishUS, {2, 6, 10}, 2, 2);
    EXPECT_EQ(form.Box->Position(), 6) << "the last suggestion within the limits";
    EXPECT_TRUE(form.YesBtn->Enabled() && form.YesBtn->Default());
    EXPECT_TRUE(form.Lbl2->Visible());
    // Edges() is indexed by the number of letters before a place, so this click falls near the
    // place after the first letter. The left limit is 2, hence 2 + 1 = 3.
    form.Box->ClickAt(4 + form.Box->Edges()[1]);
    EXPECT_EQ(form.Box->Position(), 3) << "left of the limit goes to L + 1";
    form.Box->ClickAt(4 + form.Box->Edges()[5] + 1);
    EXPECT_EQ(form.Box->Position(), 5);
    const int margin = form.Box->Left();
    EXPECT_GE(margin, form.Lbl1->Left());
}

TEST_F(HyphDialogsTest, MarkerIsBlueAndRedOnASuggestion) {
    TManualHyphForm form("hyphenation", kEnglishUS, {2, 6}, 2, 2);
    // Samples the rendered box at half its height, three pixels right of the edge at the current
    // position. The mask drops the top byte so that only the color is compared.
    auto markerColor = [&] {
        const platform::TImage image = form.Box->Render();
        const int x = form.Box->Edges()[static_cast<size_t>(form.Box->Position())] + 3;
        return image.Pixel(x, image.Height() / 2) & 0xFFFFFF;
    };
    EXPECT_EQ(markerColor(), 0xFF0000u) << "red on a suggestion";
    form.Box->SetPosition(5);
    EXPECT_EQ(markerColor(), 0x0000FFu) << "blue elsewhere";
    // A grab of the window's box for a look.
    EXPECT_TRUE(form.Box->Render().Width() > 0);
}

TEST_F(HyphDialogsTest, ManualCustomizeShowsTheUsersBreaksAndTheWindowReturns) {
    SetDialogFormScript([](platform::TForm& f) -> uint16_t {
        if (auto* customize = dynamic_cast<TCustomizeHyphForm*>(&f)) {
            // The suggestions {2, 6} arrive in the edit as "hy-phen-ation". The new pattern
            // "hyph-e-nation" breaks after 4 and 5 letters, so on return the window suggests {4,
            // 5} and stands on the last one.
            EXPECT_EQ(customize->PatternEdt->Text(), "hy-phen-ation");
            customize->PatternEdt->SetText("hyph-e-nation");
            customize->AddBtn->Click();
            return Ok(*customize);
        }
        auto& form = dynamic_cast<TManualHyphForm&>(f);
        form.CustomizeBtn->Click();
        EXPECT_EQ(form.Box->Suggestions(), (std::vector<int32_t>{4, 5}));
        EXPECT_EQ(form.Box->Position(), 5);
        form.SetLeft(123);
        form.SetTop(77);
        form.YesBtn->Click();
        return form.ModalResult();
    });
    int32_t chosen = 0;
    EXPECT_TRUE(ShowManualHyphenation("hyphenation", kEnglishUS, {2, 6}, chosen, 2, 2));
    EXPECT_EQ(chosen, 5);
    int reopenedLeft = 0, reopenedBottom = 0;
    SetDialogFormScript([&](platform::TForm& f) -> uint16_t {
        reopenedLeft = f.Left();
        reopenedBottom = f.Top() + f.Height();
        return kResultCancel;
    });
    EXPECT_FALSE(ShowManualHyphenation("table", kEnglishUS, {}, chosen, 2, 2));
    EXPECT_EQ(reopenedLeft, 123);
    TManualHyphForm sized("hyphenation", kEnglishUS, {}, 2, 2);
    EXPECT_GT(reopenedBottom, 77);
}

// A fake placement stands in for the main window's: the first window sits
// at its bottom, raised by 15 % of its client height; later ones where the
// last was left.
TEST_F(HyphDialogsTest, ManualFirstOpensRaisedAboveTheMainWindowsBottom) {
    // The services are shared, and the hook set below refers to the local counter, so the copy
    // must be put back before this test returns.
    const TFormServices saved = FormServices();
    int placements = 0;
    FormServices().PlaceFormAtBottom = [&](platform::TForm& form, bool aboveStatusBar) {
        ++placements;
        EXPECT_FALSE(aboveStatusBar);
        form.SetBounds(100, 700 - form.Height(), form.Width(), form.Height());
    };
    FormServices().MainWindowClientHeight = [] { return 400; };
    // A place remembered from an earlier window would be used instead of the hook.
    ForgetManualHyphenationPlacement();
    {
        TManualHyphForm first("hyphenation", kEnglishUS, {2, 6}, 2, 2);
        EXPECT_EQ(first.Left(), 100);
        // 15 % of 400 is 60, so the bottom edge rises from 700 to 640.
        EXPECT_EQ(first.Top() + first.Height(), 700 - 60);
    }
    SetDialogFormScript([](platform::TForm& f) -> uint16_t {
        f.SetLeft(40);
        f.SetTop(50);
        return kResultCancel;
    });
    int32_t chosen = 0;
    // The height of a window for the same word gives the expected bottom edge: it was left at top
    // 50, so it ends at 50 + height.
    const int height = TManualHyphForm("table", kEnglishUS, {}, 2, 2).Height();
    EXPECT_FALSE(ShowManualHyphenation("table", kEnglishUS, {}, chosen, 2, 2));
    // The windows built above may have counted too; only the next one matters. The cancelled run
    // has still left its place behind.
    placements = 0;
    TManualHyphForm again("table", kEnglishUS, {}, 2, 2);
    EXPECT_EQ(placements, 0);
    EXPECT_EQ(again.Left(), 40);
    EXPECT_EQ(again.Top() + again.Height(), 50 + height);
    FormServices() = saved;
}

} // namespace
