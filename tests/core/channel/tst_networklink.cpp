#include "core/modbus/modbusrtu.h"
#include "core/channel/networklink.h"
#include "core/channel/serialport.h"
#include "support/simprocess.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QtTest>

namespace {

const QStringList overTcp{QStringLiteral("--tcp"), QStringLiteral("0")};

// A loopback port where nothing listens: one the system just handed out.
QString refusedPortName()
{
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0))
        qFatal("no free port on 127.0.0.1: %s", qPrintable(server.errorString()));
    const quint16 port = server.serverPort();
    server.close();
    return QStringLiteral("tcp://127.0.0.1:%1").arg(port);
}

// Connecting completes later; true once it is open and announced.
bool openAndWait(SerialPort &port, const QString &name)
{
    QSignalSpy states(&port, &SerialPort::stateChanged);
    if (!port.open(name, 115200))
        return false;
    const bool open = QTest::qWaitFor([&port] { return port.isOpen(); }, NetworkLink::connectTimeoutMs + 500);
    return open && !states.isEmpty() && states.constLast().at(0).toBool();
}

// One read through the channel and a master; empty when nothing valid came.
QList<quint16> readRegisters(SerialPort &port, ModbusRtu &rtu, quint16 start, quint16 count)
{
    QSignalSpy spy(&rtu, &ModbusRtu::registersRead);
    port.write(rtu.buildReadHoldingRegisters(start, count));
    if (!spy.wait(3000))
        return {};
    return spy.at(0).at(1).value<QList<quint16>>();
}

QString hexLine(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

} // namespace

// The channel over a network serial server: the simulated sensor behind a
// TCP server on the loopback address.
class TestNetworkLink : public QObject
{
    Q_OBJECT
private slots:
    // A TCP link has no rate: the rate given to open() does not matter.
    void readsAllRegisters_data()
    {
        QTest::addColumn<QStringList>("simArgs");
        QTest::addColumn<int>("slave");
        QTest::addColumn<int>("sensorBaud");
        QTest::newRow("defaults") << QStringList{} << 1 << 115200;
        QTest::newRow("sensor at 9600, slave 3")
            << QStringList{"--baud", "9600", "--slave", "3"} << 3 << 9600;
    }
    void readsAllRegisters()
    {
        QFETCH(QStringList, simArgs);
        QFETCH(int, slave);
        QFETCH(int, sensorBaud);
        SimProcess sim;
        QVERIFY2(sim.start(overTcp + simArgs), qPrintable(sim.errorString()));
        QVERIFY2(sim.linkPath().startsWith(QStringLiteral("tcp://127.0.0.1:")), qPrintable(sim.linkPath()));
        SerialPort port;
        ModbusRtu rtu;
        rtu.setSlaveAddress(quint8(slave));
        connect(&port, &SerialPort::received, &rtu, &ModbusRtu::feed);

        QVERIFY(openAndWait(port, sim.linkPath()));
        QVERIFY(port.isNetworkLink());
        QCOMPARE(port.portName(), sim.linkPath());
        QVERIFY(!sim.waitForLine(QStringLiteral("connect")).isNull());

        const QList<quint16> values = readRegisters(port, rtu, 0, 36);
        QCOMPARE(values.size(), 36);
        QCOMPARE(values.at(0), quint16(0x0102));
        QCOMPARE(values.at(5), quint16(slave));
        QCOMPARE(quint32(values.at(6)) << 16 | values.at(7), quint32(sensorBaud));
        // The request crossed unchanged.
        QVERIFY(!sim.waitForLine("rx " + hexLine(rtu.buildReadHoldingRegisters(0, 36))).isNull());
    }

    // Whatever the server sends arrives, in order, in whatever pieces, and
    // the master still finds its answer behind the noise.
    void noisyLateAnswerArrivesUnchanged()
    {
        SimProcess sim;
        QVERIFY2(sim.start(overTcp), qPrintable(sim.errorString()));
        SerialPort port;
        ModbusRtu rtu;
        connect(&port, &SerialPort::received, &rtu, &ModbusRtu::feed);
        QByteArray bytesIn;
        connect(&port, &SerialPort::received, [&bytesIn](const QByteArray &data) { bytesIn += data; });
        QVERIFY(openAndWait(port, sim.linkPath()));
        QVERIFY(sim.send(QStringLiteral("noise 0A 2B")));
        QVERIFY(sim.send(QStringLiteral("late 300")));

        QCOMPARE(readRegisters(port, rtu, 5, 1), QList<quint16>{1});
        QCOMPARE(bytesIn, QByteArray::fromHex("0A2B"
                                              "01030200017984"));
    }

    void openFailureIsReported_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("knownAtOnce");
        QTest::newRow("refused") << refusedPortName() << "对方拒绝连接（串口服务器未开启，或端口号不对）"
                                 << false;
        QTest::newRow("port 0") << "tcp://127.0.0.1:0"
                                << "端口号应为 1–65535 的整数：0" << true;
        QTest::newRow("no port") << "tcp://127.0.0.1"
                                 << "缺少端口号（应写成 tcp://主机:端口）" << true;
    }
    void openFailureIsReported()
    {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        QFETCH(bool, knownAtOnce);
        SerialPort port;
        QSignalSpy states(&port, &SerialPort::stateChanged);
        QSignalSpy errors(&port, &SerialPort::errorOccurred);

        const bool opened = port.open(name, 115200);
        if (knownAtOnce) {
            QVERIFY(!opened);
            QCOMPARE(errors.count(), 1);
        }
        QTRY_COMPARE(errors.count(), 1);
        QCOMPARE(errors.at(0).at(0).toString(), QStringLiteral("打开 %1 失败：%2").arg(name, reason));
        // Nothing more comes, not even when the attempt would have timed out.
        QTest::qWait(NetworkLink::connectTimeoutMs + 300);
        QCOMPARE(errors.count(), 1);
        QVERIFY(states.isEmpty());
        QVERIFY(!port.isOpen());
        QVERIFY(port.isNetworkLink());
        QCOMPARE(port.write(QByteArray::fromHex("010300000001840a")), qint64(-1));
    }

    // The server going away is an unasked close, as a pulled adapter: the
    // close first, then the reason; reopening is refused until the server is
    // back, and then works as before.
    void dropIsAnUnaskedCloseAndReopenWorksAfterReplug()
    {
        SimProcess sim;
        QVERIFY2(sim.start(overTcp), qPrintable(sim.errorString()));
        SerialPort port;
        QVERIFY(openAndWait(port, sim.linkPath()));
        QList<QString> reports;
        connect(&port, &SerialPort::stateChanged, [&reports](bool open) {
            reports << (open ? QStringLiteral("open") : QStringLiteral("closed"));
        });
        connect(&port, &SerialPort::errorOccurred,
                [&reports](const QString &message) { reports << message; });

        // It stays up, past the time an attempt is given, until the server goes.
        QTest::qWait(NetworkLink::connectTimeoutMs + 300);
        QVERIFY2(reports.isEmpty(), qPrintable(reports.join('|')));
        QVERIFY(port.isOpen());

        QVERIFY(sim.send(QStringLiteral("unplug")));
        QTRY_VERIFY(!reports.isEmpty());
        QTest::qWait(200); // a second report would come at once
        QCOMPARE(reports, (QList<QString>{"closed", "网络连接异常断开：对方关闭了连接"}));
        QVERIFY(!port.isOpen());
        QVERIFY(port.isNetworkLink());

        // What the reconnection does every 2 s.
        reports.clear();
        port.open(sim.linkPath(), 115200);
        QTRY_VERIFY(!reports.isEmpty());
        QCOMPARE(reports, (QList<QString>{
                              QStringLiteral("打开 %1 失败：对方拒绝连接（串口服务器未开启，或端口号不对）")
                                  .arg(sim.linkPath())}));

        QVERIFY(sim.send(QStringLiteral("replug")));
        QVERIFY(openAndWait(port, sim.linkPath()));
        ModbusRtu rtu;
        connect(&port, &SerialPort::received, &rtu, &ModbusRtu::feed);
        QCOMPARE(readRegisters(port, rtu, 5, 1), QList<quint16>{1});
    }

    // Only a real close is announced: not the end of an attempt still under
    // way, not a second close, not the destruction.
    void closeAndDestructionAnnounceOnlyARealClose()
    {
        SimProcess sim;
        QVERIFY2(sim.start(overTcp), qPrintable(sim.errorString()));
        auto *port = new SerialPort;
        QList<bool> states;
        QStringList errors;
        QObject observer;
        connect(port, &SerialPort::stateChanged, &observer, [&states](bool open) { states << open; });
        connect(port, &SerialPort::errorOccurred, &observer,
                [&errors](const QString &message) { errors << message; });

        QVERIFY(port->open(sim.linkPath(), 115200));
        QVERIFY(!port->isOpen());
        port->close(); // while connecting
        QTest::qWait(NetworkLink::connectTimeoutMs + 300);
        QVERIFY(states.isEmpty());

        QVERIFY(openAndWait(*port, sim.linkPath()));
        QVERIFY(openAndWait(*port, sim.linkPath())); // reopening closes first
        port->close();
        port->close();
        QVERIFY(openAndWait(*port, sim.linkPath()));
        delete port; // silently
        QCOMPARE(states, (QList<bool>{true, false, true, false, true}));
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join('|')));
    }
};

QTEST_GUILESS_MAIN(TestNetworkLink)
#include "tst_networklink.moc"
