#include "support/simprocess.h"
#include "support/windowdriver.h"

using namespace windowdriver;

// A batch write while the curve samples, against the simulated sensor: the
// curve pauses, the first write waits for the poll in flight, sampling goes
// on in the same recording; and the bus stays free of probes and reads while
// sampling holds it.
class TestWriteWhileSampling : public QObject
{
    Q_OBJECT

private:
    static const QString pollRequest;

private slots:
    void initTestCase() { appidentity::applyToApplication(); }
    void init() { QFile::remove(QSettings().fileName()); }

    void theFirstWriteWaitsForThePollInFlightAndSamplingResumes()
    {
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        MainWindow window;
        openPort(window, sim.linkPath());
        auto *start = widget<QPushButton>(window, "btnCurveStart");
        click(window, "btnCurveStart");
        QVERIFY(!sim.waitForLine(QStringLiteral("tx "), 1000).isNull());

        // Reading all is refused while the curve holds the bus.
        click(window, "btnReadAll");
        QCOMPARE(eventTexts(window).last(), QStringLiteral("曲线正在采集，请先点「停止采集」再读取全部参数"));

        QVERIFY(sim.send(QStringLiteral("late 150")));
        const QString lastPoll = sim.waitForLine(QStringLiteral("rx "), 1000);
        QCOMPARE(lastPoll, QStringLiteral("rx ") + pollRequest);
        setValueText(window, QStringLiteral("输出延时"), QStringLiteral("20"));
        click(window, "btnWriteParam");
        QCOMPARE(widget<QLabel>(window, "labParamHint")->text(),
                 QStringLiteral("采集已暂停，等待最后一帧采样应答…"));
        QVERIFY(!start->isEnabled());
        QCOMPARE(start->text(), QStringLiteral("写入参数中…"));

        // The write goes out only after the poll's answer.
        QVERIFY(!sim.waitForLine(QStringLiteral("tx 01 03 04 "), 1000).isNull());
        QVERIFY(!sim.waitForLine(QStringLiteral("rx 01 06 00 18 00 14 "), 1000).isNull());
        QTRY_VERIFY_WITH_TIMEOUT(logHas(window, QStringLiteral("采集已恢复")), 2000);
        QVERIFY(start->isEnabled());
        QCOMPARE(start->text(), QStringLiteral("停止采集"));
        const QStringList texts = eventTexts(window);
        const int paused = texts.indexOf(QStringLiteral("采集已暂停，准备写入参数（写完自动续采）"));
        QVERIFY(paused >= 0);
        const int summary = texts.indexOf(QStringLiteral("批量写入结束：成功 1 个，失败 0 个"));
        QVERIFY(summary > paused);
        QCOMPARE(texts.value(summary + 1), QStringLiteral("采集已恢复"));

        QVERIFY(sim.send(QStringLiteral("late 0")));
        QVERIFY(!sim.waitForLine(QStringLiteral("rx ") + pollRequest, 1000).isNull());
        click(window, "btnCurveStart");
        QCOMPARE(eventsStartingWith(window, QStringLiteral("开始记录 CSV：")).size(), 1);
        QCOMPARE(eventsStartingWith(window, QStringLiteral("CSV 已保存（")).size(), 1);
        for (const QString &request : sim.requests())
            QVERIFY2(!request.startsWith(QLatin1String("01 03 00 00 00 24")), qPrintable(request));
    }

    // The first poll of a 5 s interval comes after the first probe tick, and
    // before any frame was sent: only the running curve keeps the probe back.
    void noProbeWhileSampling()
    {
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        MainWindow window;
        widget<QSpinBox>(window, "spnInterval")->setValue(5000);
        openPort(window, sim.linkPath());
        click(window, "btnCurveStart");
        QTest::qWait(3300); // past the first probe tick
        QCOMPARE(sim.requests(), QStringList());
    }
};

const QString TestWriteWhileSampling::pollRequest = QStringLiteral("01 03 00 02 00 02 65 CB");

QTEST_MAIN(TestWriteWhileSampling)
#include "tst_writesampling.moc"
