/*
 * Drives the reminder pop-up, the schedule window, the event dialog and the contact list through
 * Qt Test, on a database folder made anew for each test. Events go in through ScheduleStore, the
 * clock is pinned with Clock::setFixed, and a hand-called tick makes the engine list what is due,
 * so an alarm can be checked to the minute without waiting. Results are read back from grid
 * models, view items and fresh store reads. The pinned clock, the Prompt answers and the composer
 * hook live outside the test objects, so a test must set them before the step that reads them.
 */
#include "common/Clock.h"
#include "core/RecordTableModel.h"
#include "core/ui/GridView.h"
#include "app/MainBlock.h"
#include "core/DataEvents.h"
#include "core/NoticeHook.h"
#include "core/ui/TFLogin.h"
#include "core/ui/WindowRegistry.h"
#include "customers/ui/TQormCalendar.h"
#include "core/ui/ShowHook.h"
#include "customers/AlarmEngine.h"
#include "customers/ReminderService.h"
#include "customers/ScheduleStore.h"
#include "customers/ui/CustomerOpeners.h"
#include "customers/ui/ReminderPresenter.h"
#include "customers/ui/ScheduleView.h"
#include "customers/ui/TDlgEventEdit.h"
#include "customers/ui/TFCommList.h"
#include "customers/ui/TFMySch.h"
#include "customers/ui/TFNoticeWin.h"

#include "ScheduleFixture.h"
#include "SchemaFixture.h"
#include "WindowFixture.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QSlider>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSqlRecord>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Default description in addBirthday. The grids and views are compared with the same constant, so
// the text must come through storage unchanged, brackets included.
const QString birthday = u"张三:生日快乐[公历1990-03-03]"_s;

// Reads the model behind the grid, not the painted cells, so the result is in model row order with
// one string per row; no rows give an empty list. The field name is taken as Latin-1.
QStringList gridColumn(TFNoticeWin *notice, const char *field)
{
    auto *grid = child<GridView>(notice, "AdvSG_notice");
    QStringList out;
    for (int row = 0; row < grid->recordModel()->rowCount(); ++row)
        out << grid->recordModel()->value(row, QString::fromLatin1(field)).toString();
    return out;
}

// Gives the item texts in the order in which the view holds them, so comparing with a list checks
// the sorting as well as the content.
QStringList viewTexts(TFMySch *schedule, const char *view)
{
    QStringList out;
    for (const ScheduleView::Item &item : child<ScheduleView>(schedule, view)->items())
        out << item.text;
    return out;
}

// The program's reminders as the app makes them: the service and its presenter, no schedule window.
struct Reminders {
    // Must stay declared before the presenter, which takes its address: members are built in this
    // order and destroyed in reverse, so the presenter goes first.
    ReminderService service;
    ReminderPresenter presenter{&service, nullptr};

    // Runs after both members are built, so the presenter is already in place when the service
    // starts.
    Reminders() { service.start(); }
    // Runs the engine's check at once for the minute set on the clock, in place of waiting for its
    // timer.
    void tick() { service.engine()->tick(); }
    // Null while no reminder window is up. A window hidden by a snooze can come back as the same
    // object, so tests compare this pointer too.
    TFNoticeWin *notice() const { return presenter.noticeWindow(); }
};

} // namespace

// Qt Test runs the private slots as tests, with init before and cleanup after each of them; a slot
// ending in _data supplies the rows for the test of the same name.
class TestScheduleWindows : public QObject
{
    Q_OBJECT
private:
    // Filled by init and emptied by cleanup, so no event of one test can be listed in the next.
    std::unique_ptr<WindowFixture> m_folder;

    // Returns the new event's id, or 0 when DoMyEvent refuses it. The kind is "2", the key names
    // the customer, and the tests expect the pop-up from 2025-03-01 00:00, two days ahead of the
    // birthday.
    int addBirthday(const QString &key = u"12"_s, const QString &description = birthday)
    {
        ScheduleStore store;
        store.connectStore();
        if (!store.DoMyEvent(u"2"_s, key, description, u"生日快乐！"_s, QString(), at("2025-03-03 00:01"),
                             at("2025-03-03 00:30"), true, 2))
            return 0;
        // The event just written has the highest id because nothing else writes to this test's
        // database. A failed query or a null maximum ends up as 0, the same value as a refusal.
        return Sql::value(Database::connection(), u"SELECT max(RecordID) FROM Events"_s).valueOr({}).toInt();
    }
    // Writes a one-time event of kind "1" that lasts 1800 seconds, so 09:30 ends at 10:00. Returns
    // its id, or 0 as addBirthday does.
    int addFollowUp(const QString &key, const QDateTime &when)
    {
        ScheduleStore store;
        store.connectStore();
        if (!store.DoMyEvent(u"1"_s, key, u"某公司 李四：提醒您联系"_s, u"谈价格"_s, QString(), when, when.addSecs(1800),
                             true, 0))
            return 0;
        return Sql::value(Database::connection(), u"SELECT max(RecordID) FROM Events"_s).valueOr({}).toInt();
    }

private slots:
    void initTestCase()
    {
        // Done once for the whole run, before any test shows a window.
        ShowHook::install();
    }
    void init()
    {
        // The folder has to exist before the data module is started on it. A failed check here
        // keeps the test itself from running.
        m_folder = std::make_unique<WindowFixture>();
        QVERIFY(startDataModule(*m_folder));
        // Nine days before the earliest alarm used here, so nothing is due until a test moves the
        // clock. It also replaces the time left by the test before.
        Clock::setFixed(at("2025-02-20 10:00"));
    }
    void cleanup()
    {
        // Runs after a failed test too, so an early return from a check does not leave the folder
        // behind.
        m_folder.reset();
    }

    // A birthday written through DoMyEvent pops up at its alarm minute, comes back after a
    // snooze and moves a year on when cleared.
    void birthdayPopsUpSnoozesAndClears()
    {
        const int id = addBirthday();
        QVERIFY(id > 0);
        Reminders reminders;
        // The last minute before the alarm; together with the tick at 00:00 it pins the alarm to
        // its exact minute.
        Clock::setFixed(at("2025-02-28 23:59"));
        reminders.tick();
        QVERIFY(!reminders.notice());

        Clock::setFixed(at("2025-03-01 00:00"));
        reminders.tick();
        TFNoticeWin *notice = reminders.notice();
        QVERIFY(notice);
        QVERIFY(notice->isVisible());
        QCOMPARE(notice->windowTitle(), u"1个提醒"_s);
        QCOMPARE(gridColumn(notice, "Subject"), QStringList{birthday});
        // The start passed in is 2 days and 1 minute away, and the text says 3 days: a day that
        // has begun counts as a whole one. At 09:15 the same event reads 2 days, with 1 day 14
        // hours 46 minutes left.
        QCOMPARE(gridColumn(notice, "DueText"), QStringList{u"距现在还有 3 天"_s});
        QCOMPARE(child<QLabel>(notice, "ST_subject")->text(), birthday);
        QVERIFY(child<QLabel>(notice, "ST_beginTime")->text().startsWith(u"开始时间: "_s));
        // A birthday row cannot be opened as an event, while a follow-up row can;
        // clearingOneOfTwoKeepsTheWindow watches the button change with the selection.
        QVERIFY(!child<QPushButton>(notice, "BB_OpenItem")->isEnabled());
        QVERIFY(child<QPushButton>(notice, "BB_deal")->isEnabled()); // the customer editor handles a birthday

        auto *snooze = child<QComboBox>(notice, "SnoozeCombo");
        QCOMPARE(snooze->currentText(), u"15 分钟"_s);
        // Picked by its text, so the test does not depend on the order of the list. Snoozed at
        // 00:00 for 2 hours, the reminder is due again at 02:00, which the ticks at 01:59 and
        // 02:00 check from both sides.
        snooze->setCurrentIndex(snooze->findText(u"2 小时"_s));
        clickButton(notice, "BB_pause");
        QVERIFY(!notice->isVisible());
        // The snoozed event leaves the engine's list at once; the window is not merely hidden over
        // a list that still holds it.
        QVERIFY(reminders.service.engine()->noticeList().isEmpty());

        Clock::setFixed(at("2025-03-01 01:59"));
        reminders.tick();
        QVERIFY(!notice->isVisible());
        Clock::setFixed(at("2025-03-01 02:00"));
        reminders.tick();
        // A snooze only hides the window, so the same object must return here. Clearing the last
        // reminder destroys it instead.
        QCOMPARE(reminders.notice(), notice);
        QVERIFY(notice->isVisible());
        QCOMPARE(gridColumn(notice, "RecordID"), QStringList{QString::number(id)});

        // Clearing deletes the window later, from the event loop. QPointer turns null when that
        // happens, and QTRY_VERIFY keeps the loop running meanwhile; the plain pointer must not be
        // used after this.
        QPointer<TFNoticeWin> watched(notice);
        clickButton(notice, "BB_clear");
        QTRY_VERIFY(!watched);
        // Read through a new store, so the check sees what was saved and not what the window
        // holds. The start goes from 2025-03-03 to 2026-03-03 and the alarm stays set.
        const ScheduleEvent moved = ScheduleStore().event(id).value();
        QCOMPARE(moved.start, at("2026-03-03 00:00"));
        QVERIFY(moved.alarmSet);
        // One minute later nothing may pop up, since the moved event's alarm is now about a year
        // away.
        Clock::setFixed(at("2025-03-01 02:01"));
        reminders.tick();
        QVERIFY(!reminders.notice());
    }

    void clearingOneOfTwoKeepsTheWindow()
    {
        addBirthday(u"12"_s);
        const int followUp = addFollowUp(u"40"_s, at("2025-03-01 09:30"));
        Reminders reminders;
        // By now the birthday's alarm is more than nine hours old and the follow-up starts in 15
        // minutes, so a single tick lists both. An alarm whose minute has passed is still shown.
        Clock::setFixed(at("2025-03-01 09:15"));
        reminders.tick();
        TFNoticeWin *notice = reminders.notice();
        QVERIFY(notice);
        QCOMPARE(notice->windowTitle(), u"2个提醒"_s);
        // Earliest start first.
        QCOMPARE(gridColumn(notice, "DueText"), (QStringList{u"距现在还有 15 分钟"_s, u"距现在还有 2 天"_s}));
        // Checked before any selection is made: the window comes up on its first row, the
        // follow-up.
        QVERIFY(child<QPushButton>(notice, "BB_OpenItem")->isEnabled());
        notice->selectAdvGridRow(1);
        QVERIFY(!child<QPushButton>(notice, "BB_OpenItem")->isEnabled());
        // Back to the follow-up, because BB_clear works on the selected row and the birthday has
        // to be the one that remains.
        notice->selectAdvGridRow(0);
        clickButton(notice, "BB_clear");
        QCOMPARE(notice->windowTitle(), u"1个提醒"_s);
        QVERIFY(notice->isVisible());
        QCOMPARE(gridColumn(notice, "Subject"), QStringList{birthday});
        // A one-time reminder keeps its event, without its alarm.
        const ScheduleEvent cleared = ScheduleStore().event(followUp).value();
        QVERIFY(!cleared.alarmSet);
        QCOMPARE(cleared.start, at("2025-03-01 09:30"));

        // The question is asked inside the click below, so the answer has to be ready before it.
        Prompt::setNextAnswer(Prompt::Yes);
        QPointer<TFNoticeWin> watched(notice);
        clickButton(notice, "BB_clearAll");
        QCOMPARE(Prompt::lastText(), u"确定要清除所有提醒吗？"_s);
        QTRY_VERIFY(!watched);
    }

    void openingAReminderEditsItsEvent()
    {
        const int followUp = addFollowUp(u"40"_s, at("2025-03-01 09:30"));
        Reminders reminders;
        Clock::setFixed(at("2025-03-01 09:15"));
        reminders.tick();
        TFNoticeWin *notice = reminders.notice();
        QVERIFY(notice);
        QPointer<TFNoticeWin> watched(notice);
        // Stays false if the dialog never opens, so the check after the click also fails in that
        // case.
        bool blockedInDialog = false;
        // Has to be ready before the click: the dialog is opened, filled in and closed by the time
        // clickButton returns.
        WindowDriver<TDlgEventEdit> dialog([&](TDlgEventEdit *edit) {
            QCOMPARE(child<QLineEdit>(edit, "E_subject")->text(), u"某公司 李四：提醒您联系"_s);
            // The dialog in front keeps reminders away.
            edit->activateWindow();
            // Activation arrives through the event loop, and the block depends on the dialog
            // really being the active window, so it is waited for.
            QTRY_COMPARE(QApplication::activeWindow(), edit);
            blockedInDialog = ReminderPresenter::alertsBlocked() && reminders.service.engine()->pauseAlert() == 1;
            // Saving without the alarm takes the event off the reminder list. It was the only one,
            // so the reminder window goes away as well.
            child<QCheckBox>(edit, "CB_alarm")->setChecked(false);
            clickButton(edit, "BB_ok");
        });
        clickButton(notice, "BB_OpenItem");
        QCOMPARE(dialog.seen(), 1);
        QVERIFY(blockedInDialog);
        QVERIFY(!ScheduleStore().event(followUp).value().alarmSet);
        QTRY_VERIFY(!watched);
    }

    // 发短信 stages the selected birthdays' customers, top to bottom, other kinds left out, and
    // opens the group composer with the pop-ups paused.
    void smsToTheSelectedBirthdays()
    {
        // Returns the id of the new customer, which then serves as the key of the birthday event
        // and links the two.
        const auto customer = [](const QString &name, const QString &mobile) {
            return Sql::insert(Database::connection(), u"S_CustomInfo"_s,
                               {{u"CustomName"_s, name}, {u"mobileNo"_s, mobile}, {u"CustomSex"_s, u"女"_s}})
                .lastInsertId.toInt();
        };
        const int first = customer(u"张三"_s, u"13800000001"_s);
        const int second = customer(u"李四"_s, u"13800000002"_s);
        // Entered in the reverse order of the customers, so order of customer id and order of
        // event id differ and cannot be mistaken for each other.
        addBirthday(QString::number(second), u"李四:生日快乐"_s);
        addBirthday(QString::number(first), u"张三:生日快乐"_s);
        addFollowUp(u"40"_s, at("2025-03-01 09:30"));
        // A number left from an earlier staging. It is missing from the expected list, so staging
        // has to empty the table before filling it.
        QVERIFY(Sql::exec(u"INSERT INTO Temp_Ready_sms (MobileNo) VALUES ('13900000000')"_s));
        Reminders reminders;
        QStringList staged;
        bool paused = false;
        // Stands in for the group composer and records what it would find: whether the pop-ups are
        // paused at that moment, and the staged rows in the order they were inserted.
        CustomerOpeners::instance().composeStagedSms = [&](QWidget *) {
            paused = reminders.service.engine()->pauseAlert() == 1;
            const auto rows = Sql::select(Database::connection(),
                                          u"SELECT MobileNo, CustomName FROM Temp_Ready_sms ORDER BY rowid"_s);
            for (const QSqlRecord &row : rows.valueOr({}))
                staged << row.value(0).toString() + u' ' + row.value(1).toString();
        };
        // The hook belongs to a shared instance and captures locals by reference, so it must be
        // removed even when a failed check returns early. The guard is destroyed before those
        // locals.
        const auto restore = qScopeGuard([] { CustomerOpeners::instance().composeStagedSms = nullptr; });
        Clock::setFixed(at("2025-03-01 09:15"));
        reminders.tick();
        TFNoticeWin *notice = reminders.notice();
        QVERIFY(notice);
        // The follow-up of 1 March comes before the two birthdays of 3 March, so selecting all
        // rows includes one of the kind that must not be staged.
        QCOMPARE(gridColumn(notice, "Kind"), (QStringList{u"1"_s, u"2"_s, u"2"_s}));
        child<GridView>(notice, "AdvSG_notice")->selectAll();
        QAction *send = notice->findChild<QAction *>(u"N_SendSms"_s);
        QVERIFY(send && send->isEnabled());
        send->trigger();
        QVERIFY(paused);
        const QStringList subjects = gridColumn(notice, "Subject");
        // Both birthdays start at the same minute, so their order in the grid is not settled by
        // time. The expected list follows whichever order the grid shows.
        const QStringList expected = subjects.indexOf(u"李四:生日快乐"_s) < subjects.indexOf(u"张三:生日快乐"_s)
                                         ? QStringList{u"13800000002 李四"_s, u"13800000001 张三"_s}
                                         : QStringList{u"13800000001 张三"_s, u"13800000002 李四"_s};
        QCOMPARE(staged, expected);
        // The pause covers the composer's run and is taken back once it returns.
        QCOMPARE(reminders.service.engine()->pauseAlert(), 0);
    }

    void loginAndScheduleInFrontHoldRemindersBack()
    {
        addBirthday();
        Reminders reminders;
        // Made at the start but not shown, so during the first tick it cannot be what holds the
        // reminders back.
        TFMySch schedule;
        Clock::setFixed(at("2025-03-01 09:00"));
        {
            // The inner block destroys the login before the schedule's turn, so each tick has one
            // possible cause for the missing window.
            TFLogin login({u"tavoli"_s});
            login.show();
            QCOMPARE(login.windowTitle(), u"系统登录"_s);
            reminders.tick();
            QVERIFY(!reminders.notice());
        }
        schedule.show();
        schedule.activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), &schedule);
        // The ticks move on a minute at a time, 09:00, 09:01, 09:02, with the alarm still due. A
        // reminder held back is late, not lost: it shows at the first tick with nothing in front.
        Clock::setFixed(at("2025-03-01 09:01"));
        reminders.tick();
        QVERIFY(!reminders.notice());

        schedule.hide();
        QTRY_VERIFY(QApplication::activeWindow() != &schedule);
        Clock::setFixed(at("2025-03-01 09:02"));
        reminders.tick();
        QVERIFY(reminders.notice());
        QVERIFY(reminders.notice()->isVisible());
    }

    // The reminders are the program's, not the schedule window's: the engine's own minute timer
    // brings the reminder window up whether the schedule was never made, closed or deleted.
    void remindersFireWithoutTheSchedule_data()
    {
        // 0 makes no schedule window, any higher value makes one and closes it, and 2 also deletes
        // it.
        QTest::addColumn<int>("schedule");
        QTest::newRow("never made") << 0;
        QTest::newRow("shown and closed") << 1;
        QTest::newRow("made and deleted") << 2;
    }
    void remindersFireWithoutTheSchedule()
    {
        QFETCH(int, schedule);
        addBirthday();
        // The next full minute is a tenth of a second away.
        Clock::setFixed(at("2025-03-01 09:00").addMSecs(59900));
        std::unique_ptr<Reminders> reminders;
        std::unique_ptr<TFMySch> window;
        if (schedule > 0) {
            window = std::make_unique<TFMySch>();
            window->show();
            window->activateWindow();
            QTRY_COMPARE(QApplication::activeWindow(), window.get());
            window->close();
            QVERIFY(!window->isVisible());
            // In front it would hold the reminders back; closed, it must not.
            QTRY_VERIFY(QApplication::activeWindow() != window.get());
            if (schedule == 2)
                window.reset();
        }
        // Made after the schedule has been dealt with, so the engine's timer starts with that
        // window already out of the way. No tick is called here: the timer alone has to bring the
        // reminder up.
        reminders = std::make_unique<Reminders>();
        QTRY_VERIFY_WITH_TIMEOUT(reminders->notice(), Patience::ms(20000));
        QVERIFY(reminders->notice()->isVisible());
        QCOMPARE(reminders->notice()->windowTitle(), u"1个提醒"_s);
        QCOMPARE(gridColumn(reminders->notice(), "Subject"), QStringList{birthday});
    }

    // The listed ids are the old file's events: another database starts an empty list.
    void databaseSwitchDropsTheList()
    {
        addBirthday();
        Reminders reminders;
        Clock::setFixed(at("2025-03-01 09:00"));
        reminders.tick();
        QCOMPARE(reminders.service.engine()->noticeList().size(), 1);
        // The signal is sent by hand and the database stays the same, so the empty list can only
        // come from the reaction to the signal. The list is dropped before emit returns.
        emit DataEvents::instance()->databaseSwitched();
        QVERIFY(reminders.service.engine()->noticeList().isEmpty());
    }

    void pausedWhileAQuestionIsAsked()
    {
        addBirthday();
        Reminders reminders;
        Clock::setFixed(at("2025-03-01 09:00"));
        // No dialog is in front here, so the pause alone keeps the window away. The reminder is
        // still due when the pause ends and shows at the next tick.
        setPauseAlert(1);
        reminders.tick();
        QVERIFY(!reminders.notice());
        setPauseAlert(0);
        Clock::setFixed(at("2025-03-01 09:01"));
        reminders.tick();
        QVERIFY(reminders.notice());
    }

    // Another window shown brings the reminder window back, re-made minimized; drop-downs,
    // menus and the reminder window itself do not.
    void anotherWindowRemakesTheReminders()
    {
        addBirthday();
        Reminders reminders;
        Clock::setFixed(at("2025-03-01 09:00"));
        reminders.tick();
        // Held in a QPointer because this window is destroyed halfway through the test.
        QPointer<TFNoticeWin> first = reminders.notice();
        QVERIFY(first);

        auto *combo = child<QComboBox>(first, "SnoozeCombo");
        // The list of a combo box is a top-level window of its own, as is the menu below, so
        // showing either could be taken for another window.
        combo->showPopup();
        QCOMPARE(reminders.notice(), first.data());
        combo->hidePopup();
        QMenu menu;
        menu.addAction(u"x"_s);
        menu.popup(QPoint(10, 10));
        QCOMPARE(reminders.notice(), first.data());
        menu.close();

        QDialog other;
        other.show();
        TFNoticeWin *remade = reminders.notice();
        QVERIFY(remade);
        // True whether the old window is still waiting for its deletion or is already gone, in
        // which case the pointer is null; the next line waits for the deletion.
        QVERIFY(remade != first.data());
        QTRY_VERIFY(!first);
        QVERIFY(remade->isVisible());
        QVERIFY(remade->isMinimized());
        QCOMPARE(remade->windowTitle(), u"1个提醒"_s);
        // A window made again adds the birthday's date to the text, which the first pop-up does
        // not. 1 day 15 hours remain, again counted as 2 days.
        QCOMPARE(gridColumn(remade, "DueText"), QStringList{u"距现在还有 2 天(生日提醒：3月3日)"_s});

        // Paused: left alone.
        setPauseAlert(1);
        QDialog third;
        third.show();
        QCOMPARE(reminders.notice(), remade);
        setPauseAlert(0);
    }

    void scheduleShowsTheBirthdayInEveryView()
    {
        addBirthday();
        addFollowUp(u"40"_s, at("2025-03-04 09:30"));
        TFMySch schedule;
        schedule.resize(900, 620);
        QCOMPARE(schedule.windowTitle(), u"日历"_s);
        QVERIFY(schedule.windowFlags() & Qt::WindowStaysOnTopHint);
        auto *navigation = child<QCalendarWidget>(&schedule, "VpCal_main");
        // One selection in the calendar moves both the CnBirth field and the open view, which the
        // next checks read without any further call.
        navigation->setSelectedDate(QDate(2025, 3, 3));
        QCOMPARE(child<TQormCalendar>(&schedule, "CnBirth")->Date(), QDate(2025, 3, 3));
        // Page 1 came with "今天": one day.
        QCOMPARE(viewTexts(&schedule, "VpDV_main"), QStringList{birthday});

        clickButton(&schedule, "SB_day");
        // The schedule is not shown in this test, so isVisible would be false for all its
        // children; isHidden tells whether the control itself was switched off.
        QVERIFY(!child<QWidget>(&schedule, "P_dayCtrl")->isHidden());
        // Two days from the selected 3 March take in the 4th, so the follow-up joins the birthday.
        // It carries its time in front, while a birthday shows its description alone.
        child<QSlider>(&schedule, "TrackBar1")->setValue(2);
        QCOMPARE(viewTexts(&schedule, "VpDV_main"), (QStringList{birthday, u"09:30 某公司 李四：提醒您联系"_s}));

        clickButton(&schedule, "SB_allWeek");
        QVERIFY(child<QWidget>(&schedule, "VpDV_main")->isHidden());
        QCOMPARE(viewTexts(&schedule, "VpWV_main"), (QStringList{birthday, u"09:30 某公司 李四：提醒您联系"_s}));

        clickButton(&schedule, "SB_month");
        QCOMPARE(viewTexts(&schedule, "VpMV_main"), (QStringList{birthday, u"09:30 某公司 李四：提醒您联系"_s}));
        // The stored birthday lies in March 2025 but is shown in March 2026 as well, since it
        // returns yearly; the one-time follow-up is not. Any day of the month will do to select
        // it.
        navigation->setSelectedDate(QDate(2026, 3, 10));
        QCOMPARE(viewTexts(&schedule, "VpMV_main"), QStringList{birthday});

        clickButton(&schedule, "SB_today");
        // Today is the date pinned by init, not the computer's.
        QCOMPARE(navigation->selectedDate(), QDate(2025, 2, 20));
        QVERIFY(child<QWidget>(&schedule, "P_dayCtrl")->isHidden());

        // 5 is not taken as a page; the window answers with an error text.
        schedule.setActivePage(5);
        QCOMPARE(Prompt::lastText(), u"ErrorCode = 0002"_s);
    }

    // Esc hides the schedule as its close does, from the calendar or a view; no event goes.
    void escapeHidesTheScheduleAndKeepsItsEvents()
    {
        QVERIFY(addBirthday() > 0);
        TFMySch schedule;
        // The schedule is shown again in each round, because the round before ended with Esc
        // hiding it.
        for (const char *name : {"VpCal_main", "VpDV_main"}) {
            schedule.show();
            QVERIFY(QTest::qWaitForWindowExposed(&schedule));
            QApplication::setActiveWindow(&schedule);
            QTRY_COMPARE(QApplication::activeWindow(), &schedule);
            QWidget *focus = child<QWidget>(&schedule, name);
            focus->setFocus();
            // The key goes to the widget that really has the focus, which can be a child of the
            // named one, as in a calendar. The named widget is the fallback when nothing has the
            // focus.
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : focus, Qt::Key_Escape);
            QTRY_VERIFY(!schedule.isVisible());
            QCOMPARE(countEvents(Database::connection()), 1);
        }
    }

    void doubleClickEditsAndAdds()
    {
        const int id = addBirthday();
        TFMySch schedule;
        schedule.resize(900, 620);
        schedule.show();
        auto *navigation = child<QCalendarWidget>(&schedule, "VpCal_main");
        navigation->setSelectedDate(QDate(2025, 3, 3));
        auto *day = child<ScheduleView>(&schedule, "VpDV_main");
        const QList<ScheduleView::Item> items = day->items();
        QCOMPARE(items.size(), 1);

        {
            // Kept in its own block so that this driver is gone before the second dialog opens and
            // cannot rename the new event.
            WindowDriver<TDlgEventEdit> rename([](TDlgEventEdit *edit) {
                child<QLineEdit>(edit, "E_subject")->setText(u"张三生日"_s);
                clickButton(edit, "BB_ok");
            });
            // The position comes from the item's own rectangle, so the click meets the birthday
            // wherever the view has laid it out.
            QTest::mouseDClick(day, Qt::LeftButton, {}, items.first().rect.center());
            QCOMPARE(rename.seen(), 1);
        }
        QCOMPARE(ScheduleStore().event(id).value().description, u"张三生日"_s);
        // The store has the new name as soon as the dialog is done, while the view may reload a
        // little later, hence the waiting check.
        QTRY_COMPARE(viewTexts(&schedule, "VpDV_main"), QStringList{u"张三生日"_s});

        // An empty half hour: a new event there; an end before the start is refused.
        WindowDriver<TDlgEventEdit> add([](TDlgEventEdit *edit) {
            child<QLineEdit>(edit, "E_subject")->setText(u"开会"_s);
            auto *end = child<QDateTimeEdit>(edit, "DT_end");
            const QDateTime start = child<QDateTimeEdit>(edit, "DT_start")->dateTime();
            end->setDateTime(start.addSecs(-60));
            clickButton(edit, "BB_ok");
            QCOMPARE(Prompt::lastText(), u"结束时间必须晚于开始时间！"_s);
            end->setDateTime(start.addSecs(3600));
            clickButton(edit, "BB_ok");
        });
        QTest::mouseDClick(day, Qt::LeftButton, {}, QPoint(day->width() / 2, day->height() - 5));
        QCOMPARE(add.seen(), 1);
        QCOMPARE(countEvents(Database::connection(), u"Description = ?"_s, {u"开会"_s}), 1);
    }

    void commListShowsOneCustomersContactRecords()
    {
        // Customer 7 has three records and customer 8 one. Only two rows are expected, so the
        // record numbered "notice" is left out along with the other customer's, and 0000002 in row
        // 0 shows that the highest number comes first.
        const std::pair<int, const char *> records[] = {{7, "0000001"}, {7, "0000002"}, {7, "notice"}, {8, "0000003"}};
        for (const auto &[customer, recNo] : records) {
            QVERIFY(Sql::insert(Database::connection(), u"S_CustomHistory"_s,
                                {{u"customId"_s, customer}, {u"recNo"_s, QString::fromLatin1(recNo)}, {u"recSubject"_s, u"s"_s}}));
        }
        TFCommList list;
        list.setCusomInf(7, u"张三"_s);
        QCOMPARE(list.windowTitle(), u"联系记录"_s);
        QCOMPARE(child<QLabel>(&list, "L_name")->text(), u"张三历史联系记录："_s);
        auto *grid = child<GridView>(&list, "DBGE_slave");
        QCOMPARE(grid->recordModel()->rowCount(), 2);
        QCOMPARE(grid->recordModel()->value(0, u"recNo"_s).toString(), u"0000002"_s);
        // The list window itself is not shown, so isHidden is needed to tell that the button was
        // switched off.
        QVERIFY(child<QPushButton>(&list, "BB_appendComm")->isHidden());
        QVERIFY(child<QPushButton>(&list, "BB_deleteComm")->isHidden());
    }

    void mainBlockMakesTheScheduleAndTheLabelShowsIt()
    {
        // Undoes what init started: connections closed first, then the data module dropped, then
        // the file removed. MainBlock can then open the folder by itself, starting from the copied
        // RovirUVU.emp.
        Database::closeAll();
        DM_ADOConn().reset();
        QFile::remove(m_folder->file(u"RovirUVU.mdb"_s));
        QVERIFY(QFile::copy(QStringLiteral(TAVOLI_PROGRAM_DIR "/RovirUVU.emp"), m_folder->file(u"RovirUVU.emp"_s)));
        MainBlock block({u"tavoli"_s});
        // Made before start(), which does not return until the login has been answered.
        WindowDriver<TFLogin> login(pressing("BB_OK"));
        QVERIFY(block.start());
        // Gives null for a window of another type, so the check below covers the class as well as
        // the existence.
        auto *schedule = qobject_cast<TFMySch *>(block.scheduleWindow());
        QVERIFY(schedule);
        QCOMPARE(WindowRegistry::byClass(u"TFMySch"_s), schedule);
        QVERIFY(!schedule->isVisible());
        auto *label = child<QLabel>(block.mainWindow(), "lblShedule");
        QTest::mouseClick(label, Qt::LeftButton);
        QVERIFY(schedule->isVisible());
        // Closing hides it; it keeps the reminders.
        schedule->close();
        QVERIFY(!schedule->isVisible());
        QCOMPARE(block.scheduleWindow(), schedule);
    }
};

// Supplies main with a QApplication. The moc file included after it is needed because the Q_OBJECT
// class is defined in a .cpp file.
QTEST_MAIN(TestScheduleWindows)
#include "test_schedule_windows.moc"
