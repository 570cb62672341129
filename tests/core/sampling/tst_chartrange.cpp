/*
 * Checks the chartrange helpers. roundTicks rounds a value span out to evenly stepped ticks.
 * followValueRange and followTimeRange give the ranges a following chart shows. keptIndexes picks
 * which sample indexes stay for a following or a manual view. Each case is a data row, and
 * floating results are compared within 1e-9.
 */
#include "core/sampling/chartrange.h"

#include <QtTest>

namespace {

// first … last, both included.
QVector<int> span(int first, int last)
{
    QVector<int> indexes;
    for (int i = first; i <= last; ++i)
        indexes.append(i);
    return indexes;
}

} // namespace

class TestChartRange : public QObject
{
    Q_OBJECT
private slots:
    // 1.163 … 1.194 is labelled 1.16, 1.17, … 1.20, not at odd values.
    void roundTicks_data()
    {
        QTest::addColumn<double>("lo");
        QTest::addColumn<double>("hi");
        QTest::addColumn<double>("tickLo");
        QTest::addColumn<double>("tickHi");
        QTest::addColumn<int>("count");
        // Tick steps in these rows are 0.01, 0.5, 2, 5, 0.2 and 20000, and count is the number of
        // ticks from tickLo to tickHi. When lo equals hi, count is still 2.
        QTest::newRow("centimetres") << 1.163 << 1.194 << 1.16 << 1.20 << 5;
        QTest::newRow("already round") << 0.0 << 2.0 << 0.0 << 2.0 << 5;
        QTest::newRow("step of 2") << 0.9 << 9.1 << 0.0 << 10.0 << 6;
        QTest::newRow("step of 5") << -12.0 << 7.0 << -15.0 << 10.0 << 6;
        QTest::newRow("negative millimetres") << -1.05 << -0.45 << -1.2 << -0.4 << 5;
        QTest::newRow("large") << 4200.0 << 98765.0 << 0.0 << 100000.0 << 6;
        QTest::newRow("no span") << 3.0 << 3.0 << 3.0 << 3.0 << 2;
    }
    void roundTicks()
    {
        QFETCH(double, lo);
        QFETCH(double, hi);
        QFETCH(double, tickLo);
        QFETCH(double, tickHi);
        QFETCH(int, count);
        const chartrange::ValueTicks ticks = chartrange::roundTicks({lo, hi});
        QVERIFY2(qAbs(ticks.lo - tickLo) < 1e-9 && qAbs(ticks.hi - tickHi) < 1e-9,
                 qPrintable(QStringLiteral("%1 … %2").arg(ticks.lo).arg(ticks.hi)));
        QCOMPARE(ticks.count, count);
        // Whatever the rounding, the ticks must enclose the input span.
        QVERIFY(ticks.lo <= lo && ticks.hi >= hi);
    }

    void valueRange_data()
    {
        QTest::addColumn<QVector<qint64>>("times");
        QTest::addColumn<QVector<double>>("values");
        QTest::addColumn<qint64>("lastMs");
        QTest::addColumn<double>("lo");
        QTest::addColumn<double>("hi");
        // Each expected range is the span of the samples from lastMs minus 30 s on, widened to at
        // least 0.1 about its centre, plus a tenth of that on each side. For example, 1.234 gives
        // 1.184 … 1.284 and then 1.174 … 1.294, and 1.0 … 2.0 gives 0.9 … 2.1.
        QTest::newRow("equal samples widen to 0.1")
            << QVector<qint64>{100000, 100500, 101000} << QVector<double>{1.234, 1.234, 1.234}
            << qint64(101000) << 1.174 << 1.294;
        QTest::newRow("older sample outside the window ignored")
            << QVector<qint64>{10000, 40000, 50000, 60000} << QVector<double>{9.0, 1.0, 2.0, 1.5}
            << qint64(60000) << 0.9 << 2.1;
        QTest::newRow("sample exactly at the window start counts")
            << QVector<qint64>{30000, 60000} << QVector<double>{9.0, 1.0} << qint64(60000) << 0.2 << 9.8;
        QTest::newRow("single point")
            << QVector<qint64>{5000} << QVector<double>{3.0} << qint64(5000) << 2.94 << 3.06;
        // With lastMs 100000 the window starts at 70000, after every sample, so the range falls
        // back to the last sample, 4.0.
        QTest::newRow("none inside: last point only")
            << QVector<qint64>{0, 1000} << QVector<double>{9.0, 4.0} << qint64(100000) << 3.94 << 4.06;
        QTest::newRow("negative values")
            << QVector<qint64>{1000, 2000} << QVector<double>{-1.0, -0.5} << qint64(2000) << -1.05 << -0.45;
    }
    void valueRange()
    {
        QFETCH(QVector<qint64>, times);
        QFETCH(QVector<double>, values);
        QFETCH(qint64, lastMs);
        QFETCH(double, lo);
        QFETCH(double, hi);

        const auto range = chartrange::followValueRange(times, values, lastMs);

        QVERIFY(range.has_value());
        QVERIFY2(qAbs(range->lo - lo) < 1e-9, qPrintable(QString::number(range->lo, 'g', 17)));
        QVERIFY2(qAbs(range->hi - hi) < 1e-9, qPrintable(QString::number(range->hi, 'g', 17)));
    }

    void noRangeWithoutMatchingPoints_data()
    {
        QTest::addColumn<QVector<qint64>>("times");
        QTest::addColumn<QVector<double>>("values");
        QTest::newRow("empty") << QVector<qint64>() << QVector<double>();
        // Times and values must pair one to one; a mismatch gives no range at all.
        QTest::newRow("lengths differ") << QVector<qint64>{1000, 2000} << QVector<double>{1.0};
    }
    void noRangeWithoutMatchingPoints()
    {
        QFETCH(QVector<qint64>, times);
        QFETCH(QVector<double>, values);
        QVERIFY(!chartrange::followValueRange(times, values, 2000).has_value());
    }

    void timeRangeIsLast30Seconds()
    {
        // 1715595721250 − 30000 = 1715595691250, so the window is the 30 s ending at the given
        // time.
        const chartrange::TimeRange range = chartrange::followTimeRange(1715595721250);
        QCOMPARE(range.from, qint64(1715595691250));
        QCOMPARE(range.to, qint64(1715595721250));
    }

    // Points 100 ms apart from time 0; a manual view keeps what it shows.
    void keptIndexes_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("manual");
        QTest::addColumn<qint64>("viewFrom");
        QTest::addColumn<qint64>("viewTo");
        QTest::addColumn<QVector<int>>("kept");
        QTest::newRow("empty") << 0 << false << qint64(0) << qint64(0) << QVector<int>{};
        QTest::newRow("following, at the cap") << 900 << false << qint64(0) << qint64(0) << span(0, 899);
        // Following keeps the newest 900 points, so 910 points drop indexes 0 … 9.
        QTest::newRow("following, over") << 910 << false << qint64(0) << qint64(0) << span(10, 909);
        // A manual view keeps the points inside it as well as the newest 900. Here 0 … 900 ms
        // covers indexes 0 … 9, which are added to 100 … 999.
        QTest::newRow("view at the oldest")
            << 1000 << true << qint64(0) << qint64(900) << span(0, 9) + span(100, 999);
        // The view covers indexes 5 … 14 and overlaps the newest 900 (10 … 909), so the union 5 …
        // 909 comes back once each.
        QTest::newRow("view touching the newest")
            << 910 << true << qint64(500) << qint64(1400) << span(5, 909);
        QTest::newRow("view without points") << 910 << true << qint64(-5000) << qint64(-100) << span(10, 909);
        // A view wider than the cap keeps its newest points.
        QTest::newRow("view over 1500 points")
            << 2000 << true << qint64(0) << qint64(149900) << span(600, 1999);
    }
    void keptIndexes()
    {
        QFETCH(int, count);
        QFETCH(bool, manual);
        QFETCH(qint64, viewFrom);
        QFETCH(qint64, viewTo);
        QFETCH(QVector<int>, kept);
        QVector<qint64> times;
        for (int i = 0; i < count; ++i)
            times.append(qint64(i) * 100);
        const std::optional<chartrange::TimeRange> view =
            manual ? std::optional(chartrange::TimeRange{viewFrom, viewTo}) : std::nullopt;
        QCOMPARE(chartrange::keptIndexes(times, view), kept);
    }
};

QTEST_APPLESS_MAIN(TestChartRange)
#include "tst_chartrange.moc"
