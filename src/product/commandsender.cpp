#include "product/commandsender.h"

#include "app/eventreport.h"
#include "curve/sampler.h"
#include "device/devicecore.h"
#include "modbus/modbusrtu.h"
#include "product/productconfig.h"
#include "serial/serialport.h"

#include <QTimer>

namespace {
// As long as a write step of the batch waits for its confirmation.
constexpr int echoTimeoutMs = 1000;
} // namespace

CommandSender::CommandSender(DeviceCore &deviceCore, EventReport &eventReport, QObject *parent)
    : QObject(parent), core(deviceCore), report(eventReport), echoTimer(new QTimer(this))
{
    echoTimer->setSingleShot(true);
    connect(echoTimer, &QTimer::timeout, this, &CommandSender::onTimeout);
    connect(&core.paramMaster(), &ModbusRtu::writeSingleDone, this, &CommandSender::onEcho);
    // The parameter master's owner reports the exception; the command is over.
    connect(&core.paramMaster(), &ModbusRtu::exceptionReceived, this, [this] {
        if (echoTimer->isActive())
            endPending();
    });
    // Sampling stops with the port; nothing is to resume.
    connect(&core.serialPort(), &SerialPort::stateChanged, this, [this](bool open) {
        if (!open) {
            pending = false;
            echoTimer->stop();
        }
    });
}

QString CommandSender::refusal() const
{
    if (!core.serialPort().isOpen())
        return tr("串口未打开，无法写入");
    if (pending || core.paramMaster().isWaiting())
        return tr("设备正忙：上一个请求还在等待应答，请稍后再发命令");
    if (core.batchWriteBusy())
        return tr("上一批参数还在写入，请等写完再点");
    return QString();
}

void CommandSender::send(const CommandSpec &command, quint8 slaveAddress)
{
    const QString refused = refusal();
    if (!refused.isEmpty()) {
        report.reportError(refused);
        return;
    }
    pending = true;
    name = command.shownName();
    address = command.address;
    value = command.value;
    core.paramMaster().setSlaveAddress(slaveAddress);
    core.takeBusTurn(Sampler::WriteKind::Command, [this] { writeCommand(); });
}

void CommandSender::writeCommand()
{
    ModbusRtu &master = core.paramMaster();
    const QByteArray frame = master.buildWriteSingleRegister(address, value);
    report.logFrame(true, frame);
    if (core.serialPort().write(frame) < 0) {
        master.cancelRequest();
        report.reportError(tr("命令「%1」发送失败").arg(name));
        endPending();
        return;
    }
    echoTimer->start(echoTimeoutMs);
}

// The master passes on only the echo of its own outstanding write.
void CommandSender::onEcho(quint16 reg, quint16 echoed)
{
    if (!echoTimer->isActive() || reg != address || echoed != value)
        return;
    const QString done = tr("写入成功：%1 = %2").arg(name).arg(echoed);
    report.appendLog(done);
    report.showStatus(done, false);
    endPending();
}

void CommandSender::onTimeout()
{
    // Unless another feature has sent a request since, an echo after this is not awaited.
    ModbusRtu &master = core.paramMaster();
    const ModbusRequest &waiting = master.outstandingRequest();
    if (waiting.function == 0x06 && waiting.start == address && waiting.value == value)
        master.cancelRequest();
    report.reportError(tr("写入「%1」超时：1 秒内没有收到设备确认或回读").arg(name));
    endPending();
}

void CommandSender::endPending()
{
    pending = false;
    echoTimer->stop();
    core.endBusTurn();
}
