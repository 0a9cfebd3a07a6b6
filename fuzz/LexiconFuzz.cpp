// Lexicons and word-completion caches lie in the user's folder and come
// with downloaded spell checkers: both readers must take any bytes.
#include "language/LexiconFormat.h"

#include "FuzzerFlags.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    AddFuzzerFlags(argc, argv, {"-max_len=4096"});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    // Each language id makes its tables once; a few ids reach every code page kind.
    if (bytes.size() >= kLexiconHeaderSize) {
        static const uint32_t kIds[] = {1033, 1031, 1049, 1029};
        const uint32_t id = kIds[static_cast<uint8_t>(bytes[16]) % 4];
        for (int i = 0; i < 4; ++i)
            bytes[16 + i] = static_cast<char>(id >> (8 * i));
    }
    TCompressedLexicon lexicon;
    if (ReadCompressedLexicon(bytes, lexicon, nullptr)) {
        // The index must describe the text exactly.
        for (uint32_t i = 0; i < lexicon.Count(); ++i)
            if (lexicon.Index[i] >= lexicon.Index[i + 1] || lexicon.Index[i + 1] > lexicon.Text.size())
                __builtin_trap();
        for (uint32_t i = 0; i < lexicon.Count(); ++i)
            (void)lexicon.Corrections(i);
    }
    TCompletionCache cache;
    ReadCompletionCache(std::string_view(reinterpret_cast<const char*>(data), size), cache);
    return 0;
}
