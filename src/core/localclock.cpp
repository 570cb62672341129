/*
 * Turns milliseconds since the epoch into local wall-clock text. offsetFromUtcMs keeps one cached
 * offset, shared by every caller, and refreshes it when the minute or TZ changes. Each formatter
 * adds that offset to the instant and formats the sum as if it were UTC. stampText and isoText
 * write the digits themselves through writeStamp, and fall back to QDateTime formatting when the
 * year falls outside 1 to 9999.
 */
#include "core/localclock.h"

#include <QDateTime>

#include <cstdio>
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
    // Division truncates toward zero, so a negative remainder steps one minute back: -1 ms gives
    // minute -1, not 0.
    return msecsSinceEpoch % minuteMs < 0 ? minute - 1 : minute;
}

constexpr qint64 dayMs = 24 * 60 * minuteMs;
constexpr int stampLength = 23; // yyyy-MM-dd HH:mm:ss.zzz

struct CivilDate
{
    qint64 year;
    int month;
    int day;
};

// The proleptic Gregorian date of a day counted from 1970-01-01 (H. Hinnant's
// civil_from_days), as QDate counts it for the years 1 to 9999.
CivilDate civilFromDays(qint64 days)
{
    const qint64 shifted = days + 719468; // from 0000-03-01
    // Day 0 traces to era 4, dayOfEra 135080, yearOfEra 369, dayOfYear 306, month 1, day 1.
    // January belongs to the next March-based year, so the year is 369 + 1600 + 1 = 1970.
    const qint64 era = (shifted >= 0 ? shifted : shifted - 146096) / 146097;
    const qint64 dayOfEra = shifted - era * 146097;
    const qint64 yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const qint64 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const qint64 monthFromMarch = (5 * dayOfYear + 2) / 153;
    const int day = int(dayOfYear - (153 * monthFromMarch + 2) / 5 + 1);
    const int month = int(monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9);
    return {yearOfEra + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

char *writeDigits(char *out, qint64 value, int digits)
{
    // Fills from the right, padding with zeros to exactly digits characters, and returns the
    // position just past them.
    for (int i = digits - 1; i >= 0; --i) {
        out[i] = char('0' + value % 10);
        value /= 10;
    }
    return out + digits;
}

// Local time as "yyyy-MM-dd" separator "HH:mm:ss.zzz" into out; false, with
// nothing written, for a year the four digits cannot hold.
bool writeStamp(qint64 localMs, char separator, char *out)
{
    // Floor division for instants before 1970: -1 ms gives day -1 and msOfDay 86399999, which is
    // 23:59:59.999.
    const qint64 days = localMs >= 0 ? localMs / dayMs : -((-localMs + dayMs - 1) / dayMs);
    const qint64 msOfDay = localMs - days * dayMs;
    const CivilDate date = civilFromDays(days);
    if (date.year < 1 || date.year > 9999)
        return false;
    out = writeDigits(out, date.year, 4);
    *out++ = '-';
    out = writeDigits(out, date.month, 2);
    *out++ = '-';
    out = writeDigits(out, date.day, 2);
    *out++ = separator;
    out = writeDigits(out, msOfDay / 3600000, 2);
    *out++ = ':';
    out = writeDigits(out, msOfDay / 60000 % 60, 2);
    *out++ = ':';
    out = writeDigits(out, msOfDay / 1000 % 60, 2);
    *out++ = '.';
    writeDigits(out, msOfDay % 1000, 3);
    return true;
}

QDateTime localAsUtc(qint64 msecsSinceEpoch)
{
    // The local wall time relabelled as UTC, so toString prints local fields without another
    // time-zone lookup.
    return QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch + offsetFromUtcMs(msecsSinceEpoch), Qt::UTC);
}

} // namespace

qint64 offsetFromUtcMs(qint64 msecsSinceEpoch)
{
    static qint64 cachedMinute = std::numeric_limits<qint64>::min();
    static std::string cachedZone;
    static qint64 offsetMs = 0;
    const qint64 minute = minuteOf(msecsSinceEpoch);
    const char *zone = std::getenv("TZ");
    // The offset is looked up for the minute's start, so every instant in that minute shares one
    // lookup; an unset TZ counts as empty.
    if (minute != cachedMinute || cachedZone != (zone ? zone : "")) {
        cachedMinute = minute;
        cachedZone = zone ? zone : "";
        offsetMs = qint64(QDateTime::fromMSecsSinceEpoch(minute * minuteMs).offsetFromUtc()) * 1000;
    }
    return offsetMs;
}

QString text(qint64 msecsSinceEpoch, const QString &format)
{
    return localAsUtc(msecsSinceEpoch).toString(format);
}

QString stampText(qint64 msecsSinceEpoch)
{
    // Exactly 23 characters with no terminator, since fromLatin1 is given the length.
    char stamp[stampLength];
    if (!writeStamp(msecsSinceEpoch + offsetFromUtcMs(msecsSinceEpoch), ' ', stamp))
        return text(msecsSinceEpoch, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    return QString::fromLatin1(stamp, stampLength);
}

QByteArray isoText(qint64 msecsSinceEpoch)
{
    const qint64 offsetMs = offsetFromUtcMs(msecsSinceEpoch);
    const int offsetMinutes = int(offsetMs / minuteMs);
    char iso[48];
    int length = stampLength;
    if (!writeStamp(msecsSinceEpoch + offsetMs, 'T', iso)) {
        const QDateTime local = localAsUtc(msecsSinceEpoch);
        const QDate date = local.date();
        const QTime time = local.time();
        length =
            std::snprintf(iso, sizeof iso - 6, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", date.year(),
                          date.month(), date.day(), time.hour(), time.minute(), time.second(), time.msec());
    }
    // The offset follows the stamp characters: 480 minutes gives +08:00 and -330 gives -05:30.
    char *offset = iso + length;
    *offset++ = offsetMinutes < 0 ? '-' : '+';
    offset = writeDigits(offset, std::abs(offsetMinutes) / 60, 2);
    *offset++ = ':';
    writeDigits(offset, std::abs(offsetMinutes) % 60, 2);
    return QByteArray(iso, length + 6);
}

} // namespace localclock
