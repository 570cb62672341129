#include "core/channel/serialport.h"

#include "core/channel/networklink.h"
#include "core/channel/tcpaddress.h"

#include "core/channel/openfailure.h"

#include <QFileInfo>
#include <QSerialPortInfo>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace {

bool isHexDigit(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
}

bool isHexSeparator(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char(',') || c == QLatin1Char('\t') ||
           c == QLatin1Char('\r') || c == QLatin1Char('\n');
}

// The tokens of the text run together, each without its "0x" prefix. The prefix counts
// only at the start of a token: inside one it is a typo ("10 x5"), and removing it there
// would turn the text into another frame.
QString hexDigitsOf(const QString &text)
{
    QString digits;
    int start = 0;
    while (start < text.size()) {
        int end = start;
        while (end < text.size() && !isHexSeparator(text.at(end)))
            ++end;
        QStringView token = QStringView(text).mid(start, end - start);
        if (token.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
            token = token.mid(2);
        digits += token;
        start = end + 1;
    }
    return digits;
}

#ifdef Q_OS_UNIX
QString deviceFilePath(const QString &name)
{
    return name.startsWith(QLatin1Char('/')) ? name : QStringLiteral("/dev/") + name;
}
#endif

// The device itself, whatever links lead to it: the platform's lock file is
// named after the path it is given, so a link and its target must give the
// same one. A name that leads nowhere stays as it is and fails to open.
QString deviceBehind(const QString &name)
{
#ifdef Q_OS_UNIX
    const QString device = QFileInfo(deviceFilePath(name)).canonicalFilePath();
    return device.isEmpty() ? name : device;
#else
    return name;
#endif
}

// What the device file tells about a failed open. Windows has no device file
// to ask; a refused port there is one that another program holds.
openfailure::Cause openFailureCause(const QString &name, QSerialPort::SerialPortError error)
{
#ifdef Q_OS_UNIX
    const QFileInfo device(deviceFilePath(name));
    return openfailure::causeOf(error, device.exists(), device.isReadable() && device.isWritable());
#else
    Q_UNUSED(name)
    return openfailure::causeOf(error, true, true);
#endif
}

} // namespace

SerialPort::SerialPort(QObject *parent)
    : QObject(parent), serial(new QSerialPort(this)), network(new NetworkLink(this))
{
    serial->setReadBufferSize(readBufferBytes);
    network->setReadBufferSize(readBufferBytes);
    connect(serial, &QSerialPort::readyRead, this, &SerialPort::handleReadyRead);
    connect(serial, &QSerialPort::errorOccurred, this, &SerialPort::handleError);

    connect(network->device(), &QIODevice::readyRead, this, &SerialPort::handleReadyRead);
    connect(network, &NetworkLink::connected, this, [this] { emit stateChanged(true); });
    connect(network, &NetworkLink::failed, this, [this](const QString &reason) {
        emit errorOccurred(tr("打开 %1 失败：%2").arg(network->portName(), reason));
    });
    // The link has closed itself already; the order of the reports is that of a pulled adapter.
    connect(network, &NetworkLink::dropped, this, [this](const QString &reason) {
        emit stateChanged(false);
        emit errorOccurred(tr("网络连接异常断开：%1").arg(reason));
    });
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
    networkLink = isTcpPortName(name);
    if (networkLink)
        return network->connectTo(name);
    serial->setPortName(name);
    serialName = serial->portName();
    serial->setPortName(deviceBehind(name));
    applySettings();
    if (serial->open(QIODevice::ReadWrite)) {
        if (!lockDevice()) {
            const QString reason = qt_error_string(errno);
            serial->close();
            emit errorOccurred(openfailure::message(name, reason, openfailure::Cause::Busy));
            return false;
        }
        emit stateChanged(true);
        return true;
    }
    const QString reason = serial->errorString();
    const openfailure::Cause cause = openFailureCause(name, serial->error());
    serial->clearError();
    emit errorOccurred(openfailure::message(name, reason, cause));
    return false;
}

// The exclusive open and the lock file keep other programs out, but not one
// running as root, which may open the device all the same. An advisory lock
// on the device holds against every program that asks for it, this one
// included; it goes with the descriptor when the port closes.
bool SerialPort::lockDevice()
{
#ifdef Q_OS_UNIX
    return ::flock(int(serial->handle()), LOCK_EX | LOCK_NB) == 0;
#else
    return true;
#endif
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
    if (networkLink) {
        closeNetwork();
        return;
    }
    if (!serial->isOpen())
        return;
    serial->close();
    emit stateChanged(false);
}

// An attempt still under way ends silently.
void SerialPort::closeNetwork()
{
    const bool wasOpen = network->isConnected();
    network->close();
    if (wasOpen)
        emit stateChanged(false);
}

bool SerialPort::isOpen() const
{
    return networkLink ? network->isConnected() : serial->isOpen();
}

QString SerialPort::portName() const
{
    return networkLink ? network->portName() : serialName;
}

QIODevice *SerialPort::activeDevice() const
{
    return networkLink ? network->device() : serial;
}

qint64 SerialPort::write(const QByteArray &data)
{
    if (!isOpen()) {
        emit errorOccurred(tr("串口未打开，无法发送"));
        return -1;
    }
    if (networkLink) {
        QIODevice *const device = activeDevice();
        const qint64 written = device->write(data);
        if (written < 0)
            emit errorOccurred(tr("写入失败：%1").arg(device->errorString()));
        return written;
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

QVector<SerialPort::PortListing> SerialPort::availablePorts()
{
    QVector<PortListing> ports;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        ports.append({info.portName(), info.description()});
    return ports;
}

// What a quiet line brings, an answer or two, is handed on at once. More is
// read by a queued call, never inside the notification: each posted call
// lets the event loop run the timers at their normal priority next, where a
// socket that is readable on every turn would otherwise hold them back until
// the line falls quiet. A posted call costs the loop a wake-up of its own.
void SerialPort::handleReadyRead()
{
    if (sliceScheduled)
        return;
    if (activeDevice()->bytesAvailable() <= readAtOnceBytes) {
        readSlice();
        return;
    }
    sliceScheduled = true;
    QMetaObject::invokeMethod(this, &SerialPort::readSlice, Qt::QueuedConnection);
}

// Asking for exactly what waits lets QIODevice hand over its buffer's block
// without a copy, where a slice's size would allocate that much first.
void SerialPort::readSlice()
{
    sliceScheduled = false;
    if (!isOpen())
        return;
    QIODevice *const device = activeDevice();
    const QByteArray data = device->read(qMin(device->bytesAvailable(), qint64(readSliceBytes)));
    if (device->bytesAvailable() > 0)
        handleReadyRead();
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

    const QString digits = hexDigitsOf(text);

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
