#include "core/channel/tcpaddress.h"

#include "core/windowtext.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <algorithm>

namespace {

const QString scheme = QStringLiteral("tcp://");

// error must not be null: every refusal writes it, and a success clears it.
bool refuse(QString *error, const QString &reason)
{
    *error = reason;
    return false;
}

// An empty host also counts as dotted here; checkHost refuses an empty one before asking.
bool isDottedNumber(const QString &host)
{
    for (const QChar c : host) {
        if (!c.isDigit() && c != QLatin1Char('.'))
            return false;
    }
    return true;
}

// Letters (also of an internationalised name), digits, hyphens and dots; the
// lookup judges the rest.
QChar firstBadHostChar(const QString &host)
{
    for (const QChar c : host) {
        if (!c.isLetterOrNumber() && c != QLatin1Char('-') && c != QLatin1Char('.'))
            return c;
    }
    return QChar();
}

bool checkHost(const QString &host, bool bracketed, QString *error)
{
    if (host.isEmpty())
        return refuse(error, WindowText::tr("缺少主机名或 IP 地址（应写成 tcp://主机:端口）"));
    if (bracketed) {
        if (QHostAddress(host).protocol() != QAbstractSocket::IPv6Protocol)
            return refuse(error, WindowText::tr("IPv6 地址无效：%1").arg(host));
        return true;
    }
    if (host.contains(QLatin1Char(':')))
        return refuse(error, WindowText::tr("IPv6 地址应写在方括号内（tcp://[地址]:端口）"));
    // The platform would read a short form such as 192.168.1 as 192.168.0.1.
    const bool fourParts = host.count(QLatin1Char('.')) == 3;
    if (isDottedNumber(host) &&
        (!fourParts || QHostAddress(host).protocol() != QAbstractSocket::IPv4Protocol))
        return refuse(error, WindowText::tr("IP 地址无效：%1").arg(host));
    const QChar bad = firstBadHostChar(host);
    if (!bad.isNull())
        return refuse(error, WindowText::tr("主机名中有非法字符“%1”：%2").arg(bad, host));
    return true;
}

bool checkPort(const QString &digits, quint16 *port, QString *error)
{
    if (digits.isEmpty())
        return refuse(error, WindowText::tr("缺少端口号（应写成 tcp://主机:端口）"));
    // toUInt() alone would also take a sign or surrounding blanks.
    const bool asciiDigits = std::all_of(
        digits.begin(), digits.end(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
    bool ok = false;
    const uint value = digits.toUInt(&ok);
    if (!asciiDigits || !ok || value < 1 || value > 65535)
        return refuse(error, WindowText::tr("端口号应为 1–65535 的整数：%1").arg(digits));
    *port = quint16(value);
    return true;
}

} // namespace

bool isTcpPortName(const QString &name)
{
    return name.startsWith(scheme, Qt::CaseInsensitive);
}

bool parseTcpPortName(const QString &name, TcpAddress *address, QString *error)
{
    if (!isTcpPortName(name))
        return refuse(error, WindowText::tr("网络端口应写成 tcp://主机:端口"));
    const QString rest = name.mid(scheme.size());
    const bool bracketed = rest.startsWith(QLatin1Char('['));
    const int hostEnd = bracketed ? rest.indexOf(QLatin1Char(']')) : rest.lastIndexOf(QLatin1Char(':'));
    if (hostEnd < 0)
        return refuse(error, bracketed ? WindowText::tr("IPv6 地址缺少右方括号“]”")
                                       : WindowText::tr("缺少端口号（应写成 tcp://主机:端口）"));
    const QString host = bracketed ? rest.mid(1, hostEnd - 1) : rest.left(hostEnd);
    const int colon = bracketed ? hostEnd + 1 : hostEnd;
    if (bracketed && rest.mid(colon, 1) != QLatin1String(":"))
        return refuse(error, WindowText::tr("缺少端口号（应写成 tcp://主机:端口）"));

    // The caller's address is left untouched on any refusal; it is assigned only after both checks
    // pass.
    TcpAddress parsed;
    parsed.host = host;
    if (!checkHost(host, bracketed, error) || !checkPort(rest.mid(colon + 1), &parsed.port, error))
        return false;
    *address = parsed;
    error->clear();
    return true;
}
