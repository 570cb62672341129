/*
 * Writes each sampling run to a CSV file. The sampler's started and stopped signals open and close
 * the file. The buffer's samplesArrived signal makes recordNewSamples turn the samples this reader
 * has not yet taken into rows. start builds one value column per polled sensor from the names set
 * beforehand. Every outcome goes to the event report: a log line on success, an error otherwise.
 */
#include "core/sampling/samplerecorder.h"

#include "core/product/productconfig.h"
#include "core/report/eventreport.h"
#include "core/sampling/plotvalue.h"
#include "core/sampling/sampler.h"

#include <QDateTime>

SampleRecorder::SampleRecorder(Sampler &sampler, const ProductConfig &config, EventReport &report,
                               QString csvDir, QObject *parent)
    : QObject(parent), polls(sampler), buffer(sampler.buffer()), product(config), log(report),
      logsDir(std::move(csvDir))
{
    setObjectName(QStringLiteral("sampleRecorder"));
    connect(&sampler, &Sampler::started, this, &SampleRecorder::start);
    connect(&sampler, &Sampler::stopped, this, &SampleRecorder::stop);
    connect(&buffer, &SampleBuffer::samplesArrived, this, &SampleRecorder::recordNewSamples);
}

void SampleRecorder::start()
{
    // A start while a file is still open finishes that file first, with its own message, before
    // the new one opens.
    stop();
    if (logsDir.isEmpty())
        return;
    reader = buffer.newReader();
    QList<SensorColumn> columns;
    // A sensor without a set name gets an empty QString from QMap::value, so its column is still
    // written.
    for (const int slave : polls.sensors())
        columns.append({slave, sensorNames.value(slave)});
    csv.setSensorColumns(columns);
    QString message;
    if (csv.start(logsDir, product.id, plotFieldSpec(product), QDateTime::currentDateTime(), &message))
        log.appendLog(message);
    else
        log.reportError(message);
}

void SampleRecorder::stop()
{
    QString message;
    if (!csv.stop(&message))
        return;
    if (csv.hasFailed())
        log.reportError(message);
    else
        log.appendLog(message);
}

// Read as each sample arrives, so the ring never overtakes this reader.
void SampleRecorder::recordNewSamples()
{
    // The samples are taken from the buffer even when no file is open; a later file never sees
    // them.
    const SampleBuffer::Taken taken = buffer.takeNew(reader);
    for (const Sample &sample : taken.samples) {
        QString message;
        // Checked for each sample: once the file is closed, the rest of this batch is dropped.
        if (!csv.isOpen())
            return;
        if (!csv.appendSample(sample, &message))
            log.reportError(message);
    }
}
