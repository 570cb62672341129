/*
 * Tests the ModbusReply objects returned by ModbusRtu's send methods. Each Wire gives a master a
 * transport that records every frame and reports whether the write succeeded. The tests check that
 * a reply finishes exactly once with the result of whatever ended it, and that it is gone after
 * that. They also check that each request keeps its own deadline, that a write's echo is its
 * answer, and that sendRaw tracks only bytes that form a valid request.
 */
#include "core/modbus/modbusreply.h"
#include "core/modbus/modbusrtu.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// Appends the CRC to the hex bytes, so each frame is valid on the wire.
QByteArray frame(const char *hexWithoutCrc)
{
    return ModbusRtu::appendCrc(QByteArray::fromHex(hexWithoutCrc));
}

// A master whose transport records what went out.
struct Wire
{
    ModbusRtu master;
    QList<QByteArray> sent;
    bool writable = true;
    Wire()
    {
        // The lambda's return value is taken as whether the write succeeded. The lambda captures
        // this, so the Wire stays in place for as long as its master can send.
        master.setTransport([this](const QByteArray &bytes) {
            sent.append(bytes);
            return writable;
        });
        // A 50 ms default keeps the silence rows short, and the 80 ms wait further down outlasts
        // it.
        master.setTimeoutMs(50);
    }
};

using Result = ModbusReply::Result;

} // namespace

// Registers Result as a metatype so it can be a QTest column and be read back with QFETCH.
Q_DECLARE_METATYPE(ModbusReply::Result)

class TestModbusReply : public QObject
{
    Q_OBJECT

private slots:
    // What ends a read of register 0x1a..0x1b, after it was sent.
    void aReplyFinishesOnceWithWhatEndedIt_data()
    {
        QTest::addColumn<QString>("event");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<Result>("result");
        QTest::addColumn<QList<quint16>>("values");
        QTest::addColumn<quint8>("exception");

        // Byte count 04 carries the two words 0x0001 and 0xFFF6.
        QTest::newRow("answer") << "feed" << frame("0103040001fff6") << Result::Answered
                                << QList<quint16>{1, 0xfff6} << quint8(0);
        QTest::newRow("answer in pieces") << "feed in pieces" << frame("0103040001fff6") << Result::Answered
                                          << QList<quint16>{1, 0xfff6} << quint8(0);
        // 0x83 is function 0x03 with its high bit set; exception code 2 follows.
        QTest::newRow("exception") << "feed" << frame("018302") << Result::Exception << QList<quint16>{}
                                   << quint8(2);
        // A frame from slave 2 does not end the read for slave 1, so the read still times out.
        QTest::newRow("another slave's frame, then silence")
            << "feed" << frame("0203040001fff6") << Result::Timeout << QList<quint16>{} << quint8(0);
        QTest::newRow("silence") << "" << QByteArray() << Result::Timeout << QList<quint16>{} << quint8(0);
        QTest::newRow("given up") << "cancel" << QByteArray() << Result::Cancelled << QList<quint16>{}
                                  << quint8(0);
        // Sending another read ends the waiting one as Cancelled.
        QTest::newRow("a newer request")
            << "send again" << QByteArray() << Result::Cancelled << QList<quint16>{} << quint8(0);
        QTest::newRow("link lost") << "link lost" << QByteArray() << Result::LinkLost << QList<quint16>{}
                                   << quint8(0);
        // The transport reports failure, so the reply ends as LinkLost and wasSent is false.
        QTest::newRow("write failed")
            << "unwritable" << QByteArray() << Result::LinkLost << QList<quint16>{} << quint8(0);
    }
    void aReplyFinishesOnceWithWhatEndedIt()
    {
        QFETCH(QString, event);
        QFETCH(QByteArray, answer);
        QFETCH(Result, result);
        QFETCH(QList<quint16>, values);
        QFETCH(quint8, exception);

        Wire wire;
        wire.writable = event != QLatin1String("unwritable");
        ModbusReply *reply = wire.master.sendRead(0x1a, 2);
        QVERIFY(reply);
        // The request reaches the transport even when the transport then reports failure.
        QCOMPARE(wire.sent, QList<QByteArray>{frame("0103001a0002")});
        QCOMPARE(reply->requestFrame(), frame("0103001a0002"));
        QCOMPARE(reply->wasSent(), wire.writable);
        QSignalSpy finished(reply, &ModbusReply::finished);
        // The QPointer becomes null once the reply is destroyed, which the last check relies on.
        QPointer<ModbusReply> alive(reply);
        Result seen = Result::Pending;
        QList<quint16> seenValues;
        quint8 seenException = 0;
        qint64 roundTrip = -1;
        // The reply is read inside its finished handler, while it still exists.
        connect(reply, &ModbusReply::finished, this, [&] {
            seen = reply->result();
            seenValues = reply->values();
            seenException = reply->exceptionCode();
            roundTrip = reply->roundTripMs();
        });

        if (event == QLatin1String("feed")) {
            wire.master.feed(answer);
        } else if (event == QLatin1String("feed in pieces")) {
            for (const char byte : answer)
                wire.master.feed(QByteArray(1, byte));
        } else if (event == QLatin1String("cancel")) {
            wire.master.cancelRequest();
        } else if (event == QLatin1String("send again")) {
            wire.master.sendRead(0, 1);
        } else if (event == QLatin1String("link lost")) {
            wire.master.linkLost();
        }

        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(seen, result);
        QCOMPARE(seenValues, values);
        QCOMPARE(seenException, exception);
        // Every result carries a round trip of at least zero, even one with no answer.
        QVERIFY(roundTrip >= 0);
        if (result == Result::Answered || result == Result::Exception)
            QCOMPARE(wire.master.isWaiting(), false);
        else if (event != QLatin1String("send again"))
            QVERIFY(!wire.master.isWaiting());
        // Nothing finishes it again: not a later answer, not the timer, not a lost link.
        wire.master.feed(frame("0103040001fff6"));
        // A later answer, a lost link, and a wait past the 50 ms deadline must all leave the count
        // at one.
        wire.master.linkLost();
        QTest::qWait(80);
        QCOMPARE(finished.count(), 1);
        QVERIFY(!alive);
    }

    void aLateAnswerIsDiscarded()
    {
        Wire wire;
        // The master's default is long, but the 20 ms passed with the write below is the deadline
        // that ends this request.
        wire.master.setTimeoutMs(10000);
        ModbusReply *reply = wire.master.sendWriteSingle(5, 2, 20);
        QSignalSpy finished(reply, &ModbusReply::finished);
        QTRY_COMPARE(finished.count(), 1);
        QSignalSpy discarded(&wire.master, &ModbusRtu::frameDiscarded);
        // The echo comes after the timeout, so it is discarded with the reason that no request is
        // waiting.
        wire.master.feed(frame("010600050002"));
        QCOMPARE(discarded.count(), 1);
        QCOMPARE(discarded.at(0).at(1).toString(), QStringLiteral("没有等待中的请求"));
    }

    // One request's deadline never borrows an earlier one's: a later, shorter
    // one still ends on time, a longer one not too soon.
    void eachRequestKeepsItsOwnDeadline()
    {
        Wire wire;
        QList<Result> results;
        const auto send = [&](int timeoutMs) {
            ModbusReply *reply = wire.master.sendRead(0x1a, 2, timeoutMs);
            connect(reply, &ModbusReply::finished, this, [&results, reply] { results << reply->result(); });
        };
        // The first request is answered at once; the second, with only 30 ms, must still time out
        // on its own deadline.
        send(10000);
        wire.master.feed(frame("0103040001fff6"));
        send(30);
        QTRY_COMPARE_WITH_TIMEOUT(results, (QList<Result>{Result::Answered, Result::Timeout}), 3000);
        // This request is answered at once. The next one must not inherit its 40 ms, so at 200 ms
        // it is still pending, and it times out later on its own 1000 ms.
        send(40);
        wire.master.feed(frame("0103040001fff6"));
        send(1000);
        QTest::qWait(200);
        QCOMPARE(results, (QList<Result>{Result::Answered, Result::Timeout, Result::Answered}));
        QTRY_COMPARE_WITH_TIMEOUT(results.size(), 4, 5000);
        QCOMPARE(results.last(), Result::Timeout);
    }

    void aWriteEchoIsItsAnswer_data()
    {
        QTest::addColumn<bool>("single");
        QTest::addColumn<QByteArray>("echo");
        QTest::addColumn<QList<quint16>>("values");
        // The echo of a single write yields the value written; the echo of a multiple write yields
        // no values.
        QTest::newRow("single") << true << frame("010600050002") << QList<quint16>{2};
        QTest::newRow("multiple") << false << frame("0110001a0002") << QList<quint16>{};
    }
    void aWriteEchoIsItsAnswer()
    {
        QFETCH(bool, single);
        QFETCH(QByteArray, echo);
        QFETCH(QList<quint16>, values);
        Wire wire;
        ModbusReply *reply = single ? wire.master.sendWriteSingle(5, 2)
                                    : wire.master.sendWriteMultiple(0x1a, {0xffff, 0xfff6});
        Result seen = Result::Pending;
        QList<quint16> seenValues;
        QByteArray seenFrame;
        connect(reply, &ModbusReply::finished, this, [&] {
            seen = reply->result();
            seenValues = reply->values();
            seenFrame = reply->answerFrame();
        });
        wire.master.feed(echo);
        QCOMPARE(seen, Result::Answered);
        QCOMPARE(seenValues, values);
        QCOMPARE(seenFrame, echo);
    }

    void rawBytesAreSentOnlyWhenTheyAreARequest_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("tracked");
        QTest::newRow("read") << frame("0103001a0002") << true;
        // With a wrong CRC, the bytes are not sent at all and no reply is made.
        QTest::newRow("wrong CRC") << QByteArray::fromHex("0103001a0002ffff") << false;
        // Address 0 is a broadcast, and function 0x04 is not one the master tracks, so neither
        // gets a reply.
        QTest::newRow("broadcast") << frame("0006000500 02") << false;
        QTest::newRow("unknown function") << frame("0104001a0002") << false;
    }
    void rawBytesAreSentOnlyWhenTheyAreARequest()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, tracked);
        Wire wire;
        ModbusReply *reply = wire.master.sendRaw(bytes);
        QCOMPARE(reply != nullptr, tracked);
        QCOMPARE(wire.sent, tracked ? QList<QByteArray>{bytes} : QList<QByteArray>{});
        if (!tracked)
            return;
        QSignalSpy finished(reply, &ModbusReply::finished);
        // The tracked raw read ends as soon as its answer is fed, without waiting on the event
        // loop.
        wire.master.feed(frame("0103040001fff6"));
        QCOMPARE(finished.count(), 1);
    }
};

QTEST_GUILESS_MAIN(TestModbusReply)
#include "tst_modbusreply.moc"
