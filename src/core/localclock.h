#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// Local wall-clock texts for stamps taken many times a second (every frame,
// every sample). A local QDateTime asks the C library for the time zone at
// each conversion, which on Linux reads the zone file's status from disk; the
// offset from UTC changes only on a whole minute (daylight saving, a new
// zone), so it is looked up once per minute instead, and again when TZ is
// set to another zone.
namespace localclock {

// msecsSinceEpoch as local time, in a QDateTime::toString format.
QString text(qint64 msecsSinceEpoch, const QString &format);

// The local offset from UTC at msecsSinceEpoch, in milliseconds.
qint64 offsetFromUtcMs(qint64 msecsSinceEpoch);

// msecsSinceEpoch as local "yyyy-MM-dd HH:mm:ss.zzz", as text() gives it, written
// digit by digit: QDateTime::toString parses its format and asks the locale for
// every field, which costs more than the rest of a sample.
QString stampText(qint64 msecsSinceEpoch);

// msecsSinceEpoch as local ISO 8601 with milliseconds and the offset,
// "yyyy-MM-ddTHH:mm:ss.zzz+hh:mm"; an offset of zero is "+00:00", not "Z".
QByteArray isoText(qint64 msecsSinceEpoch);

} // namespace localclock
