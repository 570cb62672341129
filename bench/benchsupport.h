#pragma once

// Clocks and statistics the benchmark programs share. CPU time is the figure
// to compare on a busy machine; wall time is printed beside it.

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <malloc.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace bench {

inline qint64 clockNs(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// CPU time of the calling thread: what the code under test costs, whatever
// else the machine runs.
inline qint64 threadCpuNs()
{
    return clockNs(CLOCK_THREAD_CPUTIME_ID);
}
inline qint64 processCpuNs()
{
    return clockNs(CLOCK_PROCESS_CPUTIME_ID);
}
// Comparable between processes (the simulator's stamps and ours).
inline qint64 monotonicNs()
{
    return clockNs(CLOCK_MONOTONIC);
}

// Resident memory of this process in MB, from /proc/self/status.
inline double residentMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0.0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0.0;
}

// The allocator's view of the heap in MB: bytes in use by the program (large
// blocks the allocator maps on their own included: a text buffer of a full
// log view is one) and bytes it holds from the system (in use, free and
// fragmented). In use flat while held grows is fragmentation, not a leak.
struct Heap
{
    double inUseMb = 0.0;
    double heldMb = 0.0;
};

inline Heap heap()
{
    const struct mallinfo2 info = mallinfo2();
    constexpr double mb = 1024.0 * 1024.0;
    return {double(info.uordblks + info.hblkhd) / mb, double(info.arena + info.hblkhd) / mb};
}

// The machine's load over the last minute, from /proc/loadavg.
inline double loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return 0.0;
    return file.readLine().split(' ').value(0).toDouble();
}

// Value at fraction q (0 … 1) of the sorted samples.
inline double quantile(std::vector<double> samples, double q)
{
    if (samples.empty())
        return 0.0;
    std::sort(samples.begin(), samples.end());
    const auto index = std::size_t(q * double(samples.size() - 1) + 0.5);
    return samples[std::min(index, samples.size() - 1)];
}

struct Spread
{
    double median = 0.0;
    double min = 0.0;
    double max = 0.0;
};

inline Spread spread(const std::vector<double> &samples)
{
    if (samples.empty())
        return {};
    const auto [lo, hi] = std::minmax_element(samples.begin(), samples.end());
    return {quantile(samples, 0.5), *lo, *hi};
}

// "median [min–max]" with the given number of decimals.
inline QByteArray format(const Spread &s, int decimals)
{
    return QByteArray::number(s.median, 'f', decimals) + " [" + QByteArray::number(s.min, 'f', decimals) +
           "–" + QByteArray::number(s.max, 'f', decimals) + "]";
}

// Element-wise a[i] / b[i], for ratios of paired rounds.
inline std::vector<double> ratios(const std::vector<double> &a, const std::vector<double> &b)
{
    std::vector<double> result;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        result.push_back(b[i] > 0.0 ? a[i] / b[i] : 0.0);
    return result;
}

// Waits (outside any timing) until the file holds a line containing text.
inline bool waitForFileLine(const QString &path, const QByteArray &text, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            for (const QByteArray &line : file.readAll().split('\n')) {
                if (line.contains(text))
                    return true;
            }
        }
        QThread::msleep(10);
    }
    return false;
}

inline const char relocatedVariable[] = "LMV_BENCH_RELOCATED";

// This process is the copy that runRelocated started.
inline bool isRelocated()
{
    return !qEnvironmentVariableIsEmpty(relocatedVariable);
}

// Runs a copy of this program from a temporary folder, with settings of its
// own, and passes its exit code on: the CSV recordings, the logs and the
// settings land there and the build tree stays as it was.
inline int runRelocated(int argc, char *argv[], const QString &simPath)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir directory;
    const QString name = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    const QString copy = directory.filePath(name);
    if (!QFile::copy(QCoreApplication::applicationFilePath(), copy)) {
        std::fprintf(stderr, "%s: cannot copy itself to %s\n", qPrintable(name), qPrintable(copy));
        return 1;
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(relocatedVariable), QStringLiteral("1"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), directory.filePath(QStringLiteral("config")));
    if (!environment.contains(QStringLiteral("LMV_SIM")))
        environment.insert(QStringLiteral("LMV_SIM"), simPath);
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setWorkingDirectory(directory.path());
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(copy, app.arguments().mid(1));
    child.waitForFinished(-1);
    return child.exitStatus() == QProcess::NormalExit ? child.exitCode() : 1;
}

// This process's environment with the given NAME=value entries set in place
// of any of the same name.
inline std::vector<QByteArray> environmentWith(const std::vector<QByteArray> &overrides)
{
    std::vector<QByteArray> environment;
    for (char **entry = environ; *entry; ++entry) {
        const QByteArray variable(*entry);
        const QByteArray name = variable.left(variable.indexOf('=') + 1);
        if (std::none_of(overrides.begin(), overrides.end(),
                         [&name](const QByteArray &o) { return o.startsWith(name); }))
            environment.push_back(variable);
    }
    environment.insert(environment.end(), overrides.begin(), overrides.end());
    return environment;
}

struct FirstLine
{
    bool started = false;
    // From the spawn to the end of the first line on standard output.
    double wallMs = 0;
    // Standard output up to that line.
    QByteArray printed;
    // The program's own, after its end.
    rusage usage{};
};

// Runs program with its arguments and environment, reads its standard output
// up to its first line and waits for its end.
inline FirstLine spawnToFirstLine(const char *program, const std::vector<QByteArray> &arguments,
                                  const std::vector<QByteArray> &environment)
{
    FirstLine run;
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
    std::vector<char *> argv{const_cast<char *>(program)};
    for (const QByteArray &argument : arguments)
        argv.push_back(const_cast<char *>(argument.constData()));
    argv.push_back(nullptr);

    pid_t pid = 0;
    const qint64 begin = monotonicNs();
    const int spawned = posix_spawn(&pid, program, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    char buffer[512];
    ssize_t got = 0;
    while (spawned == 0 && !run.printed.contains('\n') && (got = read(out[0], buffer, sizeof buffer)) > 0)
        run.printed.append(buffer, int(got));
    run.wallMs = double(monotonicNs() - begin) / 1e6;
    close(out[0]);
    if (spawned != 0)
        return run;
    int status = 0;
    wait4(pid, &status, 0, &run.usage);
    run.started = true;
    return run;
}

} // namespace bench
