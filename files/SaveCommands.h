#pragma once

#include "document/TextPos.h"
#include "files/FormatCodes.h"

#include <cstdint>
#include <string>

class TDoc;
class TExSaveDialog;
class TSecretText;

// The operations behind Save, Save As, Save Copy As and Save As Template, the
// copy that a document writes without adopting the file, and the periodic
// safe copy. Each save command returns a TSaveResult: 0 saved, 1 cancelled
// (by the user, or nothing was needed), 2 failed. Every write goes through
// the save driver, so an existing file is replaced only by a complete new one.

// The Save As dialog of the main window: it keeps its last file name and
// filter between commands.
TExSaveDialog& SaveAsDialog();
// The Save As filter: the formats that can be written, in code order.
std::string SaveAsFilter();
// The filter index (1-based) of a writable format, and back (RTF for an
// index that names none).
int32_t FormatToSaveFilterIndex(int32_t format);
int32_t SaveFilterIndexToFormat(int32_t index);

int32_t SaveDocument(TDoc& doc);
// `folder` (empty: none) replaces the folder of the proposed name.
int32_t SaveDocumentAs(TDoc& doc, const std::string& fileName, bool showDialog, const std::string& folder);
int32_t SaveCopyAs(TDoc& doc);
int32_t SaveAsTemplate(TDoc& doc);

enum TCopyFlag : uint8_t { kCopyAsWebPage = 1 };
// Writes the document into a new file that it does not adopt; 0 or 2.
int32_t SaveCopyToFile(TDoc& doc, const std::string& fileName, uint8_t flags);
// Writes a range into a file of its own (Save Selection As, clips).
bool WriteRangeToFile(TDoc& doc, const TFragment& range, const std::string& fileName, int32_t format);

// The auto-save step: writes or rewrites the document's safe copy when it
// changed since the last one.
void WriteSafeCopy(TDoc& doc);
// Deletes the safe copy: after a successful save it has nothing to recover.
void DropSafeCopy(TDoc& doc);

// False when the user cancelled the document properties.
bool OfferDocProperties(TDoc& doc, bool forced);
// The first sentence of the main text as a title, or as a file name with
// the default name's extension; the default name when there is none.
std::string TitleFromFirstText(TDoc& doc, const std::string& defaultName, bool asTitle);
enum class TTitleUse { Title, FileName };
std::string SanitizeTitleText(const std::string& text, TTitleUse use);

// Whether the document's file lies in the program's temporary folder or the
// system's one (compared as canonical paths).
bool IsInTemporaryFolder(const TDoc& doc);

// Shared by the commands that write a file under a name the user chose.
// The format itself when it can be written, else RTF.
int32_t WritableFormatOrRtf(int32_t format);
// The default format of new documents ("DefDocFmt"), one that can be written.
int32_t DefaultDocumentFormat();
// True, after the warning that open documents cannot be overwritten, when
// the name is that of another open document, or of any, this one included
// (the registry's exact canonical comparison).
enum class TOwnName { Allowed, Refused };
bool RefuseOpenDocumentName(const std::string& name, const TDoc& doc, TOwnName own);
void CopyPassword(TSecretText& to, const TSecretText& from);
// The current folder as it was when the scope began comes back at its end.
class TCurrentFolderScope {
public:
    TCurrentFolderScope();
    ~TCurrentFolderScope();
    TCurrentFolderScope(const TCurrentFolderScope&) = delete;
    TCurrentFolderScope& operator=(const TCurrentFolderScope&) = delete;
};

// The name with its extension (from the last "." of the file name part)
// replaced by `ext` (without the dot).
std::string ChangeFileExt(const std::string& name, const std::string& ext);
