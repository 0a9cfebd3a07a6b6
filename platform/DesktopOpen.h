#pragma once

#include <functional>
#include <string>

// What the program asks of the desktop for links: opening an address with
// the user's chosen application, link files in the desktop-entry format and
// the folder picker.
namespace platform {

enum class TDesktopOpenResult { Opened, NotFound, Failed };

// Hands a URL to the desktop's opener. The opener only ever receives a URL,
// never a command line, so nothing here starts a program of our choosing.
// An address without a scheme that begins with "www" is opened as http. A
// "file:" URL whose file does not exist gives NotFound.
TDesktopOpenResult OpenWithDesktop(const std::string& url);

// Tests put a recorder here; null goes back to the desktop.
using TDesktopOpener = std::function<TDesktopOpenResult(const std::string& url)>;
void SetDesktopOpener(TDesktopOpener opener);

// The percent-encoded "file://" URL of a local path; a relative path is taken
// against the current folder.
std::string LocalFileUrl(const std::string& path);

// The local path of a "file:" URL (percent-decoded, host "localhost" or none);
// empty for any other URL.
std::string LocalPathOfFileUrl(const std::string& url);

// A link file in the desktop-entry format (".desktop"). A link to a program
// is an application entry (Exec and Path); a link to anything else is a link
// entry (URL), which keeps its arguments and working folder in keys of ours.
struct TDesktopLink {
    std::string Target; // a local path, or a URL that is not a file URL
    std::string Arguments;
    std::string WorkingFolder;
    std::string Description;
};

// A string value of a desktop entry with its backslash escapes.
std::string EscapeDesktopValue(const std::string& value);
// One word of an entry's Exec line, quoted: its quote, backquote, dollar and
// backslash escaped and a percent sign doubled.
std::string QuoteExecWord(const std::string& word);

// False when the file cannot be read or is no link or application entry.
bool ReadDesktopLink(const std::string& fileName, TDesktopLink& link);
enum class TDesktopEntryKind { Link, Application };
// The entry's text, named name.
std::string DesktopLinkText(const TDesktopLink& link, const std::string& name, TDesktopEntryKind kind);
// Writes an application entry when the target is an executable file, else a
// link entry; the entry is named after the file without its extension.
bool WriteDesktopLink(const std::string& fileName, const TDesktopLink& link, std::string* error = nullptr);

// The desktop's folder dialog, parented to the active window, opening at
// startFolder (when it exists). True with the chosen folder.
bool PickFolder(const std::string& title, const std::string& startFolder, std::string& folder);

// Tests answer the folder dialog here; null goes back to the dialog.
using TFolderPicker =
    std::function<bool(const std::string& title, const std::string& startFolder, std::string& folder)>;
void SetFolderPicker(TFolderPicker picker);

} // namespace platform
