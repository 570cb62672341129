#include "serial/serialport.h"

#include <QSerialPortInfo>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <unistd.h>
#endif

namespace {

bool isHexDigit(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
}

} // namespace

SerialPort::SerialPort(QObject *parent) : QObject(parent), serial(new QSerialPort(this))
{
    connect(serial, &QSerialPort::readyRead, this, &SerialPort::handleReadyRead);
    connect(serial, &QSerialPort::errorOccurred, this, &SerialPort::handleError);
}

SerialPort::~SerialPort()
{
    // Closed here, before QObject tears down the children, so that no
    // stateChanged reaches a half-destroyed owner.
    if (serial->isOpen())
        serial->close();
}

bool SerialPort::open(const QString &name, int baudRate)
{
    close();
    baud = baudRate;
    serial->setPortName(name);
    applySettings();
    if (serial->open(QIODevice::ReadWrite)) {
        emit stateChanged(true);
        return true;
    }
    const QString reason = serial->errorString();
    serial->clearError();
    emit errorOccurred(tr("打开 %1 失败：%2").arg(name, reason));
    return false;
}

void SerialPort::applySettings()
{
    serial->setBaudRate(baud, QSerialPort::AllDirections);
    serial->setDataBits(dataBits);
    serial->setParity(parity);
    serial->setStopBits(stopBits);
    serial->setFlowControl(flowControl);
}

void SerialPort::close()
{
    if (!serial->isOpen())
        return;
    serial->close();
    emit stateChanged(false);
}

bool SerialPort::isOpen() const
{
    return serial->isOpen();
}

QString SerialPort::portName() const
{
    return serial->portName();
}

qint64 SerialPort::write(const QByteArray &data)
{
    if (!serial->isOpen()) {
        emit errorOccurred(tr("串口未打开，无法发送"));
        return -1;
    }
    const qint64 sent = sendNow(data);
    if (sent < 0) {
        emit errorOccurred(tr("写入失败：%1").arg(qt_error_string(errno)));
        return -1;
    }
    if (sent == data.size())
        return sent;
    // The rest waits in QSerialPort's queue and leaves once the port is
    // writable again.
    if (serial->write(data.mid(int(sent))) < 0) {
        emit errorOccurred(tr("写入失败：%1").arg(serial->errorString()));
        return -1;
    }
#ifndef Q_OS_UNIX
    // Otherwise the queue starts only on the next turn of the event loop.
    serial->flush();
#endif
    return data.size();
}

// A request goes straight to the device when nothing waits in QSerialPort's
// queue: it leaves at once, in one system call. QSerialPort's own path sends
// it a turn of the event loop later and switches a write notifier on and off,
// which wakes the loop twice: 10 system calls per read instead of 4.
// Returns the bytes taken, -1 with errno set on a failure.
qint64 SerialPort::sendNow(const QByteArray &data)
{
#ifdef Q_OS_UNIX
    if (serial->bytesToWrite() > 0)
        return 0;
    const ssize_t sent = ::write(int(serial->handle()), data.constData(), size_t(data.size()));
    if (sent < 0 && (errno == EAGAIN || errno == EINTR))
        return 0;
    return sent;
#else
    Q_UNUSED(data)
    return 0;
#endif
}

QStringList SerialPort::availablePortNames()
{
    QStringList names;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        names << info.portName();
    return names;
}

QString SerialPort::portDescription(const QString &name)
{
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) {
        if (info.portName().compare(name, Qt::CaseInsensitive) == 0)
            return info.description();
    }
    return QString();
}

void SerialPort::handleReadyRead()
{
    const QByteArray data = serial->readAll();
    if (!data.isEmpty())
        emit received(data);
}

void SerialPort::handleError(QSerialPort::SerialPortError error)
{
    switch (error) {
    case QSerialPort::NoError:
        return;
    case QSerialPort::ResourceError:
    case QSerialPort::DeviceNotFoundError: {
        const QString reason = serial->errorString();
        close();
        emit errorOccurred(tr("串口异常断开：%1").arg(reason));
        return;
    }
    case QSerialPort::ReadError:
        // A hung-up tty (adapter pulled, pty master closed) reads end of file;
        // Qt then repeats ReadError with a stale errno text for as long as the
        // port stays open. Closing ends the repetition.
        close();
        emit errorOccurred(tr("串口异常断开：%1").arg(tr("设备无响应或已断开")));
        return;
    default:
        emit errorOccurred(serial->errorString());
        return;
    }
}

QByteArray SerialPort::parseHex(const QString &text, QString *error)
{
    if (error)
        error->clear();
    auto refuse = [error](const QString &reason) {
        if (error)
            *error = reason;
        return QByteArray();
    };

    QString digits = text;
    digits.remove(QLatin1Char(' ')).remove(QLatin1Char(',')).remove(QLatin1Char('\t'));
    digits.remove(QStringLiteral("0x"), Qt::CaseInsensitive);

    if (digits.isEmpty())
        return refuse(tr("内容为空"));
    if (digits.size() % 2 != 0)
        return refuse(tr("HEX 字符数必须是偶数（2 个字符 = 1 个字节）"));
    for (int i = 0; i < digits.size(); ++i) {
        if (!isHexDigit(digits.at(i))) {
            // Show a character outside the BMP whole, not half a surrogate pair.
            const bool pair =
                digits.at(i).isHighSurrogate() && i + 1 < digits.size() && digits.at(i + 1).isLowSurrogate();
            return refuse(tr("存在非法的十六进制字符：%1").arg(digits.mid(i, pair ? 2 : 1)));
        }
    }
    return QByteArray::fromHex(digits.toLatin1());
}
