/*
 * Draws one or more recordings against a shared time axis and handles the mouse input that moves
 * it. The view is [fromMs, toMs] in plot-axis milliseconds, which is recording time plus each
 * trace's shiftMs. setView and showAll store the view, request a repaint and emit viewChanged,
 * while setViewByUser first bounds the span and centre against wholeRange. paintEvent fits the
 * value axis to the samples in view, draws the grid and time labels, then clips to plotArea for
 * traces and markers. xOf and timeAt convert between time and pixel x for drawing, hover, markers
 * and zoom alike.
 */
#include "gui/viewer/recordingplot.h"

#include "core/recording/recording.h"
#include "core/sampling/chartrange.h"
#include "core/sampling/csvrecorder.h"

#include <QDateTime>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <cmath>

namespace {

// The margins leave room for value labels at the left and time labels at the bottom; plotArea
// takes them off the widget's rect.
constexpr int leftMargin = 72;
constexpr int rightMargin = 14;
constexpr int topMargin = 10;
constexpr int bottomMargin = 24;
// Less than this is zoomed in beyond any use: a few samples at 20 Hz.
constexpr qint64 minSpanMs = 20;
// drawTimeLabels picks the smallest step in timeSteps whose ticks lie at least this many pixels
// apart.
constexpr int minLabelSpacingPx = 120;
const QColor gridColour(0xe4, 0xe4, 0xe4);
// Index 0 colours marker A, index 1 marker B.
const QColor markerColours[2] = {QColor(0xd0, 0x30, 0x30), QColor(0x20, 0x70, 0xd0)};

// Steps of the time axis, from a millisecond to a week.
const qint64 timeSteps[] = {1,        2,        5,        10,        20,       50,      100,     200,
                            500,      1000,     2000,     5000,      10000,    15000,   30000,   60000,
                            120000,   300000,   600000,   900000,    1800000,  3600000, 7200000, 10800000,
                            21600000, 43200000, 86400000, 172800000, 604800000};

// The local zone's offset from UTC at that instant, turned from seconds into milliseconds, so that
// clock ticks can fall on round local times.
qint64 localOffsetMs(qint64 timeMs)
{
    return qint64(QDateTime::fromMSecsSinceEpoch(timeMs).offsetFromUtc()) * 1000;
}

// Rounds toward negative infinity, unlike integer division. floorTo(-7, 5): the quotient is -1 and
// the remainder -2 is below 0, so the result is -2 * 5 = -10. floorTo(7, 5) gives 5.
qint64 floorTo(qint64 value, qint64 step)
{
    const qint64 quotient = value / step;
    return (value % step < 0 ? quotient - 1 : quotient) * step;
}

} // namespace

RecordingPlot::RecordingPlot(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("recordingPlot"));
    // Mouse tracking delivers moves with no button pressed, which updateHover needs.
    setMouseTracking(true);
    // paintEvent fills the whole rect itself, so Qt need not erase the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(320, 200);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void RecordingPlot::setTraces(const QVector<PlotTrace> &newTraces)
{
    traces = newTraces;
    // The markers hold samples of the old traces, so they are dropped and markersChanged lets the
    // readout clear.
    for (auto &marker : markers)
        marker.reset();
    emit markersChanged();
    showAll();
}

void RecordingPlot::setElapsedLabels(bool on)
{
    elapsedLabels = on;
    update();
}

void RecordingPlot::tracesGrew()
{
    // While everything is shown, the view widens to take in the new samples. A zoomed or dragged
    // view stays put, but is still repainted and still emits viewChanged, since the samples inside
    // it may have changed.
    if (showingAll) {
        showAll();
        return;
    }
    update();
    emit viewChanged();
}

void RecordingPlot::showAll()
{
    const auto [first, last] = wholeRange();
    fromMs = first;
    // An empty or one-sample range still gets minSpanMs, so toMs - fromMs never reaches zero in
    // xOf or timeAt.
    toMs = qMax(last, first + minSpanMs);
    showingAll = true;
    update();
    emit viewChanged();
}

void RecordingPlot::setView(qint64 from, qint64 to)
{
    fromMs = from;
    // The same rule as showAll: a "to" at or before "from" is lifted to from + minSpanMs.
    toMs = qMax(to, from + minSpanMs);
    showingAll = false;
    update();
    emit viewChanged();
}

QRect RecordingPlot::plotArea() const
{
    return rect().adjusted(leftMargin, topMargin, -rightMargin, -bottomMargin);
}

std::pair<qint64, qint64> RecordingPlot::wholeRange() const
{
    // Starts inverted so that any non-empty recording replaces both bounds; empty recordings are
    // skipped.
    qint64 first = std::numeric_limits<qint64>::max();
    qint64 last = std::numeric_limits<qint64>::min();
    for (const PlotTrace &trace : traces) {
        if (trace.recording->isEmpty())
            continue;
        first = qMin(first, trace.recording->firstTime() + trace.shiftMs);
        last = qMax(last, trace.recording->lastTime() + trace.shiftMs);
    }
    // No samples in any trace: the placeholder span 0..minSpanMs keeps the axis usable.
    if (first > last)
        return {0, minSpanMs};
    return {first, last};
}

std::pair<qsizetype, qsizetype> RecordingPlot::indexesInView(int trace) const
{
    // A trace index past the end gives an empty range.
    if (trace >= traces.size())
        return {0, 0};
    const PlotTrace &t = traces[trace];
    // Both bounds move back by shiftMs into the recording's own time. The + 1 on toMs takes in a
    // sample lying exactly at toMs, taking lowerBound to find the first sample at or after a time.
    return {t.recording->lowerBound(fromMs - t.shiftMs), t.recording->lowerBound(toMs - t.shiftMs + 1)};
}

// The value axis fits what is in view: 5 % room above and below, at least 0.1 wide.
RecordingPlot::ValueAxis RecordingPlot::valueAxisInView() const
{
    ValueSpan span;
    for (int i = 0; i < traces.size(); ++i) {
        const auto [first, last] = indexesInView(i);
        span.include(traces[i].recording->span(first, last));
    }
    // Nothing in view keeps the default axis, 0 to 1.
    if (span.empty)
        return {};
    double lo = span.min;
    double hi = span.max;
    // A flat signal is widened: all values 5.0 give lo 4.95 and hi 5.05, then a room of 0.005 on
    // each side before rounding.
    if (hi - lo < 0.1) {
        const double middle = (lo + hi) / 2;
        lo = middle - 0.05;
        hi = middle + 0.05;
    }
    const double room = (hi - lo) * 0.05;
    // The axis takes the lo and hi that chartrange::roundTicks returns for the padded bounds, not
    // the padded bounds themselves.
    const chartrange::ValueTicks ticks = chartrange::roundTicks({lo - room, hi + room}, 8);
    return {ticks.lo, ticks.hi};
}

double RecordingPlot::xOf(qint64 timeMs) const
{
    const QRect area = plotArea();
    // A linear map: fromMs lands on area.left() and toMs on its right end. A 10000 ms view over
    // 1000 px puts fromMs + 2500 at left + 250.
    return area.left() + double(timeMs - fromMs) * area.width() / double(toMs - fromMs);
}

qint64 RecordingPlot::timeAt(double x) const
{
    const QRect area = plotArea();
    // The inverse of xOf, rounded to the nearest millisecond. qMax stops a division by zero when
    // the widget is no wider than its margins.
    return fromMs + qint64(std::llround((x - area.left()) * double(toMs - fromMs) / qMax(1, area.width())));
}

void RecordingPlot::setViewByUser(qint64 from, qint64 to)
{
    const auto [first, last] = wholeRange();
    // whole is at least minSpanMs, so whole * 3 / 2 is never below minSpanMs and qBound gets a
    // valid range.
    const qint64 whole = qMax(last - first, minSpanMs);
    // Out to the whole file and a half again; in to a few samples.
    const qint64 span = qBound(minSpanMs, to - from, whole * 3 / 2);
    const qint64 middle = from + (to - from) / 2;
    // The centre may move at most half a span past either end of the data, so the data's edge
    // stays in view. For data 0..1000 and a span of 400, the centre is bounded to -200..1200, and
    // the leftmost view is -400..0.
    const qint64 clampedMiddle = qBound(first - span / 2, middle, last + span / 2);
    setView(clampedMiddle - span / 2, clampedMiddle - span / 2 + span);
}

void RecordingPlot::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().base());
    const ValueAxis axis = valueAxisInView();
    drawGrid(painter, axis);
    drawTimeLabels(painter);
    // Only traces and markers are clipped to the plot area; the value and time labels lie in the
    // margins and are drawn before it.
    painter.save();
    painter.setClipRect(plotArea());
    for (const PlotTrace &trace : traces)
        drawTrace(painter, trace, axis);
    drawMarkers(painter, axis);
    painter.restore();
    painter.setPen(palette().color(QPalette::Mid));
    // The frame goes on last, over the clipped contents; the -1 keeps its right and bottom edges
    // inside the area.
    painter.drawRect(plotArea().adjusted(0, 0, -1, -1));
}

void RecordingPlot::drawGrid(QPainter &painter, const ValueAxis &axis)
{
    const QRect area = plotArea();
    const chartrange::ValueTicks ticks = chartrange::roundTicks({axis.lo, axis.hi}, 8);
    // At least two grid lines, so the division by count - 1 below is never a division by zero.
    const int count = qMax(2, ticks.count);
    for (int i = 0; i < count; ++i) {
        const double value = ticks.lo + (ticks.hi - ticks.lo) * i / (count - 1);
        // Maps axis.lo to the bottom of the area and axis.hi to its top.
        const double y = area.bottom() - (value - axis.lo) / (axis.hi - axis.lo) * area.height();
        painter.setPen(gridColour);
        painter.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
        painter.setPen(palette().color(QPalette::Text));
        painter.drawText(QRectF(0, y - 10, leftMargin - 6, 20), Qt::AlignRight | Qt::AlignVCenter,
                         QString::number(value, 'g', 8));
    }
}

void RecordingPlot::drawTimeLabels(QPainter &painter)
{
    const QRect area = plotArea();
    const double msPerPx = double(toMs - fromMs) / qMax(1, area.width());
    // Starts at the largest step, so a view too wide for every step still gets labels.
    qint64 step = timeSteps[std::size(timeSteps) - 1];
    for (qint64 candidate : timeSteps) {
        // A 60000 ms view over 600 px is 100 ms per px. The step 10000 spaces ticks 100 px apart,
        // which is too close, so 15000 (150 px) is chosen.
        if (candidate / msPerPx >= minLabelSpacingPx) {
            step = candidate;
            break;
        }
    }
    // Clock labels fall on round local times, elapsed ones on round durations.
    const qint64 origin = elapsedLabels ? wholeRange().first : -localOffsetMs(fromMs);
    // Ticks are whole multiples of step counted from origin. For clock labels, origin is minus the
    // local offset, so ticks are round in local time. floorTo gives the tick at or before fromMs,
    // and the loop steps forward from there.
    for (qint64 tick = floorTo(fromMs - origin, step) + origin; tick <= toMs; tick += step) {
        // floorTo can land before fromMs, where the tick would sit in the left margin.
        if (tick < fromMs)
            continue;
        const double x = xOf(tick);
        painter.setPen(gridColour);
        painter.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
        painter.setPen(palette().color(QPalette::Text));
        // Each label is centred in a 140 px box under its tick.
        painter.drawText(QRectF(x - 70, area.bottom() + 2, 140, bottomMargin - 2), Qt::AlignCenter,
                         timeText(tick, step));
    }
}

QString RecordingPlot::timeText(qint64 timeMs, qint64 stepMs) const
{
    // Elapsed labels carry a sign, since a tick can fall before the start of wholeRange, for
    // example after dragging left.
    if (elapsedLabels) {
        const qint64 elapsed = timeMs - wholeRange().first;
        return (elapsed < 0 ? QStringLiteral("-") : QStringLiteral("+")) +
               durationText(qAbs(elapsed), stepMs < 1000);
    }
    const QDateTime time = QDateTime::fromMSecsSinceEpoch(timeMs);
    // Steps below a second need milliseconds in the label.
    if (stepMs < 1000)
        return time.toString(QStringLiteral("HH:mm:ss.zzz"));
    // Day-long steps, and the first tick within one step after local midnight, add the date so
    // that a change of day stays visible.
    if (stepMs >= 86400000 || time.time().msecsSinceStartOfDay() < stepMs)
        return time.toString(QStringLiteral("MM-dd HH:mm"));
    return time.toString(QStringLiteral("HH:mm:ss"));
}

void RecordingPlot::drawTrace(QPainter &painter, const PlotTrace &trace, const ValueAxis &axis)
{
    const Recording &recording = *trace.recording;
    if (recording.isEmpty())
        return;
    painter.setPen(QPen(trace.colour, 1));
    // One sample either side, so that lines run out of the view.
    const qsizetype first = qMax<qsizetype>(0, recording.lowerBound(fromMs - trace.shiftMs) - 1);
    // Both + 1s together reach one sample past the view, capped at size(). The index range then
    // decides the drawing mode: drawSamples when there are no more samples than pixel columns,
    // otherwise one min/max column per pixel.
    const qsizetype last = qMin(recording.size(), recording.lowerBound(toMs - trace.shiftMs + 1) + 1);
    if (last - first <= plotArea().width())
        drawSamples(painter, trace, axis, first, last);
    else
        drawColumns(painter, trace, axis);
}

// Each column a vertical line from its smallest to its largest value, joined to the
// column before unless a gap lies between them.
void RecordingPlot::drawColumns(QPainter &painter, const PlotTrace &trace, const ValueAxis &axis)
{
    const Recording &recording = *trace.recording;
    const QRect area = plotArea();
    const double yScale = area.height() / (axis.hi - axis.lo);
    auto yOf = [&](double value) { return area.bottom() - (value - axis.lo) * yScale; };
    QVector<QLineF> lines;
    // At most two lines per column: the bar from min to max, and the join to the previous column.
    lines.reserve(2 * area.width());
    qsizetype previousLast = -1;
    double previousX = 0;
    // start is the first sample at or after the left edge. Each pass takes the samples before the
    // time at x + 1, so neighbouring columns cover adjacent time slices that never overlap.
    qsizetype start = recording.lowerBound(timeAt(area.left()) - trace.shiftMs);
    for (int x = area.left(); x <= area.right(); ++x) {
        const qsizetype end = recording.lowerBound(timeAt(x + 1) - trace.shiftMs);
        // A column without samples draws nothing and keeps previousLast. The next filled column
        // then joins across the empty ones unless gapBetween reports a gap.
        if (end > start) {
            const ValueSpan span = recording.span(start, end);
            lines.append(QLineF(x, yOf(span.max), x, yOf(span.min)));
            // The join runs from the previous column's last sample to this column's first.
            if (previousLast >= 0 && !recording.gapBetween(previousLast, start)) {
                lines.append(QLineF(previousX, yOf(recording.valueAt(previousLast)), x,
                                    yOf(recording.valueAt(start))));
            }
            previousLast = end - 1;
            previousX = x;
            start = end;
        }
    }
    painter.drawLines(lines);
}

void RecordingPlot::drawSamples(QPainter &painter, const PlotTrace &trace, const ValueAxis &axis,
                                qsizetype first, qsizetype last)
{
    const Recording &recording = *trace.recording;
    const QRect area = plotArea();
    const double yScale = area.height() / (axis.hi - axis.lo);
    auto pointOf = [&](qsizetype i) {
        return QPointF(xOf(recording.timeAt(i) + trace.shiftMs),
                       area.bottom() - (recording.valueAt(i) - axis.lo) * yScale);
    };
    QVector<QLineF> lines;
    // Neighbouring samples are joined unless gapBetween reports a pause in the recording, which
    // leaves a break in the line.
    for (qsizetype i = first + 1; i < last; ++i) {
        if (!recording.gapBetween(i - 1, i))
            lines.append(QLineF(pointOf(i - 1), pointOf(i)));
    }
    painter.drawLines(lines);
    // Far enough in, each sample shows as a dot, also one alone between two gaps.
    if ((last - first) * 6 > area.width())
        return;
    painter.setBrush(trace.colour);
    for (qsizetype i = first; i < last; ++i)
        painter.drawEllipse(pointOf(i), 2, 2);
    painter.setBrush(Qt::NoBrush);
}

void RecordingPlot::drawMarkers(QPainter &painter, const ValueAxis &)
{
    const QRect area = plotArea();
    for (int i = 0; i < 2; ++i) {
        if (!markers[i])
            continue;
        painter.setPen(QPen(markerColours[i], 1, Qt::DashLine));
        const double x = xOf(markers[i]->timeMs);
        painter.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
        // The letter sits just right of the line, near the top of the area.
        painter.drawText(QPointF(x + 3, area.top() + 12), i == 0 ? QStringLiteral("A") : QStringLiteral("B"));
    }
}

QString RecordingPlot::valueText(double value) const
{
    // The first trace's decimals and unit are used, since markers are only ever set on that trace.
    const Recording &recording = *traces.first().recording;
    const QString unit = recording.unit();
    const QString number = QString::number(value, 'f', recording.decimals);
    return unit.isEmpty() ? number : number + QLatin1Char(' ') + unit;
}

QString RecordingPlot::markerText() const
{
    if (traces.isEmpty() || !markers[0])
        return {};
    const Recording &recording = *traces.first().recording;
    if (!markers[1]) {
        // A is shown in the first recording's own time, with the shift taken off.
        return tr("标记 A：%1  %2；右键单击设置标记 B")
            .arg(QDateTime::fromMSecsSinceEpoch(markers[0]->timeMs - traces.first().shiftMs)
                     .toString(QStringLiteral("HH:mm:ss.zzz")),
                 valueText(markers[0]->value));
    }
    return chartmarkers::deltaText(*markers[0], *markers[1], recording.decimals, recording.unit());
}

void RecordingPlot::setMarkerAt(QPoint pos)
{
    // A right click outside the area, or with no traces, clears both markers.
    if (traces.isEmpty() || !plotArea().contains(pos)) {
        for (auto &marker : markers)
            marker.reset();
        update();
        emit markersChanged();
        return;
    }
    const PlotTrace &trace = traces.first();
    // A negative index leaves the markers as they are.
    const qsizetype index = trace.recording->nearest(timeAt(pos.x()) - trace.shiftMs);
    if (index < 0)
        return;
    // The marker takes the sample's own time and value, not the click position, so it snaps to the
    // data.
    const chartmarkers::Marker marker{trace.recording->timeAt(index) + trace.shiftMs,
                                      trace.recording->valueAt(index)};
    // Clicks cycle: the first sets A, the second sets B, and a third starts again with a new A and
    // no B.
    if (!markers[0] || markers[1]) {
        markers[0] = marker;
        markers[1].reset();
    } else {
        markers[1] = marker;
    }
    update();
    emit markersChanged();
}

void RecordingPlot::updateHover(QPoint pos)
{
    QStringList parts;
    if (plotArea().contains(pos)) {
        for (const PlotTrace &trace : traces) {
            // Each trace reports its sample nearest the pointer's time, converted back into the
            // trace's own time. The shown time is the recording's own, without the shift.
            const qsizetype index = trace.recording->nearest(timeAt(pos.x()) - trace.shiftMs);
            if (index < 0)
                continue;
            parts.append(
                sampleTimeText(trace.recording->timeAt(index)) + QStringLiteral("  ") +
                QString::number(trace.recording->valueAt(index), 'f', trace.recording->decimals) +
                (trace.recording->unit().isEmpty() ? QString() : QLatin1Char(' ') + trace.recording->unit()));
        }
    }
    const QString text = parts.join(QStringLiteral("    |    "));
    // hoverChanged fires only on a real change, since mouse moves arrive constantly.
    if (text == hover)
        return;
    hover = text;
    emit hoverChanged();
}

void RecordingPlot::wheelEvent(QWheelEvent *event)
{
    // One notch of a standard wheel is 120 units of angleDelta; finer devices give fractions of a
    // step.
    const double steps = event->angleDelta().y() / 120.0;
    if (steps == 0)
        return;
    // Each notch forward scales the span by 0.8 and each one back by 1.25, with the anchor kept
    // under the mouse. With the anchor at 4000 in a 0..10000 view, one notch gives 800..8800.
    const double factor = std::pow(0.8, steps);
    const double x = event->position().x();
    const qint64 anchor = timeAt(x);
    const double left = double(anchor - fromMs) * factor;
    const double right = double(toMs - anchor) * factor;
    setViewByUser(anchor - qint64(std::llround(left)), anchor + qint64(std::llround(right)));
    event->accept();
}

void RecordingPlot::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        dragging = true;
        dragStart = event->pos();
        // The drag works from the view as it was at the press, so rounding does not pile up over
        // many moves.
        dragFrom = fromMs;
        dragTo = toMs;
    } else if (event->button() == Qt::RightButton) {
        setMarkerAt(event->pos());
    }
}

void RecordingPlot::mouseMoveEvent(QMouseEvent *event)
{
    if (dragging) {
        const double msPerPx = double(dragTo - dragFrom) / qMax(1, plotArea().width());
        // Moving right by 50 px at 20 ms per px moves the view 1000 ms earlier, so the content
        // follows the pointer.
        const auto shift = qint64(std::llround((event->pos().x() - dragStart.x()) * msPerPx));
        setViewByUser(dragFrom - shift, dragTo - shift);
    }
    // The hover readout updates during drags too.
    updateHover(event->pos());
}

void RecordingPlot::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        dragging = false;
}

void RecordingPlot::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        showAll();
}

void RecordingPlot::leaveEvent(QEvent *)
{
    if (hover.isEmpty())
        return;
    hover.clear();
    emit hoverChanged();
}
