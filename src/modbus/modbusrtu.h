#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

// One Modbus RTU master: builds requests for one slave address and turns the
// received byte stream into checked response frames, each announced as a
// signal. Never touches the port itself.
class ModbusRtu : public QObject
{
    Q_OBJECT
public:
    explicit ModbusRtu(QObject *parent = nullptr);

    void setSlaveAddress(quint8 address);
    quint8 slaveAddress() const;

    // CRC-16/MODBUS (init 0xFFFF, reflected polynomial 0xA001, no final XOR).
    static quint16 crc16(const QByteArray &data);
    // The bytes followed by their CRC, low byte first.
    static QByteArray appendCrc(const QByteArray &data);

    QByteArray buildReadHoldingRegisters(quint16 start, quint16 count);
    QByteArray buildWriteSingleRegister(quint16 reg, quint16 value);
    QByteArray buildWriteMultipleRegisters(quint16 start, const QList<quint16> &values);

    void feed(const QByteArray &data);
    void clearBuffer();

signals:
    void registersRead(quint16 startReg, QList<quint16> values);
    void writeSingleDone(quint16 reg, quint16 value);
    void writeMultipleDone(quint16 startReg, quint16 count);
    void exceptionReceived(quint8 function, quint8 code, QByteArray rawFrame);
    void frameReceived(QByteArray rawFrame);
    void frameDiscarded(QByteArray rawFrame, QString reason);

private:
    void rememberRequest(quint8 function, quint16 start, quint16 count);
    QByteArray requestHeader(quint8 function, quint16 first, quint16 second) const;
    bool parseNextFrame();
    void compactBuffer();
    void acceptFrame(const QByteArray &frame);
    void dispatch(const QByteArray &frame);

    quint8 slaveAddr = 1;
    QByteArray rxBuffer;
    int rxOffset = 0; // bytes at the front of rxBuffer already consumed
    quint8 lastFunction = 0;
    quint16 lastStartReg = 0;
    quint16 lastCount = 0;
};
