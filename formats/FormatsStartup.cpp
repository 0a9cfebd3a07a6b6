#include "formats/FormatsStartup.h"

#include "files/FileServices.h"
#include "formats/docx/DocxReader.h"
#include "formats/docx/DocxWriter.h"
#include "formats/msword/WinWord.h"
#include "formats/msword/WordReader.h"
#include "foundation/base/Seams.h"

void InstallFormats() {
    InitWinWord();
    FileServices().ReadDocx = ReadDocx;
    FileServices().WriteDocx = WriteDocx;
    FileServices().ReadWordDoc = ReadWordDoc;
    RecordSeams({"TFileServices.ReadDocx", "TFileServices.WriteDocx"});
    RecordSeams({"TFileServices.ReadWordDoc"});
}
