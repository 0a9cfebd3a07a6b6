#pragma once

struct TDocReadContext;

// Reads a WordprocessingML package (document or template) into the
// context's document; false when it has no main document with content or
// the reading failed (with a message for a failure).
bool ReadDocx(TDocReadContext& context);
