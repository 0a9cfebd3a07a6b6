#include "foundation/system/Instances.h"

#include "foundation/system/CommandLine.h"

#include <sys/stat.h>

#include <cstdlib>
#include <memory>

const char* const kInstanceMarker = "1.x Tidal Loom";

namespace {

TInstanceRequestHandler g_handler;
std::unique_ptr<platform::TInstanceListener> g_listener;

bool TakesDocuments(int32_t answer) { return (answer & 0xFF) != 0; }

bool IsExistingRegularFile(const std::string& name) {
    struct stat st{};
    return ::stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsDocumentProject(const std::string& fileName) {
    size_t slash = fileName.rfind('/');
    size_t dot = fileName.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return false;
    std::string ext = fileName.substr(dot);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return ext == ".qdpr";
}

// One part of a version text: a decimal integer, or 0.
int64_t VersionPart(const std::string& text) {
    if (text.empty())
        return 0;
    size_t i = 0;
    bool negative = false;
    if (text[0] == '+' || text[0] == '-') {
        negative = text[0] == '-';
        i = 1;
    }
    if (i == text.size())
        return 0;
    int64_t value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return 0;
        value = value * 10 + (text[i] - '0');
        if (value > INT32_MAX)
            return 0;
    }
    return negative ? -value : value;
}

} // namespace

std::optional<TOtherInstance> FindOtherInstance(int mode) {
    if (mode < kFindAnyInstance || mode > kFindTestCopy)
        return std::nullopt;
    // Documents go to a window on this display; what every instance of the
    // user shares (settings, temporary files) is asked of all of them.
    const auto displays = mode == kFindAnyInstance ? platform::TInstanceDisplays::Any : platform::TInstanceDisplays::This;
    for (const TOtherInstance& instance : platform::ListInstances(kInstanceMarker, displays)) {
        if (mode == kFindAnyInstance)
            return instance;
        if (mode == kFindTestCopy) {
            if (SendInstanceRequest(instance, kRequestIsTestCopy) != 0)
                return instance;
            continue;
        }
        if (TakesDocuments(SendInstanceRequest(instance, kRequestCanTakeDocuments)))
            return instance;
    }
    return std::nullopt;
}

int32_t SendInstanceRequest(const TOtherInstance& instance, uint32_t code, const std::string& fileName) {
    int32_t answer = 0;
    platform::SendInstanceRequest(instance, code, fileName, answer);
    return answer;
}

bool HandOffToRunningInstance() {
    const uint8_t mode = CommandLineFileMode;
    bool print = mode == kFileModePrint && !IsSwitchPresent(TSwitch::PrintTo) &&
                 !IsSwitchPresent(TSwitch::NoPrintDialog);
    if (mode != kFileModeOpen && !print)
        return false;
    for (const std::string& file : CommandLineFiles)
        if (IsDocumentProject(file))
            return false;
    std::optional<TOtherInstance> other = FindOtherInstance(mode);
    if (!other)
        return false;
    // The receiving instance raises its own window; no foreground rights need
    // to be lent to it here.
    bool wasMinimized = SendInstanceRequest(*other, kRequestIsMinimized) == 1;
    SendInstanceRequest(*other, kRequestBringToFront);
    const uint32_t request = print ? kRequestPrintFile : kRequestOpenFile;
    for (const std::string& file : CommandLineFiles)
        SendInstanceRequest(*other, request, file);
    if (print && wasMinimized)
        SendInstanceRequest(*other, kRequestMinimize);
    return true;
}

int64_t VersionToNumber(const std::string& version) {
    if (version.empty())
        return 0;
    constexpr int64_t kWeights[] = {10000000, 100000, 1000};
    int64_t total = 0;
    size_t index = 0;
    size_t start = 0;
    for (;; ++index) {
        size_t dot = version.find('.', start);
        std::string part = version.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        total += VersionPart(part) * (index < 3 ? kWeights[index] : 1);
        if (dot == std::string::npos)
            return total;
        start = dot + 1;
    }
}

void SetInstanceRequestHandler(TInstanceRequestHandler handler) { g_handler = std::move(handler); }

int32_t AnswerInstanceRequest(uint32_t code, const std::string& fileName) {
    if (code > kRequestIsTestCopy)
        return 0;
    if (code == kRequestOpenFile || code == kRequestPrintFile) {
        // The sender's folder is not ours, so only a full name means the
        // file the sender meant.
        if (fileName.empty() || fileName[0] != '/' || fileName.find('\0') != std::string::npos ||
            !IsExistingRegularFile(fileName))
            return 0;
    }
    return g_handler ? g_handler(code, fileName) : 0;
}

bool StartInstanceReceiver() {
    StopInstanceReceiver();
    auto listener = std::make_unique<platform::TInstanceListener>();
    if (!listener->Listen(kInstanceMarker, AnswerInstanceRequest))
        return false;
    listener->ServeInEventLoop();
    g_listener = std::move(listener);
    return true;
}

void StopInstanceReceiver() { g_listener.reset(); }

int ServeInstanceRequests(int timeoutMs) { return g_listener ? g_listener->ServePending(timeoutMs) : 0; }
