#include "gui/curve/chartview.h"

#include <QMouseEvent>
#include <QResizeEvent>
#include <QWheelEvent>

namespace {
constexpr qreal wheelZoomStep = 1.15;
}

ChartView::ChartView(QtCharts::QChart *chart, QWidget *parent) : QtCharts::QChartView(chart, parent)
{
    setRenderHint(QPainter::Antialiasing, true);
    // Hover read-out needs moves without a pressed button.
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
}

void ChartView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QtCharts::QChartView::mousePressEvent(event);
        return;
    }
    dragging = true;
    lastDragPos = event->localPos().toPoint();
    setCursor(Qt::ClosedHandCursor);
    emit userInteracted();
    event->accept();
}

void ChartView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !dragging) {
        QtCharts::QChartView::mouseReleaseEvent(event);
        return;
    }
    dragging = false;
    unsetCursor();
    event->accept();
}

void ChartView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QtCharts::QChartView::mouseDoubleClickEvent(event);
        return;
    }
    chart()->zoomReset();
    emit autoFollowRequested();
    event->accept();
}

void ChartView::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->localPos().toPoint();
    if (!dragging) {
        emit hoverMoved(pos);
        QtCharts::QChartView::mouseMoveEvent(event);
        return;
    }
    // Scene y grows downwards, the value axis upwards: the plot follows the mouse.
    chart()->scroll(lastDragPos.x() - pos.x(), pos.y() - lastDragPos.y());
    lastDragPos = pos;
    event->accept();
}

void ChartView::wheelEvent(QWheelEvent *event)
{
    chart()->zoom(event->angleDelta().y() > 0 ? wheelZoomStep : 1.0 / wheelZoomStep);
    emit userInteracted();
    event->accept();
}

void ChartView::leaveEvent(QEvent *event)
{
    emit hoverLeft();
    QtCharts::QChartView::leaveEvent(event);
}

// Laying the chart out (axes, labels, plot area) is its costliest step. The
// window's first layout hands the view an empty size before its real one;
// an empty view shows nothing, so the chart keeps its layout until a size
// that shows it arrives.
void ChartView::resizeEvent(QResizeEvent *event)
{
    if (event->size().isEmpty()) {
        QGraphicsView::resizeEvent(event);
        return;
    }
    QtCharts::QChartView::resizeEvent(event);
}
