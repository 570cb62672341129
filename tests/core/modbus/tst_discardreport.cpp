/*
 * Tests DiscardReport, which turns reports of discarded bytes into error lines on a
 * RecordedReport. The first test checks the wording: a whole frame is listed with its reason,
 * while a longer run also gives its total length and how many bytes are listed. The second test
 * checks the rate limit. Reports beyond reportsPerWindow in one window are held back and summed
 * into a single line once the window has passed, and a quiet line then adds nothing more.
 */
#include "core/modbus/discardreport.h"
#include "support/recordedreport.h"

#include <QtTest>

class TestDiscardReport : public QObject
{
    Q_OBJECT
private slots:
    void tellsTheBytesShownAndTheLength_data()
    {
        QTest::addColumn<QByteArray>("shown");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("line");
        // Five bytes shown for a length of 5 is the whole frame, so the line gives only the reason
        // and the bytes.
        QTest::newRow("a whole frame") << QByteArray::fromHex("0103020102") << 5
                                       << QStringLiteral("丢弃数据帧（CRC 校验失败）：01 03 02 01 02");
        // Only 2 of 70000 bytes are shown, so the line adds the total and the number listed.
        QTest::newRow("the first bytes of a long run")
            << QByteArray::fromHex("55aa") << 70000
            << QStringLiteral("丢弃数据帧（CRC 校验失败，共 70000 字节，只列出前 2 个）：55 AA");
    }
    void tellsTheBytesShownAndTheLength()
    {
        QFETCH(QByteArray, shown);
        QFETCH(int, length);
        QFETCH(QString, line);
        RecordedReport report;
        DiscardReport discards(report);
        discards.report(shown, QStringLiteral("CRC 校验失败"), length);
        QCOMPARE(report.errors, QStringList{line});
    }

    // A flood of noise gives ten lines a second and one that counts the rest;
    // once the line is quiet nothing more follows.
    void aFloodIsToldTenAtATimeAndTheRestCounted()
    {
        RecordedReport report;
        DiscardReport discards(report);
        // The summary below expects 15 reports and 15000 bytes. That is the 25 reports less the
        // ten told at once, times 1000 bytes each.
        for (int i = 0; i < 25; ++i)
            discards.report(QByteArray(64, '\x55'), QStringLiteral("CRC 校验失败"), 1000);
        QCOMPARE(report.errors.size(), DiscardReport::reportsPerWindow);
        const QString leftOut =
            QStringLiteral("另有 15 次丢弃（共 15000 字节）未逐条列出：线路上的杂乱数据太多");
        // The summary line comes only after the window closes, so the wait allows up to three
        // windows.
        QTRY_COMPARE_WITH_TIMEOUT(report.errors.size(), DiscardReport::reportsPerWindow + 1,
                                  3 * DiscardReport::windowMs);
        QCOMPARE(report.errors.last(), leftOut);

        // After the summary, a single new report is told at once, not held back.
        discards.report(QByteArray(1, '\x55'), QStringLiteral("CRC 校验失败"), 1);
        QCOMPARE(report.errors.size(), DiscardReport::reportsPerWindow + 2);
        // Two quiet windows must not bring another summary, since nothing was left out this time.
        QTest::qWait(2 * DiscardReport::windowMs);
        QCOMPARE(report.errors.size(), DiscardReport::reportsPerWindow + 2);
    }
};

QTEST_GUILESS_MAIN(TestDiscardReport)
#include "tst_discardreport.moc"
