/*
 * Drives SensorRoster through text scripts. Each step names one call (setSlaves, setBackOff,
 * moveSlave, restart, startRound, timedOut, answered or countSample), and after a colon gives the
 * text its result must turn into. The rows fix the roster's rules. A round asks the listed sensors
 * in list order. With back-off on, two timeouts in a row make a sensor lost, and a lost sensor is
 * asked only about once a second, at the end of a round. Any answer brings a lost sensor back.
 * Sample numbers count per sensor from 1, follow a moved sensor, and start again after restart.
 */
#include "core/sampling/sensorroster.h"

#include <QtTest>

namespace {

QString changeName(SensorRoster::Change change)
{
    // Change::None, and any value the switch does not name, yields "none".
    switch (change) {
    case SensorRoster::Change::Lost:
        return QStringLiteral("lost");
    case SensorRoster::Change::Back:
        return QStringLiteral("back");
    case SensorRoster::Change::None:
        break;
    }
    return QStringLiteral("none");
}

QList<quint8> slaveList(const QStringList &words)
{
    QList<quint8> slaves;
    for (const QString &word : words)
        slaves.append(quint8(word.toInt()));
    return slaves;
}

QString joined(const QList<quint8> &slaves)
{
    QStringList words;
    for (const quint8 slave : slaves)
        words << QString::number(slave);
    return words.join(QLatin1Char(' '));
}

// Runs one step of a script and returns what it gave, to compare with what
// the step expects after its colon:
//   "slaves 1 2 3", "backoff on", "restart"        (no result)
//   "round T: 1 2 4"      the sensors a round at T ms asks
//   "timeout S: lost"     what the timeout of sensor S changed
//   "answer S: back"      what an answer of sensor S changed
//   "sample S: 3"         the number of the sensor's next sample
//   "move S T"            sensor S moved to address T
QString runStep(SensorRoster &roster, const QString &command)
{
    // Skipping empty parts drops the space left before the colon, e.g. "round 0 " splits into just
    // "round" and "0".
    QStringList words = command.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QString verb = words.takeFirst();
    if (verb == QLatin1String("slaves"))
        roster.setSlaves(slaveList(words));
    else if (verb == QLatin1String("backoff"))
        roster.setBackOff(words.value(0) == QLatin1String("on"));
    else if (verb == QLatin1String("move"))
        roster.moveSlave(quint8(words.value(0).toInt()), quint8(words.value(1).toInt()));
    else if (verb == QLatin1String("restart"))
        roster.restart();
    else if (verb == QLatin1String("round"))
        return joined(roster.startRound(words.value(0).toLongLong()));
    else if (verb == QLatin1String("timeout"))
        return changeName(roster.timedOut(quint8(words.value(0).toInt())));
    else if (verb == QLatin1String("answer"))
        return changeName(roster.answered(quint8(words.value(0).toInt())));
    else if (verb == QLatin1String("sample"))
        return QString::number(roster.countSample(quint8(words.value(0).toInt())));
    // Setter steps and unknown verbs give an empty string, which matches a step with no colon,
    // whose expected text is also empty.
    return QString();
}

} // namespace

// Which sensors each round asks, and when one that stopped answering is lost
// and back again.
class TestSensorRoster : public QObject
{
    Q_OBJECT
private slots:
    void script_data()
    {
        QTest::addColumn<QStringList>("steps");
        const QString four = QStringLiteral("slaves 1 2 3 4"), on = QStringLiteral("backoff on");
        QTest::newRow("every sensor every round, in order")
            << QStringList{four, on, "round 0: 1 2 3 4", "round 50: 1 2 3 4"};
        // Sensor 2 times out after rounds 0 and 50, so it is lost and left out of round 100. It
        // returns, placed last, at 1050, which is 1000 ms after the round that last asked it; one
        // further timeout keeps it out until 2050.
        QTest::newRow("two timeouts in a row: lost, asked once a second and last")
            << QStringList{four,
                           on,
                           "round 0: 1 2 3 4",
                           "timeout 2: none",
                           "round 50: 1 2 3 4",
                           "timeout 2: lost",
                           "round 100: 1 3 4",
                           "round 1049: 1 3 4",
                           "round 1050: 1 3 4 2",
                           "timeout 2: none",
                           "round 1100: 1 3 4",
                           "round 2050: 1 3 4 2"};
        // The answer resets the run of timeouts, so two timeouts that are not back to back do not
        // lose the sensor.
        QTest::newRow("an answer between timeouts keeps the sensor") << QStringList{
            four, on, "timeout 3: none", "answer 3: none", "timeout 3: none", "round 0: 1 2 3 4"};
        // Only the first answer after the loss reports back; a second answer changes nothing, and
        // the round asks all four again.
        QTest::newRow("a lost sensor comes back with any answer, once") << QStringList{four,
                                                                                       on,
                                                                                       "timeout 3: none",
                                                                                       "timeout 3: lost",
                                                                                       "answer 3: back",
                                                                                       "answer 3: none",
                                                                                       "round 10: 1 2 3 4"};
        // Coming back clears the count, so it takes two fresh timeouts to lose the sensor again.
        QTest::newRow("back, it is lost again after two more timeouts") << QStringList{four,
                                                                                       on,
                                                                                       "timeout 3: none",
                                                                                       "timeout 3: lost",
                                                                                       "answer 3: back",
                                                                                       "timeout 3: none",
                                                                                       "timeout 3: lost"};
        // With back-off off, timeouts never change a sensor's state and it stays in every round.
        QTest::newRow("without back-off a silent sensor is asked every round")
            << QStringList{"slaves 7",        "backoff off",     "timeout 7: none",
                           "timeout 7: none", "timeout 7: none", "round 10: 7"};
        // Sensor 9 is not in the list, so countSample gives 0. After restart the same list starts
        // sensor 1 at 1 again.
        QTest::newRow("samples count from 1 per sensor until a restart") << QStringList{
            four, "sample 1: 1", "sample 1: 2", "sample 4: 1", "restart", four, "sample 1: 1", "sample 9: 0"};
        // The new list 3 2 5 keeps sensor 2's count (next is 2) and sensor 3's lost state, and new
        // sensor 5 starts at 1. Round 10 therefore skips 3, and once 3 answers, round 20 follows
        // the new list order.
        QTest::newRow("a new list keeps the sensors that stay") << QStringList{four,
                                                                               on,
                                                                               "sample 2: 1",
                                                                               "timeout 3: none",
                                                                               "timeout 3: lost",
                                                                               "slaves 3 2 5",
                                                                               "sample 2: 2",
                                                                               "sample 5: 1",
                                                                               "round 10: 2 5",
                                                                               "answer 3: back",
                                                                               "round 20: 3 2 5"};
        // The move carries sensor 2's sample count and its one pending timeout to address 9, so a
        // single timeout on 9 makes it lost and round 0 leaves it out.
        QTest::newRow("a sensor moved by a write keeps its count and state") << QStringList{four,
                                                                                            on,
                                                                                            "sample 2: 1",
                                                                                            "timeout 2: none",
                                                                                            "move 2 9",
                                                                                            "slaves 1 9 3 4",
                                                                                            "sample 9: 2",
                                                                                            "timeout 9: lost",
                                                                                            "round 0: 1 3 4"};
        // Address 3 is taken, so the move is ignored: sensor 2 goes on to 2 and sensor 3 keeps its
        // own count of 1.
        QTest::newRow("no move onto an address in use")
            << QStringList{four, "sample 2: 1", "move 2 3", "sample 2: 2", "sample 3: 1"};
    }
    void script()
    {
        QFETCH(QStringList, steps);
        SensorRoster roster;
        for (const QString &step : steps) {
            const QString command = step.section(QLatin1Char(':'), 0, 0);
            // section(1) takes everything after the first colon, so a step without a colon expects
            // an empty result.
            const QString expected = step.section(QLatin1Char(':'), 1).trimmed();
            QCOMPARE(runStep(roster, command), expected);
        }
    }
};

QTEST_GUILESS_MAIN(TestSensorRoster)
#include "tst_sensorroster.moc"
