/*
 * Opens addresses through the desktop, converts between local paths and file URLs, reads and
 * writes desktop-entry files, and asks the user for a folder. Opening and folder picking each go
 * through a replaceable global function when one is set, and through Qt otherwise. Desktop entries
 * carry two layers of quoting: command words are quoted first and the whole value is escaped after
 * that, so reading unescapes the value before it splits the words. A change to one direction needs
 * the matching change in the other.
 */
#include "platform/DesktopOpen.h"

#include "platform/AtomicFile.h"

#include <QApplication>
#include <QByteArray>
#include <QDesktopServices>
#include <QFileDialog>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

namespace platform {
namespace {

TDesktopOpener g_opener;
TFolderPicker g_picker;

constexpr const char* kArgumentsKey = "X-Quillane-Arguments";
constexpr const char* kWorkingFolderKey = "X-Quillane-WorkingFolder";

// Only the text is lowered, so the prefix has to be given in lower case.
bool StartsWithNoCase(const std::string& text, const char* prefix) {
    for (size_t i = 0; prefix[i]; ++i)
        if (i >= text.size() || std::tolower(static_cast<unsigned char>(text[i])) != prefix[i])
            return false;
    return true;
}

TDesktopOpenResult OpenThroughQt(const std::string& address) {
    if (!qApp)
        return TDesktopOpenResult::Failed;
    std::string text = address;
    // The desktop shell takes "www." addresses as web addresses.
    if (StartsWithNoCase(text, "www"))
        text = "http://" + text;
    QUrl url(QString::fromUtf8(text), QUrl::TolerantMode);
    // An address without a scheme, such as a plain path, fails here; callers turn a path into a
    // URL with LocalFileUrl first.
    if (!url.isValid() || url.scheme().isEmpty())
        return TDesktopOpenResult::Failed;
    // openUrl only answers yes or no, so a missing local file is looked for beforehand to be
    // reported as NotFound.
    if (url.isLocalFile()) {
        std::error_code ec;
        if (!std::filesystem::exists(url.toLocalFile().toStdString(), ec))
            return TDesktopOpenResult::NotFound;
    }
    return QDesktopServices::openUrl(url) ? TDesktopOpenResult::Opened : TDesktopOpenResult::Failed;
}

// --- Desktop-entry values ------------------------------------------------------

std::string UnescapeValue(const std::string& value) {
    // One pass from left to right, so an escaped backslash followed by "n" stays a backslash and
    // an "n" instead of becoming a line break. A backslash at the very end is kept.
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        char c = value[++i];
        switch (c) {
        case 's': out += ' '; break;
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        default: out += c; break;
        }
    }
    return out;
}

// The words of an Exec value (already unescaped): quoted words keep their
// blanks, "%%" is a percent sign and the other field codes are dropped.
std::vector<std::string> SplitExec(const std::string& exec) {
    // For example, "my app" in quotes followed by %f and -x gives the two words my app and -x. An
    // unclosed quote runs to the end of the value.
    std::vector<std::string> words;
    std::string word;
    bool inWord = false, quoted = false;
    for (size_t i = 0; i < exec.size(); ++i) {
        char c = exec[i];
        if (quoted) {
            if (c == '"') {
                quoted = false;
            } else if (c == '%' && i + 1 < exec.size() && exec[i + 1] == '%') {
                word += exec[++i];
            } else if (c == '\\' && i + 1 < exec.size()) {
                // Inside quotes a backslash makes the next character literal, which undoes
                // QuoteExecWord.
                word += exec[++i];
            } else {
                word += c;
            }
            continue;
        }
        if (c == ' ' || c == '\t') {
            if (inWord)
                words.push_back(word);
            word.clear();
            inWord = false;
            continue;
        }
        inWord = true;
        if (c == '"') {
            quoted = true;
        } else if (c == '%' && i + 1 < exec.size()) {
            // The character after the percent sign is consumed in either case, so a field code
            // such as %f vanishes whole.
            if (exec[++i] == '%')
                word += '%';
        } else {
            word += c;
        }
    }
    if (inWord)
        words.push_back(word);
    // A word that was only a field code leaves nothing.
    std::erase(words, std::string());
    return words;
}

// One argument comes back as it was written (the program writes a single
// file name there); of several, a word with blanks is quoted so that the
// joined arguments read as a command line.
std::string JoinArguments(const std::vector<std::string>& words, size_t first) {
    // With first at 1, the words app, "a b" return a b without quotes, while app, "a b", c return
    // "a b" c. With no arguments the loop does not run and the result is empty.
    if (words.size() == first + 1)
        return words[first];
    std::string out;
    for (size_t i = first; i < words.size(); ++i) {
        if (!out.empty())
            out += ' ';
        bool blank = words[i].find_first_of(" \t") != std::string::npos;
        out += blank ? "\"" + words[i] + "\"" : words[i];
    }
    return out;
}

bool IsExecutableFile(const std::string& path) {
    std::error_code ec;
    // Folders usually carry the execute permission too, so the test for a regular file is what
    // keeps them from counting as programs.
    return std::filesystem::is_regular_file(path, ec) && ::access(path.c_str(), X_OK) == 0;
}

} // namespace

TDesktopOpenResult OpenWithDesktop(const std::string& url) {
    // A set opener gets the address as it came, without the "www" handling or the check for a
    // missing file.
    return g_opener ? g_opener(url) : OpenThroughQt(url);
}

void SetDesktopOpener(TDesktopOpener opener) { g_opener = std::move(opener); }

std::string LocalFileUrl(const std::string& path) {
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    // A relative path is taken from the current folder, and the file need not exist. If that step
    // fails, the path is used as given.
    std::string full = ec ? path : absolute.string();
    return QUrl::fromLocalFile(QString::fromUtf8(full)).toString(QUrl::FullyEncoded).toStdString();
}

// Empty text means that the URL names no file on this machine: another scheme, or a host other
// than localhost. Percent codes are decoded, so %20 comes back as a blank.
std::string LocalPathOfFileUrl(const std::string& url) {
    if (!StartsWithNoCase(url, "file:"))
        return {};
    QUrl parsed(QString::fromUtf8(url), QUrl::TolerantMode);
    if (!parsed.isLocalFile())
        return {};
    if (!parsed.host().isEmpty() && parsed.host().compare("localhost", Qt::CaseInsensitive) != 0)
        return {};
    return parsed.path(QUrl::FullyDecoded).toStdString();
}

// The caller's link is written only on success; each failure leaves it as it was.
bool ReadDesktopLink(const std::string& fileName, TDesktopLink& link) {
    std::ifstream in(fileName, std::ios::binary);
    if (!in)
        return false;
    std::string line, type, url, exec, path, comment, arguments, workingFolder;
    bool inEntry = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        if (line[0] == '[') {
            // Keys count only inside this group, so those of other groups, such as extra actions,
            // cannot overwrite the main values. A key that appears twice keeps its last value.
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        size_t eq = line.find('=');
        if (!inEntry || eq == std::string::npos)
            continue;
        std::string key = line.substr(0, eq);
        while (!key.empty() && key.back() == ' ')
            key.pop_back();
        size_t start = line.find_first_not_of(' ', eq + 1);
        // Blanks after the equals sign are skipped before unescaping, so a leading blank written
        // as \s survives.
        std::string value = UnescapeValue(start == std::string::npos ? std::string() : line.substr(start));
        if (key == "Type") type = value;
        else if (key == "URL") url = value;
        else if (key == "Exec") exec = value;
        else if (key == "Path") path = value;
        else if (key == "Comment") comment = value;
        else if (key == kArgumentsKey) arguments = value;
        else if (key == kWorkingFolderKey) workingFolder = value;
    }
    TDesktopLink read;
    read.Description = comment;
    if (type == "Link") {
        // A URL of a local file becomes a plain path, the form DesktopLinkText turns back into a
        // URL; other targets stay as they are.
        std::string local = LocalPathOfFileUrl(url);
        read.Target = local.empty() ? url : local;
        read.Arguments = arguments;
        read.WorkingFolder = workingFolder;
    } else if (type == "Application") {
        // The first word is the program and the rest are its arguments. An entry whose Exec is
        // missing or holds only field codes is refused.
        std::vector<std::string> words = SplitExec(exec);
        if (words.empty())
            return false;
        read.Target = words[0];
        read.Arguments = JoinArguments(words, 1);
        read.WorkingFolder = path;
    } else {
        return false;
    }
    if (read.Target.empty())
        return false;
    link = std::move(read);
    return true;
}

std::string DesktopLinkText(const TDesktopLink& link, const std::string& name, TDesktopEntryKind kind) {
    std::ostringstream out;
    out << "[Desktop Entry]\n";
    out << "Version=1.0\n";
    out << "Name=" << EscapeDesktopValue(name) << "\n";
    if (!link.Description.empty())
        out << "Comment=" << EscapeDesktopValue(link.Description) << "\n";
    if (kind == TDesktopEntryKind::Application) {
        out << "Type=Application\n";
        // The target is quoted even without blanks, since it may hold characters special to Exec.
        // /opt/a$b is quoted to "/opt/a\$b", and EscapeDesktopValue then doubles the backslash.
        std::string exec = QuoteExecWord(link.Target);
        // The arguments are one word: the program writes a single file name there.
        if (!link.Arguments.empty())
            exec += " " + QuoteExecWord(link.Arguments);
        out << "Exec=" << EscapeDesktopValue(exec) << "\n";
        if (!link.WorkingFolder.empty())
            out << "Path=" << EscapeDesktopValue(link.WorkingFolder) << "\n";
    } else {
        out << "Type=Link\n";
        // Anything that looks like neither a URL nor a mail address is treated as a path and made
        // absolute.
        bool isUrl = link.Target.find("://") != std::string::npos || StartsWithNoCase(link.Target, "mailto:");
        out << "URL=" << EscapeDesktopValue(isUrl ? link.Target : LocalFileUrl(link.Target)) << "\n";
        // A Link entry has no standard keys for arguments and working folder, so they go under the
        // program's own keys, which ReadDesktopLink knows.
        if (!link.Arguments.empty())
            out << kArgumentsKey << "=" << EscapeDesktopValue(link.Arguments) << "\n";
        if (!link.WorkingFolder.empty())
            out << kWorkingFolderKey << "=" << EscapeDesktopValue(link.WorkingFolder) << "\n";
    }
    return out.str();
}

bool WriteDesktopLink(const std::string& fileName, const TDesktopLink& link, std::string* error) {
    // The target on disk decides the kind at the time of writing: an executable file becomes an
    // entry that runs it, anything else, including a missing file, an entry that opens it.
    TDesktopEntryKind kind =
        IsExecutableFile(link.Target) ? TDesktopEntryKind::Application : TDesktopEntryKind::Link;
    // The shown name is the file name without its last extension: Editor.desktop gives Editor.
    std::string name = std::filesystem::path(fileName).stem().string();
    return WriteFileAtomically(fileName, DesktopLinkText(link, name, kind), error);
}

bool PickFolder(const std::string& title, const std::string& startFolder, std::string& folder) {
    // The replacement comes before the test for an application, so it also works where no Qt
    // application exists.
    if (g_picker)
        return g_picker(title, startFolder, folder);
    if (!qApp)
        return false;
    QWidget* owner = QApplication::activeWindow();
    QString chosen = QFileDialog::getExistingDirectory(owner, QString::fromUtf8(title), QString::fromUtf8(startFolder),
                                                       QFileDialog::ShowDirsOnly);
    // An empty choice means that the dialog was cancelled; folder then keeps its value.
    if (chosen.isEmpty())
        return false;
    folder = chosen.toStdString();
    return true;
}

void SetFolderPicker(TFolderPicker picker) { g_picker = std::move(picker); }

std::string QuoteExecWord(const std::string& word) {
    std::string out = "\"";
    for (char c : word) {
        // These four characters stay special inside Exec quotes and take a backslash in front. A
        // percent sign is doubled instead, or it would start a field code: 50% becomes "50%%".
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            out += '\\';
        out += c;
        if (c == '%')
            out += '%';
    }
    return out + "\"";
}

// An entry is read line by line, so a raw line break in a value would end it early and turn the
// rest into a line of its own.
std::string EscapeDesktopValue(const std::string& value) {
    std::string out;
    for (char c : value) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        default: out += c; break;
        }
    }
    return out;
}

} // namespace platform
