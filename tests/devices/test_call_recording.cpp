/*
 * Checks how a call gets its recording: the file name, the copy in a chosen folder, the fields of
 * the S_TelRecord row and the sound itself. Sound is fed to the recorder from a buffer holding a
 * generated tone, or taken from an audio server the test starts, and the resulting file is then
 * read back by the external ogginfo program, independently of the recorder. Tests that need an
 * external program skip themselves when it isn't installed. The tests share no members; each
 * builds its own temporary program folder, which must exist before paths are asked for.
 */
#include "common/Clock.h"
#include "devices/CallRow.h"
#include "devices/RecordingFile.h"
#include "devices/SoundKit.h"

#include "SchemaFixture.h"
#include "TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlRecord>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <cmath>

namespace {

// seconds of a 440 Hz tone as 16-bit mono samples at the recorder's rate.
QByteArray sine(double seconds)
{
    const int rate = Sound::CallRecorder::sampleRate;
    // At 11025 samples a second, 1.0 gives 11025 samples or 22050 bytes. The buffer starts
    // uninitialised because the loop fills every sample.
    const int count = int(seconds * rate);
    QByteArray out(count * 2, Qt::Uninitialized);
    // A peak of 12000 stays well inside the 16-bit limit of 32767, so the tone isn't clipped. The
    // bytes are written as little-endian whatever the machine uses.
    for (int i = 0; i < count; ++i)
        qToLittleEndian<qint16>(qint16(12000 * std::sin(i * 2 * M_PI * 440 / rate)), out.data() + 2 * i);
    return out;
}

// The zeros double as the failure result: no real recording has 0 channels, so a file that
// couldn't be read fails the first comparison.
struct OggFacts {
    int channels = 0;
    int rate = 0;
    double seconds = 0;
};

// What ogginfo (vorbis-tools) reads in the file.
OggFacts oggInfo(const QString &path)
{
    QProcess ogginfo;
    ogginfo.start(QStringLiteral("ogginfo"), {path});
    // False both when the program takes too long and when it couldn't be started.
    if (!ogginfo.waitForFinished(Patience::ms(60000)))
        return {};
    const QString text = QString::fromUtf8(ogginfo.readAllStandardOutput());
    OggFacts facts;
    // Without a match captured() is empty and toInt() gives 0, so missing output ends up as the
    // default value.
    facts.channels = QRegularExpression(QStringLiteral("Channels: (\\d+)")).match(text).captured(1).toInt();
    facts.rate = QRegularExpression(QStringLiteral("Rate: (\\d+)")).match(text).captured(1).toInt();
    const auto length = QRegularExpression(QStringLiteral("Playback length: (\\d+)m:([\\d.]+)s")).match(text);
    // A length printed as 1m:05.250s becomes 1 * 60 + 5.25 = 65.25 seconds.
    facts.seconds = length.captured(1).toInt() * 60 + length.captured(2).toDouble();
    return facts;
}

// An empty record means that the row doesn't exist, which is how the tests recognise a deleted
// call.
QSqlRecord callRow(int id)
{
    const auto found = Sql::rows(QStringLiteral("SELECT * FROM S_TelRecord WHERE TelRecordID = ?"), {id});
    return found.isEmpty() ? QSqlRecord() : found.first();
}

} // namespace

class TestCallRecording : public QObject
{
    Q_OBJECT
private slots:
    void namesAreZeroPaddedAndNeverReused()
    {
        TempProgramFolder folder;
        QString error;
        // Without leading zeros these two moments gave one name.
        const QString january = RecordingFile::newPath(u"13912345678"_qs, QDateTime({2026, 1, 11}, {1, 2, 3}), &error);
        const QString november = RecordingFile::newPath(u"13912345678"_qs, QDateTime({2026, 11, 1}, {1, 2, 3}), &error);
        QCOMPARE(QFileInfo(january).fileName(), u"13912345678_20260111010203.ogg"_qs);
        QCOMPARE(QFileInfo(november).fileName(), u"13912345678_20261101010203.ogg"_qs);
        // newPath() isn't told a folder; it uses Record inside the current program folder, which
        // is the temporary one here.
        QCOMPARE(QFileInfo(january).absolutePath(), QFileInfo(folder.file(u"Record"_qs)).absoluteFilePath());

        QStringList names;
        for (int i = 0; i < 3; ++i) {
            const QString path = RecordingFile::newPath(u"7"_qs, QDateTime({2026, 3, 5}, {9, 7, 2}), &error);
            names << QFileInfo(path).fileName();
            // The file has to be really created before the next round, because newPath() steers
            // clear of names that exist on disk. The first repeat gets _2, the next _3.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QCOMPARE(names, (QStringList{u"7_20260305090702.ogg"_qs, u"7_20260305090702_2.ogg"_qs, u"7_20260305090702_3.ogg"_qs}));
    }

    void recordFolderThatCannotBeMade()
    {
        TempProgramFolder folder;
        // A plain file in the way blocks the folder whatever rights the user running the test has.
        // newPath() must then return an empty path and name the folder in the error.
        folder.write(u"Record"_qs, "a file, not a folder");
        QString error;
        QCOMPARE(RecordingFile::newPath(u"1"_qs, QDateTime::currentDateTime(), &error), QString());
        QCOMPARE(error, u"Cannot create "_qs + folder.file(u"Record"_qs));
    }

    void copyIntoTheRecordingFolder_data()
    {
        QTest::addColumn<QString>("setting"); // relative to the test folder; "-" for none
        QTest::addColumn<bool>("copied");
        QTest::addColumn<QString>("line");   // %1 is the folder
        QTest::newRow("no setting") << u"-"_qs << false << QString();
        QTest::newRow("existing folder") << u"copies"_qs << true << QString();
        QTest::newRow("missing folder") << u"gone"_qs << false << u"录音文件夹不存在：%1，录音文件将保存至默认文件夹。"_qs;
        QTest::newRow("name taken by a folder")
            << u"taken"_qs << false << u"复制录音文件出错，目标文件夹：%1可能没有写权限，录音文件将保存至默认文件夹。"_qs;
    }
    void copyIntoTheRecordingFolder()
    {
        QFETCH(QString, setting);
        QFETCH(bool, copied);
        QFETCH(QString, line);
        TempProgramFolder folder;
        QDir(folder.path()).mkpath(u"copies"_qs);
        // A folder that bears the file's own name makes the copy fail without touching any
        // permissions, so the row also works for a privileged user.
        QDir(folder.path()).mkpath(u"taken/call.ogg"_qs);
        folder.write(u"call.ogg"_qs, "OggS");
        const QString file = folder.file(u"call.ogg"_qs);
        // The "-" marker becomes an empty string, which stands for no recording folder being set;
        // that case must stay silent.
        const QString target = setting == u"-" ? QString() : folder.file(setting);
        const RecordingFile::Copy copy = RecordingFile::copyToFolder(file, target);
        // When the copy fails, the path falls back to the original file, so the caller always gets
        // one that can be stored with the call.
        QCOMPARE(copy.path, copied ? folder.file(setting + u"/call.ogg"_qs) : file);
        QCOMPARE(copy.hubLine, line.isEmpty() ? QString() : line.arg(target));
        if (copied)
            QCOMPARE(QFileInfo(copy.path).size(), 4);
        // It is a copy and not a move: the original stays in every case, including the successful
        // one.
        QVERIFY(QFileInfo::exists(file));
    }

    void callRowChangesOneRow()
    {
        TempProgramFolder folder;
        QVERIFY(startDataModule(folder));
        // Differs from the 09:08:00 passed to startRecording() below, so the time found in
        // userDefField10 can't have come from the clock.
        Clock::setFixed(QDateTime({2026, 3, 5}, {9, 7, 2}));
        // A second row that gets no number, recording or summary. It serves as the unused row for
        // removeIfUnused() at the end.
        const int other = CallRow::addForCustomer(Database::connection(), 8).lastInsertId.toInt();
        const SqlResult added = CallRow::addForCustomer(Database::connection(), 7);
        QVERIFY(added);
        const int id = added.lastInsertId.toInt();
        QVERIFY(id > other);
        QVERIFY(CallRow::markDialled(Database::connection(), id, u"962345678"_qs, u"座机去电"_qs));
        QVERIFY(CallRow::startRecording(Database::connection(), id, u"/r/a.ogg"_qs, QDateTime({2026, 3, 5}, {9, 8, 0})));
        // The path given here replaces the one from startRecording(), as happens when the file was
        // copied to another folder; the row must end up with /c/a.ogg.
        QVERIFY(CallRow::finishRecording(Database::connection(), id, u"/c/a.ogg"_qs, u"0:01:05"_qs));
        QVERIFY(CallRow::saveSummary(Database::connection(), id, u"询价"_qs));
        QSqlRecord row = callRow(id);
        QCOMPARE(row.value(u"CustomId"_qs).toInt(), 7);
        QCOMPARE(row.value(u"userDefField1"_qs).toString(), u"962345678"_qs);
        QCOMPARE(row.value(u"userDefField2"_qs).toString(), u"座机去电"_qs);
        QCOMPARE(row.value(u"userDefField10"_qs).toString(), u"2026-03-05 09:08:00"_qs);
        QCOMPARE(row.value(u"FileName"_qs).toString(), u"/c/a.ogg"_qs);
        QCOMPARE(row.value(u"RecordTime"_qs).toString(), u"0:01:05"_qs);
        QCOMPARE(row.value(u"userDefField6"_qs).toString(), u"询价"_qs);
        // Clears the file name and length but leaves the rest, so the row still has its number and
        // summary and counts as used below.
        QVERIFY(CallRow::forgetRecording(Database::connection(), id));
        row = callRow(id);
        QCOMPARE(row.value(u"FileName"_qs).toString(), QString());
        QCOMPARE(row.value(u"RecordTime"_qs).toString(), QString());

        // A used row stays; the customer-only row goes.
        QVERIFY(CallRow::removeIfUnused(Database::connection(), id));
        QVERIFY(!callRow(id).isEmpty());
        QVERIFY(CallRow::removeIfUnused(Database::connection(), other));
        QVERIFY(callRow(other).isEmpty());
        Clock::reset();
    }

    void recordsAnInjectedSecond_data()
    {
        QTest::addColumn<double>("longest"); // 0: the default, a day
        QTest::addColumn<double>("seconds"); // in the file
        QTest::newRow("stopped by the user") << 0.0 << 1.0;
        // The sound after the longest length is left out, and the recording says it ended.
        QTest::newRow("stopped at its longest") << 0.25 << 0.25;
    }
    // Feeds one second of tone to the recorder and lets it end either by stop() or by reaching its
    // longest length, then checks the file with ogginfo and with the program's own player.
    void recordsAnInjectedSecond()
    {
        QFETCH(double, longest);
        QFETCH(double, seconds);
        if (QStandardPaths::findExecutable(u"ogginfo"_qs).isEmpty())
            QSKIP("ogginfo (vorbis-tools) is not installed");
        TempProgramFolder folder;
        QString error;
        Sound::Kit *kit = Sound::kit(&error);
        QVERIFY2(kit, qPrintable(error));
        // Declared before the recorder and therefore destroyed after it, so the recorder never
        // outlives its source. It must also be open before it is handed over.
        QBuffer pcm;
        pcm.setData(sine(1.0));
        QVERIFY(pcm.open(QIODevice::ReadOnly));
        const auto recorder = kit->recorder(&pcm);
        // The limit has to be in place before start(). In the other row the default is kept.
        if (longest > 0)
            recorder->setLongest(longest);
        int ended = 0;
        recorder->whenEnded([&ended] { ++ended; });
        const QString path = folder.file(u"one.ogg"_qs);
        QVERIFY2(recorder->start(path, &error), qPrintable(error));
        QVERIFY(recorder->isRecording());
        // Read right after start(), so some of the tone must have been measured by then.
        QVERIFY(recorder->level() > 25);
        if (longest > 0) {
            QTRY_VERIFY(!recorder->isRecording());
            QCOMPARE(ended, 1);
            // 0.25 * 11025 is 2756.25, so exactly 2756 samples may be taken although the buffer
            // holds 11025.
            QCOMPARE(recorder->samplesTaken(), qint64(std::lround(longest * Sound::CallRecorder::sampleRate)));
        } else {
            // Comes straight after start(), yet the file must hold the full second, so sound
            // waiting in the buffer may not be lost. The callback stays silent, as it reports just
            // a recording that ended by itself.
            recorder->stop();
            QVERIFY(!recorder->isRecording());
            QCOMPARE(ended, 0);
        }

        const OggFacts facts = oggInfo(path);
        QCOMPARE(facts.channels, 1);
        QCOMPARE(facts.rate, 11025);
        QVERIFY2(std::abs(facts.seconds - seconds) < 0.05, qPrintable(QString::number(facts.seconds)));
        // The player that the call log uses reads it.
        const auto player = kit->open(path, &error);
        QVERIFY2(player, qPrintable(error));
        // The player counts whole seconds and drops the fraction: 1 for the full tone, 0 for the
        // quarter second.
        QCOMPARE(player->lengthSeconds(), int(seconds));
    }

    // The default input: a null sink's monitor remapped as a source of a PulseAudio server the
    // test starts itself.
    void recordsTheAudioInput()
    {
        const QString pulse = QStandardPaths::findExecutable(u"pulseaudio"_qs);
        if (pulse.isEmpty() || QStandardPaths::findExecutable(u"ogginfo"_qs).isEmpty())
            QSKIP("pulseaudio or ogginfo (vorbis-tools) is not installed");
        QTemporaryDir runtime;
        const QString socket = runtime.filePath(u"pulse.sock"_qs);
        QProcess server;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Its own home and runtime folder keep this server away from the files and socket of one
        // the user may already be running.
        env.insert(u"HOME"_qs, runtime.path());
        env.insert(u"XDG_RUNTIME_DIR"_qs, runtime.path());
        server.setProcessEnvironment(env);
        server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        server.start(pulse, {u"-n"_qs, u"--daemon=no"_qs, u"--exit-idle-time=-1"_qs, u"--use-pid-file=no"_qs,
                             u"--log-level=0"_qs, u"--load=module-null-sink sink_name=tavoli_null"_qs,
                             u"--load=module-remap-source master=tavoli_null.monitor source_name=tavoli_line"_qs,
                             u"--load=module-native-protocol-unix auth-anonymous=1 socket="_qs + socket});
        // Also ends the wait when the server has already quit, instead of sitting out the full
        // limit.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(socket) || server.state() == QProcess::NotRunning, Patience::ms(20000));
        // Runs on every way out, including QSKIP and failed checks. Guards and locals go in
        // reverse order, so the recorder is gone first, then the variable is unset, then the
        // server stops, and the runtime folder is removed last.
        const auto stopServer = qScopeGuard([&server] {
            server.terminate();
            if (!server.waitForFinished(Patience::ms(10000)))
                server.kill();
        });
        if (!QFile::exists(socket))
            QSKIP("pulseaudio did not start");
        // Must be set before the recorder opens its input, since the PulseAudio client library
        // takes the server address from here.
        qputenv("PULSE_SERVER", (u"unix:"_qs + socket).toUtf8());
        const auto unsetServer = qScopeGuard([] { qunsetenv("PULSE_SERVER"); });

        TempProgramFolder folder;
        QString error;
        Sound::Kit *kit = Sound::kit(&error);
        QVERIFY2(kit, qPrintable(error));
        // Without a buffer as argument the recorder takes the default audio input.
        const auto recorder = kit->recorder();
        const QString path = folder.file(u"line.ogg"_qs);
        if (!recorder->start(path, &error))
            QSKIP(qPrintable(u"no audio input: "_qs + error));
        // Half of 11025 in whole numbers is 5512 samples, just under half a second. Live sound
        // arrives in real time, so the test polls for it.
        QTRY_VERIFY_WITH_TIMEOUT(recorder->samplesTaken() >= Sound::CallRecorder::sampleRate / 2, Patience::ms(30000));
        recorder->stop();
        const OggFacts facts = oggInfo(path);
        QCOMPARE(facts.channels, 1);
        QCOMPARE(facts.rate, 11025);
        // Just a lower bound, a little below the half second waited for: sound keeps coming in
        // until stop(), so the exact length isn't known.
        QVERIFY2(facts.seconds >= 0.45, qPrintable(QString::number(facts.seconds)));
    }

    void unwritableFileIsRefused()
    {
        TempProgramFolder folder;
        QString error;
        Sound::Kit *kit = Sound::kit(&error);
        QVERIFY2(kit, qPrintable(error));
        QBuffer pcm;
        QVERIFY(pcm.open(QIODevice::ReadOnly));
        const auto recorder = kit->recorder(&pcm);
        // The folder gone doesn't exist and the recorder doesn't create it. A refused start() must
        // give a reason and leave the recorder idle.
        QVERIFY(!recorder->start(folder.file(u"gone/one.ogg"_qs), &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!recorder->isRecording());
    }
};

// Runs with a QCoreApplication, so these tests need no display.
QTEST_GUILESS_MAIN(TestCallRecording)
#include "test_call_recording.moc"
