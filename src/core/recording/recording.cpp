/*
 * Keeps one recording's samples as parallel time and value arrays and answers what a plot asks of
 * them: the index at or nearest a time, the min and max over an index range, and which time steps
 * are gaps. Every append also extends the MinMaxLevels, so span combines a few bucket entries per
 * level instead of visiting every value. Append does not update gaps: updateGaps must run again
 * before gapBetween and gapCount see new samples.
 */
#include "core/recording/recording.h"

#include <algorithm>

// The first value sets both ends, so the default zeros never take part.
void ValueSpan::include(double value)
{
    if (empty) {
        min = max = value;
        empty = false;
        return;
    }
    min = std::min(min, value);
    max = std::max(max, value);
}

void ValueSpan::include(const ValueSpan &other)
{
    if (other.empty)
        return;
    include(other.min);
    include(other.max);
}

void MinMaxLevels::append(const std::vector<double> &values)
{
    const double value = values.back();
    auto index = qsizetype(values.size()) - 1;
    for (std::size_t level = 0;; ++level) {
        // index becomes the new value's bucket at this level: value 17 lies in level 0 bucket 2
        // and level 1 bucket 0. The value either extends a level's last bucket or opens the next
        // one.
        index /= fanOut;
        if (level < levels.size()) {
            std::vector<ValueSpan> &entries = levels[level];
            if (index == qsizetype(entries.size()))
                entries.emplace_back();
            entries[std::size_t(index)].include(value);
            continue;
        }
        // A new level once the one below has more than one bucket's worth; it is
        // built whole, the new value included.
        const std::size_t below = level == 0 ? values.size() : levels[level - 1].size();
        // The top level, or values while there is none, keeps at most fanOut entries, which span
        // relies on. The 9th value finds no level 0 and 9 values, so level 0 is built with two
        // buckets; level 1 would have only 2 below and is not built.
        if (below <= std::size_t(fanOut))
            return;
        std::vector<ValueSpan> entries((below + fanOut - 1) / fanOut);
        for (std::size_t i = 0; i < below; ++i) {
            if (level == 0)
                entries[i / fanOut].include(values[i]);
            else
                entries[i / fanOut].include(levels[level - 1][i]);
        }
        levels.push_back(std::move(entries));
    }
}

ValueSpan MinMaxLevels::span(const std::vector<double> &values, qsizetype first, qsizetype last) const
{
    ValueSpan result;
    auto take = [&](int level, qsizetype i) {
        if (level < 0)
            result.include(values[std::size_t(i)]);
        else
            result.include(levels[std::size_t(level)][std::size_t(i)]);
    };
    // Level -1 is values itself. The range ends that do not fill a whole bucket are taken singly,
    // at most 7 a side, and the rest moves up: [3, 21) takes values 3 to 7 and 16 to 20, then
    // level 0 bucket 1.
    for (int level = -1;; ++level) {
        if (level + 1 == int(levels.size())) {
            for (qsizetype i = first; i < last; ++i)
                take(level, i);
            return result;
        }
        while (first < last && first % fanOut != 0)
            take(level, first++);
        while (first < last && last % fanOut != 0)
            take(level, --last);
        if (first == last)
            return result;
        first /= fanOut;
        last /= fanOut;
    }
}

void Recording::append(qint64 timeMs, double value)
{
    times.push_back(timeMs);
    values.push_back(value);
    levels.append(values);
}

QString Recording::unit() const
{
    if (!valueTitle.endsWith(QLatin1Char(')')))
        return {};
    const int open = valueTitle.lastIndexOf(QLatin1Char('('));
    return open < 0 ? QString() : valueTitle.mid(open + 1, valueTitle.size() - open - 2);
}

qsizetype Recording::lowerBound(qint64 timeMs) const
{
    return qsizetype(std::lower_bound(times.begin(), times.end(), timeMs) - times.begin());
}

qsizetype Recording::nearest(qint64 timeMs) const
{
    if (isEmpty())
        return -1;
    const qsizetype after = lowerBound(timeMs);
    if (after == size())
        return after - 1;
    if (after == 0)
        return 0;
    // A tie goes to the earlier sample: between times 100 and 200, 150 gives the index of 100.
    return timeMs - timeAt(after - 1) <= timeAt(after) - timeMs ? after - 1 : after;
}

ValueSpan Recording::span(qsizetype first, qsizetype last) const
{
    first = std::max<qsizetype>(first, 0);
    last = std::min(last, size());
    if (first >= last)
        return {};
    return levels.span(values, first, last);
}

void Recording::updateGaps()
{
    gapStarts.clear();
    if (size() < 3) {
        gapThreshold = 0;
        return;
    }
    // The median of at most 65,536 steps spread over the file is as good as that of all.
    const qsizetype steps = size() - 1;
    const qsizetype stride = std::max<qsizetype>(1, steps / 65536);
    std::vector<qint64> sampled;
    sampled.reserve(std::size_t(steps / stride + 1));
    for (qsizetype i = 1; i < size(); i += stride)
        sampled.push_back(timeAt(i) - timeAt(i - 1));
    auto middle = sampled.begin() + std::ptrdiff_t(sampled.size() / 2);
    std::nth_element(sampled.begin(), middle, sampled.end());
    // The floor of 1 ms keeps a median step of 0 from making every positive step a gap; a 100 ms
    // median gives 300 ms, so a 301 ms step starts a gap.
    gapThreshold = 3 * std::max<qint64>(1, *middle);
    for (qsizetype i = 1; i < size(); ++i) {
        if (timeAt(i) - timeAt(i - 1) > gapThreshold)
            gapStarts.push_back(i);
    }
}

bool Recording::gapBetween(qsizetype first, qsizetype last) const
{
    // Gap start i is the step from i - 1 to i, so with a gap start at 5, (4, 5) is true and (5, 6)
    // false.
    const auto next = std::upper_bound(gapStarts.begin(), gapStarts.end(), first);
    return next != gapStarts.end() && *next <= last;
}

QString durationText(qint64 ms, bool withMs)
{
    // Without milliseconds to the nearest second: a day at 20 Hz ends 50 ms before 24:00:00.
    const qint64 seconds = withMs ? ms / 1000 : (ms + 500) / 1000;
    QString text = QStringLiteral("%1:%2:%3")
                       .arg(seconds / 3600)
                       .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
                       .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    // With withMs the seconds are truncated and the milliseconds follow: 1234 gives "0:00:01.234".
    if (withMs)
        text += QStringLiteral(".%1").arg(ms % 1000, 3, 10, QLatin1Char('0'));
    return text;
}
