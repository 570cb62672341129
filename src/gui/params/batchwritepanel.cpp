#include "gui/params/batchwritepanel.h"

#include "core/device/devicecore.h"
#include "core/params/paramstore.h"
#include "core/params/paramvalidation.h"
#include "core/windowtext.h"
#include "gui/messagelog.h"
#include "gui/paramhint.h"
#include "gui/params/paramtable.h"

#include <QTableWidget>

BatchWritePanel::BatchWritePanel(DeviceCore &deviceCore, ParamTable *table, QTableWidget *tableWidget,
                                 ParamHint *paramHint, MessageLog *messageLog, QObject *parent)
    : QObject(parent), core(deviceCore), paramTable(table), store(core.params()), tblParams(tableWidget),
      hint(paramHint), log(messageLog), job(core.batchWrite())
{
    connect(&job, &BatchWriteJob::statusChanged, hint, &ParamHint::show);
    // The job tells which field, and so which row of the store, each result is for.
    connect(&job, &BatchWriteJob::fieldConfirmed, this,
            [this](int index, const QList<quint16> &words, const QString &shown) {
                store.confirmWrite(job.fieldIndexOf(index), words, shown);
            });
    connect(&job, &BatchWriteJob::fieldDiffers, this, &BatchWritePanel::showRejectedWrite);
    connect(&job, &BatchWriteJob::finished, this, &BatchWritePanel::showSummary);
    connect(&core, &DeviceCore::batchWriteAborted, this, [this] { paramTable->setEditingLocked(false); });
    connect(&core, &DeviceCore::batchWriteMayStart, this, &BatchWritePanel::startBatchWrite);
}

void BatchWritePanel::forgetQueuedWrites()
{
    job.forgetQueued();
}

// The core pauses sampling and calls startBatchWrite once no poll is outstanding.
void BatchWritePanel::onBtnWriteParamClicked()
{
    core.requestBatchWrite();
}

// The modified rows in the batch's write order. Without a modified row the
// current writable row is written as it stands.
QList<int> BatchWritePanel::rowsInWriteOrder() const
{
    const QList<int> modified = store.editedRows();
    QList<FieldSpec> fields;
    for (int row : modified)
        fields << store.field(row);
    QList<int> rows;
    for (int position : BatchWriteJob::writeOrder(fields))
        rows << modified.at(position);
    if (rows.isEmpty()) {
        const int current = tblParams->currentRow();
        if (store.isRow(current) && store.field(current).writable)
            rows << current;
    }
    return rows;
}

// Sampling is out of the way: the batch starts, or it ends here with nothing sent.
void BatchWritePanel::startBatchWrite()
{
    const QList<int> rows = rowsInWriteOrder();
    if (rows.isEmpty()) {
        hint->show(
            LiveText([] { return WindowText::tr("没有要写入的修改，双击「值」列改完再点「写入参数」"); }));
        core.dropBatchWrite();
        return;
    }
    // Only the current row written unchanged can be refused here: an edit is the user's value.
    const LiveText refusal = unchangedRowRefusal(rows.first());
    if (!refusal.text().isEmpty()) {
        cancelBatch(rows.first(), refusal);
        return;
    }
    QList<BatchWriteJob::Item> items;
    if (!encodeRows(rows, &items))
        return;
    rejectedNotes.clear();
    // An edit made now would be overwritten, or its mark cleared, by its step.
    paramTable->setEditingLocked(true);
    job.start(items, static_cast<quint8>(core.slaveAddress()));
}

// Written back unchanged, a value of another device would be copied to this
// one, and the value a device kept instead of the user's would pass for confirmed.
LiveText BatchWritePanel::unchangedRowRefusal(int row) const
{
    const FieldSpec field = store.field(row);
    if (store.isFromOtherDevice(row))
        return LiveText([field] {
            return WindowText::tr("「%1」的值读自之前连接的设备，请先「读取全部参数」或改值再写入")
                .arg(field.shownName());
        });
    if (const ParamStore::RejectedWrite *rejected = store.rejectedWrite(row))
        return LiveText([field, written = rejected->written, holds = rejected->deviceHolds] {
            return WindowText::tr("「%1」上次写入 %2 未生效，设备实际 %3；改值后再点「写入参数」")
                .arg(field.shownName(), written, holds);
        });
    return {};
}

// All rows are checked before the first byte goes out.
bool BatchWritePanel::encodeRows(const QList<int> &rows, QList<BatchWriteJob::Item> *items)
{
    for (int row : rows) {
        qint32 raw = 0;
        QString error;
        if (!store.validateAndEncode(row, &raw, &error)) {
            cancelBatch(row, validationError(row));
            return false;
        }
        items->append({store.field(row), raw, row});
    }
    return true;
}

void BatchWritePanel::cancelBatch(int row, const LiveText &reason)
{
    tblParams->setCurrentCell(row, ParamTable::valueColumn);
    hint->show(reason);
    log->appendError(WindowText::tr("写入已取消：%1").arg(reason.text()));
    core.dropBatchWrite();
}

// The check is made again from the field and the text as typed, so its
// reason follows a change of language.
LiveText BatchWritePanel::validationError(int row) const
{
    return LiveText([field = store.field(row), text = store.text(row)] {
        qint32 raw = 0;
        QString reason;
        paramvalidation::validateAndEncode(field, text, &raw, &reason);
        return reason;
    });
}

// The table shows what the device keeps, no longer as an edit, so the next
// batch never writes the device's own value back as if the user asked for it.
// A row that timed out keeps the user's text and its mark.
void BatchWritePanel::showRejectedWrite(int index, const QList<quint16> &words, const QString &shown,
                                        const QString &written)
{
    const int row = job.fieldIndexOf(index);
    if (!store.isRow(row))
        return;
    store.rejectWrite(row, words, shown, written);
    rejectedNotes << LiveText([field = store.field(row), written, shown] {
        return WindowText::tr("「%1」写入 %2 未生效，设备实际 %3").arg(field.shownName(), written, shown);
    });
}

// The summary alone would hide which values the device did not keep.
void BatchWritePanel::showSummary(int succeeded, int failed)
{
    paramTable->setEditingLocked(false);
    hint->show(LiveText([succeeded, failed, notes = rejectedNotes] {
        QString text = BatchWriteJob::summaryText(succeeded, failed);
        for (const LiveText &note : notes)
            text = WindowText::tr("%1；%2").arg(text, note.text());
        return text;
    }));
}
