/*
 * Drives ReadAllJob over a real serial link, with a simulated sensor process or a scripted device
 * at the far end, and checks what the job emits and reports. A Bench wires one port, one Modbus
 * RTU master, one report and one bus turn together, and spies on the job's progress, completed and
 * failed signals. Each test opens the port, starts a read and waits for either end signal. The
 * cases cover one request, chunked reads, a restart, foreign, repeated and late frames, device
 * exceptions, a timeout, a failed send, refusals and a batch write holding the bus.
 */
#include "core/channel/serialport.h"
#include "core/modbus/modbusrtu.h"
#include "core/params/batchwritejob.h"
#include "core/params/readalljob.h"
#include "support/builtinproduct.h"
#include "support/recordedreport.h"
#include "support/scripteddevice.h"
#include "support/simprocess.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// The report line expected when a chunk goes unanswered.
const QString timeoutText =
    QStringLiteral("读取超时：1 秒内没有收到响应。检查从机地址、波特率、接线 A/B 是否接反");

// Builds a Modbus read-holding-registers request for slave 1 with big-endian start and count and
// the CRC appended, giving the exact bytes a scripted device expects.
QByteArray readRequest(quint16 start, quint16 count)
{
    QByteArray frame = QByteArray::fromHex("0103");
    frame.append(char(start >> 8))
        .append(char(start & 0xFF))
        .append(char(count >> 8))
        .append(char(count & 0xFF));
    return ModbusRtu::appendCrc(frame);
}

// The answer of a device whose every register holds its own address plus offset.
QByteArray readAnswer(quint8 slave, quint16 start, quint16 count, quint16 offset = 0)
{
    // The frame is slave, function 0x03 and byte count 2 × count, then each register big-endian.
    // With an offset of 9000 the values differ from a genuine answer's, so taking a foreign frame
    // would show in the block.
    QByteArray frame;
    frame.append(char(slave)).append(char(0x03)).append(char(2 * count));
    for (int reg = start; reg < start + count; ++reg)
        frame.append(char((reg + offset) >> 8)).append(char((reg + offset) & 0xFF));
    return ModbusRtu::appendCrc(frame);
}

// The block expected from readAnswer with offset 0: register n holds n.
QList<quint16> registersFrom(int first, int count)
{
    QList<quint16> values;
    for (int reg = first; reg < first + count; ++reg)
        values << quint16(reg);
    return values;
}

// Sampling as the bus turn sees it: running or not, with nothing to poll.
struct PollLoopStandIn final : PollLoop
{
    // Set by tests so that the bus turn sees sampling in progress; pausing and resuming do nothing
    // here.
    bool running = false;
    bool isRunning() const override { return running; }
    void pauseForWrite(BusTurn::Kind) override {}
    void resumeAfterWrite() override {}
};

// Reading all parameters on a real port, without a window: the simulated
// sensor or a scripted device at the far end.
struct Bench
{
    SerialPort port;
    ModbusRtu master;
    RecordedReport report;
    PollLoopStandIn sampling;
    // Members are built in declaration order, so port, master and report exist before turn, reader
    // and the spies that refer to them. The turn counts the bus as usable only while the port is
    // open.
    BusTurn turn{[this] { return port.isOpen(); }};
    ReadAllJob reader{master, report, turn};
    QSignalSpy progress{&reader, &ReadAllJob::progress};
    QSignalSpy completed{&reader, &ReadAllJob::completed};
    QSignalSpy failed{&reader, &ReadAllJob::failed};

    Bench()
    {
        // A send counts as done when the port write returns zero or more bytes; a negative result
        // reports failure to the master.
        master.setTransport([this](const QByteArray &frame) { return port.write(frame) >= 0; });
        turn.setPollLoop(&sampling);
    }

    bool open(const QString &path)
    {
        // Connects again on every call, and a second connection would feed each frame twice, so
        // open is called at most once per Bench.
        QObject::connect(&port, &SerialPort::received, &master, &ModbusRtu::feed);
        return port.open(path, 115200);
    }

    // Reads the built-in product's block; false when the read does not end.
    bool readAll(int registersTotal = builtInProduct().registersTotal)
    {
        reader.readAll(1, registersTotal);
        const auto ended = [this] { return !completed.isEmpty() || !failed.isEmpty(); };
        // Checks first, since a read can end before readAll returns; otherwise it runs the event
        // loop for up to 5 seconds until an end signal arrives.
        return ended() || QTest::qWaitFor(ended, 5000);
    }

    // Requires at least one completed emission; its argument 0 is the register list.
    QList<quint16> registers() const { return completed.first().at(0).value<QList<quint16>>(); }
    // Empty when nothing failed, so comparing with QString() asserts success.
    QString failure() const { return failed.isEmpty() ? QString() : failed.first().at(0).toString(); }
};

// Starts the simulator and sends each control in order, stopping at the first that fails; the
// caller then reads errorString.
bool startSim(SimProcess &sim, const QStringList &controls)
{
    if (!sim.start())
        return false;
    for (const QString &control : controls) {
        if (!sim.send(control))
            return false;
    }
    return true;
}

} // namespace

class TestReadAllJob : public QObject
{
    Q_OBJECT
private slots:
    // QSignalSpy can store the completed signal's QList<quint16> argument only once that type is
    // registered.
    void initTestCase() { qRegisterMetaType<QList<quint16>>(); }

    void completeReadGivesTheRegisters()
    {
        SimProcess sim;
        QVERIFY2(startSim(sim, {"set 4 0", "set 2 0", "set 3 4321"}), qPrintable(sim.errorString()));
        Bench bench;
        QVERIFY(bench.open(sim.linkPath()));
        QVERIFY(bench.readAll());
        QCOMPARE(bench.failure(), QString());
        // One request covers all 36 registers of the built-in product, and progress is emitted
        // once for it.
        QCOMPARE(sim.requests(), QStringList{"01 03 00 00 00 24 45 D1"});
        const QList<quint16> registers = bench.registers();
        QCOMPARE(registers.size(), 36);
        QCOMPARE(registers.mid(2, 6), (QList<quint16>{0, 4321, 0, 1, 0x0001, 0xC200}));
        QCOMPARE(bench.progress.size(), 1);
        QCOMPARE(bench.progress.first().at(0).toString(), QStringLiteral("已发送，等待响应…"));
        // The completed signal's second argument carries the time of day, so only its shape is
        // matched.
        const QString text = bench.completed.first().at(1).toString();
        QVERIFY2(QRegularExpression("^读取成功 \\d\\d:\\d\\d:\\d\\d，共 36 个寄存器$").match(text).hasMatch(),
                 qPrintable(text));
        QCOMPARE(bench.report.lines, QStringList{"参数读取成功（起始 0，36 个）"});
        QVERIFY(!bench.reader.isRunning());
    }

    // 300 registers in three requests; the next one goes out only once the previous one is in.
    void moreThan125RegistersComeInChunks()
    {
        // The scripted device answers only the requests it expects, in order, so the exact bytes
        // received prove the chunk sizes 125, 124 and 51, which total 300.
        ScriptedDevice device;
        device.expect(readRequest(0, 125), readAnswer(1, 0, 125));
        device.expect(readRequest(125, 124), readAnswer(1, 125, 124));
        device.expect(readRequest(249, 51), readAnswer(1, 249, 51));
        Bench bench;
        QVERIFY(bench.open(device.path));
        QVERIFY(bench.readAll(300));
        QCOMPARE(bench.failure(), QString());
        QCOMPARE(bench.registers(), registersFrom(0, 300));
        QCOMPARE(device.received, readRequest(0, 125) + readRequest(125, 124) + readRequest(249, 51));
        QCOMPARE(bench.progress.size(), 3);
        QCOMPARE(bench.report.lines, QStringList{"参数读取成功（起始 0，300 个）"});
    }

    // A read started again while its first chunk is awaited starts over; the
    // chunk given up ends neither the new read nor the block.
    void aReadStartedAgainStartsOver()
    {
        ScriptedDevice device;
        // The first request gets no answer; the read is started again before that request times
        // out, so the device sees the first request twice.
        device.expect(readRequest(0, 125), QByteArray());
        device.expect(readRequest(0, 125), readAnswer(1, 0, 125));
        device.expect(readRequest(125, 124), readAnswer(1, 125, 124));
        device.expect(readRequest(249, 51), readAnswer(1, 249, 51));
        Bench bench;
        QVERIFY(bench.open(device.path));
        bench.reader.readAll(1, 300);
        QVERIFY(bench.readAll(300));
        QCOMPARE(bench.failure(), QString());
        QCOMPARE(bench.completed.size(), 1);
        QCOMPARE(bench.registers(), registersFrom(0, 300));
        // Four progress emissions: one for the abandoned request and one for each of the three
        // chunks of the restarted read.
        QCOMPARE(bench.progress.size(), 4);
        QVERIFY(!bench.reader.isRunning());
        // Waits past the chunk timeout, so that a leftover timer of the abandoned chunk has time
        // to fail the read if it is still running.
        QTest::qWait(ReadAllJob::chunkTimeoutMs + 200);
        QVERIFY(bench.failed.isEmpty());
    }

    // Frames around the chunk's answer that the master cannot match to the
    // pending chunk are reported as discarded; the block holds only the
    // device's own answers.
    void foreignAnswersAreNeverTakenForAChunk_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("discard");
        // Some rows give only the start of the discard message, because QStringList::filter
        // matches any line that contains the text.
        QTest::newRow("another slave's answer of the same size")
            << readAnswer(2, 125, 124, 9000) << "丢弃数据帧（从机地址不匹配（期望 1，收到 2））";
        QTest::newRow("an answer of another size")
            << readAnswer(1, 0, 36, 9000) << "丢弃数据帧（应答与请求不符";
        QTest::newRow("the first chunk's answer repeated")
            << readAnswer(1, 0, 125) << "丢弃数据帧（应答与请求不符";
        QTest::newRow("a write echo")
            << ModbusRtu::appendCrc(QByteArray::fromHex("0106 0018 012C")) << "丢弃数据帧（";
    }
    void foreignAnswersAreNeverTakenForAChunk()
    {
        QFETCH(QByteArray, before);
        QFETCH(QString, discard);
        ScriptedDevice device;
        device.expect(readRequest(0, 125), readAnswer(1, 0, 125));
        // The foreign frame arrives in the same reply as the genuine answer and just before it.
        device.expect(readRequest(125, 124), before + readAnswer(1, 125, 124));
        device.expect(readRequest(249, 51), readAnswer(1, 249, 51));
        Bench bench;
        QVERIFY(bench.open(device.path));
        QVERIFY(bench.readAll(300));
        QCOMPARE(bench.failure(), QString());
        QCOMPARE(bench.completed.size(), 1);
        QCOMPARE(bench.registers(), registersFrom(0, 300));
        // When no report error contains the expected text, all errors are printed.
        QVERIFY2(!bench.report.errors.filter(discard).isEmpty(), qPrintable(bench.report.errors.join('\n')));
    }

    // A repeated answer comes when nothing is awaited any more: it is
    // discarded, and the block is handed out once.
    void aRepeatedAnswerCountsOnce()
    {
        SimProcess sim;
        QVERIFY2(startSim(sim, {"twice on"}), qPrintable(sim.errorString()));
        Bench bench;
        QVERIFY(bench.open(sim.linkPath()));
        QVERIFY(bench.readAll());
        // The repeated frame can come after completed is emitted, so its discard line is waited
        // for rather than checked at once.
        QTRY_VERIFY(!bench.report.errors.filter(QStringLiteral("丢弃数据帧")).isEmpty());
        QCOMPARE(bench.completed.size(), 1);
        QCOMPARE(bench.registers().size(), 36);
        QCOMPARE(bench.report.lines, QStringList{"参数读取成功（起始 0，36 个）"});
    }

    void anExceptionEndsTheRead_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("1") << 1 << "非法功能码";
        QTest::newRow("2") << 2 << "非法数据地址";
        QTest::newRow("3") << 3 << "非法数据值";
        QTest::newRow("4") << 4 << "未知异常";
        // Codes other than 1 to 3 share one text; 4 and 10 are the cases tried.
        QTest::newRow("10") << 10 << "未知异常";
    }
    void anExceptionEndsTheRead()
    {
        QFETCH(int, code);
        QFETCH(QString, text);
        SimProcess sim;
        QVERIFY2(startSim(sim, {QStringLiteral("exception %1").arg(code)}), qPrintable(sim.errorString()));
        Bench bench;
        QVERIFY(bench.open(sim.linkPath()));
        QVERIFY(bench.readAll());
        QCOMPARE(bench.failure(), QStringLiteral("读取失败：%1").arg(text));
        // The code is printed as two lowercase hex digits padded with 0, so 3 gives 0x03 and 10
        // gives 0x0a.
        QCOMPARE(bench.report.errors, QStringList{QStringLiteral("设备返回异常：功能 0x03，%1（0x%2）")
                                                      .arg(text)
                                                      .arg(code, 2, 16, QLatin1Char('0'))});
        // The timeout is stopped: no second failure follows.
        QVERIFY(!bench.reader.isRunning());
        QVERIFY(bench.completed.isEmpty());
    }

    // The answer of a silent chunk that comes after the timeout is discarded.
    void silenceTimesOutAndALateAnswerIsDiscarded()
    {
        SimProcess sim;
        QVERIFY2(startSim(sim, {"late 1500"}), qPrintable(sim.errorString()));
        Bench bench;
        QVERIFY(bench.open(sim.linkPath()));
        QVERIFY(bench.readAll());
        // The failure signal carries the short text, while the longer hint goes to the report.
        QCOMPARE(bench.failure(), QStringLiteral("读取超时"));
        QCOMPARE(bench.report.errors, QStringList{timeoutText});
        QVERIFY(!bench.reader.isRunning());
        // After the timeout the master is no longer waiting, so the late frame has nothing to
        // match.
        QVERIFY(!bench.master.isWaiting());

        // Waits for a simulator line that matches "tx ", then for the late frame to be reported as
        // a second error.
        QVERIFY(!sim.waitForLine(QStringLiteral("tx ")).isNull());
        QTRY_COMPARE(bench.report.errors.size(), 2);
        QVERIFY2(bench.report.errors.last().startsWith(QStringLiteral("丢弃数据帧（")),
                 qPrintable(bench.report.errors.last()));
        QVERIFY(bench.completed.isEmpty());
        // The late frame must not cause a second failure.
        QCOMPARE(bench.failed.size(), 1);
    }

    // The last chunk never comes: one timeout, and nothing of the first two is handed out.
    void aMissingChunkHandsOutNothing()
    {
        ScriptedDevice device;
        device.expect(readRequest(0, 125), readAnswer(1, 0, 125));
        device.expect(readRequest(125, 124), readAnswer(1, 125, 124));
        Bench bench;
        QVERIFY(bench.open(device.path));
        QVERIFY(bench.readAll(300));
        QCOMPARE(bench.failure(), QStringLiteral("读取超时"));
        // Three progress emissions: the third request was sent but never answered.
        QCOMPARE(bench.progress.size(), 3);
        QVERIFY(bench.completed.isEmpty());
        // No success line: the two chunks already received are dropped.
        QVERIFY(bench.report.lines.isEmpty());
    }

    // The port closes while the first chunk comes in: the second cannot be
    // sent, the port has told so itself, and no timeout follows.
    void aFailedSendEndsTheReadQuietly()
    {
        ScriptedDevice device;
        const QByteArray firstAnswer = readAnswer(1, 0, 125);
        device.expect(readRequest(0, 125), firstAnswer);
        Bench bench;
        int received = 0;
        // Counts bytes across received signals and closes the port once the whole first answer is
        // in. This slot is connected before open adds the master's feed, so the port is already
        // closed when the master completes the chunk and the job tries to send the second.
        QObject::connect(&bench.port, &SerialPort::received, &bench.port, [&](const QByteArray &data) {
            received += data.size();
            if (received >= firstAnswer.size())
                bench.port.close();
        });
        QVERIFY(bench.open(device.path));
        bench.reader.readAll(1, 300);
        QTRY_VERIFY(!bench.port.isOpen());
        // Only the first chunk was sent, and the failed write ends the read without a failed
        // signal.
        QCOMPARE(bench.progress.size(), 1);
        QVERIFY(!bench.reader.isRunning());
        QVERIFY(!bench.master.isWaiting());
        QVERIFY(bench.failed.isEmpty());
        QVERIFY(bench.completed.isEmpty());
    }

    void refusalsSendNothing_data()
    {
        QTest::addColumn<bool>("portOpen");
        QTest::addColumn<bool>("samplingRunning");
        QTest::addColumn<bool>("batchWriteBusy");
        QTest::addColumn<QString>("refusal");
        // Each row also sets every condition that comes after its own, so the expected refusal
        // shows the order of checks: a closed port before sampling, and sampling before a batch
        // write.
        QTest::newRow("port closed") << false << true << true << "串口未打开，无法读取";
        QTest::newRow("sampling") << true << true << true << "曲线正在采集，请先点「停止采集」再读取全部参数";
        QTest::newRow("batch write") << true << false << true << "正在批量写入参数，请等写完再读取";
    }
    void refusalsSendNothing()
    {
        QFETCH(bool, portOpen);
        QFETCH(bool, samplingRunning);
        QFETCH(bool, batchWriteBusy);
        QFETCH(QString, refusal);
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        Bench bench;
        // Connected by hand because bench.open is never called in this test; calling it later
        // would connect feed a second time.
        QObject::connect(&bench.port, &SerialPort::received, &bench.master, &ModbusRtu::feed);
        if (portOpen)
            QVERIFY(bench.port.open(sim.linkPath(), 115200));
        bench.sampling.running = samplingRunning;
        BusTurn::Ticket write = 0;
        if (batchWriteBusy)
            bench.turn.request(BusTurn::Kind::BatchWrite, write, {});

        bench.reader.readAll(1, 36);

        QCOMPARE(bench.report.errors, QStringList{refusal});
        QVERIFY(bench.progress.isEmpty());
        QVERIFY(!bench.reader.isRunning());
        QVERIFY(!bench.master.isWaiting());

        // The first request the device sees is the one of a read that is let through.
        bench.sampling.running = false;
        // With sampling off and the write ticket released, the same Bench must now read normally.
        bench.turn.release(write);
        // The port is opened directly rather than through bench.open, so feed stays connected only
        // once.
        QVERIFY(bench.port.isOpen() || bench.port.open(sim.linkPath(), 115200));
        QVERIFY(bench.readAll());
        QCOMPARE(bench.completed.size(), 1);
        // Only this read's request reached the simulator, so the refused attempt sent nothing.
        QCOMPARE(sim.requests(), QStringList{"01 03 00 00 00 24 45 D1"});
    }

    // While a batch write step is in flight the master's answers are the
    // step's: the read-all neither fills nor fails on them.
    void aWriteStepTakesTheAnswersMeantForIt_data()
    {
        QTest::addColumn<QStringList>("controls");
        QTest::addColumn<QList<int>>("summary");
        QTest::addColumn<QStringList>("errors");
        QTest::newRow("confirmed and read back") << QStringList{} << QList<int>{1, 0, 0} << QStringList{};
        QTest::newRow("refused") << QStringList{"exception 3"} << QList<int>{0, 1, 0}
                                 << QStringList{"设备返回异常：功能 0x06，非法数据值（0x03）",
                                                "写入「输出延时」被设备拒绝：非法数据值（0x03）"};
    }
    void aWriteStepTakesTheAnswersMeantForIt()
    {
        QFETCH(QStringList, controls);
        QFETCH(QList<int>, summary);
        QFETCH(QStringList, errors);
        SimProcess sim;
        QVERIFY2(startSim(sim, controls), qPrintable(sim.errorString()));
        Bench bench;
        // The write job shares the Bench's port, master and report with the idle reader.
        BatchWriteJob job(bench.port, bench.master, bench.report);
        QSignalSpy finished(&job, &BatchWriteJob::finished);
        QVERIFY(bench.open(sim.linkPath()));

        const ProductConfig product = builtInProduct();
        job.start({{product.fields.at(product.indexOfField(QStringLiteral("delay"))), 300}}, 1);

        QVERIFY(finished.wait(5000));
        const QList<QVariant> ended = finished.first();
        // The first three arguments of finished are compared with the row's three counts.
        QCOMPARE((QList<int>{ended.at(0).toInt(), ended.at(1).toInt(), ended.at(2).toInt()}), summary);
        QCOMPARE(bench.report.errors, errors);
        QVERIFY(bench.completed.isEmpty());
        QVERIFY(bench.failed.isEmpty());
        QVERIFY(!bench.reader.isRunning());
    }
};

// Creates an application object, which the event loop behind serial I/O, timers and signal waits
// needs.
QTEST_MAIN(TestReadAllJob)
#include "tst_readalljob.moc"
