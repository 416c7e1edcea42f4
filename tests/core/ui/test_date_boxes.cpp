/*
 * Checks the date box that can be empty and the period buttons that fill a pair of such boxes. The
 * clock stands at Wednesday 2026-12-09 in every test, and the dates expected from stepping and
 * from the buttons are counted from that day.
 */
#include "common/Clock.h"
#include "core/ui/DateRangeButtons.h"
#include "core/ui/OptionalDateEdit.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

class TestDateBoxes : public QObject
{
    Q_OBJECT
private slots:
    void init() { Clock::setFixed(QDateTime(QDate(2026, 12, 9), QTime(10, 0))); }
    void cleanup() { Clock::reset(); }

    void startsEmptyAndTakesTexts()
    {
        OptionalDateEdit box;
        QVERIFY(box.isEmpty());
        QVERIFY(!box.value().isValid());
        box.setText(QStringLiteral("2026-3-5"));
        QCOMPARE(box.value(), QDate(2026, 3, 5));
        box.setText(QStringLiteral("2026-03-06"));
        QCOMPARE(box.value(), QDate(2026, 3, 6));
        box.setText(QString());
        QVERIFY(box.isEmpty());
        // Text that is no date leaves the box empty and does not turn into today or another
        // default.
        box.setText(QStringLiteral("not a date"));
        QVERIFY(box.isEmpty());
    }

    void deleteOverTheWholeTextEmpties()
    {
        OptionalDateEdit box;
        box.setValue(QDate(2026, 1, 2));
        box.show();
        box.setFocus();
        box.findChild<QLineEdit *>()->selectAll();
        QTest::keyClick(&box, Qt::Key_Delete);
        QVERIFY(box.isEmpty());
    }

    void stepAndTypeFromEmptyStartAtToday()
    {
        OptionalDateEdit box;
        box.show();
        // The first step from empty lands on today itself, not on the day after.
        box.stepBy(1);
        QCOMPARE(box.value(), QDate(2026, 12, 9));
        box.clear();
        box.setFocus();
        // Four digits must be enough for a valid date with that year, though no month or day was
        // typed.
        QTest::keyClicks(&box, QStringLiteral("2025"));
        QCOMPARE(box.value().year(), 2025);
    }

    void buttonsFillBothBoxesAndReport()
    {
        QWidget window;
        auto *begin = new OptionalDateEdit(&window);
        auto *end = new OptionalDateEdit(&window);
        DateRangeButtons buttons(begin, end, &window);
        // Without a third argument the button bears the period's own text.
        buttons.add(DateRanges::Period::LastWeek, "SB_PreWeek");
        buttons.add(DateRanges::Period::ThisYear, "SB_ThisYear", QStringLiteral("今年"));
        QSignalSpy applied(&buttons, &DateRangeButtons::applied);

        auto *lastWeek = buttons.findChild<QToolButton *>(QStringLiteral("SB_PreWeek"));
        QCOMPARE(lastWeek->text(), QStringLiteral("上周"));
        lastWeek->click();
        // Weeks run from Monday to Sunday. The current one began on 2026-12-07, so the last one is
        // 11-30 to 12-06.
        QCOMPARE(begin->value(), QDate(2026, 11, 30));
        QCOMPARE(end->value(), QDate(2026, 12, 6));
        QCOMPARE(applied.size(), 1);
        QCOMPARE(applied.at(0).at(0).value<DateRanges::Period>(), DateRanges::Period::LastWeek);

        auto *year = buttons.findChild<QToolButton *>(QStringLiteral("SB_ThisYear"));
        QCOMPARE(year->text(), QStringLiteral("今年"));
        year->click();
        QCOMPARE(begin->value(), QDate(2026, 1, 1));
        // The year is filled to its end and does not stop at today.
        QCOMPARE(end->value(), QDate(2026, 12, 31));
    }
};

QTEST_MAIN(TestDateBoxes)
#include "test_date_boxes.moc"
