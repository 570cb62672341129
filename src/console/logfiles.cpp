/*
 * Writes log lines to UTF-8 text files that start with a byte-order mark. On start, a QuickLog
 * first stops any file still open, then opens a new timestamped file and writes a header. Each
 * line is then appended, flushed at once and counted, and stop writes a footer with that count and
 * closes the file. The manual save writes a complete list of lines in one go, under a name built
 * from the same timestamp format.
 */
#include "console/logfiles.h"

#include "app/uniquepath.h"

#include <QCoreApplication>
#include <QDir>

namespace {

QString fileStamp(const QDateTime &when)
{
    return when.toString(QStringLiteral("yyMMdd_HHmmss"));
}

QString headerStamp(const QDateTime &when)
{
    return when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

void beginUtf8WithMark(QTextStream &stream)
{
    stream.setCodec("UTF-8");
    // Through the UTF-8 codec this character becomes the three-byte mark that tells editors the
    // encoding.
    stream << QChar(0xFEFF);
}

} // namespace

bool QuickLog::start(const QString &quickDir, const QDateTime &now, QString *message)
{
    stop(now, nullptr);
    if (!QDir().mkpath(quickDir)) {
        *message = QCoreApplication::translate("MainWindow", "无法创建 logs\\quick 目录");
        return false;
    }
    filePath = uniqueFilePath(quickDir, QStringLiteral("quick_") + fileStamp(now), QStringLiteral("log"));
    file.setFileName(filePath);
    // NewOnly: an earlier quick log is never overwritten, even if the name was taken meanwhile.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text | QIODevice::NewOnly)) {
        *message = QCoreApplication::translate("MainWindow", "快速保存失败：无法写入 %1")
                       .arg(QDir::toNativeSeparators(filePath));
        return false;
    }
    stream.setDevice(&file);
    beginUtf8WithMark(stream);
    // Header and footer lines belong to the file's format and stay in Chinese.
    stream << QStringLiteral("# 快速保存开始 %1（从勾选这一刻开始记录）\n").arg(headerStamp(now));
    stream.flush();
    // Reset after the header, so the footer counts only logged lines.
    lines = 0;
    *message = QCoreApplication::translate("MainWindow", "快速保存已开始，正在逐行写入：%1")
                   .arg(QDir::toNativeSeparators(filePath));
    return true;
}

void QuickLog::writeLine(const QString &line)
{
    if (!file.isOpen())
        return;
    stream << line << '\n';
    stream.flush();
    ++lines;
}

bool QuickLog::stop(const QDateTime &now, QString *message)
{
    if (!file.isOpen())
        return false;
    stream
        << QStringLiteral("# 快速保存结束 %1，本次共 %2 行\n").arg(headerStamp(now), QString::number(lines));
    stream.flush();
    // The stream is detached before the file closes, so it never flushes into a closed device.
    stream.setDevice(nullptr);
    file.close();
    if (message) {
        *message = QCoreApplication::translate("MainWindow", "快速保存已停止，共 %1 行：%2")
                       .arg(QString::number(lines), QDir::toNativeSeparators(filePath));
    }
    return true;
}

QString manualLogFileName(const QDateTime &now)
{
    return QStringLiteral("log_%1.log").arg(fileStamp(now));
}

bool writeLogFile(const QString &path, const QStringList &lines)
{
    QFile file(path);
    // Without NewOnly, an existing file of that name is truncated.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    QTextStream stream(&file);
    beginUtf8WithMark(stream);
    for (const QString &line : lines)
        stream << line << '\n';
    stream.flush();
    return true;
}
