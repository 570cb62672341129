#pragma once

#include "core/console/logfiles.h"

#include <QObject>
#include <QString>
#include <functional>

class MessageLog;
class QAbstractButton;
class ParamHint;
class QUrl;
class QWidget;

// Keeps the window's log on disk: quick saving from the moment the box is
// ticked, the manual save of the whole history, and opening the logs folder.
// The save dialog and the desktop shell sit behind replaceable functions so
// that the behaviour can be driven without a person or a file manager.
class LogFilesPanel : public QObject
{
    Q_OBJECT
public:
    // Returns the chosen path, empty when the user cancels.
    using SavePathChooser =
        std::function<QString(const QString &caption, const QString &proposedPath, const QString &filters)>;
    using FolderOpener = std::function<void(const QUrl &folder)>;

    // Every line the log finishes from now on is offered to the quick-log file,
    // which is open while the box is ticked. logsDir holds the "quick" and
    // "manual" folders.
    LogFilesPanel(MessageLog *log, QAbstractButton *quickLogCheckBox, ParamHint *hint, QString logsDir,
                  QWidget *parentWindow);

    void startQuickLog();
    // Writes the footer and closes; nothing when no quick-log file is open.
    void stopQuickLog();
    void saveLogManually();
    void openLogDir();

    void setSavePathChooser(SavePathChooser chooser);
    void setFolderOpener(FolderOpener opener);

private:
    void writeQuickLogLine(const QString &line);
    void reportQuickLogFailure(const LiveText &message);
    QString logsSubDir(const char *name) const;

    MessageLog *messageLog;
    QAbstractButton *quickLogBox;
    ParamHint *hint;
    QWidget *window;
    QString logs;
    QuickLog quickLog;
    SavePathChooser askSavePath;
    FolderOpener openFolder;
};
