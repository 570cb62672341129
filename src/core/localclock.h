#pragma once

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

} // namespace localclock
