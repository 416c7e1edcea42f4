/*
 * Checks a modal-style date range prompt from the outside: each test sets up a WindowDriver whose
 * lambda works the dialog, then calls TFSelectDownDate::ask and compares its result and the two
 * dates it wrote. The driver has to exist before ask is called, because ask returns only after the
 * lambda's button click has closed the dialog. A fixed clock makes the quick ranges predictable,
 * and cleanup drops it again along with leftover windows.
 */
#include "common/Clock.h"
#include "core/ui/OptionalDateEdit.h"
#include "core/ui/TFSelectDownDate.h"

#include "WindowDriver.h"

#include <QLabel>
#include <QtTest>

class TestSelectDownDate : public QObject
{
    Q_OBJECT
private slots:
    // 9 December 2026 is a Wednesday, so the week row expects Monday the 7th to Sunday the 13th.
    void init() { Clock::setFixed(QDateTime(QDate(2026, 12, 9), QTime(10, 0))); }
    void cleanup()
    {
        Clock::reset();
        deleteTopLevelWindows();
    }

    void quickButtonFillsBothAndCloses_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QDate>("begin");
        QTest::addColumn<QDate>("end");
        QTest::newRow("year") << "SB_ThisYear" << QDate(2026, 1, 1) << QDate(2026, 12, 31);
        QTest::newRow("month") << "SB_Month" << QDate(2026, 12, 1) << QDate(2026, 12, 31);
        QTest::newRow("week") << "SB_Week" << QDate(2026, 12, 7) << QDate(2026, 12, 13);
        QTest::newRow("today") << "SB_Today" << QDate(2026, 12, 9) << QDate(2026, 12, 9);
    }
    void quickButtonFillsBothAndCloses()
    {
        QFETCH(QString, button);
        QFETCH(QDate, begin);
        QFETCH(QDate, end);
        // The lambda captures this by reference, so it is declared before the driver and outlives
        // it.
        const QByteArray name = button.toLatin1();
        WindowDriver<TFSelectDownDate> driver([&](TFSelectDownDate *dialog) {
            QCOMPARE(dialog->windowTitle(), QStringLiteral("请选择日期"));
            QVERIFY(child<OptionalDateEdit>(dialog, "DE_Begin")->isEmpty());
            QVERIFY(child<OptionalDateEdit>(dialog, "DE_End")->isEmpty());
            QStringList labels;
            for (const QLabel *label : dialog->findChildren<QLabel *>())
                labels << label->text();
            QVERIFY(labels.contains(QStringLiteral("短信日期自")));
            clickButton(dialog, name.constData());
        });
        QDate gotBegin, gotEnd;
        QVERIFY(TFSelectDownDate::ask(nullptr, &gotBegin, &gotEnd));
        // Proves that the lambda ran once; without it, checks inside a lambda that never ran would
        // go unnoticed.
        QCOMPARE(driver.seen(), 1);
        QCOMPARE(gotBegin, begin);
        QCOMPARE(gotEnd, end);
    }

    void typedDatesAndCancel_data()
    {
        QTest::addColumn<QDate>("begin");
        QTest::addColumn<QDate>("end");
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("accepted");
        // An invalid QDate stands for an empty field on the way in and for an open limit on the
        // way out.
        QTest::newRow("both empty: no limits") << QDate() << QDate() << "btnStat" << true;
        QTest::newRow("only an end: open at the start") << QDate() << QDate(2026, 3, 5) << "btnStat" << true;
        QTest::newRow("only a begin") << QDate(2026, 3, 5) << QDate() << "btnStat" << true;
        QTest::newRow("cancelled") << QDate(2026, 3, 5) << QDate(2026, 3, 6) << "btnCancel" << false;
    }
    void typedDatesAndCancel()
    {
        QFETCH(QDate, begin);
        QFETCH(QDate, end);
        QFETCH(QString, button);
        QFETCH(bool, accepted);
        const QByteArray name = button.toLatin1();
        WindowDriver<TFSelectDownDate> driver([&](TFSelectDownDate *dialog) {
            child<OptionalDateEdit>(dialog, "DE_Begin")->setValue(begin);
            child<OptionalDateEdit>(dialog, "DE_End")->setValue(end);
            clickButton(dialog, name.constData());
        });
        // A date no row uses: after a cancel both outputs must still hold it, while an accepted
        // empty field must overwrite it with an invalid date.
        const QDate untouched(1999, 1, 1);
        QDate gotBegin = untouched, gotEnd = untouched;
        QCOMPARE(TFSelectDownDate::ask(nullptr, &gotBegin, &gotEnd), accepted);
        QCOMPARE(driver.seen(), 1);
        QCOMPARE(gotBegin, accepted ? begin : untouched);
        QCOMPARE(gotEnd, accepted ? end : untouched);
    }
};

QTEST_MAIN(TestSelectDownDate)
#include "test_select_down_date.moc"
