/*
 * Runs a real SerialPort against a simulator process over a pseudo-terminal. ModbusRtu masters are
 * fed from the port while a LinkHealthMonitor watches the port and the masters. The simulator is
 * steered through sim.send to corrupt a CRC, stay silent, add noise or answer with an exception.
 * The test then checks the counts the monitor keeps in its LinkHealth. Further tests check that
 * opening the port starts the counters afresh, that closing the port is not a timeout, and that a
 * request from before a reset is not counted.
 */
#include "core/channel/serialport.h"
#include "core/modbus/linkhealthmonitor.h"
#include "core/modbus/modbusrtu.h"
#include "support/simprocess.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// Long enough for any answer of the simulator on a pseudo-terminal.
constexpr int answerWaitMs = 1000;

// One read of register 0 as a feature makes it: an answer, or the request given up.
bool readOnce(SerialPort &port, ModbusRtu &master)
{
    // The spy is made before the write so that an answer arriving during the write is still
    // caught.
    QSignalSpy answered(&master, &ModbusRtu::frameReceived);
    port.write(master.buildReadHoldingRegisters(0, 1));
    if (answered.wait(answerWaitMs))
        return true;
    // A request with no answer is given up, and in the first test each of these counts as one
    // timeout.
    master.cancelRequest();
    return false;
}

} // namespace

class TestLinkHealthMonitor : public QObject
{
    Q_OBJECT

private slots:
    void countsWhatHappensOnTheLine()
    {
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        SerialPort port;
        ModbusRtu first, second;
        // Each master knows the other as a fellow, so a frame that answers one of them is not
        // noise to the other.
        first.setFellowMasters({&second});
        second.setFellowMasters({&first});
        for (ModbusRtu *master : {&first, &second})
            QObject::connect(&port, &SerialPort::received, master, &ModbusRtu::feed);
        // The monitor is bound before the port opens, so the open is what starts its counters.
        LinkHealthMonitor binder(port, {&first, &second});
        QVERIFY(port.open(sim.linkPath(), 115200));

        // Five requests in all. The 1st is answered. The 2nd loses its answer to a bad CRC and
        // times out. The 3rd gets silence and times out. The 4th is answered after noise. The 5th
        // gets an exception. That gives 2 answers, 1 exception, 2 timeouts and 1 CRC error.
        QVERIFY(readOnce(port, first));
        // The answer to a one-register read is 7 bytes, and all of them are discarded when its CRC
        // fails.
        QVERIFY(sim.send(QStringLiteral("corrupt-crc")));
        QVERIFY(!readOnce(port, first));
        QVERIFY(sim.send(QStringLiteral("silent on")));
        QVERIFY(!readOnce(port, second));
        QVERIFY(sim.send(QStringLiteral("silent off")));
        // These three noise bytes come before the 4th answer and make up the rest of the 7 + 3
        // discarded bytes.
        QVERIFY(sim.send(QStringLiteral("noise 00 11 22")));
        QVERIFY(readOnce(port, second));
        QVERIFY(sim.send(QStringLiteral("exception 2")));
        QVERIFY(readOnce(port, first));

        const LinkHealth &health = binder.health();
        QCOMPARE(health.requestsSent(), quint64(5));
        QCOMPARE(health.answers(), quint64(2));
        QCOMPARE(health.exceptions(), quint64(1));
        QCOMPARE(health.timeouts(), quint64(2));
        QCOMPARE(health.crcErrors(), quint64(1));
        // The broken answer (7 bytes) and the noise, counted once though two masters saw them.
        QCOMPARE(health.discardedBytes(), quint64(7 + 3));
        QVERIFY(health.lastRoundTripMs().has_value());
        // Only the order of the two percentiles is checked, since real timings on the line vary.
        QVERIFY(*health.roundTripP99Ms() >= *health.roundTripP50Ms());
    }

    void startsAfreshWhenThePortOpensAndClosingIsNoTimeout()
    {
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        SerialPort port;
        ModbusRtu master;
        QObject::connect(&port, &SerialPort::received, &master, &ModbusRtu::feed);
        LinkHealthMonitor binder(port, {&master});
        QVERIFY(port.open(sim.linkPath(), 115200));
        QVERIFY(readOnce(port, master));
        QVERIFY(sim.send(QStringLiteral("silent on")));
        // The request is still waiting when the port closes, and the cancel after the close must
        // not count as a timeout.
        port.write(master.buildReadHoldingRegisters(0, 1));
        port.close();
        master.cancelRequest();
        QCOMPARE(binder.health().timeouts(), quint64(0));

        // Reopening the port clears the first session's counts, including its round trip.
        QVERIFY(port.open(sim.linkPath(), 115200));
        QCOMPARE(binder.health().requestsSent(), quint64(0));
        QCOMPARE(binder.health().answers(), quint64(0));
        QVERIFY(!binder.health().lastRoundTripMs().has_value());
    }

    // A request sent before the counters start afresh is not counted, and
    // neither is its answer or its timeout: answers never outnumber requests.
    void aRequestFromBeforeTheResetIsNotCounted()
    {
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        SerialPort port;
        ModbusRtu master;
        QObject::connect(&port, &SerialPort::received, &master, &ModbusRtu::feed);
        LinkHealthMonitor binder(port, {&master});
        QVERIFY(port.open(sim.linkPath(), 115200));

        QSignalSpy answered(&master, &ModbusRtu::frameReceived);
        // The reset falls between the request and its answer, so neither of them is counted.
        port.write(master.buildReadHoldingRegisters(0, 1));
        binder.reset();
        QVERIFY(answered.wait(answerWaitMs));
        QVERIFY(sim.send(QStringLiteral("silent on")));
        // This time the reset falls between the request and its cancel, so the timeout is not
        // counted either.
        port.write(master.buildReadHoldingRegisters(0, 1));
        binder.reset();
        master.cancelRequest();
        QCOMPARE(binder.health().requestsSent(), quint64(0));
        QCOMPARE(binder.health().answers(), quint64(0));
        QCOMPARE(binder.health().timeouts(), quint64(0));

        QVERIFY(sim.send(QStringLiteral("silent off")));
        // A request sent after the reset counts as usual: one sent, one answered.
        QVERIFY(readOnce(port, master));
        QCOMPARE(binder.health().requestsSent(), quint64(1));
        QCOMPARE(binder.health().answers(), quint64(1));
    }
};

QTEST_GUILESS_MAIN(TestLinkHealthMonitor)
#include "tst_linkhealthmonitor.moc"
