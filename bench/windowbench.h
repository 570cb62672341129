// The entry of the benchmarks that drive lmv's window in process.
#pragma once

#include "benchsupport.h"
#include "gui/appidentity.h"

#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace bench {

// The whole-number argument at index, at least 1, or fallback when absent.
inline int countArgument(int argc, char *argv[], int index, int fallback)
{
    return argc > index ? std::max(1, QString::fromLocal8Bit(argv[index]).toInt()) : fallback;
}

// Runs body in a copy of this program in a temporary folder (so the window's
// recordings, logs and settings land there), offscreen unless a display is
// set, with lmv's application identity. Exits 1 when body fails.
inline int runWindowBench(int argc, char *argv[], const QString &simPath, const std::function<bool()> &body)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (!isRelocated())
        return runRelocated(argc, argv, simPath);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    appidentity::applyToApplication();
    return body() ? 0 : 1;
}

} // namespace bench
