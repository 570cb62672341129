/*
 * Counts answers and exceptions and keeps their latest round trips in a ring of roundTripWindow
 * entries, filled by appending and then overwritten oldest first at nextSlot.
 */
#include "core/modbus/linkhealth.h"

#include <algorithm>

void LinkHealth::recordAnswer(qint64 roundTripMs)
{
    ++answerCount;
    recordRoundTrip(roundTripMs);
}

void LinkHealth::recordException(qint64 roundTripMs)
{
    ++exceptionCount;
    recordRoundTrip(roundTripMs);
}

void LinkHealth::recordRoundTrip(qint64 ms)
{
    if (roundTrips.size() < roundTripWindow) {
        roundTrips.append(ms);
        return;
    }
    roundTrips[nextSlot] = ms;
    nextSlot = (nextSlot + 1) % roundTripWindow;
}

std::optional<qint64> LinkHealth::lastRoundTripMs() const
{
    if (roundTrips.isEmpty())
        return std::nullopt;
    if (roundTrips.size() < roundTripWindow)
        return roundTrips.last();
    // Once the ring is full, the newest entry sits just before nextSlot.
    return roundTrips.at((nextSlot + roundTripWindow - 1) % roundTripWindow);
}

std::optional<qint64> LinkHealth::roundTripPercentileMs(int percent) const
{
    if (roundTrips.isEmpty())
        return std::nullopt;
    percent = std::clamp(percent, 1, 100);
    // Rank ⌈percent/100 · n⌉, counted from 1.
    const int rank = (percent * roundTrips.size() + 99) / 100;
    // Sorting a copy keeps the ring's order for later writes.
    QVector<qint64> copy = roundTrips;
    const auto nth = copy.begin() + (rank - 1);
    std::nth_element(copy.begin(), nth, copy.end());
    return *nth;
}
