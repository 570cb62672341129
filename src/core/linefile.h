#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// A text file written line by line: UTF-8 with a byte-order mark, line feeds
// only. Lines wait in memory until flush(); every write to the file is
// checked. On the first failure (disk full, file-size limit, device gone) the
// file is cut back to its last complete line and closed, so what stays on
// disk is whole, and the reason is kept. One object serves one file.
class LineFile
{
public:
    // A file-size limit (ulimit -f) would otherwise end the process with
    // SIGXFSZ on the first write beyond it; ignored, the write fails with
    // EFBIG and is reported like a full disk. Call once at start-up.
    static void reportFileSizeLimitAsWriteError();

    enum class Existing { Keep, Replace };

    LineFile() = default;
    LineFile(const LineFile &) = delete;
    LineFile &operator=(const LineFile &) = delete;

    // Creates the file and writes the byte-order mark. With Existing::Keep a
    // file of that name is never touched.
    bool create(const QString &path, Existing existing = Existing::Keep);
    void append(const QString &line);
    // Moves the waiting lines to the file. False once writing has failed.
    bool flush();
    // Flushes and closes. False when a write has failed.
    bool close();

    bool isOpen() const { return file.isOpen(); }
    // True once create() opened the file, even if a write then failed: only
    // then may the file differ from what was there before.
    bool wasOpened() const { return opened; }
    bool hasFailed() const { return failed; }
    // Complete lines on disk, the waiting ones not counted.
    int linesOnDisk() const { return linesWritten; }
    QString errorString() const { return error; }
    QString path() const { return file.fileName(); }

private:
    bool writeChecked(const QByteArray &bytes);
    void keepWholeLinesAndClose(const QByteArray &attempted, qint64 reached);

    QFile file;
    QByteArray waiting;
    qint64 bytesOnDisk = 0;
    int linesWritten = 0;
    bool opened = false;
    bool failed = false;
    QString error;
};
