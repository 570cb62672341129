#pragma once

#include "core/sampling/chartrange.h"
#include "core/sampling/csvrecorder.h"

#include <QList>
#include <QObject>
#include <QPointF>
#include <QVector>

#include <optional>

class ChartView;
class ProductConfig;
class QImage;
class QLabel;
class QSize;
class QTimer;
class QWidget;

namespace QtCharts {
class QChart;
class QChartView;
class QDateTimeAxis;
class QLineSeries;
class QValueAxis;
} // namespace QtCharts

// The trend chart of the live curve: samples wait in a pending list and are
// moved into the chart twice a second; the newest 900 stay, and in manual
// viewing the ones on screen as well. While following, each move scrolls to
// the last 30 s and fits the value axis; a wheel turn or a drag switches to
// manual viewing, a left double-click back. With several sensors each has its
// own series, named in a legend; the hover read-out and the measurements
// refer to the first sensor's.
class TrendChart : public QObject
{
    Q_OBJECT
public:
    // The titles and the hover read-out follow the product's plot field;
    // unitLabel shows its unit. The set-up gives both labels their large fonts.
    TrendChart(const ProductConfig &config, QLabel *valueLabel, QLabel *unitLabel, QWidget *mainWindow);

    // Builds the chart and its view inside host (once, at construction of the window).
    void setUpChart(QWidget *host);

    void clearChartData();
    void updateChartTitles();
    // The series, axis and chart titles again, in the interface language.
    void retranslate();
    // Moves the pending samples into the chart; nothing when there are none.
    void flushPendingPoints();
    static void setAntialiasing(QtCharts::QChartView *view, bool on);

    // One series per sensor from now on, the first sensor's the main one;
    // fewer than two: one series for every sample, without a legend.
    void setSensors(const QList<SensorColumn> &sensors);
    // A new sample of the sensor at slave, drawn at the next flush.
    void appendPoint(qint64 timeMs, double value, int slave = 0);
    // A fresh run: follow again, and show the product's start-up window with the range 0 … 2.
    void startFollowing(int windowSec);
    bool isFollowing() const { return autoFollow; }

    // Started and stopped together with sampling.
    QTimer *chartFlushTimer() const { return flushTimer; }
    // Starts the flush ticks midway between two poll ticks of the given
    // interval (started just now), every 500 ms from then on.
    void startFlushingBetweenPolls(int pollIntervalMs);
    ChartView *view() const { return chartView; }

    // The chart drawn at the given size for a file, titled with the plot field and
    // the time range on screen (exportTitle) instead of the manual-view hint. The
    // view on screen stays as it is.
    QImage renderedImage(const QSize &size);
    // "name (unit)    yyyy-MM-dd HH:mm:ss – HH:mm:ss", the date at the end too when
    // the range spans midnight.
    QString exportTitle() const;

    // "HH:mm:ss.zzz    value unit" of the sample nearest in time to the view
    // position; empty over an empty chart or outside the plot area.
    QString hoverText(QPoint viewPos) const;
    // The sample nearest in time to the view position; none over an empty chart or
    // outside the plot area.
    std::optional<QPointF> sampleNear(QPoint viewPos) const;

private:
    // The series of a further sensor and its samples on the way.
    struct SensorSeries
    {
        int slave = 0;
        QString name;
        QtCharts::QLineSeries *line = nullptr;
        QVector<qint64> times;
        QList<QPointF> pending;
    };

    // Moves the pending points into the line, keeping what the view needs,
    // without telling the chart.
    void mergePendingQuietly(QtCharts::QLineSeries *line, QVector<qint64> &times, QList<QPointF> &pending);
    QString sensorName(const SensorColumn &sensor) const;
    void nameSeries();
    // "name (unit)" of the plot field, or the name alone without a unit.
    QString fieldTitle() const;
    void fitLiveValueLabel();
    void fitTimeTicks(const QRectF &plotArea);
    // The range widened to round tick values.
    void setValueRange(const chartrange::ValueRange &range);
    // The time range on screen while the user views by hand; none while following.
    std::optional<chartrange::TimeRange> manualView() const;
    // Both axes to the data of the last 30 s ending at lastMs.
    void followLatest(qint64 lastMs);
    void onFlushTick();
    void onChartUserInteracted();
    void onChartAutoFollowRequested();
    void showHoverReadout(QPoint viewPos);
    void hideHoverReadout();
    int nearestPointIndex(double timeMs) const;

    const ProductConfig &product;
    QLabel *labDistance;
    QLabel *labDistanceUnit;
    QWidget *window;
    QTimer *flushTimer;

    QtCharts::QChart *chart = nullptr;
    ChartView *chartView = nullptr;
    QtCharts::QLineSeries *series = nullptr;
    QtCharts::QDateTimeAxis *timeAxis = nullptr;
    QtCharts::QValueAxis *valueAxis = nullptr;

    QVector<qint64> pointTimes;
    QList<QPointF> pendingPoints;
    // With several sensors: the first one's (fed into series) and the others'.
    SensorColumn mainSensor;
    QVector<SensorSeries> otherSensors;
    bool autoFollow = true;
};
