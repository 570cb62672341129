/*
 * Tests the text form of log lines and reading it back with LogLine::read. A timestamp has a
 * two-digit year and a dot between month and day. Event lines put a space after the bracketed
 * stamp; frame lines put a direction mark and upper-case spaced hex straight after it, and
 * discarded frames add " × " and a reason. The read-back cases check that each written line yields
 * its kind, stamp, text, bytes and reason.
 */
#include "core/report/logformat.h"
#include "support/logline.h"

#include <QtTest>

class TestLogFormat : public QObject
{
    Q_OBJECT
private slots:
    void timestampIsTwoDigitYearMonthDotDay()
    {
        const QDateTime when(QDate(2024, 5, 13), QTime(10, 22, 1, 123));
        // 2024-05-13 10:22:01.123 gives "24-05.13-10:22:01.123".
        QCOMPARE(logformat::timestamp(when), QStringLiteral("24-05.13-10:22:01.123"));
    }

    void lines_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("expected");
        const QString stamp = QStringLiteral("24-05.13-10:22:01.123");
        QTest::newRow("event") << logformat::eventLine(stamp, QStringLiteral("串口已关闭"))
                               << QStringLiteral("[24-05.13-10:22:01.123] 串口已关闭");
        // The text is placed as is; placeholders such as %1 are not filled.
        QTest::newRow("event keeps placeholders") << logformat::eventLine(stamp, QStringLiteral("a %1 b %2"))
                                                  << QStringLiteral("[24-05.13-10:22:01.123] a %1 b %2");
        // true selects the sent mark and false the received one.
        QTest::newRow("frame sent") << logformat::frameLine(stamp, true,
                                                            QByteArray::fromHex("010300000001840a"))
                                    << QStringLiteral("[24-05.13-10:22:01.123]发→◇01 03 00 00 00 01 84 0A");
        QTest::newRow("frame received") << logformat::frameLine(stamp, false, QByteArray::fromHex("ff0a"))
                                        << QStringLiteral("[24-05.13-10:22:01.123]收←◆FF 0A");
        // An empty frame leaves nothing after the mark, not even a space.
        QTest::newRow("empty frame ends after the mark") << logformat::frameLine(stamp, false, QByteArray())
                                                         << QStringLiteral("[24-05.13-10:22:01.123]收←◆");
        QTest::newRow("discarded frame carries its reason")
            << logformat::discardedFrameLine(stamp, QByteArray::fromHex("5511"),
                                             QStringLiteral("未知功能码 0x11"))
            << QStringLiteral("[24-05.13-10:22:01.123]收←◆55 11 × 未知功能码 0x11");
    }
    void lines()
    {
        QFETCH(QString, line);
        QFETCH(QString, expected);
        QCOMPARE(line, expected);
    }

    // What the log writes reads back by one set of rules, whatever the line.
    void linesReadBack_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        const QString stamp = QStringLiteral("24-05.13-10:22:01.123");
        const QByteArray request = QByteArray::fromHex("010300000001840a");
        const QByteArray answer = QByteArray::fromHex("020348");
        const QString slaveReason = QStringLiteral("从机地址不匹配（期望 1，收到 2）");
        const QString eventText = QStringLiteral("丢弃数据帧（CRC 校验失败）：01 03 × 48");
        // Text shaped like a discard report but written as an event reads back as an event, with
        // the text whole and no bytes or reason.
        QTest::newRow("event that looks like a discard")
            << logformat::eventLine(stamp, eventText) << int(LogLine::Kind::Event) << eventText
            << QByteArray() << QString();
        QTest::newRow("sent") << logformat::frameLine(stamp, true, request) << int(LogLine::Kind::Sent)
                              << QString() << request << QString();
        QTest::newRow("received") << logformat::frameLine(stamp, false, answer)
                                  << int(LogLine::Kind::Received) << QString() << answer << QString();
        // An empty received frame reads back as Received with no bytes.
        QTest::newRow("received empty")
            << logformat::frameLine(stamp, false, QByteArray()) << int(LogLine::Kind::Received) << QString()
            << QByteArray() << QString();
        // A discarded frame reads back as Received, with its bytes and the reason after the mark.
        QTest::newRow("discarded") << logformat::discardedFrameLine(stamp, answer, slaveReason)
                                   << int(LogLine::Kind::Received) << QString() << answer << slaveReason;
        // A reason that itself contains " × " must come back whole, so reading splits only at the
        // mark that follows the bytes.
        QTest::newRow("discarded reason with the mark in it")
            << logformat::discardedFrameLine(stamp, answer, QStringLiteral("a × b"))
            << int(LogLine::Kind::Received) << QString() << answer << QStringLiteral("a × b");
    }
    void linesReadBack()
    {
        QFETCH(QString, line);
        QFETCH(int, kind);
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        const LogLine read = LogLine::read(line);
        QCOMPARE(int(read.kind), kind);
        // Every case must give back the same stamp it was written with.
        QCOMPARE(read.stamp, QStringLiteral("24-05.13-10:22:01.123"));
        QCOMPARE(read.text, text);
        QCOMPARE(read.bytes, bytes);
        QCOMPARE(read.discardReason, reason);
    }
};

// QTEST_APPLESS_MAIN creates no application object; these tests use no signals or event loop.
QTEST_APPLESS_MAIN(TestLogFormat)
#include "tst_logformat.moc"
