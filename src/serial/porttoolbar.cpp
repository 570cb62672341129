// The connection toolbar of the window: port list, open/close button, and
// what the window does when the serial channel reports an error or a change
// of its open state.
#include "app/mainwindow.h"

#include "app/messagelog.h"
#include "curve/sampler.h"
#include "params/batchwriter.h"
#include "params/baudswitch.h"
#include "serial/linksupervisor.h"
#include "serial/tcpaddress.h"
#include "ui_mainwindow.h"

#include <QLineEdit>
#include <QTimer>

void MainWindow::on_btnRefresh_clicked()
{
    const QString remembered = ui->cmbPort->currentData().toString();
    ui->cmbPort->clear();
    const QVector<SerialPort::PortListing> ports = SerialPort::availablePorts();
    for (const SerialPort::PortListing &listed : ports) {
        const QString text = listed.description.isEmpty()
                                 ? listed.name
                                 : QStringLiteral("%1 — %2").arg(listed.name, listed.description);
        ui->cmbPort->addItem(text, listed.name);
    }
    listRecentNetworkPorts();
    const int index = ui->cmbPort->findData(remembered);
    if (index >= 0)
        ui->cmbPort->setCurrentIndex(index);

    if (ports.isEmpty())
        showStatus(tr("未发现串口 —— 请确认 USB-485 已插好并装好驱动"), true);
    else if (!port.isOpen())
        showStatus(tr("发现 %1 个串口，等待打开").arg(ports.size()), false);
}

// The port box is editable because the platform does not list every usable
// port (virtual ports, pseudo-terminals, network serial servers): text that
// is not one of the listed items is taken as a typed port name. Enter in the
// box opens what it shows; it adds no item (a typed port becomes one once it
// has opened).
void MainWindow::setUpPortBox()
{
    connect(ui->cmbPort->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        if (ui->btnOpen->isEnabled() && !port.isOpen())
            on_btnOpen_clicked();
    });
    connect(ui->cmbPort, &QComboBox::editTextChanged, this, &MainWindow::updateBaudBox);
}

// The platform never lists a network address: the recent ones stay items
// across refreshes and restarts, the newest first.
void MainWindow::listRecentNetworkPorts()
{
    for (const QString &name : qAsConst(recentNetworkPorts)) {
        if (ui->cmbPort->findData(name) < 0)
            ui->cmbPort->addItem(name, name);
    }
}

void MainWindow::rememberNetworkPort(const QString &name)
{
    recentNetworkPorts.removeAll(name);
    recentNetworkPorts.prepend(name);
    while (recentNetworkPorts.size() > maxRecentNetworkPorts)
        recentNetworkPorts.removeLast();
}

// A network link has no rate of its own (the server's serial side has one),
// so the box is off for a network name, and for a network link while it is
// open or being reconnected whatever the box shows meanwhile.
void MainWindow::updateBaudBox()
{
    const bool networkLinkActive =
        port.isNetworkLink() && (port.isOpen() || linkSupervisor->isReconnecting());
    const bool network = networkLinkActive || isTcpPortName(chosenPortName());
    ui->cmbBaud->setEnabled(!network && !port.isOpen());
    ui->cmbBaud->setToolTip(network ? tr("网络串口服务器的波特率在服务器上设置，这里不起作用") : QString());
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
    if (isTcpPortName(name))
        rememberNetworkPort(name);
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
    // A mistyped address is refused before it could end a running reconnection.
    TcpAddress address;
    QString error;
    if (isTcpPortName(name) && !parseTcpPortName(name, &address, &error)) {
        refuse(tr("打开 %1 失败：%2").arg(name, error));
        return;
    }
    // The user's choice ends a running reconnection, even if this open fails.
    linkSupervisor->stopReconnecting();
    lastPortName = name;
    currentBaud = ui->cmbBaud->currentText().toInt();
    // A network server answers later; until then a second click would only
    // restart the attempt.
    if (port.open(name, currentBaud) && !port.isOpen())
        showConnecting();
}

void MainWindow::showConnecting()
{
    ui->btnOpen->setText(tr("正在连接…"));
    ui->btnOpen->setEnabled(false);
    ui->cmbPort->setEnabled(false);
    ui->btnRefresh->setEnabled(false);
    updateBaudBox();
}

void MainWindow::onSerialError(const QString &message)
{
    appendError(message);
    // A failed network attempt ends the connecting look.
    updateOpenButton(port.isOpen());
    // While reconnecting, every failed attempt reports here; the label says enough.
    if (linkSupervisor->isReconnecting())
        linkSupervisor->updateConnectionLabel();
    else
        showStatus(message, true);
}

void MainWindow::onSerialDataReceived(const QByteArray &) {}

// The button follows once the reconnection has started or ended, which the
// baud box looks at.
void MainWindow::onSerialOpenStateChanged(bool open)
{
    if (open)
        onPortOpened();
    else
        onPortClosed();
    updateOpenButton(open);
}

// currentBaud follows cmbBaud even after a reopen by the reconnection at
// another rate.
void MainWindow::onPortOpened()
{
    lastPortName = port.portName();
    currentBaud = ui->cmbBaud->currentText().toInt();
    keepOpenedPortListed(lastPortName);
    ui->txtSend->setFocus();
    const QString slave = QString::number(ui->spnSlaveAddr->value());
    if (linkSupervisor->isReconnecting())
        linkSupervisor->completeReconnection();
    else if (port.isNetworkLink())
        appendLog(tr("打开 %1 成功（网络串口服务器，从机地址 %2）").arg(lastPortName, slave));
    else
        appendLog(
            tr("打开 %1 成功（%2 8N1，从机地址 %3）").arg(lastPortName, QString::number(currentBaud), slave));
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
