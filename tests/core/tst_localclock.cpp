#include "core/localclock.h"

#include <QtTest>

#include <ctime>

// Central European time with its daylight saving rules, written out so that no
// zone file is needed.
static const char centralEurope[] = "CET-1CEST,M3.5.0,M10.5.0/3";

class TestLocalClock : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        qputenv("TZ", centralEurope);
        tzset();
    }

    // In the order given, so that a minute's offset is reused and then left.
    void localTimeAcrossOffsetChanges()
    {
        struct Case
        {
            const char *utc;
            const char *local;
        };
        const Case cases[] = {
            {"2026-03-29T00:59:00.000", "2026-03-29 01:59:00.000"},
            {"2026-03-29T00:59:59.999", "2026-03-29 01:59:59.999"},
            {"2026-03-29T01:00:00.000", "2026-03-29 03:00:00.000"}, // summer time begins
            {"2026-03-29T01:00:30.250", "2026-03-29 03:00:30.250"},
            {"2026-10-25T00:59:59.999", "2026-10-25 02:59:59.999"},
            {"2026-10-25T01:00:00.000", "2026-10-25 02:00:00.000"}, // and ends
            {"1969-12-31T23:59:59.500", "1970-01-01 00:59:59.500"}, // before the epoch
            {"1969-12-31T23:59:00.000", "1970-01-01 00:59:00.000"},
        };
        const QString format = QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz");
        for (const Case &c : cases) {
            QDateTime utc = QDateTime::fromString(QLatin1String(c.utc), Qt::ISODateWithMs);
            utc.setTimeSpec(Qt::UTC);
            const qint64 ms = utc.toMSecsSinceEpoch();
            QCOMPARE(localclock::text(ms, format), QLatin1String(c.local));
            QCOMPARE(localclock::text(ms, format), QDateTime::fromMSecsSinceEpoch(ms).toString(format));
        }
    }
};

QTEST_GUILESS_MAIN(TestLocalClock)
#include "tst_localclock.moc"
