#include "core/device/devicecore.h"

#include "core/device/commandjob.h"
#include "core/device/deviceconnection.h"
#include "core/modbus/linkhealthmonitor.h"
#include "core/params/batchwritejob.h"
#include "core/params/fieldcodec.h"
#include "core/params/readalljob.h"
#include "core/report/eventreport.h"
#include "core/sampling/sampler.h"
#include "core/sampling/samplerecorder.h"
#include "core/windowtext.h"

// The order of construction is the order of the signal connections, and so
// of the log lines: the sampler and the reader hear the masters before the
// link, and a close stops sampling before it aborts the batch write.
DeviceCore::DeviceCore(const ProductConfig &product, EventReport &eventReport, const QString &csvFolder,
                       QObject *parent)
    : QObject(parent), report(eventReport), busTurn(new BusTurn([this] { return port.isOpen(); }, this)),
      batchJob(new BatchWriteJob(port, paramRtu, report, this)),
      curveSampler(new Sampler(port, curveRtu, product, report, *busTurn, this)),
      csvRecorder(new SampleRecorder(*curveSampler, product, report, csvFolder, this)),
      paramReader(new ReadAllJob(paramRtu, report, *busTurn, this)), paramStore(new ParamStore(product, this))
{
    feedMasters();
    // Before the link: the counters start afresh on an open before the link's
    // own handling sends anything (the baud switch's probe, a restarted poll).
    health = new LinkHealthMonitor(port, {&paramRtu, &curveRtu, &probeRtu}, this);
    setUpLink();
    connect(batchJob, &BatchWriteJob::finished, this,
            [this](int, int, int newBaud) { onBatchFinished(newBaud); });
    commandSender = new CommandJob(*this, report, this);
    fillParamStore();
}

// The port closes as the core goes, when the window's report may be gone
// already: nobody is to hear of that close.
DeviceCore::~DeviceCore()
{
    port.blockSignals(true);
}

// Every received byte reaches the three masters in this order; each one
// assembles and checks frames on its own.
void DeviceCore::feedMasters()
{
    connect(&port, &SerialPort::received, &paramRtu, &ModbusRtu::feed);
    connect(&port, &SerialPort::received, &curveRtu, &ModbusRtu::feed);
    connect(&port, &SerialPort::received, &probeRtu, &ModbusRtu::feed);
    const auto toPort = [this](const QByteArray &frame) { return port.write(frame) >= 0; };
    for (ModbusRtu *master : {&paramRtu, &curveRtu, &probeRtu})
        master->setTransport(toPort);
    // An answer to one master's request passes the others without a discard.
    paramRtu.setFellowMasters({&curveRtu, &probeRtu});
    curveRtu.setFellowMasters({&paramRtu, &probeRtu});
    probeRtu.setFellowMasters({&paramRtu, &curveRtu});
}

// On a close, every turn on the bus ends, the poll waiting for its answer
// ends, sampling stops and its value goes stale before the batch write
// aborts, so the log tells them in that order.
void DeviceCore::setUpLink()
{
    deviceConnection = new DeviceConnection(port, probeRtu, *busTurn, report, this);
    DeviceConnection::Hooks hooks;
    hooks.lastRequestMs = [this] { return lastRequestClock ? lastRequestClock() : 0; };
    hooks.samplingActive = [this] { return curveSampler->isRunning() || curveSampler->isPausedForWrite(); };
    hooks.restartSampling = [this] { curveSampler->startSampling(); };
    // The baud switch ends the batch's turn when it keeps the port open (a
    // network link) or finds it closed.
    hooks.resumeSamplingAfterWrite = [this] { busTurn->release(batchTurn); };
    deviceConnection->setHooks(hooks);
    // The answers to the parameter reads and to the polls tell of the device as well.
    deviceConnection->hearAnswersOf(paramRtu);
    deviceConnection->hearAnswersOf(curveRtu);
    connect(deviceConnection, &DeviceConnection::portClosed, curveSampler, [this] {
        busTurn->dropAll();
        batchTurn = 0;
        curveRtu.linkLost();
        curveSampler->stopSampling();
        curveSampler->markLiveValueStale();
    });
    connect(deviceConnection, &DeviceConnection::portClosed, this, &DeviceCore::abortBatchWrite);
    connect(deviceConnection, &DeviceConnection::baudRateChanged, this, &DeviceCore::baudRateChanged);
}

// Another port, or another slave on the bus, is another device: the values
// read so far are not its own. A device moved to a new address by a write
// stays the same device.
void DeviceCore::fillParamStore()
{
    connect(paramReader, &ReadAllJob::completed, this,
            [this](const QList<quint16> &registers, const LiveText &text) {
                paramStore->takeDeviceValues(registers, readingFrom);
                emit paramsRead(text);
                // The port or the address may have changed while the answer was awaited.
                paramStore->noteConnectedDevice(connectedDevice());
            });
    connect(deviceConnection, &DeviceConnection::openStateChanged, this, [this](bool open) {
        if (open)
            paramStore->noteConnectedDevice(connectedDevice());
    });
    connect(batchJob, &BatchWriteJob::slaveAddressFollowed, this, [this](quint8 address) {
        paramStore->followSlaveAddress(address);
        curveSampler->followSensor(slave, address);
        setSlaveAddress(address);
    });
    followBaudSwitch();
}

// A baud rate the batch could not read back is proven by the switch after the
// batch: the device answering at that rate shows it holds it. A new batch
// forgets a row the last switch left unproven.
void DeviceCore::followBaudSwitch()
{
    connect(batchJob, &BatchWriteJob::stepStarted, paramStore, [this](int, int position) {
        if (position == 1)
            paramStore->awaitBaudSwitch(-1);
    });
    connect(batchJob, &BatchWriteJob::baudTakenWithoutReadBack, paramStore,
            [this](int index) { paramStore->awaitBaudSwitch(batchJob->fieldIndexOf(index)); });
    connect(deviceConnection, &DeviceConnection::newBaudProven, paramStore, &ParamStore::confirmBaudSwitch);
}

// Outside 1 to 255 the address would wrap to another slave or to the broadcast.
void DeviceCore::setSlaveAddress(int address)
{
    if (address < 1 || address > 255 || address == slave)
        return;
    slave = address;
    deviceConnection->setSlaveAddress(address);
    // The curve's master takes it with the next poll or when sampling resumes.
    curveSampler->setSlaveAddress(address);
    paramStore->noteConnectedDevice(connectedDevice());
    emit slaveAddressChanged(address);
}

int DeviceCore::baudRate() const
{
    return deviceConnection->baudRate();
}

void DeviceCore::setBaudRate(int baud)
{
    if (fieldcodec::standardBaudRates().contains(baud))
        deviceConnection->setBaudRate(baud);
}

DeviceIdentity DeviceCore::connectedDevice() const
{
    return {deviceConnection->portName(), slave};
}

void DeviceCore::readAllParams(int registersTotal)
{
    readingFrom = connectedDevice();
    paramReader->readAll(quint8(slave), registersTotal);
}

void DeviceCore::setReconnectEnabled(bool enabled)
{
    reconnectEnabled = enabled;
    deviceConnection->setReconnectEnabled(enabled);
}

void DeviceCore::setPresenceProbeEnabled(bool enabled)
{
    deviceConnection->setOnlineProbeEnabled(enabled);
}

bool DeviceCore::requestBatchWrite()
{
    const QString refused = busTurn->refusal(BusTurn::Kind::BatchWrite);
    if (!refused.isEmpty()) {
        report.reportError(refused);
        return false;
    }
    busTurn->request(BusTurn::Kind::BatchWrite, batchTurn, [this] { emit batchWriteMayStart(); });
    return true;
}

void DeviceCore::dropBatchWrite()
{
    busTurn->release(batchTurn);
}

// A written baud rate hands the port to the baud switch, whose close ends
// the turn and whose reopen restarts sampling; otherwise the turn ends here
// and sampling resumes.
void DeviceCore::onBatchFinished(int newBaud)
{
    if (newBaud > 0 && reconnectEnabled)
        deviceConnection->applyNewBaud(newBaud);
    else
        busTurn->release(batchTurn);
}

// The close, just before, has already dropped a batch waiting for the last
// poll, so this only acts on a batch that has sent something. No summary;
// the steps not yet run are dropped.
void DeviceCore::abortBatchWrite()
{
    if (!batchJob->abort())
        return;
    emit batchWriteAborted();
    report.appendError(WindowText::tr("串口已关闭，未完成的参数写入已中止"));
}
