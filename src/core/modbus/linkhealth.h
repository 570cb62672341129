#pragma once

#include <QVector>
#include <QtGlobal>

#include <optional>

// How well the link works since the port was opened: what the masters sent and got back,
// and how long answers took. Plain counters; whoever watches the masters records into it.
class LinkHealth
{
public:
    // The round trips the percentiles are taken over.
    static constexpr int roundTripWindow = 1000;

    void recordRequestSent() { ++sent; }
    // A normal answer to the request in flight, roundTripMs after the request went out.
    void recordAnswer(qint64 roundTripMs);
    // An exception answer: the device heard the request, so its round trip counts too.
    void recordException(qint64 roundTripMs);
    void recordTimeout() { ++timeoutCount; }
    void recordCrcError() { ++crcErrorCount; }
    void recordDiscardedBytes(int byteCount) { discarded += quint64(qMax(byteCount, 0)); }
    void reset() { *this = LinkHealth(); }

    quint64 requestsSent() const { return sent; }
    quint64 answers() const { return answerCount; }
    quint64 exceptions() const { return exceptionCount; }
    quint64 timeouts() const { return timeoutCount; }
    quint64 crcErrors() const { return crcErrorCount; }
    quint64 discardedBytes() const { return discarded; }

    // Empty until the first round trip.
    std::optional<qint64> lastRoundTripMs() const;
    // Nearest-rank percentile (a time that was measured, never an interpolation) over the
    // last roundTripWindow round trips; percent in 1…100.
    std::optional<qint64> roundTripPercentileMs(int percent) const;
    std::optional<qint64> roundTripP50Ms() const { return roundTripPercentileMs(50); }
    std::optional<qint64> roundTripP99Ms() const { return roundTripPercentileMs(99); }

private:
    void recordRoundTrip(qint64 ms);

    quint64 sent = 0;
    quint64 answerCount = 0;
    quint64 exceptionCount = 0;
    quint64 timeoutCount = 0;
    quint64 crcErrorCount = 0;
    quint64 discarded = 0;
    QVector<qint64> roundTrips; // ring buffer, at most roundTripWindow entries
    int nextSlot = 0;           // where the next round trip goes once the buffer is full
};
