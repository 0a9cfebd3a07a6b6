#pragma once

#include <atomic>
#include <cstddef>
#include <thread>

// While a tool reads a whole document to write it out at once, the heap
// grows by tens of megabytes and each fresh page costs the reader a fault of
// its own. A pre-faulter keeps the pages just above the heap's top faulted in
// on a thread of its own, a few megabytes ahead of the reader, which then
// finds them ready. Pages are faulted in as if written, their bytes untouched,
// so nothing the program reads changes.
//
// It asks the allocator to grow the heap by the lead each time (so that what
// lies above the top is mapped), which also fixes the allocator's threshold
// for mapping large blocks on their own: meant for a process that ends after
// its one document, not for a window that lives on.
class THeapPrefault {
public:
    static constexpr std::size_t kDefaultLead = std::size_t(4) << 20;

    explicit THeapPrefault(std::size_t lead = kDefaultLead);
    ~THeapPrefault();
    THeapPrefault(const THeapPrefault&) = delete;
    THeapPrefault& operator=(const THeapPrefault&) = delete;

    // False where the system cannot fault pages in without writing them.
    bool Running() const { return m_thread.joinable(); }
    // How much of the heap the thread has faulted in so far.
    std::size_t FaultedBytes() const { return m_faulted.load(std::memory_order_relaxed); }

private:
    void Run();

    std::atomic<bool> m_stop{false};
    std::atomic<std::size_t> m_faulted{0};
    std::thread m_thread;
};
