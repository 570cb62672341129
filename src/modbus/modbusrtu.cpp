/*
 * Builds request frames for the configured slave and turns the received stream into checked
 * frames. Each build records the function, start and count, so a read answer, which carries no
 * register number, is reported against the latest request built. feed appends bytes, takes frames
 * while parseNextFrame makes progress and compacts once. Every framed response is checked for CRC,
 * then for address, before frameReceived and its typed signal; a failure becomes frameDiscarded.
 */
#include "modbus/modbusrtu.h"

#include <array>

namespace {

// The shortest response is an exception: address, function, code and two CRC bytes.
constexpr int minimumFrameLength = 5;

// Built at compile time: for each byte value, the CRC register after shifting that byte through
// eight steps, so crc16 does one lookup per byte.
constexpr std::array<quint16, 256> makeCrcTable()
{
    std::array<quint16, 256> table{};
    for (int byte = 0; byte < 256; ++byte) {
        quint16 crc = quint16(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? quint16((crc >> 1) ^ 0xA001) : quint16(crc >> 1);
        table[size_t(byte)] = crc;
    }
    return table;
}

constexpr std::array<quint16, 256> crcTable = makeCrcTable();

// The cast to quint8 keeps bytes above 0x7F from sign-extending into the shifts.
quint8 byteAt(const QByteArray &bytes, int index)
{
    return quint8(bytes.at(index));
}

quint16 wordAt(const QByteArray &bytes, int index)
{
    // Register words are sent high byte first.
    return quint16((byteAt(bytes, index) << 8) | byteAt(bytes, index + 1));
}

void appendWord(QByteArray &bytes, quint16 word)
{
    bytes.append(char(word >> 8));
    bytes.append(char(word & 0xFF));
}

// Length of the response that starts with this function byte, or 0 when the
// function is not one this master understands.
int expectedLength(quint8 function, quint8 thirdByte)
{
    // Any function with the top bit set is an exception answer of fixed length 5.
    if (function & 0x80)
        return 5;
    switch (function) {
    case 0x03:
    case 0x04:
        // The third byte is the data byte count: address, function, count, data and CRC. Reading 2
        // registers gives count 4, so 9 bytes.
        return thirdByte + 5;
    case 0x05:
    case 0x06:
    case 0x0F:
    case 0x10:
        // These answers echo two words: 2 + 4 + 2 CRC bytes = 8.
        return 8;
    default:
        // Zero makes parseNextFrame skip one byte and look for a frame start again.
        return 0;
    }
}

} // namespace

ModbusRtu::ModbusRtu(QObject *parent) : QObject(parent) {}

void ModbusRtu::setSlaveAddress(quint8 address)
{
    slaveAddr = address;
}

quint8 ModbusRtu::slaveAddress() const
{
    return slaveAddr;
}

quint16 ModbusRtu::crc16(const QByteArray &data)
{
    quint16 crc = 0xFFFF;
    for (const char c : data)
        crc = quint16((crc >> 8) ^ crcTable[(crc ^ quint8(c)) & 0xFF]);
    return crc;
}

QByteArray ModbusRtu::appendCrc(const QByteArray &data)
{
    const quint16 crc = crc16(data);
    QByteArray frame = data;
    // The CRC goes out low byte first, and acceptFrame reads it back in the same order.
    frame.append(char(crc & 0xFF));
    frame.append(char(crc >> 8));
    return frame;
}

void ModbusRtu::rememberRequest(quint8 function, quint16 start, quint16 count)
{
    lastFunction = function;
    lastStartReg = start;
    lastCount = count;
}

QByteArray ModbusRtu::requestHeader(quint8 function, quint16 first, quint16 second) const
{
    QByteArray frame;
    frame.append(char(slaveAddr));
    frame.append(char(function));
    appendWord(frame, first);
    appendWord(frame, second);
    return frame;
}

QByteArray ModbusRtu::buildReadHoldingRegisters(quint16 start, quint16 count)
{
    // The request is 8 bytes: address, function, start, count and CRC.
    rememberRequest(0x03, start, count);
    return appendCrc(requestHeader(0x03, start, count));
}

QByteArray ModbusRtu::buildWriteSingleRegister(quint16 reg, quint16 value)
{
    rememberRequest(0x06, reg, 1);
    // The second word is the value itself; one register is remembered as the count.
    return appendCrc(requestHeader(0x06, reg, value));
}

QByteArray ModbusRtu::buildWriteMultipleRegisters(quint16 start, const QList<quint16> &values)
{
    const quint16 count = quint16(values.size());
    rememberRequest(0x10, start, count);
    QByteArray frame = requestHeader(0x10, start, count);
    // The byte count follows the header: 3 values give 6, so the frame is 7 + 6 + 2 = 15 bytes.
    frame.append(char(quint8(2 * count)));
    for (const quint16 value : values)
        appendWord(frame, value);
    return appendCrc(frame);
}

void ModbusRtu::feed(const QByteArray &data)
{
    rxBuffer.append(data);
    // Each call consumes a frame or a byte, so the loop stops only when the bytes left cannot yet
    // form a frame.
    while (parseNextFrame()) {
    }
    compactBuffer();
}

void ModbusRtu::clearBuffer()
{
    rxBuffer.clear();
    rxOffset = 0;
}

// Consumed bytes are only dropped once per feed, so sliding through long noise
// one byte at a time stays linear instead of moving the rest of the buffer
// for every byte.
void ModbusRtu::compactBuffer()
{
    rxBuffer.remove(0, rxOffset);
    rxOffset = 0;
}

// Handles one frame or one skipped byte from the front of the buffer; false
// when more bytes are needed. Handlers run inside the emits and may clear the
// buffer, so its state is read afresh on every call.
bool ModbusRtu::parseNextFrame()
{
    // Only bytes past rxOffset count; earlier ones were consumed in this feed.
    const int available = rxBuffer.size() - rxOffset;
    if (available < minimumFrameLength)
        return false;
    // Offsets 1 and 2 are readable because at least 5 bytes are available.
    const quint8 function = byteAt(rxBuffer, rxOffset + 1);
    const int length = expectedLength(function, byteAt(rxBuffer, rxOffset + 2));
    if (length == 0) {
        const QByteArray skipped = rxBuffer.mid(rxOffset, 1);
        // One stray byte before a real frame costs one step here; the next call starts at the
        // following byte.
        ++rxOffset;
        emit frameDiscarded(skipped, tr("未知功能码 0x%1").arg(function, 2, 16, QLatin1Char('0')));
        return true;
    }
    // A known header with too few bytes waits for the next feed, e.g. a 9-byte read answer with
    // only 6 bytes in.
    if (available < length)
        return false;
    const QByteArray frame = rxBuffer.mid(rxOffset, length);
    // The offset moves before acceptFrame emits, so a handler that clears the buffer leaves a
    // consistent empty state for the next call.
    rxOffset += length;
    acceptFrame(frame);
    return true;
}

void ModbusRtu::acceptFrame(const QByteArray &frame)
{
    const int payload = frame.size() - 2;
    const quint16 received = quint16(byteAt(frame, payload) | (byteAt(frame, payload + 1) << 8));
    // A bad CRC discards the whole computed length, not one byte.
    if (crc16(frame.left(payload)) != received) {
        emit frameDiscarded(frame, tr("CRC 校验失败"));
        return;
    }
    const quint8 address = byteAt(frame, 0);
    if (address != slaveAddr) {
        emit frameDiscarded(frame, tr("从机地址不匹配（期望 %1，收到 %2）").arg(slaveAddr).arg(address));
        return;
    }
    // frameReceived comes before the typed signal, for every frame that passed both checks.
    emit frameReceived(frame);
    dispatch(frame);
}

void ModbusRtu::dispatch(const QByteArray &frame)
{
    const quint8 function = byteAt(frame, 1);
    if (function & 0x80) {
        emit exceptionReceived(quint8(function & 0x7F), byteAt(frame, 2), frame);
        return;
    }
    switch (function) {
    case 0x03:
    case 0x04: {
        // Half the byte count gives the words; an odd count drops the last byte.
        const int wordCount = byteAt(frame, 2) / 2;
        QList<quint16> values;
        values.reserve(wordCount);
        for (int i = 0; i < wordCount; ++i)
            values.append(wordAt(frame, 3 + 2 * i));
        // The start register comes from the latest request built, not from the frame.
        emit registersRead(lastStartReg, values);
        return;
    }
    case 0x06:
        // The echo carries the register and the value written.
        emit writeSingleDone(wordAt(frame, 2), wordAt(frame, 4));
        return;
    case 0x10:
        // The echo carries the start register and the number of registers written.
        emit writeMultipleDone(wordAt(frame, 2), wordAt(frame, 4));
        return;
    default:
        return; // 0x05 and 0x0F: frameReceived only
    }
}
