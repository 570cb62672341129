/*
 * Builds the translated connection messages through WindowText. The shownLink helper formats the
 * link label: for a network link it gives only the port name, and for a serial link it gives the
 * port and rate, optionally with 8N1 framing. state() maps each LinkState to its text through that
 * helper and the other builders, and the network variants leave the rate out.
 */
#include "core/device/connectiontext.h"

#include "core/windowtext.h"

namespace connectiontext {

namespace {

// Serial example: "COM3", 9600 with framing gives "COM3 @ 9600 8N1", and without framing gives
// "COM3 @ 9600".
QString shownLink(const QString &portName, int baud, bool network, bool withFraming)
{
    if (network)
        return portName;
    const QString rate = QString::number(baud);
    return withFraming ? QStringLiteral("%1 @ %2 8N1").arg(portName, rate)
                       : QStringLiteral("%1 @ %2").arg(portName, rate);
}

QString reopening(const QString &portName, int baud)
{
    // The template puts %2 before %1, but arg(portName, rate) still fills %1 with the port and %2
    // with the rate.
    return WindowText::tr("正在按 %2 重新打开 %1 …").arg(portName, QString::number(baud));
}

QString offline(const QString &portName, int baud, bool network)
{
    // Framing is left out here, so an offline serial label reads "COM3 @ 9600" while the connected
    // labels add 8N1.
    return (network ? WindowText::tr("已连接 %1 · 设备离线（查服务器的串口设置、A/B 线、地址）")
                    : WindowText::tr("已连接 %1 · 设备离线（查 A/B 线、地址、波特率）"))
        .arg(shownLink(portName, baud, network, false));
}

} // namespace

QString state(LinkState state, const QString &portName, int baud, bool network)
{
    switch (state) {
    case LinkState::Reconnecting:
        return reconnecting(portName, network);
    case LinkState::Reopening:
        return reopening(portName, baud);
    case LinkState::Connected:
        return WindowText::tr("已连接 %1").arg(shownLink(portName, baud, network, true));
    case LinkState::ConnectedWaiting:
        return WindowText::tr("已连接 %1 · 正在等待设备应答…").arg(shownLink(portName, baud, network, true));
    case LinkState::ConnectedOnline:
        return WindowText::tr("已连接 %1 · 设备在线").arg(shownLink(portName, baud, network, true));
    case LinkState::ConnectedOffline:
        return offline(portName, baud, network);
    case LinkState::Disconnected:
        // Disconnected breaks out of the switch to share the closing-text return below.
        break;
    }
    return WindowText::tr("已断开");
}

QString opened(const QString &portName, int baud, int slave, bool network)
{
    const QString address = QString::number(slave);
    // The server's serial side keeps its own rate, so the network text gives no baud.
    if (network)
        return WindowText::tr("打开 %1 成功（网络串口服务器，从机地址 %2）").arg(portName, address);
    return WindowText::tr("打开 %1 成功（%2 8N1，从机地址 %3）")
        .arg(portName, QString::number(baud), address);
}

QString reconnecting(const QString &portName, bool network)
{
    return (network ? WindowText::tr("网络连接断开，正在重连 %1 …")
                    : WindowText::tr("串口掉线，正在重连 %1 …"))
        .arg(portName);
}

QString dropNotice(const QString &portName, bool network)
{
    return (network ? WindowText::tr("网络连接断开，正在自动重连 %1 …（网络串口服务器恢复后会自动接上）")
                    : WindowText::tr("串口掉线，正在自动重连 %1 …（插回 USB-485 后会自动接上）"))
        .arg(portName);
}

QString reconnected(const QString &portName, int baud, bool network)
{
    if (network)
        return WindowText::tr("已自动重连 %1").arg(portName);
    return WindowText::tr("已自动重连 %1（%2 8N1）").arg(portName, QString::number(baud));
}

QString reopenedForBaud(const QString &portName, int baud)
{
    return WindowText::tr("已按 %2 8N1 重新打开 %1").arg(portName, QString::number(baud));
}

QString fallback(int newBaud, int oldBaud)
{
    // The chained arg calls fill %1 with the new rate, then %2 with the old one.
    return WindowText::tr("新波特率 %1 收不到应答，自动回退到 %2（设备可能要断电重启才生效）")
        .arg(newBaud)
        .arg(oldBaud);
}

QString networkBaudWarning(int baud)
{
    // One arg call replaces both %1 markers with the same rate.
    return WindowText::tr("设备波特率已改为 %1：网络串口服务器的串口侧不会跟着改，请在服务器上另行设为 %1")
        .arg(baud);
}

} // namespace connectiontext
