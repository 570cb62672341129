#pragma once

#include "curve/chartmarkers.h"

#include <QObject>
#include <optional>

class ProductConfig;
class QGraphicsLineItem;
class QLabel;
class QPushButton;
class QWidget;
class TrendChart;

// Two markers on the trend chart, set by right clicks on the plot (the left button
// drags, the wheel zooms, a double-click follows: those stay as they are). Each marker
// takes the sample nearest in time to the click and shows as a vertical line; with both
// set, the row under the chart shows the time and value from A to B. A third click
// starts again with A.
class ChartMarkerLines : public QObject
{
    Q_OBJECT
public:
    ChartMarkerLines(TrendChart *chart, const ProductConfig &product, QWidget *parent);

    // The row with the difference and the clear button, for the window to place.
    QWidget *widget() const { return row; }
    void clearMarkers();
    void retranslate() { showDelta(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void placeMarker(QPoint viewPos);
    void updateLines();
    void showDelta();
    QString valueText(double value) const;

    TrendChart *trendChart;
    const ProductConfig &product;
    QWidget *row;
    QLabel *deltaLabel;
    QPushButton *clearButton;
    QGraphicsLineItem *lines[2];
    std::optional<chartmarkers::Marker> markers[2];
};
