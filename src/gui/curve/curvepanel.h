#pragma once

#include <QCoreApplication>
#include <QObject>

class ChartMarkerLines;
class MessageLog;
class ParamHint;
class ProductConfig;
class Sampler;
class SamplingPanel;
class TrendChart;
class QCheckBox;
class QLabel;
class QPushButton;
class QToolButton;
class QSpinBox;
class QVBoxLayout;
class QWidget;

// The live curve in the window: the core's sampler and the trend chart it
// feeds, bound to the start button, the live value and the settings boxes; the
// measuring panel under the chart; the frame trace rule while sampling runs.
class CurvePanel : public QObject
{
    Q_DECLARE_TR_FUNCTIONS(CurvePanel)

public:
    struct Widgets
    {
        QPushButton *btnCurveStart;
        QSpinBox *spnInterval;
        QCheckBox *chkShowPollFrames;
        QLabel *labDistance;
        QLabel *labDistanceUnit;
        // The chart takes this place; the measuring panel goes below it.
        QWidget *wdgChart;
        QVBoxLayout *verticalLayoutCurve;
    };

    CurvePanel(const Widgets &widgets, Sampler &sampler, const ProductConfig &product, MessageLog *log,
               ParamHint *hint, QWidget *window);

    // Once the product is loaded: the chart takes its titles and units from it.
    void setUpChart();

    TrendChart *chart() const { return trendChart; }
    // Beside the chart's exports: opens the run being recorded in the recording viewer.
    QToolButton *viewRecordingButton() const { return recordingButton; }

    void onStartClicked();
    // With several sensors the live value shows the one at this address.
    void setLiveSensor(int slave);
    void setAntialiasing(bool on);
    // Another product's values do not belong on the chart.
    void clearForNewProduct();
    void retranslate();

private:
    void nameRecordingButton();

    Widgets ui;
    const ProductConfig &product;
    MessageLog *log;
    QWidget *window;
    TrendChart *trendChart;
    Sampler &sampler;
    SamplingPanel *binder;
    ChartMarkerLines *markers = nullptr;
    QToolButton *recordingButton = nullptr;
};
