/*
 * Tests BlockRead, which splits a read of a register block into chunks, hands out the pending
 * chunk, and takes each answer by its start address and register list. accept returns NextChunk,
 * Complete or Ignored; on Complete the registers hold the whole block and the read stops being
 * active. The expected chunks alternate between 125 and 124 registers, so a repeated answer to the
 * previous chunk can be told apart from the pending one by its count.
 */
#include "core/params/blockread.h"

#include <QtTest>

namespace {

// Registers start … start + count − 1, each holding its own address.
QList<quint16> registersFrom(int start, int count)
{
    QList<quint16> values;
    // Each value equals its own address, so a misplaced or foreign chunk shows up in registers().
    for (int i = 0; i < count; ++i)
        values.append(quint16(start + i));
    return values;
}

QString chunkText(const BlockRead::Chunk &chunk)
{
    // Renders a chunk as start+count, for example 125+124.
    return QStringLiteral("%1+%2").arg(chunk.start).arg(chunk.count);
}

} // namespace

class TestBlockRead : public QObject
{
    Q_OBJECT
private slots:
    // Answering every chunk as asked walks the whole block once, in order;
    // no chunk is the size of the one before it.
    void chunksCoverTheBlock_data()
    {
        QTest::addColumn<int>("total");
        QTest::addColumn<QStringList>("chunks");
        QTest::newRow("built-in product") << 36 << QStringList{"0+36"};
        QTest::newRow("one") << 1 << QStringList{"0+1"};
        QTest::newRow("most for one read") << 125 << QStringList{"0+125"};
        QTest::newRow("one more") << 126 << QStringList{"0+125", "125+1"};
        // After 125 and 124 registers, 51 remain, fewer than a full chunk, so the last chunk is
        // 51.
        QTest::newRow("300") << 300 << QStringList{"0+125", "125+124", "249+51"};
        QTest::newRow("two full chunks") << 249 << QStringList{"0+125", "125+124"};
        // After 125+124 registers, 124 remain, the same size as the chunk before, so that chunk is
        // cut to 123 and a chunk of one follows.
        QTest::newRow("last as long as the one before")
            << 373 << QStringList{"0+125", "125+124", "249+123", "372+1"};
    }
    void chunksCoverTheBlock()
    {
        QFETCH(int, total);
        QFETCH(QStringList, chunks);
        BlockRead read;
        read.start(total);
        QStringList asked;
        BlockRead::Step step = BlockRead::Step::NextChunk;
        while (step == BlockRead::Step::NextChunk) {
            QVERIFY(read.isActive());
            const BlockRead::Chunk chunk = read.pendingChunk();
            asked << chunkText(chunk);
            // Answers exactly what was asked, starting at the chunk's own start.
            step = read.accept(chunk.start, registersFrom(chunk.start, chunk.count));
        }
        QCOMPARE(step, BlockRead::Step::Complete);
        QCOMPARE(asked, chunks);
        QCOMPARE(read.registers(), registersFrom(0, total));
        QVERIFY(!read.isActive());
    }

    void largestBlockEndsAtTheLastRegister()
    {
        BlockRead read;
        read.start(65535);
        int requests = 0;
        BlockRead::Chunk chunk;
        do {
            chunk = read.pendingChunk();
            ++requests;
        } while (read.accept(chunk.start, registersFrom(chunk.start, chunk.count)) ==
                 BlockRead::Step::NextChunk);
        // Pairs of 125 and 124 registers cover 263 × 249 = 65487 registers in 526 reads; the 527th
        // read takes the last 48.
        QCOMPARE(requests, 527);
        QCOMPARE(chunkText(chunk), QStringLiteral("65487+48"));
        QCOMPARE(read.registers().size(), 65535);
        // The last register's address is 65534, and it holds that address as its value.
        QCOMPARE(read.registers().last(), quint16(65534));
    }

    // An answer that is not the pending chunk's changes nothing: the same chunk is still awaited.
    void otherAnswersAreIgnored_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("count");
        QTest::newRow("first chunk again") << 0 << 125;
        // What the master hands on when the first answer comes again after the next request.
        QTest::newRow("first chunk's size") << 125 << 125;
        QTest::newRow("fewer registers") << 125 << 123;
        QTest::newRow("another start") << 126 << 124;
        QTest::newRow("nothing") << 125 << 0;
    }
    void otherAnswersAreIgnored()
    {
        QFETCH(int, start);
        QFETCH(int, count);
        BlockRead read;
        read.start(300);
        QCOMPARE(read.accept(0, registersFrom(0, 125)), BlockRead::Step::NextChunk);

        // Values from 9000 would show up in registers() if any of these answers were taken.
        QCOMPARE(read.accept(quint16(start), registersFrom(9000, count)), BlockRead::Step::Ignored);

        QCOMPARE(chunkText(read.pendingChunk()), QStringLiteral("125+124"));
        QCOMPARE(read.accept(125, registersFrom(125, 124)), BlockRead::Step::NextChunk);
        QCOMPARE(read.accept(249, registersFrom(249, 51)), BlockRead::Step::Complete);
        QCOMPARE(read.registers(), registersFrom(0, 300));
    }

    void nothingIsTakenWhileNoReadRuns()
    {
        BlockRead read;
        // Before any start, no answer is taken.
        QCOMPARE(read.accept(0, registersFrom(0, 36)), BlockRead::Step::Ignored);

        read.start(200);
        QCOMPARE(read.accept(0, registersFrom(0, 125)), BlockRead::Step::NextChunk);
        read.cancel();
        QVERIFY(!read.isActive());
        // After cancel, the rest of the block is refused.
        QCOMPARE(read.accept(125, registersFrom(125, 75)), BlockRead::Step::Ignored);

        read.start(36);
        QCOMPARE(read.accept(0, registersFrom(0, 36)), BlockRead::Step::Complete);
        // A completed read takes no further answer.
        QCOMPARE(read.accept(0, registersFrom(0, 36)), BlockRead::Step::Ignored);
    }

    // A new start forgets the chunks of the read before.
    void startingAgainBeginsAtZero()
    {
        BlockRead read;
        read.start(200);
        // These foreign values must not survive the restart, as the final compare shows.
        QCOMPARE(read.accept(0, registersFrom(9000, 125)), BlockRead::Step::NextChunk);
        read.start(200);
        QCOMPARE(chunkText(read.pendingChunk()), QStringLiteral("0+125"));
        QCOMPARE(read.accept(0, registersFrom(0, 125)), BlockRead::Step::NextChunk);
        QCOMPARE(read.accept(125, registersFrom(125, 75)), BlockRead::Step::Complete);
        QCOMPARE(read.registers(), registersFrom(0, 200));
    }
};

QTEST_APPLESS_MAIN(TestBlockRead)
#include "tst_blockread.moc"
