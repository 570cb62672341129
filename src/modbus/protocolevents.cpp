// What the window tells the user about the parameter master's protocol
// events: exception answers, reads without an answer, rejected frames.
#include "app/mainwindow.h"

#include "app/logformat.h"
#include "params/batchwriter.h"
#include "ui_mainwindow.h"

#include <QTimer>

namespace {

QString hexByte(quint8 value)
{
    return QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0'));
}

} // namespace

// The master delivers an exception only for its own request: a write step's
// or the read-all's.
void MainWindow::onModbusException(quint8 function, quint8 code, const QByteArray &)
{
    const QString text = modbusanswer::exceptionText(code);
    appendError(tr("设备返回异常：功能 0x%1，%2（0x%3）").arg(hexByte(function), text, hexByte(code)));
    if (batchWriter->stepInFlight()) {
        batchWriter->onStepException(code);
        return;
    }
    readTimeoutTimer->stop();
    blockRead.cancel();
    ui->labParamHint->setText(tr("读取失败：%1").arg(text));
}

// An answer arriving after this is discarded by the master.
void MainWindow::onReadTimeout()
{
    blockRead.cancel();
    paramRtu.cancelRequest();
    refuse(tr("读取超时：1 秒内没有收到响应。检查从机地址、波特率、接线 A/B 是否接反"));
    ui->labParamHint->setText(tr("读取超时"));
}

void MainWindow::onModbusDiscarded(const QByteArray &rawFrame, const QString &reason)
{
    if (!rawFrame.isEmpty())
        logFrame(false, rawFrame);
    appendError(tr("丢弃数据帧（%1）：%2").arg(reason, logformat::hexBytes(rawFrame)));
}
