/*
 * Supplies the replaceable functions that opening and saving call, with defaults to start from,
 * and small helpers for picking a document format and filling messages. FileServices builds the
 * single table on first use and hands out a reference, so a function installed there is seen by
 * later callers until ResetFileServices restores the defaults. DetectFormatBySignature looks at
 * the content first and turns to the file name's extension only when it does not accept the bytes
 * as RTF.
 */
#include "files/FileServices.h"

#include "files/OpenDriver.h"
#include "files/OutputWriter.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/system/Files.h"
#include "foundation/ui/MessageBoxes.h"

#include <cctype>

namespace {

// Only a file source gets a message; from memory the caller sees just the false.
bool ReaderNotAvailable(TDocReadContext& context) {
    if (context.Options->Source == kSourceFile)
        ShowError(FillMessage("Error opening document \"%s\".", {context.Options->FileName}));
    return false;
}

// Told like any failed write, so that a save never ends without a word.
int32_t WriterNotAvailable(TDocWriteContext& context) {
    ShowError(FillMessage("Error writing file \"%s\".", {context.FileName}));
    return kSaveFailed;
}

TFileServices MakeDefaults() {
    TFileServices s;
    s.OpenReadOnlyRequested = [] { return false; };
    s.SilentOpening = [] { return false; };
    s.InsertingContent = [] { return false; };
    s.BatchConversion = [] { return false; };
    s.ShutDownSwitch = [] { return false; };
    s.TemplateDocument = [](int32_t, bool& owned) -> TDoc* {
        owned = false;
        return nullptr;
    };
    s.AddRecentDocument = [](const std::string&) {};
    s.IsInClipLibraryFolder = [](const std::string&) { return false; };
    s.ClipStorePath = [] { return std::string(); };
    s.ClipLibraryChanged = [] {};
    s.UpdateUI = [] {};
    s.UpdateDocumentCaptions = [] {};
    s.EndProgress = [](bool) {};
    s.ShortenPathForDisplay = [](const std::string& path) {
        if (Options().General.FullPaths)
            return path;
        const auto slash = path.rfind('/');
        return slash == std::string::npos ? path : path.substr(slash + 1);
    };
    s.SetRecentDocumentsChanged = [] {};
    s.CopyingSelectionAsFile = [] { return false; };
    s.RememberedSaveAsName = [](const TDoc*) {};
    s.TemplatesFolder = [] { return GetDataFolder(4) + "Templates/"; };
    s.ShowDocPropertiesDialog = [](TDoc&) { return true; };
    s.ShowBackupFilesDialog = [] {};
    s.ReadWordDoc = ReaderNotAvailable;
    s.ReadDocx = ReaderNotAvailable;
    s.ReadOdt = ReaderNotAvailable;
    s.WriteWordDoc = WriterNotAvailable;
    s.WriteDocx = WriterNotAvailable;
    s.WriteHtml = WriterNotAvailable;
    // MainSaveAsDialog is left empty, so it must be tested before a call: an empty std::function
    // throws when called.
    return s;
}

} // namespace

TFileServices& FileServices() {
    static TFileServices services = MakeDefaults();
    return services;
}

void ResetFileServices() { FileServices() = MakeDefaults(); }

int32_t FormatFromExtension(const std::string& fileName) {
    const auto slash = fileName.rfind('/');
    const auto dot = fileName.rfind('.');
    // A dot in a folder name is no extension: "/a.b/readme" gives -1.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return -1;
    std::string ext = fileName.substr(dot + 1);
    for (char& ch : ext)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    // The loop stops before code 7, which repeats "rtf", and the first match wins. A name ending
    // in a dot has an empty extension and matches none.
    for (int32_t format = 0; format < kFormatCount; ++format) {
        if (ext == DocumentFormatExt(format))
            return format;
    }
    return -1;
}

bool StartsWithRtfSignature(const uint8_t* bytes, int32_t count) {
    static const char kSignature[] = "{\\rtf";
    if (count < 5)
        return false;
    for (int i = 0; i < 5; ++i) {
        if (std::tolower(bytes[i]) != kSignature[i])
            return false;
    }
    return true;
}

int32_t DetectFormatBySignature(const uint8_t* bytes, int32_t count, int64_t fileSize,
                                const std::string& fileName) {
    // The signature outranks the name, so RTF text named "a.doc" opens as RTF. A file of exactly 5
    // bytes goes by its name.
    if (fileSize > 5 && StartsWithRtfSignature(bytes, count))
        return kFormatRtf;
    const int32_t byName = FormatFromExtension(fileName);
    // An RTF name without the RTF signature is read as the text it is.
    if (byName < 0 || byName == kFormatRtf)
        return kFormatPlainText;
    return byName;
}

std::string FillMessage(const char* pattern, std::initializer_list<std::string> args) {
    std::string text;
    auto next = args.begin();
    for (const char* p = pattern; *p; ++p) {
        // Once the arguments run out, "%s" stays as text: "%s, %s" with only "a" gives "a, %s".
        if (p[0] == '%' && p[1] == 's' && next != args.end()) {
            text += *next++;
            ++p;
        } else {
            text += *p;
        }
    }
    return text;
}
