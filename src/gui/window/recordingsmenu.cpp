/*
 * Routes recording files to one RecordingViewer, created on first use and parented to the window.
 * Files arrive from the Open dialog, the recent list, drops on the window and the command line,
 * and all of them go through open. The recent list is stored under one settings key, capped at
 * maxRecent, and refreshed whenever the viewer reports a file opened. addMenuEntries must run
 * before nameMenuEntries, which uses actOpen and recentMenu without checking them.
 */
#include "gui/window/recordingsmenu.h"

#include "gui/messagelog.h"
#include "gui/pathquestion.h"
#include "gui/viewer/recordingviewer.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QSettings>

namespace {
const QString keyRecent = QStringLiteral("viewer/recentFiles");
} // namespace

RecordingsMenu::RecordingsMenu(QWidget *parentWindow, QString logs, MessageLog *messageLog)
    : QObject(parentWindow), window(parentWindow), logsFolder(std::move(logs)), log(messageLog)
{
    // Without accepting drops the window never receives DragEnter; the filter then handles the
    // window's own drag and drop events.
    window->setAcceptDrops(true);
    window->installEventFilter(this);
}

void RecordingsMenu::addMenuEntries(QMenu *fileMenu)
{
    actOpen = fileMenu->addAction(QString());
    actOpen->setObjectName(QStringLiteral("actOpenRecording"));
    // The platform's standard Open shortcut.
    actOpen->setShortcut(QKeySequence::Open);
    connect(actOpen, &QAction::triggered, this, &RecordingsMenu::askAndOpen);
    recentMenu = fileMenu->addMenu(QString());
    recentMenu->setObjectName(QStringLiteral("menuRecentRecordings"));
    // Filled before the texts are set; nameMenuEntries refills it so the clear entry gets
    // translated text.
    fillRecentMenu();
}

void RecordingsMenu::nameMenuEntries()
{
    actOpen->setText(tr("打开记录…"));
    recentMenu->setTitle(tr("最近的记录"));
    fillRecentMenu();
}

RecordingViewer *RecordingsMenu::viewer()
{
    // The remember connection is made once, together with the viewer, so each opened file is
    // recorded once.
    if (!recordingViewer) {
        recordingViewer = new RecordingViewer(window);
        connect(recordingViewer, &RecordingViewer::fileOpened, this, &RecordingsMenu::remember);
    }
    return recordingViewer;
}

void RecordingsMenu::open(const QStringList &paths)
{
    // An empty list, such as no command-line files, never creates the viewer.
    if (paths.isEmpty())
        return;
    viewer()->openFiles(paths);
}

void RecordingsMenu::followRecording(const QString &recordingPath)
{
    if (!recordingPath.isEmpty()) {
        viewer()->follow(recordingPath);
        return;
    }
    // QDir::Time sorts newest first, so the first entry is the most recently modified CSV file.
    const QFileInfoList files =
        QDir(logsFolder).entryInfoList({QStringLiteral("*.csv")}, QDir::Files | QDir::Readable, QDir::Time);
    if (files.isEmpty()) {
        log->reportError(
            tr("还没有 CSV 记录：开始采集后会记录到 %1").arg(QDir::toNativeSeparators(logsFolder)));
        return;
    }
    viewer()->follow(files.first().absoluteFilePath());
}

void RecordingsMenu::askAndOpen()
{
    QSettings settings;
    const QStringList recent = settings.value(keyRecent).toStringList();
    // The dialog starts in the folder of the latest recent file, or in the logs folder while the
    // list is empty.
    const QString folder = recent.isEmpty() ? logsFolder : QFileInfo(recent.first()).absolutePath();
    const QString path = pathquestion::fileDialog()(window, pathquestion::Purpose::Open, tr("打开记录"),
                                                    folder, tr("CSV 记录 (*.csv);;所有文件 (*)"), nullptr);
    // A cancelled dialog returns an empty path and opens nothing.
    if (!path.isEmpty())
        open({path});
}

void RecordingsMenu::remember(const QString &path)
{
    QSettings settings;
    QStringList recent = settings.value(keyRecent).toStringList();
    // A path opened again moves to the front instead of appearing twice. With eight entries and a
    // new ninth, prepending gives nine and mid keeps the newest eight.
    recent.removeAll(path);
    recent.prepend(path);
    settings.setValue(keyRecent, QStringList(recent.mid(0, maxRecent)));
    fillRecentMenu();
}

void RecordingsMenu::fillRecentMenu()
{
    // remember can run before the menu exists, since the viewer may open files with no menu added.
    if (!recentMenu)
        return;
    recentMenu->clear();
    const QStringList recent = QSettings().value(keyRecent).toStringList();
    for (const QString &path : recent) {
        QAction *action = recentMenu->addAction(QDir::toNativeSeparators(path));
        connect(action, &QAction::triggered, this, [this, path] { open({path}); });
    }
    // An empty list leaves the submenu disabled, with no separator or clear entry.
    recentMenu->setEnabled(!recent.isEmpty());
    if (recent.isEmpty())
        return;
    recentMenu->addSeparator();
    QAction *clear = recentMenu->addAction(tr("清除列表"));
    connect(clear, &QAction::triggered, this, [this] {
        // Removing the key empties the list; the refill then disables the submenu.
        QSettings().remove(keyRecent);
        fillRecentMenu();
    });
}

bool RecordingsMenu::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != window)
        return false;
    if (event->type() == QEvent::DragEnter) {
        auto *drag = static_cast<QDragEnterEvent *>(event);
        // A drag with no local files is passed on, so the window shows no drop cursor for it.
        if (RecordingViewer::localFiles(drag->mimeData()).isEmpty())
            return false;
        drag->acceptProposedAction();
        return true;
    }
    if (event->type() == QEvent::Drop) {
        auto *drop = static_cast<QDropEvent *>(event);
        open(RecordingViewer::localFiles(drop->mimeData()));
        drop->acceptProposedAction();
        return true;
    }
    return false;
}
