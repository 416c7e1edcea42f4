/*
 * Opens the application's file dialogs over a temporary folder and checks what a user sees and
 * gets: Chinese titles, the date format, texts that fit their columns, and the path returned. The
 * calls block until the dialog closes, so a WindowDriver made before each call is handed the open
 * dialog and reads or operates it from its callback. For the list test look() copies the contents
 * into a Seen there, and the comparisons follow once the dialog is gone.
 */
#include "core/ui/FileDialog.h"
#include "core/ui/QtChineseTexts.h"

#include "TestSupport.h"
#include "WindowDriver.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QTreeView>
#include <QtTest>

namespace {

// What the user saw in the dialog's file list, gathered while it was open.
struct Seen {
    QStringList titles;
    QMap<QString, QStringList> rows; // name -> the row's texts
    QStringList cut;                 // texts wider than their column
    // Stays false when no detail list is visible or its rows do not come in time, so that this
    // fails by itself and is not taken for wrong texts.
    bool loaded = false;
};

Seen look(QFileDialog *dialog)
{
    Seen seen;
    // treeView is the name that Qt's own dialog gives its detail list. A native dialog has no such
    // child.
    auto *view = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
    if (!view || !view->isVisible())
        return seen;
    QAbstractItemModel *model = view->model();
    // The list fills in the background.
    seen.loaded = QTest::qWaitFor([&] { return model->rowCount(view->rootIndex()) >= 2; }, Patience::ms(5000));
    // Lets work queued by the new rows, such as layout, run before the widths are measured.
    QTest::qWait(0);
    QHeaderView *header = view->header();
    // Header and cells may use different fonts, so each is measured with its own.
    const QFontMetrics titleMetrics(header->font());
    const QFontMetrics cellMetrics(view->font());
    for (int column = 0; column < header->count(); ++column) {
        const QString title = model->headerData(column, Qt::Horizontal).toString();
        seen.titles << title;
        // Only the bare text is measured, without margins: a title of 64 pixels in a column of 60
        // counts as cut.
        if (header->sectionSize(column) < titleMetrics.horizontalAdvance(title))
            seen.cut << title;
    }
    for (int row = 0; row < model->rowCount(view->rootIndex()); ++row) {
        QStringList texts;
        for (int column = 0; column < header->count(); ++column) {
            const QString text = model->index(row, column, view->rootIndex()).data().toString();
            texts << text;
            // The name column is elided when names are long; the others must show whole.
            if (column > 0 && header->sectionSize(column) < cellMetrics.horizontalAdvance(text))
                seen.cut << text;
        }
        // Kept by name, so the test does not depend on the order in which the dialog lists its
        // rows.
        seen.rows.insert(texts.first(), texts);
    }
    return seen;
}

} // namespace

class TestFileDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QtChineseTexts::install();
        FileDialog::clear();
    }
    void cleanup() { deleteTopLevelWindows(); }

    void theFileListIsChineseAndWhole_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("open") << 0;
        QTest::newRow("save") << 1;
    }
    void theFileListIsChineseAndWhole()
    {
        QFETCH(int, kind);
        QTemporaryDir folder;
        // This folder and the file below are the two rows that look() waits for.
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("备份")));
        const QString file = folder.filePath(QStringLiteral("客户.txt"));
        {
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(QByteArray(3000, 'x'));
            out.flush(); // else closing writes again and the time is now
            // An afternoon hour and a one-digit minute show that the list uses the 24-hour clock
            // and pads with zeros.
            QVERIFY(out.setFileTime(QDateTime(QDate(2023, 12, 12), QTime(15, 4)), QFileDevice::FileModificationTime));
        }

        Seen seen;
        // Has to exist before the blocking call, since nothing after that call runs until the
        // dialog is closed.
        WindowDriver<QFileDialog> driver([&](QFileDialog *dialog, int) {
            seen = look(dialog);
            dialog->reject();
        });
        const QString chosen = kind == 0 ? FileDialog::getOpenFileName(nullptr, QStringLiteral("打开"), folder.path())
                                         : FileDialog::getSaveFileName(nullptr, QStringLiteral("保存"), folder.path());
        // A rejected dialog gives an empty path.
        QVERIFY(chosen.isEmpty());
        QCOMPARE(driver.seen(), 1);
        QVERIFY(seen.loaded);
        QCOMPARE(seen.titles, (QStringList{QStringLiteral("名称"), QStringLiteral("大小"), QStringLiteral("类型"),
                                           QStringLiteral("修改日期")}));
        // Checked first, because value() gives an empty list for a missing name and at(3) would
        // then be out of range.
        QVERIFY(seen.rows.contains(QStringLiteral("客户.txt")));
        QCOMPARE(seen.rows.value(QStringLiteral("客户.txt")).at(3), QStringLiteral("2023/12/12 15:04"));
        QCOMPARE(seen.rows.value(QStringLiteral("备份")).at(2), QStringLiteral("文件夹"));
        QVERIFY2(seen.cut.isEmpty(), qPrintable(seen.cut.join(QLatin1Char('|'))));
    }

    void theChosenFileIsReturned()
    {
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("a.txt"));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.close();
        {
            WindowDriver<QFileDialog> driver([&](QFileDialog *dialog, int) {
                // Typed, as a user would: selectFile() picks nothing until the list has loaded,
                // and accept() ignores an empty choice.
                auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
                QVERIFY(name);
                name->setText(QFileInfo(file).fileName());
                // accept() is protected in QFileDialog but public in QDialog. The call is virtual,
                // so the file dialog's own version still runs.
                static_cast<QDialog *>(dialog)->accept(); // the file dialog hides it
            });
            // Only the bare name was typed, yet the full path within the starting folder must come
            // back.
            QCOMPARE(FileDialog::getOpenFileName(nullptr, QStringLiteral("打开"), folder.path()), file);
        }
        {
            // Accepted with nothing typed, the dialog gives the folder it was opened in.
            WindowDriver<QFileDialog> driver([&](QFileDialog *dialog, int) { static_cast<QDialog *>(dialog)->accept(); });
            QCOMPARE(FileDialog::getExistingDirectory(nullptr, QStringLiteral("目录"), folder.path()), folder.path());
        }
    }
};

QTEST_MAIN(TestFileDialog)
#include "test_file_dialog.moc"
