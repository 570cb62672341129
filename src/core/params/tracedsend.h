#pragma once

#include "core/modbus/modbusrtu.h"
#include "core/report/eventreport.h"

#include <QObject>

// Sends through the master and traces the request just before it goes out,
// so a port that refuses it reports that after the request's trace line.
template <typename Send> ModbusReply *tracedSend(ModbusRtu &master, EventReport &report, Send send)
{
    const QMetaObject::Connection trace = QObject::connect(
        &master, &ModbusRtu::sending, [&report](const QByteArray &frame) { report.logFrame(true, frame); });
    ModbusReply *reply = send();
    QObject::disconnect(trace);
    return reply;
}
