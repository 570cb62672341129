/*
 * Tests ModbusRtu's framing and parsing. This covers CRC-16 and the frame gap for each baud rate,
 * and building the 03, 06 and 10 requests. The parse rows check what the master signals, recorded
 * by ModbusRecorder as text events, when chunks arrive for a request it built or adopted. Resync
 * and noise tests check that garbage is discarded in linear time and reported compactly, and that
 * the true answer is still found. The last tests check the match and plausible-length rules behind
 * this.
 */
#include "core/modbus/modbusrtu.h"
#include "support/modbusrecorder.h"

#include <QSignalSpy>
#include <QtTest>

namespace {
// Upper-case hex with spaces, matching the text of the recorded events.
QString hex(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}
} // namespace

class TestModbusRtu : public QObject
{
    Q_OBJECT

    // Feeds the chunks to a fresh master for slave 1 waiting for the answer
    // to the request, and returns what it signalled.
    static QStringList parse(const QByteArray &request, const QList<QByteArray> &chunks)
    {
        // The recorder is attached before the request is built and the chunks fed, and its events
        // are read only after all chunks.
        ModbusRtu rtu;
        const ModbusRecorder *recorder = new ModbusRecorder(rtu);
        build(rtu, request);
        for (const QByteArray &chunk : chunks)
            rtu.feed(chunk);
        return recorder->events;
    }

    // Builds the request given as bytes without CRC (03, 06 or 10), so that
    // the master waits for its answer.
    static void build(ModbusRtu &rtu, const QByteArray &request)
    {
        // The slave address comes from byte 0 and the start register from bytes 2 and 3. Bytes 4
        // and 5 hold the count for 03 or the value for 06.
        rtu.setSlaveAddress(quint8(request.at(0)));
        const quint16 start = wordAt(request, 2);
        switch (request.at(1)) {
        case 0x03:
            rtu.buildReadHoldingRegisters(start, wordAt(request, 4));
            return;
        case 0x06:
            rtu.buildWriteSingleRegister(start, wordAt(request, 4));
            return;
        default: {
            // For 10, bytes 4 to 6 are the register count and byte count, so the values start at
            // byte 7. For example, 0110001a000204fffffff6 gives 0xFFFF and 0xFFF6.
            QList<quint16> values;
            // Only whole pairs are read, so a trailing odd byte is ignored.
            for (int i = 7; i + 1 < request.size(); i += 2)
                values << wordAt(request, i);
            rtu.buildWriteMultipleRegisters(start, values);
        }
        }
    }

    static quint16 wordAt(const QByteArray &bytes, int index)
    {
        // Modbus words are big-endian: the high byte comes first.
        return quint16(quint8(bytes.at(index)) << 8 | quint8(bytes.at(index + 1)));
    }

    static QByteArray frame(const char *hexWithoutCrc)
    {
        return ModbusRtu::appendCrc(QByteArray::fromHex(hexWithoutCrc));
    }

    // What a master delivers, without the frame and discard lines.
    static QStringList delivered(const QStringList &events)
    {
        QStringList values;
        for (const QString &event : events) {
            // Keeps only the result events, so the resync rows ignore how the noise was reported.
            if (!event.startsWith(QLatin1String("frame ")) && !event.startsWith(QLatin1String("discard ")))
                values << event;
        }
        return values;
    }

private slots:
    void crc16_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<quint16>("crc");
        // 0x4B37 is the standard CRC-16/MODBUS check value for "123456789".
        QTest::newRow("check value") << QByteArray("123456789") << quint16(0x4B37);
        QTest::newRow("empty is the initial value") << QByteArray() << quint16(0xFFFF);
        QTest::newRow("read request") << QByteArray::fromHex("010300000001") << quint16(0x0A84);
    }
    void crc16()
    {
        QFETCH(QByteArray, data);
        QFETCH(quint16, crc);
        QCOMPARE(ModbusRtu::crc16(data), crc);
    }

    // 3.5 characters of 11 bits, rounded up to whole ms; 1.75 ms above 19200 baud.
    void frameGapMs_data()
    {
        QTest::addColumn<int>("baud");
        QTest::addColumn<int>("gapMs");
        // 3.5 × 11 bits / 1200 baud = 32.08 ms, which rounds up to 33. At 9600 baud it is 4.01 ms,
        // which becomes 5.
        QTest::newRow("1200: 32.1 ms") << 1200 << 33;
        QTest::newRow("9600: 4.01 ms") << 9600 << 5;
        QTest::newRow("19200: 2.01 ms") << 19200 << 3;
        // Above 19200 baud the gap is a fixed 1.75 ms, which rounds up to 2.
        QTest::newRow("38400: fixed 1.75 ms") << 38400 << 2;
        QTest::newRow("115200: fixed 1.75 ms") << 115200 << 2;
    }
    void frameGapMs()
    {
        QFETCH(int, baud);
        QFETCH(int, gapMs);
        QCOMPARE(ModbusRtu::frameGapMs(baud), gapMs);
    }

    void appendCrcPutsLowByteFirst()
    {
        // The CRC 0x0A84 from the crc16 row goes out as 84 then 0A.
        QCOMPARE(ModbusRtu::appendCrc(QByteArray::fromHex("010300000001")),
                 QByteArray::fromHex("010300000001840a"));
    }

    void requests_data()
    {
        QTest::addColumn<quint8>("slave");
        QTest::addColumn<int>("function");
        QTest::addColumn<quint16>("start");
        QTest::addColumn<QList<quint16>>("values"); // the count for 03, the value for 06
        QTest::addColumn<QByteArray>("frame");
        QTest::newRow("read 1 at 0") << quint8(1) << 0x03 << quint16(0) << QList<quint16>{1}
                                     << QByteArray::fromHex("010300000001840a");
        // 36 registers is 0x24 in the count.
        QTest::newRow("read all 36") << quint8(1) << 0x03 << quint16(0) << QList<quint16>{36}
                                     << QByteArray::fromHex("01030000002445d1");
        QTest::newRow("read back 2 at 0x1a") << quint8(1) << 0x03 << quint16(0x1A) << QList<quint16>{2}
                                             << QByteArray::fromHex("0103001a0002e5cc");
        QTest::newRow("read 1 at 5 from slave 7") << quint8(7) << 0x03 << quint16(5) << QList<quint16>{1}
                                                  << QByteArray::fromHex("070300050001946d");
        QTest::newRow("write 2 to 5") << quint8(1) << 0x06 << quint16(5) << QList<quint16>{2}
                                      << QByteArray::fromHex("010600050002180a");
        // -10 as a 32-bit value is 0xFFFFFFF6, sent as two words with the high word first. 100000
        // is 0x000186A0 in the same way. Byte count 04 precedes the values.
        QTest::newRow("write -10 at 0x1a")
            << quint8(1) << 0x10 << quint16(0x1A) << QList<quint16>{0xFFFF, 0xFFF6}
            << QByteArray::fromHex("0110001a000204fffffff6b34e");
        QTest::newRow("write 100000 at 0")
            << quint8(1) << 0x10 << quint16(0) << QList<quint16>{0x0001, 0x86A0}
            << QByteArray::fromHex("01100000000204000186a0c077");
    }
    void requests()
    {
        QFETCH(quint8, slave);
        QFETCH(int, function);
        QFETCH(quint16, start);
        QFETCH(QList<quint16>, values);
        QFETCH(QByteArray, frame);
        ModbusRtu rtu;
        rtu.setSlaveAddress(slave);
        QCOMPARE(rtu.slaveAddress(), slave);
        if (function == 0x03)
            QCOMPARE(rtu.buildReadHoldingRegisters(start, values.first()), frame);
        else if (function == 0x06)
            QCOMPARE(rtu.buildWriteSingleRegister(start, values.first()), frame);
        else
            QCOMPARE(rtu.buildWriteMultipleRegisters(start, values), frame);
    }

    void parsing_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<QStringList>("events");
        const QByteArray readOne = QByteArray::fromHex("010300000001");
        const QByteArray read42 = QByteArray::fromHex("010302002a399b");
        const QByteArray singleEcho = QByteArray::fromHex("010600050002180a");

        // 0x002A is 42. The echo that follows the answer finds no request waiting, so it is
        // discarded.
        QTest::newRow("answer, then a frame nobody waits for")
            << readOne << QList<QByteArray>{read42 + singleEcho}
            << QStringList{"frame 01 03 02 00 2A 39 9B", "read 0: 42",
                           "discard 01 06 00 05 00 02 18 0A | 没有等待中的请求"};
        // The answer is put together across three chunks. 0x1A is register 26, and the words are 1
        // and 0x86A0 = 34464.
        QTest::newRow("split over three chunks")
            << QByteArray::fromHex("0103001a0002")
            << QList<QByteArray>{QByteArray::fromHex("01"), QByteArray::fromHex("030400"),
                                 QByteArray::fromHex("0186a0c9eb")}
            << QStringList{"frame 01 03 04 00 01 86 A0 C9 EB", "read 26: 1 34464"};
        // The three noise bytes come out as one discard, with the reason naming 0x2b, the byte in
        // the function position.
        QTest::newRow("leading noise is reported once")
            << readOne << QList<QByteArray>{QByteArray::fromHex("0a2b3c") + read42}
            << QStringList{"discard 0A 2B 3C | 未知功能码 0x2b", "frame 01 03 02 00 2A 39 9B", "read 0: 42"};
        // The exception event gives the function 0x03, the code 2, and then the frame.
        QTest::newRow("exception") << readOne << QList<QByteArray>{QByteArray::fromHex("018302c0f1")}
                                   << QStringList{"frame 01 83 02 C0 F1", "exception 3 2 01 83 02 C0 F1"};
        // Three bytes without a CRC are fewer than five, so nothing is signalled yet.
        QTest::newRow("exception to another function")
            << readOne << QList<QByteArray>{QByteArray::fromHex("018603")} << QStringList{};
        // A read of zero registers accepts byte count 0 and delivers no values.
        QTest::newRow("byte count 0 for a read of none")
            << QByteArray::fromHex("010300000000") << QList<QByteArray>{QByteArray::fromHex("01030020f0")}
            << QStringList{"frame 01 03 00 20 F0", "read 0:"};
        // One register needs 2 data bytes, so byte count 3 is a mismatch.
        QTest::newRow("other byte count")
            << readOne << QList<QByteArray>{QByteArray::fromHex("010303002a071b2c")}
            << QStringList{
                   "discard 01 03 03 00 2A 07 1B 2C | 应答与请求不符（3 个字节的数据，请求的是 1 个寄存器）"};
        QTest::newRow("other function")
            << readOne << QList<QByteArray>{QByteArray::fromHex("0104020007f8f2")}
            << QStringList{"discard 01 04 02 00 07 F8 F2 | 应答与请求不符（功能码 0x04，请求的是 0x03）"};
        QTest::newRow("single write echo")
            << QByteArray::fromHex("010600050002") << QList<QByteArray>{singleEcho}
            << QStringList{"frame 01 06 00 05 00 02 18 0A", "single 5 2"};
        // The echo carries the value 2, but 3 was written, so the echo is not the answer.
        QTest::newRow("single write echo of another value")
            << QByteArray::fromHex("010600050003") << QList<QByteArray>{singleEcho}
            << QStringList{"discard 01 06 00 05 00 02 18 0A | 应答与请求不符（回显 5 2，请求的是 5 3）"};
        QTest::newRow("multiple write echo") << QByteArray::fromHex("0110001a000204fffffff6")
                                             << QList<QByteArray>{QByteArray::fromHex("0110001a0002600f")}
                                             << QStringList{"frame 01 10 00 1A 00 02 60 0F", "multiple 26 2"};
        QTest::newRow("wrong slave")
            << readOne << QList<QByteArray>{QByteArray::fromHex("020302002a7d9b")}
            << QStringList{"discard 02 03 02 00 2A 7D 9B | 从机地址不匹配（期望 1，收到 2）"};
        // The broken frame is told as one discard, and the good frame right after it is still
        // found.
        QTest::newRow("bad crc costs one byte at a time")
            << readOne << QList<QByteArray>{QByteArray::fromHex("010302002a399c") + read42}
            << QStringList{"discard 01 03 02 00 2A 39 9C | CRC 校验失败", "frame 01 03 02 00 2A 39 9B",
                           "read 0: 42"};
        // 00 90 is discarded with a CRC reason, and parsing resumes at the real frame.
        QTest::newRow("high noise byte in function position")
            << readOne << QList<QByteArray>{QByteArray::fromHex("0090") + read42}
            << QStringList{"discard 00 90 | CRC 校验失败", "frame 01 03 02 00 2A 39 9B", "read 0: 42"};
        // Four bytes may still be the start of a frame, so they wait without a discard.
        QTest::newRow("fewer than five bytes wait")
            << readOne << QList<QByteArray>{QByteArray::fromHex("0a2b3c4d")} << QStringList{};
    }
    void parsing()
    {
        QFETCH(QByteArray, request);
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(QStringList, events);
        QCOMPARE(parse(request, chunks), events);
    }

    // Typed bytes that are a request wait for their answer like a built one.
    void adoptedRequestIsAnswered_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QStringList>("events");
        // 0x04F3 is 1267.
        QTest::newRow("read") << frame("010300000002") << frame("010304000004f3")
                              << QStringList{"frame 01 03 04 00 00 04 F3 B8 B6", "read 0: 0 1267"};
        QTest::newRow("single write") << frame("01060018012c") << frame("01060018012c")
                                      << QStringList{"frame 01 06 00 18 01 2C 09 80", "single 24 300"};
        QTest::newRow("multiple write") << frame("0110001a000204fffffff6") << frame("0110001a0002")
                                        << QStringList{"frame 01 10 00 1A 00 02 60 0F", "multiple 26 2"};
        // The adopted request is to slave 7 while the master's own address is 1, and the answer is
        // matched against slave 7.
        QTest::newRow("exception at another slave")
            << frame("070300640001") << frame("078302")
            << QStringList{"frame 07 83 02 20 F0", "exception 3 2 07 83 02 20 F0"};
    }
    void adoptedRequestIsAnswered()
    {
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, answer);
        QFETCH(QStringList, events);
        ModbusRtu rtu;
        const ModbusRecorder *recorder = new ModbusRecorder(rtu);

        QVERIFY(rtu.adoptRequest(request));
        rtu.feed(answer);

        QCOMPARE(recorder->events, events);
        QVERIFY(!rtu.isWaiting());
        // The master's own address stays for the requests it builds.
        QCOMPARE(rtu.slaveAddress(), quint8(1));
    }

    void bytesThatAreNoRequestAreNotAdopted_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // Each row fails some rule of a request: a valid CRC, a known function, a non-broadcast
        // address, the exact length, or a byte count that agrees with its values.
        QTest::newRow("wrong CRC") << QByteArray::fromHex("010300000002C40C");
        QTest::newRow("without its CRC") << QByteArray::fromHex("010300000002");
        QTest::newRow("broadcast") << frame("00060018012c");
        QTest::newRow("function 04") << frame("010400000002");
        QTest::newRow("read with an extra byte") << frame("01030000000200");
        QTest::newRow("too short") << frame("010300");
        QTest::newRow("text") << QByteArray("AT");
        QTest::newRow("multiple write, byte count off") << frame("0110001a000203fffffff6");
        QTest::newRow("multiple write, value missing") << frame("0110001a000204ffff");
        QTest::newRow("multiple write of none") << frame("0110001a000000");
    }
    void bytesThatAreNoRequestAreNotAdopted()
    {
        QFETCH(QByteArray, bytes);
        ModbusRtu rtu;
        // A built request is outstanding before the adoption fails, and it must stay outstanding
        // without a cancel signal.
        rtu.buildReadHoldingRegisters(5, 1);
        QSignalSpy cancelled(&rtu, &ModbusRtu::requestCancelled);

        QVERIFY(!rtu.adoptRequest(bytes));

        QCOMPARE(rtu.outstandingRequest().start, quint16(5));
        QCOMPARE(cancelled.count(), 0);
    }

    // Noise, repeats and stray frames around the answer to a poll of two
    // registers, at slave addresses whose byte also looks like a function
    // code or a long header. cancelAt: the request times out before that chunk.
    void resync_data()
    {
        QTest::addColumn<quint8>("slave");
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<int>("cancelAt");
        QTest::addColumn<QStringList>("expected");
        const QStringList value{"read 2: 0 1234"};
        for (const quint8 slave : {quint8(1), quint8(3), quint8(5), quint8(16), quint8(128), quint8(247)}) {
            const QByteArray head(1, char(slave));
            const QByteArray answer = ModbusRtu::appendCrc(head + QByteArray::fromHex("03040000 04d2"));
            const QByteArray exception = ModbusRtu::appendCrc(head + QByteArray::fromHex("8302"));
            // slave % 247 + 1 always differs from the slave: 247 maps to 1 and 1 maps to 2.
            const QByteArray foreign = ModbusRtu::appendCrc(QByteArray(1, char(slave % 247 + 1)) +
                                                            QByteArray::fromHex("03040000 04d2"));
            QByteArray badCrc = answer;
            // XOR with 0x5A changes the last CRC byte, so the CRC check fails.
            badCrc[badCrc.size() - 1] = char(badCrc.at(badCrc.size() - 1) ^ 0x5A);
            QByteArray flippedCount = answer;
            // Byte count 6 instead of 4 makes the frame claim more data than it has.
            flippedCount[2] = 0x06;
            const auto row = [slave](const char *name) -> QTestData & {
                return QTest::addRow("slave %d: %s", int(slave), name) << slave;
            };
            row("one noise byte") << QList<QByteArray>{QByteArray(1, '\0') + answer} << -1 << value;
            row("noise like an exception")
                << QList<QByteArray>{QByteArray::fromHex("0085") + answer} << -1 << value;
            // A header for the awaited slave and function with byte count 0xFF arrives alone,
            // ahead of the answer.
            row("noise announcing a long frame")
                << QList<QByteArray>{head + QByteArray::fromHex("03ff"), answer} << -1 << value;
            row("leading 0xFF") << QList<QByteArray>{QByteArray::fromHex("ff") + answer} << -1 << value;
            row("trailing noise") << QList<QByteArray>{answer + QByteArray::fromHex("008511")} << -1 << value;
            row("duplicated answer") << QList<QByteArray>{answer, answer} << -1 << value;
            row("foreign slave, then the answer") << QList<QByteArray>{foreign + answer} << -1 << value;
            row("bad CRC, then the answer") << QList<QByteArray>{badCrc, answer} << -1 << value;
            row("flipped byte count, then the answer")
                << QList<QByteArray>{flippedCount + answer} << -1 << value;
            row("stale echo, then the answer")
                << QList<QByteArray>{ModbusRtu::appendCrc(head + QByteArray::fromHex("060004 0000")) + answer}
                << -1 << value;
            row("exception") << QList<QByteArray>{QByteArray(1, '\0'), exception} << -1
                             << QStringList{QStringLiteral("exception 3 2 %1").arg(hex(exception))};
            // The request is cancelled before the first chunk, so the answer has nothing to answer
            // and nothing is delivered.
            row("answer after its timeout") << QList<QByteArray>{answer} << 0 << QStringList{};
            const QByteArray noisy = QByteArray(1, '\0') + answer;
            // Every split point of noise plus answer must give the same result, whatever the chunk
            // boundaries.
            for (int split = 1; split < noisy.size(); ++split)
                QTest::addRow("slave %d: noise and answer split at %d", int(slave), split)
                    << slave << QList<QByteArray>{noisy.left(split), noisy.mid(split)} << -1 << value;
        }
    }
    void resync()
    {
        QFETCH(quint8, slave);
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(int, cancelAt);
        QFETCH(QStringList, expected);
        ModbusRtu rtu;
        const ModbusRecorder *recorder = new ModbusRecorder(rtu);
        rtu.setSlaveAddress(slave);
        rtu.buildReadHoldingRegisters(2, 2);
        for (int i = 0; i < chunks.size(); ++i) {
            if (i == cancelAt)
                rtu.cancelRequest();
            rtu.feed(chunks.at(i));
        }
        QCOMPARE(delivered(recorder->events), expected);
        QVERIFY(!rtu.isWaiting());
        // After each row the buffer holds less than one maximum frame, so leftovers cannot pile
        // up.
        QVERIFY(rtu.bufferedBytes() < modbusanswer::maxFrameLength);
    }

    // A frame that answers another master's request on the same line is that
    // master's: no discard here.
    void framesForFellowMastersPassQuietly_data()
    {
        QTest::addColumn<QByteArray>("fellowRequest");
        QTest::addColumn<QByteArray>("received");
        QTest::addColumn<QStringList>("events");
        QTest::newRow("the fellow's answer")
            << QByteArray::fromHex("010300000001") << frame("0103020102") << QStringList();
        // The fellow's request goes to slave 2, and its answer from there is matched as well.
        QTest::newRow("the fellow's answer from its new address")
            << QByteArray::fromHex("020300000001") << frame("0203020102") << QStringList();
        // With no fellow request, the frame is discarded with the reason that no request is
        // waiting.
        QTest::newRow("nobody's answer") << QByteArray() << frame("0103020102")
                                         << QStringList{"discard 01 03 02 01 02 38 15 | 没有等待中的请求"};
    }
    void framesForFellowMastersPassQuietly()
    {
        QFETCH(QByteArray, fellowRequest);
        QFETCH(QByteArray, received);
        QFETCH(QStringList, events);
        ModbusRtu rtu;
        ModbusRtu fellow;
        rtu.setFellowMasters({&fellow});
        const ModbusRecorder *recorder = new ModbusRecorder(rtu);
        if (!fellowRequest.isEmpty())
            build(fellow, fellowRequest);
        rtu.feed(received);
        QCOMPARE(recorder->events, events);
    }

    // A run of noise is told once, with its length and only its first bytes.
    void aLongRunIsToldByItsFirstBytesAndLength()
    {
        ModbusRtu rtu;
        QSignalSpy discards(&rtu, &ModbusRtu::frameDiscarded);
        // 1000 bytes of 0x55 give one discard, which shows only reportedDiscardBytes of them.
        rtu.feed(QByteArray(1000, '\x55'));
        QCOMPARE(discards.count(), 1);
        QCOMPARE(discards.at(0).at(0).toByteArray(), QByteArray(ModbusRtu::reportedDiscardBytes, '\x55'));
        // The last four bytes wait: a frame may start among them.
        QCOMPARE(discards.at(0).at(2).toInt(), 996);
        QCOMPARE(rtu.bufferedBytes(), 4);
    }

    // Only the answer a request of this master still waits for tells that the
    // device answers in time: one after the timeout does not.
    void signOfLifeIsAnAnswerInTime_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<bool>("timedOut");
        QTest::addColumn<QByteArray>("received");
        QTest::addColumn<int>("signsOfLife");
        // A sign of life carries the slave address, which is 1 in every row that expects one.
        QTest::newRow("the answer in time")
            << QByteArray::fromHex("010300000001") << false << frame("0103020102") << 1;
        QTest::newRow("an exception in time")
            << QByteArray::fromHex("010300000001") << false << frame("018302") << 1;
        QTest::newRow("the answer after the timeout")
            << QByteArray::fromHex("010300000001") << true << frame("0103020102") << 0;
        QTest::newRow("a frame nobody asked for") << QByteArray() << false << frame("0103020102") << 0;
        // The request is for 2 registers at 5, but the frame holds one word, so it is not this
        // request's answer.
        QTest::newRow("an answer to another request")
            << QByteArray::fromHex("010300050002") << false << frame("0103020102") << 0;
    }
    void signOfLifeIsAnAnswerInTime()
    {
        QFETCH(QByteArray, request);
        QFETCH(bool, timedOut);
        QFETCH(QByteArray, received);
        QFETCH(int, signsOfLife);
        ModbusRtu rtu;
        QSignalSpy life(&rtu, &ModbusRtu::signOfLife);
        if (!request.isEmpty())
            build(rtu, request);
        if (timedOut)
            rtu.cancelRequest();
        rtu.feed(received);
        QCOMPARE(life.count(), signsOfLife);
        if (signsOfLife > 0)
            QCOMPARE(life.at(0).at(0).value<quint8>(), quint8(1));
    }

    // The answer to a fellow's long read arrives in pieces: it is waited for,
    // not taken apart as noise.
    void aFellowsAnswerInPiecesIsNotNoise()
    {
        ModbusRtu rtu;
        ModbusRtu fellow;
        rtu.setFellowMasters({&fellow});
        fellow.setFellowMasters({&rtu});
        const ModbusRecorder *recorder = new ModbusRecorder(rtu);
        QSignalSpy read(&fellow, &ModbusRtu::registersRead);
        fellow.buildReadHoldingRegisters(0, 36);
        // 0x48 is 72 data bytes for 36 registers, so 3 + 72 + 2 = 77 bytes, fed in 16-byte pieces
        // to both masters.
        const QByteArray answer =
            ModbusRtu::appendCrc(QByteArray::fromHex("010348") + QByteArray(72, '\x11'));
        for (int offset = 0; offset < answer.size(); offset += 16) {
            rtu.feed(answer.mid(offset, 16));
            fellow.feed(answer.mid(offset, 16));
        }
        QCOMPARE(recorder->events, QStringList());
        QCOMPARE(read.count(), 1);
    }

    void aNewRequestEmptiesTheBuffer()
    {
        ModbusRtu rtu;
        const ModbusRecorder *recorder = new ModbusRecorder(rtu);
        rtu.buildReadHoldingRegisters(0, 1);
        // Four bytes of an answer are buffered. The new request drops them, so the full answer
        // then parses with no discard.
        rtu.feed(QByteArray::fromHex("01030200"));
        rtu.buildReadHoldingRegisters(0, 1);
        rtu.feed(QByteArray::fromHex("010302002a399b"));
        QCOMPARE(recorder->events, (QStringList{"frame 01 03 02 00 2A 39 9B", "read 0: 42"}));
    }

    // The window's handlers send the next request from inside a signal; the
    // rest of the chunk must then be gone.
    void handlerSendingTheNextRequestEndsTheChunk()
    {
        ModbusRtu rtu;
        const ModbusRecorder *recorder = new ModbusRecorder(rtu);
        // The handler builds the next request while the first answer is being delivered. The
        // second answer and the 0a 2b still in the chunk are then dropped.
        connect(&rtu, &ModbusRtu::registersRead, &rtu, [&rtu] { rtu.buildReadHoldingRegisters(0, 1); });
        rtu.buildReadHoldingRegisters(0, 1);
        rtu.feed(QByteArray::fromHex("010302002a399b 010302002a399b 0a2b"));
        QCOMPARE(recorder->events, (QStringList{"frame 01 03 02 00 2A 39 9B", "read 0: 42"}));
        // This answer meets the new request and adds a frame event and a read event, giving 4 in
        // all.
        rtu.feed(QByteArray::fromHex("010302002a399b"));
        QCOMPARE(recorder->events.size(), 4);
    }

    // Each position is tried once: noise that keeps looking like a header
    // costs linear time (a quadratic parser would not finish here).
    void longNoiseBeforeAFrame_data()
    {
        QTest::addColumn<QByteArray>("pattern");
        QTest::newRow("unknown function") << QByteArray::fromHex("11");
        QTest::newRow("headers of the awaited answer") << QByteArray::fromHex("010302");
        QTest::newRow("headers of a long frame") << QByteArray::fromHex("0103ff");
    }
    void longNoiseBeforeAFrame()
    {
        QFETCH(QByteArray, pattern);
        // Noise is about 200000 bytes (199998 for the 3-byte patterns), fed in 64-byte chunks.
        const QByteArray noise = pattern.repeated(200000 / pattern.size());
        ModbusRtu rtu;
        int discarded = 0;
        int longestShown = 0;
        QList<quint16> read;
        connect(&rtu, &ModbusRtu::frameDiscarded, [&](const QByteArray &shown, const QString &, int length) {
            discarded += length;
            longestShown = qMax(longestShown, int(shown.size()));
        });
        connect(&rtu, &ModbusRtu::registersRead,
                [&read](quint16, const QList<quint16> &values) { read = values; });
        rtu.buildReadHoldingRegisters(0, 1);
        for (int offset = 0; offset < noise.size(); offset += 64)
            rtu.feed(noise.mid(offset, 64));
        rtu.feed(QByteArray::fromHex("010302002a399b"));
        // Each noise byte is counted in a discard length exactly once, and the answer not at all.
        QCOMPARE(discarded, noise.size());
        QVERIFY(longestShown <= ModbusRtu::reportedDiscardBytes);
        QCOMPARE(read, QList<quint16>{42});
    }

    void answerMatchesItsRequest_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("mismatch");
        const QByteArray readTwo = QByteArray::fromHex("0103001a0002");
        // 4 data bytes for 2 registers matches, and an empty mismatch text means isAnsweredBy is
        // true.
        QTest::newRow("read") << readTwo << frame("010304fffffff6") << QString();
        QTest::newRow("read, fewer words")
            << readTwo << frame("01030200ff") << QStringLiteral("2 个字节的数据，请求的是 2 个寄存器");
        QTest::newRow("exception to the read") << readTwo << frame("018302") << QString();
        QTest::newRow("echo to the read")
            << readTwo << frame("0106001a0002") << QStringLiteral("功能码 0x06，请求的是 0x03");
        QTest::newRow("single echo") << QByteArray::fromHex("010600180064") << frame("010600180064")
                                     << QString();
        // The echo names register 4 while 24 was written.
        QTest::newRow("single echo, other register")
            << QByteArray::fromHex("010600180064") << frame("010600040064")
            << QStringLiteral("回显 4 100，请求的是 24 100");
        QTest::newRow("multiple echo")
            << QByteArray::fromHex("0110000a000204000001f4") << frame("0110000a0002") << QString();
        QTest::newRow("multiple echo, other count")
            << QByteArray::fromHex("0110000a000204000001f4") << frame("0110000a0001")
            << QStringLiteral("回显 10 1，请求的是 10 2");
        // 0x86 is an exception to function 06, not to the 0x10 that was sent.
        QTest::newRow("exception to another function")
            << QByteArray::fromHex("0110000a000204000001f4") << frame("018603")
            << QStringLiteral("功能码 0x86，请求的是 0x10");
    }
    void answerMatchesItsRequest()
    {
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, answer);
        QFETCH(QString, mismatch);
        ModbusRtu rtu;
        build(rtu, request);
        QCOMPARE(modbusanswer::mismatch(rtu.outstandingRequest(), answer), mismatch);
        QCOMPARE(rtu.isAnsweredBy(answer), mismatch.isEmpty());
    }

    // Only a header that agrees with the request is waited for.
    void plausibleAnswerLength_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("length");
        const QByteArray readAll = QByteArray::fromHex("010300000024");
        // 77 is 3 header bytes + 72 data bytes + 2 CRC bytes. An exception is always 5 bytes.
        QTest::newRow("read-all answer") << readAll << QByteArray::fromHex("010348") << 77;
        QTest::newRow("exception") << readAll << QByteArray::fromHex("0183") << 5;
        // A length of 0 means the header cannot start the awaited answer.
        QTest::newRow("other byte count") << readAll << QByteArray::fromHex("0103ff") << 0;
        QTest::newRow("other slave") << readAll << QByteArray::fromHex("050348") << 0;
        // The echo of a single write is the 6 request bytes plus 2 CRC bytes.
        QTest::newRow("echo so far") << QByteArray::fromHex("010600050002") << QByteArray::fromHex("01060005")
                                     << 8;
        QTest::newRow("echo of another register")
            << QByteArray::fromHex("010600050002") << QByteArray::fromHex("01060006") << 0;
        // 0x80 registers would need 256 data bytes, more than a one-byte count can hold.
        QTest::newRow("more registers than a byte count holds")
            << QByteArray::fromHex("010300000080") << QByteArray::fromHex("010300") << 0;
    }
    void plausibleAnswerLength()
    {
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, bytes);
        QFETCH(int, length);
        ModbusRtu rtu;
        build(rtu, request);
        QCOMPARE(modbusanswer::plausibleAnswerLength(rtu.outstandingRequest(), bytes, 0), length);
    }
};

QTEST_APPLESS_MAIN(TestModbusRtu)
#include "tst_modbusrtu.moc"
