#include "formats/FormatsStartup.h"

#include "files/FileServices.h"
#include "formats/docx/DocxReader.h"
#include "foundation/base/Seams.h"

void InstallFormats() {
    FileServices().ReadDocx = ReadDocx;
    RecordSeams({"TFileServices.ReadDocx"});
}
