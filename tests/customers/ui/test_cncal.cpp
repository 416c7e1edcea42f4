/*
 * Tests the calendar window that shows a solar date beside its lunar equivalent and can return a
 * picked date. A date set from outside, by key, by typed lunar values or by mouse must bring the
 * calendar, the solar entry and the lunar lists to the same day, and an impossible lunar date must
 * leave the day alone and warn. The later tests cover the ways out of the window:
 * offerReturnDate() makes it a picker, and the date then leaves through the dateReturned signal.
 * The window deletes itself when closed, which is why the tests hold it in a QPointer.
 */
#include "common/Clock.h"
#include "core/ui/Prompt.h"
#include "customers/ui/DropDownComboBox.h"
#include "customers/ui/TFCnCal.h"
#include "customers/ui/TQormCalendar.h"

#include "WindowFixture.h"

#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QAbstractItemView>
#include <QtTest>

// Stands in for the customer editor, which takes the date from the calendar's signal.
class EditorStandIn : public QWidget
{
    Q_OBJECT
public:
    // A default QDate is invalid, so isValid() shows whether a date has arrived.
    QDate returned;
public slots:
    void setReturnDate(const QDate &date) { returned = date; }
};

// An opener that does not listen: the date goes nowhere but the signal.
class TFMain : public QWidget
{
    Q_OBJECT
public:
    // Has the same slot as EditorStandIn, but the tests do not connect it, so a valid date here
    // would mean that the window had called its owner directly.
    QDate returned;
public slots:
    void setReturnDate(const QDate &date) { returned = date; }
};

class TestCnCal : public QObject
{
    Q_OBJECT

    std::unique_ptr<WindowFixture> m_fixture;

private slots:
    void init()
    {
        m_fixture = std::make_unique<WindowFixture>();
        // opensOnTodayWithItsLabels() reads this day through Clock::today() and expects the labels
        // of exactly this date.
        Clock::setFixed(QDateTime(QDate(2012, 3, 10), QTime(9, 0)));
    }
    void cleanup()
    {
        m_fixture.reset();
    }

    void showsTheDayOfTheCalendar()
    {
        QPointer<TFCnCal> window = new TFCnCal;
        QCOMPARE(window->windowTitle(), QStringLiteral("万年历"));
        // The day before the lunar new year: the solar year is already 2012, while the lunar lists
        // still show 2011, month 12, day 29. One day further they go to month 1, day 1.
        window->setDate(QDate(2012, 1, 22));
        window->show();
        auto *calendar = window->findChild<TQormCalendar *>(QStringLiteral("CnBirth"));
        // The calendar may become ready only after show() has returned, so the test waits before
        // it reads labels or sends keys.
        QTRY_VERIFY(calendar->isEnabled() && calendar->isVisible());
        QCOMPARE(calendar->Date(), QDate(2012, 1, 22));
        QCOMPARE(label(window, "lblNZ"), QStringLiteral("二零一一年腊月廿九"));
        QCOMPARE(label(window, "lblGZ"), QStringLiteral("辛卯(兔)年辛丑月壬午日"));
        // The trailing blanks are part of the label's text.
        QCOMPARE(label(window, "lblStar"), QStringLiteral("水瓶座   "));
        QCOMPARE(label(window, "lblFest"), QStringLiteral("节日或者纪念日：除夕"));
        QCOMPARE(list(window, "cbbHzYear")->currentText(), QStringLiteral("2011"));
        QCOMPARE(list(window, "cbbHzMonth")->currentText(), QStringLiteral("12"));
        QCOMPARE(list(window, "cbbHZDay")->currentText(), QStringLiteral("29"));

        // Moving in the calendar moves the solar entry.
        calendar->setFocus();
        QTest::keyClick(calendar, Qt::Key_Right);
        QCOMPARE(window->findChild<QDateEdit *>(QStringLiteral("cxDE_Birth"))->date(), QDate(2012, 1, 23));
        QCOMPARE(label(window, "lblFest"), QStringLiteral("节日或者纪念日：春节"));
        QCOMPARE(list(window, "cbbHZDay")->currentText(), QStringLiteral("1"));
        window->close();
        // Deletion follows the close through the event loop, so the pointer is polled instead of
        // being checked at once.
        QTRY_VERIFY(window.isNull());
    }

    void opensOnTodayWithItsLabels()
    {
        QPointer<TFCnCal> window = new TFCnCal;
        window->show();
        // Here the date is set after show(), the reverse of the other tests; the labels have to
        // follow in either order. 2012-03-10 is day 18 of lunar month 2.
        window->setDate(Clock::today());
        QCOMPARE(label(window, "lblNZ"), QStringLiteral("二零一二年二月十八"));
        QCOMPARE(label(window, "lblStar"), QStringLiteral("双鱼座   "));
        QCOMPARE(list(window, "cbbHzYear")->currentText(), QStringLiteral("2012"));
        window->close();
        QTRY_VERIFY(window.isNull());
    }

    void lunarEntry_data()
    {
        QTest::addColumn<QString>("year");
        QTest::addColumn<QString>("month");
        QTest::addColumn<QString>("day");
        QTest::addColumn<QDate>("solar");
        QTest::addColumn<QString>("message");
        const QString invalid = QStringLiteral("该日期不是个合法的农历日期：");
        // 2012 repeats month 4; the lists name the ordinary month.
        QTest::newRow("ordinary month 4, never the leap one")
            << QStringLiteral("2012") << QStringLiteral("4") << QStringLiteral("1") << QDate(2012, 4, 21) << QString();
        // Lunar month 6 of 2012 runs from July 19 to August 16, 29 days. The refused rows expect
        // 2012-03-10, the day set before the entry.
        QTest::newRow("day 30 of a 29-day month") << QStringLiteral("2012") << QStringLiteral("6")
                                                  << QStringLiteral("30") << QDate(2012, 3, 10) << invalid;
        QTest::newRow("year 1900") << QStringLiteral("1900") << QStringLiteral("6") << QStringLiteral("1")
                                   << QDate(2012, 3, 10) << invalid;
        QTest::newRow("month 0") << QStringLiteral("2012") << QStringLiteral("0") << QStringLiteral("1")
                                 << QDate(2012, 3, 10) << invalid;
        // Text that is no number ends in the same message as an impossible date.
        QTest::newRow("not a number") << QStringLiteral("2012") << QStringLiteral("x") << QStringLiteral("1")
                                      << QDate(2012, 3, 10) << invalid;
    }
    void lunarEntry()
    {
        QFETCH(QString, year);
        QFETCH(QString, month);
        QFETCH(QString, day);
        QFETCH(QDate, solar);
        QFETCH(QString, message);
        QPointer<TFCnCal> window = new TFCnCal;
        window->setDate(QDate(2012, 3, 10));
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));

        // Typed values alone must not move the calendar, because year, month and day are entered
        // one after another and the states between them may be no valid date.
        list(window, "cbbHzYear")->setEditText(year);
        list(window, "cbbHzMonth")->setEditText(month);
        // Nothing happens until a list closes its drop-down.
        list(window, "cbbHZDay")->setEditText(day);
        QCOMPARE(window->findChild<TQormCalendar *>(QStringLiteral("CnBirth"))->Date(), QDate(2012, 3, 10));
        auto *days = list(window, "cbbHZDay");
        // Opening and closing the day list is what makes the window read all three boxes. Nothing
        // is picked, so the typed day stays as it is.
        days->showPopup();
        QTRY_VERIFY(days->view()->isVisible());
        days->hidePopup();

        // The solar entry is polled because the reaction to the closed list may come through the
        // event loop. For a refused date it compares equal at once, and the wait for the message
        // then does the work.
        QTRY_COMPARE(window->findChild<QDateEdit *>(QStringLiteral("cxDE_Birth"))->date(), solar);
        // With no prompt shown the text is empty, which is what the valid row expects.
        QTRY_COMPARE(Prompt::lastText(), message);
        QCOMPARE(window->findChild<TQormCalendar *>(QStringLiteral("CnBirth"))->Date(), solar);
        if (!message.isEmpty()) {
            QCOMPARE(Prompt::history().last().kind, Prompt::Warning);
            QCOMPARE(Prompt::history().last().caption, QStringLiteral("提示"));
        }
        window->close();
    }

    // Each pick from a list, made with the mouse as a user makes it, moves the calendar at once.
    void lunarPicks_data()
    {
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QStringList>("picks");   // list name, picked text, …
        QTest::addColumn<QDate>("solar");
        QTest::addColumn<QStringList>("messages");
        const QString invalid = QStringLiteral("该日期不是个合法的农历日期：");
        // 2012-03-10 is lunar 2012-2-18; 2012-02-21 is lunar 2012-1-30.
        QTest::newRow("day") << QDate(2012, 3, 10) << QStringList{u"cbbHZDay"_qs, u"4"_qs} << QDate(2012, 2, 25)
                             << QStringList();
        // Day 18 is kept: lunar 6-18 is 17 days after July 19, thus August 5.
        QTest::newRow("month keeps the day") << QDate(2012, 3, 10) << QStringList{u"cbbHzMonth"_qs, u"6"_qs}
                                             << QDate(2012, 8, 5) << QStringList();
        // Each pick moves the date, from 2012-2-18 over 2015-2-18 and 2015-6-18 to 2015-6-4, which
        // is July 19 in that year.
        QTest::newRow("year, month, then day")
            << QDate(2012, 3, 10)
            << QStringList{u"cbbHzYear"_qs, u"2015"_qs, u"cbbHzMonth"_qs, u"6"_qs, u"cbbHZDay"_qs, u"4"_qs}
            << QDate(2015, 7, 19) << QStringList();
        // Picking month 6 with day 30 still set asks for 6-30, which does not exist, and warns
        // once. The month stays picked all the same, so the following 4 gives 6-4, July 22.
        QTest::newRow("month of 29 days from day 30, then a valid day")
            << QDate(2012, 2, 21) << QStringList{u"cbbHzMonth"_qs, u"6"_qs, u"cbbHZDay"_qs, u"4"_qs}
            << QDate(2012, 7, 22) << QStringList{invalid};
        // The first pick leads to 4-18 and the second to 4-1, both in the ordinary month.
        QTest::newRow("ordinary month 4, never the leap one")
            << QDate(2012, 3, 10) << QStringList{u"cbbHzMonth"_qs, u"4"_qs, u"cbbHZDay"_qs, u"1"_qs}
            << QDate(2012, 4, 21) << QStringList();
        // The date kept is the one reached by the month pick, 6-18 or August 5, and not the
        // starting day.
        QTest::newRow("day 30 of a 29-day month keeps the date")
            << QDate(2012, 3, 10) << QStringList{u"cbbHzMonth"_qs, u"6"_qs, u"cbbHZDay"_qs, u"30"_qs}
            << QDate(2012, 8, 5) << QStringList{invalid};
    }
    void lunarPicks()
    {
        QFETCH(QDate, start);
        QFETCH(QStringList, picks);
        QFETCH(QDate, solar);
        QFETCH(QStringList, messages);
        QPointer<TFCnCal> window = new TFCnCal;
        window->setDate(start);
        window->show();
        auto *calendar = window->findChild<TQormCalendar *>(QStringLiteral("CnBirth"));
        QTRY_VERIFY(calendar->isEnabled());

        // Takes the flat list in pairs of box name and item text; a name without a text at the end
        // would be skipped.
        for (qsizetype i = 0; i + 1 < picks.size(); i += 2) {
            auto *box = list(window, qPrintable(picks[i]));
            pickWithMouse(box, picks[i + 1]);
            // QVERIFY inside pickWithMouse() returns only from that helper, so the failure has to
            // be looked up here to end the test.
            if (QTest::currentTestFailed())
                return;
            // A click on an item closes its list; a list left open would get in the way of the
            // next pick.
            QVERIFY(!box->view()->isVisible());
        }
        QCOMPARE(calendar->Date(), solar);
        QCOMPARE(window->findChild<QDateEdit *>(QStringLiteral("cxDE_Birth"))->date(), solar);
        QStringList shown;
        for (const auto &entry : Prompt::history())
            shown << entry.text;
        // Comparing the whole history also catches a warning that is shown twice or shown for a
        // valid step.
        QCOMPARE(shown, messages);
        window->close();
    }

    void enterInTheYearBoxJumps_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QDate>("solar");
        QTest::addColumn<QString>("message");
        // From lunar 2012-2-18.
        QTest::newRow("another year") << QStringLiteral("2015") << QDate(2015, 4, 6) << QString();
        QTest::newRow("outside the lists") << QStringLiteral("1900") << QDate(2012, 3, 10)
                                           << QStringLiteral("该日期不是个合法的农历日期：");
    }
    void enterInTheYearBoxJumps()
    {
        QFETCH(QString, typed);
        QFETCH(QDate, solar);
        QFETCH(QString, message);
        QPointer<TFCnCal> window = new TFCnCal;
        window->setDate(QDate(2012, 3, 10));
        window->show();
        auto *calendar = window->findChild<TQormCalendar *>(QStringLiteral("CnBirth"));
        QTRY_VERIFY(calendar->isEnabled());

        QLineEdit *year = list(window, "cbbHzYear")->lineEdit();
        // With the old year selected, the typed digits replace it; without this they would be
        // added to 2012.
        year->selectAll();
        QTest::keyClicks(year, typed);
        // Makes sure that neither completion nor a validator has altered the typed year before
        // Enter is sent.
        QCOMPARE(year->text(), typed);
        QTest::keyClick(year, Qt::Key_Return);
        QCOMPARE(calendar->Date(), solar);
        QCOMPARE(Prompt::lastText(), message);
        window->close();
    }

    void returnDateGoesToTheEditor()
    {
        EditorStandIn editor;
        QPointer<TFCnCal> window = new TFCnCal(&editor);
        connect(window, &TFCnCal::dateReturned, &editor, &EditorStandIn::setReturnDate);
        // Has to be called for a window that should return a date; without it a double click
        // leaves the window open, as a later test shows.
        window->offerReturnDate();
        window->setDate(QDate(1985, 7, 3));
        // Both spies are attached before the click, because the window closes and deletes itself
        // as a result of it.
        QSignalSpy returned(window.data(), &TFCnCal::dateReturned);
        QSignalSpy finished(window.data(), &QDialog::finished);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));

        QTest::mouseClick(window->findChild<QPushButton *>(QStringLiteral("btnReturn")), Qt::LeftButton);
        QCOMPARE(editor.returned, QDate(1985, 7, 3));
        QCOMPARE(returned.count(), 1);
        QCOMPARE(returned.first().first().toDate(), QDate(1985, 7, 3));
        QCOMPARE(finished.count(), 1);
        // The result code lets a caller tell a returned date from a closed window.
        QCOMPARE(finished.first().first().toInt(), int(TFCnCal::ResultReturned));
        QTRY_VERIFY(window.isNull());
    }

    void closingReturnsCancel()
    {
        EditorStandIn editor;
        QPointer<TFCnCal> window = new TFCnCal(&editor);
        window->setDate(QDate(1985, 7, 3));
        QSignalSpy finished(window.data(), &QDialog::finished);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QTest::mouseClick(window->findChild<QPushButton *>(QStringLiteral("btnClose")), Qt::LeftButton);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.first().first().toInt(), int(TFCnCal::ResultCancelled));
        // A date was set and shown, yet closing must not send it.
        QVERIFY(!editor.returned.isValid());
        QTRY_VERIFY(window.isNull());

        // The pointer is null by now and can take a second window, which is left with Escape and
        // has to report the same result as the button.
        window = new TFCnCal(&editor);
        QSignalSpy escaped(window.data(), &QDialog::finished);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QTest::keyClick(window, Qt::Key_Escape);
        QCOMPARE(escaped.count(), 1);
        QCOMPARE(escaped.first().first().toInt(), int(TFCnCal::ResultCancelled));
    }

    void doubleClickReturnsOnlyWhenOpenedToPick()
    {
        TFMain main;
        QPointer<TFCnCal> fromMain = new TFCnCal(&main);
        fromMain->setDate(QDate(2012, 3, 10));
        fromMain->show();
        auto *calendar = fromMain->findChild<TQormCalendar *>(QStringLiteral("CnBirth"));
        QTRY_VERIFY(calendar->isEnabled());
        // This window was opened without offerReturnDate(), so the double click may move the date
        // but must leave the window open.
        QTest::mouseClick(calendar, Qt::LeftButton, {}, calendar->cellRect(20).center());
        QTest::mouseDClick(calendar, Qt::LeftButton, {}, calendar->cellRect(20).center());
        QVERIFY(!fromMain.isNull());
        QVERIFY(fromMain->isVisible());
        fromMain->close();

        EditorStandIn editor;
        QPointer<TFCnCal> fromEditor = new TFCnCal(&editor);
        connect(fromEditor, &TFCnCal::dateReturned, &editor, &EditorStandIn::setReturnDate);
        fromEditor->offerReturnDate();
        fromEditor->setDate(QDate(2012, 3, 10));
        fromEditor->show();
        calendar = fromEditor->findChild<TQormCalendar *>(QStringLiteral("CnBirth"));
        QTRY_VERIFY(calendar->isEnabled());
        // Cells count from FirstDate() at 0, so cell 20 holds the day 20 days later. It is worked
        // out before the double click, after which the window and its calendar go away.
        const QDate picked = calendar->FirstDate().addDays(20);
        QTest::mouseDClick(calendar, Qt::LeftButton, {}, calendar->cellRect(20).center());
        QCOMPARE(editor.returned, picked);
        QTRY_VERIFY(fromEditor.isNull());
    }

    void anotherOwnerGetsOnlyTheSignal()
    {
        TFMain main;
        QPointer<TFCnCal> window = new TFCnCal(&main);
        // The window may return a date here, but nothing is connected to its owner: the signal
        // goes out once and the owner's date stays invalid.
        window->offerReturnDate();
        window->setDate(QDate(2012, 3, 10));
        QSignalSpy returned(window.data(), &TFCnCal::dateReturned);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        window->findChild<QPushButton *>(QStringLiteral("btnReturn"))->click();
        QCOMPARE(returned.count(), 1);
        QVERIFY(!main.returned.isValid());
    }

    void emptyDateIsRefused()
    {
        // setDate() is left out on purpose, so there is no date to return. The button then
        // prompts, sends no signal and leaves the window open for a choice.
        EditorStandIn editor;
        QPointer<TFCnCal> window = new TFCnCal(&editor);
        window->offerReturnDate();
        QSignalSpy returned(window.data(), &TFCnCal::dateReturned);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        window->findChild<QPushButton *>(QStringLiteral("btnReturn"))->click();
        QCOMPARE(Prompt::lastText(), QStringLiteral("请选择日期！"));
        QCOMPARE(returned.count(), 0);
        QVERIFY(!window.isNull());
        QVERIFY(window->isVisible());
        window->close();
    }

private:
    static QString label(TFCnCal *window, const char *name)
    {
        return window->findChild<QLabel *>(QString::fromLatin1(name))->text();
    }
    // Object names are case-sensitive, and the day box is spelled cbbHZDay beside cbbHzYear and
    // cbbHzMonth. A wrong name gives a null pointer, which pickWithMouse() checks for.
    static DropDownComboBox *list(TFCnCal *window, const char *name)
    {
        return window->findChild<DropDownComboBox *>(QString::fromLatin1(name));
    }
    // Opens the drop-down and clicks the item with that text.
    static void pickWithMouse(DropDownComboBox *box, const QString &text)
    {
        QVERIFY(box);
        const int row = box->findText(text);
        // findText() gives -1 for a text that is not in the list; the message then names the text.
        QVERIFY2(row >= 0, qPrintable(text));
        box->showPopup();
        QTRY_VERIFY(box->view()->isVisible());
        const QModelIndex index = box->model()->index(row, 0);
        // An item outside the visible part has no spot to click, so it is scrolled into view
        // before its rectangle is read. That rectangle is in viewport coordinates, hence the click
        // on the viewport.
        box->view()->scrollTo(index);
        QTest::mouseClick(box->view()->viewport(), Qt::LeftButton, {}, box->view()->visualRect(index).center());
    }
};

// Widgets need a full application object, which QTEST_MAIN creates.
QTEST_MAIN(TestCnCal)
#include "test_cncal.moc"
