/*
 * Tests EventLog, which turns events, errors and sent, received or discarded frames into stamped
 * lines, keeps them as history, emits lineAdded for views and hands each line to an optional sink.
 * reportError also emits statusShown, and a muting callback can drop frame lines.
 */
#include "core/report/eventlog.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

class TestEventLog : public QObject
{
    Q_OBJECT

private slots:
    // Views, history and the quick-log sink see the same lines in the same order.
    void everyLineReachesViewsHistoryAndSinkInOrder()
    {
        EventLog log;
        QStringList shown;
        QList<EventLog::LineKind> kinds;
        QStringList sunk;
        connect(&log, &EventLog::lineAdded, this, [&](const QString &line, EventLog::LineKind kind) {
            QVERIFY2(!log.logLines().contains(line), "a view hears of a line before the history has it");
            shown.append(line);
            kinds.append(kind);
        });
        log.setLineSink([&](const QString &line) { sunk.append(line); });

        log.appendLog(QStringLiteral("已连接"));
        log.logFrame(true, QByteArray::fromHex("010300000001840a"));
        log.reportError(QStringLiteral("串口未打开"));
        log.logDiscardedFrame(QByteArray::fromHex("0203"), QStringLiteral("CRC 校验失败"));

        // Events, frames, errors and discarded frames map to the Event, Frame, Error and Frame
        // kinds, in call order.
        QCOMPARE(kinds, (QList<EventLog::LineKind>{EventLog::LineKind::Event, EventLog::LineKind::Frame,
                                                   EventLog::LineKind::Error, EventLog::LineKind::Frame}));
        QCOMPARE(log.logLines(), shown);
        QCOMPARE(sunk, shown);
        // Every line starts with a bracketed stamp of digits in the form [yy-MM.dd-HH:mm:ss.zzz].
        const QRegularExpression stamp(
            QStringLiteral("^\\[\\d\\d-\\d\\d\\.\\d\\d-\\d\\d:\\d\\d:\\d\\d\\.\\d{3}\\]"));
        for (const QString &line : shown)
            QVERIFY2(stamp.match(line).hasMatch(), qPrintable(line));
        QVERIFY(shown.at(0).endsWith(QStringLiteral("已连接")));
        // Frame bytes appear as upper-case hex pairs separated by spaces.
        QVERIFY(shown.at(1).contains(QStringLiteral("01 03 00 00 00 01 84 0A")));
        QVERIFY(shown.at(3).contains(QStringLiteral("CRC 校验失败")));
    }

    void anErrorReportAlsoSetsTheStatusLine()
    {
        EventLog log;
        QSignalSpy status(&log, &EventLog::statusShown);
        // appendError only logs; reportError must emit statusShown once, with the text and true.
        log.appendError(QStringLiteral("只记一行"));
        QCOMPARE(status.count(), 0);
        log.reportError(QStringLiteral("写入失败"));
        QCOMPARE(status.count(), 1);
        QCOMPARE(status.at(0).at(0).toString(), QStringLiteral("写入失败"));
        QCOMPARE(status.at(0).at(1).toBool(), true);
    }

    // Muted frames leave no line, but a request still counts as the last one sent.
    void mutedFramesAreDroppedButTheSendTimeIsKept()
    {
        EventLog log;
        bool muted = true;
        // The callback is asked at each frame and reads muted by reference, so setting muted to
        // false later takes effect without registering again.
        log.setFrameTraceMuted([&muted] { return muted; });
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        log.logFrame(true, QByteArray::fromHex("01030000000184 0a"));
        log.logFrame(false, QByteArray::fromHex("010302002a399b"));
        log.logDiscardedFrame(QByteArray::fromHex("ff"), QStringLiteral("噪声"));
        QVERIFY(!log.hasLogLines());
        // The sent frame still updates lastTxMs although no line was written.
        QVERIFY(log.lastTxMs() >= before);
        muted = false;
        log.logFrame(false, QByteArray::fromHex("010302002a399b"));
        // Once unmuted, the next received frame is logged.
        QCOMPARE(log.logLines().size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestEventLog)
#include "tst_eventlog.moc"
