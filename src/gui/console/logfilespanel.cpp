/*
 * Connects the window's message log to files under the logs folder. The constructor sends each
 * finished log line to writeQuickLogLine and makes ticking the quick-log box start or stop the
 * QuickLog. A failure to start or to write unticks the box and reports the error to the log.
 * saveLogManually writes a copy of the log's lines to a path the user picks, and openLogDir hands
 * the logs folder to the shell. The dialog and the shell are reached only through askSavePath and
 * openFolder.
 */
#include "gui/console/logfilespanel.h"

#include "core/windowtext.h"
#include "gui/messagelog.h"
#include "gui/paramhint.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QUrl>

LogFilesPanel::LogFilesPanel(MessageLog *log, QAbstractButton *quickLogCheckBox, ParamHint *hintLine,
                             QString logsDir, QWidget *parentWindow)
    : QObject(parentWindow), messageLog(log), quickLogBox(quickLogCheckBox), hint(hintLine),
      window(parentWindow), logs(std::move(logsDir))
{
    askSavePath = [parentWindow](const QString &caption, const QString &proposedPath,
                                 const QString &filters) {
        return QFileDialog::getSaveFileName(parentWindow, caption, proposedPath, filters);
    };
    openFolder = [](const QUrl &folder) { QDesktopServices::openUrl(folder); };
    // From here on the log calls back into this panel for every line. A box that is already ticked
    // at construction opens no file until it is toggled.
    messageLog->setLineSink([this](const QString &line) { writeQuickLogLine(line); });
    connect(quickLogBox, &QAbstractButton::toggled, this, [this](bool on) {
        if (on)
            startQuickLog();
        else
            stopQuickLog();
    });
}

QString LogFilesPanel::logsSubDir(const char *name) const
{
    return logs + QLatin1Char('/') + QLatin1String(name);
}

void LogFilesPanel::startQuickLog()
{
    LiveText message;
    const bool started = quickLog.start(logsSubDir("quick"), QDateTime::currentDateTime(), &message);
    hint->show(message);
    if (started)
        return;
    // If the box is ticked, unticking it here emits toggled(false), so stopQuickLog also runs.
    messageLog->reportError(message.text());
    quickLogBox->setChecked(false);
}

void LogFilesPanel::stopQuickLog()
{
    LiveText message;
    // A false return leaves the hint and the log untouched.
    if (!quickLog.stop(QDateTime::currentDateTime(), &message))
        return;
    hint->show(message);
    // Only a stop that failed goes to the log as an error; a normal close only shows its message
    // in the hint.
    if (quickLog.hasFailed())
        messageLog->reportError(message.text());
}

// The file is closed before the failure is reported, so the report itself
// does not come back here.
void LogFilesPanel::writeQuickLogLine(const QString &line)
{
    LiveText message;
    if (!quickLog.writeLine(line, &message))
        reportQuickLogFailure(message);
}

void LogFilesPanel::reportQuickLogFailure(const LiveText &message)
{
    hint->show(message);
    quickLogBox->setChecked(false);
    messageLog->reportError(message.text());
}

void LogFilesPanel::saveLogManually()
{
    const QString title = WindowText::tr("保存日志");
    const QString manualDir = logsSubDir("manual");
    if (!QDir().mkpath(manualDir)) {
        QMessageBox::warning(window, title, WindowText::tr("无法创建 logs\\manual 目录"));
        return;
    }
    if (!messageLog->hasLogLines()) {
        QMessageBox::information(window, title, WindowText::tr("当前没有可保存的日志"));
        return;
    }
    // The proposed path is the manual folder plus a name made from the current time; the user may
    // pick any other place.
    const QString path =
        askSavePath(WindowText::tr("手动保存日志"),
                    manualDir + QLatin1Char('/') + manualLogFileName(QDateTime::currentDateTime()),
                    WindowText::tr("日志文件 (*.log);;文本文件 (*.txt)"));
    // An empty path means the dialog was cancelled, so nothing is written or reported.
    if (path.isEmpty())
        return;
    // Taken after the dialog: lines logged while it was open are saved too.
    const QStringList lines = messageLog->logLines();
    // This is checked before writing, because afterwards the file exists either way. It only
    // chooses the wording of the failure text.
    const bool replacing = QFileInfo::exists(path);
    QString error;
    if (writeLogFile(path, lines, &error)) {
        QMessageBox::information(window, title,
                                 WindowText::tr("已保存 %1 行到：\n%2")
                                     .arg(QString::number(lines.size()), QDir::toNativeSeparators(path)));
        return;
    }
    const QString reason = replacing ? WindowText::tr("%1；原有文件保持不变").arg(error) : error;
    const QString failure = WindowText::tr("写入失败：%1").arg(path) + QLatin1Char('\n') + reason;
    // simplified() turns the line break between path and reason into a space for the log line,
    // while the message box keeps both lines.
    messageLog->reportError(failure.simplified());
    QMessageBox::warning(window, title, failure);
}

void LogFilesPanel::openLogDir()
{
    QDir().mkpath(logs); // best effort: the shell is asked to open it in any case
    openFolder(QUrl::fromLocalFile(logs));
}
void LogFilesPanel::setSavePathChooser(SavePathChooser chooser)
{
    askSavePath = std::move(chooser);
}

void LogFilesPanel::setFolderOpener(FolderOpener opener)
{
    openFolder = std::move(opener);
}
