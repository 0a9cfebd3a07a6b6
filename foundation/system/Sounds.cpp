#include "foundation/system/Sounds.h"

namespace {
std::vector<int32_t>& Played() {
    static std::vector<int32_t> played;
    return played;
}
} // namespace

void PlayEvent(int32_t eventId) {
    // Bounded so that a long session without a sound manager cannot grow it.
    constexpr size_t kMaxRecorded = 4096;
    auto& played = Played();
    if (played.size() >= kMaxRecorded)
        played.erase(played.begin(), played.begin() + kMaxRecorded / 2);
    played.push_back(eventId);
}

const std::vector<int32_t>& PlayedEvents() { return Played(); }

void ClearPlayedEvents() { Played().clear(); }
