#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

// Text forms of the message log. Pure functions of their inputs so that the
// formats can be checked with a fixed clock.
namespace logformat {

// "yy-MM.dd-HH:mm:ss.zzz", e.g. 24-05.13-10:22:01.123.
QString timestamp(const QDateTime &when);

// Upper-case hexadecimal byte pairs separated by single spaces.
QString hexBytes(const QByteArray &bytes);

// "[<timestamp>] <message>"; the message goes in unchanged, even with %1 in it.
QString eventLine(const QString &stamp, const QString &message);

// "[<timestamp>]发→◇<hex>" for a frame sent, "[<timestamp>]收←◆<hex>" received.
QString frameLine(const QString &stamp, bool isTx, const QByteArray &frame);

} // namespace logformat
