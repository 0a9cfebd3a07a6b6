#pragma once

#include "foundation/dialogs/StrEdit.h"
#include "foundation/system/Files.h"
#include "foundation/ui/MessageBoxes.h"
#include "language/AdjustWordCase.h"
#include "language/LexiconBuilder.h"
#include "language/SpellcheckManager.h"
#include "language/Spellchecker.h"
#include "support/SharedServicesFixture.h"
#include "support/TestFiles.h"
#include "platform/Controls.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// A private spell-checker folder for each test: the documents folder points
// into a new temporary folder, and the manager is made anew from it. The
// built English packages are kept out by their disabled names unless a test
// writes its own.
class SpellFolderTest : public SharedServicesTest {
protected:
    void SetUp() override {
        SharedServicesTest::SetUp();
        char pattern[] = "/tmp/qul-spell-XXXXXX";
        m_root = mkdtemp(pattern);
        m_env = std::make_unique<TScopedEnv>("XDG_DOCUMENTS_DIR", m_root);
        ResetFolderCaches();
        FreeSpellcheckModule();
        Folder = GetDataFolder(5);
        m_savedOptions = SpellOptions();
        SpellOptions() = 0x01F0;
        ClearShownMessages();
        SetMessageDialog([this](const TShownMessage&) { return TMessageAnswer(Answer); });
    }
    void TearDown() override {
        SetDialogFormScript(nullptr);
        FreeSpellcheckModule();
        SetMessageDialog({});
        SpellOptions() = m_savedOptions;
        m_env.reset();
        ResetFolderCaches();
        std::filesystem::remove_all(m_root);
        SharedServicesTest::TearDown();
    }

    void Lexicon(const std::string& name, const std::vector<std::string>& words, int32_t lcid = 1033,
                 bool corrections = false) {
        WriteTextFile(Folder + name, BuildLexicon(words, lcid, corrections));
    }
    void Package(const std::string& name, int32_t language, const std::vector<std::string>& fixed = {},
                 const std::vector<std::string>& editable = {}, const char* engine = nullptr) {
        std::string text = "[General]\r\nLanguage=" + std::to_string(language) + "\r\n";
        if (engine)
            text += std::string("Engine=") + engine + "\r\n";
        text += "[Fixed Lexicons]\r\nCount=" + std::to_string(fixed.size()) + "\r\n";
        for (size_t i = 0; i < fixed.size(); ++i)
            text += "Lexicon" + std::to_string(i + 1) + "=" + fixed[i] + "\r\n";
        text += "[Editable Lexicons]\r\nCount=" + std::to_string(editable.size()) + "\r\n";
        for (size_t i = 0; i < editable.size(); ++i)
            text += "Lexicon" + std::to_string(i + 1) + "=" + editable[i] + "\r\n";
        WriteTextFile(Folder + name, text);
    }
    // Keeps the packages the manager would write for English out.
    void NoBuiltEnglish() {
        WriteTextFile(Folder + "en-US._sc", "");
        WriteTextFile(Folder + "en-GB._sc", "");
    }
    // A small English checker: the default lexicon names, made here.
    TSpellchecker& English(const std::vector<std::string>& words, const std::vector<std::string>& editable = {}) {
        NoBuiltEnglish();
        Lexicon("english.zlx", words);
        Lexicon("us.zlx", {"color"});
        Package("test-en.qsc", 1033, {}, editable);
        TSpellchecker* checker = GetSpellcheckManager().FindSpellchecker(1033, true);
        EXPECT_NE(checker, nullptr);
        return *checker;
    }

    // Answers the question of how a word with capitals is written, asked
    // when it joins a user dictionary: the button the dialog preselects
    // (0) or button 1 to 3, then OK or Cancel. The words asked about are
    // kept in CaseQuestions.
    void AnswerWordCase(int button = 0, uint16_t result = kResultOK) {
        SetDialogFormScript([this, button, result](platform::TForm& form) -> uint16_t {
            auto* question = dynamic_cast<TAdjustWordCaseFrm*>(&form);
            if (!question)
                return kResultCancel;
            CaseQuestions.push_back(question->UpperForm);
            platform::TRadioButton* buttons[] = {question->RadBtn1, question->RadBtn2, question->RadBtn3};
            if (button > 0)
                buttons[button - 1]->SetChecked(true);
            return result;
        });
    }

    std::string Folder;
    uint16_t Answer = kResultYes;
    std::vector<std::string> CaseQuestions;

private:
    std::string m_root;
    std::unique_ptr<TScopedEnv> m_env;
    uint16_t m_savedOptions = 0;
};
