#include "app/cappedlog.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>

namespace cappedlog {

void appendLine(QStringList &lines, const QString &line, int cap)
{
    lines.append(line);
    while (lines.size() > cap)
        lines.removeFirst();
}

// The oldest blocks are dropped before the append, selected by position
// inside an edit block. Left to the view, the drop came after the append and
// the cursor laid out and shaped the dropped line on its way (moving by
// blocks lays out the block it leaves; setting a position outside an edit
// block lays out the block it reaches): a full 5000-line view made each
// append 2.6 times dearer.
void makeRoomForOneLine(QPlainTextEdit *view)
{
    QTextDocument *document = view->document();
    const int cap = view->maximumBlockCount();
    const int excess = document->blockCount() - cap + 1;
    if (cap > 0 && excess > 0 && !document->isEmpty()) {
        QTextCursor cursor(document);
        cursor.beginEditBlock();
        cursor.setPosition(document->findBlockByNumber(excess).position(), QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        cursor.endEditBlock();
    }
}

void appendLine(QPlainTextEdit *view, const QString &line)
{
    makeRoomForOneLine(view);
    view->appendPlainText(line);
}

} // namespace cappedlog
