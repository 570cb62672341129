/*
 * Writes samples to a CSV recording: a header, then one "time,value" row per sample, or for
 * several sensors one row per round with a cell per sensor column. start and startFile stop any
 * open recording, create the file and flush its header. Rows are buffered and flushed every 50
 * rows or after 2 s. Round samples gather in roundCells until a sample of another round arrives or
 * stop writes them. A failure returns false with a message that gives the rows the file holds.
 */
#include "core/sampling/csvrecorder.h"

#include "core/localclock.h"
#include "core/sampling/plotvalue.h"
#include "core/uniquepath.h"
#include "core/windowtext.h"

#include <QCoreApplication>
#include <QDir>

#include <algorithm>

namespace {

// With the next constant: a write is flushed on every 50th row, or on the first row at least 2000
// ms after the last flush.
constexpr int flushEveryRows = 50;
constexpr qint64 flushEveryMs = 2000;

QString valueHeader(const FieldSpec *plotField)
{
    if (!plotField)
        return QStringLiteral("数值");
    if (plotField->displayUnit.isEmpty())
        return plotField->name;
    return QStringLiteral("%1(%2)").arg(plotField->name, plotField->displayUnit);
}

// A sensor's name as a header cell: no separator or line break may split the
// column. An unnamed sensor's title is not translated: like "时间", a recording's
// header is the same in every language of the window and lmv-cli.
QString columnName(const SensorColumn &sensor)
{
    // simplified folds white space, line breaks included, into single spaces; an empty result
    // falls back to 从机 with the slave number.
    QString name = sensor.name.simplified();
    name.replace(QLatin1Char(','), QLatin1Char(' '));
    name.replace(QLatin1Char('"'), QLatin1Char('\''));
    return name.isEmpty() ? QStringLiteral("从机%1").arg(sensor.slave) : name;
}

} // namespace

QString csvFileStem(const QString &productId)
{
    return fileNameSafe(productId.toLower());
}

QString sampleTimeText(qint64 msecsSinceEpoch)
{
    return localclock::stampText(msecsSinceEpoch);
}

bool CsvRecorder::start(const QString &logsDir, const QString &productId, const FieldSpec *plotField,
                        const QDateTime &now, QString *message)
{
    stop(nullptr);
    if (!QDir().mkpath(logsDir)) {
        *message = WindowText::tr("无法创建 logs 目录，本次不记录 CSV");
        return false;
    }
    // The base name is the stem, "_distance_" and the start time as yyyyMMdd_HHmmss;
    // uniqueFilePath joins it to logsDir with the csv suffix.
    const QString baseName =
        QStringLiteral("%1_distance_%2")
            .arg(csvFileStem(productId), now.toString(QStringLiteral("yyyyMMdd_HHmmss")));
    return startFile(uniqueFilePath(logsDir, baseName, QStringLiteral("csv")), plotField, now, message);
}

bool CsvRecorder::startFile(const QString &path, const FieldSpec *plotField, const QDateTime &now,
                            QString *message)
{
    stop(nullptr);
    filePath = path;
    file = std::make_unique<LineFile>();
    // An earlier recording is never truncated, even if the name was taken meanwhile.
    if (!file->create(filePath)) {
        *message = WindowText::tr("打开 CSV 失败：%1").arg(file->errorString());
        return false;
    }
    // The field is copied, so the caller's pointer need not outlive the recording.
    field = plotField ? std::optional<FieldSpec>(*plotField) : std::nullopt;
    file->append(headerLine(plotField));
    roundCells.clear();
    rowsAdded = 0;
    // The header counts as the first flush, so the 2 s timer runs from the start time.
    lastFlushMs = now.toMSecsSinceEpoch();
    if (!file->flush()) {
        *message = failureMessage();
        return false;
    }
    *message = WindowText::tr("开始记录 CSV：%1").arg(QDir::toNativeSeparators(filePath));
    return true;
}

QString CsvRecorder::headerLine(const FieldSpec *plotField) const
{
    QString line = QStringLiteral("时间");
    if (!severalSensors())
        return line + QLatin1Char(',') + valueHeader(plotField);
    // e.g. sensors named A and unnamed slave 2 with a field 距离 in mm give "时间,A 距离(mm),从机2
    // 距离(mm)".
    for (const SensorColumn &sensor : columns)
        line += QLatin1Char(',') + columnName(sensor) + QLatin1Char(' ') + valueHeader(plotField);
    return line;
}

bool CsvRecorder::appendRow(const QString &timeText, quint32 raw, qint64 nowMs, QString *message)
{
    if (!isOpen())
        return true;
    return appendLine(timeText + QLatin1Char(',') + valueText(raw), nowMs, message);
}

bool CsvRecorder::appendLine(const QString &line, qint64 nowMs, QString *message)
{
    file->append(line);
    ++rowsAdded;
    // lastFlushMs moves only on a flush, so the time test measures from the last real flush.
    if (rowsAdded % flushEveryRows != 0 && nowMs - lastFlushMs < flushEveryMs)
        return true;
    lastFlushMs = nowMs;
    if (file->flush())
        return true;
    *message = failureMessage();
    return false;
}

bool CsvRecorder::appendSample(const Sample &sample, QString *message)
{
    if (severalSensors())
        return appendToRound(sample, message);
    return appendRow(sampleTimeText(sample.timeMs), sample.raw, sample.timeMs, message);
}

// A round asks each sensor once, so a sample whose cell is taken belongs to
// another round even without its number.
bool CsvRecorder::appendToRound(const Sample &sample, QString *message)
{
    if (!isOpen())
        return true;
    // The index of the column whose slave sent the sample; a sample of no known column is ignored.
    const auto column = int(std::find_if(columns.cbegin(), columns.cend(),
                                         [&](const SensorColumn &c) { return c.slave == sample.slave; }) -
                            columns.cbegin());
    if (column == columns.size())
        return true;
    // e.g. round 7 holds slave 1: a slave 2 sample of round 7 joins it, while a second slave 1
    // sample or any round 8 sample first writes round 7.
    const bool otherRound =
        !roundCells.isEmpty() && (sample.round != roundNumber || !roundCells[column].isNull());
    if (otherRound && !writeRound(message))
        return false;
    // A new round takes its number and row time from its first sample; resize leaves the other
    // cells null, written as empty cells.
    if (roundCells.isEmpty()) {
        roundCells.resize(columns.size());
        roundNumber = sample.round;
        roundTimeMs = sample.timeMs;
    }
    roundCells[column] = valueText(sample.raw);
    return true;
}

bool CsvRecorder::writeRound(QString *message)
{
    if (roundCells.isEmpty())
        return true;
    QString line = sampleTimeText(roundTimeMs);
    for (const QString &cell : qAsConst(roundCells))
        line += QLatin1Char(',') + cell;
    const qint64 timeMs = roundTimeMs;
    // Cleared before appending, so the round is written once whatever the flush does; the round's
    // own time drives the flush timer.
    roundCells.clear();
    return appendLine(line, timeMs, message);
}

bool CsvRecorder::stop(QString *message)
{
    if (!isOpen())
        return false;
    QString ignored;
    // The pending round goes out before closing; its error text is not kept.
    writeRound(&ignored);
    const bool closed = file->close();
    if (message) {
        *message = closed ? WindowText::tr("CSV 已保存（%1 行数据）：%2")
                                .arg(QString::number(rowCount()), QDir::toNativeSeparators(filePath))
                          : failureMessage();
    }
    // True whenever a recording was open, even when closing failed; the message tells which.
    return true;
}

int CsvRecorder::rowCount() const
{
    // The header line is not a data row; floored at 0 for a file that holds none.
    return file ? qMax(0, file->linesOnDisk() - 1) : 0;
}

QString CsvRecorder::failureMessage() const
{
    return WindowText::tr("CSV 记录已中止：写入 %1 失败（%2），文件中保留了 %3 行数据")
        .arg(QDir::toNativeSeparators(filePath), file->errorString(), QString::number(rowCount()));
}

QString CsvRecorder::valueText(quint32 raw) const
{
    return field ? formatPlotValue(*field, raw) : QString::number(raw);
}
