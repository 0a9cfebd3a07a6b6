#pragma once

#include <cstdint>

struct TDocWriteContext;

// Writes the context's document, or its saving range, as a WordprocessingML
// package into the context's output (the save driver's new file, or its
// memory target). 0 when written, 2 when the package could not be written.
int32_t WriteDocx(TDocWriteContext& context);
