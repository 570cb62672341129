#pragma once

#include "core/sampling/chartmarkers.h"

#include <QColor>
#include <QPoint>
#include <QVector>
#include <QWidget>

#include <optional>

class Recording;

// One recording on the plot, moved on the time axis by shiftMs (0 keeps clock time).
struct PlotTrace
{
    const Recording *recording = nullptr;
    qint64 shiftMs = 0;
    QColor colour;
};

// The recording viewer's plot, painted straight from the samples: each pixel
// column from the smallest and largest value of its samples (so a single spike is
// never lost, whatever the zoom), single samples joined by lines once the view
// holds fewer samples than columns, and nothing across a gap. The wheel zooms
// around the mouse, the left button drags, a double-click shows everything; right
// clicks set the markers A and B on the first recording, a right click beside the
// plot clears them.
class RecordingPlot : public QWidget
{
    Q_OBJECT
public:
    explicit RecordingPlot(QWidget *parent = nullptr);

    // The traces to draw; the first one is the one markers and statistics refer to.
    void setTraces(const QVector<PlotTrace> &traces);
    // Time labels as the time since the first trace's start rather than the clock.
    void setElapsedLabels(bool on);
    // The recordings got new samples: a view that showed everything or the newest
    // samples keeps doing so.
    void tracesGrew();

    void showAll();
    void setView(qint64 fromMs, qint64 toMs);
    qint64 viewFrom() const { return fromMs; }
    qint64 viewTo() const { return toMs; }
    QRect plotArea() const;

    // The first recording's indexes in view, [first, last).
    std::pair<qsizetype, qsizetype> indexesInView(int trace) const;
    QString hoverText() const { return hover; }
    // "Δt … Δ…" with both markers set, the hint for B with only A; empty without.
    QString markerText() const;

signals:
    void viewChanged();
    void hoverChanged();
    void markersChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    struct ValueAxis
    {
        double lo = 0;
        double hi = 1;
    };

    // The times all traces cover, on the plot's axis.
    std::pair<qint64, qint64> wholeRange() const;
    ValueAxis valueAxisInView() const;
    double xOf(qint64 timeMs) const;
    qint64 timeAt(double x) const;
    void setViewByUser(qint64 from, qint64 to);
    void drawGrid(QPainter &painter, const ValueAxis &axis);
    void drawTimeLabels(QPainter &painter);
    void drawTrace(QPainter &painter, const PlotTrace &trace, const ValueAxis &axis);
    void drawColumns(QPainter &painter, const PlotTrace &trace, const ValueAxis &axis);
    void drawSamples(QPainter &painter, const PlotTrace &trace, const ValueAxis &axis, qsizetype first,
                     qsizetype last);
    void drawMarkers(QPainter &painter, const ValueAxis &axis);
    QString timeText(qint64 timeMs, qint64 stepMs) const;
    QString valueText(double value) const;
    void updateHover(QPoint pos);
    void setMarkerAt(QPoint pos);

    QVector<PlotTrace> traces;
    qint64 fromMs = 0;
    qint64 toMs = 1;
    // Set by showAll(), cleared by a zoom or drag: then new samples widen the view.
    bool showingAll = true;
    bool elapsedLabels = false;
    bool dragging = false;
    QPoint dragStart;
    qint64 dragFrom = 0;
    qint64 dragTo = 0;
    QString hover;
    std::optional<chartmarkers::Marker> markers[2];
};
