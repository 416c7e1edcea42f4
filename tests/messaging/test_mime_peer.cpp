/*
 * Builds messages with MimeWriter, has them parsed into JSON by readAsMailReader, and compares
 * headers, part structure, texts and files with what went in. The layout tests share pictures and
 * attachments created once in initTestCase, whose order decides the expected part order. The part
 * tree is checked twice: shape() turns it into one string for the structure, then walk() flattens
 * it into leaves that are compared by index. The clock is fixed for the whole run so that the Date
 * header can be compared exactly.
 */
#include "common/Clock.h"
#include "messaging/MimeWriter.h"

#include "SmtpPeer.h"
#include "TestSupport.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QtTest>

// Every layout read back by Python's email package, as a mail reader would read it.
class TestMimePeer : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // The path goes into the mail; the name and content are kept to compare with what the reader
    // reports.
    struct File
    {
        QString path;
        QString name;
        QByteArray content;
    };
    // The order matters: the expected shapes name image/png before image/jpeg, and leaves are
    // matched to these files by position.
    QList<File> m_pictures;
    QList<File> m_attachments;

    // The file is flushed and closed when the local QFile is destroyed on return, so the writer
    // finds the full content on disk. A name used twice overwrites the earlier file.
    File makeFile(const QString &name, const QByteArray &content)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(content);
        return {path, name, content};
    }

    // Seeded with the size, so a given length yields the same bytes on each run and a failure can
    // be repeated. Two files of equal size would get equal content; the sizes used here all
    // differ, so a mix-up of files shows in the hash.
    static QByteArray randomBytes(int size)
    {
        QRandomGenerator random(size);
        QByteArray bytes(size, Qt::Uninitialized);
        for (char &c : bytes)
            c = char(random.bounded(256));
        return bytes;
    }

    // Returns an empty object when nothing could be read, which callers check before looking at
    // fields. The same message.eml path is passed for each message, so that file is no record of
    // earlier ones.
    QJsonObject readBack(const QByteArray &message)
    {
        return readAsMailReader(message, m_dir.filePath(QStringLiteral("message.eml")));
    }

    // Writes a part and its children as nested text, children in message order: a container with
    // two text parts becomes "multipart/alternative(text/plain,text/html)". A node without a
    // "parts" key is a leaf and gives its type alone.
    static QString shape(const QJsonObject &node)
    {
        QString out = node[QStringLiteral("type")].toString();
        if (!node.contains(QStringLiteral("parts")))
            return out;
        QStringList parts;
        for (const QJsonValue &part : node[QStringLiteral("parts")].toArray())
            parts << shape(part.toObject());
        return out + QLatin1Char('(') + parts.join(QLatin1Char(',')) + QLatin1Char(')');
    }

    // Depth first, so the leaves come out in message order: plain text, HTML, then pictures, then
    // attachments. Defects are taken from containers as well as leaves. The lists are appended to
    // and never cleared, so callers pass empty ones.
    static void walk(const QJsonObject &node, QList<QJsonObject> *leaves, QStringList *boundaries, QStringList *defects)
    {
        for (const QJsonValue &defect : node[QStringLiteral("defects")].toArray())
            *defects << defect.toString();
        if (!node.contains(QStringLiteral("parts"))) {
            *leaves << node;
            return;
        }
        *boundaries << node[QStringLiteral("boundary")].toString();
        for (const QJsonValue &part : node[QStringLiteral("parts")].toArray())
            walk(part.toObject(), leaves, boundaries, defects);
    }

    // All addresses get the same display name; an empty name stands for a bare address, as the To
    // and Cc checks use it.
    static QJsonArray mailboxes(const QString &name, const QStringList &addresses)
    {
        QJsonArray out;
        for (const QString &address : addresses)
            out << QJsonObject{{QStringLiteral("name"), name}, {QStringLiteral("address"), address}};
        return out;
    }

    // A failed QCOMPARE returns only from this function, so a caller that goes on to further files
    // has to ask QTest::currentTestFailed() after the call.
    static void checkFile(const QJsonObject &leaf, const File &file, const QString &disposition)
    {
        QCOMPARE(leaf[QStringLiteral("disposition")].toString(), disposition);
        QCOMPARE(leaf[QStringLiteral("transfer_encoding")].toString(), QStringLiteral("base64"));
        QCOMPARE(leaf[QStringLiteral("filename")].toString(), file.name);
        QCOMPARE(leaf[QStringLiteral("name")].toString(), file.name);
        // Each form of the name on its own, as older and newer readers take it.
        const QJsonObject forms = leaf[QStringLiteral("forms")].toObject();
        // A picture with a Chinese name must carry name and name*; an attachment with one must
        // carry those plus filename and filename*. The ASCII big.bin must carry just filename and
        // name, so a needless starred form fails too.
        QStringList expectedForms{QStringLiteral("name")};
        if (disposition == QLatin1String("attachment"))
            expectedForms << QStringLiteral("filename");
        bool ascii = true;
        for (QChar c : file.name)
            ascii = ascii && c.unicode() < 0x80;
        if (!ascii) {
            // Loops over a copy, because appending to the list being iterated would invalidate its
            // iterators.
            for (const QString &form : QStringList(expectedForms))
                expectedForms << form + QLatin1Char('*');
        }
        QStringList keys = forms.keys();
        keys.sort();
        expectedForms.sort();
        QCOMPARE(keys, expectedForms);
        for (const QString &form : expectedForms)
            QCOMPARE(forms[form].toString(), file.name);
        QCOMPARE(leaf[QStringLiteral("sha256")].toString(),
                 QString::fromLatin1(QCryptographicHash::hash(file.content, QCryptographicHash::Sha256).toHex()));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The offset is 8 * 3600 = 28800 seconds, read back as +08:00. Month, day, hour, minute
        // and second are all single digits, so a missing leading zero in the Date header would
        // show.
        Clock::setFixed(QDateTime(QDate(2026, 3, 5), QTime(9, 7, 3), Qt::OffsetFromUTC, 8 * 3600));
        // The file sizes cover each base64 ending: 2000 bytes leave a remainder of 2 and need one
        // "=", 5001 divide by 3 evenly and need none, and the 1 MiB attachment leaves 1 and needs
        // two.
        m_pictures << makeFile(QStringLiteral("店铺门面.png"), randomBytes(2000))
                   << makeFile(QStringLiteral("新品图片.jpg"), randomBytes(5001));
        // Listed in the order of the content types expected in layouts(). The last name has 6 * 10
        // = 60 Chinese characters; even at two bytes each, percent-encoding takes 60 * 2 * 3 = 360
        // characters, far more than one header line should hold.
        m_attachments << makeFile(QStringLiteral("报价单（最新）.xls"), randomBytes(300))
                      << makeFile(QStringLiteral("big.bin"), randomBytes(1024 * 1024))
                      << makeFile(QStringLiteral("say \"hi\".txt"), QByteArray("hello\r\n"))
                      // A name long enough to go in numbered sections.
                      << makeFile(QString(QStringLiteral("春季新品目录")).repeated(10) + QStringLiteral(".pdf"),
                                  randomBytes(700));
    }
    // The fixed time is static state of Clock, so it is undone once the tests are over.
    void cleanupTestCase() { Clock::reset(); }

    void layouts_data()
    {
        QTest::addColumn<int>("layout");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("senderName");
        QTest::addColumn<QString>("plain");
        // Applies to the two text parts only. The emoji subject row still expects gb2312, since
        // characters in the subject or sender name must not change the charset of the body.
        QTest::addColumn<QString>("textCharset");

        // 50 characters of two bytes each in GB2312. As base64 that is 136 characters, over the 75
        // that RFC 2047 allows for one encoded word, so the subject has to be split without
        // cutting a character in half.
        const QString hundredBytes = QStringLiteral("本周新品到店欢迎光临老客户凭会员卡享受八折优惠活动截止到本月底止敬请留意谢谢您的支持与厚爱再见朋友们");
        const QString plain = QStringLiteral("您好，王先生：\r\n本周新品到店，欢迎光临。\r\nShop 123");
        QTest::newRow("alternative, 100-byte subject") << 0 << hundredBytes << QStringLiteral("经理") << plain
                                                       << QStringLiteral("gb2312");
        QTest::newRow("mixed, emoji subject") << 1 << QStringLiteral("新品到店😀优惠") << QStringLiteral("喆") << plain
                                              << QStringLiteral("gb2312");
        QTest::newRow("related, quoted sender") << 2 << QStringLiteral("Spring offer") << QStringLiteral("Tom \"T\" Lee")
                                                << plain << QStringLiteral("gb2312");
        QTest::newRow("mixed related, text outside GB2312")
            << 3 << hundredBytes << QStringLiteral("喆") << QStringLiteral("您好，王喆先生😀\r\n祝好") << QStringLiteral("utf-8");
    }
    void layouts()
    {
        QFETCH(int, layout);
        QFETCH(QString, subject);
        QFETCH(QString, senderName);
        QFETCH(QString, plain);
        QFETCH(QString, textCharset);

        MailContent mail;
        mail.senderAddress = QStringLiteral("shop@example.cn");
        mail.senderName = senderName;
        mail.replyTo = QStringLiteral("back@example.cn");
        // Recipients are parted by a line break and copies by semicolons; both must come back as
        // two mailboxes. The semicolon at the end of the copies must not produce an empty third
        // one.
        mail.recipients = QStringLiteral("a@x.cn\r\nb@y.cn");
        mail.copies = QStringLiteral("c@z.cn; d@w.cn;");
        mail.subject = subject;
        mail.plainText = plain;
        QStringList ids;
        for (const File &picture : std::as_const(m_pictures)) {
            ids << MimeWriter::newMessageId();
            // The Content-ID is given with angle brackets, while the cid: links in the HTML use
            // the bare id.
            mail.pictures << MailPicture{picture.path, QLatin1Char('<') + ids.last() + QLatin1Char('>')};
        }
        // The arg() call binds to the last literal only, so a percent sign in the plain text could
        // not be taken for a placeholder.
        const QString html = QStringLiteral("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
                                            "charset=gb2312\"></head><body><p>")
            + plain + QStringLiteral("</p><img src=\"cid:%1\"><img src=\"cid:%2\"></body></html>").arg(ids[0], ids[1]);
        mail.htmlText = html;
        for (const File &attachment : std::as_const(m_attachments))
            mail.attachments << attachment.path;

        // The same mail, with pictures and attachments, goes to whichever builder is chosen.
        // Layout 0 must therefore leave out both, layout 1 the pictures and layout 2 the
        // attachments.
        const MimeMessage message = layout == 0 ? MimeWriter::buildAlternative(mail)
            : layout == 1                       ? MimeWriter::buildMixed(mail)
            : layout == 2                       ? MimeWriter::buildRelated(mail)
                                                : MimeWriter::buildMixedRelated(mail);
        QVERIFY2(message.isValid(), qPrintable(message.error));
        const QJsonObject read = readBack(message.text);
        QVERIFY(!read.isEmpty());

        // Compared as an ordered list, so an added, missing or moved header fails here.
        QCOMPARE(read[QStringLiteral("header_names")].toArray(),
                 QJsonArray({QStringLiteral("Message-ID"), QStringLiteral("Reply-To"), QStringLiteral("From"),
                             QStringLiteral("To"), QStringLiteral("Cc"), QStringLiteral("Subject"), QStringLiteral("Date"),
                             QStringLiteral("MIME-Version"), QStringLiteral("Content-Type"), QStringLiteral("X-Priority"),
                             QStringLiteral("X-MSMail-Priority"), QStringLiteral("X-Mailer"), QStringLiteral("X-MimeOLE")}));
        QCOMPARE(read[QStringLiteral("address_defects")].toArray(), QJsonArray());
        QCOMPARE(read[QStringLiteral("subject")].toString(), subject);
        QCOMPARE(read[QStringLiteral("from")].toArray(), mailboxes(senderName, {QStringLiteral("shop@example.cn")}));
        // Reply-To has no name of its own in the mail; the sender's name is expected with it.
        QCOMPARE(read[QStringLiteral("reply_to")].toArray(), mailboxes(senderName, {QStringLiteral("back@example.cn")}));
        QCOMPARE(read[QStringLiteral("to")].toArray(), mailboxes(QString(), {QStringLiteral("a@x.cn"), QStringLiteral("b@y.cn")}));
        QCOMPARE(read[QStringLiteral("cc")].toArray(), mailboxes(QString(), {QStringLiteral("c@z.cn"), QStringLiteral("d@w.cn")}));
        QCOMPARE(read[QStringLiteral("date")].toString(), QStringLiteral("2026-03-05T09:07:03+08:00"));

        const QJsonObject tree = read[QStringLiteral("tree")].toObject();
        const QString alternative = QStringLiteral("multipart/alternative(text/plain,text/html)");
        const QString related = QStringLiteral("multipart/related(") + alternative + QStringLiteral(",image/png,image/jpeg)");
        // Starts with a comma and ends with the bracket that closes "multipart/mixed(", so it only
        // fits after the first child of a mixed part.
        const QString files = QStringLiteral(",application/vnd.ms-excel,application/octet-stream,text/plain,application/pdf)");
        const QStringList shapes{alternative, QStringLiteral("multipart/mixed(") + alternative + files, related,
                                 QStringLiteral("multipart/mixed(") + related + files};
        QCOMPARE(shape(tree), shapes[layout]);

        QList<QJsonObject> leaves;
        QStringList boundaries;
        QStringList defects;
        walk(tree, &leaves, &boundaries, &defects);
        QCOMPARE(defects, QStringList());
        // Layout 3 nests three multiparts. If two shared a boundary, the end of the inner one
        // could be read as the end of the outer one.
        QCOMPARE(QSet<QString>(boundaries.begin(), boundaries.end()).size(), boundaries.size());

        // The shape has already matched, so leaves 0 and 1 exist and are the plain text and the
        // HTML.
        QCOMPARE(leaves[0][QStringLiteral("charset")].toString(), textCharset);
        QCOMPARE(leaves[0][QStringLiteral("text")].toString(), plain);
        QCOMPARE(leaves[1][QStringLiteral("charset")].toString(), textCharset);
        QString expectedHtml = html;
        // The meta tag has to name the charset the part is really sent in. For the utf-8 row the
        // writer must have rewritten it; for the gb2312 rows this replacement changes nothing.
        expectedHtml.replace(QStringLiteral("charset=gb2312"), QStringLiteral("charset=") + textCharset);
        QCOMPARE(leaves[1][QStringLiteral("text")].toString(), expectedHtml);

        // Index of the next leaf to check. In layout 3 the pictures take 2 and 3 and the
        // attachments 4 to 7, which leaves 8, the number of leaves; in layout 0 it stays at 2. The
        // final comparison thus catches a leaf nobody checked.
        qsizetype next = 2;
        if (layout >= 2) {
            for (qsizetype i = 0; i < m_pictures.size(); ++i, ++next) {
                const QJsonObject leaf = leaves[next];
                QCOMPARE(leaf[QStringLiteral("content_id")].toString(), QLatin1Char('<') + ids[i] + QLatin1Char('>'));
                checkFile(leaf, m_pictures[i], QStringLiteral("inline"));
                if (QTest::currentTestFailed())
                    return;
            }
        }
        if (layout == 1 || layout == 3) {
            for (const File &attachment : std::as_const(m_attachments)) {
                checkFile(leaves[next++], attachment, QStringLiteral("attachment"));
                if (QTest::currentTestFailed())
                    return;
            }
        }
        QCOMPARE(next, leaves.size());
    }

    // Characters that GBK has and GB2312 lacks, or reads differently, must not go out labelled
    // gb2312; a reader gets every one back as typed.
    void charactersArriveAsTyped_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("charset");
        QTest::newRow("〇 in a year") << QStringLiteral("二〇二四年度经销商大会邀请") << QStringLiteral("utf-8");
        QTest::newRow("acute accent ´") << QStringLiteral("Café´报价") << QStringLiteral("utf-8");
        QTest::newRow("katakana middle dot ・") << QStringLiteral("王・先生") << QStringLiteral("utf-8");
        QTest::newRow("middle dot ·") << QStringLiteral("约翰·史密斯") << QStringLiteral("utf-8");
        QTest::newRow("堃 outside GB2312") << QStringLiteral("张堃经理") << QStringLiteral("utf-8");
        QTest::newRow("all in GB2312") << QStringLiteral("春季新品目录，欢迎光临！") << QStringLiteral("gb2312");
        // 8 * 7 = 56 characters here and 11 * 5 = 55 in the next row. The text also becomes a file
        // name, at three bytes per character in UTF-8 about 170 bytes, which stays under the usual
        // limit of 255.
        QTest::newRow("long name in GB2312") << QStringLiteral("春季新品到店通知").repeated(7) << QStringLiteral("gb2312");
        QTest::newRow("long name in UTF-8") << QStringLiteral("二〇二四年度经销商大会").repeated(5) << QStringLiteral("utf-8");
    }
    void charactersArriveAsTyped()
    {
        QFETCH(QString, text);
        QFETCH(QString, charset);
        // One text serves as file name, sender name, subject and body, so each place that encodes
        // it is tested with the same characters.
        const File attachment = makeFile(text + QStringLiteral(".txt"), QByteArray("x"));
        MailContent mail;
        mail.senderAddress = QStringLiteral("shop@example.cn");
        mail.senderName = text;
        mail.recipients = QStringLiteral("a@x.cn");
        mail.subject = text;
        mail.plainText = text + QStringLiteral("\r\n") + text;
        mail.htmlText = QStringLiteral("<p>") + text + QStringLiteral("</p>");
        mail.attachments << attachment.path;
        const MimeMessage message = MimeWriter::buildMixed(mail);
        QVERIFY2(message.isValid(), qPrintable(message.error));
        const QJsonObject read = readBack(message.text);
        QVERIFY(!read.isEmpty());
        QCOMPARE(read[QStringLiteral("address_defects")].toArray(), QJsonArray());
        QCOMPARE(read[QStringLiteral("subject")].toString(), text);
        // Python keeps the folding blank between the encoded words of a long display name,
        // which RFC 2047 says to drop; the characters themselves must all be there.
        QString name = read[QStringLiteral("from")].toArray().first()[QStringLiteral("name")].toString();
        // None of the rows contains a blank, so removing them cannot hide a lost one. The limit of
        // 20 lies between the short rows, 13 characters at most, and the long ones of 55 and 56; a
        // short name must match without this help.
        if (text.size() > 20)
            name.remove(QLatin1Char(' '));
        QCOMPARE(name, text);
        QList<QJsonObject> leaves;
        QStringList boundaries;
        QStringList defects;
        walk(read[QStringLiteral("tree")].toObject(), &leaves, &boundaries, &defects);
        QCOMPARE(defects, QStringList());
        QCOMPARE(leaves[0][QStringLiteral("charset")].toString(), charset);
        QCOMPARE(leaves[0][QStringLiteral("text")].toString(), mail.plainText);
        // The mail has no pictures, so the attachment follows directly after the two text parts.
        checkFile(leaves[2], attachment, QStringLiteral("attachment"));
    }

    // A sender name of any length: header lines a server takes, and the name read back whole.
    void longSenderName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("blanksBetweenWords"); // a reader keeps blanks between encoded words
        // The piece is 37 characters long, so cutting at 1190 leaves 32 whole pieces and "Golden":
        // the name does not end in a blank. Its quotes, commas and double blanks all have to
        // survive folding and quoting.
        QString shop = QStringLiteral("Golden \"Harvest\" Trading, Shop No.5  ").repeated(40).left(1190);
        QTest::newRow("Latin, 1,190 characters with blanks") << shop << false;
        // With no blank there is no place to fold the plain name, yet on one line it would exceed
        // the limit of 998 characters, so it can only go out in several encoded words.
        QTest::newRow("Latin, 1,190 characters without a blank") << QString(1190, QLatin1Char('x')) << true;
        QTest::newRow("Chinese, 600 characters") << QStringLiteral("金色丰收贸易商行").repeated(75) << true;
    }
    void longSenderName()
    {
        QFETCH(QString, name);
        QFETCH(bool, blanksBetweenWords);
        MailContent mail;
        mail.senderAddress = QStringLiteral("shop@example.cn");
        mail.senderName = name;
        // Set so that the long name is written into two headers, From and Reply-To, and both are
        // read back below.
        mail.replyTo = QStringLiteral("back@example.cn");
        mail.recipients = QStringLiteral("a@x.cn");
        mail.subject = QStringLiteral("Hello");
        mail.plainText = QStringLiteral("text");
        mail.htmlText = QStringLiteral("<p>text</p>");
        const MimeMessage message = MimeWriter::buildAlternative(mail);
        QVERIFY2(message.isValid(), qPrintable(message.error));
        // Only the header block is measured, up to the first empty line. Splitting at the line
        // feed leaves the carriage return on each line, hence the one extra character.
        const QByteArray head = message.text.left(message.text.indexOf("\r\n\r\n"));
        for (const QByteArray &line : head.split('\n'))
            QVERIFY2(line.size() <= 999, line.left(80).constData()); // 998 and its CR
        const QJsonObject read = readBack(message.text);
        QVERIFY(!read.isEmpty());
        QCOMPARE(read[QStringLiteral("address_defects")].toArray(), QJsonArray());
        for (const char *field : {"from", "reply_to"}) {
            const QJsonObject mailbox = read[QLatin1String(field)].toArray().first().toObject();
            QString readName = mailbox[QStringLiteral("name")].toString();
            // The names in the flagged rows hold no blanks of their own. The row with real blanks
            // is compared exactly, so a lost or doubled blank fails there.
            if (blanksBetweenWords)
                readName.remove(QLatin1Char(' '));
            QCOMPARE(readName, name);
        }
        // The address comes after the long name in the header, so this shows that folding did not
        // damage what follows the name.
        QCOMPARE(read[QStringLiteral("from")].toArray().first()[QStringLiteral("address")].toString(), mail.senderAddress);
    }
};

QTEST_GUILESS_MAIN(TestMimePeer)
#include "test_mime_peer.moc"
