#pragma once

#include "core/recording/recordingparser.h"

#include <QObject>
#include <QString>
#include <QVector>

#include <atomic>
#include <memory>

class QThread;
class QTimer;
class Recording;

// One recording file: read from disk in a worker thread, so that a day of samples
// never freezes the window, then, while following, read on once a second as the
// file grows (a run being recorded now). The recording belongs to the caller's
// thread once loaded() has come.
class RecordingLoader : public QObject
{
    Q_OBJECT
public:
    explicit RecordingLoader(QObject *parent = nullptr,
                             qint64 maxSamples = RecordingParser::defaultMaxSamples);
    // Cancels a reading still running and waits for its worker, which stops within one chunk.
    ~RecordingLoader() override;

    // Starts reading the file anew: progress() while reading, then loaded(), failed() or cancelled().
    void load(const QString &path);
    void cancel();
    bool isLoading() const;
    // While on, the file is read on every second and grew() tells of new samples.
    void setFollowing(bool on);
    bool isFollowing() const;
    // Reads what the file has gained since the last reading.
    void readNewBytes();

    QString path() const { return filePath; }
    // Valid after loaded(); empty before. The first run of a recording of several sensors.
    const Recording &recording() const;
    // Every run of the file, one per sensor: the recording alone for one sensor.
    QVector<const Recording *> runs() const;
    SkippedLines skippedLines() const;
    qint64 maxSamples() const { return sampleLimit; }

signals:
    void progress(int percent);
    void loaded();
    void failed(const QString &reason);
    void cancelled();
    void grew();

private:
    struct State;
    void readWhole(const std::shared_ptr<State> &fresh, int reading);
    void finishWorker();

    QString filePath;
    qint64 sampleLimit;
    std::shared_ptr<State> state;
    QThread *worker = nullptr;
    // Counts the loads: a report of an earlier one that was still queued is dropped.
    int readings = 0;
    // From load() until its last report has been taken here.
    bool loading = false;
    std::atomic<bool> cancelRequested{false};
    QTimer *followTimer;
};
