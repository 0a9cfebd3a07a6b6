#pragma once

#include "FuzzerFlags.h"
#include "foundation/base/Errors.h"
#include "foundation/pictures/Metafile.h"
#include "platform/Application.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// Text records draw with Qt's raw fonts, which need the application object.
// One text is drawn at start-up so that the font caches exist, and the
// process ends before any static destructor runs (Qt's statics would go
// before ours). Every record is drawn, so a run costs its length: a corpus
// that holds a large file would otherwise raise the length limit to its size,
// and records of 4 KB already reach every branch.
inline void StartMetafileFuzzing(int* argc, char*** argv) {
    AddFuzzerFlags(argc, argv, {"-max_len=4096"});
    platform::StartApplication(*argc, *argv, platform::TDisplay::Offscreen);
    platform::TImage image(8, 8, platform::TImageFormat::Argb32);
    auto dc = platform::CreateMemoryDC(&image);
    try {
        dc->SelectFont(platform::MakeFont({}));
        dc->ExtTextOut(0, 0, u"x");
    } catch (const platform::EFontError&) {
    }
    std::atexit([] { std::_Exit(0); });
}

// Loads the bytes as a metafile of the given kind and plays them into a
// small picture twice: once at the frame's size and once into a smaller part.
inline void FuzzMetafile(const uint8_t* data, size_t size, TMetafileKind kind) {
    try {
        const TMetafile metafile = TMetafile::FromBytes({data, size});
        if (metafile.Kind() != kind)
            return;
        platform::TImage image(64, 48, platform::TImageFormat::Argb32);
        auto dc = platform::CreateMemoryDC(&image);
        metafile.Play(*dc, {0, 0, 64, 48});
        metafile.Play(*dc, {8, 8, 40, 30});
    } catch (const EAbort&) {
    }
}
