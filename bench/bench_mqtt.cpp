// The publisher at 10 Hz against a mosquitto of its own on 127.0.0.1, with the
// broker stopped for a while in the middle of the run: samples lost, the time
// from the broker's return to the publisher's reconnection, and the latency
// from a sample to its acknowledgement while the broker is up.
// Usage: bench_mqtt [run seconds, default 600] [outage seconds, default 60]
#include "benchsupport.h"
#include "core/publish/mqttpublisher.h"
#include "core/publish/sampleoutbox.h"
#include "core/sampling/samplejson.h"
#include "support/brokerprocess.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int sampleIntervalMs = 100; // 10 Hz
const QString topic = QStringLiteral("bench/lmv");

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

QByteArray samplePayload(qint64 seq, qint64 timeMs)
{
    Sample sample;
    sample.timeMs = timeMs;
    sample.raw = quint32(1234 + seq % 40);
    sample.value = sample.raw / 1000.0;
    return sampleJson(seq, sample, {QStringLiteral("m"), 1, QStringLiteral("LMV")});
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // std::atoi gives 0 for a non-numeric argument, so a bad run length fails the check below and
    // exits with 2.
    const int runS = argc > 1 ? std::atoi(argv[1]) : 600;
    const int outageS = argc > 2 ? std::atoi(argv[2]) : 60;
    // The outage must be shorter than the run so that the broker is up at both ends. A zero outage
    // is allowed and runs the benchmark without stopping the broker.
    if (runS <= 0 || outageS < 0 || outageS >= runS) {
        std::fprintf(stderr, "usage: bench_mqtt [run seconds > outage seconds] [outage seconds]\n");
        return 2;
    }
    BrokerProcess broker;
    if (!broker.start()) {
        std::fprintf(stderr, "broker: %s\n", qPrintable(broker.errorString()));
        return 1;
    }
    // The subscriber is listening before the first tick, so every published sample can reach it.
    TopicSubscriber subscriber;
    if (!subscriber.start(broker.port(), topic))
        return 1;
    QTemporaryDir spoolDir;
    SampleOutbox outbox(spoolDir.filePath(QStringLiteral("queue.jsonl")));
    QString error;
    if (!outbox.open(&error)) {
        std::fprintf(stderr, "outbox: %s\n", qPrintable(error));
        return 1;
    }
    MqttPublisher::Settings settings;
    settings.host = QStringLiteral("127.0.0.1");
    settings.port = broker.port();
    settings.topic = topic;
    MqttPublisher publisher(settings, outbox);

    qint64 published = 0;
    qint64 outageFromMs = 0;  // the broker stopped
    qint64 returnedMs = 0;    // it listens again
    qint64 reconnectedMs = 0; // the publisher is connected again
    std::vector<double> latenciesMs;
    // Samples taken between the stop and the reconnection are left out, because their latency
    // would include the time spent queued through the outage.
    QObject::connect(&publisher, &MqttPublisher::acknowledged, [&](qint64 sampleTimeMs) {
        // While the broker is up: taken before the stop, or after the reconnection.
        const bool duringOutage =
            outageFromMs && sampleTimeMs >= outageFromMs && (!reconnectedMs || sampleTimeMs < reconnectedMs);
        if (sampleTimeMs > 0 && !duringOutage)
            latenciesMs.push_back(double(nowMs() - sampleTimeMs));
    });
    QObject::connect(&publisher, &MqttPublisher::connected, [&] {
        // The first connection after the broker's return is the only one recorded. The publisher's
        // initial connection and any later reconnections are ignored.
        if (returnedMs && !reconnectedMs)
            reconnectedMs = nowMs();
    });

    QTimer ticks;
    ticks.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        // published doubles as the sample's sequence number, so the numbers run from 1 to
        // published.
        ++published;
        const qint64 t = nowMs();
        publisher.publish(samplePayload(published, t), t);
    });
    // The outage sits in the middle of the run, rounded down to whole seconds. With the defaults,
    // (600 - 60) / 2 = 270 s. With 10 and 3, 7 / 2 = 3 s.
    const int outageStartMs = (runS - outageS) / 2 * 1000;
    QTimer::singleShot(outageStartMs, [&] {
        // With no outage, returnedMs and reconnectedMs stay 0, and the reconnection line is not
        // printed.
        if (outageS == 0)
            return;
        broker.stop();
        outageFromMs = nowMs();
    });
    QTimer::singleShot(outageStartMs + outageS * 1000, [&] {
        if (outageS == 0)
            return;
        if (!broker.restart())
            std::fprintf(stderr, "broker restart: %s\n", qPrintable(broker.errorString()));
        // returnedMs is set even when the restart fails. The publisher then never reconnects and
        // the report shows -1.
        returnedMs = nowMs();
    });
    // qWaitFor keeps the event loop running, so the publisher can drain its outbox after the ticks
    // stop.
    QTimer::singleShot(runS * 1000, [&] {
        ticks.stop();
        // Up to a minute for the acknowledgements, then for the subscriber.
        if (!QTest::qWaitFor([&] { return outbox.pendingCount() == 0; }, 60000))
            std::fprintf(stderr, "not every sample was acknowledged within a minute\n");
        if (!subscriber.waitForPayloads(int(published), 60000))
            std::fprintf(stderr, "the subscriber did not get every sample within a minute\n");
        app.quit();
    });
    publisher.start();
    ticks.start(sampleIntervalMs);
    app.exec();

    QSet<qint64> received;
    qint64 outOfOrder = 0;
    qint64 last = 0;
    const QList<QByteArray> payloads = subscriber.payloads();
    for (const QByteArray &payload : payloads) {
        // A payload without a readable "seq" gives 0. It is then counted as received but never as
        // out of order.
        const qint64 seq =
            QJsonDocument::fromJson(payload).object().value(QStringLiteral("seq")).toVariant().toLongLong();
        // Only a first arrival below the highest seq so far counts as out of order, and a repeat
        // does not. For arrivals 1, 3, 2, 3, the 2 counts once and the second 3 is a repeat.
        if (seq < last && !received.contains(seq))
            ++outOfOrder;
        last = qMax(last, seq);
        received.insert(seq);
    }
    std::printf("bench_mqtt: %d s at 10 Hz, broker stopped for %d s after %d s\n", runS, outageS,
                outageStartMs / 1000);
    // Repeats are payloads minus distinct seqs. Lost is published minus distinct seqs, so it stays
    // 0 only if every sample arrived at least once.
    std::printf(
        "samples published %lld, received %lld (%lld repeats), lost %lld (goal 0), out of order %lld\n",
        published, qint64(received.size()), qint64(payloads.size()) - received.size(),
        published - received.size(), outOfOrder);
    std::printf("still queued at the end %lld\n", outbox.pendingCount());
    if (outageS > 0)
        std::printf("reconnected %.2f s after the broker's return (goal <= 5 s)\n",
                    reconnectedMs ? (reconnectedMs - returnedMs) / 1000.0 : -1.0);
    // The 1.0 quantile is the largest latency.
    std::printf("sample -> acknowledgement while the broker is up, %zu samples: p50 %.1f ms, p95 %.1f ms "
                "(goal <= 200 ms), max %.1f ms\n",
                latenciesMs.size(), bench::quantile(latenciesMs, 0.5), bench::quantile(latenciesMs, 0.95),
                bench::quantile(latenciesMs, 1.0));
    return 0;
}
