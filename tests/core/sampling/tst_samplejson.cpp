#include "core/sampling/samplejson.h"

#include <QJsonDocument>
#include <QtTest>

#include <ctime>

class TestSampleJson : public QObject
{
    Q_OBJECT
private slots:
    void cleanup()
    {
        qunsetenv("TZ");
        tzset();
    }

    // 2026-12-15 09:00:00.125 UTC, told in the zone of the station.
    void timeCarriesTheLocalOffset_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("time");
        QTest::newRow("utc") << QByteArray("UTC") << "2026-12-15T09:00:00.125+00:00";
        QTest::newRow("east") << QByteArray("Europe/Berlin") << "2026-12-15T10:00:00.125+01:00";
        QTest::newRow("half hour") << QByteArray("Asia/Kolkata") << "2026-12-15T14:30:00.125+05:30";
        QTest::newRow("west, half hour") << QByteArray("America/St_Johns") << "2026-12-15T05:30:00.125-03:30";
    }
    void timeCarriesTheLocalOffset()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QString, time);
        qputenv("TZ", zone);
        tzset();
        const qint64 ms = QDateTime(QDate(2026, 12, 15), QTime(9, 0, 0, 125), Qt::UTC).toMSecsSinceEpoch();
        QCOMPARE(sampleJsonTime(ms), time);
        QCOMPARE(QDateTime::fromString(time, Qt::ISODateWithMs).toMSecsSinceEpoch(), ms);
    }

    void objectHoldsEveryField()
    {
        qputenv("TZ", "UTC");
        tzset();
        Sample sample;
        sample.timeMs = QDateTime(QDate(2026, 12, 15), QTime(9, 0), Qt::UTC).toMSecsSinceEpoch();
        sample.raw = 4000000000u; // beyond a signed 32-bit number
        sample.value = 4000000.0;
        const QJsonObject object = sampleJson(7, sample, {QStringLiteral("mm"), 3, QStringLiteral("lmv")});
        QCOMPARE(QJsonDocument(object).toJson(QJsonDocument::Compact),
                 QByteArray(R"({"product":"lmv","raw":4000000000,"seq":7,"slave":3,)"
                            R"("t":"2026-12-15T09:00:00.000+00:00","unit":"mm","value":4000000})"));
    }
};

QTEST_GUILESS_MAIN(TestSampleJson)
#include "tst_samplejson.moc"
