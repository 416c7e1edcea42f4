/*
 * Runs a TfrmShowProgress through a stepping loop and checks its texts, its bar and the ways it
 * can be cancelled. The loop gives each step index to a lambda, moves the bar, then reads the
 * cancel flag. A test sends its click or key from inside that lambda and compares the returned
 * count of finished steps. A cancel therefore ends the loop after the step it falls in, not during
 * it.
 */
#include "core/ui/TfrmShowProgress.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

// A loop in the calling order every caller follows; step runs before each position update.
static int runLoop(TfrmShowProgress &progress, int steps, bool cancellable, const std::function<void(int)> &step)
{
    progress.setTitle(u"正在下载电话本，请稍候..."_qs);
    progress.show();
    progress.start(steps);
    // The button starts out disabled, so a loop that may be cancelled has to enable it here before
    // the first step.
    progress.setCancelEnabled(cancellable);
    int done = 0;
    for (int i = 0; i < steps; ++i) {
        step(i);
        // Counted before the flag is read, so the step in which the cancel came is part of the
        // result: a cancel at i == 3 returns 4.
        ++done;
        progress.stepTo(i + 1);
        if (progress.isCanceled())
            break;
    }
    progress.hide();
    return done;
}

class TestProgressDialog : public QObject
{
    Q_OBJECT
private slots:
    void objectNamesAndTexts()
    {
        TfrmShowProgress progress;
        QCOMPARE(progress.findChild<QLabel *>(u"STtitle"_qs)->text(), u"正在检查短消息，请稍候..."_qs);
        QVERIFY(progress.findChild<QLabel *>(u"STprompt"_qs)->text().isEmpty());
        QVERIFY(progress.findChild<QProgressBar *>(u"PB_status"_qs));
        auto *cancel = progress.findChild<QPushButton *>(u"Bcancel"_qs);
        QCOMPARE(cancel->text(), u"取消"_qs);
        QVERIFY(!cancel->isEnabled());
        QVERIFY(!progress.isCanceled());
        QVERIFY(progress.windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(!(progress.windowFlags() & Qt::WindowCloseButtonHint));
    }

    void cancelDuringAStepStopsAfterThatStep()
    {
        TfrmShowProgress progress;
        auto *cancel = progress.findChild<QPushButton *>(u"Bcancel"_qs);
        auto *bar = progress.findChild<QProgressBar *>(u"PB_status"_qs);
        QList<int> barAtStep;
        // The bar is read before stepTo moves it, so step i sees the value i. Step 3 sees 3, and
        // the final stepTo(4) leaves the bar at 4 although the loop stops there.
        const int done = runLoop(progress, 10, true, [&](int i) {
            barAtStep << bar->value();
            if (i == 3) {
                QTest::mouseClick(cancel, Qt::LeftButton);
                QVERIFY(progress.isCanceled());
            }
        });
        QCOMPARE(done, 4);
        QCOMPARE(barAtStep, (QList<int>{0, 1, 2, 3}));
        QCOMPARE(bar->maximum(), 10);
        QCOMPARE(bar->value(), 4);
        QVERIFY(progress.isCanceled()); // nothing clears it
    }

    void clickQueuedWhileAStepRunsIsSeenAtTheNextTest()
    {
        // The click arrives as an event: the step finishes, stepTo delivers it, then the loop stops.
        TfrmShowProgress progress;
        auto *cancel = progress.findChild<QPushButton *>(u"Bcancel"_qs);
        const int done = runLoop(progress, 10, true, [&](int i) {
            if (i == 5)
                QMetaObject::invokeMethod(cancel, &QPushButton::click, Qt::QueuedConnection);
            // Holds in step 5 too: the queued click is only posted there and waits for event
            // processing, so the step ends uncancelled and the count becomes 6.
            QVERIFY(!progress.isCanceled());
        });
        QCOMPARE(done, 6);
    }

    void loopWithoutCancelRunsToTheEnd()
    {
        TfrmShowProgress progress;
        auto *cancel = progress.findChild<QPushButton *>(u"Bcancel"_qs);
        const int done = runLoop(progress, 5, false, [&](int) {
            // With the button disabled, neither the click nor Escape may set the flag, so all five
            // steps run.
            QTest::mouseClick(cancel, Qt::LeftButton);
            QTest::keyClick(&progress, Qt::Key_Escape);
        });
        QCOMPARE(done, 5);
        QVERIFY(!progress.isCanceled());
        QCOMPARE(progress.findChild<QLabel *>(u"STtitle"_qs)->text(), u"正在下载电话本，请稍候..."_qs);
    }

    void escapeIsCancelAndKeepsTheDialog()
    {
        TfrmShowProgress progress;
        const int done = runLoop(progress, 5, true, [&](int i) {
            if (i == 1) {
                QTest::keyClick(&progress, Qt::Key_Escape);
                QVERIFY(progress.isVisible());
            }
        });
        QCOMPARE(done, 2);
        QVERIFY(progress.isCanceled());
    }
};

QTEST_MAIN(TestProgressDialog)
#include "test_progress_dialog.moc"
