// What the window tells the user about the parameter master's protocol
// events: exception answers, reads without an answer, rejected frames.
#include "app/mainwindow.h"

#include "app/logformat.h"
#include "ui_mainwindow.h"

#include <QTimer>

namespace {

QString hexByte(quint8 value)
{
    return QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0'));
}

QString exceptionText(quint8 code)
{
    switch (code) {
    case 1:
        return MainWindow::tr("非法功能码");
    case 2:
        return MainWindow::tr("非法数据地址");
    case 3:
        return MainWindow::tr("非法数据值");
    default:
        return MainWindow::tr("未知异常");
    }
}

} // namespace

// A batch write step that gets an exception is not ended here: it fails by its own timer.
void MainWindow::onModbusException(quint8 function, quint8 code, const QByteArray &)
{
    readTimeoutTimer->stop();
    const QString text = exceptionText(code);
    appendError(tr("设备返回异常：功能 0x%1，%2（0x%3）").arg(hexByte(function), text, hexByte(code)));
    ui->labParamHint->setText(tr("读取失败：%1").arg(text));
}

void MainWindow::onReadTimeout()
{
    refuse(tr("读取超时：1 秒内没有收到响应。检查从机地址、波特率、接线 A/B 是否接反"));
    ui->labParamHint->setText(tr("读取超时"));
}

void MainWindow::onModbusDiscarded(const QByteArray &rawFrame, const QString &reason)
{
    if (!rawFrame.isEmpty())
        logFrame(false, rawFrame);
    appendError(tr("丢弃数据帧（%1）：%2").arg(reason, logformat::hexBytes(rawFrame)));
}
