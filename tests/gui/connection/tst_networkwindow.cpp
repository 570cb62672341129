/*
 * Drives the main window over a TCP link to the simulated sensor, from typing the address to
 * reading, writing, sampling and losing the connection. Static helpers start the sim in TCP mode,
 * type an address and click open, and check the baud box that a network address disables. Opening
 * completes after the click returns, so tests wait for 关闭串口 before using the link. Refused,
 * malformed and dropped links are checked through the event log, the status label and its colour.
 */
#include "core/device/deviceconnection.h"
#include "core/language.h"
#include "support/simprocess.h"
#include "support/windowdriver.h"

#include <QTcpServer>

using namespace windowdriver;

// The window on a sensor behind a network serial server, simulated by
// lmv-sim --tcp on the loopback address: the address typed into the port box,
// the features over the link, a refused and a dropped connection. Nothing
// here connects anywhere but 127.0.0.1.
class TestNetworkWindow : public QObject
{
    Q_OBJECT

private:
    static QString baudTip() { return QStringLiteral("网络串口服务器的波特率在服务器上设置，这里不起作用"); }

    // On failure the sim's error goes to the warning log and false is returned, so the caller's
    // QVERIFY fails with the reason visible.
    static bool started(SimProcess &sim)
    {
        if (sim.start({QStringLiteral("--tcp"), QStringLiteral("0")}))
            return true;
        qWarning("%s", qPrintable(sim.errorString()));
        return false;
    }

    static void showActive(MainWindow &window)
    {
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
    }

    // Types the address and clicks 打开串口, as a user would.
    static void typeAndOpen(MainWindow &window, const QString &address)
    {
        typeIntoPortBox(widget<QComboBox>(window, "cmbPort"), address);
        click(window, "btnOpen");
    }

    // Waits until the button reads 关闭串口, because the TCP connect completes after the click
    // returns.
    static void openConnected(MainWindow &window, const SimProcess &sim)
    {
        showActive(window);
        typeAndOpen(window, sim.linkPath());
        QTRY_COMPARE(widget<QPushButton>(window, "btnOpen")->text(), QStringLiteral("关闭串口"));
    }

    // A port on 127.0.0.1 where nothing listens: connecting is refused.
    static quint16 refusingPort()
    {
        // Port 0 lets the system choose a free port. Closing the server leaves that port with no
        // listener, so a connect to it is refused.
        QTcpServer server;
        if (!server.listen(QHostAddress::LocalHost, 0))
            qFatal("no free port on 127.0.0.1");
        const quint16 port = server.serverPort();
        server.close();
        return port;
    }

    // Holds whether or not the link is open: it is called after a refusal, while connected, while
    // reconnecting and before any open.
    static void verifyBaudBoxOffForTheNetwork(const MainWindow &window)
    {
        auto *baud = widget<QComboBox>(window, "cmbBaud");
        QVERIFY(!baud->isEnabled());
        QCOMPARE(baud->toolTip(), baudTip());
    }

    static QString statusText(const MainWindow &window)
    {
        return widget<QLabel>(window, "labStatus")->text();
    }

private slots:
    void initTestCase() { appidentity::applyToApplication(); }
    // Empty settings keep an address remembered by one test out of the next test's port box.
    void init() { QFile::remove(QSettings().fileName()); }

    // The interface language changes while the server is being reached: the
    // button keeps saying so, in the new language, until the link is up.
    void languageSwitchKeepsTheConnectingLook()
    {
        SimProcess sim;
        QVERIFY(started(sim));
        MainWindow window;
        showActive(window);
        typeAndOpen(window, sim.linkPath());
        // What the language menu does, delivered before the connection can complete.
        language::apply(UiLanguage::English);
        // The posted LanguageChange events are delivered now, before the event loop can complete
        // the connection, so the window retranslates while still connecting.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
        auto *open = widget<QPushButton>(window, "btnOpen");
        // Both values are captured before the wait, because afterwards the button already shows
        // the connected text.
        const QString connectingText = open->text();
        const bool enabledWhileConnecting = open->isEnabled();
        QTRY_COMPARE(open->text(), QStringLiteral("Close port"));
        const QString connectedLabel = connectionLabel(window)->text();
        // Chinese is restored before the checks, since a failing QCOMPARE returns at once and the
        // later tests compare Chinese texts.
        language::apply(UiLanguage::Chinese);
        QCOMPARE(connectingText, QStringLiteral("Connecting…"));
        QVERIFY(!enabledWhileConnecting);
        QVERIFY2(connectedLabel.startsWith(QStringLiteral("Connected %1").arg(sim.linkPath())),
                 qPrintable(connectedLabel));
    }

    // Connecting takes a moment: meanwhile the button says so and takes no
    // second click.
    void typedAddressConnectsAndReadsAll()
    {
        SimProcess sim;
        QVERIFY(started(sim));
        // The read below must find this 37 in the 输出延时 row; 24 is 0x18, the register the batch
        // write writes for that parameter.
        QVERIFY(sim.send(QStringLiteral("set 24 37")));
        MainWindow window;
        showActive(window);
        typeAndOpen(window, sim.linkPath());
        auto *open = widget<QPushButton>(window, "btnOpen");
        // Checked right after the click: while connecting, the button says so and is disabled, and
        // so is the port box.
        QCOMPARE(open->text(), QStringLiteral("正在连接…"));
        QVERIFY(!open->isEnabled());
        QVERIFY(!widget(window, "cmbPort")->isEnabled());

        QTRY_COMPARE(open->text(), QStringLiteral("关闭串口"));
        QVERIFY(open->isEnabled());
        QVERIFY(!sim.waitForLine(QStringLiteral("connect")).isNull());
        // For a network link the log names the server instead of a rate and framing.
        QVERIFY(
            logHas(window, QStringLiteral("打开 %1 成功（网络串口服务器，从机地址 1）").arg(sim.linkPath())));
        QCOMPARE(connectionLabel(window)->text(),
                 QStringLiteral("已连接 %1 · 正在等待设备应答…").arg(sim.linkPath()));
        verifyBaudBoxOffForTheNetwork(window);

        click(window, "btnReadAll");
        QTRY_VERIFY(logHas(window, QStringLiteral("参数读取成功（起始 0，36 个）")));
        const QList<QTableWidgetItem *> rows = widget<QTableWidget>(window, "tblParams")
                                                   ->findItems(QStringLiteral("输出延时"), Qt::MatchExactly);
        QVERIFY(!rows.isEmpty());
        QCOMPARE(widget<QTableWidget>(window, "tblParams")->item(rows.first()->row(), 1)->text(),
                 QStringLiteral("37"));
        // 01 03 00 00 00 24 asks slave 1 for 0x24 = 36 registers from 0, the range the log line
        // reports.
        QVERIFY(sim.lines().contains(QStringLiteral("rx 01 03 00 00 00 24 45 D1")));
    }

    void batchWriteGoesThrough()
    {
        SimProcess sim;
        QVERIFY(started(sim));
        MainWindow window;
        openConnected(window, sim);
        setValueText(window, QStringLiteral("输出延时"), QStringLiteral("20"));
        click(window, "btnWriteParam");
        QTRY_VERIFY_WITH_TIMEOUT(logHas(window, QStringLiteral("批量写入结束：成功 1 个，失败 0 个")), 3000);
        // 01 06 00 18 00 14 writes 0x14 = 20 to register 0x18, and the sim also saw a one-register
        // read of 0x18.
        QVERIFY(!sim.waitForLine(QStringLiteral("rx 01 06 00 18 00 14 "), 0).isNull());
        QVERIFY(!sim.waitForLine(QStringLiteral("rx 01 03 00 18 00 01 "), 0).isNull());
    }

    // The server's serial side keeps its rate, so the port is not reopened;
    // the user is told to set the server.
    void baudWriteWarnsAndKeepsTheConnection()
    {
        SimProcess sim;
        QVERIFY(started(sim));
        MainWindow window;
        openConnected(window, sim);
        setValueText(window, QStringLiteral("波特率"), QStringLiteral("9600"));
        click(window, "btnWriteParam");

        const QString summary = QStringLiteral("批量写入结束：成功 1 个，失败 0 个");
        QTRY_VERIFY_WITH_TIMEOUT(logHas(window, summary), 3000);
        // The device itself still receives the new rate.
        QVERIFY(!sim.waitForLine(QStringLiteral("baud 9600"), 0).isNull());
        const QString warning = QStringLiteral(
            "设备波特率已改为 9600：网络串口服务器的串口侧不会跟着改，请在服务器上另行设为 9600");
        const QStringList texts = eventTexts(window);
        // The warning comes straight after the summary, with nothing else between or after.
        QCOMPARE(texts.mid(texts.indexOf(summary)), QStringList({summary, warning}));
        QCOMPARE(statusText(window), warning);
        QCOMPARE(widget<QLabel>(window, "labStatus")->styleSheet(), QStringLiteral("color:#b42318;"));
        // No reopen and no verification later either.
        QTest::qWait(DeviceConnection::verifyTimeoutMs + 300);
        QCOMPARE(eventTexts(window).mid(texts.indexOf(summary)), QStringList({summary, warning}));
        QCOMPARE(widget<QPushButton>(window, "btnOpen")->text(), QStringLiteral("关闭串口"));
        // The sim never saw the TCP link drop.
        QVERIFY(!sim.lines().contains(QStringLiteral("disconnect")));
    }

    void samplingRuns()
    {
        SimProcess sim;
        QVERIFY(started(sim));
        MainWindow window;
        openConnected(window, sim);
        click(window, "btnCurveStart");
        // Two replies carrying 4 data bytes in turn, each within a second, show that sampling
        // repeats over the link.
        QVERIFY(!sim.waitForLine(QStringLiteral("tx 01 03 04 "), 1000).isNull());
        QVERIFY(!sim.waitForLine(QStringLiteral("tx 01 03 04 "), 1000).isNull());
        QCOMPARE(widget<QPushButton>(window, "btnCurveStart")->text(), QStringLiteral("停止采集"));
        QTRY_VERIFY(connectionLabel(window)->text().endsWith(QStringLiteral("设备在线")));
        click(window, "btnCurveStart");
        QCOMPARE(widget<QPushButton>(window, "btnCurveStart")->text(), QStringLiteral("开始采集"));
    }

    // Like a missing adapter: reported, and not tried again by itself.
    void refusedConnectionIsReported()
    {
        const QString address = QStringLiteral("tcp://127.0.0.1:%1").arg(refusingPort());
        MainWindow window;
        showActive(window);
        typeAndOpen(window, address);

        const QString prefix = QStringLiteral("打开 %1 失败：").arg(address);
        // The failure event arrives only once the refusal comes back.
        QTRY_VERIFY(!eventsStartingWith(window, prefix).isEmpty());
        const QString failed = eventsStartingWith(window, prefix).first();
        auto *open = widget<QPushButton>(window, "btnOpen");
        QCOMPARE(open->text(), QStringLiteral("打开串口"));
        QVERIFY(open->isEnabled());
        QCOMPARE(statusText(window), failed);
        QCOMPARE(widget<QLabel>(window, "labStatus")->styleSheet(), QStringLiteral("color:#b42318;"));
        QCOMPARE(connectionLabel(window)->text(), QStringLiteral("已断开"));
        verifyBaudBoxOffForTheNetwork(window);
        QTest::qWait(DeviceConnection::reconnectIntervalMs + 300);
        QCOMPARE(eventsStartingWith(window, prefix), QStringList{failed});
    }

    // Refused before any connection is tried, with what is wrong in it.
    void malformedAddressIsRefused_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("reason");
        // Each reason is checked verbatim. 70000 exceeds 65535, 127.0.1 has three parts, and
        // ::1:502 is ambiguous without brackets because IPv6 uses colons itself.
        QTest::newRow("no port") << "tcp://127.0.0.1"
                                 << "缺少端口号（应写成 tcp://主机:端口）";
        QTest::newRow("port too high") << "tcp://127.0.0.1:70000"
                                       << "端口号应为 1–65535 的整数：70000";
        QTest::newRow("short address") << "tcp://127.0.1:502"
                                       << "IP 地址无效：127.0.1";
        QTest::newRow("bare IPv6") << "tcp://::1:502"
                                   << "IPv6 地址应写在方括号内（tcp://[地址]:端口）";
    }
    void malformedAddressIsRefused()
    {
        QFETCH(QString, address);
        QFETCH(QString, reason);
        MainWindow window;
        showActive(window);
        typeAndOpen(window, address);
        const QString refused = QStringLiteral("打开 %1 失败：%2").arg(address, reason);
        // Checked without waiting, so the address check runs within the click.
        QCOMPARE(eventTexts(window).last(), refused);
        QCOMPARE(statusText(window), refused);
        QCOMPARE(widget<QLabel>(window, "labStatus")->styleSheet(), QStringLiteral("color:#b42318;"));
        QCOMPARE(widget<QPushButton>(window, "btnOpen")->text(), QStringLiteral("打开串口"));
        QVERIFY(widget(window, "btnOpen")->isEnabled());
    }

    // The baud box follows what the port box shows before anything opens.
    void typingAnAddressTurnsTheBaudBoxOff()
    {
        MainWindow window;
        showActive(window);
        auto *ports = widget<QComboBox>(window, "cmbPort");
        typeIntoPortBox(ports, QStringLiteral("tcp://127.0.0.1:502"));
        verifyBaudBoxOffForTheNetwork(window);
        // A device path turns the baud box back on and clears the tip.
        typeIntoPortBox(ports, QStringLiteral("/dev/ttyUSB0"));
        QVERIFY(widget(window, "cmbBaud")->isEnabled());
        QCOMPARE(widget(window, "cmbBaud")->toolTip(), QString());
    }

    void droppedConnectionIsReconnected()
    {
        SimProcess sim;
        QVERIFY(started(sim));
        MainWindow window;
        openConnected(window, sim);
        const QString address = sim.linkPath();
        const int before = eventTexts(window).size();

        QVERIFY(sim.send(QStringLiteral("unplug")));
        const QString reconnecting = QStringLiteral("网络连接断开，正在重连 %1 …").arg(address);
        QTRY_COMPARE(connectionLabel(window)->text(), reconnecting);
        QCOMPARE(statusText(window), reconnecting);
        // Events after the drop come in this order: port closed, the reconnect notice, then the
        // disconnect reason.
        const QStringList dropped = eventTexts(window).mid(before);
        QCOMPARE(dropped.value(0), QStringLiteral("串口已关闭"));
        QCOMPARE(
            dropped.value(1),
            QStringLiteral("网络连接断开，正在自动重连 %1 …（网络串口服务器恢复后会自动接上）").arg(address));
        QVERIFY2(dropped.value(2).startsWith(QStringLiteral("网络连接异常断开：")),
                 qPrintable(dropped.join('|')));
        // While reconnecting, the button offers 打开串口 again.
        QCOMPARE(widget<QPushButton>(window, "btnOpen")->text(), QStringLiteral("打开串口"));
        verifyBaudBoxOffForTheNetwork(window);
        // Attempts meet a refusal meanwhile.
        QTRY_VERIFY_WITH_TIMEOUT(
            !eventsStartingWith(window, QStringLiteral("打开 %1 失败：").arg(address)).isEmpty(), 3000);
        // A refused attempt does not end the reconnection: the label still says reconnecting.
        QCOMPARE(connectionLabel(window)->text(), reconnecting);

        QVERIFY(sim.send(QStringLiteral("replug")));
        QTRY_VERIFY_WITH_TIMEOUT(logHas(window, QStringLiteral("已自动重连 %1").arg(address)), 3000);
        QCOMPARE(widget<QPushButton>(window, "btnOpen")->text(), QStringLiteral("关闭串口"));
        // 设备在线 needs a reply after the reconnect, hence the longer wait.
        QTRY_COMPARE_WITH_TIMEOUT(connectionLabel(window)->text(),
                                  QStringLiteral("已连接 %1 · 设备在线").arg(address), 8000);
        verifyBaudBoxOffForTheNetwork(window);
    }

    // An address that opened stays an item through a refresh and a restart.
    void openedAddressIsRemembered()
    {
        SimProcess sim;
        QVERIFY(started(sim));
        const QString address = sim.linkPath();
        {
            MainWindow window;
            openConnected(window, sim);
            click(window, "btnOpen");
            click(window, "btnRefresh");
            // After closing and a refresh, the typed address stays the current text.
            QCOMPARE(widget<QComboBox>(window, "cmbPort")->currentText(), address);
            window.close();
        }
        MainWindow again;
        auto *ports = widget<QComboBox>(again, "cmbPort");
        QCOMPARE(ports->currentText(), address);
        // The address is also an item whose data is the address, not only typed text.
        QVERIFY(ports->findData(address) >= 0);
        verifyBaudBoxOffForTheNetwork(again);
        // The restored address opens without being typed again.
        click(again, "btnOpen");
        QTRY_COMPARE(widget<QPushButton>(again, "btnOpen")->text(), QStringLiteral("关闭串口"));
    }
};

QTEST_MAIN(TestNetworkWindow)
#include "tst_networkwindow.moc"
