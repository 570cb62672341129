/*
 * Holds one request and the answer it gets, finishing it at most once. The clock starts at
 * construction, so the round trip runs from the send to the finish. finishWithAnswer splits a
 * matched frame into an exception code or values before finishing.
 */
#include "core/modbus/modbusreply.h"

ModbusReply::ModbusReply(const ModbusRequest &request, const QByteArray &requestFrame, QObject *parent)
    : QObject(parent), asked(request), sentFrame(requestFrame)
{
    clock.start();
}

void ModbusReply::finish(Result result)
{
    // A later outcome, such as a timeout after an answer, is ignored, so the first outcome and its
    // round trip stay.
    if (isFinished())
        return;
    outcome = result;
    roundTrip = clock.elapsed();
    emit finished();
    // Deletion is deferred so slots connected to finished can still read the reply.
    deleteLater();
}

// The frame has been matched to the request already: its layout follows from it.
void ModbusReply::finishWithAnswer(const QByteArray &frame)
{
    answer = frame;
    const quint8 function = quint8(frame.at(1));
    const auto wordAt = [&frame](int index) {
        return quint16((quint8(frame.at(index)) << 8) | quint8(frame.at(index + 1)));
    };
    if (function & 0x80) {
        exception = quint8(frame.at(2));
        finish(Result::Exception);
        return;
    }
    if (function == 0x03) {
        answerValues.reserve(asked.quantity);
        for (int i = 0; i < asked.quantity; ++i)
            answerValues.append(wordAt(3 + 2 * i));
    } else if (function == 0x06) {
        // A single write echoes its register at byte 2 and its value at byte 4.
        answerValues.append(wordAt(4));
    }
    finish(Result::Answered);
}
