// Reading all parameters: the product's whole register block through the
// parameter master, in chunks of at most 125 registers; the table is filled
// once every chunk has arrived. Editing parameters in the table: a committed
// change marks its row, and the keyboard path on the main tab (digits pick a
// writable parameter, space opens its editor, Ctrl+Enter reads all,
// Alt+Enter writes).
#include "params/parampanel.h"

#include "app/logformat.h"
#include "app/messagelog.h"
#include "app/windowtext.h"
#include "curve/sampler.h"
#include "modbus/modbusanswer.h"
#include "modbus/modbusrtu.h"
#include "params/batchwriter.h"
#include "params/baudswitch.h"
#include "params/paramkeys.h"
#include "params/paramtable.h"
#include "product/commandbar.h"
#include "serial/serialport.h"
#include "ui_mainwindow.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTime>
#include <QTimer>

namespace {

// Each chunk gets its own window of this length, because sendReadChunk restarts the timer for
// every request.
constexpr int readTimeoutMs = 1000;

// Two hex digits padded with zeros, so 3 gives "03" and 171 gives "ab".
QString hexByte(quint8 value)
{
    return QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0'));
}

// An editable combo box keeps the focus itself (its line edit is only its
// focus proxy), so it is a text field as well.
bool isTextField(const QWidget *focus)
{
    // focus must not be null, since its parent is read. A widget whose parent is a spin box counts
    // as well, which covers the spin box's inner line edit.
    const auto *combo = qobject_cast<const QComboBox *>(focus);
    return (combo && combo->isEditable()) || qobject_cast<const QLineEdit *>(focus) ||
           qobject_cast<const QTextEdit *>(focus) || qobject_cast<const QPlainTextEdit *>(focus) ||
           qobject_cast<const QAbstractSpinBox *>(focus) ||
           qobject_cast<const QAbstractSpinBox *>(focus->parentWidget());
}

// Order matters: the viewport test comes first, so a cell editor (itself a line edit or spin box)
// counts as CellEditor and not as TextInput.
paramkeys::Focus focusKind(const QWidget *focus, const QWidget *tableViewport)
{
    using paramkeys::Focus;
    if (!focus)
        return Focus::None;
    if (tableViewport->isAncestorOf(focus))
        return Focus::CellEditor;
    if (isTextField(focus))
        return Focus::TextInput;
    if (qobject_cast<const QAbstractButton *>(focus))
        return Focus::Button;
    return Focus::Other;
}

} // namespace

// The CommandBar lambda calls batchWriteBusy, which dereferences writer. writer stays null until
// setUpBatchWrite, so the bar must not ask before then.
ParamPanel::ParamPanel(Ui::MainWindow *form, SerialPort &serialPort, ModbusRtu &paramMaster,
                       const ProductConfig &config, MessageLog *messageLog, Sampler *curveSampler,
                       QWidget *parentWindow)
    : QObject(parentWindow), ui(form), port(serialPort), paramRtu(paramMaster), product(config),
      log(messageLog), sampler(curveSampler), readTimeoutTimer(new QTimer(this)),
      paramTable(new ParamTable(ui->tblParams, product, this)),
      commands(new CommandBar(product,
                              {port, paramRtu, *log, ui->spnSlaveAddr, [this] { return batchWriteBusy(); }},
                              parentWindow))
{
    // The command bar goes just after the write button in the tool row.
    ui->horizontalLayoutParamTools->insertWidget(
        ui->horizontalLayoutParamTools->indexOf(ui->btnWriteParam) + 1, commands->widget());
    readTimeoutTimer->setObjectName(QStringLiteral("readTimeoutTimer"));
    // Single-shot, and readAllRunning treats an active timer as a read in progress.
    readTimeoutTimer->setSingleShot(true);
    connect(readTimeoutTimer, &QTimer::timeout, this, &ParamPanel::onReadTimeout);
    connectParamMaster();
    nameCodeTexts();
}

void ParamPanel::connectParamMaster()
{
    connect(&paramRtu, &ModbusRtu::registersRead, this, &ParamPanel::onRegistersRead);
    connect(&paramRtu, &ModbusRtu::exceptionReceived, this, &ParamPanel::onModbusException);
    connect(&paramRtu, &ModbusRtu::frameDiscarded, this, &ParamPanel::onModbusDiscarded);
    // Only answers to its own requests: the probe's answer, like the probe, is not traced.
    connect(&paramRtu, &ModbusRtu::frameReceived, this,
            [this](const QByteArray &frame) { log->logFrame(false, frame); });
}

void ParamPanel::setUpBaudSwitch(BaudSwitch *baudSwitch)
{
    // Must run before setUpBatchWrite, which passes baud to the BatchWriter and calls it directly.
    baud = baudSwitch;
}

void ParamPanel::setUpBatchWrite()
{
    writer = new BatchWriter(port, paramRtu, paramTable, ui->tblParams, ui->labParamHint, ui->spnSlaveAddr,
                             log, baud, this);
    // Each hook forwards to the sampler at call time, so the sampler must outlive the writer.
    BatchWriter::SamplingHandOver handOver;
    handOver.pauseSamplingForWrite = [this] { sampler->pauseSamplingForWrite(); };
    handOver.waitForLastPollThenWrite = [this] { sampler->waitForLastPollThenWrite(); };
    handOver.resumeSamplingAfterWrite = [this] { sampler->resumeSamplingAfterWrite(); };
    handOver.writeWaitingForPoll = [this] { return sampler->isWriteWaitingForPoll(); };
    writer->setSamplingHandOver(handOver);
    // The baud switch gets the same resume hook, so sampling restarts once a written rate has been
    // applied or stored.
    baud->setResumeSamplingAfterWrite(handOver.resumeSamplingAfterWrite);
    // The sampler signals once the poll in flight has ended, and only then does the batch begin.
    connect(sampler, &Sampler::readyForBatchWrite, writer, &BatchWriter::startBatchWrite);

    connect(ui->btnWriteParam, &QPushButton::clicked, this, &ParamPanel::writeParams);
    // A single-register write's confirmation carries no range, so it is forwarded with the fixed
    // arguments 0 and 1.
    connect(&paramRtu, &ModbusRtu::writeSingleDone, writer, [this] { writer->onWriteConfirmed(0, 1); });
    connect(&paramRtu, &ModbusRtu::writeMultipleDone, writer, &BatchWriter::onWriteConfirmed);
}

void ParamPanel::startTrackingEdits()
{
    connect(ui->tblParams, &QTableWidget::itemChanged, this, &ParamPanel::onParamItemChanged);
}

void ParamPanel::stopTrackingEdits()
{
    // This drops every connection from the table widget to this panel, and here the only one is
    // itemChanged.
    disconnect(ui->tblParams, nullptr, this, nullptr);
}

void ParamPanel::buildTable()
{
    paramTable->build();
    commands->rebuild();
}

void ParamPanel::showNewProduct()
{
    // Building the rows sets item texts. With the flag raised, none of that counts as an edit.
    // Marks and queued writes go first, so nothing still points at the old product's rows.
    paramTable->suppressItemChanged = true;
    paramTable->forgetModifiedRows();
    writer->forgetQueuedWrites();
    buildTable();
    paramTable->suppressItemChanged = false;
}

bool ParamPanel::batchWriteBusy() const
{
    return writer->batchWriteBusy();
}

bool ParamPanel::readAllRunning() const
{
    // True only while the timer of a chunk is armed. A completed read or an exception stops it,
    // and a timeout ends it.
    return readTimeoutTimer->isActive();
}

void ParamPanel::nameCodeTexts()
{
    ui->btnReadAll->setToolTip(WindowText::tr("快捷键 Ctrl+Enter：一次读回全部参数"));
    ui->btnWriteParam->setToolTip(WindowText::tr("快捷键 Alt+Enter：把改过的参数一次性写入设备"));
}

void ParamPanel::retranslate()
{
    nameCodeTexts();
    paramTable->retranslate();
    commands->retranslate();
}

QString ParamPanel::readAllRefusal() const
{
    // The first failing check gives the message. An empty string means the read may start.
    if (!port.isOpen())
        return WindowText::tr("串口未打开，无法读取");
    if (sampler->isRunning())
        return WindowText::tr("曲线正在采集，请先点「停止采集」再读取全部参数");
    if (batchWriteBusy())
        return WindowText::tr("正在批量写入参数，请等写完再读取");
    return QString();
}

void ParamPanel::readAll()
{
    const QString refusal = readAllRefusal();
    if (!refusal.isEmpty()) {
        log->reportError(refusal);
        return;
    }
    // The slave address is taken once per read-all, so changing the spin box mid-read does not
    // affect later chunks.
    paramRtu.setSlaveAddress(quint8(ui->spnSlaveAddr->value()));
    // Only a count is given, covering the product's whole register block.
    blockRead.start(product.registersTotal);
    sendReadChunk();
}

// One request per chunk of at most 125 registers, the next sent once the previous one is in.
void ParamPanel::sendReadChunk()
{
    const BlockRead::Chunk chunk = blockRead.pendingChunk();
    // Bytes left from earlier traffic are dropped, so they cannot join this chunk's answer.
    paramRtu.clearBuffer();
    const QByteArray request = paramRtu.buildReadHoldingRegisters(chunk.start, chunk.count);
    log->logFrame(true, request);
    // On a failed send both sides are cancelled and no timer starts, so no timeout message
    // follows.
    if (port.write(request) < 0) {
        blockRead.cancel();
        paramRtu.cancelRequest(); // the port has reported the failure itself
        return;
    }
    ui->labParamHint->setText(WindowText::tr("已发送，等待响应…"));
    // A block of 300 registers needs at least three requests, each with its own 1000 ms.
    readTimeoutTimer->start(readTimeoutMs);
}

void ParamPanel::onRegistersRead(quint16 startReg, const QList<quint16> &values)
{
    // While a write step is in flight the answer is that step's read-back.
    if (writer->stepInFlight())
        writer->onRegistersRead(startReg, values);
    else
        onReadAllAnswer(startReg, values);
}

void ParamPanel::onReadAllAnswer(quint16 startReg, const QList<quint16> &values)
{
    // Any other answer is left alone; without the right one the timeout ends the read.
    switch (blockRead.accept(startReg, values)) {
    case BlockRead::Step::Ignored:
        return;
    case BlockRead::Step::NextChunk:
        sendReadChunk();
        return;
    case BlockRead::Step::Complete:
        break;
    }
    // The timer stops only on completion. For NextChunk, sendReadChunk restarts it instead.
    readTimeoutTimer->stop();
    // showDeviceValues also clears every row's modified mark.
    paramTable->showDeviceValues(blockRead.registers());
    const QString count = QString::number(blockRead.registers().size());
    ui->labParamHint->setText(WindowText::tr("读取成功 %1，共 %2 个寄存器")
                                  .arg(QTime::currentTime().toString(QStringLiteral("HH:mm:ss")), count));
    // The start is logged as a fixed "0", since the read covers the block from its first register.
    log->appendLog(WindowText::tr("参数读取成功（起始 %1，%2 个）").arg(QStringLiteral("0"), count));
}

// The master delivers an exception only for its own request: a write step's
// or the read-all's.
void ParamPanel::onModbusException(quint8 function, quint8 code, const QByteArray &)
{
    const QString text = modbusanswer::exceptionText(code);
    log->appendError(
        WindowText::tr("设备返回异常：功能 0x%1，%2（0x%3）").arg(hexByte(function), text, hexByte(code)));
    // A write step's exception goes to the writer, and the read timer is left alone.
    if (writer->stepInFlight()) {
        writer->onStepException(code);
        return;
    }
    // Otherwise the read-all is abandoned at once instead of waiting for the timeout.
    readTimeoutTimer->stop();
    blockRead.cancel();
    ui->labParamHint->setText(WindowText::tr("读取失败：%1").arg(text));
}

// An answer arriving after this is discarded by the master.
void ParamPanel::onReadTimeout()
{
    blockRead.cancel();
    paramRtu.cancelRequest();
    // The log gets the full hint about what to check, and the hint line gets only the short form.
    log->reportError(WindowText::tr("读取超时：1 秒内没有收到响应。检查从机地址、波特率、接线 A/B 是否接反"));
    ui->labParamHint->setText(WindowText::tr("读取超时"));
}

void ParamPanel::onModbusDiscarded(const QByteArray &rawFrame, const QString &reason)
{
    // An empty frame skips the frame trace but still gets an error line.
    if (!rawFrame.isEmpty())
        log->logDiscardedFrame(rawFrame, reason);
    log->appendError(WindowText::tr("丢弃数据帧（%1）：%2").arg(reason, logformat::hexBytes(rawFrame)));
}

void ParamPanel::writeParams()
{
    writer->onBtnWriteParamClicked();
}

void ParamPanel::onParamItemChanged(QTableWidgetItem *item)
{
    if (!paramTable->markEditedRow(item))
        return;
    ui->labParamHint->setText(WindowText::tr("已修改 %1 个参数，点「写入参数」一次性下发到设备")
                                  .arg(paramTable->modifiedRows().size()));
}

bool ParamPanel::eventFilter(QObject *watched, QEvent *event)
{
    // Only key presses are examined, and a handled key is consumed so no widget sees it.
    if (event->type() == QEvent::KeyPress && handleParamKey(static_cast<QKeyEvent *>(event)))
        return true;
    return QObject::eventFilter(watched, event);
}

bool ParamPanel::handleParamKey(QKeyEvent *event)
{
    // Keys are taken only on the main tab, and never while a dialog or popup is open, so those
    // keep their own keys.
    if (ui->tabWidget->currentWidget() != ui->tabMain || QApplication::activeModalWidget() ||
        QApplication::activePopupWidget())
        return false;
    const paramkeys::KeyAction key = paramkeys::actionForKey(
        event->key(), event->modifiers(), focusKind(QApplication::focusWidget(), ui->tblParams->viewport()));
    switch (key.action) {
    case paramkeys::Action::Pass:
        // Pass returns false, so the key goes on to the focused widget.
        return false;
    case paramkeys::Action::ReadAll:
        readAll();
        return true;
    case paramkeys::Action::WriteParams:
        writeParams();
        return true;
    case paramkeys::Action::EditCurrentValue:
        editCurrentValue();
        return true;
    case paramkeys::Action::SelectWritable:
        // An ordinal past the last writable row selects nothing.
        paramTable->selectWritableByOrdinal(key.ordinal);
        return true;
    }
    return false;
}

void ParamPanel::editCurrentValue()
{
    const int row = ui->tblParams->currentRow();
    // No current row means nothing was selected yet, so the hint explains the digit-then-space
    // order.
    if (!paramTable->isRow(row)) {
        log->showStatus(WindowText::tr("先用数字键选参数，再按空格改值"), false);
        return;
    }
    const FieldSpec &field = paramTable->field(row);
    if (!field.writable) {
        log->showStatus(WindowText::tr("「%1」是只读参数，不能改").arg(field.shownName()), true);
        return;
    }
    // These checks run before openValueEditor so the user gets a status message. That method would
    // otherwise refuse silently while locked.
    if (paramTable->isEditingLocked()) {
        log->showStatus(WindowText::tr("正在批量写入参数，请等写完再改值"), true);
        return;
    }
    paramTable->openValueEditor(row);
}
