/*
 * Captures the raw bytes the port delivers during one timed window begun by start. keep stores
 * them up to keptBytes and counts the rest. end fixes the error text and queues finished; the
 * deadline, a port error, a close or a failed send triggers it.
 */
#include "core/device/rawcapture.h"

#include "core/channel/serialport.h"
#include "core/modbus/replywaiter.h"

#include <QTimer>

RawCapture::RawCapture(SerialPort &serialPort, QObject *parent)
    : QObject(parent), port(serialPort), deadline(new QTimer(this))
{
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, this, [this] { end(QString()); });
    connect(&port, &SerialPort::received, this, &RawCapture::keep);
    connect(&port, &SerialPort::errorOccurred, this, [this](const QString &message) {
        if (capturing)
            end(message);
    });
    connect(&port, &SerialPort::stateChanged, this, [this](bool open) {
        if (capturing && !open)
            end(ReplyWaiter::tr("连接已断开"));
    });
}

void RawCapture::start(const std::function<bool()> &send, int ms)
{
    kept.clear();
    dropped = 0;
    failure.clear();
    timeoutMs = ms;
    capturing = true;
    deadline->start(ms);
    // capturing is checked because send may already have ended the capture through a port signal
    // during the write.
    if (!send() && capturing)
        end(ReplyWaiter::tr("连接已断开"));
}

void RawCapture::keep(const QByteArray &data)
{
    if (!capturing)
        return;
    // Example: with 250 bytes kept, a 10-byte chunk has room 6, so 6 are kept and 4 are added to
    // dropped.
    const int room = keptBytes - kept.size();
    kept += data.left(room);
    dropped += qMax(0, data.size() - room);
}

void RawCapture::end(const QString &linkError)
{
    capturing = false;
    deadline->stop();
    // A link error wins. Without one, no bytes mean the no-answer text, and any kept bytes count
    // as an answer.
    failure = !linkError.isEmpty() ? linkError
              : kept.isEmpty()     ? ReplyWaiter::noAnswerText(timeoutMs)
                                   : QString();
    QTimer::singleShot(0, this, &RawCapture::finished);
}
