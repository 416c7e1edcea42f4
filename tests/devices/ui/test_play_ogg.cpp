/*
 * Generates tone recordings, plays them through the player window into a private PulseAudio
 * server, and checks the buttons, captions and play state. initTestCase() starts that server and
 * points PULSE_SERVER at its socket; if a tool is missing or the server exits early it leaves a
 * reason in m_skip, and init() then skips every test. recording() makes and caches the Ogg files
 * in m_dir, and playing() opens a window on one of them and clicks play.
 */
#include "devices/ui/TFPlayOgg.h"

#include "devices/SoundKit.h"

#include "WindowFixture.h"

#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <cmath>

namespace {

// A mono 16-bit WAV of a quiet tone.
QByteArray toneWav(int seconds, int rate = 8000)
{
    const qint32 samples = seconds * rate;
    // Two bytes a sample: 59 seconds at 8000 Hz make 472000 samples and 944000 bytes. The loop
    // below fills every one of them, so the buffer may start uninitialized.
    QByteArray data(samples * 2, Qt::Uninitialized);
    for (qint32 i = 0; i < samples; ++i)
        qToLittleEndian<qint16>(qint16(8000 * std::sin(i * 2 * M_PI * 440 / rate)), data.data() + 2 * i);
    QByteArray out;
    const auto u32 = [&out](quint32 v) { char b[4]; qToLittleEndian(v, b); out.append(b, 4); };
    const auto u16 = [&out](quint16 v) { char b[2]; qToLittleEndian(v, b); out.append(b, 2); };
    out.append("RIFF");
    // The RIFF size leaves out its own first 8 bytes, so the 44-byte header counts as 36. One
    // second of tone has 16000 data bytes and gives 16036.
    u32(36 + data.size());
    out.append("WAVEfmt ");
    // The format chunk is 16 bytes long: PCM, one channel, sample rate, bytes per second, 2 bytes
    // per sample frame, 16 bits. The rate and width here have to agree with how the samples were
    // written above.
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    out.append("data");
    u32(data.size());
    return out + data;
}

} // namespace

class TestPlayOgg : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Declared after m_dir, so it is destroyed first and the server is gone before the folder with
    // its socket is removed.
    QProcess m_pulse;
    // Empty means the tests can run; otherwise it is the reason shown for skipping them.
    QString m_skip;
    std::unique_ptr<WindowFixture> m_fixture;

    // Returns the path of an Ogg file of the given length, encoded once and reused by later tests,
    // as with the 59-second one. An empty string means that writing or encoding failed, so callers
    // check for it before playing.
    QString recording(int seconds)
    {
        const QString ogg = m_dir.filePath(QStringLiteral("%1s.ogg").arg(seconds));
        if (QFile::exists(ogg))
            return ogg;
        const QString wav = m_dir.filePath(QStringLiteral("%1s.wav").arg(seconds));
        QFile file(wav);
        if (!file.open(QIODevice::WriteOnly) || file.write(toneWav(seconds)) < 0)
            return {};
        // Closing flushes the buffered samples to disk; oggenc, a separate process, would
        // otherwise read a short file.
        file.close();
        QProcess oggenc;
        oggenc.start(QStringLiteral("oggenc"), {QStringLiteral("-Q"), QStringLiteral("-o"), ogg, wav});
        if (!oggenc.waitForFinished(Patience::ms(120000)) || oggenc.exitCode() != 0)
            return {};
        return ogg;
    }
    template <typename T>
    T *child(QObject *window, const char *name) const
    {
        return window->findChild<T *>(QString::fromLatin1(name));
    }
    // The window with the file handed over and play clicked, as the call log opens it.
    TFPlayOgg *playing(const QString &file)
    {
        auto *window = new TFPlayOgg;
        window->setFileName(file);
        window->show();
        child<QPushButton>(window, "btnPlay")->click();
        return window;
    }

private slots:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("oggenc")).isEmpty()) {
            m_skip = QStringLiteral("oggenc (vorbis-tools) is not installed");
            return;
        }
        const QString pulse = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
        if (pulse.isEmpty()) {
            m_skip = QStringLiteral("pulseaudio is not installed");
            return;
        }
        // A server of the test's own with one null sink, reached through its socket only.
        const QString socket = m_dir.filePath(QStringLiteral("pulse.sock"));
        // HOME and the runtime folder move into m_dir, which keeps the server apart from the
        // user's own PulseAudio settings and session.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), m_dir.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.path());
        m_pulse.setProcessEnvironment(env);
        m_pulse.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_pulse.start(pulse, {QStringLiteral("-n"), QStringLiteral("--daemon=no"), QStringLiteral("--exit-idle-time=-1"),
                              QStringLiteral("--use-pid-file=no"), QStringLiteral("--log-level=0"),
                              QStringLiteral("--load=module-null-sink sink_name=tavoli_null"),
                              QStringLiteral("--load=module-native-protocol-unix auth-anonymous=1 socket=") + socket});
        // Ends on either outcome, so a server that exits at once doesn't use up the 20 seconds.
        // The check below then tells which of the two it was.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(socket) || m_pulse.state() == QProcess::NotRunning, Patience::ms(20000));
        if (!QFile::exists(socket)) {
            m_skip = QStringLiteral("pulseaudio did not start");
            return;
        }
        // Set in this process, after the socket exists, so that playback started by the tests
        // connects to the private server.
        qputenv("PULSE_SERVER", (QStringLiteral("unix:") + socket).toUtf8());
    }
    void cleanupTestCase()
    {
        // The server runs in the foreground with no idle exit, so it has to be stopped here: first
        // politely, then by force if it hasn't ended in time.
        if (m_pulse.state() != QProcess::NotRunning) {
            m_pulse.terminate();
            if (!m_pulse.waitForFinished(Patience::ms(10000)))
                m_pulse.kill();
        }
    }
    void init()
    {
        if (!m_skip.isEmpty())
            QSKIP(qPrintable(m_skip));
        m_fixture = std::make_unique<WindowFixture>();
    }
    void cleanup() { m_fixture.reset(); }

    void showsTheLength_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("caption");
        // Seconds are padded to two digits once a file is loaded: 600 / 60 is 10 and the remainder
        // 0 shows as 00. With no valid file the caption keeps a single 0, as badFileLeavesPlayOn()
        // expects.
        QTest::newRow("59 s") << 59 << QStringLiteral("录音总时长：0分59秒");
        QTest::newRow("600 s") << 600 << QStringLiteral("录音总时长：10分00秒");
    }
    void showsTheLength()
    {
        QFETCH(int, seconds);
        QFETCH(QString, caption);
        const QString file = recording(seconds);
        QVERIFY(!file.isEmpty());
        TFPlayOgg *window = playing(file);
        QCOMPARE(Prompt::history().size(), 0);
        QCOMPARE(child<QLabel>(window, "lblTotalTime")->text(), caption);
        QVERIFY(!child<QPushButton>(window, "btnPlay")->isEnabled());
        QVERIFY(child<QScrollBar>(window, "ScrollBar1")->isEnabled());
        // The caption and buttons are checked right after the click, while isPlaying() is polled
        // because the output may take a while to start.
        QTRY_VERIFY_WITH_TIMEOUT(window->isPlaying(), Patience::ms(10000));
    }

    // The beep of a Wi-Fi phone coming or going goes to the same output.
    void toneGoesToTheOutput() { QVERIFY(Sound::playTone(600, 100)); }

    void badFileLeavesPlayOn_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("missing") << QByteArray();
        // The explicit length is needed because the text contains zero bytes, where the
        // one-argument constructor would stop. It is 4 + 2 + 17 characters plus the closing zero,
        // 24 in all.
        QTest::newRow("damaged") << QByteArray("OggS\0\0not vorbis at all", 24);
    }
    void badFileLeavesPlayOn()
    {
        QFETCH(QByteArray, content);
        QString file = m_fixture->file(QStringLiteral("call.ogg"));
        // In the "missing" row nothing is written, so the window gets a path to a file that
        // doesn't exist.
        if (!content.isEmpty())
            m_fixture->write(QStringLiteral("call.ogg"), content);
        TFPlayOgg *window = playing(file);
        QCOMPARE(Prompt::lastText(), QStringLiteral("录音文件无效！"));
        QVERIFY(child<QPushButton>(window, "btnPlay")->isEnabled());
        QVERIFY(!child<QScrollBar>(window, "ScrollBar1")->isEnabled());
        QCOMPARE(child<QLabel>(window, "lblTotalTime")->text(), QStringLiteral("录音总时长：0分0秒"));
    }

    void pauseResumeStop()
    {
        const QString file = recording(59);
        QVERIFY(!file.isEmpty());
        TFPlayOgg *window = playing(file);
        auto *pause = child<QPushButton>(window, "btnPause");
        QTRY_VERIFY_WITH_TIMEOUT(window->isPlaying(), Patience::ms(10000));
        pause->click();
        QTRY_VERIFY(window->isPaused());
        QCOMPARE(pause->text(), QStringLiteral("继续"));
        pause->click();
        QTRY_VERIFY(window->isPlaying());
        QCOMPARE(pause->text(), QStringLiteral("暂停"));
        // Paused a second time so that stop is tested from the paused state, where it also has to
        // turn the pause button's caption back.
        pause->click();
        QTRY_VERIFY(window->isPaused());
        child<QPushButton>(window, "btnStop")->click();
        QCOMPARE(pause->text(), QStringLiteral("暂停"));
        QVERIFY(child<QPushButton>(window, "btnPlay")->isEnabled());
        // Checked without polling: stop has to have cleared both states by the time click()
        // returns.
        QVERIFY(!window->isPlaying() && !window->isPaused());
    }

    void playsToTheEnd()
    {
        const QString file = recording(1);
        QVERIFY(!file.isEmpty());
        TFPlayOgg *window = playing(file);
        auto *play = child<QPushButton>(window, "btnPlay");
        QVERIFY(!play->isEnabled());
        // The play button coming back on is the sign that the end was reached; nothing is clicked
        // here after the start.
        QTRY_VERIFY_WITH_TIMEOUT(play->isEnabled(), Patience::ms(20000));
        QVERIFY(!child<QScrollBar>(window, "ScrollBar1")->isEnabled());
        // Closing an idle output returns at once.
        QElapsedTimer clock;
        clock.start();
        window->close();
        QVERIFY(clock.elapsed() < 5000);
    }
};

QTEST_MAIN(TestPlayOgg)
#include "test_play_ogg.moc"
