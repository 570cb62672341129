#pragma once

#include "gui/pathquestion.h"

#include <QObject>
#include <QPointF>
#include <QVector>

class MessageLog;
class ProductConfig;
class QLabel;
class QToolButton;
class QWidget;
class TrendChart;

// Beside the trend chart: the statistics of the samples in view, kept up to date
// as the chart flushes or the view moves, and the exports of the chart as an
// image and of the samples in view as CSV.
class ChartMeasurePanel : public QObject
{
    Q_OBJECT
public:
    ChartMeasurePanel(TrendChart *chart, const ProductConfig &product, MessageLog *log, QWidget *window);

    // The row of the statistics and the export buttons, for the window to place.
    QWidget *widget() const { return row; }
    void setPathAsker(pathquestion::Asker asker) { askPath = std::move(asker); }

    void updateStats();
    void exportImage();
    void exportSamples();

protected:
    // Follows a change of the interface language on the row.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void nameButtons();
    void connectToChart();
    QVector<QPointF> samplesInView() const;
    QString valueText(double value) const;
    QString unitText() const;
    QString askExportPath(const QString &caption, const QString &filter);
    void saveOrReport(const QString &path, const QByteArray &content);

    TrendChart *chart;
    const ProductConfig &product;
    MessageLog *log;
    QWidget *window;
    QWidget *row;
    QLabel *statsLabel;
    QToolButton *imageButton;
    QToolButton *samplesButton;
    pathquestion::Asker askPath = pathquestion::fileDialog();
    QString lastFolder;
};
