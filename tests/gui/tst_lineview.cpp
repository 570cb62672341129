/*
 * Tests LineView in a shown window: selecting whole lines by clicking and Shift-clicking rows,
 * copying them with Ctrl+C and the context menu, painting after appends compared with a fresh
 * paint, keeping the newest line at the bottom, and the cap and clear. ShownView builds the window
 * and counts appended lines, so each test can name the line it expects by number. Rows are found
 * by pixel position through rowAt. init clears the clipboard before each test so that an earlier
 * copy cannot satisfy a later comparison.
 */
#include "gui/lineview.h"

#include "support/viewportgrab.h"

#include <QClipboard>
#include <QMenu>
#include <QScrollBar>
#include <QtTest>

namespace {

// Appended line number n always has this text, which lets each check name its expected line by
// number.
QString numbered(int number)
{
    return QStringLiteral("事件 %1").arg(number);
}

// A shown view of lines "事件 0" onwards.
struct ShownView
{
    LineView view;
    // The number of lines appended so far, which is also the number of the next line. It keeps
    // counting past the cap, so after 33 appends at cap 30 the oldest kept line is number 3.
    int appended = 0;
    explicit ShownView(int cap, int lines)
    {
        view.setMaximumLineCount(cap);
        view.resize(300, 120);
        view.show();
        append(lines);
    }
    void append(int lines)
    {
        // Every third line (numbers 0, 3, 6 and so on) is appended with the second argument true,
        // so the view holds a mix of both kinds.
        for (int i = 0; i < lines; ++i, ++appended)
            view.appendLine(numbered(appended), appended % 3 == 0);
    }
    QPoint centreOfRow(int row) const
    {
        // Scans the viewport downward at x 4 for the first pixel row that rowAt maps to the wanted
        // row, and returns a point 2 px below it at x 20. Returns an empty QPoint when that row is
        // out of sight.
        for (int y = 0; y < view.viewport()->height(); ++y)
            if (view.rowAt(QPoint(4, y)) == row)
                return QPoint(20, y + 2);
        return {};
    }
    // The lowest line drawn in the viewport.
    QString bottomLine() const
    {
        // Scanning upward from the bottom pixel row makes the first hit the lowest row drawn.
        for (int y = view.viewport()->height() - 1; y >= 0; --y)
            if (view.rowAt(QPoint(4, y)) >= 0)
                return view.lineText(view.rowAt(QPoint(4, y)));
        return {};
    }
    // The pixels on the screen, and the view painted afresh.
    QImage onScreen() const { return viewportgrab::onScreen(view); }
    QImage paintedAfresh() const { return viewportgrab::paintedAfresh(view); }
    QMenu *openContextMenu()
    {
        // The event is sent straight to the viewport, and the popup it opens is taken as the
        // active popup widget. The result is null if no menu opened.
        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(20, 20),
                                    view.viewport()->mapToGlobal(QPoint(20, 20)));
        QCoreApplication::sendEvent(view.viewport(), &menuEvent);
        return qobject_cast<QMenu *>(QApplication::activePopupWidget());
    }
};

// Expected clipboard text for lines first to last inclusive, joined by newlines with none after
// the last line.
QString linesFrom(int first, int last)
{
    QStringList lines;
    for (int i = first; i <= last; ++i)
        lines << numbered(i);
    return lines.join(QLatin1Char('\n'));
}

QAction *actionNamed(const QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

} // namespace

class TestLineView : public QObject
{
    Q_OBJECT
private slots:
    void init() { QGuiApplication::clipboard()->clear(); }

    // A click and a Shift-click select whole lines; Ctrl+C copies them, and
    // still the same lines after the oldest have gone at the cap.
    void selectedLinesAreCopiedWhileTheOldestGo()
    {
        ShownView shown(30, 30);
        LineView &view = shown.view;
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.setFocus();
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, shown.centreOfRow(view.lineCount() - 4));
        QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::ShiftModifier,
                          shown.centreOfRow(view.lineCount() - 2));
        QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), linesFrom(26, 28));

        shown.append(3);
        QGuiApplication::clipboard()->clear();
        QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), linesFrom(26, 28));

        // Thirty more lines push the selected lines themselves out past the cap, which leaves no
        // selection.
        shown.append(30);
        QCOMPARE(view.selectedText(), QString());
    }

    // The menu of a read-only text view: copy only with a selection, select all.
    void contextMenuCopiesAndSelectsAll()
    {
        ShownView shown(0, 12);
        QMenu *menu = shown.openContextMenu();
        QVERIFY(menu);
        QAction *copying = actionNamed(menu, QStringLiteral("复制"));
        // With nothing selected yet, the copy action is present but disabled.
        QVERIFY(copying && !copying->isEnabled());
        actionNamed(menu, QStringLiteral("全选"))->trigger();
        menu->close();

        // The menu is opened again so that its copy action reflects the selection made by select
        // all.
        menu = shown.openContextMenu();
        QVERIFY(menu);
        actionNamed(menu, QStringLiteral("复制"))->trigger();
        menu->close();
        QCOMPARE(QGuiApplication::clipboard()->text(), linesFrom(0, 11));
    }

    void appendsLeaveWhatAFreshPaintShows_data()
    {
        QTest::addColumn<int>("cap");
        QTest::addColumn<int>("rowsUp");
        QTest::newRow("following") << 0 << 0;
        QTest::newRow("following at the cap") << 30 << 0;
        QTest::newRow("scrolled up") << 0 << 3;
        QTest::newRow("scrolled up at the cap") << 30 << 3;
        // A rowsUp of 100 presses Up more often than there are lines, which leaves the view at its
        // top. A rowsUp of -1 builds only two lines and presses nothing.
        QTest::newRow("at the top at the cap") << 30 << 100;
        QTest::newRow("few lines") << 0 << -1;
    }

    // Whatever an append changes in sight is painted: the screen shows what
    // painting the whole view shows.
    void appendsLeaveWhatAFreshPaintShows()
    {
        QFETCH(int, cap);
        QFETCH(int, rowsUp);
        ShownView shown(cap, rowsUp < 0 ? 2 : 30);
        LineView &view = shown.view;
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.setFocus();
        for (int i = 0; i < rowsUp; ++i)
            QTest::keyClick(&view, Qt::Key_Up);
        QCoreApplication::processEvents();
        // Events are processed after each single append, so each paint handles one append.
        for (int i = 0; i < 4; ++i) {
            shown.append(1);
            QCoreApplication::processEvents();
        }
        QCOMPARE(shown.onScreen(), shown.paintedAfresh());
    }

    void newestLineStaysInSight_data()
    {
        QTest::addColumn<bool>("hiddenMeanwhile");
        QTest::addColumn<int>("newHeight");
        QTest::newRow("shown") << false << 120;
        QTest::newRow("hidden while lines come") << true << 120;
        QTest::newRow("made shorter") << false << 70;
        QTest::newRow("made taller") << false << 200;
    }

    // A view that follows its newest line shows it at the bottom after being
    // out of sight or resized; scrolled up, it keeps its place.
    void newestLineStaysInSight()
    {
        QFETCH(bool, hiddenMeanwhile);
        QFETCH(int, newHeight);
        ShownView shown(50, 20);
        LineView &view = shown.view;
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        if (hiddenMeanwhile)
            view.hide();
        shown.append(40);
        view.resize(view.width(), newHeight);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QCOMPARE(shown.bottomLine(), numbered(59));

        view.setFocus();
        // PageUp leaves the newest line. The line at the top is recorded and must differ from the
        // newest.
        QTest::keyClick(&view, Qt::Key_PageUp);
        const QString readingFrom = view.lineText(view.rowAt(QPoint(4, 4)));
        QVERIFY(readingFrom != view.lineText(view.lineCount() - 1));
        shown.append(5);
        // The top line is compared by text, so it holds even when the cap drops the oldest lines
        // during the five appends.
        QCOMPARE(view.lineText(view.rowAt(QPoint(4, 4))), readingFrom);
    }

    // The cap keeps the newest lines; clearing leaves no line, selection or
    // scroll range behind.
    void capAndClear()
    {
        ShownView shown(10, 25);
        QCOMPARE(shown.view.lineCount(), 10);
        QCOMPARE(shown.view.lineText(0), numbered(15));
        shown.view.selectAll();
        shown.view.clear();
        QCOMPARE(shown.view.toPlainText(), QString());
        QCOMPARE(shown.view.selectedText(), QString());
        QCOMPARE(shown.view.verticalScrollBar()->maximum(), 0);
        QCOMPARE(shown.view.horizontalScrollBar()->maximum(), 0);
    }
};

QTEST_MAIN(TestLineView)
#include "tst_lineview.moc"
