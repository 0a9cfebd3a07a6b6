#pragma once

#include "files/FormatCodes.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>

class TDoc;
class TExSaveDialog;
struct TDocReadContext;
struct TDocWriteContext;

// What opening and saving ask of the subsystems above them and of the file
// formats that come later. Every member has a default: the registry keeps no
// state, the main window shows nothing, and a format that is not built yet
// answers "not available" (its reader and writer fail, its probe says no).
struct TFileServices {
    // --- The document registry and the main window ---
    // The Open dialog's read-only box.
    std::function<bool()> OpenReadOnlyRequested;
    // Opening without questions about locked files.
    std::function<bool()> SilentOpening;
    // Content of the file is being inserted into another document.
    std::function<bool()> InsertingContent;
    // A batch conversion runs: no status text, no progress.
    std::function<bool()> BatchConversion;
    // The ShutDown switch of the command line.
    std::function<bool()> ShutDownSwitch;
    // The template document a plain-text or Windows Write file takes its
    // defaults from; null when there is none. OwnedByRegistry tells whether
    // the caller must leave it alone.
    std::function<TDoc*(int32_t format, bool& ownedByRegistry)> TemplateDocument;
    std::function<void(const std::string& fileName)> AddRecentDocument;
    std::function<bool(const std::string& fileName)> IsInClipLibraryFolder;
    // The standard path of the clip store's file.
    std::function<std::string()> ClipStorePath;
    std::function<void()> ClipLibraryChanged;
    std::function<void()> UpdateUI;
    // Every document window's caption from its document's name and marks.
    std::function<void()> UpdateDocumentCaptions;
    std::function<void(bool completed)> EndProgress;
    std::function<std::string(const std::string& path)> ShortenPathForDisplay;
    // While the Save As dialog is open the registry remembers the document
    // (its name and password), so that the dialog's preview opens the
    // encrypted file being replaced without asking; null forgets.
    std::function<void(const TDoc* doc)> RememberedSaveAsName;
    // The templates folder (ending in "/"); Save As Template makes it.
    std::function<std::string()> TemplatesFolder;
    // The main window's Save As dialog, which keeps its folder, name and type
    // between commands; null: the save commands' own.
    std::function<TExSaveDialog*()> MainSaveAsDialog;

    // --- Dialogs of the formatting library ---
    // The document properties; true on OK.
    std::function<bool(TDoc& doc)> ShowDocPropertiesDialog;
    // The Backup Files options (command 123).
    std::function<void()> ShowBackupFilesDialog;

    // --- Command manager: the recent-documents list changed ---
    std::function<void()> SetRecentDocumentsChanged;
    // The selection is being copied to the clipboard as a file: a copy
    // writes the selection, not the whole text.
    std::function<bool()> CopyingSelectionAsFile;

    // --- The formats of the Word, OpenDocument and HTML library ---
    std::function<bool(TDocReadContext& context)> ReadWordDoc;
    std::function<bool(TDocReadContext& context)> ReadDocx;
    std::function<bool(TDocReadContext& context)> ReadOdt;
    std::function<int32_t(TDocWriteContext& context)> WriteWordDoc;
    std::function<int32_t(TDocWriteContext& context)> WriteDocx;
    std::function<int32_t(TDocWriteContext& context)> WriteHtml;
};

TFileServices& FileServices();
void ResetFileServices();

// "{\rtf" in any case at the start of the bytes.
bool StartsWithRtfSignature(const uint8_t* bytes, int32_t count);

// The detection that stands in until the real one exists: "{\rtf" in any
// case in a file of more than 5 bytes, else the extension's format, else
// plain text.
int32_t DetectFormatBySignature(const uint8_t* bytes, int32_t count, int64_t fileSize,
                                const std::string& fileName);
// The format whose extension the file name carries; -1 when none does.
int32_t FormatFromExtension(const std::string& fileName);

// The message pattern with each "%s" replaced by the next argument; the
// arguments themselves are not searched.
std::string FillMessage(const char* pattern, std::initializer_list<std::string> args);
