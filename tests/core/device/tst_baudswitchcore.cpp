#include "core/device/connectiontext.h"
#include "core/device/deviceconnection.h"
#include "support/linkonport.h"
#include "support/simprocess.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

const QString probeRequest = QStringLiteral("01 03 00 00 00 01 84 0A");
// Stands in a list of control lines: the test waits until the port has
// dropped and the time the new rate had for its answer has run out.
const QString outlastTheProof = QStringLiteral("(outlast the proof)");

int probesSent(const SimProcess &sim)
{
    return int(sim.requests().count(probeRequest));
}

} // namespace

// One rule moves the port to a rate just written to the device, whether the
// link reopens through its reconnection (the window) or the switch reopens it
// itself (a one-shot command): ask up to three times, again after each lost
// or garbled answer; any answer proves the rate, otherwise the port goes back.
class TestBaudSwitchCore : public QObject
{
    Q_OBJECT

private slots:
    void provesTheNewRateOrGoesBack_data()
    {
        QTest::addColumn<bool>("reconnect");
        QTest::addColumn<int>("deviceBaud");
        QTest::addColumn<QStringList>("beforeSwitch");
        // Sent once the first ask has reached the device.
        QTest::addColumn<QStringList>("afterFirstAsk");
        QTest::addColumn<bool>("proven");
        QTest::addColumn<int>("asks");
        QTest::addColumn<int>("baudAfter");
        QTest::addColumn<bool>("openAfter");

        const QStringList none;
        const QStringList silence{QStringLiteral("silent on")};
        for (const bool reconnect : {false, true}) {
            const char *mode = reconnect ? "reconnection" : "own reopen";
            QTest::addRow("%s: answered at once", mode)
                << reconnect << 9600 << none << none << true << 1 << 9600 << true;
            QTest::addRow("%s: first answer lost", mode)
                << reconnect << 9600 << silence << QStringList{QStringLiteral("silent off")} << true << 2
                << 9600 << true;
            QTest::addRow("%s: garbled, then answered", mode)
                << reconnect << 9600 << QStringList{QStringLiteral("corrupt-crc")} << none << true << 2
                << 9600 << true;
            QTest::addRow("%s: silent, back to the old rate", mode)
                << reconnect << 115200 << none << none << false << 3 << 115200 << true;
        }
        // The reconnection's reopen asks again with the full time.
        QTest::newRow("reconnection: link dropped during the check")
            << true << 9600 << silence
            << QStringList{QStringLiteral("unplug"), outlastTheProof, QStringLiteral("silent off"),
                           QStringLiteral("replug")}
            << true << 2 << 9600 << true;
        // Nothing reopens a one-shot link: the switch ends at the old rate.
        QTest::newRow("own reopen: link dropped during the check")
            << false << 9600 << silence << QStringList{QStringLiteral("unplug")} << false << 1 << 115200
            << false;
    }
    void provesTheNewRateOrGoesBack()
    {
        QFETCH(bool, reconnect);
        QFETCH(int, deviceBaud);
        QFETCH(QStringList, beforeSwitch);
        QFETCH(QStringList, afterFirstAsk);
        QFETCH(bool, proven);
        QFETCH(int, asks);
        QFETCH(int, baudAfter);
        QFETCH(bool, openAfter);

        SimProcess sim;
        QVERIFY2(sim.start({QStringLiteral("--baud"), QString::number(deviceBaud)}),
                 qPrintable(sim.errorString()));
        LinkOnPort link;
        DeviceConnection &connection = link.device;
        connection.setReconnectEnabled(reconnect);
        connection.setOnlineProbeEnabled(false);
        QSignalSpy finished(&connection, &DeviceConnection::baudSwitchFinished);
        QVERIFY(link.device.open(sim.linkPath(), 115200));
        for (const QString &line : beforeSwitch)
            QVERIFY(sim.send(line));

        connection.applyNewBaud(9600);
        QVERIFY(!sim.waitForLine(QStringLiteral("rx ") + probeRequest, 5000).isNull());
        for (const QString &line : afterFirstAsk) {
            if (line != outlastTheProof) {
                QVERIFY(sim.send(line));
                continue;
            }
            QTRY_VERIFY_WITH_TIMEOUT(!link.port.isOpen(), 3000);
            QTest::qWait(DeviceConnection::verifyTimeoutMs + 200);
        }

        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 15000);
        QCOMPARE(finished.first().at(0).toBool(), proven);
        const QString fallback = connectiontext::fallback(9600, 115200);
        QCOMPARE(finished.first().at(1).toString(), proven ? QString() : fallback);
        QCOMPARE(link.report.errors.contains(fallback), !proven);
        QCOMPARE(link.report.lines.contains(QStringLiteral("新波特率 9600 通信正常")), proven);
        QCOMPARE(link.device.baudRate(), baudAfter);
        QVERIFY(!connection.isBaudSwitchPending());
        // The port is back on the rate the switch ended with.
        if (openAfter && !proven)
            QTRY_VERIFY_WITH_TIMEOUT(link.port.isOpen(), 2 * DeviceConnection::reconnectIntervalMs + 1000);
        QCOMPARE(link.port.isOpen(), openAfter);
        if (openAfter)
            QCOMPARE(link.port.baudRate(), baudAfter);
        QCOMPARE(probesSent(sim), asks);
        QCOMPARE(finished.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestBaudSwitchCore)
#include "tst_baudswitchcore.moc"
