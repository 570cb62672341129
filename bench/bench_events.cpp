// What the window's events view costs per line: the heap in use and the
// thread CPU per event line, each line painted as it comes, as in the window.
//
//   bench_events [lines]      (default 5000, the view's cap; offscreen unless a display is set)
//
// The window shows the main tab with the events view open; every line is an
// event the window logs (its text after the timestamp as long as the value
// line the window logs once a second) and is painted before the next one.
// The heap figure includes the event history's copy of each line.
#include "benchsupport.h"
#include "gui/window/mainwindow.h"

#include <QApplication>
#include <QStandardPaths>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

int main(int argc, char *argv[])
{
    if (!qEnvironmentVariableIsSet("DISPLAY") && !qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    const int lines = argc > 1 ? std::max(1000, std::atoi(argv[1])) : 5000;

    MainWindow window;
    window.show();
    QApplication::processEvents();
    const bench::Heap before = bench::heap();
    qint64 cpu = 0;
    for (int i = 0; i < lines; ++i) {
        const qint64 start = bench::threadCpuNs();
        window.appendLog(QStringLiteral("当前距离 %1.%2 mm").arg(1200 + i % 97).arg(i % 10));
        QApplication::processEvents();
        cpu += bench::threadCpuNs() - start;
    }
    const bench::Heap after = bench::heap();
    std::printf("%d event lines shown: heap in use +%.2f MB, %.3f KB per line; thread CPU %.1f us per line "
                "(append and paint); load %.2f\n",
                lines, after.inUseMb - before.inUseMb, (after.inUseMb - before.inUseMb) * 1024.0 / lines,
                double(cpu) / 1000.0 / lines, bench::loadAverage());
    return 0;
}
