/*
 * Tests hyphenation from the bare rules up to the module the program is configured with. The lower
 * tests split syllables, match patterns and apply their weights on small inputs worked out by
 * hand. The manager tests build a module file in memory, write it to a folder of their own and
 * open it with a fresh manager, while user patterns live in a memory store and messages are read
 * from the shared queue. A word's breaks are given as counts of the letters before them.
 */
#include "MemoryStore.h"
#include "document/Hyphenation.h"
#include "foundation/base/ZlibStream.h"
#include "foundation/settings/SettingsStorage.h"
#include "foundation/ui/MessageBoxes.h"
#include "language/Collation.h"
#include "language/HyphManager.h"
#include "language/HyphPatterns.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

// Modules list primary languages, the low ten bits of a full language number: 1033 (0x409) gives 9
// and 1040 (0x410) gives 16.
constexpr int32_t kEnglish = 9;
constexpr int32_t kItalian = 16;

const TLangTables& English() { return LangTables(1033); }

// Appends the lowest byte first whatever the machine's own byte order, so the built file has the
// same bytes everywhere.
void PutLE32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

struct TBlockSpec {
    int32_t Language;
    std::string Block; // inflated; empty: listed without data
    bool Raw = false;  // Block is stored as it is, not compressed
};

// Lays out a module as the version, the stored blocks, a directory with one 12-byte record per
// block (language, offset, stored size) and last the directory's size in bytes. The damage tests
// change single bytes counted back from the end, so they depend on this order.
std::string MakeModule(const std::vector<TBlockSpec>& blocks, uint32_t version = kHyphModuleVersion) {
    std::string file;
    PutLE32(file, version);
    std::string directory;
    for (const TBlockSpec& b : blocks) {
        std::string stored = b.Block;
        // An empty block must stay at size 0 to be listed without data; compressing it would still
        // produce some bytes.
        if (!b.Raw && !b.Block.empty()) {
            const auto packed = ZlibCompress(reinterpret_cast<const uint8_t*>(b.Block.data()), b.Block.size());
            stored.assign(reinterpret_cast<const char*>(packed.data()), packed.size());
        }
        PutLE32(directory, static_cast<uint32_t>(b.Language));
        // The offset is taken before the block is appended. It counts from the start of the file,
        // so the first block is at 4, just after the version.
        PutLE32(directory, static_cast<uint32_t>(file.size()));
        PutLE32(directory, static_cast<uint32_t>(stored.size()));
        file += stored;
    }
    file += directory;
    PutLE32(file, static_cast<uint32_t>(directory.size()));
    return file;
}

class HyphManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The queue is shared by the whole process, and these tests count its messages exactly, so
        // it is emptied before and after each one.
        MessageQueue().clear();
        m_folder = std::filesystem::temp_directory_path() /
                   ("hyph-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_folder);
    }
    void TearDown() override {
        std::filesystem::remove_all(m_folder);
        MessageQueue().clear();
    }
    // The temporary stream closes at the end of its statement, so the file is complete before a
    // manager opens it. Each call replaces the previous file, since the name stays the same.
    std::string Write(const std::string& bytes) {
        const std::string name = (m_folder / "Hyphenation.dat").string();
        std::ofstream(name, std::ios::binary) << bytes;
        return name;
    }
    std::vector<std::string> QueuedTexts() const {
        std::vector<std::string> texts;
        for (const TQueuedMessage& m : MessageQueue())
            texts.push_back(m.Text);
        return texts;
    }
    // Starts from a new vector each time, so nothing from an earlier word can end up in the
    // result.
    static std::vector<int32_t> Points(TLangHyphData& data, const std::string& word) {
        std::vector<int32_t> points;
        data.Hyphenate(word, points);
        return points;
    }
    std::filesystem::path m_folder;
    TMemoryStore m_store;
};

// In a word's mask, bit n stands for a break after n letters. 0b10101000 has bits 3, 5 and 7 set,
// for com-bi-na-tion. The other words test the edges: a mask longer than one byte, the highest of
// 32 bits, and a first character that is not a letter.
std::string EnglishBlock() {
    return BuildHyphBlock({"1na", "2ght"}, {{"combination", 0b10101000}, // com-bi-na-tion in the dictionary: 3 5 7
                                             {"abcdefghi", 1u << 8},      // nine letters: the mask's second byte
                                             {std::string(40, 'x'), (1u << 31) | (1u << 5)},
                                             {"'twas", 1u << 2},
                                             {"draught", 1u << 3}});
}

// This is the split by rule alone, before patterns or a dictionary have a say. "hyphenation"
// therefore comes out as "hyp-he-na-tion" here, while the complete module breaks it after 2 and 6
// letters.
TEST(HyphPatternsTest, SplitsSyllables) {
    struct Case { int32_t Language; const char* Word; const char* Expected; };
    for (const Case& c : std::vector<Case>{
             {kEnglish, "cat", "cat"},                    // three letters or fewer stay whole
             {kEnglish, "hyphenation", "hyp-he-na-tion"}, // one consonant starts the next syllable
             {kEnglish, "unhappy", "un-happy"},           // a prefix first, then the rest
             {kEnglish, "Afterwards", "af-ter-wards"},    // prefixes found in any letter case
             {kEnglish, "antinomy", "an-ti-nomy"},        // the last syllable keeps three letters
             {kEnglish, "strength", "strength"},          // no break before the first vowel
             {kItalian, "parola", "pa-rola"},
             {kItalian, "sillabazione", "sil-la-ba-zione"}}) {
        SCOPED_TRACE(c.Word);
        EXPECT_EQ(SplitSyllables(c.Word, c.Language, English()), c.Expected);
    }
}

// The result is a place counted from 1, with 0 for no match. In ".xabab." the first "ab" starts at
// the third character, so 3 is expected although a second one follows. A pattern longer than the
// text simply fails to match.
TEST(HyphPatternsTest, FindsThePatternsFirstMatch) {
    struct Case { const char* Letters; const char* Text; size_t Expected; };
    for (const Case& c : std::vector<Case>{{"ab", ".xabab.", 3},
                                           {"a?c", ".abc.", 2},
                                           {"?", ".", 0},     // "?" never stands for the word edge
                                           {"b?", ".ab.", 0},
                                           {".ab", ".ab.", 1},
                                           {"abcdef", ".ab.", 0}}) {
        SCOPED_TRACE(std::string(c.Letters) + " in " + c.Text);
        EXPECT_EQ(FindPatternMatch(c.Letters, c.Text), c.Expected);
    }
}

TEST(HyphPatternsTest, APatternCountsAtItsFirstMatchOnly) {
    THyphPatternIndex index({"a1b", "4b?", "?3."});
    // ".abab.": "a1b" at place 2 only, "4b?" before the first b only; "?3."
    // before the final edge.
    EXPECT_EQ(index.Weights(".abab."), "##4##3");
}

// Each rule for a break the weights call unwanted, on a syllable split given
// directly: weights[p] is the place before letter p (the edges around).
TEST(HyphPatternsTest, MovesOrDeletesUnwantedBreaks) {
    // The break in "abcd-efgh" lies before letter 5, so each case weighs that place; an even digit
    // other than zero makes the break unwanted. In the first "a" case the 2 rejects it, and the
    // odd 5 before letter 4 draws it one letter left, to "abc-defgh". The English and Italian
    // cases differ because the rules depend on the language.
    struct Case { int32_t Language; const char* Syllables; std::map<int, char> Weights; const char* Expected; const char* Why; };
    for (const Case& c : std::vector<Case>{
             {kEnglish, "abcd-efgh", {{5, '1'}}, "abcd-efgh", "an odd weight keeps the break"},
             {kEnglish, "abcd-efgh", {{5, '0'}}, "abcd-efgh", "a zero keeps it too"},
             {kEnglish, "abcd-efgh", {{5, '2'}, {4, '5'}}, "abc-defgh", "a: one letter left to an odd 5"},
             {kItalian, "abcd-efgh", {{5, '2'}, {3, '7'}}, "ab-cdefgh", "b: two letters left"},
             {kEnglish, "abcd-fegh", {{5, '2'}}, "abcdf-egh", "c: right over a consonant"},
             {kEnglish, "abcd-efgh", {{5, '2'}, {6, '5'}}, "abcde-fgh", "c: right to an odd 5"},
             {kEnglish, "abcd-e-fghi", {{5, '2'}, {6, '5'}}, "abcde-fghi", "c: deleted, a one-letter syllable would stay"},
             {kEnglish, "abcd-efgh", {{5, '2'}, {4, '3'}}, "abc-defgh", "c: left to an odd 3"},
             {kEnglish, "abcd-efgh", {{5, '2'}}, "abcdefgh", "c: deleted"},
             {kEnglish, "abcd-fegh", {{5, '2'}, {6, '4'}, {4, '2'}}, "abcdfegh", "c: an even weight after forbids the move"},
             {kItalian, "abcd-efgh", {{5, '2'}, {6, '9'}}, "abcde-fgh", "d: right to an odd 5"},
             {kItalian, "abcd-fegh", {{5, '2'}}, "abc-dfegh", "d: a consonant alone does not move it right"},
             {kItalian, "abcd-efgh", {{5, '2'}, {4, '4'}}, "abcdefgh", "d: deleted"}}) {
        SCOPED_TRACE(c.Why);
        std::string letters = c.Syllables;
        letters.erase(std::remove(letters.begin(), letters.end(), '-'), letters.end());
        // Two more places than letters, one for each word edge, so that index p is the place
        // before letter p counted from 1. A '#' means that no pattern gave a weight there.
        std::string weights(letters.size() + 2, '#');
        for (const auto& [p, w] : c.Weights)
            weights[static_cast<size_t>(p)] = w;
        EXPECT_EQ(ApplyPatternWeights(c.Syllables, weights, c.Language, English()), c.Expected);
    }
}

// The reference: every pattern tried in turn at its first match.
std::string ScanWeights(const std::vector<std::string>& patterns, const std::string& w) {
    std::string v(w.size(), '#');
    for (const std::string& pattern : patterns) {
        std::string letters;
        for (char c : pattern)
            if (c < '0' || c > '9')
                letters += c;
        // Only the letters, wildcards and edges take part in the match; the digits are read in the
        // second pass below.
        const size_t m = FindPatternMatch(letters, w);
        if (m == 0)
            continue;
        // k is the number, from 1, of the pattern letter that comes next, so m + k - 2 is that
        // letter's index in w. For "n2a" in ".banana." the match is at m = 4, and after the "n" k
        // is 2, which puts the digit at index 4, before the "a".
        size_t k = 1;
        for (char c : pattern) {
            if (c >= '0' && c <= '9') {
                const size_t at = m + k - 2;
                // The highest digit wins. '#' sorts below '0', so even a zero replaces an empty
                // place. The bound matters for a digit written after the final edge, which has no
                // letter behind it.
                if (at < v.size() && v[at] < c)
                    v[at] = c;
            } else {
                ++k;
            }
        }
    }
    return v;
}

// The index has to agree with the plain scan in every position. The patterns mix leading and
// trailing digits, wildcards and both word edges, and the words include a single letter and the
// empty word, which becomes "..".
TEST(HyphPatternsTest, IndexGivesTheWeightsOfTheFullScan) {
    const std::vector<std::string> patterns{"1na", "2ght", ".un1", "a?1b", "1?", "n2a", "4tion.", "h1y", "?a?3", ".hy3p"};
    THyphPatternIndex index(patterns);
    for (const char* word : {"nation", "hyphenation", "unbalanced", "aabb", "naught", "banana", "a", ""}) {
        SCOPED_TRACE(word);
        const std::string w = std::string(".") + word + ".";
        EXPECT_EQ(index.Weights(w), ScanWeights(patterns, w));
    }
    // The English patterns of the module over real words.
    const TLangHyphData& english = GetHyphManager().GetLangData(1033);
    // Makes sure the real pattern list was loaded; with an empty one the comparison below would
    // prove nothing.
    ASSERT_GT(english.Patterns().size(), 1000u);
    // The cases above have already been checked at this point, so a missing word list skips only
    // the comparison over real words.
    std::ifstream words("/usr/share/dict/scowl/english-words.35");
    if (!words)
        GTEST_SKIP() << "scowl's word lists are missing (tools/setup installs them)";
    std::string word;
    for (int n = 0; n < 400 && std::getline(words, word); ++n) {
        // Both sides get the same lowered word, so a difference can only come from the matching.
        const std::string w = "." + English().Lower(word) + ".";
        ASSERT_EQ(english.PatternIndex().Weights(w), ScanWeights(english.Patterns(), w)) << word;
    }
}

TEST_F(HyphManagerTest, TheModuleAndTheUsersPatternsDecide) {
    const std::string file = Write(MakeModule({{kEnglish, EnglishBlock()}}));
    m_store.RootPath = "\\Software\\Quillane Word Processor\\Hyphenation\\";
    // The user's patterns are in the store before the manager is built. "com-bin-ation" gives 3
    // and 6, which must win over the 3, 5 and 7 of the module. "Draught" has no hyphen and so
    // cancels the break that the module has after three letters.
    m_store.WriteLongString("9", "com-bin-ation||Draught");
    THyphManager manager(file, &m_store);
    ASSERT_TRUE(manager.ModuleReady());
    TLangHyphData& data = manager.GetLangData(1033);
    EXPECT_TRUE(data.HasBuiltInData());
    // 2057 is 0x809, and its low ten bits are 9 as well.
    EXPECT_EQ(&manager.GetLangData(2057), &data) << "one object per primary language";
    struct Case { std::string Word; std::vector<int32_t> Expected; const char* Why; };
    for (const Case& c : std::vector<Case>{
             {"Combination", {3, 6}, "the user's pattern over the dictionary"},
             {"draught", {}, "a user word without hyphens is never broken"},
             {"abcdefghi", {8}, "a 9-letter word's mask has two bytes"},
             {std::string(40, 'x'), {5, 31}, "nothing past the mask's 32 bits"},
             {"'twas", {2}, "a word that begins below Z"},
             {"cat", {}, "three letters get no break from the patterns"}}) {
        SCOPED_TRACE(c.Why);
        EXPECT_EQ(Points(data, c.Word), c.Expected);
    }
    EXPECT_TRUE(QueuedTexts().empty());
}

// The missing file is reported once, when the manager is built. Asking for a language afterwards
// gives an object without data and adds no second message.
TEST_F(HyphManagerTest, WithoutAModuleOnlyTheUsersPatternsCount) {
    THyphManager manager((m_folder / "Hyphenation.dat").string(), &m_store);
    EXPECT_FALSE(manager.ModuleReady());
    ASSERT_EQ(MessageQueue().size(), 1u);
    EXPECT_EQ(MessageQueue().front().OptionalId, 26);
    TLangHyphData& data = manager.GetLangData(1033);
    EXPECT_FALSE(data.HasData());
    EXPECT_TRUE(Points(data, "hyphenation").empty());
    EXPECT_EQ(MessageQueue().size(), 1u) << "no 'does not support' without a module";
}

TEST_F(HyphManagerTest, DamagedModulesAreRefusedWithTheirMessage) {
    std::string shortDirectory = MakeModule({{kEnglish, EnglishBlock()}});
    // The last four bytes hold the directory's size, lowest byte first. One record takes 12 bytes,
    // so 11 no longer fits a whole record.
    shortDirectory[shortDirectory.size() - 4] = 11;
    std::string outside = MakeModule({{kEnglish, EnglishBlock()}});
    // Eight bytes from the end is the low byte of the last record's size field, just before the
    // directory's own size.
    outside[outside.size() - 8] = 0x7F; // the block's size reaches past the directory
    struct Case { std::string Bytes; const char* Message; };
    for (const Case& c : std::vector<Case>{
             {MakeModule({{kEnglish, EnglishBlock()}}, 0x12345678), "is of a wrong version, or is corrupted"},
             {shortDirectory, "is of a wrong version, or is corrupted"},
             {outside, "is of a wrong version, or is corrupted"},
             {"\xD2\xC3", "Cannot open file"}}) {
        SCOPED_TRACE(c.Message);
        // Each case expects exactly one message, so those of the case before must go first.
        MessageQueue().clear();
        THyphManager manager(Write(c.Bytes), &m_store);
        EXPECT_FALSE(manager.ModuleReady());
        ASSERT_EQ(MessageQueue().size(), 1u);
        EXPECT_NE(MessageQueue().front().Text.find(c.Message), std::string::npos) << MessageQueue().front().Text;
        EXPECT_FALSE(manager.GetLangData(1033).HasData());
    }
}

TEST_F(HyphManagerTest, ADamagedBlockLeavesItsLanguageWithoutData) {
    std::string truncated = EnglishBlock();
    // The cut is made before compression, so the block still inflates and the fault shows only
    // when its contents are read. The second block fails earlier, because it is not a zlib stream
    // at all.
    truncated.resize(truncated.size() - 2); // the last masks are missing
    const std::string file = Write(MakeModule({{kEnglish, truncated},
                                               {7, "not a zlib stream", true},
                                               {kItalian, EnglishBlock()}}));
    THyphManager manager(file, &m_store);
    // Damage inside a block does not refuse the module: the directory is intact, and Italian,
    // whose block is whole, still gets its data.
    ASSERT_TRUE(manager.ModuleReady());
    EXPECT_FALSE(manager.GetLangData(1033).HasData());
    EXPECT_FALSE(manager.GetLangData(1031).HasData());
    EXPECT_TRUE(manager.GetLangData(1040).HasData());
    // Two languages failed, yet one message about the file is expected.
    EXPECT_EQ(QueuedTexts(), std::vector<std::string>{"Cannot open file \"" + file + "\"."}) << "reported once";
}

TEST_F(HyphManagerTest, AnUnsupportedLanguageIsReportedOnce) {
    THyphManager manager(Write(MakeModule({{kEnglish, EnglishBlock()}, {12, ""}})), &m_store);
    // 1031 and 3079 (0xC07) both reduce to 7, which the module does not list, so they share one
    // message, and it names the language asked for first. 1036 reduces to 12, which is listed with
    // an empty block and counts as unsupported too.
    manager.GetLangData(1031);
    manager.GetLangData(3079); // German (Austria): the same primary language
    manager.GetLangData(1036); // listed without data
    ASSERT_EQ(MessageQueue().size(), 2u);
    EXPECT_EQ(MessageQueue()[0].OptionalId, 27);
    EXPECT_NE(MessageQueue()[0].Text.find("\"German (Germany)\""), std::string::npos) << MessageQueue()[0].Text;
    EXPECT_NE(MessageQueue()[1].Text.find("\"French (France)\""), std::string::npos) << MessageQueue()[1].Text;
}

TEST_F(HyphManagerTest, SaveWritesTheChangedLanguages) {
    const std::string file = Write(MakeModule({{kEnglish, EnglishBlock()}}));
    {
        THyphManager manager(file, &m_store);
        TLangHyphData& english = manager.GetLangData(1033);
        // Given out of order on purpose: the lists read back further down are sorted by word, with
        // each pattern at the index of its word.
        english.SetUserPatterns({"tab-le", "com-bi-na-tion"});
        // SetUserPatterns does not mark the language as changed. Save goes by this flag, so the
        // caller has to set it.
        english.UserPatternsChanged = true;
        manager.GetLangData(1040).SetUserPatterns({"pa-ro-la"}); // not marked: not written
        // A root other than the one Save writes under, so that the check after it can tell whether
        // Save put it back.
        m_store.RootPath = "\\Software\\";
        manager.Save(m_store);
        EXPECT_EQ(m_store.RootPath, "\\Software\\") << "the root is restored";
    }
    EXPECT_EQ(m_store.Sections.count("\\Software\\Quillane Word Processor\\Hyphenation\\16"), 0u);
    // A second manager on the same store shows that what was written can be read back, not just
    // that it was still in memory.
    THyphManager again(file, &m_store);
    TLangHyphData& english = again.GetLangData(1033);
    EXPECT_EQ(english.UserWords, (std::vector<std::string>{"combination", "table"}));
    EXPECT_EQ(english.UserPatterns, (std::vector<std::string>{"com-bi-na-tion", "tab-le"}));
    EXPECT_EQ(Points(english, "table"), std::vector<int32_t>{3});
}

// The program's configuration: layout asks the program's module.
TEST(HyphenationConfigurationTest, LayoutAsksTheBuiltModule) {
    // HasData is itself a hook that may be unset, so it is tested as a value before the calls
    // below use it.
    ASSERT_TRUE(HyphenationData().HasData);
    ASSERT_TRUE(GetHyphManager().ModuleReady()) << GetHyphManager().FileName();
    EXPECT_TRUE(HyphenationData().HasData(1033));
    EXPECT_EQ(HyphenationData().Hyphenate(1033, "hyphenation"), (std::vector<int32_t>{2, 6}));
    // Sil-ben-tren-nung breaks after 3, 6 and 10 letters; the end of the word at 14 is not a
    // point.
    EXPECT_EQ(HyphenationData().Hyphenate(1031, "Silbentrennung"), (std::vector<int32_t>{3, 6, 10}));
}

} // namespace
