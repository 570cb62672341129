#pragma once

#include "core/channel/serialport.h"
#include "core/livetext.h"
#include "core/modbus/busturn.h"
#include "core/modbus/modbusrtu.h"
#include "core/params/paramstore.h"
#include "core/sampling/sampler.h"

#include <QObject>
#include <QString>
#include <functional>

class BatchWriteJob;
class CommandJob;
class DeviceConnection;
class EventReport;
class LinkHealthMonitor;
class ReadAllJob;
class ProductConfig;
class SampleRecorder;

// The device side of the program, without a window: the port, the three
// masters it feeds, the slave address they all ask and the rate the port
// uses, the connection (open, close, supervision, reconnection, baud switch),
// the sampling loop and its CSV recorder, reading all parameters into the
// parameter store and the batch write, and the rules between them.
// The panels bind their widgets to the objects it hands out.
//
// Every feature takes its turn on the bus through turn(). For a batch write,
// requestBatchWrite asks for the turn and batchWriteMayStart tells the caller
// to start the job (or dropBatchWrite when nothing is to be written). The
// batch's turn ends with the batch, or, when it wrote a baud rate, once the
// baud switch has taken the port; sampling resumes then or restarts with the
// switch's reopen.
class DeviceCore : public QObject
{
    Q_OBJECT
public:
    // csvFolder receives the CSV recordings of the sampling runs; none are made without one.
    DeviceCore(const ProductConfig &product, EventReport &report, const QString &csvFolder,
               QObject *parent = nullptr);
    ~DeviceCore() override;

    SerialPort &serialPort() { return port; }
    ModbusRtu &paramMaster() { return paramRtu; }
    DeviceConnection &connection() const { return *deviceConnection; }
    Sampler &sampler() const { return *curveSampler; }
    SampleRecorder &recorder() const { return *csvRecorder; }
    ReadAllJob &reader() const { return *paramReader; }
    BatchWriteJob &batchWrite() const { return *batchJob; }
    LinkHealthMonitor &linkHealth() const { return *health; }
    CommandJob &commands() const { return *commandSender; }
    ParamStore &params() const { return *paramStore; }
    BusTurn &turn() const { return *busTurn; }

    // The slave the probe, the polls, the reads, the writes and the commands
    // ask; an address outside 1 to 255 is ignored.
    int slaveAddress() const { return slave; }
    void setSlaveAddress(int address);
    // The rate the port uses while open, and the one the next open uses
    // while it is closed; the baud switch moves it. A rate the device does
    // not support, or one asked for while the port is open, is ignored.
    int baudRate() const;
    void setBaudRate(int baud);
    // The port and slave address now in use.
    DeviceIdentity connectedDevice() const;

    // Reads every register of the product from the device now connected; the
    // values go into the parameter store.
    void readAllParams(int registersTotal);

    // A one-shot command keeps the link as it is: no reopen after a close
    // nobody asked for, no presence probe between its requests. A batch's new
    // baud rate is then left to the caller, who hands it to the connection's
    // applyNewBaud and learns the outcome from its baudSwitchFinished signal.
    void setReconnectEnabled(bool enabled);
    void setPresenceProbeEnabled(bool enabled);

    // When the last request was traced as sent: the idle probe waits for a
    // quiet bus, also after raw frames the user sent.
    void setLastRequestClock(std::function<qint64()> clock) { lastRequestClock = std::move(clock); }

    // The user's write: refused with a report when the bus turn refuses it;
    // otherwise sampling pauses and batchWriteMayStart follows once no poll
    // is outstanding.
    bool requestBatchWrite();
    // The batch ends before its first step; sampling goes on.
    void dropBatchWrite();

signals:
    // Sampling is out of the way: the requested batch starts now.
    void batchWriteMayStart();
    // The port closed under a running batch, which stopped where it was.
    void batchWriteAborted();
    void slaveAddressChanged(int address);
    void baudRateChanged(int baud);
    // A read of all parameters is in the store; text tells of it.
    void paramsRead(const LiveText &text);

private:
    void feedMasters();
    void setUpLink();
    void onBatchFinished(int newBaud);
    void abortBatchWrite();
    void fillParamStore();
    void followBaudSwitch();

    EventReport &report;
    std::function<qint64()> lastRequestClock;
    SerialPort port;
    BusTurn *busTurn;
    BusTurn::Ticket batchTurn = 0;
    ModbusRtu paramRtu;
    ModbusRtu curveRtu;
    ModbusRtu probeRtu;
    BatchWriteJob *batchJob;
    Sampler *curveSampler;
    SampleRecorder *csvRecorder;
    ReadAllJob *paramReader;
    DeviceConnection *deviceConnection = nullptr;
    LinkHealthMonitor *health = nullptr;
    CommandJob *commandSender = nullptr;
    ParamStore *paramStore;
    int slave = 1;
    // The device the read-all in flight asked.
    DeviceIdentity readingFrom;
    bool reconnectEnabled = true;
};
