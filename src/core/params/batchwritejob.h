#pragma once

#include "core/livetext.h"
#include "core/product/productconfig.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class EventReport;
class ModbusReply;
class ModbusRtu;
class SerialPort;

// Writes a batch of fields to the device one at a time: send the write, wait
// up to the step timeout (1 s unless set) for the device's echo, read the
// registers back, wait as long for them, compare. A new slave address is read back there first and
// followed when the device answers there; a new baud rate is handed on with
// finished(), for the caller to switch its port after the batch.
//
//   Idle --start, first write sent--> AwaitingConfirmation
//   AwaitingConfirmation --echo--> AwaitingReadBack
//   AwaitingReadBack --the field's words--> next step
//   AwaitingReadBack --1 s at a new slave address--> AwaitingReadBack at the old one
//   AwaitingConfirmation / AwaitingReadBack --exception--> next step (failure)
//   AwaitingConfirmation / AwaitingReadBack --no answer in time--> next step
//                                              (failure, or a baud write taken as done)
//   any busy state --abort--> Idle
// "next step" is the next queued write, or the end of the batch. The write
// and the read-back are replies of their own: only the answer to the step's
// request ends it, so a late, stray or repeated frame never counts.
class BatchWriteJob : public QObject
{
    Q_OBJECT
public:
    static constexpr int defaultStepTimeoutMs = 1000;

    // How long a step waits for the device's confirmation, then for its read-back.
    void setStepTimeoutMs(int ms) { stepTimeoutMs = ms; }

    struct Item
    {
        FieldSpec field;
        qint32 raw = 0;
        // The field's place among the product's fields, which is its row in
        // the parameter store; -1 when the caller keeps no store.
        int fieldIndex = -1;
    };

    // Positions into fields in the order a batch writes them: ordinary
    // fields as given, then the slave address (so the rest of the batch
    // still reaches the device), then the baud rate (so the switch comes
    // after everything else).
    static QList<int> writeOrder(const QList<FieldSpec> &fields);
    static QString summaryText(int succeeded, int failed);

    BatchWriteJob(SerialPort &port, ModbusRtu &master, EventReport &report, QObject *parent = nullptr);

    // Writes the items in the order given, starting at slaveAddress.
    void start(const QList<Item> &items, quint8 slaveAddress);

    // The field (Item::fieldIndex) that the signals' index stands for; -1
    // when the batch has no such item.
    int fieldIndexOf(int index) const { return items.value(index).fieldIndex; }

    bool isBusy() const { return stepIndex >= 0 || !queue.isEmpty(); }
    // A write or its read-back is awaited.
    bool stepInFlight() const { return stepIndex >= 0; }
    // The address the device is written at: the start's, or the one it followed.
    quint8 slaveAddress() const { return writeSlave; }

    // The port closed: ends a busy batch at once, without a summary; the
    // step's request ends as a lost link. True when one was busy.
    bool abort();
    // The steps not yet started are dropped; the batch ends after the current one.
    void forgetQueued() { queue.clear(); }

signals:
    // A line for the progress display: the step under way, a result, the summary.
    void statusChanged(const LiveText &text);
    // The item at index (into start()'s list) is being written; position counts from 1.
    void stepStarted(int index, int position, int total);
    // The device holds the item's value: read back equal, as these words,
    // shown as the table shows them.
    void fieldConfirmed(int index, const QList<quint16> &words, const QString &shown);
    // The device keeps another value than the item's: it holds these words,
    // shown as the table shows them; written is the item's value shown so.
    // fieldFailed follows.
    void fieldDiffers(int index, const QList<quint16> &words, const QString &shown, const QString &written);
    // The item failed; reason is the line also reported as an error.
    void fieldFailed(int index, const QString &reason);
    // A new baud rate was confirmed but not read back: the device is taken to
    // talk at the new rate already.
    void baudTakenWithoutReadBack(int index, int baud);
    // The device answered at the new slave address; later steps go there.
    void slaveAddressFollowed(quint8 address);
    // newBaud > 0: the batch wrote this baud rate, for the caller to switch to.
    void finished(int succeeded, int failed, int newBaud);

private:
    using AnswerHandler = void (BatchWriteJob::*)(const ModbusReply &);
    const Item &stepItem() const { return items.at(stepIndex); }

    void writeNextQueued();
    void dropRestAfterSendFailure();
    void await(ModbusReply *reply, AnswerHandler handler);
    void onWriteAnswered(const ModbusReply &reply);
    void sendReadBack(quint8 slave);
    void onReadBackAnswered(const ModbusReply &reply);
    void onReadBackValues(const QList<quint16> &values, quint8 slave);
    void onReadBackSilent(quint8 slave);
    bool readBackAtNewAddress() const;
    void settleSlaveAddress(quint8 answering);
    void stepSucceeded(const QList<quint16> &words, const QString &shown);
    void stepFailed(const LiveText &message);
    void stepRefused(bool atWrite, quint8 code);
    void takeBaudWithoutReadBack();
    void stepTimedOut();
    void endStep();
    void endBatch();

    SerialPort &port;
    ModbusRtu &master;
    EventReport &report;

    QList<Item> items;
    QList<int> queue; // indexes into items not yet started
    int succeeded = 0;
    int failed = 0;
    int stepIndex = -1;
    quint8 writeSlave = 0; // the address the step's write went to
    int pendingBaud = 0;
    QPointer<ModbusReply> stepReply; // the write or read-back in flight
    int stepTimeoutMs = defaultStepTimeoutMs;
};
