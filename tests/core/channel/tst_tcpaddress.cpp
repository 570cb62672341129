#include "core/channel/tcpaddress.h"

#include <QtTest>

class TestTcpAddress : public QObject
{
    Q_OBJECT
private slots:
    void recognisesTheNetworkForm_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("network");
        QTest::newRow("tcp") << "tcp://127.0.0.1:4001" << true;
        QTest::newRow("upper case") << "TCP://127.0.0.1:4001" << true;
        // A name that is only the scheme still counts as network, so the parser reports what is
        // missing. The match ignores case but needs both slashes and the tcp scheme.
        QTest::newRow("malformed still network") << "tcp://" << true;
        QTest::newRow("tty") << "/dev/ttyUSB0" << false;
        QTest::newRow("windows") << "COM3" << false;
        QTest::newRow("one slash") << "tcp:/127.0.0.1:4001" << false;
        QTest::newRow("other scheme") << "udp://127.0.0.1:4001" << false;
    }
    void recognisesTheNetworkForm()
    {
        QFETCH(QString, name);
        QFETCH(bool, network);
        // Only the bool classification is compared here; no address is parsed.
        QCOMPARE(isTcpPortName(name), network);
    }

    void acceptsHostAndPort_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::newRow("ipv4") << "tcp://192.168.1.200:4001"
                              << "192.168.1.200" << 4001;
        QTest::newRow("host name") << "tcp://serial-server.plant.local:502"
                                   << "serial-server.plant.local" << 502;
        // The rows expect the brackets stripped from an IPv6 host, and "0502" read as decimal 502,
        // not octal.
        QTest::newRow("ipv6 in brackets") << "tcp://[fe80::1]:8899"
                                          << "fe80::1" << 8899;
        QTest::newRow("lowest port") << "tcp://127.0.0.1:1"
                                     << "127.0.0.1" << 1;
        QTest::newRow("highest port") << "tcp://127.0.0.1:65535"
                                      << "127.0.0.1" << 65535;
        QTest::newRow("leading zero") << "tcp://127.0.0.1:0502"
                                      << "127.0.0.1" << 502;
        QTest::newRow("upper-case scheme") << "TCP://127.0.0.1:4001"
                                           << "127.0.0.1" << 4001;
    }
    void acceptsHostAndPort()
    {
        QFETCH(QString, name);
        QFETCH(QString, host);
        QFETCH(int, port);
        TcpAddress address;
        // error starts out non-empty, so the last check proves that a successful parse clears the
        // message and does not just leave it alone.
        QString error = QStringLiteral("stale");
        QVERIFY(parseTcpPortName(name, &address, &error));
        QCOMPARE(address.host, host);
        // The 65535 row needs the stored port to hold that value after the cast to int.
        QCOMPARE(int(address.port), port);
        QVERIFY(error.isEmpty());
    }

    // Each refusal names what is wrong.
    void refusesMalformedNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        const QString missingPort = QStringLiteral("缺少端口号");
        const QString badPort = QStringLiteral("端口号应为 1–65535 的整数");
        QTest::newRow("not network") << "/dev/ttyUSB0"
                                     << "网络端口应写成 tcp://主机:端口";
        QTest::newRow("nothing after scheme") << "tcp://" << missingPort;
        QTest::newRow("no port") << "tcp://127.0.0.1" << missingPort;
        QTest::newRow("empty port") << "tcp://127.0.0.1:" << missingPort;
        QTest::newRow("no host") << "tcp://:4001"
                                 << "缺少主机名或 IP 地址";
        QTest::newRow("port 0") << "tcp://127.0.0.1:0" << badPort;
        QTest::newRow("port too big") << "tcp://127.0.0.1:65536" << badPort;
        // A value that overflows 32 bits must be refused with the range reason, not wrapped into a
        // valid port.
        QTest::newRow("port far too big") << "tcp://127.0.0.1:99999999999" << badPort;
        QTest::newRow("signed port") << "tcp://127.0.0.1:+502" << badPort;
        QTest::newRow("port with blank") << "tcp://127.0.0.1: 502" << badPort;
        QTest::newRow("port with path") << "tcp://127.0.0.1:502/" << badPort;
        QTest::newRow("port not a number") << "tcp://127.0.0.1:modbus" << badPort;
        QTest::newRow("ipv4 out of range") << "tcp://192.168.1.300:4001"
                                           << "IP 地址无效：192.168.1.300";
        QTest::newRow("ipv4 too short") << "tcp://192.168.1:4001"
                                        << "IP 地址无效：192.168.1";
        QTest::newRow("user part") << "tcp://admin@192.168.1.200:4001"
                                   << "主机名中有非法字符“@”";
        QTest::newRow("blank in host") << "tcp://serial server:4001"
                                       << "主机名中有非法字符“ ”";
        // Without brackets, the colons of an IPv6 address can't be told apart from the port
        // separator, so the name is refused.
        QTest::newRow("ipv6 without brackets") << "tcp://fe80::1:8899"
                                               << "IPv6 地址应写在方括号内";
        QTest::newRow("ipv6 unclosed") << "tcp://[fe80::1:8899"
                                       << "IPv6 地址缺少右方括号";
        QTest::newRow("ipv6 without port") << "tcp://[fe80::1]" << missingPort;
        QTest::newRow("ipv6 invalid") << "tcp://[fe80:::x]:8899"
                                      << "IPv6 地址无效：fe80:::x";
        // Brackets are kept for IPv6: an IPv4 address inside them is reported as an invalid IPv6
        // address.
        QTest::newRow("brackets around ipv4") << "tcp://[127.0.0.1]:4001"
                                              << "IPv6 地址无效：127.0.0.1";
    }
    void refusesMalformedNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        TcpAddress address;
        // host is preset so the last check proves that a refused name leaves the caller's address
        // unchanged.
        address.host = QStringLiteral("untouched");
        QString error;
        QVERIFY(!parseTcpPortName(name, &address, &error));
        // contains lets the message carry extra detail around the reason; the full error is
        // printed if the check fails.
        QVERIFY2(error.contains(reason), qPrintable(error));
        QCOMPARE(address.host, QStringLiteral("untouched"));
    }
};

QTEST_GUILESS_MAIN(TestTcpAddress)
#include "tst_tcpaddress.moc"
