#pragma once

#include <QObject>

#include <functional>

class ChartMarkerLines;
class MessageLog;
class ModbusRtu;
class ProductConfig;
class Sampler;
class SamplerBinder;
class SerialPort;
class TrendChart;
class QWidget;

namespace Ui {
class MainWindow;
}

// The live curve in the window: the sampler and the trend chart it feeds,
// bound to the start button, the live value and the settings boxes; the
// measuring panel under the chart; the frame trace rule while sampling runs.
class CurvePanel : public QObject
{
public:
    // batchWriteBusy: a parameter write is under way, so sampling may not start.
    CurvePanel(Ui::MainWindow *ui, SerialPort &port, ModbusRtu &curveRtu, const ProductConfig &product,
               MessageLog *log, const QString &logsFolder, std::function<bool()> batchWriteBusy,
               QWidget *window);

    // Once the product is loaded: the chart takes its titles and units from it.
    void setUpChart();

    Sampler *sampler() const { return samplerObject; }
    TrendChart *chart() const { return trendChart; }
    bool samplingRunning() const;

    void onStartClicked();
    void setAntialiasing(bool on);
    // Another product's values do not belong on the chart.
    void clearForNewProduct();
    void retranslate();

private:
    Ui::MainWindow *ui;
    const ProductConfig &product;
    MessageLog *log;
    QWidget *window;
    TrendChart *trendChart;
    // Sampling runs while the sampler's poll timer is active.
    Sampler *samplerObject;
    SamplerBinder *binder;
    ChartMarkerLines *markers = nullptr;
};
