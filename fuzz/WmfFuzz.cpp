/*
 * Feeds each input to the shared metafile player, which goes on only with Windows metafiles.
 */
#include "fuzz/MetafileFuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    StartMetafileFuzzing(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzMetafile(data, size, TMetafileKind::Windows);
    return 0;
}
