#pragma once

#include "foundation/pictures/Graphics.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

// GIF pictures (GIF87a and GIF89a). The picture keeps every frame of a file
// in its compressed form and decodes a frame to a bitmap only when the frame
// is asked for; a re-saved file keeps its frames' image data byte for byte.
// Reading keeps each frame's extension blocks; writing writes "GIF87a"
// without them, so transparency, delays and loops are not saved.

struct TGifRgb {
    uint8_t Red = 0;
    uint8_t Green = 0;
    uint8_t Blue = 0;
    bool operator==(const TGifRgb&) const = default;
};

// The global colour table. Shared by images assigned from each other.
struct TGIFData {
    uint8_t ColorBits = 0;   // the screen descriptor's size field + 1
    uint32_t ColorCount = 0; // 0: no global table
    std::array<TGifRgb, 256> Colors{};
};

// A frame's compressed image and its colour table. Shared by frames assigned
// from each other.
struct TGIFItem {
    // The minimum code size byte, the data sub-blocks and the zero
    // terminator, exactly as in the file.
    std::vector<uint8_t> Data;
    int32_t Width = 0;
    int32_t Height = 0;
    uint8_t Flags = 0; // the image descriptor's packed flags as read
    uint8_t ColorBits = 0;
    uint32_t ColorCount = 0;
    std::array<TGifRgb, 256> Colors{};
};

enum class TExtensionKind : uint8_t { GraphicControl = 0, PlainText = 1, Application = 2, Comment = 3 };

// One extension block as read: its fixed part (up to 13 bytes) and its data
// sub-blocks, one string each.
struct TExtension {
    TExtensionKind Kind = TExtensionKind::Comment;
    std::vector<uint8_t> Fixed;
    std::vector<std::vector<uint8_t>> SubBlocks;
};

class TGIFImage;

class TGIFFrame {
public:
    // A fresh item, position (0, 0), no local table.
    explicit TGIFFrame(TGIFImage& owner);
    TGIFFrame(const TGIFFrame&) = delete;
    TGIFFrame& operator=(const TGIFFrame&) = delete;

    // The decoded picture: 1, 4 or 8 bits for colour tables of 2, up to 16 and
    // up to 256 colours; empty when the frame has no image data. Raises
    // EAbort when the data is damaged or its size beyond CheckPictureSize.
    const TBitmap& GetBitmap();
    bool HasBitmap() const { return m_bitmap && !m_bitmap->Empty(); }
    // Those of the bitmap (decoding it when needed); 0 without bitmap and data.
    int32_t Width();
    int32_t Height();

    // Fresh item, no bitmap.
    void Clear();
    // Shares the other frame's item, takes its position, interlacing and a
    // copy of its bitmap; a frame of another image gets a local table.
    void Assign(const TGIFFrame& source);
    // An empty bitmap clears; otherwise a fresh item and a copy of the bitmap.
    void Assign(const TBitmap& source);

    // The frame as an in-memory BMP file: palette of 2^bits entries (the
    // colour table, then grey 128), rows bottom up.
    std::vector<uint8_t> DecodeToBitmapStream() const;
    // Makes the image data from the bitmap; the first frame to do so in an
    // image without a global table gives its table to the image.
    void EncodeFromBitmap();

    const TGIFItem& Item() const { return *m_item; }
    const std::vector<TExtension>& Extensions() const { return m_extensions; }
    int32_t Left() const { return m_left; }
    int32_t Top() const { return m_top; }
    bool Interlaced() const { return m_interlaced; }
    bool LocalColorTable() const { return m_localColorTable; }

private:
    friend class TGIFImage;

    void Read(TByteReader& stream);
    // Width and height without decoding: the item's match the bitmap's.
    int32_t ExtentWidth() const;
    int32_t ExtentHeight() const;

    TGIFImage* m_owner;
    std::unique_ptr<TBitmap> m_bitmap;
    std::shared_ptr<TGIFItem> m_item;
    std::vector<TExtension> m_extensions;
    int32_t m_left = 0;
    int32_t m_top = 0;
    bool m_interlaced = false;
    bool m_localColorTable = false;
};

class TGIFImage final : public TPicture {
public:
    TGIFImage();
    TGIFImage(const TGIFImage&) = delete;
    TGIFImage& operator=(const TGIFImage&) = delete;

    // The current frame's bitmap size; 0 without a current frame.
    int32_t Width() const override;
    int32_t Height() const override;
    // True unless frame max(current, 0) has a bitmap or image data.
    bool IsEmpty() const;

    // Reads the rest of the stream as a GIF and decodes the first frame. An
    // exhausted stream gives an empty picture; damage raises EAbort.
    void LoadFromStream(TByteReader& stream) override;
    // Encodes frames that have no image data, then writes "GIF87a", the
    // screen, the global table, the frames and the trailer. A frame that does
    // not fit the format's 16-bit sizes raises EAbort.
    void SaveToStream(std::vector<uint8_t>& stream) override;
    // A 32-bit size and that many bytes of GIF (a picture property).
    void ReadData(TByteReader& stream);
    // Reads size bytes of GIF at the stream's position; with decodeFirst the
    // first frame is decoded at once (and removed when it cannot be).
    void ReadStream(size_t size, TByteReader& stream, bool decodeFirst);

    // Appends a frame made from the bitmap and makes it current.
    int32_t AddFrame(const TBitmap& bitmap);
    // The current frame's bitmap (frame 0 when there is no current frame); an
    // image without frames first gets one empty frame.
    const TBitmap& GetBitmap();
    // That of GetBitmap; empty without frames.
    TPalette Palette();

    int32_t FrameCount() const { return int32_t(m_frames.size()); }
    TGIFFrame& Frame(int32_t index) { return *m_frames.at(size_t(index)); }
    const TGIFFrame& Frame(int32_t index) const { return *m_frames.at(size_t(index)); }
    int32_t CurrentFrame() const { return m_current; }
    const TGIFData& Data() const { return *m_data; }
    uint16_t ScreenWidth() const { return m_screenWidth; }
    uint16_t ScreenHeight() const { return m_screenHeight; }

    // Empty data, no frames.
    void Clear();
    // Shares the global table and copies the frames, sharing their items.
    void Assign(const TGIFImage& source);
    // The bitmap becomes the only frame.
    void Assign(const TBitmap& source);
    // The current frame's picture; an empty image clears the bitmap.
    void AssignTo(TBitmap& target);

private:
    friend class TGIFFrame;

    // The global table for changing: a shared one is copied first.
    TGIFData& OwnData();
    void UpdateScreenSize();
    void GrowScreen(int32_t right, int32_t bottom);

    std::shared_ptr<TGIFData> m_data;
    std::vector<std::unique_ptr<TGIFFrame>> m_frames;
    int32_t m_current = -1;
    uint16_t m_screenWidth = 0;
    uint16_t m_screenHeight = 0;
};
