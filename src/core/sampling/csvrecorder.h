#pragma once

#include "core/linefile.h"
#include "core/product/productconfig.h"
#include "core/sampling/samplebuffer.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVector>

#include <memory>
#include <optional>

// The product id lower-cased, every character but ASCII letters, digits, '-'
// and '_' replaced by '_'. The id comes from a configuration file, so "../x"
// or a character a file name cannot hold must not reach the file system.
QString csvFileStem(const QString &productId);

// A sample's local time as the recordings, the chart's export and lmv-cli
// write it: "yyyy-MM-dd HH:mm:ss.zzz".
QString sampleTimeText(qint64 msecsSinceEpoch);

// A sensor's value column in a recording of several sensors.
struct SensorColumn
{
    int slave = 0;
    // Empty: the column is titled by the address.
    QString name;
};

// Records one sampling run to "<stem>_distance_<yyyyMMdd_HHmmss>.csv" (with
// _2, _3, ... when that name is taken): UTF-8 with a byte-order mark, a header
// line, then one "time,value" line per sample, line feeds only. With several
// sensors the header is "时间,从机1 <value title>,<name> <value title>,..." and
// each row holds one round of polls: the time of its first sample, then one
// cell per sensor, empty where that sensor gave no value in the round. A
// failed write ends the recording; the file keeps the whole rows that reached it.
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

    // Opens exactly this path in the same format; an existing file is never
    // touched, the start fails instead.
    bool startFile(const QString &path, const FieldSpec *plotField, const QDateTime &now, QString *message);
    // The sensors of the next start, in their polling order; fewer than two
    // keep the one-value format.
    void setSensorColumns(const QList<SensorColumn> &sensors) { columns = sensors; }

    // Adds "timeText,value"; pushes the rows to disk every 50 rows and
    // whenever 2000 ms have passed since the last push. Nothing while closed.
    // False when a push failed: the recording is closed then and the message
    // (not null) names the file, the reason and the rows it kept.
    bool appendRow(const QString &timeText, quint32 raw, qint64 nowMs, QString *message);
    // The row of a sample of the poll loop, at the time it was taken. With
    // several sensors the sample fills its sensor's cell of its round's row,
    // which is written once a sample of another round comes or at stop().
    bool appendSample(const Sample &sample, QString *message);

    // Closes the file. False, without a message, when nothing was open;
    // otherwise the message "CSV 已保存（n 行数据）：…", or the failure when
    // the last rows could not be written (hasFailed() tells).
    bool stop(QString *message);

    bool isOpen() const { return file && file->isOpen(); }
    bool hasFailed() const { return file && file->hasFailed(); }
    // The current or last file, also after a failed open.
    QString path() const { return filePath; }
    // Rows on disk; the header is not counted.
    int rowCount() const;

private:
    bool severalSensors() const { return columns.size() > 1; }
    QString headerLine(const FieldSpec *plotField) const;
    bool appendLine(const QString &line, qint64 nowMs, QString *message);
    bool appendToRound(const Sample &sample, QString *message);
    bool writeRound(QString *message);
    QString valueText(quint32 raw) const;
    QString failureMessage() const;

    // A new one per recording, so nothing of an earlier run can reach the next.
    std::unique_ptr<LineFile> file;
    std::optional<FieldSpec> field;
    QString filePath;
    int rowsAdded = 0;
    qint64 lastFlushMs = 0;
    QList<SensorColumn> columns;
    // The round being gathered: its number, its first sample's time and one cell per column.
    qint64 roundNumber = 0;
    qint64 roundTimeMs = 0;
    QVector<QString> roundCells;
};
