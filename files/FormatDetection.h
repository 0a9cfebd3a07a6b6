#pragma once

#include "foundation/base/ZipDirectory.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

struct TDocReadContext;

// Whether the file of the context looks like the format; codes outside 0..5
// are always true. A probe never reports an error: damage, missing entries
// and failed reads all answer no.
bool ProbeFormat(int32_t format, TDocReadContext& context);
// The first of Windows Write, encrypted, OpenDocument, DOCX, Word and RTF
// whose probe is true; plain text otherwise.
int32_t DetectFileFormat(TDocReadContext& context);

// --- The bounded package readers behind the probes ------------------------------

// Where the probes read the file: the open descriptor, or a memory block.
using TProbeSource = TByteSource;

// Limits on what a probe unpacks into memory.
constexpr uint32_t kZipMaxEntrySize = 4u << 20;
// Inflated bytes per compressed byte beyond which an entry is taken as a bomb.
constexpr uint32_t kZipMaxRatio = 1000;

// The named entry of a ZIP package, inflated in memory; false when the
// source is no package, the entry is missing, or anything about it is out of
// bounds. Entry names are compared byte for byte and never used as paths.
bool ReadZipEntry(const TProbeSource& source, std::string_view name, std::vector<uint8_t>& content);

// The first bytes (at most count) of a stream of the root storage of a
// compound file; false when the file is no compound file or the stream is
// missing or damaged.
bool ReadCompoundStream(const TProbeSource& source, std::u16string_view name, size_t count,
                        std::vector<uint8_t>& content);
