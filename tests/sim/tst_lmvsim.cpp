/*
 * These tests exercise the sensor simulator directly through the program's SerialPort and
 * ModbusRtu, with no window. A Bench starts the simulator, opens its link at 115200 and feeds
 * received bytes into the master. A ModbusRecorder turns the master's results into strings such as
 * "frame …", "read N: …", "discard … | reason" and "exception …". Most tests first send control
 * lines to the simulator, then write one request and compare the recorder's strings. The
 * simulator's own "tx", "ignore", "refuse" and "baud" lines tell them when it acted. Other tests
 * start the simulator with bad arguments or bad control lines and expect it to refuse them.
 */
#include "core/channel/serialport.h"
#include "core/modbus/modbusrtu.h"
#include "support/modbusrecorder.h"
#include "support/simprocess.h"

#include <QtTest>

// The simulated sensor's scripted faults and device behaviour, seen through
// the program's own channel and master.
class TestLmvSim : public QObject
{
    Q_OBJECT

    struct Bench
    {
        SimProcess sim;
        SerialPort port;
        ModbusRtu rtu;
        // The recorder is declared after rtu because members are built in declaration order, so
        // rtu exists when the recorder is given it.
        ModbusRecorder *recorder = new ModbusRecorder(rtu);

        bool start(const QStringList &args = {})
        {
            // The connection is made before the port opens, so every byte received after opening
            // reaches the master.
            QObject::connect(&port, &SerialPort::received, &rtu, &ModbusRtu::feed);
            // The && short-circuits, so the port opens only after the simulator has started and
            // published its link path.
            return sim.start(args) && port.open(sim.linkPath(), 115200);
        }
    };

private slots:
    void faults_data()
    {
        QTest::addColumn<QStringList>("controls");
        QTest::addColumn<quint16>("start");
        QTest::addColumn<quint16>("count");
        QTest::addColumn<QStringList>("events");
        // This is the unaltered answer to reading four registers from address 4. Its values appear
        // in the next string as 1 1 1 49664.
        const QString answer = QStringLiteral("frame 01 03 08 00 01 00 01 00 01 C2 00 B8 77");
        const QString values = QStringLiteral("read 4: 1 1 1 49664");

        // Each row lists control lines sent first, then one read of count registers at start, and
        // then the exact recorder strings expected, in order.
        QTest::newRow("none") << QStringList{} << quint16(4) << quint16(4) << QStringList{answer, values};
        QTest::newRow("corrupt-crc") << QStringList{"corrupt-crc"} << quint16(4) << quint16(4)
                                     << QStringList{"discard 01 03 08 00 01 00 01 00 01 | CRC 校验失败"};
        QTest::newRow("as-slave") << QStringList{"as-slave 9"} << quint16(4) << quint16(4)
                                  << QStringList{"discard 09 03 08 00 01 00 01 00 01 C2 00 92 17 | "
                                                 "从机地址不匹配（期望 1，收到 9）"};
        QTest::newRow("as-slave off") << QStringList{"as-slave 9", "as-slave off"} << quint16(4) << quint16(4)
                                      << QStringList{answer, values};
        QTest::newRow("exception") << QStringList{"exception 4"} << quint16(4) << quint16(4)
                                   << QStringList{"frame 01 83 04 40 F3", "exception 3 4 01 83 04 40 F3"};
        // "short 2" trims the answer to two registers. Its byte count of 4 then no longer fits the
        // four registers requested, so the master discards it.
        QTest::newRow("short") << QStringList{"short 2"} << quint16(4) << quint16(4)
                               << QStringList{"discard 01 03 04 00 01 00 01 6A 33 | "
                                              "应答与请求不符（4 个字节的数据，请求的是 4 个寄存器）"};
        // Noise ahead of the answer is discarded on its own as an unknown function code, and the
        // real answer still decodes.
        QTest::newRow("noise") << QStringList{"noise 0A 2B"} << quint16(4) << quint16(4)
                               << QStringList{"discard 0A 2B | 未知功能码 0x2b", answer, values};
        // The duplicate arrives with no request pending, so it is discarded. Its text is
        // answer.mid(6), which drops the six characters of "frame ".
        QTest::newRow("twice") << QStringList{"twice on"} << quint16(4) << quint16(4)
                               << QStringList{answer, values,
                                              "discard " + answer.mid(6) + " | 没有等待中的请求"};
        QTest::newRow("twice off") << QStringList{"twice on", "twice off"} << quint16(4) << quint16(4)
                                   << QStringList{answer, values};
        // An answer delayed by "late 200" is still accepted like the plain one.
        QTest::newRow("late") << QStringList{"late 200"} << quint16(4) << quint16(4)
                              << QStringList{answer, values};
        // "set 1 7" puts 7 in register 1, and a one-register read returns it.
        QTest::newRow("set") << QStringList{"set 1 7"} << quint16(1) << quint16(1)
                             << QStringList{"frame 01 03 02 00 07 F9 86", "read 1: 7"};
        // Reading 4 registers from 34 runs past the simulated register map, and the simulator
        // answers function 3 with exception code 2.
        QTest::newRow("past the map") << QStringList{} << quint16(34) << quint16(4)
                                      << QStringList{"frame 01 83 02 C0 F1", "exception 3 2 01 83 02 C0 F1"};
    }
    void faults()
    {
        QFETCH(QStringList, controls);
        QFETCH(quint16, start);
        QFETCH(quint16, count);
        QFETCH(QStringList, events);
        Bench bench;
        QVERIFY2(bench.start(), qPrintable(bench.sim.errorString()));
        for (const QString &line : controls)
            QVERIFY2(bench.sim.send(line), qPrintable(line));
        // The request goes out only after every control line was accepted, so each fault applies
        // to this one request.
        bench.port.write(bench.rtu.buildReadHoldingRegisters(start, count));
        // "tx " shows the simulator has sent something. The recorder may still lag, hence the QTRY
        // with a 3 s limit.
        QVERIFY(!bench.sim.waitForLine(QStringLiteral("tx ")).isNull());
        QTRY_COMPARE_WITH_TIMEOUT(bench.recorder->events, events, 3000);
    }

    void silentAnswersNothing()
    {
        Bench bench;
        QVERIFY2(bench.start(), qPrintable(bench.sim.errorString()));
        QVERIFY(bench.sim.send(QStringLiteral("silent on")));
        bench.port.write(bench.rtu.buildReadHoldingRegisters(0, 1));
        // The first request is ignored, so only the second produces events: its frame and "read 5:
        // 1", which makes two.
        QVERIFY(!bench.sim.waitForLine(QStringLiteral("ignore silent")).isNull());
        QVERIFY(bench.sim.send(QStringLiteral("silent off")));
        bench.port.write(bench.rtu.buildReadHoldingRegisters(5, 1));
        QTRY_COMPARE_WITH_TIMEOUT(bench.recorder->events.size(), 2, 3000);
        QCOMPARE(bench.recorder->events.last(), QStringLiteral("read 5: 1"));
    }

    // The demo runs it quiet: it serves and answers control lines, and
    // prints nothing of the traffic.
    void quietServesWithoutTrafficLines()
    {
        Bench bench;
        QVERIFY2(bench.start({QStringLiteral("--quiet")}), qPrintable(bench.sim.errorString()));
        bench.port.write(bench.rtu.buildReadHoldingRegisters(5, 1));
        QTRY_VERIFY_WITH_TIMEOUT(bench.recorder->events.contains(QStringLiteral("read 5: 1")), 3000);
        QVERIFY(bench.sim.send(QStringLiteral("as-slave 9")));
        bench.port.write(bench.rtu.buildReadHoldingRegisters(5, 1));
        QTest::qWait(200);
        // Under --quiet only the ready line and the control acknowledgement appear. Neither
        // request, nor anything sent back, left a line.
        QCOMPARE(bench.sim.lines(), QStringList({QStringLiteral("ready ") + bench.sim.linkPath(),
                                                 QStringLiteral("ok as-slave 9")}));
    }

    // Several sensors on one line: each answers its own address with its own
    // distance; a control line after "slave N" touches that sensor alone.
    void severalSensorsOnOneLine_data()
    {
        QTest::addColumn<QStringList>("controls");
        QTest::addColumn<QStringList>("reads");
        const QString one = QStringLiteral("read 2: 0 1237"), two = QStringLiteral("read 2: 0 2237"),
                      three = QStringLiteral("read 2: 0 3237"), four = QStringLiteral("read 2: 0 4237");
        QTest::newRow("each its own") << QStringList{} << QStringList{one, two, three, four};
        // A silenced or misaddressed sensor drops out of the answered reads, and the others are
        // unaffected.
        QTest::newRow("one silent") << QStringList{"slave 3 silent on"} << QStringList{one, two, four};
        QTest::newRow("one answers as another")
            << QStringList{"slave 2 as-slave 7"} << QStringList{one, three, four};
        QTest::newRow("all silent but one")
            << QStringList{"silent on", "slave 4 silent off"} << QStringList{four};
        // Setting register 4 to 0 on sensor 3 alone changes its register 3 from 3237 to 3234.
        QTest::newRow("one stops measuring") << QStringList{"slave 3 set 4 0"}
                                             << QStringList{one, two, QStringLiteral("read 2: 0 3234"), four};
    }
    void severalSensorsOnOneLine()
    {
        QFETCH(QStringList, controls);
        QFETCH(QStringList, reads);
        Bench bench;
        QVERIFY2(bench.start({QStringLiteral("--slaves"), QStringLiteral("1-4")}),
                 qPrintable(bench.sim.errorString()));
        for (const QString &line : controls)
            QVERIFY2(bench.sim.send(line), qPrintable(line));
        for (int slave = 1; slave <= 4; ++slave) {
            const int before = bench.recorder->events.size();
            bench.rtu.setSlaveAddress(quint8(slave));
            bench.port.write(bench.rtu.buildReadHoldingRegisters(2, 2));
            // The loop waits until the simulator has either answered or ignored the request, so
            // each address is finished before the next is tried.
            const QString line = bench.sim.waitForLine(QRegularExpression(QStringLiteral("^(tx|ignore) ")));
            QVERIFY(!line.isNull());
            // An answer, even one from a wrong address, adds recorder lines. The loop waits for
            // them so they are not counted under the next address.
            if (line.startsWith(QStringLiteral("tx")))
                QTRY_VERIFY_WITH_TIMEOUT(bench.recorder->events.size() > before, 3000);
        }
        QStringList answered;
        // Frames and discards are dropped, leaving only successful reads in the order of the
        // addresses 1 to 4.
        for (const QString &event : bench.recorder->events) {
            if (event.startsWith(QStringLiteral("read ")))
                answered << event;
        }
        QCOMPARE(answered, reads);
    }

    // The first sensor reads the line for all: a request to another one with
    // a broken CRC is not served.
    void aBrokenRequestToAnotherSensorIsIgnored()
    {
        Bench bench;
        QVERIFY2(bench.start({QStringLiteral("--slaves"), QStringLiteral("1,2")}),
                 qPrintable(bench.sim.errorString()));
        bench.rtu.setSlaveAddress(2);
        QByteArray request = bench.rtu.buildReadHoldingRegisters(5, 1);
        // Every bit of the last CRC byte is flipped, so the request to sensor 2 fails its check.
        request[request.size() - 1] = char(request.at(request.size() - 1) ^ 0xFF);
        bench.port.write(request);
        QVERIFY(!bench.sim.waitForLine(QStringLiteral("ignore Invalid CRC")).isNull());
        bench.port.write(bench.rtu.buildReadHoldingRegisters(5, 1));
        // Event 0 is the retry's frame line and event 1 its reading. value(1) stays empty until
        // then, so QTRY keeps polling for "read 5: 2".
        QTRY_COMPARE_WITH_TIMEOUT(bench.recorder->events.value(1), QStringLiteral("read 5: 2"), 3000);
    }

    void badSlaveListsAreRefused_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("twice the same") << QStringList{"--slaves", "1,2,1"};
        QTest::newRow("range backwards") << QStringList{"--slaves", "4-2"};
        QTest::newRow("broadcast address") << QStringList{"--slaves", "0-3"};
        QTest::newRow("reserved address") << QStringList{"--slaves", "1,248"};
        QTest::newRow("empty item") << QStringList{"--slaves", "1,,2"};
        QTest::newRow("trailing comma") << QStringList{"--slaves", "1,2,"};
        // Giving --slave together with --slaves is refused as well.
        QTest::newRow("with --slave") << QStringList{"--slave", "1", "--slaves", "2,3"};
    }
    void badSlaveListsAreRefused()
    {
        QFETCH(QStringList, args);
        QProcess sim;
        // The binary named by LMV_SIM is started directly, so its exit code and stderr can be
        // checked.
        sim.start(qEnvironmentVariable("LMV_SIM"), args);
        QVERIFY(sim.waitForFinished(5000));
        // Every row must exit with code 2 and a message containing "--slave". That substring also
        // matches "--slaves".
        QCOMPARE(sim.exitCode(), 2);
        QVERIFY(sim.readAllStandardError().contains("--slave"));
    }

    void writes_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("controls");
        QTest::addColumn<quint16>("start");
        QTest::addColumn<QList<quint16>>("values");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<QString>("simLine");
        QTest::addColumn<QList<quint16>>("readBack"); // empty: read back not answered
        QTest::newRow("clamped") << QStringList{} << QStringList{"clamp 24 50"} << quint16(24)
                                 << QList<quint16>{100} << "single 24 100"
                                 << "tx 01 06 00 18 00 64" << QList<quint16>{50};
        QTest::newRow("two words") << QStringList{} << QStringList{} << quint16(26)
                                   << QList<quint16>{0xFFFF, 0xFFF6} << "multiple 26 2"
                                   << "tx 01 10 00 1A 00 02" << QList<quint16>{0xFFFF, 0xFFF6};
        QTest::newRow("reserved address refused") << QStringList{} << QStringList{} << quint16(5)
                                                  << QList<quint16>{250} << "exception 6 3 01 86 03 02 61"
                                                  << "refuse slave 250" << QList<quint16>{1};
        QTest::newRow("unknown rate refused") << QStringList{} << QStringList{} << quint16(6)
                                              << QList<quint16>{0, 12345} << "exception 16 3 01 90 03 0C 01"
                                              << "refuse baud 12345" << QList<quint16>{1, 0xC200};
        QTest::newRow("new rate after the reply")
            << QStringList{} << QStringList{} << quint16(6) << QList<quint16>{0, 9600} << "multiple 6 2"
            << "baud 9600" << QList<quint16>{};
        QTest::newRow("new rate only after a restart")
            << QStringList{"--baud-needs-power-cycle"} << QStringList{} << quint16(6)
            << QList<quint16>{0, 9600} << "multiple 6 2"
            << "baud 9600 after restart" << QList<quint16>{0, 9600};
    }
    void writes()
    {
        QFETCH(QStringList, args);
        QFETCH(QStringList, controls);
        QFETCH(quint16, start);
        QFETCH(QList<quint16>, values);
        QFETCH(QString, confirmation);
        QFETCH(QString, simLine);
        QFETCH(QList<quint16>, readBack);
        Bench bench;
        QVERIFY2(bench.start(args), qPrintable(bench.sim.errorString()));
        for (const QString &line : controls)
            QVERIFY2(bench.sim.send(line), qPrintable(line));

        // One value is sent with function 6 and several with function 16, which is what the
        // confirmation strings name.
        bench.port.write(values.size() == 1 ? bench.rtu.buildWriteSingleRegister(start, values.first())
                                            : bench.rtu.buildWriteMultipleRegisters(start, values));
        QVERIFY(!bench.sim.waitForLine(simLine).isNull());
        // A write yields two events, its frame line and then its confirmation.
        QTRY_COMPARE_WITH_TIMEOUT(bench.recorder->events.size(), 2, 3000);
        QCOMPARE(bench.recorder->events.last(), confirmation);

        // The first read back always goes out at the rate the link was opened with, 115200.
        bench.port.write(bench.rtu.buildReadHoldingRegisters(start, quint16(values.size())));
        if (readBack.isEmpty()) {
            QVERIFY(!bench.sim.waitForLine(QStringLiteral("ignore baud 115200")).isNull());
            // The port is reopened at 9600 to follow the new rate. The repeated read then expects
            // the written values.
            QVERIFY(bench.port.open(bench.sim.linkPath(), 9600));
            bench.port.write(bench.rtu.buildReadHoldingRegisters(start, quint16(values.size())));
            readBack = values;
        }
        // For example, start 24 with readBack {50} gives "read 24: 50".
        QString expected = QStringLiteral("read %1:").arg(start);
        for (const quint16 value : readBack)
            expected += ' ' + QString::number(value);
        // Events 0 and 1 came from the write, and value(3) is the fourth event, the read's value
        // line. It stays empty until that line arrives, so QTRY keeps polling.
        QTRY_COMPARE_WITH_TIMEOUT(bench.recorder->events.value(3), expected, 3000);
    }

    void refusesBadControlLines_data()
    {
        QTest::addColumn<QString>("line");
        QTest::newRow("unknown") << "dance";
        QTest::newRow("register outside the map") << "set 36 1";
        QTest::newRow("value too large") << "set 1 65536";
        QTest::newRow("odd noise") << "noise 0A 2";
        QTest::newRow("replug while plugged") << "replug";
        QTest::newRow("flood of nothing") << "flood 0";
        QTest::newRow("drip without on or off") << "drip";
        QTest::newRow("no sensor at that address") << "slave 9 silent on";
        // flood affects the whole line, so aiming it at one sensor with "slave 1" is refused.
        QTest::newRow("a line-wide fault for one sensor") << "slave 1 flood on";
    }
    void refusesBadControlLines()
    {
        QFETCH(QString, line);
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        // A refused line makes send() return false, and the simulator also prints an "error "
        // line.
        QVERIFY(!sim.send(line));
        QVERIFY(!sim.waitForLine(QStringLiteral("error ")).isNull());
    }

    // A dripping answer leaves one byte per second, whole and in order.
    void dripSendsTheAnswerOneByteASecond()
    {
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        QVERIFY(sim.send(QStringLiteral("drip on")));
        SerialPort port;
        QVERIFY(port.open(sim.linkPath(), 115200));
        QByteArray arrived;
        connect(&port, &SerialPort::received, this, [&arrived](const QByteArray &data) { arrived += data; });
        ModbusRtu rtu;
        port.write(rtu.buildReadHoldingRegisters(5, 1));
        // Dripping at one byte per second, the first two bytes must be exactly 01 03 on their own.
        QTRY_COMPARE_WITH_TIMEOUT(arrived.size(), 2, 5000);
        QCOMPARE(arrived, QByteArray::fromHex("0103"));
        // The seven-byte answer needs about seven seconds in all, so the test allows 8 s more.
        QTRY_COMPARE_WITH_TIMEOUT(arrived.size(), 7, 8000);
        // The whole frame arrives intact and in order: slave 1, function 3, two data bytes holding
        // 1, then its CRC.
        QCOMPARE(arrived, ModbusRtu::appendCrc(QByteArray::fromHex("0103020001")));
    }

    void endOfInputRemovesTheLink()
    {
        QString link;
        {
            SimProcess sim;
            QVERIFY2(sim.start(), qPrintable(sim.errorString()));
            link = sim.linkPath();
            // While the simulator runs, its link path is a symbolic link.
            QVERIFY(QFileInfo(link).isSymLink());
        }
        // Once SimProcess is destroyed at the end of the scope, the symbolic link must already be
        // gone.
        QVERIFY(!QFileInfo(link).isSymLink());
    }
};

QTEST_GUILESS_MAIN(TestLmvSim)
#include "tst_lmvsim.moc"
