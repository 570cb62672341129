#include "core/modbus/busturn.h"
#include "core/sampling/sampler.h"
#include "gui/curve/chartview.h"
#include "support/filesizelimit.h"
#include "support/simprocess.h"
#include "support/windowdriver.h"

#include <QtCharts/QLineSeries>

using namespace windowdriver;

namespace {

const QString timeoutMessage =
    QStringLiteral("曲线采样超时（500ms 无响应），检查从机地址 / 波特率 / A、B 线");
const QRegularExpression liveValue(QStringLiteral("^\\d+\\.\\d{3}$"));
const QRegularExpression valueLogLine(QStringLiteral("^\\d+\\.\\d{3} m$"));
const QRegularExpression
    csvRow(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3},\\d+\\.\\d{3}$"));

QString productsDir()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/products");
}

QPushButton *startButton(const MainWindow &window)
{
    return widget<QPushButton>(window, "btnCurveStart");
}

QTimer *pollTimer(const MainWindow &window)
{
    return window.findChild<QTimer *>(QStringLiteral("pollTimer"));
}

Sampler *sampler(const MainWindow &window)
{
    return window.findChild<Sampler *>();
}

// For driving the hand-over by hand: a write's turn with no write in it.
BusTurn &busTurn(const MainWindow &window)
{
    return *window.findChild<BusTurn *>();
}

int chartPoints(const MainWindow &window)
{
    return qobject_cast<QtCharts::QLineSeries *>(window.findChild<ChartView *>()->chart()->series().first())
        ->count();
}

QString csvPathOf(const MainWindow &window)
{
    const QStringList started = eventsStartingWith(window, QStringLiteral("开始记录 CSV："));
    return started.isEmpty() ? QString() : started.last().mid(QStringLiteral("开始记录 CSV：").size());
}

QByteArray fileContents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The data lines of a finished recording, after checking its mark and header.
QStringList csvRows(const QString &path, const QString &header = QStringLiteral("时间,实测距离(m)"))
{
    const QByteArray bytes = fileContents(path);
    if (!bytes.startsWith("\xEF\xBB\xBF") || bytes.contains('\r') || !bytes.endsWith('\n'))
        return {QStringLiteral("<bad file>")};
    QStringList lines = QString::fromUtf8(bytes.mid(3)).split(QLatin1Char('\n'));
    lines.removeLast();
    if (lines.isEmpty() || lines.takeFirst() != header)
        return {QStringLiteral("<bad header>")};
    return lines;
}

qint64 logTimeMs(const QString &line)
{
    const QString stamp = line.mid(1, line.indexOf(QLatin1Char(']')) - 1);
    return QDateTime::fromString(QStringLiteral("20") + stamp, QStringLiteral("yyyy-MM.dd-HH:mm:ss.zzz"))
        .toMSecsSinceEpoch();
}

QStringList valueLogLines(const MainWindow &window)
{
    QStringList found;
    for (const QString &line : window.logLines()) {
        if (valueLogLine.match(line.mid(line.indexOf(QLatin1String("] ")) + 2)).hasMatch())
            found << line;
    }
    return found;
}

// Counts the events of one type a widget receives: a window asked to lay
// itself out again, or to paint itself.
class EventCounter : public QObject
{
public:
    EventCounter(QWidget *receiver, QEvent::Type counted) : type(counted)
    {
        receiver->installEventFilter(this);
    }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == type)
            ++count;
        return false;
    }
    const QEvent::Type type;
    int count = 0;
};

} // namespace

// Sampling against the simulated sensor: what the user sees and what is
// recorded while the curve runs, and the hand-over with a parameter write.
class TestSampling : public QObject
{
    Q_OBJECT

    SimProcess *sim = nullptr;
    MainWindow *window = nullptr;

    // A window connected to a fresh simulator.
    bool connectWindow(int intervalMs)
    {
        sim = new SimProcess;
        if (!sim->start()) {
            qWarning("%s", qPrintable(sim->errorString()));
            return false;
        }
        window = new MainWindow;
        openPort(*window, sim->linkPath());
        widget<QSpinBox>(*window, "spnInterval")->setValue(intervalMs);
        return widget<QPushButton>(*window, "btnOpen")->text() == QStringLiteral("关闭串口");
    }

    // Sends a control line and moves the wait cursor past its acknowledgement,
    // so later waits see only what the simulator printed after it.
    bool sendToSim(const QString &line)
    {
        return sim->send(line) && !sim->waitForLine(QStringLiteral("ok ") + line, 0).isNull();
    }

    void writeProduct(const QByteArray &json)
    {
        QDir().mkpath(productsDir());
        QFile file(productsDir() + QStringLiteral("/test.json"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(json);
    }

private slots:
    void initTestCase() { appidentity::applyToApplication(); }
    void init() { QFile::remove(QSettings().fileName()); }
    void cleanup()
    {
        delete window;
        window = nullptr;
        delete sim;
        sim = nullptr;
        QDir(productsDir()).removeRecursively();
    }

    void startWithThePortClosedIsRefused()
    {
        MainWindow closed;
        click(closed, "btnCurveStart");
        QCOMPARE(eventTexts(closed).last(), QStringLiteral("请先打开串口再开始采集"));
        QCOMPARE(widget<QLabel>(closed, "labStatus")->text(), QStringLiteral("请先打开串口再开始采集"));
        QCOMPARE(widget<QLabel>(closed, "labStatus")->styleSheet(), QStringLiteral("color:#b42318;"));
        QCOMPARE(startButton(closed)->text(), QStringLiteral("开始采集"));
        QVERIFY(!pollTimer(closed)->isActive());
    }

    // One run of 2.3 s at 100 ms, ended by closing the port.
    void aRunShowsLogsAndRecordsTheDistance()
    {
        QVERIFY(connectWindow(100));
        click(*window, "btnCurveStart");
        QCOMPARE(startButton(*window)->text(), QStringLiteral("停止采集"));
        QVERIFY(logHas(*window, QStringLiteral("开始采集「实测距离」，间隔 100 ms")));
        const QString csvPath = csvPathOf(*window);
        QVERIFY(csvPath.startsWith(QDir::toNativeSeparators(QCoreApplication::applicationDirPath() +
                                                            QStringLiteral("/logs/lmv_distance_"))));
        QTest::qWait(2300);

        QVERIFY2(liveValue.match(widget<QLabel>(*window, "labDistance")->text()).hasMatch(),
                 qPrintable(widget<QLabel>(*window, "labDistance")->text()));
        const QStringList valueLines = valueLogLines(*window);
        QVERIFY2(valueLines.size() >= 2 && valueLines.size() <= 3, qPrintable(valueLines.join('\n')));
        for (int i = 1; i < valueLines.size(); ++i)
            QVERIFY(logTimeMs(valueLines.at(i)) - logTimeMs(valueLines.at(i - 1)) >= 1000);
        // With "显示采集报文" unchecked nothing of the polling is traced.
        showTab(*window, "tabDebug");
        QVERIFY(widget<QPlainTextEdit>(*window, "txtLog")->toPlainText().isEmpty());

        click(*window, "btnOpen");
        QCOMPARE(startButton(*window)->text(), QStringLiteral("开始采集"));
        QVERIFY(!pollTimer(*window)->isActive());
        const QStringList rows = csvRows(csvPath);
        QVERIFY2(rows.size() >= 10, qPrintable(rows.join('\n')));
        for (const QString &row : rows)
            QVERIFY2(csvRow.match(row).hasMatch(), qPrintable(row));
        const QStringList tail =
            eventTexts(*window).mid(eventTexts(*window).indexOf(QStringLiteral("串口已关闭")));
        QCOMPARE(tail,
                 (QStringList{QStringLiteral("串口已关闭"), QStringLiteral("停止采集"),
                              QStringLiteral("CSV 已保存（%1 行数据）：%2").arg(rows.size()).arg(csvPath)}));
        // Stopping moves the pending samples into the chart.
        QCOMPARE(chartPoints(*window), rows.size());

        // Applying a product clears the chart and the live value.
        writeProduct(fileContents(QStringLiteral(":/products/lmv.json")));
        for (QAction *action : window->findChildren<QAction *>()) {
            if (action->text() == QStringLiteral("重新加载产品配置"))
                action->trigger();
        }
        QCOMPARE(chartPoints(*window), 0);
        QCOMPARE(widget<QLabel>(*window, "labDistance")->text(), QStringLiteral("--"));
    }

    // Each sample changes the live value and the link's counts, each chart flush the
    // statistics line, each second the events view; none may make the window lay
    // itself out again or paint the panels behind the widget that changed.
    void samplesDoNotLayOutOrRepaintTheWindow()
    {
        QVERIFY(connectWindow(50));
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QSignalSpy samples(&sampler(*window)->buffer(), &SampleBuffer::samplesArrived);
        click(*window, "btnCurveStart");
        QTRY_VERIFY(samples.count() >= 5);
        EventCounter layouts(window, QEvent::LayoutRequest);
        EventCounter paints(window, QEvent::Paint);
        samples.clear();
        QTRY_VERIFY_WITH_TIMEOUT(samples.count() >= 40, 10000);
        QVERIFY2(
            layouts.count * 10 < samples.count(),
            qPrintable(QStringLiteral("%1 relayouts in %2 samples").arg(layouts.count).arg(samples.count())));
        QVERIFY2(
            paints.count * 20 < samples.count(),
            qPrintable(
                QStringLiteral("%1 window paints in %2 samples").arg(paints.count).arg(samples.count())));
    }

    // 50 ms ticks, answers after 120 ms: ticks inside a pending request send nothing.
    void aLateDeviceHasOneRequestOutstanding()
    {
        QVERIFY(connectWindow(50));
        QVERIFY(sendToSim(QStringLiteral("late 120")));
        widget<QCheckBox>(*window, "chkShowPollFrames")->setChecked(true);
        click(*window, "btnCurveStart");
        QTest::qWait(1300);
        click(*window, "btnCurveStart");
        const QRegularExpressionMatch saved =
            QRegularExpression(QStringLiteral("^CSV 已保存（(\\d+) 行数据）"))
                .match(eventTexts(*window).last());
        QVERIFY(saved.hasMatch());
        // An answer still on its way after the stop answers no request: the
        // parameter master traces it with its discard; count the answers of the run.
        showTab(*window, "tabDebug");
        const QString answersWhileRunning = widget<QPlainTextEdit>(*window, "txtLog")->toPlainText();
        QTest::qWait(200);

        const QStringList exchange = sim->exchange();
        QVERIFY2(exchange.count(QStringLiteral("rx")) >= 5, qPrintable(exchange.join(' ')));
        for (int i = 1; i < exchange.size(); ++i)
            QVERIFY2(exchange.at(i) != exchange.at(i - 1), qPrintable(exchange.join(' ')));
        QVERIFY(!eventTexts(*window).contains(timeoutMessage));

        // While the box is checked each request and each accepted answer is traced once.
        const QString trace = widget<QPlainTextEdit>(*window, "txtLog")->toPlainText();
        QCOMPARE(trace.count(QStringLiteral("发→◇01 03 00 02 00 02")), exchange.count(QStringLiteral("rx")));
        QCOMPARE(answersWhileRunning.count(QStringLiteral("收←◆01 03 04")), saved.captured(1).toInt());
    }

    // At slave 128 the address byte also reads as an exception's function: a
    // noise byte before an answer costs nothing, and sampling goes on.
    void aNoiseByteDoesNotStopSampling()
    {
        sim = new SimProcess;
        QVERIFY2(sim->start({QStringLiteral("--slave"), QStringLiteral("128")}),
                 qPrintable(sim->errorString()));
        window = new MainWindow;
        window->show();
        QVERIFY(QTest::qWaitForWindowActive(window));
        auto *slave = widget<QSpinBox>(*window, "spnSlaveAddr");
        slave->setFocus();
        slave->selectAll();
        QTest::keyClicks(slave, QStringLiteral("128"));
        QTest::keyClick(slave, Qt::Key_Return);
        QCOMPARE(slave->value(), 128);
        openPort(*window, sim->linkPath());
        widget<QSpinBox>(*window, "spnInterval")->setValue(100);
        click(*window, "btnCurveStart");
        QVERIFY(!sim->waitForLine(QStringLiteral("tx 80 03 04 "), 1000).isNull());

        QVERIFY(sendToSim(QStringLiteral("noise 00")));
        QVERIFY(!sim->waitForLine(QStringLiteral("noise 00"), 1000).isNull());
        for (int answer = 0; answer < 5; ++answer)
            QVERIFY(!sim->waitForLine(QStringLiteral("tx 80 03 04 "), 1000).isNull());
        QTest::qWait(100);
        QCOMPARE(events(*window, timeoutMessage).size(), 0);
        QCOMPARE(eventsStartingWith(*window, QStringLiteral("丢弃数据帧")),
                 QStringList{QStringLiteral("丢弃数据帧（CRC 校验失败）：00")});
        click(*window, "btnCurveStart");
        const QRegularExpressionMatch saved =
            QRegularExpression(QStringLiteral("^CSV 已保存（(\\d+) 行数据）"))
                .match(eventTexts(*window).last());
        QVERIFY(saved.hasMatch());
        QVERIFY2(saved.captured(1).toInt() >= 6, qPrintable(saved.captured(0)));
    }

    void aSilentDeviceIsReportedOncePerRunOfTimeouts()
    {
        QVERIFY(connectWindow(100));
        click(*window, "btnCurveStart");
        QVERIFY(!sim->waitForLine(QStringLiteral("tx "), 1000).isNull());
        QVERIFY(sendToSim(QStringLiteral("silent on")));
        QTRY_COMPARE_WITH_TIMEOUT(events(*window, timeoutMessage).size(), 1, 2000);
        QCOMPARE(widget<QLabel>(*window, "labStatus")->text(),
                 QStringLiteral("采样超时：500 ms 内没有收到设备应答"));
        QTest::qWait(1200); // two more timeouts
        QCOMPARE(events(*window, timeoutMessage).size(), 1);
        QVERIFY(pollTimer(*window)->isActive());

        QVERIFY(sendToSim(QStringLiteral("silent off")));
        QVERIFY(!sim->waitForLine(QStringLiteral("tx "), 2000).isNull());
        QVERIFY(sendToSim(QStringLiteral("silent on")));
        QTRY_COMPARE_WITH_TIMEOUT(events(*window, timeoutMessage).size(), 2, 2000);
    }

    // The last reading stays on screen greyed while the device is silent or
    // the port is gone, and turns normal again with the next sample.
    void theLiveValueGreysUntilTheNextSample()
    {
        QVERIFY(connectWindow(100));
        auto *value = widget<QLabel>(*window, "labDistance");
        click(*window, "btnCurveStart");
        QTRY_VERIFY_WITH_TIMEOUT(value->text() != QStringLiteral("--"), 2000);
        QVERIFY(value->styleSheet().isEmpty());

        QVERIFY(sendToSim(QStringLiteral("silent on")));
        QTRY_COMPARE_WITH_TIMEOUT(value->styleSheet(), QStringLiteral("color:#9e9e9e;"), 2000);
        QVERIFY(sendToSim(QStringLiteral("silent off")));
        QTRY_VERIFY_WITH_TIMEOUT(value->styleSheet().isEmpty(), 2000);

        QVERIFY(sendToSim(QStringLiteral("unplug")));
        QTRY_COMPARE_WITH_TIMEOUT(widget<QPushButton>(*window, "btnOpen")->text(), QStringLiteral("打开串口"),
                                  2000);
        QCOMPARE(value->styleSheet(), QStringLiteral("color:#9e9e9e;"));
        QVERIFY(value->text() != QStringLiteral("--"));
    }

    // The disk fills during a run: the recording ends with an error that
    // names the file and the rows kept, sampling goes on, and stopping does
    // not claim a saved file.
    void aFullDiskEndsTheRecordingButNotTheRun()
    {
        QVERIFY(connectWindow(100));
        click(*window, "btnCurveStart");
        const QString started = eventsStartingWith(*window, QStringLiteral("开始记录 CSV：")).value(0);
        QVERIFY(!started.isEmpty());
        const QString csvPath = started.mid(QStringLiteral("开始记录 CSV：").size());
        {
            FileSizeLimit limit(QFileInfo(csvPath).size());
            QVERIFY(limit.isApplied());
            QTRY_VERIFY_WITH_TIMEOUT(
                !eventsStartingWith(*window, QStringLiteral("CSV 记录已中止：")).isEmpty(), 5000);
        }
        const QString failure = eventsStartingWith(*window, QStringLiteral("CSV 记录已中止：")).first();
        QVERIFY2(failure.contains(csvPath) && failure.endsWith(QStringLiteral("文件中保留了 0 行数据")),
                 qPrintable(failure));
        QCOMPARE(widget<QLabel>(*window, "labStatus")->text(), failure);
        QVERIFY(pollTimer(*window)->isActive());
        QFile csv(csvPath);
        QVERIFY(csv.open(QIODevice::ReadOnly));
        QCOMPARE(csv.readAll().count('\n'), 1); // the header, nothing torn after it

        click(*window, "btnCurveStart");
        QVERIFY(eventsStartingWith(*window, QStringLiteral("CSV 已保存")).isEmpty());
    }

    void aProductWithoutPlotFieldStopsAtTheFirstTick()
    {
        writeProduct(R"({"id":"NoPlot","displayName":"无曲线","protocol":{"registersTotal":4},
            "fields":[{"id":"a","name":"甲","address":0}]})");
        QVERIFY(connectWindow(100));
        click(*window, "btnCurveStart");
        const QString csvPath = csvPathOf(*window);
        QVERIFY(csvPath.contains(QStringLiteral("noplot_distance_")));
        QTRY_COMPARE(startButton(*window)->text(), QStringLiteral("开始采集"));
        const QStringList tail = eventTexts(*window).mid(eventTexts(*window).size() - 3);
        QCOMPARE(tail, (QStringList{QStringLiteral("产品配置没有指定曲线字段（plot.field），无法采集"),
                                    QStringLiteral("停止采集"),
                                    QStringLiteral("CSV 已保存（0 行数据）：%1").arg(csvPath)}));
        QCOMPARE(csvRows(csvPath, QStringLiteral("时间,数值")), QStringList());
        QVERIFY(sim->waitForLine(QStringLiteral("rx "), 0).isNull());
    }

    // The write starts once, when the last poll's answer is in; the run then
    // goes on in the same file.
    void aWriteWaitsForTheLastPollAndSamplingResumes()
    {
        QVERIFY(connectWindow(100));
        QSignalSpy ready(&busTurn(*window), &BusTurn::writeGranted);
        click(*window, "btnCurveStart");
        const QString csvPath = csvPathOf(*window);
        QVERIFY(!sim->waitForLine(QStringLiteral("tx "), 1000).isNull());
        QVERIFY(sendToSim(QStringLiteral("late 200")));
        QVERIFY(!sim->waitForLine(QStringLiteral("rx "), 1000).isNull());

        BusTurn::Ticket write = 0;
        busTurn(*window).request(BusTurn::Kind::BatchWrite, write, {});
        QVERIFY(!startButton(*window)->isEnabled());
        QCOMPARE(startButton(*window)->text(), QStringLiteral("写入参数中…"));
        QVERIFY(!pollTimer(*window)->isActive());
        QCOMPARE(eventTexts(*window).last(), QStringLiteral("采集已暂停，准备写入参数（写完自动续采）"));
        QCOMPARE(widget<QLabel>(*window, "labParamHint")->text(),
                 QStringLiteral("采集已暂停，等待最后一帧采样应答…"));
        QCOMPARE(ready.count(), 0);
        QVERIFY(busTurn(*window).writeWaitsForPoll());
        QTRY_COMPARE_WITH_TIMEOUT(ready.count(), 1, 400);
        QVERIFY(!busTurn(*window).writeWaitsForPoll());
        QTest::qWait(800); // past the poll timeout and the guard
        QCOMPARE(ready.count(), 1);
        QVERIFY(sim->waitForLine(QStringLiteral("rx "), 0).isNull());

        QVERIFY(sendToSim(QStringLiteral("late 0")));
        const int pointsBefore = chartPoints(*window);
        busTurn(*window).release(write);
        QCOMPARE(eventTexts(*window).last(), QStringLiteral("采集已恢复"));
        QVERIFY(startButton(*window)->isEnabled());
        QCOMPARE(startButton(*window)->text(), QStringLiteral("停止采集"));
        QVERIFY(pollTimer(*window)->isActive());
        QTest::qWait(700);
        click(*window, "btnCurveStart");

        QVERIFY(chartPoints(*window) > pointsBefore);
        QCOMPARE(eventsStartingWith(*window, QStringLiteral("开始记录 CSV：")).size(), 1);
        const QStringList rows = csvRows(csvPath);
        QCOMPARE(chartPoints(*window), rows.size());
        QCOMPARE(eventTexts(*window).last(),
                 QStringLiteral("CSV 已保存（%1 行数据）：%2").arg(rows.size()).arg(csvPath));
    }

    // Without a poll outstanding the write starts at once; the resumed run
    // polls the address the write left in the box, at the interval now set.
    void aWriteWithoutPollInFlightStartsAtOnce()
    {
        QVERIFY(connectWindow(100));
        QSignalSpy ready(&busTurn(*window), &BusTurn::writeGranted);
        click(*window, "btnCurveStart");
        BusTurn::Ticket write = 0;
        busTurn(*window).request(BusTurn::Kind::BatchWrite, write, {});
        QCOMPARE(ready.count(), 1);

        widget<QSpinBox>(*window, "spnSlaveAddr")->setValue(7);
        busTurn(*window).release(write);
        widget<QSpinBox>(*window, "spnInterval")->setValue(300);
        QCOMPARE(pollTimer(*window)->interval(), 300);
        QVERIFY(!sim->waitForLine(QStringLiteral("ignore slave 7"), 1000).isNull());
    }
};

QTEST_MAIN(TestSampling)
#include "tst_sampling.moc"
