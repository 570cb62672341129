// Reading all parameters: the product's whole register block through the
// parameter master, in chunks of at most 125 registers; the table is filled
// once every chunk has arrived.
#include "app/mainwindow.h"

#include "params/batchwriter.h"
#include "params/paramtable.h"
#include "ui_mainwindow.h"

#include <QTime>
#include <QTimer>

namespace {
constexpr int readTimeoutMs = 1000;
}

QString MainWindow::readAllRefusal() const
{
    if (!port.isOpen())
        return tr("串口未打开，无法读取");
    if (samplingRunning())
        return tr("曲线正在采集，请先点「停止采集」再读取全部参数");
    if (batchWriteBusy())
        return tr("正在批量写入参数，请等写完再读取");
    return QString();
}

void MainWindow::on_btnReadAll_clicked()
{
    const QString refusal = readAllRefusal();
    if (!refusal.isEmpty()) {
        refuse(refusal);
        return;
    }
    paramRtu.setSlaveAddress(quint8(ui->spnSlaveAddr->value()));
    blockRead.start(product.registersTotal);
    sendReadChunk();
}

// One request per chunk of at most 125 registers, the next sent once the previous one is in.
void MainWindow::sendReadChunk()
{
    const BlockRead::Chunk chunk = blockRead.pendingChunk();
    paramRtu.clearBuffer();
    const QByteArray request = paramRtu.buildReadHoldingRegisters(chunk.start, chunk.count);
    logFrame(true, request);
    if (port.write(request) < 0) {
        blockRead.cancel();
        paramRtu.cancelRequest(); // the port has reported the failure itself
        return;
    }
    ui->labParamHint->setText(tr("已发送，等待响应…"));
    readTimeoutTimer->start(readTimeoutMs);
}

void MainWindow::onRegistersRead(quint16 startReg, const QList<quint16> &values)
{
    // While a write step is in flight the answer is that step's read-back.
    if (batchWriter->stepInFlight())
        batchWriter->onRegistersRead(startReg, values);
    else
        onReadAllAnswer(startReg, values);
}

void MainWindow::onReadAllAnswer(quint16 startReg, const QList<quint16> &values)
{
    // Any other answer is left alone; without the right one the timeout ends the read.
    switch (blockRead.accept(startReg, values)) {
    case BlockRead::Step::Ignored:
        return;
    case BlockRead::Step::NextChunk:
        sendReadChunk();
        return;
    case BlockRead::Step::Complete:
        break;
    }
    readTimeoutTimer->stop();
    paramTable->showDeviceValues(blockRead.registers());
    const QString count = QString::number(blockRead.registers().size());
    ui->labParamHint->setText(tr("读取成功 %1，共 %2 个寄存器")
                                  .arg(QTime::currentTime().toString(QStringLiteral("HH:mm:ss")), count));
    appendLog(tr("参数读取成功（起始 %1，%2 个）").arg(QStringLiteral("0"), count));
}
