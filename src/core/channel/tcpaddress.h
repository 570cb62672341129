#pragma once

#include <QString>
#include <QtGlobal>

// Where a network serial server listens, from a port name "tcp://HOST:PORT".
struct TcpAddress
{
    QString host; // a host name, or an IPv4 or IPv6 address (without brackets)
    quint16 port = 0;
};

// True for a name in the network form, "tcp://" in any case; the rest may
// still be malformed.
bool isTcpPortName(const QString &name);

// Splits and checks "tcp://HOST:PORT" (an IPv6 address in brackets, the port
// 1-65535). On false *error holds a ready-to-show text.
bool parseTcpPortName(const QString &name, TcpAddress *address, QString *error);
