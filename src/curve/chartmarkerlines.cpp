/*
 * Adds two optional markers, A and B, to the trend chart, with a row below it for the readout and
 * a clear button. The event filter catches right-button releases on the chart's viewport and hands
 * them to placeMarker. placeMarker snaps the click to a sample from TrendChart::sampleNear and
 * fills A or B. Every change calls updateLines to place the dashed lines and showDelta to rewrite
 * the text. Plot-area and axis-range signals keep the lines in step with the view, and emptying
 * the first series clears the markers.
 */
#include "curve/chartmarkerlines.h"

#include "curve/chartview.h"
#include "curve/plotvalue.h"
#include "curve/trendchart.h"

#include <QDateTime>
#include <QDateTimeAxis>
#include <QGraphicsLineItem>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPen>
#include <QPushButton>
#include <QValueAxis>
#include <QXYSeries>
#include <QtCharts/QChart>

using namespace QtCharts;

ChartMarkerLines::ChartMarkerLines(TrendChart *chart, const ProductConfig &config, QWidget *parent)
    : QObject(parent), trendChart(chart), product(config), row(new QWidget(parent))
{
    deltaLabel = new QLabel(row);
    deltaLabel->setObjectName(QStringLiteral("labMarkerDelta"));
    clearButton = new QPushButton(row);
    clearButton->setObjectName(QStringLiteral("btnClearMarkers"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(deltaLabel, 1);
    layout->addWidget(clearButton);
    connect(clearButton, &QPushButton::clicked, this, &ChartMarkerLines::clearMarkers);

    QChart *plot = trendChart->view()->chart();
    const QColor colours[2] = {QColor(0xd9, 0x48, 0x1c), QColor(0x1f, 0x6f, 0xd1)};
    for (int i = 0; i < 2; ++i) {
        // Children of the chart item: they draw in the chart's scene coordinates and are deleted
        // with the chart.
        lines[i] = new QGraphicsLineItem(plot);
        lines[i]->setPen(QPen(colours[i], 1, Qt::DashLine));
        // Raised above chart items of lower Z, so the series does not cover the lines.
        lines[i]->setZValue(10);
        lines[i]->hide();
    }
    // The lines follow zoom, drag, following and resizing.
    connect(plot, &QChart::plotAreaChanged, this, &ChartMarkerLines::updateLines);
    // Only the axes present now are connected; an axis added later does not move the lines.
    for (QAbstractAxis *axis : plot->axes()) {
        if (auto *timeAxis = qobject_cast<QDateTimeAxis *>(axis))
            connect(timeAxis, &QDateTimeAxis::rangeChanged, this, &ChartMarkerLines::updateLines);
        if (auto *valueAxis = qobject_cast<QValueAxis *>(axis))
            connect(valueAxis, &QValueAxis::rangeChanged, this, &ChartMarkerLines::updateLines);
    }
    // A new run or another product empties the chart: the markers go with the samples.
    if (auto *samples = qobject_cast<QXYSeries *>(plot->series().value(0))) {
        connect(samples, &QXYSeries::pointsRemoved, this, [this, samples] {
            // pointsRemoved also fires when old points are trimmed; only a fully empty series
            // clears the markers.
            if (samples->count() == 0)
                clearMarkers();
        });
    }
    trendChart->view()->viewport()->installEventFilter(this);
    showDelta();
}

bool ChartMarkerLines::eventFilter(QObject *watched, QEvent *event)
{
    // Acts on the release, so a right-button press still reaches the view, and every other button
    // passes through untouched.
    if (event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::RightButton) {
            placeMarker(mouse->localPos().toPoint());
            // Consumed, so the view does not also handle the release.
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void ChartMarkerLines::placeMarker(QPoint viewPos)
{
    const std::optional<QPointF> sample = trendChart->sampleNear(viewPos);
    if (!sample)
        return;
    // The sample's time is truncated to whole milliseconds.
    const chartmarkers::Marker marker{qint64(sample->x()), sample->y()};
    // No A sets A; A alone sets B; with both set, the click sets a new A and clears B.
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
    for (int i = 0; i < 2; ++i) {
        // A missing series hides both lines, since there is nothing to map the marker through.
        if (!markers[i] || !series) {
            lines[i]->hide();
            continue;
        }
        const qreal x =
            plot->mapToPosition(QPointF(double(markers[i]->timeMs), markers[i]->value), series).x();
        lines[i]->setLine(x, area.top(), x, area.bottom());
        // A marker scrolled or zoomed out of view keeps its value; only its line is hidden.
        lines[i]->setVisible(x >= area.left() && x <= area.right());
    }
}

void ChartMarkerLines::showDelta()
{
    // The text is set here rather than in the constructor, so retranslate renews it.
    clearButton->setText(tr("清除标记"));
    clearButton->setEnabled(bool(markers[0]));
    if (!markers[0]) {
        deltaLabel->setText(tr("右键单击曲线设置标记 A 和 B，测量两点间的时间差和数值差"));
        return;
    }
    if (!markers[1]) {
        deltaLabel->setText(tr("标记 A：%1  %2；右键单击设置标记 B")
                                .arg(QDateTime::fromMSecsSinceEpoch(markers[0]->timeMs)
                                         .toString(QStringLiteral("HH:mm:ss.zzz")),
                                     valueText(markers[0]->value)));
        return;
    }
    const FieldSpec *field = plotFieldSpec(product);
    // Without a plot field, values show with 6 decimals and no unit.
    deltaLabel->setText(chartmarkers::deltaText(*markers[0], *markers[1], field ? field->decimals : 6,
                                                field ? field->displayUnit : QString()));
}

QString ChartMarkerLines::valueText(double value) const
{
    const FieldSpec *field = plotFieldSpec(product);
    // 'g' with precision 6 gives six significant digits, not six decimals.
    if (!field)
        return QString::number(value, 'g', 6);
    // trimmed drops the trailing space left when the unit is empty.
    return QStringLiteral("%1 %2")
        .arg(QString::number(value, 'f', field->decimals), field->displayUnit)
        .trimmed();
}
