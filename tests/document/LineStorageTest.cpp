#include "document/Line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

// Lines share chunks: however they are made and freed, no two live lines
// overlap, and a line's fields stay as written while others come and go.
TEST(LineStorageTest, LinesMadeAndFreedInAnyOrderStayApart) {
    std::vector<std::unique_ptr<TLine>> lines;
    int32_t next = 0;
    const auto make = [&](size_t count) {
        for (size_t i = 0; i < count; ++i) {
            lines.push_back(std::make_unique<TLine>(nullptr));
            lines.back()->LineIndex = next++;
            lines.back()->Positions.assign(3, lines.back()->LineIndex);
        }
    };
    const auto check = [&] {
        std::vector<uintptr_t> addresses;
        for (const auto& line : lines) {
            if (!line)
                continue;
            addresses.push_back(reinterpret_cast<uintptr_t>(line.get()));
            ASSERT_EQ(line->Positions, std::vector<int32_t>(3, line->LineIndex));
        }
        std::sort(addresses.begin(), addresses.end());
        for (size_t i = 1; i < addresses.size(); ++i)
            ASSERT_GE(addresses[i] - addresses[i - 1], sizeof(TLine));
    };
    make(1500); // several chunks
    for (size_t i = 0; i < lines.size(); i += 3)
        lines[i].reset(); // a slot freed in every chunk
    check();
    make(700); // into the freed slots first
    check();
    for (size_t i = 0; i < 1500; ++i)
        lines[i].reset(); // whole chunks emptied
    check();
    make(300);
    check();
    lines.clear();
    make(10);
    check();
}

} // namespace
