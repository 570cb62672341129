/*
 * Tests run a DeviceConnection on a port to a SimProcess that is steered by text commands, and
 * check how the connection watches the link. After an open, a probe decides whether the device is
 * shown waiting, online or offline. A port that drops without being asked to is reopened, and
 * sampling is restarted. A close by the user ends the watch. A baud switch keeps the new rate only
 * if the device answers at it, and otherwise falls back. Link records what the connection
 * announces so the tests can compare what a user would see.
 */
#include "core/channel/serialport.h"
#include "core/device/deviceconnection.h"
#include "core/modbus/modbusrtu.h"
#include "support/linkonport.h"
#include "support/simprocess.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// Several probe intervals: room for a probe, its timeout and the answer.
constexpr int settleMs = 3 * DeviceConnection::probeIntervalMs;

// The connection on a real port: every open is watched and proves a rate the
// baud switch is moving to, a close nobody asked for starts the reconnection.
struct Link : LinkOnPort
{
    // The last state and text announced through connectionChanged; the state stays Disconnected
    // until the first signal.
    LinkState shownState = LinkState::Disconnected;
    QString shownText;
    // Every rate announced through baudRateChanged, in order, so a fallback shows as the new rate
    // followed by the old.
    QList<int> chosenRates;

    Link()
    {
        QObject::connect(&device, &DeviceConnection::baudRateChanged,
                         [this](int rate) { chosenRates << rate; });
        QObject::connect(&device, &DeviceConnection::connectionChanged,
                         [this](LinkState state, const QString &text) {
                             shownState = state;
                             shownText = text;
                         });
    }

    // Opens at the connection's current rate, which a baud switch on a closed port changes for the
    // next open.
    bool open(const QString &name) { return device.open(name, device.baudRate()); }
};

} // namespace

class TestConnectionSupervision : public QObject
{
    Q_OBJECT

private slots:
    void answeredProbeShowsTheDeviceOnline_data()
    {
        QTest::addColumn<int>("slave");
        QTest::addColumn<QStringList>("noiseFirst");
        QTest::newRow("default slave") << 1 << QStringList();
        QTest::newRow("other slave") << 17 << QStringList();
        QTest::newRow("noise before the answer") << 1 << QStringList({QStringLiteral("noise 00 FF 13")});
        // Noise bytes before the answer, or the answer sent twice, must still let the probe
        // succeed.
        QTest::newRow("answer sent twice") << 1 << QStringList({QStringLiteral("twice on")});
    }
    void answeredProbeShowsTheDeviceOnline()
    {
        QFETCH(int, slave);
        QFETCH(QStringList, noiseFirst);
        SimProcess sim;
        QVERIFY2(sim.start({QStringLiteral("--slave"), QString::number(slave)}),
                 qPrintable(sim.errorString()));
        for (const QString &line : noiseFirst)
            QVERIFY(sim.send(line));
        Link link;
        link.device.setSlaveAddress(slave);
        QVERIFY(link.open(sim.linkPath()));
        // Right after open the state is waiting: open alone never shows the device online before a
        // probe is answered.
        QCOMPARE(link.shownState, LinkState::ConnectedWaiting);
        QCOMPARE(link.shownText,
                 QStringLiteral("已连接 %1 @ 115200 8N1 · 正在等待设备应答…").arg(sim.linkPath()));

        QTRY_COMPARE_WITH_TIMEOUT(link.shownState, LinkState::ConnectedOnline, settleMs);
        QCOMPARE(link.shownText, QStringLiteral("已连接 %1 @ 115200 8N1 · 设备在线").arg(sim.linkPath()));
        // The slave goes into the expected receive line as two upper-case hex digits, so 17
        // becomes 11.
        const QString slaveHex = QString::number(slave, 16).rightJustified(2, QLatin1Char('0')).toUpper();
        // A timeout of 0 only searches lines the simulator has already logged, confirming that the
        // probe read register 0, count 1, with function 03.
        QVERIFY(!sim.waitForLine(QStringLiteral("rx %1 03 00 00 00 01").arg(slaveHex), 0).isNull());
        QVERIFY(link.report.errors.isEmpty());
    }

    // Another slave answering, or none: the probe's silence settles it.
    void unansweredProbeShowsTheDeviceOffline_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("silent") << QStringLiteral("silent on");
        // An answer from slave 9, or one with a bad CRC, counts the same as silence and gives the
        // single offline error.
        QTest::newRow("other slave answers") << QStringLiteral("as-slave 9");
        QTest::newRow("corrupt answer") << QStringLiteral("corrupt-crc");
    }
    void unansweredProbeShowsTheDeviceOffline()
    {
        QFETCH(QString, fault);
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        QVERIFY(sim.send(fault));
        Link link;
        QVERIFY(link.open(sim.linkPath()));

        QTRY_COMPARE_WITH_TIMEOUT(link.shownState, LinkState::ConnectedOffline, settleMs);
        QCOMPARE(
            link.shownText,
            QStringLiteral("已连接 %1 @ 115200 · 设备离线（查 A/B 线、地址、波特率）").arg(sim.linkPath()));
        QCOMPARE(link.report.errors, QStringList({QStringLiteral("设备没有应答探测请求，判定离线")}));
    }

    void deviceComingBackIsLoggedOnce()
    {
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        QVERIFY(sim.send(QStringLiteral("silent on")));
        Link link;
        QVERIFY(link.open(sim.linkPath()));
        // The offline state must be reached before silence is lifted, so that the answer
        // afterwards is a real recovery.
        QTRY_COMPARE_WITH_TIMEOUT(link.shownState, LinkState::ConnectedOffline, settleMs);
        QVERIFY(sim.send(QStringLiteral("silent off")));
        QTRY_COMPARE_WITH_TIMEOUT(link.shownState, LinkState::ConnectedOnline, settleMs);
        // After the line of the open.
        QCOMPARE(link.report.lines.mid(1), QStringList({QStringLiteral("设备已恢复应答")}));
    }

    // A feature that holds the bus is never interrupted by a probe.
    void busHeldByAFeatureGetsNoProbe()
    {
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        Link link;
        QVERIFY(link.open(sim.linkPath()));
        BusTurn::Ticket held = 0;
        // held receives the ticket for the granted turn; the callback is empty because only
        // holding the bus matters.
        link.turn.request(BusTurn::Kind::ReadAll, held, [] {});
        QTest::qWait(DeviceConnection::probeIntervalMs + DeviceConnection::probeTimeoutMs);
        QCOMPARE(link.shownState, LinkState::ConnectedWaiting);
        // Within a probe interval plus its timeout, nothing was received, so no probe went out
        // while the bus was held.
        QVERIFY(sim.waitForLine(QStringLiteral("rx "), 0).isNull());
        link.turn.release(held);
        QTRY_COMPARE_WITH_TIMEOUT(link.shownState, LinkState::ConnectedOnline, settleMs);
    }

    void droppedPortIsReopened()
    {
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        Link link;
        bool samplingRestarted = false;
        DeviceConnection::Hooks hooks;
        // The reconnection sees what sampling did when the port dropped.
        hooks.samplingActive = [] { return true; };
        hooks.restartSampling = [&samplingRestarted] { samplingRestarted = true; };
        link.device.setHooks(hooks);
        QVERIFY(link.open(sim.linkPath()));

        QVERIFY(sim.send(QStringLiteral("unplug")));
        QTRY_COMPARE_WITH_TIMEOUT(link.shownState, LinkState::Reconnecting, settleMs);
        QCOMPARE(link.shownText, QStringLiteral("串口掉线，正在重连 %1 …").arg(sim.linkPath()));
        // A drop logs two errors in this order: the reconnecting notice naming the port, then the
        // reason for the abnormal close.
        QCOMPARE(link.report.errors,
                 QStringList({QStringLiteral("串口掉线，正在自动重连 %1 …（插回 USB-485 后会自动接上）")
                                  .arg(sim.linkPath()),
                              QStringLiteral("串口异常断开：设备无响应或已断开")}));
        QVERIFY(!samplingRestarted);

        QVERIFY(sim.send(QStringLiteral("replug")));
        QTRY_VERIFY_WITH_TIMEOUT(link.port.isOpen(), settleMs);
        QVERIFY(!link.device.isReconnecting());
        QVERIFY(samplingRestarted);
        QVERIFY(
            link.report.lines.contains(QStringLiteral("已自动重连 %1（115200 8N1）").arg(sim.linkPath())));
        QTRY_COMPARE_WITH_TIMEOUT(link.shownState, LinkState::ConnectedOnline, settleMs);
    }

    // The user's own close is no drop: nothing is reopened.
    void closeByTheUserEndsSupervision()
    {
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        Link link;
        QVERIFY(link.open(sim.linkPath()));
        link.device.close();
        QCOMPARE(link.shownState, LinkState::Disconnected);
        QCOMPARE(link.shownText, QStringLiteral("已断开"));
        // This waits past one reconnect interval and one probe interval, giving any reopen or
        // probe time to happen; none may.
        QTest::qWait(DeviceConnection::reconnectIntervalMs + DeviceConnection::probeIntervalMs);
        QVERIFY(!link.port.isOpen());
        QVERIFY(link.report.errors.isEmpty());
    }

    // The device already runs at the new rate: the reopen there is proved by
    // its answer, and the close the switch made is no fault to report.
    void baudSwitchFollowsTheDevice()
    {
        SimProcess sim;
        QVERIFY2(sim.start({QStringLiteral("--baud"), QStringLiteral("9600")}),
                 qPrintable(sim.errorString()));
        Link link;
        QVERIFY(link.open(sim.linkPath()));
        link.device.applyNewBaud(9600);

        QTRY_VERIFY_WITH_TIMEOUT(link.report.lines.contains(QStringLiteral("新波特率 9600 通信正常")),
                                 settleMs);
        // Only one rate is announced when the device answers at the new rate.
        QCOMPARE(link.chosenRates, QList<int>({9600}));
        QCOMPARE(link.device.baudRate(), 9600);
        QVERIFY(link.port.isOpen());
        QVERIFY(!link.device.isBaudSwitchPending());
        const QStringList lines = link.report.lines;
        // From the close onward, the log is exactly the close, the reopen at 9600 and the success
        // line, with no drop error.
        QCOMPARE(lines.mid(lines.indexOf(QStringLiteral("串口已关闭"))),
                 QStringList({QStringLiteral("串口已关闭"),
                              QStringLiteral("已按 9600 8N1 重新打开 %1").arg(sim.linkPath()),
                              QStringLiteral("新波特率 9600 通信正常")}));
        QCOMPARE(link.report.errors, QStringList());
        QVERIFY(!sim.waitForLine(QStringLiteral("rx 01 03 00 00 00 01 84 0A"), 0).isNull());
    }

    // The device stays at its old rate: no answer at the new one, the port goes back.
    void baudSwitchFallsBackWithoutAnswer()
    {
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        Link link;
        QVERIFY(link.open(sim.linkPath()));
        link.device.applyNewBaud(9600);

        const QString fallback =
            QStringLiteral("新波特率 9600 收不到应答，自动回退到 115200（设备可能要断电重启才生效）");
        QTRY_VERIFY_WITH_TIMEOUT(link.report.errors.contains(fallback), settleMs);
        // With no answer at 9600, the rate is announced twice, new then old, and the port is then
        // reopened at 115200.
        QCOMPARE(link.chosenRates, QList<int>({9600, 115200}));
        QCOMPARE(link.device.baudRate(), 115200);
        QTRY_VERIFY_WITH_TIMEOUT(
            link.report.lines.contains(QStringLiteral("已按 115200 8N1 重新打开 %1").arg(sim.linkPath())),
            settleMs);
        QTRY_COMPARE_WITH_TIMEOUT(link.shownState, LinkState::ConnectedOnline, settleMs);
        QVERIFY(!link.report.lines.contains(QStringLiteral("新波特率 9600 通信正常")));
        // The fallback's reopen is no drop either.
        QCOMPARE(link.report.errors.filter(QStringLiteral("串口掉线")), QStringList());
    }

    // With the port closed there is nothing to reopen: the rate waits for the next open.
    void baudSwitchOnAClosedPortNotesTheRate()
    {
        Link link;
        bool resumed = false;
        DeviceConnection::Hooks hooks;
        hooks.resumeSamplingAfterWrite = [&resumed] { resumed = true; };
        link.device.setHooks(hooks);
        // With the port closed, the rate is only recorded and takes effect at the next open. The
        // resume-sampling hook still runs, and no switch is left pending.
        link.device.applyNewBaud(9600);
        QCOMPARE(link.chosenRates, QList<int>({9600}));
        QCOMPARE(link.device.baudRate(), 9600);
        QVERIFY(!link.device.isBaudSwitchPending());
        QVERIFY(resumed);
        QCOMPARE(link.report.lines, QStringList({QStringLiteral("波特率已记为 9600，下次打开串口生效")}));
    }
};

QTEST_GUILESS_MAIN(TestConnectionSupervision)
#include "tst_connectionsupervision.moc"
