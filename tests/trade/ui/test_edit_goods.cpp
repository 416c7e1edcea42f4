/*
 * Drives the goods editor window TFEditGoodsLib through its own widgets, then checks what it
 * shows, which prompts it raises and which rows it leaves in the database. A fixture with two
 * goods categories and a fixed clock is set up anew around each test, so row counts and list files
 * start from a known state. Tests either open a half-filled new goods through newGoodsEditor or
 * insert a row with addGoods and load it with EditState. Answers to prompts must be set before the
 * click or call that raises the question. Rights, configuration and list files must likewise be in
 * place before the editor is constructed.
 */
#include "common/Clock.h"
#include "core/Database.h"
#include "core/Sql.h"
#include "core/TDM_ADOConn.h"
#include "core/ui/Prompt.h"
#include "core/ui/ShellOpen.h"
#include "core/ui/TFHowSendList.h"
#include "trade/ui/TFEditGoodsLib.h"

#include "SchemaFixture.h"
#include "WindowFixture.h"

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

#include <memory>

namespace {

QLineEdit *edit(QWidget *window, const char *name)
{
    return child<QLineEdit>(window, name);
}

QComboBox *combo(QWidget *window, const char *name)
{
    return child<QComboBox>(window, name);
}

// Typed as the user types: through the keyboard, or an input method for Chinese.
void type(QWidget *window, const char *name, const QString &text)
{
    // Keys are sent straight to the field, so it need not have the focus, and typing does not move
    // the focus either. Tests that depend on entering or leaving a field must call setFocus
    // themselves.
    QLineEdit *field = edit(window, name);
    field->clear();
    // all_of is true for an empty text, which therefore takes the key branch, types nothing and
    // leaves the field cleared. The "empty price refused" row relies on this.
    const bool ascii = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 128; });
    if (ascii)
        QTest::keyClicks(field, text);
    else
        field->insert(text);
}

// Items come back in the order shown, so comparing the result checks the sorting of a list as well
// as its content.
QStringList comboItems(QComboBox *box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

} // namespace

// Qt Test runs each private slot as a test, with init and cleanup around every one and around
// every data row. Functions ending in _data only supply rows to the test of the same name. Helpers
// stay outside the slots section, or they would be run as tests too.
class TestEditGoods : public QObject
{
    Q_OBJECT

    std::unique_ptr<WindowFixture> m_fixture;

    // Reads the database past the editor, so a check sees what was really stored and not what the
    // window still holds.
    QVariant value(const QString &sql, const QVariantList &args = {})
    {
        return Sql::scalar(sql, args);
    }
    // Every goods made here sells at 10, has stock 4 and purchase price 0; only number, cost and
    // price decimals vary. A default-constructed QVariant stores NULL, which the editor treats
    // differently from a number: see the tests on missing decimals and on earlier sales.
    int addGoods(const QString &no, const QVariant &cost, const QVariant &intDef1 = 2)
    {
        const SqlResult done = Sql::exec(QStringLiteral("INSERT INTO S_GoodsLib (GoodsTypeId, GoodsNo, GoodsName, GoodsUnit, "
                                                        "GoodsPrice, BuyNowPrice, LastPrice, GoodsStock, IntDef1) "
                                                        "VALUES (1, ?, ?, ?, 10, ?, 0, 4, ?)"),
                                         {no, QStringLiteral("商品") + no, QStringLiteral("个"), cost, intDef1});
        return done.lastInsertId.toInt();
    }
    void loginWith(const QString &forbidden)
    {
        // A column name cannot be bound as a parameter, so it is put into the text. There is no
        // WHERE, so every user loses the right, including the one with the lowest id whose rights
        // are loaded next. A 1 in the column takes the right away.
        QVERIFY(Sql::exec(QStringLiteral("UPDATE S_User SET %1 = 1").arg(forbidden)));
        QVERIFY(DM_ADOConn().loadUserRights(Sql::scalar(QStringLiteral("SELECT MIN(User_Id) FROM S_User")).toInt()));
    }
    // A new goods in category 1 that passes every check once saved.
    std::unique_ptr<TFEditGoodsLib> newGoodsEditor()
    {
        auto editor = std::make_unique<TFEditGoodsLib>();
        editor->setTypeId(1);
        editor->show();
        // QVERIFY returns without a value, which does not compile in a function that returns a
        // pointer. A window that fails to become active therefore only logs a warning here, and
        // later checks of the focus widget would fail.
        if (!QTest::qWaitForWindowActive(editor.get()))
            qWarning("editor not active");
        // The fields must be filled after this click, because starting a new record empties the
        // name. The category has to be set earlier, as the new record takes it over.
        clickButton(editor.get(), "BB_append");
        type(editor.get(), "DBE_GoosName", QStringLiteral("绿茶"));
        combo(editor.get(), "cbbUnit")->setEditText(QStringLiteral("盒"));
        type(editor.get(), "DBE_price", QStringLiteral("5.00"));
        type(editor.get(), "DBE_BuyNowPrice", QStringLiteral("3.00"));
        return editor;
    }

private slots:
    // The order matters: the data module is started on the fixture, and the category rows need its
    // database. ShellOpen keeps its list between tests, so it is emptied as well as switched to
    // recording.
    void init()
    {
        m_fixture = std::make_unique<WindowFixture>();
        QVERIFY(startDataModule(*m_fixture));
        // Ten in the morning rather than midnight, so that the save test can tell that BeginUpDate
        // keeps the day and drops the time.
        Clock::setFixed(QDateTime(QDate(2024, 5, 6), QTime(10, 0)));
        QVERIFY(Sql::exec(QStringLiteral("INSERT INTO S_GoodsType (GoodsTypeId, TypeName) VALUES (1, '茶叶'), (2, '饮料')")));
        ShellOpen::setRecording(true);
        ShellOpen::clear();
    }
    // Editors are locals of the tests and are already destroyed when this runs, so none of them
    // outlives the fixture.
    void cleanup()
    {
        ShellOpen::clear();
        m_fixture.reset();
    }

    void captionsAndDetailButtons()
    {
        TFEditGoodsLib editor;
        QCOMPARE(editor.windowTitle(), QStringLiteral("编辑商品信息"));
        QCOMPARE(child<QPushButton>(&editor, "BB_append")->text(), QStringLiteral("新增(&A)"));
        QCOMPARE(child<QPushButton>(&editor, "BB_Save")->text(), QStringLiteral("保存(&S)"));
        QCOMPARE(child<QPushButton>(&editor, "BB_exit")->text(), QStringLiteral("关闭(&X)"));
        // No goods is loaded yet, so there is nothing whose sales or purchases could be listed.
        QVERIFY(!child<QPushButton>(&editor, "SBSaleList")->isEnabled());
        QVERIFY(!child<QPushButton>(&editor, "SBBuyList")->isEnabled());
        QCOMPARE(comboItems(combo(&editor, "DBLookupComboBox1")), (QStringList{QStringLiteral("茶叶"), QStringLiteral("饮料")}));
    }

    // Clicking append on an unsaved record first asks. Cancel must leave both the typed name and
    // the empty table alone; Ok must save the pending goods and only then start a blank one.
    void appendAsksToSaveFirst()
    {
        auto editor = newGoodsEditor();
        Prompt::clearHistory();
        Prompt::setNextAnswer(Prompt::Cancel);
        clickButton(editor.get(), "BB_append");
        QCOMPARE(Prompt::lastText(), QStringLiteral("商品资料已经被修改，保存后继续？"));
        QCOMPARE(edit(editor.get(), "DBE_GoosName")->text(), QStringLiteral("绿茶"));
        QCOMPARE(value(QStringLiteral("SELECT count(*) FROM S_GoodsLib")).toInt(), 0);

        // Changed between the two clicks to show that the next record takes the category set last.
        // Only the category of the new record is checked, not that of the one just saved.
        editor->setTypeId(2);
        Prompt::setNextAnswer(Prompt::Ok);
        clickButton(editor.get(), "BB_append");
        QCOMPARE(value(QStringLiteral("SELECT count(*) FROM S_GoodsLib")).toInt(), 1);
        QVERIFY(edit(editor.get(), "DBE_GoosName")->text().isEmpty());
        QCOMPARE(combo(editor.get(), "DBLookupComboBox1")->currentText(), QStringLiteral("饮料"));
        QCOMPARE(edit(editor.get(), "DBNumberEditEh4")->text(), QStringLiteral("1"));
        QCOMPARE(editor->mode(), TFEditGoodsLib::Mode::Add);
    }

    void saveAsksToGoOnAndStoresTheRow()
    {
        auto editor = newGoodsEditor();
        type(editor.get(), "dbedtGoodsNo", QStringLiteral("LC-1"));
        type(editor.get(), "DBE_stockNum", QStringLiteral("12"));
        // Must be set before the click, since saving and asking both happen inside it. The answer
        // is meant for the second prompt; the first only reports that the save is done.
        Prompt::setNextAnswer(Prompt::No); // 继续录入新记录吗？
        clickButton(editor.get(), "BB_Save");
        QCOMPARE(Prompt::history().size(), 2);
        QCOMPARE(Prompt::history()[0].text, QStringLiteral("保存完成！"));
        QCOMPARE(Prompt::history()[0].kind, Prompt::Information);
        QCOMPARE(Prompt::history()[1].text, QStringLiteral("继续录入新记录吗？"));
        QVERIFY(!editor->isVisible());
        QCOMPARE(editor->result(), int(TFEditGoodsLib::Saved));

        const auto row = Sql::rows(QStringLiteral("SELECT GoodsTypeId, GoodsNo, GoodsName, GOODSPY, GoodsUnit, GoodsPrice, "
                                                  "BuyNowPrice, GoodsStock, GoodsPoint, riskyStock, SaleAmount, IntDef1, "
                                                  "BeginUpDate FROM S_GoodsLib"));
        QCOMPARE(row.size(), 1);
        // The indexes follow the column order of the SELECT above, so a column added in the middle
        // shifts all later checks.
        QCOMPARE(row[0].value(0).toInt(), 1);
        QCOMPARE(row[0].value(1).toString(), QStringLiteral("LC-1"));
        QCOMPARE(row[0].value(2).toString(), QStringLiteral("绿茶"));
        // Never typed: LC is made from the initials of the name, lü and cha. It is unrelated to
        // the LC in the goods number.
        QCOMPARE(row[0].value(3).toString(), QStringLiteral("LC"));
        QCOMPARE(row[0].value(4).toString(), QStringLiteral("盒"));
        QCOMPARE(row[0].value(5).toDouble(), 5.0);
        QCOMPARE(row[0].value(6).toDouble(), 3.0);
        QCOMPARE(row[0].value(7).toDouble(), 12.0);
        QCOMPARE(row[0].value(8).toDouble(), 0.0);
        // Nothing was entered for this column, so 1 is the default of a new record, as are the 0
        // points above and the 2 price decimals below.
        QCOMPARE(row[0].value(9).toDouble(), 1.0);
        QCOMPARE(row[0].value(10).toDouble(), 0.0);
        QCOMPARE(row[0].value(11).toInt(), 2);
        QCOMPARE(row[0].value(12).toString(), QStringLiteral("2024-05-06 00:00:00"));
    }

    // Yes to the question after saving keeps the window open on a blank record in add mode. The
    // second goods is then filled in and saved through the same window, and two rows prove that it
    // did not overwrite the first.
    void goOnStartsAnotherGoods()
    {
        auto editor = newGoodsEditor();
        Prompt::setNextAnswer(Prompt::Yes);
        clickButton(editor.get(), "BB_Save");
        QVERIFY(editor->isVisible());
        QCOMPARE(editor->mode(), TFEditGoodsLib::Mode::Add);
        QVERIFY(edit(editor.get(), "DBE_GoosName")->text().isEmpty());
        type(editor.get(), "DBE_GoosName", QStringLiteral("红茶"));
        combo(editor.get(), "cbbUnit")->setEditText(QStringLiteral("盒"));
        type(editor.get(), "DBE_price", QStringLiteral("8"));
        type(editor.get(), "DBE_BuyNowPrice", QStringLiteral("6"));
        Prompt::setNextAnswer(Prompt::No);
        clickButton(editor.get(), "BB_Save");
        QCOMPARE(value(QStringLiteral("SELECT count(*) FROM S_GoodsLib")).toInt(), 2);
    }

    // The rows sit on the edges of the checks: a price of 0 passes but an empty one does not, and
    // a cost equal to the price passes while 5.01 against 5.00 is refused. The focus column names
    // the field the user is sent back to.
    void checksShowTheirTextAndField_data()
    {
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("cost");
        QTest::addColumn<QString>("text"); // empty: saved
        QTest::addColumn<QString>("focus");
        QTest::newRow("price 0 accepted") << "0" << "0" << "" << "";
        QTest::newRow("empty price refused") << "" << "3" << "请填写零售单价！" << "DBE_price";
        QTest::newRow("equal cost") << "5.00" << "5.00" << "" << "";
        QTest::newRow("cost a cent above") << "5.00" << "5.01" << "成本单价不能大于零售价。" << "DBE_BuyNowPrice";
        // The whole part has 13 digits where 9 are allowed. The cost of 3 is below the price, so
        // the cost check cannot be what refuses it.
        QTest::newRow("13-digit barcode as the price") << "6901234567890" << "3"
                                                       << "默认零售价数字太大了，整数部分最多9位！" << "DBE_price";
    }
    // Calls saveGoods directly instead of clicking Save. The button would go on to ask about
    // another record, and the last prompt would then no longer be the result of the check.
    void checksShowTheirTextAndField()
    {
        QFETCH(QString, price);
        QFETCH(QString, cost);
        QFETCH(QString, text);
        QFETCH(QString, focus);
        auto editor = newGoodsEditor();
        type(editor.get(), "DBE_price", price);
        type(editor.get(), "DBE_BuyNowPrice", cost);
        Prompt::clearHistory();
        // A cost of 0 counts as no cost and raises the question tested in missingCostQuestion. The
        // other rows either have a cost or fail, and need no answer.
        if (cost == QLatin1String("0"))
            Prompt::setNextAnswer(Prompt::No); // go on without a cost
        QVERIFY(editor->saveGoods() == text.isEmpty());
        if (text.isEmpty()) {
            QCOMPARE(Prompt::lastText(), QStringLiteral("保存完成！"));
            QCOMPARE(value(QStringLiteral("SELECT BuyNowPrice FROM S_GoodsLib")).toDouble(), cost.toDouble());
        } else {
            QCOMPARE(Prompt::lastText(), text);
            QCOMPARE(Prompt::history().last().kind, Prompt::Warning);
            QCOMPARE(QApplication::focusWidget(), edit(editor.get(), focus.toLatin1().constData()));
            // A refused save must leave no row behind, not even a partly filled one.
            QCOMPARE(value(QStringLiteral("SELECT count(*) FROM S_GoodsLib")).toInt(), 0);
        }
    }

    // The question asks whether to go back and check, so Yes refuses the save and puts the focus
    // on the cost, while No saves the goods without one.
    void missingCostQuestion()
    {
        auto editor = newGoodsEditor();
        edit(editor.get(), "DBE_BuyNowPrice")->clear();
        Prompt::clearHistory();
        Prompt::setNextAnswer(Prompt::Yes);
        QVERIFY(!editor->saveGoods());
        QCOMPARE(Prompt::lastText(), QStringLiteral("您没有填写成本单价，利润统计数据将不准确，返回检查吗？"));
        QCOMPARE(QApplication::focusWidget(), edit(editor.get(), "DBE_BuyNowPrice"));
        QCOMPARE(value(QStringLiteral("SELECT count(*) FROM S_GoodsLib")).toInt(), 0);

        Prompt::setNextAnswer(Prompt::No);
        QVERIFY(editor->saveGoods());
        QCOMPARE(value(QStringLiteral("SELECT BuyNowPrice FROM S_GoodsLib")).toDouble(), 0.0);
    }

    // The spin box holds the number of decimals for sale, purchase and cost price. Raising it from
    // the stored 2 to 3 turns 10 into 10.000 and 2.5 into 2.500 at once, without saving.
    void priceDecimalsFollowTheSpin()
    {
        const int id = addGoods(QStringLiteral("A1"), 2.5);
        TFEditGoodsLib editor;
        editor.EditState(QString::number(id));
        editor.show();
        child<QSpinBox>(&editor, "cxDBSpinEdit1")->setValue(3);
        QCOMPARE(edit(&editor, "DBE_price")->text(), QStringLiteral("10.000"));
        QCOMPARE(edit(&editor, "DBE_LastPrice")->text(), QStringLiteral("0.000"));
        QCOMPARE(edit(&editor, "DBE_BuyNowPrice")->text(), QStringLiteral("2.500"));
        QCOMPARE(edit(&editor, "DBNumberEditEh1")->text(), QString()); // wholesale: always two, empty here
        child<QSpinBox>(&editor, "cxDBSpinEdit1")->setValue(6);
        QCOMPARE(edit(&editor, "DBE_price")->text(), QStringLiteral("10.000000"));
        // The record in memory already follows the spin box, although nothing has been written to
        // the database.
        QCOMPARE(editor.row().value(QStringLiteral("IntDef1")).toInt(), 6);
    }

    // With NULL stored for the decimals the editor fills in 2, and that alone counts as a change.
    // The goods is therefore asked about on closing although the user touched nothing.
    void oldGoodsWithoutDecimalsAsksOnClosing()
    {
        const int id = addGoods(QStringLiteral("A1"), 2.5, QVariant());
        TFEditGoodsLib editor;
        editor.EditState(QString::number(id));
        editor.show();
        QCOMPARE(child<QSpinBox>(&editor, "cxDBSpinEdit1")->value(), 2);
        QCOMPARE(edit(&editor, "DBE_price")->text(), QStringLiteral("10.00"));
        QVERIFY(child<QPushButton>(&editor, "BB_append")->isHidden());
        QCOMPARE(editor.mode(), TFEditGoodsLib::Mode::Edit);

        // Cancel has to keep the window open with the change still pending, or the second click on
        // close would have nothing to ask about.
        Prompt::setNextAnswer(Prompt::Cancel);
        clickButton(&editor, "BB_exit");
        QCOMPARE(Prompt::lastText(), QStringLiteral("商品资料已经被修改，是否保存？"));
        QVERIFY(editor.isVisible());

        Prompt::setNextAnswer(Prompt::Yes);
        clickButton(&editor, "BB_exit");
        QVERIFY(!editor.isVisible());
        QCOMPARE(editor.result(), int(TFEditGoodsLib::Saved));
        QCOMPARE(value(QStringLiteral("SELECT IntDef1 FROM S_GoodsLib WHERE GoodsLibId = ?"), {id}).toInt(), 2);
    }

    // The counterpart of the test above: the decimals are stored as 2, nothing is filled in on
    // loading, and closing stays silent. History is cleared after loading so that only prompts
    // raised by closing count.
    void unchangedGoodsClosesWithoutQuestion()
    {
        const int id = addGoods(QStringLiteral("A1"), 2.5);
        TFEditGoodsLib editor;
        editor.EditState(QString::number(id));
        editor.show();
        Prompt::clearHistory();
        clickButton(&editor, "BB_exit");
        QVERIFY(!editor.isVisible());
        QVERIFY(Prompt::history().isEmpty());
        QCOMPARE(editor.result(), int(TFEditGoodsLib::Unchanged));
    }

    // The warning comes from EditState itself; the window is never shown here.
    void goodsWithoutCostIsWarnedOfOnOpening()
    {
        const int id = addGoods(QStringLiteral("A1"), 0.0);
        TFEditGoodsLib editor;
        editor.EditState(QString::number(id));
        QCOMPARE(Prompt::lastText(), QStringLiteral("该商品没有填写成本单价，利润统计数据将不准确！"));
        QCOMPARE(Prompt::history().last().kind, Prompt::Warning);
    }

    void newUnitJoinsTheListAtTheFirstSave()
    {
        m_fixture->write(QStringLiteral("GoodsUnit.ini"), "瓶\r\n个\r\n");
        {
            auto editor = newGoodsEditor();
            // The file has the two units the other way round, so the list is sorted on loading.
            QCOMPARE(comboItems(combo(editor.get(), "cbbUnit")), (QStringList{QStringLiteral("个"), QStringLiteral("瓶")}));
            combo(editor.get(), "cbbUnit")->setEditText(QStringLiteral("盒"));
            combo(editor.get(), "cbbWhereput")->setEditText(QStringLiteral("A架"));
            Prompt::setNextAnswer(Prompt::No);
            clickButton(editor.get(), "BB_Save");
        }
        // The new unit is sorted in, not appended. The order matches the pinyin ge, he, ping; by
        // code point 瓶 (U+74F6) would come before 盒 (U+76D2).
        QCOMPARE(m_fixture->read(QStringLiteral("GoodsUnit.ini")), QByteArray("个\r\n盒\r\n瓶\r\n"));
        // This test never wrote that file, so the save has to create the list of places from the
        // single entry typed.
        QCOMPARE(m_fixture->read(QStringLiteral("GoodsWhere.ini")), QByteArray("A架\r\n"));
        QCOMPARE(value(QStringLiteral("SELECT StrDef3 FROM S_GoodsLib")).toString(), QStringLiteral("A架"));
        // A second editor must read the list from the file again. It is filled in the constructor,
        // so no show is needed.
        TFEditGoodsLib next;
        QCOMPARE(comboItems(combo(&next, "cbbUnit")),
                 (QStringList{QStringLiteral("个"), QStringLiteral("盒"), QStringLiteral("瓶")}));
    }

    void unitListIsEditedThroughThePickListEditor()
    {
        m_fixture->write(QStringLiteral("GoodsUnit.ini"), "个\r\n");
        TFEditGoodsLib editor;
        editor.show();
        combo(&editor, "cbbUnit")->setEditText(QStringLiteral("箱"));
        QString caption;
        // The driver must exist before the click, because its callback is what closes the list
        // window opened by it. The caption is only copied here and compared later: a failing
        // QCOMPARE would return from the lambda, not from the test.
        WindowDriver<TFHowSendList> driver([&](TFHowSendList *list) {
            caption = list->windowTitle();
            // Stands in for the user's editing by changing the file the unit list is read from.
            // Accepting the window then makes the editor reload it.
            m_fixture->write(QStringLiteral("GoodsUnit.ini"), "个\r\n件\r\n");
            list->done(QDialog::Accepted);
        });
        clickButton(&editor, "SB_Unit");
        QCOMPARE(driver.seen(), 1);
        QCOMPARE(caption, QStringLiteral("编辑单位名称"));
        QCOMPARE(comboItems(combo(&editor, "cbbUnit")), (QStringList{QStringLiteral("个"), QStringLiteral("件")}));
        // The typed unit is in neither the old nor the new list, and reloading the items must not
        // wipe it.
        QCOMPARE(combo(&editor, "cbbUnit")->currentText(), QStringLiteral("箱"));
    }

    void duplicateNumberIsAskedInAddModeOnly()
    {
        const int id = addGoods(QStringLiteral("A1"), 2.0);
        auto editor = newGoodsEditor();
        Prompt::clearHistory();
        Prompt::setNextAnswer(Prompt::No);
        // Differs from the stored A1 only in case, so the comparison has to ignore case for the
        // question to appear.
        type(editor.get(), "dbedtGoodsNo", QStringLiteral("a1"));
        // The check runs when the field loses the focus. Typing did not give it the focus, so it
        // is entered here and left on the next line. Answering No brings the user back to it.
        edit(editor.get(), "dbedtGoodsNo")->setFocus();
        edit(editor.get(), "DBE_GoosName")->setFocus();
        QCOMPARE(Prompt::lastText(), QStringLiteral("该货号已存在，是否继续？"));
        QCOMPARE(QApplication::focusWidget(), edit(editor.get(), "dbedtGoodsNo"));

        TFEditGoodsLib existing;
        existing.EditState(QString::number(id));
        existing.show();
        // The first editor is still open and active. Without switching windows the focus changes
        // below would not be delivered, and the empty history would prove nothing.
        existing.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&existing));
        Prompt::clearHistory();
        edit(&existing, "dbedtGoodsNo")->setFocus();
        edit(&existing, "DBE_GoosName")->setFocus();
        // The goods finds its own number in the table here, which must not count as a duplicate.
        QVERIFY(Prompt::history().isEmpty());
    }

    void nameChangeRecomputesPinyin()
    {
        auto editor = newGoodsEditor();
        QCOMPARE(edit(editor.get(), "DBEdit1")->text(), QStringLiteral("LC"));
        type(editor.get(), "DBEdit1", QStringLiteral("LVCHA"));
        QCOMPARE(editor->row().value(QStringLiteral("GOODSPY")).toString(), QStringLiteral("LVCHA"));
        // A new name replaces even a code typed by hand: LVCHA is lost. Chinese characters give
        // their initials, H and C, and Latin letters are kept as they are, case included, which
        // makes HCabc.
        type(editor.get(), "DBE_GoosName", QStringLiteral("红茶abc"));
        QCOMPARE(edit(editor.get(), "DBEdit1")->text(), QStringLiteral("HCabc"));
    }

    void stockValueAndCostFromPurchasePrice()
    {
        auto editor = newGoodsEditor();
        edit(editor.get(), "DBE_BuyNowPrice")->clear();
        type(editor.get(), "DBE_LastPrice", QStringLiteral("0.85"));
        // Emitted by hand, since typing neither presses Return nor leaves the field. An empty cost
        // then takes over the purchase price, while one already present is kept, as the end of the
        // test shows.
        emit edit(editor.get(), "DBE_LastPrice")->editingFinished();
        QCOMPARE(edit(editor.get(), "DBE_BuyNowPrice")->text(), QStringLiteral("0.85"));
        type(editor.get(), "DBE_stockNum", QStringLiteral("1.5"));
        // 1.5 × 0.85 is 1.275, shown as 1.28. As a double the product lies just under 1.275, so
        // plain formatting to two decimals would give 1.27; the rounding has to allow for that.
        QCOMPARE(edit(editor.get(), "CE_StockMoney")->text(), QStringLiteral("1.28"));
        // A lone minus sign is what the field holds while a negative stock is being typed. It is
        // not a number yet and must count as 0.
        type(editor.get(), "DBE_stockNum", QStringLiteral("-"));
        QCOMPARE(edit(editor.get(), "CE_StockMoney")->text(), QStringLiteral("0.00"));
        // A cost already there stays.
        type(editor.get(), "DBE_LastPrice", QStringLiteral("0.90"));
        emit edit(editor.get(), "DBE_LastPrice")->editingFinished();
        QCOMPARE(edit(editor.get(), "DBE_BuyNowPrice")->text(), QStringLiteral("0.85"));
    }

    void stockTakesThreeDecimalsWhenConfigured()
    {
        // Written before the editor is made, so that the setting is there when the stock of 4 is
        // formatted.
        m_fixture->write(QStringLiteral("retailconfig.ini"), "[OTHER]\r\nAmountDec=3\r\n");
        const int id = addGoods(QStringLiteral("A1"), 2.0);
        TFEditGoodsLib editor;
        editor.EditState(QString::number(id));
        QCOMPARE(edit(&editor, "DBE_stockNum")->text(), QStringLiteral("4.000"));
    }

    // Saving a cost for goods that had none also fills it into sales already made. One of the two
    // sales is made to fail, which shows that each sale is updated on its own: the good one keeps
    // its new values and the other stays untouched.
    void savedCostReachesEarlierSales()
    {
        const int id = addGoods(QStringLiteral("A1"), QVariant(), 3);
        QVERIFY(Sql::exec(QStringLiteral("INSERT INTO S_SaleMaster (SaleNo, mrefDef1, mintDef1) VALUES ('202405010001', 0, 0), "
                                         "('202405010002', 0, 0)")));
        QVERIFY(Sql::exec(QStringLiteral("INSERT INTO S_SaleSlave (SaleNo, GoodsLibId, SaleSlaveAmount, SaleSlaveMoney) "
                                         "VALUES ('202405010001', ?, 2, 20), ('202405010002', ?, 1, 10)"),
                          {id, id}));
        // ABORT undoes only the statement that hit the trigger. The sale line of that number must
        // still end up without a cost, so a failing header may not leave its lines changed. A TEMP
        // trigger belongs to the connection and vanishes with it.
        QVERIFY(Sql::exec(QStringLiteral("CREATE TEMP TRIGGER refuse_header BEFORE UPDATE ON S_SaleMaster "
                                         "WHEN OLD.SaleNo = '202405010002' BEGIN SELECT RAISE(ABORT, 'busy'); END")));
        TFEditGoodsLib editor;
        editor.EditState(QString::number(id));
        editor.show();
        // Fits the three decimals given to addGoods, so the goods itself keeps 3.456 unrounded.
        type(&editor, "DBE_BuyNowPrice", QStringLiteral("3.456"));
        Prompt::clearHistory();
        clickButton(&editor, "BB_Save");
        // The save is reported first and the failed sale after it. The goods stays saved and the
        // window closes in spite of the error; the question about another record does not come up
        // when editing.
        QCOMPARE(Prompt::history().size(), 2);
        QCOMPARE(Prompt::history()[0].text, QStringLiteral("保存完成！"));
        QCOMPARE(Prompt::history()[1].kind, Prompt::Error);
        QVERIFY(Prompt::history()[1].text.startsWith(QStringLiteral("更新销售单出错：")));
        QVERIFY(!editor.isVisible());
        QCOMPARE(value(QStringLiteral("SELECT BuyNowPrice FROM S_GoodsLib WHERE GoodsLibId = ?"), {id}).toDouble(), 3.456);
        QCOMPARE(value(QStringLiteral("SELECT srefDef1 FROM S_SaleSlave WHERE SaleNo = '202405010001'")).toDouble(), 3.46);
        // The cost is rounded to 3.46 before it is multiplied: 20 − 2 × 3.46 = 13.08. With 3.456
        // the profit would come to 13.088 and round to 13.09.
        QCOMPARE(value(QStringLiteral("SELECT mrefDef1 FROM S_SaleMaster WHERE SaleNo = '202405010001'")).toDouble(), 13.08);
        QVERIFY(value(QStringLiteral("SELECT srefDef1 FROM S_SaleSlave WHERE SaleNo = '202405010002'")).isNull());
    }

    void stockAndCostsLockedWithoutTheRight()
    {
        // Comes before the editor is made, which sets up its fields from the rights loaded at that
        // time.
        loginWith(QStringLiteral("L6"));
        const int id = addGoods(QStringLiteral("A1"), 2.0);
        TFEditGoodsLib editor;
        editor.EditState(QString::number(id));
        editor.show();
        QVERIFY(!edit(&editor, "DBE_stockNum")->isEnabled());
        for (const char *name : {"DBE_LastPrice", "DBE_BuyNowPrice"}) {
            // The name is passed on so that a failure tells which of the two fields it was.
            QVERIFY2(!edit(&editor, name)->isEnabled(), name);
            QCOMPARE(edit(&editor, name)->echoMode(), QLineEdit::Password);
        }
        // The stock value has to be masked too: 8 divided by a stock of 4 would give away the cost
        // of 2.
        QCOMPARE(edit(&editor, "CE_StockMoney")->echoMode(), QLineEdit::Password);
        QVERIFY(child<QPushButton>(&editor, "SBBuyList")->isHidden());
        QVERIFY(edit(&editor, "DBE_price")->isEnabled());
        QCOMPARE(edit(&editor, "DBE_price")->echoMode(), QLineEdit::Normal);
    }

    // This right covers the purchase list alone. The button is hidden, not just disabled as it is
    // for a window without goods, and the stock can still be edited.
    void purchaseDetailHiddenWithoutL8()
    {
        loginWith(QStringLiteral("L8"));
        TFEditGoodsLib editor;
        QVERIFY(child<QPushButton>(&editor, "SBBuyList")->isHidden());
        QVERIFY(edit(&editor, "DBE_stockNum")->isEnabled());
    }

    // Having any path, even a bad one, makes the window taller, from 491 to 594. An invalid QSize
    // means that no picture is expected. The tall picture is scaled from 200 to 102 high, and its
    // width by the same factor from 100 to 51; the small one is not enlarged.
    void picture_data()
    {
        QTest::addColumn<QString>("file"); // "": no path; "missing": a path to nothing
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("noPicShown");
        QTest::addColumn<QString>("noPicText");
        QTest::addColumn<QSize>("shown");
        QTest::newRow("no path") << "" << 491 << false << "无图片" << QSize();
        QTest::newRow("missing file") << "missing" << 594 << true << "图片文件不存在" << QSize();
        QTest::newRow("metafile") << "logo.wmf" << 594 << true << "不支持的图片格式" << QSize();
        QTest::newRow("tall picture") << "tall.jpg" << 594 << false << "" << QSize(51, 102);
        QTest::newRow("small picture") << "small.bmp" << 594 << false << "" << QSize(40, 30);
    }
    void picture()
    {
        QFETCH(QString, file);
        QFETCH(int, height);
        QFETCH(bool, noPicShown);
        QFETCH(QString, noPicText);
        QFETCH(QSize, shown);
        QImage tall(100, 200, QImage::Format_RGB32);
        tall.fill(Qt::red);
        QVERIFY(tall.save(m_fixture->file(QStringLiteral("tall.jpg"))));
        QImage small(40, 30, QImage::Format_RGB32);
        small.fill(Qt::blue);
        QVERIFY(small.save(m_fixture->file(QStringLiteral("small.bmp"))));
        // The file has to exist, or this row would end in the message for a missing file instead
        // of the one for an unsupported format.
        m_fixture->write(QStringLiteral("logo.wmf"), QByteArray("\xd7\xcd\xc6\x9a", 4) + QByteArray(40, '\0'));

        TFEditGoodsLib editor;
        editor.show();
        // The name "missing" also becomes a full path in the fixture's folder, but no file is ever
        // made there.
        const QString path = file.isEmpty() ? QString() : m_fixture->file(file);
        if (!path.isEmpty()) {
            // Has to be set before the click, which asks for the file name. The row without a path
            // skips Browse and checks the window as it opens.
            FileDialog::setNextFileName(path);
            clickButton(&editor, "btnBrowse");
        }
        QCOMPARE(edit(&editor, "DBE_Photo")->text(), path);
        QCOMPARE(editor.height(), height);
        auto *noPic = child<QLabel>(&editor, "lblNoPic");
        QCOMPARE(noPic->isVisible(), noPicShown);
        if (noPicShown)
            QCOMPARE(noPic->text(), noPicText);
        auto *picture = child<QLabel>(&editor, "imgPhoto");
        QCOMPARE(child<QLabel>(&editor, "lblShowTrue")->isVisible(), shown.isValid());
        if (shown.isValid()) {
            QCOMPARE(picture->pixmap().size(), shown);
            QTest::mouseClick(picture, Qt::LeftButton);
            // Exactly one entry is expected, which holds because init empties the list before
            // every data row.
            QCOMPARE(ShellOpen::opened(), QList<QUrl>{QUrl::fromLocalFile(path)});
        }
        // The path is kept in the record even when the picture cannot be shown.
        QCOMPARE(editor.row().value(QStringLiteral("GoodsPic")).toString(), path);
    }

    // Return in a dialog normally presses its default button. Here it has to act like Tab, so the
    // window must still be open afterwards.
    void enterMovesToTheNextField()
    {
        TFEditGoodsLib editor;
        editor.show();
        QVERIFY(QTest::qWaitForWindowActive(&editor));
        edit(&editor, "DBE_GoosName")->setFocus();
        QTest::keyClick(edit(&editor, "DBE_GoosName"), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), edit(&editor, "DBEdit1"));
        QVERIFY(editor.isVisible());
    }

    void keystrokesPendingAtCreationAreDropped()
    {
        QLineEdit opener;
        opener.show();
        // The event is queued, not delivered, and the queue takes ownership of it, which is why it
        // is made with new. Constructing the editor must discard it; otherwise processEvents below
        // would put an x into the opener.
        QCoreApplication::postEvent(&opener, new QKeyEvent(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x")));
        TFEditGoodsLib editor;
        QCoreApplication::processEvents();
        QVERIFY(opener.text().isEmpty());
    }
};

// Creates the QApplication that the widgets need and runs the tests. The .moc include after it is
// required because a class with Q_OBJECT is defined in a .cpp file.
QTEST_MAIN(TestEditGoods)
#include "test_edit_goods.moc"
