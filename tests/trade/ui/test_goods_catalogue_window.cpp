/*
 * Exercises the goods catalogue in its two roles, as a window of its own and as a picker for the
 * purchase editor, together with the category and batch-edit windows. Input arrives as keys,
 * clicks and menu actions; results are read from the list, the messages and the tables. A counter
 * replaces the scanner's clock and moves on by m_step at each reading, so a test chooses between
 * scanner and hand speed before it sends keys. Messages, file names and opened files are static:
 * answers and names are queued before the click that needs them.
 */
#include "core/ui/CoreCommands.h"
#include "customers/ui/CustomerCommands.h"
#include "devices/ui/DeviceCommands.h"
#include "messaging/ui/MessagingCommands.h"
#include "trade/ui/TradeCommands.h"
#include "common/AppPaths.h"
#include "common/KeyBurstDetector.h"
#include "core/GridLayoutFile.h"
#include "core/RecordTableModel.h"
#include "core/Sql.h"
#include "core/TDM_ADOConn.h"
#include "core/ui/CommandOpeners.h"
#include "core/ui/GridFooter.h"
#include "core/ui/GridView.h"
#include "core/ui/Prompt.h"
#include "core/ui/ShellOpen.h"
#include "trade/GoodsBatchModel.h"
#include "trade/GoodsPickTarget.h"
#include "trade/RetailConfig.h"
#include "trade/ui/TFBatchGoodsLib.h"
#include "trade/ui/TFEditGoodsLib.h"
#include "trade/ui/TFEditGoodsType.h"
#include "trade/ui/TFEditGoodsBuy.h"
#include "trade/ui/TFManGoodsLib.h"
#include "trade/ui/TFManGoodsType.h"
#include "trade/ui/TFStatSaleMonth.h"

#include "SchemaFixture.h"
#include "WindowFixture.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

// The purchase editor, noting every goods the picker hands it.
class RecordingPurchaseEditor : public TFEditGoodsBuy
{
public:
    // Notes the goods first and then runs the base version, so the editor reacts as it would
    // without the recording.
    void setPickedGoods(const GoodsPick &goods) override
    {
        picked << goods;
        TFEditGoodsBuy::setPickedGoods(goods);
    }
    // One entry per call: a size of 1 proves that a goods was handed over exactly once, an empty
    // list that nothing was.
    QList<GoodsPick> picked;
};


// "a,b,c" as a list; the test texts hold no ASCII comma.
inline QStringList names(const char *csv)
{
    // Decodes UTF-8, as the names are mostly Chinese. An empty text would give a list with one
    // empty string, so the tests write QStringList() where they expect no rows.
    return QString::fromUtf8(csv).split(QLatin1Char(','));
}

namespace {

QLineEdit *edit(QWidget *window, const char *name)
{
    return child<QLineEdit>(window, name);
}

QTreeWidgetItem *typeNode(TFManGoodsLib *window, int index)
{
    // The index counts the categories below the root in tree order: with the rows of init(), 0 to
    // 2 stand for type ids 1 to 3. Fetch the node anew after a category was deleted instead of
    // keeping the pointer.
    return child<QTreeWidget>(window, "TV_ClassLevel")->topLevelItem(0)->child(index);
}

void clickNode(TFManGoodsLib *window, QTreeWidgetItem *item)
{
    auto *tree = child<QTreeWidget>(window, "TV_ClassLevel");
    // Changing the current item does not emit itemClicked, so the signal is sent by hand. The
    // current item is moved first, as it would be by the time a mouse click is reported.
    tree->setCurrentItem(item);
    emit tree->itemClicked(item, 0);
}

QStringList listedNumbers(TFManGoodsLib *window)
{
    // Keeps the order of the list, so a comparison also checks the sorting.
    QStringList out;
    RecordTableModel *model = window->listModel();
    for (int row = 0; row < model->rowCount(); ++row)
        out << model->value(row, QStringLiteral("GoodsNo")).toString();
    return out;
}

// Returns the whole history, so an unexpected extra message makes a list comparison fail too.
QStringList promptTexts()
{
    QStringList out;
    for (const Prompt::Shown &shown : Prompt::history())
        out << shown.text;
    return out;
}

QAction *action(QWidget *window, const char *name)
{
    return child<QAction>(window, name);
}

QJsonArray readWorkbook(const QString &path)
{
    // A Python script unpacks the workbook and prints JSON: an array of sheets, where "rows" holds
    // lists of cells and a cell is a pair of type and text, such as "s" and "007".
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(TAVOLI_PEERS_DIR "/xlsx_cells.py"), path});
    // Covers a script that cannot start, takes too long or fails. The empty array that results
    // reads as zero rows, so the caller's row count fails, and the warning tells why.
    if (!python.waitForFinished(Patience::ms(30000)) || python.exitCode() != 0) {
        qWarning() << python.readAllStandardError();
        return {};
    }
    return QJsonDocument::fromJson(python.readAllStandardOutput()).array();
}

} // namespace

class TestGoodsCatalogueWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<WindowFixture> m_fixture;
    // The time in milliseconds that the catalogue's scanner detection sees. It moves when it is
    // read and not by itself, which makes typing speed independent of the machine.
    qint64 m_ticks = 0;
    // Milliseconds between two readings: 10 passes for a scanner, 150 or 500 for a person. init()
    // does not reset it, so a test that depends on the speed sets it first.
    int m_step = 10;

    // The defaults describe a goods without peculiarities: 10 in stock, warning level 0, cost
    // price 3. The selling price is fixed at 10 and the purchase price at 2; the specification is
    // derived from the number, "规格A2" for A2.
    int addGoods(int type, const QString &no, const QString &name, const QString &bar, const QVariant &stock = 10,
                 const QVariant &risky = 0, const QVariant &cost = 3.0)
    {
        const SqlResult done = Sql::exec(QStringLiteral("INSERT INTO S_GoodsLib (GoodsTypeId, GoodsNo, GoodsName, GoodsBar, "
                                                        "GoodsStock, riskyStock, BuyNowPrice, GoodsPrice, LastPrice, StrDef1, "
                                                        "GoodsUnit, IntDef1) VALUES (?, ?, ?, ?, ?, ?, ?, 10, 2, ?, '个', 2)"),
                                         {type, no, name, bar, stock, risky, cost, QStringLiteral("规格") + no});
        // The new id is what sell() and the checks on handed-over goods work with.
        return done.lastInsertId.toInt();
    }
    void sell(int goodsLibId)
    {
        // A bare sale line without a sale header. That is enough for the goods to count as sold
        // and be refused for deletion.
        QVERIFY(Sql::exec(QStringLiteral("INSERT INTO S_SaleSlave (SaleNo, GoodsLibId) VALUES ('202405060001', ?)"), {goodsLibId}));
    }
    int count(const QString &sql, const QVariantList &args = {})
    {
        return Sql::scalar(sql, args).toInt();
    }
    // Keys as a scanner types them: each m_step ms after the one before.
    void scanInto(QWidget *box, const QString &code)
    {
        // Sets the speed back to 10 itself, so it works whatever speed was used before. Return
        // goes out in the same rhythm, which makes it the end of the scan.
        m_step = 10;
        box->setFocus();
        QTest::keyClicks(box, code);
        QTest::keyClick(box, Qt::Key_Return);
    }
    // The owner decides the role: with a purchase editor the catalogue picks goods for it, with a
    // plain widget or none it manages them. Tests declare the owner first, so the picker is
    // destroyed before it.
    std::unique_ptr<TFManGoodsLib> showCatalogue(QWidget *owner = nullptr)
    {
        auto window = std::make_unique<TFManGoodsLib>(owner);
        window->show();
        // Just a warning, since QVERIFY cannot be used in a function that returns a value.
        if (!QTest::qWaitForWindowExposed(window.get()))
            qWarning("catalogue not shown");
        // Focus and key tests need the window to be the active one.
        window->activateWindow();
        return window;
    }

private slots:
    void init()
    {
        m_fixture = std::make_unique<WindowFixture>();
        QVERIFY(startDataModule(*m_fixture));
        // Categories 2 and 3 share a name on purpose; categoriesNamedAlikeStayApart() tells them
        // apart by id.
        QVERIFY(Sql::exec(QStringLiteral("INSERT INTO S_GoodsType (GoodsTypeId, TypeNo, TypeName) VALUES (1, '01', '茶叶'), "
                                         "(2, '02', '礼盒'), (3, '03', '礼盒')")));
        RetailConfig config;
        // Keeps the warning about goods without a cost price away, so tests can expect an empty
        // message history. It is saved before a catalogue is built, because the check is made
        // during construction.
        config.profitChk = true;
        QVERIFY(config.save(RetailConfig::filePath()));
        m_ticks = 1000000;
        // The function captures this object and advances the counter with each call; cleanup()
        // takes it out again.
        TFManGoodsLib::setScannerClock([this] { return m_ticks += m_step; });
        // Exported files are noted in a list instead of being opened on the desktop.
        ShellOpen::setRecording(true);
        ShellOpen::clear();
    }
    void cleanup()
    {
        // Removes the function that refers to this test's counter before the fixture goes.
        TFManGoodsLib::setScannerClock({});
        ShellOpen::clear();
        m_fixture.reset();
    }

    void opensWithTreeListAndTexts()
    {
        // B2 is inserted before A1, so the expected order "A1,B2" shows that the list sorts by
        // number.
        addGoods(1, QStringLiteral("B2"), QStringLiteral("红茶"), QStringLiteral("6902"));
        addGoods(1, QStringLiteral("A1"), QStringLiteral("绿茶"), QStringLiteral("6901"));
        TFManGoodsLib window;
        QCOMPARE(window.windowTitle(), QStringLiteral("商品库管理"));
        auto *tree = child<QTreeWidget>(&window, "TV_ClassLevel");
        QCOMPARE(tree->topLevelItem(0)->text(0), QStringLiteral("所有商品类别"));
        QCOMPARE(tree->topLevelItem(0)->childCount(), 3);
        // -1 stands for the root node, goods of all categories; TFBatchGoodsLib::loadGoods() takes
        // the same value.
        QCOMPARE(window.selectedTypeId(), -1);
        QCOMPARE(window.listModel()->columnCount(), 19);
        QCOMPARE(listedNumbers(&window), (names("A1,B2")));
        QCOMPARE(child<QLabel>(&window, "lblCount")->text(), QStringLiteral("记录数：2"));
        // Stock times purchase price, 10 * 2 = 20, and not times the cost price of 3. Two such
        // goods make the footer's 40.00.
        QCOMPARE(window.listModel()->value(0, QStringLiteral("stockMoney")).toDouble(), 20.0);
        const auto footerOf = [&](const char *field) {
            return window.footer()->cellText(window.listModel()->columnOfField(QString::fromLatin1(field)));
        };
        // The footer puts its label into this column, sums into the stock and money columns, and
        // leaves a text column such as the number blank.
        QCOMPARE(footerOf("SaleAmount"), QStringLiteral("总计："));
        QCOMPARE(footerOf("GoodsStock"), QStringLiteral("20.00"));
        QCOMPARE(footerOf("stockMoney"), QStringLiteral("40.00"));
        QCOMPARE(footerOf("GoodsNo"), QString());
        QVERIFY(child<QPushButton>(&window, "btnImport")->isEnabled());
        // The menu brings its actions up to date as it is about to show. Emitting the signal does
        // that without popping up a menu.
        emit child<QMenu>(&window, "PM_Goods")->aboutToShow();
        QVERIFY(action(&window, "N_SaleDetail")->isEnabled());
        QVERIFY(Prompt::history().isEmpty()); // ProfitChk on: no cost warning
        CoreCommands::registerCommands();
        CustomerCommands::registerCommands();
        DeviceCommands::registerCommands();
        MessagingCommands::registerCommands();
        TradeCommands::registerCommands();
        QVERIFY(CommandOpeners::has(QStringLiteral("LvJxc/商品信息")));
    }

    void warnsAboutGoodsWithoutCostUnlessProfitChk()
    {
        // Takes back the file written by init(), so the window falls back to the setting under
        // which the cost check is made.
        QFile::remove(RetailConfig::filePath());
        // A NULL cost and a cost of 0 both count as not filled in, a cost of 2 does not: hence 2
        // of the 3 goods. The message is there as soon as the window is built.
        addGoods(1, QStringLiteral("A1"), QStringLiteral("绿茶"), {}, 1, 0, QVariant());
        addGoods(1, QStringLiteral("A2"), QStringLiteral("红茶"), {}, 1, 0, 0.0);
        addGoods(1, QStringLiteral("A3"), QStringLiteral("白茶"), {}, 1, 0, 2.0);
        TFManGoodsLib window;
        QCOMPARE(Prompt::lastText(), QStringLiteral("有 2 种商品没有填写成本价，将影响利润统计数据的准确！"));
    }

    // A search box with the focus tells of its focus leaving as the window's base deletes it:
    // the catalogue, and its picker from 月份销售统计, must not hear it (the sanitizer build tells).
    void closesWithTheFocusInASearchBox()
    {
        addGoods(1, QStringLiteral("A1"), QStringLiteral("绿茶"), QStringLiteral("6901"));
        {
            // The block destroys the catalogue while the rest of the test goes on, so the focus
            // leaves its box during destruction.
            auto catalogue = showCatalogue();
            QLineEdit *name = edit(catalogue.get(), "E_name");
            name->setFocus();
            // Focus can arrive a little later than setFocus() returns, so the check waits for it.
            QTRY_COMPARE(QApplication::focusWidget(), name);
            catalogue->close();
        }
        TFStatSaleMonth months;
        months.show();
        QVERIFY(QTest::qWaitForWindowExposed(&months));
        // The same case with the catalogue opened as a picker by a click on a label. The driver
        // puts the focus into a box and rejects the window; the statistics window must still be
        // there afterwards.
        WindowDriver<TFManGoodsLib> picker([](TFManGoodsLib *catalogue) {
            edit(catalogue, "E_No")->setFocus();
            QTRY_COMPARE(QApplication::focusWidget(), edit(catalogue, "E_No"));
            catalogue->reject();
        });
        QTest::mouseClick(child<QLabel>(&months, "lblGoodsNo"), Qt::LeftButton);
        QCOMPARE(picker.seen(), 1);
        QVERIFY(months.isVisible());
    }

    void scanInPickerOfPurchaseEditorHandsTheGoodsOver()
    {
        // Differs from the wanted code in the last digit alone, so a match on the beginning of the
        // code would find two goods.
        addGoods(1, QStringLiteral("A1"), QStringLiteral("绿茶"), QStringLiteral("6901234567892"));
        const int wanted = addGoods(1, QStringLiteral("A2"), QStringLiteral("红茶"), QStringLiteral("6901234567893"));
        RecordingPurchaseEditor owner;
        auto picker = showCatalogue(&owner);
        auto *pinyin = child<QComboBox>(picker.get(), "E_GoodsPY");
        // The pinyin box is a combo box; its line edit is what receives the keys.
        scanInto(pinyin->lineEdit(), QStringLiteral("6901234567893"));

        // Waits for the goods instead of expecting it right after the Return key.
        QTRY_COMPARE(owner.picked.size(), 1);
        QCOMPARE(owner.picked.at(0).goodsLibId, wanted);
        QCOMPARE(picker->result(), int(TFManGoodsLib::HandedOver));
        QVERIFY(!picker->isVisible());
        // The scanned characters are gone from the box that took them, which keeps its text otherwise.
        QCOMPARE(pinyin->currentText(), QString());
        // The code ends up in the barcode box, whichever box was scanned into.
        QCOMPARE(edit(picker.get(), "edtGoodsBar")->text(), QStringLiteral("6901234567893"));
    }

    void scanInCatalogueOpensTheGoodsEditor()
    {
        const int wanted = addGoods(1, QStringLiteral("A1"), QStringLiteral("绿茶"), QStringLiteral("6901234567892"));
        // A plain widget cannot take picked goods, so the scan leads to the goods editor instead.
        QWidget mainWindow;
        auto catalogue = showCatalogue(&mainWindow);
        int editedId = 0;
        // Reads the id from the editor's row before closing it, so the check shows which goods was
        // opened and not merely that an editor appeared.
        WindowDriver<TFEditGoodsLib> editor([&](TFEditGoodsLib *window) {
            editedId = window->row().value(QStringLiteral("GoodsLibId")).toInt();
            Prompt::setNextAnswer(Prompt::No); // in case it asks to save
            window->reject();
        });
        scanInto(edit(catalogue.get(), "E_name"), QStringLiteral("6901234567892"));
        // The editor appears some time after Return, so its opening is waited for.
        QTRY_COMPARE(editor.seen(), 1);
        QCOMPARE(editedId, wanted);
        QVERIFY(catalogue->isVisible());
        QCOMPARE(edit(catalogue.get(), "E_name")->text(), QString());
    }

    void scanWithoutOrWithManyMatches_data()
    {
        // "listed" is what the list shows after the scan: nothing for an unknown code, and both
        // goods for a shared one, so that a person can choose.
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("listed");
        QTest::newRow("no goods") << QStringLiteral("6999999999999") << QStringLiteral("记录不存在！") << 0;
        QTest::newRow("two goods share the code") << QStringLiteral("6901234567892") << QStringLiteral("存在多条记录！") << 2;
    }
    void scanWithoutOrWithManyMatches()
    {
        QFETCH(QString, code);
        QFETCH(QString, message);
        QFETCH(int, listed);
        addGoods(1, QStringLiteral("A1"), QStringLiteral("绿茶"), QStringLiteral("6901234567892"));
        addGoods(2, QStringLiteral("A2"), QStringLiteral("红茶"), QStringLiteral("6901234567892"));
        // Shares the first ten digits with the other two but is not listed: a scanned code has to
        // match as a whole, which makes 2 and not 3.
        addGoods(1, QStringLiteral("A3"), QStringLiteral("白茶"), QStringLiteral("6901234567000"));
        RecordingPurchaseEditor owner;
        auto picker = showCatalogue(&owner);
        scanInto(edit(picker.get(), "edtGoodsBar"), code);
        QTRY_COMPARE(Prompt::lastText(), message);
        QCOMPARE(picker->listModel()->rowCount(), listed);
        QVERIFY(owner.picked.isEmpty());
        QVERIFY(picker->isVisible());
    }

    void chineseInputEndsABurst()
    {
        // The goods carries "123" as its barcode and at the end of its name, so an unfinished
        // burst taken for a scan would find it.
        addGoods(1, QStringLiteral("A1"), QStringLiteral("绿茶123"), QStringLiteral("123"));
        addGoods(1, QStringLiteral("A2"), QStringLiteral("红茶"), QStringLiteral("6902"));
        RecordingPurchaseEditor owner;
        auto picker = showCatalogue(&owner);
        QLineEdit *name = edit(picker.get(), "E_name");
        name->setFocus();
        m_step = 10;
        QTest::keyClicks(name, QStringLiteral("123"));
        // Three keys 10 ms apart are collected as a possible scan.
        QCOMPARE(picker->goodsBarcodeBuffer().buffer(), QStringLiteral("123"));
        // Text composed by an input method arrives as its own event and not as key presses. It
        // empties the buffer, while the box keeps what was typed before.
        QInputMethodEvent composed;
        composed.setCommitString(QStringLiteral("茶"));
        QCoreApplication::sendEvent(name, &composed);
        QCOMPARE(name->text(), QStringLiteral("123茶"));
        QCOMPARE(picker->goodsBarcodeBuffer().buffer(), QString());
        // The search button right after it is a person's click, not a scanner's Enter.
        clickButton(picker.get(), "btnSearch");
        // The ordinary search looks for "123茶" in the name. "绿茶123" has these characters in
        // another order, so the list is empty.
        QCOMPARE(listedNumbers(picker.get()), QStringList());
        QVERIFY(owner.picked.isEmpty());
        QVERIFY(picker->isVisible());
    }

    void handTypedEnterRunsAnOrdinarySearch()
    {
        addGoods(1, QStringLiteral("A1"), QStringLiteral("绿茶"), QStringLiteral("6901"));
        addGoods(1, QStringLiteral("A2"), QStringLiteral("红茶"), QStringLiteral("6902"));
        RecordingPurchaseEditor owner;
        auto picker = showCatalogue(&owner);
        QLineEdit *bar = edit(picker.get(), "edtGoodsBar");
        bar->setFocus();
        // 150 ms between keys is too slow for a scanner, so Return starts a normal search in the
        // list.
        m_step = 150;
        QTest::keyClicks(bar, QStringLiteral("6902"));
        QTest::keyClick(bar, Qt::Key_Return);
        QCOMPARE(listedNumbers(picker.get()), names("A2"));
        // Typed text stays in the box, whereas scanned characters are taken out of the box they
        // landed in. Finding a single goods does not hand it over either.
        QCOMPARE(bar->text(), QStringLiteral("6902"));
        QVERIFY(owner.picked.isEmpty());
        QVERIFY(Prompt::history().isEmpty());
        QVERIFY(picker->isVisible());
    }

    void doubleClickOrEnterHandsOverClosingReturns2()
    {
        addGoods(1, QStringLiteral("A1"), QStringLiteral("绿茶"), QStringLiteral("6901"));
        const int second = addGoods(1, QStringLiteral("A2"), QStringLiteral("红茶"), QStringLiteral("6902"));
        {
            RecordingPurchaseEditor owner;
            auto picker = showCatalogue(&owner);
            auto *grid = child<GridView>(picker.get(), "DBGE_list");
            // Row 1 is A2, as the list is sorted by number.
            grid->selectRecordRow(1);
            grid->setFocus();
            // Slow enough that Return counts as a choice in the grid and not as the end of a scan.
            m_step = 500;
            QTest::keyClick(grid, Qt::Key_Return);
            QCOMPARE(owner.picked.size(), 1);
            QCOMPARE(owner.picked.at(0).goodsLibId, second);
            QCOMPARE(owner.picked.at(0).goodsNo, QStringLiteral("A2"));
            // The size handed over comes from StrDef1, which addGoods() fills with "规格" and the
            // number.
            QCOMPARE(owner.picked.at(0).size, QStringLiteral("规格A2"));
            // 1 after a hand-over and 2 after the exit button further down: the caller can tell a
            // choice from a closed window.
            QCOMPARE(picker->result(), 1);
        }
        RecordingPurchaseEditor owner;
        auto picker = showCatalogue(&owner);
        clickButton(picker.get(), "BB_exit");
        QCOMPARE(picker->result(), 2);
        QVERIFY(owner.picked.isEmpty());
    }

    void searchBoxesAndExclusiveChecks()
    {
        // Three cases of stock against warning level: 10 against 5 is enough, NULL against 2 is
        // low, and 0 against 0 is not low because level 0 switches the warning off. The names all
        // contain "茶", so the name box alone would list the three.
        addGoods(1, QStringLiteral("A1"), QStringLiteral("绿茶"), {}, 10, 5);
        addGoods(1, QStringLiteral("A2"), QStringLiteral("红茶"), {}, QVariant(), 2);
        addGoods(1, QStringLiteral("A3"), QStringLiteral("茶杯"), {}, 0, 0);
        TFManGoodsLib window;
        edit(&window, "E_name")->setText(QStringLiteral("茶"));
        auto *risk = child<QCheckBox>(&window, "chkShowRisk");
        auto *have = child<QCheckBox>(&window, "chkShowHaveGoods");
        // Ticking a box runs the search with the text already entered, so the search button is not
        // needed.
        QTest::mouseClick(risk, Qt::LeftButton);
        QCOMPARE(listedNumbers(&window), names("A2"));
        // Ticking the second box unticks the first. A1 is the one goods with stock, since neither
        // NULL nor 0 counts.
        QTest::mouseClick(have, Qt::LeftButton);
        QVERIFY(!risk->isChecked());
        QCOMPARE(listedNumbers(&window), names("A1"));
        clickButton(&window, "btnClear");
        QCOMPARE(edit(&window, "E_name")->text(), QString());
        QCOMPARE(listedNumbers(&window), names("A1")); // the check box stays
        // A low goods is red, level 0 never, and an empty cost wins.
        QCOMPARE(window.rowTextColour(0, false), QColor(Qt::black));
        // With the last tick gone the list shows the three goods again, so rows 1 and 2 are A2 and
        // A3.
        have->click();
        QCOMPARE(listedNumbers(&window), (names("A1,A2,A3")));
        QCOMPARE(window.rowTextColour(1, false), QColor(Qt::red));
        QCOMPARE(window.rowTextColour(2, false), QColor(Qt::black));
        QVERIFY(Sql::exec(QStringLiteral("UPDATE S_GoodsLib SET BuyNowPrice = NULL WHERE GoodsNo = 'A2'")));
        // The table was changed behind the window's back, so the list has to be read again. A2 is
        // now low and without a cost, and green is shown instead of red.
        window.search();
        QCOMPARE(window.rowTextColour(1, false), QColor(Qt::green));
    }

    void filterFromAnotherWindowAndLocate()
    {
        addGoods(1, QStringLiteral("A1"), QStringLiteral("绿茶"), QStringLiteral("6901"));
        // The quote in the name would end an SQL string if the text were pasted into a query as it
        // is. The filter must find exactly this goods with it.
        addGoods(1, QStringLiteral("A2"), QStringLiteral("绿茶'"), QStringLiteral("6902"));
        addGoods(1, QStringLiteral("A3"), QStringLiteral("红茶"), QStringLiteral("6903"));
        TFManGoodsLib window;
        window.setListFilter(GoodsFilter::matching(GoodsFilter::Column::GoodsName, QStringLiteral("绿茶'"),
                                                   GoodsFilter::Match::Contains));
        QCOMPARE(listedNumbers(&window), names("A2"));
        // Back to the full list first: A3 does not match the filter, so there would be no row to
        // move to.
        window.setListFilter(GoodsFilter::all());
        window.locateGoodsNo(QStringLiteral("A3"));
        // Row 2 in the order A1, A2, A3.
        QCOMPARE(child<GridView>(&window, "DBGE_list")->currentRecordRow(), 2);
    }

    void appendNeedsACategory()
    {
        TFManGoodsLib window;
        // The tree opens on the root, which is no category, so there is no type to give a new
        // goods.
        clickButton(&window, "BB_append");
        QCOMPARE(Prompt::lastText(), QStringLiteral("请先选择商品类别"));
        QCOMPARE(Prompt::history().last().kind, Prompt::Warning);

        // The node at index 1 has the id 2, which the new row must carry as its GoodsTypeId.
        clickNode(&window, typeNode(&window, 1));
        QVariant typeOfNew;
        QString caption;
        // Set up after the first click, because that one ends with a warning and opens no editor.
        WindowDriver<TFEditGoodsLib> editor([&](TFEditGoodsLib *opened) {
            typeOfNew = opened->row().value(QStringLiteral("GoodsTypeId"));
            caption = opened->windowTitle();
            Prompt::setNextAnswer(Prompt::No); // a new goods asks before it is dropped
            opened->reject();
        });
        clickButton(&window, "BB_append");
        QCOMPARE(editor.seen(), 1);
        QCOMPARE(typeOfNew.toInt(), 2);
        QCOMPARE(caption, QStringLiteral("编辑商品资料"));
    }

    void deletesMarkedGoodsNamingTheSoldOne()
    {
        const int first = addGoods(1, QStringLiteral("A1"), QStringLiteral("绿茶"), {});
        const int second = addGoods(1, QStringLiteral("A2"), QStringLiteral("红茶"), {});
        addGoods(1, QStringLiteral("A3"), QStringLiteral("白茶"), {});
        addGoods(1, QStringLiteral("A4"), QStringLiteral("花茶"), {});
        sell(second);
        TFManGoodsLib window;
        auto *grid = child<GridView>(&window, "DBGE_list");
        QItemSelectionModel *selection = grid->selectionModel();
        // Starts from nothing marked, so the three rows selected below are the whole selection.
        selection->clearSelection();
        for (int row : {0, 1, 2})
            selection->select(window.listModel()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // Moves the current row with NoUpdate, which leaves the marked rows as they are.
        selection->setCurrentIndex(window.listModel()->index(0, 0), QItemSelectionModel::NoUpdate);
        Prompt::setNextAnswer(Prompt::Yes);
        clickButton(&window, "BB_delete");
        // One question covers the whole selection. The sold goods is then refused by name without
        // stopping the others: A1 and A3 are gone, A2 and the unmarked A4 remain.
        QCOMPARE(promptTexts(), (names("确定要删除所选记录吗？,红茶 已经有销售记录，不能删除！")));
        QCOMPARE(listedNumbers(&window), (names("A2,A4")));
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM S_GoodsLib WHERE GoodsLibId = ?"), {first}), 0);
    }

    void categoriesNamedAlikeStayApart()
    {
        addGoods(2, QStringLiteral("G1"), QStringLiteral("茶礼"), {});
        addGoods(3, QStringLiteral("G2"), QStringLiteral("酒礼"), {});
        TFManGoodsLib window;
        QCOMPARE(typeNode(&window, 1)->text(0), QStringLiteral("礼盒"));
        QCOMPARE(typeNode(&window, 2)->text(0), QStringLiteral("礼盒"));
        // The two nodes read the same, so the id and the list are what show that the right one was
        // chosen.
        clickNode(&window, typeNode(&window, 2));
        QCOMPARE(window.selectedTypeId(), 3);
        QCOMPARE(listedNumbers(&window), names("G2"));
        clickNode(&window, typeNode(&window, 1));
        QCOMPARE(listedNumbers(&window), names("G1"));

        // Deleting the one with goods is refused; once empty the second goes, the first stays.
        Prompt::setNextAnswer(Prompt::Yes);
        // Asks first and then refuses, as G1 still belongs to this category.
        action(&window, "N_DelType")->trigger();
        QCOMPARE(Prompt::lastText(), QStringLiteral("该商品类别下已经录入商品，不能删除！"));
        // Empties category 3 directly in the table, since deletion depends on the goods stored
        // there.
        QVERIFY(Sql::exec(QStringLiteral("DELETE FROM S_GoodsLib WHERE GoodsTypeId = 3")));
        clickNode(&window, typeNode(&window, 2));
        Prompt::setNextAnswer(Prompt::Yes);
        action(&window, "N_DelType")->trigger();
        // The refusal from before is still in the history, so only the last two texts are
        // compared.
        QCOMPARE(promptTexts().mid(promptTexts().size() - 2),
                 (QStringList{QStringLiteral("确定要删除类别：礼盒　吗？"), QStringLiteral("删除完成。")}));
        // Checked by id: deleting by name would have taken both "礼盒" rows.
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM S_GoodsType WHERE GoodsTypeId = 2")), 1);
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM S_GoodsType WHERE GoodsTypeId = 3")), 0);
        QCOMPARE(child<QTreeWidget>(&window, "TV_ClassLevel")->topLevelItem(0)->childCount(), 2);
    }

    void typeMenuOnlyOnACategory()
    {
        TFManGoodsLib window;
        QMenu *menu = child<QMenu>(&window, "PM_LibType");
        // Sent by hand because the menu sets its actions at this moment. On the root there is no
        // category to delete or edit, so the signal is repeated after one was clicked.
        emit menu->aboutToShow();
        QVERIFY(!action(&window, "N_DelType")->isEnabled());
        clickNode(&window, typeNode(&window, 0));
        emit menu->aboutToShow();
        QVERIFY(action(&window, "N_DelType")->isEnabled());
        QVERIFY(action(&window, "N_EditType")->isEnabled());
    }

    void forbiddenCostsHideColumnsOverASavedLayout()
    {
        GridLayout saved;
        // The saved layout shows the three cost columns (hidden is false), so the check below
        // proves that the user's rights win over the file.
        for (const char *field : {"GoodsName", "LastPrice", "BuyNowPrice", "stockMoney"})
            saved << GridColumnState{QString::fromLatin1(field), 80, false};
        QVERIFY(GridLayoutFile::write(AppPaths::file(TFManGoodsLib::layoutFileName()), TFManGoodsLib::layoutSection(), saved));
        QVERIFY(Sql::exec(QStringLiteral("UPDATE S_User SET L6 = 1")));
        // The rights are loaded before the windows are built; setting L6 in the table alone would
        // not reach the session.
        QVERIFY(DM_ADOConn().loadUserRights(Sql::scalar(QStringLiteral("SELECT MIN(User_Id) FROM S_User")).toInt()));

        TFManGoodsLib window;
        auto *grid = child<GridView>(&window, "DBGE_list");
        QStringList hidden;
        for (int c = 0; c < window.listModel()->columnCount(); ++c) {
            if (grid->isColumnHidden(c))
                hidden << window.listModel()->column(c).title;
        }
        // Titles in column order: purchase price, stock value, cost price. The stock value is
        // hidden as well, as it would give the purchase price away when divided by the stock.
        QCOMPARE(hidden, (names("进货单价,库存金额,成本单价")));
        // A category click reloads the list under the same columns.
        clickNode(&window, typeNode(&window, 0));
        for (const char *field : {"LastPrice", "BuyNowPrice", "stockMoney"})
            QVERIFY(grid->isColumnHidden(window.listModel()->columnOfField(QString::fromLatin1(field))));

        TFBatchGoodsLib batch;
        // Loads goods of all categories. The batch window has a model of its own, so its columns
        // are checked by position.
        batch.loadGoods(-1);
        auto *batchGrid = child<QTableView>(&batch, "DBGE_list");
        QVERIFY(batchGrid->isColumnHidden(6));  // 进货单价
        QVERIFY(batchGrid->isColumnHidden(9));  // 成本单价
        QVERIFY(!batchGrid->isColumnHidden(4)); // 零售单价
    }

    void movedColumnIsKeptOnAskingAtClose()
    {
        addGoods(2, QStringLiteral("G1"), QStringLiteral("茶礼"), {});
        auto window = showCatalogue();
        auto *grid = child<GridView>(window.get(), "DBGE_list");
        // Column 1 is GoodsName; it moves from second to fifth place on screen, while its index in
        // the model stays 1.
        grid->horizontalHeader()->moveSection(1, 4);
        clickNode(window.get(), typeNode(window.get(), 1)); // a reload is no layout change, nor does it undo one
        Prompt::setNextAnswer(Prompt::Yes);
        // Leaving is the moment a changed layout is noticed, so the answer is queued just before.
        clickButton(window.get(), "BB_exit");
        QCOMPARE(Prompt::lastText(), QStringLiteral("商品列表布局已经改变，保存当前布局吗？"));
        const GridLayout saved = GridLayoutFile::read(AppPaths::file(TFManGoodsLib::layoutFileName()), TFManGoodsLib::layoutSection());
        // The file lists the columns in screen order: the name moved to place 4 is entry 4.
        QCOMPARE(saved.value(4).field, QStringLiteral("GoodsName"));
        // The batch window keeps its layout in a file of its own, which the catalogue must not
        // write.
        QVERIFY(!QFile::exists(AppPaths::file(TFBatchGoodsLib::layoutFileName())));

        // Opened again: the order comes back and nothing counts as changed.
        Prompt::clearHistory();
        // Applying a saved order also moves columns, and that must not count as a change, or
        // leaving would ask again.
        auto again = showCatalogue();
        QCOMPARE(child<GridView>(again.get(), "DBGE_list")->horizontalHeader()->visualIndex(1), 4);
        clickButton(again.get(), "BB_exit");
        QVERIFY(Prompt::history().isEmpty());
    }

    void restoreDefaultOrderDeletesTheLayout()
    {
        const QString path = AppPaths::file(TFManGoodsLib::layoutFileName());
        // The last value hides the column, so the window opens without the goods name.
        QVERIFY(GridLayoutFile::write(path, TFManGoodsLib::layoutSection(), {GridColumnState{QStringLiteral("GoodsName"), 80, true}}));
        TFManGoodsLib window;
        QVERIFY(child<GridView>(&window, "DBGE_list")->isColumnHidden(1));
        action(&window, "N_RestoreList")->trigger();
        // The file is gone at once, while the open window is not rearranged: the message asks to
        // close and reopen it.
        QVERIFY(!QFile::exists(path));
        QCOMPARE(Prompt::lastText(), QStringLiteral("操作完成，请关闭该窗口重新打开！"));
    }

    void exportKeepsBarcodesAsText()
    {
        // As numbers, "007" would turn into 7 and the 13 digits could be shown in exponent form,
        // so both are exported as text.
        addGoods(1, QStringLiteral("007"), QStringLiteral("绿茶"), QStringLiteral("6901234567892"));
        TFManGoodsLib window;
        const QString chosen = m_fixture->file(QStringLiteral("商品"));
        FileDialog::setNextFileName(chosen);
        clickButton(&window, "BB_export");
        // A chosen name without an extension gets the one for a workbook.
        const QString path = chosen + QStringLiteral(".xlsx");
        QVERIFY(QFile::exists(path));
        QCOMPARE(Prompt::lastText(), QStringLiteral("导出完成"));
        QCOMPARE(ShellOpen::opened().size(), 1);
        QCOMPARE(ShellOpen::opened().at(0).toLocalFile(), path);

        const QJsonArray rows = readWorkbook(path).at(0).toObject().value(QStringLiteral("rows")).toArray();
        // A title row and one goods.
        QCOMPARE(rows.size(), 2);
        const QJsonArray titles = rows.at(0).toArray();
        const QJsonArray goods = rows.at(1).toArray();
        // Finds the barcode column by its title, so the check does not depend on where the column
        // stands.
        int bar = -1;
        for (int i = 0; i < titles.size(); ++i) {
            if (titles.at(i).toArray().at(1).toString() == QStringLiteral("条码"))
                bar = i;
        }
        QVERIFY(bar >= 0);
        // "s" marks a text cell; a barcode written as a number would have another type even with
        // the same digits.
        QCOMPARE(goods.at(bar).toArray(), (QJsonArray{QStringLiteral("s"), QStringLiteral("6901234567892")}));
        QCOMPARE(goods.at(0).toArray(), (QJsonArray{QStringLiteral("s"), QStringLiteral("007")}));
    }

    void textExportIsNotOpened()
    {
        addGoods(1, QStringLiteral("A1"), QStringLiteral("绿茶"), {});
        TFManGoodsLib window;
        // The name already has an extension, so it is kept and decides the kind. Unlike a
        // workbook, a text file is not opened after the export.
        FileDialog::setNextFileName(m_fixture->file(QStringLiteral("goods.txt")));
        clickButton(&window, "BB_export");
        QVERIFY(QFile::exists(m_fixture->file(QStringLiteral("goods.txt"))));
        QVERIFY(ShellOpen::opened().isEmpty());
        QCOMPARE(Prompt::lastText(), QStringLiteral("导出完成"));
    }

    void pinyinFillCountsTheFilled()
    {
        addGoods(1, QStringLiteral("A1"), QStringLiteral("绿茶"), {});
        addGoods(1, QStringLiteral("A2"), QStringLiteral("红茶"), {});
        // A2 already has an abbreviation, so A1 is the one to fill and the message counts 1.
        QVERIFY(Sql::exec(QStringLiteral("UPDATE S_GoodsLib SET GOODSPY = 'X' WHERE GoodsNo = 'A2'")));
        TFManGoodsLib window;
        Prompt::setNextAnswer(Prompt::Yes);
        action(&window, "N_DoGoosPy")->trigger();
        QCOMPARE(Prompt::lastText(), QStringLiteral("操作完成，填充拼音简称1条。"));
        // The initials of "lü cha" are LC, and the open list shows them without being reopened.
        QCOMPARE(window.listModel()->value(0, QStringLiteral("GOODSPY")).toString(), QStringLiteral("LC"));
    }

    void categoryEditorWarnsOfANameButSavesIt()
    {
        TFEditGoodsType editor;
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        clickButton(&editor, "BB_append");
        edit(&editor, "DBE_TypeNo")->setText(QStringLiteral("09"));
        QLineEdit *name = edit(&editor, "DBE_TypeName");
        // The duplicate check runs when the focus leaves the name box. The box therefore gets the
        // focus first and loses it to the number box below.
        name->setFocus();
        name->setText(QStringLiteral("茶叶"));
        edit(&editor, "DBE_TypeNo")->setFocus();
        QCOMPARE(Prompt::lastText(), QStringLiteral("该类别名称已存在。"));
        clickButton(&editor, "BB_Save");
        QCOMPARE(Prompt::lastText(), QStringLiteral("保存完成！"));
        // The warning does not block: "茶叶" from init() and the new one are both stored.
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM S_GoodsType WHERE TypeName = '茶叶'")), 2);
        editor.close();
        QCOMPARE(editor.result(), 1);

        TFEditGoodsType empty;
        empty.show();
        clickButton(&empty, "BB_append");
        // A missing name, by contrast, stops the save, and closing then gives 2 where the window
        // above gave 1.
        clickButton(&empty, "BB_Save");
        QCOMPARE(Prompt::lastText(), QStringLiteral("请填写类别名称。"));
        empty.close();
        QCOMPARE(empty.result(), 2);
    }

    void categoryListDeletesOnlyEmptyOnes()
    {
        addGoods(1, QStringLiteral("A1"), QStringLiteral("绿茶"), {});
        TFManGoodsType list;
        list.show();
        QCOMPARE(list.windowTitle(), QStringLiteral("商品类别管理"));
        auto *grid = child<GridView>(&list, "DBGE_list");
        // The category holding the goods added above, so deleting it is refused although the
        // question was answered with Yes.
        grid->selectRecordRow(0); // 茶叶, with goods
        Prompt::setNextAnswer(Prompt::Yes);
        clickButton(&list, "BB_delete");
        QCOMPARE(Prompt::lastText(), QStringLiteral("该商品类别下已经录入商品，不能删除！"));
        grid->selectRecordRow(1);
        Prompt::setNextAnswer(Prompt::Yes);
        clickButton(&list, "BB_delete");
        // Three categories from init() less the empty one that was deleted.
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM S_GoodsType")), 2);
        list.close();
        QCOMPARE(list.result(), 1);
    }

    void batchGridClosedWithoutSaveChangesNothing()
    {
        addGoods(1, QStringLiteral("A1"), QStringLiteral("绿茶"), {});
        TFBatchGoodsLib batch;
        QCOMPARE(batch.windowTitle(), QStringLiteral("批量修改商品信息"));
        batch.loadGoods(1);
        batch.show();
        QCOMPARE(child<QLabel>(&batch, "lblCount")->text(), QStringLiteral("记录数：1"));
        GoodsBatchModel *model = batch.batchModel();
        // Column 4 is the retail price. The new value lives in the model until it is saved, so the
        // table still has 10 after leaving.
        QVERIFY(model->setData(model->index(0, 4), QStringLiteral("99")));
        clickButton(&batch, "btnBB_exit");
        QCOMPARE(batch.result(), 2);
        QCOMPARE(Sql::scalar(QStringLiteral("SELECT GoodsPrice FROM S_GoodsLib")).toDouble(), 10.0);
    }

    void batchGridSavesAllOrNothing()
    {
        addGoods(1, QStringLiteral("A1"), QStringLiteral("绿茶"), {});
        const int sold = addGoods(1, QStringLiteral("A2"), QStringLiteral("红茶"), {});
        // Makes A2 undeletable, which is what turns the first save into a failure.
        sell(sold);
        TFBatchGoodsLib batch;
        batch.loadGoods(-1);
        batch.show();
        QVERIFY(QTest::qWaitForWindowExposed(&batch));
        GoodsBatchModel *model = batch.batchModel();
        QVERIFY(model->setData(model->index(0, 4), QStringLiteral("99")));
        auto *grid = child<QTableView>(&batch, "DBGE_list");
        grid->setFocus();
        grid->setCurrentIndex(model->index(0, 2));
        QTest::keyClick(grid, Qt::Key_Return);
        QCOMPARE(grid->currentIndex(), model->index(0, 3)); // Enter moves to the next cell
        // Row 1 is the sold A2. Ctrl+Delete takes it out of the model after the question; the
        // table is not touched before the save.
        grid->setCurrentIndex(model->index(1, 0));
        Prompt::setNextAnswer(Prompt::Yes);
        QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(model->rowCount(), 1);
        clickButton(&batch, "btnBB_Save");
        QCOMPARE(Prompt::lastText(), QStringLiteral("红茶 已经有销售记录，不能删除！"));
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM S_GoodsLib")), 2);
        // The price change of A1 was valid, yet it is held back with the refused deletion: still
        // 10 and not 99.
        QCOMPARE(Sql::scalar(QStringLiteral("SELECT GoodsPrice FROM S_GoodsLib WHERE GoodsNo = 'A1'")).toDouble(), 10.0);
        // After a failed save the window stays open with the entries in it.
        QVERIFY(batch.isVisible());

        // A new row of "all goods" has no category: the whole batch fails.
        TFBatchGoodsLib second;
        // Loaded from the table again, so it starts with both goods, and the Insert key makes 3
        // rows.
        second.loadGoods(-1);
        second.show();
        QVERIFY(QTest::qWaitForWindowExposed(&second));
        GoodsBatchModel *secondModel = second.batchModel();
        QVERIFY(secondModel->setData(secondModel->index(0, 4), QStringLiteral("99")));
        auto *secondGrid = child<QTableView>(&second, "DBGE_list");
        secondGrid->setFocus();
        QTest::keyClick(secondGrid, Qt::Key_Insert);
        QCOMPARE(secondModel->rowCount(), 3);
        clickButton(&second, "btnBB_Save");
        // Compares just the fixed beginning, as the reason follows it.
        QVERIFY(Prompt::lastText().startsWith(QStringLiteral("无法保存。\n\r\n\r")));
        QCOMPARE(Prompt::history().last().kind, Prompt::Error);
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM S_GoodsLib")), 2);
        QCOMPARE(Sql::scalar(QStringLiteral("SELECT GoodsPrice FROM S_GoodsLib WHERE GoodsNo = 'A1'")).toDouble(), 10.0);

        // Without the new row the price goes in and the window closes with 1.
        QVERIFY(secondModel->removeRows(2, 1));
        // With row 2, the inserted one, removed, the batch consists of the price change alone and
        // goes through.
        clickButton(&second, "btnBB_Save");
        QCOMPARE(Prompt::lastText(), QStringLiteral("保存完成！"));
        QCOMPARE(second.result(), 1);
        QCOMPARE(Sql::scalar(QStringLiteral("SELECT GoodsPrice FROM S_GoodsLib WHERE GoodsNo = 'A1'")).toDouble(), 99.0);
    }
};

// Creates the QApplication and runs the test slots; the .moc below is needed because the Q_OBJECT
// class is declared in this .cpp.
QTEST_MAIN(TestGoodsCatalogueWindow)
#include "test_goods_catalogue_window.moc"
