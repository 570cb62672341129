#include "app/messagelog.h"

#include "app/appidentity.h"
#include "app/cappedlog.h"
#include "app/logformat.h"

#include <QDateTime>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTimer>

MessageLog::MessageLog(QPlainTextEdit *frameView, QLabel *statusLabel, QObject *parent)
    : QObject(parent), view(frameView), status(statusLabel), clearTimer(new QTimer(parent))
{
    view->setMaximumBlockCount(maxViewBlocks);
    view->setFont(appidentity::preferredFont(QStringLiteral("Consolas"), 11, QFontDatabase::FixedFont));
    clearTimer->setObjectName(QStringLiteral("statusClearTimer"));
    clearTimer->setSingleShot(true);
    clearTimer->setInterval(statusClearMs);
    connect(clearTimer, &QTimer::timeout, status, &QLabel::clear);
}

void MessageLog::appendLog(const QString &message)
{
    appendLogLine(logformat::eventLine(logTimestamp(), message), false);
}

void MessageLog::logFrame(bool isTx, const QByteArray &frame)
{
    if (isTx)
        lastTx = QDateTime::currentMSecsSinceEpoch();
    if (frameTraceMuted && frameTraceMuted())
        return;
    appendLogLine(logformat::frameLine(logTimestamp(), isTx, frame), true);
}

void MessageLog::showStatus(const QString &text, bool isError)
{
    status->setText(text);
    status->setStyleSheet(isError ? QStringLiteral("color:#b42318;") : QStringLiteral("color:#595959;"));
    clearTimer->start();
}

void MessageLog::appendLogLine(const QString &line, bool show)
{
    if (show) {
        cappedlog::appendLine(view, line);
        view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
    }
    cappedlog::appendLine(lines, line, maxHistoryLines);
    if (lineSink)
        lineSink(line);
}

QString MessageLog::logTimestamp() const
{
    return logformat::timestamp(QDateTime::currentDateTime());
}

void MessageLog::clearView()
{
    view->clear();
}

void MessageLog::setFrameTraceMuted(std::function<bool()> muted)
{
    frameTraceMuted = std::move(muted);
}

void MessageLog::setLineSink(std::function<void(const QString &)> sink)
{
    lineSink = std::move(sink);
}
