/*
 * Connects the shared file services to this library: the slots for reading and writing DOCX and
 * DOC, reading ODT and writing HTML receive its functions, and the batch query receives a small
 * lambda.
 */
#include "formats/FormatsStartup.h"

#include "document/Pagination.h"
#include "files/FileServices.h"
#include "formats/HTMLWriter.h"
#include "formats/docx/DocxReader.h"
#include "formats/docx/DocxWriter.h"
#include "formats/msword/WinWord.h"
#include "formats/msword/WordReader.h"
#include "formats/msword/WordWriter.h"
#include "formats/odt/OdtReader.h"
#include "foundation/base/Seams.h"

void InstallFormats() {
    InitWinWord();
    FileServices().ReadDocx = ReadDocx;
    FileServices().WriteDocx = WriteDocx;
    FileServices().ReadWordDoc = ReadWordDoc;
    FileServices().WriteWordDoc = WriteWordDoc;
    // The names are plain text beside the assignments, so a renamed slot has to be changed in both
    // places by hand.
    RecordSeams({"TFileServices.ReadDocx", "TFileServices.WriteDocx"});
    FileServices().ReadOdt = ReadOdt;
    RecordSeams({"TFileServices.ReadOdt"});
    FileServices().WriteHtml = WriteHtml;
    RecordSeams({"TFileServices.WriteHtml"});
    RecordSeams({"TFileServices.ReadWordDoc"});
    RecordSeams({"TFileServices.WriteWordDoc"});
    // The batch conversion of this library sets the flag the readers and writers ask.
    FileServices().BatchConversion = [] { return BatchConversionRunning(); };
    RecordSeams({"TFileServices.BatchConversion"});
}
