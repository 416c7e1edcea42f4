/*
 * Drives the retail sale editor and its helper dialogs through their widgets, then checks what
 * they display, which prompts they raise and what ends up in the database. Each test seeds goods,
 * customers or sales with SQL, opens a window, edits cells or sends keys, and compares cell texts,
 * box texts, prompt history and stored rows. A fresh fixture with a fixed date is set up before
 * every test row, so sale numbers and default dates are predictable. Windows opened in the middle
 * of an action are handled by drivers, which have to exist before that action starts. A simulated
 * millisecond clock decides whether keystrokes count as a scan or as typing.
 */
#include "core/ui/CoreCommands.h"
#include "customers/ui/CustomerCommands.h"
#include "devices/ui/DeviceCommands.h"
#include "devices/ui/TFSaleDec.h"
#include "messaging/ui/MessagingCommands.h"
#include "trade/ui/TradeCommands.h"
#include "common/Clock.h"
#include "core/DataEvents.h"
#include "core/Database.h"
#include "core/RecordTableModel.h"
#include "core/Sql.h"
#include "devices/CardBlocks.h"
#include "core/TDM_ADOConn.h"
#include "core/ui/CommandOpeners.h"
#include "core/ui/GridView.h"
#include "core/ui/Prompt.h"
#include "common/AppPaths.h"
#include "customers/ui/TFEditHis.h"
#include "customers/ui/TFSearchPerson.h"
#include "messaging/ui/TFSendOneSms.h"
#include "trade/RetailConfig.h"
#include "trade/SaleDraft.h"
#include "trade/ui/SaleLinesModel.h"
#include "trade/ui/TFCalDiscount.h"
#include "trade/ui/TFEditGoodsSale.h"
#include "trade/ui/TFManGoodsLib.h"
#include "trade/ui/TFModiSaleDetail.h"
#include "trade/ui/TFSaleList.h"

#include "SchemaFixture.h"
#include "GoodsCodeCell.h"
#include "TypedBoxes.h"
#include "WindowFixture.h"

#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

using C = SaleLinesModel;

// Reads the model's display text, so comparisons cover the formatting as well as the value: an
// amount of 1 has to be written as 1.00.
QString cell(TFEditGoodsSale &editor, int row, int column)
{
    return editor.linesModel()->index(row, column).data().toString();
}

// Gives the texts of the prompts recorded since the history was last cleared, in order. Tests
// compare the whole list to prove that nothing else was shown, or use contains when other prompts
// may be present.
QStringList promptTexts()
{
    QStringList out;
    for (const Prompt::Shown &shown : Prompt::history())
        out << shown.text;
    return out;
}

// Picks the first goods the picker lists, as a double click would.
void pickFirst(TFManGoodsLib *picker)
{
    // The picker must list at least one record before this is called. Record row 0 is selected
    // first because the Return key acts on the selected goods.
    auto *list = child<GridView>(picker, "DBGE_list");
    list->selectRecordRow(0);
    QTest::keyClick(list, Qt::Key_Return);
}

} // namespace

// Qt Test runs each private slot as a test, once per row of the slot with the same name ending in
// _data. The private methods above the slots are helpers and are not run by themselves.
class TestSaleEditor : public QObject
{
    Q_OBJECT

    std::unique_ptr<WindowFixture> m_fixture;
    // Simulated milliseconds handed to the scanner in place of real time. It only moves forward
    // within a test, and typeWithGaps and the explicit jumps of 1000 are what advance it.
    qint64 m_ticks = 0;

    // Adds one goods and returns its row id. Fixed values that later figures rely on: cost 5,
    // stock 10 and one point per piece, so selling one piece leaves a stock of 9 and earns 1
    // point. RealDef1 holds the wholesale price, and intDef1 sets the price decimals, staying null
    // unless given.
    int addGoods(const QString &no, const QString &name, const QString &py, const QString &bar, double price, double wholesale,
                 const QVariant &intDef1 = QVariant())
    {
        const SqlResult done = Sql::exec(QStringLiteral("INSERT INTO S_GoodsLib (GoodsTypeId, GoodsNo, GoodsName, GOODSPY, GoodsBar, "
                                                        "GoodsUnit, GoodsPrice, RealDef1, BuyNowPrice, GoodsStock, SaleAmount, "
                                                        "GoodsPoint, IntDef1) VALUES (1, ?, ?, ?, ?, '个', ?, ?, 5, 10, 0, 1, ?)"),
                                         {no, name, py, bar, price, wholesale, intDef1});
        return done.lastInsertId.toInt();
    }
    // Adds a female customer who starts with 10 points. The sex matters for the salutation in the
    // SMS test, the points for the balances checked after a save, and priceMode, kept in MyInt1,
    // for the quick sale.
    int addCustomer(const QString &name, int priceMode = 0)
    {
        return Sql::exec(QStringLiteral("INSERT INTO S_CustomInfo (CustomName, CustomSex, NowPoint, totalPoint, MyInt1) "
                                        "VALUES (?, '女', 10, 10, ?)"),
                         {name, priceMode})
            .lastInsertId.toInt();
    }
    // Keys into the focused control with the scanner's clock stepped by gapMs before each.
    void typeWithGaps(TFEditGoodsSale &editor, QWidget *target, const QString &text, int gapMs, bool enter)
    {
        // The scanner reads m_ticks on each call, so a gap is exactly gapMs however slowly the
        // test machine runs. In these tests 200 stands for typing by hand and 10 for a scan.
        editor.scanner().setTickSource([this] { return m_ticks; });
        for (QChar c : text) {
            // The clock moves before the key is sent, so the first key also has a gap to whatever
            // was typed earlier.
            m_ticks += gapMs;
            QTest::keyClick(target, c.toLatin1());
        }
        if (enter) {
            m_ticks += gapMs;
            QTest::keyClick(target, Qt::Key_Return);
        }
    }
    // Opens an unsaved sale, optionally for a customer, and waits until the window is really on
    // screen, since focus and key events need an exposed window.
    void startWith(TFEditGoodsSale &editor, const QString &customId = QString())
    {
        editor.newSale(customId);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
    }

private slots:
    // Runs before every test row. The order counts: the data module needs the fixture's
    // environment, and the tests need the data module before they run their first SQL.
    void init()
    {
        m_fixture = std::make_unique<WindowFixture>();
        QVERIFY(startDataModule(*m_fixture));
        // Sale numbers begin with this day and the payment date defaults to it, hence expectations
        // such as 202503090001 and 2025-03-09.
        Clock::setFixed(QDateTime(QDate(2025, 3, 9), QTime(10, 0)));
        m_ticks = 1000000;
    }
    void cleanup()
    {
        // Releases the fixture at the end of each row, so no data or settings file carries over
        // into the next one.
        m_fixture.reset();
    }

    // With the flag file a new sale starts as unpaid: no payment date, and the whole 12.50 is
    // outstanding. Without it the sale counts as paid today, and the 12.50 moves to the received
    // box.
    void newSaleNumberAndPayment_data()
    {
        QTest::addColumn<bool>("defaultPay");
        QTest::addColumn<QString>("sendDate");
        QTest::addColumn<QString>("received");
        QTest::addColumn<QString>("notReceived");
        QTest::newRow("DefaultPay.ini present") << true << "" << "0.00" << "12.50";
        QTest::newRow("absent") << false << "2025-03-09" << "12.50" << "0.00";
    }
    void newSaleNumberAndPayment()
    {
        QFETCH(bool, defaultPay);
        QFETCH(QString, sendDate);
        QFETCH(QString, received);
        QFETCH(QString, notReceived);
        if (defaultPay) {
            // Opening for writing creates the file, and it stays empty: its presence alone
            // switches the default. It has to exist before the editor starts the new sale.
            QFile flag(m_fixture->file(u"DefaultPay.ini"_qs));
            QVERIFY(flag.open(QIODevice::WriteOnly));
        }
        // An existing sale 41 of the same day makes the next number 42, which shows that numbering
        // continues from the stored sales instead of starting again at 0001.
        QVERIFY(Sql::exec(u"INSERT INTO S_SaleMaster (SaleNo) VALUES ('202503090041')"_qs));
        addGoods(u"A1"_qs, u"绿茶"_qs, u"LC"_qs, u"6901"_qs, 12.5, 10.0);
        TFEditGoodsSale editor;
        startWith(editor);
        QCOMPARE(child<QLineEdit>(&editor, "E_SaleNo")->text(), u"202503090042"_qs);
        editor.editCell(0, C::GoodsNo, u"A1"_qs);
        // Waits for the goods to arrive in the line, running the event loop meanwhile, so the
        // money boxes are read only after the line is filled.
        QTRY_COMPARE(cell(editor, 0, C::GoodsName), u"绿茶"_qs);
        QCOMPARE(child<QLineEdit>(&editor, "E_SendDate")->text(), sendDate);
        QCOMPARE(child<QLineEdit>(&editor, "E_RecieveMoney")->text(), received);
        QCOMPARE(child<QLineEdit>(&editor, "E_NotRecieveMoney")->text(), notReceived);
    }

    // Number, pinyin, name: how a typed text finds its goods, and the mode's price.
    void typedLookups()
    {
        // The last argument gives the goods' price decimals: 3 for the first, 1 for the second,
        // none for the third. The second price still shows as 8.000 below, because the sale keeps
        // the larger number of decimals it has already met.
        addGoods(u"A1"_qs, u"绿茶"_qs, u"LC"_qs, u"6901"_qs, 12.5, 10.0, 3);
        addGoods(u"B2"_qs, u"红茶"_qs, u"HC"_qs, u"6902"_qs, 8.0, 7.0, 1);
        addGoods(u"100%"_qs, u"花茶"_qs, u"HUAC"_qs, u"6903"_qs, 5.0, 4.0);
        TFEditGoodsSale editor;
        startWith(editor);

        editor.editCell(0, C::GoodsNo, u"A1"_qs);
        QTRY_COMPARE(cell(editor, 0, C::GoodsName), u"绿茶"_qs);
        QCOMPARE(cell(editor, 0, C::Price), u"12.500"_qs); // three price decimals from then on
        // Once the number is resolved, the cursor goes straight to the quantity, the next figure a
        // cashier would normally enter.
        QCOMPARE(editor.grid()->currentIndex().column(), int(C::Amount));

        // Latin letters that are no name: the pinyin initials.
        editor.editCell(editor.draft().lines.size() - 1, C::GoodsName, u"HC"_qs);
        QTRY_COMPARE(cell(editor, 0, C::GoodsName), u"红茶"_qs);
        QCOMPARE(cell(editor, 0, C::Price), u"8.000"_qs);

        // Wholesale from now on: later lines get RealDef1, filled ones stay.
        child<QRadioButton>(&editor, "rbWhole")->click();
        // Switching the mode does not touch the filled line. Only entering A1 again on row 0 below
        // brings in its wholesale price, 10.000 in place of 12.500.
        QCOMPARE(editor.draft().priceMode, 1);
        editor.editCell(0, C::GoodsNo, u"A1"_qs);
        QTRY_COMPARE(cell(editor, 0, C::GoodsName), u"绿茶"_qs);
        QCOMPARE(cell(editor, 0, C::Price), u"10.000"_qs);

        // A typed "%" is a character, not a wildcard: it opens the picker on "100%" alone.
        {
            // Starts at -1, so that a handler that never ran cannot be mistaken for a picker with
            // an empty list.
            int listed = -1;
            WindowDriver<TFManGoodsLib> picker([&](TFManGoodsLib *window) {
                listed = window->listModel()->rowCount();
                window->reject();
            });
            editor.editCell(0, C::GoodsNo, u"%"_qs);
            QTRY_COMPARE(picker.seen(), 1);
            // Leaving the picker without a choice counts as not found, and the editor then says
            // that the number does not exist.
            QTRY_VERIFY(promptTexts().contains(u"该货号不存在！"_qs));
            // All three goods would be listed if the percent sign acted as a wildcard. Only the
            // number 100% contains the character itself.
            QCOMPARE(listed, 1);
        }
    }

    // Typed into the cell and committed with Enter, as a cashier does: the cursor skips 产品名称.
    void enterAfterANumberGoesToTheQuantity()
    {
        addGoods(u"A1"_qs, u"绿茶"_qs, u"LC"_qs, u"6901"_qs, 12.5, 10.0);
        TFEditGoodsSale editor;
        startWith(editor);
        QTableView *grid = editor.grid();
        // Opens the real cell editor rather than calling editCell, because this test is about the
        // path of the Enter key through the grid.
        grid->setFocus();
        grid->setCurrentIndex(editor.linesModel()->index(0, C::GoodsNo));
        grid->edit(grid->currentIndex());
        // Focus has to leave the grid for the cell's input box first, otherwise the keys would be
        // sent to the grid itself.
        QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget() != grid);
        // Gaps of 200 ms keep the scanner from taking A1 for a barcode, so the keys and the Enter
        // reach the cell.
        typeWithGaps(editor, QApplication::focusWidget(), u"A1"_qs, 200, true);
        QTRY_COMPARE(cell(editor, 0, C::GoodsName), u"绿茶"_qs);
        QTRY_COMPARE(grid->currentIndex().column(), int(C::Amount));
        QCoreApplication::processEvents(); // nothing queued moves it on
        QCOMPARE(grid->currentIndex().column(), int(C::Amount));
    }

    // 龙井 is only part of a name, so no goods matches exactly. The picker then lists the names that
    // contain it, one of the two here, and the goods picked there fills the line.
    void chineseNameNotFoundSearchesContaining()
    {
        addGoods(u"A1"_qs, u"西湖龙井"_qs, u"XHLJ"_qs, u"6901"_qs, 30.0, 25.0);
        addGoods(u"A2"_qs, u"碧螺春"_qs, u"BLC"_qs, u"6902"_qs, 20.0, 18.0);
        TFEditGoodsSale editor;
        startWith(editor);
        int listed = -1;
        WindowDriver<TFManGoodsLib> picker([&](TFManGoodsLib *window) {
            listed = window->listModel()->rowCount();
            pickFirst(window);
        });
        editor.editCell(0, C::GoodsName, u"龙井"_qs);
        QTRY_COMPARE(cell(editor, 0, C::GoodsName), u"西湖龙井"_qs);
        QCOMPARE(listed, 1);
    }

    // The last price is what the customer really paid per piece in the latest sale, money divided
    // by amount: 30 / 4 = 7.5. It is neither the 20 / 2 = 10 of the earlier sale nor the 12.5
    // stored as the price in both.
    void lastPrice()
    {
        const int goods = addGoods(u"A1"_qs, u"绿茶"_qs, u"LC"_qs, u"6901"_qs, 12.5, 10.0);
        const int customer = addCustomer(u"王丽"_qs);
        for (const auto &sale : {std::tuple{"202503010001", 2.0, 20.0}, std::tuple{"202503020001", 4.0, 30.0}}) {
            Sql::exec(u"INSERT INTO S_SaleMaster (SaleNo, CustomID) VALUES (?, ?)"_qs, {QString::fromLatin1(std::get<0>(sale)), customer});
            Sql::exec(u"INSERT INTO S_SaleSlave (SaleNo, GoodsLibId, SaleSlaveAmount, SaleSlavePrice, SaleSlaveMoney) VALUES (?, ?, ?, 12.5, ?)"_qs,
                      {QString::fromLatin1(std::get<0>(sale)), goods, std::get<1>(sale), std::get<2>(sale)});
        }
        {
            // Without a customer there is no one whose earlier sales could be looked up, so the
            // cell stays blank although the goods has been sold before.
            TFEditGoodsSale editor;
            startWith(editor);
            editor.editCell(0, C::GoodsNo, u"A1"_qs);
            QTRY_COMPARE(cell(editor, 0, C::GoodsName), u"绿茶"_qs);
            QCOMPARE(cell(editor, 0, C::LastPrice), QString());
        }
        TFEditGoodsSale editor;
        // The same goods again, this time with the customer set from the start, so the lookup has
        // a history to read.
        startWith(editor, QString::number(customer));
        editor.editCell(0, C::GoodsNo, u"A1"_qs);
        QTRY_COMPARE(cell(editor, 0, C::GoodsName), u"绿茶"_qs);
        QCOMPARE(cell(editor, 0, C::LastPrice), u"7.5"_qs);
    }

    void scanner()
    {
        // The goods A2 and A3 share the barcode 6902 on purpose, for the ambiguous scan at the
        // end. 6901 belongs to one goods only.
        addGoods(u"A1"_qs, u"绿茶"_qs, u"LC"_qs, u"6901"_qs, 12.5, 10.0);
        addGoods(u"A2"_qs, u"红茶"_qs, u"HC"_qs, u"6902"_qs, 8.0, 7.0);
        addGoods(u"A3"_qs, u"红茶大"_qs, u"HCD"_qs, u"6902"_qs, 9.0, 8.0);
        TFEditGoodsSale editor;
        startWith(editor);
        QLineEdit *contract = child<QLineEdit>(&editor, "E_ContractNo");
        contract->setFocus();

        // Typed by hand, the keys reach the box.
        typeWithGaps(editor, contract, u"AB"_qs, 200, false);
        QCOMPARE(contract->text(), u"AB"_qs);
        contract->clear();
        // Into a date box keys are never a scan, however fast.
        QLineEdit *paidOn = child<QLineEdit>(&editor, "E_SendDate");
        paidOn->clear();
        paidOn->setFocus();
        // A pause of a second separates this input from the earlier keys, so the gap before its
        // first key cannot join it to them.
        m_ticks += 1000;
        typeWithGaps(editor, paidOn, u"2025"_qs, 10, false);
        QCOMPARE(paidOn->text(), u"2025"_qs);

        // A burst: the first key lands and is erased, the others never arrive; three scans, one line.
        for (int scan = 0; scan < 3; ++scan) {
            // Focus is set again before each scan, because adding goods may move it away from the
            // box that the burst is meant to hit.
            contract->setFocus();
            m_ticks += 1000;
            typeWithGaps(editor, contract, u"6901"_qs, 10, true);
            // Neither the digits nor the Enter leave anything behind in the box that happened to
            // have the focus.
            QCOMPARE(contract->text(), QString());
            // Repeating a code raises the quantity of the line that already holds the goods: 1.00,
            // 2.00, then 3.00.
            QTRY_COMPARE(cell(editor, 0, C::Amount), QStringLiteral("%1.00").arg(scan + 1));
        }
        QCOMPARE(editor.draft().lines.size(), 1);
        // The money follows the quantity: 3 x 12.5 = 37.50.
        QCOMPARE(cell(editor, 0, C::Money), u"37.50"_qs);

        // A code of two goods: the picker shows those two; the pick goes to a new line.
        int listed = -1;
        WindowDriver<TFManGoodsLib> picker([&](TFManGoodsLib *window) {
            listed = window->listModel()->rowCount();
            pickFirst(window);
        });
        contract->setFocus();
        m_ticks += 1000;
        typeWithGaps(editor, contract, u"6902"_qs, 10, true);
        QTRY_COMPARE(editor.draft().lines.size(), 2);
        QCOMPARE(listed, 2);
        QVERIFY(editor.draft().lines[1].hasGoods());
        // The scan that needed a choice must leave the first line's quantity of 3 alone.
        QCOMPARE(editor.draft().lines[0].amount->shortestText(), u"3"_qs);
    }

    // Saving without a customer first asks for one and opens the customer search. If that is
    // closed without a choice, a second prompt explains where to choose, the save returns false
    // and no sale is stored.
    void saveWithoutCustomerAsksForOne()
    {
        addGoods(u"A1"_qs, u"绿茶"_qs, u"LC"_qs, u"6901"_qs, 12.5, 10.0);
        TFEditGoodsSale editor;
        startWith(editor);
        editor.editCell(0, C::GoodsNo, u"A1"_qs);
        QTRY_COMPARE(cell(editor, 0, C::GoodsName), u"绿茶"_qs);
        // The driver has to be in place before saveSale, since the search window opens and closes
        // inside that call.
        WindowDriver<TFSearchPerson> picker([](TFSearchPerson *window) { window->reject(); });
        QVERIFY(!editor.saveSale(false));
        QCOMPARE(picker.seen(), 1);
        QCOMPARE(promptTexts(), (QStringList{u"请选择客户！"_qs, u"请点击左边蓝色的“客户”选择客户。"_qs}));
        QCOMPARE(Sql::scalar(u"SELECT count(*) FROM S_SaleMaster"_qs).toInt(), 0);
    }

    void toolsNeedACustomerThenOpenFollowUpAndSms()
    {
        // Settings and template are written before the editor is created, so it finds SMS switched
        // on and the template in place however early it reads them.
        RetailConfig config = RetailConfig::load();
        config.isUseSms = true;
        config.nameType = 5;
        QVERIFY(config.save(RetailConfig::filePath()));
        {
            QFile templ(AppPaths::file(SaleDraft::smsTemplateFileName()));
            QVERIFY(templ.open(QIODevice::WriteOnly));
            // The two bracketed words are placeholders that the editor replaces. The line break
            // between the sentences is there to show that it does not reach the message.
            templ.write(u"[称呼]，您好！\r\n本次消费[金额]元。"_qs.toUtf8());
        }
        addGoods(u"A1"_qs, u"绿茶"_qs, u"LC"_qs, u"6901"_qs, 12.5, 10.0);
        const int customer = addCustomer(u"王丽"_qs);
        QVERIFY(Sql::exec(u"UPDATE S_CustomInfo SET mobileNo = '13912345678' WHERE CustomId = ?"_qs, {customer}));
        TFEditGoodsSale editor;
        startWith(editor);
        QMenu *tools = child<QPushButton>(&editor, "btnTools")->menu();
        // Finds a menu entry by its visible text, or gives null if there is none. The tests below
        // call trigger on the result directly, so the texts must match the menu exactly.
        auto tool = [tools](const QString &text) {
            for (QAction *action : tools->actions())
                if (action->text() == text)
                    return action;
            return static_cast<QAction *>(nullptr);
        };

        // With no customer, both tools stop at the same prompt. The two identical entries in the
        // history stand for the two clicks.
        tool(u"跟踪提醒"_qs)->trigger();
        tool(u"发短信"_qs)->trigger();
        QCOMPARE(promptTexts(), (QStringList{u"请选择客户！"_qs, u"请选择客户！"_qs}));

        editor.setCustom(QString::number(customer));
        editor.editCell(0, C::GoodsNo, u"A1"_qs);
        QTRY_COMPARE(cell(editor, 0, C::GoodsName), u"绿茶"_qs);
        {
            // The block limits the life of this driver to the follow-up window, so it is gone
            // before the SMS window is opened.
            QString caption, presetCustomer;
            WindowDriver<TFEditHis> his([&](TFEditHis *window) {
                caption = window->windowTitle();
                presetCustomer = child<QLineEdit>(window, "DBCB_customId")->text();
                window->reject();
            });
            tool(u"跟踪提醒"_qs)->trigger();
            QCOMPARE(his.seen(), 1);
            QCOMPARE(caption, u"添加客户跟踪记录"_qs);
            // The follow-up form opens with the sale's customer already filled in, shown by name
            // and not by id.
            QCOMPARE(presetCustomer, u"王丽"_qs);
        }
        QString caption, number, text;
        WindowDriver<TFSendOneSms> sms([&](TFSendOneSms *window) {
            caption = window->windowTitle();
            number = child<QLineEdit>(window, "E_num")->text();
            text = child<QPlainTextEdit>(window, "M_sms")->toPlainText();
            window->reject();
        });
        tool(u"发短信"_qs)->trigger();
        QCOMPARE(sms.seen(), 1);
        QCOMPARE(caption, u"发送短信"_qs);
        QVERIFY(number.contains(u"13912345678"_qs));
        // The salutation joins the surname of 王丽 with the form for a woman, under name type 5. The
        // amount is the sale's total with two decimals, and the template's line break is gone.
        QCOMPARE(text, u"王小姐，您好！本次消费12.50元。"_qs);
    }

    // Follows one sale from entry to the saved state. Saving keeps the window open but turns it
    // into the view of a stored sale: the lines are locked, the save button is off, the modify
    // button is on and the change calculator appears.
    void saveTurnsTheEditorIntoTheSavedSale()
    {
        addGoods(u"A1"_qs, u"绿茶"_qs, u"LC"_qs, u"6901"_qs, 12.5, 10.0);
        const int customer = addCustomer(u"王丽"_qs);
        TFEditGoodsSale editor;
        startWith(editor);
        editor.setCustom(QString::number(customer));
        QCOMPARE(child<QLineEdit>(&editor, "DBCB_PID")->text(), u"王丽"_qs);
        editor.editCell(0, C::GoodsNo, u"A1"_qs);
        QTRY_COMPARE(cell(editor, 0, C::GoodsName), u"绿茶"_qs);
        editor.editCell(0, C::Amount, u"2"_qs);
        editor.editCell(0, C::Money, u"20"_qs);
        // A typed money changes the discount and not the price: 2 x 12.5 = 25 at full price, and
        // 20 / 25 = 0.80.
        QCOMPARE(cell(editor, 0, C::Discount), u"0.80"_qs);
        QCOMPARE(child<QLineEdit>(&editor, "E_SaleMoney")->text(), u"20.00"_qs);

        // The spy is connected just before the click, so the count of 1 means that a save
        // announces the change exactly once.
        QSignalSpy sales(DataEvents::instance(), &DataEvents::salesChanged);
        clickButton(&editor, "BB_save");
        QVERIFY(promptTexts().contains(u"保存完成！"_qs));
        QCOMPARE(sales.count(), 1);
        QCOMPARE(editor.resultCode(), 1);
        // The first sale of the fixed day gets the sequence 0001, since the database holds no
        // earlier one.
        QCOMPARE(editor.currentSaleNo(), u"202503090001"_qs);
        QVERIFY(!child<QPushButton>(&editor, "BB_save")->isEnabled());
        QVERIFY(child<QPushButton>(&editor, "btnModi")->isEnabled());
        QVERIFY(editor.linesModel()->isReadOnly());
        QVERIFY(child<QWidget>(&editor, "PHelpMoney")->isVisible());
        QCOMPARE(child<QLineEdit>(&editor, "c2")->text(), u"20.00"_qs);
        child<QLineEdit>(&editor, "c1")->setText(u"50"_qs);
        // The change is worked out as soon as the sum is set: 50 - 20.00 = 30.00.
        QCOMPARE(child<QLineEdit>(&editor, "c3")->text(), u"30.00"_qs);
        // Two pieces at one point each raise the customer's 10 points to 12.
        QCOMPARE(Sql::scalar(u"SELECT NowPoint FROM S_CustomInfo WHERE CustomId = ?"_qs, {customer}).toDouble(), 12.0);

        // A saved sale closes without the question.
        Prompt::clearHistory();
        editor.reject();
        QCOMPARE(promptTexts(), QStringList());
    }

    // A money past the limits is refused where it is typed; three 700.00 lines discounted to
    // 1738.00 (579.3333 each) save without the total warning.
    void overflowRefusedAndWholeOrderDiscountSavesQuietly()
    {
        addGoods(u"A1"_qs, u"绿茶"_qs, u"LC"_qs, u"6901"_qs, 700, 700);
        addGoods(u"A2"_qs, u"红茶"_qs, u"HC"_qs, u"6902"_qs, 700, 700);
        addGoods(u"A3"_qs, u"花茶"_qs, u"HUC"_qs, u"6903"_qs, 700, 700);
        TFEditGoodsSale editor;
        // The customer is given at the start, so the save below does not stop to ask for one.
        startWith(editor, QString::number(addCustomer(u"王丽"_qs)));
        QLineEdit *contract = child<QLineEdit>(&editor, "E_ContractNo");
        const QStringList codes{u"6901"_qs, u"6902"_qs, u"6903"_qs};
        for (int scan = 0; scan < codes.size(); ++scan) {
            contract->setFocus();
            m_ticks += 1000;
            typeWithGaps(editor, contract, codes[scan], 10, true);
            // Three different barcodes give three lines, unlike repeated scans of one code.
            // Waiting for each money keeps the next scan from starting too early.
            QTRY_COMPARE(cell(editor, scan, C::Money), u"700.00"_qs);
        }

        // This price is accepted while the amount is 1. Raising the amount to 99999.9999 as well
        // gives a money of about 9,999,999,980, which has ten integer digits where nine are the
        // limit.
        editor.editCell(0, C::Price, u"99999.9999"_qs);
        Prompt::clearHistory();
        editor.editCell(0, C::Amount, u"99999.9999"_qs);
        QCOMPARE(promptTexts(), QStringList{u"销售金额数字太大了，整数部分最多9位！"_qs});
        // The refused amount is taken back to the value the line had before, so amount and money
        // still agree.
        QCOMPARE(cell(editor, 0, C::Amount), u"1.00"_qs);
        // Puts the first line back to 1 x 700, so the order is worth 3 x 700 = 2100 before the
        // discount is applied.
        editor.editCell(0, C::Amount, u"1"_qs);
        editor.editCell(0, C::Price, u"700"_qs);
        QCOMPARE(child<QLineEdit>(&editor, "E_SaleMoney")->text(), u"2100.00"_qs);

        // Spreads the new total over the lines: 700 x 1738 / 2100 = 579.3333 each. Three displayed
        // values of 579.33 would add up to 1737.99, so the total of 1738.00 shows that the sum
        // does not come from the rounded cells.
        editor.setNewTotal(*Decimal::parse(u"1738"_qs));
        QCOMPARE(cell(editor, 0, C::Money), u"579.33"_qs);
        QCOMPARE(child<QLineEdit>(&editor, "E_SaleMoney")->text(), u"1738.00"_qs);
        Prompt::clearHistory();
        QVERIFY(editor.saveSale(true));
        QVERIFY(!promptTexts().contains(u"销售金额计算出错，请核对！"_qs));
        QCOMPARE(child<QLineEdit>(&editor, "c2")->text(), u"1738.00"_qs);
        // The agreed total is what gets stored, without a cent lost to rounding.
        QCOMPARE(Sql::scalar(u"SELECT SaleMoney FROM S_SaleMaster"_qs).toDouble(), 1738.0);
    }

    // A barcode typed into a figure of a line is refused by the column's name and the line keeps
    // what it had; nothing of it is stored. So is a money worked out past the limits from an
    // amount within them: at the cell, not first at 保存.
    void barcodeAsAFigureIsRefused_data()
    {
        // Each row names the column to edit, the text to type and the one message expected. The
        // barcode has 13 digits against the nine allowed before the decimal point.
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        const QString tooBig = QStringLiteral("数字太大了，整数部分最多9位！");
        const QString barcode = QStringLiteral("6901234567890");
        QTest::newRow("price") << int(C::Price) << barcode << u"单价"_qs + tooBig;
        QTest::newRow("amount") << int(C::Amount) << barcode << u"销售数量"_qs + tooBig;
        QTest::newRow("money") << int(C::Money) << barcode << u"销售金额"_qs + tooBig;
        QTest::newRow("points") << int(C::Points) << barcode << u"积分"_qs + tooBig;
        // The discount has a range of its own, 0 to 1, so it gets its own message and not the one
        // about size.
        QTest::newRow("discount") << int(C::Discount) << barcode << u"折扣必须是0和1之间的小数！"_qs;
        // The amount itself has nine integer digits and is allowed, but 999999999.99 x 12.5 is
        // about 12.5 billion. The message therefore names the money although the amount was typed.
        QTest::newRow("money of an amount within") << int(C::Amount) << u"999999999.99"_qs << u"销售金额"_qs + tooBig;
    }
    void barcodeAsAFigureIsRefused()
    {
        QFETCH(int, column);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        addGoods(u"A1"_qs, u"绿茶"_qs, u"LC"_qs, u"6901"_qs, 12.5, 10.0);
        const int customer = addCustomer(u"王丽"_qs);
        TFEditGoodsSale editor;
        startWith(editor, QString::number(customer));
        editor.editCell(0, C::GoodsNo, u"A1"_qs);
        QTRY_COMPARE(cell(editor, 0, C::GoodsName), u"绿茶"_qs);
        Prompt::clearHistory();
        editor.editCell(0, column, typed);
        QCOMPARE(promptTexts(), QStringList{message});
        // The cursor stays on the refused cell, so the figure can be entered again at once.
        QCOMPARE(editor.grid()->currentIndex().column(), column);
        QCOMPARE(cell(editor, 0, C::Amount), u"1.00"_qs);
        QCOMPARE(cell(editor, 0, C::Price), u"12.50"_qs);
        QCOMPARE(cell(editor, 0, C::Money), u"12.50"_qs);
        QCOMPARE(cell(editor, 0, C::Points), u"1.00"_qs);
        // The sale must still be good to save after the refusal, with the figures from before it:
        // one piece at 12.5, stock 10 - 1 = 9 and points 10 + 1 = 11.
        QVERIFY(editor.saveSale(true));
        QCOMPARE(Sql::scalar(u"SELECT SaleSlavePrice * SaleSlaveAmount FROM S_SaleSlave"_qs).toDouble(), 12.5);
        QCOMPARE(Sql::scalar(u"SELECT GoodsStock FROM S_GoodsLib"_qs).toDouble(), 9.0);
        QCOMPARE(Sql::scalar(u"SELECT NowPoint FROM S_CustomInfo WHERE CustomId = ?"_qs, {customer}).toDouble(), 11.0);
    }

    // A goods' cost or points of one piece hand-edited to no number go into the line unseen, a
    // price so edited leaves its cell empty, a stock so edited cannot be moved: 保存 refuses the
    // sale by the goods' name, with no word of a missing cost or price, and stores nothing (never a
    // cost, price, points or stock of 0).
    void aStoredCostThatIsNoNumberIsRefused_data()
    {
        // Each row spoils one column of the goods record. SQLite reads 9e999 as infinity, because
        // it is beyond the range of a double, and keeps text such as 'abc' even in a numeric
        // column.
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("stored"); // an SQL value
        QTest::addColumn<QString>("message");
        const QString cost = u"绿茶  的成本单价不是数字，请检查！"_qs;
        const QString price = u"绿茶  的单价不是数字，请检查！"_qs;
        QTest::newRow("cost +inf") << u"BuyNowPrice"_qs << u"9e999"_qs << cost;
        QTest::newRow("cost text") << u"BuyNowPrice"_qs << u"'abc'"_qs << cost;
        QTest::newRow("price +inf") << u"GoodsPrice"_qs << u"9e999"_qs << price;
        QTest::newRow("price text") << u"GoodsPrice"_qs << u"'abc'"_qs << price;
        QTest::newRow("points of one piece text") << u"GoodsPoint"_qs << u"'abc'"_qs << u"绿茶  的每件送积分不是数字，请检查！"_qs;
        QTest::newRow("stock text") << u"GoodsStock"_qs << u"'abc'"_qs << u"无法保存。\n\r\n\r绿茶  的目前库存不是数字，请检查！"_qs;
        QTest::newRow("stock -inf") << u"GoodsStock"_qs << u"-9e999"_qs << u"无法保存。\n\r\n\r绿茶  的目前库存不是数字，请检查！"_qs;
    }
    void aStoredCostThatIsNoNumberIsRefused()
    {
        QFETCH(QString, column);
        QFETCH(QString, stored);
        QFETCH(QString, message);
        addGoods(u"A1"_qs, u"绿茶"_qs, u"LC"_qs, u"6901"_qs, 12.5, 10.0);
        // Column name and value are put into the statement as text, because a bound parameter can
        // stand neither for a column nor for an SQL expression.
        QVERIFY(Sql::exec(u"UPDATE S_GoodsLib SET %1 = %2"_qs.arg(column, stored)));
        // The quote function gives the stored value as an SQL literal, so text, infinity and 0
        // stay distinguishable. Reading it as a number would turn 'abc' into 0 and hide an
        // overwritten stock.
        const QVariant stock = Sql::scalar(u"SELECT quote(GoodsStock) FROM S_GoodsLib"_qs);
        TFEditGoodsSale editor;
        startWith(editor, QString::number(addCustomer(u"王丽"_qs)));
        editor.editCell(0, C::GoodsNo, u"A1"_qs);
        QTRY_COMPARE(cell(editor, 0, C::GoodsName), u"绿茶"_qs);
        Prompt::clearHistory();
        clickButton(&editor, "BB_save");
        QCOMPARE(promptTexts(), QStringList{message});
        // The button stays enabled because the sale is still unsaved and can be saved again once
        // the goods record has been corrected.
        QVERIFY(child<QPushButton>(&editor, "BB_save")->isEnabled());
        // Lines, header and stock are checked separately, since a refusal halfway through the save
        // must leave none of them changed.
        QCOMPARE(Sql::scalar(u"SELECT count(*) FROM S_SaleSlave"_qs).toInt(), 0);
        QCOMPARE(Sql::scalar(u"SELECT count(*) FROM S_SaleMaster"_qs).toInt(), 0);
        QCOMPARE(Sql::scalar(u"SELECT quote(GoodsStock) FROM S_GoodsLib"_qs), stock);
    }

    // At the size it opens with and maximised, the 货号 editor shows a whole 13-digit barcode
    // beside its ellipsis.
    void goodsNumberCellShowsAWholeBarcode_data()
    {
        QTest::addColumn<bool>("maximised");
        QTest::newRow("opening size") << false;
        QTest::newRow("maximised") << true;
    }
    void goodsNumberCellShowsAWholeBarcode()
    {
        QFETCH(bool, maximised);
        TFEditGoodsSale editor;
        // The sale is started here without startWith, which would show the window at its opening
        // size before it could be maximised.
        editor.newSale(QString());
        QTableView *grid = editor.grid();
        if (maximised)
            editor.showMaximized();
        else
            editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        // Window systems may maximise with a delay, so the column widths are read only after the
        // new state has been reported.
        if (maximised)
            QTRY_VERIFY(editor.isMaximized());
        int shown = 0;
        for (int column = 0; column < C::ColumnCount; ++column)
            shown += grid->columnWidth(column);
        // The columns together must be at least as wide as the viewport, so no blank strip is left
        // beside them while the number cell is being judged.
        QTRY_VERIFY(shown >= grid->viewport()->width());

        // The helper returns an empty text when the code fits and a description when it does not.
        // That description becomes the failure message.
        const QString seen = typedCodeShowsWhole(grid, editor.linesModel()->index(0, C::GoodsNo), u"6901234567892"_qs);
        QVERIFY2(seen.isEmpty(), qPrintable(seen));
    }

    // A price of 1.255 is shown as it is, beside the money worked out from it; once the sale is
    // paid and saved, changing its line from 2 to 3 pieces moves the change calculator too.
    void storedPriceShownWholeAndCalculatorFollowsALineChange()
    {
        addGoods(u"A1"_qs, u"绿茶"_qs, u"LC"_qs, u"6901"_qs, 50, 50);
        addGoods(u"B2"_qs, u"糖"_qs, u"T"_qs, u"6902"_qs, 1.255, 1.255);
        TFEditGoodsSale editor;
        startWith(editor, QString::number(addCustomer(u"王丽"_qs)));
        QLineEdit *contract = child<QLineEdit>(&editor, "E_ContractNo");
        const QStringList codes{u"6901"_qs, u"6902"_qs};
        for (int scan = 0; scan < codes.size(); ++scan) {
            contract->setFocus();
            m_ticks += 1000;
            typeWithGaps(editor, contract, codes[scan], 10, true);
            QTRY_COMPARE(editor.draft().lines.size(), scan + 1);
            // Waits for the goods as well as the line count, because the next scan should meet a
            // line that is already filled.
            QTRY_VERIFY(editor.draft().lines[scan].hasGoods());
        }
        QCOMPARE(cell(editor, 1, C::GoodsName), u"糖"_qs);
        editor.editCell(1, C::Amount, u"3"_qs);
        QCOMPARE(cell(editor, 1, C::Price), u"1.255"_qs);
        // 3 x 1.255 = 3.765, which rounds up to 3.77, while the price cell keeps all three
        // decimals.
        QCOMPARE(cell(editor, 1, C::Money), u"3.77"_qs);
        editor.editCell(1, C::Amount, u"2"_qs);
        QVERIFY(editor.saveSale(true));
        QCOMPARE(cell(editor, 1, C::Price), u"1.255"_qs);
        // The first line's 50 plus 2 x 1.255 = 2.51 makes 52.51. With 60 paid, the change is 7.49.
        QCOMPARE(child<QLineEdit>(&editor, "c2")->text(), u"52.51"_qs);
        child<QLineEdit>(&editor, "c1")->setText(u"60"_qs);
        QCOMPARE(child<QLineEdit>(&editor, "c3")->text(), u"7.49"_qs);

        // Selects the second line, the one whose change is checked below.
        editor.grid()->setCurrentIndex(editor.linesModel()->index(1, C::GoodsNo));
        // Both drivers are set up before the menu is requested, because the menu entry opens the
        // line window from within the menu's own handler.
        WindowDriver<TFModiSaleDetail> line([](TFModiSaleDetail *window) {
            type(window, "DBNE_Amount", u"3"_qs);
            clickButton(window, "BB_save");
            window->close();
        });
        WindowDriver<QMenu> menu([](QMenu *shown) {
            for (QAction *action : shown->actions()) {
                if (action->text() == u"修改已销售商品"_qs) {
                    // Closes the popup before triggering its entry, so the line window does not
                    // open while a menu still holds the input.
                    shown->close();
                    action->trigger();
                }
            }
        });
        // Sends the grid's own signal in place of a right click, which leads to the same menu
        // without simulating the mouse.
        emit editor.grid()->customContextMenuRequested(QPoint(5, 5));
        QTRY_COMPARE(line.seen(), 1);
        // 50 + 3.77 = 53.77 is the new total, and the 60 already entered as paid now leaves 6.23.
        // The paid sum is not typed again, so the calculator must have followed the line by
        // itself.
        QTRY_COMPARE(child<QLineEdit>(&editor, "E_SaleMoney")->text(), u"53.77"_qs);
        QCOMPARE(cell(editor, 1, C::Money), u"3.77"_qs);
        QCOMPARE(cell(editor, 1, C::Price), u"1.255"_qs);
        QCOMPARE(child<QLineEdit>(&editor, "c2")->text(), u"53.77"_qs);
        QCOMPARE(child<QLineEdit>(&editor, "c3")->text(), u"6.23"_qs);
    }

    // The money boxes only show: they are drawn as locked boxes are, not as inputs.
    void shownMoneyLooksReadOnly()
    {
        TFEditGoodsSale editor;
        startWith(editor);
        // The colour of an editable box serves as the reference, so the test depends on the
        // difference and not on a particular colour or theme.
        const QColor input = child<QLineEdit>(&editor, "E_ContractNo")->palette().color(QPalette::Base);
        for (const char *name : {"E_SaleMoney", "E_RecieveMoney", "E_NotRecieveMoney"}) {
            QLineEdit *shown = child<QLineEdit>(&editor, name);
            // Passing the box name as the message tells which of the three failed, as the loop
            // runs the same two checks for each.
            QVERIFY2(shown->isReadOnly(), name);
            QVERIFY2(shown->palette().color(QPalette::Base) != input, name);
        }
    }

    void savedSaleHeaderChange()
    {
        // StrDef1 holds the price format of the sale. The editor must take it from the stored row,
        // which the check on priceFormat confirms.
        QVERIFY(Sql::exec(u"INSERT INTO S_SaleMaster (SaleNo, SaleDate, SaleMoney, CONTRACTNO, StrDef1) "
                          "VALUES ('202503010001', '2025-03-01 00:00:00', 5, 'H-1', '0.000')"_qs));
        TFEditGoodsSale editor;
        // Loads a stored sale in place of starting one, so the editor opens locked: the contract
        // box is read-only and saving is off until the modify button is pressed.
        QVERIFY(editor.EditState(u"202503010001"_qs));
        editor.show();
        QLineEdit *contract = child<QLineEdit>(&editor, "E_ContractNo");
        QVERIFY(contract->isReadOnly());
        QVERIFY(!child<QPushButton>(&editor, "BB_save")->isEnabled());
        QCOMPARE(editor.draft().priceFormat, u"0.000"_qs);
        clickButton(&editor, "btnModi");
        QVERIFY(!contract->isReadOnly());
        contract->setText(u"H-2"_qs);
        clickButton(&editor, "btnSaveModi");
        QCOMPARE(promptTexts(), QStringList{u"修改生效。"_qs});
        // Storing the header locks the box again, so a further change needs another press of the
        // modify button.
        QVERIFY(contract->isReadOnly());
        QCOMPARE(Sql::scalar(u"SELECT CONTRACTNO FROM S_SaleMaster"_qs).toString(), u"H-2"_qs);
        editor.reject();
        // Closing gives 1 once something was stored, which differs from the 2 given for a sale
        // that was abandoned.
        QCOMPARE(editor.result(), 1);
    }

    // The password first, then the deduction without a card: the sale shows what it took.
    void cardDeductionWithPassword()
    {
        const QString noCard = u"销售时手动扣金额和次数(无卡)"_qs;
        // The password goes through passwordText so that it is stored in the form the editor
        // compares with. The balance of 30 and the 2.5 already deducted below are the starting
        // figures of the test.
        const int customer = Sql::insert(Database::connection(), u"S_CustomInfo"_qs,
                                         {{u"CustomName"_qs, u"王丽"_qs},
                                          {u"AlarmContent"_qs, noCard},
                                          {u"RemainMoney"_qs, 30.0},
                                          {u"RemainCount"_qs, 4},
                                          {u"cardPass"_qs, CardBlocks::passwordText(u"密码1"_qs)}})
                                 .lastInsertId.toInt();
        QVERIFY(Sql::exec(u"INSERT INTO S_SaleMaster (SaleNo, SaleDate, SaleMoney, DecMoney, DecCounter, CustomID, StrDef3) "
                          "VALUES ('202503010001', '2025-03-01 00:00:00', 12.5, 2.5, 0, ?, ?)"_qs,
                          {customer, noCard}));
        TFEditGoodsSale editor;
        QVERIFY(editor.EditState(u"202503010001"_qs));
        editor.show();
        QVERIFY(child<QWidget>(&editor, "p_card")->isVisible());
        QCOMPARE(child<QLineEdit>(&editor, "E_DecMoney")->text(), u"2.50"_qs);

        // The answer is queued before the click because the password is asked for inside it. A
        // wrong one ends there with a message, and no driver is waiting since no deduction window
        // is expected.
        Prompt::setNextText(u"密码2"_qs);
        clickButton(&editor, "btnDecMoney");
        QCOMPARE(Prompt::lastText(), u"密码错误！"_qs);

        QString offered;
        WindowDriver<TFSaleDec> deduction([&](TFSaleDec *window) {
            offered = child<QLineEdit>(window, "CE_DecMoney")->text();
            clickButton(window, "btnDecDbMoney");
        });
        Prompt::setNextText(u"密码1"_qs);
        clickButton(&editor, "btnDecMoney");
        QCOMPARE(deduction.seen(), 1);
        // The window offers what is still open on the sale: 12.50 less the 2.50 taken earlier.
        QCOMPARE(offered, u"10.00"_qs);
        QCOMPARE(Prompt::lastText(), u"扣值完成。"_qs);
        // The balance falls by the 10.00 just taken, from 30 to 20.00, while the sale shows both
        // deductions together, 2.50 + 10.00 = 12.50.
        QCOMPARE(child<QLineEdit>(&editor, "E_RemainMoney")->text(), u"20.00"_qs);
        QCOMPARE(child<QLineEdit>(&editor, "E_DecMoney")->text(), u"12.50"_qs);
        // A completed deduction is marked with -1, so code that tests this column for 1 would miss
        // it.
        QCOMPARE(Sql::scalar(u"SELECT IsDecOK FROM S_SaleMaster"_qs).toInt(), -1);
        editor.reject();
        QCOMPARE(editor.result(), 1);
    }

    void closingAnUnsavedSaleAsks()
    {
        TFEditGoodsSale editor;
        startWith(editor);
        // Answering no must keep the window and the unsaved sale. The history is compared before
        // the second attempt, because that one asks the same question again.
        Prompt::setNextAnswer(Prompt::No);
        editor.reject();
        QVERIFY(editor.isVisible());
        QCOMPARE(promptTexts(), QStringList{u"销售单没有保存，确定要退出吗？"_qs});
        Prompt::setNextAnswer(Prompt::Yes);
        editor.reject();
        QVERIFY(!editor.isVisible());
        // The result 2 tells the caller that the sale was closed without being saved.
        QCOMPARE(editor.result(), 2);
    }

    // Either box can be typed into, and the other figure follows from the old total. Expected
    // values are in shortest form, so 85.00 typed comes back as 85.
    void discountConverter_data()
    {
        QTest::addColumn<QString>("oldMoney");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("newMoney");
        QTest::addColumn<QString>("discount");
        QTest::newRow("money to discount") << "100.00" << "CE_NewMoney" << "85.00" << "85" << "0.85";
        QTest::newRow("discount to money") << "100.00" << "CE_DisCount" << "0.9" << "90" << "0.9";
        // An old total of 0 cannot be divided by, so the discount stays at 1 while the new total
        // is still accepted.
        QTest::newRow("nothing to divide") << "0" << "CE_NewMoney" << "30" << "30" << "1";
        // 33.33 x 0.85 = 28.3305 is kept with four decimals and is not rounded to cents.
        QTest::newRow("four decimals") << "33.33" << "CE_DisCount" << "0.85" << "28.3305" << "0.85";
    }
    void discountConverter()
    {
        QFETCH(QString, oldMoney);
        QFETCH(QString, box);
        QFETCH(QString, typed);
        QFETCH(QString, newMoney);
        QFETCH(QString, discount);
        TFCalDiscount dialog;
        dialog.setOldMoney(*Decimal::parse(oldMoney));
        dialog.show();
        QLineEdit *edit = child<QLineEdit>(&dialog, box.toLatin1().constData());
        edit->clear();
        // Real keys are used because setText does not emit the textEdited signal that typing does.
        QTest::keyClicks(edit, typed);
        QCOMPARE(dialog.newTotal().shortestText(), newMoney);
        QCOMPARE(dialog.discount().shortestText(), discount);
    }

    // A new total of 0 confirmed with the OK button ends with 2, not as an accepted total, so the
    // caller has nothing to apply.
    void discountConverterWithZeroLeavesTheSale()
    {
        TFCalDiscount dialog;
        dialog.setOldMoney(*Decimal::parse(u"100"_qs));
        dialog.show();
        QLineEdit *money = child<QLineEdit>(&dialog, "CE_NewMoney");
        money->clear();
        QTest::keyClicks(money, u"0"_qs);
        clickButton(&dialog, "BB_ok");
        QCOMPARE(dialog.result(), 2);
    }

    // The limit of 10 counts a Chinese character as two: five characters make 10 and pass, six
    // make 12 and are refused.
    void salespeople_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("saved");
        QTest::newRow("5 characters") << "欧阳明月华" << true;
        QTest::newRow("6 characters") << "欧阳明月华光" << false;
    }
    void salespeople()
    {
        QFETCH(QString, name);
        QFETCH(bool, saved);
        TFSaleList list;
        list.show();
        // A valid name comes first, so the refused case also shows that one name too long keeps
        // the whole list from being written.
        child<QPlainTextEdit>(&list, "Memo1")->setPlainText(u"张三\r\n"_qs + name + u"\r\n"_qs);
        clickButton(&list, "BB_save");
        QCOMPARE(QFile::exists(m_fixture->file(TFSaleList::fileName())), saved);
        QCOMPARE(promptTexts().last(), saved ? u"保存完成！"_qs : name + u"超过了10个字符，请检查。"_qs);
        list.reject();
        QCOMPARE(list.result(), saved ? 1 : 2);
    }

    // The quick sale starts with the configured default customer and that customer's price mode,
    // here 1. If the customer no longer exists, it opens with no customer and mode 0.
    void ctrlF9OpensAQuickSale_data()
    {
        QTest::addColumn<bool>("customerKept");
        QTest::newRow("default customer") << true;
        QTest::newRow("default customer deleted") << false;
    }
    void ctrlF9OpensAQuickSale()
    {
        QFETCH(bool, customerKept);
        const int customer = addCustomer(u"王丽"_qs, 1);
        RetailConfig config;
        config.defaultCustom = QString::number(customer);
        QVERIFY(config.save(RetailConfig::filePath()));
        // The customer is removed after the setting was saved, which leaves the setting pointing
        // at an id that is gone.
        if (!customerKept)
            QVERIFY(Sql::exec(u"DELETE FROM S_CustomInfo"_qs));
        // The opener is looked up by name below, so the commands have to be registered before
        // that.
        CoreCommands::registerCommands();
        CustomerCommands::registerCommands();
        DeviceCommands::registerCommands();
        MessagingCommands::registerCommands();
        TradeCommands::registerCommands();
        QString shown;
        int priceMode = -1;
        WindowDriver<TFEditGoodsSale> editor([&](TFEditGoodsSale *window) {
            shown = child<QLineEdit>(window, "DBCB_PID")->text();
            priceMode = window->draft().priceMode;
            // The answer is queued inside the handler, right before the close that asks about the
            // unsaved sale.
            Prompt::setNextAnswer(Prompt::Yes);
            window->reject();
        });
        CommandOpeners::get(u"kwqctrlF9"_qs)(nullptr);
        QCOMPARE(editor.seen(), 1);
        QCOMPARE(shown, customerKept ? u"王丽"_qs : QString());
        QCOMPARE(priceMode, customerKept ? 1 : 0);
    }

    void quickSaleCustomer_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<bool>("found");
        // The rows are built before init has prepared a database, so the real id is not known yet.
        // The marker is replaced by it in the test.
        QTest::newRow("existing") << "<id>" << true;
        QTest::newRow("deleted") << "9999" << false;
        // A text that merely begins with a number is not accepted as that id, even though a
        // customer exists.
        QTest::newRow("not a number") << "1 or 1=1" << false;
        QTest::newRow("empty") << "" << false;
    }
    void quickSaleCustomer()
    {
        QFETCH(QString, setting);
        QFETCH(bool, found);
        const int customer = addCustomer(u"王丽"_qs);
        const QString value = setting == u"<id>" ? QString::number(customer) : setting;
        const QString picked = TFEditGoodsSale::quickSaleCustomer(Database::connection(), value);
        // The function gives back the id as text, or an empty text, which newSale takes as a sale
        // without a customer.
        QCOMPARE(picked, found ? QString::number(customer) : QString());
    }
};

// Provides a main function that creates the application object the widgets need. The moc include
// after it is required because a class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_MAIN(TestSaleEditor)
#include "test_sale_editor.moc"
