#pragma once

#include "core/channel/serialport.h"
#include "core/device/deviceconnection.h"
#include "core/modbus/modbusrtu.h"
#include "support/recordedreport.h"

// The connection on a real port, without a window: its probe master is fed
// every received byte and sends through the port, and its probes take turns
// on the bus, as the device core wires them; its events are kept.
struct LinkOnPort
{
    SerialPort port;
    ModbusRtu probeRtu;
    RecordedReport report;
    BusTurn turn{[this] { return port.isOpen(); }};
    DeviceConnection device{port, probeRtu, turn, report, nullptr};

    LinkOnPort()
    {
        QObject::connect(&port, &SerialPort::received, &probeRtu, &ModbusRtu::feed);
        probeRtu.setTransport([this](const QByteArray &frame) { return port.write(frame) >= 0; });
    }
};
