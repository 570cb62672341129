/*
 * Checks the log's text formats: the timestamp pattern, the event line and the frame line for each
 * direction.
 */
#include "app/logformat.h"

#include <QtTest>

class TestLogFormat : public QObject
{
    Q_OBJECT
private slots:
    void timestampIsTwoDigitYearMonthDotDay()
    {
        const QDateTime when(QDate(2024, 5, 13), QTime(10, 22, 1, 123));
        // The pattern is a two-digit year, a dash, the month, a dot, the day, a dash, then the
        // time with milliseconds.
        QCOMPARE(logformat::timestamp(when), QStringLiteral("24-05.13-10:22:01.123"));
    }

    void lines_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("expected");
        const QString stamp = QStringLiteral("24-05.13-10:22:01.123");
        // An event line has a space after the bracket.
        QTest::newRow("event") << logformat::eventLine(stamp, QStringLiteral("串口已关闭"))
                               << QStringLiteral("[24-05.13-10:22:01.123] 串口已关闭");
        // Placeholders in the text stay as they are, so the text is never passed through arg.
        QTest::newRow("event keeps placeholders")
            << logformat::eventLine(stamp, QStringLiteral("a %1 b %2"))
            << QStringLiteral("[24-05.13-10:22:01.123] a %1 b %2");
        // A frame line has no space after the bracket. Sent frames carry 发→◇, and the bytes are
        // upper-case hex separated by spaces.
        QTest::newRow("frame sent")
            << logformat::frameLine(stamp, true, QByteArray::fromHex("010300000001840a"))
            << QStringLiteral("[24-05.13-10:22:01.123]发→◇01 03 00 00 00 01 84 0A");
        QTest::newRow("frame received")
            << logformat::frameLine(stamp, false, QByteArray::fromHex("ff0a"))
            << QStringLiteral("[24-05.13-10:22:01.123]收←◆FF 0A");
        // An empty frame leaves nothing after the mark, not even a space.
        QTest::newRow("empty frame ends after the mark")
            << logformat::frameLine(stamp, false, QByteArray())
            << QStringLiteral("[24-05.13-10:22:01.123]收←◆");
    }
    void lines()
    {
        QFETCH(QString, line);
        QFETCH(QString, expected);
        QCOMPARE(line, expected);
    }
};

// The functions need no application object.
QTEST_APPLESS_MAIN(TestLogFormat)
#include "tst_logformat.moc"
