/*
 * Drives the outbox window TFSmsState over a running DeviceService whose transport accepts
 * whatever it is given, so messages pass from Ready_sms through the sending cycle into S_smsLog
 * without a phone. Tests that need messages queue them before openWindow, then press the window's
 * own buttons and menu actions and compare the grid, the log pane and the tables. The window only
 * refers to its service, so the Outbox pointer frees both in the right order. The clock stands at
 * 2026-12-12 10:00 in every test.
 */
#include "core/RecordTableModel.h"
#include "core/Sql.h"
#include "core/ui/GridView.h"
#include "core/ui/Prompt.h"
#include "devices/OutboxRepository.h"
#include "devices/DeviceService.h"
#include "devices/SenderCycle.h"
#include "devices/TimingProfile.h"
#include "devices/ui/TFSmsState.h"

#include "SchemaFixture.h"
#include "WindowFixture.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimeEdit>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

// A phone that takes every message.
class AcceptingTransport : public SmsTransport
{
public:
    // Plays a phone's part for the sending cycle: the message is claimed in the journal, marked as
    // submitted, and then reported as sent.
    Result submit(const QString &, const QString &, const SubmitJournal &journal,
                  const std::function<void(const QString &)> &log) override
    {
        // The order is claim first, then submitted. If the claim is refused, the second call is
        // skipped and the message counts as not sent.
        if (!journal.claim() || !journal.submitted())
            return Result::NotSent;
        log(QStringLiteral("完成."));
        return Result::Sent;
    }
};

// Adds one waiting message straight to the table and returns its row id, the value isDuplicateRow
// takes.
qint64 queue(const QString &number, const QString &text)
{
    return Sql::insert(Database::connection(), QStringLiteral("Ready_sms"),
                       {{QStringLiteral("SmsInfo"), text}, {QStringLiteral("MobileNo"), number},
                        {QStringLiteral("MobileType"), QStringLiteral("移动")}, {QStringLiteral("WhoSend"), QStringLiteral("默认")}})
        .lastInsertId.toLongLong();
}

// The window goes first, then the service it shows.
struct WindowThenService {
    void operator()(TFSmsState *window) const
    {
        // The service is reached through the window, so its address must be fetched before the
        // window is deleted. The window was built on a reference to it, so the service has to go
        // last.
        DeviceService *service = &window->service();
        delete window;
        delete service;
    }
};
using Outbox = std::unique_ptr<TFSmsState, WindowThenService>;

} // namespace

class TestOutboxWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<WindowFixture> m_folder;

    // Builds a service with the accepting transport, starts it and opens a window on it. The
    // transport is registered before start, and the returned pointer owns both objects.
    Outbox openWindow()
    {
        auto *service = new DeviceService;
        service->registerTransport(SmsTransportRegistry::ordinaryType(), [] { return std::make_unique<AcceptingTransport>(); });
        service->start(false);
        return Outbox(new TFSmsState(*service));
    }
    int rows(TFSmsState &window) { return window.DBGE_wait->recordModel()->rowCount(); }

private slots:
    // Waits shrink to a hundredth, so a whole sending run fits into the time QTRY_VERIFY allows.
    void initTestCase() { TimingProfile::setScale(0.01); }
    void init()
    {
        m_folder = std::make_unique<WindowFixture>();
        QVERIFY(startDataModule(*m_folder));
        // This time turns up in the purge message and in the scheduled start, which compare it as
        // text.
        Clock::setFixed(QDateTime(QDate(2026, 12, 12), QTime(10, 0)));
    }
    void cleanup() { m_folder.reset(); }

    void phonesComingAndGoingSoundOneTone()
    {
        auto window = openWindow();
        QList<std::pair<int, int>> tones;
        // Records frequency and length instead of playing a tone, and returns true.
        window->setTonePlayer([&](int hz, int ms) {
            tones.append({hz, ms});
            return true;
        });
        // Two phones answering together restart the one-shot timer: one tone.
        emit window->hub()->wifiBeep();
        emit window->hub()->wifiBeep();
        // Still active means that nothing has sounded yet; the tone comes when the timer runs out.
        QVERIFY(window->TmtBeep->isActive());
        QTRY_VERIFY(!window->TmtBeep->isActive());
        QCOMPARE(tones, (QList<std::pair<int, int>>{{600, 100}}));
    }

    void listPurgesAndPaintsDuplicates()
    {
        const qint64 older = queue(QStringLiteral("13900001111"), QStringLiteral("A"));
        queue(QStringLiteral("13900001111"), QStringLiteral("B"));
        const qint64 newer = queue(QStringLiteral("13900001111"), QStringLiteral("B")); // the older twin is purged
        queue(QStringLiteral("13900002222"), QStringLiteral("C"));
        auto window = openWindow();
        // Of the four rows the first B is deleted because number and text both match the later
        // one. A, the second B and C remain.
        QCOMPARE(rows(*window), 3);
        QVERIFY(window->M_result->toPlainText().contains(
            QStringLiteral("手机号码和短信内容完全重复的记录：1 条，已删除，时间：2026-12-12 10:00:00")));
        QCOMPARE(window->lblRepeat->text(), QStringLiteral("手机号码重复的记录数：1"));
        // A and the remaining B share a number but not a text, so neither is deleted. The older of
        // the two is marked and the newest stays plain, which gives the count of 1.
        QVERIFY(window->isDuplicateRow(older));
        QVERIFY(!window->isDuplicateRow(newer));
        // Interval 5: (5 + 4) s for each of three rows.
        QCOMPARE(window->E_Result->text(), QStringLiteral("目前待发短信共3条，需用时约0小时0分钟27秒"));
        QCOMPARE(window->edtTotalCount->text(), QStringLiteral("199"));
        QCOMPARE(window->edtWaitMin->text(), QStringLiteral("51"));
    }

    // The window opens at 807x576, which a 1024x768 screen holds whole; a long log below the
    // grid leaves it at least four rows.
    void gridKeepsFourRowsUnderALongLog()
    {
        // Six rows, so that the grid has more than the four it must show and the log really
        // competes with it for space.
        for (int i = 0; i < 6; ++i)
            queue(QStringLiteral("1390000%1").arg(1000 + i), QStringLiteral("第%1条").arg(i));
        auto window = openWindow();
        for (int i = 0; i < 500; ++i)
            window->M_result->appendPlainText(QStringLiteral("正在发送第%1条短信......").arg(i));
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QVERIFY(window->height() <= 768 - 60);
        GridView *grid = window->DBGE_wait;
        // The row height is read from a real row, which makes the minimum follow the font in use.
        const int rowHeight = grid->rowHeight(0);
        QVERIFY(rowHeight > 0);
        QVERIFY2(grid->viewport()->height() >= 4 * rowHeight,
                 qPrintable(QStringLiteral("%1 px for rows of %2 px").arg(grid->viewport()->height()).arg(rowHeight)));
        QVERIFY(window->M_result->height() >= 3 * window->M_result->fontMetrics().lineSpacing());
    }

    void runEmptiesTheListRowByRow()
    {
        for (int i = 0; i < 3; ++i)
            queue(QStringLiteral("1390000000%1").arg(i), QStringLiteral("短信"));
        auto window = openWindow();
        // Set before the start so that the run does not pause between messages.
        window->edtInterval->setText(QStringLiteral("0"));
        window->BB_DealSms->click();
        // The buttons have to swap within the click itself; the run then goes on in the event
        // loop, and the start button coming back marks its end.
        QVERIFY(!window->BB_DealSms->isEnabled());
        QVERIFY(window->BB_stop->isEnabled());
        QTRY_VERIFY(window->BB_DealSms->isEnabled());
        QVERIFY(!window->BB_stop->isEnabled());
        QCOMPARE(rows(*window), 0);
        QCOMPARE(window->PB_resut->value(), 3);
        QCOMPARE(window->PB_resut->maximum(), 3);
        QVERIFY(window->M_result->toPlainText().contains(QStringLiteral("发送完毕。")));
        QCOMPARE(window->E_Result->text(), QStringLiteral("目前待发短信共0条，需用时约0小时0分钟0秒"));
        // Each sent message moves out of the waiting list and leaves one log row with isOk set to
        // 是.
        QCOMPARE(Sql::scalar(Database::connection(), QStringLiteral("SELECT count(*) FROM S_smsLog WHERE isOk = '是'")).toInt(), 3);
    }

    void failedStartReturnsToIdle_data()
    {
        QTest::addColumn<bool>("fixedWireless");
        QTest::addColumn<QString>("phoneType");
        QTest::addColumn<QString>("shown");
        QTest::newRow("fixed wireless terminal not found")
            << true << QString() << QStringLiteral("电信无线固话没有正常连接，请检查数据线是否连接，端口是否正确。");
        QTest::newRow("Symbian without its desktop suite")
            << false << QStringLiteral("塞班3")
            << QStringLiteral("初始化错误，请确认该电脑已经安装了pc套件并可与nokia正常通讯。\r\n\r\nErrorCode:0_887");
        QTest::newRow("Windows Mobile without its desktop suite")
            << false << QStringLiteral("Windows Mobile") << QStringLiteral("请检查是否正确安装了ActiveSync并联接上了手机。");
    }

    void failedStartReturnsToIdle()
    {
        QFETCH(bool, fixedWireless);
        QFETCH(QString, phoneType);
        QFETCH(QString, shown);
        queue(QStringLiteral("13900000001"), QStringLiteral("短信"));
        queue(QStringLiteral("13900000002"), QStringLiteral("短信"));
        auto window = openWindow();
        // The source is set before the run is started, and the lambda keeps its own copy of the
        // type because the service holds on to it.
        window->service().cycle().setPhoneTypeSource([phoneType] { return phoneType; });
        window->chkFwtSms->setChecked(fixedWireless);
        window->BB_DealSms->click();
        // Without the program's prompt host the service says it in the log.
        QTRY_VERIFY(window->M_result->toPlainText().remove(QLatin1Char('\r')).contains(QString(shown).remove(QLatin1Char('\r'))));
        QTRY_VERIFY(window->BB_DealSms->isEnabled());
        QVERIFY(!window->BB_stop->isEnabled());
        // A run that could not start must not use up messages: both still wait and nothing was
        // logged.
        QCOMPARE(rows(*window), 2);
        QCOMPARE(Sql::scalar(Database::connection(), QStringLiteral("SELECT count(*) FROM S_smsLog")).toInt(), 0);
    }

    void menuCommands()
    {
        auto empty = openWindow();
        // Emitting the signal by hand makes the menu update its items without popping up and
        // blocking the test.
        emit empty->PM_wait->aboutToShow();
        QVERIFY(!empty->N_delete->isEnabled());
        QVERIFY(!empty->N_deleteAll->isEnabled());
        QVERIFY(!empty->N_deleteRepeat->isEnabled());
        QVERIFY(empty->N_refresh->isEnabled());
        // Closes the first window and its service before rows are queued for the second.
        empty.reset();

        queue(QStringLiteral("13900001111"), QStringLiteral("A"));
        queue(QStringLiteral("13900001111"), QStringLiteral("B"));
        queue(QStringLiteral("13900002222"), QStringLiteral("C"));
        auto window = openWindow();
        emit window->PM_wait->aboutToShow();
        // A and B share a number with different texts, so they survive the purge at opening and
        // this command has one row to delete.
        QVERIFY(window->N_deleteRepeat->isEnabled());
        QVERIFY(!window->N_modiSms->isEnabled()); // no text editor registered without the messaging windows
        window->N_deleteRepeat->trigger();
        QCOMPARE(Prompt::lastText(), QStringLiteral("手机号码重复的记录：1 条，已删除。"));
        QCOMPARE(rows(*window), 2);
        QCOMPARE(window->lblRepeat->text(), QStringLiteral("手机号码重复的记录数：0"));

        window->DBGE_wait->selectRecordRow(0);
        window->N_delete->trigger();
        QCOMPARE(rows(*window), 1);

        // The answer must be in place before the action is triggered, because the question is
        // asked inside that call.
        Prompt::setNextAnswer(Prompt::Yes);
        window->N_deleteAll->trigger();
        QCOMPARE(Prompt::lastText(), QStringLiteral("确定要删除所有的待发消息吗？"));
        QCOMPARE(rows(*window), 0);
    }

    void pacingIsSavedInGbk()
    {
        {
            // The window is closed at the end of this block, and the file is read after that.
            auto window = openWindow();
            window->show();
            window->edtTotalCount->setText(QStringLiteral("100"));
            window->edtWaitMin->setText(QStringLiteral("30"));
        }
        const QByteArray saved = m_folder->read(QStringLiteral("SmsCount.xml"));
        QVERIFY(saved.startsWith("<?xml version=\"1.0\" encoding=\"GB2312\"?>"));
        QVERIFY(saved.contains(QByteArray("\xC8\xBA\xB7\xA2\xCA\xFD>100<"))); // 群发数 in GBK
        auto again = openWindow();
        QCOMPARE(again->edtTotalCount->text(), QStringLiteral("100"));
        QCOMPARE(again->edtWaitMin->text(), QStringLiteral("30"));
        QCOMPARE(again->edtInterval->text(), QStringLiteral("5"));

        // Well-formed XML under another root element is not taken as settings; the two fields stay
        // empty.
        m_folder->write(QStringLiteral("SmsCount.xml"), "<?xml version=\"1.0\"?><other><MyNode/></other>");
        auto wrongRoot = openWindow();
        QVERIFY(wrongRoot->edtTotalCount->text().isEmpty());
        QVERIFY(wrongRoot->edtWaitMin->text().isEmpty());
    }

    void scheduledStartRunsOnce()
    {
        queue(QStringLiteral("13900001111"), QStringLiteral("A"));
        auto window = openWindow();
        QTimer *timer = window->service().scheduledStartTimer();
        window->chkTimeSend->setChecked(true);
        QVERIFY(window->TE_TimeSend->isVisibleTo(window.get()));
        QVERIFY(timer->isActive());
        // One minute before the fixed clock, so the chosen time has already come when the timer
        // next looks.
        window->TE_TimeSend->setTime(QTime(9, 59));
        // Shortens the wait for the next check to a millisecond. The start then stops the timer
        // and clears the box, so it cannot happen a second time.
        timer->setInterval(1);
        QTRY_VERIFY(!timer->isActive());
        QVERIFY(!window->chkTimeSend->isChecked());
        QVERIFY(window->M_result->toPlainText().contains(QStringLiteral("启动定时发送：10:00:00")));
        QTRY_COMPARE(rows(*window), 0);
    }
};

QTEST_MAIN(TestOutboxWindow)
#include "test_outbox_window.moc"
