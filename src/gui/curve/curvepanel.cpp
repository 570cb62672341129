/*
 * Assembles the curve tab from the form's widgets. The constructor creates the TrendChart and the
 * SamplingPanel that drives it with the Sampler. setUpChart later builds the chart in its host
 * widget and adds the measurement row, the markers and the recording button below it. setUpChart
 * must run before retranslate, which uses markers and recordingButton, and only setUpChart creates
 * them. The remaining methods pass their calls on to the sampler, the binder or the chart.
 */
#include "gui/curve/curvepanel.h"

#include "core/sampling/sampler.h"
#include "gui/curve/chartmarkerlines.h"
#include "gui/curve/chartmeasurepanel.h"
#include "gui/curve/chartview.h"
#include "gui/curve/samplingpanel.h"
#include "gui/curve/trendchart.h"
#include "gui/messagelog.h"

#include <QLabel>
#include <QLayout>
#include <QToolButton>
#include <QVBoxLayout>

CurvePanel::CurvePanel(const Widgets &widgets, Sampler &curveSampler, const ProductConfig &config,
                       MessageLog *messageLog, ParamHint *hint, QWidget *parentWindow)
    : QObject(parentWindow), ui(widgets), product(config), log(messageLog), window(parentWindow),
      trendChart(new TrendChart(config, ui.labDistance, ui.labDistanceUnit, window)), sampler(curveSampler)
{
    // The binder is parented to this panel and shares the same sampler and chart.
    binder = new SamplingPanel(sampler, *trendChart, product,
                               {ui.btnCurveStart, ui.spnInterval, ui.chkShowPollFrames, ui.labDistance, hint},
                               this);
    // While sampling runs, no frame is traced unless "显示采集报文" is checked.
    log->setFrameTraceMuted([this] { return sampler.frameTraceMuted(); });
}

void CurvePanel::setUpChart()
{
    trendChart->setUpChart(ui.wdgChart);
    auto *measure = new ChartMeasurePanel(trendChart, product, log, window);
    // The measurement row is inserted directly below the chart host in the curve layout.
    ui.verticalLayoutCurve->insertWidget(ui.verticalLayoutCurve->indexOf(ui.wdgChart) + 1, measure->widget());
    markers = new ChartMarkerLines(trendChart, product, this);
    recordingButton = new QToolButton(measure->widget());
    recordingButton->setObjectName(QStringLiteral("btnViewRecording"));
    // The row's own horizontal layout puts the button at the end, after the two export buttons.
    measure->widget()->layout()->addWidget(recordingButton);
    nameRecordingButton();
}

void CurvePanel::nameRecordingButton()
{
    recordingButton->setText(tr("查看记录…"));
    recordingButton->setToolTip(tr("在记录查看器中打开正在记录（或最近一次）的 CSV，并跟随新采样"));
}

void CurvePanel::onStartClicked()
{
    sampler.toggleSampling();
}

void CurvePanel::setLiveSensor(int slave)
{
    binder->setLiveSensor(slave);
}

void CurvePanel::setAntialiasing(bool on)
{
    TrendChart::setAntialiasing(trendChart->view(), on);
}

void CurvePanel::clearForNewProduct()
{
    // Sampling is stopped first; then the chart is emptied and the distance read-out goes back to
    // "--".
    sampler.stopSampling();
    trendChart->clearChartData();
    ui.labDistance->setText(QStringLiteral("--"));
}

void CurvePanel::retranslate()
{
    binder->showStartButtonState();
    trendChart->retranslate();
    markers->retranslate();
    nameRecordingButton();
}
