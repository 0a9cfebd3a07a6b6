#pragma once

#include <cstdint>
#include <vector>

struct TDocReadContext;
class TDocObject;

// A picture from the bytes of a package entry, its kind sniffed (PNG, JPEG,
// enhanced or Windows metafile), added to the document at its natural size;
// null for other data and for data the picture readers refuse.
TDocObject* AddPackagePicture(TDocReadContext& context, const std::vector<uint8_t>& bytes);
