// A flood of random bytes from a network serial server while the window
// samples: how long the event loop stalls, how much memory it takes and
// gives back, and what reaches the quick log.
//
//   bench_flood [megabytes] [sustained seconds]    (default 10 and 10; offscreen
//                                                   unless a display is set)
//
// The window opens lmv-sim over TCP, samples at 50 ms with the quick log on,
// and then takes one burst of random bytes, then a sustained flood. A 10 ms
// timer measures the loop: a tick that comes late by more than its interval
// is a stall. Goals: no stall over 100 ms, memory back within 20 MB of what
// it was before the burst. The program runs from a copy in a temporary
// folder, so the logs and the settings land there.
#include "gui/window/mainwindow.h"
#include "support/simprocess.h"
#include "support/windowdriver.h"
#include "windowbench.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QSpinBox>
#include <QtTest>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int intervalMs = 50;
constexpr int tickMs = 10;

// The loop's longest late tick and the highest resident memory while it runs.
class LoopWatch : public QObject
{
public:
    LoopWatch()
    {
        timer.setTimerType(Qt::PreciseTimer);
        timer.setInterval(tickMs);
        QObject::connect(&timer, &QTimer::timeout, this, [this] { tick(); });
    }
    void start()
    {
        longestStallMs = 0;
        peakMb = bench::residentMb();
        clock.start();
        timer.start();
    }
    void stop() { timer.stop(); }

    qint64 longestStallMs = 0;
    double peakMb = 0.0;

private:
    void tick()
    {
        longestStallMs = std::max(longestStallMs, clock.restart() - tickMs);
        peakMb = std::max(peakMb, bench::residentMb());
    }

    QTimer timer;
    QElapsedTimer clock;
};

qint64 quickLogBytes()
{
    qint64 total = 0;
    const QDir folder(QDir::current().filePath(QStringLiteral("logs/quick")));
    for (const QFileInfo &file : folder.entryInfoList(QDir::Files))
        total += file.size();
    return total;
}

struct Phase
{
    qint64 longestStallMs = 0;
    double beforeMb = 0.0;
    double peakMb = 0.0;
    double afterMb = 0.0;
    qint64 quickLogGrowth = 0;
    double seconds = 0.0;
    int requests = 0;
    int leftOutLines = 0;
};

void printPhase(const char *title, const Phase &phase)
{
    std::printf("%s\n", title);
    std::printf("  longest loop stall       %8lld ms   (goal <= 100)\n",
                static_cast<long long>(phase.longestStallMs));
    std::printf("  resident memory          %8.1f MB before, %.1f MB peak, %.1f MB after   (goal: after "
                "within 20 MB of before)\n",
                phase.beforeMb, phase.peakMb, phase.afterMb);
    std::printf("  polls the device saw     %8d in %.1f s   (the interval allows %d)\n", phase.requests,
                phase.seconds, int(phase.seconds * 1000.0 / intervalMs));
    std::printf("  quick log grew by        %8.1f KB   (%d lines summing up discards left out)\n",
                double(phase.quickLogGrowth) / 1024.0, phase.leftOutLines);
}

// Runs the loop for ms.
void runFor(int ms)
{
    QTimer::singleShot(ms, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
}

int leftOutLines(const MainWindow &window)
{
    return int(windowdriver::eventsStartingWith(window, QStringLiteral("另有")).size());
}

// Measures from the first control line until settleMs after the flood.
template <typename Flood> Phase measure(MainWindow &window, SimProcess &sim, Flood flood, int settleMs)
{
    Phase phase;
    phase.beforeMb = bench::residentMb();
    const qint64 quickBefore = quickLogBytes();
    const int leftOutBefore = leftOutLines(window);
    const int requestsBefore = int(sim.requests().size());
    QElapsedTimer clock;
    clock.start();
    LoopWatch watch;
    watch.start();
    flood();
    runFor(settleMs);
    watch.stop();
    phase.longestStallMs = watch.longestStallMs;
    phase.peakMb = watch.peakMb;
    phase.afterMb = bench::residentMb();
    phase.quickLogGrowth = quickLogBytes() - quickBefore;
    phase.seconds = double(clock.elapsed()) / 1000.0;
    phase.requests = int(sim.requests().size()) - requestsBefore;
    phase.leftOutLines = leftOutLines(window) - leftOutBefore;
    return phase;
}

bool benchFlood(int megabytes, int sustainedSeconds)
{
    SimProcess sim;
    if (!sim.start({QStringLiteral("--tcp"), QStringLiteral("0")})) {
        std::fprintf(stderr, "bench_flood: %s\n", qPrintable(sim.errorString()));
        return false;
    }
    MainWindow window;
    window.resize(1280, 800);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        std::fprintf(stderr, "bench_flood: the window was not exposed\n");
    windowdriver::openPort(window, sim.linkPath());
    // A network link connects a moment after the click.
    runFor(1000);
    windowdriver::widget<QCheckBox>(window, "chkQuickLog")->setChecked(true);
    windowdriver::widget<QSpinBox>(window, "spnInterval")->setValue(intervalMs);
    windowdriver::click(window, "btnCurveStart");
    runFor(2000);

    const Phase burst = measure(
        window, sim,
        [&] {
            sim.send(QStringLiteral("flood %1").arg(megabytes * 1000 * 1000));
            if (sim.waitForLine(QStringLiteral("flooded"), 600000).isNull())
                std::fprintf(stderr, "bench_flood: the burst did not end\n");
        },
        3000);
    std::printf("Sampling at %d ms over TCP, quick log on\n", intervalMs);
    printPhase(
        qPrintable(QStringLiteral("A burst of %1 MB of random bytes, and 3 s after it").arg(megabytes)),
        burst);
    const Phase sustained = measure(
        window, sim,
        [&] {
            sim.send(QStringLiteral("flood on"));
            runFor(sustainedSeconds * 1000);
            sim.send(QStringLiteral("flood off"));
        },
        3000);
    printPhase(
        qPrintable(QStringLiteral("Random bytes without end for %1 s, and 3 s after").arg(sustainedSeconds)),
        sustained);
    windowdriver::click(window, "btnCurveStart");
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    return bench::runWindowBench(argc, argv, QStringLiteral(LMV_SIM_PATH), [&] {
        return benchFlood(bench::countArgument(argc, argv, 1, 10), bench::countArgument(argc, argv, 2, 10));
    });
}
