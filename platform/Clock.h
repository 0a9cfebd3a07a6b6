#pragma once

#include <cstdint>
#include <functional>

// The program's two clocks: a steady tick count in milliseconds, which timers
// and intervals are measured with, and the wall clock. Tests replace either
// to drive time; an empty function goes back to the system's clock.
namespace platform {

uint64_t TickCount();
// Nanoseconds since 1970-01-01 UTC.
int64_t WallClockNanoseconds();

void SetTickSource(std::function<uint64_t()> ticks);
void SetWallClockSource(std::function<int64_t()> nanoseconds);

} // namespace platform
