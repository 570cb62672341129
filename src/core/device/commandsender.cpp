/*
 * Sends named commands and typed Modbus requests through the parameter master, one at a time,
 * inside a bus turn taken from DeviceCore. After refusal passes, the write is queued for the turn.
 * Sending starts a one-shot timer that marks the answer as awaited. The master's signals end the
 * request through onEcho, onAnswer or onException, and the timer ends it through onTimeout. Each
 * of these ends in endPending, which gives the bus back.
 */
#include "core/device/commandsender.h"

#include "core/report/eventreport.h"
#include "core/sampling/sampler.h"
#include "core/device/devicecore.h"
#include "core/modbus/modbusrtu.h"
#include "core/product/productconfig.h"
#include "core/channel/serialport.h"

#include <QStringList>
#include <QTimer>

namespace {
// As long as a write step of the batch waits for its confirmation.
constexpr int answerTimeoutMs = 1000;

QString registerText(quint16 address)
{
    return QStringLiteral("0x%1").arg(
        QString::number(address, 16).toUpper().rightJustified(4, QLatin1Char('0')));
}

QString readValues(const ModbusRequest &request, const QByteArray &frame)
{
    QStringList values;
    // A read answer holds the slave, the function and a byte count, then big-endian words from
    // byte 3. For example, 0x01 0x2C at bytes 3 and 4 gives 300.
    for (int i = 0; i < request.quantity; ++i)
        values << QString::number(quint16(quint8(frame.at(3 + 2 * i)) << 8 | quint8(frame.at(4 + 2 * i))));
    return values.join(QLatin1Char(' '));
}
} // namespace

CommandSender::CommandSender(DeviceCore &deviceCore, EventReport &eventReport, QObject *parent)
    : QObject(parent), core(deviceCore), report(eventReport), answerTimer(new QTimer(this))
{
    answerTimer->setSingleShot(true);
    connect(answerTimer, &QTimer::timeout, this, &CommandSender::onTimeout);
    ModbusRtu &master = core.paramMaster();
    connect(&master, &ModbusRtu::writeSingleDone, this, &CommandSender::onEcho);
    connect(&master, &ModbusRtu::frameReceived, this, &CommandSender::onAnswer);
    // The parameter master's owner reports the exception; the request is over.
    connect(&master, &ModbusRtu::exceptionReceived, this, [this](quint8, quint8 code) { onException(code); });
    // Sampling stops with the port; nothing is to resume.
    connect(&core.serialPort(), &SerialPort::stateChanged, this, [this](bool open) {
        if (!open) {
            pending = false;
            // With the timer stopped, any late echo, answer or exception for this request is
            // ignored.
            answerTimer->stop();
        }
    });
}

QString CommandSender::refusal() const
{
    if (!core.serialPort().isOpen())
        return tr("串口未打开，无法写入");
    // The master's own wait counts too, so a request still outstanding from another feature blocks
    // a new command.
    if (pending || core.paramMaster().isWaiting())
        return tr("设备正忙：上一个请求还在等待应答，请稍后再发命令");
    if (core.batchWriteBusy())
        return tr("上一批参数还在写入，请等写完再点");
    return QString();
}

bool CommandSender::refuse()
{
    const QString refused = refusal();
    if (!refused.isEmpty())
        report.reportError(refused);
    return !refused.isEmpty();
}

void CommandSender::send(const CommandSpec &command, quint8 slaveAddress)
{
    if (refuse())
        return;
    // pending is set before the turn is granted, so a second send made while the turn waits is
    // refused.
    pending = true;
    // An empty typedFrame marks a named command. That selects onEcho over onAnswer and picks the
    // command's timeout text.
    typedFrame.clear();
    name = command.shownName();
    address = command.address;
    value = command.value;
    core.paramMaster().setSlaveAddress(slaveAddress);
    core.takeBusTurn(Sampler::WriteKind::Command, [this] { writeCommand(); });
}

bool CommandSender::sendRequest(const QByteArray &frame)
{
    // Returns false only for bytes that are no request, leaving them to the caller. A refused
    // request returns true because the refusal has already been reported.
    if (!ModbusRtu::requestIn(frame).isSet())
        return false;
    if (refuse())
        return true;
    pending = true;
    typedFrame = frame;
    core.takeBusTurn(Sampler::WriteKind::Command, [this] { writeTypedRequest(); });
    return true;
}

void CommandSender::writeCommand()
{
    ModbusRtu &master = core.paramMaster();
    const QByteArray frame = master.buildWriteSingleRegister(address, value);
    // The frame is logged before the write, so a frame that fails to go out still appears in the
    // log.
    report.logFrame(true, frame);
    if (core.serialPort().write(frame) < 0) {
        master.cancelRequest();
        report.reportError(tr("命令「%1」发送失败").arg(name));
        endPending();
        return;
    }
    startWaiting();
}

// A failed write has been reported by the port.
void CommandSender::writeTypedRequest()
{
    ModbusRtu &master = core.paramMaster();
    master.adoptRequest(typedFrame);
    if (core.serialPort().write(typedFrame) < 0) {
        master.cancelRequest();
        endPending();
        return;
    }
    // A typed frame is logged only once it has been written, unlike a command's frame.
    report.logFrame(true, typedFrame);
    startWaiting();
}

void CommandSender::startWaiting()
{
    // Copied now so that onTimeout can tell whether the master's outstanding request is still this
    // one, and onAnswer can read its function, start and quantity.
    awaited = core.paramMaster().outstandingRequest();
    answerTimer->start(answerTimeoutMs);
}

// The master passes on only the echo of its own outstanding write.
void CommandSender::onEcho(quint16 reg, quint16 echoed)
{
    // A typed single write is left to onAnswer. A command counts as done only when both the
    // register and the value match what was sent.
    if (!answerTimer->isActive() || !typedFrame.isEmpty() || reg != address || echoed != value)
        return;
    const QString done = tr("写入成功：%1 = %2").arg(name).arg(echoed);
    report.appendLog(done);
    report.showStatus(done, false);
    endPending();
}

// The master passes on only the answer to its outstanding request; an
// exception is left to onException.
void CommandSender::onAnswer(const QByteArray &frame)
{
    // Bit 7 of the function byte marks an exception answer, for example 0x83 for function 3. Such
    // answers are left to onException.
    if (!answerTimer->isActive() || typedFrame.isEmpty() || quint8(frame.at(1)) & 0x80)
        return;
    const QString start = registerText(awaited.start);
    QString answer;
    if (awaited.function == 0x03)
        answer = tr("应答：从寄存器 %1 起读到 %2 个值：%3")
                     .arg(start)
                     .arg(awaited.quantity)
                     .arg(readValues(awaited, frame));
    else if (awaited.function == 0x06)
        answer = tr("应答：寄存器 %1 已写入 %2").arg(start).arg(awaited.value);
    else
        answer = tr("应答：从寄存器 %1 起已写入 %2 个寄存器").arg(start).arg(awaited.quantity);
    report.appendLog(answer);
    report.showStatus(answer, false);
    endPending();
}

void CommandSender::onException(quint8 code)
{
    if (!answerTimer->isActive())
        return;
    if (!typedFrame.isEmpty())
        report.showStatus(tr("设备返回异常：%1").arg(modbusanswer::exceptionText(code)), true);
    endPending();
}

void CommandSender::onTimeout()
{
    // Unless another feature has sent a request since, an answer after this is not awaited.
    ModbusRtu &master = core.paramMaster();
    // If another feature has made a newer request outstanding since, that request is left alone.
    if (master.outstandingRequest() == awaited)
        master.cancelRequest();
    if (typedFrame.isEmpty())
        report.reportError(tr("写入「%1」超时：1 秒内没有收到设备确认或回读").arg(name));
    else
        report.reportError(tr("请求超时：1 秒内没有收到设备应答"));
    endPending();
}

void CommandSender::endPending()
{
    pending = false;
    answerTimer->stop();
    // Hands the bus back so sampling can resume.
    core.endBusTurn();
}
