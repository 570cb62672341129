/*
 * The delegate lets a baud cell be set only to one of the standard rates. The combo is not
 * editable, lists each rate with its number as item data, and covers the whole cell.
 */
#include "gui/params/baudcombodelegate.h"

#include "core/params/fieldcodec.h"

#include <QComboBox>

QWidget *BaudComboDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                         const QModelIndex &) const
{
    auto *combo = new QComboBox(parent);
    combo->setFrame(false);
    combo->setEditable(false);
    for (int rate : fieldcodec::standardBaudRates())
        combo->addItem(QString::number(rate), rate);
    return combo;
}

void BaudComboDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *combo = static_cast<QComboBox *>(editor);
    const QString current = index.data(Qt::EditRole).toString().trimmed();
    const int found = combo->findText(current, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // A value not in the list leaves the combo with no selection (index -1). For example, " 9600"
    // still matches "9600" once trimmed, but "9600.0" does not.
    combo->setCurrentIndex(found);
    if (found < 0)
        combo->setToolTip(tr("设备当前值 %1 不是标准档位，请重新选择").arg(current));
}

void BaudComboDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                     const QModelIndex &index) const
{
    auto *combo = static_cast<QComboBox *>(editor);
    // With no selection, the cell keeps its non-standard text instead of being overwritten with an
    // empty one.
    if (combo->currentIndex() >= 0)
        model->setData(index, combo->currentText(), Qt::EditRole);
}

void BaudComboDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                             const QModelIndex &) const
{
    editor->setGeometry(option.rect);
}
