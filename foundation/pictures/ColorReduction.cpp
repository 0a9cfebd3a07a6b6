/*
 * Brings bitmaps down to fewer colours, either exactly, when a picture has at most 256, or with
 * loss, to a palette of 2 to 256 entries. The lossy path first counts colours and keeps the most
 * frequent ones; a high level or a 257th colour sends the picture to the octree path instead.
 * There the quantizer builds the palette from all pixels, and only then does a second pass map
 * each pixel through the cached lookup and the ditherer. These functions turn the source into 24
 * bits in place before they read its rows, so the caller's bitmap changes too. Rotation is the
 * exception and works in the bitmap's own format.
 */
#include "foundation/pictures/ColorReduction.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <map>
#include <unordered_set>

namespace {

bool g_forceEightBitPalette = false;

// A 24-bit pixel lies in memory as blue, green, red: the bytes 10, 20, 30 (hex) give 0x302010.
uint32_t ColorAt(const uint8_t* p) { return ColorValue(p[2], p[1], p[0]); }

// Sum of the channel differences, 0 to 765: entry (10, 20, 30) against (12, 15, 30) gives 2 + 5 +
// 0 = 7.
int Distance(const TPaletteEntry& e, int r, int g, int b) {
    return std::abs(e.Red - r) + std::abs(e.Green - g) + std::abs(e.Blue - b);
}

TPalette BlackAndWhite() { return {{0, 0, 0, 0}, {255, 255, 255, 0}}; }

void Report(const TProgressCallback& progress, int32_t position) {
    // Calling an empty std::function throws, and the callback is empty by default.
    if (progress)
        progress(position);
}

// --- Nearest palette entry, cached per 5-bit colour cell ---------------------

class TColorLookup {
public:
    // Puts each palette entry into its own cell, where the lowest index wins if several share one.
    // The palette is held by reference, so it must outlive the lookup and stay unchanged, or the
    // cached indices go stale.
    explicit TColorLookup(const TPalette& palette) : m_palette(palette) {
        m_cache.fill(-1);
        for (size_t i = 0; i < palette.size(); ++i) {
            int16_t& cell = m_cache[Cell(palette[i].Red, palette[i].Green, palette[i].Blue)];
            if (cell < 0)
                cell = int16_t(i);
        }
    }

    // The first colour asked for in an empty cell is searched in full and its answer then serves
    // the whole cell. The result for a colour can therefore depend on the order of calls. Channels
    // must lie in 0 to 255, or Cell points outside the cache.
    uint8_t Index(int r, int g, int b) {
        int16_t& cell = m_cache[Cell(r, g, b)];
        if (cell < 0) {
            int best = 0, bestDistance = INT32_MAX;
            for (size_t i = 0; i < m_palette.size(); ++i) {
                int d = Distance(m_palette[i], r, g, b);
                // The strict comparison gives a tie to the lowest index, unlike the search in
                // ReduceColors.
                if (d < bestDistance) {
                    bestDistance = d;
                    best = int(i);
                }
            }
            cell = int16_t(best);
        }
        return uint8_t(cell);
    }

private:
    // Keeps the top five bits of each channel: (255, 128, 8) gives 1 * 1024 + 16 * 32 + 31 = 1567.
    // The largest value is 32767, the last cache slot.
    static size_t Cell(int r, int g, int b) { return size_t((b >> 3) * 1024 + (g >> 3) * 32 + (r >> 3)); }

    const TPalette& m_palette;
    // -1 marks a cell not yet answered, so the type must hold more than the indices 0 to 255.
    std::array<int16_t, 32768> m_cache;
};

// --- Octree quantizer ----------------------------------------------------------

struct TOctreeNode {
    bool Leaf = false;
    uint32_t PixelCount = 0;
    // 64 bits: 32-bit sums would wrap on pictures of more than 16 million pixels.
    uint64_t Red = 0, Green = 0, Blue = 0;
    // Links the inner nodes of one level into a list. It does not own; ownership runs through
    // Children alone.
    TOctreeNode* NextReducible = nullptr;
    std::unique_ptr<TOctreeNode> Children[8];
};

// Colours are added one by one and the tree is merged as soon as it has too many leaves, so memory
// stays bounded whatever the picture holds. After each AddColor there are at most m_maxColors
// leaves. That limit must be at least 1, because even a fully merged tree keeps one leaf.
class TColorQuantizer {
public:
    explicit TColorQuantizer(int32_t maxColors) : m_maxColors(maxColors) { m_root = MakeNode(0); }

    // Walks down one bit per level, highest bit first, until it meets a leaf, which is at level 8
    // or higher up where Reduce has merged. For (200, 100, 50) the first bits 1, 0, 0 select child
    // 4 and the second bits 1, 1, 0 select child 6.
    void AddColor(int r, int g, int b) {
        TOctreeNode* node = m_root.get();
        for (int level = 0; !node->Leaf; ++level) {
            int bit = 7 - level;
            int child = (r >> bit & 1) * 4 + (g >> bit & 1) * 2 + (b >> bit & 1);
            if (!node->Children[child])
                node->Children[child] = MakeNode(level + 1);
            node = node->Children[child].get();
        }
        ++node->PixelCount;
        node->Red += uint64_t(r);
        node->Green += uint64_t(g);
        node->Blue += uint64_t(b);
        // One merge may not be enough: a node with a single child turns into a leaf without
        // lowering the count.
        while (m_leaves > m_maxColors)
            Reduce();
    }

    // The leaves depth-first, children 0 to 7; entries beyond stay black.
    TPalette Palette() const {
        // The size is fixed at m_maxColors even when there are fewer leaves, and the unused black
        // entries take part in the later colour lookup like the others.
        TPalette palette(static_cast<size_t>(m_maxColors));
        size_t next = 0;
        Collect(m_root.get(), palette, next);
        return palette;
    }

private:
    std::unique_ptr<TOctreeNode> MakeNode(int level) {
        auto node = std::make_unique<TOctreeNode>();
        if (level == 8) {
            node->Leaf = true;
            ++m_leaves;
        } else {
            // Pushed at the head of its level's list, so Reduce merges the newest node of a level
            // first.
            node->NextReducible = m_reducible[size_t(level)];
            m_reducible[size_t(level)] = node.get();
        }
        return node;
    }

    // Merges one node of the deepest level that still has inner nodes. Since no inner node lies
    // below it, its children are all leaves and none of them is in a list, so deleting them leaves
    // no dangling pointer in m_reducible.
    void Reduce() {
        int level = 7;
        while (level > 0 && !m_reducible[size_t(level)])
            --level;
        TOctreeNode* node = m_reducible[size_t(level)];
        if (!node)
            return;
        m_reducible[size_t(level)] = node->NextReducible;
        int children = 0;
        for (auto& child : node->Children) {
            if (!child)
                continue;
            // Inner nodes hold zero sums until now, so after the loop the node carries exactly the
            // totals of its children.
            node->PixelCount += child->PixelCount;
            node->Red += child->Red;
            node->Green += child->Green;
            node->Blue += child->Blue;
            child.reset();
            ++children;
        }
        node->Leaf = true;
        // The children go and the node itself becomes a leaf: five children lower the count by
        // four.
        m_leaves -= children - 1;
    }

    void Collect(const TOctreeNode* node, TPalette& palette, size_t& next) const {
        if (node->Leaf) {
            if (next < palette.size() && node->PixelCount > 0) {
                // The average is cut, not rounded: a red sum of 509 over 2 pixels gives 254.
                palette[next] = {uint8_t(node->Red / node->PixelCount), uint8_t(node->Green / node->PixelCount),
                                 uint8_t(node->Blue / node->PixelCount), 0};
            }
            ++next;
            return;
        }
        for (const auto& child : node->Children)
            if (child)
                Collect(child.get(), palette, next);
    }

    int32_t m_maxColors;
    int32_t m_leaves = 0;
    // Heads of the per-level lists for levels 0 to 7; level 8 holds only leaves and needs none.
    std::array<TOctreeNode*, 8> m_reducible{};
    std::unique_ptr<TOctreeNode> m_root;
};

// --- Error diffusion with the Sierra weights ------------------------------------

class TDitherer {
public:
    // The four extra cells leave a margin of two on each side, so the weights can spill past the
    // row's ends without range checks. Column x is therefore stored at x + 2. Without diffusion
    // the rows stay empty and must not be touched.
    TDitherer(int32_t width, bool diffuse) : m_diffuse(diffuse) {
        if (diffuse)
            for (auto& row : m_rows)
                for (auto& channel : row)
                    channel.assign(size_t(width) + 4, 0);
    }

    // Maps pixel x of the current row (in picture columns) and spreads its error.
    uint8_t Map(int32_t x, int rgb[3], TColorLookup& lookup, const TPalette& palette) {
        // Errors are stored in 32nds, and adding 16 rounds: a stored 80 adds (80 + 16) / 32 = 3.
        // The clamp keeps the channels within the range TColorLookup::Index needs. The caller's
        // rgb array is changed.
        if (m_diffuse)
            for (int ch = 0; ch < 3; ++ch)
                rgb[ch] = std::clamp(rgb[ch] + (m_rows[0][size_t(ch)][size_t(x) + 2] + 16) / 32, 0, 255);
        uint8_t index = lookup.Index(rgb[0], rgb[1], rgb[2]);
        if (!m_diffuse)
            return index;
        const TPaletteEntry& e = palette[index];
        int error[3] = {rgb[0] - e.Red, rgb[1] - e.Green, rgb[2] - e.Blue};
        // Mirrors the weights on rows that run right to left, so the current row's share always
        // goes to pixels not yet mapped.
        int d = m_direction;
        size_t c = size_t(x) + 2;
        for (int ch = 0; ch < 3; ++ch) {
            int v = error[ch];
            std::vector<int32_t>* row = m_rows[0].data();
            // The ten weights add up to 32, the divisor used when the errors are read back. An
            // error of 8 puts 40 in the next cell, which is 1.25 levels.
            row[ch][c + d] += 5 * v;
            row[ch][c + 2 * d] += 3 * v;
            row = m_rows[1].data();
            row[ch][c - 2 * d] += 2 * v;
            row[ch][c - d] += 4 * v;
            row[ch][c] += 5 * v;
            row[ch][c + d] += 4 * v;
            row[ch][c + 2 * d] += 2 * v;
            row = m_rows[2].data();
            row[ch][c - d] += 2 * v;
            row[ch][c] += 3 * v;
            row[ch][c + d] += 2 * v;
        }
        return index;
    }

    // The cleared current row becomes the row after next; the direction flips.
    void NextRow() {
        if (m_diffuse) {
            for (auto& channel : m_rows[0])
                std::fill(channel.begin(), channel.end(), 0);
            std::rotate(m_rows.begin(), m_rows.begin() + 1, m_rows.end());
        }
        // Flips without diffusion as well, so a caller has to read Direction before each row and
        // call NextRow after it.
        m_direction = -m_direction;
    }

    int Direction() const { return m_direction; }

private:
    bool m_diffuse;
    int m_direction = 1;
    std::array<std::array<std::vector<int32_t>, 3>, 3> m_rows; // row, channel
};

// Takes only the size from the model bitmap; its pixels and its transparency are not carried over.
std::unique_ptr<TBitmap> MakeEightBit(const TBitmap& like, const TPalette& palette) {
    auto result = std::make_unique<TBitmap>(0, 0, TPixelFormat::pf8bit);
    result->SetPalette(palette);
    result->SetSize(like.Width(), like.Height());
    return result;
}

} // namespace

bool ForceEightBitPalette() { return g_forceEightBitPalette; }
void SetForceEightBitPalette(bool on) { g_forceEightBitPalette = on; }

void CountBitmapColors(const TBitmap& bitmap, std::vector<uint32_t>& colors) {
    // Colours already in the list count as seen, so the list can be built up over several bitmaps.
    std::unordered_set<uint32_t> seen(colors.begin(), colors.end());
    // The limit is tested once per row, so the list can end well above 257 entries. Callers may
    // only rely on "more than 256".
    for (int32_t y = bitmap.Height() - 1; y >= 0 && colors.size() <= 256; --y)
        for (int32_t x = bitmap.Width() - 1; x >= 0; --x) {
            uint32_t color = bitmap.PixelColor(x, y);
            if (seen.insert(color).second)
                colors.push_back(color);
        }
    if (bitmap.Transparent() && seen.insert(0xFFFFFF).second)
        colors.push_back(0xFFFFFF);
}

void ReduceBitmapToExactPalette(TBitmap& bitmap) {
    bitmap.SetPixelFormat(TPixelFormat::pf24bit);
    std::vector<uint32_t> colors;
    CountBitmapColors(bitmap, colors);
    if (colors.size() > 256)
        return;
    // Pads the list to 17 colours with the lowest values not yet in it, which is just enough to
    // select 8 bits below. A picture of 5 colours gets 12 unused entries.
    if (g_forceEightBitPalette && colors.size() >= 3 && colors.size() <= 16)
        for (uint32_t value = 0; colors.size() < 17; ++value)
            if (std::find(colors.begin(), colors.end(), value) == colors.end())
                colors.push_back(value);
    // indexOf searches by halving and takes the position as the palette index, so the list must be
    // sorted before the palette is filled and not change afterwards.
    std::sort(colors.begin(), colors.end());
    TPixelFormat format = colors.size() <= 2    ? TPixelFormat::pf1bit
                          : colors.size() <= 16 ? TPixelFormat::pf4bit
                                                : TPixelFormat::pf8bit;
    TPalette palette(size_t(1) << BitsPerPixel(format));
    for (size_t i = 0; i < colors.size(); ++i)
        palette[i] = {uint8_t(colors[i] >> 16), uint8_t(colors[i] >> 8), uint8_t(colors[i]), 0};

    auto indexOf = [&](uint32_t color) {
        return uint8_t(std::lower_bound(colors.begin(), colors.end(), color) - colors.begin());
    };
    bool transparent = bitmap.Transparent();
    uint32_t transparentColor = transparent ? bitmap.TransparentColor() : 0;
    TBitmap reduced(0, 0, format);
    reduced.SetPalette(palette);
    reduced.SetSize(bitmap.Width(), bitmap.Height());
    for (int32_t y = 0; y < bitmap.Height(); ++y) {
        const uint8_t* in = bitmap.ScanLine(y);
        for (int32_t x = 0; x < bitmap.Width(); ++x) {
            uint32_t color = ColorAt(in + 3 * size_t(x));
            // White is sure to be in the list, since CountBitmapColors adds it for a transparent
            // bitmap; indexOf has no answer for a missing colour. The replaced colour keeps its
            // palette entry.
            if (transparent && color == transparentColor)
                color = 0xFFFFFF;
            reduced.SetPixelIndex(x, y, indexOf(color));
        }
    }
    bitmap.TakePixels(reduced);
}

std::unique_ptr<TBitmap> ReduceColors(TBitmap& bitmap, int32_t level, const TProgressCallback& progress) {
    level = std::clamp(level, 0, 7);
    bitmap.SetPixelFormat(TPixelFormat::pf24bit);
    if (level > 3)
        return ReduceColorsByOctree(bitmap, level, progress);
    // 4, 8 or 16 colours for levels 1 to 3. Level 0 has a fixed palette, but its colours are still
    // counted, because the count decides which path maps the pixels.
    size_t wanted = size_t(1) << (level + 1);
    int32_t width = bitmap.Width(), height = bitmap.Height();

    // Buckets keyed by the blue byte, each sorted by colour value.
    std::array<std::map<uint32_t, uint32_t>, 256> buckets;
    size_t distinct = 0;
    for (int32_t y = height - 1; y >= 0; --y) {
        const uint8_t* in = bitmap.ScanLine(y);
        for (int32_t x = width - 1; x >= 0; --x) {
            uint32_t color = ColorAt(in + 3 * size_t(x));
            uint32_t& count = buckets[color & 0xFF][color];
            // A new map entry starts at zero, which marks a colour's first appearance. The 257th
            // colour drops this pass, and the octree path then reports its progress from 1 again.
            if (count++ == 0 && ++distinct > 256)
                return ReduceColorsByOctree(bitmap, level, progress);
        }
        Report(progress, height - y);
    }
    TPalette palette;
    if (level == 0) {
        palette = BlackAndWhite();
    } else {
        std::vector<std::pair<uint32_t, uint32_t>> list; // colour, count
        for (const auto& bucket : buckets)
            list.insert(list.end(), bucket.begin(), bucket.end());
        // Equal counts keep the bucket order, lower blue first and then lower value: with the same
        // count 0x100000 comes before 0x000001.
        std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
        for (size_t i = 0; i < list.size() && i < wanted; ++i)
            palette.push_back({uint8_t(list[i].first >> 16), uint8_t(list[i].first >> 8), uint8_t(list[i].first), 0});
    }
    std::unique_ptr<TBitmap> result = MakeEightBit(bitmap, palette);
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* in = bitmap.ScanLine(y);
        uint8_t* out = result->ScanLine(y);
        for (int32_t x = 0; x < width; ++x) {
            const uint8_t* p = in + 3 * size_t(x);
            int best = 0, bestDistance = INT32_MAX;
            for (size_t i = 0; i < palette.size(); ++i) {
                int d = Distance(palette[i], p[2], p[1], p[0]);
                if (d <= bestDistance) { // the highest index wins a tie
                    bestDistance = d;
                    best = int(i);
                }
            }
            out[x] = uint8_t(best);
        }
        // Continues the count of the first pass, so positions run up to 2 * height - 1 here but
        // only to height on the octree path.
        Report(progress, height + y);
    }
    return result;
}

std::unique_ptr<TBitmap> ReduceColorsByOctree(TBitmap& bitmap, int32_t level, const TProgressCallback& progress) {
    level = std::clamp(level, 0, 7);
    bitmap.SetPixelFormat(TPixelFormat::pf24bit);
    int32_t colors = 1 << (level + 1);
    int32_t width = bitmap.Width(), height = bitmap.Height();
    TPalette palette;
    if (level == 0) {
        palette = BlackAndWhite();
    } else {
        TColorQuantizer quantizer(colors);
        for (int32_t y = height - 1; y >= 0; --y) {
            const uint8_t* in = bitmap.ScanLine(y);
            for (int32_t x = 0; x < width; ++x) {
                const uint8_t* p = in + 3 * size_t(x);
                quantizer.AddColor(p[2], p[1], p[0]);
            }
        }
        palette = quantizer.Palette();
    }
    std::unique_ptr<TBitmap> result = MakeEightBit(bitmap, palette);
    TColorLookup lookup(result->Palette());
    // Levels 5 to 7, that is 64 to 256 colours, are dithered; below that each pixel just takes its
    // looked-up entry.
    TDitherer ditherer(width, level >= 5);
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* in = bitmap.ScanLine(y);
        uint8_t* out = result->ScanLine(y);
        bool forward = ditherer.Direction() > 0;
        for (int32_t i = 0; i < width; ++i) {
            // Every other row runs backwards to match the ditherer's direction: in a row of width
            // 4, i = 0 is then x = 3.
            int32_t x = forward ? i : width - 1 - i;
            const uint8_t* p = in + 3 * size_t(x);
            int rgb[3] = {p[2], p[1], p[0]};
            out[x] = ditherer.Map(x, rgb, lookup, result->Palette());
        }
        ditherer.NextRow();
        Report(progress, y + 1);
    }
    return result;
}

void RotateBitmap90(TBitmap& bitmap) {
    int32_t width = bitmap.Width(), height = bitmap.Height();
    TPixelFormat format = bitmap.PixelFormat();
    TBitmap turned(0, 0, format);
    turned.SetPalette(bitmap.Palette());
    // Width and height change places: in a 3 by 2 picture the top right pixel (2, 0) moves to (0,
    // 0) and (0, 0) moves to (0, 2).
    turned.SetSize(height, width);
    // Every format is turned: only resizing the others would lose their pixels.
    size_t bytes = format == TPixelFormat::pf32bit ? 4 : 3;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            // Palette pixels can share a byte, so they are moved by index instead of being copied
            // as bytes.
            if (IsPaletteFormat(format)) {
                turned.SetPixelIndex(y, width - 1 - x, bitmap.PixelIndex(x, y));
                continue;
            }
            std::memcpy(turned.ScanLine(width - 1 - x) + size_t(y) * bytes, bitmap.ScanLine(y) + size_t(x) * bytes,
                        bytes);
        }
    bitmap.TakePixels(turned);
}

void LightenBitmap(TBitmap& bitmap) {
    bitmap.SetPixelFormat(TPixelFormat::pf24bit);
    for (int32_t y = 0; y < bitmap.Height(); ++y) {
        uint8_t* row = bitmap.ScanLine(y);
        // Runs over bytes, since all three channels are treated alike: 0 becomes 178, 100 becomes
        // 208 and 255 stays, so the result fits a byte.
        for (int32_t i = 0; i < bitmap.Width() * 3; ++i)
            row[i] = uint8_t(row[i] + (255 - row[i]) * 7 / 10);
    }
}
