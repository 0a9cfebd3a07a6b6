#pragma once

#include <cstdint>
#include <functional>

// The time of the user's last action, which the idle work measures its pauses
// from. Times are milliseconds of a steady clock.
uint64_t TickCount();
// Tests pin the clock; an empty function goes back to the steady clock.
void SetTickCountOverride(std::function<uint64_t()> clock);

void NoteUserActivity();
uint64_t LastUserActivity();
// True when at least that many milliseconds passed since the last action.
bool TimeSinceUserActivity(uint64_t milliseconds);
