// The word-completion popup while typing in a document window, offscreen,
// with the English spell checker the build makes.
#include "DocWindowTestSupport.h"

#include "editing/Operations.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/system/Files.h"
#include "language/SpellcheckManager.h"
#include "language/Spellchecker.h"
#include "language/ZovorOder.h"
#include "language/ZovorOderForm.h"
#include "shell/ZovorOderPopup.h"

#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace {

// The spell checkers live in a private folder, so that what the checker
// learns here is written there.
class ZovorOderPopupTest : public DocWindowTest {
protected:
    // The variable has to point at the new folder before the caches are reset and the spell-check
    // module is freed. In the other order, a checker loaded earlier or a remembered path could
    // still lead to the old folder.
    void SetUp() override {
        DocWindowTest::SetUp();
        char pattern[] = "/tmp/qul-zovor-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_root = pattern;
        m_env = std::make_unique<TScopedEnv>("XDG_DOCUMENTS_DIR", m_root);
        ResetFolderCaches();
        FreeSpellcheckModule();
    }
    // Undoes the set-up in an order that matters: the window goes first, then the checkers while
    // their folder still exists, then the variable before the caches are reset. The folder is
    // deleted last.
    void TearDown() override {
        DocWindowTest::TearDown();
        FreeSpellcheckModule();
        m_env.reset();
        ResetFolderCaches();
        std::filesystem::remove_all(m_root);
    }
    // Picks the checker by the language at the very start of the text, which is why both tests
    // open their document with \lang1033.
    TSpellchecker& Checker(TDoc& doc) {
        TSpellchecker* checker = GetSpellcheckManager().FindSpellchecker(doc.LanguageAt(0, 0), true);
        EXPECT_NE(checker, nullptr);
        return *checker;
    }

private:
    std::string m_root;
    // Held by pointer so that TearDown can end the override before it resets the caches.
    std::unique_ptr<TScopedEnv> m_env;
};

TEST_F(ZovorOderPopupTest, TypingShowsTheCandidatesAndTheListKeysChooseOne) {
    Options().ZovorOder = true;
    Options().ZovorOder_SuggAddedLength = 2;
    TDoc& doc = Open("\\lang1033 The");
    TSpellchecker& checker = Checker(doc);
    // Three uses against two leave no tie, so houseboat must come first.
    for (const char* word : {"household", "household", "houseboat", "houseboat", "houseboat"})
        checker.CountUsedWord(word);
    CaretAt(doc, 0, 3);
    Type(doc, " hou");
    ASSERT_TRUE(IsZovorOderPopupShown());
    TZovorOderForm* form = ZovorOderForm();
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(form->Items.size(), 2u);
    EXPECT_EQ(form->Items[size_t(form->ItemIndex)], u"houseboat") << "the more used first";
    Press(doc, platform::kVkDown);
    EXPECT_EQ(form->SelectedText(), u"household");
    Press(doc, platform::kVkDown);
    EXPECT_EQ(form->SelectedText(), u"houseboat") << "Down wraps around";
    // Up goes from houseboat back to household, the less used word. If typing reset the choice to
    // the top of the list, the check after the next letter would notice.
    Press(doc, platform::kVkUp);
    Type(doc, "s");
    ASSERT_TRUE(IsZovorOderPopupShown());
    EXPECT_EQ(form->SelectedText(), u"household") << "the chosen candidate stays chosen while typing";
    Press(doc, platform::kVkReturn);
    EXPECT_FALSE(IsZovorOderPopupShown());
    EXPECT_EQ(Text(doc, 0), "The household");
    Undo(doc);
    EXPECT_EQ(Text(doc, 0), "The hous") << "the completion is one undo step";

    Type(doc, "e");
    ASSERT_TRUE(IsZovorOderPopupShown());
    Press(doc, platform::kVkEscape);
    EXPECT_FALSE(IsZovorOderPopupShown());
    EXPECT_EQ(Text(doc, 0), "The house") << "Esc only hides the list";
    // The text is now "househ", which only household continues. The list hidden by Esc comes back
    // with the next letter.
    Type(doc, "h");
    ASSERT_TRUE(IsZovorOderPopupShown());
    Press(doc, platform::kVkLeft);
    EXPECT_FALSE(IsZovorOderPopupShown()) << "moving the caret hides it";
}

TEST_F(ZovorOderPopupTest, WordsTypedEarlierAreOffered) {
    Options().ZovorOder = true;
    TDoc& doc = Open("\\lang1033 The");
    // Called only to have the checker found before typing starts; no use is counted by hand here.
    Checker(doc);
    CaretAt(doc, 0, 3);
    Type(doc, " household budget hou");
    ASSERT_TRUE(IsZovorOderPopupShown()) << "the word before the last one typed was checked and learned";
    EXPECT_EQ(ZovorOderForm()->SelectedText(), u"household");
}

} // namespace
