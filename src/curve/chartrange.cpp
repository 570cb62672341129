/*
 * Computes the chart's follow view. The time range is the followSpanMs ending at the last sample.
 * The value range spans the samples in that window, widened when flat and padded. excessPoints
 * counts how many points exceed maxPoints.
 */
#include "curve/chartrange.h"

#include <algorithm>

namespace chartrange {

namespace {

// The first index whose time is inside the window, or the last index when none is.
int firstIndexFrom(const QVector<qint64> &times, qint64 windowStart)
{
    const auto inside =
        std::find_if(times.cbegin(), times.cend(), [windowStart](qint64 t) { return t >= windowStart; });
    // Falling back to the last index keeps the minmax range non-empty when no time reaches the
    // window start.
    return inside == times.cend() ? times.size() - 1 : int(inside - times.cbegin());
}

} // namespace

TimeRange followTimeRange(qint64 lastMs)
{
    return {lastMs - followSpanMs, lastMs};
}

std::optional<ValueRange> followValueRange(const QVector<qint64> &times, const QVector<double> &values,
                                           qint64 lastMs)
{
    // Mismatched vectors give no range rather than an out-of-step read.
    if (times.isEmpty() || times.size() != values.size())
        return std::nullopt;
    const auto first = values.cbegin() + firstIndexFrom(times, lastMs - followSpanMs);
    const auto [lowest, highest] = std::minmax_element(first, values.cend());
    double lo = *lowest;
    double hi = *highest;
    // Values all at 5.0 become 4.95 to 5.05; the pad of 0.01 then gives 4.94 to 5.06.
    if (hi - lo < 0.1) {
        const double mid = (hi + lo) * 0.5;
        lo = mid - 0.05;
        hi = mid + 0.05;
    }
    const double pad = (hi - lo) * 0.1;
    return ValueRange{lo - pad, hi + pad};
}

int excessPoints(int pointCount)
{
    // maxPoints plus 5 points gives 5; at or below the limit it gives 0.
    return std::max(0, pointCount - maxPoints);
}

} // namespace chartrange
