#pragma once

#include <QString>
#include <QtGlobal>

#include <vector>

// The smallest and largest value of a stretch of samples; empty when the stretch is.
struct ValueSpan
{
    double min = 0;
    double max = 0;
    bool empty = true;

    void include(double value);
    void include(const ValueSpan &other);
};

// Min/max levels over a growing list of values: level 0 holds the span of each 8
// values, level k of each 8^(k+1). The span of any index range is then put together
// from at most 14 entries per level, so a pixel column of a day of samples costs
// microseconds, and a single extreme value is never averaged away.
class MinMaxLevels
{
public:
    static constexpr qsizetype fanOut = 8;

    void clear() { levels.clear(); }
    // values now holds one more value at its end.
    void append(const std::vector<double> &values);
    // The span of values[first, last).
    ValueSpan span(const std::vector<double> &values, qsizetype first, qsizetype last) const;
    qsizetype levelCount() const { return qsizetype(levels.size()); }

private:
    std::vector<std::vector<ValueSpan>> levels;
};

// The samples of one recording, kept compactly: time in ms since the epoch and the
// value as parallel arrays (16 bytes a sample, plus about 2.3 for the levels), times
// never decreasing.
class Recording
{
public:
    // The title of the value column, e.g. "距离(mm)"; empty without a header.
    QString valueTitle;
    // The most decimals a value of the file was written with (at most 6), so that
    // values read back are shown as they were recorded.
    int decimals = 0;

    void append(qint64 timeMs, double value);
    qsizetype size() const { return qsizetype(times.size()); }
    bool isEmpty() const { return times.empty(); }
    qint64 timeAt(qsizetype index) const { return times[std::size_t(index)]; }
    double valueAt(qsizetype index) const { return values[std::size_t(index)]; }
    qint64 firstTime() const { return times.front(); }
    qint64 lastTime() const { return times.back(); }
    // The unit in the title's last parentheses: "距离(mm)" gives "mm"; empty without one.
    QString unit() const;
    // Last minus first time; 0 when empty.
    qint64 spanMs() const { return isEmpty() ? 0 : lastTime() - firstTime(); }

    // The first index whose time is not before timeMs (size() when none).
    qsizetype lowerBound(qint64 timeMs) const;
    // The index of the sample nearest in time; -1 when empty.
    qsizetype nearest(qint64 timeMs) const;
    // The span of the values at indexes [first, last).
    ValueSpan span(qsizetype first, qsizetype last) const;

    // A step longer than 3 times the median interval is a gap (a lost link, a
    // pause for a write): drawn as a gap, never joined. Recomputed after appending.
    void updateGaps();
    qint64 gapThresholdMs() const { return gapThreshold; }
    // Whether a gap lies between the samples first and last (first < last).
    bool gapBetween(qsizetype first, qsizetype last) const;
    qsizetype gapCount() const { return qsizetype(gapStarts.size()); }

private:
    std::vector<qint64> times;
    std::vector<double> values;
    MinMaxLevels levels;
    // Indexes i whose step from i - 1 is a gap, ascending.
    std::vector<qsizetype> gapStarts;
    qint64 gapThreshold = 0;
};

// "H:mm:ss" of a duration to the nearest second, hours beyond 24 kept (36 h is "36:00:00"), or
// "H:mm:ss.zzz" with withMs.
QString durationText(qint64 ms, bool withMs = false);
