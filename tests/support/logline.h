#pragma once

#include <QByteArray>
#include <QRegularExpression>
#include <QString>

// Reads one line of the message log as a person or a script reading a saved
// log would: the bracketed time stamp, then either a space and an event's
// text, or a direction mark and the frame's bytes, a received frame that was
// dropped followed by " × " and the reason.
struct LogLine
{
    enum class Kind { Unreadable, Event, Sent, Received };

    Kind kind = Kind::Unreadable;
    QString stamp;
    QString text;
    QByteArray bytes;
    QString discardReason;

    static LogLine read(const QString &line)
    {
        static const QRegularExpression framing(
            QStringLiteral("^\\[(\\d\\d-\\d\\d\\.\\d\\d-\\d\\d:\\d\\d:\\d\\d\\.\\d{3})\\](.*)$"));
        static const QRegularExpression frameBody(
            QStringLiteral("^((?:[0-9A-F]{2}(?: [0-9A-F]{2})*)?)(?: × (.+))?$"));
        LogLine read;
        const QRegularExpressionMatch framed = framing.match(line);
        if (!framed.hasMatch())
            return read;
        const QString rest = framed.captured(2);
        if (rest.startsWith(QLatin1Char(' '))) {
            read.kind = Kind::Event;
            read.text = rest.mid(1);
        } else {
            const bool sent = rest.startsWith(QStringLiteral("发→◇"));
            if (!sent && !rest.startsWith(QStringLiteral("收←◆")))
                return read;
            const QRegularExpressionMatch body = frameBody.match(rest.mid(3));
            if (!body.hasMatch() || (sent && body.capturedStart(2) >= 0))
                return read;
            read.kind = sent ? Kind::Sent : Kind::Received;
            read.bytes = QByteArray::fromHex(body.captured(1).toLatin1());
            read.discardReason = body.captured(2);
        }
        read.stamp = framed.captured(1);
        return read;
    }
};
