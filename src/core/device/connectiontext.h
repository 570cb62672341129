#pragma once

#include <QString>

// What the connection label shows, first match in this order.
enum class LinkState {
    Reconnecting,
    // The program closed the port to reopen it at another rate.
    Reopening,
    Connected,
    ConnectedWaiting,
    ConnectedOnline,
    ConnectedOffline,
    Disconnected
};

// The connection's texts, in the window's translation context, so that the
// window and the command line tell the same thing in the same words. A
// network link has no rate of its own (the server's serial side has one), so
// its texts name none.
namespace connectiontext {

QString state(LinkState state, const QString &portName, int baud, bool network);
QString opened(const QString &portName, int baud, int slave, bool network);
QString reconnecting(const QString &portName, bool network);
QString dropNotice(const QString &portName, bool network);
QString reconnected(const QString &portName, int baud, bool network);
QString reopenedForBaud(const QString &portName, int baud);

// A rate written to the device that the port could not prove.
QString fallback(int newBaud, int oldBaud);
// A rate written to the device behind a network serial server, whose serial
// side stays where it was.
QString networkBaudWarning(int baud);

} // namespace connectiontext
