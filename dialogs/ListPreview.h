#pragma once

#include "platform/DeviceContext.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class TAutoList;
class TDoc;
class TStyle;

// The list value that stands for several lists, or a mix of list and plain text.
inline TAutoList* const kMixedList = reinterpret_cast<TAutoList*>(uintptr_t(0x80000000u));
constexpr int32_t kNoPreviewLevel = int32_t(0x80000000u);
constexpr int32_t kFitPreviewRows = int32_t(0x80000000u);

// Preview flags.
constexpr uint32_t kPreviewDefaultMarker = 1; // the "D" of a kind's default gallery entry
constexpr uint32_t kPreviewSingleSymbol = 2;  // one level's number or bullet, centred, no bars

// What an enclosing dialog tells the preview about the styles tied to a list.
struct TGenerateListPreviewOptions {
    const TAutoList* DocumentList = nullptr; // whose paragraphs give the text formats
    const TStyle* Style = nullptr;           // being edited in an enclosing style dialog
    int32_t StyleIndex = -1;
    // (display name, level) of the styles tied to each level; level 0 for a
    // single-level list.
    std::vector<std::pair<std::string, int32_t>> StyleNames;
    bool HideStyleNames = false;
    bool UseOpeningLevel = false;
    const TAutoList* AssociatedList = nullptr;
};

// What one drawn preview would need in full, for a hover preview of a
// truncated cell.
struct ListPreviewInfo {
    uint8_t Truncated = 0;
    int32_t FullWidth = 0;
    int32_t FullHeight = 0;
    int32_t RowOffset = 0;
    int32_t ItemIndex = 0;
};

// Draws the list as a page fragment at one fifth of screen size: per level
// its number or bullet at its indent, a bar for the first line of text and
// one for the next line. `list` may be null (no list) or kMixedList; `rows`
// may be kFitPreviewRows. The document supplies the unit conversions.
void DrawListPreview(const TAutoList* list, int32_t currentLevel, const TDoc& doc, ListPreviewInfo* info,
                     const TGenerateListPreviewOptions* options, uint32_t flags, int32_t rows,
                     const platform::TRect& rect, platform::TDeviceContext& canvas);

// The pixel size of a picture bullet of the given size in twips at a
// number size in half-points, kept within a box of boxWidth by boxHeight.
std::pair<int32_t, int32_t> PictureBulletDisplaySize(const TDoc& doc, int32_t pictureWidth, int32_t pictureHeight,
                                                     int32_t halfPoints, int32_t boxWidth, int32_t boxHeight);
