#include "gui/params/onelineitemdelegate.h"

#include <QApplication>
#include <QPainter>
#include <QTextLayout>

namespace {

// Text the style would put on one line: no room for a second one and no
// line break of its own. Selected and current cells stay with the style,
// which may colour their text or hide their focus frame in its own way.
bool isPlainOneLine(const QStyleOptionViewItem &option)
{
    const QStyle::State ownLook = QStyle::State_Selected | QStyle::State_HasFocus | QStyle::State_Editing;
    return option.icon.isNull() && !(option.features & QStyleOptionViewItem::HasCheckIndicator) &&
           !(option.state & ownLook) && option.rect.height() < 2 * option.fontMetrics.height() &&
           !option.text.contains(QChar::LineSeparator) && !option.text.contains(QLatin1Char('\n'));
}

QTextLine layOutLine(QTextLayout &layout, int width)
{
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(width);
    layout.endLayout();
    return line;
}

// Placed as the style places it: aligned within the line's width, the line
// aligned vertically at a whole pixel; elided only when it does not fit.
void drawText(QPainter *painter, const QStyleOptionViewItem &option, const QRect &textRect)
{
    QTextOption textOption;
    textOption.setWrapMode(QTextOption::ManualWrap);
    textOption.setTextDirection(option.direction);
    textOption.setAlignment(QStyle::visualAlignment(option.direction, option.displayAlignment));
    QTextLayout layout(option.text, option.font);
    layout.setTextOption(textOption);
    QTextLine line = layOutLine(layout, textRect.width());
    if (line.naturalTextWidth() > textRect.width()) {
        layout.setText(option.fontMetrics.elidedText(option.text, option.textElideMode, textRect.width()));
        line = layOutLine(layout, textRect.width());
    }
    const QSize lineSize(textRect.width(), int(line.height()));
    const QRect placed = QStyle::alignedRect(
        option.direction, option.displayAlignment & Qt::AlignVertical_Mask, lineSize, textRect);
    layout.draw(painter, QPointF(textRect.x(), placed.top()));
}

QPalette::ColorGroup colorGroup(const QStyleOptionViewItem &option)
{
    if (!(option.state & QStyle::State_Enabled))
        return QPalette::Disabled;
    return (option.state & QStyle::State_Active) ? QPalette::Normal : QPalette::Inactive;
}

} // namespace

void OneLineItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                const QModelIndex &index) const
{
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    if (!isPlainOneLine(cell)) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const QStyle *style = cell.widget ? cell.widget->style() : QApplication::style();
    painter->save();
    painter->setClipRect(cell.rect);
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &cell, painter, cell.widget);

    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, cell.widget) + 1;
    const QRect textRect = cell.rect.adjusted(margin, 0, -margin, 0);
    painter->setPen(cell.palette.color(colorGroup(cell), QPalette::Text));
    drawText(painter, cell, textRect);
    painter->restore();
}
