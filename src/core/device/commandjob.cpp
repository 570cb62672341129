#include "core/device/commandjob.h"

#include "core/channel/serialport.h"
#include "core/device/devicecore.h"
#include "core/modbus/modbusanswer.h"
#include "core/modbus/modbusreply.h"
#include "core/modbus/modbusrtu.h"
#include "core/params/tracedsend.h"
#include "core/product/productconfig.h"
#include "core/report/eventreport.h"

#include <QStringList>
#include <utility>

namespace {
QString registerText(quint16 address)
{
    return QStringLiteral("0x%1").arg(
        QString::number(address, 16).toUpper().rightJustified(4, QLatin1Char('0')));
}

QString valuesText(const QList<quint16> &values)
{
    QStringList texts;
    for (const quint16 value : values)
        texts << QString::number(value);
    return texts.join(QLatin1Char(' '));
}
} // namespace

CommandJob::CommandJob(DeviceCore &deviceCore, EventReport &eventReport, QObject *parent)
    : QObject(parent), core(deviceCore), report(eventReport)
{
    connect(&core.serialPort(), &SerialPort::stateChanged, this, [this](bool open) {
        if (!open)
            onPortClosed();
    });
}

BusTurn &CommandJob::turn() const
{
    return core.turn();
}

bool CommandJob::isPending() const
{
    return turn().has(commandTurn);
}

bool CommandJob::refuse()
{
    const QString refused = turn().refusal(BusTurn::Kind::Command);
    if (!refused.isEmpty())
        report.reportError(refused);
    return !refused.isEmpty();
}

void CommandJob::send(const CommandSpec &command, quint8 slaveAddress)
{
    if (refuse())
        return;
    typedFrame.clear();
    name = command.shownName();
    address = command.address;
    value = command.value;
    core.paramMaster().setSlaveAddress(slaveAddress);
    turn().request(BusTurn::Kind::Command, commandTurn, [this] { writeCommand(); });
}

// Nothing can be matched to bytes that are no request, so nothing waits for
// them; a failed write has been reported by the port.
bool CommandJob::sendTyped(const QByteArray &bytes)
{
    if (!ModbusRtu::requestIn(bytes).isSet()) {
        if (core.serialPort().write(bytes) < 0)
            return false;
        report.logFrame(true, bytes);
        return true;
    }
    if (refuse())
        return false;
    typedFrame = bytes;
    turn().request(BusTurn::Kind::Command, commandTurn, [this] { writeTypedRequest(); });
    return true;
}

void CommandJob::writeCommand()
{
    ModbusRtu &master = core.paramMaster();
    ModbusReply *reply =
        tracedSend(master, report, [&] { return master.sendWriteSingle(address, value, answerTimeoutMs); });
    if (!reply->wasSent()) {
        report.reportError(tr("命令「%1」发送失败").arg(name));
        endPending();
        return;
    }
    await(reply);
}

// A failed write has been reported by the port.
void CommandJob::writeTypedRequest()
{
    ModbusRtu &master = core.paramMaster();
    ModbusReply *reply = master.sendRaw(typedFrame, answerTimeoutMs);
    if (reply->wasSent())
        report.logFrame(true, typedFrame);
    emit typedRequestSent(reply);
    if (!reply->wasSent()) {
        endPending();
        return;
    }
    await(reply);
}

void CommandJob::await(ModbusReply *reply)
{
    awaited = reply;
    connect(reply, &ModbusReply::finished, this, [this, reply] {
        if (reply != awaited)
            return;
        awaited = nullptr;
        onFinished(*reply);
    });
}

// The parameter master's owner has logged an exception already.
void CommandJob::onFinished(const ModbusReply &reply)
{
    switch (reply.result()) {
    case ModbusReply::Result::Answered:
        reportAnswer(reply);
        break;
    case ModbusReply::Result::Exception:
        if (!typedFrame.isEmpty())
            report.showStatus(tr("设备返回异常：%1").arg(modbusanswer::exceptionText(reply.exceptionCode())),
                              true);
        break;
    default:
        reportTimeout();
        break;
    }
    endPending();
}

// The master finishes a reply as answered only with the echo of its own
// write, or the answer that matches the typed request.
void CommandJob::reportAnswer(const ModbusReply &reply)
{
    if (typedFrame.isEmpty()) {
        const QString done = tr("写入成功：%1 = %2").arg(name).arg(reply.values().value(0));
        report.appendLog(done);
        report.showStatus(done, false);
        return;
    }
    const ModbusRequest &request = reply.request();
    const QString start = registerText(request.start);
    QString answer;
    if (request.function == 0x03)
        answer = tr("应答：从寄存器 %1 起读到 %2 个值：%3")
                     .arg(start)
                     .arg(request.quantity)
                     .arg(valuesText(reply.values()));
    else if (request.function == 0x06)
        answer = tr("应答：寄存器 %1 已写入 %2").arg(start).arg(request.value);
    else
        answer = tr("应答：从寄存器 %1 起已写入 %2 个寄存器").arg(start).arg(request.quantity);
    report.appendLog(answer);
    report.showStatus(answer, false);
}

// The master has given the request up: an answer after this is not awaited.
void CommandJob::reportTimeout()
{
    if (typedFrame.isEmpty())
        report.reportError(tr("写入「%1」超时：1 秒内没有收到设备确认或回读").arg(name));
    else
        report.reportError(tr("请求超时：1 秒内没有收到设备应答"));
}

// Sampling stops with the port and the close has ended the turn; nothing is
// to resume. The request waiting for its answer ends as a lost link.
void CommandJob::onPortClosed()
{
    commandTurn = 0;
    if (std::exchange(awaited, nullptr))
        core.paramMaster().linkLost();
}

void CommandJob::endPending()
{
    turn().release(commandTurn);
}
