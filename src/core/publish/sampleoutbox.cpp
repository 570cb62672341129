#include "core/publish/sampleoutbox.h"

#include "core/diskfile.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>

#include <algorithm>
#include <utility>

namespace {

// A line of ours is one JSON object; a line cut short by a crash, or anything
// else that found its way into the file, is not sent.
bool isMessage(const QByteArray &line)
{
    if (line.isEmpty() || line.size() > SampleOutbox::maxLineBytes)
        return false;
    QJsonParseError error;
    return QJsonDocument::fromJson(line, &error).isObject() && error.error == QJsonParseError::NoError;
}

// The next whole line from file without its line feed; nullopt at the end. A
// line beyond maxLineBytes is read to its end and given back empty.
std::optional<QByteArray> readLine(QFile &file)
{
    if (file.atEnd())
        return std::nullopt;
    QByteArray line = file.readLine(SampleOutbox::maxLineBytes + 2);
    if (line.endsWith('\n')) {
        line.chop(1);
        return line;
    }
    // Too long, or the last line was never finished: skip to its end.
    while (!file.atEnd() && !line.endsWith('\n'))
        line = file.readLine(SampleOutbox::maxLineBytes + 2);
    return QByteArray();
}

} // namespace

SampleOutbox::SampleOutbox(const QString &spoolPath) : SampleOutbox(spoolPath, Limits()) {}

SampleOutbox::SampleOutbox(const QString &spoolPath, Limits bounds) : path(spoolPath), limits(bounds) {}

SampleOutbox::~SampleOutbox()
{
    if (online)
        setOnline(false);
}

bool SampleOutbox::open(QString *error)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    lock = std::make_unique<QLockFile>(path + QStringLiteral(".lock"));
    if (!lock->tryLock(0)) {
        qint64 pid = 0;
        QString host;
        QString application;
        lock->getLockInfo(&pid, &host, &application);
        *error = lock->error() == QLockFile::LockFailedError
                     ? QStringLiteral("%1 is in use by process %2").arg(path).arg(pid)
                     : QStringLiteral("%1.lock cannot be created").arg(path);
        return false;
    }
    if (!QFileInfo::exists(path))
        return true;
    if (!diskfile::openRegular(&readFile, path, error)) {
        *error = QStringLiteral("%1: %2").arg(path, *error);
        return false;
    }
    while (const std::optional<QByteArray> line = readLine(readFile)) {
        if (isMessage(*line))
            ++spoolLines;
        else
            ++skippedLines;
    }
    readFile.close();
    restored = spoolLines;
    // Only whole messages stay, and new lines never follow a torn one.
    if (skippedLines > 0 && !rewriteSpool()) {
        *error = takeSpoolError();
        return false;
    }
    if (pendingCount() > limits.total)
        dropOldest();
    return true;
}

void SampleOutbox::add(const QByteArray &payload, qint64 sampleTimeMs)
{
    Entry entry{{nextId++, payload, sampleTimeMs}};
    if (online && spoolLines == 0 && tail.empty() && head.size() < size_t(limits.memory))
        head.push_back(entry);
    else if (tail.empty() && spoolWritable && appendToSpool(payload))
        ++spoolLines;
    else
        tail.push_back(entry);
    if (pendingCount() > limits.total)
        dropOldest();
}

std::optional<SampleOutbox::Message> SampleOutbox::nextToSend()
{
    if (!online)
        return std::nullopt;
    auto unsent = std::find_if(head.begin(), head.end(), [](const Entry &entry) { return !entry.sent; });
    if (unsent == head.end()) {
        refillHead();
        unsent = std::find_if(head.begin(), head.end(), [](const Entry &entry) { return !entry.sent; });
        if (unsent == head.end())
            return std::nullopt;
    }
    unsent->sent = true;
    return unsent->message;
}

void SampleOutbox::acknowledge(qint64 id)
{
    // The head is in the order of its ids.
    const auto found = std::lower_bound(head.begin(), head.end(), id, [](const Entry &entry, qint64 wanted) {
        return entry.message.id < wanted;
    });
    if (found == head.end() || found->message.id != id)
        return;
    head.erase(found);
    removeSpoolWhenRead();
}

void SampleOutbox::setOnline(bool isOnline)
{
    online = isOnline;
    for (Entry &entry : head)
        entry.sent = false;
    if (online)
        refillHead();
    else
        rewriteSpool();
}

qint64 SampleOutbox::pendingCount() const
{
    return qint64(head.size()) + spoolLines + qint64(tail.size());
}

qint64 SampleOutbox::takeDropped()
{
    return std::exchange(dropped, 0);
}

QString SampleOutbox::takeSpoolError()
{
    return std::exchange(spoolError, QString());
}

bool SampleOutbox::appendToSpool(const QByteArray &payload)
{
    if (!appendFile.isOpen())
        openAppend();
    if (!appendFile.isOpen())
        return false;
    const qint64 before = appendFile.size();
    const QByteArray line = payload + '\n';
    if (appendFile.write(line) == line.size() && appendFile.flush())
        return true;
    // A full disk may have taken part of the line: the file keeps whole lines only.
    const QString reason = appendFile.errorString();
    appendFile.resize(before);
    appendFile.close();
    noteSpoolFailure(reason);
    return false;
}

void SampleOutbox::openAppend()
{
    appendFile.setFileName(path);
    if (!appendFile.open(QIODevice::WriteOnly | QIODevice::Append))
        noteSpoolFailure(appendFile.errorString());
}

void SampleOutbox::noteSpoolFailure(const QString &reason)
{
    spoolWritable = false;
    spoolError = QStringLiteral("%1: %2").arg(path, reason);
}

void SampleOutbox::refillHead()
{
    while (online && head.size() < size_t(limits.memory)) {
        if (spoolLines > 0) {
            const std::optional<QByteArray> line = readSpoolLine();
            if (line && isMessage(*line))
                head.push_back({{nextId++, *line, 0}, false, true});
        } else if (!tail.empty()) {
            Entry entry = tail.front();
            tail.pop_front();
            entry.message.id = nextId++; // keeps the head in the order of its ids
            head.push_back(entry);
        } else {
            break;
        }
    }
    removeSpoolWhenRead();
}

std::optional<QByteArray> SampleOutbox::readSpoolLine()
{
    if (!readFile.isOpen()) {
        QString reason;
        if (!diskfile::openRegular(&readFile, path, &reason)) {
            spoolError = QStringLiteral("%1: %2").arg(path, reason);
            spoolLines = 0; // what cannot be read cannot be sent
            return std::nullopt;
        }
    }
    readFile.seek(readOffset);
    const std::optional<QByteArray> line = readLine(readFile);
    readOffset = readFile.pos();
    --spoolLines;
    if (!line)
        spoolLines = 0;
    return line;
}

// Once every line was read and the messages taken from it are acknowledged,
// the spool goes: a run killed before then sends them again rather than
// losing them.
void SampleOutbox::removeSpoolWhenRead()
{
    if (!online || spoolLines > 0 || !QFileInfo::exists(path))
        return;
    if (std::any_of(head.cbegin(), head.cend(), [](const Entry &entry) { return entry.fromSpool; }))
        return;
    removeSpool();
}

// The oldest waiting messages go, a hundredth of the bound at a time so that
// a full queue is not rewritten on every new sample; messages in flight stay.
void SampleOutbox::dropOldest()
{
    qint64 toDrop = std::max<qint64>(pendingCount() - limits.total, limits.total / 100);
    const qint64 before = pendingCount();
    for (auto it = head.begin(); it != head.end() && toDrop > 0;) {
        if (it->sent) {
            ++it;
        } else {
            it = head.erase(it);
            --toDrop;
        }
    }
    for (; toDrop > 0 && spoolLines > 0; --toDrop)
        readSpoolLine();
    for (; toDrop > 0 && !tail.empty(); --toDrop)
        tail.pop_front();
    dropped += before - pendingCount();
    // Offline the spool is the whole queue: the dropped lines leave it too.
    if (!online)
        rewriteSpool();
}

// Every unacknowledged message in order into a new spool that replaces the
// old one only when written whole; with none, the spool goes. Only while no
// message is in flight: the head is on disk afterwards.
bool SampleOutbox::rewriteSpool()
{
    if (pendingCount() == 0) {
        removeSpool();
        return true;
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile spool(path);
    bool written = spool.open(QIODevice::WriteOnly);
    qint64 lines = 0;
    const auto writeLine = [&](const QByteArray &payload) {
        written = written && spool.write(payload + '\n') == payload.size() + 1;
        ++lines;
    };
    for (const Entry &entry : head)
        writeLine(entry.message.payload);
    QFile old;
    QString reason;
    if (spoolLines > 0 && diskfile::openRegular(&old, path, &reason) && old.seek(readOffset)) {
        while (const std::optional<QByteArray> line = readLine(old)) {
            if (isMessage(*line))
                writeLine(*line);
        }
    }
    for (const Entry &entry : tail)
        writeLine(entry.message.payload);
    if (!written || !spool.commit()) {
        noteSpoolFailure(spool.errorString());
        return false;
    }
    readFile.close();
    appendFile.close();
    head.clear();
    tail.clear();
    readOffset = 0;
    spoolLines = lines;
    spoolWritable = true;
    return true;
}

void SampleOutbox::removeSpool()
{
    readFile.close();
    appendFile.close();
    QFile::remove(path);
    readOffset = 0;
    spoolWritable = true;
}
