#pragma once

#include "document/TextPos.h"

#include <cstdint>

// What a change asks of the refresh that follows it. The refresh that carries
// these requests out comes with the view code; this is the record, the merge
// of requests and the saving around nested layout work.
class TPostActions {
public:
    static constexpr int32_t kNone = INT32_MIN; // 0x80000000

    TPostActions() = default;
    TPostActions(const TPostActions&) = delete;
    TPostActions& operator=(const TPostActions&) = delete;

    // The caret stays as it is.
    void Reset();
    void Assign(const TPostActions& other);

    bool FullRefresh = false;
    int32_t ReflowFrom = kNone;     // global paragraph index
    int32_t RepaginateFrom = kNone; // page index; none = not known
    TTextPos Caret;
    TCompoundFragment Selection;
};
