/*
 * Checks that pre-faulting a growing heap leaves the bytes already written to it unchanged. The
 * pre-faulter is created before the first allocation, the blocks are filled while it exists, and
 * they are compared once it has reported some faulted bytes.
 */
#include "foundation/base/HeapPrefault.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

// Blocks below the allocator's threshold for mapping them apart, so that
// they come from the heap the pre-faulter works on.
constexpr std::size_t kBlock = 48 << 10;

TEST(HeapPrefaultTest, FaultsTheGrowingHeapInWithoutTouchingWhatIsWritten) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator does not grow the heap the pre-faulter follows";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "the sanitizer's allocator does not grow the heap the pre-faulter follows";
#endif
#endif
    THeapPrefault prefault(std::size_t(1) << 20);
    if (!prefault.Running())
        GTEST_SKIP() << "the kernel cannot fault pages in without writing them";
    std::vector<uint8_t*> blocks;
    for (int n = 0; n < 256; ++n) { // 12 MiB, the heap growing many times
        auto* block = static_cast<uint8_t*>(std::malloc(kBlock));
        ASSERT_NE(block, nullptr);
        // The pattern starts at n and steps by 7 modulo 256 (block 2 holds 2, 9, 16, ...), so a
        // page reset to zeros after the write would show.
        for (std::size_t i = 0; i < kBlock; ++i)
            block[i] = static_cast<uint8_t>(n + i * 7);
        blocks.push_back(block);
        if (n % 16 == 15)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The count may still be zero when the filling ends, so it is polled for up to five seconds,
    // leaving at the first non-zero value.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (prefault.FaultedBytes() == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_GT(prefault.FaultedBytes(), 0u);
    for (int n = 0; n < 256; ++n) {
        const uint8_t* block = blocks[static_cast<std::size_t>(n)];
        // Counting the differences gives one failure for a damaged block instead of up to 49152.
        std::size_t wrong = 0;
        for (std::size_t i = 0; i < kBlock; ++i)
            wrong += block[i] != static_cast<uint8_t>(n + i * 7);
        EXPECT_EQ(wrong, 0u) << "block " << n;
    }
    for (uint8_t* block : blocks)
        std::free(block);
}

} // namespace
