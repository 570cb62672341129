/*
 * Turns events, errors and frames into time-stamped lines, hands each one to the views through
 * lineAdded, then to the capped history, then to the optional line sink. Frame lines first pass
 * admitFrame, which records the time of each sent frame and drops the line while the muting
 * callback answers true.
 */
#include "core/report/eventlog.h"

#include "core/localclock.h"
#include "core/report/logformat.h"

#include <QDateTime>

EventLog::EventLog(QObject *parent) : QObject(parent) {}

void EventLog::appendLog(const QString &message)
{
    appendLine(logformat::eventLine(logTimestamp(), message), LineKind::Event);
}

void EventLog::appendError(const QString &message)
{
    appendLine(logformat::eventLine(logTimestamp(), message), LineKind::Error);
}

void EventLog::reportError(const QString &message)
{
    appendError(message);
    showStatus(message, true);
}

void EventLog::logFrame(bool isTx, const QByteArray &frame)
{
    if (admitFrame(isTx))
        appendLine(logformat::frameLine(logTimestamp(), isTx, frame), LineKind::Frame);
}

void EventLog::logDiscardedFrame(const QByteArray &frame, const QString &reason)
{
    // A discarded frame counts as received, so it never moves the last send time.
    if (admitFrame(false))
        appendLine(logformat::discardedFrameLine(logTimestamp(), frame, reason), LineKind::Frame);
}

bool EventLog::admitFrame(bool isTx)
{
    if (isTx)
        lastTx = QDateTime::currentMSecsSinceEpoch();
    return !(frameTraceMuted && frameTraceMuted());
}

void EventLog::showStatus(const QString &text, bool isError)
{
    emit statusShown(text, isError);
}

void EventLog::appendLine(const QString &line, LineKind kind)
{
    // Emitted first, so a view gets the line before it can be read back through logLines or
    // reaches the sink.
    emit lineAdded(line, kind);
    history.append(line);
    if (lineSink)
        lineSink(line);
}

QString EventLog::logTimestamp() const
{
    return localclock::text(QDateTime::currentMSecsSinceEpoch(), logformat::timestampFormat);
}

void EventLog::setFrameTraceMuted(std::function<bool()> muted)
{
    frameTraceMuted = std::move(muted);
}

void EventLog::setLineSink(std::function<void(const QString &)> sink)
{
    lineSink = std::move(sink);
}
