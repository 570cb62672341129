#pragma once

#include <QAbstractSocket>
#include <QObject>
#include <QString>

class QIODevice;
class QTcpSocket;
class QTimer;

// A TCP connection to a network serial server in transparent mode: the RTU
// bytes travel unchanged, so the channel reads and writes the socket as it
// would the serial port. Connecting takes a moment and is never waited for;
// its outcome comes back as connected() or failed(). Closing is always silent.
class NetworkLink : public QObject
{
    Q_OBJECT
public:
    // Below the 2 s between reconnection attempts, so an attempt has ended
    // before the next one starts. A server on the loopback or the local
    // network answers within milliseconds; 1.5 s still covers one lost SYN
    // (resent after 1 s).
    static constexpr int connectTimeoutMs = 1500;

    explicit NetworkLink(QObject *parent = nullptr);
    ~NetworkLink() override;

    // Starts connecting to "tcp://HOST:PORT", ending any earlier connection
    // first. False when it failed at once (failed() has been emitted), true
    // while under way or connected.
    bool connectTo(const QString &portName);
    void close();
    bool isConnected() const { return state == State::Connected; }
    QString portName() const { return name; }
    QIODevice *device() const;
    // At most this many received bytes wait unread; then TCP holds the rest back.
    void setReadBufferSize(qint64 bytes);

signals:
    void connected();
    // Connecting did not succeed; the link is closed.
    void failed(QString reason);
    // An established connection ended without close(); the link is closed.
    void dropped(QString reason);

private:
    enum class State { Closed, Connecting, Connected };

    void handleConnected();
    void handleSocketError(QAbstractSocket::SocketError error);
    void handleDisconnected();
    void fail(const QString &reason);
    QString errorText(QAbstractSocket::SocketError error) const;

    QTcpSocket *socket;
    QTimer *connectTimer;
    QString name;
    QString host;
    State state = State::Closed;
};
