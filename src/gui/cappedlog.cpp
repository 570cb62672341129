#include "gui/cappedlog.h"

#include <QAbstractTextDocumentLayout>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>

namespace cappedlog {

namespace {

// Positions are set inside edit blocks: a cursor that moves, or gets a
// position outside an edit block, lays out and shapes the blocks it passes
// (the view's own append walks from the first block to the end, which after
// a drop meant shaping one more line per append).
void appendParagraph(QTextDocument *document, const QString &line, const QTextCharFormat &format)
{
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    cursor.setPosition(document->characterCount() - 1);
    if (!document->isEmpty())
        cursor.insertBlock(QTextBlockFormat(), format);
    cursor.insertText(line, format);
    cursor.endEditBlock();
}

// How far the text at the top of the view moves up when the first count
// blocks go: the view keeps its top block and row by number, so the block
// count below the old top one takes its place. The top is read from the
// scroll bar, which counts rows: a hit test would leave each block that
// passes the top with its character layout. 0 when that move cannot be shown
// by scrolling the pixels: the view is hidden, its top is near the end, the
// top row does not exist in the next block, or the move is no whole number
// of pixels.
int topShiftOnDrop(QPlainTextEdit *view, int count)
{
    const QWidget *viewport = view->viewport();
    if (!viewport->isVisible() || !viewport->updatesEnabled())
        return 0;
    const int topRow = view->verticalScrollBar()->value();
    const QTextBlock top = view->document()->findBlockByLineNumber(topRow);
    const int topLine = topRow - top.firstLineNumber();
    const QTextBlock next = view->document()->findBlockByNumber(top.blockNumber() + count);
    if (!top.isValid() || !next.isValid() || topLine >= next.layout()->lineCount())
        return 0;
    const QAbstractTextDocumentLayout *layout = view->document()->documentLayout();
    // The rows of a block are of one height, so the top line's own offset
    // is the same in both blocks.
    qreal shift = 0;
    for (QTextBlock block = top; block != next; block = block.next())
        shift += layout->blockBoundingRect(block).height();
    const int pixels = qRound(shift);
    return qFuzzyCompare(shift + 1.0, qreal(pixels) + 1.0) ? pixels : 0;
}

// The document layout asks for a repaint of the whole view when blocks go at
// the top, although the user only sees the text move up, as when scrolled:
// the view's pixels are scrolled instead, so that only the lines that come
// into sight are painted.
void dropOldestBlocks(QPlainTextEdit *view, int count)
{
    QTextDocument *document = view->document();
    QAbstractTextDocumentLayout *layout = document->documentLayout();
    const int shift = topShiftOnDrop(view, count);
    {
        const QSignalBlocker noRepaint(layout);
        QTextCursor cursor(document);
        cursor.beginEditBlock();
        cursor.setPosition(document->findBlockByNumber(count).position(), QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        cursor.endEditBlock();
    }
    // The size notice, blocked with the repaint, sets the scroll bars.
    emit layout->documentSizeChanged(layout->documentSize());
    if (shift > 0)
        view->viewport()->scroll(0, -shift);
    else
        view->viewport()->update();
}

} // namespace

// The oldest line goes after the append, and the document's own limit is
// lifted meanwhile so that it does not drop the line its own way. Dropped
// first, the view shrank and grew again and scrolled twice per line.
int appendLine(QPlainTextEdit *view, const QString &line, const QTextCharFormat &format)
{
    QTextDocument *document = view->document();
    const int cap = document->maximumBlockCount();
    document->setMaximumBlockCount(0);
    appendParagraph(document, line, format);
    const int excess = document->blockCount() - cap;
    int rowsDropped = 0;
    if (cap > 0 && excess > 0) {
        rowsDropped = document->findBlockByNumber(excess).firstLineNumber();
        dropOldestBlocks(view, excess);
    }
    document->setMaximumBlockCount(cap);
    return rowsDropped;
}

} // namespace cappedlog
