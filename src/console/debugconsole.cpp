// The debug tab's window side: sending raw frames typed into the send box,
// and the wiring of the frame builder and the log files.
#include "app/mainwindow.h"

#include "console/logfilecontroller.h"
#include "ui_mainwindow.h"

void MainWindow::connectDebugConsole()
{
    connect(ui->chkQuickLog, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            logFiles->startQuickLog();
        else
            logFiles->stopQuickLog();
    });
    connect(ui->btnBuildFrame, &QPushButton::clicked, this, &MainWindow::onBuildFrameClicked);
    connect(ui->cmbFrameFunc, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &MainWindow::onFrameFunctionChanged);
    connect(ui->cmbFrameReg, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &MainWindow::onFrameRegisterChanged);
    connect(ui->spnFrameAddr, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &MainWindow::onFrameAddressChanged);
}

// The bytes go out exactly as typed: no CRC and no line ending is added.
void MainWindow::on_btnSend_clicked()
{
    if (!port.isOpen()) {
        refuse(tr("串口未打开，无法发送"));
        return;
    }
    const QString text = ui->txtSend->toPlainText().trimmed();
    QByteArray bytes;
    if (ui->chkHexSend->isChecked()) {
        QString error;
        bytes = SerialPort::parseHex(text, &error);
        if (!error.isEmpty()) {
            refuse(tr("发送取消：%1").arg(error));
            return;
        }
    } else {
        if (text.isEmpty())
            return;
        bytes = text.toLocal8Bit();
    }
    if (port.write(bytes) >= 0)
        logFrame(true, bytes);
}

// The send box is a multi-line editor without a return-pressed signal, so
// nothing calls this; Return breaks the line and Ctrl+Return sends.
void MainWindow::on_txtSend_returnPressed()
{
    on_btnSend_clicked();
}

void MainWindow::onOpenLogDir()
{
    logFiles->openLogDir();
}
