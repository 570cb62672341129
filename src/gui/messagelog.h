#pragma once

#include "core/report/eventlog.h"
#include "core/report/linehistory.h"

#include <QHash>

class QColor;
class LineView;
class QLabel;
class QPlainTextEdit;
class QTimer;

// The window's event log: the frame view, the events view and the status
// line show what the log reports.
class MessageLog : public EventLog
{
    Q_OBJECT
public:
    static constexpr int maxViewBlocks = 5000;
    static constexpr int statusClearMs = 10000;

    // Without a frame view, frame lines are held for the view set later.
    MessageLog(QPlainTextEdit *frameView, QLabel *statusLabel, QObject *parent);

    // The view shows the frame lines held so far, then the new ones.
    void setFrameView(QPlainTextEdit *frameView);

    // Event lines are shown here too, in arrival order, errors in the error colour.
    void setEventView(LineView *eventView);

    void clearView();
    void clearEvents();
    QTimer *statusClearTimer() const { return clearTimer; }

protected:
    // Watches the frame view going out of sight (another tab) and coming back.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showLine(const QString &line, LineKind kind);
    void showStatusText(const QString &text, bool isError);
    // Scroll in the view: it follows the newest line unless the user has
    // scrolled up to read.
    void appendToView(QPlainTextEdit *target, const QString &line, const QColor &colour);
    bool followsNewest(QPlainTextEdit *target) const;
    static void showNewest(QPlainTextEdit *target);
    void catchUpOnShow(QPlainTextEdit *target);

    QPlainTextEdit *view = nullptr;
    // The newest frame lines while there is no frame view, as many as it keeps.
    cappedlog::LineHistory heldFrames{maxViewBlocks};
    LineView *events = nullptr;
    QLabel *status;
    QTimer *clearTimer;
    // Views out of sight, and whether they showed their newest line when they went.
    QHash<const QObject *, bool> followedWhenHidden;
};
