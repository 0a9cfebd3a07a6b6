/*
 * Checks plain text in both directions: how bytes become paragraphs, special codes and characters,
 * and how a document is written back to a file or to memory. Reading tests open a block of bytes
 * and compare the paragraphs, with codes shown as raw bytes such as \x02 for a paragraph end.
 * Writing tests mostly open text first and compare the exact bytes produced. The list tests set
 * labels by hand, because files get them and memory targets do not.
 */
#include "FilesTestSupport.h"

#include "files/PlainText.h"
#include "files/SaveDriver.h"

namespace {

class PlainTextTest : public FilesTest {
protected:
    // Gives the main story paragraph by paragraph with codes left in. A paragraph that has its
    // mark ends in \x02, and the last one may have none.
    std::vector<std::string> Paragraphs(const TDoc& doc) {
        std::vector<std::string> result;
        for (int32_t i = 0; i < doc.StoryCounts[kStoryMain]; ++i)
            result.push_back(PlainOf(doc.Par(i)));
        return result;
    }

    // The document written as plain text into memory.
    std::string WriteMemory(TDoc& doc, uint8_t flags = 0) {
        TMemory out;
        TDocSavingOptions o;
        o.Target = kTargetMemory;
        o.MemoryTarget = &out;
        o.Format = kFormatPlainText;
        o.Flags = flags;
        // The range has to be given: it runs from the default start to the end of the last
        // paragraph.
        const int32_t last = doc.StoryCounts[kStoryMain] - 1;
        o.Range.End = {last, doc.Par(last).CharCount(), 0, 0};
        // A failure is recorded but does not stop the helper, which then returns whatever was
        // written.
        EXPECT_EQ(WriteDocumentFile(doc, o), kSaveDone);
        return std::string(reinterpret_cast<const char*>(out.Data()), static_cast<size_t>(out.Size()));
    }
};

TEST_F(PlainTextTest, LineEndPairsMakeOneParagraphEnd) {
    struct Case {
        std::string Bytes;
        std::vector<std::string> Pars;
        const char* Why;
    };
    // CR LF and LF LF are each taken as one pair, while LF CR is not. In the last case LF ends
    // "one", and the CR LF after it ends an empty paragraph.
    for (const Case& c : std::vector<Case>{
             {"one\r\ntwo", {"one\x02", "two"}, "CR LF"},
             {"one\n\ntwo", {"one\x02", "two"}, "LF LF is one end, not two"},
             {"one\r\n\r\ntwo", {"one\x02", "\x02", "two"}, "CR LF CR LF leaves an empty paragraph"},
             {"one\rtwo\nthree", {"one\x02", "two\x02", "three"}, "single CR and LF"},
             {"one\n\r\ntwo", {"one\x02", "\x02", "two"}, "LF CR then LF"},
         }) {
        SCOPED_TRACE(c.Why);
        TDoc& doc = OpenMemory(c.Bytes, kFormatPlainText);
        EXPECT_EQ(Paragraphs(doc), c.Pars);
    }
}

TEST_F(PlainTextTest, SpecialBytesBecomeCodesAndOtherControlsVanish) {
    struct Case {
        std::string Bytes;
        std::string Plain;
    };
    // Literals are split before "b" because it is a hex digit: "\x0Bb" would be read as one
    // escape. The last case gives its length, 8, since a null would otherwise end the string at
    // "a".
    for (const Case& c : std::vector<Case>{
             {"a\tb", "a\x09" "b"},
             {"a\x0B" "b", "a\x07" "b"},
             {"a\x0C" "b", "a\x08" "b"},
             {"a\x0F" "b", "a\x06" "b"},
             {"a\x10" "b", "a\x0D" "b"},
             {"a\x1F" "b", "a\x10" "b"},
             {"a\x96" "b", "a\x0F" "b"},
             {"a\x97" "b", "a\x0E" "b"},
             {"a\xA0" "b", "a\x0C" "b"},
             {std::string("a\x00\x01\x02\x08\x11\x1E" "b", 8), "ab"},
         }) {
        SCOPED_TRACE(c.Bytes);
        TDoc& doc = OpenMemory(c.Bytes, kFormatPlainText);
        ASSERT_EQ(doc.StoryCounts[kStoryMain], 1);
        EXPECT_EQ(PlainOf(doc.Par(0)), c.Plain);
    }
}

// All nine bytes are dropped, yet the document still has its one paragraph, with no characters in
// it.
TEST_F(PlainTextTest, BytesZeroToEightReadAsAnEmptyDocument) {
    const std::string bytes("\x00\x01\x02\x03\x04\x05\x06\x07\x08", 9);
    TDocOpeningOptions o;
    TDoc& doc = OpenMemory(bytes, kFormatPlainText, &o);
    EXPECT_EQ(doc.StoryCounts[kStoryMain], 1);
    EXPECT_EQ(doc.Par(0).CharCount(), 0);
}

// A memory block is not examined for RTF: the braces and the backslash arrive as text, and the
// format in the options stays as passed.
TEST_F(PlainTextTest, MemoryBlockWithDetectFormatIsReadAsText) {
    TDocOpeningOptions o;
    TDoc& doc = OpenMemory("{\\rtf1 not detected}", kFormatDetect, &o);
    EXPECT_EQ(o.Format, kFormatDetect);
    EXPECT_EQ(PlainOf(doc.Par(0)), "{\\rtf1 not detected}");
}

TEST_F(PlainTextTest, UnicodeFilesAreRecognised) {
    struct Case {
        std::string Bytes;
        TTextEncoding Encoding;
        std::u16string Text;
    };
    // An empty Text marks the cases where only the recognised encoding is checked. A lone \xE9 is
    // not valid UTF-8, so it falls back to the code page, as does pure ASCII, which has nothing to
    // tell them apart.
    for (const Case& c : std::vector<Case>{
             {"caf\xC3\xA9", kTextUtf8, u"caf\u00E9"},
             {"\xEF\xBB\xBFplain", kTextUtf8Bom, u"plain"},
             {std::string("\xFF\xFEh\0i\0", 6), kTextUtf16Le, u"hi"},
             {std::string("\xFE\xFF\0h\0i", 6), kTextUtf16Be, u"hi"},
             {"caf\xE9", kTextCodePage, u""},
             {"ascii only", kTextCodePage, u""},
         }) {
        SCOPED_TRACE(c.Bytes);
        int32_t bom = 0;
        EXPECT_EQ(SniffTextEncoding(reinterpret_cast<const uint8_t*>(c.Bytes.data()),
                                    static_cast<int32_t>(c.Bytes.size()), false, bom),
                  c.Encoding);
        if (c.Text.empty())
            continue;
        TDoc& doc = OpenMemory(c.Bytes, kFormatPlainText);
        std::u16string text;
        doc.RangeText({{0, 0, 0, 0}, doc.Par(0).CharCount()}, TDoc::TLineMode::Normal, text);
        // The byte order mark is not part of the text.
        EXPECT_EQ(text, c.Text);
    }
}

TEST_F(PlainTextTest, Utf16FileRoundTripsWithItsByteOrderMark) {
    // "on", a line end, a character past the 16 bits (a surrogate pair) and
    // an accented one, in each byte order.
    for (const std::string& bytes : {std::string("\xFF\xFEo\0n\0\r\0\n\0\x3C\xD8\x00\xDF\xE9\0", 16),
                                     std::string("\xFE\xFF\0o\0n\0\r\0\n\xD8\x3C\xDF\x00\0\xE9", 16)}) {
        const std::string order = bytes[0] == '\xFF' ? "le" : "be";
        SCOPED_TRACE(order);
        bool ok = false;
        TDoc& doc = Open(WriteFile("wide-" + order + ".txt", bytes), kFormatPlainText, ok);
        ASSERT_TRUE(ok);
        EXPECT_EQ(doc.StoryCounts[kStoryMain], 2);
        // Comparing all bytes also proves that the byte order and the mark were remembered from
        // reading.
        EXPECT_EQ(WriteToFile(doc, "wide-" + order + ".out.txt"), bytes);
    }
}

TEST_F(PlainTextTest, WholeDocumentEndsWithoutLineEnd) {
    TDoc& doc = OpenMemory("first\r\nsecond\r\n", kFormatPlainText);
    doc.SetFlag(kFlagHasWindow, true);
    // The line end after "second" was read but is not written back.
    EXPECT_EQ(WriteToFile(doc, "out.txt"), "first\r\nsecond");
    // A selection that ends inside a paragraph ends there too.
    const TFragment part{{0, 2, 0, 0}, {1, 3, 0, 0}};
    // From position 2 of the first paragraph to position 3 of the second: "rst" and "sec".
    EXPECT_EQ(WriteToFile(doc, "part.txt", 0, &part), "rst\r\nsec");
}

TEST_F(PlainTextTest, LastParagraphWithoutMarkKeepsItsLastCharacter) {
    // Regression: the paragraph mark that is not there must not cost a letter.
    TDoc& doc = OpenMemory("no mark at the end", kFormatPlainText);
    EXPECT_EQ(WriteToFile(doc, "out.txt"), "no mark at the end");
}

TEST_F(PlainTextTest, WriterMapsSpecialCodes) {
    TDoc& doc = OpenMemory("a\tb\x0C" "c\x96" "d\x97" "e\x1F" "f\x10" "g\xA0" "h", kFormatPlainText);
    // In a file, tab, page break and dashes come back as read. The optional hyphen between "e" and
    // "f" vanishes, the nonbreaking hyphen becomes "-" and the nonbreaking space a plain one.
    EXPECT_EQ(WriteToFile(doc, "n.txt"), "a\tb\x0C" "c\x96" "d\x97" "ef-g h");
    // For analysis each of these codes becomes one character, a space or a hyphen, so the optional
    // hyphen shows here too and the 15 characters read give 15 written.
    EXPECT_EQ(WriteMemory(doc, kSaveForAnalysis), "a b c-d-e-f-g h");
}

TEST_F(PlainTextTest, CodesAreWrittenWhereverTheyFallInALongParagraph) {
    // A paragraph's text is searched for codes many bytes at a time: a tab
    // (kept) and an optional hyphen (dropped) at every place of a long one,
    // and bytes above 0x7F, which are text.
    for (const auto& [code, written] : std::vector<std::pair<std::string, std::string>>{{"\t", "\t"}, {"\x1F", ""}}) {
        for (size_t at = 0; at < 40; ++at) {
            SCOPED_TRACE("code " + std::to_string(static_cast<int>(code[0])) + " at " + std::to_string(at));
            // The text around the code is always 40 bytes long, so only the place of the code
            // changes, from the first byte to just before the last "z".
            const std::string before(at, '\xE9'), after(40 - at, 'z');
            TDoc& doc = OpenMemory(before + code + after, kFormatPlainText);
            EXPECT_EQ(WriteToFile(doc, "long.txt"), before + written + after);
        }
    }
}

class PlainTextListTest : public PlainTextTest {
protected:
    // The first paragraph in a numbered list, the second in a bulleted one,
    // their labels set by hand.
    void MakeList(TDoc& doc) {
        // The document must have at least two paragraphs. Lists.Add takes over the list and
        // returns the value that links the paragraph to it.
        auto numbered = std::make_unique<TAutoList>();
        numbered->SingleLevel = 1;
        numbered->Levels[0].Follow = kFollowNothing;
        auto bullets = std::make_unique<TAutoList>();
        bullets->SingleLevel = 1;
        bullets->Levels[0].NumberFormat = kFormatBullet;
        doc.Par(0).Format[kParList] = doc.Lists.Add(std::move(numbered));
        doc.Par(0).ListMarker = std::make_unique<TPar>(&doc);
        // The label is a paragraph of its own. It is set directly, so the tests do not depend on
        // numbering being worked out.
        doc.Par(0).ListMarker->SetStream("1.", 2);
        doc.Par(1).Format[kParList] = doc.Lists.Add(std::move(bullets));
        doc.Par(1).ListMarker = std::make_unique<TPar>(&doc);
        doc.Par(1).ListMarker->SetStream("\x95", 1);
    }
};

TEST_F(PlainTextListTest, MarkersPrecedeListParagraphsInFiles) {
    TDoc& doc = OpenMemory("one\r\ntwo", kFormatPlainText);
    MakeList(doc);
    // A space follows the label although the numbered list asks for nothing after it, and the
    // bullet \x95 is written as "*".
    EXPECT_EQ(WriteToFile(doc, "list.txt"), "1. one\r\n* two");
    const std::string wide = WriteToFile(doc, "list16.txt", kSaveWideText);
    // Thirteen characters of two bytes each, low byte first and without a byte order mark, make 26
    // bytes.
    EXPECT_EQ(wide, std::string("1\0.\0 \0o\0n\0e\0\r\0\n\0*\0 \0t\0w\0o\0", 26));
}

TEST_F(PlainTextListTest, MemoryTargetsGetNoMarkers) {
    TDoc& doc = OpenMemory("one\r\ntwo", kFormatPlainText);
    MakeList(doc);
    EXPECT_EQ(WriteMemory(doc), "one\r\ntwo");
    // For analysis the paragraph end becomes a space as well.
    EXPECT_EQ(WriteMemory(doc, kSaveForAnalysis), "one two");
}

} // namespace
