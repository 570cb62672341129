/*
 * Checks lmv-cli's sample command as it polls several simulated sensors on one link, in JSON, CSV
 * and plain text, and its refusal of bad --slave lists. Each test starts a SimProcess with a set
 * of slave addresses, runs the CLI as a child process and parses what it wrote. The simulated
 * distances follow restingMm, so every value can be traced back to the sensor that gave it.
 * samplesBySensor groups the JSON lines by slave, and orderFault then checks one sensor's
 * numbering, value range, step size and time order.
 */
#include "support/programrun.h"
#include "support/simprocess.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QtTest>

namespace {

using Run = ProgramRun;

// lmv-cli under the C locale: its own texts in English.
Run runCli(const QStringList &arguments)
{
    // Each run is bounded at 30000 ms, and LC_ALL=C keeps the CLI's own messages in English for
    // the exact string checks.
    return runProgram(QStringLiteral(LMV_CLI), arguments, 30000,
                      localeEnvironment({QStringLiteral("LC_ALL=C")}));
}

// Each sensor's distance moves around its address × 1000 + 234 mm, ±60 mm
// in 3 mm steps, one step per read.
qint64 restingMm(int slave)
{
    // Slave 3 rests at 3234 mm, so its readings stay between 3174 and 3294 mm.
    return slave * 1000 + 234;
}

using SamplesBySensor = QMap<int, QList<QJsonObject>>;

SamplesBySensor samplesBySensor(const QByteArray &out)
{
    SamplesBySensor bySensor;
    // Empty lines, such as the one after the final newline, are skipped; each sample is appended
    // under its "slave" in output order, which orderFault relies on.
    for (const QByteArray &line : out.split('\n')) {
        if (line.isEmpty())
            continue;
        const QJsonObject sample = QJsonDocument::fromJson(line).object();
        if (!sample.contains(QStringLiteral("seq"))) // the run's outcome
            continue;
        bySensor[sample.value(QStringLiteral("slave")).toInt()].append(sample);
    }
    return bySensor;
}

// The sensor's samples numbered 1, 2, 3 …, in time, each a value of this
// sensor one step (or a few, after a miss) from the one before.
QString orderFault(const QList<QJsonObject> &samples, int slave)
{
    // Returns a text for the first fault found and an empty string when every sample passes; an
    // empty list passes too.
    for (int i = 0; i < samples.size(); ++i) {
        const QJsonObject &sample = samples.at(i);
        const qint64 raw = sample.value(QStringLiteral("raw")).toInt();
        // "seq" must equal the position plus one, so any gap or repeat in the numbering fails.
        if (sample.value(QStringLiteral("seq")).toInt() != i + 1)
            return QStringLiteral("sample %1 numbered %2").arg(i + 1).arg(sample.value("seq").toInt());
        // A value more than 60 mm from the resting distance is another sensor's, e.g. 2300 for
        // slave 2 is 66 off 2234.
        if (qAbs(raw - restingMm(slave)) > 60)
            return QStringLiteral("value %1 is not sensor %2's").arg(raw).arg(slave);
        if (i == 0)
            continue;
        const qint64 step = raw - samples.at(i - 1).value(QStringLiteral("raw")).toInt();
        // A step of 0 is the same reading twice, and one not divisible by 3 cannot come from 3 mm
        // moves; a jump of 6 or 9 still passes.
        if (step == 0 || step % 3 != 0)
            return QStringLiteral("step %1 at sample %2").arg(step).arg(i + 1);
        // "t" stamps are compared as strings, character by character.
        if (sample.value("t").toString() < samples.at(i - 1).value("t").toString())
            return QStringLiteral("sample %1 is older than the one before").arg(i + 1);
    }
    return QString();
}

} // namespace

class TestCliSensors : public QObject
{
    Q_OBJECT
private slots:
    // Four sensors at 50 ms for 4 s, then again with slave 3 silent from the
    // start. Its two polls before it counts as lost cost the others a tenth of
    // the run, as 1 s polls do in a run of 20 s.
    void eachSensorsSamplesAreItsOwnAndOneSilentHoldsNoneUp()
    {
        constexpr int intervalMs = 50;
        constexpr int durationS = 4;
        // The first round goes out at once, the end is looked for every 100 ms.
        constexpr int rounds = durationS * 1000 / intervalMs;
        const QStringList arguments{"sample",
                                    "--slave",
                                    "1-4",
                                    "--interval",
                                    QString::number(intervalMs),
                                    "--duration",
                                    QString::number(durationS),
                                    "--json",
                                    "--timeout",
                                    "200"};
        SimProcess sim;
        QVERIFY2(sim.start({"--slaves", "1-4"}), qPrintable(sim.errorString()));

        // The link is appended to the shared arguments, so both runs below use the same settings.
        const Run all = runCli(arguments + QStringList{"--port", sim.linkPath()});
        QCOMPARE(all.exitCode, 0);
        QCOMPARE(all.err, QString());
        const SamplesBySensor allAnswer = samplesBySensor(all.out);
        QCOMPARE(allAnswer.keys(), (QList<int>{1, 2, 3, 4}));
        for (int slave = 1; slave <= 4; ++slave) {
            const QList<QJsonObject> &own = allAnswer[slave];
            // At least half the nominal rounds (40 of 80) and at most 3 more, since the first
            // round goes out at once and the end is only noticed on a 100 ms check.
            QVERIFY2(own.size() >= rounds / 2 && own.size() <= rounds + 3,
                     qPrintable(QStringLiteral("slave %1: %2 samples").arg(slave).arg(own.size())));
            const QString fault = orderFault(own, slave);
            QVERIFY2(fault.isEmpty(), qPrintable(fault));
        }

        // The same simulator is reused with slave 3 set silent, and that run must end with exit
        // code 1.
        QVERIFY(sim.send(QStringLiteral("slave 3 silent on")));
        const Run oneSilent = runCli(arguments + QStringList{"--port", sim.linkPath()});
        QCOMPARE(oneSilent.exitCode, 1);
        const SamplesBySensor others = samplesBySensor(oneSilent.out);
        QCOMPARE(others.keys(), (QList<int>{1, 2, 4}));
        for (int slave : {1, 2, 4}) {
            // Each other sensor keeps at least 80% of its count with all answering: with 76
            // before, 61 or more are needed, as 60 × 10 = 600 < 608.
            QVERIFY2(others[slave].size() * 10 >= allAnswer[slave].size() * 8,
                     qPrintable(QStringLiteral("slave %1: %2 samples, %3 with all answering")
                                    .arg(slave)
                                    .arg(others[slave].size())
                                    .arg(allAnswer[slave].size())));
            const QString fault = orderFault(others[slave], slave);
            QVERIFY2(fault.isEmpty(), qPrintable(fault));
        }
        const QStringList errors = oneSilent.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // The loss of slave 3 is reported exactly once.
        QCOMPARE(errors.filter(QStringLiteral("slave 3 does not answer")).size(), 1);
        // The misses before the loss name their sensor, and no other sensor missed.
        QCOMPARE(errors.filter(QRegularExpression(QStringLiteral("^slave [124]"))), QStringList());
        // The closing summary counts slave 3's misses: two, the polls before it counted as lost.
        QVERIFY2(errors.contains(QStringLiteral("slave 3: 2 sample(s) missed, not answering at the end")),
                 qPrintable(oneSilent.err));
    }

    // One column per sensor, one row per round, an empty cell where a sensor
    // gave nothing; the header as the window records it, in every language.
    void csvHasAColumnPerSensorAndEmptyCellsForASilentOne()
    {
        SimProcess sim;
        QVERIFY2(sim.start({"--slaves", "1-3"}), qPrintable(sim.errorString()));
        // Slave 2 is silent from the start, so its column never gets a value and the run exits
        // with 1.
        QVERIFY(sim.send(QStringLiteral("slave 2 silent on")));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("run.csv"));
        const Run run = runCli({"sample", "--port", sim.linkPath(), "--slave", "1,2,3", "--interval", "50",
                                "--duration", "2", "--csv", path});
        QCOMPARE(run.exitCode, 1);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray recorded = file.readAll();
        // The file begins with the UTF-8 byte order mark.
        QVERIFY(recorded.startsWith("\xEF\xBB\xBF"));
        const QStringList lines = QString::fromUtf8(recorded).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // The header is in Chinese even though the run uses LC_ALL=C.
        QCOMPARE(lines.first(), QStringLiteral("时间,从机1 实测距离(m),从机2 实测距离(m),从机3 实测距离(m)"));
        const QStringList rows = lines.mid(1);
        // Two seconds at 50 ms make about 40 rounds; more than 10 rows is required.
        QVERIFY2(rows.size() > 10, qPrintable(QString::number(rows.size())));
        // A loaded machine may miss an answer, and the run may end inside a
        // round: a cell of 1 or 3 may be empty now and then, never wrong.
        int filled[4] = {};
        for (const QString &row : rows) {
            const QStringList cells = row.split(QLatin1Char(','));
            QCOMPARE(cells.size(), 4);
            QVERIFY(QDateTime::fromString(cells[0], QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).isValid());
            // The silent sensor's cell is empty in every row.
            QCOMPARE(cells[2], QString());
            for (const int slave : {1, 3}) {
                if (cells[slave].isEmpty())
                    continue;
                ++filled[slave];
                // Cells hold metres; ×1000 and rounded gives millimetres, e.g. "1.237" → 1237,
                // within 60 of 1234.
                QVERIFY2(qAbs(qRound(cells[slave].toDouble() * 1000) - restingMm(slave)) <= 60,
                         qPrintable(row));
            }
        }
        // Each answering sensor must fill more than half the rows.
        QVERIFY2(
            filled[1] > rows.size() / 2 && filled[3] > rows.size() / 2,
            qPrintable(QStringLiteral("%1 and %2 of %3").arg(filled[1]).arg(filled[3]).arg(rows.size())));
    }

    // Without --json or --csv each line names its sensor after the time.
    void linesNameTheirSensor()
    {
        SimProcess sim;
        QVERIFY2(sim.start({"--slaves", "2,5"}), qPrintable(sim.errorString()));
        // --count 4 yields 4 lines in all, and the sensors are polled in the listed order, 5
        // before 2, not sorted.
        const Run run = runCli({"sample", "--port", sim.linkPath(), "--slave", "5,2", "--count", "4"});
        QCOMPARE(run.exitCode, 0);
        const QStringList lines = QString::fromUtf8(run.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 4);
        for (int i = 0; i < lines.size(); ++i) {
            const QStringList columns = lines[i].split(QLatin1Char('\t'));
            // Each line has four tab-separated columns: time, slave, distance in metres and the
            // unit "m".
            QCOMPARE(columns.size(), 4);
            // Even lines come from slave 5 and odd ones from slave 2.
            const int slave = i % 2 ? 2 : 5;
            QCOMPARE(columns[1], QString::number(slave));
            QVERIFY2(qAbs(qRound(columns[2].toDouble() * 1000) - restingMm(slave)) <= 60,
                     qPrintable(lines[i]));
            QCOMPARE(columns[3], QStringLiteral("m"));
        }
    }

    void badSlaveListsAreUsageErrors_data()
    {
        // Each row pairs a --slave list with the text its refusal must contain.
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("message");
        QTest::newRow("repeated") << "1,2,1"
                                  << "slave 1 is listed twice";
        QTest::newRow("repeated by a range") << "1-3,2"
                                             << "slave 2 is listed twice";
        QTest::newRow("broadcast address") << "0,1"
                                           << "\"0\" is no slave address";
        QTest::newRow("reserved address") << "1,248"
                                          << "\"248\" is no slave address";
        QTest::newRow("backwards") << "4-1"
                                   << "the range 4-1 goes backwards";
        QTest::newRow("empty item") << "1,,2"
                                    << "an item of the list is empty";
        // An empty item is refused wherever it stands, between commas or at the end.
        QTest::newRow("trailing comma") << "1,2,"
                                        << "an item of the list is empty";
        QTest::newRow("open range") << "1-"
                                    << "\"1-\" is no slave address";
        // 1-17 names 17 addresses, one more than the 16 allowed.
        QTest::newRow("more than 16") << "1-17"
                                      << "at most 16 sensors";
    }
    void badSlaveListsAreUsageErrors()
    {
        QFETCH(QString, list);
        QFETCH(QString, message);
        SimProcess sim;
        QVERIFY2(sim.start({"--slaves", "1-4"}), qPrintable(sim.errorString()));
        // The simulator answers at 1 to 4, so a list such as "1,2,1" would otherwise reach live
        // sensors.
        const Run run = runCli({"sample", "--port", sim.linkPath(), "--slave", list, "--count", "1"});
        QCOMPARE(run.exitCode, 2);
        // stderr starts with the program name, the option and the list exactly as given.
        QVERIFY2(run.err.startsWith(QStringLiteral("lmv-cli: --slave %1: ").arg(list)) &&
                     run.err.contains(message),
                 qPrintable(run.err));
        QVERIFY(sim.send(QStringLiteral("silent off")));
        // The simulator received no request at all, so the list is checked before anything is
        // sent.
        QCOMPARE(sim.requests(), QStringList());
    }
};

QTEST_MAIN(TestCliSensors)
#include "tst_clisensors.moc"
