#include "common/AppPaths.h"
#include "common/Clock.h"
#include "core/Database.h"
#include "core/RecordTableModel.h"
#include "core/Sql.h"
#include "core/ui/GridView.h"
#include "core/ui/Prompt.h"
#include "trade/PurchaseDraft.h"
#include "trade/ui/PurchaseLinesModel.h"
#include "trade/ui/TFEditGoodsBuy.h"
#include "trade/ui/TFEditProvider.h"
#include "trade/ui/TFManGoodsLib.h"
#include "trade/ui/TFManProvider.h"

#include "GoodsCodeCell.h"
#include "SchemaFixture.h"
#include "WindowFixture.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

using C = PurchaseLinesModel;

QString cell(TFEditGoodsBuy &editor, int row, int column)
{
    return editor.linesModel()->index(row, column).data().toString();
}

QStringList promptTexts()
{
    QStringList out;
    for (const Prompt::Shown &shown : Prompt::history())
        out << shown.text;
    return out;
}

void pickFirst(TFManGoodsLib *picker)
{
    auto *list = child<GridView>(picker, "DBGE_list");
    list->selectRecordRow(0);
    QTest::keyClick(list, Qt::Key_Return);
}

int storedRule()
{
    return QSettings(AppPaths::file(PurchaseDraft::costConfigFileName()), QSettings::IniFormat).value(u"COST/DefaultStyle"_qs).toInt();
}

} // namespace

class TestPurchaseEditor : public QObject
{
    Q_OBJECT

    std::unique_ptr<WindowFixture> m_fixture;
    qint64 m_ticks = 0;

    int addGoods(const QString &no, const QString &name, const QString &py, const QString &bar, double lastPrice = 9,
                 const QVariant &stock = 10, const QVariant &cost = 8)
    {
        return Sql::exec(u"INSERT INTO S_GoodsLib (GoodsTypeId, GoodsNo, GoodsName, GOODSPY, GoodsBar, GoodsUnit, LastPrice, "
                         "GoodsStock, BuyNowPrice) VALUES (1, ?, ?, ?, ?, '个', ?, ?, ?)"_qs,
                         {no, name, py, bar, lastPrice, stock, cost})
            .lastInsertId.toInt();
    }
    void startWith(TFEditGoodsBuy &editor)
    {
        editor.newBuy();
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
    }
    // Keys into the focused control with the scanner's clock stepped by gapMs before each.
    void typeWithGaps(TFEditGoodsBuy &editor, QWidget *target, const QString &text, int gapMs, bool enter)
    {
        editor.scanner().setTickSource([this] { return m_ticks; });
        for (QChar c : text) {
            m_ticks += gapMs;
            QTest::keyClick(target, c.toLatin1());
        }
        if (enter) {
            m_ticks += gapMs;
            QTest::keyClick(target, Qt::Key_Return);
        }
    }

    // Keys into whatever has the focus, as a keyboard or a scanner types them, gapMs apart by
    // the scanner's clock; the window gets on between them.
    void typeAtFocus(TFEditGoodsBuy &editor, const QString &keys, int gapMs)
    {
        editor.scanner().setTickSource([this] { return m_ticks; });
        for (QChar c : keys) {
            m_ticks += gapMs;
            QWidget *focus = QApplication::focusWidget();
            QVERIFY(focus);
            if (c == u'\r')
                QTest::keyClick(focus, Qt::Key_Return);
            else
                QTest::keyClick(focus, c.toLatin1());
            QCoreApplication::processEvents();
        }
    }

private slots:
    void init()
    {
        m_fixture = std::make_unique<WindowFixture>();
        QVERIFY(startDataModule(*m_fixture));
        Clock::setFixed(QDateTime(QDate(2025, 3, 9), QTime(10, 0)));
        m_ticks = 1000000;
        Sql::exec(u"INSERT INTO S_GoodsProvider (GProviderID, GProviderNo, GProviderName) VALUES (1, 'P1', '茶厂'), (2, 'P2', '纸厂')"_qs);
    }
    void cleanup()
    {
        Clock::reset();
        m_fixture.reset();
    }

    // Its grid's viewport outlives the grid's own destructor: closing and deleting the window
    // must not reach the grid through it (the sanitizer build tells).
    void opensResizesAndCloses()
    {
        auto editor = std::make_unique<TFEditGoodsBuy>();
        startWith(*editor);
        editor->resize(editor->width() + 200, editor->height() + 100);
        QCoreApplication::processEvents();
        editor->close();
        editor.reset();
    }

    // A number of one goods fills the line and the cursor waits in 入库数量; quantity and price
    // then make the money and the weighted cost; the save stores it and locks the window.
    void numberQuantityPriceAndSave()
    {
        addGoods(u"A1"_qs, u"绿茶"_qs, u"LC"_qs, u"6901"_qs);
        TFEditGoodsBuy editor;
        startWith(editor);
        QCOMPARE(child<QLineEdit>(&editor, "DBE_BuyNo")->text(), u"202503090001"_qs);
        QCOMPARE(child<QLabel>(&editor, "lblIsPay")->text(), u"已付款"_qs);
        editor.editCell(0, C::GoodsNo, u"A1"_qs);
        QTRY_COMPARE(cell(editor, 0, C::GoodsName), u"绿茶"_qs);
        QCOMPARE(editor.grid()->currentIndex().column(), int(C::Amount));
        QCOMPARE(cell(editor, 0, C::Price), u"9.00"_qs);
        QCOMPARE(cell(editor, 0, C::Cost), QString()); // the rule fills it when a number is entered
        editor.editCell(0, C::Amount, u"30"_qs);
        QCOMPARE(cell(editor, 0, C::Cost), u"8.75"_qs);
        QCOMPARE(cell(editor, 0, C::Money), u"270.00"_qs);

        QVERIFY(!editor.saveBuy());
        QCOMPARE(promptTexts().last(), u"请选择供应商！"_qs);
        child<QComboBox>(&editor, "DBCB_PID")->setCurrentIndex(0);
        child<QLineEdit>(&editor, "DBE_PayDate")->clear();
        QCOMPARE(child<QLabel>(&editor, "lblIsPay")->text(), u"未付款"_qs);
        QVERIFY(editor.saveBuy());
        QCOMPARE(promptTexts().last(), u"保存完成！"_qs);
        QCOMPARE(editor.resultCode(), 1);
        QVERIFY(!child<QPushButton>(&editor, "BB_Save")->isEnabled());
        QVERIFY(child<QPushButton>(&editor, "SB_Edit")->isEnabled());
        QVERIFY(child<QLineEdit>(&editor, "DBE_PayDate")->isReadOnly());
        QVERIFY(editor.linesModel()->isReadOnly());
        QCOMPARE(Sql::scalar(u"SELECT count(*) FROM S_BuyMaster WHERE StrDef2 IS NULL AND GProviderID = 1"_qs).toInt(), 1);
        QCOMPARE(Sql::scalar(u"SELECT GoodsStock FROM S_GoodsLib"_qs).toDouble(), 40.0);

        // The payment date later: 修改, then 保存修改.
        clickButton(&editor, "SB_Edit");
        child<QLineEdit>(&editor, "DBE_PayDate")->setText(u"2025-03-20"_qs);
        clickButton(&editor, "SB_EditSave");
        QCOMPARE(promptTexts().last(), u"修改生效。"_qs);
        QCOMPARE(Sql::scalar(u"SELECT StrDef2 FROM S_BuyMaster"_qs).toString(), u"2025-03-20 00:00:00"_qs);
    }

    // A barcode typed into the amount, price or cost is refused by the column's name; the line
    // keeps what it had and the order saves without it. A price of 1.255 shows as it is,
    // beside the money worked out from it.
    void barcodeAsAFigureIsRefused_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("message");
        const QString tooBig = QStringLiteral("数字太大了，整数部分最多9位！");
        QTest::newRow("amount") << int(C::Amount) << u"入库数量"_qs + tooBig;
        QTest::newRow("price") << int(C::Price) << u"进货单价"_qs + tooBig;
        QTest::newRow("cost") << int(C::Cost) << u"成本单价"_qs + tooBig;
    }
    void barcodeAsAFigureIsRefused()
    {
        QFETCH(int, column);
        QFETCH(QString, message);
        addGoods(u"A1"_qs, u"绿茶"_qs, u"LC"_qs, u"6901"_qs);
        TFEditGoodsBuy editor;
        startWith(editor);
        child<QComboBox>(&editor, "DBCB_PID")->setCurrentIndex(0);
        editor.editCell(0, C::GoodsNo, u"A1"_qs);
        QTRY_COMPARE(cell(editor, 0, C::GoodsName), u"绿茶"_qs);
        editor.editCell(0, C::Amount, u"3"_qs);
        editor.editCell(0, C::Price, u"1.255"_qs);
        editor.editCell(0, C::Cost, u"1.255"_qs);
        QCOMPARE(cell(editor, 0, C::Price), u"1.255"_qs);
        QCOMPARE(cell(editor, 0, C::Cost), u"1.255"_qs);
        QCOMPARE(cell(editor, 0, C::Money), u"3.77"_qs);
        Prompt::clearHistory();
        editor.editCell(0, column, u"6901234567890"_qs);
        QCOMPARE(promptTexts(), QStringList{message});
        QCOMPARE(editor.grid()->currentIndex().column(), column);
        QCOMPARE(cell(editor, 0, C::Amount), u"3.00"_qs);
        QCOMPARE(cell(editor, 0, C::Price), u"1.255"_qs);
        QCOMPARE(cell(editor, 0, C::Cost), u"1.255"_qs);
        QCOMPARE(cell(editor, 0, C::Money), u"3.77"_qs);
        QVERIFY(editor.saveBuy());
        QCOMPARE(Sql::scalar(u"SELECT GoodsStock FROM S_GoodsLib"_qs).toDouble(), 13.0);
        QCOMPARE(Sql::scalar(u"SELECT LastPrice FROM S_GoodsLib"_qs).toDouble(), 1.255);
        QCOMPARE(cell(editor, 0, C::Price), u"1.255"_qs); // the saved order shows it so too
        QCOMPARE(cell(editor, 0, C::Cost), u"1.255"_qs);
    }

    // A goods' 成本单价 hand-edited to no number, or past the goods' limits: the weighted cost is not
    // worked out from it as 0.
    // 保存 refuses the line by that name with the cursor in the cost and stores nothing; a cost
    // typed over it saves.
    void aStoredCostThatIsNoNumberIsRefused_data()
    {
        QTest::addColumn<QString>("cost"); // an SQL value
        QTest::addColumn<QString>("message");
        QTest::newRow("text") << u"'abc'"_qs << u"绿茶  的成本单价不是数字，请检查！"_qs;
        QTest::newRow("+inf") << u"9e999"_qs << u"绿茶  的成本单价不是数字，请检查！"_qs;
        // Past the goods' limits: never averaged as no cost into the price.
        QTest::newRow("13 digits") << u"6901234567890"_qs << u"绿茶  的成本单价数字太大了，整数部分最多9位！"_qs;
    }
    void aStoredCostThatIsNoNumberIsRefused()
    {
        QFETCH(QString, cost);
        QFETCH(QString, message);
        addGoods(u"A1"_qs, u"绿茶"_qs, u"LC"_qs, u"6901"_qs);
        QVERIFY(Sql::exec(u"UPDATE S_GoodsLib SET BuyNowPrice = "_qs + cost));
        const QString storedCost = Sql::scalar(u"SELECT quote(BuyNowPrice) FROM S_GoodsLib"_qs).toString();
        TFEditGoodsBuy editor;
        startWith(editor);
        child<QComboBox>(&editor, "DBCB_PID")->setCurrentIndex(0);
        editor.editCell(0, C::GoodsNo, u"A1"_qs);
        QTRY_COMPARE(cell(editor, 0, C::GoodsName), u"绿茶"_qs);
        editor.editCell(0, C::Amount, u"30"_qs);
        QCOMPARE(cell(editor, 0, C::Cost), QString());
        Prompt::clearHistory();
        QVERIFY(!editor.saveBuy());
        QCOMPARE(promptTexts(), QStringList{message});
        QCOMPARE(editor.grid()->currentIndex().column(), int(C::Cost));
        QCOMPARE(Sql::scalar(u"SELECT count(*) FROM S_BuyMaster"_qs).toInt(), 0);
        QCOMPARE(Sql::scalar(u"SELECT count(*) FROM S_BuySlave"_qs).toInt(), 0);
        QCOMPARE(Sql::scalar(u"SELECT GoodsStock FROM S_GoodsLib"_qs).toDouble(), 10.0);
        QCOMPARE(Sql::scalar(u"SELECT quote(BuyNowPrice) FROM S_GoodsLib"_qs).toString(), storedCost);

        editor.editCell(0, C::Cost, u"8.5"_qs);
        QVERIFY(editor.saveBuy());
        QCOMPARE(Sql::scalar(u"SELECT BuyNowPrice FROM S_GoodsLib"_qs).toDouble(), 8.5);
        QCOMPARE(Sql::scalar(u"SELECT GoodsStock FROM S_GoodsLib"_qs).toDouble(), 40.0);
    }

    // Typed into the cell and committed with Enter, as a clerk does: the cursor skips 产品名称.
    void enterAfterANumberGoesToTheQuantity()
    {
        addGoods(u"A1"_qs, u"绿茶"_qs, u"LC"_qs, u"6901"_qs);
        TFEditGoodsBuy editor;
        startWith(editor);
        QTableView *grid = editor.grid();
        grid->setFocus();
        grid->setCurrentIndex(editor.linesModel()->index(0, C::GoodsNo));
        grid->edit(grid->currentIndex());
        QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget() != grid);
        typeWithGaps(editor, QApplication::focusWidget(), u"A1"_qs, 200, true);
        QTRY_COMPARE(cell(editor, 0, C::GoodsName), u"绿茶"_qs);
        QTRY_COMPARE(grid->currentIndex().column(), int(C::Amount));
        QCoreApplication::processEvents(); // nothing queued moves it on
        QCOMPARE(grid->currentIndex().column(), int(C::Amount));
    }

    // A number and a quantity typed onto the cells 10 ms apart, as fast as a scanner: no key is
    // lost, the number finds its goods and the quantity lands in 入库数量, whether the cell was
    // already being edited or the first key opens it.
    void keysAtScannerSpeedReachTheCells_data()
    {
        QTest::addColumn<bool>("editing");
        QTest::newRow("cell being edited") << true;
        QTest::newRow("first key opens the cell") << false;
    }
    void keysAtScannerSpeedReachTheCells()
    {
        QFETCH(bool, editing);
        addGoods(u"A1"_qs, u"绿茶"_qs, u"LC"_qs, u"6901"_qs);
        TFEditGoodsBuy editor;
        startWith(editor);
        editor.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&editor));
        // A lookup gone wrong would open the picker: it is closed, and counted.
        WindowDriver<TFManGoodsLib> picker([](TFManGoodsLib *window) { window->reject(); });
        QTableView *grid = editor.grid();
        grid->setFocus();
        grid->setCurrentIndex(editor.linesModel()->index(0, C::GoodsNo));
        if (editing) {
            grid->edit(grid->currentIndex());
            QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget() != grid);
        } else {
            QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(grid));
        }
        typeAtFocus(editor, u"A1\r12\r"_qs, 10);
        QTRY_COMPARE(cell(editor, 0, C::GoodsName), u"绿茶"_qs);
        QTRY_COMPARE(cell(editor, 0, C::Amount), u"12.00"_qs);
        QCOMPARE(promptTexts(), QStringList());
        QCOMPARE(picker.seen(), 0);

        // Typed fast without an Enter: the keys reach the cell once the burst is over.
        m_ticks += 1000;
        grid->setCurrentIndex(editor.linesModel()->index(0, C::Remark));
        typeAtFocus(editor, u"abc"_qs, 10);
        QTRY_COMPARE(qobject_cast<QLineEdit *>(QApplication::focusWidget())->text(), u"abc"_qs);
    }

    // A barcode scanned into a remark being written: the goods get a line, the remark keeps
    // only what was typed.
    void aScanIsNoRemark()
    {
        addGoods(u"A1"_qs, u"绿茶"_qs, u"LC"_qs, u"6901"_qs);
        TFEditGoodsBuy editor;
        startWith(editor);
        editor.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&editor));
        editor.editCell(0, C::GoodsNo, u"A1"_qs);
        QTRY_COMPARE(cell(editor, 0, C::GoodsName), u"绿茶"_qs);
        QTableView *grid = editor.grid();
        grid->setFocus();
        grid->setCurrentIndex(editor.linesModel()->index(0, C::Remark));
        typeAtFocus(editor, u"xy"_qs, 200);
        m_ticks += 1000;
        typeAtFocus(editor, u"6901\r"_qs, 10);
        QTRY_COMPARE(editor.draft().lines.size(), 2);
        QTRY_VERIFY(editor.draft().lines[1].hasGoods());
        QCOMPARE(cell(editor, 0, C::Remark), u"xy"_qs);
    }

    // The ellipsis of 货号 opens the picker; the picked goods fill the line.
    void theGoodsCellsHaveAnEllipsis()
    {
        addGoods(u"A1"_qs, u"绿茶"_qs, u"LC"_qs, u"6901"_qs);
        TFEditGoodsBuy editor;
        startWith(editor);
        QTableView *grid = editor.grid();
        for (int column : {int(C::GoodsName), int(C::GoodsNo)}) {
            grid->setCurrentIndex(editor.linesModel()->index(0, column));
            grid->edit(grid->currentIndex());
            QTRY_VERIFY(grid->findChild<QToolButton *>(u"pickGoods"_qs));
        }
        WindowDriver<TFManGoodsLib> picker(pickFirst);
        grid->findChild<QToolButton *>(u"pickGoods"_qs)->click();
        QTRY_COMPARE(picker.seen(), 1);
        QTRY_COMPARE(cell(editor, 0, C::GoodsName), u"绿茶"_qs);
        QCOMPARE(grid->currentIndex().column(), int(C::Amount));
    }

    // At the size it opens with, at 558 × 514 and maximised, the 货号 editor shows a whole
    // 13-digit barcode beside its ellipsis; the columns take the window's width as it grows.
    void goodsNumberCellShowsAWholeBarcode_data()
    {
        QTest::addColumn<QSize>("size"); // empty: as it opens; (-1, -1): maximised
        QTest::newRow("opening size") << QSize();
        QTest::newRow("558 x 514") << QSize(558, 514);
        QTest::newRow("maximised") << QSize(-1, -1);
    }
    void goodsNumberCellShowsAWholeBarcode()
    {
        QFETCH(QSize, size);
        TFEditGoodsBuy editor;
        editor.newBuy();
        QTableView *grid = editor.grid();
        int openingWidth = 0;
        for (int column = 0; column < C::ColumnCount; ++column)
            openingWidth += grid->columnWidth(column);
        if (size == QSize(-1, -1)) {
            editor.showMaximized();
        } else {
            if (size.isValid())
                editor.resize(size);
            editor.show();
        }
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        if (size == QSize(-1, -1)) {
            QTRY_VERIFY(editor.isMaximized());
            QTRY_VERIFY(grid->viewport()->width() > openingWidth);
        }
        // The columns end at the grid's edge, or run past it where the window is too narrow.
        int shown = 0;
        for (int column = 0; column < C::ColumnCount; ++column)
            shown += grid->columnWidth(column);
        QTRY_VERIFY(shown >= grid->viewport()->width());
        if (size == QSize(-1, -1))
            QCOMPARE(shown, grid->viewport()->width());

        const QString seen = typedCodeShowsWhole(grid, editor.linesModel()->index(0, C::GoodsNo), u"6901234567892"_qs);
        QVERIFY2(seen.isEmpty(), qPrintable(seen));
    }

    void unknownNumberOpensThePickerOnAllGoods()
    {
        addGoods(u"A1"_qs, u"绿茶"_qs, u"LC"_qs, u"6901"_qs);
        addGoods(u"B2"_qs, u"红茶"_qs, u"HC"_qs, u"6902"_qs);
        TFEditGoodsBuy editor;
        startWith(editor);
        int listed = -1;
        WindowDriver<TFManGoodsLib> picker([&](TFManGoodsLib *window) {
            listed = window->listModel()->rowCount();
            window->reject();
        });
        editor.editCell(0, C::GoodsNo, u"ZZ9"_qs);
        QTRY_VERIFY(promptTexts().contains(u"该货号不存在！"_qs));
        QCOMPARE(listed, 2);
        QCOMPARE(editor.grid()->currentIndex().column(), int(C::GoodsNo));
        QVERIFY(!editor.draft().lines[0].hasGoods());
    }

    // Latin letters that are no name are pinyin initials; an unknown Chinese name searches names
    // containing it; two goods of one name open the picker on exactly those two.
    void nameLookups()
    {
        addGoods(u"A1"_qs, u"西湖龙井"_qs, u"xyz"_qs, u"6901"_qs);
        addGoods(u"A2"_qs, u"红茶"_qs, u"HC"_qs, u"6902"_qs);
        addGoods(u"A3"_qs, u"红茶"_qs, u"HC2"_qs, u"6903"_qs);
        addGoods(u"A4"_qs, u"红茶大"_qs, u"HCD"_qs, u"6904"_qs);
        TFEditGoodsBuy editor;
        startWith(editor);

        editor.editCell(0, C::GoodsName, u"xyz"_qs);
        QTRY_COMPARE(cell(editor, 0, C::GoodsNo), u"A1"_qs);

        int listed = -1;
        WindowDriver<TFManGoodsLib> picker([&](TFManGoodsLib *window) {
            listed = window->listModel()->rowCount();
            pickFirst(window);
        });
        editor.editCell(0, C::GoodsName, u"龙井"_qs);
        QTRY_COMPARE(picker.seen(), 1);
        QTRY_COMPARE(cell(editor, 0, C::GoodsName), u"西湖龙井"_qs);
        QCOMPARE(listed, 1);

        editor.editCell(0, C::GoodsName, u"红茶"_qs);
        QTRY_COMPARE(picker.seen(), 2);
        QTRY_COMPARE(cell(editor, 0, C::GoodsName), u"红茶"_qs);
        QCOMPARE(listed, 2);
    }

    void scanner()
    {
        addGoods(u"A1"_qs, u"绿茶"_qs, u"LC"_qs, u"6901"_qs);
        addGoods(u"A2"_qs, u"红茶"_qs, u"HC"_qs, u"6902"_qs);
        addGoods(u"A3"_qs, u"红茶大"_qs, u"HCD"_qs, u"6902"_qs);
        TFEditGoodsBuy editor;
        startWith(editor);
        QLineEdit *subject = child<QLineEdit>(&editor, "DBE_BuySubject");
        subject->setFocus();

        // Typed by hand, the keys reach the box; into the payment date never a scan.
        typeWithGaps(editor, subject, u"AB"_qs, 200, false);
        QCOMPARE(subject->text(), u"AB"_qs);
        subject->clear();
        QLineEdit *paid = child<QLineEdit>(&editor, "DBE_PayDate");
        paid->clear();
        paid->setFocus();
        m_ticks += 1000;
        typeWithGaps(editor, paid, u"2025"_qs, 10, false);
        QCOMPARE(paid->text(), u"2025"_qs);

        // Onto an empty line, then onto a filled one: a new line each time, never one more piece.
        for (int scan = 0; scan < 2; ++scan) {
            subject->setFocus();
            m_ticks += 1000;
            typeWithGaps(editor, subject, u"6901"_qs, 10, true);
            QCOMPARE(subject->text(), QString());
            QTRY_COMPARE(editor.draft().lines.size(), scan + 1);
            QTRY_VERIFY(editor.draft().lines[scan].hasGoods());
        }
        QVERIFY(!editor.draft().lines[0].amount);

        // A code of two goods: the picker shows those two.
        int listed = -1;
        WindowDriver<TFManGoodsLib> picker([&](TFManGoodsLib *window) {
            listed = window->listModel()->rowCount();
            pickFirst(window);
        });
        subject->setFocus();
        m_ticks += 1000;
        typeWithGaps(editor, subject, u"6902"_qs, 10, true);
        QTRY_COMPARE(editor.draft().lines.size(), 3);
        QCOMPARE(listed, 2);

        // A saved order takes no scans.
        editor.editCell(0, C::Amount, u"1"_qs);
        editor.editCell(1, C::Amount, u"1"_qs);
        editor.editCell(2, C::Amount, u"1"_qs);
        child<QComboBox>(&editor, "DBCB_PID")->setCurrentIndex(0);
        QVERIFY(editor.saveBuy());
        subject->setFocus();
        m_ticks += 1000;
        typeWithGaps(editor, subject, u"6901"_qs, 10, true);
        QCoreApplication::processEvents();
        QCOMPARE(editor.draft().lines.size(), 3);
    }

    // Each change of the rule is written at once; a stored rule outside 1 to 4 reads as 1.
    void costRuleFollowsTheFile()
    {
        QSettings(AppPaths::file(PurchaseDraft::costConfigFileName()), QSettings::IniFormat).setValue(u"COST/DefaultStyle"_qs, 9);
        TFEditGoodsBuy editor;
        startWith(editor);
        QVERIFY(child<QWidget>(&editor, "Pjq")->isVisible());
        QVERIFY(child<QRadioButton>(&editor, "RadioButton1")->isChecked());
        QCOMPARE(storedRule(), 1);
        child<QRadioButton>(&editor, "RadioButton4")->click();
        QCOMPARE(storedRule(), 4);
        QCOMPARE(editor.draft().rule, CostRule::Manual);
    }

    // From the purchase editor a double click picks and closes; from elsewhere it edits.
    void supplierPickedOrEdited()
    {
        TFEditGoodsBuy editor;
        startWith(editor);
        {
            WindowDriver<TFManProvider> list([](TFManProvider *window) {
                window->locateProvider(u"2"_qs);
                auto *grid = child<GridView>(window, "DBGE_list");
                emit grid->doubleClicked(grid->currentIndex());
            });
            clickButton(&editor, "SB_Provider");
            QCOMPARE(list.seen(), 1);
        }
        QCOMPARE(child<QComboBox>(&editor, "DBCB_PID")->currentText(), u"P2纸厂"_qs);

        TFManProvider alone;
        alone.show();
        QString edited;
        WindowDriver<TFEditProvider> providerEditor([&](TFEditProvider *window) {
            edited = child<QLineEdit>(window, "DBE_GProviderName")->text();
            window->reject();
        });
        auto *grid = child<GridView>(&alone, "DBGE_list");
        grid->selectRecordRow(0);
        emit grid->doubleClicked(grid->currentIndex());
        QCOMPARE(providerEditor.seen(), 1);
        QCOMPARE(edited, u"茶厂"_qs);
        QVERIFY(alone.isVisible());
    }

    void suppliersKeptInTheList()
    {
        Sql::exec(u"INSERT INTO S_BuyMaster (BuyNo, GProviderID) VALUES ('202503010001', 1)"_qs);
        TFManProvider list;
        list.show();
        auto *grid = child<GridView>(&list, "DBGE_list");
        grid->selectRecordRow(0);
        Prompt::setNextAnswer(Prompt::Yes);
        clickButton(&list, "BB_delete");
        QCOMPARE(promptTexts(), (QStringList{u"确定要删除所选记录吗？"_qs, u"该供应商已经有供货记录，不能删除！"_qs}));

        // 新增 with nothing typed saves; 新增 again starts another.
        WindowDriver<TFEditProvider> editor([](TFEditProvider *window) {
            clickButton(window, "BB_save");
            clickButton(window, "BB_append");
            clickButton(window, "BB_save");
            window->reject();
        });
        clickButton(&list, "BB_append");
        QCOMPARE(editor.seen(), 1);
        QCOMPARE(Sql::scalar(u"SELECT count(*) FROM S_GoodsProvider"_qs).toInt(), 4);
        QCOMPARE(list.listModel()->rowCount(), 4);
        QCOMPARE(list.resultCode(), 1);

        grid->selectRecordRow(list.listModel()->rowOfKey(2));
        Prompt::setNextAnswer(Prompt::Yes);
        clickButton(&list, "BB_delete");
        QCOMPARE(list.listModel()->rowCount(), 3);
    }
};

QTEST_MAIN(TestPurchaseEditor)
#include "test_purchase_editor.moc"
