#include "core/device/deviceconnection.h"

#include "core/channel/serialport.h"
#include "core/channel/tcpaddress.h"
#include "core/device/baudswitch.h"
#include "core/device/linksupervisor.h"
#include "core/report/eventreport.h"
#include "core/windowtext.h"

#include <utility>

DeviceConnection::DeviceConnection(SerialPort &serialPort, ModbusRtu &probeRtu, EventReport &eventReport, QObject *parent)
    : QObject(parent), port(serialPort), report(eventReport),
      linkSupervisor(new LinkSupervisor(port, probeRtu, lastPortName, currentBaud, report, this)),
      switcher(new BaudSwitch(port, lastPortName, currentBaud, userClosing, report, this))
{
    switcher->setAsk([this] { return linkSupervisor->sendProbe(); });
    connect(&port, &SerialPort::errorOccurred, this, &DeviceConnection::onPortError);
    connect(&port, &SerialPort::stateChanged, this, &DeviceConnection::onPortOpenStateChanged);
    setHooks({});
}

// Every answer the supervisor hears may prove the rate the baud switch moves to.
void DeviceConnection::setHooks(Hooks newHooks)
{
    hooks = std::move(newHooks);
    LinkSupervisor::Hooks supervision;
    supervision.busHeldByFeature = hooks.busHeldByFeature;
    supervision.lastRequestMs = hooks.lastRequestMs;
    supervision.restartSampling = hooks.restartSampling;
    supervision.deviceAnswered = [this] { switcher->onDeviceAnswered(); };
    linkSupervisor->setHooks(supervision);
    switcher->setBusHeld(hooks.busHeldByFeature);
}

void DeviceConnection::setReconnectEnabled(bool enabled)
{
    reconnectEnabled = enabled;
    switcher->setReopenedByReconnection(enabled);
}

void DeviceConnection::setProbeTimeoutMs(int ms)
{
    linkSupervisor->setProbeTimeoutMs(ms);
    switcher->setAskTimeoutMs(ms);
}

void DeviceConnection::setSlaveAddress(int address)
{
    slaveAddress = address;
    linkSupervisor->setSlaveAddress(address);
}

bool DeviceConnection::isReconnecting() const
{
    return linkSupervisor->isReconnecting();
}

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
    linkSupervisor->stopReconnecting();
    lastPortName = name;
    currentBaud = baud;
    return port.open(name, baud);
}

void DeviceConnection::close()
{
    if (!port.isOpen())
        return;
    userClosing = true;
    port.close();
}

void DeviceConnection::onPortError(const QString &message)
{
    report.appendError(message);
    // While reconnecting, every failed attempt reports here; the connection label says enough.
    if (linkSupervisor->isReconnecting())
        linkSupervisor->announceConnection();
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

void DeviceConnection::onPortOpened()
{
    lastPortName = port.portName();
    currentBaud = shownBaud > 0 ? shownBaud : port.baudRate();
    if (linkSupervisor->isReconnecting())
        linkSupervisor->completeReconnection();
    else
        logOpened();
    linkSupervisor->watchOpenedPort();
    if (switcher->isVerifyPending())
        switcher->startProof();
}

void DeviceConnection::logOpened()
{
    const QString slave = QString::number(slaveAddress);
    if (port.isNetworkLink())
        report.appendLog(
            WindowText::tr("打开 %1 成功（网络串口服务器，从机地址 %2）").arg(lastPortName, slave));
    else
        report.appendLog(WindowText::tr("打开 %1 成功（%2 8N1，从机地址 %3）")
                             .arg(lastPortName, QString::number(currentBaud), slave));
}

// A close the user did not ask for (adapter pulled, baud switch) hands the
// reopen to the reconnection, which restarts sampling if it was active.
void DeviceConnection::onPortClosed()
{
    const bool samplingWasActive = hooks.samplingActive && hooks.samplingActive();
    const bool askedFor = std::exchange(userClosing, false);
    report.appendLog(WindowText::tr("串口已关闭"));
    linkSupervisor->stopWatching();
    emit portClosed();
    if (!askedFor && !switcher->isClosingToReopen())
        switcher->onLinkDropped();
    if (askedFor || !reconnectEnabled) {
        linkSupervisor->stopReconnecting();
        linkSupervisor->announceConnection();
    } else if (switcher->isClosingToReopen()) {
        linkSupervisor->startAutoReconnect(samplingWasActive, LinkSupervisor::CloseCause::BaudSwitch);
    } else {
        linkSupervisor->startAutoReconnect(samplingWasActive);
    }
}
