#pragma once

#include "gui/pathquestion.h"

#include <QVector>
#include <QWidget>

class QComboBox;
class QLabel;
class QMimeData;
class QProgressBar;
class QPushButton;
class QTimer;
class QVBoxLayout;
class RecordingLoader;
class RecordingPlot;

// The recording viewer: up to four recordings on one time axis (a recording of
// several sensors as one run per sensor, each with its colour and title), aligned by their
// start or by the clock, one colour each with a legend row that tells how many
// samples and what time span the file holds. Files are read in worker threads
// behind a progress bar with a cancel button; what a file had to skip is said
// under the legend. Below the plot: the hover read-out, the markers and the
// statistics of the first recording's samples in view, which the exports save.
class RecordingViewer : public QWidget
{
    Q_OBJECT
public:
    static constexpr int maxFiles = 4;
    // The local files a drag carries; links to elsewhere are no recordings.
    static QStringList localFiles(const QMimeData *mime);

    explicit RecordingViewer(QWidget *parent = nullptr);
    ~RecordingViewer() override;

    // Adds the files beside those open; beyond four the first ones make room.
    void openFiles(const QStringList &paths);
    // Opens the file alone and reads on as it grows (a run being recorded now).
    void follow(const QString &path);
    void setPathAsker(pathquestion::Asker asker) { askPath = std::move(asker); }

    RecordingPlot *plot() const { return plotWidget; }
    QStringList openPaths() const;
    bool exportImage(const QString &path);
    bool exportSamples(const QString &path);

signals:
    // A file was read (for the recent files).
    void fileOpened(const QString &path);

protected:
    void changeEvent(QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    struct Entry;

    void buildControls(QVBoxLayout *layout);
    void addFile(const QString &path, bool following);
    void removeFile(int index);
    void connectLoader(Entry &entry);
    void onLoaded(Entry &entry);
    void showTraces();
    void showRunLegend(Entry &entry);
    void showSummary(Entry &entry);
    void showProgress();
    void cancelLoading();
    void showStats();
    void onExportImage();
    void onExportSamples();
    void retranslate();

    QVector<Entry *> entries;
    RecordingPlot *plotWidget;
    QPushButton *openButton;
    QComboBox *alignBox;
    QPushButton *allButton;
    QPushButton *imageButton;
    QPushButton *samplesButton;
    QVBoxLayout *legend;
    QProgressBar *progressBar;
    QPushButton *cancelButton;
    QLabel *messageLabel;
    QLabel *hoverLabel;
    QLabel *markerLabel;
    QLabel *statsLabel;
    // The outcome of the last export.
    QLabel *statusLabel;
    QTimer *statsTimer;
    pathquestion::Asker askPath = pathquestion::fileDialog();
    QString lastFolder;
};
