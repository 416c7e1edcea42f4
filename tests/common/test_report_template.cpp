/*
 * Checks report templates, HTML with {{name}} tags and repeated {{#Master}} and {{#Detail}}
 * sections, from parsing to the finished page. fromText takes the template and keeps the first
 * section fault for problem(); render then fills in the variables, master rows and detail rows of
 * a Data, or gives nothing if there was a fault. load does the same for a file, but returns no
 * template and reports the fault with the file name. The page size is read from a meta tag in the
 * same HTML.
 */
#include "common/ReportTemplate.h"

#include <QtTest>

class TestReportTemplate : public QObject
{
    Q_OBJECT

private slots:
    void render_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("expected");
        QTest::newRow("variable escaped") << "<p>{{CompanyName}}</p>" << "<p>A&amp;B &lt;店&gt;</p>";
        // Names match without regard to case, in variables as well as in row fields.
        QTest::newRow("case of names") << "{{companyname}}|{{SALENO}}" << "A&amp;B &lt;店&gt;|20261213-0001";
        QTest::newRow("unknown name empty") << "[{{Nothing}}]" << "[]";
        // Row fields exist only inside their section. The test body removes the variable of the
        // same name for this row, since it would fill the tag otherwise.
        QTest::newRow("master fields outside a section") << "{{saleNo}}" << "";
        QTest::newRow("master section") << "{{#Master}}{{SaleNo}} {{saleMoney|0.00}}{{/Master}}"
                                        << "20261213-0001 1234.50";
        QTest::newRow("detail rows in order")
            << "{{#Detail}}<tr><td>{{GoodsName}}</td><td>{{amount|0.000}}</td></tr>{{/Detail}}"
            << "<tr><td>茶杯</td><td>2.000</td></tr><tr><td>Tea &amp; cup</td><td>-1.500</td></tr>";
        // A name missing from the detail row is looked up in the master row around it: SaleNo
        // comes from the master, GoodsName from the detail.
        QTest::newRow("detail inside master sees both")
            << "{{#Master}}{{#Detail}}{{SaleNo}}:{{GoodsName}};{{/Detail}}{{/Master}}"
            << "20261213-0001:茶杯;20261213-0001:Tea &amp; cup;";
        QTest::newRow("detail field hides master's") << "{{#Master}}{{#Detail}}{{remark}},{{/Detail}}{{/Master}}"
                                                      << "line one,,";
        // The double nearest to 1.005 lies slightly below it, so rounding its binary value would
        // give 1.00. The expected 1.01 and -2.35 need decimal rounding with halves away from zero.
        QTest::newRow("money rounded once, half away") << "{{#Detail}}{{price|0.00}} {{/Detail}}" << "1.01 -2.35 ";
        QTest::newRow("thousands") << "{{#Master}}{{bigMoney|#,##0.00}}{{/Master}}" << "-1,234,567.89";
        // A # place is left out when its digit is zero, and the point goes too if nothing follows
        // it: 2 gives 2, not "2.".
        QTest::newRow("optional decimals") << "{{#Detail}}{{amount|0.##}}/{{price|0.0#}} {{/Detail}}"
                                           << "2/1.01 -1.5/-2.35 ";
        // 1234.5 goes up to 1235; rounding halves to even would give 1234.
        QTest::newRow("whole number") << "{{#Master}}{{saleMoney|0}}{{/Master}}" << "1235";
        // The field holds text, not a date value, so it has to be parsed before the pattern
        // applies; a single M or d adds no leading zero.
        QTest::newRow("date pattern") << "{{#Master}}{{saleDate|yyyy年M月d日}}{{/Master}}" << "2026年12月3日";
        // The CR LF in the value counts as one break and gives a single <br>.
        QTest::newRow("line breaks") << "{{Note}}" << "a<br>b";
        QTest::newRow("unclosed tag kept") << "x {{Company" << "x {{Company";
        QTest::newRow("section without rows") << "a{{#Other}}gone{{/Other}}b" << "ab";
    }

    void render()
    {
        QFETCH(QString, html);
        QFETCH(QString, expected);
        ReportTemplate::Data data;
        data.variables.insert(QStringLiteral("CompanyName"), QStringLiteral("A&B <店>"));
        data.variables.insert(QStringLiteral("Note"), QStringLiteral("a\r\nb"));
        data.variables.insert(QStringLiteral("SaleNo"), QStringLiteral("20261213-0001"));
        ReportTemplate::Row master;
        master.insert(QStringLiteral("SaleNo"), QStringLiteral("20261213-0001"));
        master.insert(QStringLiteral("SaleMoney"), 1234.5);
        master.insert(QStringLiteral("bigMoney"), -1234567.885);
        master.insert(QStringLiteral("Remark"), QString());
        master.insert(QStringLiteral("SaleDate"), QStringLiteral("2026-12-03 00:00:00"));
        data.master << master;
        ReportTemplate::Row first{{QStringLiteral("GoodsName"), QStringLiteral("茶杯")},
                                  {QStringLiteral("Amount"), 2},
                                  {QStringLiteral("Price"), 1.005},
                                  {QStringLiteral("remark"), QStringLiteral("line one")}};
        // Amount is text here and a number in the first row; number patterns have to work on both,
        // so "-1.5" becomes -1.500.
        ReportTemplate::Row second{{QStringLiteral("GoodsName"), QStringLiteral("Tea & cup")},
                                   {QStringLiteral("Amount"), QStringLiteral("-1.5")},
                                   {QStringLiteral("Price"), -2.345},
                                   {QStringLiteral("remark"), QVariant()}};
        data.detail << first << second;
        // The tag must equal the row name above; if only one of them is renamed, the variable
        // stays and the row fails.
        if (QByteArray(QTest::currentDataTag()) == "master fields outside a section")
            data.variables.remove(QStringLiteral("SaleNo"));
        QCOMPARE(ReportTemplate::fromText(html).render(data), expected);
    }

    // Each master row repeats only the detail rows of its key; outside a master, every row.
    void detailPerMasterRow()
    {
        ReportTemplate::Data data;
        // Names the field whose value ties detail rows to a master row. The second master spells
        // it goodsname, so the key is found without regard to case as well.
        data.detailKey = QStringLiteral("GoodsName");
        data.master << ReportTemplate::Row{{QStringLiteral("GoodsName"), QStringLiteral("茶杯")}}
                    << ReportTemplate::Row{{QStringLiteral("goodsname"), QStringLiteral("茶壶")}}
                    << ReportTemplate::Row{{QStringLiteral("GoodsName"), QStringLiteral("茶盘")}};
        const auto line = [](const char *name, const char *no) {
            return ReportTemplate::Row{{QStringLiteral("GoodsName"), QString::fromUtf8(name)},
                                       {QStringLiteral("GoodsNo"), QString::fromLatin1(no)}};
        };
        // The rows of 茶杯 are not adjacent, so matching has to go through the whole list, not just
        // one run of equal keys.
        data.detail << line("茶杯", "A1") << line("茶壶", "B1") << line("茶杯", "A2");
        const ReportTemplate report =
            ReportTemplate::fromText(QStringLiteral("{{#Master}}[{{GoodsName}}:{{#Detail}}{{GoodsNo}},{{/Detail}}]{{/Master}}"
                                                    "|{{#Detail}}{{GoodsNo}}{{/Detail}}"));
        // 茶盘 has no detail rows and its section stays empty instead of falling back to all rows.
        // Outside the master the rows keep their own order.
        QCOMPARE(report.render(data), QStringLiteral("[茶杯:A1,A2,][茶壶:B1,][茶盘:]|A1B1A2"));
    }

    // A block repeated inside itself, or left open, would repeat once per row of every block
    // around it: such a template is refused where it goes wrong.
    void badSectionsRefused_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("problem");
        // Lines count from 1, and the one reported holds the inner opening tag, not the outer one.
        QTest::newRow("detail in detail") << "<p>\n{{#Detail}}a\n{{#Detail}}b{{/Detail}}{{/Detail}}"
                                          << "第 3 行：{{#Detail}} 不能放在 {{#Detail}} 里。";
        // The message quotes both tags as the template spells them, although they are matched
        // without regard to case.
        QTest::newRow("master in master") << "{{#Master}}{{#master}}x{{/master}}{{/Master}}"
                                          << "第 1 行：{{#master}} 不能放在 {{#Master}} 里。";
        // Nesting works one way only: a detail may stand inside a master, but not the reverse.
        QTest::newRow("master in detail") << "{{#Detail}}\n{{#Master}}x{{/Master}}{{/Detail}}"
                                          << "第 2 行：{{#Master}} 不能放在 {{#Detail}} 里。";
        // Checking stops at the first fault, so the second {{#Detail}} is reported and not the
        // tags still open at the end.
        QTest::newRow("seven unclosed") << "{{#Master}}\n{{#Detail}}\n{{#Detail}}{{#Detail}}{{#Detail}}{{#Detail}}{{#Detail}}"
                                        << "第 3 行：{{#Detail}} 不能放在 {{#Detail}} 里。";
        QTest::newRow("unclosed") << "a\nb\n{{#Detail}}{{GoodsName}}" << "第 3 行：{{#Detail}} 没有对应的 {{/Detail}}。";
        // The fault is found at the closing tag that comes too early, and the message names the
        // one that should have come before it.
        QTest::newRow("closed out of order") << "{{#Master}}{{#Detail}}\n{{/Master}}{{/Detail}}"
                                             << "第 2 行：{{/Master}} 之前缺少 {{/Detail}}。";
    }

    void badSectionsRefused()
    {
        QFETCH(QString, html);
        QFETCH(QString, problem);
        const ReportTemplate report = ReportTemplate::fromText(html);
        QCOMPARE(report.problem(), problem);
        ReportTemplate::Data data;
        // Enough rows to make expansion impossible: seven nested sections of 2000 rows would mean
        // 2000 to the 7th power copies. render has to return empty text without starting on them.
        data.master = QList<ReportTemplate::Row>(2000, ReportTemplate::Row{{QStringLiteral("SaleNo"), 1}});
        data.detail = QList<ReportTemplate::Row>(2000, ReportTemplate::Row{{QStringLiteral("GoodsName"), QStringLiteral("茶杯")}});
        QCOMPARE(report.render(data), QString());

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("SaleBill9.html"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(html.toUtf8());
        // Closing writes out the buffered bytes; load opens the file by itself and could otherwise
        // see it empty.
        file.close();
        QString error;
        QVERIFY(!ReportTemplate::load(path, &error));
        QCOMPARE(error, QStringLiteral("报表模板 SaleBill9.html ") + problem);
    }

    void shippedTemplatesAccepted()
    {
        const QDir reports(QStringLiteral(TAVOLI_TESTS_DIR "/../resources/Report"));
        const QStringList files = reports.entryList({QStringLiteral("*.html")}, QDir::Files);
        // Without this check a wrong folder would give no files, and the loop below would pass
        // without testing anything.
        QVERIFY(!files.isEmpty());
        for (const QString &name : files) {
            QString error;
            QVERIFY2(ReportTemplate::load(reports.filePath(name), &error), qPrintable(error));
        }
    }

    void pageSize_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QSizeF>("size");
        QTest::newRow("default") << "<html></html>" << QSizeF(240, 140);
        // Width comes first, then height, in millimetres.
        QTest::newRow("meta") << R"(<meta name="page-size" content="80x200">)" << QSizeF(80, 200);
        QTest::newRow("decimals, blank") << R"(<META NAME="page-size" CONTENT="210.5 148">)" << QSizeF(210.5, 148);
        // One bad side discards the whole entry: the result is the default 240 by 140, not 240 by
        // 148.
        QTest::newRow("zero ignored") << R"(<meta name="page-size" content="0x148">)" << QSizeF(240, 140);
    }

    void pageSize()
    {
        QFETCH(QString, html);
        QFETCH(QSizeF, size);
        QCOMPARE(ReportTemplate::fromText(html).pageSizeMm(), size);
    }
};

QTEST_GUILESS_MAIN(TestReportTemplate)
#include "test_report_template.moc"
