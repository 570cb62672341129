/*
 * Writes one sampling run as a CSV file. start creates the directory, picks a free name, opens the
 * file without overwriting, and writes a byte-order mark and a header. appendRow adds rows and
 * pushes them to disk by count or by time. stop flushes, closes and reports the row count. The
 * plot field is copied at start, so every row of a run is formatted the same.
 */
#include "curve/csvrecorder.h"

#include "app/uniquepath.h"
#include "curve/plotvalue.h"

#include <QCoreApplication>
#include <QDir>

namespace {

// With flushEveryMs, this bounds how many rows a crash can lose: at most 50 rows, or 2 seconds'
// worth.
constexpr int flushEveryRows = 50;
constexpr qint64 flushEveryMs = 2000;

// The header is part of the file's format: it does not follow the interface language.
QString valueHeader(const FieldSpec *plotField)
{
    if (!plotField)
        return QStringLiteral("数值");
    if (plotField->displayUnit.isEmpty())
        return plotField->name;
    return QStringLiteral("%1(%2)").arg(plotField->name, plotField->displayUnit);
}

bool isFileNameSafe(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
           (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-') || c == QLatin1Char('_');
}

} // namespace

QString csvFileStem(const QString &productId)
{
    // Lower-cased first, so uppercase ASCII becomes allowed, and only lowercase has to be checked
    // below.
    QString stem = productId.toLower();
    for (QChar &c : stem) {
        if (!isFileNameSafe(c))
            c = QLatin1Char('_');
    }
    return stem;
}

bool CsvRecorder::start(const QString &logsDir, const QString &productId, const FieldSpec *plotField,
                        const QDateTime &now, QString *message)
{
    stop(nullptr);
    // mkpath also succeeds when the directory already exists.
    if (!QDir().mkpath(logsDir)) {
        *message = QCoreApplication::translate("MainWindow", "无法创建 logs 目录，本次不记录 CSV");
        return false;
    }
    // An id "AB/C" gives the stem "ab_c", so the base name is "ab_c_distance_" followed by the
    // timestamp.
    const QString baseName =
        QStringLiteral("%1_distance_%2")
            .arg(csvFileStem(productId), now.toString(QStringLiteral("yyyyMMdd_HHmmss")));
    filePath = uniqueFilePath(logsDir, baseName, QStringLiteral("csv"));
    file.setFileName(filePath);
    // NewOnly: an earlier recording is never truncated, even if the name was taken meanwhile.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        *message = QCoreApplication::translate("MainWindow", "打开 CSV 失败：%1").arg(file.errorString());
        return false;
    }
    field = plotField ? std::optional<FieldSpec>(*plotField) : std::nullopt;
    stream.setDevice(&file);
    stream.setCodec("UTF-8");
    // The mark at U+FEFF lets readers that look for it detect UTF-8.
    stream << QChar(0xFEFF) << QStringLiteral("时间") << ',' << valueHeader(plotField) << '\n';
    // Flushed at once, so the header is present even if no row follows.
    stream.flush();
    rows = 0;
    // appendRow's nowMs must use the same epoch-millisecond clock as this start time for the 2000
    // ms rule to hold.
    lastFlushMs = now.toMSecsSinceEpoch();
    *message =
        QCoreApplication::translate("MainWindow", "开始记录 CSV：%1").arg(QDir::toNativeSeparators(filePath));
    return true;
}

void CsvRecorder::appendRow(const QString &timeText, quint32 raw, qint64 nowMs)
{
    if (!file.isOpen())
        return;
    stream << timeText << ',' << valueText(raw) << '\n';
    ++rows;
    // Row 50, 100, ... flushes, as does any row 2000 ms or more after the last flush.
    if (rows % flushEveryRows == 0 || nowMs - lastFlushMs >= flushEveryMs) {
        lastFlushMs = nowMs;
        stream.flush();
        // stream.flush only hands text to QFile's buffer; file.flush passes it on to the operating
        // system.
        file.flush();
    }
}

bool CsvRecorder::stop(QString *message)
{
    if (!file.isOpen())
        return false;
    stream.flush();
    // Detached before closing, so the stream holds no pointer to a closed device.
    stream.setDevice(nullptr);
    file.close();
    // A null message is accepted here, as start's silent stop needs.
    if (message) {
        *message = QCoreApplication::translate("MainWindow", "CSV 已保存（%1 行数据）：%2")
                       .arg(QString::number(rows), QDir::toNativeSeparators(filePath));
    }
    return true;
}

QString CsvRecorder::valueText(quint32 raw) const
{
    // Without a plot field the raw value is written in decimal.
    return field ? formatPlotValue(*field, raw) : QString::number(raw);
}
