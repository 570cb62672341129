/*
 * Tests LinkHealth's counters and round-trip statistics without any port. Each case replays a
 * script of events through play(). For the counters, every value is read into one vector, with an
 * absent round trip shown as -1 by orNone. Round-trip cases feed answer times and compare the last
 * value, the median and the 99th percentile over the most recent 1000 answers.
 */
#include "core/modbus/linkhealth.h"

#include <QtTest>

#include <algorithm>
#include <numeric>
#include <random>

namespace {

// "sent", "answer:<ms>", "exception:<ms>", "timeout", "crc", "discard:<bytes>", "reset".
void play(LinkHealth &health, const QString &script)
{
    // Steps are separated by spaces. The part after the colon is the number, and toLongLong gives
    // 0 when there is none, as for "sent".
    for (const QString &step : script.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString name = step.section(QLatin1Char(':'), 0, 0);
        const qint64 number = step.section(QLatin1Char(':'), 1).toLongLong();
        // An unknown step name ends the run through qFatal, so a misspelt script cannot pass by
        // doing nothing.
        if (name == QLatin1String("sent"))
            health.recordRequestSent();
        else if (name == QLatin1String("answer"))
            health.recordAnswer(number);
        else if (name == QLatin1String("exception"))
            health.recordException(number);
        else if (name == QLatin1String("timeout"))
            health.recordTimeout();
        else if (name == QLatin1String("crc"))
            health.recordCrcError();
        else if (name == QLatin1String("discard"))
            health.recordDiscardedBytes(int(number));
        else if (name == QLatin1String("reset"))
            health.reset();
        else
            qFatal("unknown step %s", qPrintable(step));
    }
}

// Holds every integer from first to last inclusive; range(1, 100) has 100 values.
QVector<qint64> range(qint64 first, qint64 last)
{
    QVector<qint64> values(int(last - first + 1));
    std::iota(values.begin(), values.end(), first);
    return values;
}

// Maps an absent value to -1 so it compares within the same vector as real values. No row uses a
// negative round trip.
qint64 orNone(std::optional<qint64> value)
{
    return value.value_or(-1);
}

} // namespace

class TestLinkHealth : public QObject
{
    Q_OBJECT
private slots:
    void counters_data()
    {
        QTest::addColumn<QString>("script");
        // sent, answers, exceptions, timeouts, CRC errors, discarded bytes, last round trip
        QTest::addColumn<QVector<qint64>>("expected");
        // Before any event every counter is zero and there is no round trip.
        QTest::newRow("nothing yet") << "" << QVector<qint64>{0, 0, 0, 0, 0, 0, -1};
        // The exception's 30 ms becomes the last round trip, so exceptions are timed like answers.
        // The discards add up to 5 + 3 = 8 bytes. The crc step does not count as a request sent.
        QTest::newRow("each kind counted apart")
            << "sent answer:12 sent exception:30 sent timeout sent crc discard:5 discard:3"
            << QVector<qint64>{4, 1, 1, 1, 1, 8, 30};
        // reset clears the counters and the last round trip, so only the one "sent" after it
        // remains.
        QTest::newRow("reset starts over")
            << "sent answer:12 timeout crc discard:9 reset sent" << QVector<qint64>{1, 0, 0, 0, 0, 0, -1};
    }
    void counters()
    {
        QFETCH(QString, script);
        QFETCH(QVector<qint64>, expected);

        LinkHealth health;
        play(health, script);
        const QVector<qint64> actual{qint64(health.requestsSent()),   qint64(health.answers()),
                                     qint64(health.exceptions()),     qint64(health.timeouts()),
                                     qint64(health.crcErrors()),      qint64(health.discardedBytes()),
                                     orNone(health.lastRoundTripMs())};
        QCOMPARE(actual, expected);
    }

    void roundTrips_data()
    {
        QTest::addColumn<QVector<qint64>>("roundTrips");
        QTest::addColumn<qint64>("last");
        QTest::addColumn<qint64>("p50");
        QTest::addColumn<qint64>("p99");

        QTest::newRow("none") << QVector<qint64>() << qint64(-1) << qint64(-1) << qint64(-1);
        QTest::newRow("one") << QVector<qint64>{7} << qint64(7) << qint64(7) << qint64(7);
        // Fed as 20 then 10, the last is 10. All rows fit the nearest-rank rule, taking the ceil(p
        // × n)-th smallest value. For two values, the 50 % rank is 1 (10) and the 99 % rank is
        // ceil(1.98) = 2 (20).
        QTest::newRow("two: lower one is the median")
            << QVector<qint64>{20, 10} << qint64(10) << qint64(10) << qint64(20);
        QVector<qint64> shuffled = range(1, 100);
        // A fixed seed keeps the shuffled order, and with it the expected last value, the same on
        // every run. Ranks 50 and 99 of 1..100 give 50 and 99.
        std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(16));
        QTest::newRow("1..100 in any order") << shuffled << shuffled.last() << qint64(50) << qint64(99);
        // The oldest 500 fall out of the window: 501…1500 remain.
        QTest::newRow("only the last 1000 count")
            << range(1, 1500) << qint64(1500) << qint64(1000) << qint64(1490);
        // 2 % slow answers show in p99; 1 % of them would not.
        QVector<qint64> slow(980, 8);
        slow += QVector<qint64>(20, 300);
        // With 980 eights then 20 values of 300, rank 990 falls among the 300s.
        QTest::newRow("2 % slow") << slow << qint64(300) << qint64(8) << qint64(300);
        QVector<qint64> rare(990, 8);
        rare += QVector<qint64>(10, 300);
        // With 990 eights, rank 990 is still an 8, so ten slow answers do not reach p99.
        QTest::newRow("1 % slow") << rare << qint64(300) << qint64(8) << qint64(8);
    }
    void roundTrips()
    {
        QFETCH(QVector<qint64>, roundTrips);
        QFETCH(qint64, last);
        QFETCH(qint64, p50);
        QFETCH(qint64, p99);

        LinkHealth health;
        // Only answers are recorded here; no request is marked as sent.
        for (qint64 ms : roundTrips)
            health.recordAnswer(ms);
        QCOMPARE(orNone(health.lastRoundTripMs()), last);
        QCOMPARE(orNone(health.roundTripP50Ms()), p50);
        QCOMPARE(orNone(health.roundTripP99Ms()), p99);
    }
};

QTEST_APPLESS_MAIN(TestLinkHealth)
#include "tst_linkhealth.moc"
