// The live curve against lmv-sim as the device sees it, and what one chart
// flush costs once the chart holds 900 points.
//
//   bench_curve [seconds]      (default 60; offscreen unless a display is set)
//
// The window samples at 50 ms with the chart drawing. Every line the
// simulator prints ("rx" per request, "tx" per answer) is stamped with the
// monotonic clock by a helper process (this program with --stamp), so the
// requests are counted and timed where they arrive and nothing is read in
// the measured process. Paint events and the window's relayouts are counted by a filter on the
// application. The program runs from a copy in a temporary folder, so the
// CSV recording and the settings land there and the build tree stays as it was.
#include "core/product/productconfig.h"
#include "gui/curve/chartview.h"
#include "gui/curve/trendchart.h"
#include "gui/window/mainwindow.h"
#include "support/windowdriver.h"
#include "windowbench.h"

#include <QApplication>
#include <QPaintEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

namespace {

constexpr int intervalMs = 50;
constexpr int flushIntervalMs = 500;
constexpr int flushRuns = 200;
constexpr int pointsPerFlush = flushIntervalMs / intervalMs;
// A period this much longer than the interval counts as late.
constexpr double lateMs = intervalMs + 10;
// A late request this soon after a chart flush is put down to the flush.
constexpr double afterFlushMs = 15;

// --stamp: every line of standard input, prefixed with the monotonic clock in ns.
int stampLines()
{
    char line[4096];
    // Line buffering makes each stamped line reach the file as soon as it is printed; a stdout
    // going to a file is otherwise fully buffered, and the wait for the " ready " line could stall
    // until the buffer filled.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // fgets takes at most 4095 characters, so a longer line comes out in several pieces, each with
    // its own stamp.
    while (std::fgets(line, sizeof line, stdin))
        std::printf("%lld %s", static_cast<long long>(bench::monotonicNs()), line);
    return 0;
}

// The simulator with its output stamped into a file.
class StampedSimulator
{
public:
    explicit StampedSimulator(const QString &folder)
        : link(folder + QStringLiteral("/ttyLMV0")), logPath(folder + QStringLiteral("/device.log"))
    {
    }
    // The simulator is ended first because the stamper's input is the simulator's output: the
    // stamper sees the end of its input only once the simulator has gone.
    ~StampedSimulator()
    {
        sim.closeWriteChannel();
        sim.waitForFinished(3000);
        stamper.waitForFinished(3000);
    }

    bool start()
    {
        // The pipe from the simulator's output into the stamper is set up before either process
        // starts.
        sim.setStandardOutputProcess(&stamper);
        stamper.setStandardOutputFile(logPath);
        // Runs this same program with --stamp, which main sends to stampLines before any window is
        // made.
        stamper.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--stamp")});
        // Only the simulator's standard output goes through the stamper; its errors go straight to
        // this process's standard error.
        sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        sim.start(qEnvironmentVariable("LMV_SIM"), {QStringLiteral("--link"), link});
        // The leading space is the one stampLines puts after the timestamp, so a simulator line
        // that begins with "ready " matches.
        return stamper.waitForStarted(5000) && sim.waitForStarted(5000) &&
               bench::waitForFileLine(logPath, " ready ", 5000);
    }

    const QString link;
    const QString logPath;

private:
    QProcess stamper;
    QProcess sim;
};

// What the device saw between two instants.
struct DeviceView
{
    int requests = 0;
    int answers = 0;
    int overlaps = 0; // a request while the previous one was not answered
    // One entry fewer than requestNs: periodsMs[i] is the gap from requestNs[i] to requestNs[i +
    // 1].
    std::vector<double> periodsMs;
    std::vector<qint64> requestNs;
};

// Both bounds are inclusive. A log that cannot be opened gives a view of all zeros, which the
// caller takes as no request seen.
DeviceView readDeviceLog(const QString &path, qint64 fromNs, qint64 toNs)
{
    DeviceView view;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return view;
    // True from an "rx" until a "tx" or "ignore" follows it.
    bool outstanding = false;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        // The empty piece after the final newline has one field and is skipped here.
        if (fields.size() < 2)
            continue;
        const qint64 stamp = fields.at(0).toLongLong();
        if (stamp < fromNs || stamp > toNs)
            continue;
        const QByteArray &kind = fields.at(1);
        if (kind == "rx") {
            // For example, "rx" at 0 ms and "rx" at 50 ms with no "tx" between them add one
            // overlap and a period of 50 ms.
            view.overlaps += outstanding ? 1 : 0;
            outstanding = true;
            if (!view.requestNs.empty())
                view.periodsMs.push_back(double(stamp - view.requestNs.back()) / 1e6);
            view.requestNs.push_back(stamp);
            ++view.requests;
        } else if (kind == "tx" || kind == "ignore") {
            view.answers += kind == "tx" ? 1 : 0;
            outstanding = false;
        }
    }
    return view;
}

// Counts paint events (and painted pixels) per receiving class and name.
class PaintCounter : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::LayoutRequest && watched->isWidgetType() &&
            static_cast<QWidget *>(watched)->isWindow())
            ++windowLayouts;
        if (event->type() == QEvent::Paint) {
            ++events;
            const QRect rect = static_cast<QPaintEvent *>(event)->rect();
            pixels += qint64(rect.width()) * rect.height();
            // The key is the class name, a space and the object name, so unnamed widgets of one
            // class share one row.
            Painted &painted = byReceiver[QByteArray(watched->metaObject()->className()) + ' ' +
                                          watched->objectName().toLatin1()];
            ++painted.events;
            painted.pixels += qint64(rect.width()) * rect.height();
        }
        // Returning false lets every event go on to its receiver; the filter only counts.
        return false;
    }
    qint64 events = 0;
    qint64 pixels = 0;
    struct Painted
    {
        int events = 0;
        qint64 pixels = 0;
    };
    std::map<QByteArray, Painted> byReceiver;
    qint64 windowLayouts = 0;
};

// Late requests that follow a chart flush closely.
int lateAfterFlush(const DeviceView &view, const std::vector<qint64> &flushNs)
{
    int count = 0;
    for (std::size_t i = 0; i < view.periodsMs.size(); ++i) {
        if (view.periodsMs[i] <= lateMs)
            continue;
        // A period at index i ends at the request at index i + 1.
        const qint64 request = view.requestNs[i + 1];
        for (qint64 flush : flushNs) {
            // For example, a request 12 ms after a flush gives 12, which is within 15 and is
            // counted, while a request 3 ms before a flush gives -3, which is not. The break
            // counts each late request once, however many flushes are near it.
            const double before = double(request - flush) / 1e6;
            if (before >= 0 && before <= afterFlushMs) {
                ++count;
                break;
            }
        }
    }
    return count;
}

void printPaints(const PaintCounter &paints, int samples)
{
    std::printf(
        "  paint events per sample  %8.2f   (%.0f pixels per sample; goal <= 3: the live value, the chart "
        "and what changed)\n",
        double(paints.events) / samples, double(paints.pixels) / samples);
    std::vector<std::pair<qint64, QByteArray>> receivers;
    for (const auto &[name, painted] : paints.byReceiver)
        receivers.emplace_back(painted.pixels, name);
    // Reverse iterators sort the (pixels, name) pairs from largest to smallest; equal pixel counts
    // fall back to the name, also descending.
    std::sort(receivers.rbegin(), receivers.rend());
    std::printf("  window relayouts per sample %5.2f\n", double(paints.windowLayouts) / samples);
    std::printf("      %8s  %10s  %s\n", "events", "pixels", "widget (per sample, by pixels)");
    // At most 12 receivers are listed.
    for (std::size_t i = 0; i < std::min<std::size_t>(12, receivers.size()); ++i) {
        const PaintCounter::Painted &painted = paints.byReceiver.at(receivers[i].second);
        std::printf("      %8.2f  %10.0f  %s\n", double(painted.events) / samples,
                    double(painted.pixels) / samples, receivers[i].second.constData());
    }
}

bool benchSampling(int seconds)
{
    // The simulator is declared after the folder, so it is destroyed first and its processes end
    // before the folder is removed.
    QTemporaryDir folder;
    StampedSimulator sim(folder.path());
    if (!sim.start()) {
        std::fprintf(stderr, "bench_curve: the simulator did not get ready\n");
        return false;
    }
    MainWindow window;
    window.resize(1280, 800);
    window.show();
    // The run goes on even if the window was not exposed; it only warns.
    if (!QTest::qWaitForWindowExposed(&window))
        std::fprintf(stderr, "bench_curve: the window was not exposed\n");
    windowdriver::openPort(window, sim.link);
    windowdriver::widget<QSpinBox>(window, "spnInterval")->setValue(intervalMs);
    QTest::qWait(200);

    std::vector<qint64> flushNs;
    auto *flushTimer = window.findChild<QTimer *>(QStringLiteral("chartFlushTimer"));
    // Each timeout of the window's chart flush timer is stamped on the same monotonic clock as the
    // device log, so lateAfterFlush can compare the two.
    QObject::connect(flushTimer, &QTimer::timeout, [&flushNs] { flushNs.push_back(bench::monotonicNs()); });
    PaintCounter paints;
    // Installed on the application, the filter sees the events of every object, not only those of
    // the window.
    qApp->installEventFilter(&paints);

    // The start is taken before the click, so the first request falls inside the window that
    // readDeviceLog reads.
    const qint64 startNs = bench::monotonicNs();
    const qint64 cpuBefore = bench::processCpuNs();
    const qint64 threadBefore = bench::threadCpuNs();
    windowdriver::click(window, "btnCurveStart");
    QTimer::singleShot(seconds * 1000, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
    const double cpuMs = double(bench::processCpuNs() - cpuBefore) / 1e6;
    const double threadMs = double(bench::threadCpuNs() - threadBefore) / 1e6;
    const qint64 endNs = bench::monotonicNs();
    // The filter is removed before the second click, so whatever that click paints is not counted.
    qApp->removeEventFilter(&paints);
    windowdriver::click(window, "btnCurveStart");
    QTest::qWait(300); // the last lines reach the stamp file

    // Requests stamped after endNs, during the 300 ms wait, are left out.
    const DeviceView device = readDeviceLog(sim.logPath, startNs, endNs);
    if (device.requests == 0) {
        std::fprintf(stderr, "bench_curve: the device saw no request\n");
        return false;
    }
    const double elapsed = double(endNs - startNs) / 1e9;
    // For example, 60.02 s at 50 ms allows int(1200.4) = 1200 requests.
    const int expected = int(elapsed * 1000.0 / intervalMs);
    std::printf("Sampling lmv-sim at %d ms for %.1f s, chart drawing, as the device saw it\n", intervalMs,
                elapsed);
    std::printf("  requests                 %8d   (the interval allows %d; answers %d)\n", device.requests,
                expected, device.answers);
    std::printf("  two in flight            %8d   (goal 0)\n", device.overlaps);
    std::printf("  period p50 / p99 / max   %8.1f / %.1f / %.1f ms   (goal p99 <= 55 on a quiet machine)\n",
                bench::quantile(device.periodsMs, 0.5), bench::quantile(device.periodsMs, 0.99),
                bench::quantile(device.periodsMs, 1.0));
    const auto late = std::count_if(device.periodsMs.begin(), device.periodsMs.end(),
                                    [](double period) { return period > lateMs; });
    std::printf("  periods over %.0f ms      %8lld   (%d of them within %.0f ms after a chart flush)\n",
                lateMs, static_cast<long long>(late), lateAfterFlush(device, flushNs), afterFlushMs);
    std::printf(
        "  CPU per sample           %8.3f ms process, %.3f ms GUI thread   (goal <= 0.5; %.1f %% of a "
        "core)\n",
        cpuMs / device.requests, threadMs / device.requests, 100.0 * cpuMs / 1000.0 / elapsed);
    // The device's request count is the divisor for all per-sample figures.
    printPaints(paints, device.requests);
    return true;
}

void benchFlush()
{
    ProductConfig product;
    QString error;
    // A failed load is reported but the run goes on with the product as it stands.
    if (!product.loadFromFile(QStringLiteral(":/products/lmv.json"), &error))
        std::fprintf(stderr, "%s\n", qPrintable(error));
    QWidget host;
    auto *layout = new QVBoxLayout(&host);
    auto *valueLabel = new QLabel(&host);
    auto *unitLabel = new QLabel(&host);
    auto *chartHost = new QWidget(&host);
    layout->addWidget(valueLabel);
    layout->addWidget(unitLabel);
    layout->addWidget(chartHost, 1);
    TrendChart chart(product, valueLabel, unitLabel, &host);
    chart.setUpChart(chartHost);
    host.resize(800, 500);
    host.show();
    if (!QTest::qWaitForWindowExposed(&host))
        std::fprintf(stderr, "the chart window was not exposed\n");

    // Points are stamped from now onward, 50 ms apart, as the window samples.
    qint64 timeMs = QDateTime::currentMSecsSinceEpoch();
    int step = 0;
    auto addPoints = [&](int count) {
        for (int i = 0; i < count; ++i, ++step, timeMs += intervalMs)
            chart.appendPoint(timeMs, 1.0 + 0.2 * std::sin(step / 20.0));
    };
    // The chart is filled to 900 points and flushed once, so every timed flush starts from a full
    // chart.
    addPoints(900);
    chart.flushPendingPoints();

    std::vector<double> flushOnly;
    std::vector<double> withRepaint;
    for (int run = 0; run < flushRuns; ++run) {
        // Each run adds 500 / 50 = 10 points before its flush.
        addPoints(pointsPerFlush);
        const qint64 before = bench::threadCpuNs();
        chart.flushPendingPoints();
        flushOnly.push_back(double(bench::threadCpuNs() - before) / 1000.0);
        // repaint paints at once rather than queuing the paint, so its cost falls inside this
        // measurement.
        chart.view()->viewport()->repaint();
        // Measured from the same starting point as the flush, so each entry here includes that
        // run's flush time.
        withRepaint.push_back(double(bench::threadCpuNs() - before) / 1000.0);
    }
    std::printf("Chart flush at 900 points (%d new points each, %d runs, thread CPU)\n", pointsPerFlush,
                flushRuns);
    std::printf("  flush                    %s us\n", bench::format(bench::spread(flushOnly), 1).constData());
    std::printf("  flush and repaint        %s us (antialiasing off)\n",
                bench::format(bench::spread(withRepaint), 1).constData());
}

} // namespace

int main(int argc, char *argv[])
{
    // The stamping helper returns here, before runWindowBench, so it never creates an application
    // or a window.
    if (argc > 1 && qstrcmp(argv[1], "--stamp") == 0)
        return stampLines();
    return bench::runWindowBench(argc, argv, QStringLiteral(LMV_SIM_PATH), [&] {
        // The first argument gives the sampling time in seconds, 60 when it is absent.
        if (!benchSampling(bench::countArgument(argc, argv, 1, 60)))
            return false;
        // The flush benchmark runs only after the sampling one has succeeded, and its own outcome
        // does not change the result.
        benchFlush();
        return true;
    });
}
