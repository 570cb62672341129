// The live curve in the window: the sampling controller and the trend chart
// it feeds, the start button, and the frame trace rule while sampling runs.
#include "app/mainwindow.h"

#include "app/messagelog.h"
#include "curve/sampler.h"
#include "curve/trendchart.h"
#include "ui_mainwindow.h"

void MainWindow::createSampler()
{
    trendChart = new TrendChart(product, ui->labDistance, ui->labDistanceUnit, this);
    const SamplerWidgets widgets{ui->btnCurveStart,     ui->spnInterval,  ui->labDistance,
                                 ui->chkShowPollFrames, ui->spnSlaveAddr, ui->labParamHint};
    sampler = new Sampler(
        port, curveRtu, product, *trendChart, widgets, *messageLog, logsFolder,
        [this] { return batchWriteBusy(); }, this);
    // While sampling runs, no frame is traced unless "显示采集报文" is checked.
    messageLog->setFrameTraceMuted([this] { return sampler->frameTraceMuted(); });
}

void MainWindow::setUpChart()
{
    trendChart->setUpChart(ui->wdgChart);
}

void MainWindow::on_btnCurveStart_clicked()
{
    sampler->onStartButtonClicked();
}
