#pragma once

#include "product/productconfig.h"

#include <QDateTime>
#include <QFile>
#include <QString>
#include <QTextStream>

#include <optional>

// The product id lower-cased, every character but ASCII letters, digits, '-'
// and '_' replaced by '_'. The id comes from a configuration file, so "../x"
// or a character a file name cannot hold must not reach the file system.
QString csvFileStem(const QString &productId);

// Records one sampling run to "<stem>_distance_<yyyyMMdd_HHmmss>.csv" (with
// _2, _3, ... when that name is taken): UTF-8 with a byte-order mark, a header
// line, then one "time,value" line per sample, line feeds only.
//
// Each operation that the user should hear about returns its finished message
// text for the message log.
class CsvRecorder
{
public:
    CsvRecorder() = default;
    CsvRecorder(const CsvRecorder &) = delete;
    CsvRecorder &operator=(const CsvRecorder &) = delete;

    // Creates logsDir if missing and opens a new file there. A recording still
    // open is closed first without a message (call stop() before to get it).
    // Without a plot field the value column holds the raw value. The message is
    // "开始记录 CSV：…" on success, else why nothing is recorded; it must not be null.
    bool start(const QString &logsDir, const QString &productId, const FieldSpec *plotField,
               const QDateTime &now, QString *message);

    // Writes "timeText,value"; pushes the rows to disk every 50 rows and
    // whenever 2000 ms have passed since the last push. Nothing while closed.
    void appendRow(const QString &timeText, quint32 raw, qint64 nowMs);

    // Closes the file. False, without a message, when nothing was open;
    // otherwise the message "CSV 已保存（n 行数据）：…".
    bool stop(QString *message);

    bool isOpen() const { return file.isOpen(); }
    // The current or last file, also after a failed open.
    QString path() const { return filePath; }
    int rowCount() const { return rows; }

private:
    QString valueText(quint32 raw) const;

    QFile file;
    QTextStream stream; // declared after file: it flushes into it on destruction
    std::optional<FieldSpec> field;
    QString filePath;
    int rows = 0;
    qint64 lastFlushMs = 0;
};
