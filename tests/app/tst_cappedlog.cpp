/*
 * Checks that the two capped-log stores agree on what they keep. cappedlog::appendLine writes into
 * a QPlainTextEdit whose maximum block count drops the oldest lines, and cappedlog::LineHistory
 * holds at most its cap of lines. The cases cover counts below, at and far beyond the cap, text
 * that must come back unchanged, a format that must stay with its own line, a view with no limit
 * and a view cleared by the user.
 */
#include "app/cappedlog.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QtTest>

namespace {

// Numbering starts at 1, so numberedLines(n).mid(k) is lines k+1 to n.
QStringList numberedLines(int count)
{
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines << QStringLiteral("line %1").arg(i);
    return lines;
}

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
        // The view's own limit equals the history's cap, so both stores are checked against the
        // same expected list.
        QPlainTextEdit view;
        view.setMaximumBlockCount(cap);
        cappedlog::LineHistory history(cap);
        for (const QString &line : numberedLines(appended)) {
            cappedlog::appendLine(&view, line);
            history.append(line);
        }
        // The join leaves no trailing newline, and the block count check below confirms that
        // appendLine adds no empty last block.
        QCOMPARE(view.toPlainText(), kept.join(QLatin1Char('\n')));
        QCOMPARE(view.blockCount(), kept.size());
        QCOMPARE(history.lines(), kept);
    }

    // The history gives back exactly what it took, whatever the script.
    void historyKeepsEveryCharacter()
    {
        // The lines include an empty string, a tab and a character outside the basic plane, which
        // takes two UTF-16 units.
        const QStringList lines{QStringLiteral("[2026-01-05 10:00:00.120] 发→◆01 03 00 00 00 02 C4 0B"),
                                QStringLiteral("串口未打开，无法发送 ✓ Ω €"), QString(),
                                QStringLiteral("tab\there \U0001F600")};
        cappedlog::LineHistory history(10);
        for (const QString &line : lines)
            history.append(line);
        QCOMPARE(history.lines(), lines);
        QVERIFY(!history.isEmpty());
        // A history that took nothing gives back an empty list.
        QVERIFY(cappedlog::LineHistory(10).lines().isEmpty());
    }

    // Each line keeps the format it came with; the next one does not inherit it.
    void linesKeepTheirOwnFormat()
    {
        QPlainTextEdit view;
        // Cap 2 with three appends drops "first", so the red line must keep its format after the
        // trim.
        view.setMaximumBlockCount(2);
        QTextCharFormat red;
        red.setForeground(QColor(Qt::red));
        cappedlog::appendLine(&view, QStringLiteral("first"));
        cappedlog::appendLine(&view, QStringLiteral("failed"), red);
        // Markup and entities must stay literal text, so appendLine inserts plain text, not HTML.
        cappedlog::appendLine(&view, QStringLiteral("plain <b>&amp;</b>"));
        const QTextBlock first = view.document()->firstBlock();
        QCOMPARE(first.text(), QStringLiteral("failed"));
        QCOMPARE(first.begin().fragment().charFormat().foreground().color(), QColor(Qt::red));
        QCOMPARE(first.next().text(), QStringLiteral("plain <b>&amp;</b>"));
        // The plain line after the red one must not carry the red foreground.
        QVERIFY(first.next().begin().fragment().charFormat().foreground().color() != QColor(Qt::red));
    }

    // With no maximum block count set, all 40 lines stay.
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
        // After clear, the document still holds one empty block. The expected text has no leading
        // newline, so appendLine must write into that block rather than after it.
        view.clear();
        cappedlog::appendLine(&view, QStringLiteral("after"));
        QCOMPARE(view.toPlainText(), QStringLiteral("after"));
    }
};

// QTEST_MAIN creates the application object the QPlainTextEdit widgets need.
QTEST_MAIN(TestCappedLog)
#include "tst_cappedlog.moc"
