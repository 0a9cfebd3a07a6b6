#pragma once

#include "foundation/pictures/Graphics.h"

// A bitmap read from a PCX file (versions 0, 2 and 5; 1, 3 or 4 planes).
// One or four bits in all give a 4-bit bitmap with the header's 16 colours,
// eight bits an 8-bit bitmap with the 256 colours at the end of the file, and
// the rest a 24-bit bitmap (three 8-bit planes are red, green, blue).
// Saving writes the bitmap's own format. Damage raises EAbort.
class TPCXImage : public TBitmap {
public:
    using TBitmap::TBitmap;

    void LoadFromStream(TByteReader& stream) override;
};

// Registers "pcx".
void RegisterPcxPictureFormat();
