/*
 * Each clock asks its replacement function first and reads the chrono clock only when none is set.
 * Ticks count from wherever steady_clock starts, so only the difference between two of them means
 * anything.
 */
#include "platform/Clock.h"

#include <chrono>
#include <utility>

namespace platform {
namespace {
std::function<uint64_t()> g_ticks;
std::function<int64_t()> g_wall;
} // namespace

uint64_t TickCount() {
    if (g_ticks)
        return g_ticks();
    using namespace std::chrono;
    return uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

int64_t WallClockNanoseconds() {
    if (g_wall)
        return g_wall();
    using namespace std::chrono;
    return int64_t(duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count());
}

void SetTickSource(std::function<uint64_t()> ticks) { g_ticks = std::move(ticks); }

void SetWallClockSource(std::function<int64_t()> nanoseconds) { g_wall = std::move(nanoseconds); }

} // namespace platform
