#pragma once

#include "core/channel/serialport.h"
#include "core/device/deviceconnection.h"
#include "core/modbus/modbusrtu.h"
#include "support/recordedreport.h"

// The connection on a real port, without a window: its probe master is fed
// every received byte and sends through the port, as the device core wires
// it, and its events are kept.
struct LinkOnPort
{
    SerialPort port;
    ModbusRtu probeRtu;
    RecordedReport report;
    DeviceConnection device{port, probeRtu, report, nullptr};

    LinkOnPort()
    {
        QObject::connect(&port, &SerialPort::received, &probeRtu, &ModbusRtu::feed);
        probeRtu.setTransport([this](const QByteArray &frame) { return port.write(frame) >= 0; });
    }
};
