#include "core/channel/serialport.h"
#include "core/modbus/modbusrtu.h"
#include "core/sampling/sampler.h"
#include "core/sampling/samplerecorder.h"
#include "support/builtinproduct.h"
#include "support/filesizelimit.h"
#include "support/recordedreport.h"
#include "support/simprocess.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

const QString timeoutMessage =
    QStringLiteral("曲线采样超时（500ms 无响应），检查从机地址 / 波特率 / A、B 线");
const QString timeoutStatus = QStringLiteral("采样超时：500 ms 内没有收到设备应答");
const QString csvStarted = QStringLiteral("开始记录 CSV：");

struct StatusReport : RecordedReport
{
    void showStatus(const QString &text, bool isError) override
    {
        statuses << (isError ? QStringLiteral("error: ") : QStringLiteral("notice: ")) + text;
    }
    QStringList statuses;
};

// The sampler and its CSV recorder on a real port against the simulated
// sensor, without a window.
struct Bench
{
    SimProcess sim;
    SerialPort port;
    ModbusRtu master;
    ProductConfig product = builtInProduct();
    StatusReport report;
    QTemporaryDir logs;
    BusTurn turn{[this] { return port.isOpen(); }};
    Sampler sampler{port, master, product, report, turn};
    SampleRecorder recorder{sampler, product, report, logs.path()};
    // Every sample the buffer gave this reader, in order.
    QList<Sample> samples;
    SampleBuffer::Reader reader = sampler.buffer().newReader();
    QSignalSpy stale{&sampler, &Sampler::liveValueStale};
    // The sampler's signals by name, in the order they came.
    QStringList signalOrder;

    Bench()
    {
        QObject::connect(&port, &SerialPort::received, &master, &ModbusRtu::feed);
        master.setTransport([this](const QByteArray &frame) { return port.write(frame) >= 0; });
        const auto note = [this](const QString &name) { return [this, name] { signalOrder << name; }; };
        QObject::connect(&sampler.buffer(), &SampleBuffer::samplesArrived, [this] {
            samples += sampler.buffer().takeNew(reader).samples.toList();
            signalOrder << QStringLiteral("sample");
        });
        QObject::connect(&sampler, &Sampler::started, note(QStringLiteral("started")));
        QObject::connect(&sampler, &Sampler::stopped, note(QStringLiteral("stopped")));
        QObject::connect(&sampler, &Sampler::pausedForWrite, note(QStringLiteral("paused")));
        QObject::connect(&sampler, &Sampler::resumed, note(QStringLiteral("resumed")));
        QObject::connect(&turn, &BusTurn::writeWaiting, note(QStringLiteral("waiting")));
        QObject::connect(&turn, &BusTurn::writeGranted, note(QStringLiteral("ready")));
    }

    bool open()
    {
        if (!sim.start()) {
            qWarning("%s", qPrintable(sim.errorString()));
            return false;
        }
        return port.open(sim.linkPath(), 115200);
    }

    // Sends a control line and moves the wait cursor past its acknowledgement.
    bool control(const QString &line)
    {
        return sim.send(line) && !sim.waitForLine(QStringLiteral("ok ") + line, 0).isNull();
    }

    bool start(int intervalMs)
    {
        sampler.setInterval(intervalMs);
        sampler.toggleSampling();
        return sampler.isRunning();
    }

    QStringList linesStartingWith(const QString &prefix) const
    {
        QStringList found;
        for (const QString &line : report.lines + report.errors) {
            if (line.startsWith(prefix))
                found << line;
        }
        return found;
    }

    QString csvPath() const { return linesStartingWith(csvStarted).value(0).mid(csvStarted.size()); }

    // The data lines of the recording, after checking its mark and header.
    QStringList csvRows() const
    {
        QFile file(csvPath());
        if (!file.open(QIODevice::ReadOnly))
            return {QStringLiteral("<no file>")};
        const QByteArray bytes = file.readAll();
        if (!bytes.startsWith("\xEF\xBB\xBF") || bytes.contains('\r') || !bytes.endsWith('\n'))
            return {QStringLiteral("<bad file>")};
        QStringList lines = QString::fromUtf8(bytes.mid(3)).split(QLatin1Char('\n'));
        lines.removeLast();
        if (lines.isEmpty() || lines.takeFirst() != QStringLiteral("时间,实测距离(m)"))
            return {QStringLiteral("<bad header>")};
        return lines;
    }
};

} // namespace

class TestSampler : public QObject
{
    Q_OBJECT
private slots:
    void refusedStarts_data()
    {
        QTest::addColumn<bool>("portOpen");
        QTest::addColumn<bool>("writeBusy");
        QTest::addColumn<QString>("message");
        QTest::newRow("port closed") << false << false << QStringLiteral("请先打开串口再开始采集");
        QTest::newRow("parameter write under way")
            << true << true << QStringLiteral("参数正在写入，请等写完再开始采集");
    }
    void refusedStarts()
    {
        QFETCH(bool, portOpen);
        QFETCH(bool, writeBusy);
        QFETCH(QString, message);
        Bench bench;
        if (portOpen)
            QVERIFY(bench.open());
        BusTurn::Ticket write = 0;
        if (writeBusy)
            bench.turn.request(BusTurn::Kind::BatchWrite, write, {});
        bench.signalOrder.clear();
        QVERIFY(!bench.start(100));
        QCOMPARE(bench.report.errors, QStringList{message});
        QVERIFY(bench.signalOrder.isEmpty());
        QVERIFY(bench.linesStartingWith(csvStarted).isEmpty());
    }

    // Every accepted answer is one sample in the buffer and one CSV row of the
    // same time and text.
    void samplesArriveAsSignalsAndAreRecorded()
    {
        Bench bench;
        QVERIFY(bench.open());
        QVERIFY(bench.start(100));
        QTRY_VERIFY_WITH_TIMEOUT(bench.samples.size() >= 5, 5000);
        bench.sampler.toggleSampling();
        QVERIFY(!bench.sampler.isRunning());

        const QStringList rows = bench.csvRows();
        QCOMPARE(rows.size(), bench.samples.size());
        for (int i = 0; i < rows.size(); ++i) {
            const Sample sample = bench.samples.at(i);
            const QString text = sample.text;
            QVERIFY2(QRegularExpression(QStringLiteral("^\\d+\\.\\d{3}$")).match(text).hasMatch(),
                     qPrintable(text));
            QVERIFY(qAbs(sample.value - text.toDouble()) < 0.0005);
            const QString time = QDateTime::fromMSecsSinceEpoch(sample.timeMs)
                                     .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
            QCOMPARE(rows.at(i), time + QLatin1Char(',') + text);
        }
        QCOMPARE(bench.report.lines.first(), QStringLiteral("开始采集「实测距离」，间隔 100 ms"));
        QCOMPARE(
            bench.report.lines.mid(bench.report.lines.size() - 2),
            (QStringList{QStringLiteral("停止采集"), QStringLiteral("CSV 已保存（%1 行数据）：%2")
                                                         .arg(rows.size())
                                                         .arg(QDir::toNativeSeparators(bench.csvPath()))}));
        QCOMPARE(bench.signalOrder.first(), QStringLiteral("started"));
        QCOMPARE(bench.signalOrder.last(), QStringLiteral("stopped"));
        QVERIFY(bench.report.errors.isEmpty());
    }

    void theFirstRequestWaitsOneInterval()
    {
        Bench bench;
        QVERIFY(bench.open());
        QVERIFY(bench.start(1000));
        QTest::qWait(600);
        QVERIFY(bench.sim.waitForLine(QStringLiteral("rx "), 0).isNull());
        QVERIFY(!bench.sim.waitForLine(QStringLiteral("rx "), 1500).isNull());
    }

    // Back to back on a port that stays open but takes no bytes: each failed
    // round waits a little instead of spinning, and the run takes answers again
    // once the line does.
    void failedWritesBackToBackDoNotSpin()
    {
        Bench bench;
        QVERIFY(bench.open());
        int attempts = 0;
        bool writable = false;
        bench.master.setTransport([&](const QByteArray &frame) {
            ++attempts;
            return writable && bench.port.write(frame) >= 0;
        });
        bench.sampler.setFirstPollAtStart(true);
        QVERIFY(bench.start(0));
        QTest::qWait(300);
        QVERIFY(bench.sampler.isRunning());
        QVERIFY(attempts >= 2);
        // 300 ms at one attempt per 10 ms at most, with room to spare.
        QVERIFY2(attempts <= 60, qPrintable(QString::number(attempts)));
        QVERIFY(bench.samples.isEmpty());
        writable = true;
        QTRY_VERIFY_WITH_TIMEOUT(bench.samples.size() >= 3, 5000);
    }

    // The command line's pace: its first poll goes out as the run starts.
    void aFirstPollAtStartGoesOutAtOnce()
    {
        Bench bench;
        QVERIFY(bench.open());
        bench.sampler.setFirstPollAtStart(true);
        QVERIFY(bench.start(3600000));
        QTRY_COMPARE_WITH_TIMEOUT(bench.samples.size(), 1, 5000);
        QVERIFY(bench.control(QStringLiteral("silent off"))); // every line before it is read
        QCOMPARE(bench.sim.exchange(), (QStringList{"rx", "tx"}));
    }

    // 700 ms ticks, 1000 ms for an answer that never comes: the tick at 700 ms
    // falls inside the poll. Kept, it sends the next poll as the first one
    // times out; dropped, the next poll waits for the tick at 1400 ms.
    void aTickInsideAPollIsKeptOrDropped_data()
    {
        QTest::addColumn<bool>("kept");
        QTest::addColumn<int>("requestsAtTheFirstMiss");
        QTest::newRow("kept") << true << 2;
        QTest::newRow("dropped") << false << 1;
    }
    void aTickInsideAPollIsKeptOrDropped()
    {
        QFETCH(bool, kept);
        QFETCH(int, requestsAtTheFirstMiss);
        Bench bench;
        QVERIFY(bench.open());
        QVERIFY(bench.control(QStringLiteral("silent on")));
        bench.sampler.setPollTimeoutMs(1000);
        bench.sampler.setLateTicksKept(kept);
        QSignalSpy sent(&bench.master, &ModbusRtu::sending);
        QSignalSpy missed(&bench.sampler, &Sampler::pollMissed);
        QVERIFY(bench.start(700));
        QVERIFY(missed.wait(5000));
        QCOMPARE(sent.size(), requestsAtTheFirstMiss);
    }

    // Each poll without a value is told with its reason, as the command line prints it.
    void aMissedPollIsToldWithItsReason_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("timeoutMs");
        QTest::addColumn<QString>("reason");
        QTest::newRow("silent") << QStringLiteral("silent on") << 300 << QStringLiteral("300 ms 内没有应答");
        QTest::newRow("another slave")
            << QStringLiteral("as-slave 9") << 500 << QStringLiteral("500 ms 内没有应答；丢弃数据帧（");
        QTest::newRow("refused") << QStringLiteral("exception 4") << 500 << QStringLiteral("设备返回异常：");
    }
    void aMissedPollIsToldWithItsReason()
    {
        QFETCH(QString, fault);
        QFETCH(int, timeoutMs);
        QFETCH(QString, reason);
        Bench bench;
        QVERIFY(bench.open());
        QVERIFY(bench.control(fault));
        bench.sampler.setPollTimeoutMs(timeoutMs);
        QSignalSpy missed(&bench.sampler, &Sampler::pollMissed);
        QVERIFY(bench.start(2000));
        QVERIFY(missed.wait(5000));
        const QString told = missed.first().first().toString();
        QVERIFY2(told.startsWith(reason), qPrintable(told));
        QVERIFY(bench.samples.isEmpty());
    }

    // 50 ms ticks, answers after 120 ms: ticks inside a pending request send nothing.
    void aLateDeviceHasOneRequestOutstanding()
    {
        Bench bench;
        QVERIFY(bench.open());
        QVERIFY(bench.control(QStringLiteral("late 120")));
        QVERIFY(bench.start(50));
        QTest::qWait(1300);
        bench.sampler.stopSampling();
        QTest::qWait(200); // an answer still on its way arrives, unwanted

        const QStringList exchange = bench.sim.exchange();
        const int requests = exchange.count(QStringLiteral("rx"));
        QVERIFY2(requests >= 5, qPrintable(exchange.join(' ')));
        for (int i = 1; i < exchange.size(); ++i)
            QVERIFY2(exchange.at(i) != exchange.at(i - 1), qPrintable(exchange.join(' ')));
        // Every request but possibly the one the stop cut short gave a sample.
        QVERIFY2(bench.samples.size() == requests || bench.samples.size() == requests - 1,
                 qPrintable(QStringLiteral("%1 samples").arg(bench.samples.size())));
        QCOMPARE(bench.csvRows().size(), bench.samples.size());
        QVERIFY(bench.report.errors.isEmpty());
    }

    // The timeout is told once per run of timeouts; the live value goes stale then.
    void aSilentDeviceIsReportedOncePerRunOfTimeouts()
    {
        Bench bench;
        QVERIFY(bench.open());
        QVERIFY(bench.start(100));
        QVERIFY(!bench.sim.waitForLine(QStringLiteral("tx "), 1000).isNull());
        QVERIFY(bench.control(QStringLiteral("silent on")));
        QTRY_COMPARE_WITH_TIMEOUT(bench.report.errors.count(timeoutMessage), 1, 2000);
        QCOMPARE(bench.report.statuses, QStringList{QStringLiteral("error: ") + timeoutStatus});
        QCOMPARE(bench.stale.size(), 1);
        QTest::qWait(1200); // two more timeouts
        QCOMPARE(bench.report.errors.count(timeoutMessage), 1);
        QCOMPARE(bench.stale.size(), 1);
        QVERIFY(bench.sampler.isRunning());

        QVERIFY(bench.control(QStringLiteral("silent off")));
        QVERIFY(!bench.sim.waitForLine(QStringLiteral("tx "), 2000).isNull());
        QVERIFY(bench.control(QStringLiteral("silent on")));
        QTRY_COMPARE_WITH_TIMEOUT(bench.report.errors.count(timeoutMessage), 2, 2000);
        QCOMPARE(bench.stale.size(), 2);
        QCOMPARE(bench.report.errors.size(), 2);
    }

    // One poll every 2 s under a fault of the answer: only an answer to the
    // request in flight, of the plot field's length, is a sample, and only once.
    void onlyTheAwaitedAnswerIsASample_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("answersSent");
        QTest::addColumn<int>("expectedSamples");
        QTest::newRow("duplicated") << QStringLiteral("twice on") << 2 << 1;
        QTest::newRow("another slave") << QStringLiteral("as-slave 9") << 1 << 0;
        QTest::newRow("fewer registers") << QStringLiteral("short 1") << 1 << 0;
        QTest::newRow("after the timeout") << QStringLiteral("late 700") << 1 << 0;
        QTest::newRow("refused") << QStringLiteral("exception 4") << 1 << 0;
    }
    void onlyTheAwaitedAnswerIsASample()
    {
        QFETCH(QString, fault);
        QFETCH(int, answersSent);
        QFETCH(int, expectedSamples);
        Bench bench;
        QVERIFY(bench.open());
        QVERIFY(bench.control(fault));
        QVERIFY(bench.start(2000));
        for (int answer = 0; answer < answersSent; ++answer)
            QVERIFY(!bench.sim.waitForLine(QStringLiteral("tx "), 5000).isNull());
        if (expectedSamples == 0)
            QTRY_COMPARE_WITH_TIMEOUT(bench.report.errors, QStringList{timeoutMessage}, 2000);
        QTest::qWait(100); // room for the last answer's bytes to be taken
        bench.sampler.stopSampling();
        QCOMPARE(bench.samples.size(), expectedSamples);
        QCOMPARE(bench.csvRows().size(), expectedSamples);
        QCOMPARE(bench.sim.exchange().count(QStringLiteral("rx")), 1);
    }

    // The batch write gets the line once, when no poll is outstanding any more:
    // at once, after the last answer, or after its timeout (then untold).
    // Resuming continues the run in the same file at the address now set.
    void theHandOverWithABatchWrite_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("pollInFlight");
        QTest::addColumn<QStringList>("expectedOrder");
        QTest::newRow("no poll outstanding")
            << QString() << false << QStringList{"paused", "ready", "resumed"};
        QTest::newRow("the last answer comes")
            << QStringLiteral("late 200") << true
            << QStringList{"paused", "waiting", "sample", "ready", "resumed"};
        QTest::newRow("the last poll times out")
            << QStringLiteral("silent on") << true << QStringList{"paused", "waiting", "ready", "resumed"};
    }
    void theHandOverWithABatchWrite()
    {
        QFETCH(QString, fault);
        QFETCH(bool, pollInFlight);
        QFETCH(QStringList, expectedOrder);
        Bench bench;
        QVERIFY(bench.open());
        if (!fault.isEmpty())
            QVERIFY(bench.control(fault));
        QVERIFY(bench.start(pollInFlight ? 100 : 1000));
        if (pollInFlight)
            QVERIFY(!bench.sim.waitForLine(QStringLiteral("rx "), 1000).isNull());
        bench.signalOrder.clear();

        BusTurn::Ticket write = 0;
        bench.turn.request(BusTurn::Kind::BatchWrite, write, {});
        QVERIFY(!bench.sampler.isRunning());
        QVERIFY(bench.sampler.isPausedForWrite());
        QCOMPARE(bench.turn.writeWaitsForPoll(), pollInFlight);
        QTRY_VERIFY_WITH_TIMEOUT(bench.signalOrder.contains(QStringLiteral("ready")), 1000);
        QVERIFY(!bench.turn.writeWaitsForPoll());
        QTest::qWait(800); // past the poll timeout and the guard
        QCOMPARE(bench.signalOrder.count(QStringLiteral("ready")), 1);
        QVERIFY(bench.sim.waitForLine(QStringLiteral("rx "), 0).isNull());
        QVERIFY(!bench.report.errors.contains(timeoutMessage));

        QVERIFY(bench.control(QStringLiteral("silent off")));
        QVERIFY(bench.control(QStringLiteral("late 0")));
        const int samplesBefore = bench.samples.size();
        bench.sampler.setSlaveAddress(7);
        bench.turn.release(write);
        QCOMPARE(bench.signalOrder, expectedOrder);
        QVERIFY(bench.sampler.isRunning());
        QCOMPARE(bench.report.lines.last(), QStringLiteral("采集已恢复"));
        QVERIFY(!bench.sim.waitForLine(QStringLiteral("ignore slave 7"), 2000).isNull());

        bench.sampler.setSlaveAddress(1);
        bench.turn.request(BusTurn::Kind::BatchWrite, write, {});
        QTRY_COMPARE_WITH_TIMEOUT(bench.signalOrder.count(QStringLiteral("ready")), 2, 1000);
        bench.turn.release(write);
        QTRY_VERIFY_WITH_TIMEOUT(bench.samples.size() > samplesBefore, 2000);
        bench.sampler.stopSampling();
        QCOMPARE(bench.linesStartingWith(csvStarted).size(), 1);
        QCOMPARE(bench.csvRows().size(), bench.samples.size());
    }

    // The disk fills during a run: the recording ends with an error that names
    // the file and the rows kept, the samples go on, and the stop claims no
    // saved file.
    void aFullDiskEndsTheRecordingButNotTheRun()
    {
        Bench bench;
        QVERIFY(bench.open());
        QVERIFY(bench.start(100));
        const QString path = bench.csvPath();
        QVERIFY(!path.isEmpty());
        {
            FileSizeLimit limit(QFileInfo(path).size());
            QVERIFY(limit.isApplied());
            QTRY_VERIFY_WITH_TIMEOUT(!bench.linesStartingWith(QStringLiteral("CSV 记录已中止：")).isEmpty(),
                                     5000);
        }
        const QString failure = bench.linesStartingWith(QStringLiteral("CSV 记录已中止：")).first();
        QVERIFY2(failure.contains(QDir::toNativeSeparators(path)) &&
                     failure.endsWith(QStringLiteral("文件中保留了 0 行数据")),
                 qPrintable(failure));
        const int samplesAtFailure = bench.samples.size();
        QTRY_VERIFY_WITH_TIMEOUT(bench.samples.size() > samplesAtFailure, 2000);
        QVERIFY(bench.sampler.isRunning());

        bench.sampler.toggleSampling();
        QVERIFY(bench.linesStartingWith(QStringLiteral("CSV 已保存")).isEmpty());
        QFile csv(path);
        QVERIFY(csv.open(QIODevice::ReadOnly));
        QCOMPARE(csv.readAll().count('\n'), 1); // the header, nothing torn after it
    }
};

QTEST_MAIN(TestSampler)
#include "tst_sampler.moc"
