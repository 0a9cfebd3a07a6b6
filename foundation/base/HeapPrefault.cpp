#include "foundation/base/HeapPrefault.h"

#include <chrono>
#include <climits>
#include <cstdint>
#include <system_error>

#include <malloc.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace {

// The allocator's own default, put back when the reading is done.
constexpr int kDefaultTopPad = 128 * 1024;

uintptr_t PageSize() {
    static const uintptr_t size = [] {
        const long page = sysconf(_SC_PAGESIZE);
        return page > 0 ? static_cast<uintptr_t>(page) : uintptr_t(4096);
    }();
    return size;
}

// The program break, read without moving it; safe beside the allocator.
uintptr_t HeapTop() { return static_cast<uintptr_t>(syscall(SYS_brk, 0)) & ~(PageSize() - 1); }

} // namespace

THeapPrefault::THeapPrefault(std::size_t lead) {
    const uintptr_t top = HeapTop();
    // A kernel that does not know the advice says so for an empty range.
    if (top == 0 || madvise(reinterpret_cast<void*>(top), 0, MADV_POPULATE_WRITE) != 0)
        return;
    mallopt(M_TOP_PAD, static_cast<int>(lead > INT_MAX ? INT_MAX : lead));
    try {
        m_thread = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        mallopt(M_TOP_PAD, kDefaultTopPad);
    }
}

THeapPrefault::~THeapPrefault() {
    if (!m_thread.joinable())
        return;
    m_stop.store(true, std::memory_order_relaxed);
    m_thread.join();
    mallopt(M_TOP_PAD, kDefaultTopPad);
}

void THeapPrefault::Run() {
    uintptr_t done = HeapTop();
    while (!m_stop.load(std::memory_order_relaxed)) {
        const uintptr_t top = HeapTop();
        if (top > done) {
            // A range the allocator gave back meanwhile fails harmlessly.
            if (madvise(reinterpret_cast<void*>(done), top - done, MADV_POPULATE_WRITE) == 0)
                m_faulted.fetch_add(top - done, std::memory_order_relaxed);
            done = top;
        } else {
            done = top; // trimmed, or unchanged
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
}
