#pragma once

#include "core/sampling/chartmarkers.h"

#include <QObject>
#include <optional>

class ProductConfig;
class QGraphicsLineItem;
class QGraphicsSimpleTextItem;
class TrendChart;

// Two markers on the trend chart, set by right clicks on the plot (the left button
// drags, the wheel zooms, a double-click follows: those stay as they are). Each marker
// takes the sample nearest in time to the click and shows as a vertical line; with both
// set, the top of the plot shows the time and value from A to B, while a marker is on
// screen. A third click starts again with A; a right click beside the plot clears them,
// and so does the loss of a marked sample. Everything is drawn inside the chart, so the
// markers take no room from the window's layout.
class ChartMarkerLines : public QObject
{
    Q_OBJECT
public:
    ChartMarkerLines(TrendChart *chart, const ProductConfig &product, QObject *parent);

    void clearMarkers();
    void retranslate() { showDelta(); }
    // The text at the top of the plot; empty without markers or with none on screen.
    QString shownText() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onRightClick(QPoint viewPos);
    void forgetMarkersWithoutSamples();
    void updateLines();
    void showDelta();
    QString valueText(double value) const;

    TrendChart *trendChart;
    const ProductConfig &product;
    QGraphicsSimpleTextItem *deltaText;
    QGraphicsLineItem *lines[2];
    std::optional<chartmarkers::Marker> markers[2];
};
