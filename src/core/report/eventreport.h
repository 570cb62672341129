#pragma once

#include <QByteArray>
#include <QString>

// Where the device core tells what happens: the window shows it in its log
// views and status line, the command line on standard error.
class EventReport
{
public:
    virtual ~EventReport() = default;

    virtual void appendLog(const QString &message) = 0;
    // An event line that tells of a failure.
    virtual void appendError(const QString &message) = 0;
    // A refused or failed user action: an error line and the status line.
    virtual void reportError(const QString &message) = 0;
    virtual void logFrame(bool isTx, const QByteArray &frame) = 0;
    // A received frame that answered nothing; a report without a mark for the
    // reason traces it as received.
    virtual void logDiscardedFrame(const QByteArray &frame, const QString &) { logFrame(false, frame); }
    virtual void showStatus(const QString &text, bool isError) = 0;
};
