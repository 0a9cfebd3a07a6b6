#include "platform/AudioOutput.h"
#include "platform/EmbeddedModule_p.h"
#include "platform/SoundDevice_p.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <vector>

namespace platform {
namespace {

bool g_forceSilent = false;
std::vector<std::string> g_themeFolders;

bool ShapeIsPlayable(const TPcmFormat& f) {
    if (f.SampleRate < 1000 || f.SampleRate > 384000 || f.Channels < 1 || f.Channels > 8)
        return false;
    return f.Float ? f.BitsPerSample == 32 : (f.BitsPerSample == 8 || f.BitsPerSample == 16 || f.BitsPerSample == 32);
}

// The device's side of sound output, opened the first time a sound may go
// to a device; null when the silent sink is forced, when there is no
// application to play through, or when the module cannot be opened (then
// every sound goes to the silent sink, as on a machine without a device).
const TSoundDevice* Device() {
    if (g_forceSilent || !QCoreApplication::instance())
        return nullptr;
    static const TSoundDevice* device = [] {
        auto entry = reinterpret_cast<const TSoundDevice* (*)()>(
            EmbeddedModuleEntry(TEmbeddedModule::SoundDevice, "QulSoundDevice"));
        return entry ? entry() : nullptr;
    }();
    return device;
}

// Consumes the sound at the pace it would be heard.
class TSilentPlayback final : public TPcmPlayback {
public:
    TSilentPlayback(const TPcmFormat& format, TPcmSource source)
        : m_rate(std::max<uint32_t>(1, format.BytesPerSecond())), m_source(std::move(source)) {
        m_clock.start();
    }
    bool Playing() override {
        if (m_ended)
            return false;
        const int64_t due = m_clock.elapsed() * int64_t(m_rate) / 1000;
        uint8_t scratch[4096];
        while (m_taken < due) {
            size_t got = m_source(scratch, static_cast<size_t>(std::min<int64_t>(sizeof scratch, due - m_taken)));
            if (got == 0) {
                m_ended = true;
                return false;
            }
            m_taken += static_cast<int64_t>(got);
        }
        return true;
    }
    void Stop() override { m_ended = true; }

private:
    uint32_t m_rate;
    TPcmSource m_source;
    QElapsedTimer m_clock;
    int64_t m_taken = 0;
    bool m_ended = false;
};

} // namespace

bool PcmFormatSupported(const TPcmFormat& format) {
    if (!ShapeIsPlayable(format))
        return false;
    const TSoundDevice* device = Device();
    return !device || device->FormatSupported(format);
}

std::unique_ptr<TPcmPlayback> StartPcmPlayback(const TPcmFormat& format, TPcmSource source) {
    if (!ShapeIsPlayable(format))
        return nullptr;
    const TSoundDevice* device = Device();
    if (!device)
        return std::make_unique<TSilentPlayback>(format, std::move(source));
    TDeviceStart start = device->Start(format, source);
    if (start.NoDevice)
        return std::make_unique<TSilentPlayback>(format, std::move(source));
    return std::move(start.Playback);
}

bool AudioDeviceAvailable() {
    const TSoundDevice* device = Device();
    return device && device->Available();
}

void SetSilentAudio(bool silent) { g_forceSilent = silent; }

void SetSoundThemeFolders(std::vector<std::string> folders) { g_themeFolders = std::move(folders); }

std::string FindThemeSound(const std::string& name) {
    std::vector<std::string> folders = g_themeFolders;
    if (folders.empty()) {
        const char* dirs = std::getenv("XDG_DATA_DIRS");
        std::stringstream list(dirs && *dirs ? dirs : "/usr/local/share:/usr/share");
        for (std::string dir; std::getline(list, dir, ':');)
            if (!dir.empty())
                folders.push_back(dir + "/sounds/freedesktop/stereo");
    }
    std::error_code ec;
    for (const std::string& folder : folders)
        for (const char* ext : {".oga", ".ogg", ".wav"}) {
            std::string path = folder + "/" + name + ext;
            if (std::filesystem::is_regular_file(path, ec))
                return path;
        }
    return {};
}

bool PlaySoundFile(const std::string& path) {
    std::error_code ec;
    if (path.empty() || !std::filesystem::is_regular_file(path, ec))
        return false;
    const TSoundDevice* device = Device();
    return !device || device->PlayFile(path);
}

void Beep() {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QApplication::beep();
}

} // namespace platform
