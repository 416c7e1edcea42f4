#include "common/ReportTemplate.h"
#include "core/ui/GridPrinter.h"
#include "core/ui/ReportPrinter.h"

#include "PrintedText.h"
#include "WindowDriver.h"

#include <QDialog>
#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QtTest>

namespace {

const QString shippedReports = QStringLiteral(TAVOLI_PROGRAM_DIR "/Report");

// Every field and variable of the template filled: dates where a date pattern formats them,
// numbers where a number pattern does, else texts with characters whose glyphs CJK fonts share
// with radicals (户 ⼾, 入 ⼊, 月 ⽉, 日 ⽇, 金 ⾦, 方 ⽅, 手 ⼿, 文 ⽂) and ones that look like their
// traditional forms.
ReportTemplate::Data filled(const ReportTemplate &report)
{
    static const QRegularExpression field(QStringLiteral("\\{\\{([A-Za-z_][A-Za-z0-9_]*)(?:\\|([^}]*))?\\}\\}"));
    ReportTemplate::Data data;
    ReportTemplate::Row master;
    ReportTemplate::Row first;
    ReportTemplate::Row second;
    int n = 0;
    for (const QRegularExpressionMatch &match : field.globalMatch(report.source())) {
        const QString name = match.captured(1);
        const QString format = match.captured(2);
        ++n;
        if (format.contains(QLatin1Char('y')) || format.contains(QLatin1Char('H'))) {
            master[name] = first[name] = second[name] = QDateTime(QDate(2026, 12, 9), QTime(10, 5));
        } else if (!format.isEmpty()) {
            master[name] = 1234.5;
            first[name] = 12.345 * n;
            second[name] = -7;
        } else {
            data.variables[name] = QStringLiteral("客户%1户主入库").arg(n);
            master[name] = QStringLiteral("张三门户%1月日金方").arg(n);
            first[name] = QStringLiteral("手工文具%1").arg(n);
            second[name] = QStringLiteral("户外用品%1号").arg(n);
        }
    }
    data.master << master;
    data.detail << first << second;
    return data;
}

// What the filled template shows, as typed.
QString typedText(const ReportTemplate &report, const ReportTemplate::Data &data)
{
    QTextDocument document;
    document.setHtml(report.render(data));
    return document.toPlainText();
}

} // namespace

// Every shipped report printed with every field filled: on the paper its template names, and
// read back by pdftotext character for character as typed.
class TestReportPrinter : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void cleanup() { GridPrinter::setPdfOutput({}); }

    void everyShippedReport_data()
    {
        QTest::addColumn<QString>("name");
        const QStringList reports = QDir(shippedReports).entryList({QStringLiteral("*.html")}, QDir::Files);
        QVERIFY(reports.contains(QStringLiteral("SaleBill.html")));
        QVERIFY(reports.contains(QStringLiteral("BuyBill.html")));
        for (const QString &name : reports)
            QTest::newRow(qPrintable(name)) << name;
    }
    void everyShippedReport()
    {
        QFETCH(QString, name);
        QString error;
        const auto report = ReportTemplate::load(QDir(shippedReports).filePath(name), &error);
        QVERIFY2(report, qPrintable(error));
        const ReportTemplate::Data data = filled(*report);
        const QString pdf = m_dir.filePath(name + QStringLiteral(".pdf"));
        GridPrinter::setPdfOutput(pdf);
        QVERIFY2(ReportPrinter::print(nullptr, *report, data, ReportPrinter::Mode::Print, name, &error), qPrintable(error));

        const QString paper = paperDifference(pdf, report->pageSizeMm());
        QVERIFY2(paper.isEmpty(), qPrintable(paper));
        const QString typed = typedText(*report, data);
        QVERIFY(typed.contains(QStringLiteral("户")));
        const QString text = pdfText(pdf);
        const QString difference = readBackDifference(typed, text);
        QVERIFY2(difference.isEmpty(), qPrintable(difference + text));
    }

    // The print dialog offers the paper of the printer it lists first (US Letter for a PDF
    // file): a bill still comes out on its template's paper.
    void throughThePrintDialog_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("sale bill") << "SaleBill.html";
        QTest::newRow("purchase bill") << "BuyBill.html";
        QTest::newRow("receipt") << "SmallBill2.html";
    }
    void throughThePrintDialog()
    {
        QFETCH(QString, name);
        const auto report = ReportTemplate::load(QDir(shippedReports).filePath(name));
        QVERIFY(report);
        const QString pdf = m_dir.filePath(QStringLiteral("dialog-") + name + QStringLiteral(".pdf"));
        WindowDriver<QDialog> dialog([&](QDialog *window) {
            if (window->inherits("QPrintDialog"))
                QVERIFY(printToFile(window, pdf));
        });
        const ReportTemplate::Data data = filled(*report);
        QString error;
        QVERIFY2(ReportPrinter::print(nullptr, *report, data, ReportPrinter::Mode::PrintWithDialog, name, &error),
                 qPrintable(error));
        QCOMPARE(dialog.seen(), 1);
        const QString paper = paperDifference(pdf, report->pageSizeMm());
        QVERIFY2(paper.isEmpty(), qPrintable(paper));
        const QString difference = readBackDifference(typedText(*report, data), pdfText(pdf));
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }
};

QTEST_MAIN(TestReportPrinter)
#include "test_report_printer.moc"
