/*
 * Drives the customer editor and its follow-up, reminder, memo and SMS windows by object name,
 * then checks the outcome in the database, the prompt history and the recorded shell openings.
 * Before each test init builds a new fixture folder, starts the data module on it and inserts one
 * customer, whose id the tests hand to the windows. A dialog that a button opens is worked from a
 * WindowDriver callback, so the driver has to exist before the click. Prompt answers and file
 * names are likewise queued ahead of the action that asks for them. The clock stands at 2025-03-10
 * 09:30, which the expected dates are worked out from.
 */
#include "trade/ui/TradeCommands.h"
#include "messaging/ui/MessagingCommands.h"
#include "devices/ui/DeviceCommands.h"
#include "customers/ui/CustomerCommands.h"
#include "core/ui/CoreCommands.h"
#include "common/Clock.h"
#include "common/LunarCalendar.h"
#include "core/Database.h"
#include "core/Sql.h"
#include "core/ui/Prompt.h"
#include "core/ui/ShellOpen.h"
#include "customers/ScheduleStore.h"
#include "customers/ui/DropDownComboBox.h"
#include "customers/ui/TFCommList.h"
#include "customers/ui/TFEditHis.h"
#include "customers/ui/TFEditPerson.h"
#include "messaging/ui/TFSendOneSms.h"
#include "customers/ui/TFEditSNotice.h"
#include "customers/ui/TFEditSRemark.h"

#include "SchemaFixture.h"
#include "WindowFixture.h"

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QtTest>

namespace {

// Looks the button up by object name through child(), so the names used in the tests must match
// those set in the windows.
QPushButton *button(QWidget *window, const char *name)
{
    return child<QPushButton>(window, name);
}

// Returns the texts in the order they were shown. Tests that compare the whole list therefore also
// prove that no further prompt appeared, while those using last() look at the latest one only.
QStringList promptTexts()
{
    QStringList out;
    for (const Prompt::Shown &shown : Prompt::history())
        out << shown.text;
    return out;
}

// Reads the first value of a query as an int. A failed query gives -1, which no count(*) can
// return, so an SQL error fails the comparison instead of passing as zero rows. It also serves to
// fetch a single id.
int countOf(const QString &sql, const QVariantList &args = {})
{
    return Sql::value(Database::connection(), sql, args).valueOr(-1).toInt();
}

// Finds the page by its object name and asks the tab widget for that page's caption, so the check
// does not depend on tab order. The captions carry the row count in brackets, which is how the
// tests see that a list was read again.
QString tabText(QWidget *editor, const char *page)
{
    auto *tabs = child<QTabWidget>(editor, "pgcOther");
    return tabs->tabText(tabs->indexOf(child<QWidget>(editor, page)));
}

} // namespace

// The customer editor's history pages and the three note editors, driven as the user does.
class TestContactHistoryWindows : public QObject
{
    Q_OBJECT

    std::unique_ptr<WindowFixture> m_folder;
    // Id of the customer inserted by init; it is replaced for each test, and init insists that it
    // is positive.
    int m_customer = 0;

private slots:
    // The program registers every window library's openers before its first window.
    void initTestCase()
    {
        CoreCommands::registerCommands();
        CustomerCommands::registerCommands();
        DeviceCommands::registerCommands();
        MessagingCommands::registerCommands();
        TradeCommands::registerCommands();
    }

    // Order matters here: the data module starts on the fixture folder, so the folder comes first,
    // and the insert needs the database that the data module opens. Should one of the checks fail,
    // Qt Test does not run the test function itself.
    void init()
    {
        m_folder = std::make_unique<WindowFixture>();
        // Fixed before the data module starts, so nothing in the test depends on the real date.
        Clock::setFixed(QDateTime(QDate(2025, 3, 10), QTime(9, 30)));
        QVERIFY(startDataModule(*m_folder));
        QVERIFY(ScheduleStore().connectStore());
        m_customer = Sql::insert(Database::connection(), QStringLiteral("S_CustomInfo"),
                                 {{QStringLiteral("NodeId"), 1}, {QStringLiteral("CustomName"), QStringLiteral("李四")}})
                         .lastInsertId.toInt();
        QVERIFY(m_customer > 0);
        // While recording is on, the tests read the requested addresses back from
        // ShellOpen::opened(). The list is cleared so that it holds the current test's openings
        // only.
        ShellOpen::setRecording(true);
        ShellOpen::clear();
    }
    // Drops the recorded openings and then the fixture; the next init builds both afresh.
    void cleanup()
    {
        ShellOpen::clear();
        m_folder.reset();
    }

    // A follow-up added, edited and deleted from the editor's first page, with its reminder.
    void followUpThroughTheEditor()
    {
        TFEditPerson editor;
        QVERIFY(editor.EditState(QString::number(m_customer)));
        editor.show();
        // The customer has no messages, sales or follow-ups yet, so all four captions must show
        // explicit zeros rather than leave the bracket out.
        QCOMPARE(button(&editor, "SB_Sms")->text(), QStringLiteral("已发短信(0条)"));
        QCOMPARE(button(&editor, "SB_Recieve")->text(), QStringLiteral("已收短信(0条)"));
        QCOMPARE(button(&editor, "SB_NewSale")->text(), QStringLiteral("销售记录(0笔0元)"));
        QCOMPARE(tabText(&editor, "tsTrace"), QStringLiteral("客户跟踪(0)"));

        {
            // The callback runs while the dialog opened by the click further down is on screen.
            // The enclosing block ends the driver's life before the next dialog of the same class
            // is opened.
            WindowDriver<TFEditHis> adding([](TFEditHis *his) {
                QCOMPARE(his->windowTitle(), QStringLiteral("添加客户跟踪记录"));
                QCOMPARE(child<QLineEdit>(his, "DBE_recNo")->text(), QStringLiteral("0000001"));
                QCOMPARE(child<QLineEdit>(his, "DBCB_customId")->text(), QStringLiteral("李四"));
                // The apostrophe is deliberate test data: it would break a statement that pasted
                // the subject between SQL quotes.
                child<QComboBox>(his, "cbbSubject")->setEditText(QStringLiteral("O'Hara 报价"));
                child<QRadioButton>(his, "rb4")->click(); // 1月
                // The one-month button counts 30 days, not a calendar month: 10 March plus 30 days
                // is 9 April, where a calendar month would give 10 April. The progress bar and the
                // prompt label must agree with that date.
                QCOMPARE(child<QLineEdit>(his, "cxDBDE_next")->text(), QStringLiteral("2025-04-09 00:00:00"));
                QVERIFY(child<QRadioButton>(his, "rb4")->isChecked());
                QCOMPARE(child<QProgressBar>(his, "cxPBQuick")->value(), 30);
                QCOMPARE(child<QLabel>(his, "ST_showPrompt")->text(), QStringLiteral("系统将于2025-04-09 00:00:00到期提醒"));
                button(his, "BB_save")->click();
            });
            button(&editor, "BB_appendComm")->click();
            // Without this count a dialog that never opened would go unnoticed, because the checks
            // inside the callback would simply not run.
            QCOMPARE(adding.seen(), 1);
        }
        QCOMPARE(promptTexts(), QStringList{QStringLiteral("保存完成。")});
        QCOMPARE(tabText(&editor, "tsTrace"), QStringLiteral("客户跟踪(1)"));
        // No WHERE is needed, since the follow-up just saved is the only history row in this test.
        const int id = countOf(QStringLiteral("SELECT CHistoryID FROM S_CustomHistory"));
        // The reminder event is tied to its follow-up by UserField1, which holds the history id as
        // text; UserField0 is '1' here, while the special reminder test expects '5'.
        QCOMPARE(countOf(QStringLiteral("SELECT count(*) FROM Events WHERE UserField0 = '1' AND UserField1 = ?"),
                         {QString::number(id)}),
                 1);
        // The customer row takes the day at midnight although the clock stands at 09:30.
        QCOMPARE(Sql::scalar(QStringLiteral("SELECT LastTraceDate FROM S_CustomInfo WHERE CustomId = ?"), {m_customer}).toString(),
                 QStringLiteral("2025-03-10 00:00:00"));

        // Cleared next date: the reminder goes.
        Prompt::clearHistory();
        {
            WindowDriver<TFEditHis> editing([](TFEditHis *his) {
                QCOMPARE(his->windowTitle(), QStringLiteral("修改客户跟踪记录"));
                // clear() changes the text without emitting editingFinished, which a user would
                // cause by leaving the field, so the signal is sent by hand before saving.
                auto *next = child<QLineEdit>(his, "cxDBDE_next");
                next->clear();
                emit next->editingFinished();
                button(his, "BB_save")->click();
            });
            button(&editor, "BB_editComm")->click();
            QCOMPARE(editing.seen(), 1);
        }
        // The whole table can be counted, because the follow-up's reminder was the only event.
        QCOMPARE(countOf(QStringLiteral("SELECT count(*) FROM Events")), 0);

        // The answer is queued first, as the question is asked and answered within the click.
        Prompt::setNextAnswer(Prompt::Yes);
        button(&editor, "BB_deleteComm")->click();
        QCOMPARE(promptTexts().last(), QStringLiteral("确定要删除所选记录吗？"));
        QCOMPARE(countOf(QStringLiteral("SELECT count(*) FROM S_CustomHistory")), 0);
        QCOMPARE(tabText(&editor, "tsTrace"), QStringLiteral("客户跟踪(0)"));
    }

    // 短信 opens the single composer on the customer's mobile with a greeting line.
    void smsButtonOpensTheComposer()
    {
        // Stored before EditState loads the customer, so that the editor knows a number and
        // enables its SMS button.
        QVERIFY(Sql::exec(Database::connection(), QStringLiteral("UPDATE S_CustomInfo SET mobileNo = ? WHERE CustomId = ?"),
                          {QStringLiteral("13812345678"), m_customer}));
        TFEditPerson editor;
        QVERIFY(editor.EditState(QString::number(m_customer)));
        QVERIFY(button(&editor, "BB_sms")->isEnabled());
        QStringList seen;
        {
            // The texts are copied out while the composer is open and compared after it has gone;
            // reject() leaves it without sending.
            WindowDriver<TFSendOneSms> sms([&seen](TFSendOneSms *window) {
                seen << window->windowTitle() << child<QLineEdit>(window, "E_num")->text() << child<QPlainTextEdit>(window, "M_sms")->toPlainText();
                window->reject();
            });
            button(&editor, "BB_sms")->click();
        }
        QCOMPARE(seen, (QStringList{QStringLiteral("发送短信"), QStringLiteral("13812345678"), QStringLiteral("李四您好，")}));
    }

    // A follow-up whose customer id is -1 must not be stored. The save gives the reason first and
    // then the general failure message, and the window stays open with the entry. Only leaving it,
    // with the question answered Yes, ends it as cancelled.
    void customerOfMinusOneIsRefused()
    {
        TFEditHis his;
        his.setCustomId(-1);
        his.startNew();
        his.show();
        button(&his, "BB_save")->click();
        QCOMPARE(promptTexts(), (QStringList{QStringLiteral("请重新选择客户，请检查！"), QStringLiteral("没有保存上，请检查！")}));
        QCOMPARE(countOf(QStringLiteral("SELECT count(*) FROM S_CustomHistory")), 0);
        QVERIFY(his.isVisible());
        Prompt::setNextAnswer(Prompt::Yes); // leave without saving
        his.reject();
        QCOMPARE(his.result(), int(TFEditHis::ResultCancelled));
    }

    // A one-time reminder becomes yearly; deleting it from the editor removes its event.
    void specialReminderThroughTheEditor()
    {
        TFEditPerson editor;
        QVERIFY(editor.EditState(QString::number(m_customer)));
        editor.show();
        {
            WindowDriver<TFEditSNotice> adding([](TFEditSNotice *notice) {
                button(notice, "BB_save")->click(); // no date yet
                auto *date = child<QLineEdit>(notice, "cxDBDE_birth");
                date->setText(QStringLiteral("2025-06-01"));
                emit date->editingFinished();
                // 1 June 2025 falls in the fifth lunar month, so a 5 in this box shows that the
                // lunar fields were worked out from the typed solar date.
                QCOMPARE(child<QComboBox>(notice, "cbbHzMonth")->currentText(), QStringLiteral("5"));
                button(notice, "BB_save")->click(); // no type yet
                auto *kind = child<QComboBox>(notice, "cbbBirhAlarm");
                kind->setCurrentIndex(kind->findText(QStringLiteral("只提醒一次")));
                child<QLineEdit>(notice, "DBE_subject")->setText(QStringLiteral("续约"));
                button(notice, "BB_save")->click();
                // Changing the kind and saving again in the same window must update the reminder
                // already stored: the two successful saves still leave one listed reminder and one
                // event.
                kind->setCurrentIndex(kind->findText(QStringLiteral("每年公历提醒")));
                button(notice, "BB_save")->click();
                notice->reject();
            });
            button(&editor, "btnAppNotice")->click();
            QCOMPARE(adding.seen(), 1);
        }
        QCOMPARE(promptTexts(), (QStringList{QStringLiteral("请填写提醒日期。"), QStringLiteral("请选择提醒类型。"),
                                             QStringLiteral("保存完成！"), QStringLiteral("保存完成！")}));
        QCOMPARE(tabText(&editor, "tsNotice"), QStringLiteral("特别提醒(1)"));
        QCOMPARE(countOf(QStringLiteral("SELECT count(*) FROM Events WHERE UserField0 = '5'")), 1);
        // Together with the count above, this shows that the one-time save left no second event of
        // another kind behind.
        QCOMPARE(countOf(QStringLiteral("SELECT count(*) FROM Events")), 1);

        child<QTabWidget>(&editor, "pgcOther")->setCurrentWidget(child<QWidget>(&editor, "tsNotice"));
        Prompt::setNextAnswer(Prompt::Yes);
        button(&editor, "btnDelNotice")->click();
        QCOMPARE(countOf(QStringLiteral("SELECT count(*) FROM Events")), 0);
        QCOMPARE(tabText(&editor, "tsNotice"), QStringLiteral("特别提醒(0)"));
    }

    // A lunar date chosen in the three boxes is checked only when a list closes. If that day does
    // not exist, the user is told so and the solar date keeps its earlier value.
    void impossibleLunarDateIsRefused()
    {
        // The first lunar month of 2025 whose 30th day does not exist.
        int month = 1;
        // The month is searched for rather than written down. In 2025 the first lunar month has 30
        // days and the second 29, so the loop stops at 2; had it found none it would end at 13 and
        // the next check would fail.
        while (month <= 12 && IsValidLunarDate(TLunarDate{2025, month, 30, false}))
            ++month;
        QVERIFY(month <= 12);
        TFEditSNotice notice;
        notice.setCustomId(m_customer);
        notice.startNew();
        notice.show();
        auto *date = child<QLineEdit>(&notice, "cxDBDE_birth");
        date->setText(QStringLiteral("2025-06-01"));
        // Setting the index in code moves the boxes without opening their lists, so closedUp is
        // not emitted and the half-chosen dates in between are not judged.
        for (const auto &[name, value] : {std::pair{"cbbHzYear", 2025}, std::pair{"cbbHzMonth", month}, std::pair{"cbbHZDay", 30}}) {
            auto *box = child<DropDownComboBox>(&notice, name);
            box->setCurrentIndex(box->findText(QString::number(value)));
        }
        QCOMPARE(date->text(), QStringLiteral("2025-06-01")); // typed through: nothing yet
        // Stands in for the user closing the day list, the moment at which all three boxes are
        // read together.
        emit child<DropDownComboBox>(&notice, "cbbHZDay")->closedUp();
        QCOMPARE(promptTexts(), QStringList{QStringLiteral("该日期不是个合法的农历日期：")});
        QCOMPARE(date->text(), QStringLiteral("2025-06-01"));
    }

    // Two saves from one memo window must write one row, the second replacing the content of the
    // first. The test also follows the attached file from choosing it to opening it.
    void memoSavedTwiceIsOneRow()
    {
        TFEditPerson editor;
        QVERIFY(editor.EditState(QString::number(m_customer)));
        editor.show();
        {
            WindowDriver<TFEditSRemark> adding([](TFEditSRemark *memo) {
                child<QLineEdit>(memo, "DBE_subject")->setText(QStringLiteral("合同"));
                button(memo, "BB_save")->click();
                child<QPlainTextEdit>(memo, "DBMemo1")->setPlainText(QStringLiteral("改过"));
                button(memo, "BB_save")->click();
                // Queued for the next file dialog, so the browse button gets its path without a
                // user. The test does not create this file; only the request to open it is
                // checked.
                FileDialog::setNextFileName(QStringLiteral("/tmp/合同.pdf"));
                button(memo, "btnBrowse")->click();
                button(memo, "btnFile")->click();
                memo->reject();
            });
            button(&editor, "btnAppRemark")->click();
            QCOMPARE(adding.seen(), 1);
        }
        QCOMPARE(countOf(QStringLiteral("SELECT count(*) FROM S_CustomHistory WHERE recNo = 'remark'")), 1);
        QCOMPARE(Sql::scalar(QStringLiteral("SELECT recContent FROM S_CustomHistory")).toString(), QStringLiteral("改过"));
        QCOMPARE(tabText(&editor, "tsRemark"), QStringLiteral("备忘记事(1)"));
        QCOMPARE(ShellOpen::opened(), QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/tmp/合同.pdf"))});
    }

    void photoAndFieldLinks()
    {
        // Twice the size expected on the form, 300 x 204 against 150 x 102, so the later size
        // check proves the picture is scaled with its proportions kept.
        QImage(300, 204, QImage::Format_RGB32).save(m_folder->file(QStringLiteral("photo.png")));
        // Exists under a picture's extension but holds plain text, which separates the unsupported
        // format message from the one for a file that is not there.
        m_folder->write(QStringLiteral("broken.png"), "not a picture");
        TFEditPerson editor;
        QVERIFY(editor.EditState(QString::number(m_customer)));
        editor.show();
        auto *pages = child<QTabWidget>(&editor, "PC_editPerson");
        pages->setCurrentWidget(child<QWidget>(&editor, "TS_MEMO"));
        auto *path = child<QLineEdit>(&editor, "DBE_Photo");
        auto *photo = child<QLabel>(&editor, "imgPhoto");
        auto *noPic = child<QLabel>(&editor, "lblNoPic");
        // setText alone is enough: the photo follows each change of the path, with no
        // editingFinished to send.
        path->setText(m_folder->file(QStringLiteral("photo.png")));
        QCOMPARE(photo->size(), QSize(150, 102));
        QVERIFY(child<QLabel>(&editor, "lblShowTrue")->isVisibleTo(&editor));
        QTest::mouseClick(photo, Qt::LeftButton);
        QCOMPARE(ShellOpen::opened(), QList<QUrl>{QUrl::fromLocalFile(m_folder->file(QStringLiteral("photo.png")))});
        path->setText(m_folder->file(QStringLiteral("missing.png")));
        QCOMPARE(noPic->text(), QStringLiteral("图片文件不存在"));
        path->setText(m_folder->file(QStringLiteral("broken.png")));
        QCOMPARE(noPic->text(), QStringLiteral("不支持的图片格式"));

        // Forgets the photo's opening, so the last comparison sees the field links alone.
        ShellOpen::clear();
        pages->setCurrentWidget(child<QWidget>(&editor, "TS_MyDef"));
        auto *field = child<QLineEdit>(&editor, "DB_MyField1");
        for (const QString &text : {QStringLiteral("https://x"), QStringLiteral("HTTP://x")}) {
            field->setText(text);
            QTest::mouseDClick(field, Qt::LeftButton);
        }
        QCOMPARE(ShellOpen::opened(), QList<QUrl>{QUrl(QStringLiteral("HTTP://x"))});
    }
};

// Supplies main() with a QApplication, which widgets need. The .moc include after it is required
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestContactHistoryWindows)
#include "test_contact_history_windows.moc"
