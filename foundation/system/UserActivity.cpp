#include "foundation/system/UserActivity.h"

#include <chrono>
#include <utility>

namespace {
std::function<uint64_t()> g_clock;
uint64_t g_lastActivity = 0;
} // namespace

uint64_t TickCount() {
    if (g_clock)
        return g_clock();
    using namespace std::chrono;
    return uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void SetTickCountOverride(std::function<uint64_t()> clock) { g_clock = std::move(clock); }

void NoteUserActivity() { g_lastActivity = TickCount(); }

uint64_t LastUserActivity() { return g_lastActivity; }

bool TimeSinceUserActivity(uint64_t milliseconds) { return TickCount() - g_lastActivity >= milliseconds; }
