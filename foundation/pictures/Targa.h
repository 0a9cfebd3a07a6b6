#pragma once

#include "foundation/pictures/Graphics.h"

// A bitmap read from a Targa file: colour-mapped, true-colour and grey,
// uncompressed or run-length coded. Depth 1 gives a 1-bit bitmap, depth 8 an
// 8-bit bitmap, depths 16, 24 and 32 a 24-bit bitmap (alpha dropped). Saving
// writes the bitmap's own format. Damage raises EAbort.
class TTargaImage : public TBitmap {
public:
    using TBitmap::TBitmap;

    void LoadFromStream(TByteReader& stream) override;
};

// Registers "tga".
void RegisterTargaPictureFormat();
