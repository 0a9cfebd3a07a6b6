#include "files/FilesStartup.h"

#include "document/Document.h"
#include "editing/ShellHooks.h"
#include "files/DocumentFiles.h"
#include "files/Encryption.h"
#include "files/FormatCodes.h"
#include "files/OpenDriver.h"
#include "files/RtfReader.h"
#include "foundation/base/Seams.h"
#include "foundation/dialogs/FilePreview.h"
#include "foundation/drawing/FontManager.h"
#include "foundation/ui/FormBase.h"
#include "foundation/ui/MessageBoxes.h"
#include <cstring>
#include <vector>

void InstallFileFormats() {
    // New fonts and forms feed the cipher's entropy pool with the low byte
    // of their handle.
    SetFontEntropyFeed([](uint64_t value) { GetEncryptionManager().AddEntropy(static_cast<uint8_t>(value)); });
    FormServices().AddEntropy = [](uint8_t value) { GetEncryptionManager().AddEntropy(value); };
    // The dialogs' previews open documents through the open driver, like
    // any opening (an encrypted one asks its password, which is not kept).
    PreviewServices().OpenPreviewDocument = [](const std::string& fileName, int32_t format,
                                               bool) -> std::unique_ptr<TDoc> {
        TMemory& shared = SharedReadBuffer();
        std::vector<uint8_t> saved(shared.Data(), shared.Data() + shared.Size());
        auto doc = std::make_unique<TDoc>();
        TDocOpeningOptions options;
        options.FileName = fileName;
        options.Format = format < 0 ? kFormatDetect : format;
        bool opened = false;
        // A file the preview cannot read shows "(None)", never a message.
        const bool suppressed = MessagesSuppressed;
        MessagesSuppressed = true;
        try {
            opened = OpenDocument(*doc, options);
        } catch (const std::exception&) {
            opened = false;
        }
        MessagesSuppressed = suppressed;
        if (shared.Size() == static_cast<int32_t>(saved.size()) && !saved.empty())
            std::memcpy(shared.Data(), saved.data(), saved.size());
        if (!opened)
            return nullptr;
        // A preview keeps no file open: the file may be opened for real
        // right after, by this program or another.
        CloseFileHandle(*doc);
        return doc;
    };
    // The envelope's address fonts come as RTF text.
    EditingShellHooks().DocumentFromRtf = [](const std::string& rtf) -> std::unique_ptr<TDoc> {
        auto doc = std::make_unique<TDoc>(THeadless::Yes);
        if (!ReadRtfFromMemory(*doc, rtf.data(), rtf.size()))
            return nullptr;
        return doc;
    };
    RecordSeams({"TEditingShellHooks.DocumentFromRtf"});
    RecordSeams({"SetFontEntropyFeed", "TFormServices.AddEntropy", "TPreviewServices.OpenPreviewDocument"});
}
