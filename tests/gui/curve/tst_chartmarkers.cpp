/*
 * Checks the chart's two-marker measurement: the pure delta-text formatter against fixed rows, and
 * the widget path where right clicks on a shown TrendChart place markers A and B at the nearest
 * samples. Each widget test first builds a fresh window through showChart, feeds samples with
 * appendPoint, and calls flushPendingPoints before any click, so the series holds the points being
 * clicked. Clicks are aimed by mapping sample values through the chart's first series to viewport
 * pixels. Results are read back through the markers' shown text and the visible vertical line
 * items on the chart.
 */
#include "gui/curve/chartmarkerlines.h"
#include "core/sampling/chartmarkers.h"
#include "gui/curve/chartview.h"
#include "gui/curve/trendchart.h"
#include "support/builtinproduct.h"

#include <QGraphicsLineItem>
#include <QtCharts/QChart>
#include <QtCharts/QLineSeries>
#include <QtTest>
#include <QtWidgets>

using namespace QtCharts;

// Shares one window between tests; each widget test calls showChart, which replaces the previous
// window.
class TestChartMarkers : public QObject
{
    Q_OBJECT

    ProductConfig product = builtInProduct();
    // Owns every widget of a test; trend and markers are its children, so their raw pointers are
    // valid only until the window is replaced.
    std::unique_ptr<QWidget> window;
    TrendChart *trend = nullptr;
    ChartMarkerLines *markers = nullptr;

    // Lays the chart into a host that takes the layout's stretch, then attaches the markers;
    // returns whether the window got exposed, since clicks are aimed by mapped positions, which
    // need a laid-out chart.
    bool showChart()
    {
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        auto *valueLabel = new QLabel(window.get());
        auto *unitLabel = new QLabel(window.get());
        auto *host = new QWidget(window.get());
        layout->addWidget(host, 1);
        trend = new TrendChart(product, valueLabel, unitLabel, window.get());
        trend->setUpChart(host);
        markers = new ChartMarkerLines(trend, product, window.get());
        window->resize(900, 600);
        window->show();
        return QTest::qWaitForWindowExposed(window.get());
    }

    QChart *chart() const { return trend->view()->chart(); }
    QWidget *viewport() const { return trend->view()->viewport(); }
    // Goes from sample values to chart-item coordinates (mapToPosition needs a series for its
    // axes), then to scene, then to the view's viewport, which is the widget that receives the
    // test's mouse clicks.
    QPoint viewPosOf(const QPointF &point) const
    {
        QAbstractSeries *series = chart()->series().first();
        return trend->view()->mapFromScene(chart()->mapToScene(chart()->mapToPosition(point, series)));
    }
    QString shownDelta() const { return markers->shownText(); }
    void rightClickAt(const QPointF &sample)
    {
        QTest::mouseClick(viewport(), Qt::RightButton, Qt::NoModifier, viewPosOf(sample));
    }

private slots:
    void deltaText_data()
    {
        QTest::addColumn<qint64>("timeA");
        QTest::addColumn<double>("valueA");
        QTest::addColumn<qint64>("timeB");
        QTest::addColumn<double>("valueB");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("text");
        // 3500 - 1000 ms gives 2.500 s; 1.5 - 1.234 gives 0.266 at three decimals.
        QTest::newRow("later and higher") << qint64(1000) << 1.234 << qint64(3500) << 1.5 << 3 << "m"
                                          << "Δt 2.500 s  Δ0.266 m";
        // B earlier and lower gives negatives: 5000 - 5250 ms is -0.250 s, 1.75 - 2.0 is -0.25 at
        // two decimals.
        QTest::newRow("B before A, lower") << qint64(5250) << 2.0 << qint64(5000) << 1.75 << 2 << "m"
                                           << "Δt -0.250 s  Δ-0.25 m";
        QTest::newRow("no unit, whole numbers") << qint64(0) << 10.0 << qint64(1) << 13.0 << 0 << ""
                                                << "Δt 0.001 s  Δ3";
        // 1.0 - 1.0004 is -0.0004, which rounds to zero at three decimals and must show as 0.000,
        // not -0.000.
        QTest::newRow("rounds to zero without a sign") << qint64(0) << 1.0004 << qint64(0) << 1.0 << 3 << "m"
                                                       << "Δt 0.000 s  Δ0.000 m";
        // Asking for nine decimals gives six: 0.1234567 shows as 0.123457.
        QTest::newRow("decimals beyond six are six")
            << qint64(0) << 0.0 << qint64(2000) << 0.1234567 << 9 << "m"
            << "Δt 2.000 s  Δ0.123457 m";
    }

    void deltaText()
    {
        QFETCH(qint64, timeA);
        QFETCH(double, valueA);
        QFETCH(qint64, timeB);
        QFETCH(double, valueB);
        QFETCH(int, decimals);
        QFETCH(QString, unit);
        QFETCH(QString, text);
        QCOMPARE(chartmarkers::deltaText({timeA, valueA}, {timeB, valueB}, decimals, unit), text);
    }

    void twoRightClicksMeasureBetweenTheNearestSamples()
    {
        QVERIFY(showChart());
        const qint64 start = QDateTime::currentMSecsSinceEpoch();
        const QList<QPointF> samples{
            {double(start), 1.0}, {double(start + 10000), 1.25}, {double(start + 20000), 1.75}};
        for (const QPointF &sample : samples)
            trend->appendPoint(qint64(sample.x()), sample.y());
        trend->flushPendingPoints();
        // Kept so the test can show later that right clicks did not change following.
        const bool followingBefore = trend->isFollowing();

        // 400 ms past the first sample, with samples 10 s apart, must still pick the first sample.
        rightClickAt(samples.at(0) + QPointF(400, 0));
        QVERIFY(shownDelta().startsWith(QStringLiteral("标记 A：")));
        rightClickAt(samples.at(2) - QPointF(400, 0));
        // A on the first sample and B on the third: 20000 ms is 20.000 s, 1.75 - 1.0 is 0.750.
        QCOMPARE(shownDelta(), QStringLiteral("Δt 20.000 s  Δ0.750 m"));
        // Each marker is a vertical line through its sample.
        QList<qreal> lineXs;
        // Every visible line item on the chart is taken as a marker line, so exactly two must be
        // found and each must be vertical.
        for (QGraphicsItem *item : chart()->childItems()) {
            if (auto *line = dynamic_cast<QGraphicsLineItem *>(item); line && line->isVisible()) {
                QCOMPARE(line->line().x1(), line->line().x2());
                lineXs << line->line().x1();
            }
        }
        std::sort(lineXs.begin(), lineXs.end());
        QCOMPARE(lineXs.size(), 2);
        QCOMPARE(qRound(lineXs.at(0)),
                 qRound(chart()->mapToPosition(samples.at(0), chart()->series().first()).x()));
        QCOMPARE(qRound(lineXs.at(1)),
                 qRound(chart()->mapToPosition(samples.at(2), chart()->series().first()).x()));
        // Right clicks leave following as it was.
        QCOMPARE(trend->isFollowing(), followingBefore);

        // A third click starts again with A.
        rightClickAt(samples.at(1));
        QVERIFY(shownDelta().startsWith(QStringLiteral("标记 A：")));
        rightClickAt(samples.at(0));
        // The new A is on the middle sample and B on the first: -10 s and 1.0 - 1.25 = -0.25.
        QCOMPARE(shownDelta(), QStringLiteral("Δt -10.000 s  Δ-0.250 m"));

        // A right click beside the plot clears them.
        QTest::mouseClick(viewport(), Qt::RightButton, Qt::NoModifier, QPoint(2, 2));
        QCOMPARE(shownDelta(), QString());
    }

    void markersGoWithTheSamples()
    {
        QVERIFY(showChart());
        const qint64 start = QDateTime::currentMSecsSinceEpoch();
        trend->appendPoint(start, 1.0);
        trend->appendPoint(start + 5000, 2.0);
        trend->flushPendingPoints();
        rightClickAt({double(start), 1.0});
        QVERIFY(shownDelta().startsWith(QStringLiteral("标记 A：")));
        // Clearing the chart data must drop both markers with the samples.
        trend->clearChartData();
        QCOMPARE(shownDelta(), QString());
        // A click on the empty chart sets nothing.
        QTest::mouseClick(viewport(), Qt::RightButton, Qt::NoModifier, viewport()->rect().center());
        QCOMPARE(shownDelta(), QString());
    }

    // Following moves the markers off the plot: the read-out goes with them, and
    // comes back with them.
    void readOutOnlyWhileAMarkerIsOnScreen()
    {
        QVERIFY(showChart());
        const qint64 start = QDateTime::currentMSecsSinceEpoch();
        trend->appendPoint(start, 1.0);
        trend->appendPoint(start + 5000, 2.0);
        trend->flushPendingPoints();
        rightClickAt({double(start), 1.0});
        rightClickAt({double(start + 5000), 2.0});
        QCOMPARE(shownDelta(), QStringLiteral("Δt 5.000 s  Δ1.000 m"));

        // A sample 65 s later moves the followed view on, so both markers leave the plot and the
        // read-out must be empty.
        trend->appendPoint(start + 65000, 1.5);
        trend->flushPendingPoints();
        QCOMPARE(shownDelta(), QString());
        QTest::mouseDClick(viewport(), Qt::LeftButton, Qt::NoModifier, viewport()->rect().center());
        // Each wheel step is one notch toward the user; ten of them must widen the view enough to
        // bring both markers back.
        for (int i = 0; i < 10; ++i) { // zoomed out far enough to show them again
            QWheelEvent wheel(viewport()->rect().center(),
                              viewport()->mapToGlobal(viewport()->rect().center()), QPoint(), QPoint(0, -120),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(viewport(), &wheel);
        }
        QCOMPARE(shownDelta(), QStringLiteral("Δt 5.000 s  Δ1.000 m"));
    }

    // A marker whose sample has left the chart is gone: the next right click sets A afresh.
    void aMarkerGoesWithItsSample()
    {
        QVERIFY(showChart());
        const qint64 start = QDateTime::currentMSecsSinceEpoch();
        trend->appendPoint(start, 1.0);
        trend->flushPendingPoints();
        rightClickAt({double(start), 1.0});
        QVERIFY(shownDelta().startsWith(QStringLiteral("标记 A：")));

        // 900 samples 50 ms apart, starting a minute later, push the first sample out of the
        // chart, so its marker must be gone and this click must set A again.
        const qint64 later = start + 60000;
        for (int i = 0; i < 900; ++i)
            trend->appendPoint(later + i * 50, 2.0);
        trend->flushPendingPoints();
        rightClickAt({double(later + 899 * 50), 2.0});
        QVERIFY2(shownDelta().startsWith(QStringLiteral("标记 A：")), qPrintable(shownDelta()));
    }
};

QTEST_MAIN(TestChartMarkers)
#include "tst_chartmarkers.moc"
