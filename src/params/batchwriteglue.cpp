// The batch write and the baud switch inside the window: their construction
// and what they ask of the port, the link supervision and the curve.
#include "app/mainwindow.h"

#include "curve/sampler.h"
#include "params/batchwriter.h"
#include "params/baudswitch.h"
#include "ui_mainwindow.h"

void MainWindow::setUpBaudSwitch()
{
    baudSwitch = new BaudSwitch(port, ui->cmbBaud, currentBaud, userClosing, messageLog, this);
}

void MainWindow::setUpBatchWrite()
{
    batchWriter = new BatchWriter(port, paramRtu, paramTable, ui->tblParams, ui->labParamHint,
                                  ui->spnSlaveAddr, messageLog, baudSwitch, this);
    BatchWriter::SamplingHandOver handOver;
    handOver.pauseSamplingForWrite = [this] { sampler->pauseSamplingForWrite(); };
    handOver.waitForLastPollThenWrite = [this] { sampler->waitForLastPollThenWrite(); };
    handOver.resumeSamplingAfterWrite = [this] { sampler->resumeSamplingAfterWrite(); };
    handOver.writeWaitingForPoll = [this] { return sampler->isWriteWaitingForPoll(); };
    batchWriter->setSamplingHandOver(handOver);
    baudSwitch->setResumeSamplingAfterWrite(handOver.resumeSamplingAfterWrite);
    connect(sampler, &Sampler::readyForBatchWrite, batchWriter, &BatchWriter::startBatchWrite);

    connect(ui->btnWriteParam, &QPushButton::clicked, this, &MainWindow::onBtnWriteParamClicked);
    connect(&paramRtu, &ModbusRtu::writeSingleDone, batchWriter,
            [this] { batchWriter->onWriteConfirmed(0, 1); });
    connect(&paramRtu, &ModbusRtu::writeMultipleDone, batchWriter, &BatchWriter::onWriteConfirmed);
    // The parameter master follows by itself; the others are set here, so
    // answers from the new address count as signs of life at once.
    connect(batchWriter, &BatchWriter::slaveAddressFollowed, this, [this](quint8 address) {
        curveRtu.setSlaveAddress(address);
        probeRtu.setSlaveAddress(address);
    });
}

void MainWindow::onBtnWriteParamClicked()
{
    batchWriter->onBtnWriteParamClicked();
}
