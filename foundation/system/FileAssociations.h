#pragma once

#include <array>
#include <string>
#include <vector>

// The program as the desktop's handler of its own file types and, on request,
// of other extensions. Everything is per user: a desktop entry and MIME types
// under the XDG data home, and the default application of each type in the
// user's mimeapps.list. The handler found before the first association is
// remembered in the user registry, so that every association can be undone.

struct TProgramFileType {
    const char* Extension;
    const char* ProgId;
    const char* Description;
    int IconIndex;
    bool ShellCommands; // opened and printed by the program
    const char* MimeType;
};

// The program's own file types; only the first three are opened by it.
const std::array<TProgramFileType, 5>& ProgramFileTypes();

// The name of the program's desktop entry, the handler that associations set.
extern const char* const kDesktopFileId; // "quillane.desktop"

// Where the previous handlers are kept: one registry key per extension.
extern const char* const kAssociationKeyPrefix; // "\Software\Classes\"
// The registry key holding "FileAssoc", the extensions associated on the
// user's request, each followed by one space.
extern const char* const kFileAssocKey; // "\Software\Quillane Word Processor\Internal"

// The files that describe the program to the desktop: the desktop entry and
// the MIME types of the program's own formats.
std::string DesktopEntryFileName();
std::string MimePackageFileName();

// The types the desktop entry names before any association: the program's
// own documents and the other word-processing formats it opens.
std::vector<std::string> DesktopEntryBaseTypes();

// The desktop entry that starts `program` (a word of an Exec line: the
// installed entry names "quillane", the one the program writes its own
// full name, quoted) as the handler of `types`. The install ships this
// text for "quillane" and the base types.
std::string DesktopEntryText(const std::string& program, const std::vector<std::string>& types);

// The shared-mime-info package of the program's own types that the desktop
// lacks (all but RTF); the install ships the same file.
std::string MimePackageText();

// Writes the desktop entry (open and print commands for the program's
// documents) and the MIME types of the five program file types.
void RegisterProgIds();

// Removes the desktop entry and the MIME types that RegisterProgIds wrote
// (when the program itself is removed).
void UnregisterProgIds();

enum class TAssocRecord { No, Yes };

// Makes the program the default application of the extension's MIME type.
// The extension is lower-cased and gets a leading "."; one that is not made
// of letters, digits, "+" and "-" is left alone. With TAssocRecord::Yes it
// is added to "FileAssoc".
void AssociateFileType(const std::string& extension, TAssocRecord record);

// The task of the switch "Associate": extensions separated by underscores,
// or all five program types when the list names none.
void AssociateFromCommandLine(const std::string& list);

// Gives the extension's type back to the handler it had before the program
// associated it, unless another program took it over since.
void RestoreAssociation(const std::string& extension);

// Whether the user's default application for the extension's type is the
// program now (another program may have taken it over since).
bool IsAssociatedWithProgram(const std::string& extension);

// Undoes every association the program made.
void RemoveAllAssociations();

// The MIME type that files with the extension (".doc") have: the program's
// own for its types, else the one the desktop's MIME database gives; empty
// when the desktop does not know it.
std::string MimeTypeOfExtension(const std::string& extension);

// The user's own default application entry for a type in mimeapps.list, as
// it stands ("a.desktop;b.desktop;"); empty when there is none.
std::string UserDefaultApplication(const std::string& mimeType);

// The user's mimeapps.list ($XDG_CONFIG_HOME/mimeapps.list).
std::string MimeAppsListFileName();

// The value "FileAssoc".
std::string AssociatedExtensions();

// The value of the switch "Associate" as typed (it is a list, not a path);
// empty when the switch is absent or has no argument after it.
std::string AssociateSwitchValue();
