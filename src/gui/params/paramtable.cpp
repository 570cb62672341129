/*
 * Shows the parameter store in a five-column table and passes the user's value edits back to it.
 * build makes one row per store field, with a value cell starting at "--", then names the rows and
 * shows their values. After that, the store's rowChanged redraws a single row. The owner sends
 * itemChanged to takeEdit, which forwards real edits to the store. Every text the code writes
 * itself raises suppressItemChanged so it does not come back as an edit. editingLocked turns off
 * the edit triggers and blocks opening editors during a batch write.
 */
#include "gui/params/paramtable.h"

#include "core/params/fieldcodec.h"
#include "core/params/paramstore.h"
#include "core/product/fieldroles.h"
#include "core/product/productconfig.h"
#include "gui/params/baudcombodelegate.h"
#include "gui/params/onelineitemdelegate.h"

#include <QHeaderView>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QTableWidget>

namespace {
const QColor readOnlyText(220, 60, 60);
const QColor modifiedBackground(255, 244, 214);
const QColor rejectedBackground(253, 226, 225);
const QColor otherDeviceText(150, 150, 150);
// Typing does not start an edit: digits and space pick rows and open editors.
constexpr QAbstractItemView::EditTriggers userEditTriggers =
    QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed;

// A one-word field shows its address; any other word count shows two addresses, e.g. address 100
// with 2 words gives "100~101".
QString registerText(const FieldSpec &field)
{
    if (field.words == 1)
        return QString::number(field.address);
    return QStringLiteral("%1~%2").arg(field.address).arg(field.address + 1);
}
} // namespace

ParamTable::ParamTable(QTableWidget *tableWidget, ParamStore &store, QObject *parent)
    : QObject(parent), table(tableWidget), params(store)
{
    // The one-line delegate paints every row except the baud-rate rows, which get their own
    // delegate in buildRow.
    table->setItemDelegate(new OneLineItemDelegate(table));
    connect(&params, &ParamStore::rowChanged, this, &ParamTable::showRow);
}

void ParamTable::build()
{
    table->setColumnCount(5);
    table->verticalHeader()->setVisible(false);
    // The current lock is applied again, so a rebuild during a batch write keeps editing off.
    table->setEditTriggers(editingLocked ? QAbstractItemView::NoEditTriggers : userEditTriggers);

    // A delegate set on a row stays with that row number; drop the old ones.
    for (int row = 0; row < table->rowCount(); ++row) {
        // Old row delegates are removed before the row count changes and deleted later, so a row
        // number kept from another product does not keep the old delegate.
        if (QAbstractItemDelegate *old = table->itemDelegateForRow(row)) {
            table->setItemDelegateForRow(row, nullptr);
            old->deleteLater();
        }
    }
    table->setRowCount(rowCount());
    for (int row = 0; row < rowCount(); ++row)
        buildRow(row, field(row));
    // Names are set after all rows exist because retranslate writes into every row's items.
    retranslate();
    // Values and colours come last, once the items and tooltips are in place.
    for (int row = 0; row < rowCount(); ++row)
        showRow(row);

    QHeaderView *header = table->horizontalHeader();
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    header->setSectionResizeMode(1, QHeaderView::Interactive);
    header->setSectionResizeMode(2, QHeaderView::Stretch);
    header->setSectionResizeMode(3, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(4, QHeaderView::ResizeToContents);
    table->setColumnWidth(1, 140);
    // As low as the text allows, so that a product of 18 fields fits a 768-pixel screen.
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 4);
}

// The value column starts at "--"; the other texts come from nameRow.
void ParamTable::buildRow(int row, const FieldSpec &field)
{
    // Every column gets an item, and read-only fields are red in all of them.
    for (int column = 0; column < table->columnCount(); ++column) {
        auto *item = new QTableWidgetItem;
        if (!field.writable)
            item->setForeground(QBrush(readOnlyText));
        if (column == valueColumn) {
            item->setText(QStringLiteral("--"));
            // Only the value cell of a writable field is editable; the other cells keep their
            // default flags.
            item->setFlags(field.writable ? item->flags() | Qt::ItemIsEditable
                                          : item->flags() & ~Qt::ItemIsEditable);
        }
        table->setItem(row, column, item);
    }
    // The baud-rate row gets the drop-down delegate, so only standard rates can be entered.
    if (fieldroles::isBaudRate(field))
        table->setItemDelegateForRow(row, new BaudComboDelegate(this));
}

void ParamTable::retranslate()
{
    // The rollback restores the previous value rather than false, so a call already inside another
    // suppressed write stays suppressed.
    const QScopedValueRollback<bool> programWrite(suppressItemChanged, true);
    table->setHorizontalHeaderLabels({tr("参数"), tr("值"), tr("单位/说明"), tr("寄存器"), tr("权限")});
    for (int row = 0; row < rowCount(); ++row)
        nameRow(row, field(row));
}

// Every text of the row but the value, in the interface language.
void ParamTable::nameRow(int row, const FieldSpec &field)
{
    table->item(row, 0)->setText(field.shownName());
    table->item(row, 2)->setText(ProductConfig::unitAndHintText(field));
    table->item(row, 3)->setText(registerText(field));
    table->item(row, 4)->setText(field.writable ? tr("读写") : tr("只读"));
    valueItem(row)->setToolTip(valueToolTip(row));
}

// What the value cell holds comes first: a write the device did not keep, or
// a value of another device; otherwise how to edit it.
QString ParamTable::valueToolTip(int row) const
{
    const FieldSpec &spec = field(row);
    // The first matching case wins: a write the device did not keep, then a value from another
    // device, then a scaled field, the baud rate, and any other writable field; a read-only field
    // gets no tooltip.
    if (const ParamStore::RejectedWrite *rejected = params.rejectedWrite(row))
        return tr("写入 %1 未生效：设备回读为 %2，这里显示的是设备的值")
            .arg(rejected->written, rejected->deviceHolds);
    if (params.isFromOtherDevice(row))
        return tr("这个值读自之前连接的设备，不是当前设备的值；点「读取全部参数」刷新");
    if (spec.valueScaled)
        return tr("双击填小数，写入时自动 ×%1 后下发").arg(fieldcodec::scaledTooltipFactor(spec.scale));
    if (fieldroles::isBaudRate(spec))
        return tr("双击从下拉列表选择，然后点「写入参数」下发");
    if (spec.writable)
        return tr("双击改值，然后点「写入参数」一次性下发");
    return {};
}

int ParamTable::rowCount() const
{
    return params.rowCount();
}

const FieldSpec &ParamTable::field(int row) const
{
    return params.field(row);
}

QTableWidgetItem *ParamTable::valueItem(int row) const
{
    return table->item(row, valueColumn);
}

void ParamTable::setValueText(int row, const QString &text)
{
    if (QTableWidgetItem *item = valueItem(row)) {
        const QScopedValueRollback<bool> programWrite(suppressItemChanged, true);
        item->setText(text);
    }
}

void ParamTable::showRow(int row)
{
    // A row the store has but the table does not yet have is skipped; the next build will show it.
    if (!isRow(row) || row >= table->rowCount())
        return;
    setValueText(row, params.text(row));
    paintRow(row);
}

bool ParamTable::takeEdit(QTableWidgetItem *item)
{
    // Text the code writes itself, items of another table, and columns other than the value column
    // are never sent to the store.
    if (suppressItemChanged || !item || item->tableWidget() != table || item->column() != valueColumn)
        return false;
    return params.edit(item->row(), item->text());
}

void ParamTable::selectWritableByOrdinal(int ordinal)
{
    // The ordinal counts only writable rows, from zero: with rows read-only, writable, writable,
    // ordinal 1 picks the third row; an ordinal past the last writable row does nothing.
    int seen = 0;
    for (int row = 0; row < rowCount(); ++row) {
        if (!field(row).writable)
            continue;
        if (seen++ == ordinal) {
            table->setCurrentCell(row, valueColumn);
            // The table takes focus so that a following space opens the editor of this cell.
            table->setFocus();
            return;
        }
    }
}

void ParamTable::openValueEditor(int row)
{
    // Checked here as well as in the caller, because the table's edit triggers do not stop
    // editItem.
    if (editingLocked)
        return;
    if (QTableWidgetItem *item = valueItem(row)) {
        table->setCurrentItem(item);
        table->editItem(item);
    }
}

void ParamTable::setEditingLocked(bool locked)
{
    editingLocked = locked;
    table->setEditTriggers(locked ? QAbstractItemView::NoEditTriggers : userEditTriggers);
}

void ParamTable::paintRow(int row)
{
    // Changing brushes makes the table emit itemChanged; blocking it keeps those changes away from
    // takeEdit.
    const QSignalBlocker blocker(table);
    QBrush background;
    // A rejected write outranks an edit mark; with neither, the empty brush clears any earlier
    // colour.
    if (params.rejectedWrite(row))
        background = QBrush(rejectedBackground);
    else if (params.isEdited(row))
        background = QBrush(modifiedBackground);
    for (int column = 0; column < table->columnCount(); ++column) {
        if (QTableWidgetItem *item = table->item(row, column))
            item->setBackground(background);
    }
    QTableWidgetItem *value = valueItem(row);
    if (!value)
        return;
    // Grey for another device's value replaces the red of a read-only field; otherwise the field's
    // own colour comes back.
    if (params.isFromOtherDevice(row))
        value->setForeground(QBrush(otherDeviceText));
    else
        value->setForeground(field(row).writable ? QBrush() : QBrush(readOnlyText));
    value->setToolTip(valueToolTip(row));
}
