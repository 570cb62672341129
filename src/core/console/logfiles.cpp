/*
 * QuickLog keeps one LineFile open and flushes after every line, taking its line count from what
 * the file holds on disk, while writeLogFile builds a whole UTF-8 file in memory and hands it to
 * diskfile::replaceWhole. Messages are LiveText closures that call WindowText::tr each time they
 * run, and they capture their values by copy so a later start cannot change them. stop writes the
 * footer and closes the file.
 */
#include "core/console/logfiles.h"

#include "core/diskfile.h"
#include "core/uniquepath.h"
#include "core/windowtext.h"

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

} // namespace

bool QuickLog::start(const QString &quickDir, const QDateTime &now, LiveText *message)
{
    // Passing null as the message ends the earlier file with its footer, and only this call's own
    // result sets the message.
    stop(now, nullptr);
    if (!QDir().mkpath(quickDir)) {
        *message = LiveText([] { return WindowText::tr("无法创建 logs\\quick 目录"); });
        return false;
    }
    filePath = uniqueFilePath(quickDir, QStringLiteral("quick_") + fileStamp(now), QStringLiteral("log"));
    file = std::make_unique<LineFile>();
    lines = 0;
    if (!file->create(filePath)) {
        *message = LiveText([path = filePath] {
            return WindowText::tr("快速保存失败：无法写入 %1").arg(QDir::toNativeSeparators(path));
        });
        return false;
    }
    // Header and footer lines belong to the file's format and stay in Chinese.
    file->append(QStringLiteral("# 快速保存开始 %1（从勾选这一刻开始记录）").arg(headerStamp(now)));
    // The header is flushed at once, so a file that cannot take its first line is reported here
    // and not at the first log line.
    if (!file->flush()) {
        *message = failureMessage();
        return false;
    }
    *message = LiveText([path = filePath] {
        return WindowText::tr("快速保存已开始，正在逐行写入：%1").arg(QDir::toNativeSeparators(path));
    });
    return true;
}

bool QuickLog::writeLine(const QString &line, LiveText *message)
{
    if (!isOpen())
        return true;
    file->append(line);
    const bool flushed = file->flush();
    // The count is read back from the file, not incremented here, so it matches what the file
    // holds. For example, the header plus 3 written lines gives 3.
    lines = qMax(0, file->linesOnDisk() - 1); // the header is not a log line
    if (flushed)
        return true;
    *message = failureMessage();
    return false;
}

bool QuickLog::stop(const QDateTime &now, LiveText *message)
{
    if (!isOpen())
        return false;
    file->append(QStringLiteral("# 快速保存结束 %1，本次共 %2 行")
                     .arg(headerStamp(now), QString::number(lineCount())));
    const bool closed = file->close();
    if (message) {
        *message = closed ? LiveText([count = lineCount(), path = filePath] {
            return WindowText::tr("快速保存已停止，共 %1 行：%2")
                .arg(QString::number(count), QDir::toNativeSeparators(path));
        })
                          : failureMessage();
    }
    // Returns true even when close failed; the failure reaches the caller through the message or
    // hasFailed.
    return true;
}

bool QuickLog::hasFailed() const
{
    return file && file->hasFailed();
}

LiveText QuickLog::failureMessage() const
{
    // Dereferences file, which is set on every path that calls this, because each one follows the
    // make_unique in start.
    return LiveText([path = filePath, error = file->errorString(), count = lineCount()] {
        return WindowText::tr("快速保存已中止：写入 %1 失败（%2），文件中保留了 %3 行")
            .arg(QDir::toNativeSeparators(path), error, QString::number(count));
    });
}

QString manualLogFileName(const QDateTime &now)
{
    return QStringLiteral("log_%1.log").arg(fileStamp(now));
}

bool writeLogFile(const QString &path, const QStringList &lines, QString *error)
{
    // The UTF-8 byte-order mark comes first, then each line with a trailing line feed. An empty
    // list gives a file holding only the mark.
    QByteArray content("\xEF\xBB\xBF");
    for (const QString &line : lines) {
        content += line.toUtf8();
        content += '\n';
    }
    return diskfile::replaceWhole(path, content, error);
}
