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

// Note fields lie beside the line, found by its address: a line made where a
// freed one lay starts without them, and setting them all back to their
// defaults leaves nothing behind.
TEST(LineStorageTest, NoteFieldsBelongToTheirLineOnly) {
    auto noted = std::make_unique<TLine>(nullptr);
    noted->SetTopExtra(18);
    noted->SetLastFootnoteRef(7);
    noted->SetLastNoteRef(true, 9);
    auto plain = std::make_unique<TLine>(nullptr);
    EXPECT_EQ(noted->TopExtra(), 18);
    EXPECT_EQ(noted->TopExtra2(), 0);
    EXPECT_EQ(noted->LastFootnoteRef(), 7u);
    EXPECT_EQ(noted->LastEndnoteRef(), 9u);
    EXPECT_EQ(plain->TopExtra(), 0);
    EXPECT_EQ(plain->LastNoteRef(false), kNoObject);

    // A chunk hands its freed slot out first: the new line lies where the
    // freed one did.
    noted.reset();
    auto reused = std::make_unique<TLine>(nullptr);
    EXPECT_EQ(reused->TopExtra(), 0);
    reused->SetTopExtra2(4);
    EXPECT_EQ(reused->TopExtra(), 0) << "nothing of the freed line's fields";
    EXPECT_EQ(reused->LastFootnoteRef(), kNoObject);
    EXPECT_EQ(reused->LastEndnoteRef(), kNoObject);
    reused->SetTopExtra2(0);
    reused->SetLastFootnoteRef(3);
    EXPECT_EQ(reused->TopExtra2(), 0);
    EXPECT_EQ(reused->LastFootnoteRef(), 3u);
}

} // namespace
