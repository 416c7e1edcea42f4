/*
 * Drives the call log window, its download from a Wi-Fi phone and the number lookup window through
 * their real widgets, found by object name. Before each test init fills S_TelRecord with the
 * twelve calls of the fixture and fixes the clock at noon of today, so expectations can be written
 * as call numbers. The window reads the table into its model, and shown and rowOf read that model
 * back. Download tests also need a running peer and then startWifiService, which publishes a
 * DeviceService as the global instance. Prompts and dialogs are answered in code, so the answer
 * must be in place before the click that opens them.
 */
#include "core/DataEvents.h"
#include "core/RecordTableModel.h"
#include "core/ui/CommandOpeners.h"
#include "core/ui/GridView.h"
#include "core/ui/OptionalDateEdit.h"
#include "core/ui/ShellOpen.h"
#include "core/ui/TfrmShowProgress.h"
#include "devices/ui/DeviceCommands.h"
#include "devices/ui/TFSearchTel.h"
#include "devices/ui/TFTELFrom.h"
#include "core/ui/TFSelectDownDate.h"
#include "devices/DeviceService.h"

#include "SchemaFixture.h"
#include "WifiPhonePeer.h"
#include "WindowFixture.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTimer>
#include <QUrlQuery>
#include <QtTest>

namespace {

// The fixture's dates are chosen around this day and init sets the clock to it. Changing it alone
// would break the expectations of each test that asks for today's calls.
const QDate today(2026, 12, 12);

// The direction is UTF-16 because it holds Chinese text; the other fields are read with fromLatin1
// and must stay within that set. An empty file means no recording, and "1" in downloaded marks a
// call fetched from the phone.
struct Call {
    const char *number;
    const char16_t *direction;
    const char *start;
    const char *file;
    const char *downloaded;
};

// Twelve calls; "ID-n" in a test's expectations is the n-th (from 1).
const Call fixture[] = {
    {"0411-1", u"座机来电", "2026-12-12 09:00:00", "/rec/a.ogg", ""},
    {"13900000001", u"手机来电", "2026-12-12 10:00:00", "", ""},
    {"13900000002", u"座机去电", "2026-12-11 10:00:00", "", ""},
    {"13900000003", u"手机去电", "2026-12-11 11:00:00", "/rec/b.ogg", ""},
    {"13900000004", u"未接手机来电", "2026-12-01 10:00:00", "", "1"},
    {"13900000005", u"手机来电", "2026-12-01 11:00:00", "", "1"},
    {"50%off", u"座机来电", "2026-11-01 10:00:00", "", ""},
    {"O'Neil", u"座机来电", "2026-11-01 11:00:00", "", ""},
    {"5000off", u"座机来电", "2026-11-02 10:00:00", "", ""},
    {"13900000006", u"手机去电", "2026-12-12 11:00:00", "", ""},
    {"13900000007", u"座机来电", "2026-12-12 08:00:00", "", ""},
    {"13900000008", u"手机来电", "2026-12-13 00:00:00", "", ""},
};

// Takes positions counted from 1, hence the id - 1. The result is sorted as shown() sorts its own,
// so a comparison looks at which calls are listed and not at their order.
QStringList numbersOf(const std::initializer_list<int> &ids)
{
    QStringList out;
    for (const int id : ids)
        out << QString::fromLatin1(fixture[id - 1].number);
    out.sort();
    return out;
}

// Counts the paint events a widget gets.
struct PaintCounter : QObject {
    // The counter watches from outside as an event filter, so the window needs no change. Qt drops
    // the filter by itself when the counter is destroyed.
    explicit PaintCounter(QWidget *widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        // False passes the event on; true would swallow it and the widget would stop painting.
        return false;
    }
    int count = 0;
};

QStringList allNumbers()
{
    QStringList out;
    for (const Call &call : fixture)
        out << QString::fromLatin1(call.number);
    out.sort();
    return out;
}

} // namespace

class TestCallLog : public QObject
{
    Q_OBJECT

    std::unique_ptr<WindowFixture> m_fixture;
    // Owns the service, while DeviceService's global instance is just a pointer to it. cleanup
    // therefore clears the instance before it resets this.
    std::unique_ptr<DeviceService> m_service;
    QSqlDatabase db;
    // The id of the one customer in the database. Just call 11 is linked to it; the others carry
    // -1, so a search by customer name has a single hit.
    int customer = -1;

    // Reads the phone numbers from the model, not from the drawn grid, and sorts them for
    // comparison with numbersOf and allNumbers.
    QStringList shown(TFSearchTel *window) const
    {
        QStringList out;
        RecordTableModel *model = window->model();
        for (int row = 0; row < model->rowCount(); ++row)
            out << model->value(row, QStringLiteral("userDefField1")).toString();
        out.sort();
        return out;
    }
    // Returns the model row of the first call with this number, or -1 if none is listed. Tests use
    // the -1 to show that a call is absent.
    int rowOf(TFSearchTel *window, const QString &number) const
    {
        RecordTableModel *model = window->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            if (model->value(row, QStringLiteral("userDefField1")).toString() == number)
                return row;
        }
        return -1;
    }
    // The device service of a program with the Wi-Fi phone type, finding the phone on 127.0.0.2.
    void startWifiService()
    {
        // The phone type has to be stored and loaded again before the service is created, so that
        // its hub starts with the Wi-Fi type. The peer must be running by then, as the probe below
        // looks for it once.
        QVERIFY(Sql::exec(db, QStringLiteral("UPDATE S_ComSetup SET userDefField2 = ?"), {QStringLiteral("安卓(Wifi)")}));
        QVERIFY(DM_ADOConn().loadComSetup());
        auto service = std::make_unique<DeviceService>();
        useLoopbackWifi(service->hub(), {QStringLiteral("127.0.0.2")});
        QSignalSpy probed(&service->hub(), &DeviceHub::probeFinished);
        service->start();
        QVERIFY(probed.wait(Patience::ms(30000)));
        service->hub().wifi().discoveryTimer()->stop();
        // The window's actions reach the service through this instance, so it must be set before
        // an action is triggered.
        DeviceService::setInstance(service.get());
        m_service = std::move(service);
    }
    // Callers use the result without a check, so the name and the type must both match a widget in
    // the window; findChild returns null otherwise.
    template <typename T>
    T *child(QObject *window, const char *name) const
    {
        return window->findChild<T *>(QString::fromLatin1(name));
    }

private slots:
    void init()
    {
        m_fixture = std::make_unique<WindowFixture>();
        QVERIFY(startDataModule(*m_fixture));
        Clock::setFixed(QDateTime(today, QTime(12, 0)));
        db = Database::connection();
        QVERIFY(Sql::insert(db, QStringLiteral("S_CustomInfo"),
                            {{QStringLiteral("CustomName"), QStringLiteral("张三")},
                             {QStringLiteral("CustomCompany"), QStringLiteral("大连商行")}}));
        // Reads back the id of the customer just inserted, which has the highest one in the table.
        customer = Sql::scalar(db, QStringLiteral("SELECT max(CustomId) FROM S_CustomInfo")).toInt();
        for (const Call &call : fixture) {
            const QString number = QString::fromLatin1(call.number);
            QVERIFY(Sql::insert(db, QStringLiteral("S_TelRecord"),
                                {{QStringLiteral("CustomId"), number == QLatin1String("13900000007") ? customer : -1},
                                 {QStringLiteral("userDefField1"), number},
                                 {QStringLiteral("userDefField2"), QString::fromUtf16(call.direction)},
                                 {QStringLiteral("UserDefField10"), QString::fromLatin1(call.start)},
                                 {QStringLiteral("FileName"), QString::fromLatin1(call.file)},
                                 {QStringLiteral("UserDefField7"), QString::fromLatin1(call.downloaded)}}));
        }
    }
    // The global pointer is cleared first so that it never refers to a deleted service. The
    // fixture goes last, since the service may use the database until its end.
    void cleanup()
    {
        DeviceService::setInstance(nullptr);
        m_service.reset();
        m_fixture.reset();
    }

    void query_data()
    {
        QTest::addColumn<QString>("direction");
        QTest::addColumn<QString>("recorded");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("todayOnly");
        QTest::addColumn<QStringList>("expected");
        const QString none;
        // The direction is matched as a part of the stored text, so 去电 finds 座机去电 (call 3) as well
        // as 手机去电 (calls 4 and 10).
        QTest::newRow("去电 without dates") << QStringLiteral("去电") << none << none << none << false << numbersOf({3, 4, 10});
        QTest::newRow("来电 finds missed calls") << QStringLiteral("来电") << none << none << none << false
                                           << numbersOf({1, 2, 5, 6, 7, 8, 9, 11, 12});
        QTest::newRow("所有") << QStringLiteral("所有") << none << none << none << false << allNumbers();
        QTest::newRow("recorded 是") << none << QStringLiteral("是") << none << none << false << numbersOf({1, 4});
        // 否 is expected to list all twelve calls, the recorded 1 and 4 among them; it does not
        // narrow the list to calls without a recording.
        QTest::newRow("recorded 否") << none << QStringLiteral("否") << none << none << false << allNumbers();
        // If % acted as a wildcard, "50%" would also find 5000off, call 9. The expected result is
        // 50%off alone.
        QTest::newRow("percent literally") << none << none << QStringLiteral("50%") << none << false << numbersOf({7});
        QTest::newRow("quote literally") << none << none << QStringLiteral("'") << none << false << numbersOf({8});
        // Calls 1, 2, 10 and 11 fall on today. Call 12 starts at 00:00:00 of the next day, so an
        // end bound that included midnight would wrongly list it.
        QTest::newRow("today ends before midnight") << none << none << none << none << true << numbersOf({1, 2, 10, 11});
        QTest::newRow("customer name") << none << none << none << QStringLiteral("张") << false << numbersOf({11});
    }
    void query()
    {
        QFETCH(QString, direction);
        QFETCH(QString, recorded);
        QFETCH(QString, number);
        QFETCH(QString, name);
        QFETCH(bool, todayOnly);
        QFETCH(QStringList, expected);
        auto *window = new TFSearchTel;
        child<QComboBox>(window, "cbbFromTo")->setCurrentText(direction);
        child<QComboBox>(window, "cbbIsRecord")->setCurrentText(recorded);
        child<QLineEdit>(window, "edtTelNo")->setText(number);
        child<QLineEdit>(window, "edtCustomName")->setText(name);
        // Left untouched, the two date boxes set no limit, which is why the other rows find calls
        // from November too.
        if (todayOnly) {
            child<OptionalDateEdit>(window, "DE_Begin")->setValue(today);
            child<OptionalDateEdit>(window, "DE_End")->setValue(today);
        }
        child<QPushButton>(window, "btnStat")->click();
        QCOMPARE(shown(window), expected);
        QCOMPARE(child<QLabel>(window, "lblCount")->text(), QStringLiteral("记录数：%1").arg(expected.size()));
        // The newest first.
        RecordTableModel *model = window->model();
        // The times are text of the form year-month-day hour:minute:second with fixed widths, so
        // comparing strings gives the same order as comparing times.
        for (int row = 1; row < model->rowCount(); ++row)
            QVERIFY(model->value(row - 1, QStringLiteral("UserDefField10")).toString()
                    >= model->value(row, QStringLiteral("UserDefField10")).toString());
    }

    void rowsAreDrawnByWhatTheyAre()
    {
        auto *window = new TFSearchTel;
        RecordTableModel *model = window->model();
        // Goes from the fixture position to the number and from there to the row, because the
        // model lists the newest call first and its rows do not follow the fixture's order.
        const auto look = [&](int id) {
            const QModelIndex cell = model->index(rowOf(window, QString::fromLatin1(fixture[id - 1].number)), 1);
            return std::pair(model->data(cell, Qt::ForegroundRole).value<QColor>(),
                             model->data(cell, Qt::FontRole).value<QFont>().bold());
        };
        QCOMPARE(look(1), std::pair(QColor(0x80, 0, 0), false)); // recorded
        // Red goes with the missed direction and bold with the download mark. Calls 5 and 6 are
        // both marked as downloaded, but 5 alone was missed, so the pair shows the two effects
        // apart.
        QCOMPARE(look(5), std::pair(QColor(Qt::red), true));      // downloaded, missed
        QCOMPARE(look(6), std::pair(QColor(Qt::black), true));    // downloaded
        QCOMPARE(look(2), std::pair(QColor(Qt::black), false));
    }

    void deleteTakesTheCurrentRowAndKeepsTheFile()
    {
        const QString file = m_fixture->file(QStringLiteral("call.ogg"));
        m_fixture->write(QStringLiteral("call.ogg"), "OggS");
        // The call has to point to a file that really exists, or the check at the end that the
        // file survives would prove nothing.
        QVERIFY(Sql::exec(db, QStringLiteral("UPDATE S_TelRecord SET FileName = ? WHERE userDefField1 = '13900000008'"), {file}));
        auto *window = new TFSearchTel;
        QSignalSpy changed(DataEvents::instance(), &DataEvents::callsChanged);
        // Nothing is selected, so the action must fall back on the current row. That is the first
        // one, the newest call of 2026-12-13.
        QVERIFY(window->grid()->selectedRecordRows().isEmpty());
        QCOMPARE(window->model()->value(window->grid()->currentRecordRow(), QStringLiteral("userDefField1")).toString(),
                 QStringLiteral("13900000008"));
        // The answer must be set beforehand, because the question is asked and answered inside
        // trigger().
        Prompt::setNextAnswer(Prompt::Yes);
        window->findChild<QAction *>(QStringLiteral("N_delete"))->trigger();
        QCOMPARE(Prompt::lastText(), QStringLiteral("确定要删除所选记录吗？"));
        QCOMPARE(Sql::scalar(db, QStringLiteral("SELECT count(*) FROM S_TelRecord")).toInt(), 11);
        QCOMPARE(rowOf(window, QStringLiteral("13900000008")), -1);
        // The window has to drop the row by itself: the model is expected to match the table's 11
        // calls without another query.
        QCOMPARE(window->model()->rowCount(), 11);
        QVERIFY(QFile::exists(file));
        // One signal for the whole deletion, so that other listeners refresh once.
        QCOMPARE(changed.count(), 1);
    }

    void rightL1HidesDelete_data()
    {
        QTest::addColumn<bool>("forbidden");
        QTest::newRow("allowed") << false;
        QTest::newRow("L1") << true;
    }
    void rightL1HidesDelete()
    {
        QFETCH(bool, forbidden);
        // Changes the right for all users, so it does not matter which one is loaded next. The
        // rights must be loaded before the window is made, which is when it is tested for the
        // hidden action.
        QVERIFY(Sql::exec(db, QStringLiteral("UPDATE S_User SET L1 = ?"), {forbidden ? 1 : 0}));
        QVERIFY(DM_ADOConn().loadUserRights(Sql::scalar(db, QStringLiteral("SELECT MIN(User_Id) FROM S_User")).toInt()));
        auto *window = new TFSearchTel;
        QCOMPARE(window->findChild<QAction *>(QStringLiteral("N_delete"))->isVisible(), !forbidden);
    }

    void todayLabelOpensTodaysIncomingCalls()
    {
        DeviceCommands::registerCommands();
        QVERIFY(CommandOpeners::has(QStringLiteral("lblTodayTel")));
        CommandOpeners::get(QStringLiteral("lblTodayTel"))(nullptr);
        TFSearchTel *window = nullptr;
        // The opener returns no window, so the new one is looked up among the application's
        // top-level widgets.
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (auto *log = qobject_cast<TFSearchTel *>(top))
                window = log;
        }
        QVERIFY(window);
        // Today has four calls, 1, 2, 10 and 11, but call 10 is an outgoing 手机去电 and has to be
        // left out.
        QCOMPARE(shown(window), numbersOf({1, 2, 11}));
        QCOMPARE(child<QComboBox>(window, "cbbFromTo")->currentText(), QStringLiteral("来电"));
    }

    void downloadNeedsTheWifiPhoneType()
    {
        auto *window = new TFSearchTel;
        // No phone type is set and no service was started here, so the action must stop at its
        // message and leave the twelve calls as they are.
        window->findChild<QAction *>(QStringLiteral("N_DownWifiCalls"))->trigger();
        QCOMPARE(Prompt::lastText(), QStringLiteral("安卓Wifi连接才可以直接拨号。"));
        QCOMPARE(Sql::scalar(db, QStringLiteral("SELECT count(*) FROM S_TelRecord")).toInt(), 12);
    }

    void downloadFillsTheLogAndShowsIt()
    {
        m_fixture->write(QStringLiteral("calls.txt"),
                         "<date=2026-12-12 11:30:00/><number=13900000099/><type=1/><duration=65/>\n");
        const auto phone = startWifiPhone(m_fixture->path(), QStringLiteral("127.0.0.2"), QStringLiteral("PhoneA"),
                                          {QStringLiteral("--records"), m_fixture->file(QStringLiteral("calls.txt"))});
        QVERIFY(phone && phone->ready());
        startWifiService();
        QVERIFY(m_service);

        auto *window = new TFSearchTel;
        window->show();
        // Narrows the list to call 1 first. Without this filter the test could not show that the
        // download clears the boxes before it queries again.
        child<QLineEdit>(window, "edtTelNo")->setText(QStringLiteral("0411"));
        child<QPushButton>(window, "btnStat")->click();
        QCOMPARE(window->model()->rowCount(), 1);
        // Closing the date dialog asks for the whole list.
        WindowDriver<TFSelectDownDate> dates(pressing("btnCancel"));
        window->findChild<QAction *>(QStringLiteral("N_DownWifiCalls"))->trigger();
        QCOMPARE(dates.seen(), 1);
        // The empty WHERE is how the request for the whole list looks on the wire, as no date was
        // chosen.
        QCOMPARE(phone->logged(QStringLiteral("tcp ")), QStringList{QStringLiteral("tcp <TSCMD=9/><WHERE=/>")});
        QCOMPARE(Prompt::history().size(), 0);
        // The boxes emptied and the query run again: every call, the new one among them.
        QVERIFY(child<QLineEdit>(window, "edtTelNo")->text().isEmpty());
        // The fixture's 12 calls and the downloaded one make 13. The filter on 0411 would have
        // hidden the new call.
        QCOMPARE(window->model()->rowCount(), 13);
        const int row = rowOf(window, QStringLiteral("13900000099"));
        QVERIFY(row >= 0);
        // The phone reports the direction as a number: type 1 is stored as 手机来电.
        QCOMPARE(window->model()->value(row, QStringLiteral("userDefField2")).toString(), QStringLiteral("手机来电"));
    }

    // The download runs beside the window: while the phone holds back its second call the log
    // still paints, and 取消 ends the wait at once, keeping the call that came.
    void downloadCancelReachesASilentPhone()
    {
        m_fixture->write(QStringLiteral("calls.txt"),
                         "<date=2026-12-12 11:30:00/><number=13900000097/><type=1/><duration=5/>\n"
                         "<date=2026-12-12 11:40:00/><number=13900000098/><type=1/><duration=5/>\n");
        const auto phone = startWifiPhone(m_fixture->path(), QStringLiteral("127.0.0.2"), QStringLiteral("PhoneA"),
                                          {QStringLiteral("--records"), m_fixture->file(QStringLiteral("calls.txt")),
                                           QStringLiteral("--stall"), QStringLiteral("1")});
        QVERIFY(phone && phone->ready());
        startWifiService();
        QVERIFY(m_service);

        auto *window = new TFSearchTel;
        window->show();
        // Installed before the download starts, so that its count covers the time in which the
        // phone is silent.
        PaintCounter paints(window);
        WindowDriver<TFSelectDownDate> dates(pressing("btnCancel"));
        // Acts from the window's own event loop while the download waits on the silent phone.
        int paintsWhenSilent = -1;
        bool canceled = false;
        QElapsedTimer sinceCancel;
        QTimer user;
        // Works in steps over several ticks. It waits until the phone has logged two goon lines,
        // then notes the paint count and asks for a repaint, and presses cancel on a later tick
        // once the count has grown. If the window stopped painting, cancel would never be pressed
        // and canceled would stay false.
        connect(&user, &QTimer::timeout, this, [&] {
            if (canceled || phone->logged(QStringLiteral("line goon")).size() < 2)
                return;
            if (paintsWhenSilent < 0) {
                paintsWhenSilent = paints.count;
                window->update();
                return;
            }
            if (paints.count == paintsWhenSilent)
                return;
            // The progress window is a separate top-level window, so it is searched for here.
            // canceled is set only after a click, so an early tick without the window simply tries
            // again.
            for (QWidget *top : QApplication::topLevelWidgets()) {
                if (qobject_cast<TfrmShowProgress *>(top) && top->isVisible()) {
                    child<QPushButton>(top, "Bcancel")->click();
                    canceled = true;
                    sinceCancel.start();
                }
            }
        });
        // The timer has to run before the trigger: trigger() does not return until the download is
        // over, and the ticks arrive from the event loop running inside it.
        user.start(20);
        window->findChild<QAction *>(QStringLiteral("N_DownWifiCalls"))->trigger();
        QVERIFY(canceled);
        // No time-out, no error: the calls taken so far are in the log.
        QCOMPARE(Prompt::history().size(), 0);
        // The first call was complete before the cancel and must be kept; the second was held back
        // by the phone and must not appear.
        QVERIFY(rowOf(window, QStringLiteral("13900000097")) >= 0);
        QCOMPARE(rowOf(window, QStringLiteral("13900000098")), -1);
        QTRY_VERIFY_WITH_TIMEOUT(!phone->logged(QStringLiteral("closed")).isEmpty(), Patience::ms(5000));
        // The session was dropped on the cancel, not after the 30 s the phone is given per line.
        QVERIFY2(sinceCancel.elapsed() < 15000, qPrintable(QString::number(sinceCancel.elapsed())));
    }

    void numberOrigin_data()
    {
        QTest::addColumn<bool>("flagged");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("query");
        // The expected text is decoded and has no outer spaces: the typed " 0411 8888 " is
        // trimmed, but the space between the two groups stays.
        QTest::newRow("Baidu") << false << QStringLiteral("/s") << QStringLiteral("wd=0411 8888&cl=3");
        QTest::newRow("Google") << true << QStringLiteral("/search") << QStringLiteral("q=0411 8888");
    }
    void numberOrigin()
    {
        QFETCH(bool, flagged);
        QFETCH(QString, path);
        QFETCH(QString, query);
        // The mere choice of engine is kept in this file, so it must be written before the window
        // is made, which then checks the matching button.
        const QString flag = m_fixture->file(QStringLiteral("GoogleFlag.txt"));
        if (flagged)
            m_fixture->write(QStringLiteral("GoogleFlag.txt"), "1");
        // In recording mode the address is kept for opened() to return. The list is cleared first
        // so that an address from an earlier data row is not counted.
        ShellOpen::setRecording(true);
        ShellOpen::clear();
        auto *window = new TFTELFrom;
        QCOMPARE(child<QRadioButton>(window, "rb_google")->isChecked(), flagged);
        QCOMPARE(child<QRadioButton>(window, "rbBaidu")->isChecked(), !flagged);

        // With no number typed, the button must give its message and open nothing.
        child<QPushButton>(window, "btnQuery")->click();
        QCOMPARE(Prompt::lastText(), QStringLiteral("请填写电话或者手机号码！"));
        QVERIFY(ShellOpen::opened().isEmpty());

        // A QPointer turns null when its object is deleted, which is how the test sees that the
        // window goes away by itself after a successful query. The raw pointer must not be used
        // from then on.
        QPointer<TFTELFrom> alive(window);
        window->show();
        child<QLineEdit>(window, "edtTEL")->setText(QStringLiteral(" 0411 8888 "));
        child<QPushButton>(window, "btnQuery")->click();
        QCOMPARE(ShellOpen::opened().size(), 1);
        const QUrl url = ShellOpen::opened().first();
        QCOMPARE(url.path(), path);
        QCOMPARE(QUrlQuery(url).toString(QUrl::FullyDecoded), query);
        QVERIFY(url.host().contains(flagged ? QStringLiteral("google") : QStringLiteral("baidu")));
        // The deletion may need a pass of the event loop, so it is awaited and not checked at
        // once.
        QTRY_VERIFY_WITH_TIMEOUT(!alive, Patience::ms(5000));
        ShellOpen::setRecording(false);

        // The engine buttons make and remove the flag file.
        auto *again = new TFTELFrom;
        // click() is used because the file is written in answer to the button being pressed; the
        // test then expects the file right away, without closing the window.
        child<QRadioButton>(again, "rb_google")->click();
        QVERIFY(QFile::exists(flag));
        QCOMPARE(m_fixture->read(QStringLiteral("GoogleFlag.txt")).trimmed(), QByteArray("1"));
        // Going back to Baidu deletes the file and does not write another value, so its absence
        // stands for the default engine.
        child<QRadioButton>(again, "rbBaidu")->click();
        QVERIFY(!QFile::exists(flag));
    }
};

QTEST_MAIN(TestCallLog)
#include "test_call_log.moc"
