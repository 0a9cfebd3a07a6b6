/*
 * Decodes JPEG data into 8-bit grey or 24-bit bitmaps and encodes bitmaps back through libjpeg.
 * Loading runs in two phases, header then pixels; between them the caller checks the size, picks
 * the scale and allocates the bitmap. Small owner structs hold the libjpeg state and release it on
 * every way out, while the phase functions report failure as false and the public methods that
 * load or save turn that into EAbort. The finished bitmap is swapped into the image last, so a
 * failed load leaves the image as it was.
 */
#include "foundation/pictures/Jpeg.h"

#include "foundation/base/Errors.h"
#include "foundation/system/Resources.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>

#include <algorithm>

// libjpeg reports a fatal error by calling error_exit, which must not
// return. Ours jumps back to the setjmp of the phase that was running. Each
// phase is a function that creates no C++ object after its setjmp, so the
// jump skips no destructor; buffers are made by the caller beforehand.

namespace {

struct TJpegError {
    // This must stay the first member: libjpeg hands back a pointer to the manager, and ErrorExit
    // casts it to the enclosing struct to reach Jump.
    jpeg_error_mgr Manager;
    std::jmp_buf Jump;
};

void ErrorExit(j_common_ptr info) {
    std::longjmp(reinterpret_cast<TJpegError*>(info->err)->Jump, 1);
}

// Warnings about damaged data are not shown; the picture reads as far as it can.
void OutputMessage(j_common_ptr) {}

void InstallErrorManager(TJpegError& error) {
    // This call fills in the whole manager, so our two handlers have to be set after it.
    jpeg_std_error(&error.Manager);
    error.Manager.error_exit = ErrorExit;
    error.Manager.output_message = OutputMessage;
}

// Copying is disabled because Info.err points at the Error member of the same object, and a copy
// would point into the original.
struct TDecompress {
    jpeg_decompress_struct Info{};
    TJpegError Error{};
    // Set once creation has returned, so the destructor does not destroy a decompressor that was
    // never made.
    bool Created = false;

    TDecompress() = default;
    TDecompress(const TDecompress&) = delete;
    TDecompress& operator=(const TDecompress&) = delete;
    ~TDecompress() {
        if (Created)
            jpeg_destroy_decompress(&Info);
    }
};

bool ReadHeader(TDecompress& d, const uint8_t* data, size_t size) {
    InstallErrorManager(d.Error);
    // The error manager and the jump target must be in place before the decompressor is created,
    // since creation can already report an error.
    d.Info.err = &d.Error.Manager;
    if (setjmp(d.Error.Jump))
        return false;
    jpeg_create_decompress(&d.Info);
    d.Created = true;
    // The source reads the caller's bytes in place, so they must stay alive until ReadPixels has
    // finished.
    jpeg_mem_src(&d.Info, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(&d.Info, TRUE) != JPEG_HEADER_OK)
        return false;
    // libjpeg does not convert CMYK to RGB itself, so both four-channel kinds are requested as
    // CMYK and converted in ReadPixels. Other colour pictures come out as blue, green, red, the
    // byte order of a 24-bit scan line.
    switch (d.Info.jpeg_color_space) {
    case JCS_GRAYSCALE: d.Info.out_color_space = JCS_GRAYSCALE; break;
    case JCS_CMYK:
    case JCS_YCCK: d.Info.out_color_space = JCS_CMYK; break;
    default: d.Info.out_color_space = JCS_EXT_BGR; break;
    }
    return true;
}

// Into 8-bit grey or 24-bit scan lines; CMYK rows go through `cmyk` (4 bytes
// a pixel) and are converted, Adobe files storing the channels inverted.
bool ReadPixels(TDecompress& d, TBitmap& bitmap, uint8_t* cmyk) {
    // A new jump target is needed here, because the one set in ReadHeader died when that function
    // returned.
    if (setjmp(d.Error.Jump))
        return false;
    jpeg_start_decompress(&d.Info);
    // Rows are written straight into the bitmap, so its size must match what libjpeg is about to
    // deliver.
    if (int32_t(d.Info.output_width) != bitmap.Width() || int32_t(d.Info.output_height) != bitmap.Height())
        return false;
    bool inverted = d.Info.saw_Adobe_marker;
    while (d.Info.output_scanline < d.Info.output_height) {
        int32_t y = int32_t(d.Info.output_scanline);
        uint8_t* line = bitmap.ScanLine(y);
        JSAMPROW row = cmyk ? cmyk : line;
        if (jpeg_read_scanlines(&d.Info, &row, 1) != 1)
            return false;
        if (!cmyk)
            continue;
        for (int32_t x = 0; x < bitmap.Width(); ++x) {
            const uint8_t* p = cmyk + 4 * size_t(x);
            // From here on 255 means no ink, whichever way the file stored it. Each colour is then
            // its channel scaled by black: 128 with black at 128 gives 128 * 128 / 255 = 64.
            int c = p[0], m = p[1], ye = p[2], k = p[3];
            if (!inverted) {
                c = 255 - c;
                m = 255 - m;
                ye = 255 - ye;
                k = 255 - k;
            }
            uint8_t* q = line + 3 * size_t(x);
            q[0] = uint8_t(ye * k / 255);
            q[1] = uint8_t(m * k / 255);
            q[2] = uint8_t(c * k / 255);
        }
    }
    jpeg_finish_decompress(&d.Info);
    return true;
}

struct TCompress {
    jpeg_compress_struct Info{};
    TJpegError Error{};
    bool Created = false;
    // libjpeg allocates this output block with malloc and leaves it to the caller, hence the free
    // in the destructor; free accepts the null of an unused object.
    unsigned char* Buffer = nullptr;
    unsigned long Size = 0;

    TCompress() = default;
    TCompress(const TCompress&) = delete;
    TCompress& operator=(const TCompress&) = delete;
    ~TCompress() {
        if (Created)
            jpeg_destroy_compress(&Info);
        std::free(Buffer);
    }
};

// Tells whether the pixel bytes are grey levels as they stand. The palette must map each index to
// the same level; a reversed grey palette fails and is saved as colour.
bool IsGreyRamp(const TBitmap& bitmap) {
    if (bitmap.PixelFormat() != TPixelFormat::pf8bit || bitmap.Palette().size() != 256)
        return false;
    for (size_t i = 0; i < 256; ++i) {
        const TPaletteEntry& e = bitmap.Palette()[i];
        if (e.Red != i || e.Green != i || e.Blue != i)
            return false;
    }
    return true;
}

// `row` holds one row of width × components bytes, filled by the caller's
// conversion for bitmaps that are not already 24-bit or grey.
bool Compress(TCompress& c, const TBitmap& bitmap, bool grey, int quality, uint8_t* row) {
    InstallErrorManager(c.Error);
    c.Info.err = &c.Error.Manager;
    if (setjmp(c.Error.Jump))
        return false;
    jpeg_create_compress(&c.Info);
    c.Created = true;
    // Buffer and Size receive their final values in jpeg_finish_compress, so they are read only
    // after success.
    jpeg_mem_dest(&c.Info, &c.Buffer, &c.Size);
    c.Info.image_width = JDIMENSION(bitmap.Width());
    c.Info.image_height = JDIMENSION(bitmap.Height());
    c.Info.input_components = grey ? 1 : 3;
    c.Info.in_color_space = grey ? JCS_GRAYSCALE : JCS_EXT_BGR;
    // The defaults depend on the input colour space set above and also reset the quality, so the
    // order of these calls matters.
    jpeg_set_defaults(&c.Info);
    jpeg_set_quality(&c.Info, quality, TRUE);
    jpeg_start_compress(&c.Info, TRUE);
    bool direct = grey || bitmap.PixelFormat() == TPixelFormat::pf24bit;
    while (c.Info.next_scanline < c.Info.image_height) {
        int32_t y = int32_t(c.Info.next_scanline);
        // The cast only satisfies libjpeg's row type; the compressor does not write to the row.
        JSAMPROW line = const_cast<uint8_t*>(bitmap.ScanLine(y));
        if (!direct) {
            for (int32_t x = 0; x < bitmap.Width(); ++x) {
                uint32_t color = bitmap.PixelColor(x, y);
                row[3 * x] = uint8_t(color);
                row[3 * x + 1] = uint8_t(color >> 8);
                row[3 * x + 2] = uint8_t(color >> 16);
            }
            line = row;
        }
        jpeg_write_scanlines(&c.Info, &line, 1);
    }
    jpeg_finish_compress(&c.Info);
    return true;
}

} // namespace

void TJpegImage::SetCompressionQuality(int32_t quality) { m_quality = std::clamp(quality, 1, 100); }

void TJpegImage::LoadFromStream(TByteReader& stream) { LoadReduced(stream, 1); }

void TJpegImage::LoadReduced(TByteReader& stream, int32_t factor) {
    TDecompress d;
    if (!ReadHeader(d, stream.Here(), stream.Remaining()))
        throw EAbort();
    // The limit applies to the full size in the header, even when a reduced picture is wanted.
    CheckPictureSize(d.Info.image_width, d.Info.image_height);
    int32_t denominator = 1;
    // Picks the largest of 1, 2, 4 and 8 that does not exceed the factor: 5 gives 4, 20 gives 8,
    // and anything below 2 gives 1.
    while (denominator < 8 && denominator * 2 <= factor)
        denominator *= 2;
    // The scale has to be set after the header is read, which resets it, and before decompression
    // starts in ReadPixels.
    d.Info.scale_num = 1;
    d.Info.scale_denom = static_cast<unsigned>(denominator);
    // As libjpeg computes the scaled size.
    const auto scaled = [denominator](JDIMENSION side) {
        // Rounds up: a side of 1001 at one eighth becomes 1008 / 8 = 126.
        return int32_t((side + JDIMENSION(denominator) - 1) / JDIMENSION(denominator));
    };
    bool grey = d.Info.out_color_space == JCS_GRAYSCALE;
    TBitmap bitmap(0, 0, grey ? TPixelFormat::pf8bit : TPixelFormat::pf24bit);
    if (grey)
        bitmap.SetPalette(GreyRamp(256));
    bitmap.SetSize(scaled(d.Info.image_width), scaled(d.Info.image_height));
    std::vector<uint8_t> cmyk;
    if (d.Info.out_color_space == JCS_CMYK)
        cmyk.resize(size_t(bitmap.Width()) * 4);
    if (!ReadPixels(d, bitmap, cmyk.empty() ? nullptr : cmyk.data()))
        throw EAbort();
    // The decoder read from a view, so the stream has not moved yet. It now advances by the bytes
    // used: 1000 available with 100 left over moves it by 900, leaving it after the picture.
    stream.SkipClamped(stream.Remaining() - d.Info.src->bytes_in_buffer);
    TakePixels(bitmap);
}

void TJpegImage::SaveToStream(std::vector<uint8_t>& stream) {
    if (Empty())
        throw EAbort();
    bool grey = IsGreyRamp(*this);
    std::vector<uint8_t> row(size_t(Width()) * 3);
    TCompress c;
    if (!Compress(c, *this, grey, m_quality, row.data()))
        throw EAbort();
    // The output grows only after the whole picture is compressed, so a failure adds nothing to
    // it.
    stream.insert(stream.end(), c.Buffer, c.Buffer + c.Size);
}

bool ReadJpegPixelSize(const uint8_t* data, size_t size, int32_t& width, int32_t& height) {
    TDecompress d;
    // The two start bytes are checked first, which turns away other data before any libjpeg state
    // is set up.
    if (size < 2 || data[0] != 0xFF || data[1] != 0xD8 || !ReadHeader(d, data, size))
        return false;
    // libjpeg's sides are unsigned, so they are capped before the conversion to a signed type.
    width = int32_t(std::min<JDIMENSION>(d.Info.image_width, INT32_MAX));
    height = int32_t(std::min<JDIMENSION>(d.Info.image_height, INT32_MAX));
    return width > 0 && height > 0;
}

void LoadJpegResource(const std::string& name, TJpegImage& image) {
    TResourceBlock block = LoadResourceData(name, "JPEG");
    if (!block.Data)
        throw EAbort();
    // The reader looks into the block's own memory, so the block must outlive the load.
    TByteReader reader(block.Data, block.Size);
    image.LoadFromStream(reader);
}
