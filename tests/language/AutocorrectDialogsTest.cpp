#include "foundation/dialogs/StrEdit.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/text/TextUtils.h"
#include "foundation/ui/MessageBoxes.h"
#include "language/AutocorrectData.h"
#include "language/AutocorrectDialogs.h"
#include "language/AutocorrectManager.h"
#include "platform/Controls.h"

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
    void SetUp() override {
        SharedServicesTest::SetUp();
        m_options = Options();
        ResetAutocorrectManager();
        AutocorrectManager().SetStore(&m_store);
        SetMessageDialog([](const TShownMessage&) { return TMessageAnswer(kResultYes); });
    }
    void TearDown() override {
        SetDialogFormScript(nullptr);
        SetMessageDialog(nullptr);
        ResetAutocorrectManager();
        Options() = m_options;
        SharedServicesTest::TearDown();
    }
    // Works the options dialog with the steps, then presses OK or Cancel.
    void RunOptions(int32_t language, std::function<void(TAutocorrectOptionsForm&)> steps, uint16_t end) {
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
};

TEST_F(AutocorrectDialogsTest, CancelPutsEverythingBack) {
    TAutocorrectLangOptions& en = AutocorrectManager().LangOptions(kEnglishUs);
    const std::vector<std::string> pairs = en.RplcTxt;
    const std::vector<std::string> exts = Options().FileExts;
    RunOptions(kEnglishUs, [](TAutocorrectOptionsForm& f) {
        f.RplcEdt->SetText("qv");
        f.WithEdt->SetText("quod vide");
        f.AddBtn->Click();
        f.RplcLstBx->SetItemIndex(0);
        f.RplcLstBxClick();
        f.DelBtn->Click();
        f.CapSentChkBx->SetChecked(false);
        f.FrQuotesRadBtn->SetChecked(true);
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
        TAutocorrectOptionsForm form(c.Language);
        EXPECT_EQ(form.OrdinalBtn->Visible(), c.Ordinals) << c.Language;
        EXPECT_EQ(form.MoreOptBtn->Visible(), c.MoreOptions) << c.Language;
    }
}

TEST_F(AutocorrectDialogsTest, SpacingRulesStoreWhatWasTakenOut) {
    TAutocorrectLangOptions& fr = AutocorrectManager().LangOptions(kFrench);
    ASSERT_EQ(fr.SepR['?'], 0);
    SetDialogFormScript([](platform::TForm& form) -> uint16_t {
        auto& rules = dynamic_cast<TAutocorrectRulesForm&>(form);
        std::string text = rules.RightAdjEdt->Text();
        EXPECT_NE(text.find('?'), std::string::npos);
        text = ReplaceAll(text, "?", "");
        rules.RightAdjEdt->SetText(text);
        rules.TwoSpacesChkBx->SetChecked(false);
        return kResultOK;
    });
    EXPECT_TRUE(EditSpacingRules(fr));
    EXPECT_EQ(fr.SepR['?'], 1);
    EXPECT_FALSE(fr.TwoSentSpcs);
    SaveAutocorrectLangOptions(fr, m_store);
    m_store.RootPath = kSettingsRootPath;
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
    uint32_t value = 0x7FFFFFFD;
    EXPECT_TRUE(EditLangSpecificFlags("AutoCorrect - Additional Options", 0, value));
    EXPECT_EQ(value, 0x7FFFFFFEu);
}

} // namespace
