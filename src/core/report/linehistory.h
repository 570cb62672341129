#pragma once

#include <QByteArray>
#include <QStringList>

#include <deque>

namespace cappedlog {

// The newest lines up to a cap, in little memory: lines are kept as UTF-8,
// and every linesPerBlock of them are compressed together (log lines repeat
// much, and as QStrings a full history took about 10 MiB).
class LineHistory
{
public:
    static constexpr int linesPerBlock = 256;

    explicit LineHistory(int maxLines) : cap(maxLines) {}
    // Appends line, then drops the oldest lines beyond the cap.
    void append(const QString &line);
    bool isEmpty() const { return count == 0; }
    int size() const { return count; }
    // The lines, oldest first.
    QStringList lines() const;

private:
    void dropOldest();

    int cap;
    int count = 0;
    // Full blocks, compressed, oldest first; the first may begin with lines
    // already beyond the cap, skipped until the whole block goes.
    std::deque<QByteArray> sealed;
    int skippedInFirst = 0;
    // The newest lines, not yet a full block.
    QByteArray open;
    int openLines = 0;
};

} // namespace cappedlog
