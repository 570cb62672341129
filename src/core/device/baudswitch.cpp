#include "core/device/baudswitch.h"

#include "core/report/eventreport.h"
#include "core/windowtext.h"
#include "core/channel/serialport.h"

#include <QScopedValueRollback>
#include <QTimer>

BaudSwitch::BaudSwitch(SerialPort &serialPort, int &baud, bool &closingByUser, EventReport &eventReport,
                       QObject *parent)
    : QObject(parent), port(serialPort), currentBaud(baud), userClosing(closingByUser), report(eventReport),
      baudVerifyTimer(new QTimer(this))
{
    baudVerifyTimer->setObjectName(QStringLiteral("baudVerifyTimer"));
    baudVerifyTimer->setSingleShot(true);
    baudVerifyTimer->setInterval(verifyTimeoutMs);
    connect(baudVerifyTimer, &QTimer::timeout, this, [this] {
        if (baudVerifyPending)
            baudFallback();
    });
}

void BaudSwitch::setResumeSamplingAfterWrite(std::function<void()> resume)
{
    resumeSamplingAfterWrite = std::move(resume);
}

// With userClosing clear the close looks like a dropped adapter: sampling
// stops (and is remembered), and the reconnection reopens at currentBaud.
void BaudSwitch::reopenPort()
{
    userClosing = false;
    const QScopedValueRollback<bool> reopen(closingToReopen, true);
    port.close();
}

// The program's end of a network link has no rate: the server's serial side
// keeps the old one until someone sets it on the server, so there is nothing
// to reopen or verify here.
void BaudSwitch::applyNewBaud(int baud)
{
    if (port.isNetworkLink()) {
        report.reportError(
            WindowText::tr("设备波特率已改为 %1：网络串口服务器的串口侧不会跟着改，请在服务器上另行设为 %1")
                .arg(baud));
        resumeSampling();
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
    report.appendLog(WindowText::tr("波特率已记为 %1，下次打开串口生效").arg(baud));
    baudVerifyPending = false;
    resumeSampling();
}

void BaudSwitch::resumeSampling()
{
    if (resumeSamplingAfterWrite)
        resumeSamplingAfterWrite();
}

void BaudSwitch::startVerifyTimer()
{
    baudVerifyTimer->start();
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
// pending: the reconnection's reopen probes again and gets the full time.
void BaudSwitch::onLinkDropped()
{
    baudVerifyTimer->stop();
}

void BaudSwitch::verificationSucceeded()
{
    baudVerifyPending = false;
    baudVerifyTimer->stop();
    report.appendLog(WindowText::tr("新波特率 %1 通信正常").arg(currentBaud));
    report.showStatus(WindowText::tr("波特率已切换到 %1，通信正常").arg(currentBaud), false);
    emit newBaudProven(currentBaud);
}

// The device's stored rate is not written back; only the port returns.
void BaudSwitch::baudFallback()
{
    const int oldBaud = fallbackBaud;
    const int newBaud = currentBaud;
    baudVerifyPending = false;
    if (oldBaud <= 0)
        return;
    emit baudChosen(oldBaud);
    currentBaud = oldBaud;
    report.appendError(WindowText::tr("新波特率 %1 收不到应答，自动回退到 %2（设备可能要断电重启才生效）")
                           .arg(newBaud)
                           .arg(oldBaud));
    report.showStatus(WindowText::tr("新波特率 %1 无应答，已回退到 %2").arg(newBaud).arg(oldBaud), true);
    if (port.isOpen())
        reopenPort();
}
