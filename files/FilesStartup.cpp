#include "files/FilesStartup.h"

#include "files/EncryptedDocument.h"
#include "files/FormatDetection.h"
#include "files/PostLoad.h"
#include "files/RtfReader.h"
#include "files/RtfWriter.h"
#include "files/WriteReader.h"

// Plain text needs no installing: the open and save drivers call it directly.
void InstallFileFormats() {
    InstallRtfReader();
    InstallRtfWriter();
    InstallFormatDetection();
    InstallWriteReader();
    InstallEncryptedDocumentServices();
    InstallPostLoadFixUps();
}
