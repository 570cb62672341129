#include "core/params/readalljob.h"

#include "core/modbus/discardreport.h"
#include "core/modbus/modbusanswer.h"
#include "core/modbus/modbusreply.h"
#include "core/modbus/modbusrtu.h"
#include "core/params/tracedsend.h"
#include "core/report/eventreport.h"
#include "core/windowtext.h"

#include <QTime>

namespace {

QString hexByte(quint8 value)
{
    return QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0'));
}

} // namespace

ReadAllJob::ReadAllJob(ModbusRtu &paramRtu, EventReport &eventReport, BusTurn &busTurn, QObject *parent)
    : QObject(parent), master(paramRtu), report(eventReport), turn(busTurn),
      discards(new DiscardReport(eventReport, this))
{
    LiveText::registerMetaType();
    // The master hands an exception only to the request that waits for it: a
    // write step's, the read-all's or a command's. Each is logged here before
    // its reply tells the sender.
    connect(&master, &ModbusRtu::exceptionReceived, this,
            [this](quint8 function, quint8 code) { reportException(function, code); });
    connect(&master, &ModbusRtu::frameDiscarded, discards, &DiscardReport::report);
    // Only answers to the master's own requests: the probe's answer, like the probe, is not traced.
    connect(&master, &ModbusRtu::frameReceived, this,
            [this](const QByteArray &frame) { report.logFrame(false, frame); });
}

bool ReadAllJob::isRunning() const
{
    return !chunkReply.isNull();
}

// Idle or Waiting -> Waiting, unless refused or the first send fails. A read
// started again keeps its turn; one still waiting for it starts at the grant.
void ReadAllJob::readAll(quint8 slaveAddress, int registersTotal)
{
    const QString refused = turn.refusal(BusTurn::Kind::ReadAll);
    if (!refused.isEmpty()) {
        report.reportError(refused);
        return;
    }
    master.setSlaveAddress(slaveAddress);
    block.start(registersTotal);
    if (!turn.has(readTurn))
        turn.request(BusTurn::Kind::ReadAll, readTurn, [this] { sendChunk(); });
    else if (isRunning())
        sendChunk();
}

// The block is dropped and the bus is free for the next turn.
void ReadAllJob::endRead()
{
    block.cancel();
    turn.release(readTurn);
}

// The next chunk goes out only once the previous one is in. A failed send
// ends the read at once: the port has reported the failure itself. A read
// started again gives up the chunk in flight, whose reply then ends unheeded.
void ReadAllJob::sendChunk()
{
    const BlockRead::Chunk chunk = block.pendingChunk();
    chunkReply = nullptr;
    ModbusReply *reply =
        tracedSend(master, report, [&] { return master.sendRead(chunk.start, chunk.count, chunkTimeoutMs); });
    if (!reply->wasSent()) {
        endRead();
        return;
    }
    chunkReply = reply;
    connect(reply, &ModbusReply::finished, this, [this, reply] {
        if (reply == chunkReply) {
            chunkReply = nullptr;
            onChunkFinished(*reply);
        }
    });
    emit progress(LiveText([] { return WindowText::tr("已发送，等待响应…"); }));
}

// A request given up by another sender on the master ends the read quietly.
void ReadAllJob::onChunkFinished(const ModbusReply &reply)
{
    switch (reply.result()) {
    case ModbusReply::Result::Answered:
        onChunkAnswer(reply.request().start, reply.values());
        return;
    case ModbusReply::Result::Exception:
        onException(reply.exceptionCode());
        return;
    case ModbusReply::Result::Timeout:
        onTimeout();
        return;
    case ModbusReply::Result::Pending:
    case ModbusReply::Result::Cancelled:
    case ModbusReply::Result::LinkLost:
        endRead();
        return;
    }
}

// Any answer but the pending chunk is left alone; without it the timeout ends the read.
void ReadAllJob::onChunkAnswer(quint16 startReg, const QList<quint16> &values)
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
    turn.release(readTurn);
    const QString count = QString::number(block.registers().size());
    const QString time = QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
    emit completed(block.registers(), LiveText([time, count] {
                       return WindowText::tr("读取成功 %1，共 %2 个寄存器").arg(time, count);
                   }));
    report.appendLog(WindowText::tr("参数读取成功（起始 %1，%2 个）").arg(QStringLiteral("0"), count));
}

void ReadAllJob::reportException(quint8 function, quint8 code)
{
    const QString text = modbusanswer::exceptionText(code);
    report.appendError(
        WindowText::tr("设备返回异常：功能 0x%1，%2（0x%3）").arg(hexByte(function), text, hexByte(code)));
}

void ReadAllJob::onException(quint8 code)
{
    endRead();
    emit failed(
        LiveText([code] { return WindowText::tr("读取失败：%1").arg(modbusanswer::exceptionText(code)); }));
}

// The master has given the request up: an answer arriving after this is discarded.
void ReadAllJob::onTimeout()
{
    endRead();
    report.reportError(
        WindowText::tr("读取超时：1 秒内没有收到响应。检查从机地址、波特率、接线 A/B 是否接反"));
    emit failed(LiveText([] { return WindowText::tr("读取超时"); }));
}
