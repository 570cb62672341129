#include "core/device/baudswitch.h"

#include "core/channel/serialport.h"
#include "core/device/linksupervisor.h"
#include "core/modbus/modbusreply.h"
#include "core/report/eventreport.h"
#include "core/windowtext.h"

#include <QScopedValueRollback>
#include <QTimer>

#include <algorithm>

BaudSwitch::BaudSwitch(SerialPort &serialPort, const QString &lastPortName, int &baud, bool &closingByUser,
                       EventReport &eventReport, QObject *parent)
    : QObject(parent), port(serialPort), portName(lastPortName), currentBaud(baud),
      userClosing(closingByUser), report(eventReport), baudVerifyTimer(new QTimer(this))
{
    baudVerifyTimer->setObjectName(QStringLiteral("baudVerifyTimer"));
    baudVerifyTimer->setSingleShot(true);
    setAskTimeoutMs(LinkSupervisor::probeTimeoutMs);
    connect(baudVerifyTimer, &QTimer::timeout, this, [this] {
        if (baudVerifyPending)
            baudFallback(port.isOpen());
    });
}

void BaudSwitch::setAskTimeoutMs(int ms)
{
    baudVerifyTimer->setInterval(std::max(verifyTimeoutMs, ms));
}

void BaudSwitch::setResumeSamplingAfterWrite(std::function<void()> resume)
{
    resumeSamplingAfterWrite = std::move(resume);
}

QString BaudSwitch::fallbackText(int newBaud, int oldBaud)
{
    return WindowText::tr("新波特率 %1 收不到应答，自动回退到 %2（设备可能要断电重启才生效）")
        .arg(newBaud)
        .arg(oldBaud);
}

// With userClosing clear the close looks like a dropped adapter: sampling
// stops (and is remembered), and the reconnection reopens at currentBaud.
// Without the reconnection the port reopens here, and a port that will not
// open at the new rate sends the switch back to the old one.
void BaudSwitch::reopenPort()
{
    userClosing = false;
    {
        const QScopedValueRollback<bool> reopen(closingToReopen, true);
        port.close();
    }
    if (!reopenedByReconnection && !port.open(portName, currentBaud) && baudVerifyPending)
        baudFallback(true);
}

// The program's end of a network link has no rate: the server's serial side
// keeps the old one until someone sets it on the server, so there is nothing
// to reopen or verify here.
void BaudSwitch::applyNewBaud(int baud)
{
    if (port.isNetworkLink()) {
        const QString warning =
            WindowText::tr("设备波特率已改为 %1：网络串口服务器的串口侧不会跟着改，请在服务器上另行设为 %1")
                .arg(baud);
        report.reportError(warning);
        resumeSampling();
        emit finished(false, warning);
        return;
    }
    fallbackBaud = currentBaud;
    emit baudChosen(baud);
    currentBaud = baud;
    baudVerifyPending = true;
    if (port.isOpen()) {
        report.appendLog(
            WindowText::tr("正在按新波特率 %1 "
                           "重新打开串口…（若设备要断电重启才生效，请把顶部波特率改回旧值再点「打开串口」）")
                .arg(baud));
        report.showStatus(WindowText::tr("正在切换到波特率 %1，重新打开串口…").arg(baud), false);
        reopenPort();
        return;
    }
    const QString noted = WindowText::tr("波特率已记为 %1，下次打开串口生效").arg(baud);
    report.appendLog(noted);
    baudVerifyPending = false;
    resumeSampling();
    emit finished(false, noted);
}

void BaudSwitch::resumeSampling()
{
    if (resumeSamplingAfterWrite)
        resumeSamplingAfterWrite();
}

void BaudSwitch::startProof()
{
    if (!port.isOpen())
        return;
    asks = 0;
    baudVerifyTimer->start();
    ask();
}

void BaudSwitch::ask()
{
    ++asks;
    if (!askDevice)
        return;
    const ModbusReply *reply = askDevice();
    connect(reply, &ModbusReply::finished, this, [this, reply] { onAskEnded(*reply); });
}

// A garbled answer is discarded by the master and ends as a timeout too. A
// feature holding the bus gets answers of its own, which count as well. The
// last unanswered ask ends the proof at once.
void BaudSwitch::onAskEnded(const ModbusReply &reply)
{
    if (reply.result() != ModbusReply::Result::Timeout || !isVerifying() || !port.isOpen())
        return;
    if (asks >= proofAttempts)
        baudFallback(true);
    else if (!busHeld || !busHeld())
        ask();
}

bool BaudSwitch::isVerifying() const
{
    return baudVerifyPending && baudVerifyTimer->isActive();
}

void BaudSwitch::onDeviceAnswered()
{
    if (isVerifying())
        verificationSucceeded();
}

// A drop says nothing about the rate, and a fallback while the port is closed
// would reopen at a rate the device may have left. The verification stays
// pending: the reconnection's reopen asks again and gets the full time.
// Without the reconnection nothing reopens the port, so the switch ends.
void BaudSwitch::onLinkDropped()
{
    baudVerifyTimer->stop();
    if (!reopenedByReconnection && baudVerifyPending)
        baudFallback(false);
}

void BaudSwitch::verificationSucceeded()
{
    baudVerifyPending = false;
    baudVerifyTimer->stop();
    report.appendLog(WindowText::tr("新波特率 %1 通信正常").arg(currentBaud));
    report.showStatus(WindowText::tr("波特率已切换到 %1，通信正常").arg(currentBaud), false);
    emit newBaudProven(currentBaud);
    emit finished(true, QString());
}

// The device's stored rate is not written back; only the port returns, unless
// the link has dropped: then the next open takes the old rate.
void BaudSwitch::baudFallback(bool reopen)
{
    const int oldBaud = fallbackBaud;
    const int newBaud = currentBaud;
    baudVerifyPending = false;
    baudVerifyTimer->stop();
    if (oldBaud > 0) {
        emit baudChosen(oldBaud);
        currentBaud = oldBaud;
        report.appendError(fallbackText(newBaud, oldBaud));
        report.showStatus(WindowText::tr("新波特率 %1 无应答，已回退到 %2").arg(newBaud).arg(oldBaud), true);
        if (reopen)
            reopenPort();
    }
    emit finished(false, fallbackText(newBaud, oldBaud));
}
