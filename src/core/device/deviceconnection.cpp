#include "core/device/deviceconnection.h"

#include "core/channel/networklink.h"
#include "core/channel/serialport.h"
#include "core/channel/tcpaddress.h"
#include "core/modbus/modbusreply.h"
#include "core/modbus/modbusrtu.h"
#include "core/report/eventreport.h"
#include "core/windowtext.h"

#include <QDateTime>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace {
qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}
} // namespace

// A network attempt has ended, one way or the other, before the next tick
// starts another.
static_assert(NetworkLink::connectTimeoutMs < DeviceConnection::reconnectIntervalMs);

DeviceConnection::DeviceConnection(SerialPort &serialPort, ModbusRtu &probeMaster, BusTurn &busTurn,
                                   EventReport &eventReport, QObject *parent)
    : QObject(parent), port(serialPort), probeRtu(probeMaster), turn(busTurn), report(eventReport),
      reconnectTimer(new QTimer(this)), probeTimer(new QTimer(this)), proofTimer(new QTimer(this))
{
    reconnectTimer->setObjectName(QStringLiteral("reconnectTimer"));
    reconnectTimer->setInterval(reconnectIntervalMs);
    connect(reconnectTimer, &QTimer::timeout, this, &DeviceConnection::onReconnectTick);

    probeTimer->setObjectName(QStringLiteral("probeTimer"));
    probeTimer->setInterval(probeIntervalMs);
    connect(probeTimer, &QTimer::timeout, this, &DeviceConnection::onProbeTick);

    proofTimer->setObjectName(QStringLiteral("baudVerifyTimer"));
    proofTimer->setSingleShot(true);
    setProbeTimeoutMs(probeTimeoutMs);
    connect(proofTimer, &QTimer::timeout, this, [this] { baudFallback(port.isOpen()); });

    hearAnswersOf(probeRtu);
    connect(&port, &SerialPort::errorOccurred, this, &DeviceConnection::onPortError);
    connect(&port, &SerialPort::stateChanged, this, &DeviceConnection::onPortOpenStateChanged);
}

void DeviceConnection::setHooks(Hooks newHooks)
{
    hooks = std::move(newHooks);
}

// Our slave is the one last set. Only an answer its request still waited for
// counts: a device whose answers all come after the timeout is not online.
void DeviceConnection::hearAnswersOf(const ModbusRtu &master)
{
    connect(&master, &ModbusRtu::signOfLife, this, [this](quint8 slave) {
        if (slave == slaveAddress)
            onDeviceAnswered();
    });
}

void DeviceConnection::setSlaveAddress(int address)
{
    slaveAddress = static_cast<quint8>(address);
    probeRtu.setSlaveAddress(slaveAddress);
}

void DeviceConnection::setReconnectEnabled(bool enabled)
{
    reconnectEnabled = enabled;
}

// The proof window is never shorter than one ask.
void DeviceConnection::setProbeTimeoutMs(int ms)
{
    probeTimeout = ms;
    proofTimer->setInterval(std::max(verifyTimeoutMs, ms));
}

void DeviceConnection::setBaudRate(int baud)
{
    if (baud > 0 && !port.isOpen())
        setRate(baud);
}

void DeviceConnection::setRate(int baud)
{
    if (baud == currentBaud)
        return;
    currentBaud = baud;
    emit baudRateChanged(baud);
}

bool DeviceConnection::isReconnecting() const
{
    return state == State::Reconnecting || state == State::Reopening;
}

// ---- open and close

bool DeviceConnection::open(const QString &name, int baud)
{
    if (name.isEmpty()) {
        report.reportError(WindowText::tr("没有可用串口，请先刷新列表"));
        return false;
    }
    // A mistyped address is refused before it could end a running reconnection.
    TcpAddress address;
    QString error;
    if (isTcpPortName(name) && !parseTcpPortName(name, &address, &error)) {
        report.reportError(WindowText::tr("打开 %1 失败：%2").arg(name, error));
        return false;
    }
    // The user's choice ends a running reconnection, even if this open fails.
    stopReconnecting();
    lastPortName = name;
    setRate(baud);
    return port.open(name, baud);
}

void DeviceConnection::close()
{
    if (!port.isOpen())
        return;
    state = State::Closed;
    port.close();
}

void DeviceConnection::onPortError(const QString &message)
{
    report.appendError(message);
    // While reconnecting, every failed attempt reports here; the connection label says enough.
    if (isReconnecting())
        announceConnection();
    else
        report.showStatus(message, true);
}

void DeviceConnection::onPortOpenStateChanged(bool open)
{
    if (open)
        onPortOpened();
    else
        onPortClosed();
    emit openStateChanged(open);
}

// Every open takes the port's rate as the rate in use: the user's, the
// reconnection's, the baud switch's, and a one-shot command's own.
void DeviceConnection::onPortOpened()
{
    const State opening = std::exchange(state, State::Open);
    lastPortName = port.portName();
    setRate(port.baudRate());
    if (opening == State::Reconnecting || opening == State::Reopening)
        completeReconnection(opening);
    else
        report.appendLog(
            connectiontext::opened(lastPortName, currentBaud, slaveAddress, port.isNetworkLink()));
    watchOpenedPort();
    if (proof != BaudProof::None)
        startProof();
}

// The state before the close tells why it closed: the user's close has set
// Closed, the baud switch Reopening; an open port closing is a drop (adapter
// pulled), which stops sampling (remembered) and hands the reopen to the
// reconnection.
void DeviceConnection::onPortClosed()
{
    const bool samplingWasActive = hooks.samplingActive && hooks.samplingActive();
    const State closing = std::exchange(state, State::Closed);
    report.appendLog(WindowText::tr("串口已关闭"));
    stopWatching();
    emit portClosed();
    if (closing == State::Open)
        onLinkDroppedDuringSwitch();
    if (closing == State::Closed || !reconnectEnabled) {
        stopReconnecting();
        announceConnection();
    } else {
        startReconnecting(samplingWasActive,
                          closing == State::Reopening ? State::Reopening : State::Reconnecting);
    }
}

QString DeviceConnection::shownPortName() const
{
    return lastPortName.isEmpty() ? port.portName() : lastPortName;
}

LinkState DeviceConnection::linkState() const
{
    if (state == State::Reconnecting)
        return LinkState::Reconnecting;
    if (state == State::Reopening)
        return LinkState::Reopening;
    if (!port.isOpen())
        return LinkState::Disconnected;
    if (!onlineProbeEnabled)
        return LinkState::Connected;
    switch (presence) {
    case Presence::Waiting:
        return LinkState::ConnectedWaiting;
    case Presence::Online:
        return LinkState::ConnectedOnline;
    case Presence::Offline:
        break;
    }
    return LinkState::ConnectedOffline;
}

QString DeviceConnection::connectionText() const
{
    return connectiontext::state(linkState(), shownPortName(), currentBaud, port.isNetworkLink());
}

void DeviceConnection::announceConnection()
{
    emit connectionChanged(linkState(), connectionText());
}

// ---- reconnection

// Without a port name there is nothing to reopen; the connection text still
// tells of the close. The baud switch reports its own reopen. The first
// attempt comes one interval after the drop, never at once; there is no limit
// on attempts.
void DeviceConnection::startReconnecting(bool resumeSampling, State reopening)
{
    restartSamplingOnReopen = resumeSampling;
    if (!lastPortName.isEmpty()) {
        state = reopening;
        reconnectTimer->start();
        if (reopening == State::Reconnecting) {
            report.appendError(connectiontext::dropNotice(lastPortName, port.isNetworkLink()));
            report.showStatus(connectiontext::reconnecting(lastPortName, port.isNetworkLink()), true);
        }
    }
    announceConnection();
}

void DeviceConnection::stopReconnecting()
{
    if (isReconnecting())
        state = State::Closed;
    reconnectTimer->stop();
}

void DeviceConnection::completeReconnection(State reopened)
{
    reconnectTimer->stop();
    const QString reconnected =
        reopened == State::Reopening
            ? connectiontext::reopenedForBaud(lastPortName, currentBaud)
            : connectiontext::reconnected(lastPortName, currentBaud, port.isNetworkLink());
    report.appendLog(reconnected);
    // The status line said the port had dropped; it must not go on saying so.
    report.showStatus(reconnected, false);
    if (std::exchange(restartSamplingOnReopen, false) && hooks.restartSampling)
        hooks.restartSampling();
}

void DeviceConnection::onReconnectTick()
{
    if (!port.isOpen() && !lastPortName.isEmpty()) {
        port.open(lastPortName, currentBaud);
        return;
    }
    stopReconnecting();
    announceConnection();
}

// ---- presence

// Opening is no answer: the device counts as online only once a valid frame
// from our slave has arrived at this rate. The silence clock starts here.
void DeviceConnection::watchOpenedPort()
{
    presence = Presence::Waiting;
    lastResponseMs = nowMs();
    probeRtu.cancelRequest();
    probeRtu.clearBuffer();
    probeRtu.setSlaveAddress(slaveAddress);
    announceConnection();
    probeTimer->start();
}

// The port has closed: a probe waiting for its answer ends with the link,
// and the close ends its turn.
void DeviceConnection::stopWatching()
{
    probeTimer->stop();
    probeRtu.linkLost();
    probeTurn = 0;
    presence = Presence::Waiting;
}

void DeviceConnection::onProbeTick()
{
    if (!port.isOpen())
        return;
    const qint64 now = nowMs();
    goOfflineAfterSilence(now);
    if (onlineProbeEnabled && busIdle(now))
        turn.request(BusTurn::Kind::Probe, probeTurn, [this] { sendProbe(); });
}

// Runs whether or not the option is on; only the connection text hides the result.
void DeviceConnection::goOfflineAfterSilence(qint64 now)
{
    if (now - lastResponseMs > offlineAfterMs)
        setPresence(Presence::Offline, WindowText::tr("设备 8 秒无应答，判定离线"));
}

// Each change of the device's state is logged once; none while it stays.
void DeviceConnection::setPresence(Presence now, const QString &logLine)
{
    if (presence == now)
        return;
    presence = now;
    announceConnection();
    if (logLine.isEmpty())
        return;
    if (now == Presence::Offline)
        report.appendError(logLine);
    else
        report.appendLog(logLine);
}

// Quiet: no turn held or waited for and no sampling, so the probe's turn is
// granted at once and delays nobody but those asking while it is out.
bool DeviceConnection::busIdle(qint64 now) const
{
    if (!turn.isQuiet())
        return false;
    const qint64 lastRequest = hooks.lastRequestMs ? hooks.lastRequestMs() : 0;
    return now - lastRequest >= idleBeforeProbeMs;
}

// Reads one register at address 0 of our slave, also for the baud switch's
// proof. Not traced, so it does not count as traffic for the idle rule and a
// probe goes out on every idle tick. Its answer is a sign of life, heard like
// any other; a write that failed is retried by the next tick.
void DeviceConnection::sendProbe()
{
    probeRtu.setSlaveAddress(slaveAddress);
    const ModbusReply *reply = probeRtu.sendRead(0, 1, probeTimeout);
    connect(reply, &ModbusReply::finished, this, [this, reply] { onProbeEnded(*reply); });
}

// The turn ends first, so that a request waiting for the probe goes out
// before the proof asks again. A garbled answer is discarded by the master
// and ends as a timeout too.
void DeviceConnection::onProbeEnded(const ModbusReply &reply)
{
    turn.release(probeTurn);
    if (reply.result() != ModbusReply::Result::Timeout)
        return;
    onProbeUnanswered();
    if (proof == BaudProof::Asking && port.isOpen())
        onProofAskUnanswered();
}

// Before the first answer, an unanswered probe settles it: the device is offline.
void DeviceConnection::onProbeUnanswered()
{
    if (presence == Presence::Waiting)
        setPresence(Presence::Offline, WindowText::tr("设备没有应答探测请求，判定离线"));
}

// Any valid frame from the device while the baud switch asks proves the new rate.
void DeviceConnection::onDeviceAnswered()
{
    lastResponseMs = nowMs();
    if (proof == BaudProof::Asking)
        baudProven();
    setPresence(Presence::Online,
                presence == Presence::Offline ? WindowText::tr("设备已恢复应答") : QString());
}

void DeviceConnection::setOnlineProbeEnabled(bool enabled)
{
    onlineProbeEnabled = enabled;
    if (enabled) {
        if (port.isOpen())
            probeTimer->start();
    } else {
        probeTimer->stop();
        probeRtu.cancelRequest();
    }
    announceConnection();
}

// ---- baud switch

// The program's end of a network link has no rate: the server's serial side
// keeps the old one until someone sets it on the server, so there is nothing
// to reopen or prove here. With the port closed the rate waits for the next open.
void DeviceConnection::applyNewBaud(int baud)
{
    if (port.isNetworkLink()) {
        const QString warning = connectiontext::networkBaudWarning(baud);
        report.reportError(warning);
        resumeSamplingAfterWrite();
        emit baudSwitchFinished(false, warning);
        return;
    }
    fallbackBaud = currentBaud;
    setRate(baud);
    if (!port.isOpen()) {
        const QString noted = WindowText::tr("波特率已记为 %1，下次打开串口生效").arg(baud);
        report.appendLog(noted);
        resumeSamplingAfterWrite();
        emit baudSwitchFinished(false, noted);
        return;
    }
    proof = BaudProof::AwaitingOpen;
    report.appendLog(
        WindowText::tr("正在按新波特率 %1 "
                       "重新打开串口…（若设备要断电重启才生效，请把顶部波特率改回旧值再点「打开串口」）")
            .arg(baud));
    report.showStatus(WindowText::tr("正在切换到波特率 %1，重新打开串口…").arg(baud), false);
    reopenForBaud();
}

void DeviceConnection::resumeSamplingAfterWrite()
{
    if (hooks.resumeSamplingAfterWrite)
        hooks.resumeSamplingAfterWrite();
}

// The close is no drop: sampling stops (and is remembered), and the
// reconnection reopens at the rate now set. Without the reconnection the port
// reopens here, and a port that will not open at the new rate sends the
// switch back to the old one.
void DeviceConnection::reopenForBaud()
{
    if (port.isOpen()) {
        state = State::Reopening;
        port.close();
    }
    if (!reconnectEnabled && !port.open(lastPortName, currentBaud) && proof != BaudProof::None)
        baudFallback(true);
}

void DeviceConnection::startProof()
{
    if (!port.isOpen())
        return;
    proof = BaudProof::Asking;
    proofAsks = 0;
    proofTimer->start();
    askForProof();
}

void DeviceConnection::askForProof()
{
    turn.request(BusTurn::Kind::Probe, probeTurn, [this] { sendProofAsk(); });
}

// The turn may come after the rate is proven, by the answer to whoever had
// the bus before, or after the switch has ended: then nothing is asked.
void DeviceConnection::sendProofAsk()
{
    if (proof != BaudProof::Asking || !port.isOpen()) {
        turn.release(probeTurn);
        return;
    }
    ++proofAsks;
    sendProbe();
}

// The last unanswered ask ends the proof at once. Only frames that arrive
// once the proof has started count: the read-back that ended the batch may
// still be on its way to the other masters when the port closes.
void DeviceConnection::onProofAskUnanswered()
{
    if (proofAsks >= proofAttempts)
        baudFallback(true);
    else
        askForProof();
}

// A drop says nothing about the rate, and a fallback while the port is closed
// would reopen at a rate the device may have left. The proof waits for the
// reconnection's reopen, which asks again and gets the full time. Without the
// reconnection nothing reopens the port, so the switch ends.
void DeviceConnection::onLinkDroppedDuringSwitch()
{
    if (proof == BaudProof::None)
        return;
    proofTimer->stop();
    proof = BaudProof::AwaitingOpen;
    if (!reconnectEnabled)
        baudFallback(false);
}

void DeviceConnection::baudProven()
{
    proof = BaudProof::None;
    proofTimer->stop();
    report.appendLog(WindowText::tr("新波特率 %1 通信正常").arg(currentBaud));
    report.showStatus(WindowText::tr("波特率已切换到 %1，通信正常").arg(currentBaud), false);
    emit newBaudProven(currentBaud);
    emit baudSwitchFinished(true, QString());
}

// The device's stored rate is not written back; only the port returns, unless
// the link has dropped: then the next open takes the old rate.
void DeviceConnection::baudFallback(bool reopen)
{
    const int oldBaud = fallbackBaud;
    const int newBaud = currentBaud;
    proof = BaudProof::None;
    proofTimer->stop();
    if (oldBaud > 0) {
        setRate(oldBaud);
        report.appendError(connectiontext::fallback(newBaud, oldBaud));
        report.showStatus(WindowText::tr("新波特率 %1 无应答，已回退到 %2").arg(newBaud).arg(oldBaud), true);
        if (reopen)
            reopenForBaud();
    }
    emit baudSwitchFinished(false, connectiontext::fallback(newBaud, oldBaud));
}
