/*
 * Fills and maintains the parameter table widget for the current product. build creates one row of
 * five columns per field, nameRow fills the language-dependent texts, and showDeviceValues writes
 * decoded register values into the value column. Text the program sets runs with
 * suppressItemChanged raised, so only a user's commit reaches markEditedRow, which paints the row
 * and adds it to the modified set. deviceWords keeps a copy of the last read-all block, and
 * noteDeviceWords patches it. setEditingLocked and openValueEditor share one lock flag, so no cell
 * can be edited while it is set.
 */
#include "params/paramtable.h"

#include "params/baudcombodelegate.h"
#include "params/fieldcodec.h"
#include "params/paramvalidation.h"
#include "product/fieldroles.h"
#include "product/productconfig.h"

#include <QHeaderView>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QTableWidget>

namespace {
const QColor readOnlyText(220, 60, 60);
const QColor modifiedBackground(255, 244, 214);
// Typing does not start an edit: digits and space pick rows and open editors.
constexpr QAbstractItemView::EditTriggers userEditTriggers =
    QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed;

// A one-word field shows its own address. Any other field shows a span from its address to the
// next one, so a field at 10 shows "10~11".
QString registerText(const FieldSpec &field)
{
    if (field.words == 1)
        return QString::number(field.address);
    return QStringLiteral("%1~%2").arg(field.address).arg(field.address + 1);
}
} // namespace

ParamTable::ParamTable(QTableWidget *tableWidget, const ProductConfig &config, QObject *parent)
    : QObject(parent), table(tableWidget), product(config)
{
}

void ParamTable::build()
{
    table->setColumnCount(5);
    table->verticalHeader()->setVisible(false);
    // The edit triggers follow the current lock, so rebuilding during a batch write does not
    // unlock the table.
    table->setEditTriggers(editingLocked ? QAbstractItemView::NoEditTriggers : userEditTriggers);

    // A delegate set on a row stays with that row number; drop the old ones.
    for (int row = 0; row < table->rowCount(); ++row) {
        if (QAbstractItemDelegate *old = table->itemDelegateForRow(row)) {
            table->setItemDelegateForRow(row, nullptr);
            // deleteLater rather than delete: the view may still be using the delegate during the
            // current event.
            old->deleteLater();
        }
    }
    table->setRowCount(product.fields.size());
    for (int row = 0; row < product.fields.size(); ++row)
        buildRow(row, product.fields.at(row));
    retranslate();

    QHeaderView *header = table->horizontalHeader();
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    header->setSectionResizeMode(1, QHeaderView::Interactive);
    header->setSectionResizeMode(2, QHeaderView::Stretch);
    header->setSectionResizeMode(3, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(4, QHeaderView::ResizeToContents);
    table->setColumnWidth(1, 140);
    // As low as the text allows, so that a product of 18 fields fits a 768-pixel screen.
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 4);
    // The marks and the cached block belong to the old rows. Clearing them keeps an old product's
    // row numbers out of the new table.
    modified.clear();
    deviceWords.clear();
}

// The value column starts at "--"; the other texts come from nameRow.
void ParamTable::buildRow(int row, const FieldSpec &field)
{
    for (int column = 0; column < table->columnCount(); ++column) {
        auto *item = new QTableWidgetItem;
        // Read-only rows get red text in every column. Their value cell also loses ItemIsEditable,
        // so even a double click opens no editor.
        if (!field.writable)
            item->setForeground(QBrush(readOnlyText));
        if (column == valueColumn) {
            item->setText(QStringLiteral("--"));
            item->setFlags(field.writable ? item->flags() | Qt::ItemIsEditable
                                          : item->flags() & ~Qt::ItemIsEditable);
        }
        table->setItem(row, column, item);
    }
    // The delegate is parented to this table object, and the next build removes it from its row
    // and deletes it.
    if (fieldroles::isBaudRate(field))
        table->setItemDelegateForRow(row, new BaudComboDelegate(this));
}

void ParamTable::retranslate()
{
    // The rollback restores the earlier flag value on exit, so a caller that already raised it
    // keeps it raised. Without the flag, setting the value cell's tooltip would emit itemChanged
    // for the value column and mark the row as edited.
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

    QTableWidgetItem *value = valueItem(row);
    // Scaled fields are checked first, so a scaled baud field would get the scaling hint. A
    // read-only field that is neither scaled nor a baud rate gets no tooltip.
    if (field.valueScaled)
        value->setToolTip(
            tr("双击填小数，写入时自动 ×%1 后下发").arg(fieldcodec::scaledTooltipFactor(field.scale)));
    else if (fieldroles::isBaudRate(field))
        value->setToolTip(tr("双击从下拉列表选择，然后点「写入参数」下发"));
    else if (field.writable)
        value->setToolTip(tr("双击改值，然后点「写入参数」一次性下发"));
}

int ParamTable::rowCount() const { return product.fields.size(); }

const FieldSpec &ParamTable::field(int row) const { return product.fields.at(row); }

QTableWidgetItem *ParamTable::valueItem(int row) const { return table->item(row, valueColumn); }

void ParamTable::setValueText(int row, const QString &text)
{
    // If a row has no value item, the call does nothing.
    if (QTableWidgetItem *item = valueItem(row)) {
        const QScopedValueRollback<bool> programWrite(suppressItemChanged, true);
        item->setText(text);
    }
}

void ParamTable::showDeviceValues(const QList<quint16> &registers)
{
    deviceWords = registers;
    deviceTime = QDateTime::currentDateTime();
    for (int row = 0; row < rowCount(); ++row) {
        const FieldSpec &spec = field(row);
        // The list is indexed from register 0, so mid(address) gives the codec the words starting
        // at the field's own address. For example, a field at 12 decodes from registers[12]
        // onward.
        const qint32 raw = fieldcodec::decodeFieldRaw(spec, registers.mid(spec.address));
        setValueText(row, fieldcodec::formatFieldValue(spec, raw));
        // A fresh read replaces any edit not yet written and clears its mark.
        clearRowModified(row);
    }
}

void ParamTable::noteDeviceWords(quint16 start, const QList<quint16> &words)
{
    // Only words inside the cached block are stored. Before any read-all, the cache is empty and
    // nothing is kept. Words that run past its end are dropped.
    for (int i = 0; i < words.size() && start + i < deviceWords.size(); ++i)
        deviceWords[start + i] = words.at(i);
}

bool ParamTable::markEditedRow(QTableWidgetItem *item)
{
    // This filters out text the program set, items of any other table, columns other than the
    // value column, and (below) rows that are out of range or read-only.
    if (suppressItemChanged || !item || item->tableWidget() != table || item->column() != valueColumn)
        return false;
    const int row = item->row();
    if (!isRow(row) || !field(row).writable)
        return false;
    markRowModified(row);
    return true;
}

bool ParamTable::validateAndEncode(int row, qint32 *raw, QString *error) const
{
    const FieldSpec &spec = field(row);
    const QTableWidgetItem *item = valueItem(row);
    if (!item) {
        // error may be null, and then only the return value reports the failure.
        if (error)
            *error = tr("「%1」没有可编辑的值单元格").arg(spec.shownName());
        return false;
    }
    return paramvalidation::validateAndEncode(spec, item->text(), raw, error);
}

void ParamTable::selectWritableByOrdinal(int ordinal)
{
    int seen = 0;
    for (int row = 0; row < rowCount(); ++row) {
        if (!field(row).writable)
            continue;
        // The ordinal counts only writable rows, starting at 0. With rows [read-only, writable,
        // read-only, writable], ordinal 1 selects row 3. An ordinal past the last writable row
        // selects nothing.
        if (seen++ == ordinal) {
            table->setCurrentCell(row, valueColumn);
            table->setFocus();
            return;
        }
    }
}

void ParamTable::openValueEditor(int row)
{
    // The lock is checked here too because editItem opens an editor whatever the edit triggers
    // are.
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

void ParamTable::markRowModified(int row)
{
    paintRowBackground(row, QBrush(modifiedBackground));
    modified.insert(row);
}

void ParamTable::clearRowModified(int row)
{
    paintRowBackground(row, QBrush());
    modified.remove(row);
}

void ParamTable::paintRowBackground(int row, const QBrush &brush)
{
    // Blocking is required: setBackground emits itemChanged, which would send markEditedRow back
    // into markRowModified and this method again. It would also re-mark the rows that
    // showDeviceValues has just cleared.
    const QSignalBlocker blocker(table);
    for (int column = 0; column < table->columnCount(); ++column) {
        if (QTableWidgetItem *item = table->item(row, column))
            item->setBackground(brush);
    }
}
