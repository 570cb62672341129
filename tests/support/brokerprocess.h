#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A mosquitto broker of its own for one test: on 127.0.0.1 only, on a free
// port, with its configuration and persistence in a temporary folder. It can
// be stopped and started again on the same port with its sessions and queued
// messages kept. The process always ends with the object.
class BrokerProcess
{
public:
    struct Options
    {
        QString passwordUser; // with a password: anonymous clients are refused
        QString password;
        QString caFile; // with certFile and keyFile: the listener speaks TLS
        QString certFile;
        QString keyFile;
    };

    BrokerProcess();
    ~BrokerProcess();
    BrokerProcess(const BrokerProcess &) = delete;
    BrokerProcess &operator=(const BrokerProcess &) = delete;

    // Writes the configuration and starts; false with errorString().
    bool start(const Options &options = Options());
    // Ends the broker as a service stop does (it saves its persistence).
    bool stop();
    // The broker again, same port, same folder.
    bool restart();

    int port() const { return listenPort; }
    QString folder() const { return directory.path(); }
    QString errorString() const { return error; }
    // What the broker wrote to its log so far.
    QString log() const;

private:
    bool launch();

    QTemporaryDir directory;
    QProcess process;
    int listenPort = 0;
    QString error;
};

// mosquitto_sub with a persistent session (QoS 1), so that what is published
// while it or the broker is away reaches it later. Its lines: "TOPIC PAYLOAD".
class TopicSubscriber
{
public:
    TopicSubscriber() = default;
    ~TopicSubscriber();
    TopicSubscriber(const TopicSubscriber &) = delete;
    TopicSubscriber &operator=(const TopicSubscriber &) = delete;

    // Subscribes and waits for the broker's confirmation; extra arguments go
    // to mosquitto_sub (--cafile ...).
    bool start(int port, const QString &topic, const QStringList &extraArgs = {});
    // The payloads received on the topic itself, in order.
    QList<QByteArray> payloads();
    // Waits until at least count payloads have come.
    bool waitForPayloads(int count, int timeoutMs);

private:
    void readOutput();

    QProcess process;
    QString subscribedTopic;
    QByteArray partial;
    QList<QByteArray> received;
    bool subscribed = false;
};
