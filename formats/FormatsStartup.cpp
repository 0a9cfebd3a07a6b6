#include "formats/FormatsStartup.h"

#include "document/Pagination.h"
#include "files/FileServices.h"
#include "formats/docx/DocxReader.h"
#include "formats/docx/DocxWriter.h"
#include "foundation/base/Seams.h"

void InstallFormats() {
    FileServices().ReadDocx = ReadDocx;
    FileServices().WriteDocx = WriteDocx;
    // The batch conversion of this library sets the flag the readers and writers ask.
    FileServices().BatchConversion = [] { return BatchConversionRunning(); };
    RecordSeams({"TFileServices.ReadDocx", "TFileServices.WriteDocx", "TFileServices.BatchConversion"});
}
