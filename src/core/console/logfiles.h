#pragma once

#include "core/linefile.h"
#include "core/livetext.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <memory>

// Streams log lines to a fresh "quick_<yyMMdd_HHmmss>.log" (with _2, _3, ...
// when that name is taken, so ticking twice within a second keeps both files),
// writing each line at once so the file is complete if the program stops.
// start() and stop() give the text for the hint under the table.
// A failed write ends the saving; the file keeps the lines that reached it.
class QuickLog
{
public:
    QuickLog() = default;
    QuickLog(const QuickLog &) = delete;
    QuickLog &operator=(const QuickLog &) = delete;

    // Creates quickDir if missing, opens a new file there and writes the byte-order
    // mark and the header. A file still open is stopped first. The message (not
    // null) is "快速保存已开始，正在逐行写入：…" or why nothing is saved.
    bool start(const QString &quickDir, const QDateTime &now, LiveText *message);

    // The line and a line feed, written at once; counted once on disk. Nothing
    // while closed. False when the write failed: the file is closed then, and
    // the message (not null) says which file, why and how many lines it kept.
    bool writeLine(const QString &line, LiveText *message);

    // Writes the footer with the line count and closes. False, without a
    // message, when nothing was open; else "快速保存已停止，共 n 行：…", or
    // the failure when the footer could not be written.
    bool stop(const QDateTime &now, LiveText *message);
    // A write to the current or last file failed.
    bool hasFailed() const;

    bool isOpen() const { return file && file->isOpen(); }
    // The current or last file, also after a failed open.
    QString path() const { return filePath; }
    // Lines on disk since the start; header and footer are not counted.
    int lineCount() const { return lines; }

private:
    LiveText failureMessage() const;

    // A new one per file, so nothing of an earlier file can reach the next.
    std::unique_ptr<LineFile> file;
    QString filePath;
    int lines = 0;
};

// The proposed name of a manual save: "log_<yyMMdd_HHmmss>.log".
QString manualLogFileName(const QDateTime &now);

// Writes the byte-order mark and each line followed by a line feed, in UTF-8,
// to a new file that takes the place of path only once all of it is on disk.
// False with *error, the system's text, when it cannot be written; an existing
// file at path then keeps what it held.
bool writeLogFile(const QString &path, const QStringList &lines, QString *error);
