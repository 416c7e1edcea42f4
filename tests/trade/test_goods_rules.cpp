/*
 * Tests the rules for goods figures as plain functions, without a database or a window. Tables of
 * rows drive most tests: a slot ending in _data fills the table and the slot of the same name runs
 * once per row. Together they fix the order in which a goods' fields are checked, the limit of
 * nine whole digits, how typed and stored figures are told apart from empty or unreadable ones,
 * and how decimals and stock value are worked out.
 */
#include "trade/GoodsRules.h"

#include <QtTest>

#include <limits>

namespace {

// A goods that passes every check, with the given fields replaced; "-" stands for empty.
GoodsRow goods(QAnyStringView priceText, QAnyStringView costText)
{
    const QString price = priceText.toString();
    const QString cost = costText.toString();
    GoodsRow row;
    row[QStringLiteral("GoodsName")] = QStringLiteral("绿茶");
    row[QStringLiteral("GoodsUnit")] = QStringLiteral("盒");
    // An empty field is a null QVariant, which the rules must tell apart from 0: a price of 0
    // passes, an empty price is refused.
    row[QStringLiteral("GoodsPrice")] = price == QLatin1String("-") ? QVariant() : QVariant(price.toDouble());
    row[QStringLiteral("BuyNowPrice")] = cost == QLatin1String("-") ? QVariant() : QVariant(cost.toDouble());
    return row;
}

} // namespace

// The columns are matched by name and type, so a column renamed in a _data slot must be renamed in
// the QFETCH of its partner too.
class TestGoodsRules : public QObject
{
    Q_OBJECT
private slots:
    // A row expects at most one problem, the first that check() meets. Rows with several faults
    // therefore fix the order of the checks.
    void check_data()
    {
        QTest::addColumn<GoodsRow>("row");
        QTest::addColumn<bool>("missingCostAccepted");
        QTest::addColumn<QString>("field"); // empty: saved
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("question");

        // The two rows miss their field in different ways, an empty string here and a null for the
        // unit below; both must count as not filled in.
        GoodsRow noName = goods("5", "3");
        noName[QStringLiteral("GoodsName")] = QString();
        GoodsRow noUnit = goods("5", "3");
        noUnit[QStringLiteral("GoodsUnit")] = QVariant();
        GoodsRow nothing = goods("-", "-");
        nothing[QStringLiteral("GoodsName")] = QVariant();
        nothing[QStringLiteral("GoodsUnit")] = QVariant();

        // The text asks whether to go back and check. Answering No means saving without a cost,
        // and that is what missingCostAccepted = true stands for.
        const QString costQuestion = QStringLiteral("您没有填写成本单价，利润统计数据将不准确，返回检查吗？");
        const QString costTooHigh = QStringLiteral("成本单价不能大于零售价。");
        QTest::newRow("all empty: the name first") << nothing << false << "DBE_GoosName" << "请填写产品名称！" << false;
        QTest::newRow("no name") << noName << false << "DBE_GoosName" << "请填写产品名称！" << false;
        QTest::newRow("no unit") << noUnit << false << "cbbUnit" << "请填写单位！" << false;
        QTest::newRow("empty price refused") << goods("-", "3") << false << "DBE_price" << "请填写零售单价！" << false;
        // Zero is treated differently by field: a price of 0 is allowed, but a cost of 0 counts as
        // missing and brings up the question.
        QTest::newRow("price 0 accepted, cost 0 asked") << goods("0", "0") << false << "DBE_BuyNowPrice" << costQuestion << true;
        QTest::newRow("price 0, cost 0 accepted") << goods("0", "0") << true << "" << "" << false;
        QTest::newRow("no cost asked") << goods("5", "-") << false << "DBE_BuyNowPrice" << costQuestion << true;
        // The same goods as in the row above, but with the question already answered, so it is
        // saved and not asked again.
        QTest::newRow("no cost answered No") << goods("5", "-") << true << "" << "" << false;
        // Only a cost above the price is refused: 5.00 against 5.00 passes, 5.01 against 5.00 does
        // not.
        QTest::newRow("equal cost accepted") << goods("5.00", "5.00") << false << "" << "" << false;
        QTest::newRow("cost one cent above") << goods("5.00", "5.01") << false << "DBE_BuyNowPrice" << costTooHigh << false;
        QTest::newRow("stored 5.01 equals typed") << goods("5.01", "5.01") << false << "" << "" << false;
        // 17 significant digits carry the sum over unrounded, as 0.30000000000000004, and goods()
        // reads back the same double. Against a cost of 0.3 it must raise no problem.
        QTest::newRow("0.1 + 0.2 as a price") << goods(QString::number(0.1 + 0.2, 'g', 17), "0.3") << false << "" << ""
                                               << false;
        // Price and cost are not compared in cents: both would be 1.00 there, yet the cost is
        // above the price in the sixth decimal and is refused.
        QTest::newRow("six decimals above") << goods("1.000001", "1.000002") << false << "DBE_BuyNowPrice" << costTooHigh
                                            << false;
        // Once accepted, the missing cost is compared as 0, and 0 is greater than -1. Accepting
        // the question does not switch off the comparison with the price.
        QTest::newRow("accepted missing cost against a negative price")
            << goods("-1", "-") << true << "DBE_BuyNowPrice" << costTooHigh << false;

        // Nine whole digits, either sign, for every price and quantity.
        const auto with = [](const char *column, const QVariant &value) {
            // Starts from a goods that passes, so the one replaced column is the only possible
            // cause of a problem.
            GoodsRow row = goods("5", "3");
            row[QString::fromLatin1(column)] = value;
            return row;
        };
        // This is only the tail of the message; each row puts the label of its own field in front.
        const QString tooBig = QStringLiteral("数字太大了，整数部分最多9位！");
        QTest::newRow("13-digit barcode as the price") << goods("6901234567890", "3") << false << "DBE_price"
                                                       << u"默认零售价"_qs + tooBig << false;
        // The decimals do not count towards the nine digits, so 999999999.99 passes, while 1e9 in
        // the next row is the first whole number refused.
        QTest::newRow("largest price") << goods("999999999.99", "3") << false << "" << "" << false;
        QTest::newRow("stock of ten digits") << with("GoodsStock", 1e9) << false << "DBE_stockNum"
                                             << u"目前库存"_qs + tooBig << false;
        QTest::newRow("stock below minus nine digits") << with("GoodsStock", -1e9) << false << "DBE_stockNum"
                                                       << u"目前库存"_qs + tooBig << false;
        QTest::newRow("wholesale price") << with("RealDef1", 1e13) << false << "DBNumberEditEh1"
                                         << u"默认批发价"_qs + tooBig << false;
        // 1e300 is a finite double far beyond the limit; it must end in the same message as a
        // figure that is just one digit too long.
        QTest::newRow("warning level") << with("riskyStock", 1e300) << false << "DBNumberEditEh4"
                                       << u"预警库存数"_qs + tooBig << false;
        // The cost is missing here as well, but the size of the price is judged first, so the user
        // is not asked about the cost of a goods that cannot be saved anyway.
        QTest::newRow("before the missing cost is asked") << goods("1e10", "-") << false << "DBE_price"
                                                          << u"默认零售价"_qs + tooBig << false;
    }
    void check()
    {
        QFETCH(GoodsRow, row);
        QFETCH(bool, missingCostAccepted);
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(bool, question);
        const auto problem = GoodsRules::check(row, missingCostAccepted);
        // An empty field in the table means the goods may be saved, so check() must then return
        // nothing at all.
        QCOMPARE(problem.has_value(), !field.isEmpty());
        if (problem) {
            QCOMPARE(problem->problem.field, field);
            QCOMPARE(problem->problem.text, text);
            QCOMPARE(problem->isQuestion, question);
        }
    }

    // Typed and imported figures read as the rules read a stored one: an exponent is a number,
    // and a number past nine whole digits is too big however it is written.
    void readFigure_data()
    {
        // The value column is filled only for figures within the limits; for the other kinds it
        // stays empty and the value is not compared.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("value");
        using K = GoodsRules::Figure::Kind;
        // Blanks alone are an empty figure, not a wrong one, and blanks around a number are
        // ignored, as the next row shows.
        QTest::newRow("empty") << u"  "_qs << int(K::Empty) << QString();
        QTest::newRow("price") << u" 1.255 "_qs << int(K::Within) << u"1.255"_qs;
        QTest::newRow("nine digits, six places") << u"-999999999.999999"_qs << int(K::Within) << u"-999999999.999999"_qs;
        QTest::newRow("exponent within") << u"1e3"_qs << int(K::Within) << u"1000"_qs;
        QTest::newRow("barcode") << u"6901234567890"_qs << int(K::TooBig) << QString();
        QTest::newRow("ten digits") << u"1234567890"_qs << int(K::TooBig) << QString();
        QTest::newRow("exponent past") << u"1e10"_qs << int(K::TooBig) << QString();
        // Only the seventh decimal is over. Rounded to six places the figure becomes 1000000000,
        // which has ten whole digits, so the limit applies after rounding.
        QTest::newRow("places round past") << u"999999999.9999999"_qs << int(K::TooBig) << QString();
        // Too long for a 64-bit integer, and 1e400 in the next row is too large for a double. Both
        // are still numbers as written, so they must be TooBig and not NotNumber.
        QTest::newRow("more digits than any integer") << QString(30, u'9') << int(K::TooBig) << QString();
        QTest::newRow("past a double") << u"1e400"_qs << int(K::TooBig) << QString();
        // A comma is neither skipped nor taken as the end of the number; 1,000 must not turn into
        // 1000 or 1.
        QTest::newRow("group separator") << u"1,000"_qs << int(K::NotNumber) << QString();
        // Floating-point parsers commonly accept this word, so it must be refused explicitly.
        QTest::newRow("word") << u"nan"_qs << int(K::NotNumber) << QString();
        QTest::newRow("letters") << u"12abc"_qs << int(K::NotNumber) << QString();
    }
    void readFigure()
    {
        QFETCH(QString, text);
        QFETCH(int, kind);
        QFETCH(QString, value);
        const GoodsRules::Figure figure = GoodsRules::readFigure(text);
        QCOMPARE(int(figure.kind), kind);
        if (!value.isEmpty())
            QCOMPARE(figure.value.shortestText(), value);
        // beyondLimits() speaks only for TooBig, with the label it was given in front. Empty and
        // unreadable texts give no message here, so a caller must check for those separately.
        QCOMPARE(GoodsRules::beyondLimits(u"单价"_qs, text),
                 kind == int(GoodsRules::Figure::Kind::TooBig) ? u"单价数字太大了，整数部分最多9位！"_qs : QString());
    }

    // A stored figure copied on (a goods' cost into a sale line) is read as stored or refused by its
    // reason: what is no number never passes as 0, nor as no cost.
    void readStored_data()
    {
        // There are three outcomes: a value, no value, or a refusal with its reason. Value and
        // reason are never both filled in a row.
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("value"); // empty: none
        QTest::addColumn<QString>("refused");
        const double infinity = std::numeric_limits<double>::infinity();
        const QString notNumber = u"不是数字，请检查！"_qs;
        const QString tooBig = u"数字太大了，整数部分最多9位！"_qs;
        // A null that still carries the type double, unlike a plain QVariant(); it has to read as
        // "no cost" and not as 0.
        QTest::newRow("null") << QVariant(QMetaType(QMetaType::Double)) << QString() << QString();
        QTest::newRow("empty text") << QVariant(u" "_qs) << QString() << QString();
        QTest::newRow("real") << QVariant(6.5) << u"6.5"_qs << QString();
        QTest::newRow("text") << QVariant(u"12.50"_qs) << u"12.5"_qs << QString();
        QTest::newRow("integer") << QVariant(qlonglong(7)) << u"7"_qs << QString();
        // The limits refuse it where they apply, by their own words.
        QTest::newRow("past the limits") << QVariant(6901234567890.0) << u"6901234567890"_qs << QString();
        QTest::newRow("+inf") << QVariant(infinity) << QString() << notNumber;
        QTest::newRow("-inf") << QVariant(-infinity) << QString() << notNumber;
        QTest::newRow("letters") << QVariant(u"abc"_qs) << QString() << notNumber;
        QTest::newRow("inf as text") << QVariant(u"inf"_qs) << QString() << notNumber;
        // A finite number that no Decimal can hold is refused as too big, while infinity above is
        // refused as no number.
        QTest::newRow("past any decimal") << QVariant(1e300) << QString() << tooBig;
        // Turned into a double this text would overflow to infinity, yet the reason must be "too
        // big", because what is written is a number.
        QTest::newRow("past a double, as text") << QVariant(u"1e400"_qs) << QString() << tooBig;
    }
    void readStored()
    {
        QFETCH(QVariant, stored);
        QFETCH(QString, value);
        QFETCH(QString, refused);
        const GoodsRules::StoredFigure figure = GoodsRules::readStored(stored);
        // No value and a refused value both give an empty text here; only the comparison of the
        // reason in the next line separates them.
        QCOMPARE(figure.value ? figure.value->shortestText() : QString(), value);
        QCOMPARE(figure.refused, refused);
    }

    // Settings from 2 to 6 are used as they are; an empty one and those outside, such as 1 and 7,
    // fall back to 2.
    void priceDecimals_data()
    {
        QTest::addColumn<QVariant>("intDef1");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("format");
        QTest::newRow("empty") << QVariant() << 2 << "0.00";
        QTest::newRow("2") << QVariant(2) << 2 << "0.00";
        QTest::newRow("3") << QVariant(3) << 3 << "0.000";
        QTest::newRow("4") << QVariant(4) << 4 << "0.0000";
        QTest::newRow("5") << QVariant(5) << 5 << "0.00000";
        QTest::newRow("6") << QVariant(6) << 6 << "0.000000";
        QTest::newRow("7") << QVariant(7) << 2 << "0.00";
        QTest::newRow("1") << QVariant(1) << 2 << "0.00";
    }
    void priceDecimals()
    {
        QFETCH(QVariant, intDef1);
        QFETCH(int, decimals);
        QFETCH(QString, format);
        QCOMPARE(GoodsRules::priceDecimals(intDef1), decimals);
        // The format has one zero after the point for each decimal, so a setting of 3 gives 0.000
        // and a setting of 7 ends at 0.00.
        QCOMPARE(GoodsRules::numberFormat(GoodsRules::priceDecimals(intDef1)), format);
    }

    // A setting of 0 does not mean whole pieces; it falls back to 2 decimals.
    void amountDecimals()
    {
        QCOMPARE(GoodsRules::amountDecimals(3), 3);
        QCOMPARE(GoodsRules::amountDecimals(2), 2);
        QCOMPARE(GoodsRules::amountDecimals(0), 2);
    }

    void stockValue_data()
    {
        QTest::addColumn<QString>("stock");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("value");
        // 1.5 x 0.85 = 1.275 and rounds up to 1.28. In doubles the product lies just below 1.275
        // and would round to 1.27, so the sum has to be done in decimals.
        QTest::newRow("to cents half up") << "1.5" << "0.85" << "1.28";
        QTest::newRow("three decimals of stock") << "2.125" << "3.3" << "7.01";
        QTest::newRow("empty stock") << "" << "3.3" << "0.00";
        // The value is worked out from text that may be half typed, so a lone sign counts as 0 and
        // gives 0.00 instead of an error.
        QTest::newRow("typing a sign") << "-" << "3.3" << "0.00";
        QTest::newRow("empty price") << "7" << "" << "0.00";
        QTest::newRow("negative stock") << "-2" << "1.005" << "-2.01";
    }
    void stockValue()
    {
        QFETCH(QString, stock);
        QFETCH(QString, price);
        QFETCH(QString, value);
        QCOMPARE(GoodsRules::stockValue(stock, price).toText(2), value);
    }
};

// No application object is created, which is enough because these rules use neither an event loop
// nor a database.
QTEST_APPLESS_MAIN(TestGoodsRules)
#include "test_goods_rules.moc"
