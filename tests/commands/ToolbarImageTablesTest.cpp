/*
 * Checks the two text tables behind the toolbar pictures, both read from resources. One lists a
 * picture id per line, the other pairs an alias with a listed id. Sorted, unique ids matter
 * because they are looked up by binary search.
 */
#include "foundation/system/Resources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The lines of a text resource, comments and blank lines left out.
std::vector<std::string> Lines(const char* name) {
    const TResourceBlock block = LoadResourceData(name, "TOOLBARIMAGECOMMANDS");
    EXPECT_NE(block.Data, nullptr) << name;
    // The block's size sets the length, so the text needs no terminating zero.
    std::istringstream in(std::string(reinterpret_cast<const char*>(block.Data), block.Size));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#')
            lines.push_back(line);
    return lines;
}

// Parsed as 64 bits, so an id too large for int32_t shows up in the range check and is not cut
// short.
std::vector<int64_t> PictureIds() {
    std::vector<int64_t> ids;
    for (const std::string& line : Lines("TOOLBARIMAGECOMMANDS"))
        ids.push_back(std::stoll(line));
    return ids;
}

TEST(ToolbarImageTablesTest, PictureIdsAscendFromZeroAndFitInt32) {
    const std::vector<int64_t> ids = PictureIds();
    // At 16 pixels a picture, 4592 / 16 = 287.
    ASSERT_EQ(ids.size(), 287u) << "one id per picture of the 4592-pixel strips";
    EXPECT_EQ(ids.front(), 0);
    // Looks for a neighbouring pair whose left id is greater or equal, so a repeated id fails as
    // well as a wrong order.
    EXPECT_TRUE(std::adjacent_find(ids.begin(), ids.end(), std::greater_equal<int64_t>()) == ids.end())
        << "strictly ascending, for the binary search";
    EXPECT_LE(ids.back(), INT32_MAX);
}

TEST(ToolbarImageTablesTest, AliasesPointAtListedPictures) {
    const std::vector<int64_t> ids = PictureIds();
    const std::vector<std::string> lines = Lines("TOOLBARIMAGEALIASES");
    EXPECT_FALSE(lines.empty());
    std::vector<int64_t> seen;
    for (const std::string& line : lines) {
        SCOPED_TRACE(line);
        const size_t tab = line.find('\t');
        ASSERT_NE(tab, std::string::npos);
        // The alias stands before the tab and the id of its picture after it.
        const int64_t from = std::stoll(line.substr(0, tab)), to = std::stoll(line.substr(tab + 1));
        EXPECT_TRUE(std::binary_search(ids.begin(), ids.end(), to)) << "the picture exists";
        EXPECT_FALSE(std::binary_search(ids.begin(), ids.end(), from)) << "an alias never hides a picture";
        EXPECT_EQ(std::count(seen.begin(), seen.end(), from), 0) << "one alias per id";
        seen.push_back(from);
    }
}

} // namespace
