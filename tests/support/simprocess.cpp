/*
 * Runs the simulator as a child process for one test and turns its standard output into a list of
 * whole lines that the test waits on. readOutput collects lines whenever output arrives.
 * waitForIndex spins a local event loop until a matching line appears, the deadline passes or the
 * child stops. waitForLine remembers where its last match was, so successive waits find successive
 * lines. send writes a control line and accepts only answers printed after it.
 */
#include "support/simprocess.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

// The link lies inside this object's own temporary directory, so tests running side by side do not
// share a port path.
SimProcess::SimProcess() : link(directory.filePath(QStringLiteral("ttyLMV0")))
{
    // Its complaints belong in the test log.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Output is read only while some event loop runs, and waitForIndex provides one.
    QObject::connect(&process, &QProcess::readyReadStandardOutput, [this] { readOutput(); });
}

SimProcess::~SimProcess()
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.closeWriteChannel(); // end of input ends it cleanly
    if (process.waitForFinished(2000))
        return;
    // If closing the input does not end it, SIGTERM is sent and then SIGKILL, each given two
    // seconds.
    process.terminate();
    if (!process.waitForFinished(2000)) {
        process.kill();
        process.waitForFinished(2000);
    }
}

bool SimProcess::start(const QStringList &extraArgs, int timeoutMs)
{
    const QString program = qEnvironmentVariable("LMV_SIM");
    if (program.isEmpty()) {
        error = QStringLiteral("LMV_SIM is not set; run the test through ctest");
        return false;
    }
    if (!directory.isValid()) {
        error = QStringLiteral("no temporary directory: %1").arg(directory.errorString());
        return false;
    }
    // The simulator refuses --link together with --tcp, so a TCP run gets no link argument.
    const bool tcp = extraArgs.contains(QStringLiteral("--tcp"));
    process.start(program, (tcp ? QStringList() : QStringList{QStringLiteral("--link"), link}) + extraArgs);
    if (!process.waitForStarted(timeoutMs)) {
        error = QStringLiteral("cannot start %1: %2").arg(program, process.errorString());
        return false;
    }
    const QString readyPrefix = QStringLiteral("ready ");
    // This wait goes through nextUnmatched, so the ready line is consumed and later waits start
    // after it.
    const QString ready = waitForLine(readyPrefix, timeoutMs);
    if (ready.isNull()) {
        error = QStringLiteral("%1 printed no ready line within %2 ms; it printed: %3")
                    .arg(program)
                    .arg(timeoutMs)
                    .arg(output.join(QStringLiteral(" | ")));
        return false;
    }
    if (tcp)
        link = ready.mid(readyPrefix.size());
    return true;
}

bool SimProcess::send(const QString &line, int timeoutMs)
{
    // Only lines printed after this write can answer it, so an earlier "ok" for the same text does
    // not count.
    const int from = output.size();
    process.write(line.toUtf8() + '\n');
    // Any "error" line counts as the answer, since the simulator's error replies do not repeat the
    // line.
    const QRegularExpression answer(
        QStringLiteral("^(ok %1|error .*)$").arg(QRegularExpression::escape(line)));
    const int index = waitForIndex(answer, from, timeoutMs);
    return index >= 0 && output.at(index).startsWith(QLatin1String("ok "));
}

QString SimProcess::waitForLine(const QRegularExpression &pattern, int timeoutMs)
{
    const int index = waitForIndex(pattern, nextUnmatched, timeoutMs);
    if (index < 0)
        return QString();
    // send() does not move this mark, so an acknowledgement it waited for can still be matched by
    // a later waitForLine.
    nextUnmatched = index + 1;
    return output.at(index);
}

QString SimProcess::waitForLine(const QString &prefix, int timeoutMs)
{
    return waitForLine(QRegularExpression(QLatin1Char('^') + QRegularExpression::escape(prefix)), timeoutMs);
}

int SimProcess::findLine(const QRegularExpression &pattern, int from) const
{
    for (int i = from; i < output.size(); ++i) {
        if (pattern.match(output.at(i)).hasMatch())
            return i;
    }
    return -1;
}

int SimProcess::waitForIndex(const QRegularExpression &pattern, int from, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    int index = findLine(pattern, from);
    // A child that has exited prints nothing more, so the wait then ends at once.
    while (index < 0 && !deadline.hasExpired() && process.state() == QProcess::Running) {
        QEventLoop loop;
        // Each pass wakes on new output, the child's end or the deadline, then rescans from the
        // same starting index.
        QTimer::singleShot(deadline.remainingTime(), &loop, &QEventLoop::quit);
        QObject::connect(&process, &QProcess::readyReadStandardOutput, &loop, &QEventLoop::quit);
        QObject::connect(&process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), &loop,
                         &QEventLoop::quit);
        loop.exec();
        index = findLine(pattern, from);
    }
    return index;
}

void SimProcess::readOutput()
{
    // A line without its newline stays in partialLine until the rest arrives.
    partialLine += process.readAllStandardOutput();
    int newline;
    while ((newline = partialLine.indexOf('\n')) >= 0) {
        output << QString::fromUtf8(partialLine.left(newline));
        partialLine.remove(0, newline + 1);
    }
}

QStringList SimProcess::requests() const
{
    QStringList found;
    for (const QString &line : output) {
        // "rx 01 03" yields "01 03".
        if (line.startsWith(QLatin1String("rx ")))
            found << line.mid(3);
    }
    return found;
}

QStringList SimProcess::exchange() const
{
    QStringList traffic;
    for (const QString &line : output) {
        // Only the two-letter marks are kept, so a test compares the order of requests and
        // answers, not their bytes.
        if (line.startsWith(QLatin1String("rx ")) || line.startsWith(QLatin1String("tx ")))
            traffic << line.left(2);
    }
    return traffic;
}
