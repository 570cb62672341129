#include "core/modbus/modbusrtu.h"

#include <QMetaMethod>
#include <QTimer>
#include <QTimerEvent>

#include <algorithm>
#include <array>
#include <utility>

namespace {

constexpr int minimumFrameLength = 5;
// Room for the longest frame and a little more, kept between feeds.
constexpr int retainedBufferBytes = 1024;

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

quint16 crcOf(const char *data, int length)
{
    quint16 crc = 0xFFFF;
    for (int i = 0; i < length; ++i)
        crc = quint16((crc >> 8) ^ crcTable[(crc ^ quint8(data[i])) & 0xFF]);
    return crc;
}

quint8 byteAt(const QByteArray &bytes, int index)
{
    return quint8(bytes.at(index));
}

quint16 wordAt(const QByteArray &bytes, int index)
{
    return quint16((byteAt(bytes, index) << 8) | byteAt(bytes, index + 1));
}

void appendWord(QByteArray &bytes, quint16 word)
{
    bytes.append(char(word >> 8));
    bytes.append(char(word & 0xFF));
}

// Candidate lengths of a frame at one position, shortest first, without repeats.
class Lengths
{
public:
    void add(int length)
    {
        if (length <= 0 || count == int(values.size()) || std::find(begin(), end(), length) != end())
            return;
        values[size_t(count++)] = length;
        std::sort(begin(), end());
    }
    const int *begin() const { return values.data(); }
    const int *end() const { return values.data() + count; }
    int *begin() { return values.data(); }
    int *end() { return values.data() + count; }

private:
    std::array<int, 12> values{};
    int count = 0;
};

} // namespace

ModbusRtu::ModbusRtu(QObject *parent) : QObject(parent)
{
    clock.start();
}

void ModbusRtu::setTransport(Transport bytesOut)
{
    transport = std::move(bytesOut);
}

ModbusReply *ModbusRtu::sendRead(quint16 start, quint16 count, int timeoutMs)
{
    return send(buildReadHoldingRegisters(start, count), timeoutMs);
}

ModbusReply *ModbusRtu::sendWriteSingle(quint16 reg, quint16 value, int timeoutMs)
{
    return send(buildWriteSingleRegister(reg, value), timeoutMs);
}

ModbusReply *ModbusRtu::sendWriteMultiple(quint16 start, const QList<quint16> &values, int timeoutMs)
{
    return send(buildWriteMultipleRegisters(start, values), timeoutMs);
}

ModbusReply *ModbusRtu::sendRaw(const QByteArray &bytes, int timeoutMs)
{
    return adoptRequest(bytes) ? send(bytes, timeoutMs) : nullptr;
}

// The builder has made the request outstanding and cancelled an earlier one.
ModbusReply *ModbusRtu::send(const QByteArray &frame, int timeoutMs)
{
    auto *reply = new ModbusReply(outstanding, frame, this);
    pending = reply;
    emit sending(frame);
    if (transport && transport(frame)) {
        startAnswerDeadline(timeoutMs > 0 ? timeoutMs : answerTimeoutMs);
        return reply;
    }
    pending = nullptr;
    reply->sent = false;
    cancelRequest();
    QTimer::singleShot(0, reply, [reply] { reply->finish(ModbusReply::Result::LinkLost); });
    return reply;
}

// The timer armed for an earlier request serves when it fires no later than
// this deadline; it is armed again for the rest then.
void ModbusRtu::startAnswerDeadline(int timeoutMs)
{
    answerDeadlineMs = clock.elapsed() + timeoutMs;
    if (!answerTimer.isActive() || timerArmedUntilMs > answerDeadlineMs)
        armAnswerTimer(answerDeadlineMs);
}

void ModbusRtu::armAnswerTimer(qint64 untilMs)
{
    timerArmedUntilMs = untilMs;
    answerTimer.start(int(qMax<qint64>(0, untilMs - clock.elapsed())), this);
}

void ModbusRtu::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != answerTimer.timerId()) {
        QObject::timerEvent(event);
        return;
    }
    if (answerDeadlineMs >= 0 && clock.elapsed() < answerDeadlineMs) {
        armAnswerTimer(answerDeadlineMs);
        return;
    }
    answerTimer.stop();
    if (std::exchange(answerDeadlineMs, -1) >= 0)
        giveUpPending(ModbusReply::Result::Timeout);
}

void ModbusRtu::linkLost()
{
    giveUpPending(ModbusReply::Result::LinkLost);
}

// The request is cancelled, so a late answer is discarded, before its reply
// tells why it ended.
void ModbusRtu::giveUpPending(ModbusReply::Result result)
{
    const QPointer<ModbusReply> reply = std::exchange(pending, nullptr);
    cancelRequest();
    if (reply)
        reply->finish(result);
}

void ModbusRtu::finishPending(ModbusReply::Result result)
{
    answerDeadlineMs = -1;
    if (const QPointer<ModbusReply> reply = std::exchange(pending, nullptr))
        reply->finish(result);
}

void ModbusRtu::setSlaveAddress(quint8 address)
{
    slaveAddr = address;
}

quint8 ModbusRtu::slaveAddress() const
{
    return slaveAddr;
}

int ModbusRtu::frameGapMs(int baud)
{
    if (baud <= 0 || baud > 19200)
        return 2;
    const int gapBitsTimesMs = 35 * 11 * 100; // 3.5 characters of 11 bits, in bit·ms
    return (gapBitsTimesMs + baud - 1) / baud;
}

quint16 ModbusRtu::crc16(const QByteArray &data)
{
    return crcOf(data.constData(), data.size());
}

QByteArray ModbusRtu::appendCrc(const QByteArray &data)
{
    const quint16 crc = crc16(data);
    QByteArray frame = data;
    frame.append(char(crc & 0xFF));
    frame.append(char(crc >> 8));
    return frame;
}

QByteArray ModbusRtu::startRequest(const ModbusRequest &request, const QByteArray &frame)
{
    makeOutstanding(request);
    return appendCrc(frame);
}

void ModbusRtu::makeOutstanding(const ModbusRequest &request)
{
    clearBuffer();
    finishPending(ModbusReply::Result::Cancelled);
    if (outstanding.isSet())
        emit requestCancelled();
    outstanding = request;
    emit requestStarted();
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
    return startRequest({slaveAddr, 0x03, start, count, 0}, requestHeader(0x03, start, count));
}

QByteArray ModbusRtu::buildWriteSingleRegister(quint16 reg, quint16 value)
{
    return startRequest({slaveAddr, 0x06, reg, 1, value}, requestHeader(0x06, reg, value));
}

QByteArray ModbusRtu::buildWriteMultipleRegisters(quint16 start, const QList<quint16> &values)
{
    const quint16 count = quint16(values.size());
    QByteArray frame = requestHeader(0x10, start, count);
    frame.append(char(quint8(2 * count)));
    for (const quint16 value : values)
        appendWord(frame, value);
    return startRequest({slaveAddr, 0x10, start, count, 0}, frame);
}

bool ModbusRtu::crcHolds(const QByteArray &frame)
{
    const int length = frame.size();
    return length >= 4 && crcOf(frame.constData(), length - 2) ==
                              quint16(byteAt(frame, length - 2) | (byteAt(frame, length - 1) << 8));
}

// A whole request as the builders make it, with its CRC, for a slave that
// answers. A write of several registers carries a byte count and its values,
// twice its register count.
ModbusRequest ModbusRtu::requestIn(const QByteArray &bytes)
{
    constexpr int fixedLength = 8; // slave, function, two words, CRC
    if (bytes.size() < fixedLength || byteAt(bytes, 0) == 0 || !crcHolds(bytes))
        return {};
    const quint8 slave = byteAt(bytes, 0);
    const quint16 first = wordAt(bytes, 2);
    const quint16 second = wordAt(bytes, 4);
    switch (byteAt(bytes, 1)) {
    case 0x03:
        if (bytes.size() == fixedLength)
            return {slave, 0x03, first, second, 0};
        return {};
    case 0x06:
        if (bytes.size() == fixedLength)
            return {slave, 0x06, first, 1, second};
        return {};
    case 0x10: {
        const int byteCount = byteAt(bytes, 6);
        if (second > 0 && byteCount == 2 * second && bytes.size() == fixedLength + 1 + byteCount)
            return {slave, 0x10, first, second, 0};
        return {};
    }
    default:
        return {};
    }
}

bool ModbusRtu::adoptRequest(const QByteArray &bytes)
{
    const ModbusRequest request = requestIn(bytes);
    if (!request.isSet())
        return false;
    makeOutstanding(request);
    return true;
}

void ModbusRtu::cancelRequest()
{
    finishPending(ModbusReply::Result::Cancelled);
    if (std::exchange(outstanding, ModbusRequest()).isSet())
        emit requestCancelled();
}

QString ModbusRtu::crcFailedReason()
{
    return tr("CRC 校验失败");
}

bool ModbusRtu::isAnsweredBy(const QByteArray &frame) const
{
    return modbusanswer::answers(outstanding, frame);
}

void ModbusRtu::setFellowMasters(const QList<const ModbusRtu *> &masters)
{
    fellows = masters;
}

void ModbusRtu::feed(const QByteArray &data)
{
    rxBuffer.append(data);
    while (parseNextFrame()) {
    }
    reportSkippedBytes();
    compactBuffer();
}

void ModbusRtu::clearBuffer()
{
    if (const int unparsed = bufferedBytes())
        emit unparsedBytesDropped(unparsed);
    rxBuffer.clear();
    rxOffset = 0;
    skipped.clear();
    skippedCount = 0;
}

// Consumed bytes are only dropped once per feed, so sliding through long noise
// one byte at a time stays linear instead of moving the rest of the buffer
// for every byte. What stays is less than a frame; the room a large chunk
// needed is given back.
void ModbusRtu::compactBuffer()
{
    // All taken, as after a whole answer: the bytes may still be shared with
    // the channel's read, and removing them would copy them first.
    if (rxOffset == rxBuffer.size())
        rxBuffer.clear();
    else
        rxBuffer.remove(0, rxOffset);
    rxOffset = 0;
    if (rxBuffer.capacity() > retainedBufferBytes)
        rxBuffer.squeeze();
}

bool ModbusRtu::anyoneWaiting() const
{
    if (outstanding.isSet())
        return true;
    return std::any_of(fellows.begin(), fellows.end(), [](const ModbusRtu *m) { return m->isWaiting(); });
}

bool ModbusRtu::crcMatches(int length) const
{
    const char *frame = rxBuffer.constData() + rxOffset;
    const quint16 received = quint16(quint8(frame[length - 2]) | (quint8(frame[length - 1]) << 8));
    return crcOf(frame, length - 2) == received;
}

// The length of a valid frame at the front of the buffer, or 0. A frame is
// waited for (worthWaiting) only when it can be the answer a master on the
// bus expects, with the length that request fixes; a header announcing any
// other length is believed only once all its bytes are in. Without any
// request outstanding, the header's own length is waited for.
int ModbusRtu::frameLengthAtFront(bool *worthWaiting) const
{
    const int available = rxBuffer.size() - rxOffset;
    Lengths expected;
    expected.add(modbusanswer::plausibleAnswerLength(outstanding, rxBuffer, rxOffset));
    for (const ModbusRtu *fellow : fellows)
        expected.add(modbusanswer::plausibleAnswerLength(fellow->outstanding, rxBuffer, rxOffset));
    const int announced =
        modbusanswer::announcedLength(byteAt(rxBuffer, rxOffset + 1), byteAt(rxBuffer, rxOffset + 2));
    const bool nobodyWaiting = !anyoneWaiting();

    Lengths candidates = expected;
    candidates.add(announced);
    *worthWaiting = false;
    for (const int length : candidates) {
        if (length > available) {
            const bool awaited = std::find(expected.begin(), expected.end(), length) != expected.end();
            *worthWaiting = *worthWaiting || awaited || nobodyWaiting;
        } else if (crcMatches(length)) {
            return length;
        }
    }
    return 0;
}

// Handles one frame or one skipped byte from the front of the buffer; false
// when more bytes are needed. Handlers run inside the emits and may clear the
// buffer, so its state is read afresh on every call.
bool ModbusRtu::parseNextFrame()
{
    if (rxBuffer.size() - rxOffset < minimumFrameLength)
        return false;
    bool worthWaiting = false;
    const int length = frameLengthAtFront(&worthWaiting);
    if (length > 0) {
        const QByteArray frame = rxBuffer.mid(rxOffset, length);
        rxOffset += length;
        reportSkippedBytes();
        acceptFrame(frame);
        return true;
    }
    if (worthWaiting)
        return false;
    // One byte only: a real frame may start right behind it.
    skipByte();
    return true;
}

// A run of skipped bytes is reported once, with the reason of its first byte.
void ModbusRtu::skipByte()
{
    if (skippedCount == 0) {
        const quint8 function = byteAt(rxBuffer, rxOffset + 1);
        skippedReason = modbusanswer::announcedLength(function, byteAt(rxBuffer, rxOffset + 2)) == 0
                            ? tr("未知功能码 0x%1").arg(function, 2, 16, QLatin1Char('0'))
                            : crcFailedReason();
    }
    if (skippedCount < reportedDiscardBytes)
        skipped.append(rxBuffer.at(rxOffset));
    ++skippedCount;
    ++rxOffset;
}

void ModbusRtu::reportSkippedBytes()
{
    if (skippedCount == 0)
        return;
    const int count = std::exchange(skippedCount, 0);
    emit frameDiscarded(std::exchange(skipped, QByteArray()), skippedReason, count);
}

void ModbusRtu::acceptFrame(const QByteArray &frame)
{
    if (isAnsweredBy(frame)) {
        const ModbusRequest answered = std::exchange(outstanding, ModbusRequest());
        emit signOfLife(answered.slave);
        emit frameReceived(frame);
        dispatch(frame, answered);
        answerDeadlineMs = -1;
        if (const QPointer<ModbusReply> reply = std::exchange(pending, nullptr))
            reply->finishWithAnswer(frame);
        return;
    }
    // A fellow fed before this master may have taken the frame already; its
    // reason is worded only for a listener.
    static const QMetaMethod frameDiscardedSignal = QMetaMethod::fromSignal(&ModbusRtu::frameDiscarded);
    if (!answersFellow(frame) && isSignalConnected(frameDiscardedSignal))
        emit frameDiscarded(frame, discardReason(frame), frame.size());
}

bool ModbusRtu::answersFellow(const QByteArray &frame) const
{
    return std::any_of(fellows.begin(), fellows.end(),
                       [&frame](const ModbusRtu *m) { return m->isAnsweredBy(frame); });
}

QString ModbusRtu::discardReason(const QByteArray &frame) const
{
    const quint8 expected = outstanding.isSet() ? outstanding.slave : slaveAddr;
    const quint8 address = byteAt(frame, 0);
    if (address != expected)
        return tr("从机地址不匹配（期望 %1，收到 %2）").arg(expected).arg(address);
    if (!outstanding.isSet())
        return tr("没有等待中的请求");
    return tr("应答与请求不符（%1）").arg(modbusanswer::mismatch(outstanding, frame));
}

void ModbusRtu::dispatch(const QByteArray &frame, const ModbusRequest &answered)
{
    const quint8 function = byteAt(frame, 1);
    if (function & 0x80) {
        emit exceptionReceived(quint8(function & 0x7F), byteAt(frame, 2), frame);
        return;
    }
    switch (function) {
    case 0x03: {
        // The reply carries the values too; this list is made only for a listener.
        static const QMetaMethod registersReadSignal = QMetaMethod::fromSignal(&ModbusRtu::registersRead);
        if (!isSignalConnected(registersReadSignal))
            return;
        QList<quint16> values;
        values.reserve(answered.quantity);
        for (int i = 0; i < answered.quantity; ++i)
            values.append(wordAt(frame, 3 + 2 * i));
        emit registersRead(answered.start, values);
        return;
    }
    case 0x06:
        emit writeSingleDone(wordAt(frame, 2), wordAt(frame, 4));
        return;
    default:
        emit writeMultipleDone(wordAt(frame, 2), wordAt(frame, 4));
        return;
    }
}
