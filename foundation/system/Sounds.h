#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Sound events. Code anywhere plays an event by its number; until the sound
// manager exists nothing is heard, but the events are recorded so that a
// test can see which one was played.
constexpr int32_t kEventStart = 200;
constexpr int32_t kEventExit = 220;
constexpr int32_t kEventMessageBase = 1000; // + message kind 0 to 3

void PlayEvent(int32_t eventId);

// The events played since the last clear, oldest first.
const std::vector<int32_t>& PlayedEvents();
void ClearPlayedEvents();
