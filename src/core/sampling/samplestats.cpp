#include "core/sampling/samplestats.h"

#include <algorithm>
#include <cmath>

namespace samplestats {

namespace {

bool isSample(const QPointF &point, double fromMs, double toMs)
{
    return point.x() >= fromMs && point.x() <= toMs && std::isfinite(point.y());
}

// A power of two that brings a largest magnitude above 1 to below 1: multiplying by it is
// exact, and Welford's squares can then not overflow even for values near the double
// limit. Small values are left alone (scaling them up could overflow the factor).
double unitScale(double largestMagnitude)
{
    int exponent = 0;
    std::frexp(largestMagnitude, &exponent);
    return std::ldexp(1.0, -std::max(exponent, 0));
}

} // namespace

Stats statsInRange(const QVector<QPointF> &points, double fromMs, double toMs)
{
    if (fromMs > toMs)
        std::swap(fromMs, toMs);
    Stats stats;
    for (const QPointF &point : points) {
        if (!isSample(point, fromMs, toMs))
            continue;
        const double value = point.y();
        stats.min = stats.count == 0 ? value : std::min(stats.min, value);
        stats.max = stats.count == 0 ? value : std::max(stats.max, value);
        ++stats.count;
    }
    if (stats.count == 0)
        return stats;

    // Welford's running mean and sum of squared deviations: no cancellation when the
    // spread is tiny against the values (a distance of 1e9 mm varying in the last digit).
    const double scale = unitScale(std::max(std::fabs(stats.min), std::fabs(stats.max)));
    double mean = 0;
    double squares = 0;
    int n = 0;
    for (const QPointF &point : points) {
        if (!isSample(point, fromMs, toMs))
            continue;
        const double value = point.y() * scale;
        ++n;
        const double delta = value - mean;
        mean += delta / n;
        squares += delta * (value - mean);
    }
    stats.mean = mean / scale;
    stats.standardDeviation = n > 1 ? std::sqrt(squares / (n - 1)) / scale : 0.0;
    stats.peakToPeak = stats.max - stats.min;
    return stats;
}

MarkerDelta markerDelta(const QPointF &first, const QPointF &second)
{
    return {second.x() - first.x(), second.y() - first.y()};
}

} // namespace samplestats
