/*
 * Keeps the curve's widgets in step with the sampler. The constructor pushes the spin and check
 * box values into the sampler and keeps them connected, then ties the sampler's run-state signals
 * to the start button and the chart, its buffer's arrival signal to the live value and the chart,
 * and the bus-turn signals to the parameter hint. Samples are taken through this panel's own
 * buffer reader and appended to the chart, which draws them at its next flush or when the run
 * halts.
 */
#include "gui/curve/samplingpanel.h"

#include "core/product/productconfig.h"
#include "core/sampling/sampler.h"
#include "core/windowtext.h"
#include "gui/curve/trendchart.h"
#include "gui/paramhint.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

namespace {

// A non-empty style sheet on the live value marks it as stale; showNewSamples clears it on the
// next sample shown.
const QString staleValueStyle = QStringLiteral("color:#9e9e9e;");

} // namespace

SamplingPanel::SamplingPanel(Sampler &curveSampler, TrendChart &trendChart, const ProductConfig &config,
                             const Widgets &widgets, QObject *parent)
    : QObject(parent), sampler(curveSampler), chart(trendChart), product(config), ui(widgets)
{
    // The current box values are pushed first, because valueChanged and toggled fire only on later
    // changes.
    feedSettings();
    connect(&sampler, &Sampler::started, this, &SamplingPanel::showFreshRun);
    connect(&sampler, &Sampler::stopped, this, &SamplingPanel::showHalt);
    connect(&sampler, &Sampler::pausedForWrite, this, &SamplingPanel::showHalt);
    connect(&sampler, &Sampler::resumed, this, &SamplingPanel::showStartButtonState);
    // Each restart of the poll timer sets a new phase for the chart's flush timer.
    connect(&sampler, &Sampler::pollTimerRestarted, &chart, &TrendChart::startFlushingBetweenPolls);
    connect(&sampler.buffer(), &SampleBuffer::samplesArrived, this, &SamplingPanel::showNewSamples);
    connect(&sampler, &Sampler::liveValueStale, this, &SamplingPanel::greyLiveValue);
    // Only the loss of the sensor whose value is shown greys the label.
    connect(&sampler, &Sampler::sensorLost, this, [this](int slave) {
        if (slave == liveSensor)
            greyLiveValue();
    });
    // A write waits for the poll in flight, then its turn comes. A batch
    // write has put its progress on the hint by now; a command shows
    // nothing of its own, so the hint goes back to what it said before the wait.
    connect(&sampler.busTurn(), &BusTurn::writeWaiting, ui.paramHint, &ParamHint::showWaitForLastPoll);
    connect(&sampler.busTurn(), &BusTurn::writeGranted, ui.paramHint, &ParamHint::endWaitForLastPoll);
}

void SamplingPanel::feedSettings()
{
    sampler.setInterval(ui.spnInterval->value());
    sampler.setPollFramesTraced(ui.chkShowPollFrames->isChecked());
    connect(ui.spnInterval, qOverload<int>(&QSpinBox::valueChanged), &sampler, &Sampler::setInterval);
    connect(ui.chkShowPollFrames, &QCheckBox::toggled, &sampler, &Sampler::setPollFramesTraced);
}

void SamplingPanel::showStartButtonState()
{
    // While a write holds the bus the button is disabled and names the kind of write; otherwise it
    // reads stop or start by whether the sampler is running.
    ui.btnCurveStart->setEnabled(!sampler.isPausedForWrite());
    if (!sampler.isPausedForWrite())
        ui.btnCurveStart->setText(sampler.isRunning() ? WindowText::tr("停止采集")
                                                      : WindowText::tr("开始采集"));
    else if (sampler.pausedWriteKind() == BusTurn::Kind::Command)
        ui.btnCurveStart->setText(WindowText::tr("发送命令中…"));
    else
        ui.btnCurveStart->setText(WindowText::tr("写入参数中…"));
}

void SamplingPanel::showFreshRun()
{
    // A new run drops the previous run's points and resets the view to follow the product's plot
    // window.
    chart.clearChartData();
    chart.startFollowing(product.plotWindowSec);
    showStartButtonState();
}

void SamplingPanel::showHalt()
{
    // The flush timer stops first, then the points still pending are drawn, so the last samples
    // before the halt are shown.
    chart.chartFlushTimer()->stop();
    chart.flushPendingPoints();
    showStartButtonState();
}

// Taken as each sample arrives, so the buffer never overtakes this reader;
// the chart draws them at its next flush.
void SamplingPanel::showNewSamples()
{
    const SampleBuffer::Taken taken = sampler.buffer().takeNew(samples);
    if (taken.samples.isEmpty())
        return;
    const QList<int> polled = sampler.sensors();
    // Example: polled sensors {1, 2} with liveSensor 2 and a batch from 1, 2, 1 shows the sample
    // from 2; with liveSensor 3, which is not polled, the batch's last sample (from 1) is shown.
    const bool oneOfSeveral = polled.size() > 1 && polled.contains(liveSensor);
    const Sample *shown = nullptr;
    for (const Sample &sample : taken.samples) {
        chart.appendPoint(sample.timeMs, sample.value, sample.slave);
        if (!oneOfSeveral || sample.slave == liveSensor)
            shown = &sample;
    }
    // No sample in the batch came from the live sensor, so the label keeps its previous value and
    // style.
    if (!shown)
        return;
    ui.labDistance->setText(shown->text);
    // The style sheet is cleared only when set, so the label is not restyled on every sample.
    if (!ui.labDistance->styleSheet().isEmpty()) {
        ui.labDistance->setStyleSheet(QString());
        ui.labDistance->setToolTip(QString());
    }
}

void SamplingPanel::greyLiveValue()
{
    ui.labDistance->setStyleSheet(staleValueStyle);
    ui.labDistance->setToolTip(WindowText::tr("通信中断前的最后读数，收到新数据后恢复"));
}
