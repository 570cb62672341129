#include "core/localclock.h"

#include <QDateTime>

#include <limits>

namespace localclock {

namespace {

constexpr qint64 minuteMs = 60 * 1000;

qint64 minuteOf(qint64 msecsSinceEpoch)
{
    // Rounds down for times before 1970 too.
    const qint64 minute = msecsSinceEpoch / minuteMs;
    return msecsSinceEpoch % minuteMs < 0 ? minute - 1 : minute;
}

} // namespace

QString text(qint64 msecsSinceEpoch, const QString &format)
{
    static qint64 cachedMinute = std::numeric_limits<qint64>::min();
    static qint64 offsetMs = 0;
    const qint64 minute = minuteOf(msecsSinceEpoch);
    if (minute != cachedMinute) {
        cachedMinute = minute;
        offsetMs = qint64(QDateTime::fromMSecsSinceEpoch(minute * minuteMs).offsetFromUtc()) * 1000;
    }
    return QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch + offsetMs, Qt::UTC).toString(format);
}

} // namespace localclock
