// Captured sound encoded to Ogg Vorbis as it arrives, so an hour's call never sits in memory.
#include "sound/OggRecorder.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSource>
#include <QFile>
#include <QIODevice>
#include <QMediaDevices>
#include <QPointer>
#include <QTimer>

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// start() opens the file, then the encoder, then the source, and from then on each readyRead runs
// take(), which encodes what came and hands finished pages to the file. stop() undoes this in an
// order that still lets the last sound and pages through. m_recording covers a whole recording,
// m_encoding only the time in which the Vorbis state exists.
class OggRecorder : public Sound::CallRecorder
{
public:
    explicit OggRecorder(QIODevice *pcm)
        : m_injected(pcm)
    {
    }
    ~OggRecorder() override { stop(); }

    bool start(const QString &path, QString *error) override
    {
        // A recording still running is finished first, so its file gets its last pages before
        // m_file is given another name.
        stop();
        QIODevice *input = m_injected;
        if (!input) {
            const QAudioDevice device = QMediaDevices::defaultAudioInput();
            if (device.isNull()) {
                *error = QStringLiteral("没有可用的声音输入设备，无法录音。");
                return false;
            }
            // take() reads the bytes as mono 16-bit samples and the encoder is set up for the same
            // rate, so the three must change together.
            QAudioFormat format;
            format.setSampleRate(sampleRate);
            format.setChannelCount(1);
            format.setSampleFormat(QAudioFormat::Int16);
            m_source = std::make_unique<QAudioSource>(device, format);
        }
        m_file.setFileName(path);
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            *error = m_file.errorString();
            m_source.reset();
            return false;
        }
        // The encoder writes its header pages at once, so the file has to be open by now.
        if (!openEncoder()) {
            *error = QStringLiteral("录音编码器无法启动。");
            m_file.close();
            m_source.reset();
            return false;
        }
        if (m_source) {
            // Pull mode: the source hands a device that is read whenever sound arrived.
            input = m_source->start();
            if (!input || m_source->error() != QAudio::NoError) {
                *error = QStringLiteral("没有可用的声音输入设备，无法录音。");
                // closeEncoder() still writes pages, so it comes before the file is closed.
                closeEncoder();
                m_file.close();
                m_source.reset();
                return false;
            }
        }
        m_input = input;
        m_connection = QObject::connect(input, &QIODevice::readyRead, input, [this] { take(); });
        // m_context as receiver ends this connection with the recorder. A plain stop() leaves no
        // error on the source, so only a source that failed ends the recording from here.
        if (m_source) {
            QObject::connect(m_source.get(), &QAudioSource::stateChanged, &m_context, [this](QAudio::State state) {
                if (state == QAudio::StoppedState && m_source && m_source->error() != QAudio::NoError)
                    endByItself();
            });
        }
        // The count and the flags are set before the first take(), which measures against
        // m_longest from zero. That take() fetches sound already waiting in the device, for which
        // no new readyRead need come.
        m_recording = true;
        m_full = false;
        m_samples = 0;
        take();
        return true;
    }

    // At least one sample, so a length of 0 still gives a limit that take() can reach.
    void setLongest(double seconds) override { m_longest = std::max<qint64>(1, std::llround(seconds * sampleRate)); }
    void whenEnded(std::function<void()> ended) override { m_ended = std::move(ended); }

    void stop() override
    {
        // start() and the destructor call this whether or not anything is being recorded.
        if (!m_recording)
            return;
        // No more signals first, then one last read for sound that arrived without being taken;
        // the source must still be alive for it.
        QObject::disconnect(m_connection);
        take();
        if (m_source)
            m_source->stop();
        // The source owns the device m_input points to, so the pointer is cleared along with it.
        m_source.reset();
        m_input = nullptr;
        m_recording = false;
        closeEncoder();
        m_file.close();
        m_level = 0;
    }

    bool isRecording() const override { return m_recording; }
    int level() const override { return m_level; }
    qint64 samplesTaken() const override { return m_samples; }

private:
    bool openEncoder()
    {
        vorbis_info_init(&m_info);
        // One channel at variable bit rate, quality 0.2 on a scale that ends at 1.0. On failure
        // m_encoding stays false, so closeEncoder() leaves the half-made state alone.
        if (vorbis_encode_init_vbr(&m_info, 1, sampleRate, 0.2f) != 0) {
            vorbis_info_clear(&m_info);
            return false;
        }
        // Each of these states is built on the one before it. The stream's serial number can be 0
        // because the file holds a single stream.
        vorbis_comment_init(&m_comment);
        vorbis_analysis_init(&m_dsp, &m_info);
        vorbis_block_init(&m_dsp, &m_block);
        ogg_stream_init(&m_stream, 0);
        ogg_packet header, comments, codebooks;
        // A decoder needs these three packets first and in this order.
        vorbis_analysis_headerout(&m_dsp, &m_comment, &header, &comments, &codebooks);
        ogg_stream_packetin(&m_stream, &header);
        ogg_stream_packetin(&m_stream, &comments);
        ogg_stream_packetin(&m_stream, &codebooks);
        // The headers on pages of their own, as players expect the audio to begin on a new page.
        ogg_page page;
        while (ogg_stream_flush(&m_stream, &page) != 0)
            writePage(page);
        m_encoding = true;
        return true;
    }

    void closeEncoder()
    {
        if (!m_encoding)
            return;
        // Writing zero samples tells the encoder that the sound is over; drain() then gets the
        // remaining packets, the last one marked as the end of the stream.
        vorbis_analysis_wrote(&m_dsp, 0);
        drain();
        ogg_page page;
        // pageout in drain() holds back a page that is not full yet, flush forces it out.
        while (ogg_stream_flush(&m_stream, &page) != 0)
            writePage(page);
        // Cleared in the reverse order of openEncoder(), as the block and the analysis state lean
        // on m_info.
        ogg_stream_clear(&m_stream);
        vorbis_block_clear(&m_block);
        vorbis_dsp_clear(&m_dsp);
        vorbis_comment_clear(&m_comment);
        vorbis_info_clear(&m_info);
        m_encoding = false;
        m_odd.clear();
    }

    void take()
    {
        if (!m_input || !m_encoding)
            return;
        // A read may end in the middle of a sample. Of 5 bytes, 4 make two samples and the fifth
        // waits in m_odd; 3 more bytes then give another two samples.
        QByteArray bytes = m_odd + m_input->readAll();
        m_odd.clear();
        if (bytes.size() % 2) {
            m_odd = bytes.right(1);
            bytes.chop(1);
        }
        // Sound past the longest length is dropped while the stop is on its way.
        const int count = int(std::min<qint64>(bytes.size() / 2, m_longest - m_samples));
        // Nothing may go on from here with a count of 0, since vorbis_analysis_wrote() takes that
        // as the end of the stream.
        if (count <= 0)
            return;
        const auto *samples = reinterpret_cast<const qint16 *>(bytes.constData());
        float **buffer = vorbis_analysis_buffer(&m_dsp, count);
        int peak = 0;
        for (int i = 0; i < count; ++i) {
            // The encoder wants floats from -1 to 1: -32768 becomes -1.0 and 16384 becomes 0.5.
            buffer[0][i] = samples[i] / 32768.0f;
            peak = std::max(peak, std::abs(int(samples[i])));
        }
        vorbis_analysis_wrote(&m_dsp, count);
        m_samples += count;
        // The peak of this batch from 0 to 100, so 16384 gives 50. The sample was widened to int
        // before abs(), as 32768 does not fit 16 bits.
        m_level = int(std::lround(peak * 100.0 / 32768.0));
        drain();
        if (m_samples >= m_longest)
            endByItself();
    }

    // Stops once the caller that fed the sound has returned, then says so.
    void endByItself()
    {
        // The length limit and a source error may both ask for the end; only the first posts a
        // stop. start() clears the flag.
        if (m_full)
            return;
        m_full = true;
        QTimer::singleShot(0, &m_context, [this] {
            // The caller may have stopped the recording before the timer fired; m_ended is then
            // not called.
            if (!m_recording)
                return;
            // Stopped before m_ended is told, so the callback finds the file complete and closed.
            stop();
            if (m_ended)
                m_ended();
        });
    }

    void drain()
    {
        ogg_packet packet;
        ogg_page page;
        // A block comes out only when enough samples have gathered; the rest stay in m_dsp for the
        // next call. Each block passes through the bit rate manager, which gives the packets that
        // fill the Ogg pages.
        while (vorbis_analysis_blockout(&m_dsp, &m_block) == 1) {
            vorbis_analysis(&m_block, nullptr);
            vorbis_bitrate_addblock(&m_block);
            while (vorbis_bitrate_flushpacket(&m_dsp, &packet) != 0) {
                ogg_stream_packetin(&m_stream, &packet);
                while (ogg_stream_pageout(&m_stream, &page) != 0)
                    writePage(page);
            }
        }
    }

    void writePage(const ogg_page &page)
    {
        m_file.write(reinterpret_cast<const char *>(page.header), page.header_len);
        m_file.write(reinterpret_cast<const char *>(page.body), page.body_len);
    }

    // Not owned. When null, start() opens the default audio input instead.
    QPointer<QIODevice> m_injected;
    // Outlives nothing of the recorder: a stop it posted goes with it.
    QObject m_context;
    std::unique_ptr<QAudioSource> m_source;
    // Either m_injected or the device m_source handed out; not owned here.
    QIODevice *m_input = nullptr;
    QMetaObject::Connection m_connection;
    QFile m_file;
    QByteArray m_odd;
    bool m_recording = false;
    bool m_full = false;
    bool m_encoding = false;
    qint64 m_longest = qint64(longestSeconds) * sampleRate;
    std::function<void()> m_ended;
    int m_level = 0;
    qint64 m_samples = 0;
    vorbis_info m_info{};
    vorbis_comment m_comment{};
    vorbis_dsp_state m_dsp{};
    vorbis_block m_block{};
    ogg_stream_state m_stream{};
};

} // namespace

// With a null pcm the recorder listens to the default input; otherwise it reads pcm, which stays
// the caller's.
std::unique_ptr<Sound::CallRecorder> makeOggRecorder(QIODevice *pcm)
{
    return std::make_unique<OggRecorder>(pcm);
}
