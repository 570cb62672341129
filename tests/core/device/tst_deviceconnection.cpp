/*
 * Tests DeviceConnection without a window, against a simulated sensor process reached through its
 * link path. LinkOnPort bundles the port, the connection and a report that records log lines and
 * errors. Each test starts the simulator, opens the connection, and then drives the link by
 * sending the simulator commands such as unplug and replug. It checks the logged text, the
 * openStateChanged and portClosed signals, the reconnecting flag and the link state. Waits are
 * bounded by settleMs, which is derived from the connection's probe interval.
 */
#include "core/channel/serialport.h"
#include "core/device/deviceconnection.h"
#include "core/modbus/modbusrtu.h"
#include "support/linkonport.h"
#include "support/simprocess.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// Room for a reconnect attempt, a probe, its timeout and the answer.
constexpr int settleMs = 3 * DeviceConnection::probeIntervalMs;

// Builds the error text expected when a dropped port starts reconnecting, with the port name
// filled in.
QString reconnectNotice(const QString &name)
{
    return QStringLiteral("串口掉线，正在自动重连 %1 …（插回 USB-485 后会自动接上）").arg(name);
}

} // namespace

// The connection's state and its reaction to the port opening and closing,
// without a window: what it logs, when it reconnects, and who hears of a close.
class TestDeviceConnection : public QObject
{
    Q_OBJECT

private slots:
    // A close the user asks for logs a closed line and, unlike a drop, starts no reconnection.
    void userOpenAndCloseAreLoggedAndNotReconnected()
    {
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        LinkOnPort c;
        c.device.setSlaveAddress(1);
        QSignalSpy states(&c.device, &DeviceConnection::openStateChanged);
        QVERIFY(c.device.open(sim.linkPath(), 115200));
        QVERIFY(c.port.isOpen());
        QCOMPARE(c.device.portName(), sim.linkPath());
        QCOMPARE(c.device.baudRate(), 115200);
        QCOMPARE(c.report.lines,
                 QStringList({QStringLiteral("打开 %1 成功（115200 8N1，从机地址 1）").arg(sim.linkPath())}));

        c.device.close();
        QCOMPARE(c.report.lines.last(), QStringLiteral("串口已关闭"));
        // One change for the open (true) and one for the close (false).
        QCOMPARE(states.size(), 2);
        QCOMPARE(states.at(1).at(0).toBool(), false);
        QVERIFY(!c.device.isReconnecting());
        QCOMPARE(c.device.linkState(), LinkState::Disconnected);
        // Waiting a full reconnect interval plus 500 ms shows that no timer reopens the port
        // later.
        QTest::qWait(DeviceConnection::reconnectIntervalMs + 500);
        QVERIFY(!c.port.isOpen());
        QVERIFY(c.report.errors.isEmpty());
    }

    // The device answers only at its own rate, so being online after the
    // reopen proves the rate was kept.
    void droppedPortIsReopenedAtTheSameRate()
    {
        SimProcess sim;
        QVERIFY2(sim.start({QStringLiteral("--baud"), QStringLiteral("9600")}),
                 qPrintable(sim.errorString()));
        LinkOnPort c;
        // samplingActive returning true tells the connection that sampling ran when the port
        // dropped, so restartSampling is expected exactly once, only after the reopen.
        int restarts = 0;
        DeviceConnection::Hooks hooks;
        hooks.samplingActive = [] { return true; };
        hooks.restartSampling = [&restarts] { ++restarts; };
        c.device.setHooks(hooks);
        QVERIFY(c.device.open(sim.linkPath(), 9600));

        QVERIFY(sim.send(QStringLiteral("unplug")));
        QTRY_VERIFY_WITH_TIMEOUT(c.device.isReconnecting(), settleMs);
        QCOMPARE(c.report.lines.last(), QStringLiteral("串口已关闭"));
        // value() yields an empty string for a missing index, so an absent entry fails the
        // comparison instead of crashing. The notice is error 0 and the disconnect report is error
        // 1.
        QCOMPARE(c.report.errors.value(0), reconnectNotice(sim.linkPath()));
        QVERIFY2(c.report.errors.value(1).startsWith(QStringLiteral("串口异常断开：")),
                 qPrintable(c.report.errors.join('|')));
        QCOMPARE(c.device.linkState(), LinkState::Reconnecting);
        QCOMPARE(restarts, 0);

        QVERIFY(sim.send(QStringLiteral("replug")));
        QTRY_VERIFY_WITH_TIMEOUT(c.port.isOpen(), settleMs);
        QVERIFY(!c.device.isReconnecting());
        QCOMPARE(restarts, 1);
        QCOMPARE(c.report.lines.last(), QStringLiteral("已自动重连 %1（9600 8N1）").arg(sim.linkPath()));
        QCOMPARE(c.device.baudRate(), 9600);
        // Being online needs the device to answer, so this can lag the reopen; QTRY polls for up
        // to settleMs.
        QTRY_COMPARE_WITH_TIMEOUT(c.device.linkState(), LinkState::ConnectedOnline, settleMs);
    }

    // Refused names never reach the port; a name the port cannot open is
    // reported by the port's own failure.
    void failedOpenIsReported_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("error");
        // An empty name is refused before any port is touched.
        QTest::newRow("no name") << QString() << QStringLiteral("没有可用串口，请先刷新列表");
        // For this name and the missing device, the expected error is only the prefix before the
        // port's own reason, which varies by platform.
        QTest::newRow("bad network port")
            << QStringLiteral("tcp://127.0.0.1:99999") << QStringLiteral("打开 tcp://127.0.0.1:99999 失败：");
        QTest::newRow("missing device")
            << QStringLiteral("/nonexistent/lmv-link") << QStringLiteral("打开 /nonexistent/lmv-link 失败：");
    }
    void failedOpenIsReported()
    {
        QFETCH(QString, name);
        QFETCH(QString, error);
        LinkOnPort c;
        QSignalSpy states(&c.device, &DeviceConnection::openStateChanged);
        QVERIFY(!c.device.open(name, 115200));
        QVERIFY(!c.port.isOpen());
        // The platform may tell its own report before the failed open.
        QVERIFY2(c.report.errors.value(c.report.errors.size() - 1).startsWith(error),
                 qPrintable(c.report.errors.join('|')));
        // A failed open logs no line and emits no state change.
        QVERIFY(c.report.lines.isEmpty());
        QVERIFY(states.isEmpty());
    }

    // A refused name leaves a running reconnection alone; an open that the
    // port fails ends it all the same, because the user chose another port.
    void userOpenDuringAReconnection_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("stillReconnecting");
        // A network name without a port number is refused, so the running reconnection keeps its
        // old name. The missing device path is attempted and fails, which still ends the
        // reconnection and takes on the new name.
        QTest::newRow("refused name") << QStringLiteral("tcp://no-port-here") << true;
        QTest::newRow("failing open") << QStringLiteral("/nonexistent/lmv-link") << false;
    }
    void userOpenDuringAReconnection()
    {
        QFETCH(QString, name);
        QFETCH(bool, stillReconnecting);
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        LinkOnPort c;
        QVERIFY(c.device.open(sim.linkPath(), 115200));
        QVERIFY(sim.send(QStringLiteral("unplug")));
        QTRY_VERIFY_WITH_TIMEOUT(c.device.isReconnecting(), settleMs);

        // The result of open is ignored; only its effect on the reconnection and on portName is
        // checked.
        c.device.open(name, 115200);
        QCOMPARE(c.device.isReconnecting(), stillReconnecting);
        QCOMPARE(c.device.portName(), stillReconnecting ? sim.linkPath() : name);
    }

    // The features let go of the port after the close is logged and before
    // the reconnection starts; the toolbar hears of it last.
    void closeReachesItsListenersInOrder()
    {
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        LinkOnPort c;
        QStringList heard;
        // Records who ran, the last log line at that moment, and whether reconnecting had begun.
        // The final list therefore encodes both the order of the listeners and the state each one
        // saw.
        const auto note = [&c, &heard](const QString &who) {
            heard << QStringLiteral("%1 after %2, %3")
                         .arg(who, c.report.lines.value(c.report.lines.size() - 1),
                              c.device.isReconnecting() ? QStringLiteral("reconnecting")
                                                        : QStringLiteral("not reconnecting"));
        };
        DeviceConnection::Hooks hooks;
        // Returning false here means sampling was not running, so none is restarted.
        hooks.samplingActive = [&note] {
            note(QStringLiteral("sampling asked"));
            return false;
        };
        c.device.setHooks(hooks);
        QVERIFY(c.device.open(sim.linkPath(), 115200));
        // Clearing after the open leaves only what the drop sets off.
        heard.clear();
        // The two portClosed listeners are expected to run in connection order, after the close
        // line and before the reconnection starts.
        QObject::connect(&c.device, &DeviceConnection::portClosed,
                         [&note] { note(QStringLiteral("sampling")); });
        QObject::connect(&c.device, &DeviceConnection::portClosed,
                         [&note] { note(QStringLiteral("batch write")); });
        // Connected to openStateChanged, this listener already sees the reconnection running.
        QObject::connect(&c.device, &DeviceConnection::openStateChanged,
                         [&note] { note(QStringLiteral("toolbar")); });

        QVERIFY(sim.send(QStringLiteral("unplug")));
        QTRY_VERIFY_WITH_TIMEOUT(c.device.isReconnecting(), settleMs);
        const QString opened = QStringLiteral("打开 %1 成功（115200 8N1，从机地址 1）").arg(sim.linkPath());
        const QString closed = QStringLiteral("串口已关闭");
        QCOMPARE(heard, QStringList({QStringLiteral("sampling asked after %1, not reconnecting").arg(opened),
                                     QStringLiteral("sampling after %1, not reconnecting").arg(closed),
                                     QStringLiteral("batch write after %1, not reconnecting").arg(closed),
                                     QStringLiteral("toolbar after %1, reconnecting").arg(closed)}));
    }
};

// Runs the slots under a QCoreApplication with no GUI. The .moc include is needed because the
// Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestDeviceConnection)
#include "tst_deviceconnection.moc"
