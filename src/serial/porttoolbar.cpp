// The connection toolbar of the window: port list, open/close button, and
// what the window does when the serial channel reports an error or a change
// of its open state.
#include "app/mainwindow.h"

#include "app/messagelog.h"
#include "curve/sampler.h"
#include "params/batchwriter.h"
#include "params/baudswitch.h"
#include "serial/linksupervisor.h"
#include "ui_mainwindow.h"

#include <QLineEdit>
#include <QTimer>

void MainWindow::on_btnRefresh_clicked()
{
    const QString remembered = ui->cmbPort->currentData().toString();
    ui->cmbPort->clear();
    const QStringList names = SerialPort::availablePortNames();
    for (const QString &name : names) {
        const QString description = SerialPort::portDescription(name);
        const QString text = description.isEmpty() ? name : QStringLiteral("%1 — %2").arg(name, description);
        ui->cmbPort->addItem(text, name);
    }
    const int index = ui->cmbPort->findData(remembered);
    if (index >= 0)
        ui->cmbPort->setCurrentIndex(index);

    if (names.isEmpty())
        showStatus(tr("未发现串口 —— 请确认 USB-485 已插好并装好驱动"), true);
    else if (!port.isOpen())
        showStatus(tr("发现 %1 个串口，等待打开").arg(names.size()), false);
}

// The port box is editable because the platform does not list every usable
// port (virtual ports, pseudo-terminals): text that is not one of the listed
// items is taken as a typed port name. Enter in the box opens what it shows;
// it adds no item (a typed port becomes one once it has opened).
void MainWindow::setUpPortBox()
{
    connect(ui->cmbPort->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        if (!port.isOpen())
            on_btnOpen_clicked();
    });
}

QString MainWindow::chosenPortName() const
{
    const QString text = ui->cmbPort->currentText().trimmed();
    const int listed = ui->cmbPort->findText(ui->cmbPort->currentText());
    const QString listedName = listed >= 0 ? ui->cmbPort->itemData(listed).toString() : QString();
    return listedName.isEmpty() ? text : listedName;
}

// A typed port that opened becomes an item, so it is saved like a listed one.
void MainWindow::keepOpenedPortListed(const QString &name)
{
    int index = ui->cmbPort->findData(name);
    if (index < 0) {
        ui->cmbPort->addItem(name, name);
        index = ui->cmbPort->count() - 1;
    }
    ui->cmbPort->setCurrentIndex(index);
}

void MainWindow::on_btnOpen_clicked()
{
    if (port.isOpen()) {
        userClosing = true;
        port.close();
        return;
    }
    const QString name = chosenPortName();
    if (name.isEmpty()) {
        refuse(tr("没有可用串口，请先刷新列表"));
        return;
    }
    // The user's choice ends a running reconnection, even if this open fails.
    linkSupervisor->stopReconnecting();
    lastPortName = name;
    currentBaud = ui->cmbBaud->currentText().toInt();
    port.open(name, currentBaud);
}

void MainWindow::onSerialError(const QString &message)
{
    appendError(message);
    // While reconnecting, every failed attempt reports here; the label says enough.
    if (linkSupervisor->isReconnecting())
        linkSupervisor->updateConnectionLabel();
    else
        showStatus(message, true);
}

void MainWindow::onSerialDataReceived(const QByteArray &) {}

void MainWindow::onSerialOpenStateChanged(bool open)
{
    updateOpenButton(open);
    if (open)
        onPortOpened();
    else
        onPortClosed();
}

// currentBaud follows cmbBaud even after a reopen by the reconnection at
// another rate.
void MainWindow::onPortOpened()
{
    lastPortName = port.portName();
    currentBaud = ui->cmbBaud->currentText().toInt();
    keepOpenedPortListed(lastPortName);
    ui->txtSend->setFocus();
    if (linkSupervisor->isReconnecting())
        linkSupervisor->completeReconnection();
    else
        appendLog(
            tr("打开 %1 成功（%2 8N1，从机地址 %3）")
                .arg(lastPortName, QString::number(currentBaud), QString::number(ui->spnSlaveAddr->value())));
    linkSupervisor->watchOpenedPort();
    if (baudSwitch->isVerifyPending())
        linkSupervisor->sendBaudVerifyProbe();
}

// A close the user did not ask for (adapter pulled, baud switch) hands the
// reopen to the reconnection, which restarts sampling if it was active.
void MainWindow::onPortClosed()
{
    const bool samplingWasActive = samplingRunning() || sampler->isPausedForWrite();
    appendLog(tr("串口已关闭"));
    sampler->stopSampling();
    sampler->markLiveValueStale();
    linkSupervisor->stopWatching();
    batchWriter->abortBatchWrite();
    if (userClosing) {
        userClosing = false;
        linkSupervisor->stopReconnecting();
        linkSupervisor->updateConnectionLabel();
    } else {
        linkSupervisor->startAutoReconnect(samplingWasActive);
    }
}

void MainWindow::setUpLinkSupervision()
{
    linkSupervisor = new LinkSupervisor(port, probeRtu, lastPortName, currentBaud, ui->spnSlaveAddr,
                                        connectionLabel, messageLog, this);
    LinkSupervisor::Hooks hooks;
    hooks.busHeldByFeature = [this] {
        return samplingRunning() || batchWriteBusy() || readTimeoutTimer->isActive();
    };
    hooks.restartSampling = [this] { sampler->startSampling(); };
    hooks.startBaudVerifyTimer = [this] { baudSwitch->startVerifyTimer(); };
    hooks.deviceAnswered = [this] { baudSwitch->onDeviceAnswered(); };
    linkSupervisor->setHooks(hooks);
}
