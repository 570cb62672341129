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
            const char *iso;
        };
        const Case cases[] = {
            {"2026-03-29T00:59:00.000", "2026-03-29 01:59:00.000", "2026-03-29T01:59:00.000+01:00"},
            {"2026-03-29T00:59:59.999", "2026-03-29 01:59:59.999", "2026-03-29T01:59:59.999+01:00"},
            // summer time begins
            {"2026-03-29T01:00:00.000", "2026-03-29 03:00:00.000", "2026-03-29T03:00:00.000+02:00"},
            {"2026-03-29T01:00:30.250", "2026-03-29 03:00:30.250", "2026-03-29T03:00:30.250+02:00"},
            {"2026-10-25T00:59:59.999", "2026-10-25 02:59:59.999", "2026-10-25T02:59:59.999+02:00"},
            // and ends
            {"2026-10-25T01:00:00.000", "2026-10-25 02:00:00.000", "2026-10-25T02:00:00.000+01:00"},
            {"2028-02-29T22:59:59.999", "2028-02-29 23:59:59.999",
             "2028-02-29T23:59:59.999+01:00"}, // leap day
            {"2100-02-28T23:00:00.000", "2100-03-01 00:00:00.000",
             "2100-03-01T00:00:00.000+01:00"}, // no leap day
            // before the epoch
            {"1969-12-31T23:59:59.500", "1970-01-01 00:59:59.500", "1970-01-01T00:59:59.500+01:00"},
            {"1969-12-31T23:59:00.000", "1970-01-01 00:59:00.000", "1970-01-01T00:59:00.000+01:00"},
            {"1600-02-29T12:00:00.001", "1600-02-29 13:00:00.001", "1600-02-29T13:00:00.001+01:00"},
        };
        const QString format = QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz");
        for (const Case &c : cases) {
            QDateTime utc = QDateTime::fromString(QLatin1String(c.utc), Qt::ISODateWithMs);
            utc.setTimeSpec(Qt::UTC);
            const qint64 ms = utc.toMSecsSinceEpoch();
            QCOMPARE(localclock::text(ms, format), QLatin1String(c.local));
            QCOMPARE(localclock::text(ms, format), QDateTime::fromMSecsSinceEpoch(ms).toString(format));
            QCOMPARE(localclock::stampText(ms), QLatin1String(c.local));
            QCOMPARE(localclock::isoText(ms), QByteArray(c.iso));
        }
    }

    // Beyond four digits of year the stamp is Qt's own text.
    void stampBeyondYear9999()
    {
        const QDateTime utc(QDate(10000, 1, 1), QTime(12, 0, 0, 5), Qt::UTC);
        const qint64 ms = utc.toMSecsSinceEpoch();
        QCOMPARE(localclock::stampText(ms), localclock::text(ms, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")));
        QCOMPARE(localclock::isoText(ms), QByteArray("10000-01-01T13:00:00.005+01:00"));
    }
};

QTEST_GUILESS_MAIN(TestLocalClock)
#include "tst_localclock.moc"
