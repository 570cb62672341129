/*
 * Runs requests to one device one at a time over a port and a Modbus master, in a blocking style.
 * Each call writes a frame, then spins a local event loop in waitUntil until the master matches an
 * answer, the link reports a failure, or the timeout passes. linkError is the shared state. The
 * port's error and close signals set it, and open and each send clear it first. Any non-empty
 * value ends a wait early and becomes the caller's error text. followBaud moves the link to a new
 * rate with open, readRegisters and a fallback reopen.
 */
#include "core/device/devicesession.h"

#include "core/modbus/discardnote.h"
#include "core/params/blockread.h"
#include "core/params/fieldcodec.h"
#include "core/channel/networklink.h"

#include <QEventLoop>
#include <QTimer>

DeviceSession::DeviceSession(QObject *parent) : QObject(parent)
{
    // Connected here, so the master parses each chunk before waitUntil's check, which is connected
    // later, looks at the result.
    connect(&port, &SerialPort::received, &master, &ModbusRtu::feed);
    // The batch write sends through the master.
    master.setTransport([this](const QByteArray &frame) { return port.write(frame) >= 0; });
    connect(&port, &SerialPort::received, this, &DeviceSession::received);
    connect(&port, &SerialPort::errorOccurred, this, [this](const QString &message) { linkError = message; });
    connect(&port, &SerialPort::stateChanged, this, [this](bool open) {
        // A close that brought no message of its own still sets a reason, so a pending wait ends
        // and the caller gets a text.
        if (!open && linkError.isEmpty())
            linkError = tr("连接已断开");
    });
}

bool DeviceSession::open(const QString &portName, int baudRate, QString *error)
{
    linkError.clear();
    bool connected = false;
    // Connections made with guard as their context are dropped when it is destroyed on return, so
    // lambdas holding references to locals never outlive them.
    QObject guard;
    connect(&port, &SerialPort::stateChanged, &guard, [&connected](bool open) { connected = open; });
    // If stateChanged(true) fired inside port.open, connected is already true and waitUntil
    // returns at once; otherwise it waits for a background network connect.
    if (!port.open(portName, baudRate) ||
        !waitUntil([&connected] { return connected; }, NetworkLink::connectTimeoutMs + timeoutMs)) {
        *error = linkError.isEmpty() ? tr("打开 %1 失败：连接超时").arg(portName) : linkError;
        port.close();
        return false;
    }
    // Kept only after a successful open, so reopen and followBaud go back to the last port and
    // rate that worked.
    openName = portName;
    openBaud = baudRate;
    return true;
}

bool DeviceSession::reopen(int baud, QString *error)
{
    port.close();
    return open(openName, baud, error);
}

// A device that has taken the new rate is left behind when the port goes
// back, so one lost or garbled answer is asked for again.
bool DeviceSession::baudFieldHolds(const FieldSpec &baudField, int baud)
{
    // A read that answers ends the loop with the comparison, even when the value differs; only
    // failed reads are retried, and only while the port stays open.
    for (int attempt = 0; attempt < baudProofAttempts && port.isOpen(); ++attempt) {
        QList<quint16> values;
        QString error;
        if (readRegisters(baudField.address, baudField.words, &values, &error))
            return fieldcodec::decodeFieldRaw(baudField, values) == baud;
    }
    return false;
}

bool DeviceSession::followBaud(const FieldSpec &baudField, int newBaud, QString *error)
{
    const int oldBaud = openBaud;
    QString openError;
    if (reopen(newBaud, &openError) && baudFieldHolds(baudField, newBaud))
        return true;
    reopen(oldBaud, &openError);
    *error =
        tr("新波特率 %1 收不到应答，自动回退到 %2（设备可能要断电重启才生效）").arg(newBaud).arg(oldBaud);
    return false;
}

void DeviceSession::close()
{
    port.close();
}

bool DeviceSession::readRegisters(quint16 start, quint16 count, QList<quint16> *values, QString *error)
{
    QObject guard;
    connect(&master, &ModbusRtu::registersRead, &guard,
            [values](quint16, const QList<quint16> &read) { *values = read; });
    QString exception;
    connect(&master, &ModbusRtu::exceptionReceived, &guard,
            [&exception](quint8, quint8 code) { exception = modbusanswer::exceptionText(code); });
    // exchange succeeds on any matched frame, an exception answer included, so the exception text
    // is checked afterwards.
    if (!exchange(master.buildReadHoldingRegisters(start, count), error))
        return false;
    if (exception.isEmpty())
        return true;
    *error = tr("设备返回异常：%1").arg(exception);
    return false;
}

bool DeviceSession::readBlock(int total, QList<quint16> *registers, QString *error)
{
    BlockRead block;
    block.start(total);
    // BlockRead chooses each chunk from what it has accepted; the loop leaves only on Complete or
    // on a failed read.
    for (;;) {
        const BlockRead::Chunk chunk = block.pendingChunk();
        QList<quint16> values;
        if (!readRegisters(chunk.start, chunk.count, &values, error))
            return false;
        if (block.accept(chunk.start, values) == BlockRead::Step::Complete) {
            *registers = block.registers();
            return true;
        }
    }
}

bool DeviceSession::sendRaw(const QByteArray &bytes, RawAnswer *answer, QString *error)
{
    *answer = RawAnswer();
    // Bytes the master cannot adopt as its own outstanding request take the untracked path.
    if (!master.adoptRequest(bytes))
        return sendUntracked(bytes, answer, error);
    answer->request = master.outstandingRequest();
    QObject guard;
    connect(&master, &ModbusRtu::frameReceived, &guard, [answer](const QByteArray &frame) {
        answer->frame = frame;
        answer->matched = true;
    });
    connect(&master, &ModbusRtu::registersRead, &guard,
            [answer](quint16, const QList<quint16> &values) { answer->registers = values; });
    connect(&master, &ModbusRtu::exceptionReceived, &guard,
            [answer](quint8, quint8 code) { answer->exception = modbusanswer::exceptionText(code); });
    return exchange(bytes, error);
}

// Nothing can be matched to such bytes, so the whole timeout is waited; a
// flood costs no more memory than one frame.
bool DeviceSession::sendUntracked(const QByteArray &bytes, RawAnswer *answer, QString *error)
{
    QObject guard;
    connect(&port, &SerialPort::received, &guard, [answer](const QByteArray &data) {
        // With 250 bytes kept and a 10-byte chunk, room is 6: 6 bytes are appended and 4 are
        // counted as dropped. Once the frame is full, every later byte is only counted.
        const int room = rawAnswerBytes - answer->frame.size();
        answer->frame += data.left(room);
        answer->droppedBytes += qMax(0, data.size() - room);
    });
    linkError.clear();
    if (port.write(bytes) < 0) {
        *error = linkError;
        return false;
    }
    emit sent(bytes);
    // done never holds, so only a link error cuts the wait short of timeoutMs.
    waitUntil([] { return false; }, timeoutMs);
    if (!linkError.isEmpty() || answer->frame.isEmpty()) {
        *error = linkError.isEmpty() ? noAnswerError(QString()) : linkError;
        return false;
    }
    return true;
}

bool DeviceSession::exchange(const QByteArray &request, QString *error)
{
    linkError.clear();
    bool answered = false;
    DiscardNote discarded;
    QObject guard;
    connect(&master, &ModbusRtu::frameReceived, &guard, [&answered] { answered = true; });
    connect(&master, &ModbusRtu::frameDiscarded, &guard,
            [&discarded](const QByteArray &bytes, const QString &reason, int length) {
                discarded.note(bytes, reason, length);
            });
    if (port.write(request) < 0) {
        // The master stops awaiting a request that was never sent.
        master.cancelRequest();
        *error = linkError;
        return false;
    }
    emit sent(request);
    if (waitUntil([&answered] { return answered; }, timeoutMs))
        return true;
    // Cancelling here means an answer arriving later matches nothing and is discarded.
    master.cancelRequest();
    *error = linkError.isEmpty() ? noAnswerError(discarded.text()) : linkError;
    return false;
}

// Bytes that came but answered nothing are named: another slave's answer
// reads very differently from a silent line.
QString DeviceSession::noAnswerError(const QString &discarded) const
{
    if (discarded.isEmpty())
        return tr("%1 ms 内没有应答").arg(timeoutMs);
    return tr("%1 ms 内没有应答；%2").arg(QString::number(timeoutMs), discarded);
}

// Runs the event loop until done() holds, the link fails or ms have passed.
bool DeviceSession::waitUntil(const std::function<bool()> &done, int ms)
{
    QEventLoop loop;
    const auto check = [&] {
        if (done() || !linkError.isEmpty())
            loop.quit();
    };
    // No loop is started when the wait is already settled; a link error with done false returns
    // false.
    if (done() || !linkError.isEmpty())
        return done();
    QTimer deadline;
    deadline.setSingleShot(true);
    connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    // Connected last, so each check runs after the master and the session have seen the signal.
    connect(&port, &SerialPort::received, &loop, check);
    connect(&port, &SerialPort::stateChanged, &loop, check);
    connect(&port, &SerialPort::errorOccurred, &loop, check);
    deadline.start(ms);
    loop.exec();
    // The result is done() rather than whether the deadline fired, so an answer that lands
    // together with the timeout still counts.
    return done();
}
