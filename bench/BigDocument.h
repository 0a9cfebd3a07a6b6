#pragma once

#include "BigRtf.h"
#include "document/Document.h"
#include "files/FormatCodes.h"
#include "files/OpenDriver.h"

#include <benchmark/benchmark.h>

#include <string>

// The 2,000-page document opened as the program opens a file (its format
// detected). False, with the benchmark skipped, when it cannot be had.
inline bool OpenBigDocument(TDoc& doc, benchmark::State& state) {
    const std::string source = BigRtfPath();
    if (source.empty()) {
        state.SkipWithError("no big RTF file");
        return false;
    }
    TDocOpeningOptions open;
    open.Source = kSourceFile;
    open.Format = kFormatDetect;
    open.FileName = source;
    if (!OpenDocument(doc, open)) {
        state.SkipWithError("the big document did not open");
        return false;
    }
    return true;
}
