#include "platform/MailSender.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace platform {
namespace {

TMailSender& Sender() {
    static TMailSender sender;
    return sender;
}

std::string FindOnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    while (start <= folders.size()) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos)
            end = folders.size();
        const std::string folder = folders.substr(start, end - start);
        // An empty entry would mean the current folder: never searched.
        if (!folder.empty() && folder[0] == '/') {
            const std::string candidate = folder + "/" + program;
            if (::access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        start = end + 1;
    }
    return {};
}

} // namespace

bool MailProgramAvailable() { return Sender() || !FindOnPath("xdg-email").empty(); }

TMailResult SendFilesByMail(const std::vector<std::string>& files) {
    if (Sender())
        return Sender()(files);
    const std::string program = FindOnPath("xdg-email");
    if (program.empty())
        return TMailResult::NoMailProgram;
    std::vector<std::string> args = {program, "--utf8"};
    for (const std::string& file : files) {
        std::error_code error;
        // An absolute path never starts with "-", so it is never read as an option.
        const std::filesystem::path full = std::filesystem::absolute(file, error);
        if (error)
            return TMailResult::Failed;
        args.push_back("--attach");
        args.push_back(full.string());
    }
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, program.c_str(), nullptr, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    if (rc != 0)
        return TMailResult::Failed;
    // The hand-off may run as long as the mail program does; it is reaped
    // aside so that the window stays responsive.
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return TMailResult::Started;
}

void SetMailSender(TMailSender sender) { Sender() = std::move(sender); }

} // namespace platform
