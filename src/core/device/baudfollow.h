#pragma once

#include "core/product/productconfig.h"

#include <QObject>
#include <QString>

class ModbusRtu;
class PortOpening;
class ReplyWaiter;
class SerialPort;

// Moves an open serial port to the rate just written to the device's baud
// field: reopens at the new rate and reads the field there, up to
// proofAttempts times; the device answering with that rate proves the link.
// A device that took the new rate is left behind when the port goes back, so
// one lost or garbled answer is asked for again. Without the proof the port
// goes back to the old rate. Not for a network link, whose rate is the server's.
class BaudFollow : public QObject
{
    Q_OBJECT
public:
    static constexpr int proofAttempts = 3;

    BaudFollow(SerialPort &port, ModbusRtu &master, QObject *parent = nullptr);

    void start(const FieldSpec &baudField, int oldBaud, int newBaud);

signals:
    // proven: the port is at the new rate; otherwise it went back and error says so.
    void finished(bool proven, const QString &error);

private:
    void reopen(int baud);
    void onReopened(const QString &error);
    void askForProof();
    void fallBack();

    SerialPort &port;
    ModbusRtu &master;
    PortOpening *opening;
    ReplyWaiter *waiter;
    FieldSpec field;
    QString portName;
    int fromBaud = 0;
    int toBaud = 0;
    int attempts = 0;
    bool goingBack = false;
};
