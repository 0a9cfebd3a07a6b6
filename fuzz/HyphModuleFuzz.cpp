// The hyphenation module lies in the program folder, where a damaged or
// replaced file must not bring down line layout: every reader takes any bytes.
#include "language/Collation.h"
#include "language/HyphManager.h"
#include "language/HyphPatterns.h"

#include "FuzzerFlags.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    AddFuzzerFlags(argc, argv, {"-max_len=4096"});
    return 0;
}

namespace {

uint32_t LE32(std::string_view b, size_t at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<uint32_t>(static_cast<uint8_t>(b[at + i])) << (8 * i);
    return v;
}

// The patterns of a block hyphenate words of both rule sets.
void Exercise(const THyphBlock& block) {
    THyphPatternIndex index(block.Patterns);
    const TLangTables& tables = LangTables(1033);
    for (const char* word : {"hyphenation", "abcd", "x", "strengths", "aeiouy"})
        for (int32_t language : {9, 16})
            (void)HyphenateByPatterns(word, language, tables, index);
    for (const auto& entry : block.Words)
        if (entry.first.empty())
            __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // The bytes as an inflated block, which zlib would rarely let through.
    THyphBlock block;
    if (ParseHyphBlock(bytes, block))
        Exercise(block);
    // The bytes as a whole module file.
    if (size < 8 || LE32(bytes, 0) != kHyphModuleVersion)
        return 0;
    const uint64_t d = LE32(bytes, size - 4);
    if (d > size - 8)
        return 0;
    std::vector<THyphDirEntry> entries;
    if (!ParseHyphDirectory(bytes.substr(size - 4 - d, d), size, entries))
        return 0;
    for (const THyphDirEntry& e : entries) {
        if (e.Size <= 0)
            continue;
        if (static_cast<uint64_t>(e.Offset) + static_cast<uint64_t>(e.Size) > size - 4 - d)
            __builtin_trap();
        if (InflateHyphBlock(bytes.substr(static_cast<size_t>(e.Offset), static_cast<size_t>(e.Size)), block))
            Exercise(block);
    }
    return 0;
}
