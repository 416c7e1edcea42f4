/*
 * Tests the serial port setup: which forms are accepted for saving or for a trial of the phone or
 * caller-ID port, how the setup is stored and read back, and how port labels turn into paths. The
 * check tests are table-driven: a data slot builds forms with ports(), changes a field or two, and
 * pairs each with the expected message, where an empty text means acceptance. The storage tests
 * start the data module on a temporary program folder and close the database at the end. The
 * first-start test also runs a real hub and waits for its probe to finish.
 */
#include "devices/ComSetup.h"
#include "devices/DeviceHub.h"
#include "devices/PhonePort.h"
#include "devices/SerialKit.h"
#include "devices/TimingProfile.h"

#include "SchemaFixture.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// Builds a form whose speeds, phone type and caller-ID device pass the checks, so a row fails only
// through the ports given here or a field changed afterwards. The Wifi code is not set, which the
// Wifi row of checkSave_data() relies on.
ComSetupForm ports(const QString &phone, const QString &card, const QString &tel)
{
    ComSetupForm f;
    f.comPort = phone;
    f.comRate = QStringLiteral("115200");
    f.phoneType = QStringLiteral("常规");
    f.cardPort = card;
    f.telPort = tel;
    f.telDevice = QStringLiteral("专用猫");
    f.telRate = QStringLiteral("1200");
    return f;
}

// The stored word for a port that is not in use. It is compared as text, so it must match the
// program's own spelling exactly.
const QString off = QStringLiteral("关闭");

// Nobody in front of the hub: any question or warning is a fault of the start.
class NoUser : public DeviceHubHost
{
public:
    void warn(const QString &text) override { said << text; }
    // Records the question and declines it, so the start goes on without blocking and the test can
    // still see that something was asked.
    bool askYesNo(const QString &text) override
    {
        said << text;
        return false;
    }
    // An empty optional stands for a cancelled prompt, which differs from an entered empty string.
    std::optional<QString> askText(const QString &prompt, const QString &) override
    {
        said << prompt;
        return std::nullopt;
    }
    void busyCursor(bool) override {}
    QStringList said;
};

} // namespace

// Lets QTest::addColumn and QFETCH carry the form inside a QVariant. The macro specialises a Qt
// template, so it has to stand outside the anonymous namespace and before the first use.
Q_DECLARE_METATYPE(ComSetupForm)

class TestComSetup : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test pairs a slot with its _data slot by name and runs it once per row, so both must be
    // renamed together.
    void checkSave_data();
    void checkSave();
    void phoneTest_data();
    void phoneTest();
    void cidTest_data();
    void cidTest();
    void saveAndLoad();
    void freshInstallationOpensNoPort();
    void portLabels_data();
    void portLabels();
};

void TestComSetup::checkSave_data()
{
    QTest::addColumn<ComSetupForm>("form");
    QTest::addColumn<QString>("text"); // empty: accepted
    QTest::addColumn<QString>("field");

    // On a clash the expected field belongs to the port named first in the message, here the phone
    // port.
    QTest::newRow("phone and caller-ID") << ports(QStringLiteral("COM3"), off, QStringLiteral("COM3"))
                                         << QStringLiteral("手机连接端口和座机来电端口是不同的资源，不能相同。") << QStringLiteral("DBCB_port");
    QTest::newRow("phone and card") << ports(QStringLiteral("COM3"), QStringLiteral("COM3"), off)
                                    << QStringLiteral("手机连接端口和会员卡端口是不同的资源，不能相同。") << QStringLiteral("DBCB_port");
    QTest::newRow("card and caller-ID") << ports(QStringLiteral("COM3"), QStringLiteral("COM4"), QStringLiteral("COM4"))
                                        << QStringLiteral("会员卡连接端口和座机来电端口是不同的资源，不能相同。") << QStringLiteral("DBCB_Port2");
    // All three pairs clash here, so this row fixes the order of the checks: phone against
    // caller-ID is reported before the pairs with the card port.
    QTest::newRow("all three the same: first clash") << ports(QStringLiteral("COM3"), QStringLiteral("COM3"), QStringLiteral("COM3"))
                                                     << QStringLiteral("手机连接端口和座机来电端口是不同的资源，不能相同。") << QStringLiteral("DBCB_port");
    // Equal values clash only when they name a port; three times 关闭, or three empty strings, must
    // pass.
    QTest::newRow("关闭 everywhere is no clash") << ports(off, off, off) << QString() << QString();
    QTest::newRow("empty everywhere is no clash") << ports({}, {}, {}) << QString() << QString();

    ComSetupForm wifi = ports(off, off, off);
    wifi.phoneType = QStringLiteral("安卓(Wifi)");
    QTest::newRow("wifi without code") << wifi << QStringLiteral("您选择的手机类型为安卓(Wifi)，请设置Wifi认证码 。")
                                       << QStringLiteral("DBEdit_Wifi");
    // The device is refused even though the caller-ID port is closed.
    ComSetupForm box = ports(off, off, off);
    box.telDevice = QStringLiteral("多路接收盒");
    QTest::newRow("multi-line box") << box << QStringLiteral("该版本不支持多路接收盒。") << QStringLiteral("DBCB_equip");
    // ports() already selects 专用猫 at 1200, so changing the speed alone is enough to trigger the
    // refusal.
    ComSetupForm dedicated = ports(off, off, QStringLiteral("COM4"));
    dedicated.telRate = QStringLiteral("2400");
    QTest::newRow("dedicated modem at 2400") << dedicated << QStringLiteral("专用猫的速率请选择1200。") << QStringLiteral("DBE_incallRate");
    // Saving does not apply the port limit of the trial: COM60 is accepted here but refused in
    // phoneTest_data() and cidTest_data().
    QTest::newRow("port 60 may be saved") << ports(QStringLiteral("COM60"), off, off) << QString() << QString();
}

void TestComSetup::checkSave()
{
    QFETCH(ComSetupForm, form);
    QFETCH(QString, text);
    QFETCH(QString, field);
    const auto problem = ComSetup::checkSave(form);
    // No problem is turned into an empty string, so accepted and refused rows share the same two
    // comparisons.
    QCOMPARE(problem ? problem->problem.text : QString(), text);
    QCOMPARE(problem ? problem->problem.field : QString(), field);
}

void TestComSetup::phoneTest_data()
{
    QTest::addColumn<ComSetupForm>("form");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("port");

    QTest::newRow("COM3") << ports(QStringLiteral("COM3"), off, off) << QString() << 3;
    QTest::newRow("COM50") << ports(QStringLiteral("COM50"), off, off) << QString() << 50;
    // COM50 still passes and COM60 does not. The 0 in this and the other refused rows is a filler
    // that phoneTest() does not compare.
    QTest::newRow("COM60") << ports(QStringLiteral("COM60"), off, off) << QStringLiteral("手机连接端口处理错误。") << 0;
    QTest::newRow("closed") << ports(off, off, off) << QStringLiteral("请选择手机连接端口。") << 0;
    QTest::newRow("clash") << ports(QStringLiteral("COM3"), off, QStringLiteral("COM3"))
                           << QStringLiteral("手机连接端口和座机来电端口是不同的资源，不能相同。") << 0;
    ComSetupForm noRate = ports(QStringLiteral("COM3"), off, off);
    noRate.comRate.clear();
    QTest::newRow("no speed") << noRate << QStringLiteral("请选择手机通讯速率。") << 0;
    // Port and speed are valid here, so the refusal can come only from the phone type. The same
    // form is reused for the Wifi row.
    ComSetupForm mobile = ports(QStringLiteral("COM3"), off, off);
    mobile.phoneType = QStringLiteral("Android");
    QTest::newRow("android") << mobile << QStringLiteral("Windows Mobile手机和Android手机，请实际发送一条短信测试。") << 0;
    mobile.phoneType = QStringLiteral("安卓(Wifi)");
    QTest::newRow("wifi") << mobile << QStringLiteral("手机通过Wifi连接，点\"保存\"后查看主界面底部状态提示条即可。") << 0;
}

void TestComSetup::phoneTest()
{
    QFETCH(ComSetupForm, form);
    QFETCH(QString, text);
    QFETCH(int, port);
    const ComSetup::PortTest test = ComSetup::checkPhoneTest(form);
    QCOMPARE(test.problem ? test.problem->problem.text : QString(), text);
    // Port and rate are compared only for an accepted form. The rate is expected as the number
    // 115200, converted from the text set by ports().
    if (text.isEmpty()) {
        QCOMPARE(test.port, port);
        QCOMPARE(test.rate, 115200);
    }
}

void TestComSetup::cidTest_data()
{
    QTest::addColumn<ComSetupForm>("form");
    QTest::addColumn<QString>("text");

    QTest::newRow("COM4") << ports(off, off, QStringLiteral("COM4")) << QString();
    QTest::newRow("closed") << ports(off, off, off) << QStringLiteral("请选择来电端口。");
    // This form carries its changes from row to row: the device is filled in again before the
    // speed is cleared, so that the later rows reach the speed checks.
    ComSetupForm f = ports(off, off, QStringLiteral("COM4"));
    f.telDevice.clear();
    QTest::newRow("no device") << f << QStringLiteral("请选择来电设备。");
    f.telDevice = QStringLiteral("普通FSK猫");
    f.telRate.clear();
    QTest::newRow("no speed") << f << QStringLiteral("请选择来电速率。");
    f.telRate = QStringLiteral("fast");
    QTest::newRow("speed no number") << f << QStringLiteral("来电速率不是整数。");
    QTest::newRow("COM60") << ports(off, off, QStringLiteral("COM60")) << QStringLiteral("来电猫端口设置错误，没有找到！");
}

void TestComSetup::cidTest()
{
    QFETCH(ComSetupForm, form);
    QFETCH(QString, text);
    QCOMPARE(ComSetup::checkCidTest(form).problem ? ComSetup::checkCidTest(form).problem->problem.text : QString(), text);
}

void TestComSetup::saveAndLoad()
{
    TempProgramFolder folder;
    QVERIFY(startDataModule(folder));
    QVERIFY(ComSetup::save(ports(QStringLiteral("COM60"), off, QStringLiteral("COM4"))));
    const auto stored = ComSetup::load();
    QVERIFY(stored.isFound());
    QCOMPARE(stored.value().comPort, QStringLiteral("COM60"));
    // ports() leaves the record folder unset, yet it reads back as a single space, not as an empty
    // string.
    QCOMPARE(stored.value().recordFolder, QStringLiteral(" "));
    // The count stays at one, so saving over an existing setup must not add a second row.
    QCOMPARE(Sql::value(Database::connection(), QStringLiteral("SELECT count(*) FROM S_ComSetup")).value().toInt(), 1);

    // A database without the row gets one.
    QVERIFY(Sql::exec(Database::connection(), QStringLiteral("DELETE FROM S_ComSetup")));
    // A missing row is reported as not found, a result distinct from a form with empty fields.
    QVERIFY(ComSetup::load().isNotFound());
    QVERIFY(ComSetup::save(ports(QStringLiteral("COM3"), off, off)));
    QCOMPARE(ComSetup::load().value().comPort, QStringLiteral("COM3"));
    // The data module is told to load again after the save, and its getters must then give the new
    // values, with the speed as a number.
    QVERIFY(DM_ADOConn().loadComSetup());
    QCOMPARE(DM_ADOConn().getComPort(), QStringLiteral("COM3"));
    QCOMPARE(DM_ADOConn().getComRate(), 115200);
    Database::closeAll();
}

// COMn maps to /dev/ttyS(n-1), which most PCs have with nothing attached: a new installation
// names no port, and its first start opens none and reports no error.
void TestComSetup::freshInstallationOpensNoPort()
{
    TimingProfile::setScale(0.1);
    TempProgramFolder folder;
    QVERIFY(startDataModule(folder));
    QVERIFY(DM_ADOConn().loadComSetup());
    const ComSetupForm stored = ComSetup::load().value();
    // QStringList(3, off) is a list of three copies of 关闭, so one comparison covers the phone,
    // caller-ID and card ports.
    QCOMPARE(QStringList({stored.comPort, stored.telPort, stored.cardPort}), QStringList(3, off));

    // Declared before the hub, so it is destroyed after it and the host pointer stays valid for
    // the hub's whole life.
    NoUser user;
    DeviceHub hub;
    hub.setHost(&user);
    QStringList log;
    connect(&hub, &DeviceHub::logLine, this, [&log](const QString &line) { log << line; });
    // The spy has to exist before restartDevices(), or a signal sent during that call would be
    // missed.
    QSignalSpy probed(&hub, &DeviceHub::probeFinished);
    hub.restartDevices();
    QVERIFY(probed.wait(Patience::ms(30000)));
    const QString said = log.join(QLatin1Char('\n'));
    // The whole log is joined so that a failure prints every line, not just the one containing 出错.
    QVERIFY2(!said.contains(QStringLiteral("出错")), qPrintable(said));
    QVERIFY(!hub.phonePort().isOpen());
    QCOMPARE(user.said, QStringList());

    // A database that names its ports keeps them.
    QVERIFY(ComSetup::save(ports(QStringLiteral("COM2"), QStringLiteral("COM3"), QStringLiteral("COM4"))));
    QVERIFY(DM_ADOConn().loadComSetup());
    QCOMPARE(DM_ADOConn().getComPort(), QStringLiteral("COM2"));
    Database::closeAll();
}

void TestComSetup::portLabels_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("label");
    QTest::newRow("adapter") << "/dev/ttyUSB0" << "USB-Serial Controller D, Prolific" << "/dev/ttyUSB0  USB-Serial Controller D, Prolific";
    QTest::newRow("no description") << "/dev/ttyS0" << "" << "/dev/ttyS0";
}

void TestComSetup::portLabels()
{
    QFETCH(QString, path);
    QFETCH(QString, description);
    QFETCH(QString, label);
    // A label is the path, two spaces and the description; without a description it is the path
    // alone, with no trailing spaces. pathOf() must undo both forms.
    QCOMPARE(Serial::portLabel({path, description}), label);
    QCOMPARE(Serial::pathOf(label), path);
    QCOMPARE(Serial::pathOf(QStringLiteral(" ") + path + QStringLiteral(" ")), path); // typed in
    // Every port the system lists reads back as its own path.
    for (const Serial::PortInfo &port : Serial::ports())
        QCOMPARE(Serial::pathOf(Serial::portLabel(port)), port.path);
}

// Supplies main(). The moc file is included below because the Q_OBJECT class is defined in this
// source file, not in a header.
QTEST_MAIN(TestComSetup)
#include "test_com_setup.moc"
