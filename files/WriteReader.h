#pragma once

#include "document/Line.h"

#include <cstdint>
#include <memory>

class TDoc;
struct TDocReadContext;

// Reads a Windows Write document (format 5): text, fonts, character runs,
// paragraph properties and metafile pictures; headers, footers, bitmaps and
// embedded objects are passed over. A file whose offsets or sizes leave the
// file, whose runs do not advance, or whose tables are too large is refused
// with "Error opening document" and the open fails.
bool ReadWriFile(TDocReadContext& context);

// Largest Write file read: the page numbers of the format are 16-bit.
constexpr int64_t kWriMaxFileSize = int64_t(65535) * 128;

