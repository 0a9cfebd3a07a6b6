#pragma once

#include "document/Sections.h"
#include "foundation/text/Formats.h"
#include "platform/DeviceContext.h"

#include <cstdint>

// Where a page number stands on a page thumbnail.
struct TPageNumberPosition {
    bool Bottom = true;
    int32_t Alignment = 1; // 0 left, 1 centre, 2 right, 3 outside, 4 inside
};

// DrawPagePreview mode bits.
enum TPagePreviewMode : int32_t {
    kPreviewFrame = 1,    // a frame and a shadow around the page
    kPreviewEnvelope = 2, // address blocks and a stamp instead of text rows
};

// The page thumbnail of the page, column, section and envelope dialogs:
// the page (or two facing pages) scaled into the rectangle, its text area as
// rows, the rows of the part the apply-to choice names in the columns of
// the section format. Pages drawn with the option colours of the scheme.
void DrawPagePreview(platform::TDeviceContext& canvas, const platform::TRect& rect, const TPageParams& params,
                     int32_t mode, uint8_t applyTo, const TPageNumberPosition* pageNumber,
                     const TSectionFormat* format);
