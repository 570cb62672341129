#pragma once

#include <QByteArray>
#include <QFile>
#include <QLockFile>
#include <QString>

#include <deque>
#include <memory>
#include <optional>

// The samples on their way to a broker, in the order they were taken, until
// the broker has acknowledged each. A bounded head waits in memory; while the
// broker is away everything waits in a spool file instead, one message per
// line, so that a run that is killed meanwhile leaves its queue to the next
// run with the same file. When the bound is reached the oldest waiting
// messages are dropped and counted.
//
//   head (memory, oldest, some of them sent) -> spool file -> tail (memory)
//
// The tail is used only while the spool cannot be written (a full or
// read-only disk), so that nothing is lost as long as memory lasts.
class SampleOutbox
{
public:
    struct Limits
    {
        // Samples in memory while the broker takes them: over 3 minutes at 10 Hz.
        int memory = 2000;
        // Samples waiting at most: about 28 hours at 10 Hz, some 150 MB of spool.
        qint64 total = 1000000;
    };

    struct Message
    {
        qint64 id = 0;
        QByteArray payload;
        qint64 sampleTimeMs = 0; // 0 for a message an earlier run left
    };

    // A spool line longer than this is no message of ours.
    static constexpr int maxLineBytes = 64 * 1024;

    explicit SampleOutbox(const QString &spoolPath);
    SampleOutbox(const QString &spoolPath, Limits limits);
    ~SampleOutbox();
    SampleOutbox(const SampleOutbox &) = delete;
    SampleOutbox &operator=(const SampleOutbox &) = delete;

    // Locks the spool for this run and takes what an earlier run left in it.
    // False with *error when another run holds it or it cannot be read.
    bool open(QString *error);
    // Messages an earlier run left, and its lines that were no message.
    qint64 restoredCount() const { return restored; }
    qint64 skippedLineCount() const { return skippedLines; }

    void add(const QByteArray &payload, qint64 sampleTimeMs);
    // The oldest message not yet sent, now counted as sent.
    std::optional<Message> nextToSend();
    void acknowledge(qint64 id);
    // Online, the head fills from the spool and new messages stay in memory.
    // Offline (as at the start), every unacknowledged message goes to the
    // spool whole, in order, to be sent again by this run or the next: call it
    // when no message is in flight any more.
    void setOnline(bool online);

    // Messages not yet acknowledged.
    qint64 pendingCount() const;
    // Messages dropped for the bound since the last call.
    qint64 takeDropped();
    // Why the spool could not be written or read, once per failure.
    QString takeSpoolError();

    QString spoolPath() const { return path; }

private:
    struct Entry
    {
        Message message;
        bool sent = false;
        bool fromSpool = false;
    };

    bool appendToSpool(const QByteArray &payload);
    void refillHead();
    std::optional<QByteArray> readSpoolLine();
    void removeSpoolWhenRead();
    void dropOldest();
    bool rewriteSpool();
    void removeSpool();
    void openAppend();
    void noteSpoolFailure(const QString &reason);

    QString path;
    Limits limits;
    std::unique_ptr<QLockFile> lock;
    std::deque<Entry> head;
    std::deque<Entry> tail;
    QFile appendFile;
    QFile readFile;
    qint64 readOffset = 0; // where the first unread spool line starts
    qint64 spoolLines = 0; // unread lines
    bool online = false;
    bool spoolWritable = true;
    qint64 nextId = 1;
    qint64 dropped = 0;
    qint64 restored = 0;
    qint64 skippedLines = 0;
    QString spoolError;
};
