/*
 * Runs the autocorrect dialogs without a screen and checks what they show, what OK stores and what
 * Cancel puts back. A script set with SetDialogFormScript receives each form as it is shown, works
 * its controls and returns the button that ends it. The language data comes from
 * AutocorrectManager, which the fixture resets and connects to a store in memory; Options, the
 * message dialog and the symbol chooser are shared as well and are put back or cleared after each
 * test. Some tests build a form directly when only its controls matter. Keys are eight-bit text in
 * the language's code page, while edits and replacement values are compared as wide text.
 */
#include "foundation/dialogs/StrEdit.h"
#include "foundation/dialogs/StrListEdit.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/text/TextUtils.h"
#include "foundation/ui/MessageBoxes.h"
#include "language/AutocorrectData.h"
#include "language/AutocorrectDialogs.h"
#include "language/AutocorrectManager.h"
#include "language/LanguageDialogServices.h"
#include "platform/Controls.h"
#include "platform/Image.h"
#include "platform/Toolbar.h"

#include "tests/language/MemoryStore.h"
#include "tests/support/SharedServicesFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

constexpr int32_t kEnglishUs = 1033, kFrench = 1036, kItalian = 1040;

// The dialogs run offscreen: a script works each form as a person would.
class AutocorrectDialogsTest : public SharedServicesTest {
protected:
    // The base fixture is set up first and torn down last. Options is copied before a test can
    // change it, and the store is attached after the reset so that the fresh manager uses it.
    void SetUp() override {
        SharedServicesTest::SetUp();
        m_options = Options();
        ResetAutocorrectManager();
        AutocorrectManager().SetStore(&m_store);
        // Message boxes are answered Yes, so a step that asks for confirmation goes on without a
        // person.
        SetMessageDialog([](const TShownMessage&) { return TMessageAnswer(kResultYes); });
    }
    void TearDown() override {
        // Lambdas installed by the tests refer to their local variables, which no longer exist
        // here, so the chooser and the script are replaced before the other services are reset.
        LanguageDialogServices().ChooseSymbol = m_chooseSymbol;
        SetDialogFormScript(nullptr);
        SetMessageDialog(nullptr);
        ResetAutocorrectManager();
        Options() = m_options;
        SharedServicesTest::TearDown();
    }
    // Works the options dialog with the steps, then presses OK or Cancel.
    void RunOptions(int32_t language, std::function<void(TAutocorrectOptionsForm&)> steps, uint16_t end) {
        // The script refers to the parameters of this call and stays installed after it returns,
        // so a dialog opened later needs a script of its own. A form other than the options dialog
        // is cancelled.
        SetDialogFormScript([&](platform::TForm& form) -> uint16_t {
            if (auto* options = dynamic_cast<TAutocorrectOptionsForm*>(&form)) {
                steps(*options);
                return end;
            }
            return kResultCancel;
        });
        ShowAutocorrectOptions(language);
    }
    TMemoryStore m_store;
    TOptions m_options;
    // Initialised when the fixture is constructed, before a test body can install its fake
    // chooser.
    decltype(TLanguageDialogServices::ChooseSymbol) m_chooseSymbol = LanguageDialogServices().ChooseSymbol;
};

TEST_F(AutocorrectDialogsTest, CancelPutsEverythingBack) {
    TAutocorrectLangOptions& en = AutocorrectManager().LangOptions(kEnglishUs);
    // Copies, because en refers to the live data that the dialog may change while it is open.
    const std::vector<std::string> pairs = en.RplcTxt;
    const std::vector<std::string> exts = Options().FileExts;
    RunOptions(kEnglishUs, [](TAutocorrectOptionsForm& f) {
        f.RplcEdt->SetText("qv");
        f.WithEdt->SetText("quod vide");
        f.AddBtn->Click();
        f.RplcLstBx->SetItemIndex(0);
        // The handler is called directly after the selection is set; it loads the selected pair
        // into the two edits.
        f.RplcLstBxClick();
        f.DelBtn->Click();
        f.CapSentChkBx->SetChecked(false);
        f.FrQuotesRadBtn->SetChecked(true);
        // Changed in the shared options while the dialog is open, so Cancel has to bring back this
        // list as well as the dialog's own controls.
        Options().FileExts.push_back("xyz");
        f.RestoreBtn->Click();
    }, kResultCancel);
    EXPECT_EQ(en.RplcTxt, pairs);
    EXPECT_TRUE(Options().CapSent);
    EXPECT_EQ(en.Quotes, 0);
    EXPECT_EQ(Options().FileExts, exts);
}

TEST_F(AutocorrectDialogsTest, OkKeepsTheEditedPairsAndSwitches) {
    TAutocorrectLangOptions& en = AutocorrectManager().LangOptions(kEnglishUs);
    RunOptions(kEnglishUs, [](TAutocorrectOptionsForm& f) {
        // Add depends on the key alone, Replace on the value too: teh with the is already listed
        // and leaves Replace off, while teh with tea turns it on.
        f.RplcEdt->SetText("teh");
        EXPECT_FALSE(f.AddBtn->Enabled()) << "an existing key cannot be added";
        f.WithEdt->SetText("the");
        EXPECT_FALSE(f.RplcBtn->Enabled()) << "the pair is listed as it stands";
        f.WithEdt->SetText("tea");
        EXPECT_TRUE(f.RplcBtn->Enabled());
        f.RplcBtn->Click();
        f.InitCapsChkBx->SetChecked(false);
    }, kResultOK);
    EXPECT_EQ(GetPair(en, FindReplacement(en, "teh")).Wide, u"tea");
    EXPECT_FALSE(Options().IniCaps);
}

TEST_F(AutocorrectDialogsTest, ButtonsFollowTheLanguage) {
    struct Case {
        int32_t Language;
        bool Ordinals, MoreOptions;
    };
    for (const Case& c : std::vector<Case>{{kEnglishUs, false, false}, {kFrench, false, true}, {kItalian, true, false}}) {
        // The form is never shown: the visibility of both buttons is settled by the time it is
        // constructed.
        TAutocorrectOptionsForm form(c.Language);
        EXPECT_EQ(form.OrdinalBtn->Visible(), c.Ordinals) << c.Language;
        EXPECT_EQ(form.MoreOptBtn->Visible(), c.MoreOptions) << c.Language;
    }
}

TEST_F(AutocorrectDialogsTest, SpacingRulesStoreWhatWasTakenOut) {
    TAutocorrectLangOptions& fr = AutocorrectManager().LangOptions(kFrench);
    // The table is indexed by character, and 0 means the sign is in force and listed in the edit.
    // Starting from 0 is asserted because the later 1 would otherwise prove nothing.
    ASSERT_EQ(fr.SepR['?'], 0);
    SetDialogFormScript([](platform::TForm& form) -> uint16_t {
        // A cast to a reference throws std::bad_cast if some other form turns up, so the test
        // fails instead of working the wrong dialog.
        auto& rules = dynamic_cast<TAutocorrectRulesForm&>(form);
        std::string text = rules.RightAdjEdt->Text();
        EXPECT_NE(text.find('?'), std::string::npos);
        text = ReplaceAll(text, "?", "");
        rules.RightAdjEdt->SetText(text);
        rules.TwoSpacesChkBx->SetChecked(false);
        return kResultOK;
    });
    EXPECT_TRUE(EditSpacingRules(fr));
    // The table records exceptions: deleting the question mark from the edit sets its entry to 1,
    // and the saved SepR text then contains that sign.
    EXPECT_EQ(fr.SepR['?'], 1);
    EXPECT_FALSE(fr.TwoSentSpcs);
    SaveAutocorrectLangOptions(fr, m_store);
    // Set again here so that the read does not depend on where saving left the store.
    m_store.RootPath = kSettingsRootPath;
    // The section is named after the primary language: French 1036 is 0x40C, and without the
    // sublanguage bits 0x0C, or 12, remains.
    m_store.OpenSection("Autocorrect\\12");
    EXPECT_NE(m_store.ReadString("SepR", "").find('?'), std::string::npos);
}

TEST_F(AutocorrectDialogsTest, LanguageFlagsTakeTheCheckedOptions) {
    SetDialogFormScript([](platform::TForm& form) -> uint16_t {
        auto& flags = dynamic_cast<TLangSpecificFlagsForm&>(form);
        EXPECT_EQ(flags.Items.size(), 3u);
        flags.Items[0]->SetChecked(false);
        flags.Items[1]->SetChecked(true);
        return kResultOK;
    });
    // The value ends in binary 1101. Unchecking the first item clears bit 0 and checking the
    // second sets bit 1, giving 1110; the third item and the higher bits must stay as they were.
    uint32_t value = 0x7FFFFFFD;
    EXPECT_TRUE(EditLangSpecificFlags("AutoCorrect - Additional Options", 0, value));
    EXPECT_EQ(value, 0x7FFFFFFEu);
}

// The user's characters beyond ASCII go into the pairs as typed and come
// back into the edits as stored: the edits hold exact text, the keys are in
// the language's code page.
TEST_F(AutocorrectDialogsTest, PairsKeepCharactersBeyondAscii) {
    TAutocorrectLangOptions& en = AutocorrectManager().LangOptions(kEnglishUs);
    RunOptions(kEnglishUs, [](TAutocorrectOptionsForm& f) {
        f.RplcEdt->SetWideText(u"cafe");
        f.WithEdt->SetWideText(u"caf\u00E9");
        f.AddBtn->Click();
        f.RplcEdt->SetWideText(u"na\u00EFf");
        f.WithEdt->SetWideText(u"\u2122 and \u00BD");
        f.AddBtn->Click();
    }, kResultOK);
    // Asserted first, so that GetPair is not called with the negative index of a missing key.
    ASSERT_GE(FindReplacement(en, "cafe"), 0);
    EXPECT_EQ(GetPair(en, FindReplacement(en, "cafe")).Wide, u"caf\u00E9");
    // The literal is split because a hex escape takes in all hex digits that follow, and the f
    // would otherwise become part of it.
    ASSERT_GE(FindReplacement(en, "na\xEF" "f"), 0) << "the key is kept in code page 1252";
    EXPECT_EQ(GetPair(en, FindReplacement(en, "na\xEF" "f")).Wide, u"\u2122 and \u00BD");

    RunOptions(kEnglishUs, [](TAutocorrectOptionsForm& f) {
        // The index found in the data serves as the list row, so the list must keep the order of
        // the pairs.
        f.RplcLstBx->SetItemIndex(FindReplacement(f.Data, "(c)"));
        f.RplcLstBxClick();
        EXPECT_EQ(f.RplcEdt->WideText(), u"(c)");
        EXPECT_EQ(f.WithEdt->WideText(), u"\u00A9");
        // Replace stays off only if both edits, converted back, equal the stored pair; a lossy
        // conversion would turn it on.
        EXPECT_FALSE(f.RplcBtn->Enabled()) << "the listed pair is unchanged";
        f.RplcLstBx->SetItemIndex(FindReplacement(f.Data, "na\xEF" "f"));
        f.RplcLstBxClick();
        EXPECT_EQ(f.RplcEdt->WideText(), u"na\u00EFf");
    }, kResultCancel);
}

TEST_F(AutocorrectDialogsTest, AStartingTextIsTheLanguagesEightBitText) {
    std::u16string shown;
    SetDialogFormScript([&](platform::TForm& form) -> uint16_t {
        // The text is read while the form exists and compared after the dialog has closed.
        if (auto* options = dynamic_cast<TAutocorrectOptionsForm*>(&form))
            shown = options->RplcEdt->WideText();
        return kResultCancel;
    });
    const std::string word = "r\xE9sum\xE9";
    ShowAutocorrectOptions(kFrench, &word);
    EXPECT_EQ(shown, u"r\u00E9sum\u00E9");
}

// The character map puts its character over the selection of the With edit.
TEST_F(AutocorrectDialogsTest, TheCharacterMapReplacesTheWithSelection) {
    std::string askedFace;
    // A fake symbol window: the user picks the trade mark sign.
    LanguageDialogServices().ChooseSymbol = [&](std::string& font, int32_t, const std::vector<uint16_t>*) {
        askedFace = font;
        return int32_t(0x2122);
    };
    RunOptions(kEnglishUs, [](TAutocorrectOptionsForm& f) {
        EXPECT_EQ(platform::ControlHint(*f.CharMapSpdBtn), "Character map");
        f.RplcEdt->SetWideText(u"tm1");
        f.WithEdt->SetWideText(u"Brand(TM)");
        // Brand takes positions 0 to 4, so the selection of 4 from position 5 covers exactly (TM),
        // which the single sign replaces.
        f.WithEdt->SetSelection(5, 4);
        f.CharMapSpdBtn->Click();
        EXPECT_EQ(f.WithEdt->WideText(), u"Brand\u2122");
        f.AddBtn->Click();
    }, kResultOK);
    EXPECT_TRUE(askedFace == "Arial Unicode MS" || askedFace == "Arial") << askedFace;
    TAutocorrectLangOptions& en = AutocorrectManager().LangOptions(kEnglishUs);
    ASSERT_GE(FindReplacement(en, "tm1"), 0);
    EXPECT_EQ(GetPair(en, FindReplacement(en, "tm1")).Wide, u"Brand\u2122");
}

// A value's superscript part is drawn smaller and raised after the rest;
// the "^^" marker itself is not shown.
TEST_F(AutocorrectDialogsTest, TheListRaisesTheSuperscriptPart) {
    TAutocorrectLangOptions& en = AutocorrectManager().LangOptions(kEnglishUs);
    // The pairs are set before the form is built, because its list is filled from them. The three
    // values differ only in the part after mm.
    SetReplacementWide(en, "aaa1", u"mm^^3");
    SetReplacementWide(en, "aaa2", u"mm3");
    SetReplacementWide(en, "aaa3", u"mm");
    TAutocorrectOptionsForm form(kEnglishUs);
    // The ink rows of the value half of an item's row: top and bottom, and
    // the rightmost ink column.
    struct TInk {
        // Top starts beyond any row and the other two below zero, so the first ink pixel replaces
        // them; Right stays -1 when nothing is drawn.
        int Top = 1 << 20, Bottom = -1, Right = -1;
    };
    // Columns from the middle of the list, where values start.
    auto inkOf = [&](const std::string& key, int from, int to) {
        const int index = FindReplacement(en, key);
        const int h = form.RplcLstBx->ItemHeight();
        // Tall enough to show the row from the first item on.
        form.RplcLstBx->SetBounds(0, 0, 300, (index + 2) * h);
        form.RplcLstBx->SetItemIndex(-1);
        const platform::TImage face = form.RplcLstBx->Render();
        const int top = index * h;
        // In a list 300 wide the values start at 150, and a range of 0 to 100 scans columns 150 to
        // 249.
        const int fromX = face.Width() / 2 + from, toX = face.Width() / 2 + to;
        TInk ink;
        // The background is sampled from the row itself, near the right edge and beyond the
        // scanned columns, so a different pixel counts as ink whatever the paper colour is.
        const uint32_t paper = face.Pixel(face.Width() - 30, top + h / 2);
        for (int y = top; y < top + h && y < face.Height(); ++y)
            for (int x = fromX; x < toX && x < face.Width(); ++x)
                if (face.Pixel(x, y) != paper) {
                    // Rows are stored relative to the item's top and columns relative to the
                    // middle of the list, which makes the results of different items comparable.
                    ink.Top = std::min(ink.Top, y - top);
                    ink.Bottom = std::max(ink.Bottom, y - top);
                    ink.Right = std::max(ink.Right, x - face.Width() / 2);
                }
        return ink;
    };
    const TInk plain = inkOf("aaa2", 0, 100);
    const TInk mm = inkOf("aaa3", 0, 100);
    // The right edge of mm is the cut for the next two scans, so it has to lie left of the end of
    // mm3.
    ASSERT_GT(plain.Right, mm.Right) << "the value is drawn from the middle";
    // The columns after "mm" hold the 3 alone.
    const TInk superscript = inkOf("aaa1", mm.Right + 1, 100);
    const TInk plainThree = inkOf("aaa2", mm.Right + 1, 100);
    // Without ink the bounds would keep their starting values, and the comparisons for height and
    // size would pass with nothing drawn.
    ASSERT_GE(superscript.Right, 0);
    EXPECT_LT(superscript.Bottom, plainThree.Bottom) << "the superscript 3 stands above the line";
    EXPECT_LT(superscript.Bottom - superscript.Top, plainThree.Bottom - plainThree.Top) << "and is smaller";
    EXPECT_LE(superscript.Right, plain.Right) << "no marker is drawn: the row is no wider than without one";
}

// The rules dialog shows the signs in code page 1252 and reads them back
// the same way: OK without a change changes nothing.
TEST_F(AutocorrectDialogsTest, SpacingRulesKeepSignsBeyondAscii) {
    for (int32_t language : {kFrench, kEnglishUs}) {
        SCOPED_TRACE(language);
        TAutocorrectLangOptions& data = AutocorrectManager().LangOptions(language);
        // Both tables are taken before the dialog opens, whatever the names suggest: after holds
        // the left-hand signs, to be compared with SepL at the end.
        const auto before = data.SepR, after = data.SepL;
        std::u16string shown;
        SetDialogFormScript([&](platform::TForm& form) -> uint16_t {
            auto& rules = dynamic_cast<TAutocorrectRulesForm&>(form);
            shown = rules.RightAdjEdt->WideText();
            return kResultOK;
        });
        EXPECT_TRUE(EditSpacingRules(data));
        // The signs are separated by spaces, so the first three characters are a dash, a space and
        // a dash.
        EXPECT_EQ(shown.substr(0, 3), u"\u2014 \u2013") << "the dashes are shown as themselves";
        EXPECT_NE(shown.find(u"\u00AE"), std::u16string::npos) << "and so are the signs beyond ASCII";
        EXPECT_EQ(data.SepR, before);
        EXPECT_EQ(data.SepL, after);
    }
}

// The rules dialog's character maps offer the separators and add the chosen
// one to their edit, selected there.
TEST_F(AutocorrectDialogsTest, RulesCharacterMapsAddTheChosenSign) {
    TAutocorrectLangOptions& fr = AutocorrectManager().LangOptions(kFrench);
    std::vector<uint16_t> offered;
    int32_t answer = 0;
    // A fake symbol window that answers with the sign the case names.
    LanguageDialogServices().ChooseSymbol = [&](std::string&, int32_t, const std::vector<uint16_t>* allowed) {
        // The list of allowed signs is passed by pointer and may be null, which is recorded as an
        // empty offer.
        offered = allowed ? *allowed : std::vector<uint16_t>{};
        return answer;
    };
    TAutocorrectRulesForm form(fr);
    // SelStart is where the chosen sign must be selected; -1 skips that check for the cancelled
    // case.
    struct Case {
        std::u16string Before;
        char16_t Chosen;
        std::u16string After;
        int SelStart;
        const char* Why;
    };
    // In the first case the text has 3 characters, so the added space takes position 3 and the
    // sign position 4. The second already ends in a space, and its sign goes to position 2. In the
    // fourth the question mark is found at 2 and not added again.
    for (const Case& c : std::vector<Case>{
             {u"! ?", u'\u00BB', u"! ? \u00BB", 4, "appended after a space"},
             {u"! ", u';', u"! ;", 2, "no second space"},
             {u"", u'\u2014', u"\u2014", 0, "into an empty edit"},
             {u"! ? :", u'?', u"! ? :", 2, "a sign there already is only selected"},
             {u"! ?", 0, u"! ?", -1, "cancelled"},
         }) {
        SCOPED_TRACE(c.Why);
        form.LeftAdjEdt->SetWideText(c.Before);
        // Reset in each round, so that the selection checked below comes from the click.
        form.LeftAdjEdt->SetSelection(0, 0);
        answer = c.Chosen;
        form.LeftAdjSpdBtn->Click();
        EXPECT_EQ(form.LeftAdjEdt->WideText(), c.After);
        if (c.SelStart >= 0) {
            EXPECT_EQ(form.LeftAdjEdt->SelStart(), c.SelStart);
            EXPECT_EQ(form.LeftAdjEdt->SelLength(), 1);
        }
    }
    // Each click overwrites offered, so these checks see the list passed in the last round.
    EXPECT_NE(std::find(offered.begin(), offered.end(), uint16_t(0x2014)), offered.end()) << "the em dash";
    EXPECT_EQ(std::find(offered.begin(), offered.end(), uint16_t('a')), offered.end()) << "no letters";
    EXPECT_EQ(platform::ControlHint(*form.RightAdjSpdBtn), "Character map");
}

// The list editors show a language's exceptions in its code page and take
// typed words back into it.
TEST_F(AutocorrectDialogsTest, ExceptionListsKeepCharactersBeyondAscii) {
    TAutocorrectLangOptions& fr = AutocorrectManager().LangOptions(kFrench);
    fr.OtherEx = {"\xE9t\xE9"};
    std::vector<std::u16string> shown;
    SetDialogFormScript([&](platform::TForm& form) -> uint16_t {
        if (auto* options = dynamic_cast<TAutocorrectOptionsForm*>(&form)) {
            // Opens the list editor while the options dialog is still up, so the same script is
            // entered a second time with the other form.
            options->OtherExBtnClick();
            return kResultOK;
        }
        auto& editor = dynamic_cast<TStrLstEditForm&>(form);
        // Read before the new word is added, so shown holds just what was stored.
        for (int i = 0; i < editor.StrLstBx->ItemCount(); ++i)
            shown.push_back(editor.StrLstBx->ItemText(i));
        editor.StrEdt->SetWideText(u"na\u00EFve");
        editor.AddClick();
        return kResultOK;
    });
    ShowAutocorrectOptions(kFrench);
    // Comparing the whole vector also proves that the editor opened once and listed a single word.
    EXPECT_EQ(shown, std::vector<std::u16string>{u"\u00E9t\u00E9"});
    EXPECT_NE(std::find(fr.OtherEx.begin(), fr.OtherEx.end(), "na\xEFve"), fr.OtherEx.end());
    EXPECT_NE(std::find(fr.OtherEx.begin(), fr.OtherEx.end(), "\xE9t\xE9"), fr.OtherEx.end());
}

TEST_F(AutocorrectDialogsTest, LanguageFlagsShowTheirCaptionsAsWritten) {
    TLangSpecificFlagsForm form("AutoCorrect - Additional Options", 0, 0);
    // Asserted because the next line reads the first item.
    ASSERT_FALSE(form.Items.empty());
    EXPECT_NE(form.Items[0]->WideText().find(u"\u00E6"), std::u16string::npos) << "\"ae\" becomes the ligature";
}

} // namespace
