// The recording viewer on a day of samples at 20 Hz (1,728,000 rows, generated
// here), beside the reference: the same samples in one QLineSeries of a QChartView.
//
//   bench_viewer [rounds]      (default 3; offscreen)
//
// 1. `lmv FILE.csv` spawned with libbench_viewerprobe.so preloaded, which reports
//    when the viewer's legend row with the sample count has been painted: wall time
//    from the spawn, and the program's peak memory (VmHWM) by then.
// 2. In this process, at 1920×1080: each wheel-zoom and drag-pan step is the event,
//    the timers due after it, and a full repaint of the window; the same steps on the
//    reference chart (fewer of them: each takes long).
#include "benchsupport.h"
#include "core/sampling/csvrecorder.h"
#include "gui/viewer/recordingplot.h"
#include "gui/viewer/recordingviewer.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>

#include <cmath>
#include <cstdio>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

// A day of samples at 20 Hz: 24 × 3600 × 20 = 1,728,000 rows.
constexpr int rows = 1728000;
// 1000 ms / 20 Hz = 50 ms between samples, so row i is stamped at startMs() + 50·i.
constexpr qint64 stepMs = 50;
const QSize screen(1920, 1080);
// Each step of the reference takes seconds.
constexpr int referenceSteps = 6;

// The same function feeds both the CSV and the reference series, so both draw the same samples: a
// slow sine of amplitude 40 around 1000 with a small per-row ripple, and at row rows / 3 = 576,000
// (8 h in) one spike of 1500.
double valueAt(int i)
{
    if (i == rows / 3)
        return 1500.0; // one sample far above the rest
    return 1000.0 + 40.0 * std::sin(i / 3000.0) + (i * 7919 % 13) * 0.1;
}

// A fixed local midnight, so every run writes the same times and the reference x values match the
// file's.
qint64 startMs()
{
    return QDateTime(QDate(2024, 5, 6), QTime(0, 0)).toMSecsSinceEpoch();
}

// Writes the header behind a UTF-8 byte-order mark, then one "time,value" line per row; the text
// is collected in a buffer and written in pieces, so the whole file never sits in memory.
QString writeDay(const QString &folder)
{
    const QString path = folder + QStringLiteral("/day.csv");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    QByteArray chunk = "\xEF\xBB\xBF时间,实测距离(mm)\n";
    for (int i = 0; i < rows; ++i) {
        chunk += sampleTimeText(startMs() + i * stepMs).toLatin1() + ',' +
                 QByteArray::number(valueAt(i), 'f', 1) + '\n';
        // Above 1 << 20 = 1,048,576 bytes the buffer is written out and emptied.
        if (chunk.size() > (1 << 20)) {
            file.write(chunk);
            chunk.clear();
        }
    }
    // The last, partly filled buffer; without this write the final rows would be lost.
    file.write(chunk);
    return path;
}

// Current resident memory (VmRSS, in kB, divided by 1024), not the peak; -1 when it cannot be
// read.
double rssMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

struct Shown
{
    double wallMs = 0;
    double peakMiB = 0;
    QByteArray text;
};

// Settings and data go under the temporary folder, so each run starts from the same empty state.
// The probe's line is parsed for the "count-shown" marker; a default Shown with wallMs 0 means no
// report.
Shown spawnLmv(const QString &csv, const QString &folder)
{
    const std::vector<QByteArray> environment = bench::environmentWith({
        "QT_QPA_PLATFORM=offscreen",
        "LD_PRELOAD=" LMV_VIEWERPROBE_PATH,
        "XDG_CONFIG_HOME=" + folder.toLocal8Bit() + "/config",
        "XDG_DATA_HOME=" + folder.toLocal8Bit() + "/data",
    });
    const bench::FirstLine started = bench::spawnToFirstLine(LMV_PATH, {csv.toLocal8Bit()}, environment);
    if (!started.started)
        return {};
    const QByteArray &printed = started.printed;
    // The marker is searched anywhere in what was read, since other output may precede it.
    const int at = printed.indexOf("count-shown ");
    if (at < 0)
        return {};
    const QList<QByteArray> fields = printed.mid(at).trimmed().split(' ');
    // Field 2 is the peak in KiB (e.g. 153600 / 1024 = 150 MiB); fields from 3 on are the shown
    // text, joined back with spaces.
    return {started.wallMs, fields.value(2).toDouble() / 1024.0,
            printed.mid(at).trimmed().split(' ').mid(3).join(' ')};
}

// The event, the timers due after it, and a full repaint of the window; ms.
double step(QWidget *window, const std::function<void()> &event)
{
    const qint64 begin = bench::monotonicNs();
    event();
    // Runs only what is pending now; a timer not yet due is not waited for.
    QCoreApplication::processEvents();
    // repaint() paints at once rather than scheduling, so the time covers the full paint.
    window->repaint();
    return double(bench::monotonicNs() - begin) / 1e6;
}

void wheel(QWidget *target, QPoint at, int delta)
{
    // An angle delta of 120 is one wheel notch; sendEvent delivers it synchronously.
    QWheelEvent event(at, target->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &event);
}

void mouse(QWidget *target, QEvent::Type type, QPoint at)
{
    // Press and release carry the left button; a move carries no button but lists the left one as
    // held, so it reads as a drag.
    QMouseEvent event(type, at, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

struct Steps
{
    std::vector<double> zoom;
    std::vector<double> pan;
};

// Zooms in around points spread over the plot and out again, then drags at three zoom levels.
Steps interact(QWidget *window, QWidget *target, int count)
{
    Steps steps;
    const QRect area = target->rect();
    for (int i = 0; i < count; ++i) {
        // x cycles through 1/8 … 7/8 of the width: i = 0 gives 1/8, i = 6 gives 7/8, i = 7 starts
        // over at 1/8.
        const QPoint at(area.left() + area.width() * (1 + i % 7) / 8, area.center().y());
        // With count 90, the first 45 steps send +120 and the last 45 send -120, the same number
        // of notches each way.
        steps.zoom.push_back(step(window, [&] { wheel(target, at, i < count / 2 ? 120 : -120); }));
    }
    for (int level = 0; level < 3; ++level) {
        QPoint at = area.center();
        mouse(target, QEvent::MouseButtonPress, at);
        for (int i = 0; i < count / 3; ++i) {
            // Moves of +15 and -9 alternate, a net 6 px per pair: 30 moves per level drift 90 px
            // right.
            at += QPoint(i % 2 == 0 ? 15 : -9, 0);
            steps.pan.push_back(step(window, [&] { mouse(target, QEvent::MouseMove, at); }));
        }
        mouse(target, QEvent::MouseButtonRelease, at);
        // Eight untimed notches after each drag, so the next level drags at a deeper zoom.
        for (int i = 0; i < 8; ++i)
            wheel(target, area.center(), 120);
    }
    return steps;
}

void printSteps(const char *label, const std::vector<double> &ms)
{
    // Columns are p50, p95 and max; with 90 samples p95 is sorted index round(0.95 × 89) = 85.
    std::printf("  %-30s %8.2f %8.2f %8.2f %6zu\n", label, bench::quantile(ms, 0.5),
                bench::quantile(ms, 0.95), bench::quantile(ms, 1.0), ms.size());
}

} // namespace

int main(int argc, char *argv[])
{
    // A non-numeric argument gives 0 from atoi, raised to 1.
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    // Set before QApplication exists, so the offscreen platform is the one loaded.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir folder;
    std::printf("Generating %d rows (24 h at 20 Hz)…\n", rows);
    std::fflush(stdout);
    const QString csv = writeDay(folder.path());
    std::printf("Recording: %.1f MB, one spike of one sample\n\n", double(QFileInfo(csv).size()) / 1e6);

    std::vector<double> wall, peak;
    QByteArray shownText;
    // Each round spawns a fresh lmv; shownText keeps the last round's text for the heading.
    for (int round = 0; round < rounds; ++round) {
        const Shown shown = spawnLmv(csv, folder.path());
        if (shown.wallMs <= 0) {
            std::fprintf(stderr, "bench_viewer: lmv did not show the sample count\n");
            return 1;
        }
        wall.push_back(shown.wallMs);
        peak.push_back(shown.peakMiB);
        shownText = shown.text;
    }
    std::printf("lmv FILE.csv, offscreen, %d rounds: \"%s\"\n", rounds, shownText.constData());
    std::printf("  spawn to the sample count painted   %s ms\n",
                bench::format(bench::spread(wall), 0).constData());
    std::printf("  peak memory of lmv (VmHWM) by then  %s MiB\n\n",
                bench::format(bench::spread(peak), 1).constData());

    // The loading figure below is the growth of resident memory across the load, not a peak.
    const double rssBefore = rssMiB();
    qint64 begin = bench::monotonicNs();
    RecordingViewer viewer;
    viewer.resize(screen);
    viewer.show();
    viewer.openFiles({csv});
    QLabel *summary = nullptr;
    // The summary label is looked up again on every pass because it may not exist yet; events are
    // processed in 10 ms slices until its text contains the count marker.
    while (!summary || !summary->text().contains(QStringLiteral("个采样"))) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        summary = viewer.findChild<QLabel *>(QStringLiteral("labRecordingSummary"));
    }
    viewer.repaint();
    // Taken after the repaint, so loading includes the first full paint.
    const double oursLoadMs = double(bench::monotonicNs() - begin) / 1e6;
    const double oursMiB = rssMiB() - rssBefore;
    const Steps ours = interact(&viewer, viewer.plot(), 90);
    std::printf("Viewer: loaded and painted in this process in %.0f ms; reference follows…\n", oursLoadMs);
    std::fflush(stdout);

    // The reference: every sample in one series, the chart zoomed and scrolled by its own calls.
    const double rssBeforeChart = rssMiB();
    begin = bench::monotonicNs();
    QVector<QPointF> points;
    // Reserving all 1,728,000 points keeps the append loop from reallocating.
    points.reserve(rows);
    for (int i = 0; i < rows; ++i)
        points.append(QPointF(double(startMs() + i * stepMs), valueAt(i)));
    auto *series = new QtCharts::QLineSeries;
    series->replace(points);
    // The temporary vector is released before the memory is read, so chartMiB reflects what
    // remains after the series is filled.
    points = {};
    auto *chart = new QtCharts::QChart;
    chart->addSeries(series);
    chart->createDefaultAxes();
    QtCharts::QChartView chartView(chart);
    chartView.resize(screen);
    chartView.show();
    chartView.repaint();
    const double chartLoadMs = double(bench::monotonicNs() - begin) / 1e6;
    const double chartMiB = rssMiB() - rssBeforeChart;
    Steps reference;
    for (int i = 0; i < referenceSteps; ++i)
        reference.zoom.push_back(step(&chartView, [&] { chart->zoom(i < referenceSteps / 2 ? 1.25 : 0.8); }));
    for (int i = 0; i < referenceSteps; ++i)
        reference.pan.push_back(step(&chartView, [&] { chart->scroll(i % 2 == 0 ? 15 : -9, 0); }));

    std::printf("Steps at %dx%d: event + due timers + full repaint, ms\n", screen.width(), screen.height());
    std::printf("  %-30s %8s %8s %8s %6s\n", "", "p50", "p95", "max", "n");
    printSteps("viewer wheel zoom", ours.zoom);
    printSteps("viewer drag pan", ours.pan);
    printSteps("QLineSeries zoom (reference)", reference.zoom);
    printSteps("QLineSeries scroll (reference)", reference.pan);
    // With six reference samples, round(0.95 × 5) = 5 picks the largest, so the reference p95 is
    // its maximum.
    std::printf("  p95 ratio reference / viewer: zoom %.0f×, pan %.0f×\n\n",
                bench::quantile(reference.zoom, 0.95) / bench::quantile(ours.zoom, 0.95),
                bench::quantile(reference.pan, 0.95) / bench::quantile(ours.pan, 0.95));
    std::printf("Loading in this process, to the first full paint\n");
    // %+ prints the sign, since a difference of resident memory can be negative.
    std::printf("  viewer (worker thread)          %8.0f ms  %+7.1f MiB resident\n", oursLoadMs, oursMiB);
    std::printf("  QLineSeries of all samples      %8.0f ms  %+7.1f MiB resident (points built in memory)\n",
                chartLoadMs, chartMiB);
    // The goals are only printed; nothing here checks them, and the exit code stays 0.
    std::printf("  goals: count on screen <= 3000 ms, peak memory <= 150 MiB, p95 of a step <= 16 ms\n");
    return 0;
}
