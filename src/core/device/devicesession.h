#pragma once

#include "core/modbus/modbusrtu.h"
#include "core/channel/serialport.h"

#include "core/product/productconfig.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

// One link to one device for callers that run a sequence of requests: opens
// the port (waiting for a network link to connect) and runs one request at a
// time, each until its answer, an exception, a lost link or the timeout. The
// event loop keeps running while it waits, so the caller needs no state
// machine of its own. Only the answer the master matches to its outstanding
// request counts; a request that timed out is cancelled, so a late answer to
// it is discarded.
class DeviceSession : public QObject
{
    Q_OBJECT
public:
    static constexpr int defaultTimeoutMs = 1000;
    // Reads of the baud field at a new rate before the port goes back.
    static constexpr int baudProofAttempts = 3;

    explicit DeviceSession(QObject *parent = nullptr);

    // False with *error when the port does not open; a network link gets
    // NetworkLink::connectTimeoutMs to connect.
    bool open(const QString &portName, int baudRate, QString *error);
    void close();

    // For a job that drives the link by the master's signals itself.
    SerialPort &serialPort() { return port; }
    ModbusRtu &modbusMaster() { return master; }

    void setSlaveAddress(quint8 address) { master.setSlaveAddress(address); }
    quint8 slaveAddress() const { return master.slaveAddress(); }
    void setTimeoutMs(int ms) { timeoutMs = ms; }
    int timeout() const { return timeoutMs; }

    // Moves the open serial link to the rate just written to the device's
    // baud field: reopens at newBaud and reads the field there, up to
    // baudProofAttempts times; the device answering with that rate proves
    // the link. Otherwise the port goes back to the old rate and *error says
    // so. Not for a network link, whose rate is the server's.
    bool followBaud(const FieldSpec &baudField, int newBaud, QString *error);
    int baudRate() const { return openBaud; }

    // One read of holding registers.
    bool readRegisters(quint16 start, quint16 count, QList<quint16> *values, QString *error);

    // Registers 0 … total − 1 in chunks of at most 125 registers, each chunk
    // requested once the previous one has arrived.
    bool readBlock(int total, QList<quint16> *registers, QString *error);

    // Bytes kept of what comes back for a raw frame that is no request the
    // master tracks: the longest Modbus RTU frame.
    static constexpr int rawAnswerBytes = 256;

    // What came back for a raw frame.
    struct RawAnswer
    {
        QByteArray frame;        // the matched answer, or the first bytes seen when unmatched
        qint64 droppedBytes = 0; // unmatched: bytes received beyond rawAnswerBytes
        bool matched = false;    // the frame was a request the master tracks, and this answers it
        ModbusRequest request;
        QList<quint16> registers; // a matched read answer
        QString exception;        // a matched exception answer, as text
    };
    // Sends the bytes exactly as given. When they are a request the master can
    // build itself (read holding registers, write single or multiple registers
    // with a correct CRC), the answer is matched to it and decoded; otherwise
    // the first rawAnswerBytes received within the timeout are handed back
    // undecoded, and the rest only counted. False with *error when nothing
    // came back or the link failed.
    bool sendRaw(const QByteArray &bytes, RawAnswer *answer, QString *error);

signals:
    // Every frame sent and every byte received, for a trace.
    void sent(QByteArray frame);
    void received(QByteArray data);

private:
    bool exchange(const QByteArray &request, QString *error);
    bool sendUntracked(const QByteArray &bytes, RawAnswer *answer, QString *error);
    QString noAnswerError(const QString &discarded) const;
    bool waitUntil(const std::function<bool()> &done, int ms);

    bool reopen(int baud, QString *error);
    bool baudFieldHolds(const FieldSpec &baudField, int baud);

    SerialPort port;
    ModbusRtu master;
    QString openName;
    int openBaud = 0;
    int timeoutMs = defaultTimeoutMs;
    QString linkError;
};
