// Start-up of lmv beside a bare QMainWindow of the same size built in this
// tree (bench_barewindow, same Qt libraries): time from the spawn to the
// first painted window, the CPU spent by then, and the peak memory.
//
//   bench_startup [rounds] [other lmv]      (default 11; offscreen)
//
// Another lmv (e.g. a copy built from the code before a change) runs as D in
// the same rounds, beside this tree's lmv.
//
// The bare window draws no text, so it never sets up the fonts; the same
// window with one status line of lmv's text in lmv's font (C) shows what
// drawing any text costs, the part of lmv's start that no form can save.
// The goals stay against the bare window.
//
// Each program runs with the startprobe library preloaded, which reports at
// the first paint and ends the process. They alternate A B C (D) / (D) C B A
// after one warm-up run each; settings go to a temporary folder.
#include "benchsupport.h"

#include <QByteArray>
#include <QTemporaryDir>

#include <cstdio>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

struct Run
{
    double wallMs = 0.0;    // spawn to first paint
    double cpuMs = 0.0;     // process CPU at first paint
    double peakMiB = 0.0;   // VmHWM at first paint
    double maxRssMiB = 0.0; // getrusage of the ended child
};

std::vector<QByteArray> childEnvironment(const QString &folder)
{
    return bench::environmentWith({
        "QT_QPA_PLATFORM=offscreen",
        "LD_PRELOAD=" LMV_STARTPROBE_PATH,
        "XDG_CONFIG_HOME=" + folder.toLocal8Bit() + "/config",
        "XDG_RUNTIME_DIR=" + folder.toLocal8Bit(),
    });
}

// One start of program with its one optional argument; wallMs stays 0 when
// it did not report.
Run startOnce(const char *program, const char *argument, const std::vector<QByteArray> &environment)
{
    Run run;
    std::vector<QByteArray> arguments;
    if (argument)
        arguments.push_back(argument);
    const bench::FirstLine started = bench::spawnToFirstLine(program, arguments, environment);
    if (!started.started)
        return run;
    const QByteArray &printed = started.printed;
    const int at = printed.indexOf("first-paint ");
    if (at < 0)
        return run;
    const QList<QByteArray> fields = printed.mid(at).trimmed().split(' ');
    run.wallMs = started.wallMs;
    run.cpuMs = fields.value(2).toDouble() / 1e6;
    run.peakMiB = fields.value(3).toDouble() / 1024.0;
    run.maxRssMiB = double(started.usage.ru_maxrss) / 1024.0;
    return run;
}

struct Series
{
    std::vector<double> wall, cpu, peak, maxRss;
    void add(const Run &run)
    {
        wall.push_back(run.wallMs);
        cpu.push_back(run.cpuMs);
        peak.push_back(run.peakMiB);
        maxRss.push_back(run.maxRssMiB);
    }
};

void printRow(const char *label, const Series &s)
{
    std::printf("  %-26s %-24s %-22s %-20s %s\n", label, bench::format(bench::spread(s.wall), 1).constData(),
                bench::format(bench::spread(s.cpu), 1).constData(),
                bench::format(bench::spread(s.peak), 1).constData(),
                bench::format(bench::spread(s.maxRss), 1).constData());
}

struct Program
{
    const char *label;
    const char *path;
    const char *argument; // may be null
    Series series;
};

void printDifference(const char *label, const Series &a, const Series &b)
{
    std::vector<double> extra;
    for (std::size_t i = 0; i < a.peak.size(); ++i)
        extra.push_back(a.peak[i] - b.peak[i]);
    std::printf("  %-26s %s MiB\n", label, bench::format(bench::spread(extra), 1).constData());
}

void printRatios(const char *label, const Series &a, const Series &b)
{
    std::printf("  %-26s %-24s %s\n", label,
                bench::format(bench::spread(bench::ratios(a.wall, b.wall)), 2).constData(),
                bench::format(bench::spread(bench::ratios(a.cpu, b.cpu)), 2).constData());
}

} // namespace

int main(int argc, char *argv[])
{
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 11;
    QTemporaryDir folder;
    const std::vector<QByteArray> environment = childEnvironment(folder.path());
    std::vector<Program> programs{{"A lmv", LMV_PATH, nullptr, {}},
                                  {"B bare QMainWindow", LMV_BAREWINDOW_PATH, nullptr, {}},
                                  {"C bare with one text line", LMV_BAREWINDOW_PATH, "--text", {}}};
    if (argc > 2)
        programs.push_back({"D the other lmv", argv[2], nullptr, {}});
    const int count = int(programs.size());
    for (const Program &program : programs) {
        if (startOnce(program.path, program.argument, environment).wallMs <= 0.0) {
            std::fprintf(stderr, "bench_startup: %s did not report its first paint\n", program.path);
            return 1;
        }
    }
    for (int round = 0; round < rounds; ++round) {
        for (int i = 0; i < count; ++i) {
            Program &program = programs[round % 2 == 0 ? i : count - 1 - i];
            program.series.add(startOnce(program.path, program.argument, environment));
        }
    }
    const Series &lmv = programs[0].series;
    const Series &bare = programs[1].series;
    const Series &text = programs[2].series;
    std::printf("Start-up to the first painted window, offscreen, %d rounds alternating forwards and back\n",
                rounds);
    std::printf("  %-26s %-24s %-22s %-20s %s\n", "", "wall ms", "process CPU ms", "VmHWM MiB", "maxrss MiB");
    for (const Program &program : programs)
        printRow(program.label, program.series);
    printRatios("ratio A / B (per round)", lmv, bare);
    printRatios("ratio A / C (per round)", lmv, text);
    printRatios("ratio C / B (per round)", text, bare);
    printDifference("peak memory A - B", lmv, bare);
    printDifference("peak memory A - C", lmv, text);
    printDifference("peak memory C - B", text, bare);
    if (count > 3) {
        const Series &other = programs[3].series;
        printRatios("ratio D / C (per round)", other, text);
        printRatios("ratio A / D (per round)", lmv, other);
        printDifference("peak memory D - C", other, text);
    }
    std::printf("  goals: ratio A / C <= 1.5, peak memory A - C <= 6 MiB\n");
    return 0;
}
