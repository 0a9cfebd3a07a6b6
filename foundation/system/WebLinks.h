#pragma once

#include <functional>
#include <string>
#include <vector>

// Web and mail addresses in text, URLs split and resolved, hyperlink targets
// opened, link files, Internet shortcuts and the folder picker.

// The parts of a URL. Scheme is one of the known schemes as spelled in
// KnownUrlSchemes, a drive letter (a text whose second character is ":"), or
// empty. Path has no leading "/"; RootPath says whether it had one.
struct TURLComponents {
    std::string Scheme;
    std::string Host;
    std::string Path;
    std::string Params;   // after ";"
    std::string Query;    // after "?"
    std::string Fragment; // after "#"
    bool RootPath = false;
    bool IsFile = false; // the scheme is "file"
};

// In the order they are tried.
const std::vector<std::string>& KnownUrlSchemes();

// The domain suffixes by which a word with a dot counts as an address,
// sorted; looked up without regard to letter case. FIXME: the options holder
// keeps and stores this list once it has it.
std::vector<std::string>& KnownDomainSuffixes();
// The suffixes from their stored text (each followed by a carriage return
// but the last), sorted.
std::vector<std::string> DomainSuffixesFromText(const std::string& text);
extern const char* const kDefaultDomainSuffixes;

void SplitUrl(const std::string& text, TURLComponents& components);
// components receives the URL's own parts, result the address resolved
// against the base.
void ResolveRelativeUrl(const std::string& base, const std::string& url, TURLComponents& components,
                        std::string& result);

// The text starts, ignoring case, with a known scheme and ":", or with "www".
bool HasUrlScheme(const std::string& text);
bool IsInternetAddress(const std::string& text);
std::string AddHttpIfNoScheme(const std::string& text);

// Opens a hyperlink target: a web or mail address with the desktop's opener,
// an open document by activating it, a document or picture in the program
// when the options say so, any other file with the desktop's opener after a
// warning. Failures are shown to the user, not returned.
void OpenLink(const std::string& target);

// Whether handing the target to the desktop could run code: an executable
// file, a script, a desktop entry, or an address with a scheme that is not
// one of the known ones. Such targets are always confirmed before opening.
bool CouldRunCode(const std::string& target);

// What OpenLink needs of the document registry and the clipboard. Until the
// shell installs them, no document counts as open and the other requests are
// recorded (LinkRequests).
struct TLinkServices {
    // Brings the open document with that file name to the front; false when
    // no such document is open.
    std::function<bool(const std::string& fileName)> ActivateOpenDocument;
    // Opens a document or picture file in the program.
    std::function<void(const std::string& fileName)> OpenPathInProgram;
    // Leaves the text on the clipboard.
    std::function<void(const std::string& text)> PutTextOnClipboard;
};
void SetLinkServices(TLinkServices services);

enum class TLinkRequestKind { OpenPathInProgram, PutTextOnClipboard };
struct TLinkRequest {
    TLinkRequestKind Kind;
    std::string Text;
    bool operator==(const TLinkRequest&) const = default;
};
// The requests the default services received since the last clear.
std::vector<TLinkRequest>& LinkRequests();

// Link files are desktop entries (".desktop", any letter case).
bool IsShellLinkFile(const std::string& fileName);
// The link's target; the link file's own name when it cannot be read. A
// target whose arguments begin with "%" is the stored file name they hold,
// so that links the program writes follow a portable copy.
void ReadShellLinkTarget(const std::string& linkFile, std::string& target);
// False (with the reason) when the link file could not be written.
bool CreateShellLink(const std::string& linkFile, const std::string& target, const std::string& arguments,
                     const std::string& workingFolder, const std::string& description,
                     std::string* error = nullptr);

// The address of an Internet shortcut: the rest of its first line that
// begins with "URL=". From a given text (which is the answer when it has no
// such line), else from the file (empty when it has none).
void ReadInternetShortcutUrl(const std::string& fileName, const std::string* text, std::string& url);

// The folder picker, opening at the folder part of folder (the text before
// its last "/"). True with the chosen folder; otherwise folder is unchanged.
bool BrowseForFolder(const std::string& title, std::string& folder);
