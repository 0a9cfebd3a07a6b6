/*
 * Plays PCM streams and sound files on the default audio output through Qt Multimedia, and exports
 * its functions as one table. A started playback wraps the caller's source in a read-only device
 * from which the audio sink pulls samples, and judges from the sink's state and the source's end
 * whether sound is still coming out. The default output is looked up anew on each call, so a
 * change of device takes effect with the next sound.
 */
#include "platform/SoundDevice_p.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QAudioSink>
#include <QCoreApplication>
#include <QIODevice>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QUrl>

namespace platform {
namespace {

// Other depths, such as 24 bits, leave the sample format unset, and the device check then rejects
// the format.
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

// The device pulls from here on its own schedule.
class TPullDevice final : public QIODevice {
public:
    explicit TPullDevice(TPcmSource source) : m_source(std::move(source)) { open(QIODevice::ReadOnly); }
    bool Ended() const { return m_ended; }
    bool isSequential() const override { return true; }
    bool atEnd() const override { return m_ended; }
    // The source cannot tell how much it still holds, so a nominal 64 KiB is reported until it
    // ends.
    qint64 bytesAvailable() const override { return m_ended ? 0 : 65536 + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char* data, qint64 max) override {
        if (m_ended || max <= 0)
            return m_ended ? -1 : 0;
        // An empty result is final: this read returns 0, later ones return -1 without calling the
        // source again.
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
    // m_pull is declared after m_sink and so is destroyed first; the sink must stop pulling before
    // that.
    ~TDevicePlayback() override { m_sink.stop(); }
    bool Playing() override {
        if (m_stopped)
            return false;
        QAudio::State state = m_sink.state();
        if (state == QAudio::StoppedState)
            return false;
        // The source ends before its last samples are heard, and an idle sink may only be short of
        // data for a moment. Both together mean that the sound is over.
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

bool Available() { return !QMediaDevices::defaultAudioOutput().isNull(); }

bool FormatSupported(const TPcmFormat& format) {
    QAudioDevice device = QMediaDevices::defaultAudioOutput();
    return device.isNull() || device.isFormatSupported(ToQt(format));
}

// The source is moved from only when a playback is made. A result with neither NoDevice nor
// Playback set means an unsupported format.
TDeviceStart Start(const TPcmFormat& format, TPcmSource& source) {
    TDeviceStart start;
    QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull())
        start.NoDevice = true;
    else if (device.isFormatSupported(ToQt(format)))
        start.Playback = std::make_unique<TDevicePlayback>(device, format, std::move(source));
    return start;
}

bool PlayFile(const std::string& path) {
    QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull())
        return true;
    // One theme sound at a time, as message beeps are.
    static QMediaPlayer* player = nullptr;
    static QAudioOutput* output = nullptr;
    if (!player) {
        // The application owns the player and the player owns the output, so neither is deleted
        // here.
        player = new QMediaPlayer(QCoreApplication::instance());
        output = new QAudioOutput(player);
        player->setAudioOutput(output);
    }
    output->setDevice(device);
    player->stop();
    player->setSource(QUrl::fromLocalFile(QString::fromStdString(path)));
    player->play();
    // Loading continues in the background, so this reports only an error that is already known.
    return player->error() == QMediaPlayer::NoError;
}

} // namespace
} // namespace platform

extern "C" __attribute__((visibility("default"))) const platform::TSoundDevice* QulSoundDevice() {
    static const platform::TSoundDevice device{platform::Available, platform::FormatSupported, platform::Start,
                                               platform::PlayFile};
    return &device;
}
