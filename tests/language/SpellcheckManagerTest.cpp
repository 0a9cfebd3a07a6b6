/*
 * Checks which checker serves a language id, what is offered when none is installed, which
 * packages discovery writes and what is reported about the word at the caret. Packages writes one
 * package per id, and Served returns the id of the checker found. Packages are written before the
 * manager is first asked, because it reads the folder when it is made. A lookup can also add an id
 * to LanguagesLacking, so the calls to Served and their order matter to later assertions.
 * CaretCheckTest moves the caret through one fixed line of text and reads the result of each
 * check.
 */
#include "SpellFolder.h"

#include "document/DocScript.h"
#include "document/DocWindowServices.h"
#include "document/Document.h"

#include <gtest/gtest.h>

namespace {

class SpellcheckManagerTest : public SpellFolderTest {
protected:
    void Packages(const std::vector<int32_t>& languages) {
        NoBuiltEnglish();
        for (int32_t language : languages)
            Package("p" + std::to_string(language) + ".qsc", language);
    }
    // Returns 0 when no checker is found, so a table can hold "none" as a plain number. The id is
    // that of the checker, which may differ from the one asked.
    int32_t Served(int32_t language) {
        TSpellchecker* checker = GetSpellcheckManager().FindSpellchecker(language, false);
        return checker ? checker->LanguageId() : 0;
    }
};

TEST_F(SpellcheckManagerTest, LanguagesFallBackToTheirRelatives) {
    Packages({1033, 2057, 1050, 3098, 1044, 6170});
    struct Case {
        int32_t Asked;
        int32_t Found;
        bool Has;
        const char* Why;
    };
    // An id holds the primary language in its low ten bits and the sub-language above them: 4105
    // is 4 * 1024 + 9, and 9 is English. Sharing the primary language is not enough by itself:
    // 1044 and 2068 are both 20, yet neither stands in for the other. Under 26 the choice depends
    // on the sub-language, so 2074 goes to 1050 and 8218 to 3098.
    for (const Case& c : std::vector<Case>{
             {4105, 2057, true, "English (Canada) without its own checker"},
             {13321, 1033, true, "English (Philippines)"},
             {1033, 1033, true, "exact"},
             {2068, 0, false, "Nynorsk is never served by Bokmal"},
             {1044, 1044, true, "Bokmal"},
             {3098, 3098, true, "Serbian (Cyrillic)"},
             {2074, 1050, true, "Serbian (Latin) falls back to 1050"},
             {8218, 3098, true, "Bosnian (Cyrillic) falls back to 3098"},
             {6170, 6170, true, "exact, and 1050 serves sub-language 6"},
             {1045, 0, false, "no Polish"},
         }) {
        SCOPED_TRACE(c.Why);
        EXPECT_EQ(Served(c.Asked), c.Found);
        EXPECT_EQ(GetSpellcheckManager().HasSpellchecker(c.Asked), c.Has);
    }
}

TEST_F(SpellcheckManagerTest, OtherSerbianIdsServeOnlyThemselves) {
    Packages({6170});
    // The two questions differ here: the checker is found by its exact id, yet HasSpellchecker
    // says no. In the table above the same id gets a yes because 1050 is installed too.
    EXPECT_FALSE(GetSpellcheckManager().HasSpellchecker(6170));
    EXPECT_EQ(Served(6170), 6170);
    EXPECT_EQ(Served(2074), 0);
}

TEST_F(SpellcheckManagerTest, AnotherEnglishServesButTheOfferStillComes) {
    Packages({3081});
    // 3081 is 3 * 1024 + 9, English like 4105, and it is taken although neither 4105 nor 2057 has
    // a package.
    EXPECT_EQ(Served(4105), 3081);
    EXPECT_EQ(GetSpellcheckManager().LanguagesLacking(), std::vector<int32_t>{2057})
        << "the last id tried, not the one asked";
}

TEST_F(SpellcheckManagerTest, EachMissingLanguageIsOfferedOnce) {
    Packages({});
    EXPECT_EQ(Served(4105), 0);
    EXPECT_EQ(Served(4105), 0);
    EXPECT_EQ(Served(1045), 0); // Polish
    EXPECT_EQ(Served(1051), 0); // Slovak
    // Ids stand in the order they were first missed, and the repeated 4105 adds nothing. The
    // messages below follow this order, so Polish is at index 1 and Slovak at 2.
    EXPECT_EQ(GetSpellcheckManager().LanguagesLacking(), (std::vector<int32_t>{2057, 1045, 1051}));
    ClearShownMessages();
    EXPECT_FALSE(OfferSpellcheckerDownload()) << "nothing is downloaded, so the program never closes";
    ASSERT_EQ(ShownMessages().size(), 3u);
    EXPECT_EQ(ShownMessages()[1].Text, "No spellchecker is installed for language Polish (Poland).\r\r"
                                       "Install the Debian package \"hunspell-pl\" to add one.");
    EXPECT_EQ(ShownMessages()[1].OptionalId, 49);
    EXPECT_NE(ShownMessages()[2].Text.find("\"hunspell-sk\""), std::string::npos);
    OfferSpellcheckerDownload();
    EXPECT_EQ(ShownMessages().size(), 3u) << "each language once per run";
}

TEST_F(SpellcheckManagerTest, DownloadTableMatchesByPrimaryLanguage) {
    struct Case {
        int32_t Language;
        int32_t Index;
    };
    // 1044 and 2068 share primary language 20 but have entries 14 and 15, and the bare 20 has
    // none. The result is -1 when no entry fits, as for 1041.
    for (const Case& c : std::vector<Case>{{1026, 0}, {3081, 4}, {1044, 14}, {2068, 15}, {20, -1}, {1034, 22}, {1041, -1}}) {
        SCOPED_TRACE(c.Language);
        EXPECT_EQ(LanguageDownloadIndex(c.Language), c.Index);
    }
}

TEST_F(SpellcheckManagerTest, DiscoveryProvidesEnglishAndTheSystemDictionaries) {
    // Making the manager is enough to start the discovery that writes the packages.
    GetSpellcheckManager();
    EXPECT_TRUE(std::filesystem::exists(Folder + "en-US.qsc"));
    EXPECT_TRUE(std::filesystem::exists(Folder + "en-GB.qsc"));
    if (std::filesystem::exists("/usr/share/hunspell/de_DE.dic")) {
        const std::string package = ReadTextFile(Folder + "de-DE.qsc");
        EXPECT_NE(package.find("Engine=hunspell"), std::string::npos);
        EXPECT_NE(package.find("Lexicon1=de_DE.dic"), std::string::npos);
    }
    EXPECT_FALSE(std::filesystem::exists(Folder + "en-AU.qsc")) << "English never comes from hunspell";
    // The rename has to fall between two discoveries, so the manager is freed first and made again
    // afterwards.
    FreeSpellcheckModule();
    std::filesystem::rename(Folder + "en-US.qsc", Folder + "en-US._sc");
    GetSpellcheckManager();
    EXPECT_FALSE(std::filesystem::exists(Folder + "en-US.qsc")) << "a disabled package stays disabled";
}

TEST_F(SpellcheckManagerTest, GermanThroughHunspell) {
    if (!std::filesystem::exists("/usr/share/hunspell/de_DE.dic"))
        GTEST_SKIP() << "hunspell-de-de is not installed";
    TSpellchecker* checker = GetSpellcheckManager().FindSpellchecker(1031, true);
    ASSERT_NE(checker, nullptr);
    EXPECT_TRUE(checker->UsesExternalEngine());
    std::vector<std::string> list;
    EXPECT_EQ(checker->CheckWord("Haus", nullptr, false, &list, 1031), kWordCorrect);
    // The literal is split because a hex escape takes every hex digit that follows, and the "e"
    // would become part of it; the "d" of "dchen" below needs the same.
    EXPECT_EQ(checker->CheckWord("Stra\xDF" "e", nullptr, false, &list, 1031), kWordCorrect);
    EXPECT_EQ(checker->CheckWord("M\xE4" "dchen", nullptr, false, &list, 1031), kWordCorrect);
    EXPECT_EQ(checker->CheckWord("Hauss", nullptr, false, &list, 1031), kWordMisspelt);
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list[0], "Haus");
    EXPECT_EQ(checker->CheckWord("Maedchen", nullptr, false, &list, 1031), kWordMisspelt);
    ASSERT_FALSE(list.empty());
    // The same list held "Haus" first after the question before, so a call replaces the old
    // suggestions and does not add to them.
    EXPECT_EQ(list[0], "M\xE4" "dchen") << "umlauts come back in the code page";
    // A user dictionary works beside the engine.
    AnswerWordCase();
    EXPECT_TRUE(checker->AddWordToLexicon("Quillanewort", -1));
    EXPECT_EQ(checker->CheckWord("Quillanewort", nullptr, false, nullptr, 1031), kWordCorrect);
}

class CaretCheckTest : public SpellcheckManagerTest {
protected:
    void SetUp() override {
        SpellcheckManagerTest::SetUp();
        // The second "the" starts at offset 4, the second 42 at 11, "housse" at 14 and "house" at
        // 21; the trailing space is at 26, so 27 is the end of the text.
        BuildDocumentFromScript("par\ntext \"the the 42 42 housse house \"\n", m_doc);
        m_language = m_doc.LanguageAt(0, 1);
        NoBuiltEnglish();
        Lexicon("english.zlx", {"the", "house"}, m_language);
        Lexicon("us.zlx", {"color"}, m_language);
        Package("en.qsc", m_language);
        // The check takes its document from this service. TearDown replaces the function, because
        // it captures the fixture and must not be called once that is gone.
        DocShellServices().ActiveDocument = [this] { return &m_doc; };
    }
    void TearDown() override {
        DocShellServices().ActiveDocument = [] { return nullptr; };
        SpellcheckManagerTest::TearDown();
    }
    // Returns a reference to the manager's own result, so one result should be read before the
    // next call moves the caret.
    const TCaretCheck& At(int32_t offset) {
        MakeTextPos(0, offset, m_doc.Caret);
        GetSpellcheckManager().CheckWordAtCaret();
        return GetSpellcheckManager().CaretCheck();
    }
    TDoc m_doc{THeadless::Yes};
    int32_t m_language = 0;
};

TEST_F(CaretCheckTest, WordsAndDoubledWordsAtTheCaret) {
    if (m_language != 1033 && m_language != 2057)
        GTEST_SKIP() << "the script's text is not in English";
    // Bit 6 is 0x40, so the value becomes 0x01B0 and only the report of doubled words is switched
    // off.
    SpellOptions() = 0x01F0 & ~kSpellReportDoubled;
    EXPECT_FALSE(At(6).Doubled) << "doubled words only with option bit 6";
    SpellOptions() = 0x01F0;
    const TCaretCheck& second = At(6);
    EXPECT_TRUE(second.Doubled);
    // A doubled word is marked as misspelt even though "the" itself is in the lexicon.
    EXPECT_TRUE(second.Misspelt);
    EXPECT_EQ(second.DoubledPhrase, "the the");
    const TCaretCheck& afterSpace = At(27);
    EXPECT_EQ(afterSpace.Text, "house") << "the caret after a word and a space checks that word";
    EXPECT_FALSE(afterSpace.Misspelt);
    EXPECT_FALSE(At(12).Doubled) << "a repeated number never is";
    const TCaretCheck& wrong = At(17);
    EXPECT_TRUE(wrong.Misspelt);
    ASSERT_FALSE(wrong.Suggestions.empty());
    EXPECT_EQ(wrong.Suggestions[0], "house");
}

TEST_F(CaretCheckTest, LexiconsChangedStartsANewGeneration) {
    const int32_t before = GetSpellcheckManager().Generation();
    GetSpellcheckManager().LexiconsChanged();
    EXPECT_EQ(GetSpellcheckManager().Generation(), before + 1);
    // The service for paragraphs must give the new number too, since their marks are compared with
    // it.
    EXPECT_EQ(ParServices().ActiveSpellChecker(), before + 1) << "paragraph marks of the old generation are stale";
}

} // namespace
