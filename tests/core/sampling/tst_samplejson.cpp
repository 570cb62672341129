/*
 * Checks how a sample becomes one line of JSON. sampleJsonTime renders a millisecond epoch instant
 * as ISO text with milliseconds and the local UTC offset. sampleJson writes a compact object
 * holding the sequence number, time, value and raw reading, plus the unit, slave and product
 * passed in braces. Each test sets TZ and calls tzset before converting, and cleanup clears TZ
 * again so no zone carries into the next row or test. The expected bytes are either spelled out or
 * produced by QJsonDocument from the same object.
 */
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
        // Clearing TZ alone does not change the C library's cached zone, so tzset rereads it and
        // later rows start from the process default.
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
        // The instant is 09:00:00.125 UTC, so Kolkata at +05:30 gives 14:30; St John's in December
        // is at -03:30 and gives 05:30, which checks offsets that are not whole hours on both
        // sides of UTC.
        QTest::newRow("half hour") << QByteArray("Asia/Kolkata") << "2026-12-15T14:30:00.125+05:30";
        QTest::newRow("west, half hour") << QByteArray("America/St_Johns") << "2026-12-15T05:30:00.125-03:30";
    }
    void timeCarriesTheLocalOffset()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QString, time);
        qputenv("TZ", zone);
        tzset();
        // The instant is built in UTC, so it stays the same whatever TZ is; only its rendering
        // depends on the zone.
        const qint64 ms = QDateTime(QDate(2026, 12, 15), QTime(9, 0, 0, 125), Qt::UTC).toMSecsSinceEpoch();
        QCOMPARE(sampleJsonTime(ms), time);
        // Parsing the text back must give the same millisecond count, so the digits and the offset
        // together name the instant exactly.
        QCOMPARE(QDateTime::fromString(time, Qt::ISODateWithMs).toMSecsSinceEpoch(), ms);
    }

    void objectHoldsEveryField()
    {
        qputenv("TZ", "UTC");
        tzset();
        Sample sample;
        sample.timeMs = QDateTime(QDate(2026, 12, 15), QTime(9, 0), Qt::UTC).toMSecsSinceEpoch();
        sample.raw = 4000000000u; // beyond a signed 32-bit number
        // Expected as 4000000, with no fraction and no exponent.
        sample.value = 4000000.0;
        // The keys come out sorted (product, raw, seq, slave, t, unit, value), not in argument
        // order; the braces hold unit, slave and product in that order.
        QCOMPARE(sampleJson(7, sample, {QStringLiteral("mm"), 3, QStringLiteral("lmv")}),
                 QByteArray(R"({"product":"lmv","raw":4000000000,"seq":7,"slave":3,)"
                            R"("t":"2026-12-15T09:00:00.000+00:00","unit":"mm","value":4000000})"));
    }

    // Readers may parse the lines with anything: they are the bytes QJsonDocument
    // writes for the same object, whatever the value and the texts.
    void textIsWhatQJsonDocumentWrites_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("written");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("product");
        const QString plain = QStringLiteral("lmv");
        // 1255 * 0.001 need not be the same double as 1.255 in its last bits, yet the row expects
        // the same bytes as an object holding 1.255.
        QTest::newRow("binary noise") << 1255 * 0.001 << 1.255 << QStringLiteral("m") << plain;
        QTest::newRow("negative fraction") << -0.5 << -0.5 << QStringLiteral("mm") << plain;
        QTest::newRow("whole, negative") << -12.0 << -12.0 << QStringLiteral("mm") << plain;
        QTest::newRow("tiny") << 1e-7 << 1e-7 << QStringLiteral("m") << plain;
        QTest::newRow("huge") << 1e20 << 1e20 << QStringLiteral("m") << plain;
        QTest::newRow("beyond exact integers") << 1e16 << 1e16 << QStringLiteral("m") << plain;
        QTest::newRow("beyond 64 bits") << 2e19 << 2e19 << QStringLiteral("m") << plain;
        QTest::newRow("not a number") << qQNaN() << qQNaN() << QStringLiteral("m") << plain;
        QTest::newRow("infinite") << -qInf() << -qInf() << QStringLiteral("m") << plain;
        QTest::newRow("non-Latin texts")
            << 2.5 << 2.5 << QStringLiteral("μm °C") << QStringLiteral("测距仪 LMV");
        QTest::newRow("quotes and backslashes")
            << 1.0 << 1.0 << QStringLiteral("\"m\"") << QStringLiteral("C:\\lmv\\");
        QTest::newRow("control characters")
            << 1.0 << 1.0 << QString::fromLatin1("a\b\f\n\r\t\x01\x1f\x7f", 9) << QStringLiteral("\u2028x");
    }
    void textIsWhatQJsonDocumentWrites()
    {
        QFETCH(double, value);
        QFETCH(double, written);
        QFETCH(QString, unit);
        QFETCH(QString, product);
        qputenv("TZ", "Asia/Kolkata");
        tzset();
        Sample sample;
        sample.timeMs = QDateTime(QDate(2026, 12, 15), QTime(9, 0, 0, 125), Qt::UTC).toMSecsSinceEpoch();
        sample.raw = 1255;
        sample.value = value;
        // QJsonObject keeps its keys sorted, so the order written here does not affect the compact
        // bytes compared below.
        const QJsonObject object{{QStringLiteral("seq"), 12},
                                 {QStringLiteral("t"), QStringLiteral("2026-12-15T14:30:00.125+05:30")},
                                 {QStringLiteral("value"), written},
                                 {QStringLiteral("raw"), 1255},
                                 {QStringLiteral("unit"), unit},
                                 {QStringLiteral("slave"), 9},
                                 {QStringLiteral("product"), product}};
        // seq 12 and slave 9 match the object, and the Kolkata zone set above is why "t" reads
        // 14:30:00.125+05:30.
        QCOMPARE(sampleJson(12, sample, {unit, 9, product}),
                 QJsonDocument(object).toJson(QJsonDocument::Compact));
    }
};

QTEST_GUILESS_MAIN(TestSampleJson)
#include "tst_samplejson.moc"
