/*
 * Exercises two things the customer windows do with a phone, sending the next contact as a
 * calendar event and dialling a number, and checks the prompts, the database rows and the lines
 * the simulated phone logged. Qt Test runs init and cleanup around each data row, so each row gets
 * its own fixture, one customer and a clock fixed at 2012-05-02 10:00. A test first writes its
 * settings and starts its phones, then calls startService, which waits until that many phones are
 * online, and only then opens the window. The refusal tests change one condition per row and check
 * that nothing was stored.
 */
#include "common/DialSetupFile.h"
#include "common/IniFile.h"
#include "core/RecordTableModel.h"
#include "customers/ScheduleStore.h"
#include "customers/ui/TFBangShow.h"
#include "customers/ui/TFEditHis.h"
#include "customers/ui/TFEditPerson.h"
#include "customers/ui/TFSearchHistory.h"
#include "devices/DeviceService.h"
#include "devices/TimingProfile.h"
#include "devices/ui/TFSelectOneMobile.h"
#include "devices/ui/WifiPhoneOpeners.h"

#include "SchemaFixture.h"
#include "WifiPhonePeer.h"
#include "WindowFixture.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// Two separate loopback addresses let two simulated phones run on one machine and still be told
// apart.
const QString phoneA = QStringLiteral("127.0.0.2");
const QString phoneB = QStringLiteral("127.0.0.3");

// Tests compare this whole list, so an extra prompt fails them just as a wrong text does.
QStringList promptTexts()
{
    QStringList out;
    for (const Prompt::Shown &shown : Prompt::history())
        out << shown.text;
    return out;
}

// For queries that yield a single number; toInt turns a NULL or non-numeric value into 0.
int count(const QString &sql)
{
    return Sql::scalar(sql).toInt();
}

// The event line a phone received, its pieces put together again.
QString receivedEvent(const WifiPhonePeer &phone)
{
    // The log holds the event in pieces, each entry starting with "cal "; mid(4) drops those four
    // characters, so that a field cut across two pieces is whole again before eventField searches
    // it.
    QString line;
    for (const QString &piece : phone.logged(QStringLiteral("cal ")))
        line += piece.mid(4);
    return line;
}

// A field of the event line; title and des Base64-decoded.
QString eventField(const QString &line, const QString &name)
{
    // For the name allday in "<allday=1/>" the search is for "<allday=", eight characters, and the
    // value is what lies between them and the next "/>", here "1". Base64 has no ">", so an
    // encoded value cannot end the field early.
    const QString open = QLatin1Char('<') + name + QLatin1Char('=');
    const qsizetype start = line.indexOf(open);
    // A visible marker keeps an absent field distinct from one that was sent empty.
    if (start < 0)
        return QStringLiteral("(missing)");
    const qsizetype from = start + open.size();
    const QString value = line.mid(from, line.indexOf(QStringLiteral("/>"), from) - from);
    if (name == QLatin1String("title") || name == QLatin1String("des"))
        return QString::fromUtf8(QByteArray::fromBase64(value.toLatin1()));
    return value;
}

} // namespace

// The phone actions of the customer windows against simulated Android phones on loopback,
// reached through the entries the device windows register.
class TestCustomerPhoneActions : public QObject
{
    Q_OBJECT
private:
    // Owns the files and windows' surroundings of one test row; the phones are started with its
    // path, so it is created first and released last.
    std::unique_ptr<WindowFixture> m_fixture;
    // Owned here, while DeviceService::setInstance gets only the raw pointer; cleanup must clear
    // that pointer before this is reset.
    std::unique_ptr<DeviceService> m_service;
    // Holds the peers until cleanup; its size is also the number of online phones startService
    // waits for.
    QList<std::shared_ptr<WifiPhonePeer>> m_phones;
    // The id of the customer init inserts, used by the tests to open windows and by addRecord to
    // link a history row.
    int m_customer = 0;

    // Call it before startService: a phone started later is missing from the search there and from
    // the count it waits for.
    std::shared_ptr<WifiPhonePeer> startPhone(const QString &address, const QString &name,
                                              const QStringList &arguments = {})
    {
        std::shared_ptr<WifiPhonePeer> phone = startWifiPhone(m_fixture->path(), address, name, arguments);
        m_phones << phone;
        return phone;
    }
    // The device service with the phones started so far online.
    void startService()
    {
        m_service = std::make_unique<DeviceService>();
        QStringList addresses{phoneA, phoneB};
        useLoopbackWifi(m_service->hub(), addresses);
        // The spy has to be connected before start, or a probe that finishes early would go
        // unseen.
        QSignalSpy probed(&m_service->hub(), &DeviceHub::probeFinished);
        m_service->start();
        QVERIFY(probed.wait(Patience::ms(30000)));
        // With the timer stopped, the one search for phones is the explicit findPhones call below,
        // not one that fires at some moment during a test.
        m_service->hub().wifi().discoveryTimer()->stop();
        DeviceService::setInstance(m_service.get());
        // With no phone started there is nothing to find, and the rows without a phone go on with
        // an empty online list.
        if (m_phones.isEmpty())
            return;
        m_service->hub().wifi().findPhones();
        // Phones answer asynchronously, so the test goes on only when all of them are online; a
        // window opened sooner could list too few.
        QTRY_COMPARE_WITH_TIMEOUT(m_service->hub().wifi().onlinePhones().phones().size(), m_phones.size(), Patience::ms(10000));
    }
    // Changes the setting in the database and then has the data module load it again, since init
    // has already started that module by the time a test calls this.
    void setPhoneType(const QString &type)
    {
        QVERIFY(Sql::exec(Database::connection(), QStringLiteral("UPDATE S_ComSetup SET userDefField2 = ?"), {type}));
        QVERIFY(DM_ADOConn().loadComSetup());
    }
    // Adds a history record for the customer. A null nextTime stands for a record without a next
    // contact date; a time of 00:00 is what the upload test expects to become an all-day event.
    int addRecord(const QVariant &nextTime)
    {
        return Sql::insert(Database::connection(), QStringLiteral("S_CustomHistory"),
                           {{QStringLiteral("customId"), m_customer},
                            {QStringLiteral("recNo"), QStringLiteral("0000001")},
                            {QStringLiteral("recTime"), DbValue::date(QDate(2012, 5, 2))},
                            {QStringLiteral("recSubject"), QStringLiteral("报价")},
                            {QStringLiteral("nextTime"), nextTime},
                            {QStringLiteral("NextContent"), QStringLiteral("回访")}})
            .lastInsertId.toInt();
    }

private slots:
    void init()
    {
        // Discovery and probing run at normal speed; a test that wants shorter waits lowers the
        // scale itself once its phones are online.
        TimingProfile::setScale(1.0);
        m_fixture = std::make_unique<WindowFixture>();
        QVERIFY(startDataModule(*m_fixture));
        QVERIFY(ScheduleStore().connectStore());
        // A fixed clock keeps dates taken from the current day the same on every run; the event
        // text expects 2012-5-2 for a record started now.
        Clock::setFixed(QDateTime(QDate(2012, 5, 2), QTime(10, 0)));
        QSqlDatabase db = Database::connection();
        // The customer's NodeId refers to this folder, whose name must come back in the event
        // description as 所属目录.
        const int folder = Sql::insert(db, QStringLiteral("S_ClassType"),
                                       {{QStringLiteral("nodeName"), QStringLiteral("老客户")}, {QStringLiteral("prentId"), 0}})
                               .lastInsertId.toInt();
        // These values are the expected ones further down: the two numbers appear in the event
        // description and, combined with the area code in userDefField3, in the dialled numbers.
        m_customer = Sql::insert(db, QStringLiteral("S_CustomInfo"),
                                 {{QStringLiteral("CustomName"), QStringLiteral("王五")},
                                  {QStringLiteral("NodeId"), folder},
                                  {QStringLiteral("ContactTel"), QStringLiteral("010-66661234")},
                                  {QStringLiteral("mobileNo"), QStringLiteral("13912345678")},
                                  {QStringLiteral("userDefField3"), QStringLiteral("010")}})
                         .lastInsertId.toInt();
        QVERIFY(m_customer > 0);
        // This is the phone type the upload and dial actions accept; the refusal rows replace it
        // with another.
        setPhoneType(QStringLiteral("安卓(Wifi)"));
        WifiPhoneOpeners::registerOpeners();
    }
    void cleanup()
    {
        // The order matters: the global pointer goes before the service it points to, the service
        // before the phones it is connected to, and the fixture last because the others were built
        // on it.
        DeviceService::setInstance(nullptr);
        m_service.reset();
        m_phones.clear();
        m_fixture.reset();
        // Undoes the 0.02 that editorRefusesAndKeepsTheRecord sets, also when that test stopped at
        // a failed check.
        TimingProfile::setScale(1.0);
    }

    void editorPhoneList_data();
    void editorPhoneList();
    void editorUploadsBeforeSaving();
    void editorRefusesAndKeepsTheRecord_data();
    void editorRefusesAndKeepsTheRecord();
    void searchWindowUploadsToTheChosenPhone();
    void searchWindowRefusals_data();
    void searchWindowRefusals();
    void editorDialsThroughThePhone_data();
    void editorDialsThroughThePhone();
    void editorDialRefusals_data();
    void editorDialRefusals();
};

// Each row gives the phones online and what the editor should make of them: the list, the chosen
// entry, and whether the list and the upload tick can be used. A choice needs two phones, an
// upload only one.
void TestCustomerPhoneActions::editorPhoneList_data()
{
    QTest::addColumn<QStringList>("online");
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QString>("current");
    QTest::addColumn<bool>("listEnabled");
    QTest::addColumn<bool>("uploadEnabled");
    QTest::newRow("none: saves without the phone") << QStringList() << QStringList() << QString() << false << false;
    QTest::newRow("one: shown, not to choose") << QStringList{QStringLiteral("PhoneA")}
                                               << QStringList{QStringLiteral("PhoneA")} << QStringLiteral("PhoneA")
                                               << false << true;
    QTest::newRow("two: the remembered one")
        << QStringList{QStringLiteral("PhoneA"), QStringLiteral("PhoneB")}
        << QStringList{QStringLiteral("PhoneA"), QStringLiteral("PhoneB")} << QStringLiteral("PhoneB") << true << true;
}

void TestCustomerPhoneActions::editorPhoneList()
{
    QFETCH(QStringList, online);
    QFETCH(QStringList, listed);
    QFETCH(QString, current);
    QFETCH(bool, listEnabled);
    QFETCH(bool, uploadEnabled);
    // Remembers PhoneB and a set tick before the editor opens. With both phones online PhoneB is
    // selected; with PhoneA alone the remembered name matches nothing and PhoneA is shown instead.
    m_fixture->write(QStringLiteral("DefaultHisCal.ini"), "[MOBILE]\r\nname=PhoneB\r\nchecked=1\r\n");
    const QStringList addresses{phoneA, phoneB};
    for (int i = 0; i < online.size(); ++i)
        startPhone(addresses.at(i), online.at(i));
    startService();

    TFEditHis his;
    his.setCustomId(m_customer);
    his.startNew();
    his.show();
    auto *list = child<QComboBox>(&his, "cbbWifiList");
    auto *upload = child<QCheckBox>(&his, "chkUpload");
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->itemText(i);
    // The phones are listed in the order they answered.
    items.sort();
    QCOMPARE(items, listed);
    QCOMPARE(list->currentText(), current);
    QCOMPARE(list->isEnabled(), listEnabled);
    QCOMPARE(child<QLabel>(&his, "lblDefaultCal")->isEnabled(), listEnabled);
    QCOMPARE(upload->isEnabled(), uploadEnabled);
    QCOMPARE(upload->isChecked(), uploadEnabled); // the remembered tick, dropped without a phone
    // A set tick is also drawn in red, so the text colour has to follow the checked state.
    QCOMPARE(upload->palette().color(QPalette::WindowText) == QColor(Qt::red), uploadEnabled);
    // Only the row without a phone goes on to save, proving that the remembered tick does not
    // block saving when no upload is possible.
    if (uploadEnabled)
        return;
    child<QComboBox>(&his, "cbbNext")->setEditText(QStringLiteral("回访"));
    clickButton(&his, "BB_save");
    QCOMPARE(promptTexts(), QStringList{QStringLiteral("保存完成。")});
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM S_CustomHistory")), 1);
}

void TestCustomerPhoneActions::editorUploadsBeforeSaving()
{
    const auto phone = startPhone(phoneA, QStringLiteral("PhoneA"));
    startService();
    TFEditHis his;
    his.setCustomId(m_customer);
    his.startNew();
    his.show();
    auto *upload = child<QCheckBox>(&his, "chkUpload");
    // No settings file was written here, so the tick starts out clear and the click below sets it.
    QVERIFY(!upload->isChecked());
    upload->click();
    child<QComboBox>(&his, "cbbSubject")->setEditText(QStringLiteral("报价"));
    // The time is not midnight, so a timed event is expected rather than an all-day one.
    child<QLineEdit>(&his, "cxDBDE_next")->setText(QStringLiteral("2012-05-03 09:30:00"));
    child<QComboBox>(&his, "cbbNext")->setEditText(QStringLiteral("回访"));
    clickButton(&his, "BB_save");

    // One prompt reports both results; two separate prompts would fail the comparison.
    QCOMPARE(promptTexts(), QStringList{QStringLiteral("保存完成。\r\n上传到手机完成。")});
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM S_CustomHistory WHERE NextContent = '回访'")), 1);
    QCOMPARE(phone->logged(QStringLiteral("tcp ")), QStringList{QStringLiteral("tcp <TSCMD=3/>")});
    const QString event = receivedEvent(*phone);
    QCOMPARE(eventField(event, QStringLiteral("title")), QStringLiteral("回访"));
    QCOMPARE(eventField(event, QStringLiteral("des")),
             QStringLiteral("上次交流日期：2012-5-2\n上次交流内容：报价\n所属目录：老客户\n客户姓名：王五\n"
                            "手机：13912345678\n电话：010-66661234"));
    // 1336008600000 ms is 2012-05-03 01:30 UTC, which is 09:30 at UTC+8, the time typed in. The
    // end is 1800000 ms later, so the event lasts half an hour.
    QCOMPARE(eventField(event, QStringLiteral("start")), QStringLiteral("1336008600000"));
    QCOMPARE(eventField(event, QStringLiteral("end")), QStringLiteral("1336010400000"));
    QCOMPARE(eventField(event, QStringLiteral("allday")), QStringLiteral("0"));
    QCOMPARE(phone->logged(QStringLiteral("quit")).size(), 1);
    // The phone and the tick are remembered for the next record.
    const IniFile ini = IniFile::load(m_fixture->file(QStringLiteral("DefaultHisCal.ini")));
    QCOMPARE(ini.value(QStringLiteral("MOBILE"), QStringLiteral("name")), QStringLiteral("PhoneA"));
    QVERIFY(ini.boolValue(QStringLiteral("MOBILE"), QStringLiteral("checked"), false));
}

// The rows fail at different stages: a phone that answers wrongly or not at all, a missing date or
// content, and a phone that has gone. The message is a prefix because some texts carry further
// detail after it.
void TestCustomerPhoneActions::editorRefusesAndKeepsTheRecord_data()
{
    QTest::addColumn<QStringList>("phoneArguments");
    QTest::addColumn<QString>("next");
    QTest::addColumn<QString>("content");
    QTest::addColumn<bool>("phoneLeaves");
    QTest::addColumn<QString>("message"); // a prefix
    const QString next = QStringLiteral("2012-05-03 09:30:00");
    const QString content = QStringLiteral("回访");
    QTest::newRow("wrong handshake") << QStringList{QStringLiteral("--calendar"), QStringLiteral("2")} << next << content
                                     << false << QStringLiteral("上传到手机出错：PhoneA握手失败：返回码不正确。");
    QTest::newRow("silent phone") << QStringList{QStringLiteral("--replies"), QStringLiteral("silent")} << next
                                  << content << false << QStringLiteral("上传到手机出错：传输失败：");
    QTest::newRow("no next date") << QStringList() << QString() << content << false
                                  << QStringLiteral("您选择了上传到手机，请填写下次联系日期。");
    QTest::newRow("no next content") << QStringList() << next << QString() << false
                                     << QStringLiteral("您选择了上传到手机，请填写下次联系内容。");
    // The link stays up when the last phone says goodbye; the phone itself is gone.
    QTest::newRow("phone left") << QStringList() << next << content << true
                                << QStringLiteral("上传到手机出错：没有找到该手机：");
}

void TestCustomerPhoneActions::editorRefusesAndKeepsTheRecord()
{
    QFETCH(QStringList, phoneArguments);
    QFETCH(QString, next);
    QFETCH(QString, content);
    QFETCH(bool, phoneLeaves);
    QFETCH(QString, message);
    // No phone name is remembered, only the tick; with PhoneA as the one phone online the tick
    // stays set, as the check after show confirms.
    m_fixture->write(QStringLiteral("DefaultHisCal.ini"), "[MOBILE]\r\nchecked=1\r\n");
    const auto phone = startPhone(phoneA, QStringLiteral("PhoneA"), phoneArguments);
    startService();
    TFEditHis his;
    his.setCustomId(m_customer);
    his.startNew();
    his.show();
    QVERIFY(child<QCheckBox>(&his, "chkUpload")->isChecked());
    child<QLineEdit>(&his, "cxDBDE_next")->setText(next);
    child<QComboBox>(&his, "cbbNext")->setEditText(content);
    if (phoneLeaves) {
        phone->command(QStringLiteral("bye"));
        // Saving must wait until the service has noticed the goodbye, or the upload would still
        // find the phone in the online list. The editor was opened before that and its tick is
        // already set.
        QTRY_VERIFY_WITH_TIMEOUT(m_service->hub().wifi().onlinePhones().isEmpty(), Patience::ms(10000));
    }
    // Lowered only now, after discovery and the goodbye, so that the shorter waits affect the
    // upload alone.
    TimingProfile::setScale(0.02); // a silent phone costs 600 ms a line
    clickButton(&his, "BB_save");

    QCOMPARE(Prompt::history().size(), 1);
    // QVERIFY2 prints the actual prompt on failure, which a bare startsWith check would hide.
    QVERIFY2(Prompt::lastText().startsWith(message), qPrintable(Prompt::lastText()));
    // The upload comes before the insert: after a failure the window stays open with the input and
    // the table is still empty, so the user can correct it and save again.
    QVERIFY(his.isVisible());
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM S_CustomHistory")), 0);
    // Rows refused before any connection have no "tcp " line and nothing to wait for. Where one
    // was made, the phone must see it closed even though the upload failed.
    if (!phone->logged(QStringLiteral("tcp ")).isEmpty())
        QTRY_COMPARE_WITH_TIMEOUT(phone->log().constLast(), QStringLiteral("closed"), Patience::ms(10000));
}

void TestCustomerPhoneActions::searchWindowUploadsToTheChosenPhone()
{
    const auto first = startPhone(phoneA, QStringLiteral("PhoneA"));
    const auto second = startPhone(phoneB, QStringLiteral("PhoneB"));
    startService();
    // Midnight as the next time carries a date without a time of day, which makes the event an
    // all-day one.
    addRecord(DbValue::dateTime(QDateTime(QDate(2012, 5, 3), QTime(0, 0))));
    TFSearchHistory window;
    window.search();
    QCOMPARE(window.listModel()->rowCount(), 1);
    // The driver must exist before the action is triggered, because the picker is answered while
    // trigger is still running. It finds PhoneB by name, as the order of the entries depends on
    // which phone answered first.
    WindowDriver<TFSelectOneMobile> user([](TFSelectOneMobile *picker) {
        picker->cbbWifiList->setCurrentIndex(picker->cbbWifiList->findText(QStringLiteral("PhoneB")));
        clickButton(picker, "btnOK");
    });
    auto *send = window.findChild<QAction *>(QStringLiteral("N_UpWifi"));
    QVERIFY(send->isEnabled());
    send->trigger();
    // Exactly one picker appeared; with two phones online the window has to ask.
    QCOMPARE(user.seen(), 1);
    QCOMPARE(promptTexts(), QStringList{QStringLiteral("上传到手机完成。")});
    // The phone that was not chosen must not even be connected to.
    QVERIFY(first->logged(QStringLiteral("tcp ")).isEmpty());
    const QString event = receivedEvent(*second);
    QCOMPARE(eventField(event, QStringLiteral("allday")), QStringLiteral("1"));
    // All-day events run from midnight to midnight UTC: 1336003200000 ms is 2012-05-03 00:00 UTC
    // and the end is 86400000 ms, one day, later. The timed event in the editor test is shifted by
    // the UTC+8 offset; this one is not.
    QCOMPARE(eventField(event, QStringLiteral("start")), QStringLiteral("1336003200000"));
    QCOMPARE(eventField(event, QStringLiteral("end")), QStringLiteral("1336089600000"));
    QCOMPARE(eventField(event, QStringLiteral("des")),
             QStringLiteral("上次交流日期：2012-5-2\n上次交流内容：报价\n所属目录：老客户\n客户姓名：王五\n"
                            "手机：13912345678\n电话：010-66661234"));
}

// Each row spoils one condition and leaves the other two met, so the prompt can only come from
// that one.
void TestCustomerPhoneActions::searchWindowRefusals_data()
{
    QTest::addColumn<QString>("phoneType");
    QTest::addColumn<bool>("phoneOnline");
    QTest::addColumn<bool>("nextSet");
    QTest::addColumn<QString>("message");
    QTest::newRow("another phone type") << QStringLiteral("常规") << true << true
                                        << QStringLiteral("安卓Wifi连接才可以直接拨号。");
    QTest::newRow("no phone answers") << QStringLiteral("安卓(Wifi)") << false << true
                                      << QStringLiteral("没有手机通过wifi连接到PC。");
    QTest::newRow("no next date") << QStringLiteral("安卓(Wifi)") << true << false
                                  << QStringLiteral("您没有填写下次联系日期，无法上传。");
}

void TestCustomerPhoneActions::searchWindowRefusals()
{
    QFETCH(QString, phoneType);
    QFETCH(bool, phoneOnline);
    QFETCH(bool, nextSet);
    QFETCH(QString, message);
    setPhoneType(phoneType);
    std::shared_ptr<WifiPhonePeer> phone;
    if (phoneOnline)
        phone = startPhone(phoneA, QStringLiteral("PhoneA"));
    startService();
    // An invalid QVariant is stored as NULL, the record without a next date.
    addRecord(nextSet ? DbValue::dateTime(QDateTime(QDate(2012, 5, 3), QTime(9, 30))) : QVariant());
    TFSearchHistory window;
    window.search();
    window.findChild<QAction *>(QStringLiteral("N_UpWifi"))->trigger();
    QCOMPARE(promptTexts(), QStringList{message});
    // The pointer is null in the row without a phone; in the others the refusal must come before
    // any connection.
    if (phone)
        QVERIFY(phone->logged(QStringLiteral("tcp ")).isEmpty());
}

// The local area code is 0571. A telephone in area 010 becomes 17951 + 010 + 66661234, and a
// mobile 17951 + 0 + 13912345678; without a prefix the mobile goes out as it is, with no 0 either.
void TestCustomerPhoneActions::editorDialsThroughThePhone_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("areaCode");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("dialled");
    QTest::addColumn<QString>("mobile"); // the mobile box, when not the customer's 13912345678
    QTest::newRow("telephone of another area") << QStringLiteral("lblTel") << QStringLiteral("010")
                                               << QStringLiteral("17951") << QStringLiteral("1795101066661234") << QString();
    QTest::newRow("mobile of another area") << QStringLiteral("lblMobileNo") << QStringLiteral("010")
                                            << QStringLiteral("17951") << QStringLiteral("17951013912345678") << QString();
    QTest::newRow("mobile without a prefix") << QStringLiteral("lblMobileNo") << QStringLiteral("010") << QString()
                                             << QStringLiteral("13912345678") << QString();
    // ContactTel still begins with 010- here. The area code column decides: it equals the local
    // 0571, so both prefix and area code are left out and 66661234 remains.
    QTest::newRow("local telephone") << QStringLiteral("lblTel") << QStringLiteral("0571") << QStringLiteral("17951")
                                     << QStringLiteral("66661234") << QString();
    // As the outbox sends it: the blanks and hyphens go, the country code needs no prefix.
    QTest::newRow("mobile with country code, blanks and hyphens")
        << QStringLiteral("lblMobileNo") << QStringLiteral("010") << QStringLiteral("17951") << QStringLiteral("+8613912345678")
        << QStringLiteral("+86 139-1234 5678");
}

void TestCustomerPhoneActions::editorDialsThroughThePhone()
{
    QFETCH(QString, label);
    QFETCH(QString, areaCode);
    QFETCH(QString, prefix);
    QFETCH(QString, dialled);
    QFETCH(QString, mobile);
    // Database changes have to precede EditState, which loads the customer into the editor.
    QVERIFY(Sql::exec(Database::connection(), QStringLiteral("UPDATE S_CustomInfo SET userDefField3 = ?"), {areaCode}));
    if (!mobile.isEmpty())
        QVERIFY(Sql::exec(Database::connection(), QStringLiteral("UPDATE S_CustomInfo SET mobileNo = ?"), {mobile}));
    DialSetup setup;
    setup.localAreaCode = QStringLiteral("0571");
    setup.mobileLong = prefix;
    // PhoneB is never started, so the call has to fall back to PhoneA, the phone that is online;
    // the notice text below checks the name.
    setup.defaultMobile = QStringLiteral("PhoneB");
    QVERIFY(DialSetupFile::write(m_fixture->file(QStringLiteral("DialSetup.xml")), setup, nullptr));
    const auto phone = startPhone(phoneA, QStringLiteral("PhoneA"));
    startService();

    TFEditPerson editor;
    QVERIFY(editor.EditState(QString::number(m_customer)));
    editor.show();
    // The simulated click goes to a position on screen, so the window has to be exposed first.
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    auto *clicked = child<QLabel>(&editor, qPrintable(label));
    QTest::mouseClick(clicked, Qt::LeftButton);

    QVERIFY(Prompt::history().isEmpty());
    // The command travels by UDP and reaches the log some time after the click, hence the retry.
    // The whole line is compared, so a second command or a differently built one fails.
    QTRY_COMPARE_WITH_TIMEOUT(phone->logged(QStringLiteral("udp <SCMD=5/>")),
                              QStringList{QStringLiteral("udp <SCMD=5/><RAND=k1/><MSG=%1/>").arg(dialled)}, Patience::ms(10000));
    // One click records one call, with the number as dialled, prefix included, rather than as
    // stored with the customer.
    const QList<QSqlRecord> calls = Sql::rows(QStringLiteral("SELECT CustomId, userDefField1, userDefField2 FROM S_TelRecord"));
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls.first().value(0).toInt(), m_customer);
    QCOMPARE(calls.first().value(1).toString(), dialled);
    QCOMPARE(calls.first().value(2).toString(), QStringLiteral("手机去电"));
    auto *notice = editor.findChild<TFBangShow *>();
    QVERIFY(notice && notice->isVisible());
    QCOMPARE(child<QLabel>(notice, "lblTitle")->text().trimmed(),
             QStringLiteral("正在通过手机PhoneA拨打电话:%1").arg(dialled));
    // The notice sits 9 pixels to the right of the clicked label, level with its top edge, in
    // screen coordinates.
    QCOMPARE(notice->pos(), clicked->mapToGlobal(QPoint(clicked->width() + 9, 0)));
}

void TestCustomerPhoneActions::editorDialRefusals_data()
{
    QTest::addColumn<QString>("phoneType");
    QTest::addColumn<bool>("phoneOnline");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("telephone");
    QTest::addColumn<QString>("mobile");
    QTest::addColumn<QString>("message");
    const QString wifi = QStringLiteral("安卓(Wifi)");
    const QString tel = QStringLiteral("010-66661234");
    const QString mobile = QStringLiteral("13912345678");
    // Two blanks count as no number at all, so the prompt is the one for an empty box.
    QTest::newRow("no telephone") << wifi << true << QStringLiteral("lblTel") << QStringLiteral("  ") << mobile
                                  << QStringLiteral("没有填写电话号码，不能拨号。");
    QTest::newRow("no mobile") << wifi << true << QStringLiteral("lblMobileNo") << tel << QString()
                               << QStringLiteral("没有填写手机号码，不能拨号。");
    // The box is not empty, and it even holds digits, but parsing yields no telephone number; that
    // has its own message.
    QTest::newRow("no number in the telephone") << wifi << true << QStringLiteral("lblTel") << QStringLiteral("转 12")
                                                << mobile << QStringLiteral("解析的电话号码为空，不能拨号。");
    QTest::newRow("no phone online") << wifi << false << QStringLiteral("lblMobileNo") << tel << mobile
                                     << QStringLiteral("没有手机Wifi连接，不能拨号。");
    QTest::newRow("another phone type") << QStringLiteral("常规") << true << QStringLiteral("lblTel") << tel << mobile
                                        << QStringLiteral("安卓Wifi连接才可以直接拨号。");
    // The mobile box goes to the phone inside the command's markup: what no phone dials stays
    // here, named.
    const QString notDialable = QStringLiteral("拨打的号码只能为数字，逗号，*，#");
    // Put into the command as it is, this text would close the MSG field after 139 and open a
    // second one with 110.
    QTest::newRow("markup in the mobile") << wifi << true << QStringLiteral("lblMobileNo") << tel << QStringLiteral("139/><MSG=110")
                                          << QStringLiteral("不能拨打“139/><MSG=110”：") + notDialable;
    // The prompt shows the line break as a backslash and an n, so the user can see the character
    // that was refused.
    QTest::newRow("line break in the mobile") << wifi << true << QStringLiteral("lblMobileNo") << tel
                                              << QStringLiteral("139\n12345678")
                                              << QStringLiteral("不能拨打“139\\n12345678”：") + notDialable;
    // The phone refuses a line break at the end too: it is no blank to be trimmed.
    QTest::newRow("line break after the mobile") << wifi << true << QStringLiteral("lblMobileNo") << tel << QStringLiteral("138\n")
                                                 << QStringLiteral("不能拨打“138\\n”：") + notDialable;
    QTest::newRow("a command after the mobile") << wifi << true << QStringLiteral("lblMobileNo") << tel
                                                << QStringLiteral("123;ATD") << QStringLiteral("不能拨打“123;ATD”：") + notDialable;
}

void TestCustomerPhoneActions::editorDialRefusals()
{
    QFETCH(QString, phoneType);
    QFETCH(bool, phoneOnline);
    QFETCH(QString, label);
    QFETCH(QString, telephone);
    QFETCH(QString, mobile);
    QFETCH(QString, message);
    setPhoneType(phoneType);
    QVERIFY(Sql::exec(Database::connection(), QStringLiteral("UPDATE S_CustomInfo SET ContactTel = ?, mobileNo = ?"),
                      {telephone, mobile}));
    std::shared_ptr<WifiPhonePeer> phone;
    if (phoneOnline)
        phone = startPhone(phoneA, QStringLiteral("PhoneA"));
    // Started in the row without a phone too: the refusal must come from an empty online list, not
    // from an absent service.
    startService();

    TFEditPerson editor;
    QVERIFY(editor.EditState(QString::number(m_customer)));
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    QTest::mouseClick(child<QLabel>(&editor, qPrintable(label)), Qt::LeftButton);
    QCOMPARE(promptTexts(), QStringList{message});
    // A refused call leaves no trace: no call record, no notice beside the label and no command at
    // the phone.
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM S_TelRecord")), 0);
    QVERIFY(!editor.findChild<TFBangShow *>());
    if (phone)
        QVERIFY(phone->logged(QStringLiteral("udp <SCMD=5/>")).isEmpty());
}

// The test class is declared in a source file, so the moc output included below is needed for
// Q_OBJECT and has to come after the class.
QTEST_MAIN(TestCustomerPhoneActions)
#include "test_customer_phone_actions.moc"
