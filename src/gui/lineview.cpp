#include "gui/lineview.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>
#include <QtMath>

#include <algorithm>

namespace {
// Space around the text, as a plain-text view leaves it.
constexpr int textMargin = 4;
} // namespace

LineView::LineView(QWidget *parent) : QAbstractScrollArea(parent)
{
    viewport()->setCursor(Qt::IBeamCursor);
    // The scroll bars change with the lines; opaque, the view repaints
    // itself behind them and not the panels behind it.
    setAutoFillBackground(true);
    measureRows();
}

void LineView::setMaximumLineCount(int maximum)
{
    cap = std::max(0, maximum);
    while (cap > 0 && lineCount() > cap)
        dropOldestLine();
    updateScrollRanges();
    viewport()->update();
}

void LineView::setMarkColour(const QColor &colour)
{
    markColour = colour;
    viewport()->update();
}

// Scrolled up to read, the user keeps the place: when the oldest line goes,
// the view moves up with the text. The view is painted anew only when what
// it shows changed: a line appended out of sight costs no paint. Its few rows
// are painted whole, not scrolled by pixels: a glyph of the fallback font can
// reach above its row, and a row painted alone would cut it.
void LineView::appendLine(const QString &text, bool marked)
{
    QScrollBar *const downwards = verticalScrollBar();
    const bool followNewest = showsItsEnd();
    lines.push_back({text, marked});
    widestLine = std::max(widestLine, fontMetrics().horizontalAdvance(text));
    const bool dropped = cap > 0 && lineCount() > cap;
    if (dropped)
        dropOldestLine();
    updateScrollRanges();
    if (followNewest)
        downwards->setValue(downwards->maximum());
    else if (dropped)
        downwards->setValue(downwards->value() - 1);
    if (followNewest || dropped)
        viewport()->update();
}

void LineView::clear()
{
    lines = {};
    widestLine = 0;
    anchorRow = currentRow = -1;
    updateScrollRanges();
    viewport()->update();
}

QString LineView::lineText(int row) const
{
    return row >= 0 && row < lineCount() ? lines[std::size_t(row)].text : QString();
}

QColor LineView::lineColour(int row) const
{
    const bool marked = row >= 0 && row < lineCount() && lines[std::size_t(row)].marked;
    return marked && markColour.isValid() ? markColour : palette().color(QPalette::Text);
}

int LineView::rowAt(const QPoint &point) const
{
    if (point.y() < textMargin)
        return -1;
    const int row = verticalScrollBar()->value() + (point.y() - textMargin) / rowHeight();
    return row < lineCount() ? row : -1;
}

QString LineView::toPlainText() const
{
    return joinedLines(0, lineCount() - 1);
}

QString LineView::selectedText() const
{
    return hasSelection() ? joinedLines(std::min(anchorRow, currentRow), std::max(anchorRow, currentRow))
                          : QString();
}

void LineView::copy() const
{
    if (hasSelection())
        QGuiApplication::clipboard()->setText(selectedText());
}

void LineView::selectAll()
{
    if (lines.empty())
        return;
    anchorRow = 0;
    currentRow = lineCount() - 1;
    viewport()->update();
}

// Only the rows the paint event asks for are shaped, each time they are
// painted; nothing of their layout is kept.
void LineView::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    const int height = rowHeight();
    const int top = verticalScrollBar()->value();
    const QRect asked = event->rect();
    const int first = top + std::max(0, asked.top() - textMargin) / height;
    const int last = std::min(lineCount() - 1, top + std::max(0, asked.bottom() - textMargin) / height);
    const int x = textMargin - horizontalScrollBar()->value();
    for (int row = first; row <= last; ++row) {
        const QRect area = rowArea(row);
        if (isSelected(row)) {
            painter.fillRect(area, palette().color(QPalette::Highlight));
            painter.setPen(palette().color(QPalette::HighlightedText));
        } else {
            painter.setPen(lineColour(row));
        }
        painter.drawText(x, area.top() + baseline, lines[std::size_t(row)].text);
    }
}

// A view that showed its newest line still shows it at its new size.
void LineView::resizeEvent(QResizeEvent *event)
{
    const bool followNewest = showsItsEnd();
    QAbstractScrollArea::resizeEvent(event);
    updateScrollRanges();
    if (followNewest)
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void LineView::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() != QEvent::FontChange)
        return;
    const bool followNewest = showsItsEnd();
    measureRows();
    measureAllLines();
    updateScrollRanges();
    if (followNewest)
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    viewport()->update();
}

void LineView::scrollContentsBy(int, int)
{
    viewport()->update();
}

void LineView::keyPressEvent(QKeyEvent *event)
{
    QScrollBar *const downwards = verticalScrollBar();
    if (event == QKeySequence::Copy)
        copy();
    else if (event == QKeySequence::SelectAll)
        selectAll();
    else if (event->key() == Qt::Key_Home)
        downwards->setValue(0);
    else if (event->key() == Qt::Key_End)
        downwards->setValue(downwards->maximum());
    else
        QAbstractScrollArea::keyPressEvent(event);
}

// A click selects the line under the pointer, with Shift the lines from the
// selection's start to it; a right click keeps the selection it falls in.
void LineView::mousePressEvent(QMouseEvent *event)
{
    const int row = rowAt(event->pos());
    if (row < 0) {
        anchorRow = currentRow = -1;
    } else if (event->button() == Qt::LeftButton && event->modifiers() & Qt::ShiftModifier &&
               hasSelection()) {
        currentRow = row;
    } else if (event->button() == Qt::LeftButton || !isSelected(row)) {
        anchorRow = currentRow = row;
    }
    viewport()->update();
}

// Dragged above or below the view, the selection scrolls on a row per move.
void LineView::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton) || !hasSelection())
        return;
    QScrollBar *const downwards = verticalScrollBar();
    if (event->pos().y() < 0)
        downwards->setValue(downwards->value() - 1);
    else if (event->pos().y() >= viewport()->height())
        downwards->setValue(downwards->value() + 1);
    selectTo(rowUnder(event->pos()));
}

// The menu a read-only text view offers; it closes on its own, without
// waiting for the user here.
void LineView::contextMenuEvent(QContextMenuEvent *event)
{
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction *copying = menu->addAction(tr("复制"), this, &LineView::copy, QKeySequence::Copy);
    copying->setEnabled(hasSelection());
    menu->addSeparator();
    menu->addAction(tr("全选"), this, &LineView::selectAll, QKeySequence::SelectAll);
    menu->popup(event->globalPos());
}

int LineView::rowHeight() const
{
    return rowPixels;
}

// A row is as high as a line of Chinese and Latin text: the Chinese glyphs
// come from a fallback font taller than the view's own, and a row of the
// view's font alone would cut their tops when one row is painted.
void LineView::measureRows()
{
    QTextLayout sample(QStringLiteral("事件 Ag"), font());
    sample.beginLayout();
    const QTextLine line = sample.createLine();
    sample.endLayout();
    rowPixels = std::max(1, qCeil(line.height()));
    baseline = qCeil(line.ascent());
}

QRect LineView::rowArea(int row) const
{
    const int height = rowHeight();
    return QRect(0, textMargin + (row - verticalScrollBar()->value()) * height, viewport()->width(), height);
}

int LineView::rowsInSight() const
{
    return std::max(1, (viewport()->height() - 2 * textMargin) / rowHeight());
}

bool LineView::showsItsEnd() const
{
    return verticalScrollBar()->value() == verticalScrollBar()->maximum();
}

void LineView::updateScrollRanges()
{
    const int inSight = rowsInSight();
    verticalScrollBar()->setRange(0, std::max(0, lineCount() - inSight));
    verticalScrollBar()->setPageStep(inSight);
    const int width = viewport()->width();
    horizontalScrollBar()->setRange(0, std::max(0, widestLine + 2 * textMargin - width));
    horizontalScrollBar()->setPageStep(width);
    horizontalScrollBar()->setSingleStep(2 * fontMetrics().averageCharWidth());
}

void LineView::measureAllLines()
{
    const QFontMetrics metrics = fontMetrics();
    widestLine = 0;
    for (const Line &line : lines)
        widestLine = std::max(widestLine, metrics.horizontalAdvance(line.text));
}

// The selection stays on its lines; it ends when all of them are gone.
void LineView::dropOldestLine()
{
    lines.pop_front();
    if (!hasSelection())
        return;
    if (std::max(anchorRow, currentRow) == 0) {
        anchorRow = currentRow = -1;
        return;
    }
    anchorRow = std::max(0, anchorRow - 1);
    currentRow = std::max(0, currentRow - 1);
}

// The row under a point, the nearest line when the point is beside the lines.
int LineView::rowUnder(const QPoint &point) const
{
    const int offset = point.y() - textMargin;
    const int row = verticalScrollBar()->value() + (offset < 0 ? -1 : offset / rowHeight());
    return std::clamp(row, 0, std::max(0, lineCount() - 1));
}

void LineView::selectTo(int row)
{
    if (row == currentRow)
        return;
    currentRow = row;
    viewport()->update();
}

bool LineView::isSelected(int row) const
{
    return hasSelection() && row >= std::min(anchorRow, currentRow) && row <= std::max(anchorRow, currentRow);
}

QString LineView::joinedLines(int first, int last) const
{
    QStringList chosen;
    for (int row = first; row <= last; ++row)
        chosen.append(lines[std::size_t(row)].text);
    return chosen.join(QLatin1Char('\n'));
}
