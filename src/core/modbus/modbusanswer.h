#pragma once

#include <QByteArray>
#include <QString>

// What a master asked, as far as the answer has to reflect it. Frames are
// plain bytes here: these functions decide, without any state, whether bytes
// on the line are the answer to a request.
struct ModbusRequest
{
    quint8 slave = 0;
    quint8 function = 0; // 0: no request
    quint16 start = 0;
    quint16 quantity = 0; // registers read or written
    quint16 value = 0;    // the value of a single-register write, echoed back

    bool isSet() const { return function != 0; }
    // Length of the normal answer, or 0 when no normal answer can carry it
    // (a read of more registers than one byte count can announce).
    int answerLength() const;

    bool operator==(const ModbusRequest &other) const
    {
        return slave == other.slave && function == other.function && start == other.start &&
               quantity == other.quantity && value == other.value;
    }
};

namespace modbusanswer {

// No frame is longer: slave, function, byte count 255, data, CRC.
constexpr int maxFrameLength = 260;
constexpr int exceptionLength = 5;

// Length that a frame announces by its function byte (and, for reads, its
// byte count), or 0 for a function this program does not understand.
int announcedLength(quint8 function, quint8 thirdByte);

// Whether the bytes from offset on can be the start of an answer to the
// request: the slave, the function (or its exception) and, as far as they
// are present, the byte count or the echoed fields agree. Returns the length
// that answer has, or 0.
int plausibleAnswerLength(const ModbusRequest &request, const QByteArray &bytes, int offset);

// Whether the whole frame (CRC already checked) answers the request: from its
// slave, as a normal answer or as an exception to its function.
bool answers(const ModbusRequest &request, const QByteArray &frame);

// What differs between a frame from the request's slave and the answer the
// request expects, for "应答与请求不符（%1）"; empty when it answers.
QString mismatch(const ModbusRequest &request, const QByteArray &frame);

// The text of a Modbus exception code.
QString exceptionText(quint8 code);

} // namespace modbusanswer
