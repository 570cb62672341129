#include "params/batchwriter.h"

#include "app/messagelog.h"
#include "app/windowtext.h"
#include "modbus/modbusrtu.h"
#include "params/baudswitch.h"
#include "params/paramtable.h"
#include "serial/serialport.h"

#include <QLabel>
#include <QSpinBox>
#include <QTableWidget>
#include <utility>

BatchWriter::BatchWriter(SerialPort &serialPort, ModbusRtu &master, ParamTable *table,
                         QTableWidget *tableWidget, QLabel *hint, QSpinBox *slaveAddr, MessageLog *messageLog,
                         BaudSwitch *baud, QObject *parent)
    : QObject(parent), port(serialPort), paramRtu(master), paramTable(table), tblParams(tableWidget),
      labParamHint(hint), spnSlaveAddr(slaveAddr), log(messageLog), baudSwitch(baud),
      job(new BatchWrite(serialPort, master, *messageLog, this))
{
    connect(job, &BatchWrite::statusChanged, labParamHint, &QLabel::setText);
    connect(job, &BatchWrite::fieldConfirmed, this, &BatchWriter::showConfirmedValue);
    // The probe's master follows the spin box, the curve's takes it when it resumes.
    connect(job, &BatchWrite::slaveAddressFollowed, spnSlaveAddr, &QSpinBox::setValue);
    connect(job, &BatchWrite::finished, this, [this](int, int, int newBaud) { onBatchFinished(newBaud); });
}

void BatchWriter::setSamplingHandOver(SamplingHandOver handOver)
{
    sampling = std::move(handOver);
}

bool BatchWriter::batchWriteBusy() const
{
    return sampling.writeWaitingForPoll() || job->isBusy();
}

void BatchWriter::forgetQueuedWrites()
{
    job->forgetQueued();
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

// The modified rows in the batch's write order. Without a modified row the
// current writable row is written as it stands.
QList<int> BatchWriter::rowsInWriteOrder() const
{
    QList<int> modified;
    QList<FieldSpec> fields;
    for (int row = 0; row < paramTable->rowCount(); ++row) {
        if (paramTable->modifiedRows().contains(row)) {
            modified << row;
            fields << paramTable->field(row);
        }
    }
    QList<int> rows;
    for (int position : BatchWrite::writeOrder(fields))
        rows << modified.at(position);
    if (rows.isEmpty()) {
        const int current = tblParams->currentRow();
        if (current >= 0 && current < paramTable->rowCount() && paramTable->field(current).writable)
            rows << current;
    }
    return rows;
}

// Sampling is out of the way: the batch starts, or it ends here with nothing sent.
void BatchWriter::startBatchWrite()
{
    const QList<int> rows = rowsInWriteOrder();
    if (rows.isEmpty()) {
        labParamHint->setText(WindowText::tr("没有要写入的修改，双击「值」列改完再点「写入参数」"));
        sampling.resumeSamplingAfterWrite();
        return;
    }
    QList<BatchWrite::Item> items;
    if (!encodeRows(rows, &items))
        return;
    batchRows = rows;
    // An edit made now would be overwritten, or its mark cleared, by its step.
    paramTable->setEditingLocked(true);
    job->start(items, static_cast<quint8>(spnSlaveAddr->value()));
}

// All rows are checked before the first byte goes out.
bool BatchWriter::encodeRows(const QList<int> &rows, QList<BatchWrite::Item> *items)
{
    for (int row : rows) {
        qint32 raw = 0;
        QString error;
        if (!paramTable->validateAndEncode(row, &raw, &error)) {
            cancelBatch(row, error);
            return false;
        }
        items->append({paramTable->field(row), raw});
    }
    return true;
}

void BatchWriter::cancelBatch(int row, const QString &error)
{
    tblParams->setCurrentCell(row, ParamTable::valueColumn);
    labParamHint->setText(error);
    log->appendError(WindowText::tr("写入已取消：%1").arg(error));
    sampling.resumeSamplingAfterWrite();
}

// A row that failed, or was not read back, keeps the user's text and its
// mark, so the next batch writes that value again and never the device's one
// unasked.
void BatchWriter::showConfirmedValue(int index, const QList<quint16> &words, const QString &shown)
{
    const int row = batchRows.at(index);
    paramTable->noteDeviceWords(paramTable->field(row).address, words);
    paramTable->setValueText(row, shown);
    paramTable->clearRowModified(row);
}

// A written baud rate hands the port to the baud switch, which restarts
// sampling through the reopen; otherwise sampling resumes here.
void BatchWriter::onBatchFinished(int newBaud)
{
    paramTable->setEditingLocked(false);
    if (newBaud > 0)
        baudSwitch->applyNewBaud(newBaud);
    else
        sampling.resumeSamplingAfterWrite();
}

// The port closed. Stopping sampling, just before, has already dropped a wait
// for the last poll (guard timer and flag), so this only acts on a batch that
// has sent something. No summary; rows not yet written keep their marks.
void BatchWriter::abortBatchWrite()
{
    if (!job->abort())
        return;
    paramTable->setEditingLocked(false);
    log->appendError(WindowText::tr("串口已关闭，未完成的参数写入已中止"));
}
