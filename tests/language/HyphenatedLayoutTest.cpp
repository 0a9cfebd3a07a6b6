/*
 * Checks automatic hyphenation from end to end, once through page layout and once through the
 * command-line tool. The layout test loads RTF from memory, paginates it and compares the break of
 * each hyphenated line with the points the language data gives for the whole word. The tool test
 * runs the built program through a shell and searches its printed text.
 */
#include "document/Document.h"
#include "document/Line.h"
#include "document/Paragraph.h"
#include "files/FormatCodes.h"
#include "files/OpenDriver.h"
#include "language/HyphManager.h"
#include "support/SharedServicesFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <string>
#include <vector>

namespace {

// Two narrow columns of long English words with automatic hyphenation: the
// lines that end hyphenated break their word where the module allows.
class HyphenatedLayoutTest : public SharedServicesTest {};

TEST_F(HyphenatedLayoutTest, TwoColumnsBreakLongWordsAtModulePoints) {
    // The page leaves 6000 - 1000 = 5000 twips, and two columns with 200 between them get 2400
    // each, or 120 points. At 12-point type the long words then have to break.
    const std::string rtf =
        "{\\rtf1\\ansi\\deff0\\hyphauto1\\hyphhotz0\\paperw6000\\paperh8000\\margl500\\margr500\\margt500\\margb500"
        "{\\fonttbl{\\f0 Times New Roman;}}\\sectd\\cols2\\colsx200"
        "\\pard\\lang1033\\f0\\fs24 The extraordinarily complicated demonstration characterises uncharacteristically "
        "incomprehensible documentation; nevertheless responsibilities accumulate internationally.\\par}";
    TDoc doc(THeadless::Yes);
    TDocOpeningOptions open;
    open.Source = kSourceMemory;
    open.Format = kFormatRtf;
    open.Buffer = reinterpret_cast<const uint8_t*>(rtf.data());
    open.Length = static_cast<int32_t>(rtf.size());
    ASSERT_TRUE(OpenDocument(doc, open));
    doc.RebuildSectionRanges();
    doc.UpdateSectionPixelMetrics();
    doc.Paginate(0, 0x7FFFFFFF, 0);
    const TPar& par = doc.Par(0);
    const std::string text(reinterpret_cast<const char*>(par.PlainText().Data()), static_cast<size_t>(par.CharCount()));
    TLangHyphData& english = GetHyphManager().GetLangData(1033);
    int hyphenated = 0;
    // The last line ends with the paragraph rather than inside a word, so it is left out. Writing
    // i + 1 also keeps an empty list from wrapping below zero.
    for (size_t i = 0; i + 1 < par.Lines.size(); ++i) {
        const TLine& line = *par.Lines[i];
        if (!line.Hyphenated)
            continue;
        ++hyphenated;
        const size_t end = static_cast<size_t>(line.FirstChar + line.CharCount);
        // Finds the whole word around the break, even if it began on an earlier line. With no
        // space before it, npos + 1 wraps to 0, the start of the text. A line ending in "incompre"
        // would give end - start = 8.
        const size_t start = text.find_last_of(' ', end - 1) + 1;
        size_t stop = end;
        while (stop < text.size() && std::isalpha(static_cast<unsigned char>(text[stop])))
            ++stop;
        const std::string word = text.substr(start, stop - start);
        std::vector<int32_t> points;
        english.Hyphenate(word, points);
        SCOPED_TRACE(word);
        EXPECT_NE(std::find(points.begin(), points.end(), static_cast<int32_t>(end - start)), points.end());
    }
    std::string lines;
    for (const auto& line : par.Lines)
        lines += text.substr(static_cast<size_t>(line->FirstChar), static_cast<size_t>(line->CharCount)) + "|";
    // Without this the test would pass on a layout that hyphenated nothing.
    EXPECT_GT(hyphenated, 0) << lines << " auto " << int(doc.AutoHyphenation);
}

} // namespace

namespace {

// Returns the output with stderr folded in, so error messages can be searched too. It is empty if
// the pipe cannot be opened.
std::string RunTool(const std::string& args) {
    std::string out;
    FILE* pipe = ::popen((std::string(QUL_QTOOL_FILE) + " " + args + " 2>&1").c_str(), "r");
    if (!pipe)
        return out;
    char buffer[512];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        out.append(buffer, n);
    ::pclose(pipe);
    return out;
}

TEST(HyphenateToolTest, PrintsThePointsAndTheirSource) {
    if (::access(QUL_QTOOL_FILE, X_OK) != 0)
        GTEST_SKIP() << "qtool is not built";
    const std::string out = RunTool("hyphenate en-US hyphenation xylophonically");
    // The points count the letters before each break: "hy" is 2 and "hyphen" is 6.
    EXPECT_NE(out.find("hyphenation: hy-phen-ation (points 2 6, from the dictionary)\n"), std::string::npos) << out;
    EXPECT_NE(out.find("xylophonically: "), std::string::npos) << out;
    EXPECT_NE(out.find(", from the patterns)"), std::string::npos) << out;
    const std::string german = RunTool("hyphenate de-DE Silbentrennung");
    EXPECT_NE(german.find("Sil-ben-tren-nung"), std::string::npos) << german;
    EXPECT_NE(RunTool("hyphenate xx-nowhere word").find("unknown language"), std::string::npos);
}

} // namespace
