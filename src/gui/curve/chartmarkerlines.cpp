/*
 * Draws the trend chart's two markers as dashed vertical lines and a text item inside the chart's
 * own scene. Right clicks reach onRightClick through an event filter on the view's viewport.
 * onRightClick fills markers[0] and then markers[1] from the sample that sampleNear finds. Every
 * change runs updateLines, which maps each marker's time to an x in the plot area, and showDelta,
 * which writes the read-out. The markers array is the state all methods share: lines[i] is drawn
 * from markers[i]. Changes to the axis ranges, the plot area or the series' points keep the lines
 * in step.
 */
#include "gui/curve/chartmarkerlines.h"

#include "core/sampling/plotvalue.h"
#include "gui/curve/chartview.h"
#include "gui/curve/trendchart.h"

#include <QDateTime>
#include <QDateTimeAxis>
#include <QGraphicsLineItem>
#include <QGraphicsSimpleTextItem>
#include <QMouseEvent>
#include <QPen>
#include <QValueAxis>
#include <QXYSeries>
#include <QtCharts/QChart>

#include <algorithm>

using namespace QtCharts;

ChartMarkerLines::ChartMarkerLines(TrendChart *chart, const ProductConfig &config, QObject *parent)
    : QObject(parent), trendChart(chart), product(config)
{
    QChart *plot = trendChart->view()->chart();
    // The first colour is marker A's line, the second is B's.
    const QColor colours[2] = {QColor(0xd9, 0x48, 0x1c), QColor(0x1f, 0x6f, 0xd1)};
    for (int i = 0; i < 2; ++i) {
        lines[i] = new QGraphicsLineItem(plot);
        lines[i]->setPen(QPen(colours[i], 1, Qt::DashLine));
        // A z value of 10 for the lines and 11 for the text draws them over scene items left at
        // the default 0, with the text above the lines.
        lines[i]->setZValue(10);
        lines[i]->hide();
    }
    deltaText = new QGraphicsSimpleTextItem(plot);
    deltaText->setZValue(11);
    // The lines follow zoom, drag, following and resizing.
    connect(plot, &QChart::plotAreaChanged, this, &ChartMarkerLines::updateLines);
    // A marker's x comes from both axis ranges through mapToPosition, so a range change on either
    // axis moves the lines.
    for (QAbstractAxis *axis : plot->axes()) {
        if (auto *timeAxis = qobject_cast<QDateTimeAxis *>(axis))
            connect(timeAxis, &QDateTimeAxis::rangeChanged, this, &ChartMarkerLines::updateLines);
        if (auto *valueAxis = qobject_cast<QValueAxis *>(axis))
            connect(valueAxis, &QValueAxis::rangeChanged, this, &ChartMarkerLines::updateLines);
    }
    // A new run, another product or the trimming of old samples: the markers go with their samples.
    if (auto *samples = qobject_cast<QXYSeries *>(plot->series().value(0))) {
        connect(samples, &QXYSeries::pointsRemoved, this, &ChartMarkerLines::forgetMarkersWithoutSamples);
        connect(samples, &QXYSeries::pointsReplaced, this, &ChartMarkerLines::forgetMarkersWithoutSamples);
    }
    // The viewport is filtered, not the view, because a QGraphicsView receives its mouse events on
    // the viewport.
    trendChart->view()->viewport()->installEventFilter(this);
    // There is no marker yet, so this starts the read-out empty.
    showDelta();
}

bool ChartMarkerLines::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // Only the release of the right button is taken and consumed. Presses, and every other
        // button, still reach the view's own handlers.
        if (mouse->button() == Qt::RightButton) {
            onRightClick(mouse->localPos().toPoint());
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

QString ChartMarkerLines::shownText() const
{
    return deltaText->isVisible() ? deltaText->text() : QString();
}

void ChartMarkerLines::forgetMarkersWithoutSamples()
{
    const auto *samples = qobject_cast<QXYSeries *>(trendChart->view()->chart()->series().value(0));
    // Without a series the list is empty, so any marker counts as lost.
    const QVector<QPointF> points = samples ? samples->pointsVector() : QVector<QPointF>();
    const auto hasSample = [&points](const chartmarkers::Marker &marker) {
        // A sample matches only when its x, truncated to whole milliseconds, equals the stored
        // time. For example, x 1000.7 matches timeMs 1000, just as onRightClick stored it.
        return std::any_of(points.cbegin(), points.cend(),
                           [&marker](const QPointF &point) { return qint64(point.x()) == marker.timeMs; });
    };
    for (const std::optional<chartmarkers::Marker> &marker : markers) {
        // One lost marker clears both, so B is not left on its own.
        if (marker && !hasSample(*marker)) {
            clearMarkers();
            return;
        }
    }
}

void ChartMarkerLines::onRightClick(QPoint viewPos)
{
    const std::optional<QPointF> sample = trendChart->sampleNear(viewPos);
    // A click with no sample near it clears both markers.
    if (!sample) {
        clearMarkers();
        return;
    }
    const chartmarkers::Marker marker{qint64(sample->x()), sample->y()};
    // With A empty, or with both set, the click starts again at A and drops B; with only A set, it
    // becomes B. For example, clicks one, two and three give A; A and B; then a new A alone.
    if (!markers[0] || markers[1]) {
        markers[0] = marker;
        markers[1].reset();
    } else {
        markers[1] = marker;
    }
    updateLines();
    showDelta();
}

void ChartMarkerLines::clearMarkers()
{
    markers[0].reset();
    markers[1].reset();
    updateLines();
    showDelta();
}

void ChartMarkerLines::updateLines()
{
    QChart *plot = trendChart->view()->chart();
    const QRectF area = plot->plotArea();
    QAbstractSeries *series = plot->series().value(0);
    bool anyShown = false;
    for (int i = 0; i < 2; ++i) {
        // A line is hidden when its marker is unset or when there is no series to map through.
        if (!markers[i] || !series) {
            lines[i]->hide();
            continue;
        }
        const qreal x =
            plot->mapToPosition(QPointF(double(markers[i]->timeMs), markers[i]->value), series).x();
        lines[i]->setLine(x, area.top(), x, area.bottom());
        // A marker whose time is scrolled or zoomed out of the plot keeps its place, but its line
        // is hidden.
        lines[i]->setVisible(x >= area.left() && x <= area.right());
        anyShown = anyShown || lines[i]->isVisible();
    }
    // Without a marker on screen the read-out would speak of nothing the plot shows.
    deltaText->setVisible(anyShown);
    // This is re-placed on every update, so the read-out stays 6 by 4 scene units inside the plot
    // area's top left corner through resizing.
    deltaText->setPos(area.topLeft() + QPointF(6, 4));
}

void ChartMarkerLines::showDelta()
{
    if (!markers[0]) {
        deltaText->setText(QString());
        return;
    }
    if (!markers[1]) {
        // With A alone, the read-out gives A's local time to the millisecond and its value, and
        // asks for B.
        const QString time =
            QDateTime::fromMSecsSinceEpoch(markers[0]->timeMs).toString(QStringLiteral("HH:mm:ss.zzz"));
        deltaText->setText(tr("标记 A：%1  %2；右键单击设置标记 B").arg(time, valueText(markers[0]->value)));
        return;
    }
    // Without a plotted field, 6 decimals and no unit are passed.
    const FieldSpec *field = plotFieldSpec(product);
    deltaText->setText(chartmarkers::deltaText(*markers[0], *markers[1], field ? field->decimals : 6,
                                               field ? field->displayUnit : QString()));
}

QString ChartMarkerLines::valueText(double value) const
{
    const FieldSpec *field = plotFieldSpec(product);
    // Without a field, the value gets 6 significant digits: 1234.5678 gives 1234.57.
    if (!field)
        return QString::number(value, 'g', 6);
    // trimmed() removes the trailing space when the unit is empty, so "12.50 " becomes "12.50".
    return QStringLiteral("%1 %2")
        .arg(QString::number(value, 'f', field->decimals), field->displayUnit)
        .trimmed();
}
