// The frame builder group of the debug tab.
#include "app/mainwindow.h"

#include "app/logformat.h"
#include "console/framebuilder.h"
#include "ui_mainwindow.h"

#include <QSignalBlocker>

void MainWindow::fillFrameRegisterCombo()
{
    const QSignalBlocker blocker(ui->cmbFrameReg);
    ui->cmbFrameReg->clear();
    ui->cmbFrameReg->addItem(QString(), -1);
    for (const FieldSpec &field : product.fields)
        ui->cmbFrameReg->addItem(QString(), int(field.address));
    nameFrameRegisterItems();
    ui->cmbFrameReg->setCurrentIndex(0);
}

// Item 0 is the typed address, then one item per field of the product.
void MainWindow::nameFrameRegisterItems()
{
    ui->cmbFrameReg->setItemText(0, tr("自定义（手填地址）"));
    for (int i = 0; i < product.fields.size(); ++i)
        ui->cmbFrameReg->setItemText(i + 1, frameRegisterItemText(product.fields.at(i)));
}

// Items in the order 03, 06, 10 (hexadecimal function codes).
void MainWindow::nameFrameFunctions()
{
    const QStringList names{tr("03 读寄存器"), tr("06 写一个（16 位）"), tr("10 写多个（32 位）")};
    for (int i = 0; i < names.size(); ++i)
        ui->cmbFrameFunc->setItemText(i, names.at(i));
}

// Reads take no value, single writes exactly one register.
void MainWindow::onFrameFunctionChanged()
{
    const int function = ui->cmbFrameFunc->currentData().toInt();
    ui->labFrameValue->setEnabled(function != 3);
    ui->edFrameValue->setEnabled(function != 3);
    ui->labFrameCount->setEnabled(function != 6);
    ui->spnFrameCount->setEnabled(function != 6);
    // Setting the maximum clamps the count into the new range.
    if (function == 3) {
        ui->spnFrameCount->setMaximum(125);
    } else if (function == 16) {
        ui->spnFrameCount->setMaximum(99);
    } else {
        ui->spnFrameCount->setMaximum(1);
        if (function == 6)
            ui->spnFrameCount->setValue(1);
    }
    matchCountToPickedField();
}

// A multiple write of a picked field writes it whole: one or two registers.
void MainWindow::matchCountToPickedField()
{
    if (ui->cmbFrameFunc->currentData().toInt() != 16 || ui->cmbFrameReg->currentIndex() <= 0)
        return;
    const int address = ui->cmbFrameReg->currentData().toInt();
    for (const FieldSpec &field : qAsConst(product.fields)) {
        if (field.address == address) {
            ui->spnFrameCount->setValue(field.words);
            return;
        }
    }
}

void MainWindow::onFrameRegisterChanged(int index)
{
    if (index <= 0)
        return;
    const int address = ui->cmbFrameReg->itemData(index).toInt();
    if (address < 0)
        return;
    const QSignalBlocker blocker(ui->spnFrameAddr);
    ui->spnFrameAddr->setValue(address);
    matchCountToPickedField();
}

void MainWindow::onFrameAddressChanged(int value)
{
    const QSignalBlocker blocker(ui->cmbFrameReg);
    ui->cmbFrameReg->setCurrentIndex(qMax(0, ui->cmbFrameReg->findData(value)));
    matchCountToPickedField();
}

// Nothing is sent or logged: the frame lands in the send box with HEX mode
// on, and a refusal only replaces the text of the result box.
void MainWindow::onBuildFrameClicked()
{
    QString error;
    const QByteArray frame = builtFrame(&error);
    if (frame.isEmpty()) {
        ui->edFrameResult->setText(error);
        return;
    }
    const QString hex = logformat::hexBytes(frame);
    ui->edFrameResult->setText(hex);
    ui->txtSend->setPlainText(hex);
    ui->chkHexSend->setChecked(true);
}

QByteArray MainWindow::builtFrame(QString *error)
{
    const int function = ui->cmbFrameFunc->currentData().toInt();
    const auto address = quint16(ui->spnFrameAddr->value());
    builderRtu.setSlaveAddress(quint8(ui->spnFrameSlave->value()));
    if (function == 3)
        return builderRtu.buildReadHoldingRegisters(address, quint16(ui->spnFrameCount->value()));
    if (function == 6) {
        quint32 value = 0;
        if (!parseFrameNumber(ui->edFrameValue->text(), &value, error))
            return {};
        if (value > 0xFFFF) {
            *error = tr("「06 写一个」只能写 16 位，最大 65535");
            return {};
        }
        return builderRtu.buildWriteSingleRegister(address, quint16(value));
    }
    QList<quint16> values;
    if (!parseFrameValues(ui->edFrameValue->text(), ui->spnFrameCount->value(), &values, error))
        return {};
    return builderRtu.buildWriteMultipleRegisters(address, values);
}
