#pragma once

#include <QAbstractScrollArea>
#include <QColor>

#include <deque>

// A read-only view of text lines, one row each, that keeps only its newest
// lines. A line costs its text and nothing else: rows are shaped when they
// are painted and forgotten after, so a full view of thousands of lines holds
// no layouts. Whole lines are selected with the mouse or keys and copied.
// The view follows the newest line unless the user has scrolled up to read.
class LineView : public QAbstractScrollArea
{
    Q_OBJECT
public:
    explicit LineView(QWidget *parent = nullptr);

    // At most cap lines are kept (no limit when 0); the oldest go first.
    void setMaximumLineCount(int cap);
    int maximumLineCount() const { return cap; }
    void setMarkColour(const QColor &colour);

    // A marked line is drawn in the mark colour.
    void appendLine(const QString &text, bool marked = false);
    void clear();

    int lineCount() const { return int(lines.size()); }
    QString lineText(int row) const;
    QColor lineColour(int row) const;
    // The row drawn at a point of the viewport, -1 below the last line.
    int rowAt(const QPoint &point) const;
    QString toPlainText() const;
    QString selectedText() const;

    void copy() const;
    void selectAll();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    struct Line
    {
        QString text;
        bool marked;
    };

    int rowHeight() const;
    void measureRows();
    QRect rowArea(int row) const;
    int rowsInSight() const;
    bool showsItsEnd() const;
    void updateScrollRanges();
    void measureAllLines();
    void dropOldestLine();
    int rowUnder(const QPoint &point) const;
    void selectTo(int row);
    bool hasSelection() const { return anchorRow >= 0; }
    bool isSelected(int row) const;
    QString joinedLines(int first, int last) const;

    std::deque<Line> lines;
    int cap = 0;
    QColor markColour;
    // The widest line since the last clear, as a text view keeps it.
    int widestLine = 0;
    int rowPixels = 1;
    int baseline = 0;
    // The selected lines run from the anchor row to the current one; -1: none.
    int anchorRow = -1;
    int currentRow = -1;
};
