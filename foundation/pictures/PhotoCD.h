#pragma once

#include "foundation/pictures/Graphics.h"

// The base image (768 × 512, turned upright for portrait pictures) of a
// Photo CD file, as a 24-bit bitmap. Saving writes the bitmap's own format.
// A file too short for the base image raises EAbort.
class TPCDImage : public TBitmap {
public:
    using TBitmap::TBitmap;

    void LoadFromStream(TByteReader& stream) override;
};

// Registers "pcd".
void RegisterPhotoCDPictureFormat();
