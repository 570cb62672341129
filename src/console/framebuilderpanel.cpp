// The frame builder group of the debug tab.
#include "app/mainwindow.h"

#include "console/framebuilder.h"
#include "ui_mainwindow.h"

#include <QSignalBlocker>

void MainWindow::fillFrameRegisterCombo()
{
    const QSignalBlocker blocker(ui->cmbFrameReg);
    ui->cmbFrameReg->clear();
    ui->cmbFrameReg->addItem(tr("自定义（手填地址）"), -1);
    for (const FieldSpec &field : product.fields)
        ui->cmbFrameReg->addItem(frameRegisterItemText(field), int(field.address));
    ui->cmbFrameReg->setCurrentIndex(0);
}
