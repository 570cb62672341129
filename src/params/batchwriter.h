#pragma once

#include "params/batchwrite.h"

#include <QList>
#include <QObject>
#include <functional>

class BaudSwitch;
class MessageLog;
class ModbusRtu;
class ParamTable;
class QLabel;
class QSpinBox;
class QTableWidget;
class SerialPort;

// Binds the batch write to the window: collects the modified rows of the
// parameter table, runs them through a BatchWrite, and shows its progress in
// the cells, the hint line and the slave address spin box. Sampling is paused
// and the table locked for the batch; a written baud rate goes to the baud
// switch when the batch ends.
//
//   Idle --click, a poll in flight--> WaitingForPoll --poll done / 700 ms--> (start)
//   Idle --click--> (start): nothing to write or a row invalid --> Idle
//                            otherwise the BatchWrite runs --> Idle when it finishes
//   any busy state --port closed--> Idle (abortBatchWrite)
class BatchWriter : public QObject
{
    Q_OBJECT
public:
    // The sampling side of the hand-over, owned by the curve.
    struct SamplingHandOver
    {
        std::function<void()> pauseSamplingForWrite;
        // Leads to startBatchWrite now, or once the poll in flight has ended.
        std::function<void()> waitForLastPollThenWrite;
        std::function<void()> resumeSamplingAfterWrite;
        std::function<bool()> writeWaitingForPoll;
    };

    BatchWriter(SerialPort &port, ModbusRtu &paramRtu, ParamTable *paramTable, QTableWidget *tblParams,
                QLabel *labParamHint, QSpinBox *spnSlaveAddr, MessageLog *log, BaudSwitch *baudSwitch,
                QObject *parent);

    void setSamplingHandOver(SamplingHandOver handOver);

    bool batchWriteBusy() const;
    // The job whose steps the parameter master's answers go to.
    BatchWrite &batchJob() const { return *job; }

    void onBtnWriteParamClicked();
    void startBatchWrite();
    void abortBatchWrite();
    // A new product's rows replace the old ones.
    void forgetQueuedWrites();

private:
    void refuse(const QString &message);
    QList<int> rowsInWriteOrder() const;
    bool encodeRows(const QList<int> &rows, QList<BatchWrite::Item> *items);
    void cancelBatch(int row, const QString &error);
    void showConfirmedValue(int index, const QList<quint16> &words, const QString &shown);
    void onBatchFinished(int newBaud);

    SerialPort &port;
    ModbusRtu &paramRtu;
    ParamTable *paramTable;
    QTableWidget *tblParams;
    QLabel *labParamHint;
    QSpinBox *spnSlaveAddr;
    MessageLog *log;
    BaudSwitch *baudSwitch;
    SamplingHandOver sampling;
    BatchWrite *job;
    QList<int> batchRows; // the table row of each item of the running batch
};
