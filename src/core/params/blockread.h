#pragma once

#include <QList>
#include <QtGlobal>

// Reads registers 0 … total − 1 in consecutive requests of at most 125 registers, the most
// one Modbus read may carry. The block counts as read only when every chunk has arrived in
// order; nothing of a partly read block is handed out.
//
// A read answer does not name its start register, only its length: were two chunks in a
// row the same size, an answer to one that the device repeats after the next request has
// gone out would pass for the next one's. So no chunk is the size of the one before it
// (125, 124, 125, … registers, the last one shortened by one where needed).
class BlockRead
{
public:
    static constexpr int maxRegistersPerRead = 125;

    struct Chunk
    {
        quint16 start = 0;
        quint16 count = 0;
    };
    enum class Step { Ignored, NextChunk, Complete };

    // Starts over for a block of 1 … 65535 registers.
    void start(int total);
    void cancel();
    bool isActive() const;

    // The chunk whose answer is awaited; only while active.
    Chunk pendingChunk() const;

    // Takes an answer only when it is for the pending chunk's start and holds exactly its
    // number of registers; anything else is Ignored and changes nothing.
    Step accept(quint16 startReg, const QList<quint16> &values);

    // The whole block once accept has returned Complete.
    const QList<quint16> &registers() const;

private:
    int total = 0;         // 0 while no read is under way
    int previousCount = 0; // the size of the chunk taken last, 0 before the first
    QList<quint16> received;
};
