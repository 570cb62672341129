#include "core/device/commandjob.h"
#include "core/device/deviceconnection.h"
#include "core/device/devicecore.h"
#include "core/params/batchwritejob.h"
#include "core/params/readalljob.h"
#include "core/sampling/sampler.h"
#include "support/builtinproduct.h"
#include "support/recordedreport.h"
#include "support/simprocess.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// Room for a reconnect attempt and the first polls after it.
constexpr int settleMs = 3 * DeviceConnection::reconnectIntervalMs;

const QString pausedLine = QStringLiteral("采集已暂停，准备写入参数（写完自动续采）");
const QString resumedLine = QStringLiteral("采集已恢复");
const QString abortedLine = QStringLiteral("串口已关闭，未完成的参数写入已中止");

// The core on the simulated sensor, without a window; the batch starts with
// these items whenever the sampler clears the way.
struct Bench
{
    SimProcess sim;
    ProductConfig product = builtInProduct();
    RecordedReport report;
    QTemporaryDir csvFolder;
    DeviceCore core{product, report, csvFolder.path()};
    QList<BatchWriteJob::Item> batch;
    QSignalSpy samples{&core.sampler().buffer(), &SampleBuffer::samplesArrived};
    QSignalSpy finished{&core.batchWrite(), &BatchWriteJob::finished};
    // What the close set off, in the order it came.
    QStringList closeOrder;

    Bench()
    {
        QObject::connect(&core, &DeviceCore::batchWriteMayStart,
                         [this] { core.batchWrite().start(batch, quint8(core.slaveAddress())); });
        QObject::connect(&core.sampler(), &Sampler::stopped,
                         [this] { closeOrder << QStringLiteral("stopped"); });
        QObject::connect(&core.sampler(), &Sampler::liveValueStale,
                         [this] { closeOrder << QStringLiteral("stale"); });
        QObject::connect(&core, &DeviceCore::batchWriteAborted,
                         [this] { closeOrder << QStringLiteral("aborted"); });
    }

    bool open(const QStringList &simArgs = {})
    {
        if (!sim.start(simArgs)) {
            qWarning("%s", qPrintable(sim.errorString()));
            return false;
        }
        return core.connection().open(sim.linkPath(), 115200) && core.serialPort().isOpen();
    }

    // Sampling runs and has delivered a fresh sample.
    bool sampling()
    {
        const int before = samples.size();
        core.sampler().setInterval(50);
        if (!core.sampler().isRunning())
            core.sampler().toggleSampling();
        return core.sampler().isRunning() && (samples.size() > before || samples.wait(3000));
    }

    void queue(const QString &id, qint32 raw)
    {
        batch << BatchWriteJob::Item{product.fields.at(product.indexOfField(id)), raw};
    }

    // The log lines among these, in the order they were logged.
    QStringList linesAmong(const QStringList &wanted) const
    {
        QStringList found;
        for (const QString &line : report.lines)
            if (wanted.contains(line))
                found << line;
        return found;
    }
};

} // namespace

// The rules between the link, sampling, reading all parameters and the batch
// write, as the core wires them, against the simulated sensor.
class TestDeviceCore : public QObject
{
    Q_OBJECT

private slots:
    // Every answer reaches the reader although all three masters are fed;
    // while sampling runs the read is refused and nothing is sent.
    void readAllCompletesAndIsRefusedWhileSampling()
    {
        Bench b;
        QVERIFY(b.open());
        QCOMPARE(b.report.lines.value(0),
                 QStringLiteral("打开 %1 成功（115200 8N1，从机地址 1）").arg(b.sim.linkPath()));
        QSignalSpy completed(&b.core.reader(), &ReadAllJob::completed);
        b.core.reader().readAll(1, b.product.registersTotal);
        QVERIFY(completed.wait(3000));
        QCOMPARE(completed.first().at(0).value<QList<quint16>>().size(), b.product.registersTotal);

        QVERIFY(b.sampling());
        const int errorsBefore = b.report.errors.size();
        b.core.reader().readAll(1, b.product.registersTotal);
        QVERIFY(!b.core.reader().isRunning());
        QCOMPARE(b.report.errors.size(), errorsBefore + 1);
        QCOMPARE(completed.size(), 1);
    }

    // Every request asks the core's slave address. A confirmed write of the
    // address field moves the core with the device, whose values stay its
    // own; another address chosen is another device.
    void theSlaveAddressBelongsToTheCore()
    {
        Bench b;
        QSignalSpy changed(&b.core, &DeviceCore::slaveAddressChanged);
        QSignalSpy read(&b.core, &DeviceCore::paramsRead);
        QVERIFY(b.open());
        QCOMPARE(b.core.slaveAddress(), 1);
        b.core.readAllParams(b.product.registersTotal);
        QVERIFY(read.wait(3000));
        QCOMPARE(b.sim.requests().last(), QStringLiteral("01 03 00 00 00 24 45 D1"));
        QCOMPARE(b.core.params().text(b.product.indexOfField(QStringLiteral("slave_addr"))),
                 QStringLiteral("1"));

        b.queue(QStringLiteral("slave_addr"), 2);
        QVERIFY(b.core.requestBatchWrite());
        QVERIFY(b.finished.wait(5000));
        QCOMPARE(b.core.slaveAddress(), 2);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.first().first().toInt(), 2);
        QVERIFY(b.core.params().registersFromConnectedDevice());
        // The device answers only under its new address.
        QVERIFY(b.sampling());
        QVERIFY2(b.sim.requests().last().startsWith(QStringLiteral("02 03 ")),
                 qPrintable(b.sim.requests().last()));

        for (int ignored : {2, 0, 256, -1})
            b.core.setSlaveAddress(ignored);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(b.core.slaveAddress(), 2);
        b.core.setSlaveAddress(7);
        QCOMPARE(changed.size(), 2);
        QVERIFY(!b.core.params().registersFromConnectedDevice());
        QVERIFY(b.core.params().isFromOtherDevice(b.product.indexOfField(QStringLiteral("delay"))));
        b.core.sampler().toggleSampling();
        QTRY_VERIFY_WITH_TIMEOUT(!b.core.sampler().isRunning() && !b.core.turn().writeUnderWay(), 3000);
        b.core.readAllParams(b.product.registersTotal);
        QVERIFY(!b.sim.waitForLine(QStringLiteral("rx 07 03 00 00 00 24")).isNull());
    }

    // Of several sensors on the bus, the one a batch moves stays the same
    // sensor: polled in its place in the round at its new address, its
    // samples numbered on.
    void aSensorMovedByABatchIsPolledAtItsNewAddress()
    {
        Bench b;
        QVERIFY(b.open({QStringLiteral("--slaves"), QStringLiteral("1-3")}));
        b.core.setSlaveAddress(2);
        b.core.sampler().setSensors({1, 2, 3});
        QList<Sample> taken;
        SampleBuffer::Reader reader = b.core.sampler().buffer().newReader();
        connect(&b.core.sampler().buffer(), &SampleBuffer::samplesArrived,
                [&] { taken += b.core.sampler().buffer().takeNew(reader).samples.toList(); });
        QVERIFY(b.sampling());
        QTRY_VERIFY_WITH_TIMEOUT(taken.size() >= 6, 3000);

        b.queue(QStringLiteral("slave_addr"), 9);
        QVERIFY(b.core.requestBatchWrite());
        QVERIFY(b.finished.wait(5000));
        QCOMPARE(b.core.slaveAddress(), 9);
        QCOMPARE(b.core.sampler().sensors(), (QList<int>{1, 9, 3}));
        const int before = taken.size();
        QTRY_VERIFY_WITH_TIMEOUT(taken.size() >= before + 6, 3000);
        qint64 lastOfTwo = 0;
        for (const Sample &sample : taken.mid(0, before))
            lastOfTwo = sample.slave == 2 ? sample.seq : lastOfTwo;
        const auto firstOfNine = std::find_if(taken.begin() + before, taken.end(),
                                              [](const Sample &sample) { return sample.slave == 9; });
        QVERIFY(firstOfNine != taken.end());
        QCOMPARE(firstOfNine->seq, lastOfTwo + 1);
        QVERIFY(qAbs(qint64(firstOfNine->raw) - 2234) <= 60);
        QVERIFY(std::none_of(taken.begin() + before, taken.end(),
                             [](const Sample &sample) { return sample.slave == 2; }));
        QVERIFY(b.report.errors.isEmpty());
    }

    // One core, no window, the whole way: read all, sample, a batch that
    // moves the device to slave 2 and 9600 baud while sampling runs, the core
    // following it to both, then a typed frame to the device where it is now.
    void oneCoreDrivesTheDeviceThroughEveryFeature()
    {
        Bench b;
        QSignalSpy read(&b.core, &DeviceCore::paramsRead);
        QVERIFY(b.open());
        b.core.readAllParams(b.product.registersTotal);
        QVERIFY(read.wait(3000));
        QVERIFY(b.sampling());

        b.queue(QStringLiteral("delay"), 300);
        b.queue(QStringLiteral("slave_addr"), 2);
        b.queue(QStringLiteral("baud"), 9600);
        QVERIFY(b.core.requestBatchWrite());
        QVERIFY(b.finished.wait(8000));
        QCOMPARE(b.finished.first().at(1).toInt(), 0);
        QCOMPARE(b.finished.first().at(2).toInt(), 9600);
        QCOMPARE(b.core.slaveAddress(), 2);
        // The baud switch reopens the port at the new rate, and sampling
        // resumes there under the new address.
        QTRY_COMPARE_WITH_TIMEOUT(b.core.connection().baudRate(), 9600, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(b.core.sampler().isRunning(), 5000);
        const int before = b.samples.size();
        QTRY_VERIFY_WITH_TIMEOUT(b.samples.size() > before, 5000);
        QVERIFY2(b.sim.requests().last().startsWith(QStringLiteral("02 03 ")),
                 qPrintable(b.sim.requests().last()));

        const int errorsBefore = b.report.errors.size();
        b.core.commands().sendTyped(ModbusRtu::appendCrc(QByteArray::fromHex("020300050001")));
        QVERIFY(b.core.commands().isPending());
        QVERIFY(!b.sim.waitForLine(QStringLiteral("rx 02 03 00 05 00 01")).isNull());
        QTRY_VERIFY_WITH_TIMEOUT(!b.core.commands().isPending(), 3000);
        const QStringList answers = b.report.lines.filter(QStringLiteral("个值："));
        QCOMPARE(answers.size(), 1);
        QVERIFY2(answers.first().endsWith(QStringLiteral("：2")), qPrintable(answers.first()));
        QCOMPARE(b.report.errors.size(), errorsBefore);
        QTRY_VERIFY_WITH_TIMEOUT(b.core.sampler().isRunning(), 3000);
    }

    void batchWriteTakesTurnsWithSampling()
    {
        Bench b;
        QVERIFY(!b.core.requestBatchWrite());
        QCOMPARE(b.report.errors.value(0), QStringLiteral("串口未打开，无法写入"));
        QVERIFY(b.open());
        QVERIFY(b.sampling());
        b.queue(QStringLiteral("delay"), 37);
        QSignalSpy confirmed(&b.core.batchWrite(), &BatchWriteJob::fieldConfirmed);

        QVERIFY(b.core.requestBatchWrite());
        QVERIFY(!b.core.sampler().isRunning());
        QVERIFY(b.core.turn().writeUnderWay());
        QVERIFY(!b.core.requestBatchWrite());
        QCOMPARE(b.report.errors.last(), QStringLiteral("上一批参数还在写入，请等写完再点"));

        QVERIFY(b.finished.wait(5000));
        QCOMPARE(confirmed.size(), 1);
        QVERIFY(b.core.sampler().isRunning());
        QVERIFY(!b.core.turn().writeUnderWay());
        const QString summary = QStringLiteral("批量写入结束：成功 1 个，失败 0 个");
        QCOMPARE(b.linesAmong({pausedLine, summary, resumedLine}),
                 QStringList({pausedLine, summary, resumedLine}));
        const int before = b.samples.size();
        QTRY_VERIFY_WITH_TIMEOUT(b.samples.size() > before, 3000);
    }

    // The command is asked for while a poll waits for its slow answer: it goes
    // out only after that answer, no poll goes out before its echo, and
    // sampling then goes on.
    void aCommandTakesItsTurnLikeABatch()
    {
        Bench b;
        QVERIFY(b.open());
        QVERIFY(b.sampling());
        QVERIFY(b.sim.send(QStringLiteral("late 300")));
        const int polls = b.sim.requests().size();
        QTRY_VERIFY_WITH_TIMEOUT(b.sim.requests().size() > polls, 3000);

        b.core.commands().send(b.product.commands.first(), 1);
        QVERIFY(b.core.commands().isPending());
        QVERIFY(!b.core.sampler().isRunning());
        // Nothing else gets onto the bus meanwhile.
        QVERIFY(!b.core.requestBatchWrite());
        QCOMPARE(b.report.errors.last(), QStringLiteral("正在发送命令，请等设备应答后再写入参数"));
        b.core.reader().readAll(1, b.product.registersTotal);
        QVERIFY(!b.core.reader().isRunning());
        QTRY_VERIFY_WITH_TIMEOUT(!b.core.commands().isPending(), 3000);
        QVERIFY(b.core.sampler().isRunning());
        const QString paused = QStringLiteral("采集已暂停，准备发送命令（发完自动续采）");
        const QString done = QStringLiteral("写入成功：开始测距 = 1");
        QCOMPARE(b.linesAmong({paused, pausedLine, done, resumedLine}),
                 QStringList({paused, done, resumedLine}));
        const int before = b.samples.size();
        QTRY_VERIFY_WITH_TIMEOUT(b.samples.size() > before, 3000);

        // Request and answer alternate on the line from the first poll to the last.
        QVERIFY(b.sim.send(QStringLiteral("late 0")));
        const QStringList exchange = b.sim.exchange();
        QVERIFY(b.sim.requests().contains(QStringLiteral("01 06 00 04 00 01 09 CB")));
        for (int i = 1; i < exchange.size(); ++i)
            QVERIFY2(exchange.at(i) != exchange.at(i - 1), qPrintable(exchange.join(' ')));
    }

    // The user's command asked while the presence probe awaits its late
    // answer waits for that answer, then goes out and is confirmed.
    void aCommandWaitsForTheProbeInFlight()
    {
        Bench b;
        QVERIFY(b.open());
        QVERIFY(b.sim.send(QStringLiteral("late 500")));
        QVERIFY(!b.sim
                     .waitForLine(QStringLiteral("rx 01 03 00 00 00 01 84 0A"),
                                  DeviceConnection::probeIntervalMs + 2000)
                     .isNull());

        b.core.commands().send(b.product.commands.first(), 1);
        QVERIFY(b.core.commands().isPending());
        QVERIFY(!b.sim.waitForLine(QStringLiteral("rx 01 06 00 04 00 01 09 CB")).isNull());
        QTRY_VERIFY_WITH_TIMEOUT(!b.core.commands().isPending(), 3000);
        QVERIFY(b.report.lines.contains(QStringLiteral("写入成功：开始测距 = 1")));
        QCOMPARE(b.report.errors, QStringList());
        // The simulator tells of its last answer just after sending it.
        QTRY_COMPARE_WITH_TIMEOUT(b.sim.exchange(), (QStringList{"rx", "tx", "rx", "tx"}), 2000);
    }

    // Sampling started while a read of all parameters waits for its slow
    // answer: the first poll waits for the read's turn to end.
    void aPollWaitsForTheTurnOfAReadAll()
    {
        Bench b;
        QSignalSpy read(&b.core, &DeviceCore::paramsRead);
        QVERIFY(b.open());
        QVERIFY(b.sim.send(QStringLiteral("late 300")));
        b.core.readAllParams(b.product.registersTotal);
        QVERIFY(!b.sim.waitForLine(QStringLiteral("rx 01 03 00 00 00 24")).isNull());

        QVERIFY(b.sampling());
        QCOMPARE(read.size(), 1);
        QVERIFY(b.sim.send(QStringLiteral("late 0")));
        const QStringList exchange = b.sim.exchange();
        for (int i = 1; i < exchange.size(); ++i)
            QVERIFY2(exchange.at(i) != exchange.at(i - 1), qPrintable(exchange.join(' ')));
    }

    // The port closes while a command waits for its late echo: the wait ends
    // with the port, no timeout and no success follow, and after a reopen the
    // parameter master is free for the next command.
    void aCloseEndsTheWaitOfACommand()
    {
        Bench b;
        QVERIFY(b.open());
        QVERIFY(b.sim.send(QStringLiteral("late 400")));
        b.core.commands().send(b.product.commands.first(), 1);
        QVERIFY(!b.sim.waitForLine(QStringLiteral("rx 01 06")).isNull());

        b.core.connection().close();
        QVERIFY(!b.core.commands().isPending());
        QVERIFY(!b.core.paramMaster().isWaiting());
        QVERIFY(b.sim.send(QStringLiteral("late 0")));
        QVERIFY(b.core.connection().open(b.sim.linkPath(), 115200));
        QTest::qWait(1200);
        QVERIFY2(b.report.errors.filter(QStringLiteral("超时")).isEmpty(),
                 qPrintable(b.report.errors.join('\n')));

        const QString done = QStringLiteral("写入成功：开始测距 = 1");
        QVERIFY(!b.report.lines.contains(done));
        b.core.commands().send(b.product.commands.first(), 1);
        QVERIFY(b.core.commands().isPending());
        QTRY_VERIFY_WITH_TIMEOUT(!b.core.commands().isPending(), 3000);
        QCOMPARE(b.report.lines.filter(done).size(), 1);
    }

    // The device falls silent so that the batch is still at its steps when
    // the adapter goes; the reconnection brings sampling back.
    void unplugStopsSamplingAbortsTheBatchAndReconnectionRestartsSampling()
    {
        Bench b;
        QVERIFY(b.open());
        QVERIFY(b.sampling());
        const QStringList ids{"delay", "offset", "asp", "aep", "out1_low"};
        for (const QString &id : ids)
            b.queue(id, 5);
        QVERIFY(b.sim.send(QStringLiteral("silent on")));
        QVERIFY(b.core.requestBatchWrite());
        QTRY_VERIFY_WITH_TIMEOUT(b.core.batchWrite().stepInFlight(), 3000);
        b.closeOrder.clear();

        QVERIFY(b.sim.send(QStringLiteral("unplug")));
        QTRY_VERIFY_WITH_TIMEOUT(b.core.connection().isReconnecting(), settleMs);
        QVERIFY(!b.core.sampler().isRunning());
        QVERIFY(!b.core.turn().writeUnderWay());
        QCOMPARE(b.closeOrder, QStringList({"stopped", "stale", "aborted"}));
        QVERIFY(b.report.errors.contains(abortedLine));
        QVERIFY(!b.core.paramMaster().isWaiting());
        QVERIFY(b.finished.isEmpty());

        QVERIFY(b.sim.send(QStringLiteral("silent off")));
        QVERIFY(b.sim.send(QStringLiteral("replug")));
        QTRY_VERIFY_WITH_TIMEOUT(b.core.sampler().isRunning(), settleMs);
        const int before = b.samples.size();
        QTRY_VERIFY_WITH_TIMEOUT(b.samples.size() > before, 3000);
        QVERIFY(b.finished.isEmpty());
    }

    // The core's rate is what the next open uses; the rates the device does
    // not support are ignored.
    void baudRateTakesOnlySupportedRates_data()
    {
        QTest::addColumn<int>("asked");
        QTest::addColumn<int>("kept");
        QTest::newRow("supported") << 9600 << 9600;
        QTest::newRow("the same") << 115200 << 115200;
        QTest::newRow("unsupported") << 12345 << 115200;
        QTest::newRow("none") << 0 << 115200;
    }
    void baudRateTakesOnlySupportedRates()
    {
        QFETCH(int, asked);
        QFETCH(int, kept);
        Bench b;
        QSignalSpy changed(&b.core, &DeviceCore::baudRateChanged);
        b.core.setBaudRate(asked);
        QCOMPARE(b.core.baudRate(), kept);
        QCOMPARE(changed.size(), kept == 115200 ? 0 : 1);
    }

    // A rate chosen while the reconnection runs is the rate it reopens at, and
    // the line of the reopen names the rate the port really uses; the open
    // port keeps its rate.
    void rateChosenDuringTheReconnectionIsTheOneReopenedAt()
    {
        Bench b;
        QVERIFY(b.open());
        QVERIFY(b.sim.send(QStringLiteral("unplug")));
        QTRY_VERIFY_WITH_TIMEOUT(b.core.connection().isReconnecting(), settleMs);
        b.core.setBaudRate(9600);
        QVERIFY(b.sim.send(QStringLiteral("replug")));
        QTRY_VERIFY_WITH_TIMEOUT(b.core.serialPort().isOpen(), settleMs);
        QCOMPARE(b.core.serialPort().baudRate(), 9600);
        QCOMPARE(b.report.lines.last(), QStringLiteral("已自动重连 %1（9600 8N1）").arg(b.sim.linkPath()));

        b.core.setBaudRate(19200);
        QCOMPARE(b.core.baudRate(), 9600);
        QCOMPARE(b.core.serialPort().baudRate(), 9600);
    }

    // A one-shot command's core: a written baud rate leaves the port where it
    // is for the caller to follow, no probe goes out on an idle bus, and a
    // dropped port stays closed.
    void aOneShotCoreLeavesTheLinkAsItIs()
    {
        Bench b;
        b.core.setReconnectEnabled(false);
        b.core.setPresenceProbeEnabled(false);
        QVERIFY(b.open());
        b.queue(QStringLiteral("baud"), 9600);
        QVERIFY(b.core.requestBatchWrite());
        QVERIFY(b.finished.wait(5000));
        QCOMPARE(b.finished.first().at(2).toInt(), 9600);
        QVERIFY(b.core.serialPort().isOpen());

        QTest::qWait(DeviceConnection::probeIntervalMs + 500);
        ModbusRtu probe;
        const QString probeFrame =
            QString::fromLatin1(probe.buildReadHoldingRegisters(0, 1).toHex(' ').toUpper());
        QVERIFY2(!b.sim.requests().contains(probeFrame), qPrintable(b.sim.requests().join(' ')));
        QVERIFY(b.core.serialPort().isOpen());

        QVERIFY(b.sim.send(QStringLiteral("unplug")));
        QTRY_VERIFY_WITH_TIMEOUT(!b.core.serialPort().isOpen(), 3000);
        QVERIFY(b.sim.send(QStringLiteral("replug")));
        QTest::qWait(2 * DeviceConnection::reconnectIntervalMs + 500);
        QVERIFY(!b.core.connection().isReconnecting());
        QVERIFY(!b.core.serialPort().isOpen());
    }
};

QTEST_GUILESS_MAIN(TestDeviceCore)
#include "tst_devicecore.moc"
