#pragma once

#include <QByteArray>
#include <QStringList>
#include <QTextCharFormat>

#include <deque>

class QPlainTextEdit;

// Line stores that keep only their newest lines, at a cost per line that
// does not grow once they are full.
namespace cappedlog {

// The newest lines up to a cap, held in UTF-8: log lines are mostly ASCII,
// and as QStrings a full history took about twice the memory.
class LineHistory
{
public:
    explicit LineHistory(int maxLines) : cap(maxLines) {}
    // Appends line, then drops the oldest lines beyond the cap.
    void append(const QString &line);
    bool isEmpty() const { return stored.empty(); }
    int size() const { return int(stored.size()); }
    // The lines, oldest first.
    QStringList lines() const;

private:
    int cap;
    std::deque<QByteArray> stored;
};

// Appends line as a new paragraph in format to view, which keeps at most its
// maximumBlockCount() blocks (no limit when 0); the oldest go first.
void appendLine(QPlainTextEdit *view, const QString &line, const QTextCharFormat &format = {});

} // namespace cappedlog
