#include "params/batchwriter.h"

#include "app/livelabel.h"
#include "app/messagelog.h"
#include "app/windowtext.h"
#include "device/devicecore.h"
#include "params/paramtable.h"
#include "params/paramvalidation.h"

#include <QLabel>
#include <QSpinBox>
#include <QTableWidget>

BatchWriter::BatchWriter(DeviceCore &deviceCore, ParamTable *table, QTableWidget *tableWidget, QLabel *hint,
                         QSpinBox *slaveAddr, MessageLog *messageLog, QObject *parent)
    : QObject(parent), core(deviceCore), paramTable(table), tblParams(tableWidget), labParamHint(hint),
      spnSlaveAddr(slaveAddr), log(messageLog), job(core.batchWrite())
{
    connect(&job, &BatchWrite::statusChanged, this,
            [this](const LiveText &text) { livelabel::show(labParamHint, text); });
    connect(&job, &BatchWrite::fieldConfirmed, this, &BatchWriter::showConfirmedValue);
    // The probe's master follows the spin box, the curve's takes it when it resumes.
    connect(&job, &BatchWrite::slaveAddressFollowed, spnSlaveAddr, &QSpinBox::setValue);
    connect(&job, &BatchWrite::finished, this, [this] { paramTable->setEditingLocked(false); });
    connect(&core, &DeviceCore::batchWriteAborted, this, [this] { paramTable->setEditingLocked(false); });
    connect(&core, &DeviceCore::batchWriteMayStart, this, &BatchWriter::startBatchWrite);
}

void BatchWriter::forgetQueuedWrites()
{
    job.forgetQueued();
}

// The core pauses sampling and calls startBatchWrite once no poll is outstanding.
void BatchWriter::onBtnWriteParamClicked()
{
    core.requestBatchWrite();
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
        livelabel::show(labParamHint, LiveText([] {
                            return WindowText::tr("没有要写入的修改，双击「值」列改完再点「写入参数」");
                        }));
        core.dropBatchWrite();
        return;
    }
    QList<BatchWrite::Item> items;
    if (!encodeRows(rows, &items))
        return;
    batchRows = rows;
    // An edit made now would be overwritten, or its mark cleared, by its step.
    paramTable->setEditingLocked(true);
    job.start(items, static_cast<quint8>(spnSlaveAddr->value()));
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
    livelabel::show(labParamHint, validationError(row, error));
    log->appendError(WindowText::tr("写入已取消：%1").arg(error));
    core.dropBatchWrite();
}

// The check is made again from the field and the text as typed, so its
// reason follows a change of language.
LiveText BatchWriter::validationError(int row, const QString &error) const
{
    const QTableWidgetItem *item = paramTable->valueItem(row);
    if (!item)
        return LiveText::fixed(error);
    return LiveText([field = paramTable->field(row), text = item->text()] {
        qint32 raw = 0;
        QString reason;
        paramvalidation::validateAndEncode(field, text, &raw, &reason);
        return reason;
    });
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
