#include "foundation/system/Help.h"

namespace {
std::vector<int32_t>& Requested() {
    static std::vector<int32_t> requested;
    return requested;
}
} // namespace

void ShowHelpTopic(int32_t helpContextId) {
    constexpr size_t kMaxRecorded = 256;
    auto& requested = Requested();
    if (requested.size() >= kMaxRecorded)
        requested.erase(requested.begin());
    requested.push_back(helpContextId);
}

const std::vector<int32_t>& RequestedHelpTopics() { return Requested(); }

void ClearRequestedHelpTopics() { Requested().clear(); }
