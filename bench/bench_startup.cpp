// Start-up of lmv beside a bare QMainWindow of the same size built in this
// tree (bench_barewindow, same Qt libraries): time from the spawn to the
// first painted window, the CPU spent by then, and the peak memory.
//
//   bench_startup [rounds]      (default 11; offscreen)
//
// Each program runs with the startprobe library preloaded, which reports at
// the first paint and ends the process. The two alternate A B / B A after one
// warm-up run each; settings go to a temporary folder.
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
    const QByteArray overrides[] = {
        "QT_QPA_PLATFORM=offscreen",
        "LD_PRELOAD=" LMV_STARTPROBE_PATH,
        "XDG_CONFIG_HOME=" + folder.toLocal8Bit() + "/config",
        "XDG_RUNTIME_DIR=" + folder.toLocal8Bit(),
    };
    std::vector<QByteArray> environment;
    for (char **entry = environ; *entry; ++entry) {
        const QByteArray variable(*entry);
        const QByteArray name = variable.left(variable.indexOf('=') + 1);
        if (std::none_of(std::begin(overrides), std::end(overrides),
                         [&name](const QByteArray &o) { return o.startsWith(name); }))
            environment.push_back(variable);
    }
    environment.insert(environment.end(), std::begin(overrides), std::end(overrides));
    return environment;
}

// One start of program; wallMs stays 0 when it did not report.
Run startOnce(const char *program, const std::vector<QByteArray> &environment)
{
    Run run;
    int out[2];
    if (pipe(out) != 0)
        return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<char *> envp;
    for (const QByteArray &variable : environment)
        envp.push_back(const_cast<char *>(variable.constData()));
    envp.push_back(nullptr);
    char *argv[] = {const_cast<char *>(program), nullptr};

    pid_t pid = 0;
    const qint64 begin = bench::monotonicNs();
    const int spawned = posix_spawn(&pid, program, &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    QByteArray printed;
    char buffer[512];
    ssize_t got = 0;
    while (spawned == 0 && !printed.contains('\n') && (got = read(out[0], buffer, sizeof buffer)) > 0)
        printed.append(buffer, int(got));
    const qint64 end = bench::monotonicNs();
    close(out[0]);
    if (spawned != 0)
        return run;
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);

    const int at = printed.indexOf("first-paint ");
    if (at < 0)
        return run;
    const QList<QByteArray> fields = printed.mid(at).trimmed().split(' ');
    run.wallMs = double(end - begin) / 1e6;
    run.cpuMs = fields.value(2).toDouble() / 1e6;
    run.peakMiB = fields.value(3).toDouble() / 1024.0;
    run.maxRssMiB = double(usage.ru_maxrss) / 1024.0;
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

} // namespace

int main(int argc, char *argv[])
{
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 11;
    QTemporaryDir folder;
    const std::vector<QByteArray> environment = childEnvironment(folder.path());
    const char *lmv = LMV_PATH;
    const char *bare = LMV_BAREWINDOW_PATH;
    if (startOnce(lmv, environment).wallMs <= 0.0 || startOnce(bare, environment).wallMs <= 0.0) {
        std::fprintf(stderr, "bench_startup: a program did not report its first paint\n");
        return 1;
    }
    Series ours, theirs;
    for (int round = 0; round < rounds; ++round) {
        const bool lmvFirst = round % 2 == 0;
        const Run first = startOnce(lmvFirst ? lmv : bare, environment);
        const Run second = startOnce(lmvFirst ? bare : lmv, environment);
        ours.add(lmvFirst ? first : second);
        theirs.add(lmvFirst ? second : first);
    }
    std::printf("Start-up to the first painted window, offscreen, %d rounds A B / B A\n", rounds);
    std::printf("  %-26s %-24s %-22s %-20s %s\n", "", "wall ms", "process CPU ms", "VmHWM MiB", "maxrss MiB");
    printRow("A lmv", ours);
    printRow("B bare QMainWindow", theirs);
    std::printf("  %-26s %-24s %s\n", "ratio A / B (per round)",
                bench::format(bench::spread(bench::ratios(ours.wall, theirs.wall)), 2).constData(),
                bench::format(bench::spread(bench::ratios(ours.cpu, theirs.cpu)), 2).constData());
    std::vector<double> extra;
    for (std::size_t i = 0; i < ours.peak.size(); ++i)
        extra.push_back(ours.peak[i] - theirs.peak[i]);
    std::printf("  %-26s %s MiB\n", "peak memory A - B", bench::format(bench::spread(extra), 1).constData());
    std::printf("  goals: time ratio <= 1.5, peak memory <= bare + 15 MiB\n");
    return 0;
}
