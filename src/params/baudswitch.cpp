#include "params/baudswitch.h"

#include "app/messagelog.h"
#include "app/windowtext.h"
#include "serial/serialport.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QTimer>

BaudSwitch::BaudSwitch(SerialPort &serialPort, QComboBox *baudBox, int &baud, bool &closingByUser,
                       MessageLog *messageLog, QObject *parent)
    : QObject(parent), port(serialPort), cmbBaud(baudBox), currentBaud(baud), userClosing(closingByUser),
      log(messageLog), baudVerifyTimer(new QTimer(parent))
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

// A rate outside the list leaves cmbBaud on its item; the reconnection still
// opens at the rate given.
void BaudSwitch::selectBaudItem(int baud)
{
    const int index = cmbBaud->findText(QString::number(baud), Qt::MatchExactly);
    if (index >= 0)
        cmbBaud->setCurrentIndex(index);
}

// With userClosing clear the close looks like a dropped adapter: sampling
// stops (and is remembered), and the reconnection reopens at currentBaud.
void BaudSwitch::reopenPort()
{
    userClosing = false;
    port.close();
}

// The program's end of a network link has no rate: the server's serial side
// keeps the old one until someone sets it on the server, so there is nothing
// to reopen or verify here.
void BaudSwitch::applyNewBaud(int baud)
{
    if (port.isNetworkLink()) {
        log->reportError(
            WindowText::tr("设备波特率已改为 %1：网络串口服务器的串口侧不会跟着改，请在服务器上另行设为 %1").arg(baud));
        resumeSampling();
        return;
    }
    fallbackBaud = currentBaud;
    selectBaudItem(baud);
    currentBaud = baud;
    baudVerifyPending = true;
    if (port.isOpen()) {
        log->appendLog(
            WindowText::tr("正在按新波特率 %1 "
                           "重新打开串口…（若设备要断电重启才生效，请把顶部波特率改回旧值再点「打开串口」）")
                .arg(baud));
        reopenPort();
        return;
    }
    log->appendLog(WindowText::tr("波特率已记为 %1，下次打开串口生效").arg(baud));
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

void BaudSwitch::verificationSucceeded()
{
    baudVerifyPending = false;
    baudVerifyTimer->stop();
    log->appendLog(WindowText::tr("新波特率 %1 通信正常").arg(currentBaud));
    log->showStatus(WindowText::tr("波特率已切换到 %1，通信正常").arg(currentBaud), false);
}

// The device's stored rate is not written back; only the port returns.
void BaudSwitch::baudFallback()
{
    const int oldBaud = fallbackBaud;
    const int newBaud = currentBaud;
    baudVerifyPending = false;
    if (oldBaud <= 0)
        return;
    selectBaudItem(oldBaud);
    currentBaud = oldBaud;
    log->appendError(WindowText::tr("新波特率 %1 收不到应答，自动回退到 %2（设备可能要断电重启才生效）")
                         .arg(newBaud)
                         .arg(oldBaud));
    log->showStatus(WindowText::tr("新波特率 %1 无应答，已回退到 %2").arg(newBaud).arg(oldBaud), true);
    if (port.isOpen())
        reopenPort();
}
