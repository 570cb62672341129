#include "params/batchwriter.h"

#include "app/messagelog.h"
#include "app/windowtext.h"
#include "modbus/modbusanswer.h"
#include "modbus/modbusrtu.h"
#include "params/baudswitch.h"
#include "params/fieldcodec.h"
#include "params/paramtable.h"
#include "product/productconfig.h"
#include "serial/serialport.h"

#include <QCoreApplication>
#include <QLabel>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <utility>

namespace {
const QString slaveAddrId = QStringLiteral("slave_addr");
const QString baudId = QStringLiteral("baud");
} // namespace

BatchWriter::BatchWriter(SerialPort &serialPort, ModbusRtu &master, ParamTable *table,
                         QTableWidget *tableWidget, QLabel *hint, QSpinBox *slaveAddr, MessageLog *messageLog,
                         BaudSwitch *baud, QObject *parent)
    : QObject(parent), port(serialPort), paramRtu(master), paramTable(table), tblParams(tableWidget),
      labParamHint(hint), spnSlaveAddr(slaveAddr), log(messageLog), baudSwitch(baud),
      writeTimer(new QTimer(parent))
{
    writeTimer->setObjectName(QStringLiteral("writeTimer"));
    writeTimer->setSingleShot(true);
    connect(writeTimer, &QTimer::timeout, this, &BatchWriter::onWriteTimeout);
}

void BatchWriter::setSamplingHandOver(SamplingHandOver handOver)
{
    sampling = std::move(handOver);
}

BatchWriter::BatchState BatchWriter::state() const
{
    if (sampling.writeWaitingForPoll())
        return BatchState::WaitingForPoll;
    if (writeIndex < 0)
        return BatchState::Idle;
    return readBackPending ? BatchState::AwaitingReadBack : BatchState::AwaitingConfirmation;
}

bool BatchWriter::batchWriteBusy() const
{
    return sampling.writeWaitingForPoll() || writeIndex >= 0 || !writeQueue.isEmpty();
}

const FieldSpec &BatchWriter::stepField() const
{
    return paramTable->field(writeIndex);
}

void BatchWriter::setHint(const QString &text)
{
    labParamHint->setText(text);
}

void BatchWriter::refuse(const QString &message)
{
    log->reportError(message);
}

// Idle -> WaitingForPoll, or straight on to startBatchWrite.
void BatchWriter::onBtnWriteParamClicked()
{
    if (!port.isOpen()) {
        refuse(WindowText::tr("串口未打开，无法写入"));
        return;
    }
    if (batchWriteBusy()) {
        refuse(WindowText::tr("上一批参数还在写入，请等写完再点"));
        return;
    }
    // The read-all's answer would overwrite the table under the batch.
    if (paramRtu.isWaiting()) {
        refuse(WindowText::tr("正在读取全部参数，请等读完再写入"));
        return;
    }
    sampling.pauseSamplingForWrite();
    sampling.waitForLastPollThenWrite();
}

// Ordinary fields in table order, then the slave address (so the rest of the
// batch still reaches the device), then the baud rate (so the switch comes
// after everything else). Without a modified row the current writable row is
// written as it stands.
QList<int> BatchWriter::rowsInWriteOrder() const
{
    QList<int> rows;
    int slaveAddrRow = -1;
    int baudRow = -1;
    for (int row = 0; row < paramTable->rowCount(); ++row) {
        if (!paramTable->modifiedRows().contains(row))
            continue;
        const QString &id = paramTable->field(row).id;
        if (id == slaveAddrId)
            slaveAddrRow = row;
        else if (id == baudId)
            baudRow = row;
        else
            rows << row;
    }
    if (slaveAddrRow >= 0)
        rows << slaveAddrRow;
    if (baudRow >= 0)
        rows << baudRow;
    if (rows.isEmpty()) {
        const int current = tblParams->currentRow();
        if (current >= 0 && current < paramTable->rowCount() && paramTable->field(current).writable)
            rows << current;
    }
    return rows;
}

// Sampling is out of the way: Idle -> AwaitingConfirmation, or back to Idle
// with nothing sent.
void BatchWriter::startBatchWrite()
{
    const QList<int> rows = rowsInWriteOrder();
    if (rows.isEmpty()) {
        setHint(WindowText::tr("没有要写入的修改，双击「值」列改完再点「写入参数」"));
        sampling.resumeSamplingAfterWrite();
        return;
    }
    QList<QPair<int, qint32>> pairs;
    if (!validateRows(rows, &pairs))
        return;
    writeQueue = pairs;
    writeOkCount = 0;
    writeFailCount = 0;
    writeTotal = pairs.size();
    // An edit made now would be overwritten, or its mark cleared, by its step.
    paramTable->setEditingLocked(true);
    writeNextQueued();
}

// All rows are checked before the first byte goes out.
bool BatchWriter::validateRows(const QList<int> &rows, QList<QPair<int, qint32>> *pairs)
{
    for (int row : rows) {
        qint32 raw = 0;
        QString error;
        if (!paramTable->validateAndEncode(row, &raw, &error)) {
            cancelBatch(row, error);
            return false;
        }
        pairs->append({row, raw});
    }
    return true;
}

void BatchWriter::cancelBatch(int row, const QString &error)
{
    tblParams->setCurrentCell(row, ParamTable::valueColumn);
    setHint(error);
    log->appendError(WindowText::tr("写入已取消：%1").arg(error));
    sampling.resumeSamplingAfterWrite();
}

// -> AwaitingConfirmation, or the end of the batch.
void BatchWriter::writeNextQueued()
{
    if (writeQueue.isEmpty()) {
        endBatch();
        return;
    }
    const auto [row, raw] = writeQueue.takeFirst();
    const FieldSpec &field = paramTable->field(row);
    // Read every time: a slave address written earlier in the batch applies from here on.
    writeSlave = static_cast<quint8>(spnSlaveAddr->value());
    paramRtu.setSlaveAddress(writeSlave);
    paramRtu.clearBuffer();
    const QList<quint16> words = fieldcodec::encodeFieldRaw(field, raw);
    const QByteArray request = field.words == 1
                                   ? paramRtu.buildWriteSingleRegister(field.address, words.first())
                                   : paramRtu.buildWriteMultipleRegisters(field.address, words);
    log->logFrame(true, request);
    if (port.write(request) < 0) {
        paramRtu.cancelRequest();
        ++writeFailCount;
        dropRestAfterSendFailure();
        return;
    }
    writeIndex = row;
    writeExpected = raw;
    setHint(WindowText::tr("正在写入 %1/%2：「%3」等待设备确认…")
                .arg(writeTotal - writeQueue.size())
                .arg(writeTotal)
                .arg(field.shownName()));
    writeTimer->start(stepTimeoutMs);
}

// The dropped writes count neither as successes nor as failures.
void BatchWriter::dropRestAfterSendFailure()
{
    log->appendError(WindowText::tr("串口发送失败，剩余 %1 个参数已放弃").arg(writeQueue.size()));
    writeQueue.clear();
    endBatch();
}

// AwaitingConfirmation -> AwaitingReadBack. The master delivers only the echo
// of the step's own write, and only once.
void BatchWriter::onWriteConfirmed(quint16, quint16)
{
    if (state() != BatchState::AwaitingConfirmation)
        return;
    writeTimer->stop();
    // A device takes a new slave address as soon as its echo is out, so the
    // read-back asks there first.
    sendReadBack(readBackAtNewAddress() ? quint8(writeExpected) : writeSlave);
}

bool BatchWriter::readBackAtNewAddress() const
{
    return stepField().id == slaveAddrId && quint8(writeExpected) != writeSlave;
}

// A failed send ends the step by the timer.
void BatchWriter::sendReadBack(quint8 slave)
{
    const FieldSpec &field = stepField();
    setHint(WindowText::tr("设备已确认，正在回读校验「%1」…").arg(field.shownName()));
    paramRtu.setSlaveAddress(slave);
    const QByteArray request = paramRtu.buildReadHoldingRegisters(field.address, field.words);
    log->logFrame(true, request);
    readBackPending = true;
    port.write(request);
    writeTimer->start(stepTimeoutMs);
}

// Only the pending read-back, with exactly the field's words from its address.
void BatchWriter::onRegistersRead(quint16 startReg, const QList<quint16> &values)
{
    if (state() != BatchState::AwaitingReadBack)
        return;
    const FieldSpec &field = stepField();
    if (startReg != field.address || values.size() != field.words)
        return;
    writeTimer->stop();
    readBackPending = false;
    if (field.id == slaveAddrId)
        settleSlaveAddress();
    const qint32 actual = fieldcodec::decodeFieldRaw(field, values);
    const QString shown = fieldcodec::formatFieldValue(field, actual);
    if (actual == writeExpected)
        stepSucceeded(field, shown);
    else
        stepMismatched(field, shown);
    endStep();
}

// The read-back of the slave address was answered: the device is at the
// address it was sent to.
void BatchWriter::settleSlaveAddress()
{
    const quint8 answering = paramRtu.slaveAddress();
    if (answering == writeSlave) {
        if (quint8(writeExpected) != writeSlave)
            log->appendLog(WindowText::tr("设备仍在原地址 %1 应答，继续使用从机地址 %1").arg(writeSlave));
        return;
    }
    // The probe's master follows the spin box, the curve's takes it when it resumes.
    spnSlaveAddr->setValue(answering);
    log->appendLog(WindowText::tr("提示：从机地址已改为 %1，后续请求将使用新地址").arg(answering));
}

void BatchWriter::stepSucceeded(const FieldSpec &field, const QString &shown)
{
    paramTable->noteDeviceWords(field.address, fieldcodec::encodeFieldRaw(field, writeExpected));
    paramTable->setValueText(writeIndex, shown);
    paramTable->clearRowModified(writeIndex);
    ++writeOkCount;
    setHint(WindowText::tr("写入成功：%1 = %2").arg(field.shownName(), shown));
    if (field.id == baudId) {
        pendingBaud = writeExpected;
        // Over a network link the baud switch warns instead of switching.
        if (!port.isNetworkLink())
            log->appendLog(WindowText::tr("波特率已写入 %1，本批写完后自动切换到新速率").arg(writeExpected));
    }
}

// The cell keeps the value the user asked for, still marked, so the next
// batch writes that value again and never the device's one unasked.
void BatchWriter::stepMismatched(const FieldSpec &field, const QString &shown)
{
    stepFailed(WindowText::tr("「%1」回读不一致（设备实际 %2）").arg(field.shownName(), shown));
}

// The next step or the summary replaces the hint at once, so the reason also
// goes to the log.
void BatchWriter::stepFailed(const QString &message)
{
    ++writeFailCount;
    setHint(message);
    log->appendError(message);
}

// The device answered, so the step ends now rather than by its timer.
void BatchWriter::onStepException(quint8 code)
{
    const BatchState waiting = state();
    if (waiting != BatchState::AwaitingConfirmation && waiting != BatchState::AwaitingReadBack)
        return;
    writeTimer->stop();
    readBackPending = false;
    const FieldSpec &field = stepField();
    if (waiting == BatchState::AwaitingReadBack && field.id == slaveAddrId)
        settleSlaveAddress();
    const QString failure = waiting == BatchState::AwaitingConfirmation
                                ? WindowText::tr("写入「%1」被设备拒绝：%2（0x%3）")
                                : WindowText::tr("回读「%1」失败：%2（0x%3）");
    stepFailed(
        failure.arg(field.shownName(), modbusanswer::exceptionText(code)).arg(code, 2, 16, QLatin1Char('0')));
    endStep();
}

void BatchWriter::onWriteTimeout()
{
    const BatchState waiting = state();
    if (waiting != BatchState::AwaitingConfirmation && waiting != BatchState::AwaitingReadBack)
        return;
    paramRtu.cancelRequest();
    const FieldSpec &field = stepField();
    if (waiting == BatchState::AwaitingReadBack && paramRtu.slaveAddress() != writeSlave) {
        log->appendLog(WindowText::tr("新从机地址 %1 没有应答，改用原地址 %2 回读")
                           .arg(paramRtu.slaveAddress())
                           .arg(writeSlave));
        sendReadBack(writeSlave);
        return;
    }
    if (waiting == BatchState::AwaitingReadBack && field.id == baudId)
        baudTakenWithoutReadBack();
    else
        stepTimedOut(field);
    endStep();
}

// The device confirmed the new rate and, already talking at it, cannot answer
// the read-back at the old one. The row stays marked: nothing was read back.
void BatchWriter::baudTakenWithoutReadBack()
{
    readBackPending = false;
    ++writeOkCount;
    pendingBaud = writeExpected;
    if (port.isNetworkLink()) {
        log->appendLog(WindowText::tr("波特率已写入 %1（回读无响应，设备应已切到新速率）").arg(writeExpected));
        return;
    }
    log->appendLog(
        WindowText::tr("波特率已写入 %1（回读无响应，设备应已切到新速率），准备自动切换").arg(writeExpected));
    setHint(WindowText::tr("波特率已写入 %1，正在切换串口速率…").arg(writeExpected));
}

void BatchWriter::stepTimedOut(const FieldSpec &field)
{
    readBackPending = false;
    ++writeFailCount;
    log->appendError(WindowText::tr("写入「%1」超时：1 秒内没有收到设备确认或回读").arg(field.shownName()));
    setHint(WindowText::tr("「%1」写入超时").arg(field.shownName()));
    if (field.id == slaveAddrId)
        log->appendLog(WindowText::tr("继续使用从机地址 %1").arg(writeSlave));
}

void BatchWriter::endStep()
{
    writeIndex = -1;
    writeNextQueued();
}

// -> Idle. A written baud rate hands the port to the baud switch, which
// restarts sampling through the reopen; otherwise sampling resumes here.
void BatchWriter::endBatch()
{
    writeIndex = -1;
    paramTable->setEditingLocked(false);
    const QString summary =
        WindowText::tr("批量写入结束：成功 %1 个，失败 %2 个").arg(writeOkCount).arg(writeFailCount);
    setHint(summary);
    log->appendLog(summary);
    if (pendingBaud > 0)
        baudSwitch->applyNewBaud(std::exchange(pendingBaud, 0));
    else
        sampling.resumeSamplingAfterWrite();
}

// The port closed. Stopping sampling, just before, has already dropped a wait
// for the last poll (guard timer and flag), so this only acts on a batch that
// has sent something. No summary; rows not yet written keep their marks.
void BatchWriter::abortBatchWrite()
{
    if (!batchWriteBusy())
        return;
    writeTimer->stop();
    paramRtu.cancelRequest();
    readBackPending = false;
    writeIndex = -1;
    writeQueue.clear();
    paramTable->setEditingLocked(false);
    log->appendError(WindowText::tr("串口已关闭，未完成的参数写入已中止"));
}
