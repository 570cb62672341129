#pragma once

#include <QPointF>
#include <QVector>
#include <QtGlobal>

// Figures of the chart's samples: points are (time in ms since the epoch, value), the way
// the trend chart's series holds them.
namespace samplestats {

struct Stats
{
    int count = 0; // the other members are 0 while count is 0
    double min = 0;
    double max = 0;
    double mean = 0;
    // Sample standard deviation (n − 1 in the denominator), the STDEV a spreadsheet gives
    // for the exported samples; 0 for a single sample.
    double standardDeviation = 0;
    double peakToPeak = 0; // max − min
};

// The samples whose time lies in [fromMs, toMs], the bounds in either order and both
// included. A value that is not a finite number is not a sample. Order of points does not
// matter.
Stats statsInRange(const QVector<QPointF> &points, double fromMs, double toMs);

struct MarkerDelta
{
    double timeMs; // second − first
    double value;  // second − first
};

MarkerDelta markerDelta(const QPointF &first, const QPointF &second);

} // namespace samplestats
