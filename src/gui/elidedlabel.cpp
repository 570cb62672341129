#include "gui/elidedlabel.h"

#include <QEvent>
#include <QHelpEvent>
#include <QLabel>
#include <QPainter>
#include <QRegularExpression>
#include <QStyle>
#include <QToolTip>

namespace elidedlabel {

namespace {

const char elideProperty[] = "lmvElide";

QString elidedAtGaps(const QString &text, const QFontMetrics &metrics, int width)
{
    static const QRegularExpression gap(QStringLiteral("\\x{3000}|  "));
    const QString ellipsis = QStringLiteral("…");
    QString kept;
    QRegularExpressionMatchIterator gaps = gap.globalMatch(text);
    while (gaps.hasNext()) {
        const QRegularExpressionMatch match = gaps.next();
        const QString candidate = text.left(match.capturedEnd()) + ellipsis;
        if (metrics.horizontalAdvance(candidate) > width)
            break;
        kept = candidate;
    }
    return kept.isEmpty() ? metrics.elidedText(text, Qt::ElideRight, width) : kept;
}

bool fits(const QLabel *label)
{
    return label->fontMetrics().horizontalAdvance(label->text()) <= label->contentsRect().width();
}

class Elider : public QObject
{
public:
    explicit Elider(QLabel *target) : QObject(target), label(target) {}

protected:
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
        return elidedAtGaps(label->text(), label->fontMetrics(), width);
    return label->fontMetrics().elidedText(label->text(), Qt::ElideMiddle, width);
}

} // namespace elidedlabel
