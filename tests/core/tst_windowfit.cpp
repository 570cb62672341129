/*
 * Checks the window-fitting functions without any GUI. targetSize derives a target from the
 * available area, shrunkSize reduces a window toward it, and centredPosition places the result in
 * the area. The start-placement rows chain those three in that order, so each expected position
 * depends on all of them. clampedInto pulls a saved geometry back inside an area.
 */
#include "core/windowfit.h"

#include <QtTest>

class TestWindowFit : public QObject
{
    Q_OBJECT
private slots:
    void startPlacement_data()
    {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QSize>("expectedSize");
        QTest::addColumn<QPoint>("expectedPos");
        QTest::newRow("1920x1040 fits, centred")
            << QRect(0, 0, 1920, 1040) << QSize(1120, 720) << QSize(1120, 720) << QPoint(400, 160);
        QTest::newRow("offset area keeps its origin")
            << QRect(100, 50, 1920, 1040) << QSize(1120, 720) << QSize(1120, 720) << QPoint(500, 210);
        // The target for 1280x680 is 1228x639. 1120 already fits the width and 720 is cut to 639,
        // so centring gives ((1280-1120)/2, (680-639)/2) = (80, 20), with the half pixel dropped.
        QTest::newRow("1280x680 shrinks the height only")
            << QRect(0, 0, 1280, 680) << QSize(1120, 720) << QSize(1120, 639) << QPoint(80, 20);
        // The floor wins over the area here, so the window overhangs it and centring gives
        // (800-960)/2 = -80.
        QTest::newRow("small screen floors at 960x600")
            << QRect(0, 0, 800, 600) << QSize(1120, 720) << QSize(960, 600) << QPoint(-80, 0);
    }
    void startPlacement()
    {
        QFETCH(QRect, available);
        QFETCH(QSize, window);
        QFETCH(QSize, expectedSize);
        QFETCH(QPoint, expectedPos);
        const QSize size = windowfit::shrunkSize(window, windowfit::targetSize(available));
        QCOMPARE(size, expectedSize);
        QCOMPARE(windowfit::centredPosition(available, size), expectedPos);
    }

    void targetTruncatesProducts()
    {
        QCOMPARE(windowfit::targetSize(QRect(0, 0, 1280, 680)), QSize(1228, 639));
    }

    void neverEnlarges()
    {
        QCOMPARE(windowfit::shrunkSize(QSize(900, 500), QSize(1228, 639)), QSize(900, 500));
    }

    void clamp_data()
    {
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QRect>("expected");
        QTest::newRow("inside stays") << QRect(10, 20, 800, 600) << QRect(0, 0, 1366, 768)
                                      << QRect(10, 20, 800, 600);
        // The window keeps its size and moves to the area's far edges: 1366-1120 = 246 and 768-720
        // = 48.
        QTest::newRow("detached monitor on the right")
            << QRect(2500, 100, 1120, 720) << QRect(0, 0, 1366, 768) << QRect(246, 48, 1120, 720);
        QTest::newRow("too big is cut and pinned to the origin")
            << QRect(-300, -50, 2000, 900) << QRect(0, 0, 1366, 768) << QRect(0, 0, 1366, 768);
        QTest::newRow("area with an offset") << QRect(0, 0, 400, 300) << QRect(1920, 0, 1280, 1024)
                                             << QRect(1920, 0, 400, 300);
    }
    void clamp()
    {
        QFETCH(QRect, geometry);
        QFETCH(QRect, area);
        QFETCH(QRect, expected);
        QCOMPARE(windowfit::clampedInto(geometry, area), expected);
    }
};

QTEST_APPLESS_MAIN(TestWindowFit)
#include "tst_windowfit.moc"
