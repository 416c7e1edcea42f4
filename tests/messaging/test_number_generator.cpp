/*
 * Checks the functions that build 11-digit phone numbers from a head, a middle and a range of
 * four-digit endings, and those that validate, queue, split and export the results. Most tests are
 * tables: a _data slot lists inputs with the expected result, and its twin makes one call and
 * compares. The generator tests go through run, which fixes head and middle so that the ending and
 * the filters are what varies. The tests share no state and can run in any order.
 */
#include "messaging/NumberGenerator.h"

#include "TestSupport.h"

#include <QFile>
#include <QtTest>

using namespace NumberGenerator;

namespace {

// Fills a request with a valid head and middle. The defaults switch off all filters, so a test
// names only the ones it is about.
Request run(const QString &first, const QString &last, unsigned patterns = 0, bool dropLast4 = false,
            bool dropAny4 = false)
{
    return {QStringLiteral("139"), QStringLiteral("0532"), first, last, patterns, dropLast4, dropAny4};
}

} // namespace

class TestNumberGenerator : public QObject
{
    Q_OBJECT

private slots:
    void counts_data()
    {
        QTest::addColumn<unsigned>("patterns");
        QTest::addColumn<bool>("dropAny4");
        QTest::addColumn<int>("count");
        // Zero patterns means no pattern filter, not that nothing matches, so the full range of
        // 10000 endings is kept.
        QTest::newRow("no pattern") << 0u << false << 10000;
        // One ending for each digit, from 0000 to 9999.
        QTest::newRow("AAAA alone") << unsigned(AAAA) << false << 10;
        QTest::newRow("all twelve") << allPatterns << false << 766;
        QTest::newRow("all twelve without any 4") << allPatterns << true << 543;
        // Nine digits remain for each of the four places, and 9 × 9 × 9 × 9 is 6561.
        QTest::newRow("no pattern without any 4") << 0u << true << 6561;
    }
    void counts()
    {
        QFETCH(unsigned, patterns);
        QFETCH(bool, dropAny4);
        QFETCH(int, count);
        const QStringList lines = generate(run(QStringLiteral("0000"), QStringLiteral("9999"), patterns, false, dropAny4));
        QCOMPARE(lines.size(), count);
        // The set has the same size as the list only when no number occurs twice. This matters
        // with several patterns on, as an ending that fits more than one must still be listed
        // once.
        QCOMPARE(QSet<QString>(lines.cbegin(), lines.cend()).size(), count);
    }

    void linesAreHeadMiddleEnding()
    {
        const QStringList lines = generate(run(QStringLiteral("0000"), QStringLiteral("0009")));
        QCOMPARE(lines.size(), 10);
        // Leading zeros of the ending are kept, so each line has 3 + 4 + 4 digits.
        QCOMPARE(lines.first(), QStringLiteral("13905320000"));
        QCOMPARE(lines.last(), QStringLiteral("13905320009"));
        // A start above the end gives an empty list; the bounds are not swapped. Equal bounds give
        // one number, since both ends belong to the range.
        QVERIFY(generate(run(QStringLiteral("0010"), QStringLiteral("0009"))).isEmpty());
        QCOMPARE(generate(run(QStringLiteral("0007"), QStringLiteral("0007"))), QStringList{QStringLiteral("13905320007")});
    }

    void patternsAndFours_data()
    {
        QTest::addColumn<QString>("ending");
        QTest::addColumn<unsigned>("patterns");
        QTest::addColumn<bool>("dropLast4");
        QTest::addColumn<bool>("dropAny4");
        QTest::addColumn<bool>("kept");
        // Patterns are bit flags joined with OR, and an ending stays when it fits at least one of
        // them: 1234 and 4321 both pass this pair although each fits just one.
        const unsigned straight = ABCD | DCBA;
        QTest::newRow("1234 by ABCD") << "1234" << straight << false << false << true;
        QTest::newRow("4321 by DCBA") << "4321" << straight << false << false << true;
        QTest::newRow("1235 by neither") << "1235" << straight << false << false << false;
        QTest::newRow("0040 without any 4") << "0040" << 0u << false << true << false;
        // The 4 in 0040 is in the third place, so dropping endings whose last digit is 4 leaves it
        // alone. Dropping any 4 removes it.
        QTest::newRow("0040 without last 4") << "0040" << 0u << true << false << true;
        QTest::newRow("0004 without last 4") << "0004" << 0u << true << false << false;
        // The two switches add up: the ending passes the check on its last digit but fails the one
        // on all four.
        QTest::newRow("both boxes: any 4 wins") << "0040" << 0u << true << true << false;
        QTest::newRow("ABAB 1212") << "1212" << unsigned(ABAB) << false << false << true;
        QTest::newRow("AABB 1122") << "1122" << unsigned(AABB) << false << false << true;
        QTest::newRow("ABBA 1221") << "1221" << unsigned(ABBA) << false << false << true;
        QTest::newRow("AAA* 7770") << "7770" << unsigned(AAAEnd) << false << false << true;
        QTest::newRow("*AAA 0777") << "0777" << unsigned(BeginAAA) << false << false << true;
        QTest::newRow("ABC* 1239") << "1239" << unsigned(ABCEnd) << false << false << true;
        QTest::newRow("*ABC 9123") << "9123" << unsigned(BeginABC) << false << false << true;
        QTest::newRow("CBA* 3219") << "3219" << unsigned(CBAEnd) << false << false << true;
        QTest::newRow("*CBA 9321") << "9321" << unsigned(BeginCBA) << false << false << true;
        // The star in front means the last three digits are examined. Those are 219, no falling
        // run, although 321 stands at the start.
        QTest::newRow("*CBA not 3219") << "3219" << unsigned(BeginCBA) << false << false << false;
        // A run does not go round from 9 to 0, so 8, 9, 0, 1 is not a rising sequence.
        QTest::newRow("9 then 0 is no run") << "8901" << unsigned(ABCD) << false << false << false;
    }
    void patternsAndFours()
    {
        QFETCH(QString, ending);
        QFETCH(unsigned, patterns);
        QFETCH(bool, dropLast4);
        QFETCH(bool, dropAny4);
        QFETCH(bool, kept);
        // Using the ending as both bounds makes a range of one number, so the list size says
        // directly whether the filters kept it.
        QCOMPARE(generate(run(ending, ending, patterns, dropLast4, dropAny4)).size(), kept ? 1 : 0);
    }

    // Each failing row breaks one field and leaves the others valid, so the field and message
    // reported can have a single cause.
    void fields_data()
    {
        QTest::addColumn<QString>("head");
        QTest::addColumn<QString>("middle");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("text");
        using F = Problem::Field;
        QTest::newRow("right") << "139" << "0532" << "0000" << "9999" << int(F::None) << QString();
        QTest::newRow("short head") << "13" << "0532" << "0000" << "9999" << int(F::Head) << "手机号码第一段必须为3位数字。";
        // Three characters long, so a check of the length alone would let it through.
        QTest::newRow("head with a dot") << "13." << "0532" << "0000" << "9999" << int(F::Head) << "手机号码第一段必须为3位数字。";
        QTest::newRow("middle of 5") << "139" << "05320" << "0000" << "9999" << int(F::Middle) << "手机号码第二段必须为4位数字。";
        // An empty start is an error and is not taken as 0000.
        QTest::newRow("first empty") << "139" << "0532" << "" << "9999" << int(F::First) << "手机号码第三段起始必须为4位数字。";
        QTest::newRow("last with a letter") << "139" << "0532" << "0000" << "99a9" << int(F::Last) << "手机号码第三段终止必须为4位数字。";
    }
    void fields()
    {
        QFETCH(QString, head);
        QFETCH(QString, middle);
        QFETCH(QString, first);
        QFETCH(QString, last);
        QFETCH(int, field);
        QFETCH(QString, text);
        // The remaining members, patterns and both switches, are left to their defaults, as they
        // play no part in the check.
        const Problem problem = check({head, middle, first, last});
        QCOMPARE(int(problem.field), field);
        QCOMPARE(problem.text, text);
    }

    void carriers_data()
    {
        QTest::addColumn<QString>("head");
        QTest::addColumn<QString>("carrier");
        QTest::newRow("139") << "139" << "移动";
        QTest::newRow("134") << "134" << "移动";
        QTest::newRow("130") << "130" << "联通";
        QTest::newRow("133") << "133" << "联通";
        // Heads outside the two known groups get the text for unknown, not an empty string.
        QTest::newRow("153 is not the composers'") << "153" << "未知";
        QTest::newRow("159") << "159" << "未知";
    }
    void carriers()
    {
        QFETCH(QString, head);
        QFETCH(QString, carrier);
        QCOMPARE(carrierOf(head), carrier);
    }

    void queueChecks_data()
    {
        QTest::addColumn<QString>("generated");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("problem");
        QTest::addColumn<bool>("textProblem");
        // Most refusals open with this text, including its unusual order of line feeds and
        // carriage returns. The whole message is compared, so the order has to match exactly.
        const QString refused = QStringLiteral("不能发送消息。\n\r\n\r");
        // Repeats one number up to the limit, which shows that the check counts lines and does not
        // mind duplicates.
        const QString thousand = QStringList(maxLines, QStringLiteral("13905320000")).join(QLatin1Char('\n'));
        QTest::newRow("blank list") << " \n \t" << "hi" << refused + QStringLiteral("请先生成号码。") << false;
        // The line break after the last number does not start another line, so the list is still
        // at the limit and passes.
        QTest::newRow("1000 lines") << thousand + QStringLiteral("\n") << "hi" << QString() << false;
        // One line too many is refused, with a message that lacks the usual opening.
        QTest::newRow("1001 lines") << thousand + QStringLiteral("\n1") << "hi" << "自动生成的号码请勿超过1000条。" << false;
        // The flag is true when the message text is at fault and false when the number list is.
        QTest::newRow("no text") << "13905320000" << "" << refused + QStringLiteral("必须填写短信内容。") << true;
        // Text with Chinese may have 70 characters and purely Latin text 160. This row sits on the
        // first limit; the rows after it go one past each.
        QTest::newRow("70 Chinese") << "13905320000" << QString(70, QChar(0x4E2D)) << QString() << false;
        QTest::newRow("71 Chinese") << "13905320000" << QString(71, QChar(0x4E2D))
                                    << refused + QStringLiteral("中文短信内容不能超过70字。") << true;
        QTest::newRow("161 Latin") << "13905320000" << QString(161, QLatin1Char('a'))
                                   << refused + QStringLiteral("英文短信内容不能超过160字符。") << true;
    }
    void queueChecks()
    {
        QFETCH(QString, generated);
        QFETCH(QString, text);
        QFETCH(QString, problem);
        QFETCH(bool, textProblem);
        const QueueProblem found = checkQueue(generated, text);
        QCOMPARE(found.text, problem);
        QCOMPARE(found.textProblem, textProblem);
    }

    void splitTakesElevenCharactersLastFirst()
    {
        // Lines of exactly 11 characters are taken, starting from the last. The 10-character line
        // and the empty one stay behind in their original order, and the final line break adds no
        // further empty entry. The qualified call is needed because the variable being declared
        // hides the function of the same name.
        const Split split = NumberGenerator::split(linesOf(QStringLiteral("13905320001\n1390532000\n13905320002\n\n13905320003\n")));
        QCOMPARE(split.numbers, (QStringList{QStringLiteral("13905320003"), QStringLiteral("13905320002"),
                                             QStringLiteral("13905320001")}));
        QCOMPARE(split.remaining, (QStringList{QStringLiteral("1390532000"), QString()}));
    }

    // The ending is compared without regard to case, and a name that already has it keeps its
    // spelling. Any other extension is kept and .txt added after it, so numbers.csv is not
    // overwritten.
    void exportAddsTxt_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("written");
        QTest::newRow("no extension") << "numbers" << "numbers.txt";
        QTest::newRow("upper case") << "numbers.TXT" << "numbers.TXT";
        QTest::newRow("mixed case") << "numbers.Txt" << "numbers.Txt";
        QTest::newRow("another extension") << "numbers.csv" << "numbers.csv.txt";
    }
    void exportAddsTxt()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, written);
        QCOMPARE(exportFileName(chosen), written);
    }

    void exportWritesOneNumberALine()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("out.txt"));
        QVERIFY(exportLines(path, {QStringLiteral("13905320000"), QStringLiteral("13905320001")}));
        QFile file(path);
        // Opened without text mode, so the CR LF after each number, the last one included, is
        // compared as it was written.
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("13905320000\r\n13905320001\r\n"));
    }
};

QTEST_GUILESS_MAIN(TestNumberGenerator)
#include "test_number_generator.moc"
