/*
 * Runs the spell checker on lexicons written for each test and pins which words it accepts, what
 * it suggests and in which order, and what it keeps on disk. A checker comes from English, or from
 * FindSpellchecker once the lexicons and the package are written. Queries give a verdict, and
 * suggestions too when a list is passed. The manager and the option word are shared by all
 * checkers, so tests set options before each query. Tests that read back a user dictionary or the
 * completion cache call FreeSpellcheckModule first.
 */
#include "SpellFolder.h"

#include "document/DocScript.h"
#include "document/Document.h"
#include "files/FormatCodes.h"
#include "foundation/dialogs/StrListEdit.h"
#include "language/SpellcheckManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {

// Several entries serve one rule. John and McDonald are listed with their capitals only, and York
// and masse occur only inside phrases. The word "and" is not listed, which the phrase test relies
// on for its misspelt case.
const std::vector<std::string> kWords = {
    "apple", "house", "John", "McDonald", "basically", "basic", "impossible", "possible", "county", "counties",
    "receive", "the", "word", "world", "city", "New York", "state", "states", "words", "of", "art", "comma", "after", "en masse", "made", "inflation"};

// Judges a bare word: the null range means there is no place in a document to look at. Without a
// list only the verdict is wanted. The language is fixed to 1033, US English, so tests in other
// languages call CheckWord themselves.
int32_t Check(TSpellchecker& checker, const std::string& word, std::vector<std::string>* list = nullptr) {
    return checker.CheckWord(word, nullptr, false, list, 1033);
}

bool Has(const std::vector<std::string>& list, const std::string& s) {
    return std::find(list.begin(), list.end(), s) != list.end();
}

class SpellcheckerTest : public SpellFolderTest {};

TEST_F(SpellcheckerTest, WordsAreCheckedWithTheirCaseApostrophesAndNumbers) {
    TSpellchecker& checker = English(kWords);
    struct Case {
        const char* Word;
        uint16_t Options;
        int32_t Result;
        const char* Why;
    };
    // Rows change this base by one bit at most, so two rows with the same word, such as "john" or
    // "abc1", show the effect of that bit alone.
    const uint16_t normal = 0x01F0;
    // The neighbouring rows mark out limits. MMD is 1000 + 1000 + 500 = 2500 and passes, while
    // MMDI, one more, does not. McDONALD passes because its small c keeps the Mc prefix
    // recognisable, which MCDONALD has lost. In "house\x92s" the byte 0x92 is the Windows-1252
    // right single quotation mark.
    for (const Case& c : std::vector<Case>{
             {"house", normal, kWordCorrect, "listed"},
             {"House", normal, kWordCorrect, "capitalised typing of a small word"},
             {"HOUSE", normal, kWordCorrect, "all capitals"},
             {"hOUSE", normal, kWordMisspelt, "mixed case is never compatible"},
             {"john", normal, kWordMisspelt, "a name in small letters"},
             {"JOHN", normal, kWordCorrect, "a name in capitals"},
             {"john", normal & ~kSpellCheckCase, kWordCorrect, "without the capitalisation check"},
             {"JOHN'S", normal, kWordCorrect, "all-capitals possessive of a name"},
             {"John's", normal, kWordCorrect, "possessive"},
             {"house\x92s", normal, kWordCorrect, "right single quotation mark as apostrophe"},
             {"McDONALD", normal, kWordCorrect, "Mc followed by capitals"},
             {"MCDONALD", normal, kWordMisspelt, "two capitals M and C are not rescued"},
             {"MacDONALD", normal, kWordMisspelt, "Mac with a name that is listed as Mc"},
             {"XIV", normal, kWordCorrect, "Roman numeral"},
             {"MMD", normal, kWordCorrect, "2500"},
             {"MMDI", normal, kWordMisspelt, "2501"},
             {"&", normal, kWordCorrect, "the ampersand"},
             {"12.5-3", normal, kWordCorrect, "digits, full stops and hyphens"},
             {"abc1", normal, kWordMisspelt, "a digit without option bit 2"},
             {"abc1", normal | kSpellIgnoreWithNumbers, kWordCorrect, "a digit with option bit 2"},
             {"Zyx", normal | kSpellIgnoreCapitalized, kWordCorrect, "option bit 0"},
             {"ZYX", normal | kSpellIgnoreAllCaps, kWordCorrect, "option bit 1"},
             {"zYx", normal | kSpellIgnoreMixedCase, kWordCorrect, "option bit 3"},
             {"colour", normal, kWordMisspelt, "British spelling in the US checker"},
             {"color", normal, kWordCorrect, "us.zlx"},
             {"o'", normal, kWordMisspelt, "a lone O with an apostrophe is not cut"},
         }) {
        SCOPED_TRACE(c.Why);
        SpellOptions() = c.Options;
        EXPECT_EQ(Check(checker, c.Word), c.Result) << c.Word;
    }
}

TEST_F(SpellcheckerTest, PossessiveInCapitalsSuggestsTheSmallEnding) {
    TSpellchecker& checker = English(kWords);
    std::vector<std::string> list;
    // JOHN'S passes in the table above because the whole word is in capitals. Here the S alone is
    // out of step with "John", so the word is refused and the form with the small s must lead the
    // list.
    EXPECT_EQ(Check(checker, "John'S", &list), kWordMisspelt);
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list[0], "John's");
    EXPECT_EQ(Check(checker, "John\x92S", &list), kWordMisspelt);
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list[0], "John\x92s") << "the typed apostrophe comes back";
    // The stem "hoose" is corrected to "house" and the typed ending is put back, with byte 0x92
    // and not a plain apostrophe. A suggestion built from the stem alone would lose the
    // possessive.
    EXPECT_EQ(Check(checker, "hoose\x92s", &list), kWordMisspelt);
    EXPECT_TRUE(Has(list, "house\x92s")) << "suggestions keep the word's ending and apostrophe";
}

TEST_F(SpellcheckerTest, SuggestionsFollowTheSteps) {
    TSpellchecker& checker = English(kWords);
    struct Case {
        const char* Word;
        const char* Expected; // must be among the suggestions; null: Absent must not be
        const char* Absent;
        const char* Why;
    };
    // Each row leads to its word by one step. "basicly" has CLY turned into CALLY, "countys" YS
    // into IES, and "inpossible" the prefix in- into im-. "houuse" loses a u, "hose" gains one
    // between o and s, and "hbuse" has its b replaced by o. For "antiinflation" the hyphen falls
    // between two i, while in "antimade" it would stand between i and m and is not offered.
    for (const Case& c : std::vector<Case>{
             {"basicly", "basically", nullptr, "CLY ending"},
             {"countys", "counties", nullptr, "YS ending"},
             {"inpossible", "impossible", nullptr, "negative prefixes"},
             {"citys", nullptr, "cities", "five letters get no ending step"},
             {"wrod", "word", nullptr, "transposition"},
             {"houuse", "house", nullptr, "deletion"},
             {"hose", "house", nullptr, "wildcard insertion"},
             {"hbuse", "house", nullptr, "wildcard replacement"},
             {"xouse", "house", nullptr, "wildcard at the first character"},
             {"rceeive", "receive", nullptr, "gap transposition"},
             {"applehouse", "apple house", nullptr, "split"},
             {"apple,house", "apple, house", nullptr, "missing space after a comma"},
             {"apple.house", "apple. House", nullptr, "missing space after a full stop"},
             {"apple(house", "apple (house", nullptr, "space before an opening bracket"},
             {",apple", nullptr, ", apple", "punctuation at the start"},
             {"xiv", "XIV", nullptr, "Roman numeral in small letters"},
             {"selfmade", "self-made", nullptr, "a compound prefix that always takes the hyphen"},
             {"selfmade", "self made", nullptr, "and the space"},
             {"antiinflation", "anti-inflation", nullptr, "the same vowel on both sides of the hyphen"},
             {"antimade", nullptr, "anti-made", "a prefix whose hyphen the rules refuse"},
             {"Hoose", "House", nullptr, "the typed capital is kept"},
             {"HOOSE", "HOUSE", nullptr, "capitals stay capitals"},
         }) {
        SCOPED_TRACE(c.Why);
        std::vector<std::string> list;
        EXPECT_EQ(Check(checker, c.Word, &list), kWordMisspelt) << c.Word;
        // A row fills either Expected or Absent and leaves the other null, so both need a guard
        // before they reach Has.
        if (c.Expected) {
            EXPECT_TRUE(Has(list, c.Expected)) << c.Word << " -> " << ::testing::PrintToString(list);
        }
        if (c.Absent) {
            EXPECT_FALSE(Has(list, c.Absent)) << c.Word;
        }
        EXPECT_LE(list.size(), 6u);
        // The pairs are compared by bytes, so entries that differ only in case may stand side by
        // side.
        for (size_t i = 0; i < list.size(); ++i)
            for (size_t k = i + 1; k < list.size(); ++k)
                EXPECT_NE(list[i], list[k]) << "byte-equal entries are removed";
    }
}

TEST_F(SpellcheckerTest, LongWordsAndTheScratchList) {
    // "ax" is one replaced letter away from seven entries, "ab" to "ah", one deletion from "a" and
    // one capital from "Ax". That is more than the six suggestions an ordinary list may hold, so
    // the cut becomes visible.
    TSpellchecker& checker = English({"a", "b", "c", "d", "e", "f", "g", "h", "ab", "ac", "ad", "ae", "af", "ag", "ah", "Ax"});
    std::vector<std::string> list;
    const std::string longWord(70, 'q');
    EXPECT_EQ(Check(checker, longWord, &list), kWordMisspelt) << "handled as its first 63 characters";
    std::vector<std::string>& scratch = GetSpellcheckManager().ScratchList();
    // This call differs from the later one for "ax" only in the list passed. The manager's own
    // scratch list gets the uncut result, so code that needs all candidates must pass that very
    // list and not one of its own.
    EXPECT_EQ(checker.CheckWord("ax", nullptr, false, &scratch, 1033), kWordMisspelt);
    EXPECT_GT(scratch.size(), 6u) << "the scratch list is not cut to six";
    EXPECT_EQ(scratch[0], "Ax") << "dictionary forms keep the lexicon's case";
    EXPECT_EQ(Check(checker, "ax", &list), kWordMisspelt);
    EXPECT_EQ(list.size(), 6u);
}

TEST_F(SpellcheckerTest, CorrectionListsMarkKnownMisspellings) {
    NoBuiltEnglish();
    Lexicon("english.zlx", {"receive", "the"});
    // In these entries a tab parts the misspelling from its correction. "recieve" therefore stands
    // in a loaded lexicon and must still be judged misspelt, with "receive" as the first
    // suggestion.
    Lexicon("us.zlx", {"recieve\treceive", "teh\tthe"}, 1033, true);
    Package("en.qsc", 1033);
    TSpellchecker* checker = GetSpellcheckManager().FindSpellchecker(1033, true);
    ASSERT_NE(checker, nullptr);
    std::vector<std::string> list;
    EXPECT_EQ(Check(*checker, "recieve", &list), kWordMisspelt);
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list[0], "receive");
}

TEST_F(SpellcheckerTest, UserDictionariesExcludeAddAndRewrite) {
    // The three kinds of line in a user dictionary: a comment, an entry with "-" that forbids a
    // word, and a plain word. "house" is also in kWords, so its verdict shows which of the two
    // sources wins.
    WriteTextFile(Folder + "mine.tlx", "# my words\r\n-house\r\nQuillane\r\n");
    TSpellchecker& checker = English(kWords, {"mine.tlx"});
    std::vector<std::string> list;
    EXPECT_EQ(Check(checker, "house", &list), kWordMisspelt) << "a \"-\" entry overrides the fixed lexicon";
    EXPECT_FALSE(Has(list, "house"));
    EXPECT_EQ(Check(checker, "Quillane"), kWordCorrect);
    EXPECT_EQ(Check(checker, "Zorbly"), kWordMisspelt);
    AnswerWordCase();
    // Index 0 is mine.tlx, the one user dictionary given to English, and the new word appears in
    // that file below.
    EXPECT_TRUE(checker.AddWordToLexicon("Zorbly", 0));
    EXPECT_EQ(Check(checker, "Zorbly"), kWordCorrect);
    // The file is read after the module is released. Where other tests go on after this call, they
    // fetch a new checker and do not use the old one again.
    FreeSpellcheckModule();
    EXPECT_EQ(ReadTextFile(Folder + "mine.tlx"), "-house\r\nQuillane\r\nZorbly")
        << "comments go, CR LF between lines, none after the last";
}

// The dictionary editor shows the words as written and keeps typed ones in
// the language's code page.
TEST_F(SpellcheckerTest, EditingADictionaryKeepsCharactersBeyondAscii) {
    WriteTextFile(Folder + "mine.tlx", "caf\xE9\r\n");
    TSpellchecker& checker = English(kWords, {"mine.tlx"});
    std::vector<std::u16string> shown;
    // The script takes the user's place when EditLexicon opens its dialog, so it has to be set
    // before that call. The cast to a reference throws if another form opens, which fails the test
    // at once.
    SetDialogFormScript([&](platform::TForm& f) -> uint16_t {
        auto& editor = dynamic_cast<TStrLstEditForm&>(f);
        for (int i = 0; i < editor.StrLstBx->ItemCount(); ++i)
            shown.push_back(editor.StrLstBx->ItemText(i));
        // The typed text is UTF-16, while the checks below ask for the same word with the single
        // byte 0xEF. They pass only if the editor converts the word to the code page on its way
        // into the dictionary.
        editor.StrEdt->SetWideText(u"na\u00EFve");
        editor.AddClick();
        return kResultOK;
    });
    EXPECT_TRUE(checker.EditLexicon(0));
    EXPECT_EQ(shown, std::vector<std::u16string>{u"caf\u00E9"});
    EXPECT_EQ(Check(checker, "na\xEFve"), kWordCorrect);
    EXPECT_EQ(Check(checker, "caf\xE9"), kWordCorrect);
}

TEST_F(SpellcheckerTest, NewUserDictionaryGetsTheFirstFreeNumber) {
    TSpellchecker& checker = English(kWords);
    // An empty file is enough to occupy number 1, although the checker does not list it. The free
    // number is thus found from the files in the folder.
    WriteTextFile(Folder + "My Dictionary 1.tlx", "");
    AnswerWordCase();
    // With -1 no existing dictionary is named, so one is created, listed as editable and given the
    // word.
    EXPECT_TRUE(checker.AddWordToLexicon("Frobnic", -1));
    ASSERT_EQ(checker.EditableLexicons().size(), 1u);
    EXPECT_EQ(checker.EditableLexicons()[0].Path, Folder + "My Dictionary 2.tlx");
    EXPECT_EQ(Check(checker, "Frobnic"), kWordCorrect);
}

TEST_F(SpellcheckerTest, IgnoreAllSurvivesReload) {
    TSpellchecker& checker = English(kWords);
    checker.IgnoreAll("Blorf");
    // kWords does not hold "Blorf", so both verdicts rest on IgnoreAll alone.
    EXPECT_EQ(Check(checker, "Blorf"), kWordCorrect);
    checker.Reload();
    EXPECT_EQ(Check(checker, "Blorf"), kWordCorrect);
}

TEST_F(SpellcheckerTest, DefaultLexiconsReplaceThePackagesList) {
    NoBuiltEnglish();
    Lexicon("english.zlx", {"house"});
    Lexicon("us.zlx", {"color"});
    Lexicon("other.zlx", {"zebra"});
    // The package names only other.zlx, yet english.zlx and us.zlx lie in the same folder and take
    // its place. That is why "zebra" is unknown below and "color" is known.
    Package("en.qsc", 1033, {"other.zlx"});
    TSpellchecker* checker = GetSpellcheckManager().FindSpellchecker(1033, true);
    ASSERT_NE(checker, nullptr);
    EXPECT_EQ(Check(*checker, "zebra"), kWordMisspelt);
    EXPECT_EQ(Check(*checker, "color"), kWordCorrect);
    checker->SavePackage();
    const std::string package = ReadTextFile(Folder + "en.qsc");
    // Searching for both entries as one string also checks that they are numbered from 1, in this
    // order, with CR LF between them.
    EXPECT_NE(package.find("Lexicon1=english.zlx\r\nLexicon2=us.zlx"), std::string::npos) << package;
}

TEST_F(SpellcheckerTest, DefaultLexiconsNeedAllTheirFilesAndTheBuiltInEngine) {
    NoBuiltEnglish();
    Lexicon("other.zlx", {"zebra"}, 2057);
    // uk.zlx exists only where the build put it; english.zlx is made here.
    Lexicon("english.zlx", {"house"}, 2057);
    Package("gb.qsc", 2057, {"other.zlx"});
    TSpellchecker* gb = GetSpellcheckManager().FindSpellchecker(2057, false);
    ASSERT_NE(gb, nullptr);
    // The checker was asked for with false, so the test reads the package itself before it looks
    // at the lexicon list.
    gb->ReadPackageInfo();
    // The package lists one lexicon, so a count of 2 can only mean that the default pair replaced
    // it.
    ASSERT_EQ(gb->FixedLexicons().size(), 2u) << "english.zlx here, uk.zlx with the program";

    // The module is released before gb.qsc is replaced, so the next search starts from the new
    // package and not from the checker already held.
    FreeSpellcheckModule();
    std::filesystem::remove(Folder + "gb.qsc");
    Package("gb.qsc", 2057, {"other.dic"}, {}, "hunspell");
    TSpellchecker* external = GetSpellcheckManager().FindSpellchecker(2057, false);
    ASSERT_NE(external, nullptr);
    external->ReadPackageInfo();
    ASSERT_EQ(external->FixedLexicons().size(), 1u) << "a hunspell package keeps its one dictionary";
}

TEST_F(SpellcheckerTest, UnloadableLexiconAsksAndDropsOnNo) {
    NoBuiltEnglish();
    WriteTextFile(Folder + "broken.zlx", std::string("\x02\x4C\xE5\xBF", 4) + std::string(40, '\x01'));
    Package("de.qsc", 1031, {"broken.zlx"});
    // The answer must be set before FindSpellchecker, because the lexicon is loaded, and the
    // question asked, inside that call.
    Answer = kResultNo;
    TSpellchecker* checker = GetSpellcheckManager().FindSpellchecker(1031, true);
    ASSERT_NE(checker, nullptr);
    ASSERT_FALSE(ShownMessages().empty());
    EXPECT_NE(ShownMessages().back().Text.find("Error loading spellcheck dictionary"), std::string::npos);
    // Answering No costs the lexicon and not the checker: it is still returned, with an empty
    // list, and is marked modified because it now differs from its package file.
    EXPECT_TRUE(checker->FixedLexicons().empty()) << "No removes it from the package";
    EXPECT_TRUE(checker->IsModified());
}

TEST_F(SpellcheckerTest, FailingPackageIsDisabledAfterItsErrorBox) {
    NoBuiltEnglish();
    Package("xx.qsc", 1031, {"a.dic", "b.dic"}, {}, "hunspell");
    // Unlike a lexicon that fails to load, a package that fails to initialise yields no checker at
    // all. Its file stays on disk under the extension ._sc, so it no longer counts as a .qsc
    // package.
    EXPECT_EQ(GetSpellcheckManager().FindSpellchecker(1031, true), nullptr);
    ASSERT_FALSE(ShownMessages().empty());
    EXPECT_EQ(ShownMessages().back().Text, "Error initializing the \"" + Folder + "xx.qsc\" spellchecker.");
    EXPECT_FALSE(std::filesystem::exists(Folder + "xx.qsc"));
    EXPECT_TRUE(std::filesystem::exists(Folder + "xx._sc"));
}

TEST_F(SpellcheckerTest, DictionaryFormFollowsTheLexicon) {
    TSpellchecker& checker = English(kWords);
    EXPECT_EQ(checker.GetDictionaryForm("House"), "house");
    // JOHN is correct as typed, but its small form "john" is not listed. The result is then taken
    // from the suggestions for "john", so it depends on their order.
    EXPECT_EQ(checker.GetDictionaryForm("JOHN"), "John") << "the first suggestion of the small form";
    EXPECT_EQ(checker.GetDictionaryForm("Zzq"), "Zzq");
    EXPECT_EQ(checker.GetDictionaryForm("ZZQ"), "Zzq") << "an unknown word keeps the form with fewer capitals";
}

TEST_F(SpellcheckerTest, CompletionCacheIsWrittenPrivatelyAndReadBack) {
    TSpellchecker& checker = English(kWords);
    // The first use enters the word with the count 0 and the second raises it to 1, which is the
    // value expected after reloading. A sequence starts at 1 instead, as the single "the house"
    // shows.
    checker.CountUsedWord("house");
    checker.CountUsedWord("house");
    checker.CountWordSequence("the house");
    FreeSpellcheckModule();
    const std::string cache = Folder + "test-en.cache";
    ASSERT_TRUE(std::filesystem::exists(cache));
    // The mask leaves the nine read, write and execute bits. Exactly owner read and write must
    // remain, because the cache holds words taken from the user's own text.
    EXPECT_EQ(std::filesystem::status(cache).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    TSpellchecker* again = GetSpellcheckManager().FindSpellchecker(1033, true);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->UsedWordCount("house"), 1u) << "counted from 0";
    EXPECT_EQ(again->SequenceCount("the house"), 1u);
}

TEST_F(SpellcheckerTest, PhrasesAndParenthesisedPluralsInContext) {
    TSpellchecker& checker = English(kWords);
    TDoc doc(THeadless::Yes);
    BuildDocumentFromScript("par\ntext \"in New York and en masse, state(s) and word(es) and state-of-the-art\"\n", doc);
    // Finds the first occurrence of the text and returns its range with an exclusive end. The
    // paragraph's text holds one byte for each character, so a string index serves as a document
    // offset: "York" gives 7 to 11.
    const auto range = [&](const char* word) {
        const std::string text(reinterpret_cast<const char*>(doc.Par(0).PlainText().Data()), doc.Par(0).CharCount());
        const int32_t at = static_cast<int32_t>(text.find(word));
        TFragment f;
        MakeFragment(0, at, 0, at + static_cast<int32_t>(std::strlen(word)), f);
        return f;
    };
    struct Case {
        const char* Word;
        int32_t Result;
        const char* Why;
    };
    for (const Case& c : std::vector<Case>{
             {"York", kWordCorrect, "a word of a lexicon phrase"},
             {"masse", kWordCorrect, "the last word of a phrase"},
             {"s)", kWordCorrect, "a parenthesised plural"},
             {"and", kWordMisspelt, "no phrase holds it"},
         }) {
        SCOPED_TRACE(c.Why);
        std::string word = c.Word;
        // A search for "s" alone would stop at "masse". Searching for "s)" finds the letter in
        // "state(s)" at 32, and the bracket is then dropped again from both the word and the
        // range.
        if (word == "s)")
            word = "s";
        TFragment f = range(c.Word);
        f.End.Offset = f.Start.Offset + static_cast<int32_t>(word.size());
        EXPECT_EQ(checker.CheckWordInContext(doc, f, 1033, nullptr, word), c.Result);
    }
    // The "x" shows that the list is replaced and not added to. "words" is listed and "wordes" is
    // not, so "(es)" after "word" is refused and "s" is the only ending offered.
    std::vector<std::string> list{"x"};
    TFragment es = range("es)");
    es.End.Offset = es.Start.Offset + 2;
    EXPECT_EQ(checker.CheckWordInContext(doc, es, 1033, &list, "es"), kWordMisspelt);
    EXPECT_EQ(list, std::vector<std::string>{"s"}) << "the other plural ending is offered";
}

} // namespace

namespace {

TEST_F(SpellcheckerTest, TypedWordsAreCollectedExceptInEncryptedDocuments) {
    TSpellchecker& checker = English(kWords);
    TDoc doc(THeadless::Yes);
    BuildDocumentFromScript("par\ntext \"the house\"\n", doc);
    TFragment range;
    MakeFragment(0, 4, 0, 9, range);
    TSpellcheckManager& manager = GetSpellcheckManager();
    // Checks "house" once and returns its use count so far. The count carries over from call to
    // call, so the four calls below depend on their order. The format is set anew each time, and
    // EndPendingWordCheck closes the pending state before the next call.
    const auto check = [&](int32_t format, bool pending) {
        doc.DocFormat = format;
        if (pending)
            manager.BeginPendingWordCheck(doc, range);
        EXPECT_EQ(checker.CheckWord("house", &range, false, nullptr, 1033), kWordCorrect);
        manager.EndPendingWordCheck();
        return checker.UsedWordCount("house");
    };
    // A word is entered with the count 0 and counted from its second use.
    EXPECT_EQ(check(0, true), 0u);
    EXPECT_TRUE(checker.IsModified());
    EXPECT_EQ(check(0, true), 1u) << "an RTF document's typed word counts";
    EXPECT_EQ(check(0, false), 1u) << "a word checked outside typing does not";
    EXPECT_EQ(check(kFormatEncrypted, true), 1u) << "nothing typed into an encrypted document is kept";
}

TEST_F(SpellcheckerTest, FrenchAccentsAreSuggested) {
    NoBuiltEnglish();
    // The file name is split into two literals because the a of "ais" is a hexadecimal digit and
    // would otherwise become part of the escape \xE7. The lexicon's words are given in UTF-8,
    // while the queries and suggestions below are 8-bit text.
    Lexicon("fran\xE7" "ais.zlx", {"\xC3\xA9t\xC3\xA9", "th\xC3\xA9", "maison"}, 1036);
    Package("fr.qsc", 1036);
    TSpellchecker* checker = GetSpellcheckManager().FindSpellchecker(1036, true);
    ASSERT_NE(checker, nullptr);
    struct Case {
        const char* Word;
        const char* Expected;
    };
    // The accents come from the lexicon and the capitals from the typing, so the single entry for
    // "ete" yields three spellings.
    for (const Case& c : std::vector<Case>{{"ete", "\xE9t\xE9"}, {"ETE", "\xC9T\xC9"}, {"Ete", "\xC9t\xE9"}, {"the", "th\xE9"}}) {
        SCOPED_TRACE(c.Word);
        std::vector<std::string> list;
        EXPECT_EQ(checker->CheckWord(c.Word, nullptr, false, &list, 1036), kWordMisspelt);
        EXPECT_TRUE(Has(list, c.Expected)) << ::testing::PrintToString(list);
    }
    EXPECT_EQ(checker->CheckWord("MAISON", nullptr, false, nullptr, 1036), kWordCorrect);
}

TEST_F(SpellcheckerTest, AMomentaryOptionChangeIsUndone) {
    SpellOptions() = 0x01F0;
    {
        // The inner block ends the object's life before the next check, since its destructor puts
        // the bit back.
        TSpellOptionOff off(kSpellCheckCase);
        EXPECT_EQ(SpellOptions(), 0x01F0 & ~kSpellCheckCase);
    }
    EXPECT_EQ(SpellOptions(), 0x01F0);
    try {
        TSpellOptionOff off(kSpellCheckCase);
        // The exception leaves the block before its normal end. Unwinding still runs the
        // destructor, so the options are restored by the time the handler is entered.
        throw 1;
    } catch (int) {
    }
    EXPECT_EQ(SpellOptions(), 0x01F0) << "also when a step leaves by an exception";
}

} // namespace

namespace {

// The priority words are read only when suggestions are first ranked: in
// steps order "about" comes after "abbot", as Dutch, which has none, shows.
TEST_F(SpellcheckerTest, PriorityWordsRankTheFirstSuggestionsAfterStartUp) {
    NoBuiltEnglish();
    const std::vector<std::string> words{"abbot", "about"};
    Lexicon("nl.zlx", words, 1043);
    Package("zz.qsc", 1043, {"nl.zlx"});
    Lexicon("en.zlx", words, 1033);
    Package("en.qsc", 1033, {"en.zlx"});
    // Both languages hold the same two words, and "abot" is one inserted letter from either: a b
    // before the o, or a u after it. The differing first suggestion therefore comes from the
    // ranking and not from the lexicons.
    for (const auto& [language, first] : {std::pair{1043, "abbot"}, std::pair{1033, "about"}}) {
        SCOPED_TRACE(language);
        TSpellchecker* checker = GetSpellcheckManager().FindSpellchecker(language, true);
        ASSERT_NE(checker, nullptr);
        std::vector<std::string> list;
        EXPECT_EQ(checker->CheckWord("abot", nullptr, false, &list, language), kWordMisspelt);
        ASSERT_FALSE(list.empty());
        EXPECT_EQ(list.front(), first);
    }
}

TEST_F(SpellcheckerTest, WithoutCountsSuggestionsKeepTheStepsOrder) {
    // Dutch has no priority words: every score is 0.
    NoBuiltEnglish();
    Lexicon("nl.zlx", {"abcd", "bcd", "bxcd"}, 1043);
    Package("zz.qsc", 1043, {"nl.zlx"});
    TSpellchecker* checker = GetSpellcheckManager().FindSpellchecker(1043, true);
    ASSERT_NE(checker, nullptr);
    std::vector<std::string> list;
    // Swapping the first two letters gives "abcd", dropping the a gives "bcd", and putting x in
    // its place gives "bxcd". The whole list is compared, so a change in the order of the steps
    // fails here.
    EXPECT_EQ(checker->CheckWord("bacd", nullptr, false, &list, 1043), kWordMisspelt);
    EXPECT_EQ(list, (std::vector<std::string>{"abcd", "bcd", "bxcd"}))
        << "transposition, deletion, wildcard";
}

} // namespace

namespace {

TEST_F(SpellcheckerTest, LexiconsAreAddedOnceSharedAndRemoved) {
    TSpellchecker& checker = English(kWords);
    // The count is taken once the checker's own lexicons are loaded, so any rise below belongs to
    // extra.tlx. After the removal it must fall back to this number, with the other lexicons still
    // loaded.
    const size_t shared = GetSpellcheckManager().LoadedLexiconCount();
    const std::string path = Folder + "extra.tlx";
    checker.AddLexiconFile(path, TLexiconAddKind::EditableCreate);
    EXPECT_TRUE(std::filesystem::exists(path)) << "kind 2 creates the file";
    checker.AddLexiconFile(path, TLexiconAddKind::Editable);
    ASSERT_EQ(checker.EditableLexicons().size(), 1u) << "a path already listed is not added again";
    EXPECT_EQ(GetSpellcheckManager().LoadedLexiconCount(), shared + 1);
    EXPECT_TRUE(checker.IsModified());
    checker.RemoveLexicon(0, true);
    EXPECT_TRUE(checker.EditableLexicons().empty());
    EXPECT_EQ(GetSpellcheckManager().LoadedLexiconCount(), shared) << "released with its last user";
}

} // namespace
