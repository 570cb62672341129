/*
 * Holds the poll loop's samples in a ring that grows to capacity and then overwrites in place;
 * readers find their unread samples by the running count.
 */
#include "core/sampling/samplebuffer.h"

#include <QtGlobal>

// A capacity below 1 becomes 1, so n % ringCapacity never divides by zero.
SampleBuffer::SampleBuffer(int capacity, QObject *parent) : QObject(parent), ringCapacity(qMax(1, capacity))
{
    setObjectName(QStringLiteral("sampleBuffer"));
}

SampleBuffer::Reader SampleBuffer::newReader() const
{
    Reader reader;
    reader.next = added;
    return reader;
}

SampleBuffer::Taken SampleBuffer::takeNew(Reader &reader) const
{
    // E.g. capacity 4096 with 5000 added holds samples 904 to 4999, so a reader at 100 loses 804.
    const qint64 oldestHeld = qMax<qint64>(0, added - ringCapacity);
    Taken taken;
    taken.lost = qMax<qint64>(0, oldestHeld - reader.next);
    const qint64 first = qMax(reader.next, oldestHeld);
    taken.samples.reserve(int(added - first));
    for (qint64 n = first; n < added; ++n)
        taken.samples.append(ring.at(int(n % ringCapacity)));
    reader.next = added;
    return taken;
}

void SampleBuffer::append(const Sample &sample)
{
    if (ring.size() < ringCapacity)
        ring.append(sample);
    else
        ring[int(added % ringCapacity)] = sample;
    ++added;
    emit samplesArrived();
}
