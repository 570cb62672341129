// The connection toolbar of the window: port list, open/close button, and
// what the window does when the serial channel reports an error or a change
// of its open state.
#include "app/mainwindow.h"

#include "app/messagelog.h"
#include "curve/sampler.h"
#include "ui_mainwindow.h"

void MainWindow::on_btnRefresh_clicked()
{
    const QString remembered = ui->cmbPort->currentData().toString();
    ui->cmbPort->clear();
    const QStringList names = SerialPort::availablePortNames();
    for (const QString &name : names) {
        const QString description = SerialPort::portDescription(name);
        const QString text =
            description.isEmpty() ? name : QStringLiteral("%1 — %2").arg(name, description);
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
// items is taken as a typed port name.
QString MainWindow::chosenPortName() const
{
    const QString text = ui->cmbPort->currentText().trimmed();
    const int index = ui->cmbPort->currentIndex();
    if (index >= 0 && ui->cmbPort->itemText(index) == ui->cmbPort->currentText())
        return ui->cmbPort->itemData(index).toString();
    const int listed = ui->cmbPort->findText(text);
    return listed >= 0 ? ui->cmbPort->itemData(listed).toString() : text;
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
        appendLog(tr("没有可用串口，请先刷新列表"));
        return;
    }
    lastPortName = name;
    currentBaud = ui->cmbBaud->currentText().toInt();
    port.open(name, currentBaud);
}

void MainWindow::onSerialError(const QString &message)
{
    appendLog(message);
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

void MainWindow::onPortOpened()
{
    lastPortName = port.portName();
    currentBaud = ui->cmbBaud->currentText().toInt();
    keepOpenedPortListed(lastPortName);
    ui->txtSend->setFocus();
    appendLog(tr("打开 %1 成功（%2 8N1，从机地址 %3）")
                  .arg(lastPortName, QString::number(currentBaud), QString::number(ui->spnSlaveAddr->value())));
}

void MainWindow::onPortClosed()
{
    appendLog(tr("串口已关闭"));
    sampler->stopSampling();
    userClosing = false;
}
