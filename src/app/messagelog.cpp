#include "app/messagelog.h"

#include "app/appidentity.h"
#include "app/cappedlog.h"
#include "app/localclock.h"
#include "app/logformat.h"

#include <QColor>
#include <QDateTime>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTimer>

namespace {
// The status line's error red, "color:#b42318;".
const QColor errorColour(0xb4, 0x23, 0x18);
} // namespace

MessageLog::MessageLog(QPlainTextEdit *frameView, QLabel *statusLabel, QObject *parent)
    : QObject(parent), view(frameView), status(statusLabel), clearTimer(new QTimer(parent))
{
    capView(view);
    view->setFont(appidentity::preferredFont(QStringLiteral("Consolas"), 11, QFontDatabase::FixedFont));
    clearTimer->setObjectName(QStringLiteral("statusClearTimer"));
    clearTimer->setSingleShot(true);
    clearTimer->setInterval(statusClearMs);
    connect(clearTimer, &QTimer::timeout, status, &QLabel::clear);
}

void MessageLog::setEventView(QPlainTextEdit *eventView)
{
    events = eventView;
    capView(events);
}

void MessageLog::appendLog(const QString &message)
{
    appendLine(logformat::eventLine(logTimestamp(), message), LineKind::Event);
}

void MessageLog::appendError(const QString &message)
{
    appendLine(logformat::eventLine(logTimestamp(), message), LineKind::Error);
}

void MessageLog::reportError(const QString &message)
{
    appendError(message);
    showStatus(message, true);
}

void MessageLog::logFrame(bool isTx, const QByteArray &frame)
{
    if (admitFrame(isTx))
        appendLine(logformat::frameLine(logTimestamp(), isTx, frame), LineKind::Frame);
}

void MessageLog::logDiscardedFrame(const QByteArray &frame, const QString &reason)
{
    if (admitFrame(false))
        appendLine(logformat::discardedFrameLine(logTimestamp(), frame, reason), LineKind::Frame);
}

bool MessageLog::admitFrame(bool isTx)
{
    if (isTx)
        lastTx = QDateTime::currentMSecsSinceEpoch();
    return !(frameTraceMuted && frameTraceMuted());
}

void MessageLog::showStatus(const QString &text, bool isError)
{
    status->setText(text);
    status->setStyleSheet(isError ? QStringLiteral("color:#b42318;") : QStringLiteral("color:#595959;"));
    clearTimer->start();
}

void MessageLog::appendLine(const QString &line, LineKind kind)
{
    if (kind == LineKind::Frame)
        appendToView(view, line, QColor(), Follow::Always);
    else if (events)
        appendToView(events, line, kind == LineKind::Error ? errorColour : QColor(), Follow::FromTheEnd);
    history.append(line);
    if (lineSink)
        lineSink(line);
}

QString MessageLog::logTimestamp() const
{
    return localclock::text(QDateTime::currentMSecsSinceEpoch(), logformat::timestampFormat);
}

void MessageLog::clearView()
{
    view->clear();
}

void MessageLog::clearEvents()
{
    if (events)
        events->clear();
}

void MessageLog::capView(QPlainTextEdit *target)
{
    target->setMaximumBlockCount(maxViewBlocks);
}

// Every line carries its own format, so a plain line never inherits the
// colour of the line before. The view follows the newest line downwards (see
// below) but stays where the user left it sideways: a long line must not
// scroll the timestamps of the others out of sight.
void MessageLog::appendToView(QPlainTextEdit *target, const QString &line, const QColor &colour,
                              Follow follow)
{
    QTextCharFormat format;
    if (colour.isValid())
        format.setForeground(colour);
    const int sideways = target->horizontalScrollBar()->value();
    QScrollBar *const downwards = target->verticalScrollBar();
    // One event line a second while sampling would otherwise pull the events
    // view away from what the user scrolled up to read.
    const bool followNewest = follow == Follow::Always || downwards->value() == downwards->maximum();
    const int rowsDropped = cappedlog::appendLine(target, line, format);
    // At the cap the oldest line goes and the text moves up under a reader.
    if (!followNewest && rowsDropped > 0)
        downwards->setValue(downwards->value() - rowsDropped);
    // The view's cursor waits at the start of a line: at the end of a long
    // line it would drag the view sideways with it. It is moved only when an
    // append pushed it off a line's start (as the first line of an empty view
    // does): placing it computes the line's character layout, which the line
    // then keeps, about 9 KB each, 44 MB for a full view of frame lines. A
    // selection the user is making stays, and so does a cursor the user placed
    // in a view scrolled up to read: placing it would scroll it to the end.
    const QTextCursor cursor = target->textCursor();
    if (followNewest && !cursor.hasSelection() && cursor.positionInBlock() != 0)
        target->setTextCursor(QTextCursor(target->document()->lastBlock()));
    if (followNewest)
        downwards->setValue(downwards->maximum());
    target->horizontalScrollBar()->setValue(sideways);
}

void MessageLog::setFrameTraceMuted(std::function<bool()> muted)
{
    frameTraceMuted = std::move(muted);
}

void MessageLog::setLineSink(std::function<void(const QString &)> sink)
{
    lineSink = std::move(sink);
}
