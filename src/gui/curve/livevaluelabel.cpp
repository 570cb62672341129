/*
 * Draws a label's text as one glyph run built from cached glyph indexes and advances, but only
 * when the text is plain, non-empty and made solely of printable ASCII other than space; anything
 * else goes to QLabel's own painting. glyph() fills the cache on demand from a QRawFont made from
 * the label's font. changeEvent drops both the cache and the raw font on a font change, so the
 * next paint rebuilds them.
 */
#include "gui/curve/livevaluelabel.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>
#include <QStyle>

#include <algorithm>

namespace {

// Characters that never join or change shape beside their neighbours.
bool drawnOneByOne(const QString &text)
{
    // Space (0x20), control characters and anything from 0x7f up fail the test, so a text such as
    // "1.5 mm" takes QLabel's path.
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
    // The vertical case works the same way; with no flag on either axis the line sits at the
    // room's top-left.
    qreal y = room.top();
    if (alignment & Qt::AlignBottom)
        y += room.height() - size.height();
    else if (alignment & Qt::AlignVCenter)
        y += (room.height() - size.height()) / 2;
    return {x, y};
}

} // namespace

LiveValueLabel::LiveValueLabel(QWidget *parent) : QLabel(parent) {}

std::optional<LiveValueLabel::Glyph> LiveValueLabel::glyph(QChar c)
{
    const auto found = glyphs.constFind(c);
    if (found != glyphs.constEnd())
        return *found;
    // The raw font is built only on the first cache miss after construction or a font change.
    if (!rawFont.isValid())
        rawFont = QRawFont::fromFont(font());
    const QVector<quint32> indexes = rawFont.glyphIndexesForString(QString(c));
    // A character that maps to several glyphs, or to glyph 0 (the font's missing glyph), gets none
    // and is not cached, so it is looked up again on the next paint.
    if (indexes.size() != 1 || indexes.first() == 0)
        return std::nullopt;
    // The advance is fractional, so the run's positions add up without per-character rounding.
    const Glyph made{indexes.first(), QFontMetricsF(font()).horizontalAdvance(c)};
    glyphs.insert(c, made);
    return made;
}

void LiveValueLabel::paintEvent(QPaintEvent *event)
{
    const QString shown = text();
    QVector<quint32> indexes;
    QVector<QPointF> positions;
    qreal width = 0;
    if (textFormat() != Qt::RichText && drawnOneByOne(shown)) {
        for (const QChar c : shown) {
            const std::optional<Glyph> found = glyph(c);
            if (!found)
                break;
            indexes.append(found->index);
            positions.append(QPointF(width, 0));
            width += found->advance;
        }
    }
    // The loop stops at the first character without a glyph, so fewer indexes than characters
    // means QLabel must draw the whole text.
    if (indexes.isEmpty() || indexes.size() != shown.size()) {
        QLabel::paintEvent(event);
        return;
    }
    const QFontMetricsF metrics(font());
    // The room is the contents rect inset by the label's margin on every side, the same room
    // QLabel lays its text into.
    const QRectF room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    // visualAlignment turns leading and trailing alignment into left or right for the layout
    // direction.
    const QPointF topLeft = topLeftOf(QSizeF(width, metrics.height()), room,
                                      QStyle::visualAlignment(layoutDirection(), alignment()));
    QGlyphRun run;
    run.setRawFont(rawFont);
    run.setGlyphIndexes(indexes);
    run.setPositions(positions);

    QPainter painter(this);
    // This replaces QLabel's painting entirely, so the frame and the enabled or disabled text
    // colour are applied here.
    drawFrame(&painter);
    painter.setPen(isEnabled() ? palette().color(foregroundRole())
                               : palette().color(QPalette::Disabled, foregroundRole()));
    // Glyph positions sit on the baseline, so the run is moved down by the ascent from the line's
    // top-left.
    painter.drawGlyphRun(topLeft + QPointF(0, metrics.ascent()), run);
}

void LiveValueLabel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange) {
        // Cached indexes and advances belong to the old font.
        glyphs.clear();
        rawFont = QRawFont();
    }
    QLabel::changeEvent(event);
}
