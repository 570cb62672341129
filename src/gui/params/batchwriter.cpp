#include "gui/params/batchwriter.h"

#include "gui/livelabel.h"
#include "gui/messagelog.h"
#include "core/windowtext.h"
#include "core/device/devicecore.h"
#include "core/device/baudswitch.h"
#include "core/params/fieldcodec.h"
#include "gui/params/paramtable.h"
#include "core/params/paramvalidation.h"
#include "core/device/devicelink.h"

#include <QLabel>
#include <QSpinBox>
#include <QTableWidget>
#include <utility>

BatchWriter::BatchWriter(DeviceCore &deviceCore, ParamTable *table, QTableWidget *tableWidget, QLabel *hint,
                         QSpinBox *slaveAddr, MessageLog *messageLog, QObject *parent)
    : QObject(parent), core(deviceCore), paramTable(table), tblParams(tableWidget), labParamHint(hint),
      spnSlaveAddr(slaveAddr), log(messageLog), job(core.batchWrite())
{
    connect(&job, &BatchWrite::statusChanged, this,
            [this](const LiveText &text) { livelabel::show(labParamHint, text); });
    connect(&job, &BatchWrite::fieldConfirmed, this,
            [this](int index, const QList<quint16> &words, const QString &shown) {
                paramTable->showConfirmedValue(batchRows.at(index), words, shown);
            });
    connect(&job, &BatchWrite::fieldDiffers, this, &BatchWriter::showRejectedWrite);
    connect(&job, &BatchWrite::baudTakenWithoutReadBack, this,
            [this](int index) { rowAwaitingBaudSwitch = batchRows.at(index); });
    connect(core.link().baudSwitch(), &BaudSwitch::newBaudProven, this, &BatchWriter::confirmSwitchedBaud);
    // The device moved, so the table's values stay its own. The probe's master
    // follows the spin box, the curve's takes it when it resumes.
    connect(&job, &BatchWrite::slaveAddressFollowed, this, [this](quint8 address) {
        paramTable->followSlaveAddress(address);
        spnSlaveAddr->setValue(address);
    });
    connect(&job, &BatchWrite::finished, this, &BatchWriter::showSummary);
    connect(&core, &DeviceCore::batchWriteAborted, this, [this] { paramTable->setEditingLocked(false); });
    connect(&core, &DeviceCore::batchWriteMayStart, this, &BatchWriter::startBatchWrite);
}

void BatchWriter::forgetQueuedWrites()
{
    job.forgetQueued();
    rowAwaitingBaudSwitch = -1;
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
    // Only the current row written unchanged can be refused here: an edit is the user's value.
    const LiveText refusal = unchangedRowRefusal(rows.first());
    if (!refusal.text().isEmpty()) {
        cancelBatch(rows.first(), refusal);
        return;
    }
    QList<BatchWrite::Item> items;
    if (!encodeRows(rows, &items))
        return;
    batchRows = rows;
    rejectedNotes.clear();
    rowAwaitingBaudSwitch = -1;
    // An edit made now would be overwritten, or its mark cleared, by its step.
    paramTable->setEditingLocked(true);
    job.start(items, static_cast<quint8>(spnSlaveAddr->value()));
}

// Written back unchanged, a value of another device would be copied to this
// one, and the value a device kept instead of the user's would pass for confirmed.
LiveText BatchWriter::unchangedRowRefusal(int row) const
{
    const FieldSpec field = paramTable->field(row);
    if (paramTable->isFromOtherDevice(row))
        return LiveText([field] {
            return WindowText::tr("「%1」的值读自之前连接的设备，请先「读取全部参数」或改值再写入")
                .arg(field.shownName());
        });
    if (const ParamTable::RejectedWrite *rejected = paramTable->rejectedWrite(row))
        return LiveText([field, written = rejected->written, holds = rejected->deviceHolds] {
            return WindowText::tr("「%1」上次写入 %2 未生效，设备实际 %3；改值后再点「写入参数」")
                .arg(field.shownName(), written, holds);
        });
    return {};
}

// All rows are checked before the first byte goes out.
bool BatchWriter::encodeRows(const QList<int> &rows, QList<BatchWrite::Item> *items)
{
    for (int row : rows) {
        qint32 raw = 0;
        QString error;
        if (!paramTable->validateAndEncode(row, &raw, &error)) {
            cancelBatch(row, validationError(row, error));
            return false;
        }
        items->append({paramTable->field(row), raw});
    }
    return true;
}

void BatchWriter::cancelBatch(int row, const LiveText &reason)
{
    tblParams->setCurrentCell(row, ParamTable::valueColumn);
    livelabel::show(labParamHint, reason);
    log->appendError(WindowText::tr("写入已取消：%1").arg(reason.text()));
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

// The table shows what the device keeps, no longer as an edit, so the next
// batch never writes the device's own value back as if the user asked for it.
// A row that timed out keeps the user's text and its mark.
void BatchWriter::showRejectedWrite(int index, const QList<quint16> &words, const QString &shown,
                                    const QString &written)
{
    const int row = batchRows.at(index);
    paramTable->showRejectedWrite(row, words, shown, written);
    rejectedNotes << LiveText([field = paramTable->field(row), written, shown] {
        return WindowText::tr("「%1」写入 %2 未生效，设备实际 %3").arg(field.shownName(), written, shown);
    });
}

// The summary alone would hide which values the device did not keep.
void BatchWriter::showSummary(int succeeded, int failed)
{
    paramTable->setEditingLocked(false);
    livelabel::show(labParamHint, LiveText([succeeded, failed, notes = rejectedNotes] {
                        QString text = BatchWrite::summaryText(succeeded, failed);
                        for (const LiveText &note : notes)
                            text = WindowText::tr("%1；%2").arg(text, note.text());
                        return text;
                    }));
}

// The device answering at the rate written proves that it holds it.
void BatchWriter::confirmSwitchedBaud(int baud)
{
    const int row = std::exchange(rowAwaitingBaudSwitch, -1);
    if (row < 0 || !paramTable->isRow(row) || !paramTable->modifiedRows().contains(row))
        return;
    const FieldSpec &field = paramTable->field(row);
    const QString shown = fieldcodec::formatFieldValue(field, baud);
    if (paramTable->valueItem(row)->text().trimmed() != shown)
        return; // edited again since
    paramTable->showConfirmedValue(row, fieldcodec::encodeFieldRaw(field, baud), shown);
}
