/*
 * Reopens the port at the new rate through PortOpening, then reads the baud field back through
 * ReplyWaiter. Any failure sends it back to the old rate. goingBack, set by fallBack, makes the
 * next onReopened end the run with the fallback text, whatever that reopen reported. start resets
 * attempts and goingBack, so one object serves repeated switches.
 */
#include "core/device/baudfollow.h"

#include "core/channel/networklink.h"
#include "core/channel/serialport.h"
#include "core/device/portopening.h"
#include "core/device/replywaiter.h"
#include "core/modbus/modbusrtu.h"
#include "core/params/fieldcodec.h"
#include "core/windowtext.h"

BaudFollow::BaudFollow(SerialPort &serialPort, ModbusRtu &modbusMaster, QObject *parent)
    : QObject(parent), port(serialPort), master(modbusMaster), opening(new PortOpening(port, this)),
      waiter(new ReplyWaiter(port, master, this))
{
    connect(opening, &PortOpening::finished, this, &BaudFollow::onReopened);
}

void BaudFollow::start(const FieldSpec &baudField, int oldBaud, int newBaud)
{
    field = baudField;
    portName = port.portName();
    fromBaud = oldBaud;
    toBaud = newBaud;
    attempts = 0;
    goingBack = false;
    reopen(newBaud);
}

void BaudFollow::reopen(int baud)
{
    port.close();
    opening->start(portName, baud, NetworkLink::connectTimeoutMs + master.timeoutMs());
}

void BaudFollow::onReopened(const QString &error)
{
    if (goingBack) {
        emit finished(false,
                      WindowText::tr("新波特率 %1 收不到应答，自动回退到 %2（设备可能要断电重启才生效）")
                          .arg(toBaud)
                          .arg(fromBaud));
        return;
    }
    if (error.isEmpty())
        askForProof();
    else
        fallBack();
}

void BaudFollow::askForProof()
{
    // Also reached when the port closed between asks. After 3 unanswered reads, attempts is 3 and
    // the port goes back.
    if (attempts >= proofAttempts || !port.isOpen()) {
        fallBack();
        return;
    }
    ++attempts;
    waiter->ask([this] { return master.sendRead(field.address, field.words); },
                [this](const ModbusReply &reply, const QString &error) {
                    // A reply error retries. A valid answer holding another rate means the device
                    // kept its old one, so there is no retry.
                    if (!error.isEmpty())
                        askForProof();
                    else if (fieldcodec::decodeFieldRaw(field, reply.values()) == toBaud)
                        emit finished(true, QString());
                    else
                        fallBack();
                });
}

void BaudFollow::fallBack()
{
    goingBack = true;
    reopen(fromBaud);
}
