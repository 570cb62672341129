/*
 * Connects the sample command to a broker: a SampleOutbox backed by the topic's spool file feeds
 * an MqttPublisher. start() opens the queue and begins connecting, publish() hands over each
 * sample, and end() starts a drain limited by a single-shot timer. The publisher's signals become
 * lines on standard error, and ended() is emitted either from failed() or after closed(), once all
 * samples are acknowledged or the drain time has run out.
 */
#include "cli/samplepublishing.h"

#include "cli/mqttoptions.h"

namespace cli {

// Members initialise in declaration order, so outbox exists before publisher is given it;
// reordering the fields would hand the publisher an unbuilt queue.
SamplePublishing::SamplePublishing(const MqttPublisher::Settings &given, QObject *parent)
    : QObject(parent), settings(given), outbox(mqttSpoolPath(given.topic)), publisher(given, outbox)
{
    drainTimer.setSingleShot(true);
    connect(&drainTimer, &QTimer::timeout, this, &SamplePublishing::close);
    connect(&publisher, &MqttPublisher::connected, this, [this] {
        // The %n plural count is an int, so the 64-bit queue count is capped at INT_MAX.
        err() << CliText::tr("connected to the broker %1:%2, %n sample(s) waiting", nullptr,
                             int(qMin<qint64>(outbox.pendingCount(), INT_MAX)))
                     .arg(settings.host)
                     .arg(settings.port)
              << '\n'
              << Qt::flush;
    });
    connect(&publisher, &MqttPublisher::connectionLost, this, [this](const QString &reason) {
        err() << CliText::tr("no connection to the broker %1:%2 (%3); the samples wait in the queue")
                     .arg(settings.host)
                     .arg(settings.port)
                     .arg(reason)
              << '\n'
              << Qt::flush;
    });
    // On a failure the publishing ends directly, without close(), and the pending drain is
    // stopped.
    connect(&publisher, &MqttPublisher::failed, this,
            [this](MqttPublisher::Failure kind, const QString &detail) {
                drainTimer.stop();
                emit ended(deviceFailure(mqttFailureText(kind, settings, detail)));
            });
    // Outside a drain an empty queue means nothing, so acknowledgements close the link only after
    // end().
    connect(&publisher, &MqttPublisher::allAcknowledged, this, [this] {
        if (ending)
            close();
    });
    connect(&publisher, &MqttPublisher::closed, this, [this] {
        reportQueueTroubles();
        // Anything still pending at close was not acknowledged within the drain and stays in the
        // spool file; with nothing left, the default failure outcome is emitted.
        const qint64 left = outbox.pendingCount();
        if (left > 0)
            failure = deviceFailure(
                CliText::tr(
                    "%n sample(s) not acknowledged by the broker within %1 s are kept for the next run",
                    nullptr, int(qMin<qint64>(left, INT_MAX)))
                    .arg(drainSeconds));
        emit ended(failure);
    });
}

SamplePublishing::~SamplePublishing() = default;

bool SamplePublishing::start(Outcome *outcome)
{
    QString error;
    if (!outbox.open(&error)) {
        *outcome = deviceFailure(CliText::tr("the queue for the broker cannot be used: %1").arg(error));
        return false;
    }
    // Lines the queue could not read as samples are only reported; they do not stop the start.
    if (outbox.skippedLineCount() > 0)
        err() << CliText::tr("%n line(s) of the queue file were no sample and are left out", nullptr,
                             int(qMin<qint64>(outbox.skippedLineCount(), INT_MAX)))
              << '\n';
    if (outbox.restoredCount() > 0)
        err() << CliText::tr("%n sample(s) left by an earlier run go to the broker first", nullptr,
                             int(qMin<qint64>(outbox.restoredCount(), INT_MAX)))
              << '\n';
    err() << Qt::flush;
    // Connecting starts only after the queue is open, so samples restored from an earlier run are
    // there to go first.
    publisher.start();
    return true;
}

void SamplePublishing::publish(const QByteArray &sampleJson, qint64 sampleTimeMs)
{
    publisher.publish(sampleJson, sampleTimeMs);
    // Each publish may overflow the queue or fail to write the spool file, so troubles are
    // reported right after it.
    reportQueueTroubles();
}

void SamplePublishing::end(int drainS)
{
    // A second end() is ignored, keeping the first drain time and timer.
    if (ending)
        return;
    ending = true;
    drainSeconds = drainS;
    if (outbox.pendingCount() == 0)
        close();
    else
        drainTimer.start(drainS * 1000);
}

void SamplePublishing::reportQueueTroubles()
{
    const qint64 dropped = outbox.takeDropped();
    if (dropped > 0)
        err() << CliText::tr("the queue for the broker is full: the %n oldest sample(s) were dropped",
                             nullptr, int(qMin<qint64>(dropped, INT_MAX)))
              << '\n'
              << Qt::flush;
    const QString spoolError = outbox.takeSpoolError();
    if (!spoolError.isEmpty())
        err() << CliText::tr("the queue file cannot be written (%1); samples wait in memory").arg(spoolError)
              << '\n'
              << Qt::flush;
}

void SamplePublishing::close()
{
    // Stopping the timer keeps a drain timeout from calling close() again after an early close.
    drainTimer.stop();
    publisher.close();
}

} // namespace cli
