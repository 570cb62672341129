#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

// Text forms of the message log. Pure functions of their inputs so that the
// formats can be checked with a fixed clock.
namespace logformat {

// "yy-MM.dd-HH:mm:ss.zzz", e.g. 24-05.13-10:22:01.123.
inline const QString timestampFormat = QStringLiteral("yy-MM.dd-HH:mm:ss.zzz");
QString timestamp(const QDateTime &when);

// Upper-case hexadecimal byte pairs separated by single spaces.
QString hexBytes(const QByteArray &bytes);

// "[<timestamp>] <message>"; the message goes in unchanged, even with %1 in it.
QString eventLine(const QString &stamp, const QString &message);

// "[<timestamp>]发→◇<hex>" for a frame sent, "[<timestamp>]收←◆<hex>" received.
QString frameLine(const QString &stamp, bool isTx, const QByteArray &frame);

// Sits between the bytes of a discarded frame and the reason it was dropped.
inline const QString discardMark = QStringLiteral(" × ");

// The received-frame line followed by the discard mark and the reason, so the
// trace tells at a glance which bytes were thrown away and why, while the
// bytes read by the same rules as those of any received frame.
QString discardedFrameLine(const QString &stamp, const QByteArray &frame, const QString &reason);

} // namespace logformat
