#include "core/sampling/sampler.h"

#include "core/report/eventreport.h"
#include "core/windowtext.h"
#include "core/sampling/plotvalue.h"
#include "core/modbus/modbusrtu.h"
#include "core/product/productconfig.h"
#include "core/channel/serialport.h"

#include <QDateTime>
#include <QTimer>

namespace {

constexpr qint64 valueLogEveryMs = 1000;

} // namespace

Sampler::Sampler(SerialPort &serialPort, ModbusRtu &rtu, const ProductConfig &config, EventReport &report,
                 QString csvDir, std::function<bool()> writeBusy, QObject *parent)
    : QObject(parent), port(serialPort), curveRtu(rtu), product(config), log(report),
      logsDir(std::move(csvDir)), batchWriteBusy(std::move(writeBusy)), pollTimer(new QTimer(this)),
      pollTimeoutTimer(new QTimer(this)), writeStartGuardTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("sampler"));
    pollTimer->setObjectName(QStringLiteral("pollTimer"));
    // Keeps its phase to the chart flush that follows pollTimerRestarted.
    pollTimer->setTimerType(Qt::PreciseTimer);
    pollTimeoutTimer->setObjectName(QStringLiteral("pollTimeoutTimer"));
    pollTimeoutTimer->setSingleShot(true);
    writeStartGuardTimer->setObjectName(QStringLiteral("writeStartGuardTimer"));
    writeStartGuardTimer->setSingleShot(true);

    connect(&curveRtu, &ModbusRtu::registersRead, this, &Sampler::onDistanceRead);
    connect(&curveRtu, &ModbusRtu::frameReceived, this, &Sampler::onFrameReceived);
    connect(pollTimer, &QTimer::timeout, this, &Sampler::onPollTick);
    connect(pollTimeoutTimer, &QTimer::timeout, this, &Sampler::onPollTimeout);
    connect(writeStartGuardTimer, &QTimer::timeout, this, &Sampler::startPendingWrite);
}

void Sampler::setInterval(int interval)
{
    intervalMs = interval;
    if (!isRunning())
        return;
    pollTimer->setInterval(intervalMs);
    emit pollTimerRestarted(intervalMs);
}

bool Sampler::isRunning() const
{
    return pollTimer->isActive();
}

bool Sampler::frameTraceMuted() const
{
    return isRunning() && !pollFramesTraced;
}

void Sampler::toggleSampling()
{
    if (isRunning()) {
        stopSampling();
        return;
    }
    if (batchWriteBusy()) {
        log.reportError(WindowText::tr("参数正在写入，请等写完再开始采集"));
        return;
    }
    if (!port.isOpen()) {
        log.reportError(WindowText::tr("请先打开串口再开始采集"));
        return;
    }
    curveRtu.setSlaveAddress(slaveAddress);
    startSampling();
}

void Sampler::startTimers()
{
    pollTimer->start(intervalMs);
    emit pollTimerRestarted(intervalMs);
}

// The first request goes out at the first tick, one interval from now.
void Sampler::startSampling()
{
    curveRtu.clearBuffer();
    pollInFlight = false;
    pollTimeoutReported = false;
    samplingPausedForWrite = false;
    writeWaitingForPoll = false;
    writeStartGuardTimer->stop();
    startTimers();
    emit started();
    const FieldSpec *field = plotFieldSpec(product);
    log.appendLog(
        WindowText::tr("开始采集「%1」，间隔 %2 ms")
            .arg(field ? field->shownName() : WindowText::tr("实测值"), QString::number(intervalMs)));
    startCsvRecording();
}

void Sampler::stopSampling()
{
    if (isRunning())
        log.appendLog(WindowText::tr("停止采集", "event: sampling has ended"));
    pollTimer->stop();
    pollTimeoutTimer->stop();
    curveRtu.cancelRequest();
    pollInFlight = false;
    samplingPausedForWrite = false;
    writeWaitingForPoll = false;
    writeStartGuardTimer->stop();
    emit stopped();
    stopCsvRecording();
}

// At most one request is outstanding: ticks that fall inside it are dropped.
void Sampler::onPollTick()
{
    if (!port.isOpen()) {
        stopSampling();
        return;
    }
    if (pollInFlight)
        return;
    pollInFlight = true;
    const FieldSpec *field = plotFieldSpec(product);
    if (!field) {
        pollInFlight = false;
        log.appendError(WindowText::tr("产品配置没有指定曲线字段（plot.field），无法采集"));
        stopSampling();
        return;
    }
    const QByteArray request = curveRtu.buildReadHoldingRegisters(field->address, field->words);
    log.logFrame(true, request);
    if (port.write(request) < 0) {
        // The channel has reported it; the next tick tries again.
        curveRtu.cancelRequest();
        pollInFlight = false;
        return;
    }
    pollTimeoutTimer->start(pollTimeoutMs);
}

// The master delivers only the answer to its own request; the poll's state
// still decides whether it is wanted.
void Sampler::onDistanceRead(quint16 startReg, const QList<quint16> &values)
{
    const FieldSpec *field = plotFieldSpec(product);
    if (!pollInFlight || !field || field->address != startReg || values.size() != field->words)
        return;
    pollInFlight = false;
    pollTimeoutTimer->stop();
    pollTimeoutReported = false;
    takeSample(*field, plotRaw(*field, values));
    if (writeWaitingForPoll)
        startPendingWrite();
}

void Sampler::takeSample(const FieldSpec &field, quint32 raw)
{
    const QString text = formatPlotValue(field, raw);
    const qint64 nowMs = QDateTime::currentMSecsSinceEpoch();
    emit sampleTaken(nowMs, plotValue(field, raw), text);
    logValueOncePerSecond(field, text);
    appendCsvRow(nowMs, raw);
}

void Sampler::logValueOncePerSecond(const FieldSpec &field, const QString &text)
{
    const qint64 nowMs = QDateTime::currentMSecsSinceEpoch();
    if (nowMs - lastValueLogMs < valueLogEveryMs)
        return;
    lastValueLogMs = nowMs;
    log.appendLog(QStringLiteral("%1 %2").arg(text, field.displayUnit).trimmed());
}

void Sampler::markLiveValueStale()
{
    emit liveValueStale();
}

// A late answer to the abandoned poll is discarded by the master.
void Sampler::onPollTimeout()
{
    curveRtu.cancelRequest();
    pollInFlight = false;
    if (samplingPausedForWrite) {
        if (writeWaitingForPoll)
            startPendingWrite();
        return;
    }
    if (pollTimeoutReported)
        return;
    markLiveValueStale();
    log.appendError(WindowText::tr("曲线采样超时（500ms 无响应），检查从机地址 / 波特率 / A、B 线"));
    log.showStatus(WindowText::tr("采样超时：500 ms 内没有收到设备应答"), true);
    pollTimeoutReported = true;
}

void Sampler::onFrameReceived(const QByteArray &frame)
{
    if (isRunning())
        log.logFrame(false, frame);
}

// A request already sent keeps its timeout; the CSV recording stays open.
void Sampler::pauseSamplingForWrite(WriteKind kind)
{
    if (!isRunning())
        return;
    samplingPausedForWrite = true;
    pausedFor = kind;
    pollTimer->stop();
    pollTimeoutReported = false;
    emit pausedForWrite();
    if (kind == WriteKind::Command) {
        log.appendLog(WindowText::tr("采集已暂停，准备发送命令（发完自动续采）"));
        log.showStatus(WindowText::tr("采集已暂停，正在发送命令（发完自动续采）"), false);
        return;
    }
    log.appendLog(WindowText::tr("采集已暂停，准备写入参数（写完自动续采）"));
    log.showStatus(WindowText::tr("采集已暂停，正在写参数（写完自动续采）"), false);
}

void Sampler::waitForLastPollThenWrite()
{
    if (!pollInFlight) {
        startPendingWrite();
        return;
    }
    writeWaitingForPoll = true;
    writeStartGuardTimer->start(writeStartGuardMs);
    emit waitingForLastPoll();
}

// Reached once: whichever of answer, timeout and guard comes first clears the
// waiting flag and stops the other timers.
void Sampler::startPendingWrite()
{
    writeStartGuardTimer->stop();
    pollTimeoutTimer->stop();
    writeWaitingForPoll = false;
    pollInFlight = false;
    pollTimeoutReported = false;
    curveRtu.cancelRequest();
    curveRtu.clearBuffer();
    emit readyForBatchWrite();
}

// Continues the same run: the chart keeps its points, the CSV file goes on.
void Sampler::resumeSamplingAfterWrite()
{
    writeStartGuardTimer->stop();
    writeWaitingForPoll = false;
    if (!samplingPausedForWrite)
        return;
    samplingPausedForWrite = false;
    if (!port.isOpen()) {
        emit stopped();
        log.appendLog(WindowText::tr("串口已关闭，本次写入后不恢复采集"));
        return;
    }
    pollInFlight = false;
    pollTimeoutReported = false;
    curveRtu.clearBuffer();
    // The batch may have moved the device to another address.
    curveRtu.setSlaveAddress(slaveAddress);
    startTimers();
    emit resumed();
    log.appendLog(WindowText::tr("采集已恢复"));
    log.showStatus(WindowText::tr("采集已恢复"), false);
}

void Sampler::startCsvRecording()
{
    stopCsvRecording();
    QString message;
    if (csv.start(logsDir, product.id, plotFieldSpec(product), QDateTime::currentDateTime(), &message))
        log.appendLog(message);
    else
        log.reportError(message);
}

// Sampling goes on when the recording fails; only the file stops.
void Sampler::appendCsvRow(qint64 nowMs, quint32 raw)
{
    QString message;
    if (csv.isOpen() && !csv.appendRow(sampleTimeText(nowMs), raw, nowMs, &message))
        log.reportError(message);
}

void Sampler::stopCsvRecording()
{
    QString message;
    if (!csv.stop(&message))
        return;
    if (csv.hasFailed())
        log.reportError(message);
    else
        log.appendLog(message);
}
