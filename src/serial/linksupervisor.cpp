/*
 * Watches one serial link for the window. After a close the user did not ask for, it retries
 * opening the last port on a timer. While the port is open, it judges whether the device still
 * answers from the time since the last valid frame seen by the probe master, and it sends its own
 * one-register read when the online option is on and the bus is idle. The derived state sets the
 * connection label's text and style and adds lines to the message log. The owner calls
 * watchOpenedPort after each open, stopWatching on each close, startAutoReconnect on an unasked
 * close and completeReconnection when an open lands during reconnection, and hooks supply what
 * only the owner knows.
 */
#include "serial/linksupervisor.h"

#include "app/messagelog.h"
#include "app/windowtext.h"
#include "modbus/modbusrtu.h"
#include "serial/serialport.h"

#include <QDateTime>
#include <QLabel>
#include <QSpinBox>
#include <QTimer>

namespace {
// Style for the connected and online states; troubleStyle marks reconnecting and offline, and
// Disconnected clears the style.
const QString connectedStyle = QStringLiteral("color:#1a7f37;");
const QString troubleStyle = QStringLiteral("color:#b42318;");

// Every silence and idle measurement here subtracts two of these millisecond readings.
qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}
} // namespace

// Both timers get parent, not this, as their Qt parent, so they belong to the owner's parent; the
// connections use this as context. Nothing starts here: reconnection and probing begin only on the
// owner's calls.
LinkSupervisor::LinkSupervisor(SerialPort &serialPort, ModbusRtu &probeMaster, const QString &portName,
                               const int &baud, QSpinBox *slaveAddr, QLabel *label, MessageLog *messageLog,
                               QObject *parent)
    : QObject(parent), port(serialPort), probeRtu(probeMaster), lastPortName(portName), currentBaud(baud),
      spnSlaveAddr(slaveAddr), connectionLabel(label), log(messageLog), reconnectTimer(new QTimer(parent)),
      probeTimer(new QTimer(parent))
{
    reconnectTimer->setObjectName(QStringLiteral("reconnectTimer"));
    reconnectTimer->setInterval(reconnectIntervalMs);
    connect(reconnectTimer, &QTimer::timeout, this, &LinkSupervisor::onReconnectTick);

    probeTimer->setObjectName(QStringLiteral("probeTimer"));
    probeTimer->setInterval(probeIntervalMs);
    connect(probeTimer, &QTimer::timeout, this, &LinkSupervisor::onProbeTick);

    // Any valid frame from our slave counts as a sign of life, whoever asked for it.
    connect(&probeRtu, &ModbusRtu::frameReceived, this, [this] { onProbeFrame(); });
}

// Each hook may stay empty, because every call site checks the function before calling it.
void LinkSupervisor::setHooks(Hooks newHooks)
{
    hooks = std::move(newHooks);
}

// Checks run in priority order, so a running reconnection wins over a closed port. The online
// option decides whether device health shows at all. Example: a closed port being retried reads
// Reconnecting, not Disconnected.
LinkSupervisor::LinkState LinkSupervisor::linkState() const
{
    if (reconnecting)
        return LinkState::Reconnecting;
    if (!port.isOpen())
        return LinkState::Disconnected;
    if (!onlineProbeEnabled)
        return LinkState::Connected;
    return deviceOnline ? LinkState::ConnectedOnline : LinkState::ConnectedOffline;
}

// The remembered name wins; the port's own name is only a fallback when none is remembered.
QString LinkSupervisor::shownPortName() const
{
    return lastPortName.isEmpty() ? port.portName() : lastPortName;
}

void LinkSupervisor::updateConnectionLabel()
{
    const QString name = shownPortName();
    const QString baud = QString::number(currentBaud);
    switch (linkState()) {
    case LinkState::Reconnecting:
        connectionLabel->setText(WindowText::tr("串口掉线，正在重连 %1 …").arg(lastPortName));
        connectionLabel->setStyleSheet(troubleStyle);
        return;
    case LinkState::Connected:
        connectionLabel->setText(WindowText::tr("已连接 %1 @ %2 8N1").arg(name, baud));
        connectionLabel->setStyleSheet(connectedStyle);
        return;
    case LinkState::ConnectedOnline:
        connectionLabel->setText(WindowText::tr("已连接 %1 @ %2 8N1 · 设备在线").arg(name, baud));
        connectionLabel->setStyleSheet(connectedStyle);
        return;
    case LinkState::ConnectedOffline:
        connectionLabel->setText(
            WindowText::tr("已连接 %1 @ %2 · 设备离线（查 A/B 线、地址、波特率）").arg(name, baud));
        connectionLabel->setStyleSheet(troubleStyle);
        return;
    case LinkState::Disconnected:
        connectionLabel->setText(WindowText::tr("已断开"));
        connectionLabel->setStyleSheet(QString());
        return;
    }
}

// Without a port name there is nothing to reopen; the label still shows the close.
void LinkSupervisor::startAutoReconnect(bool resumeSampling)
{
    // Stored before the name check, so it is kept even when no reconnection starts.
    resumeSamplingAfterReconnect = resumeSampling;
    if (!lastPortName.isEmpty()) {
        reconnecting = true;
        // The ticks repeat until something calls stopReconnecting.
        reconnectTimer->start();
        log->appendLog(
            WindowText::tr("串口掉线，正在自动重连 %1 …（插回 USB-485 后会自动接上）").arg(lastPortName));
        log->showStatus(WindowText::tr("串口掉线，正在重连 %1 …").arg(lastPortName), true);
    }
    updateConnectionLabel();
}

// Leaves the label alone; callers that need it refreshed call updateConnectionLabel themselves.
void LinkSupervisor::stopReconnecting()
{
    reconnecting = false;
    reconnectTimer->stop();
}

// The port opened while the reconnection ran.
void LinkSupervisor::completeReconnection()
{
    // Stopping first makes linkState leave Reconnecting before the log line and the hook run.
    stopReconnecting();
    log->appendLog(WindowText::tr("已自动重连 %1（%2 8N1）").arg(lastPortName, QString::number(currentBaud)));
    if (resumeSamplingAfterReconnect) {
        // Cleared before the hook runs, so one reconnection restarts sampling at most once.
        resumeSamplingAfterReconnect = false;
        if (hooks.restartSampling)
            hooks.restartSampling();
    }
}

// The first attempt comes one interval after the drop, never at once; there
// is no limit on attempts.
void LinkSupervisor::onReconnectTick()
{
    // The result of open is not used here. SerialPort::open reports success through its state
    // signal, which the owner turns into completeReconnection, and reports failure through its
    // error signal, leaving the timer to try again on the next tick.
    if (!port.isOpen() && !lastPortName.isEmpty()) {
        port.open(lastPortName, currentBaud);
        return;
    }
    // Reached when the port is already open by another path, or when there is no name to reopen;
    // either way the reconnection ends.
    stopReconnecting();
    updateConnectionLabel();
}

// Opening counts as an answer: the first tick finds less than 8 s of silence.
void LinkSupervisor::watchOpenedPort()
{
    // deviceOnline starts false, so the first tick flips it to true and logs the device as
    // answering. The timer starts even with the online option off, so silence is tracked either
    // way; only sending probes depends on the option.
    deviceOnline = false;
    lastResponseMs = nowMs();
    updateConnectionLabel();
    probeTimer->start();
}

void LinkSupervisor::stopWatching()
{
    // Does not touch the label; the close path that follows refreshes it.
    probeTimer->stop();
    deviceOnline = false;
}

void LinkSupervisor::onProbeTick()
{
    // A tick while the port is closed does nothing, and the timer keeps running until
    // stopWatching.
    if (!port.isOpen())
        return;
    const qint64 now = nowMs();
    // The silence check runs before a probe goes out, so a probe sent now can only count on a
    // later tick.
    setDeviceOnlineFromSilence(now);
    if (onlineProbeEnabled && busIdle(now))
        sendProbe();
}

// Runs whether or not the option is on; only the label hides the result.
void LinkSupervisor::setDeviceOnlineFromSilence(qint64 now)
{
    // The limit is inclusive: a silence of exactly offlineAfterMs still counts as answering.
    const bool answering = now - lastResponseMs <= offlineAfterMs;
    // Only a change is logged, so a device that stays offline produces one log line, not one per
    // tick.
    if (answering == deviceOnline)
        return;
    deviceOnline = answering;
    updateConnectionLabel();
    log->appendLog(answering ? WindowText::tr("设备已恢复应答")
                             : WindowText::tr("设备 8 秒无应答，判定离线"));
}

bool LinkSupervisor::busIdle(qint64 now) const
{
    // No probe is sent while an owner feature such as sampling holds the bus; that feature's own
    // answers keep the device online through frameReceived.
    if (hooks.busHeldByFeature && hooks.busHeldByFeature())
        return false;
    // Otherwise the bus counts as idle once idleBeforeProbeMs have passed since the last
    // transmission the message log recorded.
    return now - log->lastTxMs() >= idleBeforeProbeMs;
}

// Read one register at address 0. Not traced, so it does not count as traffic
// for the idle rule and a probe goes out on every idle tick.
void LinkSupervisor::sendProbe()
{
    // The address is read from the spin box on every probe, so a changed address applies from the
    // next probe on.
    probeRtu.setSlaveAddress(static_cast<quint8>(spnSlaveAddr->value()));
    // Drops any partial frame, so the answer to this probe is parsed from its first byte.
    probeRtu.clearBuffer();
    // Set before writing; it stays set until takeProbePending or disabling the option clears it.
    probePending = true;
    port.write(probeRtu.buildReadHoldingRegisters(0, 1));
}

void LinkSupervisor::onProbeFrame()
{
    // Any frame resets the silence clock and reaches the deviceAnswered hook, not only answers to
    // probes.
    lastResponseMs = nowMs();
    if (hooks.deviceAnswered)
        hooks.deviceAnswered();
    // A recovery seen here updates the label without a log line; only setDeviceOnlineFromSilence
    // logs a change of state.
    if (!deviceOnline) {
        deviceOnline = true;
        updateConnectionLabel();
    }
}

// Goes out whatever the online option and the idle rule say, needing only an open port. The verify
// timer starts before the probe is written.
void LinkSupervisor::sendBaudVerifyProbe()
{
    if (!port.isOpen())
        return;
    if (hooks.startBaudVerifyTimer)
        hooks.startBaudVerifyTimer();
    sendProbe();
}

void LinkSupervisor::setOnlineProbeEnabled(bool enabled)
{
    // Enabling while the port is closed starts nothing, because watchOpenedPort starts the timer
    // on the next open. Disabling stops the timer, which also stops the silence check, and forgets
    // a probe still waiting.
    onlineProbeEnabled = enabled;
    if (enabled) {
        if (port.isOpen())
            probeTimer->start();
    } else {
        probeTimer->stop();
        probePending = false;
    }
    updateConnectionLabel();
}

bool LinkSupervisor::takeProbePending()
{
    // Read and clear: returns true at most once for each probe sent.
    const bool pending = probePending;
    probePending = false;
    return pending;
}
