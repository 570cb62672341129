#include "core/device/linksupervisor.h"

#include "core/channel/networklink.h"
#include "core/channel/serialport.h"
#include "core/modbus/modbusrtu.h"
#include "core/report/eventreport.h"
#include "core/windowtext.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTimer>

namespace {
qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}
} // namespace

LinkSupervisor::LinkSupervisor(SerialPort &serialPort, ModbusRtu &probeMaster, const QString &portName,
                               const int &baud, EventReport &eventReport, QObject *parent)
    : QObject(parent), port(serialPort), probeRtu(probeMaster), lastPortName(portName), currentBaud(baud),
      report(eventReport), reconnectTimer(new QTimer(this)), probeTimer(new QTimer(this))
{
    reconnectTimer->setObjectName(QStringLiteral("reconnectTimer"));
    reconnectTimer->setInterval(reconnectIntervalMs);
    connect(reconnectTimer, &QTimer::timeout, this, &LinkSupervisor::onReconnectTick);

    probeTimer->setObjectName(QStringLiteral("probeTimer"));
    probeTimer->setInterval(probeIntervalMs);
    connect(probeTimer, &QTimer::timeout, this, &LinkSupervisor::onProbeTick);

    hearAnswersOf(probeRtu);
}

// Our slave is the one last set. Only an answer its request still waited for
// counts: a device whose answers all come after the timeout is not online.
void LinkSupervisor::hearAnswersOf(const ModbusRtu &master)
{
    connect(&master, &ModbusRtu::signOfLife, this, [this](quint8 slave) {
        if (slave == slaveAddress)
            onProbeFrame();
    });
}

void LinkSupervisor::setHooks(Hooks newHooks)
{
    hooks = std::move(newHooks);
}

void LinkSupervisor::setSlaveAddress(int address)
{
    slaveAddress = static_cast<quint8>(address);
    probeRtu.setSlaveAddress(slaveAddress);
}

LinkSupervisor::LinkState LinkSupervisor::linkState() const
{
    if (reconnecting)
        return reopeningForBaud ? LinkState::Reopening : LinkState::Reconnecting;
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

QString LinkSupervisor::shownPortName() const
{
    return lastPortName.isEmpty() ? port.portName() : lastPortName;
}

// A network link has no rate of its own: the server's serial side has one,
// set on the server.
QString LinkSupervisor::shownLink(bool withFraming) const
{
    const QString name = shownPortName();
    if (port.isNetworkLink())
        return name;
    const QString rate = QString::number(currentBaud);
    return withFraming ? QStringLiteral("%1 @ %2 8N1").arg(name, rate)
                       : QStringLiteral("%1 @ %2").arg(name, rate);
}

QString LinkSupervisor::reconnectingText() const
{
    return (port.isNetworkLink() ? WindowText::tr("网络连接断开，正在重连 %1 …")
                                 : WindowText::tr("串口掉线，正在重连 %1 …"))
        .arg(lastPortName);
}

QString LinkSupervisor::reopeningText() const
{
    return WindowText::tr("正在按 %2 重新打开 %1 …").arg(lastPortName, QString::number(currentBaud));
}

QString LinkSupervisor::connectionText() const
{
    switch (linkState()) {
    case LinkState::Reconnecting:
        return reconnectingText();
    case LinkState::Reopening:
        return reopeningText();
    case LinkState::Connected:
        return WindowText::tr("已连接 %1").arg(shownLink(true));
    case LinkState::ConnectedWaiting:
        return WindowText::tr("已连接 %1 · 正在等待设备应答…").arg(shownLink(true));
    case LinkState::ConnectedOnline:
        return WindowText::tr("已连接 %1 · 设备在线").arg(shownLink(true));
    case LinkState::ConnectedOffline:
        return (port.isNetworkLink()
                    ? WindowText::tr("已连接 %1 · 设备离线（查服务器的串口设置、A/B 线、地址）")
                    : WindowText::tr("已连接 %1 · 设备离线（查 A/B 线、地址、波特率）"))
            .arg(shownLink(false));
    case LinkState::Disconnected:
        break;
    }
    return WindowText::tr("已断开");
}

void LinkSupervisor::announceConnection()
{
    emit connectionChanged(linkState(), connectionText());
}

// Without a port name there is nothing to reopen; the connection text still tells of the close.
// The baud switch reports its own reopen.
void LinkSupervisor::startAutoReconnect(bool resumeSampling, CloseCause cause)
{
    resumeSamplingAfterReconnect = resumeSampling;
    reopeningForBaud = cause == CloseCause::BaudSwitch;
    if (!lastPortName.isEmpty()) {
        reconnecting = true;
        reconnectTimer->start();
        if (!reopeningForBaud)
            reportDrop();
    }
    announceConnection();
}

void LinkSupervisor::reportDrop()
{
    report.appendError(
        (port.isNetworkLink()
             ? WindowText::tr("网络连接断开，正在自动重连 %1 …（网络串口服务器恢复后会自动接上）")
             : WindowText::tr("串口掉线，正在自动重连 %1 …（插回 USB-485 后会自动接上）"))
            .arg(lastPortName));
    report.showStatus(reconnectingText(), true);
}

void LinkSupervisor::stopReconnecting()
{
    reconnecting = false;
    reopeningForBaud = false;
    reconnectTimer->stop();
}

// The port opened while the reconnection ran.
void LinkSupervisor::completeReconnection()
{
    const bool baudSwitch = reopeningForBaud;
    stopReconnecting();
    const QString rate = QString::number(currentBaud);
    QString reconnected;
    if (baudSwitch)
        reconnected = WindowText::tr("已按 %2 8N1 重新打开 %1").arg(lastPortName, rate);
    else if (port.isNetworkLink())
        reconnected = WindowText::tr("已自动重连 %1").arg(lastPortName);
    else
        reconnected = WindowText::tr("已自动重连 %1（%2 8N1）").arg(lastPortName, rate);
    report.appendLog(reconnected);
    // The status line said the port had dropped; it must not go on saying so.
    report.showStatus(reconnected, false);
    if (resumeSamplingAfterReconnect) {
        resumeSamplingAfterReconnect = false;
        if (hooks.restartSampling)
            hooks.restartSampling();
    }
}

// A network attempt has ended, one way or the other, before the next tick
// starts another.
static_assert(NetworkLink::connectTimeoutMs < LinkSupervisor::reconnectIntervalMs);

// The first attempt comes one interval after the drop, never at once; there
// is no limit on attempts.
void LinkSupervisor::onReconnectTick()
{
    if (!port.isOpen() && !lastPortName.isEmpty()) {
        port.open(lastPortName, currentBaud);
        return;
    }
    stopReconnecting();
    announceConnection();
}

// Opening is no answer: the device counts as online only once a valid frame
// from our slave has arrived at this rate. The silence clock starts here.
void LinkSupervisor::watchOpenedPort()
{
    presence = Presence::Waiting;
    lastResponseMs = nowMs();
    endProbe();
    probeRtu.clearBuffer();
    probeRtu.setSlaveAddress(slaveAddress);
    announceConnection();
    probeTimer->start();
}

// The port has closed: a probe waiting for its answer ends with the link.
void LinkSupervisor::stopWatching()
{
    probeTimer->stop();
    probeRtu.linkLost();
    presence = Presence::Waiting;
}

void LinkSupervisor::onProbeTick()
{
    if (!port.isOpen())
        return;
    const qint64 now = nowMs();
    goOfflineAfterSilence(now);
    if (onlineProbeEnabled && busIdle(now))
        sendProbe();
}

// Runs whether or not the option is on; only the connection text hides the result.
void LinkSupervisor::goOfflineAfterSilence(qint64 now)
{
    if (now - lastResponseMs > offlineAfterMs)
        setPresence(Presence::Offline, WindowText::tr("设备 8 秒无应答，判定离线"));
}

// Each change of the device's state is logged once; none while it stays.
void LinkSupervisor::setPresence(Presence now, const QString &logLine)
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

bool LinkSupervisor::busIdle(qint64 now) const
{
    if (hooks.busHeldByFeature && hooks.busHeldByFeature())
        return false;
    const qint64 lastRequest = hooks.lastRequestMs ? hooks.lastRequestMs() : 0;
    return now - lastRequest >= idleBeforeProbeMs;
}

// Not traced, so it does not count as traffic for the idle rule and a probe
// goes out on every idle tick. Its answer is a sign of life, heard like any
// other; a write that failed is retried by the next tick.
ModbusReply *LinkSupervisor::sendProbe()
{
    probeRtu.setSlaveAddress(slaveAddress);
    ModbusReply *reply = probeRtu.sendRead(0, 1, probeTimeout);
    connect(reply, &ModbusReply::finished, this, [this, reply] {
        if (reply->result() == ModbusReply::Result::Timeout)
            onProbeUnanswered();
    });
    return reply;
}

// A probe given up before its answer: a new open, the option turned off.
void LinkSupervisor::endProbe()
{
    probeRtu.cancelRequest();
}

// Before the first answer, an unanswered probe settles it: the device is offline.
void LinkSupervisor::onProbeUnanswered()
{
    if (presence == Presence::Waiting)
        setPresence(Presence::Offline, WindowText::tr("设备没有应答探测请求，判定离线"));
}

void LinkSupervisor::onProbeFrame()
{
    lastResponseMs = nowMs();
    if (hooks.deviceAnswered)
        hooks.deviceAnswered();
    setPresence(Presence::Online,
                presence == Presence::Offline ? WindowText::tr("设备已恢复应答") : QString());
}

void LinkSupervisor::setOnlineProbeEnabled(bool enabled)
{
    onlineProbeEnabled = enabled;
    if (enabled) {
        if (port.isOpen())
            probeTimer->start();
    } else {
        probeTimer->stop();
        endProbe();
    }
    announceConnection();
}
