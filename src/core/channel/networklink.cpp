#include "core/channel/networklink.h"

#include "core/channel/tcpaddress.h"

#include <QTcpSocket>
#include <QTimer>

NetworkLink::NetworkLink(QObject *parent)
    : QObject(parent), socket(new QTcpSocket(this)), connectTimer(new QTimer(this))
{
    connectTimer->setSingleShot(true);
    connectTimer->setInterval(connectTimeoutMs);
    connect(connectTimer, &QTimer::timeout, this,
            [this] { fail(tr("连接超时（%1 毫秒内未连上）").arg(connectTimeoutMs)); });
    connect(socket, &QTcpSocket::connected, this, &NetworkLink::handleConnected);
    connect(socket, &QTcpSocket::errorOccurred, this, &NetworkLink::handleSocketError);
    connect(socket, &QTcpSocket::disconnected, this, &NetworkLink::handleDisconnected);
}

// The socket, a child, would report its own teardown.
NetworkLink::~NetworkLink()
{
    close();
}

bool NetworkLink::connectTo(const QString &portName)
{
    close();
    name = portName;
    TcpAddress address;
    QString error;
    if (!parseTcpPortName(portName, &address, &error)) {
        emit failed(error);
        return false;
    }
    host = address.host;
    state = State::Connecting;
    connectTimer->start();
    // A refusal by this very machine may be reported before this returns.
    socket->connectToHost(address.host, address.port);
    return state != State::Closed;
}

// The state goes first: aborting reports disconnected(), which is then no drop.
void NetworkLink::close()
{
    state = State::Closed;
    connectTimer->stop();
    socket->abort();
}

QIODevice *NetworkLink::device() const
{
    return socket;
}

void NetworkLink::setReadBufferSize(qint64 bytes)
{
    socket->setReadBufferSize(bytes);
}

// A transparent server puts each segment on the RS-485 line as it comes; a
// request held back and merged with the next would reach the device as one
// broken frame. So every write goes out at once.
void NetworkLink::handleConnected()
{
    connectTimer->stop();
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    state = State::Connected;
    emit connected();
}

void NetworkLink::handleSocketError(QAbstractSocket::SocketError error)
{
    const QString reason = errorText(error);
    if (state == State::Connecting) {
        fail(reason);
    } else if (state == State::Connected) {
        close();
        emit dropped(reason);
    }
}

// A peer that closes is normally reported as an error first; this covers a
// close that comes without one.
void NetworkLink::handleDisconnected()
{
    if (state != State::Connected)
        return;
    close();
    emit dropped(tr("对方关闭了连接"));
}

void NetworkLink::fail(const QString &reason)
{
    close();
    emit failed(reason);
}

QString NetworkLink::errorText(QAbstractSocket::SocketError error) const
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return tr("对方拒绝连接（串口服务器未开启，或端口号不对）");
    case QAbstractSocket::HostNotFoundError:
        return tr("找不到主机 %1").arg(host);
    case QAbstractSocket::RemoteHostClosedError:
        return tr("对方关闭了连接");
    case QAbstractSocket::NetworkError:
        return tr("网络不通：%1").arg(socket->errorString());
    default:
        return socket->errorString();
    }
}
