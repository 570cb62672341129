#pragma once

#include "core/modbus/modbusrtu.h"
#include "core/device/devicelink.h"
#include "core/channel/serialport.h"
#include "support/recordedreport.h"

// The connection on a real port, without a window: its probe master is fed
// every received byte, as the device core feeds it, and its events are kept.
struct LinkOnPort
{
    SerialPort port;
    ModbusRtu probeRtu;
    RecordedReport report;
    DeviceLink device{port, probeRtu, report, nullptr};

    LinkOnPort() { QObject::connect(&port, &SerialPort::received, &probeRtu, &ModbusRtu::feed); }
};
