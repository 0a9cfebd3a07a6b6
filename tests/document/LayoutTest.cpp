#include "document/Document.h"
#include "document/Layout.h"
#include "document/Paragraph.h"
#include "document/ParStream.h"
#include "foundation/FontManager.h"

#include "tests/support/SharedServicesFixture.h"
#include "tests/support/TestFont.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A content stream written the way the paragraph keeps it.
class TStreamText {
public:
    TStreamText& Item(uint8_t kind, uint32_t value) {
        const uint8_t bytes[8] = {0, kind, 0, uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16),
                                  uint8_t(value >> 24), 1};
        m_bytes.insert(m_bytes.end(), bytes, bytes + 8);
        return *this;
    }
    TStreamText& Text(const std::string& text) {
        m_bytes.insert(m_bytes.end(), text.begin(), text.end());
        return *this;
    }
    TStreamText& Special(uint8_t code) { return Item(kItemSpecialChar, code); }
    TStreamText& End() { return Special(kCodeParEnd); }
    const std::vector<uint8_t>& Bytes() const { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};

class LayoutTest : public SharedServicesTest {
protected:
    void SetUp() override {
        SharedServicesTest::SetUp();
        ASSERT_TRUE(LoadTestFont());
        m_font = TestFontEntry();
        m_doc = std::make_unique<TDoc>(THeadless::Yes);
    }
    void TearDown() override {
        m_doc.reset();
        ResetLayoutServices();
        SharedServicesTest::TearDown();
    }
    // The test font at 12 points, then the body.
    TStreamText Mono(int32_t halfPoints = 24) {
        TStreamText s;
        s.Item(kCharFont, uint32_t(m_font)).Item(kCharSize, uint32_t(halfPoints));
        return s;
    }
    TPar& Layout(const TStreamText& stream, int32_t widthTwips) {
        TPar& par = m_doc->Par(0);
        par.SetStream(stream.Bytes().data(), int32_t(stream.Bytes().size()));
        par.RebuildLines(true, widthTwips);
        return par;
    }

    int32_t m_font = 0;
    std::unique_ptr<TDoc> m_doc;
};

TEST_F(LayoutTest, TestFontAdvancesFollowByArithmetic) {
    TPar& par = Layout(Mono().Text("abc").End(), 9000);
    ASSERT_EQ(par.LineCount(), 1);
    const TLine& line = *par.Lines[0];
    // 12 pt at 96 dpi is a 16-pixel em, 128 layout units: half of it per character.
    EXPECT_EQ(line.Positions, (std::vector<int32_t>{0, 64, 128, 192, 256}));
    EXPECT_EQ(line.Ascent, 12);
    EXPECT_EQ(line.Descent, 4);
    EXPECT_EQ(line.Height, 16);
}

} // namespace
