/*
 * Drives the sampler over a real serial port against a simulated process that answers for several
 * sensors on one line, then checks the gathered samples and the requests the simulator logged.
 * Bench builds the chain in member order: the port feeds received bytes to the Modbus master, the
 * master writes its frames through the port, and the sampler's buffer pushes new samples into one
 * list through a reader. Each test calls start, which must succeed before any polling happens,
 * then waits on sample counts or signal spies before checking order, values and which addresses
 * were asked.
 */
#include "core/channel/serialport.h"
#include "core/modbus/modbusrtu.h"
#include "core/sampling/sampler.h"
#include "support/builtinproduct.h"
#include "support/recordedreport.h"
#include "support/simprocess.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// The exact error text the report must hold once sensor 3 goes silent; it is compared whole
// against report.errors, so any change in the sampler's wording must be made here too.
const QString lostText = QStringLiteral("从机 3 连续两次无应答，改为每秒询问一次");
// The exact line the report must carry, once, when sensor 3 answers again.
const QString backText = QStringLiteral("从机 3 恢复应答");

// The sampler on a real port against several simulated sensors on one line,
// without a window. Each sensor's distance moves around its address × 1000 +
// 234 mm in 3 mm steps, one step per read.
struct Bench
{
    SimProcess sim;
    SerialPort port;
    ModbusRtu master;
    ProductConfig product = builtInProduct();
    RecordedReport report;
    // The lambda captures this and reads port, so port must be declared above turn; members are
    // built in declaration order.
    BusTurn turn{[this] { return port.isOpen(); }};
    Sampler sampler{port, master, product, report, turn};
    QList<Sample> samples;
    // The reader is taken before sampling starts, so takeNew hands over every sample from the very
    // first one.
    SampleBuffer::Reader reader = sampler.buffer().newReader();
    // Each spy keeps the arguments of every emission; the tests read the first argument as the
    // slave address.
    QSignalSpy lost{&sampler, &Sampler::sensorLost};
    QSignalSpy back{&sampler, &Sampler::sensorBack};
    QSignalSpy missed{&sampler, &Sampler::pollMissed};

    Bench()
    {
        QObject::connect(&port, &SerialPort::received, &master, &ModbusRtu::feed);
        // A write counts as sent only when the port accepted it; a negative result from write is
        // reported to the master as failure.
        master.setTransport([this](const QByteArray &frame) { return port.write(frame) >= 0; });
        // Each arrival appends only what is new to this reader, so samples holds every sample
        // once, in arrival order, across all sensors.
        QObject::connect(&sampler.buffer(), &SampleBuffer::samplesArrived,
                         [this] { samples += sampler.buffer().takeNew(reader).samples.toList(); });
    }

    // Returns false without touching the sampler if the simulator or the port fails to start.
    // Address, sensor list and the 50 ms interval are set before toggling, so the first poll
    // already uses them; the result says whether sampling is now running.
    bool start(const QStringList &simArgs, const QList<int> &sensors, int slaveAddress = 1)
    {
        if (!sim.start(simArgs) || !port.open(sim.linkPath(), 115200))
            return false;
        sampler.setSlaveAddress(slaveAddress);
        sampler.setSensors(sensors);
        sampler.setInterval(50);
        sampler.toggleSampling();
        return sampler.isRunning();
    }

    bool control(const QString &line) { return sim.send(line); }

    QList<Sample> samplesOf(int slave) const
    {
        QList<Sample> own;
        for (const Sample &sample : samples) {
            if (sample.slave == slave)
                own << sample;
        }
        return own;
    }

    int count(int slave) const { return samplesOf(slave).size(); }

    // The sensors asked, by the address of each request the line carried.
    QList<int> askedSlaves() const
    {
        QList<int> asked;
        // Each logged request begins with the slave address as two hex digits, so a request
        // starting with 0A counts as 10; a prefix that is not hex gives 0.
        for (const QString &request : sim.requests())
            asked << request.left(2).toInt(nullptr, 16);
        return asked;
    }
};

// Each sample's own number and value: numbered 1, 2, 3 … within the run, and
// a value of this sensor that moved one 3 mm step (or a few, after a miss).
QString orderFault(const QList<Sample> &samples, int slave, qint64 resting)
{
    // Returns the first fault found, or an empty string when every sample passes; samples must
    // hold only this sensor's, in arrival order.
    for (int i = 0; i < samples.size(); ++i) {
        const Sample &sample = samples.at(i);
        if (sample.seq != i + 1)
            return QStringLiteral("sample %1 numbered %2").arg(i + 1).arg(sample.seq);
        // Any value more than 60 mm from the resting point is another sensor's: resting points are
        // 1000 mm apart, so sensor 2's values near 2234 can never pass for sensor 3's near 3234.
        if (qAbs(qint64(sample.raw) - resting) > 60)
            return QStringLiteral("value %1 is not sensor %2's").arg(sample.raw).arg(slave);
        // The first sample has no predecessor and gets a step of 3, which passes. Later, 3237
        // after 3231 gives 6, two steps, which is accepted as following a miss.
        const qint64 step = i ? qint64(sample.raw) - qint64(samples.at(i - 1).raw) : 3;
        // A zero step means a value came twice, and a step that is not a multiple of 3 left this
        // sensor's walk; negative multiples such as −6 pass.
        if (step == 0 || step % 3 != 0)
            return QStringLiteral("step %1 at sample %2").arg(step).arg(i + 1);
    }
    return QString();
}

} // namespace

class TestSeveralSensors : public QObject
{
    Q_OBJECT
private slots:
    // Each interval, each sensor once, in turn; every value lands on its own sensor.
    void eachSensorsValuesAreItsOwnAndInOrder_data()
    {
        QTest::addColumn<QStringList>("simArgs");
        QTest::addColumn<QList<int>>("sensors");
        QTest::addColumn<int>("slaveAddress");
        QTest::newRow("four sensors") << QStringList{"--slaves", "1-4"} << QList<int>{1, 2, 3, 4} << 1;
        QTest::newRow("in the order given") << QStringList{"--slaves", "2,4,5"} << QList<int>{5, 2, 4} << 1;
        QTest::newRow("one sensor at the core's address") << QStringList{"--slave", "7"} << QList<int>{} << 7;
    }
    void eachSensorsValuesAreItsOwnAndInOrder()
    {
        QFETCH(QStringList, simArgs);
        QFETCH(QList<int>, sensors);
        QFETCH(int, slaveAddress);
        // An empty sensor list means only the slave address is polled, which the third row checks.
        const QList<int> polled = sensors.isEmpty() ? QList<int>{slaveAddress} : sensors;
        Bench bench;
        QVERIFY2(bench.start(simArgs, sensors, slaveAddress), qPrintable(bench.sim.errorString()));
        QCOMPARE(bench.sampler.sensors(), polled);
        // Since polling goes in list order, waiting on the last sensor means every earlier one has
        // had its turn in those rounds.
        QTRY_VERIFY_WITH_TIMEOUT(bench.count(polled.last()) >= 20, 10000);
        bench.sampler.stopSampling();

        for (const int slave : polled) {
            const QList<Sample> own = bench.samplesOf(slave);
            QVERIFY2(own.size() >= 19, qPrintable(QString::number(slave)));
            // With several sensors each rests at address × 1000 + 234, so 5 rests at 5234; the
            // single sensor at address 7 rests at 1234, not 7234.
            const QString fault = orderFault(own, slave, polled.size() > 1 ? slave * 1000 + 234 : 1234);
            QVERIFY2(fault.isEmpty(), qPrintable(fault));
        }
        for (const Sample &sample : qAsConst(bench.samples))
            QVERIFY(polled.contains(sample.slave));
        const QList<int> asked = bench.askedSlaves();
        // Requests must cycle through the list exactly: with {5, 2, 4}, the request at index 3
        // must ask 5 again.
        for (int i = 0; i < asked.size(); ++i)
            QCOMPARE(asked.at(i), polled.at(i % polled.size()));
        QVERIFY(bench.report.errors.isEmpty());
        QCOMPARE(bench.lost.size(), 0);
    }

    // A silent sensor is reported lost once, asked about once a second, and
    // back once when it answers; the others keep their pace meanwhile.
    void aSilentSensorHoldsNoOtherUp()
    {
        Bench bench;
        QVERIFY2(bench.start({"--slaves", "1-4"}, {1, 2, 3, 4}), qPrintable(bench.sim.errorString()));
        QTRY_VERIFY_WITH_TIMEOUT(bench.count(4) >= 5, 5000);
        // Sensor 3 is left out of the baseline because it is the one silenced next.
        const QList<int> before{bench.count(1), bench.count(2), bench.count(4)};
        // Two seconds at a 50 ms interval gives the normal pace of each of the other three
        // sensors.
        QTest::qWait(2000);
        const QList<int> pace{bench.count(1) - before[0], bench.count(2) - before[1],
                              bench.count(4) - before[2]};

        QVERIFY(bench.control(QStringLiteral("slave 3 silent on")));
        QTRY_COMPARE_WITH_TIMEOUT(bench.lost.size(), 1, 5000);
        QCOMPARE(bench.lost.first().first().toInt(), 3);
        QCOMPARE(bench.report.errors, QStringList{lostText});
        // Counting the asks for 3 from here keeps only those made while it is lost.
        const int askedBefore = bench.askedSlaves().count(3);
        const QList<int> lostStart{bench.count(1), bench.count(2), bench.count(4)};
        QTest::qWait(2000);
        const int askedWhileLost = bench.askedSlaves().count(3) - askedBefore;
        // At one ask a second a two-second wait sees about two; 1 to 3 allows for where the window
        // falls.
        QVERIFY2(askedWhileLost >= 1 && askedWhileLost <= 3, qPrintable(QString::number(askedWhileLost)));
        const QList<int> lostPace{bench.count(1) - lostStart[0], bench.count(2) - lostStart[1],
                                  bench.count(4) - lostStart[2]};
        // Each other sensor must keep at least 70% of its earlier pace: 28 samples before needs 20
        // while lost, since 20×10=200 ≥ 28×7=196, while 19 gives 190 and fails.
        for (int i = 0; i < pace.size(); ++i)
            QVERIFY2(lostPace[i] * 10 >= pace[i] * 7,
                     qPrintable(QStringLiteral("%1 of %2").arg(lostPace[i]).arg(pace[i])));
        // The two timeouts that lost it are told; its asks since are not.
        int missesOfThree = 0;
        for (const QList<QVariant> &miss : qAsConst(bench.missed))
            missesOfThree += miss.at(1).toInt() == 3;
        QCOMPARE(missesOfThree, 2);

        const int samplesOfThree = bench.count(3);
        QVERIFY(bench.control(QStringLiteral("slave 3 silent off")));
        QTRY_COMPARE_WITH_TIMEOUT(bench.back.size(), 1, 3000);
        QCOMPARE(bench.back.first().first().toInt(), 3);
        // Ten more samples shows that 3 is polled at full pace again, not merely that it answered
        // once.
        QTRY_VERIFY_WITH_TIMEOUT(bench.count(3) >= samplesOfThree + 10, 3000);
        QCOMPARE(bench.lost.size(), 1);
        QCOMPARE(bench.back.size(), 1);
        QCOMPARE(bench.report.lines.count(backText), 1);
        QCOMPARE(bench.report.errors, QStringList{lostText});
        // Sensor 3's values may jump several steps across the gap, which orderFault allows, but
        // its numbering must still run 1, 2, 3 with no hole left by the misses.
        const QString fault = orderFault(bench.samplesOf(3), 3, 3234);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }
};

QTEST_GUILESS_MAIN(TestSeveralSensors)
#include "tst_severalsensors.moc"
