#pragma once

#include "core/livetext.h"
#include "core/modbus/busturn.h"
#include "core/params/blockread.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class DiscardReport;
class EventReport;
class ModbusReply;
class ModbusRtu;

// Reads the device's whole register block through the parameter master, in
// chunks of at most 125 registers, each awaited up to 1 s; the block is handed
// out only once every chunk has arrived. It also reports what the parameter
// master hears, whoever sent the request: answers in the trace, exceptions and
// discarded frames in the log. The read holds the bus turn from its first
// chunk to its end.
//
//   Idle --readAll, refused by the bus turn (port closed, sampling, a write)--> Idle
//   Idle --readAll, first chunk sent--> Waiting
//   Waiting --the pending chunk, more to come--> Waiting (next chunk sent)
//   Waiting --the last chunk--> Idle (completed)
//   Waiting --exception / 1 s without the chunk--> Idle (failed)
//   Waiting --readAll--> Waiting, from the first chunk again
// Each chunk is a reply of its own: only the answer to the chunk in flight
// fills the block, and the master gives the request up at the timeout, so a
// stray, late or repeated frame is never taken for a chunk.
class ReadAllJob : public QObject
{
    Q_OBJECT
public:
    static constexpr int chunkTimeoutMs = 1000;

    ReadAllJob(ModbusRtu &paramRtu, EventReport &report, BusTurn &busTurn, QObject *parent = nullptr);

    // Registers 0 … registersTotal − 1 of the device at slaveAddress, unless
    // refused; a refusal is reported and nothing is sent.
    void readAll(quint8 slaveAddress, int registersTotal);
    // A chunk is awaited.
    bool isRunning() const;

signals:
    // A chunk went out and its answer is awaited.
    void progress(const LiveText &text);
    // The whole block, with the line that says so.
    void completed(const QList<quint16> &registers, const LiveText &text);
    // The read ended without the block: the device answered with an exception, or fell silent.
    void failed(const LiveText &text);

private:
    void sendChunk();
    void endRead();
    void onChunkFinished(const ModbusReply &reply);
    void onChunkAnswer(quint16 startReg, const QList<quint16> &values);
    void onException(quint8 code);
    void onTimeout();
    void reportException(quint8 function, quint8 code);

    ModbusRtu &master;
    EventReport &report;
    BusTurn &turn;
    BusTurn::Ticket readTurn = 0;
    BlockRead block;
    QPointer<ModbusReply> chunkReply;
    DiscardReport *discards;
};
