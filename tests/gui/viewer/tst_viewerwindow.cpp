/*
 * Tests that reach RecordingViewer from MainWindow in three ways. One drops CSV files onto the
 * window, another uses the recent-recordings menu that a drop fills, and a third follows the CSV
 * the window writes while sampling from a simulated device. Progress is read from the sample count
 * in each legend row and polled with QTRY because loading is asynchronous. init deletes the
 * settings file so each test starts with no remembered recordings.
 */
#include "gui/viewer/recordingviewer.h"
#include "support/simprocess.h"
#include "support/windowdriver.h"

#include <QMimeData>

using namespace windowdriver;

namespace {

// Captures the grouped number before 个采样, for example "1,000".
const QRegularExpression sampleCount(QStringLiteral("([\\d,]+) 个采样"));

// The sample count a legend row shows; -1 before it shows one.
qint64 shownCount(const RecordingViewer &viewer, int row = 0)
{
    const auto labels = viewer.findChildren<QLabel *>(QStringLiteral("labRecordingSummary"));
    if (row >= labels.size())
        return -1;
    const QRegularExpressionMatch match = sampleCount.match(labels[row]->text());
    // Commas are removed before conversion, so "1,000" gives 1000; text without a count gives -1.
    return match.hasMatch() ? match.captured(1).remove(QLatin1Char(',')).toLongLong() : -1;
}

void drop(QWidget *target, const QStringList &paths)
{
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString &path : paths)
        urls.append(QUrl::fromLocalFile(path));
    mime.setUrls(urls);
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    // The window must accept the drag entering before the drop is sent.
    QVERIFY(enter.isAccepted());
    QDropEvent dropped(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &dropped);
}

QString writeRecording(const QString &path, int rows)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    file.write("\xEF\xBB\xBF时间,数值\n");
    for (int i = 0; i < rows; ++i)
        file.write(
            QStringLiteral("2024-05-06 10:00:%1.000,%2\n").arg(i, 2, 10, QLatin1Char('0')).arg(i).toUtf8());
    return path;
}

} // namespace

// The ways from the window into the recording viewer.
class TestViewerWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { appidentity::applyToApplication(); }
    void init() { QFile::remove(QSettings().fileName()); }
    void droppedFilesOpenAndAreRemembered();
    void followsTheRunBeingRecordedAndComparesWithAnEarlierOne();

private:
    QTemporaryDir dir;
};

void TestViewerWindow::droppedFilesOpenAndAreRemembered()
{
    const QString path = writeRecording(dir.filePath(QStringLiteral("dropped.csv")), 12);
    {
        MainWindow window;
        window.show();
        drop(&window, {path});
        auto *viewer = window.findChild<RecordingViewer *>();
        QVERIFY(viewer && viewer->isVisible());
        QTRY_COMPARE(shownCount(*viewer), 12);
    }
    // A second window, built after the first is destroyed, must list the dropped path first in
    // native separators. Triggering that entry reopens the file.
    MainWindow window;
    auto *recent = window.findChild<QMenu *>(QStringLiteral("menuRecentRecordings"));
    QVERIFY(recent->isEnabled());
    QCOMPARE(recent->actions().first()->text(), QDir::toNativeSeparators(path));
    recent->actions().first()->trigger();
    auto *viewer = window.findChild<RecordingViewer *>();
    QVERIFY(viewer);
    QTRY_COMPARE(shownCount(*viewer), 12);
}

// Against the simulator: the button beside the chart opens the CSV being written
// and new samples arrive in the viewer; an earlier run dropped on the window joins it.
void TestViewerWindow::followsTheRunBeingRecordedAndComparesWithAnEarlierOne()
{
    SimProcess sim;
    QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    MainWindow window;
    window.show();
    openPort(window, sim.linkPath());
    widget<QSpinBox>(window, "spnInterval")->setValue(50);
    // The test waits until the open button reads 关闭串口 before recording starts.
    QTRY_COMPARE(widget<QPushButton>(window, "btnOpen")->text(), QStringLiteral("关闭串口"));
    const QString earlier = writeRecording(dir.filePath(QStringLiteral("earlier.csv")), 30);

    click(window, "btnCurveStart");
    QTRY_VERIFY_WITH_TIMEOUT(!eventsStartingWith(window, QStringLiteral("开始记录 CSV：")).isEmpty(), 5000);
    // The CSV path is the rest of the newest matching event after its prefix.
    const QString csvPath = eventsStartingWith(window, QStringLiteral("开始记录 CSV："))
                                .last()
                                .mid(QStringLiteral("开始记录 CSV：").size());
    click(window, "btnViewRecording");
    auto *viewer = window.findChild<RecordingViewer *>();
    QVERIFY(viewer);
    // The viewer must open exactly the file being recorded, as an absolute path.
    QCOMPARE(viewer->openPaths(), QStringList{QFileInfo(csvPath).absoluteFilePath()});
    QTRY_VERIFY_WITH_TIMEOUT(shownCount(*viewer) >= 0, 5000);
    const qint64 first = shownCount(*viewer);
    // More than 20 further samples must arrive while the window keeps writing the file.
    QTRY_VERIFY_WITH_TIMEOUT(shownCount(*viewer) > first + 20, 10000);

    drop(&window, {earlier});
    QTRY_COMPARE(shownCount(*viewer, 1), 30);
    // The earlier run takes legend row 1 while the live run in row 0 keeps growing past its first
    // count.
    QVERIFY(shownCount(*viewer, 0) > first + 20);
    click(window, "btnCurveStart");
}

QTEST_MAIN(TestViewerWindow)
#include "tst_viewerwindow.moc"
