/*
 * Checks exact decimal arithmetic through its text: numbers are parsed, combined, rounded and
 * printed, and the printed digits are compared. Rounding takes a half away from zero and works on
 * the exact result. A result that no longer fits turns invalid instead of wrapping, and that state
 * carries through later operations. TypedNumber is checked beside it as the reader for full-width
 * keyboard input. Tests with many cases take their rows from the _data method of the same name.
 */
#include "common/Decimal.h"
#include "common/TypedNumber.h"

#include <QtTest>

namespace {

// For test input that must be valid: text that does not parse aborts the whole run, so the
// optional is never read while empty.
Decimal dec(const char *text)
{
    const auto parsed = Decimal::parse(QString::fromLatin1(text));
    if (!parsed)
        qFatal("unparsable %s", text);
    return *parsed;
}

} // namespace

class TestDecimal : public QObject
{
    Q_OBJECT
private slots:
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("shortest");
        // QTest turns the plain literals in these rows into QString values, which is the type the
        // columns declare.
        QTest::newRow("trailing zero") << "12.50" << true << "12.5";
        QTest::newRow("whole") << "7" << true << "7";
        QTest::newRow("negative") << "-0.005" << true << "-0.005";
        QTest::newRow("plus and blanks") << " +3.10 " << true << "3.1";
        QTest::newRow("leading point") << ".5" << true << "0.5";
        QTest::newRow("trailing point") << "5." << true << "5";
        QTest::newRow("zeros") << "000.000" << true << "0";
        // Eighteen decimals are accepted; the row with nineteen below is refused, not rounded.
        QTest::newRow("eighteen decimals") << "0.000000000000000001" << true << "0.000000000000000001";
        QTest::newRow("exponent") << "1e3" << false << "";
        QTest::newRow("decimal comma") << "1,5" << false << "";
        QTest::newRow("empty") << "" << false << "";
        QTest::newRow("blank") << "  " << false << "";
        QTest::newRow("sign alone") << "-" << false << "";
        QTest::newRow("point alone") << "." << false << "";
        QTest::newRow("two points") << "1.2.3" << false << "";
        QTest::newRow("inner blank") << "1 000" << false << "";
        QTest::newRow("letters") << "abc" << false << "";
        QTest::newRow("nineteen decimals") << "0.0000000000000000001" << false << "";
        QTest::newRow("past 64 bits") << "99999999999999999999.99" << true << "99999999999999999999.99";
        // 10^38 - 1 fits a signed 128-bit integer, whose maximum is about 1.7 x 10^38, while the
        // 39 nines below would not.
        QTest::newRow("38 digits") << "-99999999999999999999999999999999999999" << true
                                    << "-99999999999999999999999999999999999999";
        QTest::newRow("39 digits") << "999999999999999999999999999999999999999" << false << "";
    }
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(QString, shortest);
        const auto parsed = Decimal::parse(text);
        QCOMPARE(parsed.has_value(), ok);
        if (ok)
            QCOMPARE(parsed->shortestText(), shortest);
    }

    // What a Chinese input method types in full-width mode reads as the number it shows.
    void typedNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shortest"); // empty: no number
        QTest::newRow("full-width digits") << u"１０"_qs << u"10"_qs;
        QTest::newRow("full-width point and sign") << u"－１２．５０"_qs << u"-12.5"_qs;
        // The escape takes exactly four hex digits, so this is the ideographic blank U+3000
        // followed by 3。25.
        QTest::newRow("ideographic point and blank") << u"\u30003。25"_qs << u"3.25"_qs;
        QTest::newRow("mixed widths") << u"1２.3"_qs << u"12.3"_qs;
        QTest::newRow("full-width comma is no point") << u"1，5"_qs << QString();
        QTest::newRow("letters") << u"ａｂｃ"_qs << QString();
    }
    void typedNumber()
    {
        QFETCH(QString, text);
        QFETCH(QString, shortest);
        const auto parsed = TypedNumber::parse(text);
        QCOMPARE(parsed ? parsed->shortestText() : QString(), shortest);
        // The conversion keeps the length, for refused text too, so even the ideographic blank
        // still takes up one character.
        QCOMPARE(TypedNumber::ascii(text).size(), text.size());
    }

    // Each row: a op b, then rounded to places (-1: not rounded), as fixed text.
    void arithmetic_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QChar>("op");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("places");
        QTest::addColumn<QString>("expected");
        QTest::newRow("2.30 - 0.30") << "2.30" << QChar(u'-') << "0.30" << 2 << "2.00";
        QTest::newRow("0.1 + 0.2") << "0.1" << QChar(u'+') << "0.2" << 2 << "0.30";
        // The exact product is 1.2750, a tie at two places, and goes up to 1.28.
        QTest::newRow("1.50 x 0.85 half up") << "1.50" << QChar(u'*') << "0.85" << 2 << "1.28";
        QTest::newRow("1.15 x 0.9") << "1.15" << QChar(u'*') << "0.9" << 2 << "1.04";
        // Six and three decimals make nine: 12345678 x 1005 = 12407406390. The last zero is
        // printed because the product keeps its full scale.
        QTest::newRow("exact product keeps 9 decimals") << "12.345678" << QChar(u'*') << "1.005" << -1 << "12.407406390";
        QTest::newRow("9 decimals rounded once") << "12.345678" << QChar(u'*') << "1.005" << 2 << "12.41";
        // The exact product is -1.2750; the tie moves away from zero, not up to -1.27.
        QTest::newRow("negative product") << "-1.50" << QChar(u'*') << "0.85" << 2 << "-1.28";
        QTest::newRow("subtract below zero") << "0.30" << QChar(u'-') << "2.30" << 2 << "-2.00";
        QTest::newRow("10 / 3") << "10" << QChar(u'/') << "3" << 4 << "3.3333";
        QTest::newRow("2 / 3 half up") << "2" << QChar(u'/') << "3" << 2 << "0.67";
        QTest::newRow("-2 / 3") << "-2" << QChar(u'/') << "3" << 2 << "-0.67";
        QTest::newRow("1 / 8 exactly half") << "1" << QChar(u'/') << "8" << 2 << "0.13";
        QTest::newRow("divisor with decimals") << "17.60" << QChar(u'/') << "0.2" << 2 << "88.00";
        // Both sides have six decimals, so this is 9000000000123456 / 7 =
        // 1285714285731922.2857..., which rounds to .29.
        QTest::newRow("large through 128 bits") << "9000000000.123456" << QChar(u'/') << "0.000007" << 2
                                                  << "1285714285731922.29";
        // Two 9-digit figures with cents, and their sums: past 64 bits, still to the cent.
        QTest::newRow("sum past 64 bits") << "999999999980000000.01" << QChar(u'+') << "999999999980000000.01" << 2
                                          << "1999999999960000000.02";
        QTest::newRow("difference past 64 bits") << "-999999999980000000.01" << QChar(u'-') << "999999999980000000.01" << 2
                                                 << "-1999999999960000000.02";
        // The quotient is exactly 2, although both operands, counted in cents, are past 64 bits.
        QTest::newRow("rate of a wide sum") << "1999999999960000000.02" << QChar(u'/') << "999999999980000000.01" << 2
                                            << "2.00";
        // The dividend's units times 10^places would pass 128 bits; the quotient is far inside them.
        QTest::newRow("quotient within, dividend scaled up past") << "-1000000000000000000000000.000000" << QChar(u'/')
                                                                  << "1000000000000000.000000000000" << 4 << "-1000000000.0000";
        // 0.0004 / 8 = 0.00005 is a tie at the fourth decimal, and the sign is negative, so the
        // last digit becomes 1 and the value moves down. The other digits must survive all the way
        // from the 25th place.
        QTest::newRow("digit by digit, half away from zero") << "-20000000000000000000000000.0004" << QChar(u'/')
                                                             << "8.000000000000" << 4 << "-2500000000000000000000000.0001";
    }
    void arithmetic()
    {
        QFETCH(QString, a);
        QFETCH(QChar, op);
        QFETCH(QString, b);
        QFETCH(int, places);
        QFETCH(QString, expected);
        const Decimal x = *Decimal::parse(a);
        const Decimal y = *Decimal::parse(b);
        Decimal r;
        switch (op.toLatin1()) {
        case '+': r = x + y; break;
        case '-': r = x - y; break;
        case '*': r = x * y; break;
        // Division needs the places at once, since 10 / 3 has no finite decimal form; the other
        // three results stay exact until they are rounded below.
        case '/': r = x.divided(y, places); break;
        }
        QVERIFY(r.isValid());
        if (places >= 0)
            r = r.rounded(places);
        // With places at -1 the result's own scale sets how many decimals are printed.
        QCOMPARE(r.toText(places >= 0 ? places : r.scale()), expected);
    }

    void rounded_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<int>("places");
        QTest::addColumn<QString>("out");
        QTest::newRow("negative half cent") << "-0.005" << 2 << "-0.01";
        QTest::newRow("3.456") << "3.456" << 2 << "3.46";
        QTest::newRow("1.005 is exact here") << "1.005" << 2 << "1.01";
        QTest::newRow("down") << "12.344" << 2 << "12.34";
        // The carry runs through both nines into the whole part.
        QTest::newRow("carry") << "19.995" << 2 << "20.00";
        // The cut is judged in one step: rounding digit by digit would pass through 0.005 and end
        // at 0.01.
        QTest::newRow("just under half") << "0.0049999" << 2 << "0.00";
        QTest::newRow("four decimals") << "1.27505" << 4 << "1.2751";
        // Rounding adds no value here; toText pads the missing decimal with a zero.
        QTest::newRow("fewer decimals untouched") << "1.5" << 2 << "1.50";
        // A half goes away from zero, not towards the larger number, which would be -2.
        QTest::newRow("to whole") << "-2.5" << 0 << "-3";
    }
    void rounded()
    {
        QFETCH(QString, in);
        QFETCH(int, places);
        QFETCH(QString, out);
        QCOMPARE(dec(in.toLatin1().constData()).rounded(places).toText(places), out);
    }

    void fromReal_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("places");
        QTest::addColumn<QString>("shortest");
        QTest::newRow("5.0099999 to cents") << 5.0099999 << 2 << "5.01";
        QTest::newRow("stored 5.01") << 5.01 << 2 << "5.01";
        // The nearest double lies slightly below 1.005, so rounding its binary value would give
        // 1.00. The decimal reading 1.005 is what gets rounded.
        QTest::newRow("binary 1.005 read as written") << 1.005 << 2 << "1.01";
        QTest::newRow("currency four decimals") << 0.12345 << 4 << "0.1235";
        QTest::newRow("price six decimals") << 3.1234567 << 6 << "3.123457";
        QTest::newRow("quantity three") << 2.5 << 3 << "2.5";
        QTest::newRow("negative") << -0.005 << 2 << "-0.01";
        // A value that rounds away completely is still a valid zero, unlike the inputs in
        // invalidStaysInvalid.
        QTest::newRow("tiny") << 1e-9 << 6 << "0";
        QTest::newRow("zero") << 0.0 << 2 << "0";
    }
    void fromReal()
    {
        QFETCH(double, value);
        QFETCH(int, places);
        QFETCH(QString, shortest);
        const Decimal d = Decimal::fromReal(value, places);
        QVERIFY(d.isValid());
        QCOMPARE(d.shortestText(), shortest);
    }

    void storedRealEqualsTyped()
    {
        // A cost typed as "5.01", stored as REAL and read back, must not exceed a price of 5.01.
        const Decimal typed = dec("5.01");
        // Rounding to six places removes the binary error of the stored double, so the comparisons
        // below see exactly 5.01.
        const Decimal stored = Decimal::fromReal(typed.toDouble(), 6);
        QVERIFY(stored == typed);
        QVERIFY(!(stored > dec("5.01")));
        QVERIFY(dec("5.01") > dec("5.00"));
        // Comparison goes by value; a different number of decimals makes no difference.
        QVERIFY(dec("2.5") == dec("2.50"));
        QCOMPARE(dec("2.30").toDouble(), 2.3);
    }

    void invalidStaysInvalid()
    {
        QVERIFY(!Decimal::fromReal(qQNaN(), 2).isValid());
        QVERIFY(!Decimal::fromReal(qInf(), 2).isValid());
        QVERIFY(!Decimal::fromReal(1e300, 2).isValid());
        QVERIFY(!dec("1").divided(Decimal(), 2).isValid());
        // 9 x 10^19 squared is 8.1 x 10^39, which is past 128 bits as well as 64.
        const Decimal big = dec("90000000000000000000");
        const Decimal overflow = big * big;
        QVERIFY(!overflow.isValid());
        QVERIFY(!(overflow + dec("1")).isValid());
        // Like NaN, an invalid value does not even equal itself, so callers have to ask isValid()
        // and cannot find it by comparing.
        QVERIFY(!(overflow == overflow));
        QVERIFY(overflow.shortestText().isEmpty());
        // Counted in units of 0.0001 this is 9999999999800000000001, about 10^22 against a 64-bit
        // limit of about 9.2 x 10^18. It ends in 1, so there are no zeros to drop.
        QVERIFY(!(dec("999999999.99") * dec("999999999.99")).isValid()); // a product keeps to 64 bits
        // The sum, 10^38, would still fit a signed 128-bit integer but has 39 digits; the limit is
        // on digits, not on bits.
        QVERIFY(!(dec("99999999999999999999999999999999999999") + dec("1")).isValid());
        // A product too wide for its decimals loses only zeros, never digits.
        QCOMPARE((dec("3000000000.00") * dec("2.000000000")).shortestText(), QStringLiteral("6000000000"));
    }
};

// No application object is created; nothing tested here needs one.
QTEST_APPLESS_MAIN(TestDecimal)
#include "test_decimal.moc"
