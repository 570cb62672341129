#pragma once

#include "core/sampling/csvrecorder.h"
#include "core/sampling/samplebuffer.h"

#include <QMap>
#include <QObject>
#include <QString>

class EventReport;
class ProductConfig;
class Sampler;

// Records each sampling run to its own CSV file in csvDir: a new file when a
// run starts, one row per sample read from the sampler's buffer, the file
// closed when the run ends. A pause for a write keeps the file open. What
// happens to the file is told through the event report; a failed recording
// stops only the file, never the run. Without a csvDir nothing is recorded.
// With several sensors each gets its own value column.
class SampleRecorder : public QObject
{
public:
    SampleRecorder(Sampler &sampler, const ProductConfig &product, EventReport &report, QString csvDir,
                   QObject *parent = nullptr);

    // Closes the recording now, telling so; nothing when none is open.
    void stop();
    // The names of the sensors by address, for the columns from the next run on.
    void setSensorNames(const QMap<int, QString> &names) { sensorNames = names; }
    // The file of the run recorded now, or of the last one; empty before the first.
    QString recordingPath() const { return csv.path(); }

private:
    void start();
    void recordNewSamples();

    Sampler &polls;
    SampleBuffer &buffer;
    SampleBuffer::Reader reader;
    const ProductConfig &product;
    EventReport &log;
    QString logsDir;
    CsvRecorder csv;
    QMap<int, QString> sensorNames;
};
