/*
 * Ties a ReplyWaiter to its port and master so that a failed reply can be explained. The
 * constructor records each frame the master discards and the port's latest error. When the port
 * closes, the waiting reply ends as a lost link. ask clears that record, runs the send and watches
 * its reply; when the reply finishes, errorText turns its result into words.
 */
#include "core/modbus/replywaiter.h"

#include "core/channel/serialport.h"
#include "core/modbus/modbusanswer.h"
#include "core/modbus/modbusrtu.h"

ReplyWaiter::ReplyWaiter(SerialPort &serialPort, ModbusRtu &modbusMaster, QObject *parent)
    : QObject(parent), port(serialPort), master(modbusMaster)
{
    connect(&master, &ModbusRtu::frameDiscarded, this,
            [this](const QByteArray &bytes, const QString &reason, int length) {
                discarded.note(bytes, reason, length);
            });
    connect(&port, &SerialPort::errorOccurred, this, [this](const QString &message) { portError = message; });
    connect(&port, &SerialPort::stateChanged, this, [this](bool open) {
        if (open)
            return;
        // A close with no reported error still gets a reason, so the lost-link text below never
        // falls back to the timeout wording.
        if (portError.isEmpty())
            portError = tr("连接已断开");
        master.linkLost();
    });
}

ModbusReply *ReplyWaiter::ask(const std::function<ModbusReply *()> &send, Done done)
{
    forget();
    ModbusReply *reply = send();
    watch(reply, std::move(done));
    return reply;
}

void ReplyWaiter::forget()
{
    discarded.clear();
    portError.clear();
}

void ReplyWaiter::watch(ModbusReply *reply, Done done)
{
    connect(reply, &ModbusReply::finished, this,
            [this, reply, done = std::move(done)] { done(*reply, errorText(*reply)); });
}

QString ReplyWaiter::errorText(const ModbusReply &reply) const
{
    switch (reply.result()) {
    case ModbusReply::Result::Pending:
    case ModbusReply::Result::Answered:
        return {};
    case ModbusReply::Result::Exception:
        return tr("设备返回异常：%1").arg(modbusanswer::exceptionText(reply.exceptionCode()));
    // With no port error recorded, a lost link is worded as a missed answer.
    case ModbusReply::Result::LinkLost:
        if (!portError.isEmpty())
            return portError;
        break;
    case ModbusReply::Result::Timeout:
    case ModbusReply::Result::Cancelled:
        break;
    }
    // The wording uses the master's timeout, not one passed to a single send; for example, 1000 ms
    // with a discard note "x" gives "1000 ms 内没有应答；x".
    return noAnswerText(master.timeoutMs(), discarded.text());
}

QString ReplyWaiter::noAnswerText(int timeoutMs, const QString &discarded)
{
    if (discarded.isEmpty())
        return tr("%1 ms 内没有应答").arg(timeoutMs);
    return tr("%1 ms 内没有应答；%2").arg(QString::number(timeoutMs), discarded);
}
