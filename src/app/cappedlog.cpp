#include "app/cappedlog.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>

namespace cappedlog {

void LineHistory::append(const QString &line)
{
    QByteArray utf8 = line.toUtf8();
    utf8.squeeze(); // the encoder reserves three bytes per character
    stored.push_back(std::move(utf8));
    while (size() > cap)
        stored.pop_front();
}

QStringList LineHistory::lines() const
{
    QStringList decoded;
    decoded.reserve(size());
    for (const QByteArray &line : stored)
        decoded.append(QString::fromUtf8(line));
    return decoded;
}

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

void dropOldestBlocks(QTextDocument *document, int count)
{
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    cursor.setPosition(document->findBlockByNumber(count).position(), QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    cursor.endEditBlock();
}

} // namespace

// The oldest line goes after the append, and the document's own limit is
// lifted meanwhile so that it does not drop the line its own way. Dropped
// first, the view shrank and grew again and scrolled twice per line.
void appendLine(QPlainTextEdit *view, const QString &line, const QTextCharFormat &format)
{
    QTextDocument *document = view->document();
    const int cap = document->maximumBlockCount();
    document->setMaximumBlockCount(0);
    appendParagraph(document, line, format);
    const int excess = document->blockCount() - cap;
    if (cap > 0 && excess > 0)
        dropOldestBlocks(document, excess);
    document->setMaximumBlockCount(cap);
}

} // namespace cappedlog
