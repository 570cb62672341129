/*
 * Exercises TrendChart on its own, and adds one check of how the main window wires the chart. Each
 * test builds the chart from a small product description, in a plain window with a value label, a
 * unit label and a host widget. Samples go in through appendPoint and reach the line at
 * flushPendingPoints. Most tests therefore append a batch, flush once, and read the series and the
 * time and value axes. A wheel turn or a left-button press leaves following, and a left
 * double-click returns to it. cleanup drops the window and resets the product, so each test and
 * data row builds afresh.
 */
#include "core/product/productconfig.h"
#include "gui/appidentity.h"
#include "gui/curve/chartview.h"
#include "gui/curve/trendchart.h"
#include "gui/window/mainwindow.h"

#include <QtCharts/QDateTimeAxis>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <QtTest>
#include <QtWidgets>

#include <memory>

using namespace QtCharts;

namespace {

// Appended to the chart title in manual viewing; the tests compare whole titles with and without
// it.
const QString manualSuffix = QStringLiteral(" —— 手动查看中，双击图表恢复自动跟随");

QByteArray productJson(const QString &plotField, const QString &displayUnit = QStringLiteral("m"),
                       int decimals = 3)
{
    // One field, d, read from two words at address 2 and scaled by 0.001. plot.field picks the
    // plotted field, so an empty id or one matching no field leads to the fallback titles checked
    // below. The unit and decimals reach the titles, the axis format and the hover text.
    return QStringLiteral(R"({"id":"T","displayName":"测试","protocol":{"registersTotal":4},
        "plot":{"field":"%1"},
        "fields":[{"id":"d","name":"实测距离","address":2,"words":2,"scale":0.001,
                   "displayUnit":"%2","decimals":%3}]})")
        .arg(plotField, displayUnit)
        .arg(decimals)
        .toUtf8();
}

qint64 todayAt(const QTime &time)
{
    // Today's date at the given time, so the hover text shows the time of day given here.
    return QDateTime(QDate::currentDate(), time).toMSecsSinceEpoch();
}

} // namespace

// The trend chart on its own: what a flush keeps, how the view switches
// between following and manual viewing, the hover read-out and the titles.
class TestTrendChart : public QObject
{
    Q_OBJECT

    ProductConfig product;
    std::unique_ptr<QWidget> window;
    // Both labels are handed to the chart; the tests read back the text and size the chart gives
    // them.
    QLabel *valueLabel = nullptr;
    QLabel *unitLabel = nullptr;
    TrendChart *trend = nullptr;

    // The chart for the product, shown in a window of its own.
    bool build(const QByteArray &json)
    {
        QString error;
        // A product that fails to load is reported and no window is built, so the QVERIFY around
        // build fails.
        if (!product.loadFromJson(json, &error)) {
            qWarning("%s", qPrintable(error));
            return false;
        }
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        valueLabel = new QLabel(window.get());
        unitLabel = new QLabel(window.get());
        auto *host = new QWidget(window.get());
        layout->addWidget(valueLabel);
        layout->addWidget(unitLabel);
        layout->addWidget(host, 1);
        // The chart gets the labels at construction but its view only in setUpChart, which is
        // given the host widget.
        trend = new TrendChart(product, valueLabel, unitLabel, window.get());
        trend->setUpChart(host);
        window->resize(900, 600);
        window->show();
        // Returns whether the window was exposed, so tests start with a laid-out chart.
        return QTest::qWaitForWindowExposed(window.get());
    }

    QChart *chart() const { return trend->view()->chart(); }
    // Each accessor takes the first series or axis; with one plotted field these are the ones
    // under test.
    QLineSeries *series() const { return qobject_cast<QLineSeries *>(chart()->series().first()); }
    QValueAxis *valueAxis() const { return qobject_cast<QValueAxis *>(chart()->axes(Qt::Vertical).first()); }
    QDateTimeAxis *timeAxis() const
    {
        return qobject_cast<QDateTimeAxis *>(chart()->axes(Qt::Horizontal).first());
    }
    QWidget *viewport() const { return trend->view()->viewport(); }

    // Where the point is drawn, in the view's viewport.
    QPoint viewPosOf(const QPointF &point) const
    {
        // mapToPosition gives chart coordinates for the series point, and mapToScene and
        // mapFromScene carry them into the view's viewport.
        return trend->view()->mapFromScene(chart()->mapToScene(chart()->mapToPosition(point, series())));
    }

    void flushSamples(qint64 firstMs, int count, double value, qint64 stepMs = 50)
    {
        // Points are stepMs apart from firstMs and all land in one flush; with the default step,
        // point i is at firstMs + i*50.
        for (int i = 0; i < count; ++i)
            trend->appendPoint(firstMs + i * stepMs, value);
        trend->flushPendingPoints();
    }

    void turnWheel()
    {
        const QPointF centre = viewport()->rect().center();
        // An angle delta of 120 is one notch up, sent at the viewport's centre straight to the
        // viewport.
        QWheelEvent wheel(centre, viewport()->mapToGlobal(centre.toPoint()), QPoint(), QPoint(0, 120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport(), &wheel);
    }

private slots:
    void initTestCase() { appidentity::applyToApplication(); }
    void cleanup()
    {
        // Dropping the window destroys the chart, its child, before the product is reset.
        window.reset();
        product = ProductConfig();
    }

    // The time labels as drawn: whole at any width, as many as fit.
    void timeLabelsStayWholeWhenTheChartIsNarrow_data()
    {
        // Each width must show at least this many time labels, none cut short.
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("fewestLabels");
        QTest::newRow("narrow") << 330 << 2;
        QTest::newRow("medium") << 520 << 3;
        QTest::newRow("wide") << 900 << 6;
    }
    void timeLabelsStayWholeWhenTheChartIsNarrow()
    {
        QFETCH(int, width);
        QFETCH(int, fewestLabels);
        QVERIFY(build(productJson(QStringLiteral("d"))));
        window->resize(width, 600);
        // Waits for the resize to reach the view before labels are read.
        QTRY_VERIFY(trend->view()->width() < width);
        // The labels under the plot that begin with a digit (the title is a word),
        // once they are laid out inside the narrower view.
        const QRegularExpression digitFirst(QStringLiteral("^\\d"));
        QStringList labels;
        const auto laidOutWhole = [&] {
            labels.clear();
            bool inside = true;
            for (QGraphicsItem *item : chart()->scene()->items()) {
                const auto *text = dynamic_cast<QGraphicsTextItem *>(item);
                // Only visible text items below the plot area that begin with a digit count, which
                // leaves out the axis title.
                if (!text || !text->isVisible() || text->scenePos().y() < chart()->plotArea().bottom() ||
                    !digitFirst.match(text->toPlainText()).hasMatch())
                    continue;
                labels << text->toPlainText();
                // A label is whole when its right edge, in scene coordinates, is within the view's
                // width.
                inside = inside && text->sceneBoundingRect().right() <= trend->view()->width();
            }
            // Labels elided with three dots count as cut, so a shortened label fails even when it
            // fits.
            return inside && labels.size() >= fewestLabels &&
                   std::none_of(labels.cbegin(), labels.cend(),
                                [](const QString &label) { return label.endsWith(QLatin1String("...")); });
        };
        // Polled until the layout settles, printing the labels seen last on failure.
        QTRY_VERIFY2(laidOutWhole(), qPrintable(labels.join(' ')));
    }

    // A view folded to nothing and opened again lays the chart out for the
    // size it shows, not for the empty size it passed through.
    void chartFillsTheViewAgainAfterAnEmptySize()
    {
        QVERIFY(build(productJson(QStringLiteral("d"))));
        ChartView *view = trend->view();
        // Minimum and maximum height 0 fold the view to nothing; lifting the maximum lets the
        // layout grow it back.
        view->setMinimumHeight(0);
        view->setMaximumHeight(0);
        QTRY_COMPARE(view->height(), 0);
        view->setMaximumHeight(QWIDGETSIZE_MAX);
        QTRY_VERIFY(view->height() > 200);
        // The chart must match the viewport's size again and keep a usable plot area.
        QTRY_COMPARE(chart()->size(), QSizeF(view->viewport()->size()));
        QVERIFY(chart()->plotArea().height() > 100);
    }

    void flushKeepsTheNewest900Points()
    {
        QVERIFY(build(productJson("d")));
        const qint64 start = todayAt(QTime(10, 0));
        // 1000 points in one flush keep the last 900, indexes 100 to 999, so the first is at start
        // + 100*50 = start + 5000.
        flushSamples(start, 1000, 1.0);
        QCOMPARE(series()->count(), 900);
        QCOMPARE(qint64(series()->at(0).x()), start + 100 * 50);

        // Ten more push the oldest ten out: the first moves to index 110 and the last is index
        // 1009.
        flushSamples(start + 1000 * 50, 10, 1.0);
        QCOMPARE(series()->count(), 900);
        QCOMPARE(qint64(series()->at(0).x()), start + 110 * 50);
        QCOMPARE(qint64(series()->at(899).x()), start + 1009 * 50);
    }

    // However long sampling runs, the samples on screen in manual view stay;
    // following again goes back to the newest 900.
    void manualViewKeepsTheSamplesOnScreen()
    {
        QVERIFY(build(productJson("d")));
        const qint64 start = todayAt(QTime(10, 0));
        flushSamples(start, 600, 1.0);
        // The wheel enters manual view, which holds the time axis range.
        turnWheel();
        // The series points whose time lies inside the current time axis range.
        const auto onScreen = [this] {
            const double from = double(timeAxis()->min().toMSecsSinceEpoch());
            const double to = double(timeAxis()->max().toMSecsSinceEpoch());
            QVector<QPointF> shown;
            for (const QPointF &point : series()->pointsVector()) {
                if (point.x() >= from && point.x() <= to)
                    shown.append(point);
            }
            return shown;
        };
        const QVector<QPointF> shown = onScreen();
        // More than 100 of the 600 points must be in view, so the comparison below has something
        // to hold.
        QVERIFY(shown.size() > 100);

        // Two minutes of 50 ms samples, a flush every 500 ms.
        const qint64 later = start + 600 * 50;
        for (int flush = 0; flush < 240; ++flush)
            flushSamples(later + flush * 500, 10, 2.0);
        // After 2400 more points, the same points are still in view. The series holds no more than
        // 1800 and still ends at the newest sample, 239 flushes of 500 ms plus nine steps of 50 ms
        // after later.
        QCOMPARE(onScreen(), shown);
        QVERIFY(series()->count() <= 1800);
        QCOMPARE(qint64(series()->at(series()->count() - 1).x()), later + 239 * 500 + 9 * 50);

        // A left double-click returns to following, and the next flush trims the line back to 900
        // points.
        QTest::mouseDClick(viewport(), Qt::LeftButton, Qt::NoModifier, viewport()->rect().center());
        flushSamples(later + 240 * 500, 10, 2.0);
        QCOMPARE(series()->count(), 900);
    }

    // Before any sample the time axis shows the product's window ending now,
    // not the same instant at every tick.
    void emptyChartShowsTheWindowEndingNow()
    {
        QVERIFY(build(productJson("d")));
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        // Ends within five seconds of the current time and spans the product's plot window.
        QVERIFY(qAbs(timeAxis()->max().toMSecsSinceEpoch() - now) < 5000);
        QCOMPARE(timeAxis()->max().toMSecsSinceEpoch() - timeAxis()->min().toMSecsSinceEpoch(),
                 qint64(product.plotWindowSec) * 1000);
    }

    // The label is sized once for the widest value of the plot field, so
    // whatever comes fits without a new layout.
    void liveValueHasRoomForTheWidestValue_data()
    {
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("shape");
        QTest::newRow("metres, 3 decimals") << 3 << "ddddddd.ddd";
        QTest::newRow("whole numbers") << 0 << "ddddddd";
    }
    void liveValueHasRoomForTheWidestValue()
    {
        QFETCH(int, decimals);
        QFETCH(QString, shape);
        QVERIFY(build(productJson("d", "m", decimals)));
        // Equal minimum and maximum sizes mean the label's size is fixed.
        QCOMPARE(valueLabel->minimumSize(), valueLabel->maximumSize());
        const QSize fixed = valueLabel->size();
        // Each digit fills the whole shape in turn, from 0000000.000 to 9999999.999; sizeHint
        // gives the width that text would need.
        for (char digit = '0'; digit <= '9'; ++digit) {
            valueLabel->setText(QString(shape).replace(QLatin1Char('d'), QLatin1Char(digit)));
            QVERIFY2(valueLabel->sizeHint().width() <= fixed.width(), qPrintable(valueLabel->text()));
        }
        // Setting texts must not have resized it.
        QCOMPARE(valueLabel->size(), fixed);
    }

    void followingFitsBothAxesToTheNewestData()
    {
        QVERIFY(build(productJson("d")));
        const qint64 start = todayAt(QTime(10, 0));
        flushSamples(start, 20, 1.234);
        // Twenty points end at start + 19*50 = start + 950; following puts that at the right edge
        // and shows 30 s before it.
        const qint64 last = start + 19 * 50;
        QCOMPARE(timeAxis()->max().toMSecsSinceEpoch(), last);
        QCOMPARE(timeAxis()->min().toMSecsSinceEpoch(), last - 30000);
        // 1.174 … 1.294 widened to round ticks every 0.05.
        QVERIFY(qAbs(valueAxis()->min() - 1.15) < 1e-9);
        QVERIFY(qAbs(valueAxis()->max() - 1.30) < 1e-9);
        // Round ticks from 1.15 to 1.30 every 0.05 give four: 1.15, 1.20, 1.25 and 1.30.
        QCOMPARE(valueAxis()->tickCount(), 4);
    }

    // A flush hands the chart each line's points once, with the axes already
    // where they go: whoever reads the line on that signal (the statistics,
    // the markers) sees the new points in the new view, and the chart draws
    // the line once rather than once more for each axis that moves.
    void flushChangesEachLineOnceWithTheViewInPlace_data()
    {
        QTest::addColumn<bool>("following");
        QTest::newRow("following") << true;
        QTest::newRow("manual view") << false;
    }

    void flushChangesEachLineOnceWithTheViewInPlace()
    {
        QFETCH(bool, following);
        QVERIFY(build(productJson("d")));
        const qint64 start = todayAt(QTime(10, 0));
        flushSamples(start, 100, 1.0);
        // In manual view the wheel holds the axes, so this row expects no time range change.
        if (!following)
            turnWheel();
        // Snapshot taken inside pointsReplaced: the line's size and last time, and where both axes
        // stand at that moment.
        struct Seen
        {
            int points;
            qint64 lastMs;
            qint64 axisMaxMs;
            double valueMax;
        };
        QVector<Seen> seen;
        connect(series(), &QXYSeries::pointsReplaced, this, [this, &seen] {
            seen.append({series()->count(), qint64(series()->at(series()->count() - 1).x()),
                         timeAxis()->max().toMSecsSinceEpoch(), valueAxis()->max()});
        });
        int rangeChanges = 0;
        connect(timeAxis(), &QDateTimeAxis::rangeChanged, this, [&rangeChanges] { ++rangeChanges; });

        // Ten points of 5.0 make 110; the snapshot must already show the axes where they end up
        // after the flush.
        flushSamples(start + 100 * 50, 10, 5.0);
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen[0].points, 110);
        QCOMPARE(seen[0].lastMs, start + 109 * 50);
        QCOMPARE(seen[0].axisMaxMs, timeAxis()->max().toMSecsSinceEpoch());
        QCOMPARE(seen[0].valueMax, valueAxis()->max());
        // Following moves the time range exactly once; manual view leaves it alone.
        QCOMPARE(rangeChanges, following ? 1 : 0);
        if (following) {
            QCOMPARE(seen[0].axisMaxMs, start + 109 * 50);
            // The value axis must already reach the new 5.0 when the points arrive.
            QVERIFY(seen[0].valueMax >= 5.0);
        }
    }

    void wheelSwitchesToManualViewAndLeftDoubleClickBack()
    {
        QVERIFY(build(productJson("d")));
        const qint64 start = todayAt(QTime(10, 0));
        flushSamples(start, 10, 1.0);
        QCOMPARE(chart()->title(), QStringLiteral("实测距离 (m)"));

        turnWheel();
        QCOMPARE(chart()->title(), QStringLiteral("实测距离 (m)") + manualSuffix);
        QVERIFY(!trend->isFollowing());
        const QDateTime heldMax = timeAxis()->max();
        // A flush a minute later leaves the held range untouched.
        flushSamples(start + 60000, 10, 5.0);
        QCOMPARE(timeAxis()->max(), heldMax);

        // A right double-click does not resume following.
        QTest::mouseDClick(viewport(), Qt::RightButton, Qt::NoModifier, viewport()->rect().center());
        QVERIFY(!trend->isFollowing());
        QCOMPARE(chart()->title(), QStringLiteral("实测距离 (m)") + manualSuffix);

        QTest::mouseDClick(viewport(), Qt::LeftButton, Qt::NoModifier, viewport()->rect().center());
        QVERIFY(trend->isFollowing());
        QCOMPARE(chart()->title(), QStringLiteral("实测距离 (m)"));
        // Resuming jumps to the newest sample, start + 60000 + 9*50.
        QCOMPARE(timeAxis()->max().toMSecsSinceEpoch(), start + 60000 + 9 * 50);
    }

    void dragShowsNoHoverAndReleaseRestoresTheCursor()
    {
        QVERIFY(build(productJson("d")));
        QSignalSpy hovers(trend->view(), &ChartView::hoverMoved);
        const QPoint from = viewport()->rect().center();
        // Pressing the left button shows a closed hand and already leaves following.
        QTest::mousePress(viewport(), Qt::LeftButton, Qt::NoModifier, from);
        QCOMPARE(trend->view()->cursor().shape(), Qt::ClosedHandCursor);
        QVERIFY(!trend->isFollowing());
        // A move with the left button held, which must not count as a hover.
        QMouseEvent move(QEvent::MouseMove, from + QPoint(30, 10), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(viewport(), &move);
        QCOMPARE(hovers.count(), 0);
        QTest::mouseRelease(viewport(), Qt::LeftButton, Qt::NoModifier, from + QPoint(30, 10));
        // After release the view no longer has a cursor of its own set, so it shows the inherited
        // one again.
        QVERIFY(!trend->view()->testAttribute(Qt::WA_SetCursor));
    }

    void hoverShowsTheNearestSample()
    {
        QVERIFY(build(productJson("d")));
        const qint64 at = todayAt(QTime(12, 0, 1, 250));
        // Three samples one second apart; the pointer placed 200 ms after the middle one is
        // nearest to it.
        trend->appendPoint(at - 1000, 1.0);
        trend->appendPoint(at, 1.234);
        trend->appendPoint(at + 1000, 1.5);
        trend->flushPendingPoints();

        const QPoint pos = viewPosOf(QPointF(double(at + 200), 1.234));
        QMouseEvent move(QEvent::MouseMove, pos, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(viewport(), &move);
        // The tooltip shows the sample's time with milliseconds, four spaces, the value with the
        // field's three decimals, then the unit.
        QTRY_COMPARE(QToolTip::text(), QStringLiteral("12:00:01.250    1.234 m"));

        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(viewport(), &leave);
        // Leaving the viewport clears the tooltip.
        QTRY_VERIFY(QToolTip::text().isEmpty());
    }

    void hoverOutsideThePlotAreaOrOverAnEmptyChartShowsNothing()
    {
        QVERIFY(build(productJson("d")));
        const QPoint inside = chart()->plotArea().center().toPoint();
        // With no samples there is nothing near, so the text is empty even inside the plot area.
        QCOMPARE(trend->hoverText(inside), QString());
        trend->appendPoint(todayAt(QTime(12, 0)), 1.0);
        trend->flushPendingPoints();
        // Once a sample exists the plot centre gets a text, though the pointer is not on that
        // sample.
        QVERIFY(!trend->hoverText(inside).isEmpty());
        // Point (2, 2) lies outside the plot area, which gives no text whatever the data.
        QCOMPARE(trend->hoverText(QPoint(2, 2)), QString());
    }

    void titlesFollowThePlotField_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("axisTitle");
        QTest::addColumn<QString>("labelFormat");
        QTest::addColumn<QString>("unit");
        // A plot field with a unit gives the name with the unit in parentheses, the field's
        // decimals as axis format and the unit in the unit label.
        QTest::newRow("distance") << productJson("d") << "实测距离 (m)"
                                  << "实测距离 (m)"
                                  << "%.3f"
                                  << "m";
        // No plot field, or one that names no field, falls back to the generic title, a
        // whole-number format and no unit.
        QTest::newRow("no plot field") << productJson("") << "实测值"
                                       << "实测值"
                                       << "%.0f"
                                       << "";
        QTest::newRow("plot field names nothing") << productJson("x") << "实测值"
                                                  << "实测值"
                                                  << "%.0f"
                                                  << "";
        // An empty unit drops the parentheses.
        QTest::newRow("no unit") << productJson("d", "") << "实测距离"
                                 << "实测距离"
                                 << "%.3f"
                                 << "";
        // The axis format follows the field's decimals.
        QTest::newRow("six decimals") << productJson("d", "m", 6) << "实测距离 (m)"
                                      << "实测距离 (m)"
                                      << "%.6f"
                                      << "m";
    }
    void titlesFollowThePlotField()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, title);
        QFETCH(QString, axisTitle);
        QFETCH(QString, labelFormat);
        QFETCH(QString, unit);
        QVERIFY(build(json));
        QCOMPARE(chart()->title(), title);
        QCOMPARE(valueAxis()->titleText(), axisTitle);
        QCOMPARE(valueAxis()->labelFormat(), labelFormat);
        QCOMPARE(unitLabel->text(), unit);
    }

    void hoverWithoutPlotFieldShowsSixSignificantDigits()
    {
        QVERIFY(build(productJson("")));
        const qint64 at = todayAt(QTime(8, 30, 0, 5));
        trend->appendPoint(at, 12.3456789);
        trend->flushPendingPoints();
        // Without a plot field the value shows six significant digits, 12.3456789 giving 12.3457,
        // and the empty unit still leaves its separating space. Milliseconds keep three digits, so
        // 5 ms reads .005.
        QCOMPARE(trend->hoverText(viewPosOf(QPointF(double(at - 100), 12.3456789))),
                 QStringLiteral("08:30:00.005    12.3457 "));
    }

    void startFollowingShowsTheProductWindow()
    {
        QVERIFY(build(productJson("d")));
        turnWheel();
        // startFollowing resumes following from manual view and sets the time span in seconds,
        // here 60 s.
        trend->startFollowing(60);
        QVERIFY(trend->isFollowing());
        QCOMPARE(chart()->title(), QStringLiteral("实测距离 (m)"));
        const qint64 span = timeAxis()->max().toMSecsSinceEpoch() - timeAxis()->min().toMSecsSinceEpoch();
        QCOMPARE(span, qint64(60000));
        // With no samples the value axis shows 0 to 2.
        QCOMPARE(valueAxis()->min(), 0.0);
        QCOMPARE(valueAxis()->max(), 2.0);
    }

    void windowWiresTheChart()
    {
        MainWindow mainWindow;
        auto *view = mainWindow.findChild<ChartView *>();
        QVERIFY(view);
        // The main window's chart carries the same title as the distance product used above.
        QCOMPARE(view->chart()->title(), QStringLiteral("实测距离 (m)"));
        // Antialiasing starts off, and the menu action found by its text turns it on.
        QVERIFY(!view->renderHints().testFlag(QPainter::Antialiasing));
        QAction *antialias = nullptr;
        for (QAction *action : mainWindow.findChildren<QAction *>()) {
            if (action->text() == QStringLiteral("曲线抗锯齿（更漂亮，稍费 CPU）"))
                antialias = action;
        }
        QVERIFY(antialias);
        // Checking the action switches the view's render hints at once.
        antialias->setChecked(true);
        QVERIFY(view->renderHints().testFlag(QPainter::Antialiasing));
        const QFont valueFont = mainWindow.findChild<QLabel *>("labDistance")->font();
        QCOMPARE(valueFont.pointSize(), 28);
        QVERIFY(valueFont.bold());
    }
};

QTEST_MAIN(TestTrendChart)
#include "tst_trendchart.moc"
