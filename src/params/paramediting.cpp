// Editing parameters in the table: a committed change marks its row, and the
// keyboard path on the main tab (digits pick a writable parameter, space
// opens its editor, Ctrl+Enter reads all, Alt+Enter writes).
#include "app/mainwindow.h"

#include "params/paramkeys.h"
#include "params/paramtable.h"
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

void MainWindow::onParamItemChanged(QTableWidgetItem *item)
{
    if (!paramTable->markEditedRow(item))
        return;
    ui->labParamHint->setText(
        tr("已修改 %1 个参数，点「写入参数」一次性下发到设备").arg(paramTable->modifiedRows().size()));
}

// Installed on the application object, so it sees the keys of every widget.
bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && handleParamKey(static_cast<QKeyEvent *>(event)))
        return true;
    return QMainWindow::eventFilter(watched, event);
}

bool MainWindow::handleParamKey(QKeyEvent *event)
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
        on_btnReadAll_clicked();
        return true;
    case paramkeys::Action::WriteParams:
        onBtnWriteParamClicked();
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

void MainWindow::editCurrentValue()
{
    const int row = ui->tblParams->currentRow();
    if (!paramTable->isRow(row)) {
        showStatus(tr("先用数字键选参数，再按空格改值"), false);
        return;
    }
    const FieldSpec &field = paramTable->field(row);
    if (!field.writable) {
        showStatus(tr("「%1」是只读参数，不能改").arg(field.shownName()), true);
        return;
    }
    if (paramTable->isEditingLocked()) {
        showStatus(tr("正在批量写入参数，请等写完再改值"), true);
        return;
    }
    paramTable->openValueEditor(row);
}
