/*
 * Drives the contact history search and browser windows through their named widgets and checks the
 * rows, dialogs and database that result. Before each test init() pins the clock and fills a fresh
 * fixture with three customers, four contact records and one special reminder; the tests then look
 * up ids by customer name or record subject. Nested windows are handled by a WindowDriver that
 * must exist before the click that opens them, because its handler runs while the window is open.
 * Prompt answers and file dialog results are likewise queued before the click that consumes them.
 * Expected lists are written out by hand from the dates in init(), so changing a record there
 * shifts results in many tests.
 */
#include "core/ui/CoreCommands.h"
#include "customers/ui/CustomerCommands.h"
#include "devices/ui/DeviceCommands.h"
#include "messaging/ui/MessagingCommands.h"
#include "common/AppPaths.h"
#include "common/Clock.h"
#include "core/Database.h"
#include "core/RecordTableModel.h"
#include "core/Sql.h"
#include "core/ui/CommandOpeners.h"
#include "core/ui/GridPrinter.h"
#include "core/ui/GridView.h"
#include "core/ui/OptionalDateEdit.h"
#include "core/ui/Prompt.h"
#include "core/ui/ShellOpen.h"
#include "customers/ContactHistory.h"
#include "customers/ScheduleStore.h"
#include "customers/ui/TFCustomHistory.h"
#include "customers/ui/TFEditHis.h"
#include "customers/ui/TFEditPerson.h"
#include "customers/ui/TFExpExcelType.h"
#include "customers/ui/TFSearchHistory.h"
#include "messaging/ui/TFSendOneSms.h"

#include "SchemaFixture.h"
#include "WindowFixture.h"
#include "WorkbookCells.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QPlainTextEdit>
#include <QtTest>

namespace {

// Looks the action up by object name. A missing one aborts the whole run with its name, so callers
// can trigger the result without a null check.
QAction *action(QWidget *window, const char *name)
{
    auto *found = window->findChild<QAction *>(QString::fromLatin1(name));
    if (!found)
        qFatal("no %s", name);
    return found;
}

// Keeps the order of the model's rows, so comparing two of these lists checks the sorting as well
// as the content.
QStringList subjects(const RecordTableModel *model)
{
    QStringList out;
    for (int row = 0; row < model->rowCount(); ++row)
        out << model->value(row, QStringLiteral("recSubject")).toString();
    return out;
}

// Works on its own copy of the list. For comparisons where the row order is beside the point, for
// example the same search shown in two views with different orders.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// A failed query yields -1, which no count(*) can return, so a broken statement cannot pass for an
// expected 0.
int countOf(const QString &sql, const QVariantList &args = {})
{
    return Sql::value(Database::connection(), sql, args).valueOr(-1).toInt();
}

// Row of the first record with this subject, or -1 when none matches. Rows move when the view
// changes or a search runs, so ask again after either.
int rowOf(const RecordTableModel *model, const QString &subject)
{
    for (int row = 0; row < model->rowCount(); ++row)
        if (model->value(row, QStringLiteral("recSubject")).toString() == subject)
            return row;
    return -1;
}

// The numbers the single SMS composer opens with from the window's "发短信(&S)".
QString smsNumbers(QWidget *window)
{
    // The handler reads the number line and rejects the composer, so nothing is sent and trigger()
    // can return. If the composer opened no times or more than once, the result is a sentence
    // instead of numbers, and the caller's comparison fails with the reason in its message.
    QString numbers;
    WindowDriver<TFSendOneSms> sms([&](TFSendOneSms *composer) {
        numbers = child<QLineEdit>(composer, "E_num")->text();
        composer->reject();
    });
    action(window, "N_sms")->trigger();
    return sms.seen() == 1 ? numbers : QStringLiteral("composer seen %1 times").arg(sms.seen());
}

// Uses a real click rather than setChecked(), so the window reacts as it does to the user.
// listModel() afterwards gives the rows of the reminder view.
void showReminders(TFSearchHistory *window)
{
    child<QRadioButton>(window, "rbNoticeList")->click();
}

} // namespace

// The history search and the history browser, driven as the user does, over a small set of
// customers and records around Monday 31 March 2025.
class TestHistoryWindows : public QObject
{
    Q_OBJECT

    std::unique_ptr<WindowFixture> m_folder;
    QHash<QString, int> m_customer; // by name
    QHash<QString, int> m_record;   // by subject

    // Adds the given columns to the two fixed ones and remembers the new id under the name. Names
    // must be unique within a test, as a second customer of the same name would replace the first
    // id in m_customer.
    int addCustomer(const QString &name, const QVariantHash &values, int nodeId = 1)
    {
        SqlValues row{{QStringLiteral("NodeId"), nodeId}, {QStringLiteral("CustomName"), name}};
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            row.append({it.key(), it.value()});
        const int id = Sql::insert(Database::connection(), QStringLiteral("S_CustomInfo"), row).lastInsertId.toInt();
        m_customer.insert(name, id);
        return id;
    }
    // The customer must have been added first: its id comes from m_customer, and an unknown name
    // would give 0. A failed save is reported as a test failure and leaves the subject out of
    // m_record.
    void addRecord(const QString &customer, const QString &subject, const QDate &recTime, const QDateTime &next,
                   bool done, const QVariantHash &more = {})
    {
        // Saving goes through ContactHistory instead of a plain insert so that the follow-up
        // reminder in Events comes into being too; the deletion tests count on it.
        ContactHistory::FollowUp record;
        record.customId = m_customer.value(customer);
        record.recTime = recTime;
        record.subject = subject;
        record.isDone = done;
        record.nextTime = next;
        record.whoDo = more.value(QStringLiteral("whoDo")).toString();
        record.howDo = more.value(QStringLiteral("howDo")).toString();
        record.nextContent = more.value(QStringLiteral("NextContent")).toString();
        const ContactHistory::Saved saved = ContactHistory::saveFollowUp(Database::connection(), record, true, Clock::today());
        QVERIFY2(saved, qPrintable(saved.error));
        m_record.insert(subject, saved.historyId);
    }
    // Reminders in Events are tied to a record by its id, kept as text in UserField1. The id comes
    // from m_record and not from the database, so the count can still be asked for after the
    // record is deleted.
    int eventsOf(const QString &subject)
    {
        return countOf(QStringLiteral("SELECT count(*) FROM Events WHERE UserField0 = '1' AND UserField1 = ?"),
                       {QString::number(m_record.value(subject))});
    }

private slots:
    // The program registers every window library's openers before its first window.
    void initTestCase()
    {
        CoreCommands::registerCommands();
        CustomerCommands::registerCommands();
        DeviceCommands::registerCommands();
        MessagingCommands::registerCommands();
    }

    // Runs before each test and each data row, so no test sees the deletions or edits of another.
    void init()
    {
        m_folder = std::make_unique<WindowFixture>();
        // Must come before the records are added, since saving takes Clock::today(), and before a
        // window works out a period such as this week.
        Clock::setFixed(QDateTime(QDate(2025, 3, 31), QTime(10, 0))); // a Monday
        QVERIFY(startDataModule(*m_folder));
        QVERIFY(ScheduleStore().connectStore());
        // The ids of the previous test mean nothing in the new data.
        m_customer.clear();
        m_record.clear();
        // This customer and the next differ just where a search pattern could confuse them:
        // "50%公司" against "500公司" and "路_1号" against "路11号". If "%" or "_" acted as a wildcard, a
        // search for one would find both.
        addCustomer(QStringLiteral("O'Hara"), {{QStringLiteral("CustomCompany"), QStringLiteral("50%公司")},
                                               {QStringLiteral("mobileNo"), QStringLiteral("13900000001")},
                                               {QStringLiteral("CustomProvince"), QStringLiteral("浙江")},
                                               {QStringLiteral("CustomCity"), QStringLiteral("杭州")},
                                               {QStringLiteral("CompanyAddress"), QStringLiteral("路_1号")}});
        // Has the first customer's mobile number inside the telephone number, behind an area code,
        // and no mobile of its own. This shows that the number box looks in both columns and
        // matches in the middle of the text.
        addCustomer(QStringLiteral("乙"), {{QStringLiteral("CustomCompany"), QStringLiteral("500公司")},
                                           {QStringLiteral("ContactTel"), QStringLiteral("0571-13900000001")},
                                           {QStringLiteral("CustomProvince"), QStringLiteral("江苏")},
                                           {QStringLiteral("CustomCity"), QStringLiteral("南京")},
                                           {QStringLiteral("CompanyAddress"), QStringLiteral("路11号")}});
        // Has a mobile and nothing else, so searches by company, address, province or city must
        // pass it over.
        addCustomer(QStringLiteral("丙"), {{QStringLiteral("mobileNo"), QStringLiteral("13800000003")}});
        // Registered today, next contact this afternoon, not handled.
        addRecord(QStringLiteral("O'Hara"), QStringLiteral("今天登记"), QDate(2025, 3, 31),
                  QDateTime(QDate(2025, 3, 31), QTime(15, 30)), false,
                  {{QStringLiteral("whoDo"), QStringLiteral("王'五")}, {QStringLiteral("howDo"), QStringLiteral("打9%折")},
                   {QStringLiteral("NextContent"), QStringLiteral("回访_甲")}});
        // Wednesday of last week, with the next contact tomorrow. Its texts are the first record's
        // without the quote, percent sign and underscore, so it turns up wrongly as soon as one of
        // those is taken for a wildcard or dropped.
        addRecord(QStringLiteral("乙"), QStringLiteral("上周登记"), QDate(2025, 3, 26),
                  QDateTime(QDate(2025, 4, 1), QTime(9, 0)), true,
                  {{QStringLiteral("whoDo"), QStringLiteral("王五")}, {QStringLiteral("howDo"), QStringLiteral("打9折")},
                   {QStringLiteral("NextContent"), QStringLiteral("回访甲")}});
        // The next contact lies in next month but beyond next week, which is what separates the
        // two buttons' results.
        addRecord(QStringLiteral("乙"), QStringLiteral("二月登记"), QDate(2025, 2, 10),
                  QDateTime(QDate(2025, 4, 21), QTime(23, 59, 59)), true);
        // Registered on the first day of the month, the lower edge of "本月", and without a next
        // contact, so no search by reminder date may find it.
        addRecord(QStringLiteral("丙"), QStringLiteral("月初登记"), QDate(2025, 3, 1), {}, false);
        // A special reminder is no contact record.
        QVERIFY(Sql::insert(Database::connection(), QStringLiteral("S_CustomHistory"),
                            {{QStringLiteral("customId"), m_customer.value(QStringLiteral("丙"))},
                             {QStringLiteral("recNo"), QStringLiteral("notice")},
                             {QStringLiteral("recTime"), QStringLiteral("2025-03-31 00:00:00")},
                             {QStringLiteral("recSubject"), QStringLiteral("特别提醒")}}));
        // The setting outlives the test object's data, so cleanup() switches it off again.
        ShellOpen::setRecording(true);
        ShellOpen::clear();
    }
    // The windows under test are locals of the test functions and are already destroyed here, so
    // the folder is not taken away beneath an open window.
    void cleanup()
    {
        ShellOpen::setRecording(false);
        m_folder.reset();
    }

    void opensWithEveryRecordNewestFirst()
    {
        TFSearchHistory window;
        QCOMPARE(subjects(window.listModel()), (QStringList{QStringLiteral("今天登记"), QStringLiteral("上周登记"),
                                                            QStringLiteral("月初登记"), QStringLiteral("二月登记")}));
        QCOMPARE(child<QLineEdit>(&window, "E_recCount")->text(), QStringLiteral("4"));
        // Both dates start unticked, which is why the first list has no limit in time.
        QVERIFY(child<OptionalDateEdit>(&window, "DTPicker_Begin")->isEmpty());
        QVERIFY(child<OptionalDateEdit>(&window, "DTPicker_End")->isEmpty());
        QCOMPARE(child<QToolButton>(&window, "SB_ThisYear")->text(), QStringLiteral("今年"));
        // These four buttons look ahead from today (tomorrow, next week, next month, tomorrow and
        // later), which makes sense for reminder dates but not for registration dates. They wake
        // up with the reminder view.
        for (const char *name : {"SpeedButton1", "SpeedButton2", "SpeedButton3", "SpeedButton4"})
            QVERIFY2(!child<QToolButton>(&window, name)->isEnabled(), name);
        // The device windows registered the phone upload.
        QVERIFY(action(&window, "N_UpWifi")->isEnabled());
        // From here on listModel() belongs to the other view, so the model has to be fetched
        // again.
        showReminders(&window);
        QCOMPARE(child<QLabel>(&window, "lblDateType")->text(), QStringLiteral("提醒日期自"));
        for (const char *name : {"SpeedButton1", "SpeedButton2", "SpeedButton3", "SpeedButton4"})
            QVERIFY2(child<QToolButton>(&window, name)->isEnabled(), name);
        QVERIFY(!window.recordGrid()->isVisibleTo(&window));
        QVERIFY(window.reminderGrid()->isVisibleTo(&window));
        // Next contact latest first; a record without one last.
        QCOMPARE(subjects(window.listModel()), (QStringList{QStringLiteral("二月登记"), QStringLiteral("上周登记"),
                                                            QStringLiteral("今天登记"), QStringLiteral("月初登记")}));
        const RecordTableModel *model = window.listModel();
        const int row = rowOf(model, QStringLiteral("上周登记"));
        // Date and time are shown without leading zeros: 2025-04-01 09:00:00 becomes "2025-4-1"
        // and "9:00:00".
        QCOMPARE(model->value(row, QStringLiteral("THEDT")).toString(), QStringLiteral("2025-4-1"));
        QCOMPARE(model->value(row, QStringLiteral("THETM")).toString(), QStringLiteral("9:00:00"));
    }

    // Each button's dates, which of them are ticked, and the search it runs.
    void dateButtons_data()
    {
        QTest::addColumn<bool>("reminders");
        QTest::addColumn<QByteArray>("button");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to"); // invalid: unticked
        QTest::addColumn<QStringList>("found");
        // The date is spelled out because Qt Test calls a data function before init(), when the
        // clock may not be fixed yet. It must match the day set there.
        const QDate d(2025, 3, 31);
        QTest::newRow("今天") << false << QByteArray("SB_Today") << d << d << texts({"今天登记"});
        // Weeks run from Monday to Sunday. Today is a Monday, so this week starts today and ends
        // on 6 April, and the record of 26 March falls outside it.
        QTest::newRow("本周") << false << QByteArray("SB_Week") << d << QDate(2025, 4, 6) << texts({"今天登记"});
        // The seven days before today, 24 to 30 March; today's record must not slip in at the
        // upper end.
        QTest::newRow("上周") << false << QByteArray("SB_PreWeek") << QDate(2025, 3, 24) << QDate(2025, 3, 30) << texts({"上周登记"});
        QTest::newRow("本月") << false << QByteArray("SB_Month") << QDate(2025, 3, 1) << d
                            << texts({"今天登记", "上周登记", "月初登记"});
        // 2025 is no leap year, so February ends on the 28th.
        QTest::newRow("上月") << false << QByteArray("SB_PreMonth") << QDate(2025, 2, 1) << QDate(2025, 2, 28) << texts({"二月登记"});
        QTest::newRow("今年") << false << QByteArray("SB_ThisYear") << QDate(2025, 1, 1) << QDate(2025, 12, 31)
                            << texts({"今天登记", "上周登记", "月初登记", "二月登记"});
        // From here the dates are compared with the next contact instead of the registration: last
        // week's record is found because its next contact is on 1 April.
        QTest::newRow("明天") << true << QByteArray("SpeedButton1") << QDate(2025, 4, 1) << QDate(2025, 4, 1) << texts({"上周登记"});
        // The later contacts are on 1 and 21 April, either side of 7 to 13 April, so an empty
        // result is right.
        QTest::newRow("下周") << true << QByteArray("SpeedButton2") << QDate(2025, 4, 7) << QDate(2025, 4, 13) << QStringList();
        QTest::newRow("下月") << true << QByteArray("SpeedButton3") << QDate(2025, 4, 1) << QDate(2025, 4, 30)
                            << texts({"二月登记", "上周登记"});
        // No upper date at all, so the contact on 21 April is found however far ahead it lies.
        QTest::newRow("明天及以后") << true << QByteArray("SpeedButton4") << QDate(2025, 4, 1) << QDate()
                                 << texts({"二月登记", "上周登记"});
        // The contact is at 15:30 while both dates name only the day, so the end date has to take
        // in the whole day and not stop at midnight.
        QTest::newRow("今天, reminders at any hour") << true << QByteArray("SB_Today") << d << d << texts({"今天登记"});
    }
    void dateButtons()
    {
        QFETCH(bool, reminders);
        QFETCH(QByteArray, button);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QStringList, found);
        TFSearchHistory window;
        // The view has to change before the click: SpeedButton1 to SpeedButton4 are disabled in
        // the record view, and click() on a disabled button does nothing.
        if (reminders)
            showReminders(&window);
        // No press of "BB_find" follows, so the button itself must fill in the dates and run the
        // search.
        child<QToolButton>(&window, button.constData())->click();
        QCOMPARE(child<OptionalDateEdit>(&window, "DTPicker_Begin")->value(), from);
        // An unticked date reads as an invalid QDate, which equals the QDate() in the data row.
        QCOMPARE(child<OptionalDateEdit>(&window, "DTPicker_End")->value(), to);
        QCOMPARE(subjects(window.listModel()), found);
        QCOMPARE(child<QLineEdit>(&window, "E_recCount")->text(), QString::number(found.size()));
    }

    // Every box's text is a bound "contains" condition: quotes, "%" and "_" find themselves.
    void filterBoxes_data()
    {
        QTest::addColumn<QByteArray>("box");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("name with a quote") << QByteArray("E_customName") << QByteArray("'") << texts({"今天登记"});
        // As a wildcard the "%" would reduce this to "contains 0", and "500公司" would match too.
        QTest::newRow("company with a percent") << QByteArray("E_CustomCompany") << QByteArray("0%") << texts({"今天登记"});
        // As a wildcard the "_" would stand for one character, and "路11号" would match through its
        // "11".
        QTest::newRow("address with an underscore") << QByteArray("E_companyAddress") << QByteArray("_1") << texts({"今天登记"});
        // With "_" as a wildcard "回访甲" would match as well, through "访甲".
        QTest::newRow("next content with an underscore") << QByteArray("edtNotice") << QByteArray("访_") << texts({"今天登记"});
        QTest::newRow("who with a quote") << QByteArray("E_whoDo") << QByteArray("王'") << texts({"今天登记"});
        QTest::newRow("opinion with a percent") << QByteArray("E_howDo") << QByteArray("9%") << texts({"今天登记"});
        // The blanks around the word are not part of the subject, so the search has to trim the
        // text before comparing.
        QTest::newRow("subject") << QByteArray("E_subject") << QByteArray(" 上周 ") << texts({"上周登记"});
        QTest::newRow("province") << QByteArray("E_customProvince") << QByteArray("江苏") << texts({"上周登记", "二月登记"});
        QTest::newRow("city") << QByteArray("E_customCity") << QByteArray("杭") << texts({"今天登记"});
        // The number is the first customer's mobile and the tail of the second one's
        // "0571-13900000001", so the records of both are expected.
        QTest::newRow("mobile or telephone") << QByteArray("E_mobileNo") << QByteArray("13900000001")
                                             << texts({"今天登记", "上周登记", "二月登记"});
        QTest::newRow("mobile only") << QByteArray("E_mobileNo") << QByteArray("138") << texts({"月初登记"});
        // All three special characters in a row occur in no name. The search must come back empty,
        // without an error.
        QTest::newRow("nothing") << QByteArray("E_customName") << QByteArray("%'_") << QStringList();
    }
    void filterBoxes()
    {
        QFETCH(QByteArray, box);
        QFETCH(QByteArray, text);
        QFETCH(QStringList, found);
        TFSearchHistory window;
        // Empties the log so that the count below covers this search alone; a message box for an
        // awkward character would show up there.
        Prompt::clearHistory();
        child<QLineEdit>(&window, box.constData())->setText(QString::fromUtf8(text));
        clickButton(&window, "BB_find");
        QCOMPARE(Prompt::history().size(), 0);
        QCOMPARE(sorted(subjects(window.listModel())), sorted(found));
        // The same in the reminder view, and "清空" empties the box again.
        showReminders(&window);
        // The search is not started again by hand: switching the view must carry the box's
        // condition over. The two views order rows differently, hence the sorting on both sides.
        QCOMPARE(sorted(subjects(window.listModel())), sorted(found));
        clickButton(&window, "BB_clearQuery");
        QVERIFY(child<QLineEdit>(&window, box.constData())->text().isEmpty());
    }

    void unhandledRecordsAreRedInBothViews()
    {
        TFSearchHistory window;
        for (bool reminders : {false, true}) {
            if (reminders)
                showReminders(&window);
            const RecordTableModel *model = window.listModel();
            for (int row = 0; row < model->rowCount(); ++row) {
                const QString subject = model->value(row, QStringLiteral("recSubject")).toString();
                // The two records saved with done set to false in init().
                const bool unhandled = subject == QStringLiteral("今天登记") || subject == QStringLiteral("月初登记");
                for (int column = 0; column < model->columnCount(); ++column) {
                    const QVariant colour = model->data(model->index(row, column), Qt::ForegroundRole);
                    // Tests both directions: each cell of an unhandled row is red, and no cell of
                    // a handled row is. A handled row may give no colour at all, so validity is
                    // checked first.
                    QCOMPARE(colour.isValid() && colour.value<QColor>() == QColor(255, 0, 0), unhandled);
                }
            }
        }
    }

    // Two rows selected in the reminder view go, each with its follow-up reminder, the rest stay.
    void deletesTheRowsSelectedInTheShownView()
    {
        TFSearchHistory window;
        window.show();
        showReminders(&window);
        GridView *grid = window.reminderGrid();
        // The first row is selected alone; the call after it adds the second without the Clear
        // flag, which would drop the first again.
        grid->selectRecordRow(rowOf(window.listModel(), QStringLiteral("今天登记")));
        grid->selectionModel()->select(grid->model()->index(rowOf(window.listModel(), QStringLiteral("二月登记")), 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // Shows that the reminder exists beforehand, as otherwise the 0 after the deletion would
        // prove nothing.
        QCOMPARE(eventsOf(QStringLiteral("今天登记")), 1);
        // The question appears during the click, so its answer has to be waiting.
        Prompt::setNextAnswer(Prompt::Yes);
        clickButton(&window, "BB_delete");
        QCOMPARE(Prompt::lastText(), QStringLiteral("确定要删除所选记录吗？"));
        QCOMPARE(sorted(subjects(window.listModel())), sorted({QStringLiteral("上周登记"), QStringLiteral("月初登记")}));
        QCOMPARE(eventsOf(QStringLiteral("今天登记")), 0);
        QCOMPARE(eventsOf(QStringLiteral("二月登记")), 0);
        QCOMPARE(eventsOf(QStringLiteral("上周登记")), 1);
        // Five rows were in the table, four records and the notice; two are gone.
        QCOMPARE(countOf(QStringLiteral("SELECT count(*) FROM S_CustomHistory")), 3); // the notice stays

        // A current row alone is no choice: nothing is asked or deleted.
        grid->clearSelection();
        grid->selectionModel()->setCurrentIndex(grid->model()->index(0, 0), QItemSelectionModel::NoUpdate);
        Prompt::clearHistory();
        clickButton(&window, "BB_delete");
        QCOMPARE(Prompt::history().size(), 0);
        QCOMPARE(window.listModel()->rowCount(), 2);
    }

    // "清空(&C)" takes every row of the search's result, none beyond it.
    void clearDeletesEveryListedRecord()
    {
        TFSearchHistory window;
        window.show();
        // Narrows the list to one customer's two records, so that the other two show whether
        // clearing goes beyond the search.
        child<QLineEdit>(&window, "E_customName")->setText(QStringLiteral("乙"));
        clickButton(&window, "BB_find");
        QCOMPARE(window.listModel()->rowCount(), 2);
        Prompt::setNextAnswer(Prompt::Yes);
        action(&window, "N_clear")->trigger();
        QCOMPARE(window.listModel()->rowCount(), 0);
        QCOMPARE(eventsOf(QStringLiteral("上周登记")), 0);
        QCOMPARE(eventsOf(QStringLiteral("二月登记")), 0);
        QCOMPARE(eventsOf(QStringLiteral("今天登记")), 1);
        // The records of the other two customers remain; the notice is left out of the count.
        QCOMPARE(countOf(QStringLiteral("SELECT count(*) FROM S_CustomHistory WHERE recNo <> 'notice'")), 2);
    }

    void editInTheReminderViewOrdersByRegistrationUntilTheNextSearch()
    {
        TFSearchHistory window;
        window.show();
        showReminders(&window);
        const QStringList byNext{QStringLiteral("二月登记"), QStringLiteral("上周登记"), QStringLiteral("今天登记"),
                                 QStringLiteral("月初登记")};
        QCOMPARE(subjects(window.listModel()), byNext);
        // Row 1 is last week's record, second by next contact.
        window.reminderGrid()->selectRecordRow(1);
        {
            // The block ends the driver's life once the editor is done. The editor opens and
            // closes inside the click on "BB_edit", so the driver has to be there first.
            WindowDriver<TFEditHis> editing([](TFEditHis *his) {
                QCOMPARE(his->windowTitle(), QStringLiteral("客户交流记录编辑"));
                child<QComboBox>(his, "cbbSubject")->setEditText(QStringLiteral("上周登记改"));
                clickButton(his, "BB_save");
            });
            clickButton(&window, "BB_edit");
            QCOMPARE(editing.seen(), 1);
        }
        // Still the reminder view, but now ordered by registration date, newest first: 31 March,
        // 26 March, 1 March, 10 February.
        QCOMPARE(subjects(window.listModel()), (QStringList{QStringLiteral("今天登记"), QStringLiteral("上周登记改"),
                                                            QStringLiteral("月初登记"), QStringLiteral("二月登记")}));
        // The edited record is second in both orders, so the current row stays on it.
        QCOMPARE(window.reminderGrid()->currentRecordRow(), 1);
        // A new search brings back the order by next contact, with 21 April on top.
        clickButton(&window, "BB_find");
        QCOMPARE(subjects(window.listModel()).first(), QStringLiteral("二月登记"));
    }

    void exportsTheRecordColumnsToAWorkbook()
    {
        TFSearchHistory window;
        window.show();
        showReminders(&window); // the rows of the reminder view, the record grid's columns
        QTemporaryDir dir;
        const QString base = dir.filePath(QStringLiteral("交流"));
        // The name is given without an extension, and the workbook is read back as base plus
        // ".xlsx", so the export has to add the ending that goes with the chosen filter.
        FileDialog::setNextFileName(base);
        FileDialog::setNextFilter(QStringLiteral("Excel文件(*.xlsx)"));
        // The type window opens during the click on "BB_report"; the handler picks a type and
        // confirms, or the export would go no further.
        WindowDriver<TFExpExcelType> type([](TFExpExcelType *d) {
            QVERIFY(!child<QCheckBox>(d, "chkMemo")->isEnabled());
            child<QRadioButton>(d, "rbSlow")->setChecked(true);
            clickButton(d, "BB_ok");
        });
        clickButton(&window, "BB_report");
        QCOMPARE(type.seen(), 1);
        const QJsonArray sheets = readWorkbook(base + QStringLiteral(".xlsx"));
        QCOMPARE(sheets.size(), 1);
        QCOMPARE(sheets[0].toObject()[QStringLiteral("name")].toString(), QStringLiteral("客户资料"));
        const QJsonArray rows = sheets[0].toObject()[QStringLiteral("rows")].toArray();
        // One title row and the four records; the notice is not exported.
        QCOMPARE(rows.size(), 5);
        const QJsonArray titles = rows[0].toArray();
        QCOMPARE(titles[0].toArray()[1].toString(), QStringLiteral("记录日期"));
        // Finds the subject column by its title, so the test does not depend on the column's
        // position. A cell is an array with its text at index 1.
        int subject = -1;
        for (int column = 0; column < titles.size(); ++column)
            if (titles[column].toArray()[1].toString() == QStringLiteral("记录摘要"))
                subject = column;
        QVERIFY(subject >= 0);
        QStringList exported;
        // Starts at 1 to skip the titles. The order is compared too, so the workbook must follow
        // the list as shown.
        for (int row = 1; row < rows.size(); ++row)
            exported << rows[row].toArray()[subject].toArray()[1].toString();
        QCOMPARE(exported, subjects(window.listModel()));
    }

    void printsTheRecordsThroughThePreview()
    {
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("his.pdf"));
        TFSearchHistory window;
        // Sends the printout to a file for this one click. The setting is cleared right after, so
        // later printing is not diverted.
        GridPrinter::setPdfOutput(pdf);
        clickButton(&window, "BB_print");
        GridPrinter::setPdfOutput({});
        QProcess text;
        // Needs the pdftotext program on the machine; if it cannot start, the wait below fails.
        // The final "-" makes it write the text to standard output.
        text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        QVERIFY(text.waitForFinished(Patience::ms(30000)));
        const QString content = QString::fromUtf8(text.readAllStandardOutput());
        // One column title, one subject and one customer name, so headings, records and the joined
        // customer data are each seen to reach the page.
        for (const QString &expected : {QStringLiteral("记录摘要"), QStringLiteral("上周登记"), QStringLiteral("O'Hara")})
            QVERIFY2(content.contains(expected), qPrintable(expected + QStringLiteral(" missing from:\n") + content));
    }

    void exportAndPrintForbiddenByL4()
    {
        // The user with the lowest id stands in for the one logged in; for the check, being
        // restricted matters and not who it is.
        const int userId = Sql::scalar(QStringLiteral("SELECT MIN(User_Id) FROM S_User")).toInt();
        QVERIFY(Sql::exec(QStringLiteral("UPDATE S_User SET L4 = 1 WHERE User_Id = ?"), {userId}));
        // The changed row has to be loaded before the window is built, as the buttons are examined
        // straight after construction.
        QVERIFY(DM_ADOConn().loadUserRights(userId));
        TFSearchHistory window;
        QVERIFY(!child<QPushButton>(&window, "BB_report")->isEnabled());
        QVERIFY(!child<QPushButton>(&window, "BB_print")->isEnabled());
    }

    void smsGoesToTheSelectedCustomersMobiles()
    {
        TFSearchHistory window;
        window.show();
        GridView *grid = window.recordGrid();
        // Two customers with a mobile each: the first row is selected alone and the second added
        // to it. The composer should list both numbers, joined by ";".
        grid->selectRecordRow(rowOf(window.listModel(), QStringLiteral("今天登记")));
        grid->selectionModel()->select(grid->model()->index(rowOf(window.listModel(), QStringLiteral("月初登记")), 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QCOMPARE(smsNumbers(&window), QStringLiteral("13900000001;13800000003"));
    }

    void dashboardCountersSearchTheirPeriod_data()
    {
        QTest::addColumn<QByteArray>("label");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<int>("rows");
        // The periods equal those of the buttons for today, this week and this month, and so do
        // the row counts: 1, 1 and 3.
        QTest::newRow("today") << QByteArray("lblTodayHis") << QDate(2025, 3, 31) << QDate(2025, 3, 31) << 1;
        QTest::newRow("week") << QByteArray("lblWeekHis") << QDate(2025, 3, 31) << QDate(2025, 4, 6) << 1;
        QTest::newRow("month") << QByteArray("lblMonthHis") << QDate(2025, 3, 1) << QDate(2025, 3, 31) << 3;
    }
    void dashboardCountersSearchTheirPeriod()
    {
        QFETCH(QByteArray, label);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(int, rows);
        CoreCommands::registerCommands();
        CustomerCommands::registerCommands();
        DeviceCommands::registerCommands();
        MessagingCommands::registerCommands();
        // The checks run inside the search window while it is open. Rejecting it at the end lets
        // the opener's call return.
        WindowDriver<TFSearchHistory> search([&](TFSearchHistory *window) {
            QCOMPARE(child<OptionalDateEdit>(window, "DTPicker_Begin")->value(), from);
            QCOMPARE(child<OptionalDateEdit>(window, "DTPicker_End")->value(), to);
            QCOMPARE(window->listModel()->rowCount(), rows);
            window->reject();
        });
        // Calls the opener registered under the label's name directly, without a dashboard window
        // around it.
        CommandOpeners::get(QString::fromLatin1(label))(nullptr);
        QCOMPARE(search.seen(), 1);
    }

    // Each grid's layout in its own file, asked once on closing; the next window opens with it.
    void keepsTheLayoutOfBothGrids()
    {
        // Turns the model's column for recTime into its place on screen. Moving a header section
        // changes only the latter, so this shows whether the user's order survived.
        const auto recTimeAt = [](GridView *grid) {
            return grid->horizontalHeader()->visualIndex(grid->recordModel()->columnOfField(QStringLiteral("recTime")));
        };
        {
            // The block destroys the first window before the files are checked and a second window
            // reads them.
            TFSearchHistory window;
            window.show();
            QCOMPARE(recTimeAt(window.recordGrid()), 0);
            // moveSection() counts by place on screen: the registration date goes from first to
            // fourth.
            window.recordGrid()->horizontalHeader()->moveSection(0, 3);
            showReminders(&window);
            // resizeSection() counts by model column, unlike moveSection(). 222 is merely an
            // easily recognised width.
            window.reminderGrid()->horizontalHeader()->resizeSection(3, 222);
            clickButton(&window, "BB_find"); // a search keeps what the user did
            QCOMPARE(recTimeAt(window.recordGrid()), 3);
            Prompt::clearHistory();
            Prompt::setNextAnswer(Prompt::Yes);
            clickButton(&window, "BitBtn1");
            // Both grids were changed, yet closing asks a single question for the two of them.
            QCOMPARE(Prompt::history().size(), 1);
            QCOMPARE(Prompt::lastText(), QStringLiteral("列表布局已经改变，保存当前布局吗？"));
        }
        QVERIFY(QFile::exists(AppPaths::file(QStringLiteral("GLCustomHis.ini"))));
        QVERIFY(QFile::exists(AppPaths::file(QStringLiteral("GLCustomHis1.ini"))));
        TFSearchHistory again;
        QCOMPARE(recTimeAt(again.recordGrid()), 3);
        QCOMPARE(again.reminderGrid()->horizontalHeader()->sectionSize(3), 222);
        // Unchanged: closing asks nothing.
        Prompt::clearHistory();
        again.close();
        QCOMPARE(Prompt::history().size(), 0);
    }

    // ---- the browser ----

    void browserFollowsTheCurrentCustomer()
    {
        TFCustomHistory window;
        window.show();
        QCOMPARE(window.customerModel()->rowCount(), 3);
        // The first customer's records, newest first, unhandled ones red.
        const QString first = window.customerModel()->value(0, QStringLiteral("CustomName")).toString();
        QCOMPARE(window.currentCustomId(), m_customer.value(first));
        // Customers are found by id rather than by row, so the test does not depend on the order
        // of the customer list. Making a row current must reload the records beside it.
        window.customerGrid()->selectRecordRow(window.customerModel()->rowOfKey(m_customer.value(QStringLiteral("乙"))));
        QCOMPARE(subjects(window.recordModel()), (QStringList{QStringLiteral("上周登记"), QStringLiteral("二月登记")}));
        window.customerGrid()->selectRecordRow(window.customerModel()->rowOfKey(m_customer.value(QStringLiteral("丙"))));
        QCOMPARE(subjects(window.recordModel()), QStringList{QStringLiteral("月初登记")}); // not the notice
        QCOMPARE(window.recordModel()->data(window.recordModel()->index(0, 0), Qt::ForegroundRole).value<QColor>(),
                 QColor(255, 0, 0));

        // Shows the records of all customers, while the current customer stays as it was.
        clickButton(&window, "BB_allHis");
        QCOMPARE(window.recordModel()->rowCount(), 4);
        QCOMPARE(window.currentCustomId(), m_customer.value(QStringLiteral("丙")));

        // 查找: an exact name moves the list; another leaves it.
        child<QLineEdit>(&window, "edtCustomName")->setText(QStringLiteral("O'Har"));
        clickButton(&window, "btnQuery");
        QCOMPARE(window.currentCustomId(), m_customer.value(QStringLiteral("丙")));
        child<QLineEdit>(&window, "edtCustomName")->setText(QStringLiteral("O'Hara"));
        clickButton(&window, "btnQuery");
        QCOMPARE(window.currentCustomId(), m_customer.value(QStringLiteral("O'Hara")));
        // Moving to the customer also ends the display of all records: just this customer's own
        // are left.
        QCOMPARE(subjects(window.recordModel()), QStringList{QStringLiteral("今天登记")});
    }

    void browserAddsOnlyForAChosenCustomer()
    {
        TFCustomHistory window;
        window.show();
        // Afterwards records are on display but no customer counts as chosen, which is the state
        // in which adding must be refused.
        clickButton(&window, "B_allPerson");
        QVERIFY(window.recordModel()->rowCount() > 0); // the first customer's records show
        Prompt::clearHistory();
        {
            // The editor is not expected. Should it open all the same, the handler closes it, so
            // the test fails on the count instead of hanging.
            WindowDriver<TFEditHis> none([](TFEditHis *his) { his->reject(); });
            clickButton(&window, "B_add");
            QCOMPARE(none.seen(), 0);
        }
        QCOMPARE(Prompt::lastText(), QStringLiteral("请从左边列表中选择客户姓名。"));

        window.customerGrid()->selectRecordRow(window.customerModel()->rowOfKey(m_customer.value(QStringLiteral("丙"))));
        {
            WindowDriver<TFEditHis> adding([](TFEditHis *his) {
                QCOMPARE(his->windowTitle(), QStringLiteral("编辑客户交流记录"));
                // The customer chosen on the left is already filled in.
                QCOMPARE(child<QLineEdit>(his, "DBCB_customId")->text(), QStringLiteral("丙"));
                child<QComboBox>(his, "cbbSubject")->setEditText(QStringLiteral("新记录"));
                clickButton(his, "BB_save");
            });
            clickButton(&window, "B_add");
            QCOMPARE(adding.seen(), 1);
        }
        // The new record stands ahead of the one of 1 March and appears without a reload by hand.
        QCOMPARE(subjects(window.recordModel()), (QStringList{QStringLiteral("新记录"), QStringLiteral("月初登记")}));
    }

    void browserDeletesSelectedRecordsOnly()
    {
        TFCustomHistory window;
        window.show();
        window.customerGrid()->selectRecordRow(window.customerModel()->rowOfKey(m_customer.value(QStringLiteral("乙"))));
        GridView *grid = window.recordGrid();
        grid->clearSelection();
        // NoUpdate moves the current cell without selecting it. Deletion must go by the selection,
        // so this alone may neither ask nor delete.
        grid->selectionModel()->setCurrentIndex(grid->model()->index(0, 0), QItemSelectionModel::NoUpdate);
        Prompt::clearHistory();
        clickButton(&window, "BB_delete");
        QCOMPARE(Prompt::history().size(), 0);
        QCOMPARE(window.recordModel()->rowCount(), 2);

        // Now the row is truly selected. Only this record and its reminder go; the customer's
        // other record keeps both.
        grid->selectRecordRow(rowOf(window.recordModel(), QStringLiteral("上周登记")));
        Prompt::setNextAnswer(Prompt::Yes);
        clickButton(&window, "BB_delete");
        QCOMPARE(subjects(window.recordModel()), QStringList{QStringLiteral("二月登记")});
        QCOMPARE(eventsOf(QStringLiteral("上周登记")), 0);
        QCOMPARE(eventsOf(QStringLiteral("二月登记")), 1);
    }

    void browserCategoryListsDirectlyFiledCustomers()
    {
        // The upper category comes first, because the lower one stores its id in prentId.
        const int parent = Sql::insert(Database::connection(), QStringLiteral("S_ClassType"),
                                       {{QStringLiteral("nodeName"), QStringLiteral("上级")}, {QStringLiteral("prentId"), 0}})
                               .lastInsertId.toInt();
        const int sub = Sql::insert(Database::connection(), QStringLiteral("S_ClassType"),
                                    {{QStringLiteral("nodeName"), QStringLiteral("下级")}, {QStringLiteral("prentId"), parent}})
                            .lastInsertId.toInt();
        // Files one customer under the lower category and none directly under the upper one.
        QVERIFY(Sql::exec(QStringLiteral("UPDATE S_CustomInfo SET NodeId = ? WHERE CustomName = ?"), {sub, QStringLiteral("丙")}));
        TFCustomHistory window;
        window.show();
        auto *chooser = child<QComboBox>(&window, "DBLTV_cat");
        // No category is preselected; the placeholder shows instead.
        QCOMPARE(chooser->currentIndex(), -1);
        QCOMPARE(chooser->placeholderText(), QStringLiteral("请选择目录"));
        // The customer's records must follow at once, without a click on the customer.
        window.chooseCategory(sub);
        QCOMPARE(window.customerModel()->rowCount(), 1);
        QCOMPARE(subjects(window.recordModel()), QStringList{QStringLiteral("月初登记")});
        // Only sub-categories: no customer, no record, no customer to add to.
        window.chooseCategory(parent);
        QCOMPARE(window.customerModel()->rowCount(), 0);
        QCOMPARE(window.recordModel()->rowCount(), 0);
        // -1 means that there is no current customer.
        QCOMPARE(window.currentCustomId(), -1);
    }

    void browserShowsTheCustomerReadOnly()
    {
        TFCustomHistory window;
        window.show();
        QStringList enabled;
        WindowDriver<TFEditPerson> view([&](TFEditPerson *editor) {
            QCOMPARE(editor->windowTitle(), QStringLiteral("人员信息编辑"));
            // Collects the names of enabled buttons instead of stopping at the first, so a failure
            // lists all that should have been disabled.
            for (const char *name : {"BB_save", "btnSaveClose", "BB_append", "BB_appendComm", "BB_editComm", "BB_deleteComm"})
                if (child<QPushButton>(editor, name)->isEnabled())
                    enabled << QString::fromLatin1(name);
            editor->reject();
        });
        const QModelIndex first = window.customerModel()->index(0, 2);
        // Emits the grid's signal directly, which spares the test from working out where the cell
        // lies on screen.
        emit window.customerGrid()->doubleClicked(first);
        QCOMPARE(view.seen(), 1);
        QCOMPARE(enabled, QStringList());
    }

    void browserSmsGoesToTheCurrentCustomer()
    {
        TFCustomHistory window;
        window.show();
        // Only a customer is chosen, no record, so the number must come from the customer list.
        window.customerGrid()->selectRecordRow(window.customerModel()->rowOfKey(m_customer.value(QStringLiteral("O'Hara"))));
        QCOMPARE(smsNumbers(&window), QStringLiteral("13900000001"));
    }
};

// The test class is declared in a source file, not a header, so the moc output has to be included
// after it.
QTEST_MAIN(TestHistoryWindows)
#include "test_history_windows.moc"
