#pragma once

#include <QObject>
#include <QStringList>
#include <functional>

class QLabel;
class QPlainTextEdit;
class QTimer;

// The one reporting seam of the window: the log history, the frame view and
// the quick-log sink behind appendLog / logFrame, and the status line behind
// showStatus.
class MessageLog : public QObject
{
    Q_OBJECT
public:
    static constexpr int maxHistoryLines = 20000;
    static constexpr int maxViewBlocks = 5000;
    static constexpr int statusClearMs = 10000;

    MessageLog(QPlainTextEdit *frameView, QLabel *statusLabel, QObject *parent);

    void appendLog(const QString &message);
    void logFrame(bool isTx, const QByteArray &frame);
    void showStatus(const QString &text, bool isError);
    void appendLogLine(const QString &line, bool show);
    QString logTimestamp() const;
    void clearView();

    const QStringList &logLines() const { return lines; }
    qint64 lastTxMs() const { return lastTx; }
    QTimer *statusClearTimer() const { return clearTimer; }

    // While this answers true, frame lines are dropped (sampling runs and its
    // frames are not to be shown); the send time is still recorded.
    void setFrameTraceMuted(std::function<bool()> muted);
    // Receives every finished line, e.g. the quick-log file while it is open.
    void setLineSink(std::function<void(const QString &)> sink);

private:
    QPlainTextEdit *view;
    QLabel *status;
    QTimer *clearTimer;
    QStringList lines;
    qint64 lastTx = 0;
    std::function<bool()> frameTraceMuted;
    std::function<void(const QString &)> lineSink;
};
