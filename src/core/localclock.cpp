#include "core/localclock.h"

#include <QDateTime>

#include <cstdlib>
#include <limits>
#include <string>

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

qint64 offsetFromUtcMs(qint64 msecsSinceEpoch)
{
    static qint64 cachedMinute = std::numeric_limits<qint64>::min();
    static std::string cachedZone;
    static qint64 offsetMs = 0;
    const qint64 minute = minuteOf(msecsSinceEpoch);
    const char *zone = std::getenv("TZ");
    if (minute != cachedMinute || cachedZone != (zone ? zone : "")) {
        cachedMinute = minute;
        cachedZone = zone ? zone : "";
        offsetMs = qint64(QDateTime::fromMSecsSinceEpoch(minute * minuteMs).offsetFromUtc()) * 1000;
    }
    return offsetMs;
}

QString text(qint64 msecsSinceEpoch, const QString &format)
{
    return QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch + offsetFromUtcMs(msecsSinceEpoch), Qt::UTC)
        .toString(format);
}

} // namespace localclock
