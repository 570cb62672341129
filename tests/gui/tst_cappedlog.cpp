#include "gui/cappedlog.h"

#include "support/viewportgrab.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QtTest>

namespace {

QStringList numberedLines(int count)
{
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines << QStringLiteral("line %1").arg(i);
    return lines;
}

// Lines of 1 to about 6 rows in a narrow wrapping view.
QString lineOfLength(int number)
{
    return QStringLiteral("line %1 ").arg(number) + QStringLiteral("ab ").repeated(number * 7 % 40);
}

// A capped view in a shown window, narrow enough for long lines to wrap.
struct ShownView
{
    QPlainTextEdit view;
    explicit ShownView(QPlainTextEdit::LineWrapMode wrap, int cap = 25)
    {
        view.setReadOnly(true);
        view.setLineWrapMode(wrap);
        view.setMaximumBlockCount(cap);
        view.resize(260, 170);
        view.show();
    }
    // As the message log does it: the view follows the newest line.
    void append(int number, bool followNewest)
    {
        cappedlog::appendLine(&view, lineOfLength(number));
        if (followNewest)
            view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
    }
    // The pixels on the screen, and the view painted afresh.
    QImage onScreen() const { return viewportgrab::onScreen(view); }
    QImage paintedAfresh() const { return viewportgrab::paintedAfresh(view); }
};

// The part of the viewport painted by the next paint events.
class PaintedArea : public QObject
{
public:
    explicit PaintedArea(QWidget *viewport) { viewport->installEventFilter(this); }
    QRegion painted;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent *>(event)->region();
        return false;
    }
};

} // namespace

class TestCappedLog : public QObject
{
    Q_OBJECT
private slots:
    // The newest lines stay, the oldest go first, in both stores.
    void keepsTheNewestLines_data()
    {
        QTest::addColumn<int>("cap");
        QTest::addColumn<int>("appended");
        QTest::addColumn<QStringList>("kept");
        QTest::newRow("below the cap") << 5 << 3 << numberedLines(3);
        QTest::newRow("at the cap") << 3 << 3 << numberedLines(3);
        QTest::newRow("one beyond") << 3 << 4 << QStringList(numberedLines(4).mid(1));
        QTest::newRow("far beyond") << 3 << 50 << QStringList(numberedLines(50).mid(47));
        QTest::newRow("cap of one") << 1 << 4 << QStringList{QStringLiteral("line 4")};
        QTest::newRow("whole blocks") << 512 << 1024 << QStringList(numberedLines(1024).mid(512));
        QTest::newRow("across blocks") << 300 << 1000 << QStringList(numberedLines(1000).mid(700));
    }
    void keepsTheNewestLines()
    {
        QFETCH(int, cap);
        QFETCH(int, appended);
        QFETCH(QStringList, kept);
        QPlainTextEdit view;
        view.setMaximumBlockCount(cap);
        cappedlog::LineHistory history(cap);
        for (const QString &line : numberedLines(appended)) {
            cappedlog::appendLine(&view, line);
            history.append(line);
        }
        QCOMPARE(view.toPlainText(), kept.join(QLatin1Char('\n')));
        QCOMPARE(view.blockCount(), kept.size());
        QCOMPARE(history.lines(), kept);
    }

    // The history gives back exactly what it took, whatever the script.
    void historyKeepsEveryCharacter()
    {
        const QStringList lines{QStringLiteral("[2026-01-05 10:00:00.120] 发→◆01 03 00 00 00 02 C4 0B"),
                                QStringLiteral("串口未打开，无法发送 ✓ Ω €"), QString(),
                                QStringLiteral("tab\there \U0001F600")};
        cappedlog::LineHistory history(10);
        for (const QString &line : lines)
            history.append(line);
        QCOMPARE(history.lines(), lines);
        QVERIFY(!history.isEmpty());
        QVERIFY(cappedlog::LineHistory(10).lines().isEmpty());
    }

    // Each line keeps the format it came with; the next one does not inherit it.
    void linesKeepTheirOwnFormat()
    {
        QPlainTextEdit view;
        view.setMaximumBlockCount(2);
        QTextCharFormat red;
        red.setForeground(QColor(Qt::red));
        cappedlog::appendLine(&view, QStringLiteral("first"));
        cappedlog::appendLine(&view, QStringLiteral("failed"), red);
        cappedlog::appendLine(&view, QStringLiteral("plain <b>&amp;</b>"));
        const QTextBlock first = view.document()->firstBlock();
        QCOMPARE(first.text(), QStringLiteral("failed"));
        QCOMPARE(first.begin().fragment().charFormat().foreground().color(), QColor(Qt::red));
        QCOMPARE(first.next().text(), QStringLiteral("plain <b>&amp;</b>"));
        QVERIFY(first.next().begin().fragment().charFormat().foreground().color() != QColor(Qt::red));
    }

    // A full view scrolls its pixels instead of painting itself whole for
    // each line: what is on the screen must be what it holds, for lines of
    // one or several rows, painted after each line or after a few, at the
    // newest line or where the user stopped, or with all its lines in sight.
    void fullViewShowsWhatItHolds_data()
    {
        QTest::addColumn<QPlainTextEdit::LineWrapMode>("wrap");
        QTest::addColumn<int>("linesPerPaint");
        QTest::addColumn<bool>("followNewest");
        QTest::addColumn<int>("cap");
        QTest::newRow("one row per line") << QPlainTextEdit::NoWrap << 1 << true << 25;
        QTest::newRow("wrapped lines") << QPlainTextEdit::WidgetWidth << 1 << true << 25;
        QTest::newRow("three lines per paint") << QPlainTextEdit::WidgetWidth << 3 << true << 25;
        QTest::newRow("view left in the middle") << QPlainTextEdit::WidgetWidth << 1 << false << 25;
        QTest::newRow("one row, left in the middle") << QPlainTextEdit::NoWrap << 2 << false << 25;
        QTest::newRow("all lines in sight") << QPlainTextEdit::NoWrap << 1 << true << 4;
    }
    void fullViewShowsWhatItHolds()
    {
        QFETCH(QPlainTextEdit::LineWrapMode, wrap);
        QFETCH(int, linesPerPaint);
        QFETCH(bool, followNewest);
        QFETCH(int, cap);
        ShownView shown(wrap, cap);
        QVERIFY(QTest::qWaitForWindowExposed(&shown.view));
        int number = 0;
        while (number < 40)
            shown.append(++number, true);
        if (!followNewest)
            shown.view.verticalScrollBar()->setValue(shown.view.verticalScrollBar()->maximum() / 2);
        QCoreApplication::processEvents();
        while (number < 80) {
            for (int i = 0; i < linesPerPaint; ++i)
                shown.append(++number, followNewest);
            QCoreApplication::processEvents();
            QCOMPARE(shown.view.blockCount(), cap);
            QVERIFY2(shown.onScreen() == shown.paintedAfresh(),
                     qPrintable(QStringLiteral("after line %1").arg(number)));
        }
    }

    // The lines that change are painted (the last one and the new one), not
    // the whole view.
    void fullViewPaintsOnlyTheLinesThatChange()
    {
        ShownView shown(QPlainTextEdit::NoWrap);
        shown.view.resize(260, 340);
        QVERIFY(QTest::qWaitForWindowExposed(&shown.view));
        for (int number = 1; number <= 30; ++number) {
            shown.append(number, true);
            QCoreApplication::processEvents();
        }
        PaintedArea area(shown.view.viewport());
        shown.append(31, true);
        QCoreApplication::processEvents();
        QVERIFY(!area.painted.isEmpty());
        const int paintedHeight = area.painted.boundingRect().height();
        QVERIFY2(paintedHeight < shown.view.viewport()->height() / 2,
                 qPrintable(QStringLiteral("%1 px painted").arg(paintedHeight)));
        QVERIFY(shown.onScreen() == shown.paintedAfresh());
    }

    void viewWithoutLimitKeepsEverything()
    {
        QPlainTextEdit view;
        for (const QString &line : numberedLines(40))
            cappedlog::appendLine(&view, line);
        QCOMPARE(view.toPlainText(), numberedLines(40).join(QLatin1Char('\n')));
    }

    // A user clearing a full view starts it again from one line.
    void clearedViewFillsAgain()
    {
        QPlainTextEdit view;
        view.setMaximumBlockCount(2);
        for (const QString &line : numberedLines(5))
            cappedlog::appendLine(&view, line);
        view.clear();
        cappedlog::appendLine(&view, QStringLiteral("after"));
        QCOMPARE(view.toPlainText(), QStringLiteral("after"));
    }
};

QTEST_MAIN(TestCappedLog)
#include "tst_cappedlog.moc"
