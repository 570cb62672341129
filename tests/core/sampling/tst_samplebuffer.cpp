#include "core/sampling/samplebuffer.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// Sample n carries n as its raw value, so a reader can tell which ones it got.
void appendNumbered(SampleBuffer &buffer, quint32 &next, int count)
{
    for (int i = 0; i < count; ++i, ++next)
        buffer.append({qint64(next) * 10, next, double(next), QString::number(next)});
}

// Follows one reader: every take must continue exactly where the last one
// ended, past the samples it was told it lost.
struct Follower
{
    SampleBuffer::Reader reader;
    qint64 expectedNext = 0;
    qint64 lost = 0;

    bool take(const SampleBuffer &buffer)
    {
        const SampleBuffer::Taken taken = buffer.takeNew(reader);
        lost += taken.lost;
        expectedNext += taken.lost;
        for (const Sample &sample : taken.samples) {
            if (sample.raw != expectedNext || sample.text != QString::number(expectedNext))
                return false;
            ++expectedNext;
        }
        return true;
    }
};

} // namespace

class TestSampleBuffer : public QObject
{
    Q_OBJECT
private slots:
    void holdsMoreThanTheChartShows()
    {
        QVERIFY(SampleBuffer().capacity() >= 900);
        QCOMPARE(SampleBuffer(0).capacity(), 1);
    }

    // One reader takes once after `appended` samples: what the ring still
    // holds, oldest first, and how many it lost.
    void takesWhatIsNewSinceTheLastTake_data()
    {
        QTest::addColumn<int>("capacity");
        QTest::addColumn<int>("appended");
        QTest::addColumn<int>("firstTaken");
        QTest::addColumn<int>("lost");
        QTest::newRow("nothing yet") << 8 << 0 << 0 << 0;
        QTest::newRow("within the bound") << 8 << 3 << 0 << 0;
        QTest::newRow("exactly full") << 8 << 8 << 0 << 0;
        QTest::newRow("one over") << 8 << 9 << 1 << 1;
        QTest::newRow("far behind") << 4 << 1000 << 996 << 996;
        QTest::newRow("a chart's worth behind") << 900 << 2000 << 1100 << 1100;
    }
    void takesWhatIsNewSinceTheLastTake()
    {
        QFETCH(int, capacity);
        QFETCH(int, appended);
        QFETCH(int, firstTaken);
        QFETCH(int, lost);
        SampleBuffer buffer(capacity);
        QSignalSpy arrived(&buffer, &SampleBuffer::samplesArrived);
        SampleBuffer::Reader reader = buffer.newReader();
        quint32 next = 0;
        appendNumbered(buffer, next, appended);
        QCOMPARE(arrived.size(), appended);

        SampleBuffer::Taken taken = buffer.takeNew(reader);
        QCOMPARE(taken.lost, qint64(lost));
        QCOMPARE(taken.samples.size(), appended - firstTaken);
        for (int i = 0; i < taken.samples.size(); ++i) {
            const Sample &sample = taken.samples.at(i);
            QCOMPARE(sample.raw, quint32(firstTaken + i));
            QCOMPARE(sample.timeMs, qint64(firstTaken + i) * 10);
            QCOMPARE(sample.value, double(firstTaken + i));
        }

        // Caught up: nothing again, then exactly the next one, nothing lost.
        taken = buffer.takeNew(reader);
        QVERIFY(taken.samples.isEmpty());
        QCOMPARE(taken.lost, qint64(0));
        appendNumbered(buffer, next, 1);
        taken = buffer.takeNew(reader);
        QCOMPARE(taken.lost, qint64(0));
        QCOMPARE(taken.samples.size(), 1);
        QCOMPARE(taken.samples.first().raw, quint32(appended));
    }

    // A reader that comes later sees nothing from before it came.
    void aNewReaderStartsAtNow()
    {
        SampleBuffer buffer(4);
        quint32 next = 0;
        appendNumbered(buffer, next, 10);
        SampleBuffer::Reader reader = buffer.newReader();
        SampleBuffer::Taken taken = buffer.takeNew(reader);
        QVERIFY(taken.samples.isEmpty());
        QCOMPARE(taken.lost, qint64(0));
        appendNumbered(buffer, next, 2);
        taken = buffer.takeNew(reader);
        QCOMPARE(taken.samples.size(), 2);
        QCOMPARE(taken.samples.first().raw, quint32(10));
    }

    // Two readers take at their own pace from the same samples; neither takes
    // anything from the other, and only the one slower than the bound loses.
    void readersKeepTheirOwnPlace_data()
    {
        QTest::addColumn<int>("capacity");
        QTest::addColumn<int>("fastEvery");
        QTest::addColumn<int>("slowEvery");
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("slowLost");
        QTest::newRow("both within the bound") << 4 << 1 << 4 << 20 << 0;
        QTest::newRow("slow reader behind twice") << 4 << 1 << 10 << 20 << 12;
        QTest::newRow("slow reader behind once") << 8 << 3 << 30 << 30 << 22;
        QTest::newRow("default size, chart and a stalled reader")
            << SampleBuffer::defaultCapacity << 1 << 5000 << 5000 << 5000 - SampleBuffer::defaultCapacity;
    }
    void readersKeepTheirOwnPlace()
    {
        QFETCH(int, capacity);
        QFETCH(int, fastEvery);
        QFETCH(int, slowEvery);
        QFETCH(int, total);
        QFETCH(int, slowLost);
        SampleBuffer buffer(capacity);
        Follower fast{buffer.newReader()};
        Follower slow{buffer.newReader()};
        quint32 next = 0;
        for (int n = 1; n <= total; ++n) {
            appendNumbered(buffer, next, 1);
            if (n % fastEvery == 0)
                QVERIFY(fast.take(buffer));
            if (n % slowEvery == 0)
                QVERIFY(slow.take(buffer));
        }
        QVERIFY(fast.take(buffer));
        QVERIFY(slow.take(buffer));
        QCOMPARE(fast.expectedNext, qint64(total));
        QCOMPARE(slow.expectedNext, qint64(total));
        QCOMPARE(fast.lost, qint64(0));
        QCOMPARE(slow.lost, qint64(slowLost));
    }
};

QTEST_MAIN(TestSampleBuffer)
#include "tst_samplebuffer.moc"
