#pragma once

#include <cstddef>
#include <cstdint>

// The table of resources compiled into the program. The build generates it
// from resources/data (see resources/ResGen.cpp); only foundation/system/Resources.cpp
// reads it.
struct TBuiltInResource {
    const char* Type;
    const char* Name;
    const uint8_t* Data;
    uint32_t Size;
};

extern const TBuiltInResource kBuiltInResources[];
extern const size_t kBuiltInResourceCount;
