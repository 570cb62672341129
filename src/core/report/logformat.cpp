/*
 * Builds the log's text lines from a stamp and a message or frame; a frame's bytes become
 * upper-case hex pairs, e.g. bytes 0x01 0xAB read "01 AB".
 */
#include "core/report/logformat.h"

namespace logformat {

QString timestamp(const QDateTime &when)
{
    return when.toString(timestampFormat);
}

QString hexBytes(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

QString eventLine(const QString &stamp, const QString &message)
{
    // Both arguments go into one arg call, so a %1 inside the message is not replaced.
    return QStringLiteral("[%1] %2").arg(stamp, message);
}

QString frameLine(const QString &stamp, bool isTx, const QByteArray &frame)
{
    const QString mark = isTx ? QStringLiteral("发→◇") : QStringLiteral("收←◆");
    return QStringLiteral("[%1]%2%3").arg(stamp, mark, hexBytes(frame));
}

QString discardedFrameLine(const QString &stamp, const QByteArray &frame, const QString &reason)
{
    return frameLine(stamp, false, frame) + discardMark + reason;
}

} // namespace logformat
