#pragma once

#include "core/publish/sampleoutbox.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

class QHostInfo;
class QSocketNotifier;
struct mosquitto;

// Sends the outbox's messages to one topic of an MQTT broker at QoS 1, in
// order, and takes each out of the outbox once the broker has acknowledged it.
// Runs on the event loop: libmosquitto's socket is watched by notifiers, its
// keep-alive by a timer, and a host name is looked up without blocking.
//
// A retained TOPIC/status says "online" while connected and "offline" after
// close(); the broker says "offline" for us (the last will) when the link
// breaks. A lost link is tried again after 0.5 s, doubling up to 5 s; the
// messages wait in the outbox meanwhile. A refused login gives up at once, as
// do an unknown host and a failed TLS handshake before the first connection.
class MqttPublisher : public QObject
{
    Q_OBJECT
public:
    struct Settings
    {
        QString host;
        int port = 1883;
        bool tls = false;
        QString caFile; // with tls; none: the system's CAs
        QString user;   // none when empty
        QString password;
        QString topic;
    };

    enum class Failure { LoginRefused, UnknownHost, Tls };

    static constexpr int firstRetryMs = 500;
    static constexpr int lastRetryMs = 5000;
    // Sent and not yet acknowledged at most: the broker's default of 20 would
    // throttle a queue of hours sent after a long outage.
    static constexpr int inFlightLimit = 100;
    static constexpr int keepAliveS = 30;
    static constexpr int connectTimeoutMs = 10000;
    // How long close() waits for the broker to take "offline".
    static constexpr int closeTimeoutMs = 3000;

    MqttPublisher(const Settings &settings, SampleOutbox &outbox, QObject *parent = nullptr);
    ~MqttPublisher() override;

    // A topic a message may be published on: no wildcards, no NUL, valid UTF-8.
    static bool isValidTopic(const QString &topic);

    void start();
    void publish(const QByteArray &payload, qint64 sampleTimeMs);
    // Says "offline", leaves the broker, and emits closed(); what was not
    // acknowledged stays in the outbox's spool.
    void close();

    bool isConnected() const { return sessionUp; }

signals:
    // The broker took the connection, the first time or again.
    void connected();
    // The link is lost or cannot be made; once until connected() again.
    void connectionLost(const QString &reason);
    // Given up; nothing more is sent.
    void failed(MqttPublisher::Failure failure, const QString &detail);
    void acknowledged(qint64 sampleTimeMs);
    // The outbox is empty after an acknowledgement.
    void allAcknowledged();
    void closed();

private:
    struct InFlight
    {
        qint64 id = 0;
        qint64 sampleTimeMs = 0;
    };

    void connectToBroker();
    void onHostLookedUp(const QHostInfo &info);
    void startSession(const QString &address);
    bool configureClient();
    void watchSocket();
    void onLoopResult(int result);
    void onConnack(int code);
    void onAck(int mid);
    void pump();
    void publishStatus(const char *status);
    void sessionEnded(int result);
    void sessionFailed(const QString &reason);
    void giveUp(Failure failure, const QString &detail);
    void endSession();
    void finishClose();
    QString describe(int result) const;

    static void connectCallback(struct mosquitto *, void *self, int code);
    static void publishCallback(struct mosquitto *, void *self, int mid);
    static void logCallback(struct mosquitto *, void *self, int level, const char *text);

    Settings settings;
    QByteArray topic;
    QByteArray statusTopic;
    SampleOutbox &outbox;
    struct mosquitto *client = nullptr;
    std::unique_ptr<QSocketNotifier> readNotifier;
    std::unique_ptr<QSocketNotifier> writeNotifier;
    QTimer miscTimer;
    QTimer retryTimer;
    QTimer connectTimer;
    QTimer closeTimer;
    QElapsedTimer attemptClock; // since the last connection attempt began
    QHash<int, InFlight> inFlight;
    int retryMs = firstRetryMs;
    int offlineMid = -1;
    bool sessionUp = false;
    bool everConnected = false;
    bool reportedDown = false;
    bool closing = false;
    bool ended = false;
    // What libmosquitto's callbacks told during the last loop call; acted
    // on after it returns, never inside it.
    int connackCode = -1;
    QList<int> acks;
    QString lastLogError;
};
