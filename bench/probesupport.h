#pragma once

// What the preloaded probes read of the process they sit in. Header only: each
// probe is a small shared library of its own.

#include <QByteArray>
#include <QFile>

#include <ctime>

namespace probe {

inline long long clockNs(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// The peak resident memory so far (VmHWM); -1 when it cannot be read.
inline long long peakResidentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

} // namespace probe
