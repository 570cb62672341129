#pragma once

#include "cli/clicommon.h"
#include "core/publish/mqttpublisher.h"
#include "core/publish/sampleoutbox.h"

#include <QObject>
#include <QTimer>

#include <memory>

namespace cli {

// The sample command's broker: each sample's JSON goes to the publisher, the
// link's loss and return and the queue's troubles are told on standard error,
// and the end waits for the acknowledgements.
class SamplePublishing : public QObject
{
    Q_OBJECT
public:
    explicit SamplePublishing(const MqttPublisher::Settings &settings, QObject *parent = nullptr);
    ~SamplePublishing() override;

    // Takes the queue an earlier run left and starts connecting; false with
    // *outcome when the queue is held by another run or cannot be read.
    bool start(Outcome *outcome);
    void publish(const QByteArray &sampleJson, qint64 sampleTimeMs);
    // Waits up to drainS seconds for every sample to be acknowledged, then
    // leaves the broker; ended() follows, a failure unless all were.
    void end(int drainS);

signals:
    // The publishing has ended: after end(), or on its own when it gave up.
    void ended(const Outcome &outcome);

private:
    void reportQueueTroubles();
    void close();

    MqttPublisher::Settings settings;
    SampleOutbox outbox;
    MqttPublisher publisher;
    QTimer drainTimer;
    int drainSeconds = 0;
    Outcome failure;
    bool ending = false;
};

} // namespace cli
