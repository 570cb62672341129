#pragma once

#include <QDateTime>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTextStream>

// Streams log lines to a fresh "quick_<yyMMdd_HHmmss>.log" (with _2, _3, ...
// when that name is taken, so ticking twice within a second keeps both files),
// flushing after each line so the file is complete if the program stops.
// start() and stop() return the finished text for the hint under the table.
class QuickLog
{
public:
    QuickLog() = default;
    QuickLog(const QuickLog &) = delete;
    QuickLog &operator=(const QuickLog &) = delete;

    // Creates quickDir if missing, opens a new file there and writes the byte-order
    // mark and the header. A file still open is stopped first. The message (not
    // null) is "快速保存已开始，正在逐行写入：…" or why nothing is saved.
    bool start(const QString &quickDir, const QDateTime &now, QString *message);

    // The line and a line feed, flushed at once; counted. Nothing while closed.
    void writeLine(const QString &line);

    // Writes the footer with the line count and closes. False, without a
    // message, when nothing was open; else "快速保存已停止，共 n 行：…".
    bool stop(const QDateTime &now, QString *message);

    bool isOpen() const { return file.isOpen(); }
    // The current or last file, also after a failed open.
    QString path() const { return filePath; }
    // Lines written since the start; header and footer are not counted.
    int lineCount() const { return lines; }

private:
    QFile file;
    QTextStream stream; // declared after file: it flushes into it on destruction
    QString filePath;
    int lines = 0;
};

// The proposed name of a manual save: "log_<yyMMdd_HHmmss>.log".
QString manualLogFileName(const QDateTime &now);

// Writes the byte-order mark and each line followed by a line feed, in UTF-8.
// False when the file cannot be opened.
bool writeLogFile(const QString &path, const QStringList &lines);
