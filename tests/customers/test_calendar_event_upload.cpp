/*
 * Checks how a calendar event is built from a contact record and sent to a phone over Wi-Fi. Most
 * tests call one builder in CalendarEventUpload with fixed input: the times, the tagged line, the
 * description text, the phone list. The dialogue test then sends a long line to a simulated phone
 * and compares the outcome with the phone's own log. Every test row starts with a new program
 * folder and ends with the databases closed, the folder dropped and TZ put back, because the time
 * tests change that variable for the whole process.
 */
#include "customers/CalendarEventUpload.h"
#include "customers/ContactHistory.h"

#include "SchemaFixture.h"
#include "WifiPhoneProcess.h"

#include <QtTest>

#include <ctime>

using namespace CalendarEventUpload;

namespace {

// A loopback address, so the traffic stays on this machine. The simulated phone and the upload
// must be given the same one.
const QString phoneAddress = QStringLiteral("127.0.0.2");

// A line that needs the URL encoding: "+" and "/" must not come back as blanks or be cut.
QString longLine(int size)
{
    QString line;
    // Appends whole 8-character units until the size is reached or passed, then cuts the excess.
    // For 2500 that is 313 units, 2504 characters, cut by 4, so the line ends inside a tag.
    while (line.size() < size)
        line += QStringLiteral("<t=a+b/>");
    line.truncate(size);
    return line;
}

} // namespace

// A slot with a _data partner runs once per row, with init and cleanup around each row. Several
// slots share their name with the function they test, so inside the class those calls need the
// CalendarEventUpload:: prefix; without it the slot itself would be found.
class TestCalendarEventUpload : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void eventTimes_data();
    void eventTimes();
    void eventLineEncodesUtf8Base64();
    void description_data();
    void description();
    void phoneList_data();
    void phoneList();
    void dialogue_data();
    void dialogue();
    void phoneNotOnline();

private:
    std::unique_ptr<TempProgramFolder> m_folder;
    // TZ as it was before the row; empty when it was unset or blank.
    QByteArray m_zone;
};

void TestCalendarEventUpload::init()
{
    m_folder = std::make_unique<TempProgramFolder>();
    m_zone = qgetenv("TZ");
}

void TestCalendarEventUpload::cleanup()
{
    // The connections go first, because the database files lie in the folder that is dropped next.
    Database::closeAll();
    m_folder.reset();
    if (m_zone.isEmpty())
        qunsetenv("TZ");
    else
        qputenv("TZ", m_zone);
    // The C library keeps the zone it read last, so changing the variable takes effect for certain
    // only after this call.
    tzset();
}

void TestCalendarEventUpload::eventTimes_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QString>("next");
    QTest::addColumn<qint64>("start");
    QTest::addColumn<qint64>("end");
    QTest::addColumn<bool>("allDay");
    // The expected numbers are the same for all three zones: the result must not depend on the
    // zone the computer is set to.
    for (const QByteArray &zone : {QByteArray("Asia/Shanghai"), QByteArray("UTC"), QByteArray("America/New_York")}) {
        // The text is read as UTC+8: 09:30 becomes 01:30 UTC, which is 1336008600000. The end is
        // 1800000 ms later, a 30 minute event.
        QTest::addRow("timed %s", zone.constData())
            << zone << QStringLiteral("2012-05-03 09:30:00") << Q_INT64_C(1336008600000) << Q_INT64_C(1336010400000)
            << false;
        // A time of exactly midnight means an all-day event. It is placed at midnight UTC of the
        // same date, without the 8 hour shift, and ends 86400000 ms later.
        QTest::addRow("midnight %s", zone.constData())
            << zone << QStringLiteral("2012-05-03 00:00:00") << Q_INT64_C(1336003200000) << Q_INT64_C(1336089600000)
            << true;
    }
    // 23:50 becomes 15:50 UTC and the end 16:20 UTC, which is 00:20 on the next day in UTC+8. The
    // end must not be held back to the start's date.
    QTest::newRow("late evening runs past midnight")
        << QByteArray("UTC") << QStringLiteral("2012-05-03 23:50:00") << Q_INT64_C(1336060200000)
        << Q_INT64_C(1336062000000) << false;
}

void TestCalendarEventUpload::eventTimes()
{
    QFETCH(QByteArray, zone);
    QFETCH(QString, next);
    QFETCH(qint64, start);
    QFETCH(qint64, end);
    QFETCH(bool, allDay);
    // Set before the text is parsed, so that both the parsing and the conversion run under the
    // row's zone.
    qputenv("TZ", zone);
    tzset();
    const Times times = CalendarEventUpload::eventTimes(ContactHistory::parseDateTime(next));
    QCOMPARE(times.startMs, start);
    QCOMPARE(times.endMs, end);
    QCOMPARE(times.allDay, allDay);
}

void TestCalendarEventUpload::eventLineEncodesUtf8Base64()
{
    Times times;
    times.startMs = 1336003200000;
    times.endMs = 1336089600000;
    times.allDay = true;
    // The title is chosen for its awkward Base64: its 8 UTF-8 bytes give a "/" and one "=" of
    // padding, right before the closing "/>". The 9 bytes of the second text need no padding.
    // Times appear as plain milliseconds and allDay as 1.
    QCOMPARE(eventLine(QStringLiteral("回访?>"), QStringLiteral("报价单"), times),
             QStringLiteral("<title=5Zue6K6/Pz4=/><des=5oql5Lu35Y2V/><start=1336003200000/><end=1336089600000/>"
                            "<allday=1/><alarm=1/><min=10/><method=1/>"));
}

void TestCalendarEventUpload::description_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<bool>("everything"); // every optional customer column filled
    QTest::addColumn<QStringList>("lines");
    // Month and day carry no leading zero: 2012-5-2, not 2012-05-02.
    const QString first = QStringLiteral("上次交流日期：2012-5-2");
    // Empty content and empty customer columns leave no line at all, not a label without a value.
    QTest::newRow("name and folder only")
        << QString() << false
        << QStringList{first, QStringLiteral("上次交流内容：报价"), QStringLiteral("所属目录：老客户"),
                       QStringLiteral("客户姓名：王五")};
    // The order of the lines is part of the check. Content follows the topic as a line without a
    // label of its own.
    QTest::newRow("every column, content on its own line")
        << QStringLiteral("价格谈妥") << true
        << QStringList{first,
                       QStringLiteral("上次交流内容：报价"),
                       QStringLiteral("价格谈妥"),
                       QStringLiteral("所属目录：老客户"),
                       QStringLiteral("客户姓名：王五"),
                       QStringLiteral("职务：经理"),
                       QStringLiteral("城市：杭州"),
                       QStringLiteral("单位名称：五金店"),
                       QStringLiteral("单位地址：延安路1号"),
                       QStringLiteral("家庭地址：西湖区"),
                       QStringLiteral("特别关注：大客户"),
                       QStringLiteral("手机：13912345678"),
                       QStringLiteral("电话：0571-88881234")};
}

void TestCalendarEventUpload::description()
{
    QFETCH(QString, content);
    QFETCH(bool, everything);
    QFETCH(QStringList, lines);
    QVERIFY(startDataModule(*m_folder));
    QSqlDatabase db = Database::connection();
    // The customer points to this folder through NodeId, and the folder line of the text shows its
    // nodeName.
    const int folder = Sql::insert(db, QStringLiteral("S_ClassType"),
                                   {{QStringLiteral("nodeName"), QStringLiteral("老客户")}, {QStringLiteral("prentId"), 0}})
                           .lastInsertId.toInt();
    SqlValues values{{QStringLiteral("CustomName"), QStringLiteral("王五")}, {QStringLiteral("NodeId"), folder}};
    // The column names do not tell which line they fill: StrDef1 supplies the home address and
    // MyField11 the special attention line.
    if (everything)
        values << SqlValues{{QStringLiteral("CustomPosition"), QStringLiteral("经理")},
                            {QStringLiteral("CustomCity"), QStringLiteral("杭州")},
                            {QStringLiteral("CustomCompany"), QStringLiteral("五金店")},
                            {QStringLiteral("CompanyAddress"), QStringLiteral("延安路1号")},
                            {QStringLiteral("StrDef1"), QStringLiteral("西湖区")},
                            {QStringLiteral("MyField11"), QStringLiteral("大客户")},
                            {QStringLiteral("mobileNo"), QStringLiteral("13912345678")},
                            {QStringLiteral("ContactTel"), QStringLiteral("0571-88881234")}};
    const int customer = Sql::insert(db, QStringLiteral("S_CustomInfo"), values).lastInsertId.toInt();
    QVERIFY(customer > 0);

    const Fetched<Customer> found = readCustomer(db, customer);
    QVERIFY(found);
    QCOMPARE(CalendarEventUpload::description(QDate(2012, 5, 2), QStringLiteral("报价"), content, found.value()),
             lines.join(QLatin1Char('\n')));

    // A customer that is gone leaves the record's own two lines.
    QVERIFY(readCustomer(db, customer + 100).isNotFound());
    // With content the record keeps three lines instead of two: date, topic and content. The
    // folder line goes too, since the folder is known only through the customer.
    QCOMPARE(CalendarEventUpload::description(QDate(2012, 5, 2), QStringLiteral("报价"), content, std::nullopt)
                 .split(QLatin1Char('\n')),
             lines.mid(0, content.isEmpty() ? 2 : 3));
}

void TestCalendarEventUpload::phoneList_data()
{
    QTest::addColumn<bool>("wifi");
    QTest::addColumn<QStringList>("online");
    QTest::addColumn<QString>("remembered");
    QTest::addColumn<int>("current");
    QTest::addColumn<bool>("listEnabled");
    QTest::addColumn<bool>("uploadEnabled");
    const QStringList two{QStringLiteral("PhoneA"), QStringLiteral("PhoneB")};
    // Two phones are online here, yet the names must stay empty: the connection type decides
    // before the online list does.
    QTest::newRow("not the Wi-Fi type") << false << two << QString() << -1 << false << false;
    QTest::newRow("none online") << true << QStringList() << QString() << -1 << false << false;
    // With one phone there is nothing to choose, so the list is disabled while upload stays
    // possible. The remembered PhoneB is not online, so index 0 is taken.
    QTest::newRow("one: shown, list off") << true << QStringList{QStringLiteral("PhoneA")} << QStringLiteral("PhoneB")
                                          << 0 << false << true;
    QTest::newRow("two, remembered second") << true << two << QStringLiteral("PhoneB") << 1 << true << true;
    // A remembered name that is not online falls back to the first entry, not to -1.
    QTest::newRow("two, remembered gone") << true << two << QStringLiteral("PhoneC") << 0 << true << true;
}

void TestCalendarEventUpload::phoneList()
{
    QFETCH(bool, wifi);
    QFETCH(QStringList, online);
    QFETCH(QString, remembered);
    QFETCH(int, current);
    QFETCH(bool, listEnabled);
    QFETCH(bool, uploadEnabled);
    const PhoneList list = CalendarEventUpload::phoneList(wifi, online, remembered);
    // Names are expected only where upload is possible; in the other rows the list is empty and
    // current is -1.
    QCOMPARE(list.names, uploadEnabled ? online : QStringList());
    QCOMPARE(list.current, current);
    QCOMPARE(list.listEnabled, listEnabled);
    QCOMPARE(list.uploadEnabled, uploadEnabled);
}

void TestCalendarEventUpload::dialogue_data()
{
    QTest::addColumn<QStringList>("phoneArguments");
    QTest::addColumn<bool>("uploaded");
    QTest::addColumn<QString>("error"); // a prefix
    QTest::addColumn<int>("linesTaken");
    QTest::addColumn<QString>("lastLogged");
    QTest::newRow("three pieces, then bye") << QStringList() << true << QString() << 3 << QStringLiteral("quit");
    // The phone answers OK to the first piece and bye to the second. That counts as uploaded
    // although the third piece is never sent.
    QTest::newRow("bye to a piece ends early")
        << QStringList{QStringLiteral("--replies"), QStringLiteral("OK,bye")} << true << QString() << 2
        << QStringLiteral("closed");
    QTest::newRow("wrong handshake") << QStringList{QStringLiteral("--calendar"), QStringLiteral("2")} << false
                                     << QStringLiteral("PhoneA握手失败：返回码不正确。") << 0 << QStringLiteral("closed");
    QTest::newRow("silent handshake") << QStringList{QStringLiteral("--calendar"), QStringLiteral("silent")} << false
                                      << QStringLiteral("PhoneA握手失败：") << 0 << QStringLiteral("closed");
    // Two pieces are logged because the phone takes the second one and then stays silent; the
    // failure is the missing answer.
    QTest::newRow("silent phone") << QStringList{QStringLiteral("--replies"), QStringLiteral("OK,silent")} << false
                                  << QStringLiteral("传输失败：") << 2 << QStringLiteral("closed");
    // An answer that is neither OK nor bye stops the upload, and its text becomes the reason.
    QTest::newRow("refused piece") << QStringList{QStringLiteral("--replies"), QStringLiteral("存储失败")} << false
                                   << QStringLiteral("存储失败") << 1 << QStringLiteral("closed");
    // All pieces arrive, but the quit is answered with OK instead of bye: the upload fails and the
    // reason stays empty.
    QTest::newRow("OK to the quit") << QStringList{QStringLiteral("--quit"), QStringLiteral("ok")} << false << QString()
                                    << 3 << QStringLiteral("closed");
}

// The dialogue with a simulated phone on loopback, run as the windows run it: on a worker thread.
void TestCalendarEventUpload::dialogue()
{
    QFETCH(QStringList, phoneArguments);
    QFETCH(bool, uploaded);
    QFETCH(QString, error);
    QFETCH(int, linesTaken);
    QFETCH(QString, lastLogged);
    const auto phone = startWifiPhone(m_folder->path(), phoneAddress, QStringLiteral("PhoneA"), phoneArguments);
    QVERIFY(phone && phone->ready());

    const QString line = longLine(2500);
    QString reason;
    Limits limits;
    limits.readMs = 1500; // the silent cases wait this long per line
    // The port is not passed to startWifiPhone, so it has to be the one the simulated phone
    // listens on.
    const bool done = uploadAway({QStringLiteral("PhoneA"), phoneAddress, 30888}, line, limits, reason);
    QCOMPARE(done, uploaded);
    if (error.isEmpty())
        QCOMPARE(reason, QString());
    else
        QVERIFY2(reason.startsWith(error), qPrintable(reason));

    // The connection ends on every path: the phone saw it closed, or closed it after the quit.
    QTRY_COMPARE_WITH_TIMEOUT(phone->log().constLast(), lastLogged, Patience::ms(10000));
    QCOMPARE(phone->logged(QStringLiteral("tcp ")), QStringList{QStringLiteral("tcp <TSCMD=3/>")});
    const QStringList pieces = phone->logged(QStringLiteral("cal "));
    QCOMPARE(pieces.size(), linesTaken);
    // The 2500 characters are cut at 1024: two full pieces and a rest of 452. The rows that stop
    // early check only the first sizes.
    const QList<int> sizes{1024, 1024, 452};
    QString received;
    for (int i = 0; i < pieces.size(); ++i) {
        // The 4 characters are the "cal " prefix of the log entry, which is not part of the piece.
        QCOMPARE(pieces.at(i).size() - 4, sizes.at(i));
        received += pieces.at(i).mid(4);
    }
    // Joined in order, the pieces must equal the start of the line, so a lost, swapped or wrongly
    // decoded character shows up here.
    QCOMPARE(received, line.left(received.size()));
    // The quit is sent only after the third piece has been accepted, so a dialogue that ended
    // earlier must not contain one.
    QCOMPARE(phone->logged(QStringLiteral("quit")).size(), linesTaken == 3 ? 1 : 0);
}

void TestCalendarEventUpload::phoneNotOnline()
{
    QString reason;
    // An empty address stands for a phone that is not online. No simulated phone is started: the
    // call has to fail with its own message.
    QVERIFY(!upload({QStringLiteral("PhoneA"), QString(), 30888}, QStringLiteral("x"), {}, reason));
    QCOMPARE(reason, QStringLiteral("没有找到该手机："));
}

// Runs without a GUI application. The moc output is included below because the Q_OBJECT class is
// defined in this .cpp file.
QTEST_GUILESS_MAIN(TestCalendarEventUpload)
#include "test_calendar_event_upload.moc"
