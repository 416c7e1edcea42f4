/*
 * Pins down two global functions: one rounds an amount to two decimals, the other spells an amount
 * in Chinese capital numerals. Each has a data slot whose rows QtTest feeds one at a time to the
 * slot of the same name without the suffix. QCOMPARE compares doubles with a small relative
 * tolerance, so a difference in the last binary digit does not fail a row. The slots share no
 * state and can run in any order.
 */
#include "common/Money.h"

#include <QtTest>
#include <limits>

class TestMoney : public QObject
{
    Q_OBJECT
private slots:
    void roundMoney_data()
    {
        QTest::addColumn<double>("in");
        QTest::addColumn<double>("out");
        QTest::newRow("half cent up") << 0.005 << 0.01;
        // Halves move away from zero on both sides, so -0.005 becomes -0.01 and not 0.
        QTest::newRow("negative half cent") << -0.005 << -0.01;
        QTest::newRow("half up") << 2.345 << 2.35;
        QTest::newRow("negative half") << -2.345 << -2.35;
        QTest::newRow("2.675 reaches 268 in the sum") << 2.675 << 2.68;
        QTest::newRow("carries into units") << 19.995 << 20.0;
        QTest::newRow("down") << 12.344 << 12.34;
        QTest::newRow("negative down") << -12.344 << -12.34;
        QTest::newRow("zero") << 0.0 << 0.0;
        // Each is a little below the half in binary; the decimal typed decides.
        QTest::newRow("1.005 as typed") << 1.005 << 1.01;
        QTest::newRow("0.575 as typed") << 0.575 << 0.58;
        QTest::newRow("2.135 as typed") << 2.135 << 2.14;
        QTest::newRow("0.145 as typed") << 0.145 << 0.15;
        QTest::newRow("negative -320.275 as typed") << -320.275 << -320.28;
        // 0.1 + 0.2 is 0.30000000000000004 in binary and must still come out as 0.3.
        QTest::newRow("a computed sum rounds what it stands for") << 0.1 + 0.2 << 0.3;
        QTest::newRow("negative whole") << -7.0 << -7.0;
        // 1e300 in hundredths fits no 64-bit integer, so the value has to come back as it went in.
        QTest::newRow("beyond 64 bits stays") << 1e300 << 1e300;
    }
    void roundMoney()
    {
        QFETCH(double, in);
        QFETCH(double, out);
        // The leading :: is needed because the slot has the same name and would hide the global
        // function.
        QCOMPARE(::roundMoney(in), out);
    }

    void roundMoneyOfNaNIsNaN() { QVERIFY(std::isnan(::roundMoney(std::numeric_limits<double>::quiet_NaN()))); }

    void moneyToChinese_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("text");
        // The two zeros inside 1005 give a single 零.
        QTest::newRow("inner zero") << 1005.0 << QStringLiteral("壹仟零伍圆整");
        QTest::newRow("cents") << 10.05 << QStringLiteral("壹拾圆零伍分");
        QTest::newRow("half") << 0.5 << QStringLiteral("圆零伍角整");
        QTest::newRow("zero") << 0.0 << QStringLiteral("圆整");
        QTest::newRow("negative") << -5.0 << QStringLiteral("负伍圆整");
        QTest::newRow("ten thousands") << 100000.0 << QStringLiteral("壹拾万圆整");
        // The group of ten thousands is empty here, so its 万 must be left out.
        QTest::newRow("hundred million without 万") << 100000000.0 << QStringLiteral("壹亿圆整");
        QTest::newRow("ten 亿 and one") << 1000000001.0 << QStringLiteral("壹拾亿零壹圆整");
        QTest::newRow("亿 and 万") << 100010000.0 << QStringLiteral("壹亿零壹万圆整");
        QTest::newRow("万 亿") << 1000000000000.0 << QStringLiteral("壹万亿圆整");
        // Four decimals are spelled; 整 ends a text only when nothing follows 圆 or 角.
        QTest::newRow("all places") << 1234.5678 << QStringLiteral("壹仟贰佰叁拾肆圆伍角陆分柒厘捌毫");
        QTest::newRow("thirteen digits")
            << 9999999999999.0 << QStringLiteral("玖万玖仟玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖圆整");
        // 10000000000000 has one digit more than the words cover, so plain figures with four
        // decimals come back.
        QTest::newRow("fourteen digits are plain") << 10000000000000.0 << QStringLiteral("10000000000000.0000");
        QTest::newRow("negative thirteen digits")
            << -1000000000000.0 << QStringLiteral("负壹万亿圆整");
        // The amount vanishes at four decimals, and the minus sign must go with it.
        QTest::newRow("negative nothing") << -0.00001 << QStringLiteral("圆整");
    }
    void moneyToChinese()
    {
        QFETCH(double, amount);
        QFETCH(QString, text);
        QCOMPARE(::moneyToChinese(amount), text);
    }
};

QTEST_APPLESS_MAIN(TestMoney)
#include "test_money.moc"
