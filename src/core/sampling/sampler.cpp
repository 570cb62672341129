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
    roundClock.start();

    // Traced as it goes out, before any failure of the write is reported.
    connect(&curveRtu, &ModbusRtu::sending, this,
            [this](const QByteArray &frame) { log.logFrame(true, frame); });
    connect(&curveRtu, &ModbusRtu::frameReceived, this, &Sampler::onFrameReceived);
    connect(pollTimer, &QTimer::timeout, this, &Sampler::onPollTick);
}

void Sampler::setInterval(int interval)
{
    intervalMs = interval;
    if (isRunning())
        startPollTimer();
}

void Sampler::setPollTimeoutMs(int timeoutMs)
{
    curveRtu.setTimeoutMs(timeoutMs);
}

void Sampler::setSensors(const QList<int> &slaves)
{
    sensorList.clear();
    for (const int slave : slaves) {
        if (slave >= 1 && slave <= 247 && !sensorList.contains(quint8(slave)))
            sensorList.append(quint8(slave));
    }
}

void Sampler::followSensor(int from, int to)
{
    const int index = sensorList.indexOf(quint8(from));
    if (index < 0 || sensorList.contains(quint8(to)))
        return;
    sensorList[index] = quint8(to);
    roster.moveSlave(quint8(from), quint8(to));
}

QList<int> Sampler::sensors() const
{
    QList<int> slaves;
    for (const quint8 slave : polledSlaves())
        slaves.append(slave);
    return slaves;
}

QList<quint8> Sampler::polledSlaves() const
{
    return sensorList.isEmpty() ? QList<quint8>{slaveAddress} : sensorList;
}

bool Sampler::isRunning() const
{
    return sampling;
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

// A start or resume polls the addresses set last: a batch write, or the baud
// switch's reopen after it, may have moved the device to another one.
void Sampler::startTimers()
{
    const QList<quint8> slaves = polledSlaves();
    roster.setSlaves(slaves);
    roster.setBackOff(slaves.size() > 1);
    curveRtu.setSlaveAddress(slaves.first());
    sampling = true;
    startPollTimer();
}

// Back to back the timer's one shot starts the next round; it is started
// again as that round ends.
void Sampler::startPollTimer()
{
    pollTimer->setSingleShot(backToBack());
    pollTimer->start(intervalMs);
    if (!backToBack())
        emit pollTimerRestarted(intervalMs);
}

// The first request goes out at the first tick, one interval from now,
// unless it is to go out at once.
void Sampler::startSampling()
{
    curveRtu.clearBuffer();
    endPollTurn();
    roundLeft.clear();
    tickOwed = false;
    pollTimeoutReported = false;
    samplingPausedForWrite = false;
    roster.restart();
    rounds = 0;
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
    sampling = false;
    samplingPausedForWrite = false;
    roundLeft.clear();
    endPollTurn();
    curveRtu.cancelRequest();
    emit stopped();
}

// At most one poll is outstanding: ticks that fall inside a round, or while
// its poll waits for its turn, are dropped, or kept for its end when late
// ticks are kept.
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
    // Back to back, the shot a start armed is spent by a first poll at once.
    if (backToBack())
        pollTimer->stop();
    roundLeft = roster.startRound(roundClock.elapsed());
    ++rounds;
    pollNextSensor();
}

// Each sensor's poll takes a turn of its own, so a write waits for one poll
// at most, not for the round.
void Sampler::pollNextSensor()
{
    if (roundLeft.isEmpty())
        return;
    const quint8 slave = roundLeft.takeFirst();
    turn.request(BusTurn::Kind::Poll, pollTurn, [this, slave] { sendPoll(slave); });
}

void Sampler::sendPoll(quint8 slave)
{
    const FieldSpec *field = plotFieldSpec(product);
    if (!field) {
        log.appendError(WindowText::tr("产品配置没有指定曲线字段（plot.field），无法采集"));
        stopSampling();
        return;
    }
    curveRtu.setSlaveAddress(slave);
    const int waitMs = roster.isLost(slave) ? lostSensorWaitMs() : 0;
    poll = replies->ask(
        [this, field, waitMs] { return curveRtu.sendRead(field->address, field->words, waitMs); },
        [this](const ModbusReply &reply, const QString &failure) { onPollFinished(reply, failure); });
}

// A lost sensor's ask waits one interval at most: it comes once a second, and
// a full poll timeout each time would cost the others about a tenth of their
// polls at 50 ms. A sensor back at work answers far sooner. Back to back
// there is no interval to go by: it waits the master's own timeout (0).
int Sampler::lostSensorWaitMs() const
{
    return qMin(intervalMs, curveRtu.timeoutMs());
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
    const bool written = reply.wasSent();
    takePollOutcome(reply, failure);
    endPollTurn();
    if (!roundLeft.isEmpty()) {
        pollNextSensor();
        return;
    }
    if (backToBack()) {
        // Not at once: the line falls silent for a frame's gap first, as the
        // RTU framing wants, and whatever came with or right behind the
        // answer (a copy of it, noise) is read and dropped before the next
        // poll waits for its own answer.
        if (isRunning())
            pollTimer->start(written ? ModbusRtu::frameGapMs(port.baudRate()) : failedWriteRetryMs);
        return;
    }
    if (std::exchange(tickOwed, false) && isRunning()) {
        startTimers();
        onPollTick();
    }
}

// The miss is told last: a reader may end the run on hearing of it.
void Sampler::takePollOutcome(const ModbusReply &reply, const QString &failure)
{
    const FieldSpec *field = plotFieldSpec(product);
    const quint8 slave = reply.request().slave;
    const bool wasLost = roster.isLost(slave);
    switch (reply.result()) {
    case ModbusReply::Result::Answered:
        if (field && field->address == reply.request().start && reply.values().size() == field->words) {
            onDistanceRead(*field, reply.values(), slave);
            return;
        }
        missPoll(slave, wasLost, ReplyWaiter::noAnswerText(curveRtu.timeoutMs()));
        return;
    case ModbusReply::Result::Exception:
        sensorAnswered(slave);
        missPoll(slave, wasLost, failure);
        return;
    case ModbusReply::Result::Timeout:
        sensorTimedOut(slave);
        missPoll(slave, wasLost, failure);
        return;
    case ModbusReply::Result::LinkLost:
    case ModbusReply::Result::Cancelled:
        // A failed write (the channel has told why) or a request given up
        // elsewhere: the next tick tries again. A closed port stops sampling
        // through its own handling.
        emit pollMissed(failure, slave);
        return;
    case ModbusReply::Result::Pending:
        return;
    }
}

// With one sensor its timeouts are told once per run of them; with several,
// each sensor's loss and return are.
void Sampler::missPoll(quint8 slave, bool wasLost, const QString &reason)
{
    if (!severalSensors())
        onPollUnanswered();
    if (!wasLost)
        emit pollMissed(reason, slave);
}

void Sampler::onDistanceRead(const FieldSpec &field, const QList<quint16> &values, quint8 slave)
{
    pollTimeoutReported = false;
    sensorAnswered(slave);
    takeSample(field, plotRaw(field, values), slave);
}

void Sampler::sensorAnswered(quint8 slave)
{
    if (roster.answered(slave) != SensorRoster::Change::Back)
        return;
    const QString text = WindowText::tr("从机 %1 恢复应答").arg(slave);
    log.appendLog(text);
    log.showStatus(text, false);
    emit sensorBack(slave);
}

void Sampler::sensorTimedOut(quint8 slave)
{
    if (roster.timedOut(slave) != SensorRoster::Change::Lost)
        return;
    const QString text = WindowText::tr("从机 %1 连续两次无应答，改为每秒询问一次").arg(slave);
    log.appendError(text);
    log.showStatus(text, true);
    emit sensorLost(slave);
}

void Sampler::takeSample(const FieldSpec &field, quint32 raw, quint8 slave)
{
    const Sample sample{
        QDateTime::currentMSecsSinceEpoch(), raw,   plotValue(field, raw), formatPlotValue(field, raw), slave,
        roster.countSample(slave),           rounds};
    // Logged before the readers hear of it, so a failing recording is told after the value.
    logValueOncePerSecond(field, sample.text, slave);
    samples.append(sample);
}

// With several sensors the line names the one whose value it shows.
void Sampler::logValueOncePerSecond(const FieldSpec &field, const QString &text, quint8 slave)
{
    const qint64 nowMs = QDateTime::currentMSecsSinceEpoch();
    if (nowMs - lastValueLogMs < valueLogEveryMs)
        return;
    lastValueLogMs = nowMs;
    const QString value = QStringLiteral("%1 %2").arg(text, field.displayUnit).trimmed();
    log.appendLog(severalSensors() ? WindowText::tr("从机 %1：%2").arg(QString::number(slave), value)
                                   : value);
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
    sampling = false;
    roundLeft.clear();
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
