#include "core/RecordTableModel.h"
#include "core/ui/GridPrinter.h"

#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

// Printed pages read back with pdftotext: the title, the column titles and the cells.
class TestGridPrinter : public QObject
{
    Q_OBJECT
private slots:
    void printedListReadsBack()
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("print"));
        db.setDatabaseName(QStringLiteral(":memory:"));
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("CREATE TABLE c (CustomName TEXT, mobileNo TEXT, fee REAL)")));
        QVERIFY(q.exec(QStringLiteral("INSERT INTO c VALUES ('张三', '13912345678', 12.5), ('A&B <Co>', '', NULL)")));
        RecordTableModel model;
        const QList<GridColumn> columns{GridColumn::text(QStringLiteral("CustomName"), QStringLiteral("姓名")),
                                        GridColumn::text(QStringLiteral("mobileNo"), QStringLiteral("手机号码")),
                                        GridColumn::money(QStringLiteral("fee"), QStringLiteral("费用"))};
        model.setColumns(columns);
        QVERIFY(model.load(db, QStringLiteral("SELECT * FROM c")));

        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("list.pdf"));
        GridPrinter::setPdfOutput(pdf);
        GridPrinter::preview(nullptr, model, columns, QStringLiteral("客户资料"));
        GridPrinter::setPdfOutput({});

        QProcess text;
        text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        QVERIFY(text.waitForFinished(30000));
        const QString content = QString::fromUtf8(text.readAllStandardOutput());
        for (const QString &expected : {QStringLiteral("客户资料"), QStringLiteral("姓名"), QStringLiteral("张三"),
                                        QStringLiteral("13912345678"), QStringLiteral("12.50"), QStringLiteral("A&B <Co>")})
            QVERIFY2(content.contains(expected), qPrintable(expected + QStringLiteral(" missing from:\n") + content));
    }
};

QTEST_MAIN(TestGridPrinter)
#include "test_grid_printer.moc"
