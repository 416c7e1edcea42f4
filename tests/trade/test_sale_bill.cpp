/*
 * Checks how a printed sale bill comes together: which report template a style name leads to, what
 * the settings files in the program folder hold, and which texts and rows a bill gets from the
 * database. A test that touches files creates a TempProgramFolder first, and the static calls on
 * BillStyles and RetailConfig then resolve their files inside it. Table tests pair a _data
 * function, which fills the rows, with a function of the same name that QtTest runs once per row.
 * The last test goes furthest: it stores one sale and loads it as bill data for both sources.
 */
#include "common/Money.h"
#include "core/Sql.h"
#include "trade/BillStyles.h"
#include "trade/RetailConfig.h"
#include "trade/SaleBill.h"

#include "SaleFixture.h"
#include "SchemaFixture.h"
#include "TestSupport.h"

#include <QDir>
#include <QtTest>

using Styles = QList<BillStyles::Style>;

class TestSaleBill : public QObject
{
    Q_OBJECT

private slots:
    void styleTable_data()
    {
        QTest::addColumn<QByteArray>("ini"); // empty: no BillStyle.ini
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("style");
        QTest::addColumn<QString>("report");
        QTest::addColumn<QStringList>("settingsNames");
        const QStringList defaults{u"样式1"_qs, u"样式2"_qs, u"样式3"_qs, u"样式4"_qs, u"小票1"_qs, u"小票2"_qs};
        // Without the file the two receipts 小票1 and 小票2 are separate choices in names(), while
        // settingsNames() folds them into one 小票 entry, so six names become five.
        QTest::newRow("no file") << QByteArray() << defaults << u"小票2"_qs << u"SmallBill2.rmf"_qs
                                 << QStringList{u"样式1"_qs, u"样式2"_qs, u"样式3"_qs, u"样式4"_qs, u"小票"_qs};
        // A name found in no slot still gets a report, SaleBill.rmf, so a style that was renamed
        // or removed does not leave a bill without a template.
        QTest::newRow("unknown name") << QByteArray() << defaults << u"样式9"_qs << u"SaleBill.rmf"_qs
                                      << QStringList{u"样式1"_qs, u"样式2"_qs, u"样式3"_qs, u"样式4"_qs, u"小票"_qs};
        // Styles 3 and 4 have no section and style 6 has blank values. Slots without a name must
        // drop out of both name lists, except slot 6, which the next row covers.
        const QByteArray fiveStyles = "[Style1]\r\nText=A\r\nBill=SaleBill.rmf\r\n[Style2]\r\nText=B\r\nBill=无\r\n"
                                      "[Style5]\r\nText=C\r\nBill=SmallBill.rmf\r\n[Style6]\r\nText=\r\nBill=\r\n";
        QTest::newRow("style 6 empty is the second receipt") << fiveStyles << QStringList{u"A"_qs, u"B"_qs, u"C"_qs, u"小票2"_qs} << u"小票2"_qs
                                                             << u"SmallBill2.rmf"_qs << QStringList{u"A"_qs, u"B"_qs, u"C"_qs};
        // B exists but has 无 as its file. It is answered with SaleBill.rmf, the same report an
        // unknown name gets.
        QTest::newRow("none prints the first bill") << fiveStyles << QStringList{u"A"_qs, u"B"_qs, u"C"_qs, u"小票2"_qs} << u"B"_qs
                                                    << u"SaleBill.rmf"_qs << QStringList{u"A"_qs, u"B"_qs, u"C"_qs};
        // Once a file exists, missing sections are not filled from the defaults: 样式1 to 小票1 are
        // gone. Slot 6 is still offered as 小票2, and comes before 发票 because the names follow slot
        // order.
        QTest::newRow("a free style") << QByteArray("[Style7]\r\nText=发票\r\nBill=Invoice.html\r\n")
                                      << QStringList{u"小票2"_qs, u"发票"_qs} << u"发票"_qs << u"Invoice.html"_qs << QStringList{u"发票"_qs};
    }

    void styleTable()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QStringList, names);
        QFETCH(QString, style);
        QFETCH(QString, report);
        QFETCH(QStringList, settingsNames);
        TempProgramFolder folder;
        if (!ini.isEmpty())
            folder.write(BillStyles::fileName(), ini);
        const BillStyles table = BillStyles::load();
        // The table keeps its full number of slots however few sections the file has, so code may
        // index a slot such as styles[6] directly.
        QCOMPARE(table.styles.size(), BillStyles::count);
        QCOMPARE(table.names(), names);
        QCOMPARE(table.templateOf(style), report);
        QCOMPARE(table.settingsNames(), settingsNames);
    }

    void savedStylesReadBack()
    {
        TempProgramFolder folder;
        BillStyles table = BillStyles::defaults();
        // Slots count from 0 and sections from 1, so this entry is saved as [Style7].
        table.styles[6] = {QStringLiteral("发票"), QStringLiteral("Invoice.html")};
        QVERIFY(table.save(BillStyles::filePath()));
        const BillStyles read = BillStyles::load();
        QCOMPARE(read.styles, table.styles);
        // An unused slot is written with an empty text and 无. The comparison above shows that it
        // reads back as the unused slot it was, and not as a nameless 无 style, which check()
        // refuses.
        QVERIFY(folder.read(BillStyles::fileName()).contains("[Style8]\r\nText=\r\nBill=无"));
    }

    void check_data()
    {
        QTest::addColumn<Styles>("styles");
        QTest::addColumn<int>("index"); // -1: accepted
        QTest::addColumn<QString>("text");
        // Rows that expect a problem start from the accepted defaults and change just what they
        // test, so the reported index can come from nothing else.
        Styles fine = BillStyles::defaults().styles;
        QTest::newRow("defaults") << fine << -1 << u""_qs;
        Styles noName = fine;
        noName[2].name.clear();
        QTest::newRow("fixed style without a name") << noName << 2 << u"请填写样式名称！"_qs;
        Styles noneUnnamed = fine;
        // The defaults leave this slot unnamed and are accepted. Choosing a file for it, even 无,
        // turns it into a style in use, which needs a name.
        noneUnnamed[7].file = QStringLiteral("无");
        QTest::newRow("none without a name") << noneUnnamed << 7 << u"请填写样式名称！"_qs;
        Styles twice = fine;
        // Slots 4 and 6 share the name, and the later one is reported, so the user is sent to 6.
        // Having 无 as its file does not exempt a style from the comparison.
        twice[4].name = QStringLiteral("小票");
        twice[6] = {QStringLiteral("小票"), QStringLiteral("无")};
        QTest::newRow("a name twice") << twice << 6 << u"样式名称重复！"_qs;
        Styles caseDiffers = fine;
        caseDiffers[6] = {QStringLiteral("a"), QStringLiteral("无")};
        caseDiffers[7] = {QStringLiteral("A"), QStringLiteral("无")};
        QTest::newRow("compared as typed") << caseDiffers << -1 << u""_qs;
    }

    void check()
    {
        QFETCH(Styles, styles);
        QFETCH(int, index);
        QFETCH(QString, text);
        const auto problem = BillStyles::check(styles);
        QCOMPARE(problem ? problem->index : -1, index);
        if (problem)
            QCOMPARE(problem->text, text);
    }

    void reportPath_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("path"); // relative to the program folder, empty: refused
        QTest::newRow("old spelling") << u"SaleBill.rmf"_qs << u"Report/SaleBill.html"_qs;
        QTest::newRow("html") << u"Invoice.html"_qs << u"Report/Invoice.html"_qs;
        // Any name with a path separator is refused, in both spellings, so a style can lead only
        // to a file directly in the Report folder.
        QTest::newRow("up and out") << u"../RovirUVU.rmf"_qs << u""_qs;
        QTest::newRow("a folder") << u"sub/SaleBill.rmf"_qs << u""_qs;
        QTest::newRow("backslash") << u"..\\x.rmf"_qs << u""_qs;
        QTest::newRow("empty") << u""_qs << u""_qs;
    }

    void reportPath()
    {
        QFETCH(QString, name);
        QFETCH(QString, path);
        TempProgramFolder folder;
        // The new folder has no Report folder yet, so the path is worked out from the name alone,
        // without looking for the file. A refusal is an empty string.
        QCOMPARE(BillStyles::reportPath(name), path.isEmpty() ? QString() : folder.file(path));
    }

    void freeTemplatesLeaveOutTheOtherReports()
    {
        TempProgramFolder folder;
        // mkdir returns false for a folder that exists, so this also confirms that a
        // TempProgramFolder starts without Report.
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("Report")));
        for (const char *name : {"SaleBill.html", "BuyBill.html", "customsalesum.html", "GoodsSaleSum.html", "aInvoice.html",
                                 "notes.txt"})
            folder.write(QStringLiteral("Report/") + QLatin1String(name), "<html></html>");
        // 无 leads the list. The files follow sorted without regard to case: by character code, S
        // would come before a and SaleBill.html before aInvoice.html.
        QCOMPARE(BillStyles::freeTemplates(BillStyles::reportFolder()),
                 (QStringList{u"无"_qs, u"aInvoice.html"_qs, u"SaleBill.html"_qs}));
    }

    void chosenStyleIsRemembered()
    {
        TempProgramFolder folder;
        // With no RPStyle.ini the choice is 0, the first style.
        QCOMPARE(BillStyles::lastChoice(), 0);
        BillStyles::rememberChoice(4);
        QCOMPARE(BillStyles::lastChoice(), 4);
        QVERIFY(folder.read(QStringLiteral("RPStyle.ini")).contains("[RPStyleSetp]\r\nDefaultStyle=4"));
    }

    void paymentDefaultFlag()
    {
        TempProgramFolder folder;
        QVERIFY(!RetailConfig::startsUnpaid());
        QVERIFY(RetailConfig::setStartsUnpaid(true));
        // Setting the flag twice must succeed and leave one file, which the listing below checks.
        QVERIFY(RetailConfig::setStartsUnpaid(true));
        QCOMPARE(QDir(folder.path()).entryList({QStringLiteral("DefaultPay*")}), QStringList{u"DefaultPay.ini"_qs});
        // B=0 does not mean off: with exactly this content the flag reads true on the next line.
        QVERIFY(folder.read(QStringLiteral("DefaultPay.ini")).contains("[A]\r\nB=0"));
        QVERIFY(RetailConfig::startsUnpaid());
        QVERIFY(RetailConfig::setStartsUnpaid(false));
        QVERIFY(!RetailConfig::startsUnpaid());
        // Switching off a flag that is already off counts as success, so callers need not ask
        // first.
        QVERIFY(RetailConfig::setStartsUnpaid(false));
    }

    void smsTemplateFile()
    {
        TempProgramFolder folder;
        QCOMPARE(RetailConfig::smsTemplate(),
                 QStringLiteral("[称呼]您好，本次消费[金额]，获得积分[积分]，您目前积分[目前积分]。感谢惠顾！"));
        // The line break is kept in the file and a final CRLF is added. Reading joins the lines
        // with nothing between them, so the template comes back as a single line.
        QVERIFY(RetailConfig::saveSmsTemplate(QStringLiteral("谢谢[称呼]\n再见")));
        QCOMPARE(folder.read(QStringLiteral("smstemplate.txt")), QStringLiteral("谢谢[称呼]\n再见\r\n").toUtf8());
        QCOMPARE(RetailConfig::smsTemplate(), QStringLiteral("谢谢[称呼]再见"));
    }

    void companyTexts_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("tel");
        QTest::addColumn<QString>("fax");
        QTest::addColumn<QString>("addressText");
        QTest::addColumn<QString>("telText"); // CompanyTel as the bill shows it
        // The three spaces between the numbers belong to the telephone text. That is why they
        // remain in the telephone-only row and are missing when there is just a fax.
        QTest::newRow("all") << u"长安街1号"_qs << u"010-1234"_qs << u"010-5678"_qs << u"地址：长安街1号"_qs << u"电话：010-1234   传真：010-5678"_qs;
        QTest::newRow("fax only") << u""_qs << u""_qs << u"010-5678"_qs << u""_qs << u"传真：010-5678"_qs;
        QTest::newRow("telephone only") << u""_qs << u"010-1234"_qs << u""_qs << u""_qs << u"电话：010-1234   "_qs;
        QTest::newRow("neither") << u""_qs << u""_qs << u""_qs << u""_qs << u""_qs;
    }

    void companyTexts()
    {
        QFETCH(QString, address);
        QFETCH(QString, tel);
        QFETCH(QString, fax);
        QFETCH(QString, addressText);
        QFETCH(QString, telText);
        CompanyData company;
        company.companyName = QStringLiteral("东方茶行");
        company.companyAddress = address;
        company.companyTel = tel;
        company.companyFax = fax;
        const SaleBill::CompanyTexts texts = SaleBill::companyTexts(company);
        QCOMPARE(texts.name, QStringLiteral("东方茶行"));
        QCOMPARE(texts.address, addressText);
        QCOMPARE(texts.telephone + texts.fax, telText);
    }

    void capitalAmount_data()
    {
        QTest::addColumn<QVariant>("money");
        QTest::addColumn<QString>("text");
        QTest::newRow("1234.50") << QVariant(1234.5) << QStringLiteral("（人民币大写）：") + moneyToChinese(1234.50);
        // The double 1.005 lies slightly below 1.005, so rounding the binary value would give
        // 1.00. Going through its decimal text gives 1.01.
        QTest::newRow("rounded once, on the decimal") << QVariant(1.005) << QStringLiteral("（人民币大写）：") + moneyToChinese(1.01);
        // A value that cannot be read gives an empty text, without the prefix, so the bill shows
        // no label with nothing after it.
        QTest::newRow("not a number") << QVariant(QStringLiteral("abc")) << QString();
        QTest::newRow("null") << QVariant() << QString();
    }

    void capitalAmount()
    {
        QFETCH(QVariant, money);
        QFETCH(QString, text);
        QCOMPARE(SaleBill::capitalAmount(money), text);
    }

    void billDataOfASale()
    {
        TempProgramFolder folder;
        QSqlDatabase db = openUpgradedDatabase(folder);
        QVERIFY(db.isValid());
        SaleRows rows(db);
        QVERIFY(rows.customer(1, QStringLiteral("张三"), 20, 50, QStringLiteral("东方公司"), QStringLiteral("C01")));
        QVERIFY(rows.goods(7, QStringLiteral("G7"), 10, 5));
        QVERIFY(rows.goods(8, QStringLiteral("G8"), 10, 5));
        QVERIFY(rows.sale(SaleRows::Sale::of(QStringLiteral("202612090001"), QStringLiteral("2026-12-09 00:00:00"), 1, 1234.5, 0)));
        // Goods 8 is stored before goods 7, so the detail checks below tell the order of entry
        // from an order by goods id. The line moneys 34.5 and 1200 add up to the 1234.5 of the
        // sale.
        QVERIFY(rows.line(QStringLiteral("202612090001"), 8, 1, 34.5, 34.5, 1));
        QVERIFY(rows.line(QStringLiteral("202612090001"), 7, 100, 12, 1200, 100));
        const SaleBill::CompanyTexts company{QStringLiteral("东方茶行"), QStringLiteral("地址：x"), QStringLiteral("电话：1   "),
                                             QStringLiteral("传真：2")};
        // Both sources must deliver the same rows and texts. They differ in LogUserName, which for
        // List is absent from the variables altogether, not merely empty.
        for (auto source : {SaleBill::Source::Editor, SaleBill::Source::List}) {
            const auto data = SaleBill::load(db, QStringLiteral("202612090001"), source, company,
                                             source == SaleBill::Source::Editor ? QStringLiteral("admin") : QString());
            QVERIFY2(data.isFound(), qPrintable(data.error()));
            QCOMPARE(data.value().master.size(), 1);
            const ReportTemplate::Row &master = data.value().master.constFirst();
            QCOMPARE(master.value(QStringLiteral("customshow")).toString(), QStringLiteral("东方公司张三"));
            QCOMPARE(master.value(QStringLiteral("customid")).toInt(), 1);
            QCOMPARE(data.value().detail.size(), 2);
            QCOMPARE(data.value().detail.at(0).value(QStringLiteral("goodsno")).toString(), QStringLiteral("G8"));
            QCOMPARE(data.value().detail.at(1).value(QStringLiteral("goodsname")).toString(), QStringLiteral("商品G7"));
            const auto &variables = data.value().variables;
            QCOMPARE(variables.value(QStringLiteral("CompanyTel")), QStringLiteral("电话：1   传真：2"));
            QCOMPARE(variables.value(QStringLiteral("HZMoney")), QStringLiteral("（人民币大写）：") + moneyToChinese(1234.5));
            QCOMPARE(variables.contains(QStringLiteral("LogUserName")), source == SaleBill::Source::Editor);
        }
        // A number that matches no sale is reported as not found, which callers can tell apart
        // from a database error.
        QVERIFY(SaleBill::load(db, QStringLiteral("209901010001"), SaleBill::Source::Editor, company).isNotFound());
    }
};

QTEST_GUILESS_MAIN(TestSaleBill)
#include "test_sale_bill.moc"
