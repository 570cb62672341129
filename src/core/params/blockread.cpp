#include "core/params/blockread.h"

void BlockRead::start(int registerCount)
{
    total = registerCount;
    previousCount = 0;
    received.clear();
    received.reserve(registerCount);
}

void BlockRead::cancel()
{
    total = 0;
    received.clear();
}

bool BlockRead::isActive() const
{
    return total > 0;
}

BlockRead::Chunk BlockRead::pendingChunk() const
{
    const int start = received.size();
    const int limit = previousCount == maxRegistersPerRead ? maxRegistersPerRead - 1 : maxRegistersPerRead;
    int count = qMin(limit, total - start);
    // Only the last chunk can come out the size of the one before; one register
    // then goes on to a chunk of its own.
    if (count == previousCount)
        --count;
    return {quint16(start), quint16(count)};
}

BlockRead::Step BlockRead::accept(quint16 startReg, const QList<quint16> &values)
{
    if (!isActive())
        return Step::Ignored;
    const Chunk chunk = pendingChunk();
    if (startReg != chunk.start || values.size() != chunk.count)
        return Step::Ignored;
    received.append(values);
    previousCount = chunk.count;
    if (received.size() < total)
        return Step::NextChunk;
    total = 0;
    return Step::Complete;
}

const QList<quint16> &BlockRead::registers() const
{
    return received;
}
