/*
 * Tests the recording model and the CSV parser that fills it. parse() drives a RecordingParser
 * over bytes fed whole or in fixed-size pieces, and collects the primary run, the extra runs for
 * further sensor columns and the skipped-line report. evenlySpaced() builds a recording directly
 * and calls updateGaps() after the appends. Span queries are checked against a brute-force scan,
 * and parsed files against expected counts, titles, times and skipped line numbers. CsvRecorder
 * output is read back so both sides must agree, and initTestCase fixes the time zone before any
 * test converts a local time.
 */
#include "core/recording/recording.h"
#include "core/recording/recordingparser.h"
#include "core/sampling/csvrecorder.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <ctime>

namespace {

const QByteArray utf8Mark("\xEF\xBB\xBF");
const QByteArray header = utf8Mark + "时间,实测距离(m)\n";

// Milliseconds since the epoch for a text time read in the local zone with the layout the files
// use, so expected values follow the zone that initTestCase set.
qint64 localMs(const char *text)
{
    return QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))
        .toMSecsSinceEpoch();
}

// Holds everything one parse produces; returned through unique_ptr so the caller owns it without
// copying the recording and runs.
struct Parsed
{
    Recording recording;
    // Runs for the second and later value columns, in column order; the first column goes to
    // recording.
    std::deque<Recording> otherRuns;
    SkippedLines skipped;
};

// Feeds the bytes in pieces of the given size (0: all at once).
std::unique_ptr<Parsed> parse(const QByteArray &bytes, int pieceSize = 0, qint64 maxSamples = 1000)
{
    auto parsed = std::make_unique<Parsed>();
    RecordingParser parser(&parsed->recording, maxSamples, &parsed->otherRuns);
    // With pieceSize 0 the whole input is one piece; e.g. 100 bytes with pieceSize 7 become 14
    // pieces of 7 and one of 2.
    const int step = pieceSize > 0 ? pieceSize : qMax(1, bytes.size());
    for (int at = 0; at < bytes.size(); at += step)
        parser.feed(bytes.constData() + at, qMin(step, bytes.size() - at));
    // No end-of-input call follows the feeds, yet the tests expect a last line without a newline
    // to be reported as torn here.
    parsed->skipped = parser.skippedLines();
    return parsed;
}

// values[i] at i × 50 ms from a fixed start.
Recording evenlySpaced(const std::vector<double> &values, qint64 stepMs = 50)
{
    Recording recording;
    for (std::size_t i = 0; i < values.size(); ++i)
        recording.append(1'700'000'000'000 + qint64(i) * stepMs, values[i]);
    recording.updateGaps();
    return recording;
}

// Reference min and max over the half-open index range [first, last), one sample at a time.
ValueSpan bruteForce(const std::vector<double> &values, qsizetype first, qsizetype last)
{
    ValueSpan span;
    for (qsizetype i = first; i < last; ++i)
        span.include(values[std::size_t(i)]);
    return span;
}

} // namespace

class TestRecording : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void spanMatchesEverySample_data();
    void spanMatchesEverySample();
    void spikeSurvivesEveryLevel_data();
    void spikeSurvivesEveryLevel();
    void readsLines_data();
    void readsLines();
    void piecesReadLikeTheWhole();
    void timesAreLocalTime_data();
    void timesAreLocalTime();
    void namesFirstSkippedLines();
    void stopsAtTheSampleLimit();
    void readsWhatTheRecorderWrites();
    void readsOneRunPerSensor_data();
    void readsOneRunPerSensor();
    void readsWhatTheRecorderWritesForSeveralSensors();
    void findsGaps_data();
    void findsGaps();
    void nearestSample();
};

// A zone with daylight saving, so the times of both halves of the year are checked.
void TestRecording::initTestCase()
{
    qputenv("TZ", "Europe/Berlin");
    // tzset makes the C library pick up the new TZ within this process before any local-time
    // conversion.
    tzset();
}

void TestRecording::spanMatchesEverySample_data()
{
    QTest::addColumn<int>("count");
    // Counts sit just below, at and just above 8 and its powers (7, 8, 9, 64, 65), plus 520 and
    // 4097, so query ranges end both on and off those boundaries.
    for (int count : {1, 7, 8, 9, 64, 65, 520, 4097})
        QTest::addRow("%d", count) << count;
}

void TestRecording::spanMatchesEverySample()
{
    QFETCH(int, count);
    std::vector<double> values;
    for (int i = 0; i < count; ++i)
        values.push_back(QRandomGenerator::global()->bounded(1000.0) - 500.0);
    const Recording recording = evenlySpaced(values);
    auto *random = QRandomGenerator::global();
    for (int round = 0; round < 2000; ++round) {
        // first lies in [0, count) and last in [first + 1, count], so every query covers at least
        // one sample; e.g. count 8 and first 5 give last from 6 to 8.
        const qsizetype first = random->bounded(count);
        const qsizetype last = first + 1 + random->bounded(count - int(first));
        const ValueSpan expected = bruteForce(values, first, last);
        const ValueSpan span = recording.span(first, last);
        QVERIFY(!span.empty);
        QCOMPARE(span.min, expected.min);
        QCOMPARE(span.max, expected.max);
    }
    // Equal first and last is an empty range and must report empty, even past the end when count
    // is 1.
    QVERIFY(recording.span(3, 3).empty);
}

void TestRecording::spikeSurvivesEveryLevel_data()
{
    QTest::addColumn<int>("spikeIndex");
    QTest::addColumn<double>("spike");
    // 8^5 + 3 = 32771 samples, so the largest power-of-8 bucket, 32768, does not cover the file
    // and three samples are left over.
    const int count = 8 * 8 * 8 * 8 * 8 + 3;
    for (int index : {0, 4095, 4096, 12345, count - 1}) {
        QTest::addRow("peak at %d", index) << index << 9000.0;
        QTest::addRow("dropout at %d", index) << index << -9000.0;
    }
}

// A single sample far from the rest is inside every bucket around it, whatever its
// size: the whole file, a pixel column of a day, a few samples.
void TestRecording::spikeSurvivesEveryLevel()
{
    QFETCH(int, spikeIndex);
    QFETCH(double, spike);
    std::vector<double> values(8 * 8 * 8 * 8 * 8 + 3, 1.0);
    values[std::size_t(spikeIndex)] = spike;
    const Recording recording = evenlySpaced(values);
    for (qsizetype bucket = 1; bucket <= qsizetype(values.size()); bucket *= 8) {
        // first rounds the spike index down to a multiple of bucket; e.g. 12345 with bucket 4096
        // gives [12288, 16384), and 32770 with bucket 32768 gives [32768, 65536), which reaches
        // past the 32771 samples.
        const qsizetype first = spikeIndex / bucket * bucket;
        const ValueSpan span = recording.span(first, first + bucket);
        QCOMPARE(spike > 0 ? span.max : span.min, spike);
    }
    const ValueSpan whole = recording.span(0, recording.size());
    QCOMPARE(spike > 0 ? whole.max : whole.min, spike);
    // Every other sample is 1.0, so the opposite extreme of the whole file is 1.0.
    QCOMPARE(spike > 0 ? whole.min : whole.max, 1.0);
}

void TestRecording::readsLines_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("samples");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QVector<qint64>>("skippedLines");
    QTest::addColumn<int>("reason");

    const QByteArray row1 = "2024-05-06 14:03:07.100,1.234\n";
    const QByteArray row2 = "2024-05-06 14:03:07.150,1.250\n";
    const QByteArray row3 = "2024-05-06 14:03:07.200,-0.5\n";
    const int none = -1;
    QTest::newRow("ours") << header + row1 + row2 + row3 << 3 << "实测距离(m)" << QVector<qint64>{} << none;
    QTest::newRow("raw values") << utf8Mark + "时间,数值\n" + "2024-05-06 14:03:07.100,1234\n"
                                << 1 << "数值" << QVector<qint64>{} << none;
    QTest::newRow("no byte-order mark")
        << QByteArray("时间,数值\n") + row1 << 1 << "数值" << QVector<qint64>{} << none;
    // Without a header the first line is data and the title stays empty.
    QTest::newRow("no header") << row1 + row2 << 2 << "" << QVector<qint64>{} << none;
    QTest::newRow("carriage returns") << QByteArray("时间,数值\r\n2024-05-06 14:03:07.100,1\r\n") << 1
                                      << "数值" << QVector<qint64>{} << none;
    QTest::newRow("empty file") << QByteArray() << 0 << "" << QVector<qint64>{} << none;
    QTest::newRow("header only") << header << 0 << "实测距离(m)" << QVector<qint64>{} << none;
    // A header in another form gives no title; it and both rows, whose times are bare numbers,
    // count as three unreadable lines.
    QTest::newRow("another program's CSV") << QByteArray("time,value\n1715000000,1.2\n1715000001,1.3\n") << 0
                                           << "" << QVector<qint64>{1, 2, 3} << int(SkipReason::Unreadable);
    QTest::newRow("torn last line") << header + row1 + "2024-05-06 14:03:07.15" << 1 << "实测距离(m)"
                                    << QVector<qint64>{3} << int(SkipReason::TornLast);
    QTest::newRow("garbage between") << header + row1 + "\x01\xff garbage,,\n" + row2 << 2 << "实测距离(m)"
                                     << QVector<qint64>{3} << int(SkipReason::Unreadable);
    QTest::newRow("time going backwards") << header + row2 + row1 + row3 << 2 << "实测距离(m)"
                                          << QVector<qint64>{3} << int(SkipReason::Backwards);
    QTest::newRow("line too long") << header + QByteArray(5000, 'x') + "\n" + row1 << 1 << "实测距离(m)"
                                   << QVector<qint64>{2} << int(SkipReason::TooLong);
    const QVector<qint64> second{2};
    const int unreadable = int(SkipReason::Unreadable);
    QTest::newRow("no such day") << header + "2024-02-30 14:03:07.100,1\n"
                                 << 0 << "实测距离(m)" << second << unreadable;
    QTest::newRow("hour 24") << header + "2024-05-06 24:03:07.100,1\n"
                             << 0 << "实测距离(m)" << second << unreadable;
    QTest::newRow("not a number") << header + "2024-05-06 14:03:07.100,nan\n"
                                  << 0 << "实测距离(m)" << second << unreadable;
    QTest::newRow("empty value") << header + "2024-05-06 14:03:07.100,\n"
                                 << 0 << "实测距离(m)" << second << unreadable;
    QTest::newRow("text after value") << header + "2024-05-06 14:03:07.100,1.5 mm\n"
                                      << 0 << "实测距离(m)" << second << unreadable;
    QTest::newRow("semicolons") << header + "2024-05-06 14:03:07.100;1.5\n"
                                << 0 << "实测距离(m)" << second << unreadable;
}

void TestRecording::readsLines()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, samples);
    QFETCH(QString, title);
    QFETCH(QVector<qint64>, skippedLines);
    QFETCH(int, reason);
    const auto parsed = parse(bytes);
    QCOMPARE(parsed->recording.size(), samples);
    QCOMPARE(parsed->recording.valueTitle, title);
    QCOMPARE(parsed->skipped.firstLines, skippedLines);
    // total equals the listed lines here because every case skips fewer than the ten line numbers
    // firstLines keeps.
    QCOMPARE(parsed->skipped.total, skippedLines.size());
    if (reason >= 0)
        QCOMPARE(parsed->skipped.byReason[reason], skippedLines.size());
    // The readable text is empty exactly when no line was skipped.
    QCOMPARE(parsed->skipped.text(1000).isEmpty(), skippedLines.isEmpty());
}

void TestRecording::piecesReadLikeTheWhole()
{
    QByteArray bytes = header;
    for (int i = 0; i < 40; ++i)
        bytes += QStringLiteral("2024-05-06 14:03:%1.000,%2\n")
                     .arg(i, 2, 10, QLatin1Char('0'))
                     .arg(i * 0.5)
                     .toUtf8();
    bytes += "junk\n" + QByteArray(3000, 'y') + "\n2024-05-06 14:04:00.000,1";
    const auto whole = parse(bytes);
    // One-byte pieces split even the byte-order mark and the multi-byte header characters, and 2,
    // 7 and 1024 split rows and the long line at other places; every split must match one whole
    // feed.
    for (int piece : {1, 2, 7, 1024}) {
        const auto pieces = parse(bytes, piece);
        QCOMPARE(pieces->recording.size(), whole->recording.size());
        QCOMPARE(pieces->recording.lastTime(), whole->recording.lastTime());
        QCOMPARE(pieces->recording.valueAt(39), 19.5);
        QCOMPARE(pieces->skipped.firstLines, (QVector<qint64>{42, 43, 44}));
        QCOMPARE(pieces->skipped.text(1000), whole->skipped.text(1000));
    }
}

void TestRecording::timesAreLocalTime_data()
{
    QTest::addColumn<QByteArray>("time");
    QTest::newRow("summer") << QByteArray("2024-07-01 12:00:00.250");
    QTest::newRow("winter") << QByteArray("2024-01-15 23:59:59.999");
    QTest::newRow("leap day") << QByteArray("2024-02-29 00:00:00.000");
    QTest::newRow("after the clocks went forward") << QByteArray("2024-03-31 03:00:00.000");
    // A time before 1970 gives a negative epoch value.
    QTest::newRow("before 1970") << QByteArray("1969-12-31 23:00:00.001");
}

void TestRecording::timesAreLocalTime()
{
    QFETCH(QByteArray, time);
    const auto parsed = parse(time + ",1\n");
    QCOMPARE(parsed->recording.size(), 1);
    // Both sides convert in the zone from initTestCase, so this holds only if the parser reads
    // times as local time.
    QCOMPARE(parsed->recording.firstTime(), localMs(time.constData()));
}

void TestRecording::namesFirstSkippedLines()
{
    QByteArray bytes = header;
    for (int i = 0; i < 25; ++i)
        bytes += "bad\n";
    const auto parsed = parse(bytes);
    QCOMPARE(parsed->skipped.total, 25);
    QCOMPARE(parsed->skipped.firstLines, (QVector<qint64>{2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    const QString text = parsed->skipped.text(1000);
    // The text must give the total 25 and end its listed numbers at 11 followed by a separator and
    // an ellipsis.
    QVERIFY2(text.contains(QStringLiteral("25")) && text.contains(QStringLiteral("11、…")), qPrintable(text));
}

void TestRecording::stopsAtTheSampleLimit()
{
    QByteArray bytes = header;
    for (int i = 0; i < 10; ++i)
        bytes += QStringLiteral("2024-05-06 14:03:%1.000,%1\n").arg(i, 2, 10, QLatin1Char('0')).toUtf8();
    // Ten rows with a limit of 4: reading stops after four samples and the report is marked
    // truncated.
    const auto parsed = parse(bytes, 0, 4);
    QCOMPARE(parsed->recording.size(), 4);
    QVERIFY(parsed->skipped.truncated);
    // The number passed to text() is expected to appear in its message.
    QVERIFY(parsed->skipped.text(4).contains(QStringLiteral("4")));
}

// What the CSV recorder writes reads back sample for sample.
void TestRecording::readsWhatTheRecorderWrites()
{
    QTemporaryDir dir;
    FieldSpec field;
    field.name = QStringLiteral("实测距离");
    field.words = 2;
    // With scale 0.001 and three decimals, raw 1004 in the last row reads back as 1.004.
    field.scale = 0.001;
    field.decimals = 3;
    field.displayUnit = QStringLiteral("m");
    CsvRecorder recorder;
    QString message;
    const QString path = dir.filePath(QStringLiteral("run.csv"));
    const QDateTime start(QDate(2024, 10, 27), QTime(1, 59, 59));
    QVERIFY(recorder.startFile(path, &field, start, &message));
    const qint64 startMs = start.toMSecsSinceEpoch();
    for (int i = 0; i < 5; ++i)
        recorder.appendRow(sampleTimeText(startMs + i * 50), quint32(1000 + i), startMs, &message);
    QVERIFY(recorder.stop(&message));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const auto parsed = parse(file.readAll());
    QVERIFY(parsed->skipped.isEmpty());
    // The title is the field name with the display unit in parentheses, the same form as the
    // header the other tests use.
    QCOMPARE(parsed->recording.valueTitle, QStringLiteral("实测距离(m)"));
    QCOMPARE(parsed->recording.size(), 5);
    QCOMPARE(parsed->recording.firstTime(), startMs);
    QCOMPARE(parsed->recording.timeAt(4), startMs + 200);
    QCOMPARE(parsed->recording.valueAt(4), 1.004);
    QCOMPARE(parsed->recording.decimals, 3);
    QCOMPARE(parsed->recording.unit(), QStringLiteral("m"));
}

// Runs as "title: time-offset=value ..." with offsets in ms from 14:03:07.000.
void TestRecording::readsOneRunPerSensor_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("runs");
    QTest::addColumn<QVector<qint64>>("skippedLines");

    // Three value columns give the primary run and two runs in otherRuns.
    const QByteArray three = utf8Mark + "时间,从机1 距离(m),左侧 距离(m),从机3 距离(m)\n";
    QTest::newRow("full rows") << three + "2024-05-06 14:03:07.000,1,2,3\n2024-05-06 14:03:07.100,4,5,6\n"
                               << QStringList{"从机1 距离(m): 0=1 100=4", "左侧 距离(m): 0=2 100=5",
                                              "从机3 距离(m): 0=3 100=6"}
                               << QVector<qint64>{};
    // An empty cell adds no sample to its column's run, and a row with every cell empty is not
    // counted as skipped.
    QTest::newRow("empty cells are no samples")
        << three + "2024-05-06 14:03:07.000,1,,3\n2024-05-06 14:03:07.100,,,\n2024-05-06 14:03:07.200,,5,\n"
        << QStringList{"从机1 距离(m): 0=1", "左侧 距离(m): 200=5", "从机3 距离(m): 0=3"}
        << QVector<qint64>{};
    QTest::newRow("too few or too many cells, not a number")
        << three + "2024-05-06 14:03:07.000,1,2\n2024-05-06 14:03:07.000,1,2,3,4\n"
                   "2024-05-06 14:03:07.000,1,x,3\n2024-05-06 14:03:07.100,7,8,9\n"
        << QStringList{"从机1 距离(m): 100=7", "左侧 距离(m): 100=8", "从机3 距离(m): 100=9"}
        << QVector<qint64>{2, 3, 4};
    QTest::newRow("a row back in time")
        << three + "2024-05-06 14:03:07.100,1,,\n2024-05-06 14:03:07.000,,2,\n"
        << QStringList{"从机1 距离(m): 100=1", "左侧 距离(m):", "从机3 距离(m):"} << QVector<qint64>{3};
}

void TestRecording::readsOneRunPerSensor()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, runs);
    QFETCH(QVector<qint64>, skippedLines);
    // Each case is parsed whole and in 5-byte pieces, which split the multi-byte header and the
    // rows.
    for (int piece : {0, 5}) {
        const auto parsed = parse(bytes, piece);
        QCOMPARE(parsed->skipped.firstLines, skippedLines);
        QCOMPARE(int(parsed->otherRuns.size()) + 1, runs.size());
        const qint64 startMs = localMs("2024-05-06 14:03:07.000");
        for (int i = 0; i < runs.size(); ++i) {
            // Run 0 is the primary recording and run i is otherRuns[i - 1], following the header's
            // column order.
            const Recording &run = i == 0 ? parsed->recording : parsed->otherRuns[std::size_t(i - 1)];
            QStringList samples;
            for (qsizetype k = 0; k < run.size(); ++k)
                samples.append(QStringLiteral("%1=%2").arg(run.timeAt(k) - startMs).arg(run.valueAt(k)));
            // Builds "title:" and adds a space and the samples only when there are any, as the "a
            // row back in time" row expects.
            QCOMPARE((run.valueTitle + QLatin1Char(':') +
                      (samples.isEmpty() ? QString() : QStringLiteral(" ")) + samples.join(QLatin1Char(' '))),
                     runs[i]);
        }
    }
}

void TestRecording::readsWhatTheRecorderWritesForSeveralSensors()
{
    QTemporaryDir dir;
    CsvRecorder recorder;
    QString message;
    const QString path = dir.filePath(QStringLiteral("run.csv"));
    const QDateTime start(QDate(2024, 5, 6), QTime(14, 3, 7));
    // Columns for slaves 1 and 2 with empty names and no field; the test expects titles built from
    // the slave number and values read back unscaled.
    recorder.setSensorColumns({{1, QString()}, {2, QString()}});
    QVERIFY(recorder.startFile(path, nullptr, start, &message));
    const qint64 startMs = start.toMSecsSinceEpoch();
    for (int i = 0; i < 6; ++i) {
        Sample sample;
        // i from 0 to 5 gives rounds 1, 1, 2, 2, 3, 3 and slaves 1, 2, 1, 0, 1, 0, at startMs + 0,
        // 50, …, 250.
        sample.round = 1 + i / 2;
        // Slave 2 answers only in the first round; the stray address 0 is no sensor.
        sample.slave = i % 2 == 1 && i > 2 ? 0 : 1 + i % 2;
        sample.raw = quint32(i);
        sample.timeMs = startMs + i * 50;
        recorder.appendSample(sample, &message);
    }
    QVERIFY(recorder.stop(&message));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const auto parsed = parse(file.readAll());
    QVERIFY(parsed->skipped.isEmpty());
    // Only slaves 1 and 2 have columns, so address 0 adds no run and exactly one extra run exists.
    QCOMPARE(parsed->otherRuns.size(), std::size_t(1));
    QCOMPARE(parsed->recording.valueTitle, QStringLiteral("从机1 数值"));
    QCOMPARE(parsed->recording.size(), 3);
    // Slave 1 was sampled at i = 0, 2 and 4, so its third sample is at startMs + 200.
    QCOMPARE(parsed->recording.timeAt(2), startMs + 200);
    QCOMPARE(parsed->otherRuns[0].valueTitle, QStringLiteral("从机2 数值"));
    QCOMPARE(parsed->otherRuns[0].size(), 1);
    // Slave 2's only sample was taken at startMs + 50 yet reads back at startMs, the time of round
    // 1's first sample, so each round's row is expected to carry one time.
    QCOMPARE(parsed->otherRuns[0].timeAt(0), startMs);
    QCOMPARE(parsed->otherRuns[0].valueAt(0), 1.0);
}

void TestRecording::findsGaps_data()
{
    QTest::addColumn<QVector<qint64>>("steps");
    QTest::addColumn<QVector<qsizetype>>("gapsBefore");
    QTest::newRow("even") << QVector<qint64>{50, 50, 50, 50, 50} << QVector<qsizetype>{};
    // Against the 50 ms step, 149 ms stays under three times it and is no gap, while 151 ms in the
    // next row is one.
    QTest::newRow("jitter under three times") << QVector<qint64>{50, 60, 40, 149, 50} << QVector<qsizetype>{};
    // The 151 ms step lies between samples 2 and 3, so the gap is reported before index 3.
    QTest::newRow("one pause") << QVector<qint64>{50, 50, 151, 50, 50} << QVector<qsizetype>{3};
    QTest::newRow("lost link and a write")
        << QVector<qint64>{50, 5000, 50, 50, 900, 50, 50} << QVector<qsizetype>{2, 5};
}

void TestRecording::findsGaps()
{
    QFETCH(QVector<qint64>, steps);
    QFETCH(QVector<qsizetype>, gapsBefore);
    Recording recording;
    // Samples start at 1'000'000 ms and each step is added to the previous time, so steps are
    // differences between neighbours.
    qint64 time = 1'000'000;
    recording.append(time, 0);
    for (qint64 step : steps)
        recording.append(time += step, 0);
    recording.updateGaps();
    QCOMPARE(recording.gapCount(), gapsBefore.size());
    for (qsizetype i = 1; i < recording.size(); ++i)
        QCOMPARE(recording.gapBetween(i - 1, i), gapsBefore.contains(i));
    // Over the whole run, gapBetween must be true when any gap lies inside.
    QCOMPARE(recording.gapBetween(0, recording.size() - 1), !gapsBefore.isEmpty());
}

void TestRecording::nearestSample()
{
    // Samples at 0, 50, 100 and 150 ms after the start.
    const Recording recording = evenlySpaced({1, 2, 3, 4});
    const qint64 start = recording.firstTime();
    QCOMPARE(recording.nearest(start - 1000), 0);
    // 24 ms is nearer sample 0 than sample 1 at 50 ms, and 26 ms is nearer sample 1; times outside
    // the run clamp to the first or last index, and an empty recording gives -1.
    QCOMPARE(recording.nearest(start + 24), 0);
    QCOMPARE(recording.nearest(start + 26), 1);
    QCOMPARE(recording.nearest(start + 10'000), 3);
    QCOMPARE(Recording().nearest(start), -1);
}

QTEST_GUILESS_MAIN(TestRecording)
#include "tst_recording.moc"
