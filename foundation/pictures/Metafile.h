#pragma once

#include "platform/DeviceContext.h"
#include "platform/Image.h"

#include <cstdint>
#include <span>
#include <vector>

// A Windows metafile (enhanced or the older 16-bit kind, with or without the
// placeable header) kept as its bytes and played onto a device context.
//
// The bytes come from outside, so playing is bounded: records, total work,
// object table, points of a polygon and bitmap sizes are capped. A damaged
// header makes loading raise EAbort; damage further on ends the play after
// what precedes it was drawn.
enum class TMetafileKind { Enhanced, Windows };

class TMetafile {
public:
    TMetafile() = default;

    // Raises EAbort when the bytes do not start with a metafile header.
    static TMetafile FromBytes(std::span<const uint8_t> bytes);
    // An enhanced metafile of one stretch-blit record that draws the picture
    // pixel for pixel into a destination of the picture's size (96 dpi).
    // Raises platform::EImageTooLarge above the bitmap limit of playing.
    static TMetafile FromBitmap(const platform::TImage& image);

    bool IsEmpty() const { return m_bytes.empty(); }
    TMetafileKind Kind() const { return m_kind; }
    const std::vector<uint8_t>& Bytes() const { return m_bytes; }

    // The picture's own coordinates: reference-device pixels of an enhanced
    // metafile, logical units of a Windows one. Right and bottom are outside.
    const platform::TRect& Bounds() const { return m_bounds; }
    // The picture's size in 0.01 mm. A Windows metafile without the
    // placeable header gives no size; its bounds are taken at 96 dpi.
    const platform::TRect& Frame() const { return m_frame; }

    // Draws the frame scaled into the destination. Nothing falls outside the
    // destination, and the device context's font, pen, brush, colours,
    // background mode and clipping are as before afterwards.
    void Play(platform::TDeviceContext& dc, const platform::TRect& destination) const;

private:
    void LoadEnhanced();
    void LoadWindows();

    std::vector<uint8_t> m_bytes;
    TMetafileKind m_kind = TMetafileKind::Enhanced;
    platform::TRect m_bounds;
    platform::TRect m_frame;
    // Windows metafiles: where the records start, and whether the window
    // came from the placeable header.
    uint32_t m_recordStart = 0;
    bool m_placeable = false;
};

// Caps of playing, visible to tests.
constexpr uint32_t kMetafileMaxRecords = 1'000'000;
constexpr int64_t kMetafileMaxWork = 100'000'000;
constexpr uint32_t kMetafileMaxObjects = 4096;
constexpr uint32_t kMetafileMaxPolyPoints = 65536;
constexpr int64_t kMetafileMaxDibPixels = int64_t(1) << 24;
