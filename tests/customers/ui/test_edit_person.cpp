/*
 * Drives the customer editor through its boxes, buttons and helper windows and checks prompts,
 * record and stored rows against each other. init() builds a new folder and database for every
 * test, fixes the clock, connects the reminder store and adds one category and a small city table.
 * Tests either start a new customer or insert a row and load it with EditState(), then type
 * through helpers that send the signals real typing would send. Questions are answered in advance
 * with Prompt::setNextAnswer(), and windows that open on the way are handled by a WindowDriver
 * created before the step that opens them. Saved data is read back with SQL, not from the window.
 */
#include "customers/ui/CustomerCommands.h"
#include "core/ui/CoreCommands.h"
#include "common/Clock.h"
#include "common/Gbk.h"
#include "common/LunarCalendar.h"
#include "core/Database.h"
#include "core/Sql.h"
#include "core/TDM_ADOConn.h"
#include "core/ui/Prompt.h"
#include "core/ui/TFHowSendList.h"
#include "core/ui/TFMainFrm.h"
#include "customers/AlarmEngine.h"
#include "customers/ScheduleStore.h"
#include "customers/ui/CustomerEditorOwner.h"
#include "customers/ui/CustomerOpeners.h"
#include "customers/ui/DropDownComboBox.h"
#include "customers/ui/TFCnCal.h"
#include "customers/ui/TFCommList.h"
#include "customers/ui/TFEditHis.h"
#include "customers/ui/TFEditPerson.h"
#include "customers/ui/TFSearchCompany.h"
#include "customers/ui/TFNoticeWin.h"
#include "customers/ui/TFRepeatList.h"

#include "SchemaFixture.h"
#include "WindowFixture.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>
#include <QListWidget>
#include <QtTest>

namespace {

// Two cities, each with area code, province and postcode. init() writes the table to city.xml, the
// look-up tests rely on these values, and unreadableCityTable() writes a cut-off piece of it
// instead.
const QByteArray cityFixture = R"(<?xml version="1.0" encoding="UTF-8"?>
<全国地级市>
  <Area><城市>大连</城市><区号>0411</区号><省份>辽宁</省份><邮编>116000</邮编></Area>
  <Area><城市>海口</城市><区号>0898</区号><省份>海南</省份><邮编>570000</邮编></Area>
</全国地级市>
)";

// Returns null when the window has no box of that name. type() checks for that, while tests that
// call this directly count on the box being there.
QLineEdit *edit(QWidget *window, const char *name)
{
    return window->findChild<QLineEdit *>(QLatin1String(name));
}

QPushButton *button(QWidget *window, const char *name)
{
    return window->findChild<QPushButton *>(QLatin1String(name));
}

QComboBox *combo(QWidget *window, const char *name)
{
    return window->findChild<QComboBox *>(QLatin1String(name));
}

// Types over the box's text and leaves it, as the user does.
void type(QWidget *window, const char *name, const QString &text)
{
    // A missing box ends only this helper, since QVERIFY2 returns from the function it stands in.
    // The failure is recorded and the test goes on.
    QLineEdit *box = edit(window, name);
    QVERIFY2(box, name);
    // Key clicks carry Latin-1 only: the text arrives as one edit.
    box->setText(text);
    // setText() emits neither of these signals. The editor does its work when a box is left, such
    // as look-ups, duplicate search and number checks, so without them a typed value would start
    // none of it.
    emit box->textEdited(text);
    emit box->editingFinished();
}

void choose(QWidget *window, const char *name, const QString &item)
{
    QComboBox *box = combo(window, name);
    QVERIFY2(box, name);
    // An unknown item gives the index -1, which clears the selection instead of failing the test.
    box->setCurrentIndex(box->findText(item));
}

// Contains every prompt since the history was last cleared. Tests with several stages call
// Prompt::clearHistory() between them so that whole lists can be compared.
QStringList promptTexts()
{
    QStringList out;
    for (const Prompt::Shown &shown : Prompt::history())
        out << shown.text;
    return out;
}

// A failed query gives -1, so it cannot pass for a count of 0. Tests also use it to read a single
// number column such as NodeId.
int countOf(const QString &sql, const QVariantList &args = {})
{
    return Sql::value(Database::connection(), sql, args).valueOr(-1).toInt();
}

// An owner that keeps the id the editor hands over.
class OwnerWindow : public QWidget, public CustomerEditorOwner
{
public:
    // Appends instead of replacing, so a test sees how often the editor reported a customer and
    // not merely the last id.
    void setNewCustomId(int customId) override { ids << customId; }
    QList<int> ids;
};

} // namespace

class TestEditPerson : public QObject
{
    Q_OBJECT

    std::unique_ptr<WindowFixture> m_folder;
    // Id of the one category that init() creates. A new one is made for each test along with the
    // database.
    int m_category = 0;

    int addCustomer(const QString &name, const QString &company = {}, const QString &mobile = {})
    {
        const SqlResult r = Sql::insert(Database::connection(), QStringLiteral("S_CustomInfo"),
                                        {{QStringLiteral("NodeId"), m_category},
                                         {QStringLiteral("CustomName"), name},
                                         {QStringLiteral("CustomCompany"), company},
                                         {QStringLiteral("mobileNo"), mobile}});
        return r.lastInsertId.toInt();
    }
    // Sets the given right columns to 1, which forbids them, and loads the rights again. The
    // column name is put into the text because SQL cannot bind a name as a parameter. The update
    // has no WHERE and touches all users, so it does not matter which one MIN(User_Id) picks. An
    // empty list forbids nothing further and just loads the rights.
    bool loginWith(const QStringList &forbidden)
    {
        for (const QString &code : forbidden) {
            if (!Sql::exec(QStringLiteral("UPDATE S_User SET %1 = 1").arg(code)))
                return false;
        }
        return DM_ADOConn().loadUserRights(Sql::scalar(QStringLiteral("SELECT MIN(User_Id) FROM S_User")).toInt());
    }

private slots:
    // The program registers every window library's openers before its first window.
    void initTestCase()
    {
        CoreCommands::registerCommands();
        CustomerCommands::registerCommands();
    }

    void init()
    {
        m_folder = std::make_unique<WindowFixture>();
        // The tests expect 10 March 2025 wherever the editor fills in today's date, for instance
        // in the registration date, the last contact and the notice events.
        Clock::setFixed(QDateTime(QDate(2025, 3, 10), QTime(9, 30)));
        QVERIFY(startDataModule(*m_folder));
        // Saving a birthday or a membership end writes reminders to Events, and for that the store
        // must be connected before an editor saves.
        QVERIFY(ScheduleStore().connectStore());
        m_category = Sql::insert(Database::connection(), QStringLiteral("S_ClassType"),
                                 {{QStringLiteral("nodeName"), QStringLiteral("老客户")}, {QStringLiteral("prentId"), 0}})
                         .lastInsertId.toInt();
        QVERIFY(m_category > 0);
        m_folder->write(QStringLiteral("city.xml"), cityFixture);
    }
    void cleanup()
    {
        m_folder.reset();
    }

    // F2 adds a customer in the default category; opened again and saved with a birthday and a
    // membership end, both become reminders.
    void addThroughF2ThenEdit()
    {
        QVERIFY(loginWith({}));
        // The default category is read from this file. It must be written before F2 opens the
        // editor, which then has 老客户 already chosen.
        m_folder->write(QStringLiteral("nodeid.ini"), QByteArray::number(m_category) + "\r\n");
        TFMainFrm main;
        int id = 0;
        WindowDriver<TFEditPerson> adding([&](TFEditPerson *editor) {
            QCOMPARE(editor->windowTitle(), QStringLiteral("添加客户"));
            QVERIFY(editor->isAddMode());
            QCOMPARE(combo(editor, "E_className")->currentText().trimmed(), QStringLiteral("老客户"));
            // The apostrophe would end a string literal in SQL put together from text, so this
            // name checks the insert, the reminder text and the later update as well.
            type(editor, "DBE_name", QStringLiteral("O'Hara"));
            Prompt::setNextAnswer(Prompt::No); // no further customer
            button(editor, "BB_save")->click();
            // The id is taken before the window closes. The No above keeps the saved customer in
            // the editor; a Yes would start a new record, whose id is -1.
            id = editor->currentCustomId();
            editor->reject();
        });
        auto *f2 = main.findChild<QShortcut *>(QStringLiteral("kwqhotkeyF2"));
        QVERIFY(f2);
        // The shortcut's signal is emitted directly, so the test needs neither an active window
        // nor a real key press.
        emit f2->activated();
        QCOMPARE(adding.seen(), 1);
        QCOMPARE(promptTexts(), (QStringList{QStringLiteral("保存完成！"), QStringLiteral("继续录入新记录吗？")}));
        QVERIFY(id > 0);
        QCOMPARE(countOf(QStringLiteral("SELECT NodeId FROM S_CustomInfo WHERE CustomName = ?"), {QStringLiteral("O'Hara")}),
                 m_category);

        Prompt::clearHistory();
        TFEditPerson editor;
        QVERIFY(editor.EditState(QString::number(id)));
        editor.show();
        // An existing customer offers no button for adding the next one.
        QVERIFY(!button(&editor, "BB_append")->isVisible());
        type(&editor, "cxDBDE_birth", QStringLiteral("1990-3-10"));
        choose(&editor, "cbbBirhAlarm", QStringLiteral("公历提醒"));
        type(&editor, "DBDTE_endDate", QStringLiteral("2025-12-31"));
        QVERIFY(editor.savePerson());
        QCOMPARE(promptTexts(), QStringList{QStringLiteral("保存完成！")});
        const QString key = QString::number(id);
        // UserField0 holds the kind of reminder, 2 for the birthday and 3 for the end of
        // membership, and UserField1 the customer's id. One save has to create both.
        QCOMPARE(countOf(QStringLiteral("SELECT count(*) FROM Events WHERE UserField1 = ? AND UserField0 IN ('2', '3')"), {key}), 2);
        QCOMPARE(Sql::scalar(QStringLiteral("SELECT Description FROM Events WHERE UserField1 = ? AND UserField0 = '2'"), {key}).toString(),
                 QStringLiteral("O'Hara:生日快乐[公历1990-3-10]"));

        // Once more without a change: nothing written, the same answer, no question on closing.
        Prompt::clearHistory();
        QVERIFY(editor.savePerson());
        QCOMPARE(promptTexts(), QStringList{QStringLiteral("保存完成！")});
        Prompt::clearHistory();
        editor.reject();
        QVERIFY(!editor.isVisible());
        QVERIFY(promptTexts().isEmpty());
        // The result stays ResultSaved although the last save had nothing to write, so whoever
        // opened the editor still learns that the customer was saved earlier.
        QCOMPARE(editor.result(), int(TFEditPerson::ResultSaved));
    }

    // Follows one new customer through the checks of a save: a missing category stops it for good,
    // a doubtful email address stops it only if the user wants to look again.
    void saveChecks()
    {
        OwnerWindow owner;
        TFEditPerson editor(&owner);
        // Category 0 matches no entry, so the box starts without a selection and the first save
        // has to be refused.
        editor.startNewCustomer(0);
        editor.show();
        QCOMPARE(combo(&editor, "E_className")->currentIndex(), -1);
        type(&editor, "DBE_name", QStringLiteral("张"));
        QVERIFY(!editor.savePerson());
        QCOMPARE(Prompt::lastText(), QStringLiteral("请选择目录！"));
        QCOMPARE(countOf(QStringLiteral("SELECT count(*) FROM S_CustomInfo")), 0);

        QComboBox *category = combo(&editor, "E_className");
        category->setCurrentIndex(category->findData(m_category));
        // setCurrentIndex() does not emit activated, the signal that stands for a choice made by
        // the user.
        emit category->activated(category->currentIndex());
        type(&editor, "DBE_contactEmail", QStringLiteral("someone@localhost"));
        // Yes means the user wants to check the address: the save is given up and the page with
        // the email box comes to the front. The same address is saved further down after a No.
        Prompt::setNextAnswer(Prompt::Yes);
        QVERIFY(!editor.savePerson());
        QCOMPARE(Prompt::lastText(), QStringLiteral("您输入的Email地址可能有误，现在核对吗？"));
        QCOMPARE(editor.findChild<QTabWidget *>(QStringLiteral("PC_editPerson"))->currentWidget()->objectName(),
                 QStringLiteral("TS_Other"));
        // A position that is not in the list yet. The save stores it in the row and also adds it
        // to CustomPosition.ini, so it is offered next time.
        combo(&editor, "cbbPosition")->setEditText(QStringLiteral("采购"));
        Prompt::setNextAnswer(Prompt::No);
        QVERIFY(editor.savePerson());
        // The owner hears of the customer exactly once: the two refused saves before reported
        // nothing.
        QCOMPARE(owner.ids, QList<int>{editor.currentCustomId()});
        const QSqlRecord row = Sql::record(Database::connection(), QStringLiteral("SELECT * FROM S_CustomInfo")).value();
        QCOMPARE(row.value(QStringLiteral("NodeId")).toInt(), m_category);
        QCOMPARE(row.value(QStringLiteral("ContactEmail")).toString(), QStringLiteral("someone@localhost"));
        QCOMPARE(row.value(QStringLiteral("userDefField3")).toString(), QStringLiteral(" "));
        // The new customer's last contact is today's date by the fixed clock, with the time set to
        // midnight.
        QCOMPARE(row.value(QStringLiteral("alarmDate")).toString(), QStringLiteral("2025-03-10 00:00:00"));
        QCOMPARE(row.value(QStringLiteral("CustomPosition")).toString(), QStringLiteral("采购"));
        QVERIFY(m_folder->read(QStringLiteral("CustomPosition.ini")).contains("采购"));
    }

    // Cancel keeps the window open and the lower page unremembered; No closes and remembers.
    void closeQuestion()
    {
        const int id = addCustomer(QStringLiteral("李四"));
        const int face = DM_ADOConn().getFaceNum();
        TFEditPerson editor;
        QVERIFY(editor.EditState(QString::number(id)));
        editor.show();
        auto *lower = editor.findChild<QTabWidget *>(QStringLiteral("pgcOther"));
        // Picks a lower page that differs from the remembered one: page 3 if 2 is remembered,
        // otherwise page 2. Without that, the checks below could pass although nothing had been
        // stored.
        lower->setCurrentIndex(face == 2 ? 3 : 2);
        type(&editor, "DBE_name", QStringLiteral("李四四"));
        Prompt::setNextAnswer(Prompt::Cancel);
        editor.reject();
        QCOMPARE(Prompt::lastText(), QStringLiteral("客户资料已经被修改，是否保存？"));
        QVERIFY(editor.isVisible());
        QCOMPARE(DM_ADOConn().getFaceNum(), face);

        Prompt::setNextAnswer(Prompt::No);
        editor.reject();
        QVERIFY(!editor.isVisible());
        QCOMPARE(editor.result(), int(TFEditPerson::ResultCancelled));
        // The page is remembered in the running program and in S_ComSetup alike, and this happens
        // although the changes to the customer are thrown away.
        QCOMPARE(DM_ADOConn().getFaceNum(), lower->currentIndex());
        QCOMPARE(countOf(QStringLiteral("SELECT faceNum FROM S_ComSetup")), lower->currentIndex());
        QCOMPARE(Sql::scalar(QStringLiteral("SELECT CustomName FROM S_CustomInfo WHERE CustomId = ?"), {id}).toString(),
                 QStringLiteral("李四"));

        // Typing back what was there is no change.
        Prompt::clearHistory();
        TFEditPerson again;
        QVERIFY(again.EditState(QString::number(id)));
        again.show();
        type(&again, "DBE_name", QStringLiteral("李"));
        type(&again, "DBE_name", QStringLiteral("李四"));
        again.reject();
        QVERIFY(!again.isVisible());
        QVERIFY(promptTexts().isEmpty());
    }

    // The rights are loaded before the editors are built. A user who may not save existing
    // customers can still add one, so the save buttons depend on the mode of the editor as well as
    // on the rights.
    void rights()
    {
        QVERIFY(loginWith({QStringLiteral("L2"), QStringLiteral("L14"), QStringLiteral("L18")}));
        TFEditPerson adding;
        adding.startNewCustomer(m_category);
        QVERIFY(button(&adding, "BB_save")->isEnabled());
        QVERIFY(button(&adding, "btnSaveClose")->isEnabled());

        TFEditPerson existing;
        QVERIFY(existing.EditState(QString::number(addCustomer(QStringLiteral("王")))));
        QVERIFY(!button(&existing, "BB_save")->isEnabled());
        QVERIFY(!button(&existing, "btnSaveClose")->isEnabled());
        // The numbers are masked as a password would be, not removed, so the boxes still hold
        // their text.
        QCOMPARE(edit(&existing, "DBE_tel")->echoMode(), QLineEdit::Password);
        QCOMPARE(edit(&existing, "DBE_mobilenum")->echoMode(), QLineEdit::Password);
        auto *pages = existing.findChild<QTabWidget *>(QStringLiteral("PC_editPerson"));
        QVERIFY(!pages->widget(pages->indexOf(existing.findChild<QWidget *>(QStringLiteral("TS_Card"))))->isEnabled());
        // Without the right to save, closing asks nothing even after typing.
        existing.show();
        type(&existing, "DBE_name", QStringLiteral("王二"));
        existing.reject();
        QVERIFY(!existing.isVisible());
        QVERIFY(promptTexts().isEmpty());
    }

    // The birthday sits inside the number. With 15 digits, positions 7 to 12 are yyMMdd: 210202
    // 800101 123 gives 1980-1-1. With 18, positions 7 to 14 are yyyyMMdd: 210202 19800101 123X
    // gives the same day, and the last place may be an X.
    void identityNumber_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<QString>("birthday");
        QTest::addColumn<QStringList>("texts");
        const QString lengthQuestion = QStringLiteral("身份证号码必须是15位或者18位数字，是否需要再检查一下？");
        QTest::newRow("15 digits") << QStringLiteral("210202800101123") << QList<int>{} << QStringLiteral("1980-1-1")
                                   << QStringList{};
        QTest::newRow("18 ending in X") << QStringLiteral("21020219800101123X") << QList<int>{}
                                        << QStringLiteral("1980-1-1") << QStringList{};
        // Ten digits bring up the length question. No goes on and ends in the message that the
        // number is wrong; Yes goes back to the box without it. Neither fills in a birthday.
        QTest::newRow("wrong length, go on") << QStringLiteral("2102021980") << QList<int>{Prompt::No} << QString()
                                             << QStringList{lengthQuestion, QStringLiteral("身份证号码输入有误！")};
        QTest::newRow("wrong length, check again") << QStringLiteral("2102021980") << QList<int>{Prompt::Yes} << QString()
                                                   << QStringList{lengthQuestion};
    }
    void identityNumber()
    {
        QFETCH(QString, number);
        QFETCH(QList<int>, answers);
        TFEditPerson editor;
        editor.startNewCustomer(m_category);
        editor.show();
        // Rows without answers queue nothing: a number of the right length must not ask.
        for (int answer : answers)
            Prompt::setNextAnswer(Prompt::Answer(answer));
        type(&editor, "DBE_personId", number);
        QTEST(edit(&editor, "cxDBDE_birth")->text(), "birthday");
        QTEST(promptTexts(), "texts");
        // The rows with a wrong length leave the birthday empty and end here. For the others the
        // lunar boxes must follow the solar date; the expected values come from the conversion
        // functions rather than from fixed numbers.
        if (!edit(&editor, "cxDBDE_birth")->text().isEmpty()) {
            QVERIFY(editor.record().birthdayChanged);
            const TLunarDate lunar = SolarToLunar(QDate(1980, 1, 1));
            QCOMPARE(combo(&editor, "cbbHzMonth")->currentText(), QString::number(lunar.Month));
            QCOMPARE(combo(&editor, "cbbHZDay")->currentText(), QString::number(lunar.Day));
        }
    }

    // A birthday already typed loses against the one in the identity number. The user is told of
    // both dates but has no choice; the computed date appears with two-digit month and day, the
    // other as it was typed.
    void identityOverridesAnotherBirthday()
    {
        TFEditPerson editor;
        editor.startNewCustomer(m_category);
        editor.show();
        type(&editor, "cxDBDE_birth", QStringLiteral("1981-2-3"));
        type(&editor, "DBE_personId", QStringLiteral("210202800101123"));
        QCOMPARE(Prompt::lastText(), QStringLiteral("根据身份证号码自动计算的生日是：1980-01-01\n\r您已经录入的生日是：1981-2-3\n\r"
                                                     "系统将以身份证生日为准。"));
        QCOMPARE(editor.record().date(QStringLiteral("CustomBirth")), QDate(1980, 1, 1));
    }

    // The question depends on the count of digits, the carrier on the leading ones. +86 is taken
    // off before counting, so +86 139-1234 5678 has eleven digits and passes. 86 without the plus
    // stays part of the number: 8613012345678 counts as thirteen and is asked about, yet still
    // recognised as 联通. Even the two digits 13 yield a carrier.
    void mobileCarrier_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("carrier");
        QTest::addColumn<bool>("asked");
        // Eleven digits after the country code, however they are spaced.
        QTest::newRow("+86 China Mobile") << QStringLiteral("+8613912345678") << QStringLiteral("移动") << false;
        QTest::newRow("+86, blanks and hyphens") << QStringLiteral("+86 139-1234 5678") << QStringLiteral("移动") << false;
        QTest::newRow("86 China Unicom") << QStringLiteral("8613012345678") << QStringLiteral("联通") << true;
        QTest::newRow("two digits") << QStringLiteral("13") << QStringLiteral("移动") << true;
        QTest::newRow("eleven digits") << QStringLiteral("18912345678") << QStringLiteral("电信") << false;
    }
    void mobileCarrier()
    {
        QFETCH(QString, number);
        QFETCH(bool, asked);
        TFEditPerson editor;
        editor.startNewCustomer(m_category);
        editor.show();
        // No means the number is right as it stands. It is then taken over and marks the mobile as
        // changed, whatever its length.
        if (asked)
            Prompt::setNextAnswer(Prompt::No);
        type(&editor, "DBE_mobilenum", number);
        QTEST(combo(&editor, "DBCB_type")->currentText(), "carrier");
        QCOMPARE(promptTexts().contains(QStringLiteral("手机号码通常为11位数字，是否需要再检查一下？")), asked);
        QVERIFY(editor.record().mobileChanged);
    }

    // A new number of the same carrier is still a change: asked about, and relinked at the save.
    void sameCarrierTypoIsAChange()
    {
        const int id = addCustomer(QStringLiteral("赵"), QString(), QStringLiteral("13912345678"));
        TFEditPerson editor;
        QVERIFY(editor.EditState(QString::number(id)));
        editor.show();
        // Yes sends the user back to the box. The ten digits are not counted as a change then, so
        // mobileChanged must still be false.
        Prompt::setNextAnswer(Prompt::Yes);
        type(&editor, "DBE_mobilenum", QStringLiteral("1391234567"));
        QCOMPARE(Prompt::lastText(), QStringLiteral("手机号码通常为11位数字，是否需要再检查一下？"));
        QVERIFY(!editor.record().mobileChanged);
        Prompt::clearHistory();
        // Differs from the stored number in its last digit only. The carrier box does not change,
        // so the comparison has to be made on the number itself.
        type(&editor, "DBE_mobilenum", QStringLiteral("13912345670"));
        QVERIFY(promptTexts().isEmpty());
        QVERIFY(editor.record().mobileChanged);
    }

    // City and area code look each other up when their boxes are left. Empty boxes are filled
    // without a question, and a filled one is replaced only if the user agrees.
    void cityLookUp()
    {
        TFEditPerson editor;
        editor.startNewCustomer(m_category);
        editor.show();
        // The table has 大连 without the ending 市. The look-up finds it all the same, and the box
        // keeps the text as typed.
        type(&editor, "cxDBTE_City", QStringLiteral("大连市"));
        QVERIFY(promptTexts().isEmpty()); // no questions, and no second look-up from the area code
        QCOMPARE(edit(&editor, "cxDBTE_TelCode")->text(), QStringLiteral("0411"));
        QCOMPARE(edit(&editor, "DBE_province")->text(), QStringLiteral("辽宁"));
        QCOMPARE(edit(&editor, "DBE_PostCOde")->text(), QStringLiteral("116000"));
        // Leaving the area code box would normally look up the city. As city and code already
        // agree, 大连市 must not be overwritten with the 大连 of the table.
        emit edit(&editor, "cxDBTE_TelCode")->editingFinished();
        QVERIFY(promptTexts().isEmpty());
        QCOMPARE(edit(&editor, "cxDBTE_City")->text(), QStringLiteral("大连市"));

        // A different code already there is only replaced on Yes.
        TFEditPerson other;
        other.startNewCustomer(m_category);
        other.show();
        type(&other, "cxDBTE_TelCode", QStringLiteral("0412"));
        // Drops whatever typing the code 0412 may have shown, so that the comparison below sees
        // the question about the city alone.
        Prompt::clearHistory();
        Prompt::setNextAnswer(Prompt::No);
        type(&other, "cxDBTE_City", QStringLiteral("大连"));
        QCOMPARE(promptTexts(), QStringList{QStringLiteral("大连的区号从系统中读取的是：0411\n\r您填写的是：0412\n\r使用系统读取的吗？")});
        QCOMPARE(edit(&other, "cxDBTE_TelCode")->text(), QStringLiteral("0412"));
        // The No concerns the area code alone. The postcode was empty and is filled in regardless.
        QCOMPARE(edit(&other, "DBE_PostCOde")->text(), QStringLiteral("116000"));

        // An area code fills the city.
        TFEditPerson byCode;
        byCode.startNewCustomer(m_category);
        byCode.show();
        Prompt::clearHistory();
        type(&byCode, "cxDBTE_TelCode", QStringLiteral("0898"));
        QCOMPARE(edit(&byCode, "cxDBTE_City")->text(), QStringLiteral("海口"));
        QVERIFY(promptTexts().isEmpty());
    }

    void unreadableCityTable()
    {
        // The first 60 bytes stop just after the opening root tag, so the document is never closed
        // and cannot be parsed.
        m_folder->write(QStringLiteral("city.xml"), cityFixture.left(60));
        TFEditPerson editor;
        editor.startNewCustomer(m_category);
        editor.show();
        type(&editor, "cxDBTE_City", QStringLiteral("大连"));
        // One failed look-up gives one error, not one for each box it would have filled.
        QCOMPARE(Prompt::history().size(), 1);
        QCOMPARE(Prompt::history().first().kind, Prompt::Error);
        QVERIFY(edit(&editor, "cxDBTE_TelCode")->text().isEmpty());
        // The guard was let go: the area code still looks up (and fails the same way).
        type(&editor, "cxDBTE_TelCode", QStringLiteral("0411"));
        QCOMPARE(Prompt::history().size(), 2);
    }

    void lunarBirthday()
    {
        // A lunar month of 29 days.
        int year = 1990;
        // Starts at the first lunar month of 1990 and moves on, into the next year after month 12,
        // until a month has 29 days. In such a month day 30 does not exist, which is the invalid
        // input needed below.
        int month = 1;
        while (GetLunarMonthDays(year, month) != 29) {
            if (++month > 12) {
                month = 1;
                ++year;
            }
        }
        TFEditPerson editor;
        editor.startNewCustomer(m_category);
        editor.show();
        // Selecting an item in code does not close a drop-down list, so closedUp is emitted by
        // hand. The editor works on that signal, after the user has finished choosing.
        auto pick = [&](const char *name, int value) {
            auto *box = editor.findChild<DropDownComboBox *>(QLatin1String(name));
            box->setCurrentIndex(box->findText(QString::number(value)));
            emit box->closedUp();
        };
        // Year and month alone are no date yet, so the editor neither converts nor complains
        // before a day is picked.
        pick("cbbHzYear", year);
        pick("cbbHzMonth", month);
        QVERIFY(promptTexts().isEmpty());
        pick("cbbHZDay", 30);
        QCOMPARE(Prompt::lastText(), QStringLiteral("该日期不是个合法的农历日期："));
        // An impossible lunar date must not turn into a nearby solar one: the record keeps no
        // birthday at all.
        QVERIFY(!editor.record().date(QStringLiteral("CustomBirth")).isValid());

        pick("cbbHZDay", 29);
        const QDate solar = LunarToSolar({year, month, 29, false});
        // Record, solar box and lunar day box must agree afterwards. Filling the solar box from
        // the lunar date must not change the lunar choice in turn.
        QCOMPARE(editor.record().date(QStringLiteral("CustomBirth")), solar);
        QCOMPARE(edit(&editor, "cxDBDE_birth")->text(), solar.toString(QStringLiteral("yyyy-M-d")));
        QCOMPARE(combo(&editor, "cbbHZDay")->currentText(), QStringLiteral("29"));
        QVERIFY(editor.record().birthdayChanged);
    }

    void duplicateList()
    {
        const int known = addCustomer(QStringLiteral("张三丰"));
        TFEditPerson editor;
        editor.startNewCustomer(m_category);
        editor.show();
        int rows = -1;
        WindowDriver<TFRepeatList> list([&](TFRepeatList *window) {
            rows = window->rowCount();
            // The message may come after the list window has already appeared, so the driver waits
            // for it instead of checking once.
            QTRY_COMPARE(Prompt::lastText(), QStringLiteral("该记录已经存在。"));
            window->findChild<QPushButton *>(QStringLiteral("btnClose"))->click();
        });
        type(&editor, "DBE_name", QStringLiteral("张三丰"));
        QCOMPARE(list.seen(), 1);
        QCOMPARE(rows, 1);

        // Editing an existing customer looks for nobody.
        TFEditPerson existing;
        QVERIFY(existing.EditState(QString::number(known)));
        existing.show();
        // The same name as before, and the driver is still alive: its count stays 1 because an
        // existing customer would otherwise be reported as a duplicate of itself.
        type(&existing, "DBE_name", QStringLiteral("张三丰"));
        QCOMPARE(list.seen(), 1);
    }

    void perpetualCalendarGivesTheBirthday()
    {
        TFEditPerson editor;
        editor.startNewCustomer(m_category);
        editor.show();
        type(&editor, "cxDBDE_birth", QStringLiteral("1985-7-3"));
        editor.findChild<QTabWidget *>(QStringLiteral("PC_editPerson"))->setCurrentIndex(1);
        WindowDriver<TFCnCal> calendar([](TFCnCal *window) {
            auto *back = window->findChild<QPushButton *>(QStringLiteral("btnReturn"));
            // The button for handing the date back is there because the calendar was opened from
            // the editor. Its click closes the window and puts the date in place of 1985-7-3.
            QVERIFY(back->isVisible());
            window->setDate(QDate(1986, 2, 9));
            back->click();
        });
        button(&editor, "btnCnCal")->click();
        QCOMPARE(calendar.seen(), 1);
        QCOMPARE(editor.record().date(QStringLiteral("CustomBirth")), QDate(1986, 2, 9));
        QCOMPARE(edit(&editor, "cxDBDE_birth")->text(), QStringLiteral("1986-2-9"));
        // 9 February 1986 is the first day of a lunar year, so the month box has to move to the
        // new year's first month.
        QCOMPARE(combo(&editor, "cbbHzMonth")->currentText(), QString::number(SolarToLunar(QDate(1986, 2, 9)).Month));
    }

    void defaultAreaAndOrders()
    {
        // The declaration says GB2312, so the text is converted to those bytes before writing.
        // city.xml, by contrast, is UTF-8.
        m_folder->write(QStringLiteral("DefaultArea.xml"),
                        Gbk::encode(QStringLiteral("<?xml version=\"1.0\" encoding=\"GB2312\"?>\n<默认地区设置><MyNode>"
                                                   "<城市>大连</城市><省份>辽宁</省份><区号>0411</区号><邮编>116000</邮编>"
                                                   "<地址>中山路1号</地址><县区>中山区</县区></MyNode></默认地区设置>")));
        TFEditPerson editor;
        editor.startNewCustomer(m_category);
        editor.show();
        // Typed before the area is filled in, so that the default address 中山路1号 meets a box that
        // is already in use.
        type(&editor, "DBE_address", QStringLiteral("人民路2号"));
        editor.findChild<QAction *>(QStringLiteral("N_FillArea"))->trigger();
        QVERIFY(promptTexts().isEmpty());
        QCOMPARE(edit(&editor, "cxDBTE_City")->text(), QStringLiteral("大连"));
        QCOMPARE(edit(&editor, "DBEdit10")->text(), QStringLiteral("中山区"));
        QCOMPARE(edit(&editor, "DBE_PostCOde")->text(), QStringLiteral("116000"));
        QCOMPARE(edit(&editor, "DBE_address")->text(), QStringLiteral("人民路2号")); // an address is kept

        // A shop order: a new record with the buyer's details, its city looked up.
        TFEditPerson order;
        order.show();
        order.fillFromOrder(QStringLiteral("买家"), QStringLiteral("13012345678"), QString(), QStringLiteral("海口市"),
                            QString(), QString(), QString(), QStringLiteral("海秀路"), QString(), QStringLiteral("buyer01"));
        // The order turns the shown editor into a new record without a category, which the user
        // still has to choose before saving.
        QVERIFY(order.isAddMode());
        QCOMPARE(combo(&order, "E_className")->currentIndex(), -1);
        QCOMPARE(combo(&order, "DBCB_type")->currentText(), QStringLiteral("联通"));
        // No area code is passed in. 0898 comes from looking up 海口市, which the table lists as 海口.
        QCOMPARE(edit(&order, "cxDBTE_TelCode")->text(), QStringLiteral("0898"));
        QCOMPARE(edit(&order, "DBE_taobao")->text(), QStringLiteral("buyer01"));
        // The mobile counts as changed although nobody typed it. The order brings no telephone, so
        // telChanged stays false.
        QVERIFY(order.record().mobileChanged);
        QVERIFY(!order.record().telChanged);
    }

    // After a save the customer list's editor offers the next new customer; a new one over
    // unsaved typing asks first.
    void continueAdding()
    {
        TFEditPerson editor;
        editor.startNewCustomer(m_category);
        editor.show();
        type(&editor, "DBE_name", QStringLiteral("周一"));
        Prompt::setNextAnswer(Prompt::Yes);
        button(&editor, "BB_save")->click();
        QCOMPARE(promptTexts(), (QStringList{QStringLiteral("保存完成！"), QStringLiteral("继续录入新记录吗？")}));
        QVERIFY(editor.isAddMode());
        // -1 stands for a customer not saved yet. The name is cleared, while the category carries
        // over and the registration date is set afresh from the clock.
        QCOMPARE(editor.currentCustomId(), -1);
        QVERIFY(edit(&editor, "DBE_name")->text().isEmpty());
        QCOMPARE(combo(&editor, "E_className")->currentData().toInt(), m_category);
        QCOMPARE(edit(&editor, "DBDTE_curDate")->text(), QStringLiteral("2025-3-10"));

        type(&editor, "DBE_name", QStringLiteral("周二"));
        Prompt::clearHistory();
        // Cancel leaves the typed name in place. The Ok further down saves 周二 and then empties the
        // form, which brings the count to 2.
        Prompt::setNextAnswer(Prompt::Cancel);
        button(&editor, "BB_append")->click();
        QCOMPARE(promptTexts(), QStringList{QStringLiteral("客户资料已经被修改，保存后继续？")});
        QCOMPARE(edit(&editor, "DBE_name")->text(), QStringLiteral("周二"));
        Prompt::setNextAnswer(Prompt::Ok);
        button(&editor, "BB_append")->click();
        QVERIFY(edit(&editor, "DBE_name")->text().isEmpty());
        QCOMPARE(countOf(QStringLiteral("SELECT count(*) FROM S_CustomInfo WHERE NodeId = ?"), {m_category}), 2);
    }

    // The memo keeps at most 4000 bytes (2000 Chinese characters), also from a paste.
    void memoKeepsItsLimit()
    {
        TFEditPerson editor;
        editor.startNewCustomer(m_category);
        editor.show();
        type(&editor, "DBE_name", QStringLiteral("周三"));
        auto *memo = editor.findChild<QPlainTextEdit *>(QStringLiteral("DBMemo1"));
        memo->setFocus();
        // One letter and 2000 Chinese characters make 1 + 2 x 2000 = 4001 bytes, one too many.
        // Half a character cannot be cut off, so a whole one goes and 1 + 2 x 1999 = 3999 bytes
        // remain.
        memo->insertPlainText(QStringLiteral("a") + QString(2000, QChar(0x4E2D)));
        QCOMPARE(memo->toPlainText(), QStringLiteral("a") + QString(1999, QChar(0x4E2D)));
        button(&editor, "BB_save")->click();
        // SQLite's length() counts characters and not bytes: the letter and 1999 Chinese
        // characters are 2000.
        QCOMPARE(countOf(QStringLiteral("SELECT count(*) FROM S_CustomInfo WHERE CustomName = ? AND length(customMemo) = 2000"),
                         {QStringLiteral("周三")}),
                 1);
    }

    // A follow-up added from the editor's own tab stamps the last contact, and an SMS and another
    // station's new mobile number come in while the editor is open: 保存并关闭 writes the name
    // typed and leaves all of that standing, without a question.
    void saveAndCloseKeepsWhatOthersWrote()
    {
        const int id = addCustomer(QStringLiteral("李四"), {}, QStringLiteral("13900000001"));
        // Old dates make it visible who writes them: only the follow-up added below can bring them
        // to 10 March 2025.
        QVERIFY(Sql::exec(QStringLiteral("UPDATE S_CustomInfo SET alarmDate = '2024-01-05 00:00:00', "
                                         "LastTraceDate = '2024-01-05 00:00:00' WHERE CustomId = ?"),
                          {id}));
        TFEditPerson editor;
        QVERIFY(editor.EditState(QString::number(id)));
        editor.show();
        type(&editor, "DBE_name", QStringLiteral("李四四"));
        {
            WindowDriver<TFEditHis> adding([](TFEditHis *his) {
                child<QComboBox>(his, "cbbSubject")->setEditText(QStringLiteral("回访"));
                button(his, "BB_save")->click();
            });
            // The name is typed but not saved at this point. Adding the follow-up stamps the
            // customer row by itself, as the next check shows, while the editor still holds the
            // row as it was loaded.
            button(&editor, "BB_appendComm")->click();
            QCOMPARE(adding.seen(), 1);
        }
        QCOMPARE(Sql::scalar(QStringLiteral("SELECT alarmDate FROM S_CustomInfo WHERE CustomId = ?"), {id}).toString(),
                 QStringLiteral("2025-03-10 00:00:00"));
        // Written past the editor, as another station would do. The mobile number loaded into the
        // editor is now out of date and must not be written back.
        QVERIFY(Sql::exec(QStringLiteral("UPDATE S_CustomInfo SET mobileNo = '13900000002', LastSmsDate = '2025-03-09 00:00:00' "
                                         "WHERE CustomId = ?"),
                          {id}));

        Prompt::clearHistory();
        button(&editor, "btnSaveClose")->click();
        QCOMPARE(promptTexts(), QStringList{QStringLiteral("保存完成！")});
        QVERIFY(!editor.isVisible());
        QCOMPARE(editor.result(), int(TFEditPerson::ResultSaved));
        const QSqlRecord row =
            Sql::record(Database::connection(), QStringLiteral("SELECT * FROM S_CustomInfo WHERE CustomId = ?"), {id}).value();
        QCOMPARE(row.value(QStringLiteral("CustomName")).toString(), QStringLiteral("李四四"));
        QCOMPARE(row.value(QStringLiteral("alarmDate")).toString(), QStringLiteral("2025-03-10 00:00:00"));
        QCOMPARE(row.value(QStringLiteral("LastTraceDate")).toString(), QStringLiteral("2025-03-10 00:00:00"));
        // The user never touched the number, so the stored value stands. Had the save written the
        // whole form, 13900000001 would be back and the two dates would be old again.
        QCOMPARE(row.value(QStringLiteral("mobileNo")).toString(), QStringLiteral("13900000002"));
        QCOMPARE(row.value(QStringLiteral("LastSmsDate")).toString(), QStringLiteral("2025-03-09 00:00:00"));
    }

    // The telephone typed here was changed elsewhere too: the editor says so and does what the
    // answer says, then shows what stands.
    void conflictQuestion_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("expected");
        QTest::newRow("yes keeps mine") << int(Prompt::Yes) << QStringLiteral("0411-3333333");
        QTest::newRow("no takes theirs") << int(Prompt::No) << QStringLiteral("0411-2222222");
    }
    void conflictQuestion()
    {
        QFETCH(int, answer);
        QFETCH(QString, expected);
        const int id = addCustomer(QStringLiteral("王五"));
        // Three values are in play: 1111111 as loaded, 3333333 typed here, 2222222 stored by
        // someone else in the meantime. A conflict needs all three to differ, so this value must
        // be in place before EditState() reads the row.
        QVERIFY(Sql::exec(QStringLiteral("UPDATE S_CustomInfo SET ContactTel = '0411-1111111' WHERE CustomId = ?"), {id}));
        TFEditPerson editor;
        QVERIFY(editor.EditState(QString::number(id)));
        editor.show();
        type(&editor, "DBE_tel", QStringLiteral("0411-3333333"));
        // Changed here alone, so the question does not mention it, and it must be saved whichever
        // answer is given.
        type(&editor, "DBE_name", QStringLiteral("王五五"));
        QVERIFY(Sql::exec(QStringLiteral("UPDATE S_CustomInfo SET ContactTel = '0411-2222222' WHERE CustomId = ?"), {id}));

        Prompt::clearHistory();
        Prompt::setNextAnswer(Prompt::Answer(answer));
        button(&editor, "BB_save")->click();
        QCOMPARE(promptTexts(),
                 (QStringList{QStringLiteral("您修改期间，其他用户也修改了该客户的资料：\n"
                                             "\n联系电话：您改为“0411-3333333”，对方改为“0411-2222222”"
                                             "\n\n保留您的修改吗？\n选“是”保留您的修改，选“否”采用对方的修改。"),
                              QStringLiteral("保存完成！")}));
        QCOMPARE(Prompt::history().first().kind, Prompt::Question);
        QCOMPARE(Sql::scalar(QStringLiteral("SELECT ContactTel FROM S_CustomInfo WHERE CustomId = ?"), {id}).toString(), expected);
        QCOMPARE(Sql::scalar(QStringLiteral("SELECT CustomName FROM S_CustomInfo WHERE CustomId = ?"), {id}).toString(),
                 QStringLiteral("王五五"));
        // The box shows what is stored after the save, which for No is the other user's number and
        // not the one typed.
        QCOMPARE(edit(&editor, "DBE_tel")->text(), expected);
    }

    // An editor opened only to look saves nothing and asks nothing; one opened from a contact
    // record saves but keeps the contact records. A reload (rights applied again) keeps both.
    void lockedEditor_data()
    {
        QTest::addColumn<bool>("viewOnly");
        QTest::newRow("view only") << true;
        QTest::newRow("from a contact record") << false;
    }
    void lockedEditor()
    {
        QFETCH(bool, viewOnly);
        const int id = addCustomer(QStringLiteral("李四"));
        QVERIFY(Sql::insert(Database::connection(), QStringLiteral("S_CustomHistory"),
                            {{QStringLiteral("customId"), id},
                             {QStringLiteral("recNo"), QStringLiteral("1")},
                             {QStringLiteral("recSubject"), QStringLiteral("回访")}}));
        TFEditPerson editor;
        QVERIFY(editor.EditState(QString::number(id)));
        if (viewOnly)
            editor.setViewOnly();
        else
            editor.lockContactRecords();
        // Loading the customer a second time applies the rights again, which could switch the
        // buttons back on. The locks were set before this and have to survive it.
        QVERIFY(editor.EditState(QString::number(id)));
        editor.show();
        QCOMPARE(editor.isViewOnly(), viewOnly);
        for (const char *name : {"BB_append", "BB_appendComm", "BB_editComm", "BB_deleteComm"})
            QVERIFY2(!button(&editor, name)->isEnabled(), name);
        QCOMPARE(button(&editor, "BB_save")->isEnabled(), !viewOnly);
        QCOMPARE(button(&editor, "btnSaveClose")->isEnabled(), !viewOnly);
        {
            // This window must not open. If it did, the driver would close it and count it, so the
            // test would fail instead of hanging in a dialog.
            WindowDriver<TFEditHis> record([](TFEditHis *his) { his->reject(); });
            auto *grid = editor.findChild<QAbstractItemView *>(QStringLiteral("DBGE_slave"));
            QVERIFY(grid);
            QCOMPARE(grid->model()->rowCount(), 1);
            emit grid->doubleClicked(grid->model()->index(0, 0));
            QCOMPARE(record.seen(), 0);
        }

        // The text is set by code and so arrives even in a view-only editor. That makes it a real
        // test of savePerson(), which must return false and write nothing, and of closing, which
        // must not ask about the change.
        type(&editor, "DBE_name", QStringLiteral("李四四"));
        QCOMPARE(editor.savePerson(), !viewOnly);
        editor.reject();
        QVERIFY(!editor.isVisible());
        QCOMPARE(promptTexts(), viewOnly ? QStringList() : QStringList{QStringLiteral("保存完成！")});
        QCOMPARE(Sql::scalar(QStringLiteral("SELECT CustomName FROM S_CustomInfo WHERE CustomId = ?"), {id}).toString(),
                 viewOnly ? QStringLiteral("李四") : QStringLiteral("李四四"));
    }

    // An opener that brings one customer (an order page, a phone-book entry, a caller) gets no
    // offer of the next.
    void singleEntryOffersNoNext()
    {
        TFEditPerson editor;
        editor.startNewCustomer(m_category);
        editor.setSingleEntry();
        editor.lockMobileNumber();
        // The mobile box is disabled, yet the preset value still goes into the record and is saved
        // with the customer.
        editor.presetColumn(QStringLiteral("mobileNo"), QStringLiteral("13912345678"));
        editor.show();
        QVERIFY(!button(&editor, "BB_append")->isVisible());
        QVERIFY(!edit(&editor, "DBE_mobilenum")->isEnabled());
        type(&editor, "DBE_name", QStringLiteral("周一"));
        // No answer is queued because the offer of a next customer must not come. The editor then
        // holds the saved customer and is no longer in add mode.
        button(&editor, "BB_save")->click();
        QCOMPARE(promptTexts(), QStringList{QStringLiteral("保存完成！")});
        QVERIFY(!editor.isAddMode());
        QCOMPARE(Sql::scalar(QStringLiteral("SELECT mobileNo FROM S_CustomInfo WHERE CustomName = ?"), {QStringLiteral("周一")})
                     .toString(),
                 QStringLiteral("13912345678"));
    }

    // A caller's number: the box it came in takes the focus, a telephone with the number selected.
    void callerNumberTakesTheFocus_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("focused");
        QTest::addColumn<QString>("selected");
        // The mobile must match as a whole. A telephone may be stored with its area code: 88886666
        // is found in 0411-88886666, and only the matching part is selected. A number that fits
        // neither still leads to the telephone box, with nothing selected.
        QTest::newRow("the mobile") << QStringLiteral("13912345678") << QStringLiteral("DBE_mobilenum") << QString();
        QTest::newRow("the telephone") << QStringLiteral("88886666") << QStringLiteral("DBE_tel")
                                       << QStringLiteral("88886666");
        QTest::newRow("neither") << QStringLiteral("5551234") << QStringLiteral("DBE_tel") << QString();
    }
    void callerNumberTakesTheFocus()
    {
        QFETCH(QString, number);
        QFETCH(QString, focused);
        QFETCH(QString, selected);
        const int id = addCustomer(QStringLiteral("来电"), {}, QStringLiteral("13912345678"));
        QVERIFY(Sql::exec(QStringLiteral("UPDATE S_CustomInfo SET ContactTel = ? WHERE CustomId = ?"),
                          {QStringLiteral("0411-88886666"), id}));
        TFEditPerson editor;
        QVERIFY(editor.EditState(QString::number(id)));
        editor.show();
        editor.focusCallerNumber(number);
        // focusWidget() names the child that has or would get the focus, so the check does not
        // need the window to be active.
        QCOMPARE(editor.focusWidget()->objectName(), focused);
        QCOMPARE(edit(&editor, "DBE_tel")->selectedText(), selected);
    }

    void pickListLabels()
    {
        // The file must exist before the editor is built or shown, so that the box starts with one
        // position to compare with.
        m_folder->write(QStringLiteral("CustomPosition.ini"), "经理\r\n");
        TFEditPerson editor;
        editor.startNewCustomer(m_category);
        editor.show();
        QCOMPARE(combo(&editor, "cbbPosition")->count(), 1);
        QString caption;
        // A click on the label opens the list for editing. Saving and closing it must reload the
        // box at once, without opening the editor again.
        WindowDriver<TFHowSendList> list([&](TFHowSendList *window) {
            caption = window->windowTitle();
            window->findChild<QPlainTextEdit *>(QStringLiteral("Memo1"))->setPlainText(QStringLiteral("经理\n主管\n"));
            window->findChild<QPushButton *>(QStringLiteral("BB_save"))->click();
            window->findChild<QPushButton *>(QStringLiteral("bb_exit"))->click();
        });
        QTest::mouseClick(editor.findChild<QLabel *>(QStringLiteral("lblPosition")), Qt::LeftButton);
        QCOMPARE(list.seen(), 1);
        QCOMPARE(caption, QStringLiteral("编辑职务列表"));
        QCOMPARE(combo(&editor, "cbbPosition")->count(), 2);
        QCOMPARE(combo(&editor, "cbbPosition")->itemText(1), QStringLiteral("主管"));
    }

    // 归属业务员 opens the salespeople list the sales windows own and reloads the box after a save.
    void salespeopleButton()
    {
        m_folder->write(QStringLiteral("saleName.ini"), "小王\r\n");
        {
            TFEditPerson editor;
            // Nobody has supplied a way to edit the salespeople yet, so the button is off. The
            // inner block ends this editor before the opener is set.
            QVERIFY(!button(&editor, "sb_whoSale")->isEnabled());
        }
        CustomerOpeners::instance().editSalespeople = [&](QWidget *owner) {
            // Stands in for the real list window: it writes the new file and returns true, the
            // sign for the editor to read the box again. It also makes sure that the editor passes
            // itself or another widget as owner.
            m_folder->write(QStringLiteral("saleName.ini"), "小王\r\n小李\r\n");
            return owner != nullptr;
        };
        // The openers are shared by the whole program and the lambda refers to this test's
        // variables. The guard takes it out even when a failed check leaves the function early.
        const auto restore = qScopeGuard([] { CustomerOpeners::instance().editSalespeople = nullptr; });
        TFEditPerson editor;
        editor.startNewCustomer(m_category);
        editor.show();
        QCOMPARE(combo(&editor, "cxDBCB_whoSale")->count(), 1);
        button(&editor, "sb_whoSale")->click();
        QCOMPARE(combo(&editor, "cxDBCB_whoSale")->count(), 2);
        QCOMPARE(combo(&editor, "cxDBCB_whoSale")->itemText(1), QStringLiteral("小李"));
    }

    // Enter goes to the next box, except in the memo, where it starts a new line.
    void enterMovesOn()
    {
        TFEditPerson editor;
        editor.startNewCustomer(m_category);
        editor.show();
        // A box gets the real keyboard focus only in an active window, so the test waits for that
        // before it looks at hasFocus().
        QVERIFY(QTest::qWaitForWindowActive(&editor));
        QLineEdit *name = edit(&editor, "DBE_name");
        name->setFocus();
        QTRY_VERIFY(name->hasFocus());
        QTest::keyClick(name, Qt::Key_Return);
        // Enter has to leave the box without pressing a default button, which would save or close.
        // That is why the window is checked to be still open.
        QVERIFY(!name->hasFocus());
        QVERIFY(editor.isVisible());
    }

    // A customer saved from the duplicate list counts as a save of the editor that showed it.
    void savingFromTheDuplicateList()
    {
        addCustomer(QStringLiteral("张三丰"));
        TFEditPerson editor;
        editor.startNewCustomer(m_category);
        editor.show();
        WindowDriver<TFRepeatList> list([](TFRepeatList *window) {
            auto *grid = window->findChild<QAbstractItemView *>(QStringLiteral("DBGE_list"));
            grid->setCurrentIndex(grid->model()->index(0, 0));
            // The double click opens the existing customer in a second editor, which is worked
            // through by the other driver before this call returns. Only then is the list closed.
            emit grid->doubleClicked(grid->currentIndex());
            window->findChild<QPushButton *>(QStringLiteral("btnClose"))->click();
        });
        int viewed = 0;
        WindowDriver<TFEditPerson> second([&](TFEditPerson *window) {
            // The driver goes by window type and the editor under test is a TFEditPerson too, so
            // it has to be left alone here.
            if (window == &editor)
                return;
            ++viewed;
            QCOMPARE(window->windowTitle(), QStringLiteral("查看客户资料"));
            type(window, "DBE_QQ", QStringLiteral("12345"));
            QVERIFY(window->savePerson());
            window->reject();
        });
        type(&editor, "DBE_name", QStringLiteral("张三丰"));
        QCOMPARE(list.seen(), 1);
        QCOMPARE(viewed, 1);
        QCOMPARE(countOf(QStringLiteral("SELECT count(*) FROM S_CustomInfo WHERE userDefField1 = '12345'")), 1);
        // The outer editor still holds a typed name and asks on closing. The answer No throws it
        // away, so the table keeps its one customer.
        Prompt::setNextAnswer(Prompt::No); // the typed name is not saved
        editor.reject();
        QVERIFY(!editor.isVisible());
        QCOMPARE(countOf(QStringLiteral("SELECT count(*) FROM S_CustomInfo")), 1);
        // Nothing of this editor's own was saved, yet it reports a save, because the customer list
        // behind it has to show the change made through the duplicate list.
        QCOMPARE(editor.result(), int(TFEditPerson::ResultSaved));
    }

    void sameCompanyTab()
    {
        // Three customers share a company exactly; 丁 has a longer name that begins the same way.
        // The tab counts 乙 and 丙, leaving out the customer being edited and 丁.
        const int first = addCustomer(QStringLiteral("甲"), QStringLiteral("大连百货"));
        addCustomer(QStringLiteral("乙"), QStringLiteral("大连百货"));
        addCustomer(QStringLiteral("丙"), QStringLiteral("大连百货"));
        addCustomer(QStringLiteral("丁"), QStringLiteral("大连百货公司"));
        TFEditPerson editor;
        QVERIFY(editor.EditState(QString::number(first)));
        editor.show();
        auto *lower = editor.findChild<QTabWidget *>(QStringLiteral("pgcOther"));
        const int tab = lower->indexOf(editor.findChild<QWidget *>(QStringLiteral("tsOtherSame")));
        QCOMPARE(lower->tabText(tab), QStringLiteral("同单位联系人(2)"));

        auto *grid = editor.findChild<QAbstractItemView *>(QStringLiteral("DBGE_Same"));
        QStringList titles;
        for (int column = 0; column < grid->model()->columnCount(); ++column)
            titles << grid->model()->headerData(column, Qt::Horizontal).toString();
        QCOMPARE(titles, (QStringList{QStringLiteral("姓名"), QStringLiteral("性别"), QStringLiteral("年龄"), QStringLiteral("职务"),
                                      QStringLiteral("部门"), QStringLiteral("客户类型"), QStringLiteral("手机号码"),
                                      QStringLiteral("联系电话"), QStringLiteral("电子邮件")}));
        grid->selectAll();
        grid->setCurrentIndex(grid->model()->index(0, 0));
        Prompt::setNextAnswer(Prompt::No);
        button(&editor, "btnDeleteSame")->click();
        QCOMPARE(Prompt::history().last().text, QStringLiteral("确定要删除所选记录吗？\n\r\n\r删除后将不可恢复！"));
        QCOMPARE(Prompt::history().last().caption, QStringLiteral("警告"));

        // Both selected, one with a sale: that one stays and is named, the other goes.
        const int second = Sql::value(Database::connection(), QStringLiteral("SELECT CustomId FROM S_CustomInfo WHERE CustomName = ?"),
                                      {QStringLiteral("乙")}).value().toInt();
        QVERIFY(Sql::insert(Database::connection(), QStringLiteral("S_SaleMaster"),
                            {{QStringLiteral("CustomId"), second}, {QStringLiteral("SaleNo"), QStringLiteral("S1")}}));
        // The selection is made again before the second click. The sale was added in between and
        // is found at the time of deleting, not when the tab was filled.
        grid->selectAll();
        Prompt::setNextAnswer(Prompt::Yes);
        button(&editor, "btnDeleteSame")->click();
        QCOMPARE(Prompt::lastText(), QStringLiteral("客户：乙 有销售记录，不能删除！"));
        QCOMPARE(lower->tabText(tab), QStringLiteral("同单位联系人(1)"));
        QCOMPARE(Sql::value(Database::connection(), QStringLiteral("SELECT count(*) FROM S_CustomInfo WHERE CustomName = ?"),
                            {QStringLiteral("丙")}).value().toInt(), 0);

        // A company typed like another offers the similar names; closing the offer keeps the typed one.
        QStringList offered;
        WindowDriver<TFSearchCompany> similar([&](TFSearchCompany *picker) {
            // Each opening of the picker adds its names, so the comparison further down would also
            // notice an offer that came once too often.
            offered << itemTexts(picker->findChild<QListWidget *>(QStringLiteral("DBGE_list")));
            picker->reject();
        });
        type(&editor, "DBE_company", QStringLiteral("大连百货公司"));
        QCOMPARE(lower->tabText(tab), QStringLiteral("同单位联系人(1)")); // 丁
        // Without a company the tab shows its plain title with no number, and adding a contact is
        // refused with a message.
        type(&editor, "DBE_company", QString());
        QCOMPARE(lower->tabText(tab), QStringLiteral("同单位联系人"));
        Prompt::clearHistory();
        button(&editor, "btnAddSame")->click();
        QCOMPARE(Prompt::lastText(), QStringLiteral("请先填写单位名称！"));

        // A contact added from the tab shares the company, which it cannot change.
        type(&editor, "DBE_company", QStringLiteral("大连百货"));
        QCOMPARE(offered, (QStringList{QStringLiteral("大连百货"), QStringLiteral("大连百货公司")}));
        // Saved so that the company is in the database again before the contact is added; the new
        // count includes the contact but not this customer.
        QVERIFY(editor.savePerson());
        {
            bool contactSeen = false;
            WindowDriver<TFEditPerson> added([&](TFEditPerson *contact) {
                if (contact == &editor)
                    return;
                contactSeen = true;
                // The contact's editor gets the company from this one and locks it, because
                // another company would take the contact out of the tab it was added from.
                QCOMPARE(contact->windowTitle(), QStringLiteral("新增同单位其他联系人资料"));
                QVERIFY(!edit(contact, "DBE_company")->isEnabled());
                QCOMPARE(edit(contact, "DBE_company")->text(), QStringLiteral("大连百货"));
                type(contact, "DBE_name", QStringLiteral("戊"));
                Prompt::setNextAnswer(Prompt::No);
                button(contact, "BB_save")->click();
                contact->reject();
            });
            button(&editor, "btnAddSame")->click();
            QVERIFY(contactSeen);
        }
        QCOMPARE(lower->tabText(tab), QStringLiteral("同单位联系人(2)")); // 乙 and 戊

        // Editing one from the tab: its own tab of the company hidden, the company locked.
        bool edited = false;
        WindowDriver<TFEditPerson> editing([&](TFEditPerson *contact) {
            if (contact == &editor)
                return;
            edited = true;
            QCOMPARE(contact->windowTitle(), QStringLiteral("编辑客户资料"));
            auto *its = contact->findChild<QTabWidget *>(QStringLiteral("pgcOther"));
            // The tab is hidden in the inner editor, so contacts cannot be opened from contacts
            // without end.
            QVERIFY(!its->isTabVisible(its->indexOf(contact->findChild<QWidget *>(QStringLiteral("tsOtherSame")))));
            QVERIFY(!edit(contact, "DBE_company")->isEnabled());
            type(contact, "DBE_name", QStringLiteral("乙二"));
            button(contact, "btnSaveClose")->click();
        });
        grid->clearSelection();
        grid->setCurrentIndex(grid->model()->index(0, 0));
        // Remembers whose row was current, to prove at the end that the new name came from the
        // edit and had not been there before.
        const QString before = grid->model()->index(0, 0).data().toString();
        button(&editor, "btnEditSame")->click();
        QVERIFY(edited);
        QCOMPARE(countOf(QStringLiteral("SELECT count(*) FROM S_CustomInfo WHERE CustomName = ?"), {QStringLiteral("乙二")}), 1);
        QCOMPARE(grid->currentIndex().data().toString(), QStringLiteral("乙二")); // reloaded, on the same contact
        QVERIFY(before != QStringLiteral("乙二"));
    }

    void noticeWindowOpensTheCustomer_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("handled");
        QTest::newRow("birthday") << QStringLiteral("2") << true;
        QTest::newRow("membership end") << QStringLiteral("3") << true;
        QTest::newRow("special reminder") << QStringLiteral("4") << true;
        QTest::newRow("yearly reminder") << QStringLiteral("5") << true;
        // A contact record takes a different path from the four kinds above: it opens the
        // customer's list of contacts and not the editor.
        QTest::newRow("contact record") << QStringLiteral("1") << true;
    }
    void noticeWindowOpensTheCustomer()
    {
        QFETCH(QString, kind);
        QFETCH(bool, handled);
        const int id = addCustomer(QStringLiteral("孙"));
        const int history = Sql::insert(Database::connection(), QStringLiteral("S_CustomHistory"),
                                        {{QStringLiteral("customId"), id}, {QStringLiteral("recNo"), QStringLiteral("notice")}})
                                .lastInsertId.toInt();
        // What the event's key means depends on its kind. For 2 and 3 it is the customer's id; for
        // the others it is the id of a contact history row, and the customer has to be found
        // through that row.
        const bool byHistory = kind != QLatin1String("2") && kind != QLatin1String("3");
        ScheduleEvent event;
        event.recordId = 77;
        event.description = QStringLiteral("孙：提醒");
        event.start = QDateTime(QDate(2025, 3, 10), QTime(8, 0));
        event.end = event.start.addSecs(600);
        event.kind = kind;
        event.key = QString::number(byHistory ? history : id);
        AlarmEngine engine;
        auto *notice = new TFNoticeWin(&engine);
        notice->fill({event}, false);
        notice->show();
        notice->selectAdvGridRow(0);
        QPushButton *deal = button(notice, "BB_deal");
        QCOMPARE(deal->isEnabled(), handled);
        if (!handled)
            return;
        if (kind == QLatin1String("1")) {
            // A follow-up is handled from the customer's contact records.
            int listed = -1;
            WindowDriver<TFCommList> list([&](TFCommList *window) {
                QCOMPARE(window->windowTitle(), QStringLiteral("联系记录"));
                listed = window->customId();
                window->reject();
            });
            deal->click();
            QCOMPARE(list.seen(), 1);
            // The event carried the history id alone, so a matching customer id shows that the
            // history row was followed to its customer.
            QCOMPARE(listed, id);
            delete notice;
            return;
        }
        int opened = -1;
        int page = -1;
        WindowDriver<TFEditPerson> editor([&](TFEditPerson *window) {
            QCOMPARE(window->windowTitle(), QStringLiteral("客户信息编辑"));
            opened = window->currentCustomId();
            page = window->findChild<QTabWidget *>(QStringLiteral("pgcOther"))->currentIndex();
            window->reject();
        });
        deal->click();
        QCOMPARE(editor.seen(), 1);
        QCOMPARE(opened, id);
        // Reminders kept in the contact history open the editor on lower page 1, where they can be
        // dealt with. For a birthday or the end of membership the page is not checked.
        if (byHistory)
            QCOMPARE(page, 1); // 特别提醒
        delete notice;
    }
};

// QTEST_MAIN supplies main() with an application object, which the widgets above need. The moc
// output follows because the class is defined in this .cpp.
QTEST_MAIN(TestEditPerson)
#include "test_edit_person.moc"
