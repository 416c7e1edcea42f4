/*
 * Checks the three steps that lead from a customer's telephone field to a number a mobile phone
 * can dial: picking a number out of free text, adding the long-distance prefix and area code where
 * needed, and choosing which connected phone makes the call. Each step is a plain function tested
 * on its own with a table of inputs and results, so no phone is needed.
 */
#include "customers/PhoneDialing.h"

#include <QtTest>

using namespace PhoneDialing;

// The number a click on the customer editor's telephone or mobile label dials through a phone.
class TestPhoneDialing : public QObject
{
    Q_OBJECT
private slots:
    void numberFromTelephone_data();
    void numberFromTelephone();
    void buildDialNumber_data();
    void buildDialNumber();
    void chooseDialPhone_data();
    void chooseDialPhone();
};

void TestPhoneDialing::numberFromTelephone_data()
{
    QTest::addColumn<QString>("telephone");
    QTest::addColumn<QString>("areaCode");
    QTest::addColumn<QString>("number");
    // Digits are taken run by run. The run 010 is the area code itself and is skipped, so the next
    // run, 66661234, is the number.
    QTest::newRow("area code run passed over") << QStringLiteral("010-66661234") << QStringLiteral("010")
                                               << QStringLiteral("66661234");
    // Here area code and number form one run: the leading 010 is cut off and the rest returned.
    // The mobile behind it is not reached, because the first usable run wins.
    QTest::newRow("area code written in front") << QStringLiteral("01066661234; 13912345678") << QStringLiteral("010")
                                                << QStringLiteral("66661234");
    QTest::newRow("short runs are not numbers") << QStringLiteral("转 12, 0571 88881234") << QStringLiteral("0571")
                                                << QStringLiteral("88881234");
    // Without a known area code, 0571 cannot be recognised as one. It is dropped for its length,
    // as is 8888, since four digits are too few, and the result is empty.
    QTest::newRow("no area code: five digits at least")
        << QStringLiteral("(0571) 8888") << QString() << QString();
    QTest::newRow("no area code: first long run") << QStringLiteral("ext 1234, 66661234 88881234") << QString()
                                                  << QStringLiteral("66661234");
    QTest::newRow("no digits") << QStringLiteral("无") << QStringLiteral("010") << QString();
}

void TestPhoneDialing::numberFromTelephone()
{
    QFETCH(QString, telephone);
    QFETCH(QString, areaCode);
    QFETCH(QString, number);
    QCOMPARE(PhoneDialing::numberFromTelephone(telephone, areaCode), number);
}

void TestPhoneDialing::buildDialNumber_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("customerArea");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("dial");
    // The parts are put together as prefix, area code, number: 17951 + 010 + 66661234.
    QTest::newRow("long distance with prefix") << QStringLiteral("66661234") << QStringLiteral("010")
                                               << QStringLiteral("17951") << QStringLiteral("1795101066661234");
    QTest::newRow("long distance without prefix") << QStringLiteral("66661234") << QStringLiteral("010") << QString()
                                                  << QStringLiteral("01066661234");
    // A mobile gets a 0 in place of the area code, 17951 + 0 + 13912345678. The 0 goes with the
    // prefix: in the next row there is no prefix and the number is dialled as it stands.
    QTest::newRow("mobile of another area, prefix") << QStringLiteral("13912345678") << QStringLiteral("010")
                                                    << QStringLiteral("17951") << QStringLiteral("17951013912345678");
    QTest::newRow("mobile of another area, no prefix") << QStringLiteral("13912345678") << QStringLiteral("010")
                                                       << QString() << QStringLiteral("13912345678");
    // A number starting with 147 is not taken for a mobile, so it is treated like a landline and
    // gets the customer's area code: 17951 + 010 + 14712345678.
    QTest::newRow("147 is no mobile here") << QStringLiteral("14712345678") << QStringLiteral("010")
                                           << QStringLiteral("17951") << QStringLiteral("1795101014712345678");
    QTest::newRow("same area code") << QStringLiteral("88881234") << QStringLiteral("0571") << QStringLiteral("17951")
                                    << QStringLiteral("88881234");
    // With no area code there is nothing to compare with the local one, so the number is left
    // unchanged.
    QTest::newRow("customer without area code") << QStringLiteral("13912345678") << QString()
                                                << QStringLiteral("17951") << QStringLiteral("13912345678");
}

void TestPhoneDialing::buildDialNumber()
{
    QFETCH(QString, number);
    QFETCH(QString, customerArea);
    QFETCH(QString, prefix);
    QFETCH(QString, dial);
    DialSetup setup;
    setup.localAreaCode = QStringLiteral("0571");
    setup.mobileLong = prefix;
    // If the wrong prefix were used, a 9 would turn up at the front of the long-distance results.
    setup.landlineLong = QStringLiteral("9"); // the landline's prefix is not the phone's
    QCOMPARE(PhoneDialing::buildDialNumber(number, customerArea, setup), dial);
}

void TestPhoneDialing::chooseDialPhone_data()
{
    QTest::addColumn<QString>("defaultPhone");
    QTest::addColumn<QStringList>("online");
    QTest::addColumn<QString>("chosen");
    const QStringList two{QStringLiteral("PhoneA"), QStringLiteral("PhoneB")};
    QTest::newRow("none") << QStringLiteral("PhoneA") << QStringList() << QString();
    // A default that is not connected does not block the call; the first phone online is used
    // instead, as in the last row with two to choose from.
    QTest::newRow("one, not the default") << QStringLiteral("PhoneB") << QStringList{QStringLiteral("PhoneA")}
                                          << QStringLiteral("PhoneA");
    QTest::newRow("default online") << QStringLiteral("PhoneB") << two << QStringLiteral("PhoneB");
    QTest::newRow("default away") << QStringLiteral("PhoneC") << two << QStringLiteral("PhoneA");
}

void TestPhoneDialing::chooseDialPhone()
{
    QFETCH(QString, defaultPhone);
    QFETCH(QStringList, online);
    QFETCH(QString, chosen);
    QCOMPARE(PhoneDialing::chooseDialPhone(defaultPhone, online), chosen);
}

QTEST_GUILESS_MAIN(TestPhoneDialing)
#include "test_phone_dialing.moc"
