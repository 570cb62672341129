// Hours of sampling in the window: whether memory and CPU per sample stay flat.
//
//   bench_soak [minutes] [report-every-minutes]    (default 120 and 10; offscreen
//                                                   unless a display is set)
//
// The window samples lmv-sim at 50 ms with the chart drawing, every poll frame
// traced to the debug tab's trace view and the quick log on. The chart and
// the trace sit on different tabs, so the window switches between them every
// minute and both draw. A line per report period gives the samples taken,
// resident memory, the heap (in use and held from the system), the CPU per
// sample with the kernel's part of it, and the user-space instructions per
// sample, which unlike CPU time do not move with the machine's load and clock
// ("n/a" where they cannot be counted: a virtual machine without a hardware
// counter, or a kernel that does not permit it). The end gives the growth of
// resident memory after the first 10 minutes (goal at most 1 MB) and the CPU
// and the instructions per sample of the last 10 minutes over the first 10
// (goal within 10 %). The program runs from a copy in a temporary folder, so
// the recording, the logs and the settings land there.
#include "core/device/devicecore.h"
#include "gui/lineview.h"
#include "gui/window/mainwindow.h"
#include "instructioncounter.h"
#include "support/simprocess.h"
#include "support/windowdriver.h"
#include "windowbench.h"

#include <QApplication>
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTabWidget>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int intervalMs = 50;
constexpr int minuteMs = 60 * 1000;
// The stretch at either end that the goals compare.
constexpr int comparedMinutes = 10;

// Counts every sample the poll loop puts into its buffer. Taken once a minute,
// well within what the ring holds.
class SampleCounter
{
public:
    explicit SampleCounter(const SampleBuffer &samples) : buffer(samples), reader(samples.newReader()) {}

    qint64 count()
    {
        const SampleBuffer::Taken taken = buffer.takeNew(reader);
        total += taken.samples.size() + taken.lost;
        return total;
    }

private:
    const SampleBuffer &buffer;
    SampleBuffer::Reader reader;
    qint64 total = 0;
};

struct Snapshot
{
    double minutes = 0.0;
    qint64 samples = 0;
    qint64 cpuNs = 0;
    // The part of cpuNs spent in the kernel on the process's behalf.
    qint64 systemNs = 0;
    // -1 when not counted.
    qint64 instructions = -1;
    double residentMb = 0.0;
    bench::Heap heap;
};

qint64 systemCpuNs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return qint64(usage.ru_stime.tv_sec) * 1000000000 + qint64(usage.ru_stime.tv_usec) * 1000;
}

// Nanoseconds between two snapshots per sample in ms; 0 when no sample came.
double perSampleMs(qint64 ns, const Snapshot &from, const Snapshot &to)
{
    const qint64 samples = to.samples - from.samples;
    return samples > 0 ? double(ns) / 1e6 / double(samples) : 0.0;
}

double cpuPerSampleMs(const Snapshot &from, const Snapshot &to)
{
    return perSampleMs(to.cpuNs - from.cpuNs, from, to);
}

double systemPerSampleMs(const Snapshot &from, const Snapshot &to)
{
    return perSampleMs(to.systemNs - from.systemNs, from, to);
}

// User-space instructions per sample in millions between two snapshots; -1
// when they were not counted, 0 when no sample came.
double instructionsPerSampleM(const Snapshot &from, const Snapshot &to)
{
    if (from.instructions < 0 || to.instructions < 0)
        return -1.0;
    const qint64 samples = to.samples - from.samples;
    return samples > 0 ? double(to.instructions - from.instructions) / 1e6 / double(samples) : 0.0;
}

QByteArray formatInstructions(double millions)
{
    return millions < 0.0 ? QByteArrayLiteral("n/a") : QByteArray::number(millions, 'f', 3);
}

void printHeader()
{
    std::printf("%8s  %8s  %9s  %9s  %9s  %13s  %11s  %14s  %5s\n", "minutes", "samples", "RSS MB", "heap MB",
                "held MB", "CPU/sample ms", "of it sys", "M instr/sample", "load");
}

void printPeriod(const Snapshot &from, const Snapshot &to)
{
    std::printf("%8.1f  %8lld  %9.2f  %9.2f  %9.2f  %13.3f  %11.3f  %14s  %5.2f\n", to.minutes,
                static_cast<long long>(to.samples - from.samples), to.residentMb, to.heap.inUseMb,
                to.heap.heldMb, cpuPerSampleMs(from, to), systemPerSampleMs(from, to),
                formatInstructions(instructionsPerSampleM(from, to)).constData(), bench::loadAverage());
    std::fflush(stdout);
}

void printSummary(const std::vector<Snapshot> &minutes)
{
    const int last = int(minutes.size()) - 1;
    const int compared = std::min(comparedMinutes, last / 2);
    if (compared < 1) {
        std::printf("Too short a run to compare its start and end.\n");
        return;
    }
    const Snapshot &settled = minutes[std::size_t(compared)];
    const Snapshot &end = minutes.back();
    const double first = cpuPerSampleMs(minutes.front(), settled);
    const Snapshot &lastStart = minutes[std::size_t(last - compared)];
    const double lastStretch = cpuPerSampleMs(lastStart, end);
    const double firstInstructions = instructionsPerSampleM(minutes.front(), settled);
    const double lastInstructions = instructionsPerSampleM(lastStart, end);
    std::printf("Resident memory after the first %d minutes  %+.2f MB (%.2f → %.2f; goal at most +1 MB)\n",
                compared, end.residentMb - settled.residentMb, settled.residentMb, end.residentMb);
    std::printf("Heap in use after the first %d minutes      %+.2f MB (held from the system %+.2f MB)\n",
                compared, end.heap.inUseMb - settled.heap.inUseMb, end.heap.heldMb - settled.heap.heldMb);
    std::printf("CPU per sample, last %d minutes / first %d   %.3f (%.3f / %.3f ms; goal 0.90 to 1.10)\n",
                compared, compared, first > 0.0 ? lastStretch / first : 0.0, lastStretch, first);
    if (firstInstructions > 0.0 && lastInstructions >= 0.0)
        std::printf("Instructions per sample, last %d minutes / first %d   %.3f (%.3f / %.3f M)\n", compared,
                    compared, lastInstructions / firstInstructions, lastInstructions, firstInstructions);
    else
        std::printf("Instructions per sample, last %d minutes / first %d   n/a\n", compared, compared);
    std::fflush(stdout);
}

bool soak(int totalMinutes, int reportEvery, const bench::InstructionCounter &instructions)
{
    SimProcess sim;
    if (!sim.start({QStringLiteral("--quiet")})) {
        std::fprintf(stderr, "bench_soak: %s\n", qPrintable(sim.errorString()));
        return false;
    }
    MainWindow window;
    window.resize(1280, 800);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        std::fprintf(stderr, "bench_soak: the window was not exposed\n");
    windowdriver::openPort(window, sim.linkPath());
    windowdriver::widget<QCheckBox>(window, "chkQuickLog")->setChecked(true);
    windowdriver::widget<QCheckBox>(window, "chkShowPollFrames")->setChecked(true);
    windowdriver::widget<QSpinBox>(window, "spnInterval")->setValue(intervalMs);
    auto *tabs = windowdriver::widget<QTabWidget>(window, "tabWidget");
    QWidget *chartTab = windowdriver::widget(window, "tabMain");
    QWidget *traceTab = windowdriver::widget(window, "tabDebug");

    SampleCounter counter(window.findChild<DeviceCore *>()->sampler().buffer());
    std::printf("Sampling lmv-sim at %d ms for %d minutes in the window: chart drawing, every poll frame "
                "traced, quick log on; the chart and the trace tab take turns each minute\n",
                intervalMs, totalMinutes);
    printHeader();
    std::vector<Snapshot> minutes;
    const qint64 startNs = bench::monotonicNs();
    auto snapshot = [&] {
        return Snapshot{double(bench::monotonicNs() - startNs) / 6e10,
                        counter.count(),
                        bench::processCpuNs(),
                        systemCpuNs(),
                        instructions.read(),
                        bench::residentMb(),
                        bench::heap()};
    };
    windowdriver::click(window, "btnCurveStart");
    minutes.push_back(snapshot());

    QTimer minuteTimer;
    minuteTimer.setInterval(minuteMs);
    QObject::connect(&minuteTimer, &QTimer::timeout, [&] {
        tabs->setCurrentWidget(tabs->currentWidget() == chartTab ? traceTab : chartTab);
        minutes.push_back(snapshot());
        const int minute = int(minutes.size()) - 1;
        if (minute % reportEvery == 0 || minute == totalMinutes)
            printPeriod(minutes[std::size_t(std::max(0, minute - reportEvery))], minutes.back());
        if (minute == totalMinutes)
            QCoreApplication::quit();
    });
    minuteTimer.start();
    QCoreApplication::exec();
    windowdriver::click(window, "btnCurveStart");

    printSummary(minutes);
    // The views fill up to their caps at their own pace: the trace in minutes,
    // the events view (a line a second) in well over an hour.
    const auto *trace = windowdriver::widget<QPlainTextEdit>(window, "txtLog");
    const auto *events = windowdriver::widget<LineView>(window, "txtEvents");
    std::printf("Trace view holds %d lines, the events view %d; the event history %lld\n",
                trace->document()->blockCount(), events->lineCount(),
                static_cast<long long>(window.logLines().size()));
    if (minutes.back().samples == 0) {
        std::fprintf(stderr, "bench_soak: no sample came\n");
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    // Opened before the application starts its threads, so that it counts them.
    const bench::InstructionCounter instructions;
    return bench::runWindowBench(argc, argv, QStringLiteral(LMV_SIM_PATH), [&] {
        return soak(bench::countArgument(argc, argv, 1, 120), bench::countArgument(argc, argv, 2, 10),
                    instructions);
    });
}
