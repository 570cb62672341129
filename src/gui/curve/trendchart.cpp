#include "gui/curve/trendchart.h"

#include "core/sampling/chartrange.h"
#include "core/sampling/plotvalue.h"
#include "gui/curve/chartview.h"

#include <QDateTime>
#include <QFontMetrics>
#include <QGradient>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <QtCharts/QDateTimeAxis>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

using namespace QtCharts;

namespace {

constexpr int flushIntervalMs = 500;
constexpr int maxTimeTicks = 6;
constexpr double startValueMin = 0.0;
constexpr double startValueMax = 2.0;

// The axis keeps milliseconds since the epoch and shows them in local time; handing it
// UTC times spares two time-zone conversions each way on every move of the window.
void setTimeRange(QDateTimeAxis *axis, qint64 fromMs, qint64 toMs)
{
    axis->setRange(QDateTime::fromMSecsSinceEpoch(fromMs, Qt::UTC),
                   QDateTime::fromMSecsSinceEpoch(toMs, Qt::UTC));
}

template <typename T> QVector<T> picked(const QVector<T> &items, const QVector<int> &indexes)
{
    QVector<T> result;
    result.reserve(indexes.size());
    for (int index : indexes)
        result.append(items.at(index));
    return result;
}

// The default theme fills the chart's background with a gradient whose stops
// are all one colour; on every repaint a gradient costs several times a plain
// fill of the same colour, which looks the same.
void fillBackgroundPlain(QChart *chart)
{
    const QGradient *gradient = chart->backgroundBrush().gradient();
    if (!gradient || gradient->stops().isEmpty())
        return;
    const QGradientStops stops = gradient->stops();
    const QColor colour = stops.first().second;
    const bool oneColour = std::all_of(
        stops.begin(), stops.end(), [&colour](const QGradientStop &stop) { return stop.second == colour; });
    if (oneColour)
        chart->setBackgroundBrush(colour);
}

QFont boldCopy(const QFont &font, int pointSize)
{
    QFont copy = font;
    copy.setPointSize(pointSize);
    copy.setWeight(QFont::Bold);
    return copy;
}

// The value range of the line's points of the last 30 s up to lastMs.
std::optional<chartrange::ValueRange> valueRangeOf(const QLineSeries *line, const QVector<qint64> &times,
                                                   qint64 lastMs)
{
    QVector<double> values;
    values.reserve(times.size());
    for (const QPointF &point : line->pointsVector())
        values.append(point.y());
    return chartrange::followValueRange(times, values, lastMs);
}

} // namespace

TrendChart::TrendChart(const ProductConfig &config, QLabel *valueLabel, QLabel *unitLabel,
                       QWidget *mainWindow)
    : QObject(mainWindow), product(config), labDistance(valueLabel), labDistanceUnit(unitLabel),
      window(mainWindow), flushTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("trendChart"));
    flushTimer->setObjectName(QStringLiteral("chartFlushTimer"));
}

void TrendChart::setUpChart(QWidget *host)
{
    series = new QLineSeries;
    chart = new QChart;
    chart->addSeries(series);
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->legend()->hide();
    fillBackgroundPlain(chart);

    timeAxis = new QDateTimeAxis;
    timeAxis->setFormat(QStringLiteral("HH:mm:ss"));
    timeAxis->setTickCount(maxTimeTicks);
    chart->addAxis(timeAxis, Qt::AlignBottom);
    series->attachAxis(timeAxis);

    valueAxis = new QValueAxis;
    valueAxis->setLabelFormat(QStringLiteral("%.3f"));
    valueAxis->setRange(startValueMin, startValueMax);
    chart->addAxis(valueAxis, Qt::AlignLeft);
    series->attachAxis(valueAxis);

    chartView = new ChartView(chart, window);
    setAntialiasing(chartView, false);
    auto *layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(chartView);

    connect(chart, &QChart::plotAreaChanged, this, &TrendChart::fitTimeTicks);
    connect(chartView, &ChartView::userInteracted, this, &TrendChart::onChartUserInteracted);
    connect(chartView, &ChartView::autoFollowRequested, this, &TrendChart::onChartAutoFollowRequested);
    connect(chartView, &ChartView::hoverMoved, this, &TrendChart::showHoverReadout);
    connect(chartView, &ChartView::hoverLeft, this, &TrendChart::hideHoverReadout);

    // Empty, the chart shows the product's window ending now, not six times 00:00:00.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    setTimeRange(timeAxis, now - qint64(product.plotWindowSec) * 1000, now);
    retranslate();

    flushTimer->setInterval(flushIntervalMs);
    flushTimer->setTimerType(Qt::PreciseTimer);
    connect(flushTimer, &QTimer::timeout, this, &TrendChart::onFlushTick);

    labDistance->setFont(boldCopy(labDistance->font(), 28));
    labDistanceUnit->setFont(boldCopy(labDistanceUnit->font(), 18));
    fitLiveValueLabel();
}

// Room for the widest value the plot field can show, fixed: a new value never
// clips and never asks the tab for a new layout.
void TrendChart::fitLiveValueLabel()
{
    const FieldSpec *field = plotFieldSpec(product);
    const quint32 largest = std::numeric_limits<quint32>::max();
    const QString widest = field ? formatPlotValue(*field, largest) : QString::number(largest);
    const QFontMetrics metrics(labDistance->font());
    int digitWidth = 0;
    for (char digit = '0'; digit <= '9'; ++digit)
        digitWidth = qMax(digitWidth, metrics.horizontalAdvance(QLatin1Char(digit)));
    int width = 0;
    for (const QChar c : widest)
        width += c.isDigit() ? digitWidth : metrics.horizontalAdvance(c);
    const int margin = 2 * labDistance->margin() + metrics.averageCharWidth() / 2;
    labDistance->setFixedSize(qMax(180, width + margin), qMax(46, metrics.height()));
    // Opaque, so a new value repaints the label alone and not the panels behind it.
    labDistance->setAutoFillBackground(true);
}

// As many time labels as fit side by side: the axis gives each label an equal
// share of its width and cuts a longer one to "19:3…", which a narrow chart (a
// small window, a longer interface language beside it) would show on every tick.
void TrendChart::fitTimeTicks(const QRectF &plotArea)
{
    const QFontMetrics metrics(timeAxis->labelsFont());
    const int labelRoom = metrics.horizontalAdvance(QStringLiteral("00:00:00")) + 12;
    const int ticks = std::clamp(int(plotArea.width()) / labelRoom, 2, maxTimeTicks);
    if (ticks != timeAxis->tickCount())
        timeAxis->setTickCount(ticks);
}

void TrendChart::setAntialiasing(QChartView *view, bool on)
{
    view->setRenderHint(QPainter::Antialiasing, on);
    view->viewport()->update();
}

void TrendChart::clearChartData()
{
    series->clear();
    pointTimes.clear();
    pendingPoints.clear();
    for (SensorSeries &sensor : otherSensors) {
        sensor.line->clear();
        sensor.times.clear();
        sensor.pending.clear();
    }
}

void TrendChart::setSensors(const QList<SensorColumn> &sensors)
{
    for (const SensorSeries &sensor : qAsConst(otherSensors)) {
        chart->removeSeries(sensor.line);
        delete sensor.line;
    }
    otherSensors.clear();
    mainSensor = sensors.size() > 1 ? sensors.first() : SensorColumn{};
    for (int i = 1; i < sensors.size(); ++i) {
        SensorSeries sensor;
        sensor.slave = sensors[i].slave;
        sensor.name = sensors[i].name;
        sensor.line = new QLineSeries;
        chart->addSeries(sensor.line);
        sensor.line->attachAxis(timeAxis);
        sensor.line->attachAxis(valueAxis);
        otherSensors.append(sensor);
    }
    chart->legend()->setVisible(!otherSensors.isEmpty());
    nameSeries();
}

QString TrendChart::sensorName(const SensorColumn &sensor) const
{
    return sensor.name.isEmpty() ? tr("从机%1").arg(sensor.slave) : sensor.name;
}

void TrendChart::nameSeries()
{
    series->setName(otherSensors.isEmpty() ? tr("实测值") : sensorName(mainSensor));
    for (const SensorSeries &sensor : qAsConst(otherSensors))
        sensor.line->setName(sensorName({sensor.slave, sensor.name}));
}

void TrendChart::appendPoint(qint64 timeMs, double value, int slave)
{
    const QPointF point(double(timeMs), value);
    for (SensorSeries &sensor : otherSensors) {
        if (sensor.slave == slave) {
            sensor.pending.append(point);
            return;
        }
    }
    if (otherSensors.isEmpty() || slave == mainSensor.slave)
        pendingPoints.append(point);
}

// Coarse timers of 50 and 500 ms fire on the same boundaries, so every tenth
// poll waited for the flush (and its repaint). The ticks of both are spaced
// by multiples of their common step g = gcd(interval, 500); starting the
// flush g/2 after the poll keeps it g/2 away from every poll tick (25 ms at
// 50 ms). Both timers are precise, so the phase holds.
void TrendChart::startFlushingBetweenPolls(int pollIntervalMs)
{
    const int phaseMs = std::gcd(pollIntervalMs, flushIntervalMs) / 2;
    flushTimer->start(phaseMs);
}

void TrendChart::onFlushTick()
{
    if (flushTimer->interval() != flushIntervalMs)
        flushTimer->setInterval(flushIntervalMs); // after the phase, the steady period
    flushPendingPoints();
}

void TrendChart::flushPendingPoints()
{
    qint64 lastMs = 0;
    QVector<QLineSeries *> changed;
    if (!pendingPoints.isEmpty()) {
        lastMs = qint64(pendingPoints.last().x());
        mergePendingQuietly(series, pointTimes, pendingPoints);
        changed.append(series);
    }
    for (SensorSeries &sensor : otherSensors) {
        if (sensor.pending.isEmpty())
            continue;
        lastMs = qMax(lastMs, qint64(sensor.pending.last().x()));
        mergePendingQuietly(sensor.line, sensor.times, sensor.pending);
        changed.append(sensor.line);
    }
    if (autoFollow && lastMs > 0) {
        followLatest(lastMs);
        return;
    }
    for (QLineSeries *line : qAsConst(changed))
        line->replace(line->pointsVector());
}

// One replace: Qt's append of a list still signals every point and the chart
// redoes its geometry each time (10 new points at 900 cost ~10 ms that way,
// ~0.5 ms as one replace). Quiet, as the caller has the line drawn once the
// view is where it goes.
void TrendChart::mergePendingQuietly(QLineSeries *line, QVector<qint64> &times, QList<QPointF> &pending)
{
    QVector<QPointF> points = line->pointsVector();
    points.reserve(points.size() + pending.size());
    for (const QPointF &point : qAsConst(pending)) {
        points.append(point);
        times.append(qint64(point.x()));
    }
    pending.clear();

    const QVector<int> kept = chartrange::keptIndexes(times, manualView());
    if (kept.size() < times.size()) {
        points = picked(points, kept);
        times = picked(times, kept);
    }
    const QSignalBlocker quiet(line);
    line->replace(points);
}

std::optional<chartrange::TimeRange> TrendChart::manualView() const
{
    if (autoFollow)
        return std::nullopt;
    return chartrange::TimeRange{timeAxis->min().toMSecsSinceEpoch(), timeAxis->max().toMSecsSinceEpoch()};
}

// Qt Charts recomputes a line's outline (a stroke of all its points) for each
// change of its points and for each axis that moves, though only the last one
// is ever drawn. An empty line is skipped, so the lines wait empty while both
// axes move and are each outlined once when their points come back.
void TrendChart::followLatest(qint64 lastMs)
{
    const chartrange::TimeRange span = chartrange::followTimeRange(lastMs);
    std::optional<chartrange::ValueRange> range = valueRangeOf(series, pointTimes, lastMs);
    for (const SensorSeries &sensor : otherSensors) {
        const auto sensorRange = valueRangeOf(sensor.line, sensor.times, lastMs);
        if (!range)
            range = sensorRange;
        else if (sensorRange)
            range =
                chartrange::ValueRange{qMin(range->lo, sensorRange->lo), qMax(range->hi, sensorRange->hi)};
    }

    QVector<QLineSeries *> lines{series};
    for (const SensorSeries &sensor : qAsConst(otherSensors))
        lines.append(sensor.line);
    QVector<QVector<QPointF>> points;
    for (QLineSeries *line : qAsConst(lines)) {
        points.append(line->pointsVector());
        const QSignalBlocker quiet(line);
        line->replace(QVector<QPointF>());
    }
    setTimeRange(timeAxis, span.from, span.to);
    if (range)
        setValueRange(*range);
    for (int i = 0; i < lines.size(); ++i)
        lines[i]->replace(points[i]);
}

void TrendChart::setValueRange(const chartrange::ValueRange &range)
{
    const chartrange::ValueTicks ticks = chartrange::roundTicks(range);
    valueAxis->setRange(ticks.lo, ticks.hi);
    valueAxis->setTickCount(ticks.count);
}

void TrendChart::startFollowing(int windowSec)
{
    autoFollow = true;
    updateChartTitles();
    chart->zoomReset();
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    setTimeRange(timeAxis, now - qint64(windowSec) * 1000, now);
    setValueRange({startValueMin, startValueMax});
}

void TrendChart::retranslate()
{
    nameSeries();
    timeAxis->setTitleText(tr("时间"));
    updateChartTitles();
}

void TrendChart::updateChartTitles()
{
    const FieldSpec *field = plotFieldSpec(product);
    const QString suffix = autoFollow ? QString() : tr(" —— 手动查看中，双击图表恢复自动跟随");
    chart->setTitle(fieldTitle() + suffix);
    valueAxis->setTitleText(fieldTitle());
    const int decimals = field ? qBound(0, field->decimals, 6) : 0;
    valueAxis->setLabelFormat(QStringLiteral("%.%1f").arg(decimals));
    labDistanceUnit->setText(field ? field->displayUnit : QString());
    fitLiveValueLabel();
}

QString TrendChart::fieldTitle() const
{
    const FieldSpec *field = plotFieldSpec(product);
    const QString name = field ? field->shownName() : tr("实测值");
    const QString unit = field ? field->displayUnit : QString();
    return unit.isEmpty() ? name : QStringLiteral("%1 (%2)").arg(name, unit);
}

QString TrendChart::exportTitle() const
{
    const QString dateAndTime = QStringLiteral("yyyy-MM-dd HH:mm:ss");
    const QDateTime from = timeAxis->min().toLocalTime();
    const QDateTime to = timeAxis->max().toLocalTime();
    const QString toText = to.toString(to.date() == from.date() ? QStringLiteral("HH:mm:ss") : dateAndTime);
    return QStringLiteral("%1    %2 – %3").arg(fieldTitle(), from.toString(dateAndTime), toText);
}

// The chart is laid out afresh at the image's size, so a small window still
// gives a readable file; the view is back as it was before it next paints.
QImage TrendChart::renderedImage(const QSize &size)
{
    const QString shownTitle = chart->title();
    const QSizeF shownSize = chart->size();
    chart->setTitle(exportTitle());
    chart->resize(size);
    chart->layout()->activate();

    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    chart->scene()->render(&painter, QRectF(QPointF(0, 0), QSizeF(size)),
                           chart->mapRectToScene(QRectF(QPointF(0, 0), QSizeF(size))));
    painter.end();

    chart->setTitle(shownTitle);
    chart->resize(shownSize);
    chart->layout()->activate();
    return image;
}

void TrendChart::onChartUserInteracted()
{
    if (!autoFollow)
        return;
    autoFollow = false;
    updateChartTitles();
}

void TrendChart::onChartAutoFollowRequested()
{
    autoFollow = true;
    updateChartTitles();
    // The first sensor may be the silent one.
    qint64 lastMs = pointTimes.isEmpty() ? 0 : pointTimes.last();
    for (const SensorSeries &sensor : qAsConst(otherSensors)) {
        if (!sensor.times.isEmpty())
            lastMs = qMax(lastMs, sensor.times.last());
    }
    if (lastMs > 0)
        followLatest(lastMs);
}

int TrendChart::nearestPointIndex(double timeMs) const
{
    int best = 0;
    double bestDistance = std::abs(series->at(0).x() - timeMs);
    for (int i = 1; i < series->count(); ++i) {
        const double distance = std::abs(series->at(i).x() - timeMs);
        if (distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

QString TrendChart::hoverText(QPoint viewPos) const
{
    const std::optional<QPointF> sample = sampleNear(viewPos);
    if (!sample)
        return QString();
    const QPointF point = *sample;

    const QString time =
        QDateTime::fromMSecsSinceEpoch(qint64(point.x())).toString(QStringLiteral("HH:mm:ss.zzz"));
    const FieldSpec *field = plotFieldSpec(product);
    const QString value =
        field ? QString::number(point.y(), 'f', field->decimals) : QString::number(point.y(), 'g', 6);
    const QString unit = field ? field->displayUnit : QString();
    return QStringLiteral("%1    %2 %3").arg(time, value, unit);
}

std::optional<QPointF> TrendChart::sampleNear(QPoint viewPos) const
{
    if (series->count() == 0 || !chart->plotArea().contains(viewPos))
        return std::nullopt;
    const double timeMs = chart->mapToValue(viewPos, series).x();
    return series->at(nearestPointIndex(timeMs));
}

void TrendChart::showHoverReadout(QPoint viewPos)
{
    const QString text = hoverText(viewPos);
    if (text.isEmpty()) {
        hideHoverReadout();
        return;
    }
    QToolTip::showText(chartView->viewport()->mapToGlobal(viewPos), text, chartView);
}

void TrendChart::hideHoverReadout()
{
    QToolTip::hideText();
}
