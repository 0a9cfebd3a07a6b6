#pragma once

#include "platform/DeviceContext.h"

#include <cstdint>
#include <memory>
#include <string>

// A PDF file drawn on like a printer: device pixels at a chosen resolution,
// one page after the other. Text is written as text (the characters with
// their places), so that the file can be searched and copied from. A PDF
// has no raster operations: inverting paints black, as it would on the white
// paper, and nothing can be read back (GetPixel gives kInvalidColor).
namespace platform {

class TPdfDevice : public TDeviceContext {
public:
    // Ends the page being drawn and starts an empty one of the same size.
    virtual void NewPage() = 0;
    // Ends the page being drawn and starts an empty one of width x height
    // device pixels at the same resolution.
    virtual void NewPage(int32_t width, int32_t height) = 0;
    // Writes the file out and closes it; nothing can be drawn afterwards.
    // False when the file could not be written.
    virtual bool Finish() = 0;
};

// A PDF file of pages width x height device pixels at `pixelsPerInch`
// (the paper is that many inches), under a title (UTF-8; none when empty).
// Null when the file cannot be created.
std::unique_ptr<TPdfDevice> CreatePdfDevice(const std::string& fileName, int32_t width, int32_t height,
                                            int32_t pixelsPerInch, const std::string& title = {});

} // namespace platform
