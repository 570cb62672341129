#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>

class QTimer;
class SerialPort;

// Sends bytes that are no request a master tracks and keeps what comes back
// within the timeout: the first keptBytes, the longest Modbus RTU frame; the
// rest is only counted, so a flood costs no more memory than one frame.
// Nothing can be matched to such bytes, so the whole timeout is waited
// unless the link fails first.
class RawCapture : public QObject
{
    Q_OBJECT
public:
    static constexpr int keptBytes = 256;

    explicit RawCapture(SerialPort &port, QObject *parent = nullptr);

    // Captures from now for timeoutMs; send puts the bytes on the line and
    // tells whether they went out.
    void start(const std::function<bool()> &send, int timeoutMs);

    const QByteArray &answer() const { return kept; }
    qint64 droppedBytes() const { return dropped; }
    // Empty when bytes came back and the link held.
    const QString &error() const { return failure; }

signals:
    // From the event loop, once.
    void finished();

private:
    void keep(const QByteArray &data);
    void end(const QString &linkError);

    SerialPort &port;
    QTimer *deadline;
    QByteArray kept;
    qint64 dropped = 0;
    int timeoutMs = 0;
    QString failure;
    bool capturing = false;
};
