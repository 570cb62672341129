#include "gui/params/paramtable.h"

#include "gui/params/baudcombodelegate.h"
#include "core/params/fieldcodec.h"
#include "core/params/paramvalidation.h"
#include "core/product/fieldroles.h"
#include "core/product/productconfig.h"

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
    table->setEditTriggers(editingLocked ? QAbstractItemView::NoEditTriggers : userEditTriggers);

    // A delegate set on a row stays with that row number; drop the old ones.
    for (int row = 0; row < table->rowCount(); ++row) {
        if (QAbstractItemDelegate *old = table->itemDelegateForRow(row)) {
            table->setItemDelegateForRow(row, nullptr);
            old->deleteLater();
        }
    }
    forgetMarks();
    deviceWords.clear();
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
}

void ParamTable::forgetMarks()
{
    modified.clear();
    rejectedWrites.clear();
    deviceRows.clear();
    staleRows.clear();
    registersStale = false;
}

// The value column starts at "--"; the other texts come from nameRow.
void ParamTable::buildRow(int row, const FieldSpec &field)
{
    for (int column = 0; column < table->columnCount(); ++column) {
        auto *item = new QTableWidgetItem;
        if (!field.writable)
            item->setForeground(QBrush(readOnlyText));
        if (column == valueColumn) {
            item->setText(QStringLiteral("--"));
            item->setFlags(field.writable ? item->flags() | Qt::ItemIsEditable
                                          : item->flags() & ~Qt::ItemIsEditable);
        }
        table->setItem(row, column, item);
    }
    if (fieldroles::isBaudRate(field))
        table->setItemDelegateForRow(row, new BaudComboDelegate(this));
}

void ParamTable::retranslate()
{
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
    if (rejectedWrites.contains(row)) {
        const RejectedWrite &rejected = rejectedWrites.value(row);
        return tr("写入 %1 未生效：设备回读为 %2，这里显示的是设备的值")
            .arg(rejected.written, rejected.deviceHolds);
    }
    if (staleRows.contains(row))
        return tr("这个值读自之前连接的设备，不是当前设备的值；点「读取全部参数」刷新");
    if (spec.valueScaled)
        return tr("双击填小数，写入时自动 ×%1 后下发").arg(fieldcodec::scaledTooltipFactor(spec.scale));
    if (fieldroles::isBaudRate(spec))
        return tr("双击从下拉列表选择，然后点「写入参数」下发");
    if (spec.writable)
        return tr("双击改值，然后点「写入参数」一次性下发");
    return {};
}

int ParamTable::rowCount() const { return product.fields.size(); }

const FieldSpec &ParamTable::field(int row) const { return product.fields.at(row); }

QTableWidgetItem *ParamTable::valueItem(int row) const { return table->item(row, valueColumn); }

void ParamTable::setValueText(int row, const QString &text)
{
    if (QTableWidgetItem *item = valueItem(row)) {
        const QScopedValueRollback<bool> programWrite(suppressItemChanged, true);
        item->setText(text);
    }
}

void ParamTable::showDeviceValues(const QList<quint16> &registers, const DeviceIdentity &readFrom)
{
    forgetMarks();
    connected = readFrom;
    deviceWords = registers;
    deviceTime = QDateTime::currentDateTime();
    for (int row = 0; row < rowCount(); ++row) {
        const FieldSpec &spec = field(row);
        const qint32 raw = fieldcodec::decodeFieldRaw(spec, registers.mid(spec.address));
        setValueText(row, fieldcodec::formatFieldValue(spec, raw));
        deviceRows.insert(row);
        paintRow(row);
    }
}

void ParamTable::showConfirmedValue(int row, const QList<quint16> &words, const QString &shown)
{
    rejectedWrites.remove(row);
    modified.remove(row);
    showDeviceWords(row, words, shown);
}

void ParamTable::showRejectedWrite(int row, const QList<quint16> &words, const QString &shown,
                                   const QString &written)
{
    rejectedWrites.insert(row, {written, shown});
    modified.remove(row);
    showDeviceWords(row, words, shown);
}

// The device now connected holds these words at the row's field. The image of
// the last read of all parameters takes them only when it is of this device.
void ParamTable::showDeviceWords(int row, const QList<quint16> &words, const QString &shown)
{
    const int start = field(row).address;
    for (int i = 0; i < words.size() && !registersStale && start + i < deviceWords.size(); ++i)
        deviceWords[start + i] = words.at(i);
    setValueText(row, shown);
    deviceRows.insert(row);
    staleRows.remove(row);
    paintRow(row);
}

const ParamTable::RejectedWrite *ParamTable::rejectedWrite(int row) const
{
    const auto found = rejectedWrites.constFind(row);
    return found == rejectedWrites.constEnd() ? nullptr : &found.value();
}

bool ParamTable::noteConnectedDevice(const DeviceIdentity &now)
{
    if (now == connected)
        return false;
    connected = now;
    const QSet<int> newlyStale = deviceRows - staleRows;
    if (newlyStale.isEmpty())
        return false;
    staleRows += newlyStale;
    registersStale = !deviceWords.isEmpty();
    for (int row : newlyStale)
        paintRow(row);
    return true;
}

bool ParamTable::markEditedRow(QTableWidgetItem *item)
{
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
        if (seen++ == ordinal) {
            table->setCurrentCell(row, valueColumn);
            table->setFocus();
            return;
        }
    }
}

void ParamTable::openValueEditor(int row)
{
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

// The cell now holds the user's value, whatever it showed before.
void ParamTable::markRowModified(int row)
{
    modified.insert(row);
    rejectedWrites.remove(row);
    deviceRows.remove(row);
    staleRows.remove(row);
    paintRow(row);
}

void ParamTable::clearRowModified(int row)
{
    modified.remove(row);
    paintRow(row);
}

void ParamTable::paintRow(int row)
{
    const QSignalBlocker blocker(table);
    QBrush background;
    if (rejectedWrites.contains(row))
        background = QBrush(rejectedBackground);
    else if (modified.contains(row))
        background = QBrush(modifiedBackground);
    for (int column = 0; column < table->columnCount(); ++column) {
        if (QTableWidgetItem *item = table->item(row, column))
            item->setBackground(background);
    }
    QTableWidgetItem *value = valueItem(row);
    if (!value)
        return;
    if (staleRows.contains(row))
        value->setForeground(QBrush(otherDeviceText));
    else
        value->setForeground(field(row).writable ? QBrush() : QBrush(readOnlyText));
    value->setToolTip(valueToolTip(row));
}
