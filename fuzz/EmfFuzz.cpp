#include "foundation/Errors.h"
#include "foundation/Metafile.h"
#include "platform/Application.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// Loads the bytes as a metafile and plays them into a small picture twice:
// once at the frame's size and once into a smaller part of it.
// Text records draw with Qt's raw fonts, which need the application object.
// The device context's font cache cannot be destroyed after Qt's own
// statics, so one text is drawn first to make it, and the process then ends
// before any static destructor runs.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    platform::StartApplication(*argc, *argv, platform::TDisplay::Offscreen);
    platform::TImage image(8, 8, platform::TImageFormat::Argb32);
    auto dc = platform::CreateMemoryDC(&image);
    try {
        dc->SelectFont(platform::MakeFont({}));
        dc->ExtTextOut(0, 0, u"x");
    } catch (const platform::EFontError&) {
    }
    std::atexit([] { std::_Exit(0); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        const TMetafile metafile = TMetafile::FromBytes({data, size});
        if (metafile.Kind() != TMetafileKind::Enhanced)
            return 0;
        platform::TImage image(64, 48, platform::TImageFormat::Argb32);
        auto dc = platform::CreateMemoryDC(&image);
        metafile.Play(*dc, {0, 0, 64, 48});
        metafile.Play(*dc, {8, 8, 40, 30});
    } catch (const EAbort&) {
    }
    return 0;
}
