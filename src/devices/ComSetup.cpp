/*
 * Supplies the choices of the device settings window, checks what was entered and moves it to and
 * from the table S_ComSetup. The checks are pure functions of a ComSetupForm: they stop at the
 * first problem and name the control to correct. portsDistinct is shared by the check before
 * saving and by both port tests, so the three agree on what a clash is. load and save map the same
 * columns and have to be changed together; a successful save announces itself through DataEvents.
 */
#include "devices/ComSetup.h"

#include "core/DataEvents.h"
#include "core/Database.h"

#include <QRegularExpression>
#include <QSqlRecord>

namespace ComSetup {

namespace {

// Both a choice in the list and the stored value for no port, so changing the text would turn
// saved rows into ports in use.
const QString closed = QStringLiteral("关闭");

bool inUse(const QString &port)
{
    return !port.isEmpty() && port != closed;
}

ComSetupProblem problem(const char *field, const QString &text, ComSetupProblem::Style style = ComSetupProblem::Warning)
{
    return {FieldProblem{QString::fromLatin1(field), text}, style};
}

// "COM" and a number from 1 to 50, letters in any case; 0 otherwise.
int testablePort(const QString &port)
{
    // Anchored, so "COM7" gives 7 while "COM7x" gives 0. A number too long for an int also ends as
    // 0, because toInt yields 0 on overflow. The limit is lower than that of portChoices: COM60
    // can be chosen there but gives 0 here.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("COM(\\d+)")),
                                            QRegularExpression::CaseInsensitiveOption);
    const auto match = pattern.match(port);
    const int n = match.hasMatch() ? match.captured(1).toInt() : 0;
    return n >= 1 && n <= 50 ? n : 0;
}

QString yesNoText(bool on)
{
    return on ? QStringLiteral("是") : QStringLiteral("否");
}

} // namespace

QStringList portChoices()
{
    QStringList out{closed};
    for (int n = 1; n <= 100; ++n)
        out << QStringLiteral("COM%1").arg(n);
    return out;
}

QStringList rates()
{
    return {QStringLiteral("1200"),  QStringLiteral("2400"),  QStringLiteral("4800"),  QStringLiteral("9600"),
            QStringLiteral("19200"), QStringLiteral("38400"), QStringLiteral("57600"), QStringLiteral("115200")};
}

QStringList phoneTypes()
{
    return {QStringLiteral("常规"), QStringLiteral("Windows Mobile"), QStringLiteral("Android"), QStringLiteral("塞班3"),
            QStringLiteral("安卓(Wifi)")};
}

QStringList telDevices()
{
    return {QStringLiteral("专用猫"), QStringLiteral("普通FSK猫"), QStringLiteral("多路接收盒")};
}

QString rateForDevice(const QString &device)
{
    // Only these two devices prescribe a speed; an empty text leaves the caller without one to
    // fill in.
    if (device == QStringLiteral("专用猫"))
        return QStringLiteral("1200");
    if (device == QStringLiteral("普通FSK猫"))
        return QStringLiteral("57600");
    return {};
}

std::optional<ComSetupProblem> portsDistinct(const ComSetupForm &form)
{
    // Testing one port of each pair with inUse is enough, since the other has to equal it. Two
    // closed ports are equal too and would clash without that test. The comparison minds the case
    // of the letters.
    if (inUse(form.comPort) && form.comPort == form.telPort)
        return problem("DBCB_port", QStringLiteral("手机连接端口和座机来电端口是不同的资源，不能相同。"));
    if (inUse(form.comPort) && form.comPort == form.cardPort)
        return problem("DBCB_port", QStringLiteral("手机连接端口和会员卡端口是不同的资源，不能相同。"));
    if (inUse(form.cardPort) && form.cardPort == form.telPort)
        return problem("DBCB_Port2", QStringLiteral("会员卡连接端口和座机来电端口是不同的资源，不能相同。"));
    return std::nullopt;
}

std::optional<ComSetupProblem> checkSave(const ComSetupForm &form)
{
    // The order decides which message the user sees: a missing Wifi code is told before a port
    // clash, and a clash before anything about the caller-ID device.
    if (form.phoneType == QStringLiteral("安卓(Wifi)") && form.wifiCode.isEmpty())
        return problem("DBEdit_Wifi", QStringLiteral("您选择的手机类型为安卓(Wifi)，请设置Wifi认证码 。"),
                       ComSetupProblem::Information);
    if (auto clash = portsDistinct(form))
        return clash;
    if (form.telDevice == QStringLiteral("多路接收盒"))
        return problem("DBCB_equip", QStringLiteral("该版本不支持多路接收盒。"));
    // Compared as text, so just the exact "1200" passes for this device; the speeds of other
    // devices are not checked on saving.
    if (form.telDevice == QStringLiteral("专用猫") && form.telRate != QStringLiteral("1200"))
        return problem("DBE_incallRate", QStringLiteral("专用猫的速率请选择1200。"));
    return std::nullopt;
}

PortTest checkPhoneTest(const ComSetupForm &form)
{
    PortTest out;
    // The phone types of the first two branches get a message and no port test, whatever the port
    // fields hold.
    if (form.phoneType == QStringLiteral("Windows Mobile") || form.phoneType == QStringLiteral("Android")) {
        out.problem = problem("DBComboBox1", QStringLiteral("Windows Mobile手机和Android手机，请实际发送一条短信测试。"),
                              ComSetupProblem::Plain);
    } else if (form.phoneType == QStringLiteral("安卓(Wifi)")) {
        out.problem = problem("DBComboBox1", QStringLiteral("手机通过Wifi连接，点\"保存\"后查看主界面底部状态提示条即可。"),
                              ComSetupProblem::Information);
    } else if (!inUse(form.comPort)) {
        out.problem = problem("DBCB_port", QStringLiteral("请选择手机连接端口。"));
    } else if (auto clash = portsDistinct(form)) {
        out.problem = clash;
    } else if (form.comRate.isEmpty()) {
        // The port number is stored within the condition: 0 means unusable and leads into this
        // branch, anything else stays in out.port for the branch below.
        out.problem = problem("DBE_rate", QStringLiteral("请选择手机通讯速率。"));
    } else if (!(out.port = testablePort(form.comPort))) {
        out.problem = problem("DBCB_port", QStringLiteral("手机连接端口处理错误。"));
    } else {
        bool number = false;
        // A speed that is no integer leaves rate at 0 but port already filled, so a caller has to
        // look at problem before using the numbers.
        out.rate = form.comRate.toInt(&number);
        if (!number)
            out.problem = problem("DBE_rate", QStringLiteral("手机通讯速率处理错误。"));
    }
    return out;
}

PortTest checkCidTest(const ComSetupForm &form)
{
    PortTest out;
    bool number = false;
    // Parsed ahead of the chain, but the outcome is judged further down, so that an empty speed
    // gets its own message instead of the one for a text that is no integer.
    const int rate = form.telRate.toInt(&number);
    if (!inUse(form.telPort))
        out.problem = problem("DBCB_incallPort", QStringLiteral("请选择来电端口。"));
    else if (auto clash = portsDistinct(form))
        out.problem = clash;
    else if (form.telDevice.isEmpty())
        out.problem = problem("DBCB_equip", QStringLiteral("请选择来电设备。"));
    else if (form.telDevice == QStringLiteral("多路接收盒"))
        out.problem = problem("DBCB_equip", QStringLiteral("该版本不支持多路接收盒。"));
    else if (form.telRate.isEmpty())
        out.problem = problem("DBE_incallRate", QStringLiteral("请选择来电速率。"));
    else if (!number)
        out.problem = problem("DBE_incallRate", QStringLiteral("来电速率不是整数。"));
    else if (!(out.port = testablePort(form.telPort)))
        out.problem = problem("DBCB_incallPort", QStringLiteral("来电猫端口设置错误，没有找到！"), ComSetupProblem::Plain);
    else
        out.rate = rate;
    return out;
}

Fetched<ComSetupForm> load()
{
    const auto row = Sql::record(Database::connection(), QStringLiteral("SELECT * FROM S_ComSetup"));
    // A failed query and a missing row are kept apart: the second is a normal state of a new
    // database.
    if (row.isFailed())
        return Fetched<ComSetupForm>::failed(row.error());
    if (row.isNotFound())
        return Fetched<ComSetupForm>::notFound();
    const QSqlRecord &r = row.value();
    auto text = [&r](const char *column) { return r.value(QString::fromLatin1(column)).toString(); };
    ComSetupForm f;
    f.comPort = text("Comport");
    // A null variant of an integer type turns into "0" as text; the test keeps an unset speed
    // empty.
    f.comRate = r.value(QStringLiteral("ComRate")).isNull() ? QString() : text("ComRate");
    f.phoneType = text("userDefField2");
    f.wifiCode = text("PortType4");
    f.telPort = text("TelPort");
    f.telRate = text("TelRate");
    f.telDevice = text("PortType3");
    f.showTel = DbValue::toBool(r.value(QStringLiteral("IsShowTel")));
    f.autoRecieve = DbValue::toBool(r.value(QStringLiteral("IsAutoRecieve")));
    // Stored as a word, not as a boolean: 是 alone means on, and an empty or unknown text reads as
    // off.
    f.dropFirstDigit = text("userDefField3") == QStringLiteral("是");
    f.autoRecordWin = text("userDefField4") == QStringLiteral("是");
    f.recordFolder = text("userDefField5");
    f.cardPort = text("Comport2");
    // Read here but not among the values of save, so an update leaves the column as it is.
    f.faceNum = r.value(QStringLiteral("faceNum")).toInt();
    f.beepError = DbValue::toBool(r.value(QStringLiteral("IsBeepError")));
    return Fetched<ComSetupForm>::found(f);
}

SqlResult save(const ComSetupForm &form)
{
    bool number = false;
    const int rate = form.comRate.toInt(&number);
    // A speed that is no integer is stored as NULL, which load gives back as an empty text; "9600"
    // is stored as the number 9600.
    const SqlValues values{
        {QStringLiteral("Comport"), form.comPort},
        {QStringLiteral("ComRate"), number ? QVariant(rate) : QVariant()},
        {QStringLiteral("userDefField2"), form.phoneType},
        {QStringLiteral("PortType4"), form.wifiCode},
        {QStringLiteral("TelPort"), form.telPort},
        {QStringLiteral("TelRate"), form.telRate},
        {QStringLiteral("PortType3"), form.telDevice},
        {QStringLiteral("IsShowTel"), DbValue::boolean(form.showTel)},
        {QStringLiteral("IsAutoRecieve"), DbValue::boolean(form.autoRecieve)},
        {QStringLiteral("userDefField3"), yesNoText(form.dropFirstDigit)},
        {QStringLiteral("userDefField4"), yesNoText(form.autoRecordWin)},
        // An empty folder is stored as one blank.
        {QStringLiteral("userDefField5"), form.recordFolder.isEmpty() ? QStringLiteral(" ") : form.recordFolder},
        {QStringLiteral("Comport2"), form.cardPort},
        {QStringLiteral("IsBeepError"), DbValue::boolean(form.beepError)},
    };
    QSqlDatabase db = Database::connection();
    // The count picks insert or update. When it fails nothing is written, since guessing could add
    // a second row.
    const auto count = Sql::value(db, QStringLiteral("SELECT count(*) FROM S_ComSetup"));
    if (count.isFailed()) {
        SqlResult failed;
        failed.error = count.error();
        return failed;
    }
    // The condition 1 = 1 matches every row: the table is treated as holding a single one, and
    // further rows would all get the same values.
    const SqlResult saved = count.value().toInt() == 0
                                ? Sql::insert(db, QStringLiteral("S_ComSetup"), values)
                                : Sql::update(db, QStringLiteral("S_ComSetup"), values, QStringLiteral("1 = 1"));
    // Sent after the write and only if it succeeded, so a listener that reads the settings again
    // finds the new ones.
    if (saved)
        emit DataEvents::instance()->settingsChanged();
    return saved;
}

} // namespace ComSetup
