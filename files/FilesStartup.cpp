#include "files/FilesStartup.h"

#include "files/Encryption.h"
#include "foundation/base/Seams.h"
#include "foundation/drawing/FontManager.h"
#include "foundation/ui/FormBase.h"

void InstallFileFormats() {
    // New fonts and forms feed the cipher's entropy pool with the low byte
    // of their handle.
    SetFontEntropyFeed([](uint64_t value) { GetEncryptionManager().AddEntropy(static_cast<uint8_t>(value)); });
    FormServices().AddEntropy = [](uint8_t value) { GetEncryptionManager().AddEntropy(value); };
    RecordSeams({"SetFontEntropyFeed", "TFormServices.AddEntropy"});
}
