/*
 * Checks the reading and building of compressed lexicons, the parsing and joining of plain word
 * lists, and the completion cache. LexiconFile wraps a hand-written record stream in a header and
 * a zlib stream, so that the reader can be tried byte by byte without the builder. It writes the
 * counts and sizes it is given without checking them, which lets the damage cases state wrong
 * ones. Later tests write with BuildLexicon or WriteCompletionCache and read the result back.
 */
#include "language/Collation.h"
#include "language/LexiconBuilder.h"
#include "language/LexiconFormat.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Puts the low byte first: 1033 is 0x0409 and becomes 09 04 00 00.
std::string Le32(uint32_t v) {
    std::string s;
    for (int i = 0; i < 4; ++i)
        s.push_back(static_cast<char>(v >> (8 * i)));
    return s;
}

// A ".zlx" file around a raw record stream, with the header's sizes given.
std::string LexiconFile(const std::string& stream, uint32_t count, uint32_t textSize, bool tabs = false,
                        uint32_t streamSize = UINT32_MAX) {
    // Five four-byte fields, the tab flag and three zero bytes make a header of 24 bytes. A
    // streamSize of UINT32_MAX stands for the real length of the stream.
    std::string file = Le32(kLexiconMagic) + Le32(count) +
                       Le32(streamSize == UINT32_MAX ? static_cast<uint32_t>(stream.size()) : streamSize) +
                       Le32(textSize) + Le32(1033);
    file.push_back(tabs ? 1 : 0);
    file.append(3, '\0');
    // A stored deflate block: zlib header, one final raw block, adler-32.
    std::string z = "\x78\x01";
    z.push_back(1);
    // A stored block gives its length in 16 bits, followed by the same bits inverted; six bytes
    // are written as 06 00 F9 FF. The stream must therefore stay below 65536 bytes.
    const uint16_t n = static_cast<uint16_t>(stream.size());
    z.push_back(static_cast<char>(n & 0xFF));
    z.push_back(static_cast<char>(n >> 8));
    z.push_back(static_cast<char>(~n & 0xFF));
    z.push_back(static_cast<char>((~n >> 8) & 0xFF));
    z += stream;
    // The checksum covers the raw stream, not the block header. The first sum starts at 1 and both
    // are kept modulo 65521.
    uint32_t a = 1, b = 0;
    for (unsigned char c : stream) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    const uint32_t adler = b << 16 | a;
    // The checksum goes high byte first, unlike the fields of the file header.
    for (int i = 3; i >= 0; --i)
        z.push_back(static_cast<char>(adler >> (8 * i)));
    return file + z;
}

std::vector<std::string> Words(const TCompressedLexicon& lexicon) {
    std::vector<std::string> result;
    for (uint32_t i = 0; i < lexicon.Count(); ++i)
        result.emplace_back(lexicon.Word(i));
    return result;
}

TEST(LexiconFormatTest, FrontCodedRecordsExpand) {
    struct Case {
        std::string Stream;
        std::vector<std::string> Expected;
        const char* Why;
    };
    const std::string end = "\x7F";
    // A count of 5 keeps "apple" and adds "s". A count of 3 after "Apple" keeps "App", and the
    // zero turns it into "app". The apostrophe is 0x27 and would be read as a count, hence the
    // zero before "'tis". Strings that contain a zero byte are built with an explicit length,
    // because a plain literal would end there.
    for (const Case& c : std::vector<Case>{
             {"apple" + end + "\x05s" + end, {"apple", "apples"}, "a count byte shares the prefix"},
             {"apple" + end + std::string("\x05\x00", 2) + end, {"apple", "Apple"}, "a final zero flips the first letter's case"},
             {"Apple" + end + std::string("\x03\x00", 2) + end, {"Apple", "app"}, "flip to lower with a short prefix"},
             {"apple" + end + "berry" + end, {"apple", "berry"}, "a first byte of 0x40 or more shares nothing"},
             {"apple" + end + std::string("\x00", 1) + "'tis" + end, {"apple", "'tis"},
              "a word beginning below 0x40 needs a zero count"},
             {"ab" + end + "\x01\x7F" + end, {"ab", "a\x7F"}, "the end byte is looked for from the second suffix byte"},
         }) {
        SCOPED_TRACE(c.Why);
        // The text size counts the expanded words plus one byte for each: "apple" and "apples"
        // give 6 + 7 = 13.
        size_t text = 0;
        for (const std::string& w : c.Expected)
            text += w.size() + 1;
        TCompressedLexicon lexicon;
        std::string error;
        ASSERT_TRUE(ReadCompressedLexicon(LexiconFile(c.Stream, static_cast<uint32_t>(c.Expected.size()),
                                                      static_cast<uint32_t>(text)),
                                          lexicon, &error))
            << error;
        EXPECT_EQ(Words(lexicon), c.Expected);
    }
}

TEST(LexiconFormatTest, DamagedLexiconsFail) {
    struct Case {
        std::string File;
        const char* Why;
    };
    const std::string end = "\x7F";
    // "apple" with its end byte makes a stream of 6 bytes and a text size of 6, so 7, 99 and 65 MB
    // are each wrong in one field. A prefix count of 9 exceeds the five letters before it. Cutting
    // the file at 30 bytes leaves the 24-byte header and six bytes of the zlib stream.
    for (const Case& c : std::vector<Case>{
             {LexiconFile("apple" + end + "\x09s" + end, 2, 14), "prefix count beyond the previous entry"},
             {LexiconFile("apple" + end + "\x05s", 2, 13), "record without its end byte"},
             {LexiconFile("apple", 1, 6), "first entry without its end byte"},
             {LexiconFile("apple" + end, 2, 6), "fewer entries than counted"},
             {LexiconFile("apple" + end, 1, 99), "text size differs"},
             {LexiconFile("apple" + end, 1, 6, false, 7), "inflated length differs from the header"},
             {LexiconFile("apple" + end, 1, 65u << 20), "text size beyond 64 MB"},
             {LexiconFile("apple" + end, 0x7FFFFFFF, 6), "count beyond what the text can hold"},
             {LexiconFile("apple" + end, 1, 6).substr(0, 30), "truncated stream"},
             {std::string(24, '\0'), "no magic"},
         }) {
        SCOPED_TRACE(c.Why);
        TCompressedLexicon lexicon;
        // Also shows that the reader can be called without a place for its error message.
        EXPECT_FALSE(ReadCompressedLexicon(c.File, lexicon, nullptr));
    }
}

TEST(LexiconFormatTest, BuiltLexiconRoundTripsWithMergedCaseRanges) {
    const std::vector<std::string> lines = {"zebra", "Apple", "apple", "apples", "banana", "Ærø", "'tis",
                                            "# comment", "", "dog's", "Zeus", "42nd"};
    size_t skipped = 0;
    const std::string file = BuildLexicon(lines, 1033, false, &skipped);
    TCompressedLexicon lexicon;
    std::string error;
    ASSERT_TRUE(ReadCompressedLexicon(file, lexicon, &error)) << error;
    const std::vector<std::string> words = Words(lexicon);
    EXPECT_EQ(words.size(), 9u) << "comments, empty lines and possessives are dropped";
    const TLangTables& tables = LangTables(1033);
    // Neighbours are compared by the language's own order, as byte order would put "Zeus" before
    // "apple". Equal neighbours are allowed.
    for (size_t i = 1; i < words.size(); ++i)
        EXPECT_LE(tables.Compare(words[i - 1], words[i]), 0) << words[i - 1] << " before " << words[i];
    // Upper and lower "a" and "z" share one range.
    EXPECT_EQ(lexicon.First['a'], lexicon.First['A']);
    EXPECT_EQ(lexicon.Last['z'], lexicon.Last['Z']);
    // The range holds two entries, "zebra" and "Zeus", so last minus first is 1.
    EXPECT_EQ(lexicon.Last['Z'] - lexicon.First['z'], 1);
    // No word begins with q. The marker must be tested for before the value is used as an index.
    EXPECT_EQ(lexicon.First['q'], kNoEntry);
}

TEST(LexiconFormatTest, CorrectionListsFollowTheWord) {
    // Tabs separate the word from its corrections. The words are already in order here, so "teh"
    // becomes entry 1 and "the", which has no corrections, entry 2.
    const std::string file = BuildLexicon({"recieve\treceive", "teh\tthe\ttech", "the"}, 1033, true);
    TCompressedLexicon lexicon;
    ASSERT_TRUE(ReadCompressedLexicon(file, lexicon, nullptr));
    // The checks below use entries 1 and 2, so a wrong count has to stop the test here.
    ASSERT_EQ(lexicon.Count(), 3u);
    EXPECT_EQ(lexicon.Word(1), "teh");
    // The list holds "the" and "tech", without the word itself.
    ASSERT_EQ(lexicon.Corrections(1).size(), 2u);
    EXPECT_EQ(lexicon.Corrections(1)[1], "tech");
    EXPECT_FALSE(lexicon.HasCorrectionList(2));
}

TEST(LexiconFormatTest, WordListsDropCommentsAndJoinWithCrLf) {
    struct Case {
        std::string Text;
        std::vector<std::string> Lines;
        bool Removed;
        const char* Why;
    };
    // CR LF counts as one line end, and a final line end adds no empty line and does not count as
    // a removal. Lines beginning with # or ; are dropped and reported through the flag, so a
    // caller can tell that joining the lines again would not restore the file.
    for (const Case& c : std::vector<Case>{
             {"one\r\ntwo", {"one", "two"}, false, "CR LF"},
             {"one\rtwo\nthree\r\n", {"one", "two", "three"}, false, "CR, LF and a final line end"},
             {"# note\r\none\r\n;old\r\n\r\ntwo", {"one", "two"}, true, "comments and empty lines go"},
             {"", {}, false, "an empty file"},
         }) {
        SCOPED_TRACE(c.Why);
        bool removed = false;
        EXPECT_EQ(ParseWordList(c.Text, removed), c.Lines);
        EXPECT_EQ(removed, c.Removed);
    }
    // Line ends go between the words only, with none after the last.
    EXPECT_EQ(JoinWordList({"a", "b c", "d"}), "a\r\nb c\r\nd");
}

TEST(LexiconFormatTest, CacheRoundTripsAndShortCachesAreIgnored) {
    TCompletionCache cache;
    cache.Words = {{"about", 3}, {"house", 0}};
    cache.Sequences = {{"in the", 7}};
    const std::string file = WriteCompletionCache(cache);
    TCompletionCache back;
    ASSERT_TRUE(ReadCompletionCache(file, back));
    EXPECT_EQ(back.Words, cache.Words);
    EXPECT_EQ(back.Sequences, cache.Sequences);

    TCacheHeader header;
    // A file that stops right after its header is refused, so a cache has to be longer than
    // kCacheHeaderSize.
    EXPECT_FALSE(ReadCacheHeader(file.substr(0, kCacheHeaderSize), header)) << "exactly 20 bytes";
    std::string damaged = file;
    // The file holds two words, so the reader would run out of text long before the 99th.
    damaged[8] = 99; // a word count that the text does not hold
    EXPECT_FALSE(ReadCompletionCache(damaged, back));
    // The object still held the words of the successful read, so a failed read has to empty it.
    EXPECT_TRUE(back.Words.empty());
}

} // namespace
