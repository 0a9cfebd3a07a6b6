/*
 * Builds small documents from script text, asks the spell checker which characters make up the
 * word at an offset, and checks how a word being typed is marked and how far a language given at a
 * bare caret spreads. Load runs first in a test: it fills the document, takes the language of the
 * first character and writes lexicons and a package for that language. WordAt then turns the found
 * span back into text, so expectations are plain strings. Where the expectations need English, the
 * test skips itself under another language.
 */
#include "SpellFolder.h"

#include "document/DocScript.h"
#include "document/Document.h"
#include "editing/FormatCommands.h"

#include <gtest/gtest.h>

namespace {

// Documents in the script's default language, checked by a small English
// lexicon made for each test.
class ExtractWordTest : public SpellFolderTest {
protected:
    void Load(const std::string& script, const std::vector<std::string>& words) {
        BuildDocumentFromScript(script, m_doc);
        m_language = m_doc.LanguageAt(0, 1);
        NoBuiltEnglish();
        Lexicon("english.zlx", words, m_language);
        Lexicon("us.zlx", {"color"}, m_language);
        Package("en.qsc", m_language);
    }
    std::string WordAt(int32_t offset, bool* address = nullptr) {
        TTextPos pos;
        MakeTextPos(0, offset, pos);
        TTextSpan span;
        int32_t language = 0;
        GetSpellcheckManager().ExtractWordAt(m_doc, pos, span, language, address);
        std::string text;
        if (span.Length > 0) {
            TFragment range;
            MakeFragment(0, span.Pos.Offset, 0, span.Pos.Offset + span.Length, range);
            m_doc.FragmentText(range, text);
        }
        return text;
    }
    bool English() const { return m_language == 1033 || m_language == 2057; }

    TDoc m_doc{THeadless::Yes};
    int32_t m_language = 0;
};

TEST_F(ExtractWordTest, PunctuationHyphensAndPeriods) {
    const std::string text = "well-known frob-blarg zqxj-vvkq \"quoted\" e.g. end. Wait... U.S.A. Hello,world";
    std::string script = "par\ntext \"";
    // Quotes need a backslash inside a script string. They are escaped in the script alone, so an
    // index into text is still the document offset.
    for (char ch : text)
        script += ch == '"' ? std::string("\\\"") : std::string(1, ch);
    Load(script + "\"\n",
         {"well", "known", "quoted", "end", "wait", "hello", "world", "frob"});
    if (!English())
        GTEST_SKIP() << "the script's text is not in English";
    struct Case {
        const char* At; // the position is this text's first occurrence
        int32_t Into;   // plus this
        const char* Word;
        const char* Why;
    };
    for (const Case& c : std::vector<Case>{
             {"well", 1, "well", "a compound of two correct parts is judged in pieces"},
             {"known", 2, "known", "the piece that holds the position"},
             {"frob", 1, "frob", "one wrong part: the pieces"},
             {"blarg", 1, "blarg", "one wrong part: the pieces"},
             {"zqxj", 1, "zqxj-vvkq", "two wrong parts: the compound whole"},
             {"quoted", 2, "quoted", "quotes are stripped"},
             {"e.g.", 0, "e.g.", "an abbreviation keeps its periods"},
             {"end.", 1, "end", "a single final period goes"},
             {"Wait", 1, "Wait", "an ellipsis: periods break the word"},
             {"U.S.A.", 2, "U.S.A.", "single letters with periods"},
             {"world", 2, "Hello,world", "no space after the comma: one span"},
             {"Hello", 1, "Hello,world", "from the other side too"}}) {
        SCOPED_TRACE(c.Why);
        // For example, "known" is found at 5, and 2 more gives position 7 inside it.
        const size_t at = text.find(c.At);
        ASSERT_NE(at, std::string::npos);
        EXPECT_EQ(WordAt(static_cast<int32_t>(at) + c.Into), c.Word);
    }
}

TEST_F(ExtractWordTest, NothingAtABlankAndAddressesWhole) {
    Load("par\ntext \"see www.example.com now\"\n", {"see", "now"});
    SpellOptions() = 0x01F0 | kSpellIgnoreAddresses;
    bool address = false;
    EXPECT_EQ(WordAt(8, &address), "www.example.com");
    EXPECT_TRUE(address);
    // The flag still holds true from the call before, so the false expected next shows that
    // ExtractWordAt also writes it for a plain word.
    EXPECT_EQ(WordAt(1, &address), "see");
    EXPECT_FALSE(address);
}

TEST_F(ExtractWordTest, RomanNumeralOfAPageFieldIsNoWord) {
    Load("par\ntext \"page \"\nfield \"PAGE \\\\* ROMAN\" \"XIV\"\ntext \" XIV\"\n", {"page"});
    const std::string field = WordAt(6);
    EXPECT_EQ(field, "") << "the numeral a PAGE field shows";
    // Counting back from the end reaches the typed XIV however many positions the field takes.
    EXPECT_NE(WordAt(m_doc.Par(0).CharCount() - 2), "") << "the same letters typed as text";
}

TEST_F(ExtractWordTest, TheWordBeingTypedIsMarkedOnlyWhenItIsJudged) {
    Load("par\ntext \"cat housse\"\n", {"cat", "house"});
    TSpellProgress& progress = m_doc.SpellProgress;
    progress.PendingWordSet = true;
    MakeFragment(0, 4, 0, 10, progress.PendingWord);
    TFragment line;
    MakeFragment(0, 0, 0, 10, line);
    TSpellcheckManager& manager = GetSpellcheckManager();
    // This range covers "housse" at 4 to 10 too, so a count of 0 shows that the pending word is
    // passed over. It is judged in the run between BeginPendingWordCheck and EndPendingWordCheck.
    manager.RunSpellcheck(m_doc, kSpellRunRange, &line);
    EXPECT_EQ(m_doc.Par(0).MisspellingCount(), 0) << "drawing the line leaves the word being typed alone";
    manager.BeginPendingWordCheck(m_doc, progress.PendingWord);
    manager.RunSpellcheck(m_doc, kSpellRunRange, &progress.PendingWord);
    manager.EndPendingWordCheck();
    EXPECT_EQ(m_doc.Par(0).MisspellingCount(), 1);
}

// Giving text a language at a bare caret takes the word by that language's
// rules: the spell checker's compound whole, not the document's piece between
// hyphens.
TEST_F(ExtractWordTest, ALanguageGivenAtTheCaretTakesTheWordByItsRules) {
    Load("par\ntext \"ab zqxj-vvkq cd\"\n", {"ab", "cd"});
    if (!English())
        GTEST_SKIP() << "the script's text is not in English";
    const int32_t other = m_language == 1033 ? 2057 : 1033;
    TCharFormat format;
    for (int32_t& slot : format.Slot)
        slot = kUndefinedAttr;
    format[kCharLanguage] = other;
    TFragment all;
    MakeFragment(0, 0, 0, m_doc.Par(0).CharCount() - 1, all);
    // The whole text first gets the other English, so an 'L' at the end can come only from the
    // formatting at the caret.
    FormatFont(m_doc, nullptr, &all, format, 0);
    format[kCharLanguage] = m_language;
    m_doc.SetCaretAt(0, 10, TDoc::kCaretClearSelection, TDoc::kNoLineHint); // inside "vvkq"
    m_doc.SetFlag(kFlagChangingLanguage, true);
    FormatFont(m_doc, nullptr, nullptr, format, 0);
    m_doc.SetFlag(kFlagChangingLanguage, false);
    std::string languages;
    // LanguageAt counts one further than the character index. The compound fills characters 3 to
    // 11, which gives nine L between three dashes on each side.
    for (int32_t i = 0; i < 15; ++i)
        languages += m_doc.LanguageAt(0, i + 1) == m_language ? 'L' : '-';
    EXPECT_EQ(languages, "---LLLLLLLLL---");
}

} // namespace
