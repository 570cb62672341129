/*
 * Checks what the window does when the simulated adapter is pulled and plugged back in. It checks
 * the order of the log lines, the connection label and the status line while reconnecting, how far
 * apart the reopen attempts are, and that the event loop keeps running. The window's recovery of
 * sampling and of a pending parameter write is also checked. Each test slices the log from an
 * index taken just before the unplug, so only new entries are compared. The indexOf helper finds
 * the reopen failures in the log so the time between them can be measured.
 */
#include "support/simprocess.h"
#include "support/windowdriver.h"

using namespace windowdriver;

// Pulling the adapter and plugging it back in, against the simulated sensor:
// what the log, the status line and the connection label say, how often the
// window tries again, and that it stays responsive meanwhile.
class TestReconnect : public QObject
{
    Q_OBJECT

private:
    // Returns the first index at or after from whose text starts with prefix, or -1 if there is
    // none; a from at or past the end returns -1.
    static int indexOf(const QStringList &texts, const QString &prefix, int from = 0)
    {
        for (int i = from; i < texts.size(); ++i) {
            if (texts.at(i).startsWith(prefix))
                return i;
        }
        return -1;
    }

private slots:
    // Sets the application identity once, so every window's QSettings points at the same file that
    // init() deletes.
    void initTestCase() { appidentity::applyToApplication(); }
    void init() { QFile::remove(QSettings().fileName()); }

    void unplugRetriesEveryTwoSecondsAndReplugReconnects()
    {
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        MainWindow window;
        const QString link = sim.linkPath();
        openPort(window, link);
        // Log entries before the unplug are counted so later slices start at the first new entry.
        const int before = eventTexts(window).size();

        int heartbeats = 0;
        QTimer heartbeat;
        connect(&heartbeat, &QTimer::timeout, [&heartbeats] { ++heartbeats; });
        // A 100 ms timer counts turns of the event loop; a loop blocked by reopen attempts would
        // count too few.
        heartbeat.start(100);

        QVERIFY(sim.send(QStringLiteral("unplug")));
        QLabel *label = connectionLabel(window);
        QTRY_COMPARE(label->text(), QStringLiteral("串口掉线，正在重连 %1 …").arg(link));
        QCOMPARE(label->styleSheet(), QStringLiteral("color:#b42318;"));
        // QStringList::value returns an empty string past the end, so a missing entry fails the
        // comparison instead of crashing.
        const QStringList dropped = eventTexts(window).mid(before);
        QCOMPARE(dropped.value(0), QStringLiteral("串口已关闭"));
        QCOMPARE(dropped.value(1),
                 QStringLiteral("串口掉线，正在自动重连 %1 …（插回 USB-485 后会自动接上）").arg(link));
        QVERIFY2(dropped.value(2).startsWith(QStringLiteral("串口异常断开：")),
                 qPrintable(dropped.join('|')));
        // The disconnect text stays off the status line while reconnecting.
        QCOMPARE(widget<QLabel>(window, "labStatus")->text(),
                 QStringLiteral("串口掉线，正在重连 %1 …").arg(link));

        QElapsedTimer clock;
        clock.start();
        const QString failed = QStringLiteral("打开 %1 失败：").arg(link);
        // The first failed reopen must appear within 3 s of the drop being seen.
        QTRY_COMPARE_WITH_TIMEOUT(indexOf(eventTexts(window), failed, before) >= 0, true, 3000);
        const qint64 firstAttempt = clock.elapsed();
        QTRY_VERIFY_WITH_TIMEOUT(
            indexOf(eventTexts(window), failed, indexOf(eventTexts(window), failed, before) + 1) >= 0, 3000);
        const qint64 secondAttempt = clock.elapsed();
        // Retries are about two seconds apart; requiring more than 1500 ms leaves room for timer
        // jitter and still rules out immediate retries.
        QVERIFY2(secondAttempt - firstAttempt > 1500,
                 qPrintable(QString::number(secondAttempt - firstAttempt)));
        QCOMPARE(label->text(), QStringLiteral("串口掉线，正在重连 %1 …").arg(link));

        QVERIFY(sim.send(QStringLiteral("replug")));
        QTRY_VERIFY_WITH_TIMEOUT(logHas(window, QStringLiteral("已自动重连 %1（115200 8N1）").arg(link)),
                                 3000);
        QCOMPARE(widget<QPushButton>(window, "btnOpen")->text(), QStringLiteral("关闭串口"));
        // After the reconnect the label reports the link at 115200 8N1 and says it is waiting for
        // the device to answer.
        QCOMPARE(label->text(), QStringLiteral("已连接 %1 @ 115200 8N1 · 正在等待设备应答…").arg(link));
        QCOMPARE(widget<QLabel>(window, "labStatus")->text(),
                 QStringLiteral("已自动重连 %1（115200 8N1）").arg(link));
        // About 5 s passed; a frozen event loop would have counted far fewer beats.
        QVERIFY2(heartbeats > 30, qPrintable(QString::number(heartbeats)));
    }

    // Sampling stops with the port and starts afresh, in a new recording,
    // after the reconnection.
    void unplugWhileSamplingRestartsItAfterReplug()
    {
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        MainWindow window;
        const QString link = sim.linkPath();
        openPort(window, link);
        click(window, "btnCurveStart");
        // waitForLine returns a null string on timeout, so a non-null result means the simulator
        // logged a line with this prefix within 1 s.
        QVERIFY(!sim.waitForLine(QStringLiteral("tx 01 03 04 "), 1000).isNull());
        // The answer is taken (and its value logged) a turn of the event loop after it arrived.
        QTRY_VERIFY(widget<QLabel>(window, "labDistance")->text() != QStringLiteral("--"));
        // Empty if no recording started; the later check only needs it to differ from the new
        // file.
        const QString firstCsv = eventsStartingWith(window, QStringLiteral("开始记录 CSV：")).value(0);
        const int before = eventTexts(window).size();

        QVERIFY(sim.send(QStringLiteral("unplug")));
        QTRY_COMPARE(widget<QPushButton>(window, "btnOpen")->text(), QStringLiteral("打开串口"));
        const QStringList dropped = eventTexts(window).mid(before);
        QCOMPARE(dropped.value(0), QStringLiteral("串口已关闭"));
        // Here the drop stops sampling, so the stop and the CSV save come between the closed
        // message and the reconnect notice.
        QCOMPARE(dropped.value(1), QStringLiteral("停止采集"));
        QVERIFY2(dropped.value(2).startsWith(QStringLiteral("CSV 已保存（")), qPrintable(dropped.join('|')));
        QCOMPARE(dropped.value(3),
                 QStringLiteral("串口掉线，正在自动重连 %1 …（插回 USB-485 后会自动接上）").arg(link));
        QVERIFY2(dropped.value(4).startsWith(QStringLiteral("串口异常断开：")),
                 qPrintable(dropped.join('|')));
        QCOMPARE(widget<QPushButton>(window, "btnCurveStart")->text(), QStringLiteral("开始采集"));

        QVERIFY(sim.send(QStringLiteral("replug")));
        const QString reconnected = QStringLiteral("已自动重连 %1（115200 8N1）").arg(link);
        QTRY_VERIFY_WITH_TIMEOUT(logHas(window, reconnected), 3000);
        const QStringList texts = eventTexts(window);
        // An exact match is found, and the very next entry must be the sampling restart at the 200
        // ms interval.
        const int at = texts.indexOf(reconnected);
        QCOMPARE(texts.value(at + 1), QStringLiteral("开始采集「实测距离」，间隔 200 ms"));
        const QStringList recordings = eventsStartingWith(window, QStringLiteral("开始记录 CSV："));
        QCOMPARE(recordings.size(), 2);
        // Two recordings, and the second is a new file rather than the first one reopened.
        QVERIFY(recordings.last() != firstCsv);
        QCOMPARE(widget<QPushButton>(window, "btnCurveStart")->text(), QStringLiteral("停止采集"));
        QVERIFY(!sim.waitForLine(QStringLiteral("tx 01 03 04 "), 1000).isNull());
    }

    // A batch that had paused the curve is aborted with the port; the curve
    // counts as running and starts again after the reconnection.
    void unplugDuringABatchWhileSampling()
    {
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        MainWindow window;
        const QString link = sim.linkPath();
        openPort(window, link);
        click(window, "btnCurveStart");
        QVERIFY(!sim.waitForLine(QStringLiteral("tx 01 03 04 "), 1000).isNull());
        // With the simulator silenced, the parameter write gets no confirmation and stays pending
        // when the link is pulled.
        QVERIFY(sim.send(QStringLiteral("silent on")));
        setValueText(window, QStringLiteral("输出延时"), QStringLiteral("20"));
        click(window, "btnWriteParam");
        // 20 is 0x14, the last word of the write the simulator receives.
        QVERIFY(!sim.waitForLine(QStringLiteral("rx 01 06 00 18 00 14 "), 2000).isNull());
        const int before = eventTexts(window).size();

        QVERIFY(sim.send(QStringLiteral("unplug")));
        QTRY_COMPARE(widget<QPushButton>(window, "btnOpen")->text(), QStringLiteral("打开串口"));
        const QStringList dropped = eventTexts(window).mid(before);
        QCOMPARE(dropped.value(0), QStringLiteral("串口已关闭"));
        QVERIFY2(dropped.value(1).startsWith(QStringLiteral("CSV 已保存（")), qPrintable(dropped.join('|')));
        // Unlike the plain sampling case there is no stop entry, since the batch had paused the
        // curve; the pending write is aborted after the CSV is saved.
        QCOMPARE(dropped.value(2), QStringLiteral("串口已关闭，未完成的参数写入已中止"));
        QCOMPARE(dropped.value(3),
                 QStringLiteral("串口掉线，正在自动重连 %1 …（插回 USB-485 后会自动接上）").arg(link));
        QVERIFY2(dropped.value(4).startsWith(QStringLiteral("串口异常断开：")),
                 qPrintable(dropped.join('|')));
        // The hint still shows the batch's last progress text after the abort.
        QCOMPARE(widget<QLabel>(window, "labParamHint")->text(),
                 QStringLiteral("正在写入 1/1：「输出延时」等待设备确认…"));

        // The simulator answers again before the replug, so the restarted sampling gets replies.
        QVERIFY(sim.send(QStringLiteral("silent off")));
        QVERIFY(sim.send(QStringLiteral("replug")));
        QTRY_VERIFY_WITH_TIMEOUT(logHas(window, QStringLiteral("已自动重连 %1（115200 8N1）").arg(link)),
                                 3000);
        QTRY_COMPARE(widget<QPushButton>(window, "btnCurveStart")->text(), QStringLiteral("停止采集"));
        QCOMPARE(eventsStartingWith(window, QStringLiteral("开始记录 CSV：")).size(), 2);
        // The aborted batch neither ends with a summary nor resumes anything later.
        QTest::qWait(1200);
        QCOMPARE(eventsStartingWith(window, QStringLiteral("批量写入结束")), QStringList());
        QVERIFY(!logHas(window, QStringLiteral("采集已恢复")));
        QVERIFY(widget<QPushButton>(window, "btnCurveStart")->isEnabled());
    }
};

QTEST_MAIN(TestReconnect)
#include "tst_reconnect.moc"
