#include "support/simprocess.h"
#include "support/windowdriver.h"

using namespace windowdriver;

// Writing the baud-rate parameter moves the program's own port to the new
// rate through the reconnection, proves it with one answer, and falls back
// when the device stays silent at the new rate.
class TestBaudSwitch : public QObject
{
    Q_OBJECT

private:
    static QStringList textsFrom(const MainWindow &window, const QString &first)
    {
        const QStringList texts = eventTexts(window);
        return texts.mid(texts.indexOf(first));
    }

    // Writes 9600 into the baud field; true once the device has taken the new rate.
    static bool writeBaud9600(MainWindow &window, SimProcess &sim)
    {
        setValueText(window, QStringLiteral("波特率"), QStringLiteral("9600"));
        click(window, "btnWriteParam");
        return !sim.waitForLine(QStringLiteral("baud 9600"), 5000).isNull();
    }

    // The switch ends with the new rate proven, not with the fallback.
    static void expectNewRateKept(const MainWindow &window)
    {
        const QString verified = QStringLiteral("新波特率 9600 通信正常");
        const QString fallback =
            QStringLiteral("新波特率 9600 收不到应答，自动回退到 115200（设备可能要断电重启才生效）");
        QTRY_VERIFY_WITH_TIMEOUT(logHas(window, verified) || logHas(window, fallback), 8000);
        QVERIFY(logHas(window, verified));
        QVERIFY(!logHas(window, fallback));
        QCOMPARE(widget<QComboBox>(window, "cmbBaud")->currentText(), QStringLiteral("9600"));
    }

private slots:
    void initTestCase() { appidentity::applyToApplication(); }
    void init() { QFile::remove(QSettings().fileName()); }

    // The reopen is part of the switch the user asked for: no drop is reported,
    // the written row counts as the device's once it answers at the new rate,
    // and the link counters start afresh with the reopen.
    void deviceSwitchingAfterItsReplyIsFollowed()
    {
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        MainWindow window;
        const QString link = sim.linkPath();
        openPort(window, link);
        setValueText(window, QStringLiteral("波特率"), QStringLiteral("9600"));
        click(window, "btnWriteParam");

        auto *status = widget<QLabel>(window, "labStatus");
        const QString closed = QStringLiteral("串口已关闭");
        QTRY_VERIFY_WITH_TIMEOUT(logHas(window, closed), 3000);
        QCOMPARE(status->text(), QStringLiteral("正在切换到波特率 9600，重新打开串口…"));
        QCOMPARE(status->styleSheet(), QStringLiteral("color:#595959;"));
        QCOMPARE(connectionLabel(window)->text(), QStringLiteral("正在按 9600 重新打开 %1 …").arg(link));
        QCOMPARE(connectionLabel(window)->styleSheet(), QStringLiteral("color:#595959;"));

        const QString verified = QStringLiteral("新波特率 9600 通信正常");
        QTRY_VERIFY_WITH_TIMEOUT(logHas(window, verified), 6000);
        const QString written =
            QStringLiteral("波特率已写入 9600（回读无响应，设备应已切到新速率），准备自动切换");
        QCOMPARE(textsFrom(window, written),
                 QStringList(
                     {written, QStringLiteral("批量写入结束：成功 1 个，失败 0 个"),
                      QStringLiteral(
                          "正在按新波特率 9600 "
                          "重新打开串口…（若设备要断电重启才生效，请把顶部波特率改回旧值再点「打开串口」）"),
                      closed, QStringLiteral("已按 9600 8N1 重新打开 %1").arg(link), verified}));
        QCOMPARE(widget<QComboBox>(window, "cmbBaud")->currentText(), QStringLiteral("9600"));
        QCOMPARE(status->text(), QStringLiteral("波特率已切换到 9600，通信正常"));
        QCOMPARE(status->styleSheet(), QStringLiteral("color:#595959;"));
        // The verification probe went out at the new rate and was answered.
        QVERIFY(!sim.waitForLine(QStringLiteral("baud 9600"), 0).isNull());
        QVERIFY(!sim.waitForLine(QStringLiteral("rx 01 03 00 00 00 01 84 0A"), 0).isNull());
        QVERIFY(!sim.waitForLine(QStringLiteral("tx 01 03 02 "), 0).isNull());

        auto *table = widget<QTableWidget>(window, "tblParams");
        const QTableWidgetItem *baudName =
            table->findItems(QStringLiteral("波特率"), Qt::MatchExactly).value(0);
        QVERIFY(baudName);
        QCOMPARE(table->item(baudName->row(), 1)->text(), QStringLiteral("9600"));
        QCOMPARE(baudName->background().style(), Qt::NoBrush);
        QTRY_COMPARE(widget<QToolButton>(window, "btnLinkHealth")->text(), QStringLiteral("应答 1/1 超时 0"));
    }

    // The device has taken the new rate; one answer there with a broken CRC
    // must not send the port back to a rate the device no longer hears.
    void aGarbledAnswerAtTheNewRateIsAskedAgain()
    {
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        MainWindow window;
        openPort(window, sim.linkPath());
        // The read-back at the old rate goes unanswered, so the next answer is the first at the new rate.
        QVERIFY(writeBaud9600(window, sim));
        QVERIFY(sim.send(QStringLiteral("corrupt-crc")));

        expectNewRateKept(window);
    }

    // A drop while the new rate waits for its answer tells nothing about the
    // rate: the reopen asks again there instead of going back to the old one.
    void aDropWhileVerifyingKeepsTheNewRate()
    {
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        MainWindow window;
        const QString link = sim.linkPath();
        openPort(window, link);
        QVERIFY(writeBaud9600(window, sim));
        QVERIFY(sim.send(QStringLiteral("silent on")));
        QTRY_VERIFY_WITH_TIMEOUT(logHas(window, QStringLiteral("已按 9600 8N1 重新打开 %1").arg(link)), 5000);
        QVERIFY(sim.send(QStringLiteral("unplug")));
        // Two failed attempts: the time the new rate had for its answer has run out meanwhile.
        const QString failed = QStringLiteral("打开 %1 失败：").arg(link);
        QTRY_VERIFY_WITH_TIMEOUT(eventTexts(window).filter(failed).size() >= 2, 8000);
        QVERIFY(sim.send(QStringLiteral("silent off")));
        QVERIFY(sim.send(QStringLiteral("replug")));

        expectNewRateKept(window);
    }

    // The read-back at the old rate succeeds, so the batch counts the write
    // as done; the answer that ended the batch must not pass for proof of the
    // new rate.
    void deviceNeedingAPowerCycleFallsBack()
    {
        SimProcess sim;
        QVERIFY2(sim.start({QStringLiteral("--baud-needs-power-cycle")}), qPrintable(sim.errorString()));
        MainWindow window;
        const QString link = sim.linkPath();
        openPort(window, link);
        setValueText(window, QStringLiteral("波特率"), QStringLiteral("9600"));
        click(window, "btnWriteParam");

        const QString reopened = QStringLiteral("已按 9600 8N1 重新打开 %1").arg(link);
        QTRY_VERIFY_WITH_TIMEOUT(logHas(window, reopened), 4000);
        QElapsedTimer sinceReopen;
        sinceReopen.start();
        const QString fallback =
            QStringLiteral("新波特率 9600 收不到应答，自动回退到 115200（设备可能要断电重启才生效）");
        QTRY_VERIFY_WITH_TIMEOUT(logHas(window, fallback), 4000);
        QVERIFY2(sinceReopen.elapsed() > 2000, qPrintable(QString::number(sinceReopen.elapsed())));
        // The fallback's own status text stays while the port reopens at the old rate.
        QCOMPARE(widget<QLabel>(window, "labStatus")->text(),
                 QStringLiteral("新波特率 9600 无应答，已回退到 115200"));
        QCOMPARE(connectionLabel(window)->text(), QStringLiteral("正在按 115200 重新打开 %1 …").arg(link));
        QCOMPARE(widget<QComboBox>(window, "cmbBaud")->currentText(), QStringLiteral("115200"));

        const QString back = QStringLiteral("已按 115200 8N1 重新打开 %1").arg(link);
        QTRY_VERIFY_WITH_TIMEOUT(logHas(window, back), 4000);
        const QString switched = QStringLiteral("波特率已写入 9600，本批写完后自动切换到新速率");
        const QStringList texts = textsFrom(window, switched);
        QCOMPARE(texts.value(1), QStringLiteral("批量写入结束：成功 1 个，失败 0 个"));
        QVERIFY(texts.indexOf(reopened) < texts.indexOf(fallback));
        QCOMPARE(texts.mid(texts.indexOf(fallback) + 1), QStringList({QStringLiteral("串口已关闭"), back}));
        QVERIFY(!logHas(window, QStringLiteral("新波特率 9600 通信正常")));
        // No second verification at the old rate.
        QTest::qWait(2700);
        QVERIFY(!logHas(
            window,
            QStringLiteral("新波特率 115200 收不到应答，自动回退到 9600（设备可能要断电重启才生效）")));
        QCOMPARE(widget<QComboBox>(window, "cmbBaud")->currentText(), QStringLiteral("115200"));
    }
};

QTEST_MAIN(TestBaudSwitch)
#include "tst_baudswitch.moc"
