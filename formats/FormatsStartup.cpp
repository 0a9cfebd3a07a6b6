#include "formats/FormatsStartup.h"

#include "files/FileServices.h"
#include "formats/HTMLWriter.h"
#include "formats/docx/DocxReader.h"
#include "formats/docx/DocxWriter.h"
#include "formats/odt/OdtReader.h"
#include "foundation/base/Seams.h"

void InstallFormats() {
    FileServices().ReadDocx = ReadDocx;
    FileServices().WriteDocx = WriteDocx;
    RecordSeams({"TFileServices.ReadDocx", "TFileServices.WriteDocx"});
    FileServices().ReadOdt = ReadOdt;
    RecordSeams({"TFileServices.ReadOdt"});
    FileServices().WriteHtml = WriteHtml;
    RecordSeams({"TFileServices.WriteHtml"});
}
