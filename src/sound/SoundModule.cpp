// The sound module: Ogg Vorbis files decoded by libvorbisfile as they play, to the default
// audio output through Qt Multimedia, and calls recorded from the default input. Opened the
// first time a recording plays or starts.
#include "devices/SoundKit.h"
#include "sound/OggRecorder.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QIODevice>
#include <QMediaDevices>
#include <QMutex>

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>

namespace {

// The file decoded on demand, so an hour's recording never sits in memory as samples.
class VorbisStream : public QIODevice
{
public:
    // ov_clear() is only for a file that ov_fopen() has opened, which m_ready records.
    ~VorbisStream() override
    {
        if (m_ready)
            ov_clear(&m_file);
    }

    bool load(const QString &path, QString *error)
    {
        const QByteArray name = path.toLocal8Bit();
        if (path.isEmpty() || ov_fopen(name.constData(), &m_file) != 0) {
            *error = QStringLiteral("录音文件无效！");
            return false;
        }
        // Set before the checks below, so a file that opens but fails them is still closed by the
        // destructor.
        m_ready = true;
        const vorbis_info *info = ov_info(&m_file, -1);
        const double total = ov_time_total(&m_file, -1);
        // ov_time_total() gives a negative value when the length cannot be told, and seekTo() and
        // the progress need a length.
        if (!info || info->channels < 1 || total < 0) {
            *error = QStringLiteral("录音文件无效！");
            return false;
        }
        m_channels = info->channels;
        m_rate = int(info->rate);
        m_total = total;
        return true;
    }

    int channels() const { return m_channels; }
    int rate() const { return m_rate; }
    double total() const { return m_total; }
    bool ended() const { return m_ended; }

    // The sink may pull samples on another thread while the position is asked for, so each use of
    // m_file after load() takes the mutex.
    double position()
    {
        QMutexLocker lock(&m_mutex);
        return ov_time_tell(&m_file);
    }
    void seekTo(double seconds)
    {
        QMutexLocker lock(&m_mutex);
        // A target outside the recording lands on its start or end. m_ended is cleared because
        // there may be sound to read again.
        ov_time_seek(&m_file, std::clamp(seconds, 0.0, m_total));
        m_ended = false;
    }
    QList<int> levels(int count) const
    {
        QMutexLocker lock(&m_mutex);
        // Always count values: before the first read all are 0, and asking for 40 gives the 32
        // slices and eight zeros.
        QList<int> out(count, 0);
        for (int i = 0; i < count && i < m_levels.size(); ++i)
            out[i] = m_levels.at(i);
        return out;
    }

    // Tells QIODevice to keep no position of its own; moving about goes through seekTo().
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        QMutexLocker lock(&m_mutex);
        qint64 got = 0;
        while (got < maxSize) {
            int section = 0;
            // One call gives no more than a single packet's worth, hence the loop. The last
            // numbers ask for little-endian, 2-byte, signed samples, the Int16 format the sink is
            // opened with.
            const long n = ov_read(&m_file, data + got, int(std::min<qint64>(maxSize - got, 8192)), 0, 2, 1, &section);
            // A gap in the data; the next call goes on behind it.
            if (n == OV_HOLE)
                continue;
            // 0 is the end of the file and other negative values are errors; both end the playing.
            if (n <= 0) {
                m_ended = true;
                break;
            }
            got += n;
        }
        // got counts bytes, two to a sample, with channels interleaved. A read that gets nothing
        // sets the levels back to zero.
        measure(reinterpret_cast<const qint16 *>(data), int(got / 2));
        return got;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    // Peaks of the block just decoded, in 32 slices of 0 to 100.
    void measure(const qint16 *samples, int count)
    {
        constexpr int slices = 32;
        m_levels.fill(0, slices);
        if (count <= 0)
            return;
        // 4096 samples give 128 to a slice, and a remainder smaller than 32 is not looked at. With
        // 10 samples each of the first ten slices gets one and the others stay 0.
        const int per = std::max(1, count / slices);
        for (int s = 0; s < slices; ++s) {
            int peak = 0;
            for (int i = s * per; i < std::min(count, (s + 1) * per); ++i)
                peak = std::max(peak, std::abs(int(samples[i])));
            m_levels[s] = int(std::lround(peak * 100.0 / 32768.0));
        }
    }

    mutable QMutex m_mutex;
    OggVorbis_File m_file{};
    bool m_ready = false;
    bool m_ended = false;
    int m_channels = 0;
    int m_rate = 0;
    double m_total = 0;
    QList<int> m_levels;
};

// Plays a VorbisStream through a sink that pulls from it. The sink is made at the first start()
// and kept for later ones, each of which begins again at the start of the file. The state comes
// from the sink and the stream together, as the sink alone cannot tell a short wait from the end.
class OggPlayer : public Sound::Player
{
public:
    explicit OggPlayer(std::unique_ptr<VorbisStream> stream)
        : m_stream(std::move(stream))
    {
    }
    ~OggPlayer() override
    {
        // The sink reads from m_stream, so it has to be gone before the members are destroyed.
        if (m_sink)
            m_sink->stop();
        delete m_sink;
    }

    int lengthSeconds() const override { return int(m_stream->total()); }

    bool start(QString *error) override
    {
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull()) {
            *error = QStringLiteral("没有可用的声音输出设备，无法播放录音。");
            return false;
        }
        if (!m_sink) {
            QAudioFormat format;
            format.setSampleRate(m_stream->rate());
            format.setChannelCount(m_stream->channels());
            format.setSampleFormat(QAudioFormat::Int16);
            m_sink = new QAudioSink(device, format);
            QObject::connect(m_sink, &QAudioSink::stateChanged, m_sink, [this](QAudio::State state) {
                // A sink also turns idle when it is short of data, so the stream must have ended
                // too. stop() brings StoppedState and so does not call m_done.
                if (state == QAudio::IdleState && m_stream->ended() && m_done)
                    m_done();
            });
        }
        // The sink lets go of the stream before it is closed. seekTo(0) rewinds and clears the end
        // mark, without which state() could take the first idle moment for the end.
        m_sink->stop();
        m_stream->close();
        m_stream->seekTo(0);
        m_stream->open(QIODevice::ReadOnly);
        m_sink->start(m_stream.get());
        // Starting with a device to pull from returns nothing, so failure shows only in the error
        // and the state.
        if (m_sink->error() == QAudio::OpenError || m_sink->state() == QAudio::StoppedState) {
            *error = QStringLiteral("没有可用的声音输出设备，无法播放录音。");
            m_sink->stop();
            return false;
        }
        return true;
    }

    void pause() override
    {
        if (m_sink)
            m_sink->suspend();
    }
    void resume() override
    {
        if (m_sink)
            m_sink->resume();
    }
    void stop() override
    {
        if (m_sink)
            m_sink->stop();
        // Rewound here as well, so the progress reads 0 after a stop.
        m_stream->close();
        m_stream->seekTo(0);
    }

    State state() const override
    {
        if (!m_sink)
            return State::Idle;
        switch (m_sink->state()) {
        case QAudio::ActiveState:
            return State::Playing;
        case QAudio::SuspendedState:
            return State::Paused;
        case QAudio::IdleState:
            // Starved for a moment while the file has more: still playing.
            return m_stream->ended() ? State::Idle : State::Playing;
        case QAudio::StoppedState:
            break;
        }
        return State::Idle;
    }

    int progressPercent() const override
    {
        const double total = m_stream->total();
        // 30 seconds into 120 give 25; a recording of no length gives 0 instead of a division by
        // zero.
        return total > 0 ? int(std::lround(m_stream->position() * 100.0 / total)) : 0;
    }

    // The step is a share of the whole length: in 200 seconds, -10 at 100 goes to 80. seekTo()
    // keeps it within the file.
    void seekBy(int percent) override { m_stream->seekTo(m_stream->position() + m_stream->total() * percent / 100.0); }

    QList<int> levels(int count) const override { return m_stream->levels(count); }
    void whenDone(std::function<void()> done) override { m_done = std::move(done); }

private:
    std::unique_ptr<VorbisStream> m_stream;
    // Null until the first start(), which is why the methods here test it; deleted in the
    // destructor.
    QAudioSink *m_sink = nullptr;
    std::function<void()> m_done;
};

class MultimediaKit : public Sound::Kit
{
public:
    std::unique_ptr<Sound::Player> open(const QString &path, QString *error) override
    {
        auto stream = std::make_unique<VorbisStream>();
        // load() has filled in the error by then, and the stream closes what it opened as it goes.
        if (!stream->load(path, error))
            return nullptr;
        return std::make_unique<OggPlayer>(std::move(stream));
    }
    std::unique_ptr<Sound::CallRecorder> recorder(QIODevice *pcm) override { return makeOggRecorder(pcm); }

    // The sink and its samples delete themselves once the tone has played.
    bool playTone(int hz, int ms) override
    {
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull() || hz <= 0 || ms <= 0)
            return false;
        constexpr int rate = 22050;
        // 200 ms make 4410 samples, or 8820 bytes. The loop writes each one, so the array can
        // start uninitialized.
        const int count = rate * ms / 1000;
        QByteArray samples(count * 2, Qt::Uninitialized);
        auto *out = reinterpret_cast<qint16 *>(samples.data());
        // The amplitude of 12000 is a little over a third of what 16 bits can hold.
        for (int i = 0; i < count; ++i)
            out[i] = qint16(std::lround(12000 * std::sin(2 * M_PI * hz * i / rate)));
        QAudioFormat format;
        format.setSampleRate(rate);
        format.setChannelCount(1);
        format.setSampleFormat(QAudioFormat::Int16);
        auto *sink = new QAudioSink(device, format);
        // A child of the sink, so deleting the sink frees the samples too.
        auto *buffer = new QBuffer(sink);
        buffer->setData(samples);
        buffer->open(QIODevice::ReadOnly);
        // Idle means the buffer has run out. deleteLater() is needed because the sink is still
        // sending its own signal here.
        QObject::connect(sink, &QAudioSink::stateChanged, sink, [sink](QAudio::State state) {
            if (state == QAudio::IdleState || state == QAudio::StoppedState)
                sink->deleteLater();
        });
        sink->start(buffer);
        if (sink->error() == QAudio::OpenError || sink->state() == QAudio::StoppedState) {
            sink->deleteLater();
            return false;
        }
        return true;
    }
};

} // namespace

// C linkage keeps the name unmangled, so it can be looked up in the built library. The kit is
// static and must not be deleted by the caller.
extern "C" Q_DECL_EXPORT Sound::Kit *tavoliSoundKit()
{
    static MultimediaKit kit;
    return &kit;
}
