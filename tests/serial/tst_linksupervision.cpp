/*
 * These tests drive a MainWindow against a simulated sensor process and check four things: the
 * connection label's text and colour, the event log, the probes the simulator reports receiving
 * and the answers it reports sending. Each test starts its own SimProcess and opens the window's
 * port on the simulator's link path. It then waits with the QTRY macros for changes driven by the
 * window's timers. init() deletes the settings file before every test, so each one starts from the
 * options a fresh window gets, with the online check enabled.
 */
#include "support/simprocess.h"
#include "support/windowdriver.h"

using namespace windowdriver;

// The connection label and the online check against the simulated sensor:
// what the user sees in each link state, and when the probe goes out.
class TestLinkSupervision : public QObject
{
    Q_OBJECT

private:
    // The online-check menu action is found by its visible text. qFatal ends the whole run if no
    // action matches, and the return after it is never reached.
    static QAction *onlineProbeOption(const MainWindow &window)
    {
        for (QAction *action : window.findChildren<QAction *>()) {
            if (action->text() == QStringLiteral("设备在线检测（空闲每 3 秒探活）"))
                return action;
        }
        qFatal("no online-check option");
        return nullptr;
    }

    static const QString probeRequest;

private slots:
    void initTestCase() { appidentity::applyToApplication(); }
    // QSettings() here resolves against the identity applied in initTestCase, which runs first.
    // Removing its file keeps options saved by one test out of the next.
    void init() { QFile::remove(QSettings().fileName()); }

    void labelShowsEachConnectedLook()
    {
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        MainWindow window;
        QLabel *label = connectionLabel(window);
        QCOMPARE(label->text(), QStringLiteral("已断开"));
        QCOMPARE(label->styleSheet(), QString());

        openPort(window, sim.linkPath());
        const QString link = sim.linkPath();
        QCOMPARE(label->text(),
                 QStringLiteral("已连接 %1 @ 115200 · 设备离线（查 A/B 线、地址、波特率）").arg(link));
        QCOMPARE(label->styleSheet(), QStringLiteral("color:#b42318;"));

        // With the check off, the online suffix disappears and the label turns green. Turning it
        // back on restarts probing.
        onlineProbeOption(window)->setChecked(false);
        QCOMPARE(label->text(), QStringLiteral("已连接 %1 @ 115200 8N1").arg(link));
        QCOMPARE(label->styleSheet(), QStringLiteral("color:#1a7f37;"));
        onlineProbeOption(window)->setChecked(true);

        // The first tick finds less than 8 s since the open; its probe is answered.
        QTRY_COMPARE_WITH_TIMEOUT(label->text(),
                                  QStringLiteral("已连接 %1 @ 115200 8N1 · 设备在线").arg(link), 4000);
        QCOMPARE(label->styleSheet(), QStringLiteral("color:#1a7f37;"));
        QCOMPARE(events(window, QStringLiteral("设备已恢复应答")).size(), 1);
        // The simulator must log the probe it received and a function-3 answer that carries two
        // data bytes.
        QVERIFY(!sim.waitForLine(QStringLiteral("rx ") + probeRequest, 1000).isNull());
        QVERIFY(!sim.waitForLine(QStringLiteral("tx 01 03 02 "), 1000).isNull());
        // The short wait lets any trace lines reach the log before the loop asserts that none of
        // them show the probe or its answer.
        QTest::qWait(100);
        // Neither the probe nor its answer is traced.
        for (const QString &line : window.logLines())
            QVERIFY2(!line.contains(QStringLiteral("01 03 ")), qPrintable(line));

        // btnOpen toggles the port. On an open port it closes it, and the label falls back to the
        // plain disconnected text with no style.
        click(window, "btnOpen");
        QCOMPARE(label->text(), QStringLiteral("已断开"));
        QCOMPARE(label->styleSheet(), QString());
    }

    // Opening counts as an answer, so a silent device is online at the first
    // tick and offline only at the third, 9 s after the open.
    void silentDeviceGoesOfflineAndAnAnswerBringsItBackQuietly()
    {
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        // Silence is set before the window exists, so the simulator ignores every probe from the
        // very first one.
        QVERIFY(sim.send(QStringLiteral("silent on")));
        MainWindow window;
        QLabel *label = connectionLabel(window);
        openPort(window, sim.linkPath());

        // The first tick, within 4 s, logs recovery although nothing answered. Here the
        // simulator's "ignore silent" line confirms the probe was really dropped.
        QTRY_VERIFY_WITH_TIMEOUT(logHas(window, QStringLiteral("设备已恢复应答")), 4000);
        QVERIFY(label->text().endsWith(QStringLiteral("设备在线")));
        QVERIFY(!sim.waitForLine(QStringLiteral("ignore silent"), 1000).isNull());

        // The 7 s allowance covers the ticks at 6 s and 9 s. Only at 9 s has the device been
        // silent for more than the 8 s limit.
        QTRY_VERIFY_WITH_TIMEOUT(logHas(window, QStringLiteral("设备 8 秒无应答，判定离线")), 7000);
        QVERIFY(label->text().contains(QStringLiteral("设备离线")));

        QVERIFY(sim.send(QStringLiteral("silent off")));
        QTRY_VERIFY_WITH_TIMEOUT(label->text().endsWith(QStringLiteral("设备在线")), 4000);
        const QStringList texts = eventTexts(window);
        // The return to online after "silent off" adds no event. The offline event therefore stays
        // last, and the earlier recovery is still the only one.
        QCOMPARE(texts.last(), QStringLiteral("设备 8 秒无应答，判定离线"));
        QCOMPARE(events(window, QStringLiteral("设备已恢复应答")).size(), 1);
    }

    void optionOffSendsNoProbe()
    {
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        MainWindow window;
        onlineProbeOption(window)->setChecked(false);
        openPort(window, sim.linkPath());
        // 3.5 s covers the first 3 s tick. With the option off, no "rx " line may have appeared at
        // the simulator.
        QTest::qWait(3500);
        QVERIFY(sim.waitForLine(QStringLiteral("rx "), 0).isNull());
        QCOMPARE(connectionLabel(window)->text(),
                 QStringLiteral("已连接 %1 @ 115200 8N1").arg(sim.linkPath()));
    }

    // The open button during a reconnection ends it, even when that open fails.
    void openButtonEndsTheReconnection()
    {
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        MainWindow window;
        QLabel *label = connectionLabel(window);
        openPort(window, sim.linkPath());
        // "unplug" drops the link and puts the window into its reconnect state for the simulator's
        // link path.
        QVERIFY(sim.send(QStringLiteral("unplug")));
        QTRY_COMPARE(label->text(), QStringLiteral("串口掉线，正在重连 %1 …").arg(sim.linkPath()));

        const QString missing = QStringLiteral("/nonexistent/ttyNothing");
        openPort(window, missing);
        const QString failure = QStringLiteral("打开 %1 失败：").arg(missing);
        // Opening a missing device fails and is logged, but the label keeps showing the reconnect
        // text for the first link.
        QVERIFY(eventTexts(window).last().startsWith(failure));
        QCOMPARE(label->text(), QStringLiteral("串口掉线，正在重连 %1 …").arg(sim.linkPath()));

        // For 2.5 s no failed retry on the original link may appear, which shows the reconnection
        // loop stopped.
        QTest::qWait(2500);
        const QString retry = QStringLiteral("打开 %1 失败：").arg(sim.linkPath());
        for (const QString &text : eventTexts(window))
            QVERIFY2(!text.startsWith(retry), qPrintable(text));
    }
};

// This is the probe frame exactly as the simulator prints it after "rx ". The test checks that the
// simulator receives it and that the window's log never shows it.
const QString TestLinkSupervision::probeRequest = QStringLiteral("01 03 00 00 00 01 84 0A");

QTEST_MAIN(TestLinkSupervision)
#include "tst_linksupervision.moc"
