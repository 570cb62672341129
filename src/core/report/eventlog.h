#pragma once

#include "core/report/eventreport.h"
#include "core/report/linehistory.h"

#include <QObject>
#include <QStringList>
#include <functional>

// The event report a face shows: every event, error and frame line with its
// time stamp, a capped history of them and the quick-log sink behind
// appendLog / logFrame, and the status line's text behind showStatus. Views
// follow lineAdded and statusShown.
class EventLog : public QObject, public EventReport
{
    Q_OBJECT
public:
    static constexpr int maxHistoryLines = 20000;

    enum class LineKind { Frame, Event, Error };
    Q_ENUM(LineKind)

    explicit EventLog(QObject *parent = nullptr);

    void appendLog(const QString &message) override;
    // An event line that tells of a failure.
    void appendError(const QString &message) override;
    // A refused or failed user action: an error line and the status line.
    void reportError(const QString &message) override;
    void logFrame(bool isTx, const QByteArray &frame) override;
    // A received frame that answered nothing, traced with the reason it was dropped.
    void logDiscardedFrame(const QByteArray &frame, const QString &reason) override;
    void showStatus(const QString &text, bool isError) override;
    QString logTimestamp() const;

    // The history, oldest first; a copy, so lines logged meanwhile do not change it.
    QStringList logLines() const { return history.lines(); }
    bool hasLogLines() const { return !history.isEmpty(); }
    qint64 lastTxMs() const { return lastTx; }

    // While this answers true, frame lines are dropped (sampling runs and its
    // frames are not to be shown); the send time is still recorded.
    void setFrameTraceMuted(std::function<bool()> muted);
    // Receives every finished line, e.g. the quick-log file while it is open.
    void setLineSink(std::function<void(const QString &)> sink);

signals:
    // Before the line enters the history and the sink.
    void lineAdded(const QString &line, EventLog::LineKind kind);
    void statusShown(const QString &text, bool isError);

private:
    // Records the send time; false while frame lines are to be dropped.
    bool admitFrame(bool isTx);
    void appendLine(const QString &line, LineKind kind);

    cappedlog::LineHistory history{maxHistoryLines};
    qint64 lastTx = 0;
    std::function<bool()> frameTraceMuted;
    std::function<void(const QString &)> lineSink;
};
