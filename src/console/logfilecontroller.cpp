/*
 * Connects the message log to log files in a logs folder beside the executable. The constructor
 * routes every log line into a QuickLog, which keeps a line only while a file is open. So the
 * quick-log checkbox just opens and closes that file, and the result is shown in the hint label. A
 * manual save writes the whole current log to a file the user picks; the save dialog and the
 * folder opener are replaceable functions with desktop defaults.
 */
#include "console/logfilecontroller.h"

#include "app/messagelog.h"
#include "app/windowtext.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QUrl>

namespace {

QString logsDir(const QString &sub = QString())
{
    // With a sub name the result is e.g. <application dir>/logs/quick; without one, it is the logs
    // folder itself.
    const QString logs = QCoreApplication::applicationDirPath() + QStringLiteral("/logs");
    return sub.isEmpty() ? logs : logs + QLatin1Char('/') + sub;
}

} // namespace

LogFileController::LogFileController(MessageLog *log, QAbstractButton *quickLogCheckBox, QLabel *hintLabel,
                                     QWidget *parentWindow)
    : QObject(parentWindow), messageLog(log), quickLogBox(quickLogCheckBox), hint(hintLabel),
      window(parentWindow)
{
    askSavePath = [parentWindow](const QString &caption, const QString &proposedPath,
                                 const QString &filters) {
        return QFileDialog::getSaveFileName(parentWindow, caption, proposedPath, filters);
    };
    openFolder = [](const QUrl &folder) { QDesktopServices::openUrl(folder); };
    messageLog->setLineSink([this](const QString &line) { quickLog.writeLine(line); });
}

void LogFileController::startQuickLog()
{
    QString message;
    const bool started =
        quickLog.start(logsDir(QStringLiteral("quick")), QDateTime::currentDateTime(), &message);
    hint->setText(message);
    // Unticking emits toggled, which in the window calls stopQuickLog; nothing is open, so stop
    // returns false and the failure message stays in the hint.
    if (!started)
        quickLogBox->setChecked(false);
}

void LogFileController::stopQuickLog()
{
    QString message;
    if (quickLog.stop(QDateTime::currentDateTime(), &message))
        hint->setText(message);
}

void LogFileController::saveLogManually()
{
    const QString title = WindowText::tr("保存日志");
    const QString manualDir = logsDir(QStringLiteral("manual"));
    if (!QDir().mkpath(manualDir)) {
        QMessageBox::warning(window, title, WindowText::tr("无法创建 logs\\manual 目录"));
        return;
    }
    const QStringList &lines = messageLog->logLines();
    // The folder is created before this check, so an empty log still leaves logs/manual behind.
    if (lines.isEmpty()) {
        QMessageBox::information(window, title, WindowText::tr("当前没有可保存的日志"));
        return;
    }
    const QString path =
        askSavePath(WindowText::tr("手动保存日志"),
                    manualDir + QLatin1Char('/') + manualLogFileName(QDateTime::currentDateTime()),
                    WindowText::tr("日志文件 (*.log);;文本文件 (*.txt)"));
    // An empty path means the dialog was cancelled; nothing is written.
    if (path.isEmpty())
        return;
    if (writeLogFile(path, lines))
        QMessageBox::information(window, title,
                                 WindowText::tr("已保存 %1 行到：\n%2")
                                     .arg(QString::number(lines.size()), QDir::toNativeSeparators(path)));
    else
        QMessageBox::warning(window, title, WindowText::tr("写入失败：%1").arg(path));
}

void LogFileController::openLogDir()
{
    const QString logs = logsDir();
    QDir().mkpath(logs); // best effort: the shell is asked to open it in any case
    openFolder(QUrl::fromLocalFile(logs));
}

void LogFileController::setSavePathChooser(SavePathChooser chooser)
{
    askSavePath = std::move(chooser);
}

void LogFileController::setFolderOpener(FolderOpener opener)
{
    openFolder = std::move(opener);
}
