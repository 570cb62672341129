/*
 * Draws a label's text shortened to its width and shows the whole text as a tooltip while it is
 * cut. elideWithToolTip stores the chosen mode as a dynamic property on the label and installs an
 * Elider filter, owned by the label, that takes over its paint and tooltip events. At each paint,
 * shownText returns the text unchanged when it fits; otherwise it cuts it in the middle or at
 * gaps, as the stored mode says.
 */
#include "gui/elidedlabel.h"

#include <QEvent>
#include <QHelpEvent>
#include <QLabel>
#include <QPainter>
#include <QRegularExpression>
#include <QStyle>
#include <QToolTip>

#include <cmath>

namespace elidedlabel {

namespace {

// A label never passed to elideWithToolTip reads this property as 0, that is Middle.
const char elideProperty[] = "lmvElide";

// Each stretch between two gaps is measured once and the widths added up: a
// line of statistics is cut anew at every chart flush, and measuring each
// candidate whole would lay out its start again and again.
QString elidedAtGaps(const QString &text, const QFont &font, int width)
{
    // A stretch ends where its gap ends, so a kept stretch carries its trailing gap before the
    // ellipsis.
    static const QRegularExpression gap(QStringLiteral("\\x{3000}|  "));
    const QString ellipsis = QStringLiteral("…");
    const QFontMetricsF metrics(font);
    // The ellipsis is counted first, so a stretch is kept only if it fits along with it. Example:
    // width 100, ellipsis 10, stretches of 30: totals 40, 70 and 100 fit; 130 ends the loop.
    qreal used = metrics.horizontalAdvance(ellipsis);
    int keptEnd = 0;
    QRegularExpressionMatchIterator gaps = gap.globalMatch(text);
    while (gaps.hasNext()) {
        const int end = gaps.next().capturedEnd();
        used += metrics.horizontalAdvance(text.mid(keptEnd, end - keptEnd));
        if (std::ceil(used) > width)
            break;
        keptEnd = end;
    }
    // The text has no gap, or not even its first stretch fits: plain right eliding.
    if (keptEnd == 0)
        return QFontMetrics(font).elidedText(text, Qt::ElideRight, width);
    return text.left(keptEnd) + ellipsis;
}

bool fits(const QLabel *label)
{
    return label->fontMetrics().horizontalAdvance(label->text()) <= label->contentsRect().width();
}

class Elider : public QObject
{
public:
    // Parented to the label, the filter is deleted along with it.
    explicit Elider(QLabel *target) : QObject(target), label(target) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != label)
            return false;
        if (event->type() == QEvent::Paint) {
            paintElided();
            // Returning true keeps QLabel from painting its whole text over the shortened one.
            return true;
        }
        if (event->type() == QEvent::ToolTip) {
            showWholeText(static_cast<QHelpEvent *>(event)->globalPos());
            return true;
        }
        return false;
    }

private:
    void paintElided()
    {
        QPainter painter(label);
        label->style()->drawItemText(&painter, label->contentsRect(), int(label->alignment()),
                                     label->palette(), label->isEnabled(), shownText(label),
                                     label->foregroundRole());
    }

    void showWholeText(const QPoint &at)
    {
        if (fits(label))
            QToolTip::hideText();
        else
            QToolTip::showText(at, label->text(), label);
    }

    QLabel *label;
};

} // namespace

void elideWithToolTip(QLabel *label, Elide elide)
{
    label->setProperty(elideProperty, int(elide));
    // Without a minimum width of its own a label asks for its whole text.
    if (label->minimumWidth() == 0)
        label->setSizePolicy(QSizePolicy::Ignored, label->sizePolicy().verticalPolicy());
    label->installEventFilter(new Elider(label));
}

QString shownText(const QLabel *label)
{
    if (fits(label))
        return label->text();
    const int width = label->contentsRect().width();
    if (Elide(label->property(elideProperty).toInt()) == Elide::AtGaps)
        return elidedAtGaps(label->text(), label->font(), width);
    return label->fontMetrics().elidedText(label->text(), Qt::ElideMiddle, width);
}

} // namespace elidedlabel
