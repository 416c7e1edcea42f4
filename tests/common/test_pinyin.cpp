/*
 * Checks that getPinyinInitials gives one pinyin letter for a Chinese character, leaves ASCII as
 * it is and puts a blank where it has no letter.
 */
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
        QTest::newRow("digits and blanks kept") << QStringLiteral("12 号A") << QStringLiteral("12 HA");
        QTest::newRow("first level-1 code") << QStringLiteral("啊") << QStringLiteral("A");
        QTest::newRow("last level-1 code") << QStringLiteral("座") << QStringLiteral("Z");
        // The letter follows from the range the character's code lies in, not from its sound: 褕 is
        // read yu and still gives X, and the very next code starts Y.
        QTest::newRow("X ends at D188") << QStringLiteral("褕") << QStringLiteral("X");
        QTest::newRow("Y begins at D189") << QStringLiteral("褖") << QStringLiteral("Y");
        QTest::newRow("level 2 is a blank") << QStringLiteral("亍") << QStringLiteral(" ");
        // The blank keeps the result as long as the text, one place per character.
        QTest::newRow("full-width comma is a blank") << QStringLiteral("甲，乙") << QStringLiteral("J Y");
        QTest::newRow("empty") << QString() << QString();
    }
    void initials()
    {
        QFETCH(QString, text);
        QFETCH(QString, initials);
        QCOMPARE(getPinyinInitials(text), initials);
    }
};

QTEST_GUILESS_MAIN(TestPinyin)
#include "test_pinyin.moc"
