/*
 * Reads a recording file into a fresh State on a worker thread, then hands it to the caller's
 * thread in the last queued report; while following, a timer feeds the same parser whatever the
 * file gained past the bytes it has consumed. A count of loads and a cancel flag keep an earlier
 * worker's reading and reports from reaching the current state.
 */
#include "core/recording/recordingloader.h"

#include "core/diskfile.h"
#include "core/recording/recording.h"
#include "core/windowtext.h"

#include <QFile>
#include <QThread>
#include <QTimer>

namespace {
constexpr int chunkBytes = 1 << 20;
// What one follow tick reads at most, so that a file that jumped by gigabytes is
// taken in steps instead of one long stall.
constexpr qint64 maxBytesPerTick = 8 << 20;
constexpr int followIntervalMs = 1000;
} // namespace

struct RecordingLoader::State
{
    // The parser keeps pointers to this State's own recording and otherRuns; otherRuns is a deque,
    // so a run added later leaves the others where they are.
    explicit State(qint64 maxSamples) : parser(&recording, maxSamples, &otherRuns) {}
    qsizetype sampleCount() const;
    void updateGaps();

    Recording recording;
    std::deque<Recording> otherRuns;
    RecordingParser parser;
};

qsizetype RecordingLoader::State::sampleCount() const
{
    qsizetype count = recording.size();
    for (const Recording &run : otherRuns)
        count += run.size();
    return count;
}

void RecordingLoader::State::updateGaps()
{
    recording.updateGaps();
    for (Recording &run : otherRuns)
        run.updateGaps();
}

RecordingLoader::RecordingLoader(QObject *parent, qint64 maxSamples)
    : QObject(parent), sampleLimit(maxSamples), state(std::make_shared<State>(maxSamples)),
      followTimer(new QTimer(this))
{
    followTimer->setInterval(followIntervalMs);
    connect(followTimer, &QTimer::timeout, this, &RecordingLoader::readNewBytes);
}

RecordingLoader::~RecordingLoader()
{
    cancel();
    finishWorker();
}

void RecordingLoader::load(const QString &path)
{
    // The earlier worker is waited for before cancelRequested is cleared, so it cannot see the
    // flag reset and read on; ++readings then drops its queued reports.
    cancel();
    finishWorker();
    followTimer->stop();
    filePath = path;
    // Until the last report, recording() and runs() see this empty state; the worker fills fresh
    // instead.
    state = std::make_shared<State>(sampleLimit);
    cancelRequested = false;
    auto fresh = std::make_shared<State>(sampleLimit);
    loading = true;
    const int reading = ++readings;
    worker = QThread::create([this, fresh, reading] { readWhole(fresh, reading); });
    worker->start();
}

void RecordingLoader::cancel()
{
    cancelRequested = true;
}

bool RecordingLoader::isLoading() const
{
    return loading;
}

void RecordingLoader::setFollowing(bool on)
{
    if (on)
        followTimer->start();
    else
        followTimer->stop();
}

bool RecordingLoader::isFollowing() const
{
    return followTimer->isActive();
}

const Recording &RecordingLoader::recording() const
{
    return state->recording;
}

QVector<const Recording *> RecordingLoader::runs() const
{
    // The pointers lead into the current state, which load() and a finished load replace.
    QVector<const Recording *> all{&state->recording};
    for (const Recording &run : state->otherRuns)
        all.append(&run);
    return all;
}

SkippedLines RecordingLoader::skippedLines() const
{
    return state->parser.skippedLines();
}

// In the worker thread: everything it reports goes to this object's thread queued,
// and is dropped there once this object is gone or another load has begun. The
// last report ends the load.
void RecordingLoader::readWhole(const std::shared_ptr<State> &fresh, int reading)
{
    auto reportAs = [this, reading](bool last, auto call) {
        QMetaObject::invokeMethod(
            this,
            [this, reading, last, call] {
                if (reading != readings)
                    return;
                if (last)
                    loading = false;
                call();
            },
            Qt::QueuedConnection);
    };
    auto report = [&reportAs](auto call) { reportAs(false, call); };
    auto reportEnd = [&reportAs](auto call) { reportAs(true, call); };
    QFile file;
    QString reason;
    if (!diskfile::openRegular(&file, filePath, &reason)) {
        reportEnd([this, reason] { emit failed(reason); });
        return;
    }
    const qint64 size = file.size();
    QByteArray chunk(chunkBytes, Qt::Uninitialized);
    int shownPercent = -1;
    while (!cancelRequested && !fresh->parser.isFull()) {
        const qint64 read = file.read(chunk.data(), chunk.size());
        if (read < 0) {
            const QString error = file.errorString();
            reportEnd([this, error] { emit failed(error); });
            return;
        }
        if (read == 0)
            break;
        fresh->parser.feed(chunk.constData(), read);
        // Reported only when the percent changes: 3 MiB fed of a 10 MiB file is 30.
        const int percent = size > 0 ? int(qMin<qint64>(100, fresh->parser.bytesFed() * 100 / size)) : 100;
        if (percent != shownPercent) {
            shownPercent = percent;
            report([this, percent] { emit progress(percent); });
        }
    }
    // A cancel that came while the last chunk was read still ends as cancelled, not loaded.
    if (cancelRequested) {
        reportEnd([this] { emit cancelled(); });
        return;
    }
    // Gaps are computed in the worker, so the caller's thread only swaps the state in.
    fresh->updateGaps();
    reportEnd([this, fresh] {
        state = fresh;
        emit loaded();
    });
}

void RecordingLoader::finishWorker()
{
    if (!worker)
        return;
    worker->wait();
    delete worker;
    worker = nullptr;
}

void RecordingLoader::readNewBytes()
{
    // While loading, state is the empty one whose parser has fed nothing; following waits for
    // loaded().
    if (isLoading() || state->parser.isFull())
        return;
    QFile file;
    QString reason;
    if (!diskfile::openRegular(&file, filePath, &reason))
        return; // moved away or not yet back: tried again on the next tick
    const qint64 from = state->parser.bytesFed();
    // A file shorter than what was consumed was cut or replaced, so its bytes no longer continue
    // the parsed ones.
    if (file.size() < from) {
        setFollowing(false);
        emit failed(WindowText::tr("文件变短了，不再跟随：%1").arg(filePath));
        return;
    }
    if (file.size() == from || !file.seek(from))
        return;
    // A line cut at the read's end is carried by the parser to a later tick; a file 20 MiB longer
    // is taken as 8, 8 and 4 MiB over three ticks.
    const QByteArray bytes = file.read(qMin(file.size() - from, maxBytesPerTick));
    const qsizetype before = state->sampleCount();
    state->parser.feed(bytes.constData(), bytes.size());
    if (state->sampleCount() == before)
        return;
    state->updateGaps();
    emit grew();
}
