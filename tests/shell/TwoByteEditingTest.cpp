// Keys on Japanese 8-bit text in a document window: a character of a lead and
// a trail byte is stepped over and deleted whole.
#include "DocWindowTestSupport.h"

#include <fstream>

namespace {

constexpr uint16_t kVkBack = 8, kVkLeft = 37, kVkRight = 39, kVkDelete = 46;

class TwoByteEditingTest : public DocWindowTest {
protected:
    // "a", two U+00D7 in a Shift-JIS font, "b".
    TDoc& OpenJapanese() {
        const std::string path = Folder + "japanese.rtf";
        std::ofstream(path, std::ios::binary) << "{\\rtf1\\ansi{\\fonttbl{\\f0 " << kTestFontName << ";}{\\f1\\fcharset128 "
                                              << kTestFontName << ";}}\\pard\\plain\\f0\\fs24 a{\\f1 \\'81\\'7e\\'81\\'7e}b\\par}";
        EXPECT_TRUE(Registry().OpenDocument(path, kFormatDetect, kOpenFromUser));
        TDoc& doc = *Registry().ActiveDocument();
        platform::ProcessPendingEvents();
        return doc;
    }
};

TEST_F(TwoByteEditingTest, ArrowsBackspaceAndDeleteTakeWholeCharacters) {
    TDoc& doc = OpenJapanese();
    ASSERT_EQ(Text(doc, 0), "a\x81\x7E\x81\x7E" "b");
    CaretAt(doc, 0, 1);
    Press(doc, kVkRight);
    EXPECT_EQ(doc.Caret.Offset, 3);
    Press(doc, kVkRight);
    EXPECT_EQ(doc.Caret.Offset, 5);
    Press(doc, kVkLeft);
    EXPECT_EQ(doc.Caret.Offset, 3);
    Press(doc, kVkBack);
    EXPECT_EQ(Text(doc, 0), "a\x81\x7E" "b");
    EXPECT_EQ(doc.Caret.Offset, 1);
    Press(doc, kVkDelete);
    EXPECT_EQ(Text(doc, 0), "ab");
}

} // namespace
