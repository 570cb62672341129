#pragma once

#include <QObject>
#include <QString>

class DeviceCore;
class EventReport;
class QTimer;
struct CommandSpec;

// Sends the product's named commands: one single-register write that the
// device's echo confirms within a second. Refused like any write while the
// port is closed or a batch write runs, and while the parameter master still
// waits for another answer. A command takes its turn on the bus like a batch
// write: sampling pauses, the write goes out once no poll is outstanding, and
// sampling resumes when the command has ended.
class CommandSender : public QObject
{
    Q_OBJECT
public:
    CommandSender(DeviceCore &core, EventReport &report, QObject *parent);

    // Why no command can go now; empty when one can.
    QString refusal() const;
    // Reports a refusal; otherwise the command is under way until its echo,
    // an exception, the timeout or a close.
    void send(const CommandSpec &command, quint8 slaveAddress);
    bool isPending() const { return pending; }

private:
    void writeCommand();
    void onEcho(quint16 reg, quint16 value);
    void onTimeout();
    void endPending();

    DeviceCore &core;
    EventReport &report;
    QTimer *echoTimer;
    bool pending = false; // from send until the command has ended
    QString name;
    quint16 address = 0;
    quint16 value = 0;
};
