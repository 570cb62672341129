#include "core/params/paramreader.h"

#include "core/report/eventreport.h"
#include "core/windowtext.h"
#include "core/modbus/discardreport.h"
#include "core/modbus/modbusanswer.h"
#include "core/modbus/modbusrtu.h"
#include "core/params/batchwrite.h"
#include "core/channel/serialport.h"

#include <QTime>
#include <QTimer>
#include <utility>

namespace {

QString hexByte(quint8 value)
{
    return QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0'));
}

} // namespace

ParamReader::ParamReader(SerialPort &serialPort, ModbusRtu &paramRtu, EventReport &eventReport,
                         Refusals readRefusals, QObject *parent)
    : QObject(parent), port(serialPort), master(paramRtu), report(eventReport),
      refusals(std::move(readRefusals)), readTimeoutTimer(new QTimer(this)),
      discards(new DiscardReport(eventReport, this))
{
    LiveText::registerMetaType();
    readTimeoutTimer->setObjectName(QStringLiteral("readTimeoutTimer"));
    readTimeoutTimer->setSingleShot(true);
    connect(readTimeoutTimer, &QTimer::timeout, this, &ParamReader::onTimeout);
    connect(&master, &ModbusRtu::registersRead, this, &ParamReader::onRegistersRead);
    connect(&master, &ModbusRtu::exceptionReceived, this,
            [this](quint8 function, quint8 code) { onException(function, code); });
    connect(&master, &ModbusRtu::frameDiscarded, discards, &DiscardReport::report);
    // Only answers to the master's own requests: the probe's answer, like the probe, is not traced.
    connect(&master, &ModbusRtu::frameReceived, this,
            [this](const QByteArray &frame) { report.logFrame(false, frame); });
}

void ParamReader::shareMasterWith(BatchWrite &job)
{
    batchWrite = &job;
    connect(&master, &ModbusRtu::writeSingleDone, &job, &BatchWrite::onWriteConfirmed);
    connect(&master, &ModbusRtu::writeMultipleDone, &job, &BatchWrite::onWriteConfirmed);
}

bool ParamReader::isRunning() const
{
    return readTimeoutTimer->isActive();
}

bool ParamReader::writeStepInFlight() const
{
    return batchWrite && batchWrite->stepInFlight();
}

QString ParamReader::refusal() const
{
    if (!port.isOpen())
        return WindowText::tr("串口未打开，无法读取");
    if (refusals.samplingRunning())
        return WindowText::tr("曲线正在采集，请先点「停止采集」再读取全部参数");
    if (refusals.batchWriteBusy())
        return WindowText::tr("正在批量写入参数，请等写完再读取");
    return QString();
}

// Idle or Waiting -> Waiting, unless refused or the first send fails.
void ParamReader::readAll(quint8 slaveAddress, int registersTotal)
{
    const QString refused = refusal();
    if (!refused.isEmpty()) {
        report.reportError(refused);
        return;
    }
    master.setSlaveAddress(slaveAddress);
    block.start(registersTotal);
    sendChunk();
}

// The next chunk goes out only once the previous one is in. A failed send
// ends the read at once: the port has reported the failure itself.
void ParamReader::sendChunk()
{
    const BlockRead::Chunk chunk = block.pendingChunk();
    master.clearBuffer();
    const QByteArray request = master.buildReadHoldingRegisters(chunk.start, chunk.count);
    report.logFrame(true, request);
    if (port.write(request) < 0) {
        block.cancel();
        master.cancelRequest();
        readTimeoutTimer->stop();
        return;
    }
    emit progress(LiveText([] { return WindowText::tr("已发送，等待响应…"); }));
    readTimeoutTimer->start(chunkTimeoutMs);
}

void ParamReader::onRegistersRead(quint16 startReg, const QList<quint16> &values)
{
    if (writeStepInFlight())
        batchWrite->onRegistersRead(startReg, values);
    else
        onChunkAnswer(startReg, values);
}

// Any answer but the pending chunk is left alone; without it the timeout ends the read.
void ParamReader::onChunkAnswer(quint16 startReg, const QList<quint16> &values)
{
    switch (block.accept(startReg, values)) {
    case BlockRead::Step::Ignored:
        return;
    case BlockRead::Step::NextChunk:
        sendChunk();
        return;
    case BlockRead::Step::Complete:
        break;
    }
    readTimeoutTimer->stop();
    const QString count = QString::number(block.registers().size());
    const QString time = QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
    emit completed(block.registers(), LiveText([time, count] {
                       return WindowText::tr("读取成功 %1，共 %2 个寄存器").arg(time, count);
                   }));
    report.appendLog(WindowText::tr("参数读取成功（起始 %1，%2 个）").arg(QStringLiteral("0"), count));
}

// The master delivers an exception only for its own request: a write step's,
// the read-all's or a product command's.
void ParamReader::onException(quint8 function, quint8 code)
{
    const QString text = modbusanswer::exceptionText(code);
    report.appendError(
        WindowText::tr("设备返回异常：功能 0x%1，%2（0x%3）").arg(hexByte(function), text, hexByte(code)));
    if (writeStepInFlight()) {
        batchWrite->onStepException(code);
        return;
    }
    // A command's or a typed request's exception: no read has failed.
    if (!isRunning())
        return;
    readTimeoutTimer->stop();
    block.cancel();
    emit failed(
        LiveText([code] { return WindowText::tr("读取失败：%1").arg(modbusanswer::exceptionText(code)); }));
}

// An answer arriving after this is discarded by the master.
void ParamReader::onTimeout()
{
    block.cancel();
    master.cancelRequest();
    report.reportError(
        WindowText::tr("读取超时：1 秒内没有收到响应。检查从机地址、波特率、接线 A/B 是否接反"));
    emit failed(LiveText([] { return WindowText::tr("读取超时"); }));
}
