/*
 * Widget tests for RecordingViewer and its RecordingPlot. Each test writes a synthetic CSV
 * recording into a fresh temporary directory, opens it through the viewer, and waits until the
 * legend reports the sample count. It then drives the plot with real wheel, mouse and key events.
 * Results are read back from named child widgets (summary, hover, marker, skipped-line and status
 * labels) and from a grab of the plot, where traces are found by exact pixel colour. init and
 * cleanup give every test its own directory and a shown 1000 × 600 viewer, so tests share no
 * state.
 */
#include "gui/viewer/recordingplot.h"
#include "gui/viewer/recordingviewer.h"
#include "support/filesizelimit.h"

#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

namespace {

// The colour the first trace is expected in. tracePixels and traceEdge compare pixels against it
// exactly, so blended edge pixels are not counted.
const QColor firstColour(0x1f, 0x77, 0xb4);
// Timestamp of the first row in every generated recording; tests derive expected times from it in
// milliseconds.
const QDateTime start(QDate(2024, 5, 6), QTime(10, 0, 0));

// "time,value" rows every stepMs from start, a pause of pauseMs after pauseAfter rows.
QByteArray recordingBytes(int count, const std::function<double(int)> &value, qint64 stepMs = 50,
                          int pauseAfter = -1, qint64 pauseMs = 0)
{
    // Header bytes the viewer reads as the column names; the export test expects the same header
    // bytes back.
    QByteArray bytes = "\xEF\xBB\xBF时间,实测距离(mm)\n";
    qint64 time = start.toMSecsSinceEpoch();
    for (int i = 0; i < count; ++i) {
        // Timestamps are written to the millisecond and values with one decimal, so 9 is written
        // as 9.0.
        bytes += QDateTime::fromMSecsSinceEpoch(time)
                     .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))
                     .toLatin1() +
                 ',' + QByteArray::number(value(i), 'f', 1) + '\n';
        // The pause is added after row pauseAfter, separating rows pauseAfter and pauseAfter + 1.
        // The default -1 never matches because i starts at 0. Example: pauseAfter 1999 with
        // 200,000 ms puts 200,050 ms between rows 1999 and 2000.
        time += stepMs + (i == pauseAfter ? pauseMs : 0);
    }
    return bytes;
}

QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    // qFatal aborts the whole run, since no test can go on without its input file.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

QLabel *summaryLabel(const RecordingViewer &viewer, int index = 0)
{
    // There is one summary label per opened recording, in the order the paths were passed. A
    // missing row gives null, so callers can poll until it appears.
    const auto labels = viewer.findChildren<QLabel *>(QStringLiteral("labRecordingSummary"));
    return index < labels.size() ? labels[index] : nullptr;
}

// Rows [top, bottom) of column x of the plot that show the trace's colour.
int tracePixels(const QImage &image, int x, int top, int bottom, const QColor &colour = firstColour)
{
    int count = 0;
    for (int y = top; y < bottom; ++y)
        count += QColor(image.pixel(x, y)) == colour;
    return count;
}

// The highest (top) or lowest (bottom) row of columns [fromX, toX] in the trace's colour; -1 when none.
int traceEdge(const QImage &image, int fromX, int toX, const QRect &area, bool top)
{
    int edge = -1;
    for (int x = fromX; x <= toX; ++x) {
        for (int y = area.top(); y <= area.bottom(); ++y) {
            // The edge is the smallest y when top is set and the largest otherwise, scanned over
            // every row of area, both ends included.
            if (QColor(image.pixel(x, y)) == firstColour && (edge < 0 || (top ? y < edge : y > edge)))
                edge = y;
        }
    }
    return edge;
}

bool columnsShowTrace(const QImage &image, int fromX, int toX, int top, int bottom)
{
    for (int x = fromX; x <= toX; ++x) {
        // True as soon as one column in [fromX, toX] has a pixel of the first trace colour between
        // top and bottom.
        if (tracePixels(image, x, top, bottom) > 0)
            return true;
    }
    return false;
}

void hoverAt(QWidget *widget, QPoint pos)
{
    // A move with no button pressed, as during hover; the plot has to react without any press.
    QMouseEvent move(QEvent::MouseMove, pos, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

} // namespace

class TestRecordingViewer : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void showsCountAndSpan();
    void spikeAndDropoutAtEveryZoom_data();
    void spikeAndDropoutAtEveryZoom();
    void gapStaysOpen();
    void wheelZoomsAroundTheMouse();
    void dragPansAndDoubleClickShowsAll();
    void hoverShowsNearestSample();
    void markersGiveDeltas();
    void tellsWhatWasSkipped();
    void cancelsLoading();
    void comparesAlignedByStart();
    void opensOneRunPerSensor();
    void exportsSamplesInView();
    void fullDiskKeepsTheOldFile();

private:
    // Opens the files and waits until every legend row shows its sample count.
    void open(const QStringList &paths);
    // Renders the plot as it is now, so the image reflects the latest zoom, pan or alignment.
    QImage plotImage() const { return viewer->plot()->grab().toImage(); }

    // Recreated for every test by init and released by cleanup.
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<RecordingViewer> viewer;
};

void TestRecordingViewer::init()
{
    dir = std::make_unique<QTemporaryDir>();
    viewer = std::make_unique<RecordingViewer>();
    viewer->resize(1000, 600);
    viewer->show();
    // The window must be exposed before grab, so the plot image has real pixels.
    QVERIFY(QTest::qWaitForWindowExposed(viewer.get()));
}

void TestRecordingViewer::cleanup()
{
    // The viewer is destroyed first, before the temporary directory and the files it opened are
    // removed.
    viewer.reset();
    dir.reset();
}

void TestRecordingViewer::open(const QStringList &paths)
{
    viewer->openFiles(paths);
    // openFiles returns before loading finishes. Each legend row is polled for up to 20 s until
    // its summary mentions samples (个采样), which marks that file as loaded.
    for (int i = 0; i < paths.size(); ++i)
        QTRY_VERIFY_WITH_TIMEOUT(summaryLabel(*viewer, i) &&
                                     summaryLabel(*viewer, i)->text().contains(QStringLiteral("个采样")),
                                 20000);
}

void TestRecordingViewer::showsCountAndSpan()
{
    const QString path =
        writeFile(*dir, QStringLiteral("run.csv"), recordingBytes(72'001, [](int) { return 5.0; }));
    open({path});
    // 72,001 rows 50 ms apart span 72,000 × 50 = 3,600,000 ms, shown as 1:00:00, and the count is
    // grouped with a comma.
    QCOMPARE(summaryLabel(*viewer)->text(), QStringLiteral("run.csv    72,001 个采样 · 1:00:00"));
    // After a complete, clean load neither the progress bar nor the skipped-line notice stays
    // visible.
    QVERIFY(!viewer->findChild<QProgressBar *>(QStringLiteral("viewerProgress"))->isVisible());
    QVERIFY(!viewer->findChild<QLabel *>(QStringLiteral("labSkipped"))->isVisible());
}

void TestRecordingViewer::spikeAndDropoutAtEveryZoom_data()
{
    QTest::addColumn<int>("wheelSteps");
    // Number of 120-unit wheel notches sent at the spike before the image is taken; 0 keeps the
    // whole-file view.
    QTest::newRow("whole file") << 0;
    QTest::newRow("zoomed in a little") << 5;
    QTest::newRow("zoomed in to single samples") << 40;
}

// One sample far above the rest and one far below are drawn to their full height,
// however many samples share their pixel column.
void TestRecordingViewer::spikeAndDropoutAtEveryZoom()
{
    QFETCH(int, wheelSteps);
    // Values are 10 … 16 everywhere except row 123,457, which is 1000, and row 123,458, which is
    // -1000.
    const int spikeAt = 123'457;
    const QString path = writeFile(*dir, QStringLiteral("spike.csv"), recordingBytes(200'000, [](int i) {
        return i == spikeAt ? 1000.0 : i == spikeAt + 1 ? -1000.0 : 10.0 + i % 7;
    }));
    open({path});
    RecordingPlot *plot = viewer->plot();
    const QRect area = plot->plotArea();
    // spikeX maps this time to a pixel column through the current view, so it gives a new column
    // after every zoom step.
    const qint64 spikeTime = start.toMSecsSinceEpoch() + qint64(spikeAt) * 50;
    auto spikeX = [&] {
        return int(area.left() + double(spikeTime - plot->viewFrom()) * area.width() /
                                     double(plot->viewTo() - plot->viewFrom()));
    };
    for (int i = 0; i < wheelSteps; ++i) {
        // Each notch is aimed at the spike's current column, so the spike stays inside the view
        // while zooming in.
        QWheelEvent wheel(QPointF(spikeX(), area.center().y()),
                          plot->mapToGlobal(QPoint(spikeX(), area.center().y())), QPoint(), QPoint(0, 120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(plot, &wheel);
    }
    // The spike must still be in view, or the pixel checks below would look in the wrong place.
    QVERIFY(plot->viewFrom() <= spikeTime && spikeTime <= plot->viewTo());
    const QImage image = plotImage();
    const int x = spikeX();
    // Everything else lies within 1 % of the height: the spike and the dropout reach far beyond.
    const int far = area.height() / 4;
    // The band of ordinary samples is measured near the left edge, in columns 2 to 20, far from
    // the spike.
    const int restTop = traceEdge(image, area.left() + 2, area.left() + 20, area, true);
    const int restBottom = traceEdge(image, area.left() + 2, area.left() + 20, area, false);
    QVERIFY(restTop > 0 && restBottom > 0);
    // The topmost trace pixel within two columns of the spike must lie more than a quarter height
    // above the band.
    QVERIFY2(traceEdge(image, x - 2, x + 2, area, true) < restTop - far,
             qPrintable(QString::number(restTop)));
    // The dropout is the sample after the spike: a few columns on when zoomed in.
    QVERIFY(traceEdge(image, x - 2, x + area.width() / 16, area, false) > restBottom + far);
}

void TestRecordingViewer::gapStaysOpen()
{
    // 100 s of samples, 200 s without any, 100 s again.
    const QString path = writeFile(*dir, QStringLiteral("gap.csv"),
                                   recordingBytes(
                                       4000, [](int i) { return i % 2; }, 50, 1999, 200'000));
    open({path});
    RecordingPlot *plot = viewer->plot();
    const QRect area = plot->plotArea();
    const QImage image = plotImage();
    // Rows 0–1999 cover 99,950 ms, the pause 200,050 ms and rows 2000–3999 another 99,950 ms. In
    // the whole-file view of about 400 s the gap therefore fills the middle half, and 8 pixels of
    // margin on each side allow for where the trace ends.
    const int quarter = area.width() / 4;
    QVERIFY(columnsShowTrace(image, area.left(), area.left() + quarter / 2, area.top(), area.bottom()));
    // No column in the gap may show the trace colour, so the last sample before the gap must not
    // be joined to the first sample after it.
    QVERIFY(!columnsShowTrace(image, area.left() + quarter + 8, area.right() - quarter - 8, area.top(),
                              area.bottom()));
    QVERIFY(columnsShowTrace(image, area.right() - quarter / 2, area.right(), area.top(), area.bottom()));
}

void TestRecordingViewer::wheelZoomsAroundTheMouse()
{
    open({writeFile(*dir, QStringLiteral("run.csv"), recordingBytes(20'000, [](int i) { return i % 50; }))});
    RecordingPlot *plot = viewer->plot();
    const QRect area = plot->plotArea();
    // The mouse sits a third of the way across the plot area.
    const QPoint at(area.left() + area.width() / 3, area.center().y());
    auto timeUnderMouse = [&] {
        // Time at the mouse column, by linear mapping of the view onto the area width.
        return plot->viewFrom() + (plot->viewTo() - plot->viewFrom()) * (at.x() - area.left()) / area.width();
    };
    const qint64 before = timeUnderMouse();
    const qint64 spanBefore = plot->viewTo() - plot->viewFrom();
    // An angle delta of 240 is two notches of 120.
    QWheelEvent wheel(at, plot->mapToGlobal(at), QPoint(), QPoint(0, 240), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(plot, &wheel);
    const qint64 span = plot->viewTo() - plot->viewFrom();
    QVERIFY2(span < spanBefore * 0.7, qPrintable(QString::number(span)));
    // Zooming must keep the time under the mouse fixed to within one pixel's worth of time, plus 1
    // ms for integer rounding.
    QVERIFY(qAbs(timeUnderMouse() - before) <= span / area.width() + 1);
}

void TestRecordingViewer::dragPansAndDoubleClickShowsAll()
{
    open({writeFile(*dir, QStringLiteral("run.csv"), recordingBytes(20'000, [](int i) { return i % 50; }))});
    RecordingPlot *plot = viewer->plot();
    const QRect area = plot->plotArea();
    const qint64 wholeFrom = plot->viewFrom();
    const qint64 wholeTo = plot->viewTo();
    // A 100,000 ms view starting 100 s in leaves room to pan left.
    plot->setView(wholeFrom + 100'000, wholeFrom + 200'000);
    const QPoint from = area.center();
    QTest::mousePress(plot, Qt::LeftButton, Qt::NoModifier, from);
    QMouseEvent move(QEvent::MouseMove, from + QPoint(area.width() / 4, 0), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(plot, &move);
    QTest::mouseRelease(plot, Qt::LeftButton, Qt::NoModifier, from + QPoint(area.width() / 4, 0));
    // Dragging right by a quarter of the width moves the view a quarter of its span, 25,000 ms,
    // earlier: from +100,000 to +75,000, within 500 ms.
    QVERIFY2(qAbs(plot->viewFrom() - (wholeFrom + 75'000)) < 500,
             qPrintable(QString::number(plot->viewFrom() - wholeFrom)));
    // Panning must leave the span unchanged.
    QCOMPARE(plot->viewTo() - plot->viewFrom(), 100'000);
    // A double click returns to the whole-file view recorded before setView.
    QTest::mouseDClick(plot, Qt::LeftButton, Qt::NoModifier, from);
    QCOMPARE(plot->viewFrom(), wholeFrom);
    QCOMPARE(plot->viewTo(), wholeTo);
}

void TestRecordingViewer::hoverShowsNearestSample()
{
    // Ten samples a second apart, values 0 … 9: the one under the middle of the plot is 4 or 5.
    open({writeFile(*dir, QStringLiteral("run.csv"),
                    recordingBytes(
                        10, [](int i) { return i; }, 1000))});
    RecordingPlot *plot = viewer->plot();
    const QRect area = plot->plotArea();
    // Near the left edge the nearest sample is the first, at 10:00:00 with value 0. Near the right
    // edge it is the last, at 10:00:09 with value 9.
    hoverAt(plot, QPoint(area.left() + 1, area.center().y()));
    QLabel *hover = viewer->findChild<QLabel *>(QStringLiteral("labHover"));
    // The hover text is the full timestamp, two spaces, the value with one decimal and the unit.
    QCOMPARE(hover->text(), QStringLiteral("2024-05-06 10:00:00.000  0.0 mm"));
    hoverAt(plot, QPoint(area.right() - 1, area.center().y()));
    QCOMPARE(hover->text(), QStringLiteral("2024-05-06 10:00:09.000  9.0 mm"));
}

void TestRecordingViewer::markersGiveDeltas()
{
    open({writeFile(*dir, QStringLiteral("run.csv"),
                    recordingBytes(
                        10, [](int i) { return i * 2; }, 1000))});
    RecordingPlot *plot = viewer->plot();
    const QRect area = plot->plotArea();
    QLabel *markers = viewer->findChild<QLabel *>(QStringLiteral("labMarkers"));
    // A right click sets a marker at the nearest sample; with one marker the text names its time.
    QTest::mouseClick(plot, Qt::RightButton, Qt::NoModifier, QPoint(area.left() + 1, area.center().y()));
    QVERIFY(markers->text().contains(QStringLiteral("10:00:00.000")));
    QTest::mouseClick(plot, Qt::RightButton, Qt::NoModifier, QPoint(area.right() - 1, area.center().y()));
    // Values are i × 2 one second apart, so the first and last samples differ by 9.000 s and 18.0
    // mm.
    QCOMPARE(markers->text(), QStringLiteral("Δt 9.000 s  Δ18.0 mm"));
    // A right click at (2, 2) of the plot widget must leave the marker text empty.
    QTest::mouseClick(plot, Qt::RightButton, Qt::NoModifier, QPoint(2, 2));
    QVERIFY(markers->text().isEmpty());
}

void TestRecordingViewer::tellsWhatWasSkipped()
{
    QByteArray bytes = recordingBytes(3, [](int i) { return i; });
    bytes.insert(bytes.indexOf('\n') + 1, "garbage\n");
    bytes += "2024-05-06 09:00:00.000,1\n2024-05-06 10:00:0";
    open({writeFile(*dir, QStringLiteral("bad.csv"), bytes)});
    QLabel *skipped = viewer->findChild<QLabel *>(QStringLiteral("labSkipped"));
    QVERIFY(skipped->isVisible());
    // The listed numbers are file lines, and the reasons are counted separately: unrecognised,
    // time going backwards, incomplete last line.
    QCOMPARE(
        skipped->text(),
        QStringLiteral("bad.csv：跳过 3 行（第 2、6、7 行）：无法识别 1 行，时间倒退 1 行，末行不完整 1 行"));
    // Only the three good rows count as samples.
    QVERIFY(summaryLabel(*viewer)->text().contains(QStringLiteral("3 个采样")));
}

void TestRecordingViewer::cancelsLoading()
{
    const QString path =
        writeFile(*dir, QStringLiteral("long.csv"), recordingBytes(300'000, [](int i) { return i; }));
    // open() is not used because loading must still be running when Cancel is clicked.
    viewer->openFiles({path});
    auto *cancel = viewer->findChild<QPushButton *>(QStringLiteral("btnCancelLoading"));
    // The cancel button is visible as soon as openFiles returns, while 300,000 rows are still
    // being read.
    QVERIFY(cancel->isVisible());
    QTest::mouseClick(cancel, Qt::LeftButton);
    QLabel *skipped = viewer->findChild<QLabel *>(QStringLiteral("labSkipped"));
    // The notice is polled because cancelling completes asynchronously.
    QTRY_COMPARE(skipped->text(), QStringLiteral("long.csv：已取消读取"));
    QVERIFY(!cancel->isVisible());
}

void TestRecordingViewer::comparesAlignedByStart()
{
    // The second run starts an hour later and lasts half as long.
    QByteArray later = recordingBytes(1000, [](int) { return 2.0; });
    // All 1000 rows fall within 10:00:00–10:00:49.950, so this shifts every timestamp by one hour.
    later.replace("2024-05-06 10:", "2024-05-06 11:");
    open({writeFile(*dir, QStringLiteral("before.csv"), recordingBytes(2000, [](int) { return 1.0; })),
          writeFile(*dir, QStringLiteral("after.csv"), later)});
    // Legend rows follow the order in which the paths were given.
    QVERIFY(summaryLabel(*viewer, 1)->text().startsWith(QStringLiteral("after.csv")));
    RecordingPlot *plot = viewer->plot();
    // By default both runs share the real time axis, from before.csv's first sample to after.csv's
    // last: 3,600,000 + 999 × 50 ms.
    QCOMPARE(plot->viewTo() - plot->viewFrom(), 3'600'000 + 999 * 50);
    auto *align = viewer->findChild<QComboBox *>(QStringLiteral("cmbAlign"));
    align->setFocus();
    // One step down in the alignment box makes the view span only the longer run, 1999 × 50 ms.
    QTest::keyClick(align, Qt::Key_Down);
    QCOMPARE(plot->viewTo() - plot->viewFrom(), 1999 * 50);
    const QImage image = plotImage();
    const QRect area = plot->plotArea();
    // The colour the second trace is expected in.
    const QColor secondColour(0xd6, 0x27, 0x28);
    // after.csv lasts 49,950 of the 99,950 ms, so its colour appears a quarter of the way across
    // and not three quarters across.
    QVERIFY(tracePixels(image, area.left() + area.width() / 4, area.top(), area.bottom(), secondColour) > 0);
    QCOMPARE(tracePixels(image, area.right() - area.width() / 4, area.top(), area.bottom(), secondColour), 0);
}

// A recording of three sensors: one curve per sensor, each in the colour its legend shows.
void TestRecordingViewer::opensOneRunPerSensor()
{
    // One time column and three value columns; the middle header has a different prefix from the
    // other two.
    QByteArray bytes = "\xEF\xBB\xBF时间,从机1 实测距离(mm),左侧 实测距离(mm),从机3 实测距离(mm)\n";
    for (int i = 0; i < 400; ++i) {
        const QByteArray time = QDateTime::fromMSecsSinceEpoch(start.toMSecsSinceEpoch() + i * 50)
                                    .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))
                                    .toLatin1();
        // The second sensor is silent in the second half.
        bytes += time + ",1.0," + (i < 200 ? "5.0" : "") + ",9.0\n";
    }
    open({writeFile(*dir, QStringLiteral("three.csv"), bytes)});
    // 400 + 200 + 400 = 1,000 samples over 399 × 50 = 19,950 ms, which is shown as 0:00:20.
    QCOMPARE(summaryLabel(*viewer)->text(), QStringLiteral("three.csv    1,000 个采样 · 0:00:20"));
    // One title label per value column, in header order.
    const auto titles = viewer->findChildren<QLabel *>(QStringLiteral("labRunTitle"));
    QCOMPARE(titles.size(), 3);
    QCOMPARE(titles[0]->text(), QStringLiteral("从机1 实测距离(mm)"));
    QCOMPARE(titles[1]->text(), QStringLiteral("左侧 实测距离(mm)"));
    QCOMPARE(titles[2]->text(), QStringLiteral("从机3 实测距离(mm)"));

    const QImage image = plotImage();
    const QRect area = viewer->plot()->plotArea();
    QSet<QRgb> colours;
    for (QLabel *title : titles) {
        const auto swatches = title->parentWidget()->findChildren<QLabel *>();
        // The swatch is the QLabel just before the title among its parent's QLabel children.
        const QLabel *swatch = swatches[swatches.indexOf(title) - 1];
        // The colour is the second space-separated part of the swatch's style sheet.
        const QColor colour(swatch->styleSheet().section(QLatin1Char(' '), 1));
        QVERIFY(colour.isValid());
        colours.insert(colour.rgb());
        const int early = area.left() + area.width() / 4;
        const int late = area.right() - area.width() / 4;
        QVERIFY2(tracePixels(image, early, area.top(), area.bottom(), colour) > 0, qPrintable(title->text()));
        const bool silentLate = title == titles[1];
        // Only the second sensor is absent three quarters across, where its column is empty.
        QCOMPARE(tracePixels(image, late, area.top(), area.bottom(), colour) > 0, !silentLate);
    }
    // Three distinct colours, one per sensor.
    QCOMPARE(colours.size(), 3);
}

void TestRecordingViewer::exportsSamplesInView()
{
    open({writeFile(*dir, QStringLiteral("run.csv"), recordingBytes(1000, [](int i) { return i * 0.5; }))});
    RecordingPlot *plot = viewer->plot();
    const qint64 first = start.toMSecsSinceEpoch();
    // The view runs from sample 10 to sample 19, both ends included.
    plot->setView(first + 10 * 50, first + 19 * 50);
    const QString target = dir->filePath(QStringLiteral("part.csv"));
    // With the path asker replaced, no dialog opens; it returns target whatever it is asked.
    viewer->setPathAsker([target](QWidget *, pathquestion::Purpose, const QString &, const QString &,
                                  const QString &, QString *) { return target; });
    QTest::mouseClick(viewer->findChild<QPushButton *>(QStringLiteral("btnExportSamples")), Qt::LeftButton);
    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    // Header, ten samples, and the empty piece after the final newline.
    QCOMPARE(lines.size(), 1 + 10 + 1);
    QCOMPARE(lines[0], QByteArray("\xEF\xBB\xBF时间,实测距离(mm)"));
    // Sample 10 is at 500 ms with value 10 × 0.5 = 5.0; sample 19 is at 950 ms with value 9.5.
    QCOMPARE(lines[1], QByteArray("2024-05-06 10:00:00.500,5.0"));
    QCOMPARE(lines[10], QByteArray("2024-05-06 10:00:00.950,9.5"));
    QVERIFY(viewer->findChild<QLabel *>(QStringLiteral("labViewerStatus"))
                ->text()
                .contains(QStringLiteral("part.csv")));
}

void TestRecordingViewer::fullDiskKeepsTheOldFile()
{
    open({writeFile(*dir, QStringLiteral("run.csv"), recordingBytes(5000, [](int i) { return i; }))});
    // An existing file at the export path whose contents must survive.
    const QString target = writeFile(*dir, QStringLiteral("old.csv"), "earlier export\n");
    viewer->setPathAsker([target](QWidget *, pathquestion::Purpose, const QString &, const QString &,
                                  const QString &, QString *) { return target; });
    {
        // Both exports run while limit, built with 4096, is in scope; the 5000-row CSV alone would
        // be far larger.
        FileSizeLimit limit(4096);
        QVERIFY(limit.isApplied());
        QTest::mouseClick(viewer->findChild<QPushButton *>(QStringLiteral("btnExportSamples")),
                          Qt::LeftButton);
        QTest::mouseClick(viewer->findChild<QPushButton *>(QStringLiteral("btnExportImage")), Qt::LeftButton);
    }
    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // A failed export must leave old.csv exactly as it was.
    QCOMPARE(file.readAll(), QByteArray("earlier export\n"));
    QVERIFY(viewer->findChild<QLabel *>(QStringLiteral("labViewerStatus"))
                ->text()
                .startsWith(QStringLiteral("导出失败")));
    // Only run.csv and old.csv remain, so a failed export leaves no other file in the directory.
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files).size(), 2);
}

QTEST_MAIN(TestRecordingViewer)
#include "tst_recordingviewer.moc"
