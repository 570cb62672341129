/*
 * Decides, without state, whether bytes on the line are or can become the answer to a request.
 * announcedLength gives the length a header claims by itself. plausibleAnswerLength checks a
 * partly arrived prefix against a request and gives the length the request fixes. answers judges a
 * whole frame whose CRC was already checked, and mismatch words how a frame from the right slave
 * differs from the expected answer.
 */
#include "core/modbus/modbusanswer.h"

#include "core/windowtext.h"

#include <QCoreApplication>
#include <QPair>

namespace {

quint8 byteAt(const QByteArray &bytes, int index)
{
    return quint8(bytes.at(index));
}

quint16 wordAt(const QByteArray &bytes, int index)
{
    return quint16((byteAt(bytes, index) << 8) | byteAt(bytes, index + 1));
}

QString hexCode(quint8 code)
{
    return QStringLiteral("0x%1").arg(code, 2, 16, QLatin1Char('0'));
}

// The two words an answer of 06 or 10 echoes: register and value, or start and quantity.
QPair<quint16, quint16> echoedWords(const ModbusRequest &request)
{
    if (request.function == 0x06)
        return {request.start, request.value};
    return {request.start, request.quantity};
}

// Whether the echo fields present from offset on (up to four bytes) agree.
bool echoSoFarAgrees(const ModbusRequest &request, const QByteArray &bytes, int offset)
{
    const auto [first, second] = echoedWords(request);
    // The expected echo is big-endian: the first word's high and low byte, then the second word's.
    const quint8 expected[4] = {quint8(first >> 8), quint8(first), quint8(second >> 8), quint8(second)};
    // Counts only the bytes after slave and function, capped at four. For example, with offset 0
    // and 5 bytes held, 3 are checked. When none are there, the loop does not run and the result
    // is true.
    const int present = qMin(4, bytes.size() - offset - 2);
    for (int i = 0; i < present; ++i) {
        if (byteAt(bytes, offset + 2 + i) != expected[i])
            return false;
    }
    return true;
}

} // namespace

int ModbusRequest::answerLength() const
{
    switch (function) {
    case 0x03:
    case 0x04:
        // A read answer is slave, function, byte count, the data and a two-byte CRC. For example,
        // 10 registers give 20 data bytes and 25 in all. 128 registers would need a byte count of
        // 256, which one byte cannot hold, so the result is 0.
        return 2 * quantity <= 255 ? 5 + 2 * quantity : 0;
    case 0x06:
    case 0x10:
        return 8;
    default:
        return 0;
    }
}

namespace modbusanswer {

int announcedLength(quint8 function, quint8 thirdByte)
{
    if (function & 0x80)
        return exceptionLength;
    switch (function) {
    case 0x03:
    case 0x04:
        // The third byte is the byte count, plus five for slave, function, count and CRC. For
        // example, a count of 4 gives 9.
        return thirdByte + 5;
    case 0x05:
    case 0x06:
    case 0x0F:
    case 0x10:
        return 8;
    default:
        return 0;
    }
}

int plausibleAnswerLength(const ModbusRequest &request, const QByteArray &bytes, int offset)
{
    if (!request.isSet() || bytes.size() - offset < 2 || byteAt(bytes, offset) != request.slave)
        return 0;
    const quint8 function = byteAt(bytes, offset + 1);
    if (function == (request.function | 0x80))
        return exceptionLength;
    if (function != request.function)
        return 0;
    const int length = request.answerLength();
    // With only slave and function present, a matching function is enough to return the request's
    // length. A length of 0 is passed on unchanged as 0.
    if (length == 0 || bytes.size() - offset < 3)
        return length;
    if (function == 0x03 || function == 0x04)
        return byteAt(bytes, offset + 2) == 2 * request.quantity ? length : 0;
    return echoSoFarAgrees(request, bytes, offset) ? length : 0;
}

bool answers(const ModbusRequest &request, const QByteArray &frame)
{
    if (!request.isSet() || frame.size() < exceptionLength || byteAt(frame, 0) != request.slave)
        return false;
    const quint8 function = byteAt(frame, 1);
    // An exception to the request's function has a fixed length, so only its size is checked here.
    if (function == (request.function | 0x80))
        return frame.size() == exceptionLength;
    if (function != request.function)
        return false;
    if (function == 0x03 || function == 0x04)
        return frame.size() == request.answerLength() && byteAt(frame, 2) == 2 * request.quantity;
    const auto [first, second] = echoedWords(request);
    return frame.size() == 8 && wordAt(frame, 2) == first && wordAt(frame, 4) == second;
}

QString mismatch(const ModbusRequest &request, const QByteArray &frame)
{
    if (answers(request, frame))
        return QString();
    const quint8 function = byteAt(frame, 1);
    // This also covers an exception to the function, since its code has the high bit set.
    if (function != request.function)
        return WindowText::tr("功能码 %1，请求的是 %2").arg(hexCode(function), hexCode(request.function));
    if (function == 0x03 || function == 0x04)
        return WindowText::tr("%1 个字节的数据，请求的是 %2 个寄存器")
            .arg(frame.size() - 5)
            .arg(request.quantity);
    // The echo words are read only once the frame is known to be 8 bytes long.
    if (frame.size() != 8)
        return WindowText::tr("%1 个字节，应答应为 8 个字节").arg(frame.size());
    const auto [first, second] = echoedWords(request);
    return WindowText::tr("回显 %1 %2，请求的是 %3 %4")
        .arg(wordAt(frame, 2))
        .arg(wordAt(frame, 4))
        .arg(first)
        .arg(second);
}

QString exceptionText(quint8 code)
{
    switch (code) {
    case 1:
        return WindowText::tr("非法功能码");
    case 2:
        return WindowText::tr("非法数据地址");
    case 3:
        return WindowText::tr("非法数据值");
    default:
        return WindowText::tr("未知异常");
    }
}

} // namespace modbusanswer
