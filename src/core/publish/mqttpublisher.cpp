/*
 * Keeps one libmosquitto client alive on the Qt event loop and feeds it the outbox's messages.
 * connectToBroker resolves the host if needed, startSession builds and configures a client and
 * connects without blocking, and watchSocket hands the socket to notifiers whose loop calls end in
 * onLoopResult. The library's callbacks only record the CONNACK code, acknowledged message ids and
 * error log text; onLoopResult acts on them once the loop call has returned. pump moves messages
 * into inFlight, keyed by message id, until the limit, and onAck removes each from the outbox.
 * Every failure path goes through endSession; sessionFailed schedules a retry with backoff, while
 * giveUp stops for good.
 */
#include "core/publish/mqttpublisher.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QSocketNotifier>

#include <mosquitto.h>
#include <mqtt_protocol.h>

#include <cerrno>
#include <cstring>

namespace {

// The library once per process; it stays until the process ends.
void initLibrary()
{
    // A function-local static is initialised only on the first call, so the library is set up once
    // however many publishers exist; its result is not checked.
    static const int initialised = mosquitto_lib_init();
    Q_UNUSED(initialised)
}

constexpr int loopPackets = 100;
constexpr const char *systemCaFolder = "/etc/ssl/certs";

} // namespace

MqttPublisher::MqttPublisher(const Settings &given, SampleOutbox &box, QObject *parent)
    : QObject(parent), settings(given), topic(given.topic.toUtf8()),
      statusTopic((given.topic + QStringLiteral("/status")).toUtf8()), outbox(box)
{
    initLibrary();
    miscTimer.setInterval(1000);
    retryTimer.setSingleShot(true);
    connectTimer.setSingleShot(true);
    closeTimer.setSingleShot(true);
    // mosquitto_loop_misc does the keep-alive work between reads and writes; its result is judged
    // like theirs.
    connect(&miscTimer, &QTimer::timeout, this, [this] {
        if (client)
            onLoopResult(mosquitto_loop_misc(client));
    });
    connect(&retryTimer, &QTimer::timeout, this, &MqttPublisher::connectToBroker);
    connect(&connectTimer, &QTimer::timeout, this, [this] {
        sessionFailed(QStringLiteral("no answer from the broker within %1 s").arg(connectTimeoutMs / 1000));
    });
    connect(&closeTimer, &QTimer::timeout, this, &MqttPublisher::finishClose);
}

MqttPublisher::~MqttPublisher()
{
    endSession();
}

bool MqttPublisher::isValidTopic(const QString &candidate)
{
    const QByteArray bytes = candidate.toUtf8();
    // The check can run before any publisher is built, so the library is set up here too.
    initLibrary();
    // A leading '$' is refused because such topics belong to the broker;
    // mosquitto_pub_topic_check2 refuses wildcards, so "plant/+/x" fails.
    return !bytes.isEmpty() && !bytes.startsWith('$') && !candidate.contains(QChar(0)) &&
           mosquitto_pub_topic_check2(bytes.constData(), size_t(bytes.size())) == MOSQ_ERR_SUCCESS &&
           mosquitto_validate_utf8(bytes.constData(), bytes.size()) == MOSQ_ERR_SUCCESS;
}

void MqttPublisher::start()
{
    connectToBroker();
}

void MqttPublisher::publish(const QByteArray &payload, qint64 sampleTimeMs)
{
    outbox.add(payload, sampleTimeMs);
    pump();
}

void MqttPublisher::close()
{
    if (closing)
        return;
    closing = true;
    retryTimer.stop();
    // Without a session there is nobody to say "offline" to, so closing finishes at once.
    if (!sessionUp) {
        finishClose();
        return;
    }
    publishStatus("offline");
    // onAck finishes the close when the broker acknowledges "offline"; this timer finishes it
    // anyway after 3 s.
    closeTimer.start(closeTimeoutMs);
}

// An address is taken as it is; a name is looked up first, without blocking
// the loop. With TLS the name itself goes to the library, which checks the
// broker's certificate against it.
void MqttPublisher::connectToBroker()
{
    if (closing)
        return;
    // Started before any lookup, so the lookup's time counts toward the retry delay.
    attemptClock.start();
    if (!QHostAddress(settings.host).isNull())
        startSession(settings.host);
    else
        QHostInfo::lookupHost(settings.host, this, &MqttPublisher::onHostLookedUp);
}

void MqttPublisher::onHostLookedUp(const QHostInfo &info)
{
    if (closing)
        return;
    if (info.error() != QHostInfo::NoError || info.addresses().isEmpty()) {
        // A name that never resolved is a mistake; one that did may come
        // back, and a resolver that cannot be reached yet (a station that
        // boots) may answer later.
        if (info.error() == QHostInfo::HostNotFound && !everConnected)
            giveUp(Failure::UnknownHost, info.errorString());
        else
            sessionFailed(info.errorString());
        return;
    }
    startSession(settings.tls ? settings.host : info.addresses().constFirst().toString());
}

void MqttPublisher::startSession(const QString &address)
{
    // this is the callbacks' user data, which is how the static callbacks find the publisher.
    client = mosquitto_new(nullptr, true, this);
    if (!client) {
        sessionFailed(describe(MOSQ_ERR_NOMEM));
        return;
    }
    // On failure configureClient has already called giveUp, which destroyed the client.
    if (!configureClient())
        return;
    const int result =
        mosquitto_connect_async(client, address.toUtf8().constData(), settings.port, keepAliveS);
    if (result != MOSQ_ERR_SUCCESS) {
        sessionEnded(result);
        return;
    }
    watchSocket();
    // onConnack stops this timer; without a CONNACK in 10 s the attempt counts as failed.
    connectTimer.start(connectTimeoutMs);
    miscTimer.start();
}

bool MqttPublisher::configureClient()
{
    mosquitto_int_option(client, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    mosquitto_max_inflight_messages_set(client, inFlightLimit);
    mosquitto_connect_callback_set(client, &MqttPublisher::connectCallback);
    mosquitto_publish_callback_set(client, &MqttPublisher::publishCallback);
    mosquitto_log_callback_set(client, &MqttPublisher::logCallback);
    if (!settings.user.isEmpty())
        mosquitto_username_pw_set(client, settings.user.toUtf8().constData(),
                                  settings.password.isEmpty() ? nullptr
                                                              : settings.password.toUtf8().constData());
    // 7 is the length of "offline"; the will is retained at QoS 1, matching publishStatus.
    mosquitto_will_set(client, statusTopic.constData(), 7, "offline", 1, true);
    if (settings.tls) {
        // Without a CA of its own the broker's certificate is checked against the system's.
        const QByteArray caFile = QFile::encodeName(settings.caFile);
        const int result =
            mosquitto_tls_set(client, caFile.isEmpty() ? nullptr : caFile.constData(),
                              caFile.isEmpty() ? systemCaFolder : nullptr, nullptr, nullptr, nullptr);
        if (result != MOSQ_ERR_SUCCESS) {
            giveUp(
                Failure::Tls,
                QStringLiteral("the CA file %1 cannot be used: %2").arg(settings.caFile, describe(result)));
            return false;
        }
    }
    return true;
}

void MqttPublisher::watchSocket()
{
    const int socket = mosquitto_socket(client);
    // The read notifier is always on; the write notifier only while the library has bytes queued,
    // since a connected socket is almost always writable and would fire constantly.
    readNotifier = std::make_unique<QSocketNotifier>(socket, QSocketNotifier::Read);
    writeNotifier = std::make_unique<QSocketNotifier>(socket, QSocketNotifier::Write);
    connect(readNotifier.get(), &QSocketNotifier::activated, this,
            [this] { onLoopResult(mosquitto_loop_read(client, loopPackets)); });
    connect(writeNotifier.get(), &QSocketNotifier::activated, this,
            [this] { onLoopResult(mosquitto_loop_write(client, loopPackets)); });
    writeNotifier->setEnabled(mosquitto_want_write(client));
}

// Acts on what the callbacks noted during a loop call, then on its result.
void MqttPublisher::onLoopResult(int result)
{
    // std::exchange resets the code to -1, so each CONNACK is acted on once.
    if (connackCode >= 0)
        onConnack(std::exchange(connackCode, -1));
    // The ids are moved out first; onAck may close and destroy the client, so it is checked before
    // each one.
    const QList<int> acked = std::exchange(acks, {});
    for (int mid : acked) {
        if (!client)
            return;
        onAck(mid);
    }
    if (!client)
        return;
    // A negative socket after a successful call means the library closed the connection itself.
    if (result != MOSQ_ERR_SUCCESS || mosquitto_socket(client) < 0) {
        sessionEnded(result == MOSQ_ERR_SUCCESS ? MOSQ_ERR_CONN_LOST : result);
        return;
    }
    writeNotifier->setEnabled(mosquitto_want_write(client));
}

// Before the first connection an unknown host or a failed TLS handshake is a
// mistake in the settings, not a broker that is away.
void MqttPublisher::sessionEnded(int result)
{
    // For a TLS failure the last error-level log line, when there is one, is reported instead of
    // the generic code text.
    if (result == MOSQ_ERR_TLS && !everConnected)
        giveUp(Failure::Tls, lastLogError.isEmpty() ? describe(result) : lastLogError);
    else if (result == MOSQ_ERR_EAI && !everConnected)
        giveUp(Failure::UnknownHost, describe(result));
    else
        sessionFailed(describe(result));
}

void MqttPublisher::onConnack(int code)
{
    connectTimer.stop();
    // Bad credentials or no authorisation cannot improve by retrying; other refusals are retried.
    if (code == CONNACK_REFUSED_BAD_USERNAME_PASSWORD || code == CONNACK_REFUSED_NOT_AUTHORIZED) {
        giveUp(Failure::LoginRefused, QString::fromUtf8(mosquitto_connack_string(code)));
        return;
    }
    if (code != CONNACK_ACCEPTED) {
        sessionFailed(QString::fromUtf8(mosquitto_connack_string(code)));
        return;
    }
    sessionUp = true;
    everConnected = true;
    reportedDown = false;
    // A good connection resets the backoff, so the next loss starts again at 0.5 s.
    retryMs = firstRetryMs;
    publishStatus("online");
    outbox.setOnline(true);
    emit connected();
    pump();
}

void MqttPublisher::onAck(int mid)
{
    if (mid == offlineMid) {
        finishClose();
        return;
    }
    const auto found = inFlight.find(mid);
    if (found == inFlight.end())
        return; // the status
    const InFlight message = *found;
    inFlight.erase(found);
    outbox.acknowledge(message.id);
    emit acknowledged(message.sampleTimeMs);
    if (outbox.pendingCount() == 0)
        emit allAcknowledged();
    pump();
}

void MqttPublisher::pump()
{
    // With 100 messages unacknowledged the loop stops; each acknowledgement frees one slot and
    // calls pump again.
    while (sessionUp && !closing && inFlight.size() < inFlightLimit) {
        const std::optional<SampleOutbox::Message> message = outbox.nextToSend();
        if (!message)
            break;
        int mid = 0;
        const int result = mosquitto_publish(client, &mid, topic.constData(), message->payload.size(),
                                             message->payload.constData(), 1, false);
        if (result != MOSQ_ERR_SUCCESS) {
            sessionFailed(describe(result));
            return;
        }
        // The message id maps the broker's acknowledgement back to the outbox entry.
        inFlight.insert(mid, {message->id, message->sampleTimeMs});
    }
    // publish calls pump between sessions too, when there is no client or notifier.
    if (client && writeNotifier)
        writeNotifier->setEnabled(mosquitto_want_write(client));
}

void MqttPublisher::publishStatus(const char *status)
{
    int mid = 0;
    mosquitto_publish(client, &mid, statusTopic.constData(), int(std::strlen(status)), status, 1, true);
    // Remembered so onAck can tell the acknowledgement of "offline" apart and finish the close.
    if (std::strcmp(status, "offline") == 0)
        offlineMid = mid;
}

// Everything not acknowledged waits in the outbox for the next connection.
void MqttPublisher::sessionFailed(const QString &reason)
{
    endSession();
    // A failure while closing ends the close rather than scheduling a retry.
    if (closing) {
        finishClose();
        return;
    }
    if (!reportedDown) {
        reportedDown = true;
        emit connectionLost(reason);
    }
    // Attempts begin at most retryMs apart, however long the last one took
    // to fail: a broker that is back is found within the longest delay.
    retryTimer.start(int(qMax<qint64>(0, retryMs - attemptClock.elapsed())));
    retryMs = qMin(retryMs * 2, lastRetryMs);
}

void MqttPublisher::giveUp(Failure failure, const QString &detail)
{
    endSession();
    // closing blocks later attempts and lookup answers; ended makes finishClose do nothing, so
    // closed() never follows failed().
    closing = true;
    ended = true;
    retryTimer.stop();
    emit failed(failure, detail);
}

void MqttPublisher::endSession()
{
    connectTimer.stop();
    miscTimer.stop();
    closeTimer.stop();
    readNotifier.reset();
    writeNotifier.reset();
    if (client) {
        mosquitto_destroy(client);
        client = nullptr;
    }
    // Failed attempts that never connected leave the outbox's online state alone.
    const bool hadMessagesOut = sessionUp || !inFlight.isEmpty();
    sessionUp = false;
    inFlight.clear();
    acks.clear();
    connackCode = -1;
    if (hadMessagesOut)
        outbox.setOnline(false);
}

void MqttPublisher::finishClose()
{
    if (ended)
        return;
    ended = true;
    // DISCONNECT is written out before the client is destroyed; a clean disconnect keeps the
    // broker from publishing the will.
    if (client && sessionUp) {
        mosquitto_disconnect(client);
        mosquitto_loop_write(client, loopPackets);
    }
    endSession();
    // Unlike endSession, this tells the outbox unconditionally.
    outbox.setOnline(false);
    emit closed();
}

QString MqttPublisher::describe(int result) const
{
    // MOSQ_ERR_ERRNO means the cause is in errno, not in a library code.
    if (result == MOSQ_ERR_ERRNO)
        return QString::fromLocal8Bit(std::strerror(errno));
    return QString::fromUtf8(mosquitto_strerror(result));
}

void MqttPublisher::connectCallback(struct mosquitto *, void *self, int code)
{
    // Callbacks run inside loop calls, so they only record; onLoopResult acts afterwards.
    static_cast<MqttPublisher *>(self)->connackCode = code;
}

void MqttPublisher::publishCallback(struct mosquitto *, void *self, int mid)
{
    // Ids of status messages arrive here too; onAck ignores those not in inFlight.
    static_cast<MqttPublisher *>(self)->acks.append(mid);
}

void MqttPublisher::logCallback(struct mosquitto *, void *self, int level, const char *text)
{
    // Only error-level lines are kept, and each replaces the previous one.
    if (level == MOSQ_LOG_ERR)
        static_cast<MqttPublisher *>(self)->lastLogError = QString::fromUtf8(text);
}
