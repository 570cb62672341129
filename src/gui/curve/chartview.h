#pragma once

#include <QPoint>
#include <QtCharts/QChartView>

// The trend chart's view: the wheel zooms, the left button drags the plot,
// a left double-click asks to follow the newest data again, and moves without
// a pressed button report where the mouse is. What these mean for the chart
// is decided by whoever listens.
class ChartView : public QtCharts::QChartView
{
    Q_OBJECT
public:
    ChartView(QtCharts::QChart *chart, QWidget *parent);

signals:
    void userInteracted();
    void autoFollowRequested();
    void hoverMoved(QPoint viewPos);
    void hoverLeft();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    bool dragging = false;
    QPoint lastDragPos;
};
