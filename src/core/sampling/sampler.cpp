#include "core/sampling/sampler.h"

#include "core/channel/serialport.h"
#include "core/modbus/modbusrtu.h"
#include "core/modbus/replywaiter.h"
#include "core/product/productconfig.h"
#include "core/report/eventreport.h"
#include "core/sampling/plotvalue.h"
#include "core/windowtext.h"

#include <QDateTime>
#include <QTimer>

#include <utility>

namespace {

constexpr qint64 valueLogEveryMs = 1000;

} // namespace

Sampler::Sampler(SerialPort &serialPort, ModbusRtu &rtu, const ProductConfig &config, EventReport &report,
                 BusTurn &busTurn, QObject *parent)
    : QObject(parent), port(serialPort), curveRtu(rtu), product(config), log(report), turn(busTurn),
      pollTimer(new QTimer(this)), replies(new ReplyWaiter(serialPort, rtu, this))
{
    turn.setPollLoop(this);
    setObjectName(QStringLiteral("sampler"));
    pollTimer->setObjectName(QStringLiteral("pollTimer"));
    // Keeps its phase to the chart flush that follows pollTimerRestarted.
    pollTimer->setTimerType(Qt::PreciseTimer);
    curveRtu.setTimeoutMs(pollTimeoutMs);

    // Traced as it goes out, before any failure of the write is reported.
    connect(&curveRtu, &ModbusRtu::sending, this,
            [this](const QByteArray &frame) { log.logFrame(true, frame); });
    connect(&curveRtu, &ModbusRtu::frameReceived, this, &Sampler::onFrameReceived);
    connect(pollTimer, &QTimer::timeout, this, &Sampler::onPollTick);
}

void Sampler::setInterval(int interval)
{
    intervalMs = interval;
    if (!isRunning())
        return;
    pollTimer->setInterval(intervalMs);
    emit pollTimerRestarted(intervalMs);
}

void Sampler::setPollTimeoutMs(int timeoutMs)
{
    curveRtu.setTimeoutMs(timeoutMs);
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
    const QString refused = turn.refusal(BusTurn::Kind::Poll);
    if (!refused.isEmpty()) {
        log.reportError(refused);
        return;
    }
    startSampling();
}

// A start or resume polls the address set last: a batch write, or the baud
// switch's reopen after it, may have moved the device to another one.
void Sampler::startTimers()
{
    curveRtu.setSlaveAddress(slaveAddress);
    pollTimer->start(intervalMs);
    emit pollTimerRestarted(intervalMs);
}

// The first request goes out at the first tick, one interval from now,
// unless it is to go out at once.
void Sampler::startSampling()
{
    curveRtu.clearBuffer();
    endPollTurn();
    tickOwed = false;
    pollTimeoutReported = false;
    samplingPausedForWrite = false;
    startTimers();
    const FieldSpec *field = plotFieldSpec(product);
    log.appendLog(
        WindowText::tr("开始采集「%1」，间隔 %2 ms")
            .arg(field ? field->shownName() : WindowText::tr("实测值"), QString::number(intervalMs)));
    // After the line above: the recording tells of its file next.
    emit started();
    if (firstPollAtStart)
        onPollTick();
}

void Sampler::stopSampling()
{
    if (isRunning())
        log.appendLog(WindowText::tr("停止采集", "event: sampling has ended"));
    pollTimer->stop();
    samplingPausedForWrite = false;
    endPollTurn();
    curveRtu.cancelRequest();
    emit stopped();
}

// At most one poll is outstanding: ticks that fall inside it, or while it
// waits for its turn, are dropped, or kept for its end when late ticks are kept.
void Sampler::onPollTick()
{
    if (!port.isOpen()) {
        stopSampling();
        return;
    }
    if (pollTurn) {
        tickOwed = lateTicksKept;
        return;
    }
    turn.request(BusTurn::Kind::Poll, pollTurn, [this] { sendPoll(); });
}

void Sampler::sendPoll()
{
    const FieldSpec *field = plotFieldSpec(product);
    if (!field) {
        log.appendError(WindowText::tr("产品配置没有指定曲线字段（plot.field），无法采集"));
        stopSampling();
        return;
    }
    poll = replies->ask(
        [this, field] { return curveRtu.sendRead(field->address, field->words); },
        [this](const ModbusReply &reply, const QString &failure) { onPollFinished(reply, failure); });
}

// The turn ends after the answer is taken, so a write waiting for it follows
// the sample. Paused for a write, the curve's master is emptied for it first.
void Sampler::endPollTurn()
{
    poll = nullptr;
    if (samplingPausedForWrite)
        clearCurveMaster();
    turn.release(pollTurn);
}

void Sampler::clearCurveMaster()
{
    pollTimeoutReported = false;
    curveRtu.cancelRequest();
    curveRtu.clearBuffer();
}

// A reply given up by a stop, a start or a resume is no poll of this run any more.
void Sampler::onPollFinished(const ModbusReply &reply, const QString &failure)
{
    if (&reply != poll)
        return;
    poll = nullptr;
    takePollOutcome(reply, failure);
    endPollTurn();
    if (std::exchange(tickOwed, false) && isRunning()) {
        startTimers();
        onPollTick();
    }
}

// The miss is told last: a reader may end the run on hearing of it.
void Sampler::takePollOutcome(const ModbusReply &reply, const QString &failure)
{
    const FieldSpec *field = plotFieldSpec(product);
    switch (reply.result()) {
    case ModbusReply::Result::Answered:
        if (field && field->address == reply.request().start && reply.values().size() == field->words) {
            onDistanceRead(*field, reply.values());
            return;
        }
        onPollUnanswered();
        emit pollMissed(ReplyWaiter::noAnswerText(curveRtu.timeoutMs()));
        return;
    case ModbusReply::Result::Exception:
    case ModbusReply::Result::Timeout:
        onPollUnanswered();
        emit pollMissed(failure);
        return;
    case ModbusReply::Result::LinkLost:
    case ModbusReply::Result::Cancelled:
        // A failed write (the channel has told why) or a request given up
        // elsewhere: the next tick tries again. A closed port stops sampling
        // through its own handling.
        emit pollMissed(failure);
        return;
    case ModbusReply::Result::Pending:
        return;
    }
}

void Sampler::onDistanceRead(const FieldSpec &field, const QList<quint16> &values)
{
    pollTimeoutReported = false;
    takeSample(field, plotRaw(field, values));
}

void Sampler::takeSample(const FieldSpec &field, quint32 raw)
{
    const Sample sample{QDateTime::currentMSecsSinceEpoch(), raw, plotValue(field, raw),
                        formatPlotValue(field, raw)};
    // Logged before the readers hear of it, so a failing recording is told after the value.
    logValueOncePerSecond(field, sample.text);
    samples.append(sample);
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

// No value came in time (a refusal is no value either); a late answer is
// discarded by the master.
void Sampler::onPollUnanswered()
{
    if (samplingPausedForWrite || pollTimeoutReported)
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

// A poll already sent keeps its turn until its reply; one still waiting for
// its turn is withdrawn. The CSV recording stays open.
void Sampler::pauseForWrite(BusTurn::Kind kind)
{
    if (!isRunning())
        return;
    samplingPausedForWrite = true;
    pausedFor = kind;
    pollTimer->stop();
    pollTimeoutReported = false;
    if (!poll)
        endPollTurn();
    emit pausedForWrite();
    if (kind == BusTurn::Kind::Command) {
        log.appendLog(WindowText::tr("采集已暂停，准备发送命令（发完自动续采）"));
        log.showStatus(WindowText::tr("采集已暂停，正在发送命令（发完自动续采）"), false);
        return;
    }
    log.appendLog(WindowText::tr("采集已暂停，准备写入参数（写完自动续采）"));
    log.showStatus(WindowText::tr("采集已暂停，正在写参数（写完自动续采）"), false);
}

void Sampler::resumeAfterWrite()
{
    if (!samplingPausedForWrite)
        return;
    samplingPausedForWrite = false;
    if (!port.isOpen()) {
        emit stopped();
        log.appendLog(WindowText::tr("串口已关闭，本次写入后不恢复采集"));
        return;
    }
    endPollTurn();
    pollTimeoutReported = false;
    curveRtu.clearBuffer();
    startTimers();
    emit resumed();
    log.appendLog(WindowText::tr("采集已恢复"));
    log.showStatus(WindowText::tr("采集已恢复"), false);
}
