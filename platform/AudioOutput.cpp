#include "platform/AudioOutput.h"

#include <QApplication>
#include <QAudioDevice>
#include <QAudioOutput>
#include <QAudioSink>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QIODevice>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QUrl>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <vector>

namespace platform {
namespace {

bool g_forceSilent = false;
std::vector<std::string> g_themeFolders;

QAudioFormat ToQt(const TPcmFormat& f) {
    QAudioFormat q;
    q.setSampleRate(static_cast<int>(f.SampleRate));
    q.setChannelCount(f.Channels);
    if (f.Float && f.BitsPerSample == 32)
        q.setSampleFormat(QAudioFormat::Float);
    else if (f.BitsPerSample == 8)
        q.setSampleFormat(QAudioFormat::UInt8);
    else if (f.BitsPerSample == 16)
        q.setSampleFormat(QAudioFormat::Int16);
    else if (f.BitsPerSample == 32)
        q.setSampleFormat(QAudioFormat::Int32);
    return q;
}

bool ShapeIsPlayable(const TPcmFormat& f) {
    if (f.SampleRate < 1000 || f.SampleRate > 384000 || f.Channels < 1 || f.Channels > 8)
        return false;
    return f.Float ? f.BitsPerSample == 32 : (f.BitsPerSample == 8 || f.BitsPerSample == 16 || f.BitsPerSample == 32);
}

QAudioDevice OutputDevice() {
    if (g_forceSilent || !QCoreApplication::instance())
        return {};
    return QMediaDevices::defaultAudioOutput();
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

// The device pulls from here on its own schedule.
class TPullDevice final : public QIODevice {
public:
    explicit TPullDevice(TPcmSource source) : m_source(std::move(source)) { open(QIODevice::ReadOnly); }
    bool Ended() const { return m_ended; }
    bool isSequential() const override { return true; }
    bool atEnd() const override { return m_ended; }
    qint64 bytesAvailable() const override { return m_ended ? 0 : 65536 + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char* data, qint64 max) override {
        if (m_ended || max <= 0)
            return m_ended ? -1 : 0;
        size_t got = m_source(reinterpret_cast<uint8_t*>(data), static_cast<size_t>(max));
        if (got == 0)
            m_ended = true;
        return static_cast<qint64>(got);
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    TPcmSource m_source;
    bool m_ended = false;
};

class TDevicePlayback final : public TPcmPlayback {
public:
    TDevicePlayback(const QAudioDevice& device, const TPcmFormat& format, TPcmSource source)
        : m_sink(device, ToQt(format)), m_pull(std::move(source)) {
        m_sink.start(&m_pull);
    }
    ~TDevicePlayback() override { m_sink.stop(); }
    bool Playing() override {
        if (m_stopped)
            return false;
        QAudio::State state = m_sink.state();
        if (state == QAudio::StoppedState)
            return false;
        return !(m_pull.Ended() && state == QAudio::IdleState);
    }
    void Stop() override {
        m_stopped = true;
        m_sink.stop();
    }

private:
    QAudioSink m_sink;
    TPullDevice m_pull;
    bool m_stopped = false;
};

} // namespace

bool PcmFormatSupported(const TPcmFormat& format) {
    if (!ShapeIsPlayable(format))
        return false;
    QAudioDevice device = OutputDevice();
    return device.isNull() || device.isFormatSupported(ToQt(format));
}

std::unique_ptr<TPcmPlayback> StartPcmPlayback(const TPcmFormat& format, TPcmSource source) {
    if (!ShapeIsPlayable(format))
        return nullptr;
    QAudioDevice device = OutputDevice();
    if (device.isNull())
        return std::make_unique<TSilentPlayback>(format, std::move(source));
    if (!device.isFormatSupported(ToQt(format)))
        return nullptr;
    return std::make_unique<TDevicePlayback>(device, format, std::move(source));
}

bool AudioDeviceAvailable() { return !OutputDevice().isNull(); }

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
    QAudioDevice device = OutputDevice();
    if (device.isNull())
        return true;
    // One theme sound at a time, as message beeps are.
    static QMediaPlayer* player = nullptr;
    static QAudioOutput* output = nullptr;
    if (!player) {
        player = new QMediaPlayer(QCoreApplication::instance());
        output = new QAudioOutput(player);
        player->setAudioOutput(output);
    }
    output->setDevice(device);
    player->stop();
    player->setSource(QUrl::fromLocalFile(QString::fromStdString(path)));
    player->play();
    return player->error() == QMediaPlayer::NoError;
}

void Beep() {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QApplication::beep();
}

} // namespace platform
