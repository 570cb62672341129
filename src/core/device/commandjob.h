#pragma once

#include "core/modbus/busturn.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

class DeviceCore;
class EventReport;
class ModbusReply;
struct CommandSpec;

// Sends the user's own requests through the parameter master: the product's
// named commands, a single-register write that the device's echo confirms,
// and requests typed into the send box, whose answer is described in the log.
// Typed bytes that are no request go straight to the port.
// Each waits a second for its answer unless set otherwise. A request takes its turn on the bus
// like a batch write, and is refused when the turn refuses a command:
// sampling pauses, the request goes out once no poll is outstanding, and
// sampling resumes when the request has ended.
class CommandJob : public QObject
{
    Q_OBJECT
public:
    // As long as a write step of the batch waits for its confirmation.
    static constexpr int defaultAnswerTimeoutMs = 1000;

    CommandJob(DeviceCore &core, EventReport &report, QObject *parent);

    // How long a request waits for its answer. The timeout texts tell of the
    // default, which the window keeps.
    void setAnswerTimeoutMs(int ms) { answerTimeoutMs = ms; }

    // Reports a refusal; otherwise the command is under way until its echo,
    // an exception, the timeout or a close.
    void send(const CommandSpec &command, quint8 slaveAddress);
    // Bytes typed by the user, sent exactly as given. A frame that
    // ModbusRtu::adoptRequest takes is a request like send's; other bytes
    // await nothing, hold no turn and go out at once. False when the request
    // was refused or the bytes could not be written (both reported).
    bool sendTyped(const QByteArray &bytes);
    // From send until the request has ended.
    bool isPending() const;

signals:
    // A typed request was handed to the parameter master in its turn; the
    // reply tells of its answer (a request that could not be written ends as
    // a lost link).
    void typedRequestSent(ModbusReply *reply);

private:
    bool refuse();
    void writeCommand();
    void writeTypedRequest();
    void await(ModbusReply *reply);
    void onFinished(const ModbusReply &reply);
    void reportAnswer(const ModbusReply &reply);
    void reportTimeout();
    void onPortClosed();
    void endPending();
    BusTurn &turn() const;

    DeviceCore &core;
    EventReport &report;
    BusTurn::Ticket commandTurn = 0;
    // The command's, or the typed request's when typedFrame is not empty.
    QString name;
    quint16 address = 0;
    quint16 value = 0;
    QByteArray typedFrame;
    QPointer<ModbusReply> awaited;
    int answerTimeoutMs = defaultAnswerTimeoutMs;
};
