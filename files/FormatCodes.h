#pragma once

#include "document/TextPos.h"
#include "foundation/base/Memory.h"

#include <cstdint>
#include <string>

// Document format codes, kept in each document and in both records below.
enum TDocumentFormat : int32_t {
    kFormatRtf = 0,
    kFormatWordDoc = 1,
    kFormatDocx = 2,
    kFormatOdt = 3,
    kFormatEncrypted = 4,
    kFormatWrite = 5,
    kFormatPlainText = 6,
    // Any value above 6 in an opening request: find the format out.
    kFormatDetect = 7,
    // The opening was cancelled.
    kFormatCancelled = -1,
};
constexpr int32_t kFormatCount = 7;

// The name messages show for a format ("Rich Text Format"); empty outside 0-6.
std::string DocumentFormatName(int32_t format);
// "rtf" ... "txt"; index 7 is "rtf" again; "rtf" for any other code.
std::string DocumentFormatExt(int32_t format);
// "Rich Text Format (*.rtf)|*.rtf" ...; empty outside 0-6.
std::string DocumentFormatFilter(int32_t format);
// ODT and Windows Write are read only.
bool IsSaveableFormat(int32_t format);

enum TOpeningSource : uint8_t { kSourceFile = 0, kSourceMemory = 1 };

struct TDocOpeningOptions {
    uint8_t Source = kSourceFile;
    int32_t Format = kFormatDetect;
    std::string FileName;
    const uint8_t* Buffer = nullptr; // not owned
    int32_t Length = 0;
    int32_t ParagraphCount = 0; // out: main-text paragraphs read
    // A reader of the file, not a document window that edits it (a
    // conversion, a preview, printing from the command line): it neither
    // marks the file as open nor minds that others did, and keeps no handle.
    bool ReadingOnly = false;
};

enum TSavingTarget : uint8_t { kTargetFile = 0, kTargetMemory = 1 };

// TDocSavingOptions::Flags bits.
enum TSavingFlag : uint8_t {
    kSaveCopy = 1,        // the document neither adopts the file nor stamps its time
    kSaveForAnalysis = 2, // plain text with breaks and tabs as blanks
    kSaveHtml = 4,        // HTML whatever the format says
    kSaveWideText = 8,    // plain text as 16-bit characters
};

struct TDocSavingOptions {
    uint8_t Target = kTargetFile;
    TFragment Range;
    int32_t Format = kFormatRtf;
    TMemory* MemoryTarget = nullptr; // owned by the caller
    std::string DocumentName;
    uint8_t Flags = 0;
};

// Save results.
enum TSaveResult : int32_t { kSaveDone = 0, kSaveCancelled = 1, kSaveFailed = 2 };

