// Reading all parameters fills the store, and so the table, once the whole block is in.
// Editing parameters in the table: a committed change marks its row, and the
// keyboard path on the main tab (digits pick a writable parameter, space
// opens its editor, Ctrl+Enter reads all, Alt+Enter writes).
#include "gui/params/parampanel.h"

#include "core/device/devicecore.h"
#include "core/params/paramkeys.h"
#include "core/params/paramstore.h"
#include "core/params/readalljob.h"
#include "core/windowtext.h"
#include "gui/messagelog.h"
#include "gui/paramhint.h"
#include "gui/params/batchwritepanel.h"
#include "gui/params/commandbar.h"
#include "gui/params/paramtable.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>

namespace {

// An editable combo box keeps the focus itself (its line edit is only its
// focus proxy), so it is a text field as well.
bool isTextField(const QWidget *focus)
{
    // Only an editable combo box counts as text; a plain one is treated as another kind of focus.
    const auto *combo = qobject_cast<const QComboBox *>(focus);
    // A widget whose parent is a spin box also counts as a text field, so keys typed into it reach
    // the spin box, not the shortcuts.
    return (combo && combo->isEditable()) || qobject_cast<const QLineEdit *>(focus) ||
           qobject_cast<const QTextEdit *>(focus) || qobject_cast<const QPlainTextEdit *>(focus) ||
           qobject_cast<const QAbstractSpinBox *>(focus) ||
           qobject_cast<const QAbstractSpinBox *>(focus->parentWidget());
}

// The order of checks matters: a line edit opened as a cell editor inside the table's viewport is
// reported as CellEditor, not TextInput, and no focus widget gives None.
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

// The table is given the core's parameter store, and the command row is given the window, which
// owns its widgets.
ParamPanel::ParamPanel(const Widgets &widgets, DeviceCore &deviceCore, const ProductConfig &config,
                       MessageLog *messageLog, ParamHint *paramHint, QWidget *parentWindow)
    : QObject(parentWindow), ui(widgets), core(deviceCore), product(config), log(messageLog), hint(paramHint),
      paramTable(new ParamTable(ui.tblParams, core.params(), this)),
      commands(new CommandBar(product, core, *log, parentWindow))
{
    // The command row goes right after the write button in the same tool row.
    ui.horizontalLayoutParamTools->insertWidget(ui.horizontalLayoutParamTools->indexOf(ui.btnWriteParam) + 1,
                                                commands->widget());
    // The hint shows read progress, completion and failure from this point on.
    showReadOutcome();
    connect(&core.params(), &ParamStore::valuesFromOtherDevice, this, &ParamPanel::showOtherDeviceValues);
    connect(&core.params(), &ParamStore::edited, this, &ParamPanel::showEditCount);
    nameCodeTexts();
}

void ParamPanel::showReadOutcome()
{
    ReadAllJob *reader = &core.reader();
    connect(reader, &ReadAllJob::progress, hint, &ParamHint::show);
    connect(&core, &DeviceCore::paramsRead, hint, &ParamHint::show);
    connect(reader, &ReadAllJob::failed, hint, &ParamHint::show);
}

// Another port, or another slave on the bus, is another device: what the
// table shows was not read from it.
void ParamPanel::showOtherDeviceValues(const DeviceIdentity &now)
{
    // The port and slave are captured by value, so the text still names the right device after the
    // caller's object is gone.
    hint->show(LiveText([now] {
        return WindowText::tr("表中灰色的值读自之前连接的设备，不是 %1 从机 %2 的值；点「读取全部参数」刷新")
            .arg(now.port)
            .arg(now.slave);
    }));
}

void ParamPanel::setUpBatchWrite()
{
    // The writer exists only after this call; writeParams and showNewProduct use it, so they must
    // come after setUpBatchWrite.
    writer = new BatchWritePanel(core, paramTable, ui.tblParams, hint, log, this);
    connect(ui.btnWriteParam, &QPushButton::clicked, this, &ParamPanel::writeParams);
}

void ParamPanel::startTrackingEdits()
{
    // Edits are tracked only from here on, so building and restoring the table are not taken as
    // user edits.
    connect(ui.tblParams, &QTableWidget::itemChanged, this, &ParamPanel::onParamItemChanged);
}

void ParamPanel::stopTrackingEdits()
{
    // Removes every connection from the table to this panel, whatever signal it uses.
    disconnect(ui.tblParams, nullptr, this, nullptr);
}

void ParamPanel::buildTable()
{
    // The store is reset before the table is rebuilt, so the new rows start without old values or
    // edit marks.
    core.params().reset();
    paramTable->build();
    commands->rebuild();
}

void ParamPanel::showNewProduct()
{
    // The flag is raised for the whole rebuild, so the items it creates are not taken as edits;
    // queued writes for the old product are dropped first.
    paramTable->suppressItemChanged = true;
    writer->forgetQueuedWrites();
    buildTable();
    paramTable->suppressItemChanged = false;
}

void ParamPanel::nameCodeTexts()
{
    ui.btnReadAll->setToolTip(WindowText::tr("快捷键 Ctrl+Enter：一次读回全部参数"));
    ui.btnWriteParam->setToolTip(WindowText::tr("快捷键 Alt+Enter：把改过的参数一次性写入设备"));
}

void ParamPanel::retranslate()
{
    nameCodeTexts();
    paramTable->retranslate();
    commands->retranslate();
}

void ParamPanel::readAll()
{
    // Reads the product's whole register count in one job.
    core.readAllParams(product.registersTotal);
}

void ParamPanel::writeParams()
{
    writer->onBtnWriteParamClicked();
}

void ParamPanel::onParamItemChanged(QTableWidgetItem *item)
{
    paramTable->takeEdit(item);
}

void ParamPanel::showEditCount()
{
    // The count is taken now and captured by value, so the text shows the number at the time of
    // the edit.
    const int modified = core.params().editedRows().size();
    hint->show(LiveText([modified] {
        return WindowText::tr("已修改 %1 个参数，点「写入参数」一次性下发到设备").arg(modified);
    }));
}

bool ParamPanel::eventFilter(QObject *watched, QEvent *event)
{
    // Only key presses are checked; returning true swallows the key before the focused widget sees
    // it.
    if (event->type() == QEvent::KeyPress && handleParamKey(static_cast<QKeyEvent *>(event)))
        return true;
    return QObject::eventFilter(watched, event);
}

bool ParamPanel::handleParamKey(QKeyEvent *event)
{
    // The keys act only on the main tab and never while a modal dialog or a popup is open, so
    // those keep their own keys.
    if (ui.tabWidget->currentWidget() != ui.tabMain || QApplication::activeModalWidget() ||
        QApplication::activePopupWidget())
        return false;
    // paramkeys decides from the key, its modifiers and where focus is.
    const paramkeys::KeyAction key = paramkeys::actionForKey(
        event->key(), event->modifiers(), focusKind(QApplication::focusWidget(), ui.tblParams->viewport()));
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
    // Reached only for an action value that no case above handles; the key is then passed on.
    return false;
}

void ParamPanel::editCurrentValue()
{
    // With no current cell this is -1, which isRow rejects, and the user is told to pick a row
    // first.
    const int row = ui.tblParams->currentRow();
    if (!paramTable->isRow(row)) {
        log->showStatus(WindowText::tr("先用数字键选参数，再按空格改值"), false);
        return;
    }
    const FieldSpec &field = paramTable->field(row);
    // Read-only fields get their name in the message rather than a silent no-op.
    if (!field.writable) {
        log->showStatus(WindowText::tr("「%1」是只读参数，不能改").arg(field.shownName()), true);
        return;
    }
    // Refused during a batch write; the same lock also blocks the table's own edit triggers.
    if (paramTable->isEditingLocked()) {
        log->showStatus(WindowText::tr("正在批量写入参数，请等写完再改值"), true);
        return;
    }
    paramTable->openValueEditor(row);
}
