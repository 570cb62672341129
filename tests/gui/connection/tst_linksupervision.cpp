#include "support/simprocess.h"
#include "support/windowdriver.h"

using namespace windowdriver;

// The connection label and the online check against the simulated sensor:
// what the user sees in each link state, and when the probe goes out.
class TestLinkSupervision : public QObject
{
    Q_OBJECT

private:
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
        // Nothing was asked yet: neither online nor offline.
        QCOMPARE(label->text(), QStringLiteral("已连接 %1 @ 115200 8N1 · 正在等待设备应答…").arg(link));
        QCOMPARE(label->styleSheet(), QStringLiteral("color:#595959;"));

        onlineProbeOption(window)->setChecked(false);
        QCOMPARE(label->text(), QStringLiteral("已连接 %1 @ 115200 8N1").arg(link));
        QCOMPARE(label->styleSheet(), QStringLiteral("color:#1a7f37;"));
        onlineProbeOption(window)->setChecked(true);

        // The first tick's probe is answered.
        QTRY_COMPARE_WITH_TIMEOUT(label->text(),
                                  QStringLiteral("已连接 %1 @ 115200 8N1 · 设备在线").arg(link), 4000);
        QCOMPARE(label->styleSheet(), QStringLiteral("color:#1a7f37;"));
        QVERIFY(!logHas(window, QStringLiteral("设备已恢复应答")));
        QVERIFY(!sim.waitForLine(QStringLiteral("rx ") + probeRequest, 1000).isNull());
        QVERIFY(!sim.waitForLine(QStringLiteral("tx 01 03 02 "), 1000).isNull());
        QTest::qWait(100);
        // Neither the probe nor its answer is traced.
        for (const QString &line : window.logLines())
            QVERIFY2(!line.contains(QStringLiteral("01 03 ")), qPrintable(line));

        click(window, "btnOpen");
        QCOMPARE(label->text(), QStringLiteral("已断开"));
        QCOMPARE(label->styleSheet(), QString());
    }

    // Online means an answer from our slave at our rate: a silent device, or
    // one at another rate, is never shown online; the first unanswered probe
    // shows it offline.
    void aDeviceThatDoesNotAnswerIsNeverOnline_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("baud");
        QTest::newRow("silent") << QStringLiteral("silent on") << 115200;
        QTest::newRow("another rate") << QString() << 9600;
    }
    void aDeviceThatDoesNotAnswerIsNeverOnline()
    {
        QFETCH(QString, control);
        QFETCH(int, baud);
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        if (!control.isEmpty())
            QVERIFY(sim.send(control));
        MainWindow window;
        QLabel *label = connectionLabel(window);
        openPort(window, sim.linkPath(), baud);

        QTest::qWait(3300); // past the first tick and its probe
        QVERIFY(!sim.waitForLine(QStringLiteral("ignore "), 1000).isNull());
        QVERIFY2(!label->text().contains(QStringLiteral("设备在线")), qPrintable(label->text()));
        QTRY_VERIFY_WITH_TIMEOUT(logHas(window, QStringLiteral("设备没有应答探测请求，判定离线")), 2000);
        QCOMPARE(label->text(), QStringLiteral("已连接 %1 @ %2 · 设备离线（查 A/B 线、地址、波特率）")
                                    .arg(sim.linkPath())
                                    .arg(baud));
        QVERIFY(!logHas(window, QStringLiteral("设备已恢复应答")));
    }

    // A device that was declared offline and answers again is back online at
    // once, and the log says so.
    void recoveryAfterSilenceIsLogged()
    {
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        MainWindow window;
        QLabel *label = connectionLabel(window);
        openPort(window, sim.linkPath());
        QTRY_VERIFY_WITH_TIMEOUT(label->text().endsWith(QStringLiteral("设备在线")), 4000);

        QVERIFY(sim.send(QStringLiteral("silent on")));
        QTRY_VERIFY_WITH_TIMEOUT(logHas(window, QStringLiteral("设备 8 秒无应答，判定离线")), 12000);
        QVERIFY(label->text().contains(QStringLiteral("设备离线")));

        QVERIFY(sim.send(QStringLiteral("silent off")));
        QTRY_VERIFY_WITH_TIMEOUT(label->text().endsWith(QStringLiteral("设备在线")), 4000);
        QCOMPARE(eventTexts(window).last(), QStringLiteral("设备已恢复应答"));
        QCOMPARE(events(window, QStringLiteral("设备 8 秒无应答，判定离线")).size(), 1);
    }

    // The probe's answer is not traced; a probe that got none must not hide
    // the next reply.
    void anUnansweredProbeDoesNotHideTheNextReply()
    {
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        QVERIFY(sim.send(QStringLiteral("silent on")));
        MainWindow window;
        openPort(window, sim.linkPath());
        QVERIFY(!sim.waitForLine(QStringLiteral("ignore silent"), 4000).isNull());
        QVERIFY(sim.send(QStringLiteral("silent off")));

        click(window, "btnReadAll");
        QTRY_VERIFY(logHas(window, QStringLiteral("参数读取成功（起始 0，36 个）")));
        const QStringList replies = window.logLines().filter(QStringLiteral("收←◆01 03 48 "));
        QCOMPARE(replies.size(), 1);
    }

    void optionOffSendsNoProbe()
    {
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        MainWindow window;
        onlineProbeOption(window)->setChecked(false);
        openPort(window, sim.linkPath());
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
        QVERIFY(sim.send(QStringLiteral("unplug")));
        QTRY_COMPARE(label->text(), QStringLiteral("串口掉线，正在重连 %1 …").arg(sim.linkPath()));

        const QString missing = QStringLiteral("/nonexistent/ttyNothing");
        openPort(window, missing);
        const QString failure = QStringLiteral("打开 %1 失败：").arg(missing);
        QVERIFY(eventTexts(window).last().startsWith(failure));
        QCOMPARE(label->text(), QStringLiteral("串口掉线，正在重连 %1 …").arg(sim.linkPath()));

        QTest::qWait(2500);
        const QString retry = QStringLiteral("打开 %1 失败：").arg(sim.linkPath());
        for (const QString &text : eventTexts(window))
            QVERIFY2(!text.startsWith(retry), qPrintable(text));
    }
};

const QString TestLinkSupervision::probeRequest = QStringLiteral("01 03 00 00 00 01 84 0A");

QTEST_MAIN(TestLinkSupervision)
#include "tst_linksupervision.moc"
