#pragma once

#include "platform/Image.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Pictures of one size, addressed by index: the toolbars' buttons and the
// menus' command images.
namespace platform {

class TImageList {
public:
    explicit TImageList(int32_t size = 16) : m_size(size) {}

    int32_t Size() const { return m_size; }
    void SetSize(int32_t size) { m_size = size; }
    int32_t Count() const { return int32_t(m_images.size()); }
    bool Empty() const { return m_images.empty(); }
    // Null for an index without a picture.
    const TImage* Image(int32_t index) const;
    void Add(TImage picture) { m_images.push_back(std::move(picture)); }
    // Cuts a strip into pictures of the list's size, left to right; a rest
    // narrower than one picture is dropped.
    void AddStrip(const TImage& strip);
    void Clear() { m_images.clear(); }

private:
    int32_t m_size;
    std::vector<TImage> m_images;
};

// A PNG file's picture with its alpha; a null image when the data is none.
TImage DecodePngImage(const uint8_t* data, size_t size);
// The picture stretched to the size, smoothly.
TImage ScaledImage(const TImage& image, int32_t width, int32_t height);

} // namespace platform
