/*
 * Checks the bytes that MimeWriter produces for mail headers, bodies, message ids and MIME types.
 * Tests with a _data slot run once per row: the row supplies input and expected output, and the
 * slot of the same name fetches both and compares. Most whole-message tests start from plainMail,
 * change the fields they are about, build one of the layouts and pick lines out of the text with
 * headerLine. The clock, the address lookup and the id counter are shared by the whole process, so
 * tests that need a known Message-ID set all three before building.
 */
#include "common/Clock.h"
#include "common/Gbk.h"
#include "messaging/HeloName.h"
#include "messaging/MimeWriter.h"

#include "TestSupport.h"

#include <QRandomGenerator>
#include <QSet>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Each Chinese character here is two GBK bytes.
QString chinese(int characters)
{
    // The pool has 18 characters, so longer requests start over from its beginning: 22 characters
    // are the whole pool and its first four again, 44 GBK bytes.
    const QString pool = QStringLiteral("客户管理系统邮件发送测试中文主题内容");
    QString out;
    for (int i = 0; i < characters; ++i)
        out += pool.at(i % pool.size());
    return out;
}

// Builds the expected header value by cutting the encoded bytes at the given lengths and giving
// each piece its own base64 word. Pieces are byte counts, and they must add up to the size of the
// input, because a tail they do not cover is left out without notice. For 100 bytes and 40, 40, 20
// the cuts fall at 0, 40 and 80.
QByteArray words(const QByteArray &charset, const QByteArray &bytes, const QList<int> &pieces)
{
    QList<QByteArray> out;
    qsizetype start = 0;
    for (int piece : pieces) {
        out << "=?" + charset + "?B?" + bytes.mid(start, piece).toBase64() + "?=";
        start += piece;
    }
    return out.join("\r\n\t");
}

// The header line that starts with the field, with its folded continuation lines.
QByteArray headerLine(const QByteArray &message, const QByteArray &field)
{
    const qsizetype end = message.indexOf("\r\n\r\n");
    // Splitting at the line feed leaves the carriage return on each line, so a folded header is
    // put together again with its exact CR LF and tab. The last header line has none, since the
    // cut is made before the blank line.
    const QList<QByteArray> lines = message.left(end).split('\n');
    QByteArray found;
    for (const QByteArray &line : lines) {
        // A continuation counts once the field has been found, so folded lines of earlier headers
        // are passed over. The next unfolded line ends the search. A field that is absent gives an
        // empty result, which senderLines relies on for a mail without Reply-To.
        if (!found.isEmpty() && (line.startsWith('\t') || line.startsWith(' ')))
            found += '\n' + line;
        else if (!found.isEmpty())
            break;
        else if (line.startsWith(field + ": "))
            found = line;
    }
    if (found.endsWith('\r'))
        found.chop(1);
    return found;
}

// A complete mail that builds without error: Latin subject, one recipient, no sender name, reply
// address, copies or files. Tests replace single fields, so a difference in the result can be
// traced to the field they changed.
MailContent plainMail()
{
    MailContent mail;
    mail.senderAddress = QStringLiteral("shop@example.cn");
    mail.recipients = QStringLiteral("a@x.cn");
    mail.subject = QStringLiteral("Hello");
    mail.plainText = QStringLiteral("text");
    mail.htmlText = QStringLiteral("<p>text</p>");
    return mail;
}

} // namespace

// QtTest pairs a slot with its _data twin by name alone, so the two must be renamed together or
// QFETCH finds no data.
class TestMimeWriter : public QObject
{
    Q_OBJECT
private slots:
    void cleanup()
    {
        // QtTest calls this after each row, also after a failed one, so a fixed clock or address
        // cannot reach the next test. The id counter is not put back here; tests that depend on
        // its value reset it themselves.
        Clock::reset();
        MimeWriter::setAddressLookup({});
    }

    void encodeSubject_data()
    {
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QByteArray>("charset"); // empty: written as it is
        // Lengths count encoded bytes, not characters, and sum to the full encoded subject. With
        // an empty charset the list is not used.
        QTest::addColumn<QList<int>>("pieces");

        // Forty Latin bytes fill the first piece exactly, and the 39 that follow put the next
        // Chinese character's first byte at position 40 of the second piece, right where a cut of
        // 40 would split it.
        const QString forty = QString(40, QLatin1Char('x'));
        const QString thirtyNine = QString(39, QLatin1Char('y'));
        QTest::newRow("one character") << QStringLiteral("中") << QByteArray("gb2312") << QList<int>{2};
        // 44 bytes become 60 base64 characters, and with the 13 characters of the gb2312 frame the
        // word is 73 long, inside the limit of 75.
        QTest::newRow("44 bytes, one word") << chinese(22) << QByteArray("gb2312") << QList<int>{44};
        // All characters are two bytes wide, so a cut after 40 bytes falls between the 20th and
        // the 21st and needs no adjusting.
        QTest::newRow("100 bytes: 40, 40, 20") << chinese(50) << QByteArray("gb2312") << QList<int>{40, 40, 20};
        // Byte 40 starts a character: every piece is 43 wide, 44 where it would end on a lead byte.
        QTest::newRow("lead at byte 40") << (QStringLiteral("a") + chinese(49)) << QByteArray("gb2312")
                                         << QList<int>{43, 44, 12};
        // The single Latin letter moves every character to an odd offset, so 43 bytes are that
        // letter and 21 whole characters. The one character left, 2 bytes, gets a word of its own.
        QTest::newRow("45 bytes, lead at 40") << (QStringLiteral("a") + chinese(22)) << QByteArray("gb2312")
                                              << QList<int>{43, 2};
        // Width 40 ending on a lead byte takes 43, or 44 when byte 43 would start a character.
        QTest::newRow("width 40, lead at the cut") << (forty + thirtyNine + QStringLiteral("中ab") + QString(10, QLatin1Char('z')))
                                                   << QByteArray("gb2312") << QList<int>{40, 43, 10};
        // In the second piece 39 letters, 中 and a take 42 bytes, so byte 43 would be the first
        // half of 文. The piece grows to 44 to keep that character whole, and the ten z remain.
        QTest::newRow("width 40, lead at the cut and 3 on")
            << (forty + thirtyNine + QStringLiteral("中a文") + QString(10, QLatin1Char('z'))) << QByteArray("gb2312")
            << QList<int>{40, 44, 10};
        // The last piece reached the end: no empty word follows it.
        QTest::newRow("piece reaching the end") << (forty + thirtyNine + QStringLiteral("中ab")) << QByteArray("gb2312")
                                                << QList<int>{40, 43};
        QTest::newRow("200 Latin characters unchanged") << QString(200, QLatin1Char('L')) << QByteArray() << QList<int>{};
        // A reader would decode these itself; typed text must come back as typed.
        QTest::newRow("looks like an encoded word") << QStringLiteral("=?utf-8?B?5ZaG?=") << QByteArray("utf-8")
                                                    << QList<int>{16};
        // 〇 alone moves the whole subject to UTF-8, where four characters of three bytes make 12.
        QTest::newRow("GBK outside GB2312: 〇") << QStringLiteral("二〇二四") << QByteArray("utf-8") << QList<int>{12};
        // Five Chinese characters of three bytes and a middle dot of two make 17 bytes.
        QTest::newRow("read differently: ·") << QStringLiteral("约翰·史密斯") << QByteArray("utf-8") << QList<int>{17};
        // The break becomes one blank, so the words after it stay part of the subject and do not
        // begin a header line.
        QTest::newRow("line break in Latin") << QStringLiteral("a\r\nBcc: x@y.cn") << QByteArray() << QList<int>{};
        // Control characters would go raw to the server: they are dropped, a tab stays.
        QTest::newRow("NUL, \\x01 and DEL") << (QStringLiteral("Hi") + QChar(1) + QStringLiteral(" there") + QChar(0) + QChar(0x7F)
                                               + QStringLiteral("!\tok"))
                                            << QByteArray() << QList<int>{};
        // The dropped character leaves 优惠, two characters and 4 bytes, so cleaning has to come
        // before the bytes are counted and cut.
        QTest::newRow("control character in Chinese") << (QStringLiteral("优") + QChar(0x0B) + QStringLiteral("惠"))
                                                      << QByteArray("gb2312") << QList<int>{4};
        // 喆 has a GBK form but none in GB2312: labelled gb2312, strict readers decode it wrongly.
        QTest::newRow("outside GB2312") << QStringLiteral("致王喆先生") << QByteArray("utf-8") << QList<int>{15};
        // 优惠 takes 6 bytes, the letters 20 and four emoji 16, which makes 42. A fifth emoji would
        // bring the piece to 46 bytes, whose 64 base64 characters and 12 of frame exceed 75. The
        // three emoji left are 12 bytes.
        QTest::newRow("emoji, cut on whole characters")
            << (QStringLiteral("优惠") + QString(20, QLatin1Char('x')) + QStringLiteral("😀😀😀😀😀😀😀"))
            << QByteArray("utf-8") << QList<int>{42, 12};
    }
    void encodeSubject()
    {
        QFETCH(QString, subject);
        QFETCH(QByteArray, charset);
        QFETCH(QList<int>, pieces);
        QString oneLine = subject;
        // Line breaks must be replaced before control characters are removed. The pattern below
        // also matches the carriage return, so in the other order a bare line feed would be left
        // that this replacement no longer finds.
        oneLine.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
        oneLine.remove(QRegularExpression(QStringLiteral("[\\x00-\\x08\\x0b-\\x1f\\x7f]")));
        QByteArray expected = "Subject: ";
        // An empty charset marks a subject expected as plain Latin text. Otherwise the label
        // decides how the expected bytes are made; those labelled gb2312 come from the GBK
        // encoder, which gives the same bytes for characters that GB2312 has.
        if (charset.isEmpty())
            expected += oneLine.toLatin1();
        else
            expected += words(charset, charset == "utf-8" ? oneLine.toUtf8() : Gbk::encode(oneLine), pieces);
        QCOMPARE(MimeWriter::encodeSubject(subject), expected);
    }

    // Random mixes of Chinese, Latin and digits: every piece is whole GBK characters, at most 44
    // bytes, and the pieces give back the subject.
    void encodeSubjectRebuildsTheSubject()
    {
        // The fixed seed gives the same 4000 subjects on each run, so a failure can be repeated.
        QRandomGenerator random(20261212);
        // The pattern is anchored and accepts the gb2312 label alone, so the random characters
        // must stay inside GB2312; one outside it would turn the word into UTF-8 and fail the
        // match.
        const QRegularExpression word(QStringLiteral("^=\\?gb2312\\?B\\?([A-Za-z0-9+/=]+)\\?=$"));
        for (int round = 0; round < 4000; ++round) {
            QString subject;
            const int length = 1 + random.bounded(90);
            for (int i = 0; i < length; ++i) {
                const int kind = random.bounded(3);
                if (kind == 0) {
                    // The upper bound is exclusive: lead bytes run from B0 to D6 and second bytes
                    // from A1 to FE. Row D7 is left out because its last codes have no character
                    // in GB2312. The closing zero ends the string for QByteArray.
                    const char gb[] = {char(0xB0 + random.bounded(0xD7 - 0xB0)), char(0xA1 + random.bounded(0xFF - 0xA1)), 0};
                    subject += Gbk::decode(QByteArray(gb));
                } else if (kind == 1) {
                    subject += QLatin1Char(char('a' + random.bounded(26)));
                } else {
                    subject += QLatin1Char(char('0' + random.bounded(10)));
                }
            }
            const QByteArray line = MimeWriter::encodeSubject(subject);
            QVERIFY(line.startsWith("Subject: "));
            const QByteArray value = line.mid(9);
            // Subjects of letters and digits alone must come out raw and on one line; they hold at
            // most 90 characters and no blank. The rest of the round deals with encoded words.
            if (!MimeWriter::hasLeadByte(subject)) {
                QCOMPARE(value, subject.toLatin1());
                continue;
            }
            const QByteArray gbk = Gbk::encode(subject);
            QByteArray rebuilt;
            const QList<QByteArray> parts = value.split('\n');
            // Compares two conditions, so it fails both when a short subject is split and when one
            // of more than 44 bytes is not.
            QCOMPARE(parts.size() == 1, gbk.size() <= 44);
            for (qsizetype i = 0; i < parts.size(); ++i) {
                QByteArray part = parts.at(i);
                // Every part but the first begins with the folding tab, and every part but the
                // last ends with the carriage return. Both are checked and then removed, so the
                // anchored pattern sees the bare word.
                if (i > 0) {
                    QVERIFY(part.startsWith('\t'));
                    part.remove(0, 1);
                }
                if (i + 1 < parts.size()) {
                    QVERIFY(part.endsWith('\r'));
                    part.chop(1);
                }
                const auto match = word.match(QString::fromLatin1(part));
                QVERIFY2(match.hasMatch(), line.constData());
                const QByteArray piece = QByteArray::fromBase64(match.captured(1).toLatin1());
                QVERIFY(!piece.isEmpty() && piece.size() <= 44);
                // A new decoder for each piece keeps no half character from the piece before.
                // Encoding the text again also catches a lead byte at the end, which a decoder may
                // hold back without reporting an error.
                QStringDecoder strict("GBK");
                const QString text = strict.decode(piece);
                QVERIFY2(!strict.hasError() && Gbk::encode(text) == piece, line.constData());
                rebuilt += piece;
            }
            QCOMPARE(rebuilt, gbk);
        }
    }

    // Rows for senderLines further down. The sender name is expected in both From and Reply-To,
    // which has no name of its own.
    void senderLines_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("replyTo");
        QTest::addColumn<QByteArray>("from");
        QTest::addColumn<QByteArray>("replyToLine"); // empty: no Reply-To line

        const QByteArray manager = "=?gb2312?B?" + Gbk::encode(QStringLiteral("经理")).toBase64() + "?=";
        QTest::newRow("Chinese name") << QStringLiteral("经理") << QString() << ("From: " + manager + " <shop@example.cn>")
                                      << QByteArray();
        // Without a name the address stands alone in angle brackets, with no empty quotes before
        // it, and blanks typed around the reply address are trimmed.
        QTest::newRow("empty name") << QString() << QStringLiteral(" back@example.cn ")
                                    << QByteArray("From: <shop@example.cn>") << QByteArray("Reply-To: <back@example.cn>");
        QTest::newRow("Latin name") << QStringLiteral("Shop") << QStringLiteral("back@example.cn")
                                    << QByteArray("From: \"Shop\" <shop@example.cn>")
                                    << QByteArray("Reply-To: \"Shop\" <back@example.cn>");
        // Inside a quoted name both the quote and the backslash get a backslash in front, or the
        // first inner quote would end the name early.
        QTest::newRow("quote and backslash") << QStringLiteral("Tom \"T\" L\\ee") << QString()
                                             << QByteArray("From: \"Tom \\\"T\\\" L\\\\ee\" <shop@example.cn>") << QByteArray();
        QTest::newRow("outside GB2312") << QStringLiteral("喆") << QStringLiteral("back@example.cn")
                                        << QByteArray("From: =?utf-8?B?5ZaG?= <shop@example.cn>")
                                        << QByteArray("Reply-To: =?utf-8?B?5ZaG?= <back@example.cn>");
        // Control characters are dropped from names and addresses alike, and the mail is still
        // built. A line break in an address is treated differently: refusesAddressWithLineBreak
        // expects no message at all.
        QTest::newRow("control characters") << (QStringLiteral("Sh") + QChar(1) + QStringLiteral("op") + QChar(0))
                                            << (QStringLiteral("back@") + QChar(0x1B) + QStringLiteral("example.cn"))
                                            << QByteArray("From: \"Shop\" <shop@example.cn>")
                                            << QByteArray("Reply-To: \"Shop\" <back@example.cn>");
        // The CR LF pair turns into a single blank before encoding, so the expected word holds 经,
        // a blank and 理.
        QTest::newRow("line break in name") << QStringLiteral("经\r\n理") << QString()
                                            << ("From: =?gb2312?B?" + Gbk::encode(QStringLiteral("经 理")).toBase64()
                                                + "?= <shop@example.cn>")
                                            << QByteArray();
    }
    // Lines a server takes (998 bytes at most, 78 where blanks allow) and encoded words of at
    // most 75 characters, in every header the writer folds.
    void headerLineLengths_data()
    {
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<bool>("folded"); // the subject needs more than one line
        // The 29 characters repeated 40 times make 1160, so the line has to be folded, and its
        // blanks give places to do it.
        QTest::newRow("long Latin subject with blanks")
            << QStringLiteral("Spring offer for our members ").repeated(40) << QStringLiteral("a.txt") << true;
        // With no blank to fold at, the 1200 characters must still be broken up, since a line may
        // hold 998.
        QTest::newRow("Latin word longer than a line") << QString(1200, QLatin1Char('x')) << QStringLiteral("b.txt") << true;
        QTest::newRow("long GB2312 file name") << QStringLiteral("目录") << QStringLiteral("春季新品到店通知").repeated(6) + QStringLiteral(".pdf")
                                              << false;
        QTest::newRow("long UTF-8 file name") << QStringLiteral("〇") << QStringLiteral("二〇二四年度经销商大会").repeated(5) + QStringLiteral(".pdf")
                                             << false;
    }
    void headerLineLengths()
    {
        QFETCH(QString, subject);
        QFETCH(QString, fileName);
        QFETCH(bool, folded);
        QTemporaryDir dir;
        const QString path = dir.filePath(fileName);
        QFile file(path);
        // The attachment has to exist on disk, as the writer reads it while building; a missing
        // file would give an empty message.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("x");
        file.close();
        MailContent mail = plainMail();
        // Forty characters are 80 GBK bytes, more than the 44 of one word, so the sender name
        // needs several words too.
        mail.senderName = QStringLiteral("春季新品到店通知").repeated(5);
        mail.subject = subject;
        mail.attachments << path;
        const QByteArray text = MimeWriter::buildMixed(mail).text;
        QVERIFY(!text.isEmpty());
        QCOMPARE(headerLine(text, "Subject").contains('\n'), folded);
        const QRegularExpression word(QStringLiteral("=\\?[^?]+\\?B\\?[^?]*\\?="));
        for (const QByteArray &line : text.split('\n')) {
            QVERIFY2(line.size() <= 999, line.left(80).constData()); // with its CR
            // Parameters with an asterisk carry the long file names in pieces and must keep to 78
            // characters, plus the CR left by the split.
            if (line.contains("filename*") || line.contains("name*"))
                QVERIFY2(line.size() <= 79, line.constData());
            auto words = word.globalMatch(QString::fromLatin1(line));
            while (words.hasNext())
                QVERIFY2(words.next().capturedLength() <= 75, line.constData());
        }
    }

    // U+FFFC is the character Qt keeps in a document's text where a picture sits. It must vanish
    // from the plain part while the text on both sides stays.
    void picturesLeaveNoMarkInThePlainText()
    {
        MailContent mail = plainMail();
        mail.plainText = QStringLiteral("看图：") + QChar(QChar::ObjectReplacementCharacter) + QStringLiteral("完");
        const QByteArray text = MimeWriter::buildAlternative(mail).text;
        // Skips the 10 characters of the search text itself, to the first byte of the first base64
        // body. The next statement reads a single line of it, which is enough for the 12 base64
        // characters that these 8 GBK bytes give.
        const qsizetype start = text.indexOf("base64\r\n\r\n") + 10;
        const QByteArray plain = QByteArray::fromBase64(text.mid(start, text.indexOf("\r\n", start) - start));
        QCOMPARE(Gbk::decode(plain), QStringLiteral("看图：完"));
    }

    // Both rows need a file system that treats the backslash as an ordinary character, as on
    // Linux; elsewhere the file cannot be created under that name.
    void aBackslashBelongsToTheFileName_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::newRow("inside") << QStringLiteral("back\\slash.txt");
        QTest::newRow("at the end") << QStringLiteral("ends\\");
    }
    void aBackslashBelongsToTheFileName()
    {
        QFETCH(QString, fileName);
        QTemporaryDir dir;
        QFile file(dir.filePath(fileName));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        MailContent mail = plainMail();
        mail.attachments << file.fileName();
        const QByteArray text = MimeWriter::buildMixed(mail).text;
        // The header must hold the last path component with each backslash doubled. Searching from
        // the opening quote also shows that no folder comes before it. For the name that ends in a
        // backslash, the doubling keeps the closing quote from being read as escaped.
        QString escaped = fileName;
        escaped.replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
        QVERIFY2(text.contains("filename=\"" + escaped.toLatin1() + '"'), text.constData());
    }

    void senderLines()
    {
        QFETCH(QString, name);
        QFETCH(QString, replyTo);
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, replyToLine);
        MailContent mail = plainMail();
        mail.senderName = name;
        mail.replyTo = replyTo;
        const MimeMessage message = MimeWriter::buildAlternative(mail);
        QVERIFY(message.isValid());
        QCOMPARE(headerLine(message.text, "From"), from);
        QCOMPARE(headerLine(message.text, "Reply-To"), replyToLine);
    }

    // The expected text is the whole To and Cc block, without a line end after the last address.
    void toAndCc_data()
    {
        QTest::addColumn<QString>("recipients");
        QTest::addColumn<QString>("copies");
        QTest::addColumn<QByteArray>("header");
        QTest::newRow("one") << QStringLiteral(" a@x.cn ") << QString() << QByteArray("To: <a@x.cn>");
        // The empty entry after the last semicolon is skipped, and copies made of blanks give no
        // Cc line.
        QTest::newRow("two, trailing ;") << QStringLiteral("a@x.cn; b@y.cn;") << QStringLiteral("  ")
                                         << QByteArray("To: <a@x.cn>,\r\n\t<b@y.cn>");
        QTest::newRow("control characters") << (QChar(0) + QStringLiteral("a@x.cn") + QChar(1)) << QString()
                                            << QByteArray("To: <a@x.cn>");
        // Line breaks separate addresses just as semicolons do, and several separators in a row
        // yield no empty address.
        QTest::newRow("typed over lines") << QStringLiteral("a@x.cn\r\nb@y.cn\n") << QStringLiteral("c@z.cn;;\nd@w.cn")
                                          << QByteArray("To: <a@x.cn>,\r\n\t<b@y.cn>\r\nCc: <c@z.cn>,\r\n\t<d@w.cn>");
    }
    void toAndCc()
    {
        QFETCH(QString, recipients);
        QFETCH(QString, copies);
        QFETCH(QByteArray, header);
        QCOMPARE(MimeWriter::buildToCcHeader(recipients, copies), header);
    }

    // Fixed clock and address: the header block is known byte for byte but for the boundary.
    void headerBlock()
    {
        // Time, address and counter must all be set before the build, because the Message-ID in
        // the expected block depends on them. The offset is given explicitly so that the Date line
        // does not follow the time zone of the machine.
        Clock::setFixed(QDateTime(QDate(2026, 3, 5), QTime(9, 7, 3), Qt::OffsetFromUTC, 8 * 3600));
        MimeWriter::setAddressLookup([] { return QHostAddress(QStringLiteral("192.168.1.86")).toIPv4Address(); });
        MimeWriter::resetMessageIdCounter();
        MailContent mail = plainMail();
        mail.senderName = QStringLiteral("Shop");
        mail.replyTo = QStringLiteral("back@example.cn");
        mail.copies = QStringLiteral("c@z.cn");
        const QByteArray text = MimeWriter::buildRelated(mail).text;
        const qsizetype end = text.indexOf("\r\n\r\n");
        const QRegularExpression boundaryOf(QStringLiteral("boundary=\"([^\"]+)\""));
        // Searches the top header block alone, as the nested multipart further down declares a
        // boundary of its own.
        const QString boundary = boundaryOf.match(QString::fromLatin1(text.left(end))).captured(1);
        QVERIFY(!boundary.isEmpty());
        const QByteArray expected = "Message-ID: <000601dcac3c$606c5580$5601a8c0@" + getHeloName().toLatin1() + ">\r\n"
                                    "Reply-To: \"Shop\" <back@example.cn>\r\n"
                                    "From: \"Shop\" <shop@example.cn>\r\n"
                                    "To: <a@x.cn>\r\n"
                                    "Cc: <c@z.cn>\r\n"
                                    "Subject: Hello\r\n"
                                    "Date: Thu, 5 Mar 2026 09:07:03 +0800\r\n"
                                    "MIME-Version: 1.0\r\n"
                                    "Content-Type: multipart/related;\r\n"
                                    "\ttype=\"multipart/alternative\";\r\n"
                                    "\tboundary=\"" + boundary.toLatin1() + "\"\r\n"
                                    "X-Priority: 3\r\n"
                                    "X-MSMail-Priority: Normal\r\n"
                                    "X-Mailer: Microsoft Outlook Express 6.00.2900.3138\r\n"
                                    "X-MimeOLE: Produced By Microsoft MimeOLE V6.00.2900.3350\r\n"
                                    "\r\n"
                                    "This is a multi-part message in MIME format.\r\n"
                                    "\r\n"
                                    "--" + boundary.toLatin1() + "\r\n";
        QCOMPARE(text.left(expected.size()), expected);
        QVERIFY(text.endsWith("--" + boundary.toLatin1() + "--\r\n"));
        // Each message has its own boundaries.
        QVERIFY(!MimeWriter::buildRelated(mail).text.contains(boundary.toLatin1()));
    }

    // A break in an address would begin a header line of its own. In a subject it is turned into a
    // blank, but an address changed like that would be a different one, so the build must fail.
    void refusesAddressWithLineBreak_data()
    {
        QTest::addColumn<QString>("sender");
        QTest::addColumn<QString>("replyTo");
        QTest::newRow("sender") << QStringLiteral("shop@example.cn\r\nBcc: all@x.cn") << QString();
        QTest::newRow("reply-to") << QStringLiteral("shop@example.cn") << QStringLiteral("back@example.cn\nBcc: all@x.cn");
    }
    void refusesAddressWithLineBreak()
    {
        QFETCH(QString, sender);
        QFETCH(QString, replyTo);
        MailContent mail = plainMail();
        mail.senderAddress = sender;
        mail.replyTo = replyTo;
        const MimeMessage message = MimeWriter::buildAlternative(mail);
        QVERIFY(!message.isValid());
        QVERIFY(message.text.isEmpty());
        QVERIFY(!message.error.isEmpty());
    }

    void reportsUnreadableFile()
    {
        QTemporaryDir dir;
        const QString missing = dir.filePath(QStringLiteral("报价单.xls"));
        MailContent mail = plainMail();
        // The same missing path is set as attachment and as picture, so each of the three layouts
        // with files meets it whichever list it reads. The error must name the path for the user
        // to find the file.
        mail.attachments = {missing};
        mail.pictures = {{missing, QStringLiteral("<id@host>")}};
        for (const MimeMessage &message : {MimeWriter::buildMixed(mail), MimeWriter::buildRelated(mail),
                                           MimeWriter::buildMixedRelated(mail)}) {
            QVERIFY(!message.isValid());
            QVERIFY(message.text.isEmpty());
            QVERIFY2(message.error.contains(missing), qPrintable(message.error));
        }
        // The layout without files does not read them.
        QVERIFY(MimeWriter::buildAlternative(mail).isValid());
    }

    void messageIdFirstAfterStart_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("reversed");
        QTest::newRow("LAN address") << QStringLiteral("192.168.1.86") << QStringLiteral("5601a8c0");
        QTest::newRow("no address") << QString() << QStringLiteral("0100007f");
    }
    void messageIdFirstAfterStart()
    {
        QFETCH(QString, address);
        QFETCH(QString, reversed);
        Clock::setFixed(QDateTime(QDate(2026, 3, 5), QTime(9, 7, 3), Qt::OffsetFromUTC, 8 * 3600));
        // The lambda holds its own copy of the address because the lookup stays installed until
        // cleanup, after this function's variables are gone.
        MimeWriter::setAddressLookup([address] { return QHostAddress(address).toIPv4Address(); });
        MimeWriter::resetMessageIdCounter();
        QCOMPARE(MimeWriter::newMessageId(),
                 QStringLiteral("000601dcac3c$606c5580$") + reversed + QLatin1Char('@') + getHeloName());
    }

    // n grows by 1 to 9 per id and starts again at 6 once the counter passed 118.
    void messageIdCounterSteps()
    {
        MimeWriter::resetMessageIdCounter();
        QSet<int> steps;
        int wraps = 0;
        // A value below zero marks the first id, which has no step to measure and must be 6.
        int previous = -1;
        for (int i = 0; i < 3000; ++i) {
            const QString id = MimeWriter::newMessageId();
            bool ok = false;
            const int n = id.mid(0, 4).toInt(&ok, 16);
            QVERIFY(ok);
            if (previous < 0) {
                QCOMPARE(n, 6);
            } else if (previous + 1 > 118) {
                // After 117 the next value may still be 118 to 126, but after 118 or more it must
                // be 6 again.
                QCOMPARE(n, 6);
                ++wraps;
            } else {
                QVERIFY2(n - previous >= 1 && n - previous <= 9, qPrintable(id));
                steps.insert(n - previous);
            }
            previous = n;
        }
        // All nine step sizes from 1 to 9 have to turn up. The wrap count is a loose bound: even
        // with steps of 1 a round takes 113 ids, so 3000 ids wrap at least 26 times.
        QCOMPARE(steps.size(), 9);
        QVERIFY(wraps > 10);
    }

    void mimeTypeOf_data()
    {
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("type");
        QTest::newRow("upper case") << QStringLiteral("JPG") << QStringLiteral("image/jpeg");
        QTest::newRow("with dot") << QStringLiteral(".png") << QStringLiteral("image/png");
        QTest::newRow("none") << QString() << QStringLiteral("application/octet-stream");
        QTest::newRow("unknown") << QStringLiteral("docx") << QStringLiteral("application/octet-stream");
        // Gives the same answer as an unknown extension, so this row checks the value but cannot
        // tell whether it came from the table.
        QTest::newRow("listed octet-stream") << QStringLiteral("exe") << QStringLiteral("application/octet-stream");
        QTest::newRow("xml") << QStringLiteral("xml") << QStringLiteral("text/xml");
        // Guards the end of the table, where a search that stops one entry early would fall back
        // to the default type.
        QTest::newRow("last row") << QStringLiteral("ice") << QStringLiteral("x-conference/x-cooltalk");
    }
    void mimeTypeOf()
    {
        QFETCH(QString, extension);
        QFETCH(QString, type);
        QCOMPARE(MimeWriter::mimeTypeOf(extension), type);
    }

    void hasLeadByte_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("lead");
        QTest::newRow("Latin") << QByteArray("Hello 123") << false;
        // The lead byte comes after two Latin ones, so looking at the first byte is not enough.
        QTest::newRow("Chinese after Latin") << ("ab" + Gbk::encode(QStringLiteral("中"))) << true;
        QTest::newRow("empty") << QByteArray() << false;
    }
    void hasLeadByte()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, lead);
        QCOMPARE(MimeWriter::hasLeadByte(bytes), lead);
    }
};

// Runs with a core application, so no display is needed. The moc include below supplies the
// meta-object code for the class, which is declared in a source file.
QTEST_GUILESS_MAIN(TestMimeWriter)
#include "test_mime_writer.moc"
