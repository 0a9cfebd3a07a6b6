/*
 * Holds the time of the last user action and compares it with the platform's clock.
 */
#include "foundation/system/UserActivity.h"

#include "platform/Clock.h"

#include <utility>

namespace {
// Stays 0 until the first NoteUserActivity, so pauses are measured from the clock's zero.
uint64_t g_lastActivity = 0;
} // namespace

uint64_t TickCount() { return platform::TickCount(); }

void SetTickCountOverride(std::function<uint64_t()> clock) { platform::SetTickSource(std::move(clock)); }

void NoteUserActivity() { g_lastActivity = TickCount(); }

uint64_t LastUserActivity() { return g_lastActivity; }

bool TimeSinceUserActivity(uint64_t milliseconds) { return TickCount() - g_lastActivity >= milliseconds; }
