/*
 * Checks the arithmetic that fits a window frame onto a screen, with no window involved: place
 * gets a frame, a minimum size, the screen, the rectangle to centre on and whether the frame
 * already has a position.
 */
#include "core/ui/WindowFit.h"

#include <QtTest>

class TestWindowFit : public QObject
{
    Q_OBJECT
private slots:
    void place_data()
    {
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QSize>("minimum");
        QTest::addColumn<QRect>("centreOn");
        QTest::addColumn<bool>("placed");
        QTest::addColumn<QRect>("expected");
        const QRect owner(100, 100, 600, 400);
        QTest::newRow("fits where it was put") << QRect(10, 20, 500, 300) << QSize() << owner << true << QRect(10, 20, 500, 300);
        // Not yet placed, so it is centred: x = 100 + (600 - 200) / 2 = 300, y = 100 + (400 - 100)
        // / 2 = 250.
        QTest::newRow("centred on its owner") << QRect(0, 0, 200, 100) << QSize() << owner << false << QRect(300, 250, 200, 100);
        QTest::newRow("wider than the screen") << QRect(0, 0, 1150, 620) << QSize(900, 500) << owner << true
                                               << QRect(0, 0, 1024, 620);
        // The minimum wins over the screen: the width shrinks from 1150 to 1100, not 1024, and the
        // left edge moves to 0.
        QTest::newRow("minimum wider than the screen") << QRect(50, 0, 1150, 620) << QSize(1100, 500) << owner << true
                                                       << QRect(0, 0, 1100, 620);
        QTest::newRow("off the right and bottom edges") << QRect(900, 700, 300, 200) << QSize() << owner << true
                                                        << QRect(724, 568, 300, 200);
        // Centring gives (400, 300); the frame is then pushed back to 1024 - 1000 = 24 and 768 -
        // 700 = 68.
        QTest::newRow("centred, then kept inside") << QRect(0, 0, 1000, 700) << QSize() << QRect(800, 600, 200, 100) << false
                                                   << QRect(24, 68, 1000, 700);
    }
    void place()
    {
        QFETCH(QRect, frame);
        QFETCH(QSize, minimum);
        QFETCH(QRect, centreOn);
        QFETCH(bool, placed);
        QFETCH(QRect, expected);
        QCOMPARE(WindowFit::place(frame, minimum, QRect(0, 0, 1024, 768), centreOn, placed), expected);
    }
};

QTEST_GUILESS_MAIN(TestWindowFit)
#include "test_window_fit.moc"
