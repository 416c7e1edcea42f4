/*
 * Checks the pick lists, text files with one entry per line: splitting and joining, the length
 * limit, and loading and saving. The file tests work in a TempProgramFolder of their own, put raw
 * bytes there or let PickList::save write them, and compare both the bytes on disk and the lines
 * that PickList::load returns. Together they fix the file format: UTF-8 with CR LF on writing,
 * while GBK files and files with a leading mark can still be read. The failed-save test changes
 * limits of the whole process and has to put them back.
 */
#include "common/Gbk.h"
#include "common/PickList.h"

#include "TestSupport.h"

#include <QFileInfo>
#include <csignal>
#include <sys/resource.h>
#include <QtTest>

class TestPickList : public QObject
{
    Q_OBJECT
private slots:
    void linesOfText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lines");
        // Empty text is no line at all, whereas a single break is one empty line; the two must
        // stay apart for the round trip to hold.
        QTest::newRow("empty") << QString() << QStringList();
        QTest::newRow("crlf with final break") << QStringLiteral("送货\r\n自提\r\n") << QStringList{u"送货"_qs, u"自提"_qs};
        QTest::newRow("no final break") << QStringLiteral("a\nb") << QStringList{u"a"_qs, u"b"_qs};
        // A break ends a line and does not start another, so four breaks give four lines and the
        // last of them is empty.
        QTest::newRow("empty lines kept") << QStringLiteral("a\n\nb\n\n") << QStringList{u"a"_qs, u""_qs, u"b"_qs, u""_qs};
        QTest::newRow("one empty line") << QStringLiteral("\r\n") << QStringList{QString()};
    }
    void linesOfText()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, lines);
        QCOMPARE(PickList::linesOfText(text), lines);
        // textOfLines has to end the last line with a break too, otherwise a list ending in an
        // empty entry would lose it here.
        QCOMPARE(PickList::linesOfText(PickList::textOfLines(lines)), lines);
    }

    void firstTooLongLine_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("index");
        const QString twenty = QString(20, QChar(0x4E2D)); // 中 × 20: 40 GBK bytes, 20 characters
        QTest::newRow("20 Chinese pass") << QStringList{twenty} << -1;
        QTest::newRow("21 Chinese fail") << QStringList{u"ok"_qs, twenty + u"文"_qs} << 1;
        // The result is the index of the first line over 20 characters, or -1 if none is; both
        // lines are too long here, so 0 wins over 1.
        QTest::newRow("first of two named") << QStringList{QString(21, u'a'), QString(22, u'b')} << 0;
        QTest::newRow("20 ascii pass") << QStringList{QString(20, u'a'), QString()} << -1;
        // The limit counts code points: 19 letters and one emoji are 20 characters, although they
        // take 21 QChars.
        QTest::newRow("surrogate pair is one character") << QStringList{QString(19, u'a') + u"😀"_qs} << -1;
    }
    void firstTooLongLine()
    {
        QFETCH(QStringList, lines);
        QFETCH(int, index);
        QCOMPARE(PickList::firstTooLongLine(lines), index);
    }

    void savesUtf8WithCrLfAndReadsBack()
    {
        TempProgramFolder folder;
        const QString path = folder.file(u"salePay.ini"_qs);
        QString error;
        QVERIFY(PickList::save(path, {u"现金"_qs, QString(), u"刷卡"_qs}, &error));
        QCOMPARE(folder.read(u"salePay.ini"_qs), QByteArray("现金\r\n\r\n刷卡\r\n"));
        QCOMPARE(PickList::load(path), (QStringList{u"现金"_qs, QString(), u"刷卡"_qs}));
    }

    // The file's leading mark is dropped once; marks after it are text, and saving keeps them.
    void marksSurviveSaveAndLoad_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("lines");
        const QByteArray bom("\xEF\xBB\xBF");
        QTest::newRow("mark only") << bom + "现金\r\n" << QStringList{u"现金"_qs};
        QTest::newRow("mark and a text bom") << bom + bom + "现金\r\n刷卡\r\n"
                                             << QStringList{u"\uFEFF现金"_qs, u"刷卡"_qs};
        QTest::newRow("mark and two text boms") << bom + bom + bom + "x\r\n" << QStringList{u"\uFEFF\uFEFFx"_qs};
    }
    void marksSurviveSaveAndLoad()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, lines);
        TempProgramFolder folder;
        folder.write(u"saleSend.ini"_qs, file);
        const QString path = folder.file(u"saleSend.ini"_qs);
        QCOMPARE(PickList::load(path), lines);
        // A text that starts with U+FEFF needs a file mark ahead of it, or the next load would
        // drop the text's own mark as if it were the file's. Repeated cycles also show that marks
        // do not pile up.
        for (int cycle = 0; cycle < 3; ++cycle) {
            QVERIFY(PickList::save(path, PickList::load(path)));
            QCOMPARE(PickList::load(path), lines);
        }
    }

    void readsOldGbkFiles()
    {
        TempProgramFolder folder;
        // The bytes carry nothing that names their encoding, so load has to tell GBK from UTF-8 by
        // the content.
        folder.write(u"GoodsUnit.ini"_qs, Gbk::encode(u"个\r\n箱\r\n"_qs));
        QCOMPARE(PickList::load(folder.file(u"GoodsUnit.ini"_qs)), (QStringList{u"个"_qs, u"箱"_qs}));
    }

    void missingFileIsEmpty()
    {
        TempProgramFolder folder;
        QVERIFY(PickList::load(folder.file(u"HisNext.ini"_qs)).isEmpty());
    }

    void namesMatchWithoutCase()
    {
        TempProgramFolder folder;
        folder.write(u"customPosition.ini"_qs, "经理\r\n");
        const QString asked = folder.file(u"CustomPosition.ini"_qs);
        QCOMPARE(QFileInfo(PickList::resolve(asked)).fileName(), u"customPosition.ini"_qs);
        QCOMPARE(PickList::load(asked), QStringList{u"经理"_qs});
        // Saving under the other spelling has to replace the existing file, not put a second list
        // beside it on a file system that tells case apart.
        QVERIFY(PickList::save(asked, {u"主管"_qs}));
        QCOMPARE(folder.read(u"customPosition.ini"_qs), QByteArray("主管\r\n"));
        QVERIFY(!QFileInfo::exists(asked) || QFileInfo(asked).fileName() == u"customPosition.ini"_qs);
    }

    void failedSaveKeepsTheOldList()
    {
        TempProgramFolder folder;
        folder.write(u"TradeType.ini"_qs, "零售\r\n");
        const QString path = folder.file(u"TradeType.ini"_qs);
        QStringList lines;
        // Each line takes 21 or 22 bytes in UTF-8 with its CR LF, 1090 in all, far over the
        // 64-byte limit set below.
        for (int i = 0; i < 50; ++i)
            lines << QStringLiteral("批发市场第%1号").arg(i);

        // A file-size limit makes the write fail half-way, whatever the rights of the user.
        rlimit previous {};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &previous), 0);
        // Writing past the limit raises SIGXFSZ, which ends the process by default. Ignored, it
        // leaves the write to fail with an error that save can report, so this must come before
        // the limit is lowered.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = previous;
        // Only the soft limit goes down; a lowered hard limit could not be raised again without
        // privileges.
        small.rlim_cur = 64;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        QString error;
        const bool saved = PickList::save(path, lines, &error);
        // Put back before any check, because a failing QVERIFY returns at once and would leave the
        // small limit in force for the rest of the run.
        setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, oldHandler);

        QVERIFY(!saved);
        QVERIFY(!error.isEmpty());
        QCOMPARE(folder.read(u"TradeType.ini"_qs), QByteArray("零售\r\n"));
        // Listing the folder also shows that no half-written temporary file stays behind.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{u"TradeType.ini"_qs});
    }
};

QTEST_APPLESS_MAIN(TestPickList)
#include "test_picklist.moc"
