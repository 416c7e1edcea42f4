/*
 * Checks that a DialSetup written to XML reads back equal, and what the reader makes of files in
 * other encodings and shapes. The writer puts GBK bytes under a declaration that says GB2312, so
 * the round trip looks at raw bytes as well as values. Reading reports no error: a missing, empty
 * or malformed file, or one with the wrong structure, gives a default DialSetup. Writing does
 * report one, through its return value and the error text.
 */
#include "common/DialSetupFile.h"
#include "common/Gbk.h"

#include "TestSupport.h"

#include <QtTest>

// Needed for the DialSetup column in read_data.
Q_DECLARE_METATYPE(DialSetup)

class TestDialSetupFile : public QObject
{
    Q_OBJECT
private slots:
    void roundTripWritesGbkUnderGb2312()
    {
        TempProgramFolder folder;
        const QString path = folder.file(u"DialSetup.xml"_qs);
        DialSetup setup;
        setup.localAreaCode = u"021"_qs;
        // The & and the < have to be escaped in the XML, or the name would not read back
        // unchanged.
        setup.defaultMobile = u"小米手机 & <红>"_qs;
        setup.landlineOutside = u"9,"_qs;
        setup.landlineLong = u"17909"_qs;
        setup.mobileLong = u"17951"_qs;
        setup.fwtGsm = true;
        QString error;
        QVERIFY2(DialSetupFile::write(path, setup, &error), qPrintable(error));

        const QByteArray bytes = folder.read(u"DialSetup.xml"_qs);
        QVERIFY(bytes.startsWith("<?xml version=\"1.0\" encoding=\"GB2312\"?>"));
        QVERIFY(bytes.contains(Gbk::encode(u"<座机拨打长途电话先拨>17909</座机拨打长途电话先拨>"_qs)));
        QVERIFY(bytes.contains(Gbk::encode(u"<是否CDMA手机>否</是否CDMA手机>"_qs)));
        QVERIFY(bytes.contains(Gbk::encode(u"<是否GSM无线座机>是</是否GSM无线座机>"_qs)));
        // Rules out UTF-8 text under the GB2312 declaration, which a round trip alone might not
        // reveal.
        QVERIFY(!bytes.contains(u"小米"_qs.toUtf8()));
        QCOMPARE(DialSetupFile::read(path), setup);

        // The second write goes to the same path with a single field set, so anything left over
        // from the first file would show up as a difference.
        setup = DialSetup();
        setup.cdma = true;
        QVERIFY(DialSetupFile::write(path, setup, &error));
        QCOMPARE(DialSetupFile::read(path), setup);
    }

    void writeReportsAFolderThatIsNotThere()
    {
        TempProgramFolder folder;
        QString error;
        // The subfolder gone does not exist and write does not create it, so the call has to fail
        // with a message.
        QVERIFY(!DialSetupFile::write(folder.file(u"gone/DialSetup.xml"_qs), DialSetup(), &error));
        QVERIFY(!error.isEmpty());
    }

    void read_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<DialSetup>("expected");

        const QByteArray declaration("<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n");
        DialSetup full;
        full.localAreaCode = u"010"_qs;
        full.defaultMobile = u"华为"_qs;
        full.mobileLong = u"17951"_qs;
        full.cdma = true;
        const QString fullBody = u"<拨号设置><MyNode><本地区号>010</本地区号><默认拨号手机>华为</默认拨号手机>"
                                 "<手机拨打长途电话先拨>17951</手机拨打长途电话先拨><是否CDMA手机>是</是否CDMA手机>"
                                 "</MyNode></拨号设置>"_qs;
        QTest::newRow("gbk, missing elements empty") << declaration + Gbk::encode(fullBody) << full;
        // A comment in front of the root does no harm, unlike the one further down that stands in
        // front of MyNode.
        QTest::newRow("comment before the root") << declaration + Gbk::encode(u"<!-- x -->"_qs + fullBody) << full;
        // Without a declaration the bytes decide: these are valid UTF-8 and are read as such,
        // while later rows without one hold GBK and are read as GBK.
        QTest::newRow("utf-8 text") << fullBody.toUtf8() << full;
        // D3AA D2B5 is GBK for 营业 and valid UTF-8 as well: the declaration decides.
        DialSetup shop;
        shop.defaultMobile = u"营业"_qs;
        QTest::newRow("gbk that is also utf-8")
            << declaration + Gbk::encode(u"<拨号设置><MyNode><默认拨号手机>营业</默认拨号手机></MyNode></拨号设置>"_qs)
            << shop;
        QTest::newRow("declared utf-8")
            << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + fullBody.toUtf8() << full;

        DialSetup areaOnly;
        areaOnly.localAreaCode = u"0571"_qs;
        // A flag is set by the exact text 是: yes, 1 and 是 after a blank leave the flags at their
        // defaults. The area code shows that the rest of the file is still read.
        QTest::newRow("ticks only for 是")
            << Gbk::encode(u"<拨号设置><MyNode><本地区号>0571</本地区号><是否CDMA手机>yes</是否CDMA手机>"
                           "<是否电信无线座机> 是</是否电信无线座机><是否GSM无线座机>1</是否GSM无线座机>"
                           "</MyNode></拨号设置>"_qs)
            << areaOnly;

        // Under another root nothing is taken over, not even an area code in the right place.
        QTest::newRow("other root") << Gbk::encode(u"<设置><MyNode><本地区号>010</本地区号></MyNode></设置>"_qs)
                                    << DialSetup();
        QTest::newRow("first child not MyNode")
            << Gbk::encode(u"<拨号设置><Other/><MyNode><本地区号>010</本地区号></MyNode></拨号设置>"_qs) << DialSetup();
        // The first child node counts whatever its kind, so even a comment keeps MyNode from being
        // found.
        QTest::newRow("comment as first child")
            << Gbk::encode(u"<拨号设置><!-- x --><MyNode><本地区号>010</本地区号></MyNode></拨号设置>"_qs)
            << DialSetup();
        QTest::newRow("root without children") << Gbk::encode(u"<拨号设置/>"_qs) << DialSetup();
        QTest::newRow("not xml") << QByteArray("garbage") << DialSetup();
        QTest::newRow("empty file") << QByteArray() << DialSetup();
    }
    void read()
    {
        QFETCH(QByteArray, file);
        QFETCH(DialSetup, expected);
        TempProgramFolder folder;
        folder.write(u"DialSetup.xml"_qs, file);
        QCOMPARE(DialSetupFile::read(folder.file(u"DialSetup.xml"_qs)), expected);
    }

    void missingFileIsEmpty()
    {
        TempProgramFolder folder;
        // The result is the same as for an empty file, so a caller cannot tell the two apart by
        // it.
        QCOMPARE(DialSetupFile::read(folder.file(u"DialSetup.xml"_qs)), DialSetup());
    }
};

QTEST_GUILESS_MAIN(TestDialSetupFile)
#include "test_dial_setup_file.moc"
