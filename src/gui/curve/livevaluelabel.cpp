#include "gui/curve/livevaluelabel.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>

#include <algorithm>

namespace {

// Characters that never join or change shape beside their neighbours.
bool drawnOneByOne(const QString &text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(),
                                          [](QChar c) { return c.unicode() > 0x20 && c.unicode() < 0x7f; });
}

// Where QPainter::drawText puts a line of that size in room: not rounded to
// whole pixels.
QPointF topLeftOf(const QSizeF &size, const QRectF &room, Qt::Alignment alignment)
{
    qreal x = room.left();
    if (alignment & Qt::AlignRight)
        x += room.width() - size.width();
    else if (alignment & Qt::AlignHCenter)
        x += (room.width() - size.width()) / 2;
    qreal y = room.top();
    if (alignment & Qt::AlignBottom)
        y += room.height() - size.height();
    else if (alignment & Qt::AlignVCenter)
        y += (room.height() - size.height()) / 2;
    return {x, y};
}

} // namespace

LiveValueLabel::LiveValueLabel(QWidget *parent) : QLabel(parent) {}

const LiveValueLabel::Glyph &LiveValueLabel::glyph(QChar c)
{
    auto found = glyphs.find(c);
    if (found == glyphs.end()) {
        Glyph made;
        made.text.setText(QString(c));
        made.text.setTextFormat(Qt::PlainText);
        made.text.setPerformanceHint(QStaticText::AggressiveCaching);
        made.text.prepare(QTransform(), font());
        made.advance = QFontMetricsF(font()).horizontalAdvance(c);
        found = glyphs.insert(c, made);
    }
    return *found;
}

void LiveValueLabel::paintEvent(QPaintEvent *event)
{
    const QString shown = text();
    if (textFormat() == Qt::RichText || !drawnOneByOne(shown)) {
        QLabel::paintEvent(event);
        return;
    }
    qreal width = 0;
    for (const QChar c : shown)
        width += glyph(c).advance;
    const QRectF room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    QPointF at = topLeftOf(QSizeF(width, QFontMetricsF(font()).height()), room,
                           QStyle::visualAlignment(layoutDirection(), alignment()));

    QPainter painter(this);
    drawFrame(&painter);
    painter.setFont(font());
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    for (const QChar c : shown) {
        const Glyph &drawn = glyph(c);
        painter.drawStaticText(at, drawn.text);
        at.rx() += drawn.advance;
    }
}

void LiveValueLabel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange)
        glyphs.clear();
    QLabel::changeEvent(event);
}
