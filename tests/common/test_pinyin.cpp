#include "common/Pinyin.h"

#include <QtTest>

class TestPinyin : public QObject
{
    Q_OBJECT
private slots:
    void initials_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("initials");
        QTest::newRow("mixed") << QStringLiteral("中文abc") << QStringLiteral("ZWabc");
        QTest::newRow("ascii kept") << QStringLiteral("A1 b-2.") << QStringLiteral("A1 b-2.");
        // The first and last character of a letter's range.
        QTest::newRow("A first, A last") << QStringLiteral("啊澳") << QStringLiteral("AA");
        QTest::newRow("B first") << QStringLiteral("芭") << QStringLiteral("B");
        QTest::newRow("W last, X first") << QStringLiteral("误昔") << QStringLiteral("WX");
        QTest::newRow("选 to 迅 read x") << QStringLiteral("选迅") << QStringLiteral("XX");
        QTest::newRow("Y from 压") << QStringLiteral("压孕") << QStringLiteral("YY");
        QTest::newRow("Z first, level-1 last") << QStringLiteral("匝座") << QStringLiteral("ZZ");
        QTest::newRow("goods name") << QStringLiteral("可口可乐500ml") << QStringLiteral("KKKL500ml");
        QTest::newRow("level 2") << QStringLiteral("亍齄") << QStringLiteral("  ");
        QTest::newRow("full-width punctuation") << QStringLiteral("你好！。，") << QStringLiteral("NH   ");
        QTest::newRow("GBK additions inside level-1 leads") << QStringLiteral("褕盄莯盃") << QStringLiteral("    ");
        QTest::newRow("outside GBK") << QStringLiteral("한😀x") << QStringLiteral("  x");
        QTest::newRow("empty") << QString() << QString();
    }
    void initials()
    {
        QFETCH(QString, text);
        QFETCH(QString, initials);
        QCOMPARE(getPinyinInitials(text), initials);
    }
};

QTEST_APPLESS_MAIN(TestPinyin)
#include "test_pinyin.moc"
