/*
 * Checks how stored telephone numbers turn into strings to dial: a customer's fields are split
 * into numbers, outside-line and long-distance prefixes are put in front, and text that cannot be
 * dialled is refused under a readable name. Each check is a pair of slots, where the _data slot
 * fills a table and the slot of the same name runs once for each row. DialPlan does the splitting
 * and prefixing, DialString the clean-up, the refusal and the display. All input is passed as
 * arguments, so the tests need no device or database.
 */
#include "common/DialString.h"
#include "devices/DialPlan.h"

#include <QtTest>

// Control characters run through these tables as one rule: splitting leaves them in the mobile
// number, prepareDial() adds no prefix to such a number, problem() refuses it and shown() makes
// the character visible.
class TestDialPlan : public QObject
{
    Q_OBJECT
private slots:
    // The telephone field may hold several numbers, the mobile field holds one. Results list the
    // telephone numbers first and the mobile last.
    void customerNumbers_data()
    {
        QTest::addColumn<QString>("tel");
        QTest::addColumn<QString>("mobile");
        QTest::addColumn<QString>("area");
        QTest::addColumn<QStringList>("numbers");
        // The hyphen is dropped and the customer's area code cut from the front: 010-62345678
        // leaves 62345678.
        QTest::newRow("area code written apart") << u"010-62345678"_qs << u"13912345678"_qs << u"010"_qs
                                                 << QStringList{u"62345678"_qs, u"13912345678"_qs};
        // The padded area code is trimmed before it is compared. 87654321 does not begin with 010
        // and so stays whole.
        QTest::newRow("area code joined") << u"01062345678;87654321"_qs << QString() << u" 010 "_qs
                                          << QStringList{u"62345678"_qs, u"87654321"_qs};
        // The hyphen joins 5555 and 1234, but the bracketed part is split off. With no area code
        // given to cut, 021 comes out as a number of its own.
        QTest::newRow("no area code") << u"(021) 5555-1234"_qs << QString() << QString()
                                      << QStringList{u"021"_qs, u"55551234"_qs};
        QTest::newRow("no numbers") << QString() << QString() << u"010"_qs << QStringList();
        QTest::newRow("mobile not cut by an area code it does not start with")
            << QString() << u"13912345678"_qs << u"0139"_qs << QStringList{u"13912345678"_qs};
        // Each number read as it is dialled: blanks and hyphens dropped, +86 before a mobile understood.
        QTest::newRow("mobile with +86, blanks and hyphens")
            << QString() << u"+86 139-1234 5678"_qs << u"0571"_qs << QStringList{u"13912345678"_qs};
        QTest::newRow("mobile in groups") << QString() << u" 139 1234 5678 "_qs << QString() << QStringList{u"13912345678"_qs};
        // Here a blank joins the groups of one +86 mobile, while in the next row a blank parts two
        // landlines. A change to the splitting must keep both.
        QTest::newRow("telephone with +86 beside a landline")
            << u"+86 139-1234 5678; 0571-88888888"_qs << QString() << u"0571"_qs
            << QStringList{u"13912345678"_qs, u"88888888"_qs};
        QTest::newRow("telephone numbers parted by blanks")
            << u"62345678 87654321"_qs << QString() << u"010"_qs << QStringList{u"62345678"_qs, u"87654321"_qs};
        // After +86 the area code stands as 10 without its 0, so the customer's 010 does not match
        // and nothing is cut.
        QTest::newRow("landline with +86 kept whole")
            << u"+86 10 6234 5678"_qs << QString() << u"010"_qs << QStringList{u"+861062345678"_qs};
        QTest::newRow("another country") << QString() << u"+1 555-0100"_qs << u"010"_qs << QStringList{u"+15550100"_qs};
        // The mobile number is one number: what the phone would refuse stays, to be refused by name.
        QTest::newRow("line feed after the mobile") << QString() << u"138\n"_qs << u"010"_qs << QStringList{u"138\n"_qs};
        QTest::newRow("CR after the mobile")
            << u"010-62345678"_qs << u"13800000000\r"_qs << u"010"_qs << QStringList{u"62345678"_qs, u"13800000000\r"_qs};
        // White space alone counts as no number, unlike 138 with a line feed, which is kept so
        // that it can be refused.
        QTest::newRow("mobile of white space") << QString() << u" \n"_qs << u"010"_qs << QStringList();
    }
    void customerNumbers()
    {
        QFETCH(QString, tel);
        QFETCH(QString, mobile);
        QFETCH(QString, area);
        QFETCH(QStringList, numbers);
        QCOMPARE(DialPlan::customerNumbers(tel, mobile, area), numbers);
    }

    void prepareDial_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("area");
        QTest::addColumn<QString>("local");
        QTest::addColumn<QString>("mobileLong");
        // Both expected strings are for the same number, dialled from a landline and from a
        // mobile. The outside line and 17909 belong to the landline string, mobileLong to the
        // mobile one.
        QTest::addColumn<QString>("landline");
        QTest::addColumn<QString>("mobile");
        // Outside line 9, landline long-distance prefix 17909 throughout.
        QTest::newRow("other area landline") << u"62345678"_qs << u"010"_qs << u"021"_qs << QString()
                                             << u"91790901062345678"_qs << u"01062345678"_qs;
        // Within one area no long-distance prefix or area code is added, so 17951 goes unused and
        // the landline string is just 9 and the number.
        QTest::newRow("same area landline") << u"62345678"_qs << u"010"_qs << u"010"_qs << u"17951"_qs
                                            << u"962345678"_qs << u"62345678"_qs;
        // A mobile of another area gets a 0 and not the area code: 9, 17909, 0, 13912345678 from a
        // landline, and 17951, 0, 13912345678 from a mobile.
        QTest::newRow("other area mobile, prefix") << u"13912345678"_qs << u"010"_qs << u"021"_qs << u"17951"_qs
                                                   << u"917909013912345678"_qs << u"17951013912345678"_qs;
        // Without a mobile prefix the 0 is left out as well, so the mobile dials the number as it
        // stands.
        QTest::newRow("other area mobile, no prefix") << u"15812345678"_qs << u"010"_qs << u"021"_qs << QString()
                                                      << u"917909015812345678"_qs << u"15812345678"_qs;
        // Treated like a landline number, it gets the area code 010 where a mobile gets a 0.
        QTest::newRow("14x is no mobile") << u"14712345678"_qs << u"010"_qs << u"021"_qs << u"17951"_qs
                                          << u"91790901014712345678"_qs << u"1795101014712345678"_qs;
        // An empty area code does not equal 021, so the number counts as long-distance, but there
        // is no code to put between prefix and number.
        QTest::newRow("customer without area code") << u"62345678"_qs << QString() << u"021"_qs << u"17951"_qs
                                                    << u"91790962345678"_qs << u"1795162345678"_qs;
        QTest::newRow("settings padded") << u"62345678"_qs << u"010"_qs << u" 010 "_qs << QString()
                                         << u"962345678"_qs << u"62345678"_qs;
        // A number with a country code takes the outside line only; neither a long-distance prefix
        // nor an area code goes before the plus.
        QTest::newRow("country code") << u"+15550100"_qs << u"010"_qs << u"021"_qs << u"17951"_qs
                                      << u"9+15550100"_qs << u"+15550100"_qs;
        // No prefix hides the stored number from the refusal that names it.
        QTest::newRow("undialable, other area") << u"138\n"_qs << u"010"_qs << u"021"_qs << u"17951"_qs
                                                << u"138\n"_qs << u"138\n"_qs;
        // In the same area a landline would add only the 9, and here even that is left off.
        QTest::newRow("undialable, same area") << u"13800000000\r"_qs << u"021"_qs << u"021"_qs << QString()
                                               << u"13800000000\r"_qs << u"13800000000\r"_qs;
    }
    void prepareDial()
    {
        QFETCH(QString, number);
        QFETCH(QString, area);
        QFETCH(QString, local);
        QFETCH(QString, mobileLong);
        QFETCH(QString, landline);
        QFETCH(QString, mobile);
        DialSetup setup;
        setup.localAreaCode = local;
        // The blanks in both settings must not reach the dial string: the expected strings have
        // none, so these rows check the trimming too.
        setup.landlineOutside = u" 9"_qs;
        setup.landlineLong = u"17909 "_qs;
        setup.mobileLong = mobileLong;
        const DialPlan::DialStrings strings = DialPlan::prepareDial(number, area, setup);
        QCOMPARE(strings.landline, landline);
        QCOMPARE(strings.mobile, mobile);
    }

    void dialStringProblem_data()
    {
        QTest::addColumn<QString>("text");
        // Serves twice: as the result expected from dialText() and as the text given to problem().
        // An empty problem means that the number can be dialled.
        QTest::addColumn<QString>("dialled");
        QTest::addColumn<QString>("problem");
        // A refusal names the number as it was to be dialled.
        const auto notDialable = [](const QString &shown) { return u"不能拨打“"_qs + shown + u"”：拨打的号码只能为数字，逗号，*，#"_qs; };
        QTest::newRow("empty") << QString() << QString() << u"请选择要拨打的号码。"_qs;
        // dialText() drops blanks and hyphens, which leaves nothing here, so the user is asked to
        // choose a number and is not told of a bad one.
        QTest::newRow("blanks and hyphens only") << u" - "_qs << QString() << u"请选择要拨打的号码。"_qs;
        QTest::newRow("digits and pauses") << u"9,,62345678#*"_qs << u"9,,62345678#*"_qs << QString();
        // The outbox sends numbers as the composers took them: these must be dialled too.
        QTest::newRow("country code, blanks and hyphens") << u"+86 139-1234 5678"_qs << u"+8613912345678"_qs << QString();
        QTest::newRow("country code") << u"+8613912345678"_qs << u"+8613912345678"_qs << QString();
        QTest::newRow("hyphen") << u"010-6234"_qs << u"0106234"_qs << QString();
        // A plus is taken only at the very front and only with digits after it; this row and the
        // next break one half of that rule each.
        QTest::newRow("plus inside") << u"86+139"_qs << u"86+139"_qs << notDialable(u"86+139"_qs);
        QTest::newRow("plus alone") << u"+"_qs << u"+"_qs << notDialable(u"+"_qs);
        // The semicolon and the letters are outside the permitted characters, so the text is
        // refused whole and not cut down to 123.
        QTest::newRow("a command after the digits") << u"123;ATD"_qs << u"123;ATD"_qs << notDialable(u"123;ATD"_qs);
        QTest::newRow("letter") << u"1390000000O"_qs << u"1390000000O"_qs << notDialable(u"1390000000O"_qs);
        // Unlike a blank, a line feed is not dropped by dialText(). The refusal shows it as a
        // backslash and an n, which keeps the message on one line.
        QTest::newRow("line feed after the digits") << u"62345678\n"_qs << u"62345678\n"_qs << notDialable(u"62345678\\n"_qs);
        QTest::newRow("CR after the digits") << u"62345678\r"_qs << u"62345678\r"_qs << notDialable(u"62345678\\r"_qs);
        QTest::newRow("tab inside") << u"6234\t5678"_qs << u"6234\t5678"_qs << notDialable(u"6234\\t5678"_qs);
        // QChar::isDigit() also accepts full-width digits, so the check has to compare with the
        // plain 0 to 9.
        QTest::newRow("full-width digit") << u"０10"_qs << u"０10"_qs << notDialable(u"０10"_qs);
    }
    void dialStringProblem()
    {
        QFETCH(QString, text);
        QFETCH(QString, dialled);
        QFETCH(QString, problem);
        QCOMPARE(DialString::dialText(text), dialled);
        QCOMPARE(DialString::problem(dialled), problem);
    }

    void nationalNumber_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("national");
        QTest::newRow("mobile with +86") << u"+8613912345678"_qs << u"13912345678"_qs;
        // A mobile of ten digits loses its +86 too, so the rule does not ask for the full eleven.
        QTest::newRow("short mobile with +86") << u"+861391234567"_qs << u"1391234567"_qs;
        QTest::newRow("mobile") << u"13912345678"_qs << u"13912345678"_qs;
        // Without its trunk 0 a landline's area code cannot be told: it stays whole.
        QTest::newRow("Beijing landline with +86") << u"+861062345678"_qs << u"+861062345678"_qs;
        QTest::newRow("Hangzhou landline with +86") << u"+8657188888888"_qs << u"+8657188888888"_qs;
        QTest::newRow("86 without +") << u"8613912345678"_qs << u"8613912345678"_qs;
        // After the plus this reads like a mobile number, but its country code is 1. Only +86 may
        // be cut.
        QTest::newRow("other country") << u"+13912345678"_qs << u"+13912345678"_qs;
        QTest::newRow("+86 alone") << u"+86"_qs << u"+86"_qs;
        // The line feed keeps the number from counting as a mobile, so it stays whole, +86
        // included.
        QTest::newRow("line feed after the mobile") << u"+86138\n"_qs << u"+86138\n"_qs;
    }
    void nationalNumber()
    {
        QFETCH(QString, number);
        // QTEST compares with the named column of the current row, which is why only the number is
        // fetched.
        QTEST(DialString::national(number), "national");
    }

    void shownNumber_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << u"+8613912345678"_qs << u"+8613912345678"_qs;
        // Written out raw, the text after the line feed would stand on a line of its own and look
        // like a separate log entry.
        QTest::newRow("line feed") << u"139\n正在发送:110"_qs << u"139\\n正在发送:110"_qs;
        QTest::newRow("CR and tab") << u"1\r2\t3"_qs << u"1\\r2\\t3"_qs;
        // A backslash in the number is itself doubled, so it cannot be mistaken for the start of
        // an escape that shown() put in.
        QTest::newRow("escape and backslash") << u"1\x1b[2J\\"_qs << u"1\\x1b[2J\\\\"_qs;
        // U+202E reverses the display order of what follows it and cannot itself be seen, so it is
        // shown by its code.
        QTest::newRow("invisible format character") << u"139\u202e0"_qs << u"139\\x202e0"_qs;
    }
    void shownNumber()
    {
        QFETCH(QString, number);
        QFETCH(QString, shown);
        QCOMPARE(DialString::shown(number), shown);
    }
};

// These are string functions only, so an application object without a GUI is enough.
QTEST_GUILESS_MAIN(TestDialPlan)
#include "test_dial_plan.moc"
