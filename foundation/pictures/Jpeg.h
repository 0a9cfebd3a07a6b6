#pragma once

#include "foundation/pictures/Graphics.h"

// A bitmap read from and written as a JPEG file through libjpeg. Colour
// pictures become 24-bit bitmaps and greyscale ones 8-bit bitmaps with a grey
// ramp. A damaged file raises EAbort.
class TJpegImage : public TBitmap {
public:
    using TBitmap::TBitmap;

    // 1 to 100, used when the picture is saved.
    int32_t CompressionQuality() const { return m_quality; }
    void SetCompressionQuality(int32_t quality);

    void LoadFromStream(TByteReader& stream) override;
    // Reads the picture with both sides divided by the largest of 8, 4, 2
    // and 1 that is at most `factor`, rounded up: libjpeg scales while it
    // decodes, so the full pixels are never held.
    void LoadReduced(TByteReader& stream, int32_t factor);
    // Writes a baseline JPEG: greyscale for an 8-bit bitmap whose palette is
    // the grey ramp, colour otherwise. The bitmap itself is left unchanged.
    void SaveToStream(std::vector<uint8_t>& stream) override;

private:
    int32_t m_quality = 90;
};

// The size that the header of JPEG bytes gives; false when they hold none.
bool ReadJpegPixelSize(const uint8_t* data, size_t size, int32_t& width, int32_t& height);

// Loads the image from the program's built-in resource of type "JPEG" with
// that name; EAbort when it is missing or damaged.
void LoadJpegResource(const std::string& name, TJpegImage& image);
