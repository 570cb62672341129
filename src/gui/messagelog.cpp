#include "gui/messagelog.h"

#include "gui/appidentity.h"
#include "gui/cappedlog.h"
#include "gui/lineview.h"

#include <QAbstractTextDocumentLayout>
#include <QColor>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTimer>

namespace {
// The status line's error red, "color:#b42318;".
const QColor errorColour(0xb4, 0x23, 0x18);

bool showsItsEnd(const QPlainTextEdit *view)
{
    const QScrollBar *downwards = view->verticalScrollBar();
    return downwards->value() == downwards->maximum();
}
} // namespace

MessageLog::MessageLog(QPlainTextEdit *frameView, QLabel *statusLabel, QObject *parent)
    : EventLog(parent), status(statusLabel), clearTimer(new QTimer(parent))
{
    connect(this, &EventLog::lineAdded, this, &MessageLog::showLine);
    connect(this, &EventLog::statusShown, this, &MessageLog::showStatusText);
    if (frameView)
        setFrameView(frameView);
    clearTimer->setObjectName(QStringLiteral("statusClearTimer"));
    clearTimer->setSingleShot(true);
    clearTimer->setInterval(statusClearMs);
    connect(clearTimer, &QTimer::timeout, status, &QLabel::clear);
}

void MessageLog::setFrameView(QPlainTextEdit *frameView)
{
    view = frameView;
    view->setMaximumBlockCount(maxViewBlocks);
    // Each new line changes the scroll range and with it the whole view's
    // area; opaque, the view repaints itself and not the panels behind it.
    view->setAutoFillBackground(true);
    view->installEventFilter(this);
    view->setFont(appidentity::preferredFont(QStringLiteral("Consolas"), 11, QFontDatabase::FixedFont));
    for (const QString &line : heldFrames.lines())
        appendToView(view, line, QColor());
    heldFrames = cappedlog::LineHistory(maxViewBlocks);
}

void MessageLog::setEventView(LineView *eventView)
{
    events = eventView;
    events->setMaximumLineCount(maxViewBlocks);
    events->setMarkColour(errorColour);
}

void MessageLog::showStatusText(const QString &text, bool isError)
{
    status->setText(text);
    status->setStyleSheet(isError ? QStringLiteral("color:#b42318;") : QStringLiteral("color:#595959;"));
    clearTimer->start();
}

void MessageLog::showLine(const QString &line, LineKind kind)
{
    if (kind == LineKind::Frame && !view)
        heldFrames.append(line);
    else if (kind == LineKind::Frame)
        appendToView(view, line, QColor());
    else if (events)
        events->appendLine(line, kind == LineKind::Error);
}

void MessageLog::clearView()
{
    if (view)
        view->clear();
}

void MessageLog::clearEvents()
{
    if (events)
        events->clear();
}

// Every line carries its own format, so a plain line never inherits the
// colour of the line before. The view stays where the user left it sideways:
// a long line must not scroll the timestamps of the others out of sight.
// Scrolled up to read, the user keeps the place: at the cap the oldest line
// goes and the text would move up under the reader.
void MessageLog::appendToView(QPlainTextEdit *target, const QString &line, const QColor &colour)
{
    QTextCharFormat format;
    if (colour.isValid())
        format.setForeground(colour);
    const int sideways = target->horizontalScrollBar()->value();
    QScrollBar *const downwards = target->verticalScrollBar();
    const bool followNewest = followsNewest(target);
    const int rowsDropped = cappedlog::appendLine(target, line, format);
    if (!followNewest && rowsDropped > 0)
        downwards->setValue(downwards->value() - rowsDropped);
    // Out of sight the view is brought to its end when it is shown again.
    if (followNewest && target->isVisible())
        showNewest(target);
    target->horizontalScrollBar()->setValue(sideways);
}

bool MessageLog::followsNewest(QPlainTextEdit *target) const
{
    return target->isVisible() ? showsItsEnd(target) : followedWhenHidden.value(target, true);
}

// The view's cursor waits at the start of a line: at the end of a long line
// it would drag the view sideways with it. It is moved only when an append
// pushed it off a line's start (as the first line of an empty view does) or
// a click placed it inside a line: placing it computes the line's character
// layout, which the line then keeps, about 9 KB each, 44 MB for a full view
// of frame lines. A selection the user is making stays.
void MessageLog::showNewest(QPlainTextEdit *target)
{
    const QTextCursor cursor = target->textCursor();
    if (!cursor.hasSelection() && cursor.positionInBlock() != 0)
        target->setTextCursor(QTextCursor(target->document()->lastBlock()));
    QScrollBar *const downwards = target->verticalScrollBar();
    downwards->setValue(downwards->maximum());
}

bool MessageLog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->spontaneous())
        return false;
    auto *target = static_cast<QPlainTextEdit *>(watched);
    if (event->type() == QEvent::Hide)
        followedWhenHidden.insert(watched, showsItsEnd(target));
    else if (event->type() == QEvent::Show)
        catchUpOnShow(target);
    return false;
}

// Out of sight a plain-text view counts its scroll range as if one row
// fitted, so its end shows only the last row, and showing the view does not
// count again: the document's size notice makes it.
void MessageLog::catchUpOnShow(QPlainTextEdit *target)
{
    const bool followNewest = followedWhenHidden.value(target, true);
    followedWhenHidden.remove(target);
    QAbstractTextDocumentLayout *layout = target->document()->documentLayout();
    emit layout->documentSizeChanged(layout->documentSize());
    if (followNewest) {
        const int sideways = target->horizontalScrollBar()->value();
        showNewest(target);
        target->horizontalScrollBar()->setValue(sideways);
    }
}
