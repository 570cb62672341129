/*
 * Exercises `SerialPort` against the simulated sensor, reached through its pty link path or its
 * TCP server, against a bare pseudo-terminal, and against the external mbpoll master. The usual
 * path starts the simulator and opens its `linkPath()` on the port, then connects `received` to
 * `ModbusRtu::feed` and waits for `registersRead`. Further tests cover several behaviours. Open
 * failures must be worded as not found or busy, busy coming from an exclusive open or another
 * program's flock. Writes must leave inside `write()`. Only real closes may emit `stateChanged`,
 * and a hang-up must close once. A TCP flood must neither exceed `readSliceBytes` per signal nor
 * delay a request timeout.
 */
#include "core/channel/openfailure.h"
#include "core/channel/serialport.h"
#include "core/modbus/modbusrtu.h"
#include "core/modbus/replywaiter.h"
#include "support/simprocess.h"

#include <QSignalSpy>
#include <QStandardPaths>
#include <QtTest>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// The far end of a pseudo-terminal whose port side SerialPort opens.
class PtyFarEnd
{
public:
    // O_NONBLOCK lets `takeArrived` stop when nothing is waiting, and O_NOCTTY keeps the pty from
    // becoming the controlling terminal. If posix_openpt, grantpt or unlockpt fails, `port` stays
    // empty, which the tests check before use.
    PtyFarEnd() : fd(posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK))
    {
        if (fd >= 0 && grantpt(fd) == 0 && unlockpt(fd) == 0)
            port = QString::fromLocal8Bit(ptsname(fd));
    }
    // Only a descriptor that posix_openpt actually returned is closed.
    ~PtyFarEnd()
    {
        if (fd >= 0)
            ::close(fd);
    }
    // Copying is deleted because two copies would close the same descriptor twice.
    PtyFarEnd(const PtyFarEnd &) = delete;
    PtyFarEnd &operator=(const PtyFarEnd &) = delete;

    // What has arrived so far, without waiting.
    QByteArray takeArrived()
    {
        QByteArray arrived;
        char buffer[4096];
        ssize_t got = 0;
        // read returns -1 with EAGAIN once the non-blocking master is drained, which ends the
        // loop; 0 or any error ends it too.
        while ((got = ::read(fd, buffer, sizeof buffer)) > 0)
            arrived.append(buffer, int(got));
        return arrived;
    }

    // Path of the pty slave for `SerialPort::open`; empty when setup failed.
    QString port;

private:
    // Master side descriptor, negative when posix_openpt failed.
    int fd;
};

// One read through the channel and a master; empty when nothing valid came.
QList<quint16> readRegisters(SerialPort &port, ModbusRtu &rtu, quint16 start, quint16 count)
{
    // The spy exists before the write, so a reply that arrives quickly is still caught.
    QSignalSpy spy(&rtu, &ModbusRtu::registersRead);
    port.write(rtu.buildReadHoldingRegisters(start, count));
    if (!spy.wait(3000))
        return {};
    // Argument 1 of the first `registersRead` emission is the list of register values; later
    // emissions are ignored.
    return spy.at(0).at(1).value<QList<quint16>>();
}

// Passes when the last error reads as the open-failure prefix, then the platform's text, then the
// Busy explanation after the separator.
void expectBusy(const QSignalSpy &errors, const QString &name)
{
    QVERIFY(!errors.isEmpty());
    const QString last = errors.last().at(0).toString();
    const QString prefix = QStringLiteral("打开 %1 失败：").arg(name);
    const QString suffix = QStringLiteral(" —— ") + openfailure::explanation(openfailure::Cause::Busy);
    QVERIFY2(last.startsWith(prefix) && last.endsWith(suffix), qPrintable(last));
    // Strictly longer than prefix plus suffix, so the platform text between them is not empty.
    QVERIFY(last.size() > prefix.size() + suffix.size()); // the platform's own text between them
}

// Joins two registers with the first as the high word, e.g. 1 and 49664 give 65536 + 49664 =
// 115200.
quint32 joinWords(const QList<quint16> &values, int index)
{
    return quint32(values.at(index)) << 16 | values.at(index + 1);
}

} // namespace

class TestSerialPort : public QObject
{
    Q_OBJECT
private slots:
    void readsAllRegisters_data()
    {
        QTest::addColumn<int>("baud");
        QTest::addColumn<int>("slave");
        QTest::newRow("115200") << 115200 << 1;
        QTest::newRow("9600, slave 3") << 9600 << 3;
        // Besides common rates, 1200, 14400 and 76800 check that less usual rates reach the
        // simulator as given.
        QTest::newRow("1200") << 1200 << 1;
        QTest::newRow("14400") << 14400 << 1;
        QTest::newRow("76800") << 76800 << 1;
    }
    void readsAllRegisters()
    {
        QFETCH(int, baud);
        QFETCH(int, slave);
        SimProcess sim;
        QVERIFY2(sim.start({"--baud", QString::number(baud), "--slave", QString::number(slave)}),
                 qPrintable(sim.errorString()));
        SerialPort port;
        ModbusRtu rtu;
        rtu.setSlaveAddress(quint8(slave));
        connect(&port, &SerialPort::received, &rtu, &ModbusRtu::feed);
        QSignalSpy frames(&rtu, &ModbusRtu::frameReceived);
        QSignalSpy states(&port, &SerialPort::stateChanged);

        // On a device path `open` finishes at once: `stateChanged(true)` has already been emitted
        // exactly once when it returns.
        QVERIFY(port.open(sim.linkPath(), baud));
        QCOMPARE(states.count(), 1);
        QCOMPARE(states.at(0).at(0).toBool(), true);
        QCOMPARE(port.portName(), sim.linkPath());

        const QList<quint16> values = readRegisters(port, rtu, 0, 36);
        QCOMPARE(values.size(), 36);
        QCOMPARE(frames.count(), 1);
        // 3 header bytes (address, function, byte count) plus 36 × 2 data bytes plus a 2-byte CRC
        // make 77.
        QCOMPARE(frames.at(0).at(0).toByteArray().size(), 3 + 72 + 2);
        QCOMPARE(values.at(4), quint16(1)); // measuring
        QCOMPARE(values.at(5), quint16(slave));
        QCOMPARE(joinWords(values, 6), quint32(baud));
        QCOMPARE(joinWords(values, 32), quint32(100000)); // analogue K 1.00000
    }

    void openFailureIsReported()
    {
        SerialPort port;
        QSignalSpy states(&port, &SerialPort::stateChanged);
        QSignalSpy errors(&port, &SerialPort::errorOccurred);
        const QString name = QStringLiteral("/nonexistent/ttyLMV9");
        // The path does not exist, so `open` fails synchronously with no `stateChanged` at all.
        QVERIFY(!port.open(name, 9600));
        QVERIFY(!port.isOpen());
        QCOMPARE(states.count(), 0);
        QVERIFY(!errors.isEmpty());
        const QString last = errors.last().at(0).toString();
        QVERIFY2(last.startsWith(QStringLiteral("打开 %1 失败：").arg(name)), qPrintable(last));
        // Longer than the prefix alone, so the platform's own text follows it.
        QVERIFY(last.size() > QStringLiteral("打开 %1 失败：").arg(name).size());
        QVERIFY2(
            last.endsWith(QStringLiteral(" —— ") + openfailure::explanation(openfailure::Cause::NotFound)),
            qPrintable(last));
    }

    // A second program on the same device, under the same name or another
    // one (a link and its target): the platform text stays, and the
    // explanation says the port is taken. Also when running as root, which
    // the exclusive open does not stop.
    void portHeldElsewhereIsCalledBusy_data()
    {
        QTest::addColumn<bool>("firstByLink");
        QTest::addColumn<bool>("secondByLink");
        QTest::newRow("the link twice") << true << true;
        QTest::newRow("the link, then the device") << true << false;
        QTest::newRow("the device, then the link") << false << true;
    }
    void portHeldElsewhereIsCalledBusy()
    {
        QFETCH(bool, firstByLink);
        QFETCH(bool, secondByLink);
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        // The canonical path resolves the simulator's link to its real device under /dev, so rows
        // can open the same device under two names.
        const QString device = QFileInfo(sim.linkPath()).canonicalFilePath();
        QVERIFY(device.startsWith(QStringLiteral("/dev/")));
        SerialPort first;
        QVERIFY(first.open(firstByLink ? sim.linkPath() : device, 115200));
        SerialPort second;
        QSignalSpy errors(&second, &SerialPort::errorOccurred);
        const QString secondName = secondByLink ? sim.linkPath() : device;

        // Both ports live in this one process, yet the second `open` must still fail as busy.
        QVERIFY(!second.open(secondName, 115200));

        QVERIFY(!second.isOpen());
        expectBusy(errors, secondName);
    }

    // Another program that holds an advisory lock on the device keeps it.
    void advisoryLockOfAnotherProgramIsCalledBusy()
    {
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        // Opened outside `SerialPort`; the non-blocking exclusive flock returning 0 shows nothing
        // else held the lock first.
        const int other = ::open(QFile::encodeName(sim.linkPath()).constData(), O_RDWR | O_NOCTTY);
        QVERIFY(other >= 0);
        QCOMPARE(::flock(other, LOCK_EX | LOCK_NB), 0);
        SerialPort port;
        QSignalSpy errors(&port, &SerialPort::errorOccurred);
        QSignalSpy states(&port, &SerialPort::stateChanged);

        QVERIFY(!port.open(sim.linkPath(), 115200));

        QVERIFY(!port.isOpen());
        QCOMPARE(states.count(), 0);
        expectBusy(errors, sim.linkPath());
        ::close(other);
        // Once the other descriptor and its lock are gone the same open succeeds, so the busy
        // report came from the lock alone.
        QVERIFY(port.open(sim.linkPath(), 115200));
    }

    // A burst from a network serial server arrives whole, in bounded slices.
    void aFloodArrivesInBoundedSlices()
    {
        SimProcess sim;
        QVERIFY2(sim.start({QStringLiteral("--tcp"), QStringLiteral("0")}), qPrintable(sim.errorString()));
        SerialPort port;
        QSignalSpy opened(&port, &SerialPort::stateChanged);
        QVERIFY(port.open(sim.linkPath(), 115200));
        // A TCP link opens later, so the test waits for the state signal before sending.
        QVERIFY(opened.wait(3000));
        qint64 arrived = 0;
        int largest = 0;
        // Tallies the total bytes and the largest single `received` slice while the flood arrives.
        connect(&port, &SerialPort::received, this, [&](const QByteArray &data) {
            arrived += data.size();
            largest = qMax(largest, int(data.size()));
        });
        // Two million bytes, far more than one slice, so a burst must be split into many slices.
        const int burst = 2 * 1000 * 1000;
        QVERIFY(sim.send(QStringLiteral("flood %1").arg(burst)));
        QTRY_COMPARE_WITH_TIMEOUT(arrived, qint64(burst), 30000);
        QVERIFY2(largest <= SerialPort::readSliceBytes, qPrintable(QString::number(largest)));
    }

    // Bytes that keep coming do not hold a request's timeout back: a silent
    // device under a flood times out, the deadline a deadline.
    void aTimeoutHoldsUnderAFlood()
    {
        SimProcess sim;
        QVERIFY2(sim.start({QStringLiteral("--tcp"), QStringLiteral("0")}), qPrintable(sim.errorString()));
        // The silent simulator never answers, so every request in the loop must end by timeout.
        QVERIFY(sim.send(QStringLiteral("silent on")));
        SerialPort port;
        QSignalSpy opened(&port, &SerialPort::stateChanged);
        QVERIFY(port.open(sim.linkPath(), 115200));
        QVERIFY(opened.wait(3000));
        ModbusRtu master;
        // The transport reports success when `write` does not return -1.
        master.setTransport([&port](const QByteArray &frame) { return port.write(frame) >= 0; });
        master.setTimeoutMs(200);
        connect(&port, &SerialPort::received, &master, &ModbusRtu::feed);
        // `ReplyWaiter` ties the port to the master; `ask` takes a sender and a callback that
        // receives the reply and the reason it ended.
        ReplyWaiter waiter(port, master);
        QVERIFY(sim.send(QStringLiteral("flood on")));
        // Five requests in a row show that the timeout keeps holding while the flood goes on, not
        // only the first time.
        for (int poll = 0; poll < 5; ++poll) {
            QElapsedTimer clock;
            clock.start();
            QString error;
            bool done = false;
            waiter.ask([&master] { return master.sendRead(0, 1); },
                       [&](const ModbusReply &reply, const QString &why) {
                           done = reply.isFinished();
                           error = why;
                       });
            QTRY_VERIFY_WITH_TIMEOUT(done, 5000);
            // Noise may be named after the words; the timeout comes first.
            QVERIFY2(error.startsWith(QStringLiteral("200 ms 内没有应答")), qPrintable(error));
            // Far above the timeout, for a loaded machine; a held-back timer takes seconds.
            QVERIFY2(clock.elapsed() < 1500, qPrintable(QString::number(clock.elapsed())));
        }
        // Stops the flood so the simulator goes quiet before the test ends.
        QVERIFY(sim.send(QStringLiteral("flood off")));
    }

    void writeWhileClosedIsRefused()
    {
        SerialPort port;
        QSignalSpy errors(&port, &SerialPort::errorOccurred);
        // A closed port refuses with -1 and reports exactly one error saying it cannot send.
        QCOMPARE(port.write(QByteArray::fromHex("010300000001840a")), qint64(-1));
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors.at(0).at(0).toString(), QStringLiteral("串口未打开，无法发送"));
    }

    // The bytes leave inside write(), not on a later turn of the event loop;
    // what the tty does not take at once follows in order.
    void writeSendsBeforeReturning_data()
    {
        QTest::addColumn<QByteArray>("data");
        // `fromHex` skips the space, so this is the 8-byte request.
        QTest::newRow("read request") << QByteArray::fromHex("010300000024 45d1");
        // 256 KiB with a position-dependent pattern, so lost or reordered chunks change the
        // content: i = 1 gives 7, and i = 256 gives 1793, stored as 1.
        QByteArray large(256 * 1024, '\0');
        for (int i = 0; i < large.size(); ++i)
            large[i] = char(i * 7 + i / 256);
        QTest::newRow("more than the tty takes at once") << large;
    }
    void writeSendsBeforeReturning()
    {
        QFETCH(QByteArray, data);
        PtyFarEnd farEnd;
        QVERIFY(!farEnd.port.isEmpty());
        SerialPort port;
        QSignalSpy errors(&port, &SerialPort::errorOccurred);
        QVERIFY(port.open(farEnd.port, 115200));

        // The full size is returned even when the tty cannot take it all at once.
        QCOMPARE(port.write(data), qint64(data.size()));
        // Read without waiting right after `write`: something must already be there, and it must
        // be the start of the data.
        QByteArray arrived = farEnd.takeArrived();
        QVERIFY(!arrived.isEmpty());
        QVERIFY(data.startsWith(arrived));
        // The rest is gathered until the sizes match, then the whole content is compared.
        QTRY_COMPARE_WITH_TIMEOUT((arrived += farEnd.takeArrived()).size(), data.size(), 5000);
        QCOMPARE(arrived, data);
        QCOMPARE(errors.count(), 0);
    }

    void closeAndDestructionAnnounceOnlyARealClose()
    {
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        auto *port = new SerialPort;
        QList<bool> states;
        QObject observer;
        connect(port, &SerialPort::stateChanged, &observer, [&states](bool open) { states << open; });
        // Closing a port that was never opened emits nothing.
        port->close();
        QVERIFY(port->open(sim.linkPath(), 115200));
        QVERIFY(port->open(sim.linkPath(), 115200)); // reopening closes first
        port->close();
        port->close();
        QVERIFY(port->open(sim.linkPath(), 115200));
        delete port; // silently
        // open true; reopen false then true; first close false; second close nothing; open true;
        // delete nothing.
        QCOMPARE(states, (QList<bool>{true, false, true, false, true}));
    }

    // A closed pty master hangs the port up: Qt then reports ReadError over
    // and over until the port is closed.
    void hangUpClosesOnceWithoutAStorm()
    {
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        SerialPort port;
        QVERIFY(port.open(sim.linkPath(), 115200));
        // The spies start after the open, so only what the hang-up causes is counted.
        QSignalSpy states(&port, &SerialPort::stateChanged);
        QSignalSpy errors(&port, &SerialPort::errorOccurred);
        int ticks = 0;
        // A 10 ms ticker keeps counting while the loop runs; 30 more ticks after the close give a
        // repeated ReadError time to show up in the spies.
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
        ticker.start(10);

        QVERIFY(sim.send(QStringLiteral("unplug")));
        QTRY_COMPARE_WITH_TIMEOUT(states.count(), 1, 5000);
        const int ticksAtClose = ticks;
        QTRY_VERIFY_WITH_TIMEOUT(ticks >= ticksAtClose + 30, 10000); // the loop runs on, for a while

        QVERIFY(!port.isOpen());
        QCOMPARE(states.count(), 1);
        QCOMPARE(states.at(0).at(0).toBool(), false);
        QCOMPARE(errors.count(), 1);
        // The single error is the abrupt-disconnect message.
        QCOMPARE(errors.at(0).at(0).toString(), QStringLiteral("串口异常断开：设备无响应或已断开"));

        // What the reconnection does: the link is gone until the adapter is back.
        QVERIFY(!port.open(sim.linkPath(), 115200));
        // After replug the same link path opens and answers again.
        QVERIFY(sim.send(QStringLiteral("replug")));
        QVERIFY(port.open(sim.linkPath(), 115200));
        ModbusRtu rtu;
        connect(&port, &SerialPort::received, &rtu, &ModbusRtu::feed);
        QCOMPARE(readRegisters(port, rtu, 5, 1), QList<quint16>{1});
    }

    void ignoresAWrongRateAndFollowsANewAddress()
    {
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        SerialPort port;
        ModbusRtu rtu;
        connect(&port, &SerialPort::received, &rtu, &ModbusRtu::feed);
        QByteArray bytesIn;
        connect(&port, &SerialPort::received, [&bytesIn](const QByteArray &data) { bytesIn += data; });

        // The simulator runs at its default rate; a request at 9600 is logged as ignored and gets
        // no reply.
        QVERIFY(port.open(sim.linkPath(), 9600));
        port.write(rtu.buildReadHoldingRegisters(5, 1));
        QVERIFY(!sim.waitForLine(QStringLiteral("ignore baud 9600")).isNull());
        // Reopening at the simulator's rate closes the wrong-rate session first.
        QVERIFY(port.open(sim.linkPath(), 115200));
        QCOMPARE(readRegisters(port, rtu, 5, 1), QList<quint16>{1});
        QCOMPARE(bytesIn, QByteArray::fromHex("01030200017984")); // nothing for the first request

        QSignalSpy confirmed(&rtu, &ModbusRtu::writeSingleDone);
        // Register 5 holds the slave address, so writing 7 moves the simulator to address 7, as
        // its "slave 7" line confirms.
        port.write(rtu.buildWriteSingleRegister(5, 7));
        QVERIFY(confirmed.wait(3000));
        QCOMPARE(confirmed.at(0).at(1).value<quint16>(), quint16(7));
        QVERIFY(!sim.waitForLine(QStringLiteral("slave 7")).isNull());

        // The master still addresses slave 1, so the simulator ignores this request.
        port.write(rtu.buildReadHoldingRegisters(5, 1));
        QVERIFY(!sim.waitForLine(QStringLiteral("ignore slave 1")).isNull());
        // After following the new address, register 5 reads back as 7.
        rtu.setSlaveAddress(7);
        QCOMPARE(readRegisters(port, rtu, 5, 1), QList<quint16>{7});
    }

    // Someone else's master (libmodbus in mbpoll) reads the simulator.
    void mbpollReadsTheRegisters()
    {
        // mbpoll is optional on the test machine, so its absence skips the test.
        const QString mbpoll = QStandardPaths::findExecutable(QStringLiteral("mbpoll"));
        if (mbpoll.isEmpty())
            QSKIP("mbpoll is not installed");
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        QProcess poll;
        // One poll in RTU mode of slave 1 at 115200 with no parity: 36 holding registers from
        // zero-based address 0.
        poll.start(mbpoll, {"-m", "rtu", "-a", "1", "-b", "115200", "-P", "none", "-t", "4", "-0", "-r", "0",
                            "-c", "36", "-1", sim.linkPath()});
        QVERIFY(poll.waitForFinished(15000));
        const QString printed = QString::fromUtf8(poll.readAllStandardOutput());
        QCOMPARE(poll.exitCode(), 0);

        QMap<int, quint16> values;
        // Picks up output lines of the form "[index]: value"; MultilineOption lets ^ match at each
        // line start.
        const QRegularExpression line(QStringLiteral("^\\[(\\d+)\\]:\\s+(\\d+)"),
                                      QRegularExpression::MultilineOption);
        for (auto it = line.globalMatch(printed); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            values.insert(match.captured(1).toInt(), quint16(match.captured(2).toUInt()));
        }
        QCOMPARE(values.size(), 36);
        QCOMPARE(values.value(0), quint16(0x0102));
        QCOMPARE(values.value(1), quint16(0));
        // The distance is not fixed, so only a range is checked.
        const quint32 distance = quint32(values.value(2)) << 16 | values.value(3);
        QVERIFY2(distance >= 1174 && distance <= 1294, qPrintable(QString::number(distance)));
        QCOMPARE(values.value(4), quint16(1));
        QCOMPARE(values.value(5), quint16(1));
        QCOMPARE(quint32(values.value(6)) << 16 | values.value(7), quint32(115200));
        QCOMPARE(values.value(24), quint16(10));
        QCOMPARE(quint32(values.value(32)) << 16 | values.value(33), quint32(100000));
        QCOMPARE(quint32(values.value(34)) << 16 | values.value(35), quint32(0));

        // libmodbus asked with the very bytes our own master builds.
        ModbusRtu rtu;
        const QByteArray ours = rtu.buildReadHoldingRegisters(0, 36);
        // The simulator logs each received frame as "rx" followed by the bytes in upper-case hex
        // separated by spaces.
        QVERIFY(!sim.waitForLine("rx " + QString::fromLatin1(ours.toHex(' ').toUpper())).isNull());
    }
};

QTEST_GUILESS_MAIN(TestSerialPort)
#include "tst_serialport.moc"
