#include "core/params/batchwritejob.h"

#include "core/channel/serialport.h"
#include "core/modbus/modbusanswer.h"
#include "core/modbus/modbusreply.h"
#include "core/modbus/modbusrtu.h"
#include "core/params/fieldcodec.h"
#include "core/params/tracedsend.h"
#include "core/product/fieldroles.h"
#include "core/report/eventreport.h"
#include "core/windowtext.h"

#include <utility>

QList<int> BatchWriteJob::writeOrder(const QList<FieldSpec> &fields)
{
    QList<int> ordinary, slaveAddress, baudRate;
    for (int i = 0; i < fields.size(); ++i) {
        if (fieldroles::isSlaveAddress(fields.at(i)))
            slaveAddress << i;
        else if (fieldroles::isBaudRate(fields.at(i)))
            baudRate << i;
        else
            ordinary << i;
    }
    return ordinary + slaveAddress + baudRate;
}

QString BatchWriteJob::summaryText(int succeeded, int failed)
{
    return WindowText::tr("批量写入结束：成功 %1 个，失败 %2 个").arg(succeeded).arg(failed);
}

BatchWriteJob::BatchWriteJob(SerialPort &serialPort, ModbusRtu &modbusMaster, EventReport &eventReport,
                             QObject *parent)
    : QObject(parent), port(serialPort), master(modbusMaster), report(eventReport)
{
    LiveText::registerMetaType();
}

// Idle -> AwaitingConfirmation, or straight to the end when the first send fails.
void BatchWriteJob::start(const QList<Item> &batch, quint8 slaveAddress)
{
    items = batch;
    queue.clear();
    for (int i = 0; i < items.size(); ++i)
        queue << i;
    succeeded = 0;
    failed = 0;
    pendingBaud = 0;
    writeSlave = slaveAddress;
    writeNextQueued();
}

// -> AwaitingConfirmation, or the end of the batch.
void BatchWriteJob::writeNextQueued()
{
    if (queue.isEmpty()) {
        endBatch();
        return;
    }
    const int index = queue.takeFirst();
    const FieldSpec &field = items.at(index).field;
    master.setSlaveAddress(writeSlave);
    const QList<quint16> words = fieldcodec::encodeFieldRaw(field, items.at(index).raw);
    ModbusReply *reply = tracedSend(master, report, [&] {
        return field.words == 1 ? master.sendWriteSingle(field.address, words.first(), stepTimeoutMs)
                                : master.sendWriteMultiple(field.address, words, stepTimeoutMs);
    });
    if (!reply->wasSent()) {
        ++failed;
        dropRestAfterSendFailure();
        return;
    }
    stepIndex = index;
    const int position = items.size() - queue.size();
    emit stepStarted(index, position, items.size());
    emit statusChanged(LiveText([position, total = items.size(), field] {
        return WindowText::tr("正在写入 %1/%2：「%3」等待设备确认…")
            .arg(position)
            .arg(total)
            .arg(field.shownName());
    }));
    await(reply, &BatchWriteJob::onWriteAnswered);
}

// The dropped writes count neither as successes nor as failures.
void BatchWriteJob::dropRestAfterSendFailure()
{
    report.appendError(WindowText::tr("串口发送失败，剩余 %1 个参数已放弃").arg(queue.size()));
    queue.clear();
    endBatch();
}

// The reply becomes the step's; an abort in between leaves it unheard.
void BatchWriteJob::await(ModbusReply *reply, AnswerHandler handler)
{
    stepReply = reply;
    connect(reply, &ModbusReply::finished, this, [this, reply, handler] {
        if (reply != stepReply)
            return;
        stepReply = nullptr;
        (this->*handler)(*reply);
    });
}

// AwaitingConfirmation -> AwaitingReadBack on the device's echo of the step's
// own write; anything else ends the step.
void BatchWriteJob::onWriteAnswered(const ModbusReply &reply)
{
    switch (reply.result()) {
    case ModbusReply::Result::Answered:
        // A device takes a new slave address as soon as its echo is out, so
        // the read-back asks there first.
        sendReadBack(readBackAtNewAddress() ? quint8(stepItem().raw) : writeSlave);
        return;
    case ModbusReply::Result::Exception:
        stepRefused(true, reply.exceptionCode());
        break;
    default:
        stepTimedOut();
        break;
    }
    endStep();
}

bool BatchWriteJob::readBackAtNewAddress() const
{
    return fieldroles::isSlaveAddress(stepItem().field) && quint8(stepItem().raw) != writeSlave;
}

// A failed send ends the step as a read-back without an answer.
void BatchWriteJob::sendReadBack(quint8 slave)
{
    const FieldSpec &field = stepItem().field;
    emit statusChanged(LiveText(
        [field] { return WindowText::tr("设备已确认，正在回读校验「%1」…").arg(field.shownName()); }));
    master.setSlaveAddress(slave);
    await(tracedSend(master, report,
                     [&] { return master.sendRead(field.address, field.words, stepTimeoutMs); }),
          &BatchWriteJob::onReadBackAnswered);
}

void BatchWriteJob::onReadBackAnswered(const ModbusReply &reply)
{
    const quint8 slave = reply.request().slave;
    switch (reply.result()) {
    case ModbusReply::Result::Answered:
        onReadBackValues(reply.values(), slave);
        break;
    case ModbusReply::Result::Exception:
        if (fieldroles::isSlaveAddress(stepItem().field))
            settleSlaveAddress(slave);
        stepRefused(false, reply.exceptionCode());
        break;
    default:
        onReadBackSilent(slave);
        return;
    }
    endStep();
}

// The reply holds exactly the field's words from its address.
void BatchWriteJob::onReadBackValues(const QList<quint16> &values, quint8 slave)
{
    const FieldSpec &field = stepItem().field;
    if (fieldroles::isSlaveAddress(field))
        settleSlaveAddress(slave);
    const qint32 actual = fieldcodec::decodeFieldRaw(field, values);
    const QString shown = fieldcodec::formatFieldValue(field, actual);
    if (actual == stepItem().raw) {
        stepSucceeded(values, shown);
        return;
    }
    const QString written = fieldcodec::formatFieldValue(field, stepItem().raw);
    emit fieldDiffers(stepIndex, values, shown, written);
    stepFailed(LiveText([field, written, shown] {
        return WindowText::tr("「%1」回读不一致（写入 %2，设备实际 %3）")
            .arg(field.shownName(), written, shown);
    }));
}

// A silent new slave address is asked again at the old one.
void BatchWriteJob::onReadBackSilent(quint8 slave)
{
    if (slave != writeSlave) {
        report.appendLog(
            WindowText::tr("新从机地址 %1 没有应答，改用原地址 %2 回读").arg(slave).arg(writeSlave));
        sendReadBack(writeSlave);
        return;
    }
    if (fieldroles::isBaudRate(stepItem().field))
        takeBaudWithoutReadBack();
    else
        stepTimedOut();
    endStep();
}

// The read-back of the slave address was answered: the device is at the
// address it was sent to.
void BatchWriteJob::settleSlaveAddress(quint8 answering)
{
    if (answering == writeSlave) {
        if (quint8(stepItem().raw) != writeSlave)
            report.appendLog(WindowText::tr("设备仍在原地址 %1 应答，继续使用从机地址 %1").arg(writeSlave));
        return;
    }
    writeSlave = answering;
    emit slaveAddressFollowed(answering);
    report.appendLog(WindowText::tr("提示：从机地址已改为 %1，后续请求将使用新地址").arg(answering));
}

void BatchWriteJob::stepSucceeded(const QList<quint16> &words, const QString &shown)
{
    const Item &item = stepItem();
    ++succeeded;
    emit fieldConfirmed(stepIndex, words, shown);
    emit statusChanged(LiveText([field = item.field, words] {
        return WindowText::tr("写入成功：%1 = %2")
            .arg(field.shownName(),
                 fieldcodec::formatFieldValue(field, fieldcodec::decodeFieldRaw(field, words)));
    }));
    if (fieldroles::isBaudRate(item.field)) {
        pendingBaud = item.raw;
        // Over a network link the switch warns instead of switching.
        if (!port.isNetworkLink())
            report.appendLog(WindowText::tr("波特率已写入 %1，本批写完后自动切换到新速率").arg(item.raw));
    }
}

// The next step or the summary replaces the status at once, so the reason
// also goes to the report.
void BatchWriteJob::stepFailed(const LiveText &message)
{
    ++failed;
    const QString text = message.text();
    emit fieldFailed(stepIndex, text);
    emit statusChanged(message);
    report.appendError(text);
}

// The device answered the step's write (atWrite) or read-back with an exception.
void BatchWriteJob::stepRefused(bool atWrite, quint8 code)
{
    const FieldSpec &field = stepItem().field;
    stepFailed(LiveText([atWrite, field, code] {
        const QString failure = atWrite ? WindowText::tr("写入「%1」被设备拒绝：%2（0x%3）")
                                        : WindowText::tr("回读「%1」失败：%2（0x%3）");
        return failure.arg(field.shownName(), modbusanswer::exceptionText(code))
            .arg(code, 2, 16, QLatin1Char('0'));
    }));
}

// The device confirmed the new rate and, already talking at it, cannot answer
// the read-back at the old one.
void BatchWriteJob::takeBaudWithoutReadBack()
{
    const int baud = stepItem().raw;
    ++succeeded;
    pendingBaud = baud;
    emit baudTakenWithoutReadBack(stepIndex, baud);
    if (port.isNetworkLink()) {
        report.appendLog(WindowText::tr("波特率已写入 %1（回读无响应，设备应已切到新速率）").arg(baud));
        return;
    }
    report.appendLog(
        WindowText::tr("波特率已写入 %1（回读无响应，设备应已切到新速率），准备自动切换").arg(baud));
    emit statusChanged(
        LiveText([baud] { return WindowText::tr("波特率已写入 %1，正在切换串口速率…").arg(baud); }));
}

void BatchWriteJob::stepTimedOut()
{
    const FieldSpec &field = stepItem().field;
    ++failed;
    const QString reason =
        stepTimeoutMs == defaultStepTimeoutMs
            ? WindowText::tr("写入「%1」超时：1 秒内没有收到设备确认或回读").arg(field.shownName())
            : WindowText::tr("写入「%1」超时：%2 ms 内没有收到设备确认或回读")
                  .arg(field.shownName())
                  .arg(stepTimeoutMs);
    emit fieldFailed(stepIndex, reason);
    report.appendError(reason);
    emit statusChanged(LiveText([field] { return WindowText::tr("「%1」写入超时").arg(field.shownName()); }));
    if (fieldroles::isSlaveAddress(field))
        report.appendLog(WindowText::tr("继续使用从机地址 %1").arg(writeSlave));
}

void BatchWriteJob::endStep()
{
    stepIndex = -1;
    writeNextQueued();
}

// -> Idle.
void BatchWriteJob::endBatch()
{
    stepIndex = -1;
    const LiveText summary(
        [succeeded = succeeded, failed = failed] { return summaryText(succeeded, failed); });
    emit statusChanged(summary);
    report.appendLog(summary.text());
    emit finished(succeeded, failed, std::exchange(pendingBaud, 0));
}

bool BatchWriteJob::abort()
{
    if (!isBusy())
        return false;
    stepIndex = -1;
    queue.clear();
    if (std::exchange(stepReply, nullptr))
        master.linkLost();
    return true;
}
