#pragma once

#include "core/modbus/discardnote.h"
#include "core/modbus/modbusreply.h"

#include <QObject>
#include <QString>

#include <functional>

class ModbusRtu;
class SerialPort;

// Sends one request of a master at a time and waits for its reply, putting
// why it failed into words: the timeout with what the master discarded
// meanwhile (another slave's answer reads very differently from a silent
// line), the device's exception, or the link's own error. A port that closes
// ends the waiting reply at once as a lost link.
class ReplyWaiter : public QObject
{
    Q_OBJECT
public:
    // Runs once, as the reply finishes; error is empty for a normal answer.
    using Done = std::function<void(const ModbusReply &reply, const QString &error)>;

    ReplyWaiter(SerialPort &port, ModbusRtu &master, QObject *parent = nullptr);

    // send is one of the master's sends; it runs here, after the last
    // request's discards and link error are forgotten. Returns send's reply.
    ModbusReply *ask(const std::function<ModbusReply *()> &send, Done done);
    // For a request sent elsewhere (after its turn on the bus): forget is
    // called before it can go out, watch with its reply.
    void forget();
    void watch(ModbusReply *reply, Done done);

    // "No answer within ms", with the discard that explains it when there is one.
    static QString noAnswerText(int timeoutMs, const QString &discarded = QString());
    // The link's error since the last ask, or that it was closed.
    QString linkError() const { return portError; }

private:
    QString errorText(const ModbusReply &reply) const;

    SerialPort &port;
    ModbusRtu &master;
    DiscardNote discarded;
    QString portError;
};
