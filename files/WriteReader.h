#pragma once

#include "document/Line.h"

#include <cstdint>
#include <functional>
#include <memory>

class TDoc;
class TDocPicture;
struct TDocReadContext;

// Reads a Windows Write document (format 5): text, fonts, character runs,
// paragraph properties and metafile pictures; headers, footers, bitmaps and
// embedded objects are passed over. A file whose offsets or sizes leave the
// file, whose runs do not advance, or whose tables are too large is refused
// with "Error opening document" and the open fails.
bool ReadWriFile(TDocReadContext& context);

// Largest Write file read: the page numbers of the format are 16-bit.
constexpr int64_t kWriMaxFileSize = int64_t(65535) * 128;

// Documents keep no table of objects yet. A picture read from a Write file is
// handed to this receiver, which returns the handle its item names; without a
// receiver, or when it returns kNoObject, the picture is checked and dropped.
using TWriPictureReceiver = std::function<TObjectHandle(TDoc& doc, std::unique_ptr<TDocPicture> picture)>;
void SetWriPictureReceiver(TWriPictureReceiver receiver);
