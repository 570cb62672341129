/*
 * Assembles the live curve: the constructor builds the trend chart, then the sampler that polls
 * the serial link, then the binder that ties both to the form's start button, interval, slave
 * address, frame-trace box and live-value labels. setUpChart runs later and adds the measuring
 * panel and the marker lines. The remaining calls forward to the sampler or the chart.
 */
#include "curve/curvepanel.h"

#include "app/messagelog.h"
#include "curve/chartmarkerlines.h"
#include "curve/chartmeasurepanel.h"
#include "curve/chartview.h"
#include "curve/sampler.h"
#include "curve/samplerbinder.h"
#include "curve/trendchart.h"
#include "ui_mainwindow.h"

CurvePanel::CurvePanel(Ui::MainWindow *form, SerialPort &serialPort, ModbusRtu &curveRtu,
                       const ProductConfig &config, MessageLog *messageLog, const QString &logsFolder,
                       std::function<bool()> batchWriteBusy, QWidget *parentWindow)
    : QObject(parentWindow), ui(form), product(config), log(messageLog), window(parentWindow),
      trendChart(new TrendChart(config, ui->labDistance, ui->labDistanceUnit, window))
{
    // The chart is built in the initializer list because the sampler and the binder below both
    // take it, and the binder also needs the sampler.
    samplerObject =
        new Sampler(serialPort, curveRtu, product, *log, logsFolder, std::move(batchWriteBusy), this);
    binder = new SamplerBinder(*samplerObject, *trendChart, product,
                               {ui->btnCurveStart, ui->spnInterval, ui->spnSlaveAddr, ui->chkShowPollFrames,
                                ui->labDistance, ui->labParamHint},
                               this);
    // While sampling runs, no frame is traced unless "显示采集报文" is checked.
    log->setFrameTraceMuted([this] { return samplerObject->frameTraceMuted(); });
}

// Must run before retranslate, which calls markers and finds it null until this method has created
// it.
void CurvePanel::setUpChart()
{
    trendChart->setUpChart(ui->wdgChart);
    auto *measure = new ChartMeasurePanel(trendChart, product, log, window);
    // indexOf plus one places the measuring panel directly under the chart in the same vertical
    // layout.
    ui->verticalLayoutCurve->insertWidget(ui->verticalLayoutCurve->indexOf(ui->wdgChart) + 1,
                                          measure->widget());
    markers = new ChartMarkerLines(trendChart, product, this);
}

bool CurvePanel::samplingRunning() const
{
    return samplerObject->isRunning();
}

void CurvePanel::onStartClicked()
{
    samplerObject->toggleSampling();
}

void CurvePanel::setAntialiasing(bool on)
{
    TrendChart::setAntialiasing(trendChart->view(), on);
}

void CurvePanel::clearForNewProduct()
{
    // Sampling stops first, then the chart is emptied, and the live value goes back to "--".
    samplerObject->stopSampling();
    trendChart->clearChartData();
    ui->labDistance->setText(QStringLiteral("--"));
}

void CurvePanel::retranslate()
{
    // The start button's text depends on the sampler's state, so the binder recomputes it instead
    // of setting a fixed translated string.
    binder->showStartButtonState();
    trendChart->retranslate();
    markers->retranslate();
}
