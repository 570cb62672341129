#pragma once

#include <QByteArray>
#include <QObject>
#include <QSerialPort>
#include <QString>
#include <QStringList>
#include <QVector>

class NetworkLink;

// The program's only channel to the RS-485 bus: an 8N1 serial line at a chosen
// baud rate, or a network serial server reached as "tcp://HOST:PORT". Knows
// nothing of Modbus; every platform report becomes one of three signals.
//
// Reaching a network server takes a moment, so open() of such a name returns
// true while the connection is under way; stateChanged(true), or the open
// failure through errorOccurred, follows within
// NetworkLink::connectTimeoutMs. A refused or dropped connection is reported
// like a missing or pulled adapter.
//
// Received bytes are handed on in slices of at most readSliceBytes, one slice
// per turn of the event loop, and at most readBufferBytes wait unread: a
// flood of bytes costs bounded time per turn and bounded memory, and the
// timers of the requests keep firing on time meanwhile. Up to
// readAtOnceBytes, as an answer on a quiet line, are handed on as they are
// reported.
class SerialPort : public QObject
{
    Q_OBJECT
public:
    static constexpr int readSliceBytes = 16 * 1024;
    static constexpr qint64 readBufferBytes = 64 * 1024;
    static constexpr int readAtOnceBytes = 512;

    explicit SerialPort(QObject *parent = nullptr);
    ~SerialPort() override;

    bool open(const QString &name, int baudRate);
    void close();
    bool isOpen() const;
    QString portName() const;
    // The rate the last open was given.
    int baudRate() const { return baud; }
    qint64 write(const QByteArray &data);

    // The port last given to open() is a network one (also while it connects
    // and after it dropped): it has no baud rate of its own.
    bool isNetworkLink() const { return networkLink; }

    struct PortListing
    {
        QString name;
        QString description; // empty when the platform has none
    };
    // One listing serves names and descriptions: each one asks the platform
    // about every terminal device it has.
    static QVector<PortListing> availablePorts();

    // HEX text ("01 03", "0x01,0x03", "0103") to bytes; empty with *error set
    // when the text is refused. Spaces, commas, tabs and line breaks separate
    // tokens; each token may start with one "0x".
    static QByteArray parseHex(const QString &text, QString *error = nullptr);

signals:
    void received(QByteArray data);
    void errorOccurred(QString message);
    void stateChanged(bool open);

private slots:
    void handleReadyRead();
    void readSlice();
    void handleError(QSerialPort::SerialPortError error);

private:
    void applySettings();
    bool lockDevice();
    void closeNetwork();
    QIODevice *activeDevice() const;
    qint64 sendNow(const QByteArray &data);

    QSerialPort *serial;
    NetworkLink *network;
    bool networkLink = false;
    bool sliceScheduled = false;
    QString serialName; // the name opened, not the device behind it: a reconnection reopens the link
    int baud = 115200;
    QSerialPort::DataBits dataBits = QSerialPort::Data8;
    QSerialPort::Parity parity = QSerialPort::NoParity;
    QSerialPort::StopBits stopBits = QSerialPort::OneStop;
    QSerialPort::FlowControl flowControl = QSerialPort::NoFlowControl;
};
