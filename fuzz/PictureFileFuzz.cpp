// A picture file is untrusted: whatever its bytes and whatever its name
// claims, loading it gives a picture or a refusal, never a crash, a hang or
// unbounded memory, and only decoders whose signature the bytes carry see it.
#include "FuzzerFlags.h"
#include "document/DocObjects.h"
#include "document/Document.h"
#include "document/TabManager.h"
#include "editing/EditingStartup.h"
#include "editing/PictureCommands.h"
#include "foundation/pictures/Graphics.h"
#include "foundation/text/CharTables.h"
#include "foundation/text/LanguageTags.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // Ten decoders reach many features each, and the entropic schedule's
    // weighing of them after every run costs three times the run.
    AddFuzzerFlags(argc, argv, {"-entropic=0"});
    BuildCharTables(UserDefaultLangId());
    CreateTabManager();
    StartDocumentEngine();
    InstallEditing();
    // Small pictures keep each run fast; the size check itself is what matters.
    SetMaxPicturePixels(1 << 20);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The first byte picks the name the file claims; the rest is the file.
    static const char* const kNames[] = {"a.bmp", "a.emf", "a.wmf", "a.jpg", "a.gif", "a.png",
                                         "a.tif", "a.pcd", "a.pcx", "a.tga", "a.txt"};
    if (size == 0)
        return 0;
    const std::string name = kNames[data[0] % 11];
    const std::vector<uint8_t> bytes(data + 1, data + size);
    TDoc doc(THeadless::Yes);
    TDocPicture picture(doc);
    DecodePictureBytes(doc, picture, bytes, name, kPictureDetect, data[0] & kLoadKeepReleased);
    return 0;
}
