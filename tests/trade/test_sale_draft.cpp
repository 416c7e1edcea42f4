/*
 * Checks the arithmetic and the texts of a sale while it is being entered. A draft starts with one
 * empty line; lines are filled from a goods record, and the setters then recompute money, discount
 * and points together, which is why the tests look at several values after one edit. Amounts are
 * decimals and are compared as text, so a difference in rounding cannot hide behind a tolerance.
 * Most of this needs no files or database; the last test opens one for order numbers and the last
 * price paid.
 */
#include "core/Database.h"
#include "core/RecordNumbers.h"
#include "core/Sql.h"
#include "trade/SaleDraft.h"

#include "SchemaFixture.h"
#include "TestSupport.h"

#include <QFile>
#include <QSqlField>
#include <QtTest>

#include <memory>

namespace {

// Takes the parsed value without checking it, so it may be given only literals that are readable
// numbers.
Decimal dec(const char *text)
{
    return *Decimal::parse(QString::fromLatin1(text));
}

// Keeps a missing value apart from 0, which matters for a discount: none at all is different from
// a discount of 0.
QString text(const std::optional<Decimal> &value)
{
    return value ? value->shortestText() : QStringLiteral("<none>");
}

// Builds a goods row with the column names fillLine() reads. RealDef1 carries the wholesale price,
// StrDef2 the remark of the line, and IntDef1 the number of price decimals, which is null unless a
// test passes it.
QSqlRecord goodsRecord(int id, const QVariant &price, const QVariant &wholesale, const QVariant &intDef1 = QVariant(),
                       const QVariant &points = 2)
{
    QSqlRecord r;
    const QList<QPair<QString, QVariant>> fields{
        {u"GoodsLibId"_qs, id}, {u"GoodsNo"_qs, QStringLiteral("N%1").arg(id)}, {u"GoodsBar"_qs, QStringLiteral("69%1").arg(id)},
        {u"GoodsName"_qs, QStringLiteral("商品%1").arg(id)}, {u"GoodsUnit"_qs, u"个"_qs}, {u"GoodsPoint"_qs, points},
        {u"GoodsPrice"_qs, price}, {u"RealDef1"_qs, wholesale}, {u"StrDef1"_qs, u"大号"_qs}, {u"StrDef2"_qs, u"赠品"_qs},
        {u"BuyNowPrice"_qs, 6.0}, {u"IntDef1"_qs, intDef1}};
    for (const auto &f : fields) {
        QSqlField field(f.first, f.second.metaType());
        field.setValue(f.second);
        r.append(field);
    }
    return r;
}

} // namespace

class TestSaleDraft : public QObject
{
    Q_OBJECT

    // A draft of one line of 2 x 10.00 with 2 points a piece.
    static SaleDraft twoAtTen()
    {
        SaleDraft draft = SaleDraft::start(RetailConfig(), QDate(2025, 3, 9), false, std::nullopt, u"202503090001"_qs);
        draft.fillLine(0, goodsRecord(1, 10.0, 8.0), QString());
        draft.setAmount(0, u"2"_qs);
        return draft;
    }

private slots:
    void lineMoney_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("discount");
        QTest::addColumn<QString>("money");
        QTest::newRow("no discount") << "2" << "10.00" << "" << "20";
        // The discount is rounded to two decimals before it is applied: 0.875 becomes 0.88, and 20
        // x 0.88 = 17.6. Unrounded it would be 17.5.
        QTest::newRow("discount rounded first") << "2" << "10.00" << "0.875" << "17.6";
        // In binary 1 x 1.50 x 0.85 is 1.2749999…: the exact 1.2750 rounds up.
        QTest::newRow("half cent up") << "1" << "1.50" << "0.85" << "1.28";
        QTest::newRow("return") << "-1" << "10.00" << "" << "-10";
        // -1.275 becomes -1.28, so a return gives back exactly what the sale of the same goods
        // took.
        QTest::newRow("return half cent away from zero") << "-1" << "1.50" << "0.85" << "-1.28";
        // An unreadable amount counts as 0 but an unreadable discount as 1, so the one makes the
        // line worth nothing and the other leaves its full price.
        QTest::newRow("unreadable amount is 0") << "x" << "10" << "" << "0";
        QTest::newRow("unreadable discount is 1") << "3" << "1.1" << "abc" << "3.3";
        // 3 x 0.3333 = 0.9999, which rounds to 1.00 because line money is kept in cents even when
        // the price is not.
        QTest::newRow("four-decimal price") << "3" << "0.3333" << "" << "1";
    }
    void lineMoney()
    {
        QFETCH(QString, amount);
        QFETCH(QString, price);
        QFETCH(QString, discount);
        QFETCH(QString, money);
        QCOMPARE(SaleDraft::calcLineMoney(amount, price, discount).shortestText(), money);
    }

    // Cell edits on a line of 2 x 10.00: what each leaves in money, discount and points.
    void cellEdits_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("money");
        QTest::addColumn<QString>("discount");
        QTest::addColumn<QString>("points");
        const int ok = int(SaleDraft::Edit::Applied);
        // The line keeps the discount as typed, 0.875, although its money is worked out with 0.88.
        QTest::newRow("discount 0.875") << "discount" << "0.875" << ok << "17.6" << "0.875" << "4";
        // Typing the money works backwards: 17 / 20 = 0.85.
        QTest::newRow("money gives discount") << "money" << "17.00" << ok << "17" << "0.85" << "4";
        // Paying the full price would be a discount of 1, which is stored as no discount.
        QTest::newRow("money of the full price clears it") << "money" << "20.00" << ok << "20" << "<none>" << "4";
        // 25 / 20 = 1.25 is not a valid discount. The typed money is kept all the same and the
        // discount left out, so this result is a notice and not a refusal, unlike the two discount
        // rows below.
        QTest::newRow("money over the full price stays")
            << "money" << "25.00" << int(SaleDraft::Edit::MoneyDiscountRange) << "25" << "<none>" << "4";
        QTest::newRow("discount letters refused") << "discount" << "abc" << int(SaleDraft::Edit::DiscountRange) << "20"
                                                  << "<none>" << "4";
        QTest::newRow("discount above 1 refused") << "discount" << "1.2" << int(SaleDraft::Edit::DiscountRange) << "20"
                                                  << "<none>" << "4";
        // Points follow the amount, -1 x 2 = -2. A new price, as in the next row, leaves them
        // alone.
        QTest::newRow("return") << "amount" << "-1" << ok << "-10" << "<none>" << "-2";
        QTest::newRow("price") << "price" << "12.5" << ok << "25" << "<none>" << "4";
    }
    void cellEdits()
    {
        QFETCH(QString, column);
        QFETCH(QString, typed);
        QFETCH(int, outcome);
        QFETCH(QString, money);
        QFETCH(QString, discount);
        QFETCH(QString, points);

        SaleDraft draft = twoAtTen();
        SaleDraft::Edit edit = SaleDraft::Edit::Unchanged;
        if (column == u"discount")
            edit = draft.setDiscount(0, typed);
        else if (column == u"money")
            edit = draft.setMoney(0, typed);
        else if (column == u"amount")
            edit = draft.setAmount(0, typed);
        else
            edit = draft.setPrice(0, typed);
        QCOMPARE(int(edit), outcome);
        QCOMPARE(draft.lines[0].money.shortestText(), money);
        QCOMPARE(text(draft.lines[0].discount), discount);
        QCOMPARE(draft.lines[0].points.shortestText(), points);
    }

    void moneyTypedOnAZeroLineKeepsTheDiscount()
    {
        SaleDraft draft = twoAtTen();
        QCOMPARE(draft.setDiscount(0, u"0.9"_qs), SaleDraft::Edit::Applied);
        // With an amount of 0 the full price is 0 too, so no discount can be worked out by
        // dividing by it. The typed 5 is accepted and the earlier 0.9 stays.
        draft.setAmount(0, u"0"_qs);
        QCOMPARE(draft.setMoney(0, u"5"_qs), SaleDraft::Edit::Applied);
        QCOMPARE(text(draft.lines[0].discount), u"0.9"_qs);
        QCOMPARE(draft.lines[0].money.shortestText(), u"5"_qs);
    }

    void batchDiscountKeepsFourDecimals()
    {
        SaleDraft draft = SaleDraft::start(RetailConfig(), QDate(2025, 3, 9), false, std::nullopt, u"202503090001"_qs);
        draft.fillLine(0, goodsRecord(1, 33.33, 0.0), QString());
        draft.fillLine(draft.appendLine(), goodsRecord(2, 33.33, 0.0), QString());
        draft.fillLine(draft.appendLine(), goodsRecord(3, 33.34, 0.0), QString());
        QCOMPARE(draft.total().toText(2), u"100.00"_qs);
        // The same ratio, 85 / 100 = 0.85, goes to every line: 33.33 x 0.85 = 28.3305 and 33.34 x
        // 0.85 = 28.339. Unlike an edit of a single line, this does not round to cents, and the
        // three lines add up to exactly 85.
        QVERIFY(draft.applyBatchTotal(dec("85.00")));
        QCOMPARE(draft.lines[0].money.shortestText(), u"28.3305"_qs);
        QCOMPARE(draft.lines[2].money.shortestText(), u"28.339"_qs);
        QCOMPARE(text(draft.lines[0].discount), u"0.85"_qs);
        QCOMPARE(draft.total().toText(2), u"85.00"_qs);

        SaleDraft empty = SaleDraft::start(RetailConfig(), QDate(2025, 3, 9), false, std::nullopt, QString());
        // A draft without goods has a total of 0 and so no ratio to spread. The call returns
        // false.
        QVERIFY(!empty.applyBatchTotal(dec("10")));
    }

    void paymentFollowsTheDate_data()
    {
        QTest::addColumn<bool>("unpaidByDefault");
        QTest::addColumn<QDate>("sendDate");
        QTest::addColumn<QString>("received");
        QTest::addColumn<QString>("notReceived");
        // Without a send date the whole 20 is owed; with one it counts as received. Both sums are
        // asked for after the amount was set, so they must follow the current total.
        QTest::newRow("DefaultPay.ini present") << true << QDate() << "0.00" << "20.00";
        QTest::newRow("absent") << false << QDate(2025, 3, 9) << "20.00" << "0.00";
    }
    void paymentFollowsTheDate()
    {
        QFETCH(bool, unpaidByDefault);
        QFETCH(QDate, sendDate);
        QFETCH(QString, received);
        QFETCH(QString, notReceived);
        SaleDraft draft = SaleDraft::start(RetailConfig(), QDate(2025, 3, 9), unpaidByDefault, std::nullopt, QString());
        QCOMPARE(draft.sendDate, sendDate);
        draft.fillLine(0, goodsRecord(1, 10.0, 8.0), QString());
        draft.setAmount(0, u"2"_qs);
        QCOMPARE(draft.received().toText(2), received);
        QCOMPARE(draft.notReceived().toText(2), notReceived);
    }

    void amountFormat_data()
    {
        QTest::addColumn<int>("amountDec");
        QTest::addColumn<QString>("format");
        QTest::newRow("0") << 0 << "0";
        QTest::newRow("3") << 3 << "0.000";
        // Just 0 and 3 have a format of their own. A setting of 1 gives two decimals, not one.
        QTest::newRow("1") << 1 << "0.00";
        QTest::newRow("2") << 2 << "0.00";
    }
    void amountFormat()
    {
        QFETCH(int, amountDec);
        QFETCH(QString, format);
        QCOMPARE(SaleDraft::amountFormat(amountDec), format);
    }

    void priceFormatOnlyWidens()
    {
        SaleDraft draft = SaleDraft::start(RetailConfig(), QDate(2025, 3, 9), false, std::nullopt, QString());
        // IntDef1 of 3 widens the format for the whole draft. Goods with fewer decimals, added
        // later, must not narrow it, or the first price 1.234 would be shown cut short.
        draft.fillLine(0, goodsRecord(1, 1.234, 1.0, 3), QString());
        QCOMPARE(draft.priceFormat, u"0.000"_qs);
        draft.fillLine(draft.appendLine(), goodsRecord(2, 1.5, 1.0, 1), QString());
        QCOMPARE(draft.priceFormat, u"0.000"_qs);
        SaleDraft plain = SaleDraft::start(RetailConfig(), QDate(2025, 3, 9), false, std::nullopt, QString());
        plain.fillLine(0, goodsRecord(1, 1.5, 1.0, 1), QString());
        QCOMPARE(plain.priceFormat, u"0.00"_qs);
    }

    // The mode decides the price of a line when it is filled, never later.
    void priceModeAtFill()
    {
        RetailConfig config;
        config.whole.send = u"物流"_qs;
        config.whole.pay = u"月结"_qs;
        config.retail.pay = u"现金"_qs;
        SaleDraft draft = SaleDraft::start(config, QDate(2025, 3, 9), false, std::nullopt, QString());
        // A new draft starts in retail mode and takes its way of paying from the retail settings.
        QCOMPARE(draft.howPay, u"现金"_qs);
        draft.fillLine(0, goodsRecord(1, 10.0, 8.0), QString());
        QCOMPARE(text(draft.lines[0].price), u"10"_qs);
        // Mode 1 is wholesale: sending and paying switch at once to the wholesale settings, while
        // the line already filled keeps its price of 10.
        draft.applyPriceMode(1);
        QCOMPARE(draft.howSend, u"物流"_qs);
        QCOMPARE(draft.howPay, u"月结"_qs);
        QCOMPARE(text(draft.lines[0].price), u"10"_qs);
        draft.fillLine(draft.appendLine(), goodsRecord(2, 10.0, 8.0), QString());
        // The new line takes 8 from RealDef1, not the list price 10. Its cost 6 comes from
        // BuyNowPrice, whatever the mode.
        QCOMPARE(text(draft.lines[1].price), u"8"_qs);
        QCOMPARE(draft.lines[1].money.shortestText(), u"8"_qs);
        QCOMPARE(text(draft.lines[1].cost), u"6"_qs);
        QCOMPARE(draft.lines[1].remark, u"赠品"_qs);
        QCOMPARE(draft.lines[1].points.shortestText(), u"2"_qs);
    }

    void repeatedScanAddsOne()
    {
        SaleDraft draft = SaleDraft::start(RetailConfig(), QDate(2025, 3, 9), false, std::nullopt, QString());
        draft.fillLine(0, goodsRecord(7, 2.5, 2.0), QString());
        draft.setDiscount(0, u"0.8"_qs);
        // Scanning goods already in the draft raises their line and adds no second one. The
        // discount stays in force: 3 x 2.50 x 0.8 = 6, with 3 x 2 = 6 points.
        draft.addOne(draft.lineOfGoods(7));
        draft.addOne(draft.lineOfGoods(7));
        QCOMPARE(draft.lines.size(), 1);
        QCOMPARE(text(draft.lines[0].amount), u"3"_qs);
        QCOMPARE(draft.lines[0].money.shortestText(), u"6"_qs);
        QCOMPARE(draft.lines[0].points.shortestText(), u"6"_qs);
        // -1 means the goods are not in the draft yet, so the result has to be checked before it
        // is used as an index.
        QCOMPARE(draft.lineOfGoods(8), -1);
    }

    void salutation_data()
    {
        QTest::addColumn<int>("nameType");
        QTest::addColumn<QString>("sex");
        QTest::addColumn<QString>("position");
        QTest::addColumn<QString>("result");
        // Types 0 to 3 keep the full name and 4 to 7 just its first character, 王, as the surname.
        // Type 1 falls back to 经理 when no position is given, and an unknown sex adds no title.
        QTest::newRow("0") << 0 << "女" << "" << "王丽华";
        QTest::newRow("1 empty position") << 1 << "女" << "" << "王丽华经理";
        QTest::newRow("2 female") << 2 << "女" << "" << "王丽华小姐";
        QTest::newRow("3 male") << 3 << "男" << "" << "王丽华先生";
        QTest::newRow("3 unknown") << 3 << "" << "" << "王丽华";
        QTest::newRow("4") << 4 << "男" << "主任" << "王主任";
        QTest::newRow("5 female") << 5 << "女" << "" << "王小姐";
        QTest::newRow("6 female") << 6 << "女" << "" << "王女士";
        QTest::newRow("7 female") << 7 << "女" << "" << "王姐";
        QTest::newRow("7 male") << 7 << "男" << "" << "王先生";
    }
    void salutation()
    {
        QFETCH(int, nameType);
        QFETCH(QString, sex);
        QFETCH(QString, position);
        QFETCH(QString, result);
        QCOMPARE(SaleDraft::makeSalutation(u"王丽华"_qs, sex, nameType, position), result);
    }

    void thankYouText()
    {
        RetailConfig config;
        config.isUseSms = true;
        config.nameType = 5;
        SaleDraft draft = SaleDraft::start(config, QDate(2025, 3, 9), false, std::nullopt, QString());
        draft.fillLine(0, goodsRecord(1, 10.0, 8.0), QString());
        draft.setAmount(0, u"2"_qs);
        draft.fillLine(draft.appendLine(), goodsRecord(2, 5.0, 4.0), QString());
        draft.lines[1].remark.clear();
        SaleCustomer lady;
        lady.name = u"李梅"_qs;
        lady.sex = u"女"_qs;
        lady.nowPoint = u"120"_qs;
        // The total is 2 x 10 + 5 = 25.00 and the points are 2 x 2 + 2 = 6.00. The customer's 120
        // points appear as given, without adding the 6. In the product list, 商品12个 is the name 商品1
        // followed by 2个; a remark follows in brackets, and the second line has none.
        const QString text = draft.thankYouText(u"[称呼]：您本次消费[金额]元，获[积分]分，共[目前积分]分。[产品明细]"_qs, lady);
        QCOMPARE(text, u"李小姐：您本次消费25.00元，获6.00分，共120分。商品12个(赠品)，商品21个"_qs);

        // With messages switched off the text is empty whatever the template says.
        draft.config.isUseSms = false;
        QVERIFY(draft.thankYouText(u"[称呼]"_qs, lady).isEmpty());
    }

    void smsTemplateLinesJoined()
    {
        TempProgramFolder folder;
        const QString path = folder.file(SaleDraft::smsTemplateFileName());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("[称呼]您好，\r\n谢谢惠顾。\r\n").toUtf8());
        // Closing writes out the buffered text; before that the reader below might find an empty
        // file.
        file.close();
        QCOMPARE(SaleDraft::loadSmsTemplate(path), u"[称呼]您好，谢谢惠顾。"_qs);
        // A missing file gives an empty template here, while RetailConfig::smsTemplate() answers
        // with a built-in text.
        QVERIFY(SaleDraft::loadSmsTemplate(folder.file(u"none.txt"_qs)).isEmpty());
    }

    // Against a database: the proposed number and the last price paid.
    void withDatabase()
    {
        TempProgramFolder folder;
        QVERIFY(startDataModule(folder));
        QSqlDatabase db = Database::connection();
        const QDate day(2025, 3, 9);
        // The first number of a day is the date followed by 0001.
        QCOMPARE(RecordNumbers::nextOrderNumber(db, RecordNumbers::Book::Sales, day).number, u"202503090001"_qs);
        // Stores a sale with a single line of goods 5, the goods that the price questions below
        // ask about.
        auto sale = [&](const QString &no, int customer, double amount, double price, double money) {
            QVERIFY(Sql::exec(db, u"INSERT INTO S_SaleMaster (SaleNo, CustomID) VALUES (?, ?)"_qs, {no, customer}));
            QVERIFY(Sql::exec(db, u"INSERT INTO S_SaleSlave (SaleNo, GoodsLibId, SaleSlaveAmount, SaleSlavePrice, SaleSlaveMoney) "
                                  "VALUES (?, 5, ?, ?, ?)"_qs, {no, amount, price, money}));
        };
        sale(u"202503090041"_qs, 3, 3, 10.0, 25.0);
        sale(u"202503080007"_qs, 3, 1, 9.0, 9.0);
        sale(u"202503090002"_qs, 4, 1, 1.0, 1.0);
        // The next number is one above the highest of that day, 0041, even though 0002 was stored
        // after it. The sale of 8 March plays no part.
        QCOMPARE(RecordNumbers::nextOrderNumber(db, RecordNumbers::Book::Sales, day).number, u"202503090042"_qs);

        // Neither customer 0 nor a customer without purchases has a last price, and both are
        // answered with not found, not with a price of 0.
        QVERIFY(SaleDraft::lastPrice(db, 0, 5).isNotFound());
        QVERIFY(SaleDraft::lastPrice(db, 9, 5).isNotFound());
        // 25.00 for 3 pieces on the highest number: 8.33 a piece, not the list price 10.
        QCOMPARE(SaleDraft::lastPrice(db, 3, 5).value(), u"8.33"_qs);
        // An amount of 0 cannot be divided by, so the price written on the line, 7.5, is used.
        // This sale now has the highest number and replaces the 8.33.
        sale(u"202503090050"_qs, 3, 0, 7.5, 0.0);
        QCOMPARE(SaleDraft::lastPrice(db, 3, 5).value(), u"7.5"_qs);

        // The local handle has to go before the connections are closed, and the folder is removed
        // last, when it leaves scope.
        db = {};
        Database::closeAll();
        DM_ADOConn().reset();
    }
};

// Starts the tests with a QCoreApplication, without a window system, so nothing tested here may
// need a widget. The moc file is included afterwards because the class with Q_OBJECT is defined in
// this source file and not in a header.
QTEST_GUILESS_MAIN(TestSaleDraft)
#include "test_sale_draft.moc"
