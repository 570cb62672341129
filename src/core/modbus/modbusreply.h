#pragma once

#include "core/modbus/modbusanswer.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>

// The answer to one request a master sent. It finishes exactly once, with
// the values of a normal answer, a Modbus exception, a timeout, a request
// given up (cancelled, or replaced by a newer one) or a lost link, and then
// deletes itself: keep what is needed in the slot connected to finished.
class ModbusReply : public QObject
{
    Q_OBJECT
public:
    enum class Result { Pending, Answered, Exception, Timeout, Cancelled, LinkLost };
    Q_ENUM(Result)

    ModbusReply(const ModbusRequest &request, const QByteArray &requestFrame, QObject *parent);

    const ModbusRequest &request() const { return asked; }
    // The bytes that went out, CRC included.
    const QByteArray &requestFrame() const { return sentFrame; }

    Result result() const { return outcome; }
    bool isFinished() const { return outcome != Result::Pending; }
    bool isAnswered() const { return outcome == Result::Answered; }
    // The transport took the request; when it did not, the channel has said
    // why, and the reply is about to end as a lost link.
    bool wasSent() const { return sent; }
    // A read's registers, from the request's start on; a single write's echoed value.
    const QList<quint16> &values() const { return answerValues; }
    quint8 exceptionCode() const { return exception; }
    // The answer frame as it arrived (a normal answer or an exception).
    const QByteArray &answerFrame() const { return answer; }
    // From the send to the finish.
    qint64 roundTripMs() const { return roundTrip; }

signals:
    void finished();

private:
    friend class ModbusRtu;
    void finish(Result result);
    void finishWithAnswer(const QByteArray &frame);

    ModbusRequest asked;
    QByteArray sentFrame;
    Result outcome = Result::Pending;
    bool sent = true;
    QList<quint16> answerValues;
    quint8 exception = 0;
    QByteArray answer;
    QElapsedTimer clock;
    qint64 roundTrip = -1;
};
