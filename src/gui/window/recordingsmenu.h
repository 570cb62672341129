#pragma once

#include <QObject>
#include <QStringList>

class MessageLog;
class QAction;
class QMenu;
class QWidget;
class RecordingViewer;

// The ways into the recording viewer from the window: 文件 → 打开记录… with the
// recent files (kept in the settings), files dropped on the window, files given
// on the command line, and following the newest recording of the logs folder.
// The viewer is made on first use.
class RecordingsMenu : public QObject
{
    Q_OBJECT
public:
    static constexpr int maxRecent = 8;

    RecordingsMenu(QWidget *window, QString logsFolder, MessageLog *log);

    void addMenuEntries(QMenu *fileMenu);
    void nameMenuEntries();

    void open(const QStringList &paths);
    // The run recorded now (or last), followed as it grows; before any run
    // of this session, the newest CSV recording of the logs folder.
    void followRecording(const QString &recordingPath);
    RecordingViewer *viewer();

protected:
    // Files dropped anywhere on the window that takes no drop itself.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void askAndOpen();
    void remember(const QString &path);
    void fillRecentMenu();

    QWidget *window;
    QString logsFolder;
    MessageLog *log;
    RecordingViewer *recordingViewer = nullptr;
    QAction *actOpen = nullptr;
    QMenu *recentMenu = nullptr;
    QAction *actClearRecent = nullptr;
};
