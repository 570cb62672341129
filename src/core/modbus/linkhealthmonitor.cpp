#include "core/modbus/linkhealthmonitor.h"

#include "core/channel/serialport.h"
#include "core/modbus/modbusrtu.h"

#include <utility>

LinkHealthMonitor::LinkHealthMonitor(SerialPort &serialPort, const QList<ModbusRtu *> &masters,
                                     QObject *parent)
    : QObject(parent), port(serialPort), requestClocks(masters.size()), awaiting(masters.size(), false)
{
    connect(&port, &SerialPort::stateChanged, this, [this](bool open) {
        if (open)
            reset();
    });
    for (int i = 0; i < masters.size(); ++i)
        watch(masters.at(i), i, i == 0);
}

// A request sent before the reset is not counted, so neither is its end.
void LinkHealthMonitor::reset()
{
    counters.reset();
    awaiting.fill(false);
    emit changed();
}

void LinkHealthMonitor::watch(ModbusRtu *master, int index, bool countsDiscards)
{
    connect(master, &ModbusRtu::requestStarted, this, [this, index] {
        requestClocks[index].start();
        awaiting[index] = true;
        counters.recordRequestSent();
        emit changed();
    });
    connect(master, &ModbusRtu::frameReceived, this,
            [this, index](const QByteArray &frame) { onFrame(index, frame); });
    // Closing the port gives up whatever was in flight; that is no timeout.
    connect(master, &ModbusRtu::requestCancelled, this, [this, index] {
        if (!std::exchange(awaiting[index], false) || !port.isOpen())
            return;
        counters.recordTimeout();
        emit changed();
    });
    if (!countsDiscards)
        return;
    connect(master, &ModbusRtu::frameDiscarded, this, &LinkHealthMonitor::onDiscarded);
    connect(master, &ModbusRtu::unparsedBytesDropped, this, [this](int count) {
        counters.recordDiscardedBytes(count);
        emit changed();
    });
}

// frameReceived carries only the answer to the master's own request.
void LinkHealthMonitor::onFrame(int index, const QByteArray &frame)
{
    if (!std::exchange(awaiting[index], false))
        return;
    const qint64 roundTripMs = requestClocks.at(index).isValid() ? requestClocks.at(index).elapsed() : 0;
    if (frame.size() > 1 && (quint8(frame.at(1)) & 0x80))
        counters.recordException(roundTripMs);
    else
        counters.recordAnswer(roundTripMs);
    emit changed();
}

// Only the first bytes of a long run are shown; the count is of them all.
void LinkHealthMonitor::onDiscarded(const QByteArray &, const QString &reason, int length)
{
    counters.recordDiscardedBytes(length);
    if (reason == ModbusRtu::crcFailedReason())
        counters.recordCrcError();
    emit changed();
}
