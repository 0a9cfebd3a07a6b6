#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Online help: a help context id is turned into a page of the help site.
// Until the help manager exists the request is only recorded.
void ShowHelpTopic(int32_t helpContextId);

const std::vector<int32_t>& RequestedHelpTopics();
void ClearRequestedHelpTopics();
