/*
 * Checks two helpers. samplestats::statsInRange summarises the points whose x (time in ms) falls
 * between two bounds, giving count, min, max, mean, sample standard deviation and peak-to-peak.
 * samplestats::markerDelta gives the time and value differences between two marker points. Rows
 * build their points with series, so times are known from list positions. Min, max and count must
 * match exactly, while computed means and deviations only need to fall within a relative
 * tolerance.
 */
#include "core/sampling/samplestats.h"

#include <QtTest>

#include <cmath>
#include <limits>

namespace {

// Samples one second apart from t = 1000 ms.
QVector<QPointF> series(const QVector<double> &values)
{
    QVector<QPointF> points;
    // Point i sits at 1000 * (i + 1) ms, so {1, 2, 3} lies at 1000, 2000 and 3000.
    for (int i = 0; i < values.size(); ++i)
        points.append(QPointF(1000.0 * (i + 1), values.at(i)));
    return points;
}

bool close(double actual, double expected)
{
    // Equality is tested first because equal infinities subtract to NaN and would fail the bound;
    // otherwise the bound is relative, e.g. an expected 5 accepts 5 ± 5e-12.
    return actual == expected || std::fabs(actual - expected) <= 1e-12 * std::fabs(expected);
}

} // namespace

class TestSampleStats : public QObject
{
    Q_OBJECT
private slots:
    void stats_data()
    {
        QTest::addColumn<QVector<QPointF>>("points");
        QTest::addColumn<double>("fromMs");
        QTest::addColumn<double>("toMs");
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("max");
        QTest::addColumn<double>("mean");
        QTest::addColumn<double>("deviation");

        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        // With no points at all, every field is expected to be zero.
        QTest::newRow("no points") << QVector<QPointF>() << 0.0 << 1e13 << 0 << 0.0 << 0.0 << 0.0 << 0.0;
        // The last point is at 3000 ms, so a range from 3500 ms catches nothing and again gives
        // all zeros.
        QTest::newRow("none in range")
            << series({1, 2, 3}) << 3500.0 << 9000.0 << 0 << 0.0 << 0.0 << 0.0 << 0.0;
        QTest::newRow("one point: no spread")
            << series({1.234}) << 0.0 << 5000.0 << 1 << 1.234 << 1.234 << 1.234 << 0.0;
        // Population deviation of this series is 2; the sample deviation is √(32/7).
        QTest::newRow("sample deviation, n - 1") << series({2, 4, 4, 4, 5, 5, 7, 9}) << 0.0 << 1e13 << 8
                                                 << 2.0 << 9.0 << 5.0 << std::sqrt(32.0 / 7);
        // The bounds 4000 and 2000 arrive reversed and still take in the points at 2000, 3000 and
        // 4000 (values 1, 2, 3) while dropping the outer 100s. The mean is 2, and the deviation is
        // √((1 + 0 + 1) / 2) = 1.
        QTest::newRow("bounds included, either order")
            << series({100, 1, 2, 3, 100}) << 4000.0 << 2000.0 << 3 << 1.0 << 3.0 << 2.0 << 1.0;
        // NaN and both infinities are skipped, leaving 1 and 3: mean 2, and deviation √((1 + 1) /
        // 1) = √2.
        QTest::newRow("not finite values are no samples")
            << series({1, nan, inf, -inf, 3}) << 0.0 << 1e13 << 2 << 1.0 << 3.0 << 2.0 << std::sqrt(2.0);
        QTest::newRow("negative values")
            << series({-3, -1}) << 0.0 << 1e13 << 2 << -3.0 << -1.0 << -2.0 << std::sqrt(2.0);
        // A sum of squares would lose the quarters against 1e18; the running update keeps them.
        QTest::newRow("tiny spread on a large value")
            << series({1e9 + 0.25, 1e9 + 0.5, 1e9 + 0.75}) << 0.0 << 1e13 << 3 << 1e9 + 0.25 << 1e9 + 0.75
            << 1e9 + 0.5 << 0.25;
        // A plain sum of these overflows.
        QTest::newRow("near the double limit") << series({1.5e308, 1.7e308}) << 0.0 << 1e13 << 2 << 1.5e308
                                               << 1.7e308 << 1.6e308 << std::sqrt(2.0) * 1e307;
    }
    void stats()
    {
        QFETCH(QVector<QPointF>, points);
        QFETCH(double, fromMs);
        QFETCH(double, toMs);
        QFETCH(int, count);
        QFETCH(double, min);
        QFETCH(double, max);
        QFETCH(double, mean);
        QFETCH(double, deviation);

        const samplestats::Stats stats = samplestats::statsInRange(points, fromMs, toMs);
        QCOMPARE(stats.count, count);
        // Min and max are taken straight from input values, so exact comparison applies.
        QCOMPARE(stats.min, min);
        QCOMPARE(stats.max, max);
        QVERIFY2(close(stats.mean, mean), qPrintable(QString::number(stats.mean, 'g', 17)));
        QVERIFY2(close(stats.standardDeviation, deviation),
                 qPrintable(QString::number(stats.standardDeviation, 'g', 17)));
        QVERIFY(close(stats.peakToPeak, max - min));
    }

    void markerDelta_data()
    {
        QTest::addColumn<QPointF>("first");
        QTest::addColumn<QPointF>("second");
        QTest::addColumn<double>("timeMs");
        QTest::addColumn<double>("value");
        // The delta is second minus first: 3500 - 1000 = 2500 ms, and 1.25 - 1.5 = -0.25.
        QTest::newRow("later and lower") << QPointF(1000, 1.5) << QPointF(3500, 1.25) << 2500.0 << -0.25;
        // Swapping the markers flips both signs; no ordering is imposed.
        QTest::newRow("second set before first")
            << QPointF(3500, 1.25) << QPointF(1000, 1.5) << -2500.0 << 0.25;
        QTest::newRow("same point") << QPointF(1000, 2) << QPointF(1000, 2) << 0.0 << 0.0;
    }
    void markerDelta()
    {
        QFETCH(QPointF, first);
        QFETCH(QPointF, second);
        QFETCH(double, timeMs);
        QFETCH(double, value);

        const samplestats::MarkerDelta delta = samplestats::markerDelta(first, second);
        QCOMPARE(delta.timeMs, timeMs);
        QCOMPARE(delta.value, value);
    }
};

QTEST_APPLESS_MAIN(TestSampleStats)
#include "tst_samplestats.moc"
