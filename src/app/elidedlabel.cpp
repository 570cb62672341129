/*
 * Draws a label's text elided in the middle and shows the whole text as a tooltip only while it
 * does not fit. An event filter owned by the label takes over its painting and tooltip events.
 * elideWithToolTip installs that filter and, for a label without a minimum width, ignores the
 * text's width in the horizontal size policy.
 */
#include "app/elidedlabel.h"

#include <QEvent>
#include <QHelpEvent>
#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

namespace elidedlabel {

namespace {

class Elider : public QObject
{
public:
    explicit Elider(QLabel *target) : QObject(target), label(target) {}

protected:
    // Returning true for Paint and ToolTip stops QLabel's own handling, so the elided drawing and
    // this tooltip are the only ones the label gets.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != label)
            return false;
        if (event->type() == QEvent::Paint) {
            paintElided();
            return true;
        }
        if (event->type() == QEvent::ToolTip) {
            showWholeText(static_cast<QHelpEvent *>(event)->globalPos());
            return true;
        }
        return false;
    }

private:
    bool fits() const
    {
        return label->fontMetrics().horizontalAdvance(label->text()) <= label->contentsRect().width();
    }

    void paintElided()
    {
        QPainter painter(label);
        const QRect room = label->contentsRect();
        const QString shown = label->fontMetrics().elidedText(label->text(), Qt::ElideMiddle, room.width());
        label->style()->drawItemText(&painter, room, int(label->alignment()), label->palette(),
                                     label->isEnabled(), shown, label->foregroundRole());
    }

    void showWholeText(const QPoint &at)
    {
        // When the text fits, any tooltip still showing is hidden rather than left with stale
        // text.
        if (fits())
            QToolTip::hideText();
        else
            QToolTip::showText(at, label->text(), label);
    }

    QLabel *label;
};

} // namespace

void elideWithToolTip(QLabel *label)
{
    // Without a minimum width of its own a label asks for its whole text.
    if (label->minimumWidth() == 0)
        label->setSizePolicy(QSizePolicy::Ignored, label->sizePolicy().verticalPolicy());
    label->installEventFilter(new Elider(label));
}

} // namespace elidedlabel
