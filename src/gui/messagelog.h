#pragma once

#include "gui/cappedlog.h"
#include "core/report/eventreport.h"

#include <QHash>
#include <QObject>
#include <QStringList>
#include <functional>

class QColor;
class QLabel;
class QPlainTextEdit;
class QTimer;

// The one reporting seam of the window: the log history, the frame view, the
// events view and the quick-log sink behind appendLog / logFrame, and the
// status line behind showStatus.
class MessageLog : public QObject, public EventReport
{
    Q_OBJECT
public:
    static constexpr int maxHistoryLines = 20000;
    static constexpr int maxViewBlocks = 5000;
    static constexpr int statusClearMs = 10000;

    MessageLog(QPlainTextEdit *frameView, QLabel *statusLabel, QObject *parent);

    // Event lines are shown here too, in arrival order, errors in the error colour.
    void setEventView(QPlainTextEdit *eventView);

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
    void clearView();
    void clearEvents();

    // The history, oldest first; a copy, so lines logged meanwhile do not change it.
    QStringList logLines() const { return history.lines(); }
    bool hasLogLines() const { return !history.isEmpty(); }
    qint64 lastTxMs() const { return lastTx; }
    QTimer *statusClearTimer() const { return clearTimer; }

    // While this answers true, frame lines are dropped (sampling runs and its
    // frames are not to be shown); the send time is still recorded.
    void setFrameTraceMuted(std::function<bool()> muted);
    // Receives every finished line, e.g. the quick-log file while it is open.
    void setLineSink(std::function<void(const QString &)> sink);

protected:
    // Watches the views going out of sight (another tab) and coming back.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class LineKind { Frame, Event, Error };
    // Records the send time; false while frame lines are to be dropped.
    bool admitFrame(bool isTx);
    void appendLine(const QString &line, LineKind kind);
    // The frame and event views share one way of growing, trimming and
    // following their newest line.
    void prepareView(QPlainTextEdit *target);
    // Scroll in the view: it follows the newest line unless the user has
    // scrolled up to read.
    void appendToView(QPlainTextEdit *target, const QString &line, const QColor &colour);
    bool followsNewest(QPlainTextEdit *target) const;
    static void showNewest(QPlainTextEdit *target);
    void catchUpOnShow(QPlainTextEdit *target);

    QPlainTextEdit *view;
    QPlainTextEdit *events = nullptr;
    QLabel *status;
    QTimer *clearTimer;
    cappedlog::LineHistory history{maxHistoryLines};
    qint64 lastTx = 0;
    std::function<bool()> frameTraceMuted;
    std::function<void(const QString &)> lineSink;
    // Views out of sight, and whether they showed their newest line when they went.
    QHash<const QObject *, bool> followedWhenHidden;
};
