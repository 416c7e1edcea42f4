/*
 * Checks how RetailConfig reads and writes retailconfig.ini in the program folder. Each test makes
 * its own temporary folder, puts a file there or leaves it empty, and compares the fields that
 * load() returns. The last test also goes the other way, through save(), and looks at the bytes
 * left on disk. The folder object has to exist before load() or filePath() is called, because the
 * path they use lies inside it.
 */
#include "common/Gbk.h"
#include "trade/RetailConfig.h"

#include "TestSupport.h"

#include <QtTest>

class TestRetailConfig : public QObject
{
    Q_OBJECT
private slots:
    void missingFileGivesDefaults()
    {
        TempProgramFolder folder;
        const RetailConfig config = RetailConfig::load();
        QCOMPARE(RetailConfig::filePath(), folder.file(QStringLiteral("retailconfig.ini")));
        QVERIFY(config.retail.send.isEmpty());
        QVERIFY(config.retail.pay.isEmpty());
        QCOMPARE(config.retail.defaultStyle, -1);
        QCOMPARE(config.whole.defaultStyle, -1);
        QCOMPARE(config.amountDec, 2);
        QCOMPARE(config.profitChk, false);
        QVERIFY(config.defaultCustom.isEmpty());
        QCOMPARE(config.isUseSms, false);
        QCOMPARE(config.nameType, 0);
    }

    // An older file: GBK, names in another case, values the old program wrote.
    void readsAnOlderFile()
    {
        TempProgramFolder folder;
        folder.write(QStringLiteral("retailconfig.ini"),
                     Gbk::encode(QStringLiteral("[retail]\r\nSEND=送货上门\r\npay=现金\r\ndefaultstyle=4\r\n"
                                                "[WHOLE]\r\nsend=快递\r\nDefaultStyle=oops\r\n"
                                                "[Other]\r\nAmountDec=3\r\nProfitChk=1\r\nDefaultCustom=17\r\n"
                                                "[SMS]\r\nIsUseSms=-1\r\nNameType=5\r\n")));
        const RetailConfig config = RetailConfig::load();
        QCOMPARE(config.retail.send, QStringLiteral("送货上门"));
        QCOMPARE(config.retail.pay, QStringLiteral("现金"));
        QCOMPARE(config.retail.defaultStyle, 4);
        QCOMPARE(config.whole.send, QStringLiteral("快递"));
        QVERIFY(config.whole.pay.isEmpty());
        // The bad number costs only its own field: send in the same section is still read.
        QCOMPARE(config.whole.defaultStyle, -1); // unreadable: the default
        QCOMPARE(config.amountDec, 3);
        QCOMPARE(config.profitChk, true);
        QCOMPARE(config.defaultCustom, QStringLiteral("17"));
        // The file has -1 here and 1 for ProfitChk, and both must read as true.
        QCOMPARE(config.isUseSms, true);
        QCOMPARE(config.nameType, 5);
    }

    void savedValuesReadBack()
    {
        TempProgramFolder folder;
        // AmountDec is already there under an upper-case section name, so the save has to turn
        // this 0 into 3 and leave [Extra] alone.
        folder.write(QStringLiteral("retailconfig.ini"), "[OTHER]\r\nAmountDec=0\r\n[Extra]\r\nKeep=me\r\n");
        RetailConfig config;
        config.retail.send = QStringLiteral("自提");
        config.whole.defaultStyle = 2;
        config.amountDec = 3;
        config.profitChk = true;
        config.isUseSms = true;
        config.nameType = 7;
        QVERIFY(config.save(RetailConfig::filePath()));
        const RetailConfig back = RetailConfig::load();
        QCOMPARE(back.retail.send, QStringLiteral("自提"));
        QCOMPARE(back.whole.defaultStyle, 2);
        QCOMPARE(back.amountDec, 3);
        QCOMPARE(back.profitChk, true);
        QCOMPARE(back.isUseSms, true);
        QCOMPARE(back.nameType, 7);
        const QByteArray text = folder.read(QStringLiteral("retailconfig.ini"));
        QVERIFY(text.contains("ProfitChk=1\r\n"));
        QVERIFY(text.contains("Keep=me")); // keys of other sections stay
        // A second [Other] section or an appended key would make this count two.
        QCOMPARE(text.count("AmountDec"), 1);
    }
};

QTEST_APPLESS_MAIN(TestRetailConfig)
#include "test_retail_config.moc"
