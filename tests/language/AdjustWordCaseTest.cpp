/*
 * Checks the question that settles in which capitalisation a word enters the user dictionary. Some
 * tests build the form directly and work its buttons and labels; others go through AdjustWordCase
 * or AddWordToLexicon, where AnswerWordCase supplies the reply and CaseQuestions shows whether the
 * question came up. The reply has to be set before the call that may ask.
 */
#include "SpellFolder.h"

#include "foundation/dialogs/StrEdit.h"
#include "foundation/text/CodePages.h"
#include "foundation/text/TextUtils.h"
#include "language/AdjustWordCase.h"
#include "platform/Controls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr int32_t kEnglishUs = 1033, kFrench = 1036, kGerman = 1031;

class AdjustWordCaseTest : public SpellFolderTest {};

// The forms offered and the button preselected, as the user sees them.
TEST_F(AdjustWordCaseTest, TheQuestionOffersTheWordsPatterns) {
    // The narrow strings are bytes of code page 1252, and Preselected counts the buttons from 1.
    struct Case {
        const char* Word;
        int32_t Language;
        const char* Lower;
        const char* Title;
        const char* Upper;
        int Preselected;
        const char* Why;
    };
    for (const Case& c : std::vector<Case>{
             {"Zorbly", kEnglishUs, "zorbly", "Zorbly", "ZORBLY", 2, "a capitalised word"},
             {"NASA", kEnglishUs, "nasa", "Nasa", "NASA", 3, "all capitals"},
             {"Jean-pierre", kFrench, "jean-pierre", "Jean-Pierre", "JEAN-PIERRE", 2, "a capital after a hyphen"},
             {"O'neil", kEnglishUs, "o'neil", "O'Neil", "O'NEIL", 2, "English: a capital after an apostrophe"},
             {"O'neil", kGerman, "o'neil", "O'neil", "O'NEIL", 2, "German: none after an apostrophe"},
             {"\xC9T\xC9", kFrench, "\xE9t\xE9", "\xC9t\xE9", "\xC9T\xC9", 3, "letters of the code page"},
         }) {
        SCOPED_TRACE(c.Why);
        TAdjustWordCaseFrm form(c.Word, c.Language);
        EXPECT_EQ(form.LowerForm, c.Lower);
        EXPECT_EQ(form.TitleForm, c.Title);
        EXPECT_EQ(form.UpperForm, c.Upper);
        const platform::TRadioButton* buttons[] = {form.RadBtn1, form.RadBtn2, form.RadBtn3};
        // Comparing each button with the expected number also proves that the other two are off.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(buttons[i]->Checked(), i + 1 == c.Preselected) << "button " << i + 1;
        const std::u16string lower = AnsiToWide(c.Lower, 1252), title = AnsiToWide(c.Title, 1252),
                             upper = AnsiToWide(c.Upper, 1252);
        // Each label lists the forms its choice will accept. For NASA the first shows nasa, Nasa
        // and NASA, the second Nasa and NASA, the third NASA alone.
        EXPECT_EQ(form.L1->WideText(), lower + u"\n" + title + u"\n" + upper);
        EXPECT_EQ(form.L2->WideText(), title + u"\n" + upper);
        EXPECT_EQ(form.L3->WideText(), upper);
        EXPECT_EQ(form.Caption(), "Add Word To Dictionary");
    }
}

// A label stands for its button: a click checks it, a double click also
// answers OK, as a double click on the first button does.
TEST_F(AdjustWordCaseTest, LabelsStandForTheirButtons) {
    TAdjustWordCaseFrm form("Zorbly", kEnglishUs);
    form.L3->OnClick(form.L3);
    EXPECT_TRUE(form.RadBtn3->Checked());
    // A single click must leave the result at 0, so the form stays open for another choice.
    EXPECT_EQ(form.ModalResult(), 0);
    form.L1->OnDblClick(form.L1);
    EXPECT_TRUE(form.RadBtn1->Checked());
    EXPECT_EQ(form.ModalResult(), kResultOK);
    EXPECT_EQ(form.ChosenForm(), "zorbly");

    // A new form is needed, since the first one already holds the OK result.
    TAdjustWordCaseFrm again("Zorbly", kEnglishUs);
    again.RadBtn1->OnDblClick(again.RadBtn1);
    EXPECT_EQ(again.ModalResult(), kResultOK);
}

TEST_F(AdjustWordCaseTest, NoQuestionForSmallMixedOrSingleCharacterWords) {
    AnswerWordCase(0, kResultCancel);
    for (const char* word : {"zorbly", "X", "McDonald", "iPhone", "eBay"}) {
        // The word goes in as a modifiable string, so the comparison after the call can show that
        // it came back unchanged.
        std::string w = word;
        EXPECT_TRUE(AdjustWordCase(w, kEnglishUs)) << word;
        EXPECT_EQ(w, word);
    }
    EXPECT_TRUE(CaseQuestions.empty());
}

// The answer decides which forms the checker accepts afterwards.
TEST_F(AdjustWordCaseTest, TheChosenPatternIsWhatTheDictionaryAccepts) {
    // Button 0 keeps the preselected button, while 1 to 3 pick one. Checks pairs a spelling with
    // the result CheckWord must give once the question is answered.
    struct Case {
        const char* Word;
        int Button;
        uint16_t Result;
        bool Added;
        std::vector<std::pair<const char*, int32_t>> Checks;
        const char* Why;
    };
    for (const Case& c : std::vector<Case>{
             {"Zorbly", 1, kResultOK, true,
              {{"zorbly", kWordCorrect}, {"Zorbly", kWordCorrect}, {"ZORBLY", kWordCorrect}}, "written in lower case"},
             {"Zorbly", 0, kResultOK, true,
              {{"zorbly", kWordMisspelt}, {"Zorbly", kWordCorrect}, {"ZORBLY", kWordCorrect}}, "a name as preselected"},
             {"QUUXIFY", 0, kResultOK, true,
              {{"Quuxify", kWordMisspelt}, {"quuxify", kWordMisspelt}, {"QUUXIFY", kWordCorrect}},
              "all capitals as preselected"},
             {"QUUXIFY", 2, kResultOK, true,
              {{"Quuxify", kWordCorrect}, {"quuxify", kWordMisspelt}, {"QUUXIFY", kWordCorrect}}, "a name"},
             {"Zorbly", 1, kResultCancel, false, {{"Zorbly", kWordMisspelt}}, "cancelled"},
         }) {
        SCOPED_TRACE(c.Why);
        // The user lexicon is emptied for each case. Otherwise the zorbly stored by the first case
        // would still be accepted in the second, which expects it to be misspelt.
        WriteTextFile(Folder + "mine.tlx", "");
        TSpellchecker& checker = English({"the", "cat"}, {"mine.tlx"});
        // Cleared so that the count of 1 below belongs to this case alone.
        CaseQuestions.clear();
        AnswerWordCase(c.Button, c.Result);
        EXPECT_EQ(checker.AddWordToLexicon(c.Word, 0), c.Added);
        EXPECT_EQ(CaseQuestions.size(), 1u);
        for (const auto& [word, result] : c.Checks)
            EXPECT_EQ(checker.CheckWord(word, nullptr, false, nullptr, kEnglishUs), result) << word;
        // Freed only after the last use of checker, so that the next case starts from a newly
        // loaded module.
        FreeSpellcheckModule();
    }
}

} // namespace
