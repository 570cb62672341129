#pragma once

#include <QByteArray>
#include <QObject>
#include <QSerialPort>
#include <QString>
#include <QStringList>

// The program's only channel to the RS-485 bus: an 8N1 serial line at a chosen
// baud rate. Knows nothing of Modbus; every platform report becomes one of
// three signals.
class SerialPort : public QObject
{
    Q_OBJECT
public:
    explicit SerialPort(QObject *parent = nullptr);
    ~SerialPort() override;

    bool open(const QString &name, int baudRate);
    void close();
    bool isOpen() const;
    QString portName() const;
    qint64 write(const QByteArray &data);

    static QStringList availablePortNames();
    static QString portDescription(const QString &name);

    // HEX text ("01 03", "0x01,0x03", "0103") to bytes; empty with *error set
    // when the text is refused.
    static QByteArray parseHex(const QString &text, QString *error = nullptr);

signals:
    void received(QByteArray data);
    void errorOccurred(QString message);
    void stateChanged(bool open);

private slots:
    void handleReadyRead();
    void handleError(QSerialPort::SerialPortError error);

private:
    void applySettings();
    qint64 sendNow(const QByteArray &data);

    QSerialPort *serial;
    int baud = 115200;
    QSerialPort::DataBits dataBits = QSerialPort::Data8;
    QSerialPort::Parity parity = QSerialPort::NoParity;
    QSerialPort::StopBits stopBits = QSerialPort::OneStop;
    QSerialPort::FlowControl flowControl = QSerialPort::NoFlowControl;
};
