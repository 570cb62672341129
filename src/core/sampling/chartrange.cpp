/*
 * Computes the trend chart's follow-mode axes and which sample indexes a redraw keeps. The value
 * range comes from the samples of the last 30 s, roundTicks widens a range to round steps, and
 * keptIndexes walks from newest to oldest so that both caps favour new points.
 */
#include "core/sampling/chartrange.h"

#include <algorithm>
#include <cmath>

namespace chartrange {

namespace {

// The first index whose time is inside the window, or the last index when none is.
int firstIndexFrom(const QVector<qint64> &times, qint64 windowStart)
{
    const auto inside =
        std::find_if(times.cbegin(), times.cend(), [windowStart](qint64 t) { return t >= windowStart; });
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
    if (times.isEmpty() || times.size() != values.size())
        return std::nullopt;
    const auto first = values.cbegin() + firstIndexFrom(times, lastMs - followSpanMs);
    const auto [lowest, highest] = std::minmax_element(first, values.cend());
    double lo = *lowest;
    double hi = *highest;
    // e.g. values 5.00 and 5.02: the 0.02 span becomes 4.96 … 5.06, and the 0.01 pad gives 4.95 …
    // 5.07.
    if (hi - lo < 0.1) {
        const double mid = (hi + lo) * 0.5;
        lo = mid - 0.05;
        hi = mid + 0.05;
    }
    const double pad = (hi - lo) * 0.1;
    return ValueRange{lo - pad, hi + pad};
}

ValueTicks roundTicks(const ValueRange &range, int maxTicks)
{
    const double span = range.hi - range.lo;
    // An empty, inverted or NaN span, or fewer than two ticks asked, keeps the range as it is with
    // two ticks.
    if (!(span > 0) || maxTicks < 2)
        return {range.lo, range.hi, 2};
    // For 4.95 … 5.07 and 6 ticks the magnitude is 0.01; steps 0.01 and 0.02 give 13 and 8 ticks,
    // and 0.05 gives 4.95 … 5.10 with 4.
    const double magnitude = std::pow(10.0, std::floor(std::log10(span / (maxTicks - 1))));
    for (double multiple : {1.0, 2.0, 5.0, 10.0, 20.0}) {
        const double step = multiple * magnitude;
        // A little slack, so that a value already on a tick is not pushed to the next.
        const double lo = std::floor(range.lo / step + 1e-9) * step;
        const double hi = std::ceil(range.hi / step - 1e-9) * step;
        const int count = int(std::lround((hi - lo) / step)) + 1;
        if (count <= maxTicks)
            return {lo, hi, count};
    }
    // Reached only when no step up to 20 times the magnitude fits.
    return {range.lo, range.hi, 2};
}

QVector<int> keptIndexes(const QVector<qint64> &times, const std::optional<TimeRange> &manualView)
{
    const int count = times.size();
    const int newestFrom = std::max(0, count - maxPoints);
    // Counted from the newest, so a view wider than the cap keeps its newest points.
    QVector<bool> keep(count, false);
    int keptInView = 0;
    for (int i = count - 1; i >= 0; --i) {
        const bool inView = manualView && times.at(i) >= manualView->from && times.at(i) <= manualView->to &&
                            keptInView < maxPoints;
        if (inView)
            ++keptInView;
        // e.g. 2000 points keep indexes 1100 to 1999 plus up to 900 in-view points; in-view points
        // among the newest also count toward that 900.
        keep[i] = i >= newestFrom || inView;
    }
    QVector<int> kept;
    kept.reserve(std::min(count, 2 * maxPoints));
    for (int i = 0; i < count; ++i) {
        if (keep.at(i))
            kept.append(i);
    }
    return kept;
}

} // namespace chartrange
