/*
 * Turns clipboard contents into history items, each backed by a file of its own in a per-user
 * temporary folder. MakeHistoryItem reads the clipboard through the manager, writes the bytes,
 * then works out a caption and takes over the HTML clip and source address. ReadHistoryItem gets
 * the bytes back from that file, and destroying the item deletes it. File names carry the process
 * id and a running number, which lets DeleteStaleHistoryFiles tell leftovers from files another
 * running copy still needs.
 */
#include "shell/ClipHistory.h"

#include "editing/ClipboardServices.h"
#include "foundation/system/Files.h"
#include "foundation/text/TextUtils.h"
#include "shell/ClipboardManager.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

constexpr size_t kCaptionLength = 75;
std::atomic<uint32_t> g_fileNumber{0};

// O_EXCL makes the call fail when the name already exists, so an existing file is never
// overwritten. A write may take fewer bytes than asked, hence the loop; on failure the partial
// file is removed.
bool WritePrivateFile(const std::string& path, const std::string& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) {
            ::close(fd);
            ::unlink(path.c_str());
            return false;
        }
        done += size_t(n);
    }
    ::close(fd);
    return true;
}

} // namespace

TClipHistoryItem::~TClipHistoryItem() {
    if (!FileName.empty())
        ::unlink(FileName.c_str());
}

std::string HistoryFolder() {
    std::string folder = GetTempFolder();
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    folder += "QulClipHistory-" + std::to_string(::getuid());
    ::mkdir(folder.c_str(), 0700);
    struct stat st {};
    // A folder someone else made in our place is not used.
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return {};
    ::chmod(folder.c_str(), 0700);
    return folder + "/";
}

void DeleteStaleHistoryFiles() {
    const std::string folder = HistoryFolder();
    if (folder.empty())
        return;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("~Qul", 0) != 0)
            continue;
        // Another running copy of the program still uses its files.
        const long pid = std::strtol(name.c_str() + 4, nullptr, 10);
        // Signal 0 sends nothing and only tests whether the process exists; EPERM means it does,
        // but under another user.
        if (pid > 0 && pid != long(::getpid()) && (::kill(pid_t(pid), 0) == 0 || errno == EPERM))
            continue;
        std::filesystem::remove(entry.path(), ec);
    }
}

// For example, "  Hello\r\nWorld" loses its leading blanks, is cut at the carriage return and
// comes back as "Hello" in quotes.
std::string HistoryCaption(const std::u16string& full) {
    std::u16string text = full.substr(0, std::min(full.size(), kCaptionLength));
    if (const size_t zero = text.find(u'\0'); zero != std::u16string::npos)
        text.resize(zero);
    auto trimFront = [](std::u16string& t) {
        size_t i = 0;
        while (i < t.size() && t[i] <= 32)
            ++i;
        t.erase(0, i);
    };
    trimFront(text);
    size_t cut = text.find(u'\r');
    if (cut == std::u16string::npos)
        cut = text.find(u'\n');
    if (cut != std::u16string::npos)
        text.resize(cut);
    trimFront(text);
    while (!text.empty() && text.back() <= 32)
        text.pop_back();
    if (text.empty())
        return {};
    if (full.size() > kCaptionLength)
        text += u"...";
    return "\"" + WideToUtf8(text) + "\"";
}

std::unique_ptr<TClipHistoryItem> MakeHistoryItem(TClipboardManager& manager, int32_t format) {
    if (format <= 0)
        return nullptr;
    const std::string bytes = manager.GetDataWithFallback(format);
    if (bytes.empty())
        return nullptr;
    const std::string folder = HistoryFolder();
    if (folder.empty())
        return nullptr;
    auto item = std::make_unique<TClipHistoryItem>();
    const std::string name = folder + "~Qul" + std::to_string(::getpid()) + "-" + std::to_string(++g_fileNumber) + ".tmp";
    if (!WritePrivateFile(name, bytes))
        return nullptr;
    // Set only after a successful write: until then the destructor has no file to delete.
    item->FileName = name;
    item->Format = format;
    std::string text;
    if (manager.HasFormat(kClipFormatUnicodeText))
        text = manager.GetData(kClipFormatUnicodeText);
    else if (manager.HasFormat(kClipFormatText))
        text = manager.GetData(kClipFormatText);
    item->Caption = HistoryCaption(Utf8ToWide(text));
    if (item->Caption.empty()) {
        // The counter moves only when no caption could be made from text, so captioned clips use
        // up no number.
        const int32_t n = ++manager.ClipCounter;
        item->Caption = manager.HasFormat(kClipFormatBitmap) || TClipboardManager::IsPictureFormat(format)
                            ? "Clip " + std::to_string(n) + " (picture)"
                            : "Clip " + std::to_string(n);
    }
    manager.CaptureHtmlClip();
    item->HtmlClip = std::move(manager.HtmlClip);
    item->SourceUrl = std::move(manager.SourceUrl);
    // A moved-from string has an unspecified value, so both are cleared explicitly.
    manager.HtmlClip.clear();
    manager.SourceUrl.clear();
    return item;
}

std::string ReadHistoryItem(const TClipHistoryItem& item) {
    std::ifstream in(item.FileName, std::ios::binary);
    if (!in)
        return {};
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}
