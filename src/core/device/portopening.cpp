/*
 * Opens a port with start and reports the outcome through finished. It reports at once when the
 * open call fails or returns with the port already open. Otherwise it waits for the port's state
 * change, its error or the deadline, whichever comes first.
 */
#include "core/device/portopening.h"

#include "core/channel/serialport.h"
#include "core/modbus/replywaiter.h"

#include <QTimer>

PortOpening::PortOpening(SerialPort &serialPort, QObject *parent)
    : QObject(parent), port(serialPort), deadline(new QTimer(this))
{
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, this, [this] { end(tr("打开 %1 失败：连接超时").arg(portName)); });
    connect(&port, &SerialPort::errorOccurred, this, [this](const QString &message) {
        portError = message;
        if (waiting)
            end(message);
    });
    connect(&port, &SerialPort::stateChanged, this, [this](bool open) {
        if (waiting)
            end(open ? QString() : portError.isEmpty() ? ReplyWaiter::tr("连接已断开") : portError);
    });
}

// A failing open may report more than once; its last report says why.
void PortOpening::start(const QString &name, int baud, int waitMs)
{
    portName = name;
    portError.clear();
    const bool opened = port.open(name, baud);
    if (!opened) {
        end(portError.isEmpty() ? tr("打开 %1 失败：连接超时").arg(name) : portError);
        return;
    }
    // This is set only after open returns. An error raised inside the open call is therefore only
    // stored in portError, and a state change during the call ends nothing.
    waiting = true;
    if (port.isOpen())
        end(QString());
    else
        deadline->start(waitMs);
}

// A failed link is closed, so that nothing of it connects later.
void PortOpening::end(const QString &error)
{
    waiting = false;
    deadline->stop();
    if (!error.isEmpty())
        port.close();
    // Deferred to the event loop, so finished never arrives before start has returned.
    QTimer::singleShot(0, this, [this, error] { emit finished(error); });
}
