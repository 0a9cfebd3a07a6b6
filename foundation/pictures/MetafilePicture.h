#pragma once

#include "foundation/pictures/Graphics.h"
#include "foundation/pictures/Metafile.h"

class TJpegImage;

// A metafile as a picture of the picture-format registry ("emf", "wmf").
class TMetafilePicture : public TPicture {
public:
    TMetafile Metafile;

    // The frame in pixels of a 96-dpi reference device (the bounds when the
    // metafile gives no frame).
    int32_t Width() const override;
    int32_t Height() const override;
    void LoadFromStream(TByteReader& stream) override;
    void SaveToStream(std::vector<uint8_t>& stream) override;
};

// Plays the metafile on white into a bitmap of the given size, or, when the
// width is 0, of its frame in reference-device pixels; then reduces the
// bitmap to an exact palette when its colours allow.
void RenderEnhMetafile(const TMetafile& metafile, TBitmap& bitmap, int32_t width = 0, int32_t height = 0);
// The same into a new bitmap; null on any failure (no exception escapes).
std::unique_ptr<TBitmap> EnhMetafileToBitmap(const TMetafile& metafile, int32_t width = 0, int32_t height = 0);
void EnhMetafileToJpeg(const TMetafile& metafile, TJpegImage& jpeg, int32_t width = 0, int32_t height = 0);
// Records the bitmap at its own size; a transparent bitmap's transparent
// colour becomes white.
TMetafile BitmapToEnhMetafile(const TBitmap& bitmap);
