#pragma once

#include "core/sampling/samplebuffer.h"

#include <QObject>

class ParamHint;
class ProductConfig;
class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;
class Sampler;
class TrendChart;

// Binds the sampler to the curve's widgets: the spin and check boxes feed its
// settings, its signals fill the start button and the parameter hint, and the
// samples it puts into its buffer fill the live value and the trend chart.
class SamplingPanel : public QObject
{
public:
    struct Widgets
    {
        QPushButton *btnCurveStart;
        QSpinBox *spnInterval;
        QCheckBox *chkShowPollFrames;
        QLabel *labDistance;
        ParamHint *paramHint;
    };

    SamplingPanel(Sampler &sampler, TrendChart &chart, const ProductConfig &product, const Widgets &widgets,
                  QObject *parent);

    // The start button's text for the current state: start, stop, or writing.
    void showStartButtonState();
    // With several sensors the live value is this sensor's (the selected one).
    void setLiveSensor(int slave) { liveSensor = slave; }

private:
    void feedSettings();
    void showFreshRun();
    // Paused or stopped: every sample taken so far goes onto the chart.
    void showHalt();
    void showNewSamples();
    void greyLiveValue();

    Sampler &sampler;
    TrendChart &chart;
    const ProductConfig &product;
    Widgets ui;
    SampleBuffer::Reader samples;
    int liveSensor = 0;
};
