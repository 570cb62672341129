// Reading all parameters fills the table once the whole block is in.
// Editing parameters in the table: a committed change marks its row, and the
// keyboard path on the main tab (digits pick a writable parameter, space
// opens its editor, Ctrl+Enter reads all, Alt+Enter writes).
#include "gui/params/parampanel.h"

#include "gui/livelabel.h"
#include "gui/messagelog.h"
#include "core/windowtext.h"
#include "core/device/devicecore.h"
#include "gui/params/batchwriter.h"
#include "core/params/paramkeys.h"
#include "core/params/paramreader.h"
#include "gui/params/paramtable.h"
#include "gui/params/commandbar.h"
#include "core/device/devicelink.h"
#include "ui_mainwindow.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {

// An editable combo box keeps the focus itself (its line edit is only its
// focus proxy), so it is a text field as well.
bool isTextField(const QWidget *focus)
{
    const auto *combo = qobject_cast<const QComboBox *>(focus);
    return (combo && combo->isEditable()) || qobject_cast<const QLineEdit *>(focus) ||
           qobject_cast<const QTextEdit *>(focus) || qobject_cast<const QPlainTextEdit *>(focus) ||
           qobject_cast<const QAbstractSpinBox *>(focus) ||
           qobject_cast<const QAbstractSpinBox *>(focus->parentWidget());
}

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

ParamPanel::ParamPanel(Ui::MainWindow *form, DeviceCore &deviceCore, const ProductConfig &config,
                       MessageLog *messageLog, QWidget *parentWindow)
    : QObject(parentWindow), ui(form), core(deviceCore), product(config), log(messageLog),
      paramTable(new ParamTable(ui->tblParams, product, this)),
      commands(new CommandBar(product, core.commands(), *log, ui->spnSlaveAddr, parentWindow))
{
    ui->horizontalLayoutParamTools->insertWidget(
        ui->horizontalLayoutParamTools->indexOf(ui->btnWriteParam) + 1, commands->widget());
    showReadOutcome();
    watchConnectedDevice();
    nameCodeTexts();
}

void ParamPanel::showReadOutcome()
{
    ParamReader *reader = &core.reader();
    const auto showHint = [this](const LiveText &text) { livelabel::show(ui->labParamHint, text); };
    connect(reader, &ParamReader::progress, this, showHint);
    connect(reader, &ParamReader::completed, this,
            [this, showHint](const QList<quint16> &registers, const LiveText &text) {
                paramTable->showDeviceValues(registers, readingFrom);
                showHint(text);
                // The port or the address may have changed while the answer was awaited.
                noteConnectedDevice();
            });
    connect(reader, &ParamReader::failed, this, showHint);
}

// Another port, or another slave on the bus, is another device: what the
// table shows was not read from it.
void ParamPanel::watchConnectedDevice()
{
    connect(&core.link(), &DeviceLink::openStateChanged, this, [this](bool open) {
        if (open)
            noteConnectedDevice();
    });
    connect(ui->spnSlaveAddr, qOverload<int>(&QSpinBox::valueChanged), this,
            &ParamPanel::noteConnectedDevice);
}

DeviceIdentity ParamPanel::connectedDevice() const
{
    return {core.link().portName(), ui->spnSlaveAddr->value()};
}

void ParamPanel::noteConnectedDevice()
{
    const DeviceIdentity now = connectedDevice();
    if (!paramTable->noteConnectedDevice(now))
        return;
    livelabel::show(
        ui->labParamHint, LiveText([now] {
            return WindowText::tr(
                       "表中灰色的值读自之前连接的设备，不是 %1 从机 %2 的值；点「读取全部参数」刷新")
                .arg(now.port)
                .arg(now.slave);
        }));
}

void ParamPanel::setUpBatchWrite()
{
    writer = new BatchWriter(core, paramTable, ui->tblParams, ui->labParamHint, ui->spnSlaveAddr, log, this);
    connect(ui->btnWriteParam, &QPushButton::clicked, this, &ParamPanel::writeParams);
}

void ParamPanel::startTrackingEdits()
{
    connect(ui->tblParams, &QTableWidget::itemChanged, this, &ParamPanel::onParamItemChanged);
}

void ParamPanel::stopTrackingEdits()
{
    disconnect(ui->tblParams, nullptr, this, nullptr);
}

void ParamPanel::buildTable()
{
    paramTable->build();
    commands->rebuild();
}

void ParamPanel::showNewProduct()
{
    paramTable->suppressItemChanged = true;
    paramTable->forgetModifiedRows();
    writer->forgetQueuedWrites();
    buildTable();
    paramTable->suppressItemChanged = false;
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

void ParamPanel::readAll()
{
    readingFrom = connectedDevice();
    core.reader().readAll(quint8(readingFrom.slave), product.registersTotal);
}

void ParamPanel::writeParams()
{
    writer->onBtnWriteParamClicked();
}

void ParamPanel::onParamItemChanged(QTableWidgetItem *item)
{
    if (!paramTable->markEditedRow(item))
        return;
    const int modified = paramTable->modifiedRows().size();
    livelabel::show(
        ui->labParamHint, LiveText([modified] {
            return WindowText::tr("已修改 %1 个参数，点「写入参数」一次性下发到设备").arg(modified);
        }));
}

bool ParamPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && handleParamKey(static_cast<QKeyEvent *>(event)))
        return true;
    return QObject::eventFilter(watched, event);
}

bool ParamPanel::handleParamKey(QKeyEvent *event)
{
    if (ui->tabWidget->currentWidget() != ui->tabMain || QApplication::activeModalWidget() ||
        QApplication::activePopupWidget())
        return false;
    const paramkeys::KeyAction key = paramkeys::actionForKey(
        event->key(), event->modifiers(), focusKind(QApplication::focusWidget(), ui->tblParams->viewport()));
    switch (key.action) {
    case paramkeys::Action::Pass:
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
        paramTable->selectWritableByOrdinal(key.ordinal);
        return true;
    }
    return false;
}

void ParamPanel::editCurrentValue()
{
    const int row = ui->tblParams->currentRow();
    if (!paramTable->isRow(row)) {
        log->showStatus(WindowText::tr("先用数字键选参数，再按空格改值"), false);
        return;
    }
    const FieldSpec &field = paramTable->field(row);
    if (!field.writable) {
        log->showStatus(WindowText::tr("「%1」是只读参数，不能改").arg(field.shownName()), true);
        return;
    }
    if (paramTable->isEditingLocked()) {
        log->showStatus(WindowText::tr("正在批量写入参数，请等写完再改值"), true);
        return;
    }
    paramTable->openValueEditor(row);
}
