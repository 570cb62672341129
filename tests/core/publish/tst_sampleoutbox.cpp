#include "core/publish/sampleoutbox.h"

#include "support/filesizelimit.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

QByteArray message(int n)
{
    return QByteArray("{\"seq\":") + QByteArray::number(n) + '}';
}

// Sends and acknowledges everything the outbox hands out, as a broker that
// takes all would; the payloads in the order they went.
QList<QByteArray> deliverAll(SampleOutbox &outbox)
{
    QList<QByteArray> sent;
    while (const std::optional<SampleOutbox::Message> next = outbox.nextToSend()) {
        sent << next->payload;
        outbox.acknowledge(next->id);
    }
    return sent;
}

QList<QByteArray> messages(int from, int to)
{
    QList<QByteArray> list;
    for (int n = from; n <= to; ++n)
        list << message(n);
    return list;
}

} // namespace

class TestSampleOutbox : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        spool = dir->filePath(QStringLiteral("queue/topic.jsonl"));
    }

    // Offline everything goes to the spool; online the head fills from it
    // while new messages queue behind, in the order they came.
    void orderHoldsAcrossMemoryAndSpool_data()
    {
        QTest::addColumn<int>("memory");
        QTest::newRow("all in memory") << 100;
        QTest::newRow("head smaller than the queue") << 3;
        QTest::newRow("head of one") << 1;
    }
    void orderHoldsAcrossMemoryAndSpool()
    {
        QFETCH(int, memory);
        SampleOutbox outbox(spool, {memory, 1000});
        QString error;
        QVERIFY2(outbox.open(&error), qPrintable(error));
        for (int n = 1; n <= 10; ++n)
            outbox.add(message(n), n);
        QVERIFY(QFileInfo::exists(spool));
        outbox.setOnline(true);
        // What went out unacknowledged when the link broke is sent again.
        for (int i = 0; i < qMin(memory, 2); ++i)
            QVERIFY(outbox.nextToSend());
        outbox.setOnline(false);
        for (int n = 11; n <= 15; ++n)
            outbox.add(message(n), n);
        outbox.setOnline(true);
        QList<QByteArray> sent = deliverAll(outbox);
        for (int n = 16; n <= 20; ++n)
            outbox.add(message(n), n);
        sent += deliverAll(outbox);
        QCOMPARE(sent, messages(1, 20));
        QCOMPARE(outbox.pendingCount(), 0);
        QVERIFY(!QFileInfo::exists(spool));
    }

    // A run that ends (or dies) offline leaves every unacknowledged message
    // to the next; only whole messages come back, and the torn one is counted.
    void theNextRunSendsWhatWasLeft()
    {
        {
            SampleOutbox first(spool, {2, 1000});
            QString error;
            QVERIFY(first.open(&error));
            for (int n = 1; n <= 3; ++n)
                first.add(message(n), n);
            first.setOnline(true);
            const std::optional<SampleOutbox::Message> one = first.nextToSend();
            first.acknowledge(one->id);
            QVERIFY(first.nextToSend()); // in flight when the run ends
            first.add(message(4), 4);
            first.setOnline(false);
        }
        QFile file(spool);
        QVERIFY(file.open(QIODevice::Append));
        file.write("{\"seq\":5"); // cut short by a kill
        file.close();

        SampleOutbox next(spool, {2, 1000});
        QString error;
        QVERIFY2(next.open(&error), qPrintable(error));
        QCOMPARE(next.restoredCount(), 3);
        QCOMPARE(next.skippedLineCount(), 1);
        next.add(message(6), 6);
        next.setOnline(true);
        QCOMPARE(deliverAll(next), (QList<QByteArray>{message(2), message(3), message(4), message(6)}));
    }

    void aSecondRunOnTheSameTopicIsRefused()
    {
        SampleOutbox first(spool);
        SampleOutbox second(spool);
        QString error;
        QVERIFY(first.open(&error));
        QVERIFY(!second.open(&error));
        QVERIFY(error.contains(QString::number(QCoreApplication::applicationPid())));
    }

    // At the bound the oldest go, and are counted; what is in flight stays.
    void theOldestAreDroppedAtTheBound_data()
    {
        QTest::addColumn<bool>("online");
        QTest::newRow("offline, in the spool") << false;
        QTest::newRow("online, in memory") << true;
    }
    void theOldestAreDroppedAtTheBound()
    {
        QFETCH(bool, online);
        SampleOutbox outbox(spool, {1000, 100});
        QString error;
        QVERIFY(outbox.open(&error));
        outbox.setOnline(online);
        std::optional<SampleOutbox::Message> inFlight;
        for (int n = 1; n <= 101; ++n) {
            outbox.add(message(n), n);
            if (online && n == 1)
                inFlight = outbox.nextToSend();
        }
        // One over the bound drops a hundredth of it: one message.
        QCOMPARE(outbox.takeDropped(), 1);
        QCOMPARE(outbox.takeDropped(), 0);
        QCOMPARE(outbox.pendingCount(), 100);
        if (inFlight)
            outbox.acknowledge(inFlight->id);
        outbox.setOnline(true);
        const QList<QByteArray> expected = online ? messages(3, 101) : messages(2, 101);
        QCOMPARE(deliverAll(outbox), expected);
    }

    // A full disk under the spool: the messages wait in memory, in order.
    void aFullDiskKeepsTheMessagesInMemory()
    {
        SampleOutbox outbox(spool, {2, 1000});
        QString error;
        QVERIFY(outbox.open(&error));
        outbox.add(message(1), 1);
        {
            FileSizeLimit limit(QFileInfo(spool).size() + 5);
            QVERIFY(limit.isApplied());
            for (int n = 2; n <= 6; ++n)
                outbox.add(message(n), n);
            QVERIFY(!outbox.takeSpoolError().isEmpty());
        }
        outbox.setOnline(true);
        QCOMPARE(deliverAll(outbox), messages(1, 6));
    }

    // A hostile spool: lines that are no JSON object, or far too long, are left out.
    void onlyWholeMessagesAreTaken()
    {
        QDir().mkpath(QFileInfo(spool).absolutePath());
        QFile file(spool);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(message(1) + "\nnot json\n" + QByteArray(SampleOutbox::maxLineBytes + 10, '{') +
                   "\n[1]\n" + message(2) + '\n');
        file.close();
        SampleOutbox outbox(spool);
        QString error;
        QVERIFY(outbox.open(&error));
        QCOMPARE(outbox.skippedLineCount(), 3);
        outbox.setOnline(true);
        QCOMPARE(deliverAll(outbox), messages(1, 2));
    }

private:
    std::unique_ptr<QTemporaryDir> dir;
    QString spool;
};

QTEST_GUILESS_MAIN(TestSampleOutbox)
#include "tst_sampleoutbox.moc"
