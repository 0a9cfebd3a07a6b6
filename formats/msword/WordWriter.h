#pragma once

#include <cstdint>

struct TDocWriteContext;

// Writes the context's document, or its saving range, as a Word 97-2003
// binary file into the context's output (the save driver's new file, or its
// memory target). 0 when written, 2 when any step failed.
int32_t WriteWordDoc(TDocWriteContext& context);
