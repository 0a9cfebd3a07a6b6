/*
 * Decides what a hyperlink target is and opens it, and also splits, joins and completes URLs and
 * reads shortcut files. OpenLink trims the target and sends it to the mail, web or file path; the
 * file path may show an open document, load the file in the program, or ask before handing it to
 * the desktop. CouldRunCode decides whether a remembered answer is good enough for that question.
 * Work for the main program goes through the functions set by SetLinkServices; opening in the
 * program and clipboard requests are recorded in LinkRequests while their function is unset.
 */
#include "foundation/system/WebLinks.h"

#include "foundation/settings/OptionsHolder.h"
#include "foundation/settings/StoredFileNames.h"
#include "foundation/text/TextUtils.h"
#include "foundation/ui/MessageBoxes.h"
#include "foundation/ui/OptionalMessages.h"
#include "platform/DesktopOpen.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

namespace {

// Selects both the message text and the slot in Options().Internal.OptMsgs that keeps the
// remembered answer.
constexpr uint8_t kOpenFileMessage = 15;

const char* const kWebBrowserError =
    "Error launching Web browser.\rYou might wish to visit this URL manually:\r\r%s\r\rQuillane has placed this URL onto the clipboard.";
const char* const kMailClientError = "Error launching Mail client.";
const char* const kOpenFileError = "Unable to open \"%s\".\rHyperlink might be associated with an obsolete file.";

// Opened without a warning, besides the picture extensions.
constexpr std::array<const char*, 15> kQuietExtensions = {"htm", "html", "shtml", "xml", "cgi",  "pl",  "php", "asp",
                                                          "wav", "midi", "wmv",   "avi", "mp3", "mpg", "mpeg"};
constexpr std::array<const char*, 12> kPictureExtensions = {"bmp", "emf", "wmf", "jpg", "jpeg", "gif",
                                                            "png", "tif", "tiff", "pcd", "pcx", "tga"};
// Used for opening in place; with that option off, these files get the question like any extension
// that is not on the quiet list.
constexpr std::array<const char*, 7> kDocumentExtensions = {"rtf", "doc", "docx", "odt", "cod", "wri", "txt"};
// Files that the desktop may run rather than show: programs, scripts and
// desktop entries, whatever their permission bits say.
constexpr std::array<const char*, 24> kRunnableExtensions = {
    "desktop", "sh", "bash", "zsh", "csh", "ksh", "fish", "py",  "pl",  "rb",  "php", "cgi",
    "js",      "jar", "exe", "com", "bat", "cmd", "vbs",  "ps1", "msi", "run", "bin", "appimage"};

template <size_t N>
bool Contains(const std::array<const char*, N>& list, const std::string& item) {
    // The comparison is exact and the lists are in lower case, so callers lower the extension
    // first.
    return std::any_of(list.begin(), list.end(), [&](const char* entry) { return item == entry; });
}


// Leading and trailing blanks and control characters go.
std::string Trim(const std::string& text) {
    size_t first = 0, last = text.size();
    // The cast matters: as a signed char, a UTF-8 byte from 0x80 up would be negative and would be
    // trimmed as a control character.
    while (first < last && static_cast<unsigned char>(text[first]) <= ' ')
        ++first;
    while (last > first && static_cast<unsigned char>(text[last - 1]) <= ' ')
        --last;
    return text.substr(first, last - first);
}

// The first "%s" filled in; the value is not scanned again.
std::string FillIn(const std::string& pattern, const std::string& value) {
    size_t at = pattern.find("%s");
    return at == std::string::npos ? pattern : pattern.substr(0, at) + value + pattern.substr(at + 2);
}

// One character of UTF-8 text at i: its code point, and i moved past it. A
// byte that starts no valid sequence counts as itself.
char32_t NextCodePoint(const std::string& text, size_t& i) {
    // The caller must ensure that i is inside the text. The lead byte tells how many bytes follow,
    // and each of them adds six bits: C3 A9 starts with 3, and 3 << 6 | 0x29 gives 0xE9.
    unsigned char lead = static_cast<unsigned char>(text[i++]);
    int more = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    char32_t cp = more == 3 ? lead & 0x07 : more == 2 ? lead & 0x0F : more == 1 ? lead & 0x1F : lead;
    size_t start = i;
    for (int k = 0; k < more; ++k) {
        if (i >= text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            // Goes back to just after the lead byte, so that the bytes of a broken sequence are
            // each read again on their own.
            i = start;
            return lead;
        }
        cp = (cp << 6) | (static_cast<unsigned char>(text[i++]) & 0x3F);
    }
    return cp;
}

// Letters of the Latin, Greek and Cyrillic alphabets; domain names in the
// other scripts are written with "xn--" labels anyway.
bool IsLetter(char32_t c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
        return true;
    // The two exceptions are the multiplication and division signs, which sit among the accented
    // Latin letters. Below, 0x387 is a Greek dot, and the gap from 0x482 to 0x489 holds Cyrillic
    // signs and combining marks.
    if (c >= 0xC0 && c <= 0x24F)
        return c != 0xD7 && c != 0xF7;
    return (c >= 0x386 && c <= 0x3FF && c != 0x387) || (c >= 0x400 && c <= 0x481) || (c >= 0x48A && c <= 0x52F);
}

bool HasDotBeforeLettersOrDigit(const std::string& text) {
    for (size_t dot = text.find('.'); dot != std::string::npos; dot = text.find('.', dot + 1)) {
        size_t i = dot + 1;
        if (i >= text.size())
            break;
        if (text[i] >= '0' && text[i] <= '9')
            return true;
        if (!IsLetter(NextCodePoint(text, i)) || i >= text.size())
            continue;
        if (IsLetter(NextCodePoint(text, i)))
            return true;
    }
    return false;
}

// "Com" is a capitalised word; "com" and "COM" are not.
bool IsCapitalisedWord(const std::string& word) {
    if (word.empty() || !(word[0] >= 'A' && word[0] <= 'Z'))
        return false;
    // A single capital such as "C" passes too, because the range after it is empty.
    return std::all_of(word.begin() + 1, word.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

bool HasCapitalisedWord(const std::string& text) {
    std::string word;
    // The added blank closes the last word, which would otherwise not be tested.
    for (char c : text + " ") {
        if (c == ' ' || c == '\'' || c == '-') {
            if (IsCapitalisedWord(word))
                return true;
            word.clear();
        } else {
            word += c;
        }
    }
    return false;
}

// The extension after the last "." of the last path component, without the dot.
std::string ExtensionOf(const std::string& name, const char* separators) {
    size_t dot = name.rfind('.');
    size_t separator = name.find_last_of(separators);
    // A dot in a folder name does not count: "a.b/c" has no extension. A name that ends in a dot
    // gives an empty one as well.
    if (dot == std::string::npos || (separator != std::string::npos && separator > dot))
        return {};
    return name.substr(dot + 1);
}

bool EndsDomainSuffix(const std::string& text) {
    size_t dot = text.rfind('.');
    size_t separator = text.find_last_of("\\:/");
    // The suffix must end the text: "example.com" passes, while "example.com/page" has a slash
    // after its last dot and needs a scheme, "www" or "@" to count as an address.
    if (dot == std::string::npos || (separator != std::string::npos && separator > dot))
        return false;
    std::string extension = text.substr(dot + 1);
    // Takes "Report.Com" for a file name, while "example.com" and "EXAMPLE.COM" can still match a
    // suffix.
    if (extension.empty() || HasCapitalisedWord(extension))
        return false;
    const std::vector<std::string>& suffixes = KnownDomainSuffixes();
    return std::any_of(suffixes.begin(), suffixes.end(),
                       [&](const std::string& s) { return SameTextAscii(s, extension); });
}

// A scheme as URLs write it ("smb", "x-my-app"), at least two characters so
// that it is not mistaken for a drive letter. Empty when the text has none.
std::string SchemeOf(const std::string& text) {
    size_t colon = text.find(':');
    // "c:\x" has its colon at index 1 and so gives no scheme; "MailTo:a" gives "mailto".
    if (colon == std::string::npos || colon < 2)
        return {};
    auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (!letter(text[0]))
        return {};
    for (size_t i = 1; i < colon; ++i) {
        char c = text[i];
        if (!letter(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.')
            return {};
    }
    return LowerAscii(text.substr(0, colon));
}

bool FileExists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::exists(path, ec);
}

// A local file that the desktop may run: by its name, its permission bits,
// or an interpreter line at its start.
bool LocalFileCouldRunCode(const std::string& path) {
    // The name is tested before the disk, so a runnable extension counts even when no such file
    // can be found.
    if (Contains(kRunnableExtensions, LowerAscii(ExtensionOf(path, "/"))))
        return true;
    std::error_code ec;
    // status follows links, so a link is judged by the permission bits of the file it leads to. A
    // folder or a missing file ends here with false.
    std::filesystem::file_status status = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::is_regular_file(status))
        return false;
    using std::filesystem::perms;
    if ((status.permissions() & (perms::owner_exec | perms::group_exec | perms::others_exec)) != perms::none)
        return true;
    std::ifstream in(path, std::ios::binary);
    char head[2] = {};
    // A file shorter than two bytes fails the read and gives false.
    return in.read(head, 2) && head[0] == '#' && head[1] == '!';
}

// What the desktop's opener receives for a target: a URL, never a command.
std::string DesktopUrlOfTarget(const std::string& target) {
    // An existing file wins over a scheme: a file named "ab:c" becomes a file URL instead of being
    // passed on as a URL of scheme "ab".
    if (!FileExists(target) && !SchemeOf(target).empty())
        return target;
    return platform::LocalFileUrl(target);
}

// --- Services ------------------------------------------------------------------

TLinkServices& Services() {
    static TLinkServices services;
    return services;
}

bool ActivateOpenDocument(const std::string& fileName) {
    // Without the service the answer is false, and OpenFileTarget goes on as if the document were
    // not open.
    return Services().ActivateOpenDocument && Services().ActivateOpenDocument(fileName);
}

void OpenPathInProgram(const std::string& fileName) {
    if (Services().OpenPathInProgram)
        Services().OpenPathInProgram(fileName);
    else
        LinkRequests().push_back({TLinkRequestKind::OpenPathInProgram, fileName});
}

void PutTextOnClipboard(const std::string& text) {
    if (Services().PutTextOnClipboard)
        Services().PutTextOnClipboard(text);
    else
        LinkRequests().push_back({TLinkRequestKind::PutTextOnClipboard, text});
}

// --- Opening -------------------------------------------------------------------

enum class TAsk { UnlessRemembered, Always };

// Restores the message window's default button whatever the question does.
struct TNoIsDefault {
    // The destructor sets kNoButton, not the value found before, and does so also when the message
    // throws.
    TNoIsDefault() { MessageDlgInfo().DefaultButton = kBtnNo; }
    ~TNoIsDefault() { MessageDlgInfo().DefaultButton = kNoButton; }
};

// Asks whether to open the file, with No as the default button. Asked
// always, a remembered answer is set aside for this question; an answer the
// user asks to remember now is kept.
bool ConfirmOpening(const std::string& target, TAsk ask) {
    std::vector<uint8_t>& answers = Options().Internal.OptMsgs;
    // The stored list may be shorter than the slot needs; new slots start as 0, which stands for
    // no remembered answer.
    if (answers.size() <= kOpenFileMessage)
        answers.resize(std::max<size_t>(kOpenFileMessage + 1, kOptMsgsMinSize), 0);
    uint8_t remembered = answers[kOpenFileMessage];
    if (ask == TAsk::Always)
        answers[kOpenFileMessage] = 0;
    uint16_t result;
    {
        // The inner block ends the preset right after the question, before the answers are touched
        // again.
        TNoIsDefault preset;
        result = ShowOptionalMessage(FillIn(OptionalMessage(kOpenFileMessage).Text, target), kMsgConfirm,
                                     kOpenFileMessage);
    }
    // Fetched and measured again because the question has run in between. If the slot is still 0,
    // nothing new was remembered and the old answer goes back; a nonzero value was stored during
    // the question and stays.
    std::vector<uint8_t>& after = Options().Internal.OptMsgs;
    if (ask == TAsk::Always && after.size() > kOpenFileMessage && after[kOpenFileMessage] == 0)
        after[kOpenFileMessage] = remembered;
    return result == kResultYes;
}

void OpenWebAddress(const std::string& target) {
    std::string url = AddHttpIfNoScheme(target);
    // A "file:" address hands a local file to the desktop like any file link.
    if (StartsWithAsciiNoCase(url, "file:") && CouldRunCode(url) && !ConfirmOpening(url, TAsk::Always))
        return;
    platform::TDesktopOpenResult result = platform::OpenWithDesktop(url);
    if (result != platform::TDesktopOpenResult::Failed)
        return;
    // Done before the message, whose text says that the URL is already on the clipboard.
    PutTextOnClipboard(url);
    ShowError(FillIn(kWebBrowserError, url));
}

void OpenMailAddress(const std::string& target) {
    std::string url = StartsWithAsciiNoCase(target, "MAILTO:") ? target : "MAILTO:" + target;
    if (platform::OpenWithDesktop(url) != platform::TDesktopOpenResult::Opened)
        ShowError(kMailClientError);
}

void OpenFileTarget(const std::string& target) {
    // Comes first, so a document that is already open is neither loaded again nor asked about.
    if (ActivateOpenDocument(target))
        return;
    std::string extension = LowerAscii(ExtensionOf(target, "/\\"));
    bool picture = Contains(kPictureExtensions, extension);
    // Opening in place comes before the question, because the file then goes to the program and
    // not to the desktop.
    if (Options().LoadSave.OpenHLinksInPlace && (picture || Contains(kDocumentExtensions, extension))) {
        OpenPathInProgram(target);
        return;
    }
    bool runnable = CouldRunCode(target);
    // A runnable target is asked about each time, an unknown extension unless an answer is
    // remembered, and a quiet or picture extension not at all. The runnable test takes precedence:
    // "php" is on the quiet list too, but a local "page.php" still brings the question.
    if (runnable || (!picture && !Contains(kQuietExtensions, extension))) {
        if (!ConfirmOpening(target, runnable ? TAsk::Always : TAsk::UnlessRemembered))
            return;
    }
    if (platform::OpenWithDesktop(DesktopUrlOfTarget(target)) != platform::TDesktopOpenResult::Opened)
        ShowError(FillIn(kOpenFileError, target));
}

// Removes the segment before each "/../" and before a final "/..".
void DropParentSegments(std::string& path, bool hasHost) {
    auto emptyRule = [&] {
        if (path.empty() && hasHost)
            path = "/";
    };
    for (size_t at = path.find("/../"); at != std::string::npos; at = path.find("/../")) {
        // In "a/b/../c" the match is at 3 and the slash before it at 1, so five characters go from
        // index 2 and "a/c" remains. A match at 0 has no segment before it, so just the four
        // characters go.
        size_t segment = at == 0 ? std::string::npos : path.rfind('/', at - 1);
        size_t from = segment == std::string::npos ? 0 : segment + 1;
        path.erase(from, at + 4 - from);
        emptyRule();
    }
    if (path.size() > 2 && path.ends_with("/..")) {
        // "a/b/.." is cut to "a/b" and then to "a/": the last segment goes and its slash stays.
        path.erase(path.size() - 3);
        size_t segment = path.rfind('/');
        path.erase(segment == std::string::npos ? 0 : segment + 1);
        emptyRule();
    }
    // What is still in front has no segment left to cancel, so it is dropped.
    while (path.starts_with("../"))
        path.erase(0, 3);
}

void RemoveDotSegments(std::string& path) {
    // The search starts over after each removal, since the string has moved under the index.
    for (bool changed = true; changed;) {
        changed = false;
        for (size_t at = path.find("./"); at != std::string::npos; at = path.find("./", at + 1)) {
            // Takes "./" only as a whole segment: in "a./b" and "../b" the character before it is
            // neither a slash nor the start, so both stay.
            if (at == 0 || path[at - 1] == '/') {
                path.erase(at, 2);
                changed = true;
                break;
            }
        }
    }
    if (path == "." || path.ends_with("/."))
        path.pop_back();
}

std::string BuildUrl(const TURLComponents& c) {
    std::string url;
    if (!c.Scheme.empty())
        url += c.Scheme + ":";
    // A file URL without a host still needs the two slashes: the path "home/a" gives "file:" +
    // "//" + "/home/a".
    if (!c.Host.empty() || (c.IsFile && !c.Path.empty()))
        url += "//" + c.Host;
    // "/" is the one path stored with its slash; the general case would write it twice.
    if (c.Path == "/")
        url += "/";
    else if (!c.Path.empty())
        url += "/" + c.Path;
    if (!c.Params.empty())
        url += ";" + c.Params;
    if (!c.Query.empty())
        url += "?" + c.Query;
    if (!c.Fragment.empty())
        url += "#" + c.Fragment;
    return url;
}

// Cuts the text at the first sign; what follows goes to part.
void CutAt(std::string& text, char sign, std::string& part) {
    size_t at = text.find(sign);
    // Without the sign, part keeps the value it had.
    if (at == std::string::npos)
        return;
    part = text.substr(at + 1);
    text.erase(at);
}

} // namespace

const char* const kDefaultDomainSuffixes = "au\rcom\rde\redu\rfr\rgov\rnet\rnz\rorg\rtv\ruk";

const std::vector<std::string>& KnownUrlSchemes() {
    static const std::vector<std::string> schemes = {"ftp",    "http", "https",  "gopher", "mailto",  "news",
                                                     "nntp",   "telnet", "wais", "file",   "prospero"};
    return schemes;
}

std::vector<std::string> DomainSuffixesFromText(const std::string& text) {
    std::vector<std::string> suffixes;
    std::string item;
    std::istringstream in(text);
    while (std::getline(in, item, '\r')) {
        // Splitting at "\r" leaves the "\n" of a "\r\n" pair at the start of the next item.
        if (!item.empty() && item.front() == '\n')
            item.erase(0, 1);
        if (!item.empty())
            suffixes.push_back(item);
    }
    std::sort(suffixes.begin(), suffixes.end(),
              [](const std::string& a, const std::string& b) { return LowerAscii(a) < LowerAscii(b); });
    return suffixes;
}

// Returns the list itself, so a caller can replace the suffixes; the defaults are read at the
// first call.
std::vector<std::string>& KnownDomainSuffixes() {
    static std::vector<std::string> suffixes = DomainSuffixesFromText(kDefaultDomainSuffixes);
    return suffixes;
}

void SplitUrl(const std::string& input, TURLComponents& components) {
    // "file:///home/a" names no host; collapsing its slashes would make the
    // first folder the host.
    bool localFile = StartsWithAsciiNoCase(Trim(input), "file:///");
    std::string text = Trim(ReplaceAll(input, "///", "//"));
    components = TURLComponents{};
    // A single character before the colon is a drive letter and is kept as the scheme, in the case
    // it was written.
    if (text.size() >= 2 && text[1] == ':') {
        components.Scheme = text.substr(0, 1);
        text.erase(0, 2);
    } else {
        for (const std::string& scheme : KnownUrlSchemes()) {
            // The colon is part of the comparison, so "http" does not match the start of "https:".
            if (!StartsWithAsciiNoCase(text, scheme + ":"))
                continue;
            components.Scheme = scheme;
            text.erase(0, scheme.size() + 1);
            if (scheme == "file") {
                components.IsFile = true;
                text = ReplaceChar(text, '\\', '/');
            }
            break;
        }
    }
    // The order matters: "#" ends everything before it, so a "?" in a fragment stays there, and a
    // ";" in a query is not taken for the start of the params.
    CutAt(text, '#', components.Fragment);
    CutAt(text, '?', components.Query);
    CutAt(text, ';', components.Params);
    size_t slashes = text.find("//");
    if (localFile && slashes == 0) {
        text.erase(0, 1);
    } else if (slashes != std::string::npos) {
        size_t end = text.find('/', slashes + 2);
        size_t hostEnd = end == std::string::npos ? text.size() : end;
        components.Host = text.substr(slashes + 2, hostEnd - slashes - 2);
        text.erase(slashes, hostEnd - slashes);
    }
    if (!text.empty() && text[0] == '/') {
        text.erase(0, 1);
        components.RootPath = true;
    }
    components.Path = text;
}

void ResolveRelativeUrl(const std::string& rawBase, const std::string& rawUrl, TURLComponents& components,
                        std::string& result) {
    std::string base = Trim(rawBase), url = Trim(rawUrl);
    // components receives the parts of the URL as given; the joined address goes to result alone.
    SplitUrl(url, components);
    // A URL with its own scheme needs no base and is returned as written, apart from the trimming.
    if (base.empty() || !components.Scheme.empty()) {
        result = url;
        return;
    }
    if (url.empty()) {
        result = base;
        return;
    }
    TURLComponents baseParts;
    SplitUrl(base, baseParts);
    TURLComponents r = components;
    r.Scheme = baseParts.Scheme;
    r.IsFile = baseParts.IsFile;
    // A URL that names its own host takes just the scheme and the file flag from the base.
    if (r.Host.empty()) {
        r.Host = baseParts.Host;
        if (components.RootPath) {
            // The URL's own path stays.
        } else if (!components.Path.empty()) {
            size_t slash = baseParts.Path.rfind('/');
            r.Path = (slash == std::string::npos ? std::string() : baseParts.Path.substr(0, slash + 1)) +
                     components.Path;
            // Must run before DropParentSegments. "a/./../b" becomes "a/../b" and then "b"; the
            // other way round, ".." would cancel the "." and leave "a/b".
            RemoveDotSegments(r.Path);
            DropParentSegments(r.Path, !r.Host.empty());
        } else {
            r.Path = baseParts.Path;
            // The base's params and query are inherited up to the first part that the URL has
            // itself: "?q" keeps the base's params but not its query, while "#f" keeps both. The
            // base's fragment is not carried over.
            if (components.Params.empty()) {
                r.Params = baseParts.Params;
                if (components.Query.empty())
                    r.Query = baseParts.Query;
            }
        }
    }
    result = BuildUrl(r);
}

bool HasUrlScheme(const std::string& text) {
    if (StartsWithAsciiNoCase(text, "www"))
        return true;
    const std::vector<std::string>& schemes = KnownUrlSchemes();
    return std::any_of(schemes.begin(), schemes.end(),
                       [&](const std::string& s) { return StartsWithAsciiNoCase(text, s + ":"); });
}

bool IsInternetAddress(const std::string& text) {
    // The dot test alone would accept "report.doc", so one of the three signs below is needed as
    // well; without them the text is treated as a file name.
    if (text.empty() || !HasDotBeforeLettersOrDigit(text))
        return false;
    return HasUrlScheme(text) || text.find('@') != std::string::npos || EndsDomainSuffix(text);
}

std::string AddHttpIfNoScheme(const std::string& text) { return HasUrlScheme(text) ? text : "http://" + text; }

bool CouldRunCode(const std::string& target) {
    // An existing file is judged as a file even if its name looks like a scheme, matching the
    // choice in DesktopUrlOfTarget.
    if (FileExists(target))
        return LocalFileCouldRunCode(target);
    std::string scheme = SchemeOf(target);
    if (scheme.empty())
        return LocalFileCouldRunCode(target);
    if (scheme == "file") {
        std::string path = platform::LocalPathOfFileUrl(target);
        // A file on another host cannot be looked at before the desktop opens it.
        return path.empty() || LocalFileCouldRunCode(path);
    }
    const std::vector<std::string>& known = KnownUrlSchemes();
    // A scheme outside the known list may start whatever program is registered for it, so it
    // counts as able to run code: "smb:" gives true and "https:" false.
    return std::find(known.begin(), known.end(), scheme) == known.end();
}

void OpenLink(const std::string& rawTarget) {
    std::string target = Trim(rawTarget);
    if (!IsInternetAddress(target)) {
        OpenFileTarget(target);
        return;
    }
    bool mail = target.find('@') != std::string::npos && target.find("//") == std::string::npos;
    if (mail)
        OpenMailAddress(target);
    else
        OpenWebAddress(target);
}

// Replaces the whole set, so a function left empty in services is unset afterwards.
void SetLinkServices(TLinkServices services) { Services() = std::move(services); }

std::vector<TLinkRequest>& LinkRequests() {
    static std::vector<TLinkRequest> requests;
    return requests;
}

bool IsShellLinkFile(const std::string& fileName) {
    return SameTextAscii(ExtensionOf(fileName, "/"), "desktop");
}

void ReadShellLinkTarget(const std::string& linkFile, std::string& target) {
    // Set first, so that a link that cannot be read yields its own file name.
    target = linkFile;
    platform::TDesktopLink link;
    if (!platform::ReadDesktopLink(linkFile, link))
        return;
    // Arguments that start with "%" hold a stored file name, which is decoded and used in place of
    // the link's target.
    target = link.Arguments.starts_with("%") ? DecodeStoredFileName(link.Arguments) : link.Target;
}

bool CreateShellLink(const std::string& linkFile, const std::string& target, const std::string& arguments,
                     const std::string& workingFolder, const std::string& description, std::string* error) {
    platform::TDesktopLink link{target, arguments, workingFolder, description};
    return platform::WriteDesktopLink(linkFile, link, error);
}

void ReadInternetShortcutUrl(const std::string& fileName, const std::string* text, std::string& url) {
    std::string content;
    if (text) {
        // Given text serves as the URL itself unless a "URL=" line is found in it; when reading
        // from the file, the fallback is empty.
        url = *text;
        content = *text;
    } else {
        url.clear();
        std::ifstream in(fileName, std::ios::binary);
        content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    size_t start = 0;
    // A start equal to the size is allowed: substr then gives an empty line and the loop ends. The
    // empty line between "\r" and "\n" does no harm either.
    while (start <= content.size()) {
        size_t end = content.find_first_of("\r\n", start);
        std::string line = content.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (line.starts_with("URL=")) {
            url = line.substr(4);
            return;
        }
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
}

bool BrowseForFolder(const std::string& title, std::string& folder) {
    size_t slash = folder.rfind('/');
    // The dialog opens in the parent: "/home/a/b" starts at "/home/a". If the user picks nothing,
    // folder keeps its value.
    std::string start = slash == std::string::npos ? std::string() : folder.substr(0, slash);
    std::string chosen;
    if (!platform::PickFolder(title, start, chosen) || chosen.empty())
        return false;
    folder = chosen;
    return true;
}
