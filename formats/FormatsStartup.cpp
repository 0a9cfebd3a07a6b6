#include "formats/FormatsStartup.h"

#include "files/FileServices.h"
#include "formats/docx/DocxReader.h"
#include "formats/HTMLWriter.h"
#include "formats/docx/DocxWriter.h"
#include "foundation/base/Seams.h"

void InstallFormats() {
    FileServices().ReadDocx = ReadDocx;
    FileServices().WriteDocx = WriteDocx;
    FileServices().WriteHtml = WriteHtml;
    RecordSeams({"TFileServices.ReadDocx", "TFileServices.WriteDocx", "TFileServices.WriteHtml"});
}
