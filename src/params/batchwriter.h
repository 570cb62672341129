#pragma once

#include <QList>
#include <QObject>
#include <QPair>
#include <functional>

class BaudSwitch;
class MessageLog;
class ModbusRtu;
class ParamTable;
class QLabel;
class QSpinBox;
class QTableWidget;
class QTimer;
class SerialPort;
struct FieldSpec;

// Writes every modified row of the parameter table as one batch, one field at
// a time: send the write, wait up to 1 s for the device's echo, read the
// registers back, wait up to 1 s for them, compare. The slave address and the
// baud rate go last: a new address is read back there first and followed when
// the device answers there, a new rate is handed to the baud switch when the
// batch ends. Sampling is paused and the table locked for the batch.
//
//   Idle --click, a poll in flight--> WaitingForPoll --poll done / 700 ms--> (start)
//   Idle --click--> (start): nothing to write or a row invalid --> Idle
//                            first write sent --> AwaitingConfirmation
//   AwaitingConfirmation --echo--> AwaitingReadBack
//   AwaitingReadBack --the field's words--> next step
//   AwaitingReadBack --1 s at a new slave address--> AwaitingReadBack at the old one
//   AwaitingConfirmation / AwaitingReadBack --exception--> next step (failure)
//   AwaitingConfirmation / AwaitingReadBack --1 s--> next step (failure, or a baud write taken as done)
//   any busy state --port closed--> Idle (abortBatchWrite)
// "next step" is the next queued write, or the end of the batch. The master
// delivers only answers to the request of the step, so a late, stray or
// repeated frame never counts.
class BatchWriter : public QObject
{
    Q_OBJECT
public:
    static constexpr int stepTimeoutMs = 1000;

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
    // A read answer belongs to the batch while one of its steps is in flight.
    bool stepInFlight() const { return writeIndex >= 0; }

    void onBtnWriteParamClicked();
    void startBatchWrite();
    void onWriteConfirmed(quint16 startReg, quint16 count);
    void onRegistersRead(quint16 startReg, const QList<quint16> &values);
    // The device answered the step's write or read-back with this exception code.
    void onStepException(quint8 code);
    void abortBatchWrite();
    // A new product's rows replace the old ones.
    void forgetQueuedWrites() { writeQueue.clear(); }

signals:
    // The device answers at its new slave address; every master goes there.
    void slaveAddressFollowed(quint8 address);

private:
    enum class BatchState { Idle, WaitingForPoll, AwaitingConfirmation, AwaitingReadBack };
    BatchState state() const;

    void onWriteTimeout();

    void refuse(const QString &message);
    QList<int> rowsInWriteOrder() const;
    bool validateRows(const QList<int> &rows, QList<QPair<int, qint32>> *pairs);
    void cancelBatch(int row, const QString &error);
    void writeNextQueued();
    void dropRestAfterSendFailure();
    void sendReadBack(quint8 slave);
    bool readBackAtNewAddress() const;
    void settleSlaveAddress();
    void stepSucceeded(const FieldSpec &field, const QString &shown);
    void stepMismatched(const FieldSpec &field, const QString &shown);
    void stepFailed(const QString &message);
    void baudTakenWithoutReadBack();
    void stepTimedOut(const FieldSpec &field);
    void endStep();
    void endBatch();
    void setHint(const QString &text);
    const FieldSpec &stepField() const;

    SerialPort &port;
    ModbusRtu &paramRtu;
    ParamTable *paramTable;
    QTableWidget *tblParams;
    QLabel *labParamHint;
    QSpinBox *spnSlaveAddr;
    MessageLog *log;
    BaudSwitch *baudSwitch;
    SamplingHandOver sampling;

    QList<QPair<int, qint32>> writeQueue;
    int writeTotal = 0;
    int writeOkCount = 0;
    int writeFailCount = 0;
    int writeIndex = -1;
    qint32 writeExpected = 0;
    quint8 writeSlave = 0; // the address the step's write went to
    bool readBackPending = false;
    int pendingBaud = 0;
    QTimer *writeTimer;
};
