/*
 * Tests the Modbus RTU master: its CRC-16, its request builders, and the parser that turns fed
 * byte chunks into signals. ModbusRecorder turns those signals into text events. Each build call
 * remembers its start address, and the next read answer is reported at that address. Data rows
 * cover answers split across chunks or packed into one, leading noise, exceptions, wrong slaves,
 * bad CRCs and short input. Separate tests cover clearing the buffer, including from inside a
 * signal handler, and very long noise.
 */
#include "modbus/modbusrtu.h"
#include "support/modbusrecorder.h"

#include <QSignalSpy>
#include <QtTest>

class TestModbusRtu : public QObject
{
    Q_OBJECT

    // Feeds the chunks to a fresh master for slave 1 whose last request read
    // from requestStart, and returns what it signalled.
    static QStringList parse(const QList<QByteArray> &chunks, quint16 requestStart = 0)
    {
        ModbusRtu rtu;
        const ModbusRecorder *recorder = new ModbusRecorder(rtu);
        // The request sets the start that the "read N:" events report. The slave address stays at
        // its default, which the wrong-slave row shows is 1.
        rtu.buildReadHoldingRegisters(requestStart, 1);
        for (const QByteArray &chunk : chunks)
            rtu.feed(chunk);
        return recorder->events;
    }

private slots:
    void crc16_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<quint16>("crc");
        // 0x4B37 is the standard check value of CRC-16/Modbus. Empty input leaves the register at
        // its initial 0xFFFF.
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

    void appendCrcPutsLowByteFirst()
    {
        // The CRC 0x0A84 of this request is appended as 84 0A, low byte first.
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
        QTest::newRow("read all 36") << quint8(1) << 0x03 << quint16(0) << QList<quint16>{36}
                                     << QByteArray::fromHex("01030000002445d1");
        QTest::newRow("read back 2 at 0x1a") << quint8(1) << 0x03 << quint16(0x1A) << QList<quint16>{2}
                                             << QByteArray::fromHex("0103001a0002e5cc");
        QTest::newRow("read 1 at 5 from slave 7") << quint8(7) << 0x03 << quint16(5) << QList<quint16>{1}
                                                  << QByteArray::fromHex("070300050001946d");
        QTest::newRow("write 2 to 5") << quint8(1) << 0x06 << quint16(5) << QList<quint16>{2}
                                      << QByteArray::fromHex("010600050002180a");
        // -10 as a 32-bit two's complement value is 0xFFFFFFF6. It is split into the words 0xFFFF
        // and 0xFFF6, high word first, and the frame carries count 2 and byte count 04.
        QTest::newRow("write -10 at 0x1a")
            << quint8(1) << 0x10 << quint16(0x1A) << QList<quint16>{0xFFFF, 0xFFF6}
            << QByteArray::fromHex("0110001a000204fffffff6b34e");
        // 100000 is 0x000186A0, so the words are 0x0001 and 0x86A0.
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
        // Any function other than 0x03 or 0x06, here 0x10, goes to the multiple-register builder.
        if (function == 0x03)
            QCOMPARE(rtu.buildReadHoldingRegisters(start, values.first()), frame);
        else if (function == 0x06)
            QCOMPARE(rtu.buildWriteSingleRegister(start, values.first()), frame);
        else
            QCOMPARE(rtu.buildWriteMultipleRegisters(start, values), frame);
    }

    void parsing_data()
    {
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<quint16>("requestStart");
        QTest::addColumn<QStringList>("events");
        // Slave 1, function 03, byte count 2 and the word 0x002A give the value 42, followed by
        // the CRC bytes 39 9B.
        const QByteArray read42 = QByteArray::fromHex("010302002a399b");
        const QByteArray singleEcho = QByteArray::fromHex("010600050002180a");

        QTest::newRow("two responses in one chunk")
            << QList<QByteArray>{read42 + singleEcho} << quint16(0)
            << QStringList{"frame 01 03 02 00 2A 39 9B", "read 0: 42", "frame 01 06 00 05 00 02 18 0A",
                           "single 5 2"};
        // Byte count 4 holds the words 0x0001 and 0x86A0, which is 1 and 34464. They are reported
        // at start 0x1A, which is 26.
        QTest::newRow("split over three chunks")
            << QList<QByteArray>{QByteArray::fromHex("01"), QByteArray::fromHex("030400"),
                                 QByteArray::fromHex("0186a0c9eb")}
            << quint16(0x1A) << QStringList{"frame 01 03 04 00 01 86 A0 C9 EB", "read 26: 1 34464"};
        // Each noise byte is discarded on its own. The reason names the byte after it as the
        // unknown function code, until 01 03 lines up as a frame.
        QTest::newRow("leading noise, one byte at a time")
            << QList<QByteArray>{QByteArray::fromHex("0a2b3c") + read42} << quint16(0)
            << QStringList{"discard 0A | 未知功能码 0x2b", "discard 2B | 未知功能码 0x3c",
                           "discard 3C | 未知功能码 0x01", "frame 01 03 02 00 2A 39 9B", "read 0: 42"};
        // Function 0x83 is an exception answer to 0x03. The event gives 3 and exception code 2,
        // followed by the raw frame.
        QTest::newRow("exception") << QList<QByteArray>{QByteArray::fromHex("018302c0f1")} << quint16(0)
                                   << QStringList{"frame 01 83 02 C0 F1", "exception 3 2 01 83 02 C0 F1"};
        QTest::newRow("byte count 0") << QList<QByteArray>{QByteArray::fromHex("01030020f0")} << quint16(0)
                                      << QStringList{"frame 01 03 00 20 F0", "read 0:"};
        // A byte count of 3 yields only the one whole word, 42. The spare byte still counts toward
        // the frame that passes the CRC check.
        QTest::newRow("odd byte count")
            << QList<QByteArray>{QByteArray::fromHex("010303002a071b2c")} << quint16(0)
            << QStringList{"frame 01 03 03 00 2A 07 1B 2C", "read 0: 42"};
        QTest::newRow("read input registers")
            << QList<QByteArray>{QByteArray::fromHex("0104020007f8f2")} << quint16(3)
            << QStringList{"frame 01 04 02 00 07 F8 F2", "read 3: 7"};
        QTest::newRow("write multiple echo")
            << QList<QByteArray>{QByteArray::fromHex("0110001a0002600f")} << quint16(0)
            << QStringList{"frame 01 10 00 1A 00 02 60 0F", "multiple 26 2"};
        // A function 05 echo is announced as a frame but produces no decoded event.
        QTest::newRow("write coil echo only announced")
            << QList<QByteArray>{QByteArray::fromHex("01050001ff00ddfa")} << quint16(0)
            << QStringList{"frame 01 05 00 01 FF 00 DD FA"};
        // On a slave mismatch, all seven bytes are dropped as one frame, and both addresses are
        // named.
        QTest::newRow("wrong slave")
            << QList<QByteArray>{QByteArray::fromHex("020302002a7d9b")} << quint16(0)
            << QStringList{"discard 02 03 02 00 2A 7D 9B | 从机地址不匹配（期望 1，收到 2）"};
        // The bad CRC drops all seven bytes of that frame at once, so the valid copy that follows
        // parses.
        QTest::newRow("bad crc drops the whole frame")
            << QList<QByteArray>{QByteArray::fromHex("010302002a399c") + read42} << quint16(0)
            << QStringList{"discard 01 03 02 00 2A 39 9C | CRC 校验失败", "frame 01 03 02 00 2A 39 9B",
                           "read 0: 42"};
        QTest::newRow("exception with bad crc")
            << QList<QByteArray>{QByteArray::fromHex("018302c0f2")} << quint16(0)
            << QStringList{"discard 01 83 02 C0 F2 | CRC 校验失败"};
        // Since 0x90 has its high bit set, five bytes are taken as an exception frame and fail the
        // CRC check. The four bytes left over are fewer than five, so no event follows.
        QTest::newRow("high noise byte in function position")
            << QList<QByteArray>{QByteArray::fromHex("0090") + read42} << quint16(0)
            << QStringList{"discard 00 90 01 03 02 | CRC 校验失败"};
        // Fewer than five bytes are kept unparsed, and no event is produced.
        QTest::newRow("fewer than five bytes wait")
            << QList<QByteArray>{QByteArray::fromHex("0a2b3c4d")} << quint16(0) << QStringList{};
    }
    void parsing()
    {
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(quint16, requestStart);
        QFETCH(QStringList, events);
        QCOMPARE(parse(chunks, requestStart), events);
    }

    void clearBufferDropsAPartialFrame()
    {
        ModbusRtu rtu;
        const ModbusRecorder *recorder = new ModbusRecorder(rtu);
        // Byte count 4 needs nine bytes, but only five arrive. Without clearBuffer, the next
        // frame's bytes would be read as the rest of this frame.
        rtu.feed(QByteArray::fromHex("0103040001"));
        rtu.clearBuffer();
        rtu.feed(QByteArray::fromHex("010302002a399b"));
        QCOMPARE(recorder->events, (QStringList{"frame 01 03 02 00 2A 39 9B", "read 0: 42"}));
    }

    // The window's handlers clear the buffer and send the next request from
    // inside a signal; the rest of the chunk must then be gone.
    void handlerClearingTheBufferEndsTheChunk()
    {
        ModbusRtu rtu;
        const ModbusRecorder *recorder = new ModbusRecorder(rtu);
        connect(&rtu, &ModbusRtu::registersRead, &rtu, [&rtu] { rtu.clearBuffer(); });
        // fromHex skips the spaces. The handler clears the buffer after the first frame, so the
        // second copy and the trailing noise produce nothing.
        rtu.feed(QByteArray::fromHex("010302002a399b 010302002a399b 0a2b"));
        QCOMPARE(recorder->events, (QStringList{"frame 01 03 02 00 2A 39 9B", "read 0: 42"}));
        rtu.feed(QByteArray::fromHex("010302002a399b"));
        // Two more events, a frame and a read, show that the master still parses after the cleared
        // chunk.
        QCOMPARE(recorder->events.size(), 4);
    }

    void longNoiseBeforeAFrame()
    {
        const int noiseLength = 200000;
        ModbusRtu rtu;
        int discarded = 0;
        QList<quint16> read;
        connect(&rtu, &ModbusRtu::frameDiscarded,
                [&discarded](const QByteArray &frame) { discarded += frame.size(); });
        connect(&rtu, &ModbusRtu::registersRead,
                [&read](quint16, const QList<quint16> &values) { read = values; });
        rtu.feed(QByteArray(noiseLength, '\x11') + QByteArray::fromHex("010302002a"));
        rtu.feed(QByteArray::fromHex("399b"));
        // The discarded byte total must equal the noise length exactly: no noise byte is kept or
        // counted twice. The frame split across the two feeds must still decode.
        QCOMPARE(discarded, noiseLength);
        QCOMPARE(read, QList<quint16>{42});
    }

    void builderRemembersStartForTheAnswer()
    {
        ModbusRtu rtu;
        QSignalSpy spy(&rtu, &ModbusRtu::registersRead);
        // A write-single build also records start 9, so the read answer that follows is reported
        // at 9.
        rtu.buildWriteSingleRegister(9, 1);
        rtu.feed(QByteArray::fromHex("010302002a399b"));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).value<quint16>(), quint16(9));
        QCOMPARE(spy.at(0).at(1).value<QList<quint16>>(), QList<quint16>{42});
    }
};

// No QApplication is created, since these tests use neither widgets nor an event loop.
QTEST_APPLESS_MAIN(TestModbusRtu)
#include "tst_modbusrtu.moc"
