#pragma once

#include "core/params/batchwritejob.h"

#include <QList>
#include <QObject>
#include <QStringList>

class DeviceCore;
class MessageLog;
class ParamHint;
class ParamStore;
class ParamTable;
class QTableWidget;

// Binds the core's batch write to the window: collects the edited rows of
// the parameter store, encodes them for the job, puts what the device keeps
// back into the store and shows the progress on the hint line. The table is
// locked while the batch runs; the core takes sampling out of its way,
// follows the device to a new slave address and confirms a baud row in the
// store once the device answers at the new rate.
//
//   Idle --click, refused by the core--> Idle
//   Idle --click--> (core pauses sampling, waits for the last poll) --> startBatchWrite
//   startBatchWrite: nothing to write or a row invalid --> Idle
//                    otherwise the BatchWriteJob runs --> Idle when it finishes
//   running --port closed--> Idle (the core aborts the job)
class BatchWritePanel : public QObject
{
    Q_OBJECT
public:
    BatchWritePanel(DeviceCore &core, ParamTable *paramTable, QTableWidget *tblParams, ParamHint *hint,
                    MessageLog *log, QObject *parent);

    void onBtnWriteParamClicked();
    void startBatchWrite();
    // A new product's rows replace the old ones.
    void forgetQueuedWrites();

private:
    QList<int> rowsInWriteOrder() const;
    LiveText unchangedRowRefusal(int row) const;
    bool encodeRows(const QList<int> &rows, QList<BatchWriteJob::Item> *items);
    void cancelBatch(int row, const LiveText &reason);
    LiveText validationError(int row) const;
    void showRejectedWrite(int index, const QList<quint16> &words, const QString &shown,
                           const QString &written);
    void showSummary(int succeeded, int failed);

    DeviceCore &core;
    ParamTable *paramTable;
    ParamStore &store;
    QTableWidget *tblParams;
    ParamHint *hint;
    MessageLog *log;
    BatchWriteJob &job;
    QList<LiveText> rejectedNotes; // the values the device did not keep, for the summary
};
