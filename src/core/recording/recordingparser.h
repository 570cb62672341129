#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>
#include <QtGlobal>

#include <deque>
#include <limits>

class Recording;

// Why a line of a recording was not taken.
enum class SkipReason {
    Unreadable, // not "yyyy-MM-dd HH:mm:ss.zzz,value": another program's CSV, garbage
    TooLong,    // longer than any line a recording holds
    Backwards,  // a time before the one of the previous sample
    TornLast,   // the last line has no line end: a writer stopped in mid-line
    Count
};

// What a reading left out: how many lines, why, and the first line numbers (1-based).
struct SkippedLines
{
    static constexpr int linesNamed = 10;

    qint64 total = 0;
    qint64 byReason[int(SkipReason::Count)] = {};
    QVector<qint64> firstLines;
    // Samples beyond the most a recording may hold in memory were not read.
    bool truncated = false;

    void add(SkipReason reason, qint64 lineNumber);
    bool isEmpty() const { return total == 0 && !truncated; }
    // One sentence for the viewer, e.g. "跳过 3 行（第 1、7、9 行）：无法识别 2 行，时间倒退 1 行"; empty
    // when nothing was skipped.
    QString text(qint64 maxSamples) const;
};

// Reads recordings as the CSV recorder writes them: an optional UTF-8 byte-order
// mark, an optional header "时间,<value title>", then "yyyy-MM-dd HH:mm:ss.zzz,<value>"
// lines ending in a line feed (a carriage return before it is allowed). Bytes come in
// pieces of any size; a line is read once its line feed has come, so a file that is
// still being written can be read on as it grows. Every other line is skipped and
// counted, and no line costs more than a bounded amount of memory.
//
// A recording of several sensors has one value column per sensor,
// "时间,<title 1>,<title 2>,...", and rows with one cell per column, empty where a
// sensor gave no value: each column becomes a run of its own, the first in the
// target, the others in otherRuns (left unread without it).
class RecordingParser
{
public:
    // Lines longer than this are not ours; they are skipped without being kept.
    static constexpr int maxLineBytes = 1024;
    // 10 million samples are 160 MB in memory, six days at 20 samples a second.
    static constexpr qint64 defaultMaxSamples = 10000000;

    explicit RecordingParser(Recording *target, qint64 maxSamples = defaultMaxSamples,
                             std::deque<Recording> *otherRuns = nullptr);

    void feed(const char *data, qint64 size);
    // True once the recording holds the most samples it may; later lines are not read.
    bool isFull() const { return skipped.truncated; }
    qint64 bytesFed() const { return fed; }
    qint64 maxSamples() const { return sampleLimit; }
    // The skipped lines, with the unfinished last line counted as torn when there is one.
    SkippedLines skippedLines() const;

private:
    void takeLine(const char *begin, const char *end);
    bool takeHeader(const char *begin, const char *end);
    // The cells of a row of several sensors; false when one is not a number or their count is wrong.
    bool takeCells(const char *begin, const char *end, qint64 timeMs);
    void appendValue(Recording *run, qint64 timeMs, double value, const char *text, const char *end);
    // Local time of "yyyy-MM-dd HH:mm:ss.zzz" in ms since the epoch; false when it is not one.
    bool parseTime(const char *text, qint64 *msecsSinceEpoch);
    qint64 utcOffsetMs(qint64 localMs);

    Recording *recording;
    std::deque<Recording> *moreRuns;
    // The value columns of the header; 1 without one.
    int columnCount = 1;
    qint64 lastRowMs = std::numeric_limits<qint64>::min();
    qint64 samplesTaken = 0;
    qint64 sampleLimit;
    QByteArray carried; // the bytes of an unfinished line, at most maxLineBytes
    bool carriedTooLong = false;
    qint64 fed = 0;
    qint64 lineNumber = 0;
    SkippedLines skipped;
    // The offset from UTC changes on a whole hour at most, so it is looked up once per hour.
    qint64 offsetHour = std::numeric_limits<qint64>::min();
    qint64 offsetMs = 0;
};
