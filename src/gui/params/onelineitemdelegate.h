#pragma once

#include <QStyledItemDelegate>

// Paints a cell of plain one-line text with the style's own panel and
// colours, but lays the text out once. The style's item painting lays each
// text out four times (three to place check box, icon and text, one to
// draw), which made the parameter table the dearest widget of the window's
// first paint. Cells with an icon, a check box or several lines, and
// selected or current cells, are left to the style.
class OneLineItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
};
