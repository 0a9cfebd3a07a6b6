/*
 * Makes the program the desktop's handler for file extensions and undoes this again, using three
 * per-user stores: files under the XDG data home, the user's mimeapps.list, and registry values
 * that remember earlier handlers. AssociateFileType turns an extension into a MIME type, records
 * that type's present default application, adds the type to the desktop entry where needed and
 * then sets the program as default. RestoreAssociation reads the same registry values back, so the
 * record has to be made before the default changes. The desktop entry on disk is state as well:
 * its MimeType line is read and merged before the entry is rewritten.
 */
#include "foundation/system/FileAssociations.h"

#include "foundation/system/CommandLine.h"
#include "foundation/system/ProgramLocation.h"
#include "foundation/system/Resources.h"
#include "platform/AtomicFile.h"
#include "platform/DesktopOpen.h"
#include "platform/Environment.h"
#include "platform/Folders.h"
#include "platform/UserRegistry.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

// POSIX leaves the declaration of this variable to the program; RunTool hands it on, so the tools
// see the same PATH and XDG settings as this process.
extern char** environ;

// Constants at namespace scope are private to their source file by default; the extern
// declarations in the header are what give these three external linkage.
const char* const kDesktopFileId = "quillane.desktop";
const char* const kAssociationKeyPrefix = "\\Software\\Classes\\";
const char* const kFileAssocKey = "\\Software\\Quillane Word Processor\\Internal";

namespace {

// The order counts: AssociateFromCommandLine and RemoveAllAssociations reach the two types without
// shell commands as entries 3 and 4. Extensions must be lower case with their dot, because
// FindType compares them exactly with a normalized extension.
constexpr std::array<TProgramFileType, 5> kTypes = {{
    {".rtf", "Quillane.Document", "Quillane Document", 1, true, "application/rtf"},
    {".cod", "Quillane.EncryptedDocument", "Quillane Encrypted Document", 2, true,
     "application/x-quillane-encrypted-document"},
    {".qdpr", "Quillane.DocumentProject", "Quillane Document Project", 1, true,
     "application/x-quillane-document-project"},
    {".qsc", "Quillane.SpellcheckSystem", "Quillane Spellchecker", 3, false, "application/x-quillane-spellchecker"},
    {".qsn", "Quillane.SoundScheme", "Quillane Sound Scheme", 4, false, "application/x-quillane-sound-scheme"},
}};

// This value lives under kFileAssocKey, while the three below are kept once per extension under
// the key that AssociationKey builds.
constexpr const char* kFileAssocValue = "FileAssoc";
// The earlier default application. An empty text is a valid record too: it says that the type had
// no entry, and restoring it removes the line.
constexpr const char* kSaveValue = "Quillane_Save";
// The handler that was set last; RestoreAssociation compares it with the present default to see
// whether another program has taken over.
constexpr const char* kLastValue = "Quillane_Last";
// The MIME type the extension was associated under, so that the restore
// reaches the same type even when the desktop's database changed since.
constexpr const char* kTypeValue = "Quillane_Type";
// An extension the desktop does not know gets a type of ours, in a package
// file of its own that the restore removes again.
constexpr const char* kOwnExtensionTypePrefix = "application/x-quillane-extension-";
// Counted without the dot, so a normalized extension has at most 33 characters.
constexpr size_t kMaxExtensionLength = 32;

// Changes ASCII letters only, whatever the locale, so the bytes of UTF-8 sequences pass through
// unchanged.
std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Lower case with a leading "."; empty when the name could not be put into a
// MIME type, a file name and a line of mimeapps.list as it stands.
std::string NormalizeExtension(const std::string& extension) {
    // "DOC" and ".doc" both become ".doc", so the registry keys, the list and the type table agree
    // on one spelling.
    std::string ext = Lower(extension);
    if (ext.empty() || ext[0] != '.')
        ext.insert(ext.begin(), '.');
    // An empty input has become "." by now and is refused here together with a lone dot.
    if (ext.size() < 2 || ext.size() > kMaxExtensionLength + 1)
        return "";
    for (size_t i = 1; i < ext.size(); ++i) {
        char c = ext[i];
        // A second dot, a slash, a blank, "_", ";" and "=" all fail this test, so "tar.gz" gives
        // an empty result. Blanks separate the stored list, and underscores the list of the
        // command line.
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '-'))
            return "";
    }
    return ext;
}

// The pointer refers to the constant table and stays valid for the whole run; null means that the
// extension is not one of the program's own.
const TProgramFileType* FindType(const std::string& ext) {
    for (const TProgramFileType& t : kTypes)
        if (ext == t.Extension)
            return &t;
    return nullptr;
}

// --- The user registry -----------------------------------------------------------

bool ReadRegString(const std::string& key, const std::string& name, std::string& value) {
    // A value of another registry type counts as missing. The output is left untouched on failure,
    // which AssociatedExtensions relies on to return an empty text.
    platform::TRegValue v;
    if (!platform::CurrentUserRegistry().ReadValue(key, name, v) || v.Type != platform::TRegValueType::String)
        return false;
    value = v.Data;
    return true;
}

void WriteRegString(const std::string& key, const std::string& name, const std::string& value) {
    platform::CurrentUserRegistry().WriteValue(key, name, {platform::TRegValueType::String, value});
}

void DeleteRegValue(const std::string& key, const std::string& name) {
    platform::CurrentUserRegistry().DeleteValue(key, name);
}

// Failures to write are not reported here, as the dialog that offers these
// operations checks what it may do beforehand.
void FlushRegistry() { platform::CurrentUserRegistry().Flush(); }

// Reading by white space makes the blank after the last extension, or several blanks in a row,
// produce no empty entries.
std::vector<std::string> SplitExtensions(const std::string& list) {
    std::vector<std::string> out;
    std::istringstream in(list);
    std::string ext;
    while (in >> ext)
        out.push_back(ext);
    return out;
}

// Writes the form that SplitExtensions reads: ".doc" and ".odt" become ".doc .odt " with a blank
// after each. An empty list deletes the value instead of storing an empty text.
void WriteAssociatedExtensions(const std::vector<std::string>& exts) {
    if (exts.empty()) {
        DeleteRegValue(kFileAssocKey, kFileAssocValue);
        return;
    }
    std::string text;
    for (const std::string& e : exts)
        text += e + " ";
    WriteRegString(kFileAssocKey, kFileAssocValue, text);
}

// --- Desktop tools ---------------------------------------------------------------

std::string FindTool(const std::string& name) {
    // Walks PATH in order. For "/usr/bin:/bin" the first round takes "/usr/bin" and moves the
    // start to 9; the second finds no colon, takes "/bin" and sets the start to 14, beyond the
    // length of 13, which ends the loop.
    std::string path = platform::GetEnvironmentVariable("PATH");
    size_t start = 0;
    while (start <= path.size()) {
        size_t colon = path.find(':', start);
        std::string dir = path.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        start = colon == std::string::npos ? path.size() + 1 : colon + 1;
        // Empty and relative entries of PATH would refer to the current folder, so only absolute
        // ones are searched.
        if (dir.empty() || dir[0] != '/')
            continue;
        std::string candidate = dir + "/" + name;
        struct stat st{};
        // The check for a regular file is needed because folders normally carry the execute
        // permission as well.
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return "";
}

// Runs a desktop tool with its arguments as they stand, never through a
// shell; true when it was found and succeeded.
bool RunTool(const std::string& name, const std::vector<std::string>& args) {
    std::string program = FindTool(name);
    if (program.empty())
        return false;
    // These strings own the memory that argv points to. The list is complete before the first
    // pointer is taken, since growing it could move the strings, and it must live until the spawn
    // call has returned.
    std::vector<std::string> words{program};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawn returns its error number directly, with 0 for success, and does not report
    // through errno.
    if (::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    // Waits for the tool to end, so callers can rely on its results afterwards. A signal may
    // interrupt the wait, which is then simply repeated.
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return false;
    }
    // A tool that was ended by a signal counts as failed, just like one with an exit code other
    // than 0.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// An empty result means there is no data home; the functions that build paths from it test for
// that first, as "/applications" would otherwise lie in the root folder.
std::string DataHome() { return platform::XdgDataHome(); }

// The tool compiles the package files under mime/packages into the database, including the globs2
// file that LookUpGlob reads. It has to run after a package was written or removed; its failure is
// ignored.
void UpdateMimeDatabase() {
    if (!DataHome().empty())
        RunTool("update-mime-database", {DataHome() + "/mime"});
}

void UpdateDesktopDatabase() {
    if (!DataHome().empty())
        RunTool("update-desktop-database", {DataHome() + "/applications"});
}

// The folder is created first, as a fresh user profile may lack it. An error there is dropped; the
// result is that of the write alone.
bool WriteTextFile(const std::string& fileName, const std::string& text) {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(fileName).parent_path(), ec);
    return platform::WriteFileAtomically(fileName, text);
}

// A file that is missing or cannot be opened reads as an empty text, so callers treat it like an
// empty file.
std::string ReadTextFile(const std::string& fileName) {
    std::ifstream in(fileName, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Accepts both kinds of line end by dropping a final carriage return. A newline at the end of the
// text adds no empty line, and a last line without one still counts.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// --- mimeapps.list -----------------------------------------------------------------

constexpr const char* kDefaultsSection = "[Default Applications]";

// Sets (or, with an empty value, removes) the type's line in the user's
// default applications, keeping every other line as it stands.
void WriteUserDefaultApplication(const std::string& mimeType, const std::string& value) {
    const std::string fileName = MimeAppsListFileName();
    if (fileName.empty())
        return;
    std::vector<std::string> lines = SplitLines(ReadTextFile(fileName));
    std::vector<std::string> out;
    // With the section present, the new line replaces the type's old one in place, or goes in
    // before the next section header, or at the end of the file. Without the section, both are
    // appended.
    bool inDefaults = false, sectionSeen = false, written = false;
    // Marks the line as written even when the value is empty. So the first call decides: later
    // duplicates of the type's line are dropped, and a removal writes nothing at all.
    auto emit = [&] {
        if (!written && !value.empty())
            out.push_back(mimeType + "=" + value);
        written = true;
    };
    for (const std::string& line : lines) {
        if (!line.empty() && line[0] == '[') {
            if (inDefaults)
                emit();
            inDefaults = line == kDefaultsSection;
            sectionSeen = sectionSeen || inDefaults;
            out.push_back(line);
            continue;
        }
        // The "=" belongs to the comparison; without it "text/x" would also match the line of
        // "text/x-c".
        if (inDefaults && line.compare(0, mimeType.size() + 1, mimeType + "=") == 0) {
            emit();
            continue;
        }
        out.push_back(line);
    }
    if (inDefaults)
        emit();
    // A removal must not leave an empty new section behind, hence the test of the value.
    if (!sectionSeen && !value.empty()) {
        out.push_back(kDefaultsSection);
        emit();
    }
    std::string text;
    for (const std::string& line : out)
        text += line + "\n";
    WriteTextFile(fileName, text);
}

// Prefers the desktop's own tool and edits mimeapps.list directly only when that tool is missing
// or reports failure.
void MakeProgramDefault(const std::string& mimeType) {
    if (RunTool("xdg-mime", {"default", kDesktopFileId, mimeType}))
        return;
    WriteUserDefaultApplication(mimeType, kDesktopFileId);
}

// "a.desktop;b.desktop;" gives "a.desktop". Without a semicolon the search yields npos and the
// whole text is returned.
std::string FirstEntry(const std::string& value) { return value.substr(0, value.find(';')); }

// --- The desktop entry and the MIME types ------------------------------------------

std::string XmlEscape(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c; break;
        }
    }
    return out;
}

// The types the entry says the program opens: its own documents and those
// associated since.
std::vector<std::string> DesktopEntryTypes() {
    // Starts from the base types, so a missing entry file still gives a complete list; types found
    // in the file follow in their order, without duplicates.
    std::vector<std::string> types = DesktopEntryBaseTypes();
    for (const std::string& line : SplitLines(ReadTextFile(DesktopEntryFileName()))) {
        // 9 is the length of "MimeType=", which is cut off below before the rest is split at
        // semicolons.
        if (line.compare(0, 9, "MimeType=") != 0)
            continue;
        std::istringstream in(line.substr(9));
        std::string type;
        while (std::getline(in, type, ';'))
            if (!type.empty() && std::find(types.begin(), types.end(), type) == types.end())
                types.push_back(type);
    }
    return types;
}

// The file name has to match the "Icon=quillane" line of the desktop entry; hicolor is the theme
// that desktops fall back on.
std::string IconFileName() {
    return DataHome().empty() ? "" : DataHome() + "/icons/hicolor/64x64/apps/quillane.png";
}

// The entry names its icon by the theme name the install uses; a copy run
// from its build folder or a portable copy has no installed icon, so the
// user's own icon theme folder gets the program's built-in picture.
void WriteIcon() {
    // Without a built-in picture or a data home nothing is written, and the entry still names its
    // icon.
    const TResourceBlock icon = LoadResourceData("MAIN", "ICON");
    if (!icon.Data || icon.Size == 0 || IconFileName().empty())
        return;
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(IconFileName()).parent_path(), ec);
    platform::WriteFileAtomically(IconFileName(),
                                  std::string(reinterpret_cast<const char*>(icon.Data), icon.Size));
}

void WriteDesktopEntry(const std::vector<std::string>& types) {
    // Two layers of quoting apply: the program path is quoted here as one word of a command line,
    // so blanks in it do not split it, and DesktopEntryText then escapes the whole line as a
    // desktop entry value.
    WriteTextFile(DesktopEntryFileName(), DesktopEntryText(platform::QuoteExecWord(ProgramFileName()), types));
    WriteIcon();
}

std::string MimeTypeXml(const std::string& type, const std::string& description, const std::string& ext) {
    return "  <mime-type type=\"" + XmlEscape(type) + "\">\n    <comment>" + XmlEscape(description) +
           "</comment>\n    <glob pattern=\"*" + XmlEscape(ext) + "\"/>\n  </mime-type>\n";
}

std::string MimePackageXml(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n" +
           body + "</mime-info>\n";
}

// Needs a normalized extension, as the dot is cut off by position: ".abc" leads to
// "quillane-extension-abc.xml". The restore builds the same name again to remove the file.
std::string OwnExtensionPackageFileName(const std::string& ext) {
    if (DataHome().empty())
        return "";
    return DataHome() + "/mime/packages/quillane-extension-" + ext.substr(1) + ".xml";
}

// The type registered in the desktop's MIME database for "*.ext": the
// heaviest glob of the user's and the system's databases.
std::string LookUpGlob(const std::string& ext) {
    std::vector<std::string> dirs;
    if (!DataHome().empty())
        dirs.push_back(DataHome());
    for (const std::string& d : platform::XdgDataDirs())
        dirs.push_back(d);
    // Only a plain "*.ext" pattern can match; globs of any other shape in the database are passed
    // over.
    const std::string pattern = "*" + ext;
    std::string best;
    long bestWeight = -1;
    for (const std::string& dir : dirs) {
        for (const std::string& line : SplitLines(ReadTextFile(dir + "/mime/globs2"))) {
            if (line.empty() || line[0] == '#')
                continue;
            // A line reads weight, type, glob and perhaps flags. In "50:text/plain:*.txt" the
            // colons are at 2 and 13, so the type is the 10 characters from 3 and the glob runs
            // from 14 to the end, as there is no third colon.
            size_t first = line.find(':');
            size_t second = first == std::string::npos ? first : line.find(':', first + 1);
            if (second == std::string::npos)
                continue;
            size_t third = line.find(':', second + 1);
            std::string glob = line.substr(second + 1, third == std::string::npos ? third : third - second - 1);
            if (Lower(glob) != pattern)
                continue;
            long weight = std::strtol(line.substr(0, first).c_str(), nullptr, 10);
            // With equal weights the line read first stays. The start value of -1 lets even a
            // weight of 0 be accepted.
            if (weight > bestWeight) {
                bestWeight = weight;
                best = line.substr(first + 1, second - first - 1);
            }
        }
        // The user's database comes first and wins over the system's.
        if (!best.empty())
            return best;
    }
    return best;
}

// ".doc" gives "\Software\Classes\.doc"; the extension must be normalized, or the restore would
// look under another key.
std::string AssociationKey(const std::string& ext) { return kAssociationKeyPrefix + ext; }

} // namespace

const std::array<TProgramFileType, 5>& ProgramFileTypes() { return kTypes; }

std::vector<std::string> DesktopEntryBaseTypes() {
    std::vector<std::string> types;
    // The spellchecker and sound scheme types are left out, as the entry should name only what the
    // program opens.
    for (const TProgramFileType& t : kTypes)
        if (t.ShellCommands)
            types.push_back(t.MimeType);
    for (const char* t : {"application/msword", "application/vnd.openxmlformats-officedocument.wordprocessingml.document",
                          "application/vnd.oasis.opendocument.text", "application/x-mswrite", "text/plain"})
        types.emplace_back(t);
    return types;
}

std::string DesktopEntryText(const std::string& program, const std::vector<std::string>& types) {
    std::string mime;
    // The last type gets its semicolon too, as lists in desktop entries are closed this way;
    // DesktopEntryTypes skips the empty piece that can follow.
    for (const std::string& t : types)
        mime += t + ";";
    std::ostringstream out;
    // "%F" lets one start receive several files. The name in "Actions=" must match the group
    // "[Desktop Action Print]", whose command adds the print switch "-p".
    out << "[Desktop Entry]\n"
        << "Version=1.0\n"
        << "Type=Application\n"
        << "Name=Quillane Word Processor\n"
        << "GenericName=Word Processor\n"
        << "Comment=Compact, fast-loading, but still powerful and efficient word processor\n"
        << "Icon=quillane\n"
        << "Exec=" << platform::EscapeDesktopValue(program + " %F") << "\n"
        << "Terminal=false\n"
        << "Categories=Office;WordProcessor;\n"
        << "Keywords=document;text;rtf;doc;docx;odt;\n"
        << "MimeType=" << mime << "\n"
        << "Actions=Print;\n"
        << "\n[Desktop Action Print]\n"
        << "Name=Print\n"
        << "Exec=" << platform::EscapeDesktopValue(program + " -p %F") << "\n";
    return out.str();
}

std::string MimePackageText() {
    std::string body;
    for (const TProgramFileType& t : kTypes) {
        // The desktop knows RTF already; only the program's own formats
        // are defined here.
        if (std::string(t.Extension) != ".rtf")
            body += MimeTypeXml(t.MimeType, t.Description, t.Extension);
    }
    return MimePackageXml(body);
}

std::string DesktopEntryFileName() {
    return DataHome().empty() ? "" : DataHome() + "/applications/" + kDesktopFileId;
}

std::string MimePackageFileName() { return DataHome().empty() ? "" : DataHome() + "/mime/packages/quillane.xml"; }

std::string MimeAppsListFileName() {
    std::string config = platform::XdgConfigHome();
    return config.empty() ? "" : config + "/mimeapps.list";
}

std::string MimeTypeOfExtension(const std::string& extension) {
    std::string ext = NormalizeExtension(extension);
    if (ext.empty())
        return "";
    // The program's own types are answered from the table, so they are known even before their
    // package is registered.
    if (const TProgramFileType* t = FindType(ext))
        return t->MimeType;
    return LookUpGlob(ext);
}

std::string UserDefaultApplication(const std::string& mimeType) {
    bool inDefaults = false;
    for (const std::string& line : SplitLines(ReadTextFile(MimeAppsListFileName()))) {
        // Other sections, such as the added associations, hold lines of the same form, so the
        // section has to be tracked. The first match in the defaults section is returned.
        if (!line.empty() && line[0] == '[') {
            inDefaults = line == kDefaultsSection;
            continue;
        }
        if (inDefaults && line.compare(0, mimeType.size() + 1, mimeType + "=") == 0)
            return line.substr(mimeType.size() + 1);
    }
    return "";
}

std::string AssociatedExtensions() {
    std::string value;
    ReadRegString(kFileAssocKey, kFileAssocValue, value);
    return value;
}

std::string AssociateSwitchValue() {
    const std::vector<std::string>& args = CommandLineArgs();
    size_t at = FindSwitchArgument("assoc");
    size_t atLong = FindSwitchArgument("Associate");
    // Takes whichever spelling was typed first. Position 0 is the program and therefore means
    // absent: with "assoc" at 4 and "Associate" at 2 the result is 2, with only "assoc" present it
    // stays 4.
    if (at == 0 || (atLong != 0 && atLong < at))
        at = atLong;
    // A switch in the last position has no value after it.
    if (at == 0 || at + 1 >= args.size())
        return "";
    return args[at + 1];
}

void RegisterProgIds() {
    if (DataHome().empty())
        return;
    // The types are read from the old entry before it is overwritten, so associations made earlier
    // survive. The two tools run last because they index the files written here.
    WriteDesktopEntry(DesktopEntryTypes());
    WriteTextFile(MimePackageFileName(), MimePackageText());
    UpdateMimeDatabase();
    UpdateDesktopDatabase();
}

void UnregisterProgIds() {
    if (DataHome().empty())
        return;
    // Files that are already gone are no error. Registry records, mimeapps.list and the packages
    // of single extensions are not touched here; RestoreAssociation handles those.
    std::error_code ec;
    std::filesystem::remove(DesktopEntryFileName(), ec);
    std::filesystem::remove(MimePackageFileName(), ec);
    std::filesystem::remove(IconFileName(), ec);
    UpdateMimeDatabase();
    UpdateDesktopDatabase();
}

void AssociateFileType(const std::string& extension, TAssocRecord record) {
    const std::string ext = NormalizeExtension(extension);
    if (ext.empty() || DataHome().empty())
        return;
    if (record == TAssocRecord::Yes) {
        std::vector<std::string> exts = SplitExtensions(AssociatedExtensions());
        // Associating an extension again must not add it to the list a second time.
        if (std::find(exts.begin(), exts.end(), ext) == exts.end()) {
            exts.push_back(ext);
            WriteAssociatedExtensions(exts);
        }
    }
    const std::string key = AssociationKey(ext);
    std::string type;
    // A type recorded by an earlier association comes first, so repeating the call stays with the
    // type whose handler was saved, even if the database would now answer differently.
    if (!ReadRegString(key, kTypeValue, type) || type.empty())
        type = MimeTypeOfExtension(ext);
    if (type.empty()) {
        // For an unknown ".abc" the type becomes "application/x-quillane-extension-abc". The
        // database is rebuilt at once, so that the type exists before it gets a default
        // application.
        type = kOwnExtensionTypePrefix + ext.substr(1);
        WriteTextFile(OwnExtensionPackageFileName(ext),
                      MimePackageXml(MimeTypeXml(type, "Quillane Document", ext)));
        UpdateMimeDatabase();
    }
    std::string saved;
    // Saved on the first association only. On a second one the present default is normally this
    // program, and saving that would lose the handler to go back to.
    if (!ReadRegString(key, kSaveValue, saved))
        WriteRegString(key, kSaveValue, UserDefaultApplication(type));
    WriteRegString(key, kLastValue, kDesktopFileId);
    WriteRegString(key, kTypeValue, type);
    // Flushed before the default changes below, so the record needed for undoing is written out
    // first.
    FlushRegistry();

    std::vector<std::string> types = DesktopEntryTypes();
    const TProgramFileType* own = FindType(ext);
    // An own type without shell commands is still made a default below but is not added to the
    // desktop entry. For the rest, the entry is rewritten only when the type is new to it.
    if ((!own || own->ShellCommands) && std::find(types.begin(), types.end(), type) == types.end()) {
        types.push_back(type);
        WriteDesktopEntry(types);
        UpdateDesktopDatabase();
    }
    MakeProgramDefault(type);
}

void AssociateFromCommandLine(const std::string& list) {
    RegisterProgIds();
    std::vector<std::string> exts;
    std::string ext;
    std::istringstream in(list);
    // "doc__odt" gives "doc" and "odt", since empty pieces are skipped. A list of nothing but
    // underscores therefore counts as empty and selects all five types.
    while (std::getline(in, ext, '_'))
        if (!ext.empty())
            exts.push_back(ext);
    if (exts.empty()) {
        for (const TProgramFileType& t : kTypes)
            AssociateFileType(t.Extension, t.ShellCommands ? TAssocRecord::Yes : TAssocRecord::No);
        return;
    }
    for (const std::string& e : exts)
        AssociateFileType(e, TAssocRecord::Yes);
    // These two are set even when the list does not name them, and are not recorded, so
    // RemoveAllAssociations has to restore them by name.
    AssociateFileType(kTypes[3].Extension, TAssocRecord::No);
    AssociateFileType(kTypes[4].Extension, TAssocRecord::No);
}

void RestoreAssociation(const std::string& extension) {
    if (extension.size() <= 1)
        return;
    const std::string ext = NormalizeExtension(extension);
    if (ext.empty())
        return;
    const std::string key = AssociationKey(ext);
    std::string saved;
    // Without a saved handler there is nothing to give back, and only the list of extensions is
    // tidied below.
    if (ReadRegString(key, kSaveValue, saved)) {
        std::string last, type;
        ReadRegString(key, kLastValue, last);
        if (!ReadRegString(key, kTypeValue, type) || type.empty())
            type = MimeTypeOfExtension(ext);
        // Another program that took the type over since keeps it.
        if (!type.empty() && !last.empty() && FirstEntry(UserDefaultApplication(type)) == last)
            WriteUserDefaultApplication(type, saved);
        // The records go even when another program keeps the type; a later association then saves
        // that program as the handler to return to.
        DeleteRegValue(key, kSaveValue);
        DeleteRegValue(key, kLastValue);
        DeleteRegValue(key, kTypeValue);
        if (type.compare(0, std::string(kOwnExtensionTypePrefix).size(), kOwnExtensionTypePrefix) == 0) {
            std::error_code ec;
            // Removing reports false when the file did not exist, and the rebuild of the database
            // is then skipped.
            if (std::filesystem::remove(OwnExtensionPackageFileName(ext), ec))
                UpdateMimeDatabase();
        }
    }
    std::vector<std::string> exts = SplitExtensions(AssociatedExtensions());
    // An unchanged list is not written again. With an empty list the call deletes the value.
    if (std::erase(exts, ext) > 0 || exts.empty())
        WriteAssociatedExtensions(exts);
    FlushRegistry();
}

void RemoveAllAssociations() {
    std::vector<std::string> exts = SplitExtensions(AssociatedExtensions());
    // The list was copied above, so the value can go first; each restore then finds an empty list
    // instead of rewriting a shrinking one. Extensions are undone in reverse order of their
    // association.
    DeleteRegValue(kFileAssocKey, kFileAssocValue);
    for (auto it = exts.rbegin(); it != exts.rend(); ++it)
        RestoreAssociation(*it);
    RestoreAssociation(kTypes[3].Extension);
    RestoreAssociation(kTypes[4].Extension);
    FlushRegistry();
}

bool IsAssociatedWithProgram(const std::string& extension) {
    const std::string ext = NormalizeExtension(extension);
    if (ext.empty())
        return false;
    std::string type;
    // Looks for the type in the same order as AssociateFileType, recorded type first, so both
    // speak of the same line in mimeapps.list.
    if (!ReadRegString(AssociationKey(ext), kTypeValue, type) || type.empty())
        type = MimeTypeOfExtension(ext);
    return !type.empty() && FirstEntry(UserDefaultApplication(type)) == kDesktopFileId;
}
