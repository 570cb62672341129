#pragma once

#include <QVector>
#include <QtGlobal>

#include <optional>

// Axis arithmetic of the trend chart while it follows the newest samples.
namespace chartrange {

// The time axis always spans the last 30 s when following, whatever the
// product's start-up window is.
constexpr qint64 followSpanMs = 30000;
// The series keeps only the newest points so that a redraw stays cheap, and
// at most as many again that a manual view shows.
constexpr int maxPoints = 900;

struct TimeRange
{
    qint64 from;
    qint64 to;
};

struct ValueRange
{
    double lo;
    double hi;
};

// lastMs − 30 000 … lastMs.
TimeRange followTimeRange(qint64 lastMs);

// The value axis fitted to the points from the first one inside the last 30 s
// (or the last point when none is inside) up to the newest: a span narrower
// than 0.1 is widened to 0.1 around its middle, then 10 % of the span is added
// on each side. times and values are parallel; no range when they are empty
// or differ in length.
std::optional<ValueRange> followValueRange(const QVector<qint64> &times, const QVector<double> &values,
                                           qint64 lastMs);

struct ValueTicks
{
    double lo;
    double hi;
    int count; // ticks from lo to hi, both ends included
};

// The range widened to round tick values: a step of 1, 2 or 5 times a power
// of ten that gives at most maxTicks ticks, lo and hi on multiples of it.
ValueTicks roundTicks(const ValueRange &range, int maxTicks = 6);

// The indexes, ascending, of the points a flush keeps: the newest maxPoints,
// and the newest maxPoints of those inside the manual view when there is one
// (both ends included), so that what the user looks at stays while new
// samples arrive. At most 2 × maxPoints.
QVector<int> keptIndexes(const QVector<qint64> &times, const std::optional<TimeRange> &manualView);

} // namespace chartrange
