#include "core/sampling/csvrecorder.h"

#include "core/localclock.h"
#include "core/sampling/plotvalue.h"
#include "core/uniquepath.h"
#include "core/windowtext.h"

#include <QCoreApplication>
#include <QDir>

namespace {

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

} // namespace

QString csvFileStem(const QString &productId)
{
    return fileNameSafe(productId.toLower());
}

QString sampleTimeText(qint64 msecsSinceEpoch)
{
    return localclock::text(msecsSinceEpoch, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

bool CsvRecorder::start(const QString &logsDir, const QString &productId, const FieldSpec *plotField,
                        const QDateTime &now, QString *message)
{
    stop(nullptr);
    if (!QDir().mkpath(logsDir)) {
        *message = WindowText::tr("无法创建 logs 目录，本次不记录 CSV");
        return false;
    }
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
    field = plotField ? std::optional<FieldSpec>(*plotField) : std::nullopt;
    file->append(QStringLiteral("时间") + QLatin1Char(',') + valueHeader(plotField));
    rowsAdded = 0;
    lastFlushMs = now.toMSecsSinceEpoch();
    if (!file->flush()) {
        *message = failureMessage();
        return false;
    }
    *message = WindowText::tr("开始记录 CSV：%1").arg(QDir::toNativeSeparators(filePath));
    return true;
}

bool CsvRecorder::appendRow(const QString &timeText, quint32 raw, qint64 nowMs, QString *message)
{
    if (!isOpen())
        return true;
    file->append(timeText + QLatin1Char(',') + valueText(raw));
    ++rowsAdded;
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
    return appendRow(sampleTimeText(sample.timeMs), sample.raw, sample.timeMs, message);
}

bool CsvRecorder::stop(QString *message)
{
    if (!isOpen())
        return false;
    const bool closed = file->close();
    if (message) {
        *message = closed ? WindowText::tr("CSV 已保存（%1 行数据）：%2")
                                .arg(QString::number(rowCount()), QDir::toNativeSeparators(filePath))
                          : failureMessage();
    }
    return true;
}

int CsvRecorder::rowCount() const
{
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
