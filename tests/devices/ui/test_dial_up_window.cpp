/*
 * Drives the dial window TFDialUp and the recorder TFRecordCall through their widgets and handset
 * calls, then checks memo text, S_TelRecord rows, settings and sound files. init gives a test its
 * own folder, database and DialSetup.xml, and cleanup takes the devices down before that folder.
 * Tests that need a device call startPhone or startBox first, which put a scripted peer behind a
 * mapped COM port and probe it into m_hub; the other dial tests pass a null hub. Recordings read
 * their sound from m_pcm, and a fixed Clock makes their file names predictable.
 */
#include "devices/ui/CallRecordPanel.h"
#include "devices/ui/TFDialUp.h"
#include "devices/ui/TFRecordCall.h"

#include "common/Clock.h"
#include "common/DialSetupFile.h"
#include "core/Sql.h"
#include "core/ui/Prompt.h"
#include "devices/ComPortMap.h"
#include "devices/DeviceHub.h"
#include "devices/DialUpLink.h"
#include "devices/SoundKit.h"
#include "devices/TimingProfile.h"

#include "ProbedHub.h"
#include "SchemaFixture.h"
#include "SerialPeers.h"
#include "WindowFixture.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSqlRecord>
#include <QVBoxLayout>
#include <QtEndian>
#include <QtTest>

#include <cmath>

namespace {

// Makes a 440 Hz tone as 16-bit little-endian samples. The sample count is cut to a whole number:
// 0.5 s gives int(5512.5) = 5512 samples, so 11024 bytes.
QByteArray sine(double seconds)
{
    const int rate = 11025;
    const int count = int(seconds * rate);
    // The bytes may start uninitialised because the loop below writes two of them for each of the
    // count samples.
    QByteArray out(count * 2, Qt::Uninitialized);
    for (int i = 0; i < count; ++i)
        qToLittleEndian<qint16>(qint16(12000 * std::sin(i * 2 * M_PI * 440 / rate)), out.data() + 2 * i);
    return out;
}

// Reads the table afresh on each call, oldest row first, so first() is the first call a test made
// and a row list taken earlier does not change.
QList<QSqlRecord> callRows()
{
    return Sql::rows(QStringLiteral("SELECT * FROM S_TelRecord ORDER BY TelRecordID"));
}

// Looks the memo up by object name; the widget must keep the name Memo1, since a failed lookup
// gives a null pointer that is used at once. Messages come back joined by line feeds, which is why
// the expected texts contain them.
QString memoOf(QWidget *window)
{
    return window->findChild<QPlainTextEdit *>(QStringLiteral("Memo1"))->toPlainText();
}

} // namespace

class TestDialUpWindow : public QObject
{
    Q_OBJECT
private slots:
    // Sets what holds for the whole run: waits scaled to a tenth, and the source that recordings
    // take their sound from.
    void initTestCase()
    {
        TimingProfile::setScale(0.1);
        CallRecordPanel::setPcmSource([this] {
            // QBuffer refuses setData while it is open, so the buffer is closed first. Refilling
            // and reopening it also puts the read position back to the start for the next
            // recording.
            m_pcm.close();
            m_pcm.setData(sine(0.5));
            m_pcm.open(QIODevice::ReadOnly);
            return &m_pcm;
        });
    }
    // Runs before every test and every data row, so call rows and settings from one never reach
    // the next.
    void init()
    {
        m_folder = std::make_unique<WindowFixture>();
        QVERIFY(startDataModule(*m_folder));
        QString error;
        DialSetup setup;
        // These three values explain the dial strings expected below: 021 counts as local, 9 gets
        // an outside line and 17909 goes before a long-distance number.
        setup.localAreaCode = u"021"_qs;
        setup.landlineOutside = u"9"_qs;
        setup.landlineLong = u"17909"_qs;
        QVERIFY(DialSetupFile::write(TFDialUp::dialSetupPath(), setup, &error));
    }
    // The hub goes first, while the ports it talks to still exist. Each peer then goes before its
    // port pair, and the folder goes last because the pairs and the peers' logs were made in it.
    void cleanup()
    {
        m_hub.reset();
        m_box.reset();
        m_com4.reset();
        m_phone.reset();
        m_com3.reset();
        m_folder.reset();
    }

    // The numbers and dial strings shown; a window closed without a dial leaves no call row
    // and no rewritten settings.
    void customerShownAndUnusedRowRemoved()
    {
        const QByteArray settings = m_folder->read(u"DialSetup.xml"_qs);
        {
            // The inner block destroys the window before the row count and the settings file are
            // compared.
            TFDialUp window(nullptr);
            window.setCustomer(u"张三"_qs, u"经理"_qs, u"某公司"_qs, u"男"_qs, u"7"_qs, u"010-62345678"_qs,
                               u"13912345678"_qs, u"010"_qs);
            window.show();
            QCOMPARE(itemTexts(child<QListWidget>(&window, "lstTel")), (QStringList{u"62345678"_qs, u"13912345678"_qs}));
            // The customer's 010 differs from the local 021, so the landline string is 9 + 17909 +
            // 010 + 62345678. The mobile field gets the area code but neither landline prefix.
            QCOMPARE(child<QLineEdit>(&window, "edtDialTel")->text(), u"91790901062345678"_qs);
            QCOMPARE(child<QLineEdit>(&window, "edtDialMobile")->text(), u"01062345678"_qs);
            // The next number chosen by the keys is prepared as a click would.
            auto *list = child<QListWidget>(&window, "lstTel");
            list->setFocus();
            QTest::keyClick(list, Qt::Key_Down);
            QCOMPARE(list->currentRow(), 1);
            QVERIFY(child<QLineEdit>(&window, "edtDialMobile")->text().endsWith(u"13912345678"_qs));
            // The call row exists while the window is open, before anything was dialled; that is
            // what the count of 0 after closing is measured against.
            QCOMPARE(callRows().size(), 1);
            QCOMPARE(callRows().first().value(u"CustomId"_qs).toInt(), 7);
            window.reject();
        }
        QCOMPARE(callRows().size(), 0);
        QCOMPARE(m_folder->read(u"DialSetup.xml"_qs), settings);
    }

    // With neither a landline nor a mobile number the list stays empty, and both buttons answer
    // with the same request to choose a number. The two identical memo lines show that each click
    // reported once.
    void noNumbersToDial()
    {
        TFDialUp window(nullptr);
        window.setCustomer(u"李四"_qs, {}, {}, {}, u"8"_qs, {}, {}, u"010"_qs);
        window.show();
        QCOMPARE(child<QListWidget>(&window, "lstTel")->count(), 0);
        child<QPushButton>(&window, "btnDialTel")->click();
        child<QPushButton>(&window, "btnDialMobile")->click();
        QCOMPARE(memoOf(&window), u"请选择要拨打的号码。\n请选择要拨打的号码。"_qs);
    }

    // A pasted number no phone can dial is named, as the customer editor names it.
    void undialableNumberNamed()
    {
        TFDialUp window(nullptr);
        window.setCustomer(u"李四"_qs, {}, {}, {}, u"8"_qs, {}, {}, u"010"_qs);
        window.show();
        child<QLineEdit>(&window, "edtDialTel")->setText(u"6234;ATD"_qs);
        // The blank is dropped before the check, so the memo names 1391234x; the x is what makes
        // the number unacceptable.
        child<QLineEdit>(&window, "edtDialMobile")->setText(u"139 1234x"_qs);
        child<QPushButton>(&window, "btnDialTel")->click();
        child<QPushButton>(&window, "btnDialMobile")->click();
        // A line break is no blank to be trimmed away.
        child<QLineEdit>(&window, "edtDialTel")->setText(u"62345678\r\n"_qs);
        child<QPushButton>(&window, "btnDialTel")->click();
        // The doubled backslashes stand for a visible \r\n in the memo: the control characters are
        // spelled out, which keeps the refusal on one line.
        QCOMPARE(memoOf(&window), u"不能拨打“6234;ATD”：拨打的号码只能为数字，逗号，*，#\n"
                                  u"不能拨打“1391234x”：拨打的号码只能为数字，逗号，*，#\n"
                                  u"不能拨打“62345678\\r\\n”：拨打的号码只能为数字，逗号，*，#"_qs);
    }

    // A stored number is read as the customer editor reads it: one number however it is spaced,
    // and what no phone can dial refused by its name, with nothing sent to the phone.
    void storedMobileReadAsDialled_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("listed");
        QTest::addColumn<QString>("memo");
        QTest::addColumn<QStringList>("heard");
        const QString done = u"手机拨号指令完成。"_qs;
        // Builds the refusal for a number as it is shown, with control characters already spelled
        // out by the caller.
        const auto refused = [](const QString &shown) {
            return u"不能拨打“"_qs + shown + u"”：拨打的号码只能为数字，逗号，*，#"_qs;
        };
        // The country code, blank and hyphen all go, leaving the eleven digits. In the AT command
        // set the closing semicolon makes this a voice call.
        QTest::newRow("+86, blanks and hyphens") << u"+86 139-1234 5678"_qs << u"13912345678"_qs << done
                                                 << QStringList{u"ATDT13912345678;"_qs};
        QTest::newRow("line feed after the number")
            << u"138\n"_qs << u"138\\n"_qs << refused(u"138\\n"_qs) << QStringList();
        QTest::newRow("CR after the number")
            << u"13800000000\r"_qs << u"13800000000\\r"_qs << refused(u"13800000000\\r"_qs) << QStringList();
    }
    void storedMobileReadAsDialled()
    {
        QFETCH(QString, stored);
        QFETCH(QString, listed);
        QFETCH(QString, memo);
        QFETCH(QStringList, heard);
        startPhone();
        // Probing has already left commands in the peer's log. Their count is taken here so that
        // the last comparison starts after them.
        const int probed = int(m_phone->log().size());
        TFDialUp window(m_hub.get());
        window.setCustomer(u"张三"_qs, {}, {}, {}, u"7"_qs, {}, stored, u"010"_qs);
        window.show();
        QCOMPARE(itemTexts(child<QListWidget>(&window, "lstTel")), QStringList{listed});
        child<QPushButton>(&window, "btnDialMobile")->click();
        // The memo is compared straight after the click with no waiting, so the message has to be
        // written before the click returns.
        QCOMPARE(memoOf(&window), memo);
        // A good number dialled after it is the next thing the phone hears.
        auto *mobile = child<QLineEdit>(&window, "edtDialMobile");
        mobile->setText(u"62345678"_qs);
        child<QPushButton>(&window, "btnDialMobile")->click();
        // That nothing was sent cannot be waited for, but this second number can. Once it is in
        // the log, whatever was sent earlier is there too, so the list below is complete: two
        // commands for the accepted number, one for a refused one.
        QTRY_VERIFY_WITH_TIMEOUT(m_phone->log().contains(u"ATDT62345678;"_qs), Patience::ms(5000));
        QCOMPARE(m_phone->log().mid(probed), heard + QStringList{u"ATDT62345678;"_qs});
    }

    // The dedicated box waits for the handset; lifting it dials and records, putting it down
    // ends the recording into the call row.
    void handsetDialsAndRecords()
    {
        startBox();
        // The stopped clock fixes the name of the recording and also its length, which comes out
        // as 0:00:00 in the row.
        Clock::setFixed(QDateTime({2026, 1, 11}, {1, 2, 3}));
        TFDialUp window(m_hub.get());
        window.setCustomer(u"张三"_qs, {}, {}, {}, u"7"_qs, u"021-62345678"_qs, {}, u"021"_qs);
        window.show();
        // DialUpLink compares by its interface type, so the window's address is cast to that base
        // before the comparison. The open window is the registered receiver, and closing it clears
        // the registration again.
        QCOMPARE(DialUpLink::receiver(), static_cast<DialUpReceiver *>(&window));
        child<QPushButton>(&window, "btnDialTel")->click();
        QCOMPARE(memoOf(&window), u"请拿起话机或按免提！"_qs);
        // The click has only armed the call; dialling and recording both wait for
        // handsetChanged(true).
        QVERIFY(!window.panel().isRecording());

        // The handset change is handed to the window directly, so the test does not depend on the
        // peer reporting it.
        window.handsetChanged(true);
        QCOMPARE(memoOf(&window), u"请拿起话机或按免提！\n座机拨号指令完成。\n正在录音......"_qs);
        QVERIFY(window.panel().isRecording());
        QVERIFY(!child<QPushButton>(&window, "btnDialTel")->isEnabled());
        // The peer writes its log in another process, hence the wait. The local 021 is dropped and
        // the outside 9 put in front, giving 962345678.
        QTRY_VERIFY_WITH_TIMEOUT(m_box->log().contains(u"ATDT962345678"_qs), Patience::ms(5000));
        window.handsetChanged(false);
        QVERIFY(!window.panel().isRecording());
        QVERIFY(memoOf(&window).endsWith(u"录音完成。"_qs));

        // The name is built from the customer number 7 and the clock as year, month, day, hour,
        // minute and second.
        const QString file = m_folder->file(u"Record/7_20260111010203.ogg"_qs);
        QVERIFY(QFileInfo(file).size() > 0);
        // Unlike the window closed without a dial, this one leaves its row behind, and the row
        // keeps the string as dialled, prefix included.
        window.reject();
        const auto rows = callRows();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().value(u"userDefField1"_qs).toString(), u"962345678"_qs);
        QCOMPARE(rows.first().value(u"userDefField2"_qs).toString(), u"座机去电"_qs);
        QCOMPARE(rows.first().value(u"FileName"_qs).toString(), file);
        QCOMPARE(rows.first().value(u"RecordTime"_qs).toString(), u"0:00:00"_qs);
        QCOMPARE(DialUpLink::receiver(), nullptr);
    }

    void incomingCallClosesTheWindow()
    {
        TFDialUp window(nullptr);
        window.setCustomer(u"张三"_qs, {}, {}, {}, u"7"_qs, u"62345678"_qs, {}, {});
        // open() returns at once, where exec() would block before the incoming call could be made.
        window.open();
        QVERIFY(window.isVisible());
        // The call goes through the registered receiver rather than the window variable, so the
        // registration is exercised as well.
        DialUpLink::receiver()->incomingCall();
        QVERIFY(!window.isVisible());
        QCOMPARE(window.result(), int(QDialog::Rejected));
    }

    // Changed settings are written on close; the three boxes exclude each other.
    void changedSettingsSaved()
    {
        {
            TFDialUp window(nullptr);
            window.show();
            child<QCheckBox>(&window, "chkIsCDMA")->click();
            // The second click has to clear the first box by itself; the saved settings must then
            // hold fwtGsm alone.
            child<QCheckBox>(&window, "chkIsFwtGSM")->click();
            QVERIFY(!child<QCheckBox>(&window, "chkIsCDMA")->isChecked());
            auto *area = child<QLineEdit>(&window, "edtTelCode");
            area->clear();
            // Typing key by key passes through the field's input filter, which setText would
            // bypass. Of 0a10-, the letter and the hyphen are dropped and 010, with its comma
            // stays.
            QTest::keyClicks(area, u"0a10-,"_qs);
            QCOMPARE(area->text(), u"010,"_qs);
            window.accept();
        }
        const DialSetup saved = DialSetupFile::read(TFDialUp::dialSetupPath());
        QCOMPARE(saved.localAreaCode, u"010,"_qs);
        // This value was written by init and not touched in the window, so it shows that saving
        // keeps the settings the user left alone.
        QCOMPARE(saved.landlineLong, u"17909"_qs);
        QVERIFY(saved.fwtGsm && !saved.cdma && !saved.fwt);
    }

    // The docked recorder: the call row, two recordings in one second kept apart, delete,
    // and the summary saved as the window goes.
    void recordCallWindow()
    {
        // All three recordings below fall in the same second, so their names would be equal
        // without the _2 and _3 endings.
        Clock::setFixed(QDateTime({2026, 11, 1}, {1, 2, 3}));
        // Made on the heap because the test itself deletes it later, in the middle of a recording.
        auto *recorder = new TFRecordCall;
        QCOMPARE(TFRecordCall::instance(), recorder);
        // The fifth argument, 01062345678, becomes the first part of the recording's file name.
        QVERIFY(recorder->addCallRecord(7, u"010"_qs, u"62345678"_qs, {}, u"01062345678"_qs, u"座机来电"_qs));
        recorder->show();
        const int id = recorder->telRecordId();
        recorder->handsetChanged(true);
        QVERIFY(recorder->panel().isRecording());
        recorder->handsetChanged(false);
        recorder->handsetChanged(true);
        recorder->handsetChanged(false);
        const QString first = m_folder->file(u"Record/01062345678_20261101010203.ogg"_qs);
        const QString second = m_folder->file(u"Record/01062345678_20261101010203_2.ogg"_qs);
        QVERIFY(QFileInfo::exists(first));
        QVERIFY(QFileInfo::exists(second));
        // One call row serves several recordings and names the latest; the first file stays on
        // disk without a row pointing to it.
        QCOMPARE(callRows().first().value(u"FileName"_qs).toString(), second);

        child<QPushButton>(recorder, "btnDelete")->click();
        QCOMPARE(callRows().first().value(u"FileName"_qs).toString(), QString());
        // Deleting clears the name in the row and disables playing, but leaves the sound file
        // where it is.
        QVERIFY(QFileInfo::exists(second));
        QVERIFY(!child<QPushButton>(recorder, "btnPlay")->isEnabled());

        auto *subject = child<QComboBox>(recorder, "cbbSubject");
        // A single key event carries both characters as its text, much as an input method delivers
        // them, because they have no key codes of their own.
        QTest::sendKeyEvent(QTest::Click, subject->lineEdit(), Qt::Key_unknown, u"报价"_qs, Qt::NoModifier);
        recorder->handsetChanged(true);
        // Deleting during a recording makes the destructor do the rest: stop and save the sound,
        // store the subject and clear instance(). The rows are therefore read after this line.
        delete recorder;
        QCOMPARE(TFRecordCall::instance(), nullptr);
        const auto rows = callRows();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().value(u"TelRecordID"_qs).toInt(), id);
        QCOMPARE(rows.first().value(u"userDefField6"_qs).toString(), u"报价"_qs);
        QCOMPARE(rows.first().value(u"userDefField2"_qs).toString(), u"座机来电"_qs);
        // The recording running as the window went was stopped and saved.
        QVERIFY(QFileInfo::exists(m_folder->file(u"Record/01062345678_20261101010203_3.ogg"_qs)));
        QCOMPARE(rows.first().value(u"FileName"_qs).toString(), m_folder->file(u"Record/01062345678_20261101010203_3.ogg"_qs));
        // The typed subject is also kept in a list file, as one line ended by CR LF.
        QCOMPARE(m_folder->read(u"TelSubject.ini"_qs), QByteArray("报价\r\n"));
    }

    // Docked in another window, as in the customer editor, the recorder paints itself only.
    void dockedRecorderLeavesItsHostAlone()
    {
        QWidget editor;
        const QColor editorColour = editor.palette().color(QPalette::Window);
        auto *recorder = new TFRecordCall;
        // Qt::Widget takes away the window flag, so the recorder becomes an ordinary child. The
        // editor then owns it and deletes it.
        recorder->setParent(&editor, Qt::Widget);
        (new QVBoxLayout(&editor))->addWidget(recorder);
        editor.show();
        QVERIFY(recorder->addCallRecord(7, {}, {}, u"13912345678"_qs, u"13912345678"_qs, u"手机来电"_qs));
        CallRecordPanel &panel = recorder->panel();
        recorder->handsetChanged(true);
        QVERIFY(panel.isRecording());
        // The colour alone would not show on a child widget; autoFillBackground must be on for the
        // palette colour to be painted. After the recording that flag goes off again, while the
        // host's palette and flag never change.
        QCOMPARE(panel.palette().color(QPalette::Window), QColor(0xA6, 0xCA, 0xF0));
        QVERIFY(panel.autoFillBackground());
        QCOMPARE(editor.palette().color(QPalette::Window), editorColour);
        QVERIFY(!editor.autoFillBackground());
        recorder->handsetChanged(false);
        QVERIFY(!panel.autoFillBackground());
        QCOMPARE(editor.palette().color(QPalette::Window), editorColour);
    }

    // A recording that reaches its longest length is stopped and saved by itself, and 录音 can
    // be pressed again.
    void recordingStopsByItself()
    {
        // The limit is shorter than the 0.5 s of sound the source supplies, so the limit ends the
        // recording and not the end of the data.
        CallRecordPanel::setLongestRecording(0.2);
        // The limit is shared by all panels. The guard restores it even when a check returns
        // early, and being declared before the recorder it runs after the recorder is gone.
        const auto restore = qScopeGuard([] { CallRecordPanel::setLongestRecording(Sound::CallRecorder::longestSeconds); });
        TFRecordCall recorder;
        QVERIFY(recorder.addCallRecord(7, {}, {}, u"13912345678"_qs, u"13912345678"_qs, u"手机来电"_qs));
        recorder.show();
        CallRecordPanel &panel = recorder.panel();
        recorder.handsetChanged(true);
        // Nobody puts the handset down here; the record button coming back is the sign that the
        // panel stopped by itself.
        QTRY_VERIFY_WITH_TIMEOUT(panel.btnRecord->isEnabled(), Patience::ms(5000));
        QVERIFY(!panel.isRecording());
        QVERIFY(!panel.btnStop->isEnabled());
        QVERIFY(panel.btnPlay->isEnabled());
        QVERIFY(!panel.autoFillBackground());
        const QSqlRecord row = callRows().first();
        QCOMPARE(row.value(u"FileName"_qs).toString(), panel.fileName());
        QVERIFY(QFileInfo(panel.fileName()).size() > 0);
        QVERIFY(!row.value(u"RecordTime"_qs).toString().isEmpty());
    }

    void recordFolderThatCannotBeMade()
    {
        // A plain file takes the name of the folder, so creating the folder must fail.
        m_folder->write(u"Record"_qs, "a file");
        TFRecordCall recorder;
        QVERIFY(recorder.addCallRecord(7, {}, {}, u"13912345678"_qs, u"13912345678"_qs, u"手机来电"_qs));
        recorder.handsetChanged(true);
        QVERIFY(!recorder.panel().isRecording());
        QCOMPARE(Prompt::lastText(), u"Cannot create "_qs + m_folder->file(u"Record"_qs));
        // The failed start leaves the call row in place with no file name, so it does not point to
        // a recording that was never made.
        QCOMPARE(callRows().first().value(u"FileName"_qs).toString(), QString());
    }

private:
    // Puts a modem script behind COM3 and probes it. The order matters: the port pair must be
    // ready before its path is mapped, and the peer must be answering before the hub looks for a
    // phone.
    void startPhone()
    {
        m_com3 = std::make_unique<PtyPair>(m_folder->path(), 3);
        QTRY_VERIFY_WITH_TIMEOUT(m_com3->ready(), Patience::ms(5000));
        ComPortMap::setDevicePath(3, m_com3->path());
        m_phone = std::make_unique<SerialPeer>(u"fake_modem.py"_qs, m_com3->peerPath(), QStringList(),
                                               m_folder->file(u"phone.log"_qs));
        QTRY_VERIFY_WITH_TIMEOUT(m_phone->ready(), Patience::ms(5000));
        // The settings object outlives a test, so it goes back to its defaults before the phone's
        // values are set.
        m_settings = DeviceSettings();
        m_settings.comPort = QStringLiteral("COM3");
        m_settings.comRate = 115200;
        // 关闭 (closed) switches the other device's port off, so the probe has just the phone to
        // find.
        m_settings.telPort = QStringLiteral("关闭");
        m_hub = probedHub(m_settings);
        QVERIFY(m_hub->isPhoneFound());
    }
    // The counterpart of startPhone for the dedicated box: the phone's port is closed and COM4 is
    // probed as 专用猫. It must run before a window is built with m_hub.
    void startBox()
    {
        m_com4 = std::make_unique<PtyPair>(m_folder->path(), 4);
        QTRY_VERIFY_WITH_TIMEOUT(m_com4->ready(), Patience::ms(5000));
        ComPortMap::setDevicePath(4, m_com4->path());
        m_box = std::make_unique<SerialPeer>(u"fake_cid_modem.py"_qs, m_com4->peerPath(),
                                             QStringList{u"--dial"_qs, u"ok"_qs}, m_folder->file(u"box.log"_qs));
        QTRY_VERIFY_WITH_TIMEOUT(m_box->ready(), Patience::ms(5000));
        m_settings.comPort = QStringLiteral("关闭");
        m_settings.telPort = QStringLiteral("COM4");
        m_settings.telRate = QStringLiteral("1200");
        m_settings.telDevice = QStringLiteral("专用猫");
        m_hub = probedHub(m_settings);
        QVERIFY(m_hub->isCidModemDedicated());
    }

    // Members are destroyed in reverse order, so this order too lets the hub go before the peers
    // and ports, and the folder after them.
    std::unique_ptr<WindowFixture> m_folder;
    std::unique_ptr<PtyPair> m_com3, m_com4;
    std::unique_ptr<SerialPeer> m_box, m_phone;
    std::unique_ptr<DeviceHub> m_hub;
    DeviceSettings m_settings;
    // A member because the sound source hands out its address, which must stay valid while a
    // recording reads it.
    QBuffer m_pcm;
};

QTEST_MAIN(TestDialUpWindow)
#include "test_dial_up_window.moc"
