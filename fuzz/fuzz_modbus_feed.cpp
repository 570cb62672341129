// libFuzzer target for ModbusRtu::feed: the outstanding requests of two
// masters fed the same bytes, the chunking and the bytes themselves come from
// the input. Every delivered answer must match the request it was delivered
// for (checked here independently of the master's own matching) and carry a
// valid CRC; each request is answered at most once; the buffer stays below
// one longest frame.
//
// Input: a header per master (slave, kind, start, quantity or value), then
// records of one control byte and a chunk: control 0xFF ends the first
// master's request (a timeout), 0xFE makes it ask again; otherwise its low
// six bits are the chunk's length.
#include "core/modbus/modbusrtu.h"

#include <QVector>

#include <cstdio>
#include <cstdlib>

namespace {

void require(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

// Bit by bit, apart from the master's table.
quint16 referenceCrc(const QByteArray &bytes, int length)
{
    quint16 crc = 0xFFFF;
    for (int i = 0; i < length; ++i) {
        crc ^= quint8(bytes.at(i));
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? quint16((crc >> 1) ^ 0xA001) : quint16(crc >> 1);
    }
    return crc;
}

quint16 wordAt(const QByteArray &bytes, int index)
{
    return quint16(quint8(bytes.at(index)) << 8 | quint8(bytes.at(index + 1)));
}

class Input
{
public:
    Input(const uint8_t *data, size_t size) : data(data), size(size) {}
    bool atEnd() const { return offset >= size; }
    uint8_t byte() { return atEnd() ? 0 : data[offset++]; }
    quint16 word() { return quint16(byte() << 8 | byte()); }
    QByteArray bytes(size_t count)
    {
        const size_t taken = std::min(count, size - offset);
        const QByteArray chunk(reinterpret_cast<const char *>(data + offset), int(taken));
        offset += taken;
        return chunk;
    }

private:
    const uint8_t *data;
    size_t size;
    size_t offset = 0;
};

// One master and the request it was last asked to send.
struct Watched
{
    ModbusRtu rtu;
    quint8 slave = 1;
    quint8 kind = 0; // 0 read, 1 single write, 2 multiple write, 3 nothing
    quint16 start = 0;
    quint16 second = 0; // quantity, or the value of a single write
    bool waiting = false;
    bool frameSeen = false;

    void ask()
    {
        rtu.setSlaveAddress(slave);
        switch (kind) {
        case 0:
            rtu.buildReadHoldingRegisters(start, second % 130);
            break;
        case 1:
            rtu.buildWriteSingleRegister(start, second);
            break;
        case 2:
            rtu.buildWriteMultipleRegisters(start, QVector<quint16>(second % 5 + 1, second).toList());
            break;
        default:
            rtu.cancelRequest();
            waiting = false;
            return;
        }
        waiting = true;
    }

    quint8 function() const
    {
        static const quint8 functions[] = {0x03, 0x06, 0x10};
        return functions[kind];
    }
    quint16 quantity() const
    {
        if (kind == 0)
            return second % 130;
        return kind == 1 ? 1 : second % 5 + 1;
    }

    // Called with every frame the master delivers.
    void checkAnswer(const QByteArray &frame)
    {
        require(waiting && !frameSeen, "an answer without a request waiting for it");
        frameSeen = true;
        waiting = false;
        require(frame.size() >= 5, "a frame shorter than five bytes");
        const int payload = frame.size() - 2;
        const quint16 crc = quint16(quint8(frame.at(payload)) | quint8(frame.at(payload + 1)) << 8);
        require(referenceCrc(frame, payload) == crc, "a delivered frame with a wrong CRC");
        require(quint8(frame.at(0)) == slave, "an answer from another slave");
        const quint8 answered = quint8(frame.at(1));
        if (answered & 0x80) {
            require(answered == (function() | 0x80) && frame.size() == 5, "an exception to another function");
            return;
        }
        require(answered == function(), "an answer to another function");
        if (kind == 0) {
            require(quint8(frame.at(2)) == 2 * quantity() && frame.size() == 5 + 2 * quantity(),
                    "a read answer of another length");
            return;
        }
        require(frame.size() == 8 && wordAt(frame, 2) == start &&
                    wordAt(frame, 4) == (kind == 1 ? second : quantity()),
                "an echo of another write");
    }

    void connect()
    {
        QObject::connect(&rtu, &ModbusRtu::frameReceived,
                         [this](const QByteArray &frame) { checkAnswer(frame); });
        QObject::connect(&rtu, &ModbusRtu::registersRead,
                         [this](quint16 first, const QList<quint16> &values) {
                             require(frameSeen && kind == 0 && first == start && values.size() == quantity(),
                                     "values of another read");
                         });
        QObject::connect(&rtu, &ModbusRtu::writeSingleDone, [this](quint16 reg, quint16 value) {
            require(frameSeen && kind == 1 && reg == start && value == second,
                    "another single write confirmed");
        });
        QObject::connect(&rtu, &ModbusRtu::writeMultipleDone, [this](quint16 first, quint16 count) {
            require(frameSeen && kind == 2 && first == start && count == quantity(),
                    "another multiple write confirmed");
        });
        QObject::connect(
            &rtu, &ModbusRtu::exceptionReceived, [this](quint8 function, quint8, const QByteArray &) {
                require(frameSeen && function == this->function(), "an exception for another function");
            });
    }

    // A fresh exchange: what the previous input left behind is gone.
    void readHeader(Input &input)
    {
        rtu.clearBuffer();
        slave = input.byte();
        kind = input.byte() % 4;
        start = input.word();
        second = input.word();
        ask();
        frameSeen = false;
    }
};

// Built once: creating QObjects for every input would cost most of the time.
struct Bus
{
    Watched first;
    Watched second;
    Bus()
    {
        first.connect();
        second.connect();
        first.rtu.setFellowMasters({&second.rtu});
        second.rtu.setFellowMasters({&first.rtu});
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Bus bus;
    Watched &first = bus.first;
    Watched &second = bus.second;
    Input input(data, size);
    first.readHeader(input);
    second.readHeader(input);

    while (!input.atEnd()) {
        const uint8_t control = input.byte();
        if (control == 0xFF) {
            first.rtu.cancelRequest();
            first.waiting = false;
            continue;
        }
        if (control == 0xFE) {
            first.ask();
            first.frameSeen = false;
            continue;
        }
        const QByteArray chunk = input.bytes(control & 0x3F);
        first.rtu.feed(chunk);
        second.rtu.feed(chunk);
        require(first.rtu.bufferedBytes() < modbusanswer::maxFrameLength, "the buffer grows past one frame");
        require(second.rtu.bufferedBytes() < modbusanswer::maxFrameLength, "the buffer grows past one frame");
        require(first.rtu.isWaiting() == first.waiting && second.rtu.isWaiting() == second.waiting,
                "a request ended without being answered");
    }
    return 0;
}
