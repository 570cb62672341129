/*
 * Holds the shared steps of every command. start() parses the arguments and either calls the
 * command's run() or ends at once with the parse outcome. finish() writes that outcome a single
 * time and emits finished() with its exit code. DeviceJob adds the link: prepareLink() checks
 * port, product, baud, slave and timeout into fields without opening anything, and connectLink()
 * builds a DeviceCore set to that timeout, then opens the port asynchronously and calls opened()
 * or finishes with the error. A device command therefore calls prepareLink(), then connectLink(),
 * and carries on in opened().
 */
#include "cli/job.h"

#include "core/channel/networklink.h"
#include "core/device/commandjob.h"
#include "core/device/deviceconnection.h"
#include "core/device/devicecore.h"
#include "core/device/portopening.h"
#include "core/modbus/replywaiter.h"
#include "core/modbus/slavelist.h"
#include "core/params/batchwritejob.h"
#include "core/params/fieldcodec.h"
#include "core/product/productsource.h"
#include "core/sampling/sensorroster.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

namespace cli {

Job::Job(const QString &command, const QString &description, const QString &positional)
    : line(command, description, positional)
{
}

void Job::start(const QStringList &arguments)
{
    // parse() fills this only when it returns false, so a failed parse ends the job here and run()
    // is never reached.
    Outcome outcome;
    if (line.parse(arguments, &outcome))
        run();
    else
        finish(outcome);
}

void Job::finish(const Outcome &outcome)
{
    // Some failures can reach finish() after another path has already ended the job; the flag
    // keeps the output and finished() to one, so the exit status is the first outcome's.
    if (ended)
        return;
    ended = true;
    // Only a failure gets the JSON error object, and only when the command has not already printed
    // its JSON answer, so a late failure does not add a second object on standard output.
    if (line.json() && outcome.failed() && !jsonAnswerPrinted()) {
        QJsonObject failure{{QStringLiteral("error"), outcome.message}};
        if (!outcome.details.isEmpty())
            failure.insert(QStringLiteral("details"), QJsonArray::fromStringList(outcome.details));
        printJsonLine(failure);
    }
    // The details and the message still go to standard error in JSON mode, for a person watching
    // the run.
    for (const QString &detail : outcome.details)
        err() << detail << '\n';
    if (!outcome.message.isEmpty())
        err() << QStringLiteral("lmv-cli: ") << outcome.message << '\n';
    err() << Qt::flush;
    // main() connects this signal to QCoreApplication::exit, so the outcome's code becomes the
    // process's exit status.
    emit finished(outcome.exitCode);
}

DeviceJob::DeviceJob(const QString &command, const QString &description, const QString &positional,
                     Slaves slaves)
    : Job(command, description, positional), slavesTaken(slaves)
{
    // The Several form lets --slave take a list as well as one address.
    line.addLinkOptions(slaves == Slaves::Several);
}

DeviceJob::~DeviceJob() = default;

bool DeviceJob::prepareLink(Outcome *outcome)
{
    const QCommandLineParser &parser = line.parser;
    portName = portArgument(parser.value(QStringLiteral("port")));
    // An empty result means --port was not given in a form portArgument accepts.
    if (portName.isEmpty()) {
        *outcome = usageError(CliText::tr("--port is required"));
        return false;
    }
    QString error;
    if (!loadNamedProduct(parser.value(QStringLiteral("product")), QCoreApplication::applicationDirPath(),
                          &product, &error)) {
        *outcome = usageError(error);
        return false;
    }
    // The product is loaded first because it supplies the defaults for --baud and --slave;
    // --timeout is bounded to 10..60000 ms.
    if (!line.intOption(QStringLiteral("baud"), 1, INT_MAX, product.defaultBaud, &baud, outcome) ||
        !takeSlaveOption(outcome) ||
        !line.intOption(QStringLiteral("timeout"), 10, 60000, defaultTimeoutMs, &timeoutMs, outcome))
        return false;
    // intOption only bounds --baud to 1..INT_MAX, so the device's fixed set of rates is checked
    // separately.
    if (!fieldcodec::standardBaudRates().contains(baud)) {
        *outcome = usageError(CliText::tr("--baud %1 is not a rate the device supports").arg(baud));
        return false;
    }
    return true;
}

// One address as ever; a list where several sensors are taken. The first
// sensor of a list is the core's slave address.
bool DeviceJob::takeSlaveOption(Outcome *outcome)
{
    const QString given = line.parser.value(QStringLiteral("slave"));
    // Only a value holding a comma or dash is a list: "--slave 3-5" or "3,7" goes to
    // takeSlaveList, while "--slave 5" takes the single-address path and leaves sensors empty.
    if (slavesTaken == Slaves::Several && given.contains(QRegularExpression(QStringLiteral("[,-]"))))
        return takeSlaveList(given, outcome);
    int slaveOption = 0;
    // A single address is bounded to 1..255 here, with the product's default slave when the option
    // is absent.
    if (!line.intOption(QStringLiteral("slave"), 1, 255, product.defaultSlave, &slaveOption, outcome))
        return false;
    firstSlave = quint8(slaveOption);
    return true;
}

bool DeviceJob::takeSlaveList(const QString &list, Outcome *outcome)
{
    // The parser reports at most one fault, with item holding the piece of the list it concerns.
    const slavelist::Parsed parsed = slavelist::parse(list.toStdString());
    const QString item = QString::fromStdString(parsed.item);
    QString fault;
    switch (parsed.fault) {
    case slavelist::Fault::None:
        break;
    case slavelist::Fault::EmptyItem:
        fault = CliText::tr("--slave %1: an item of the list is empty").arg(list);
        break;
    case slavelist::Fault::NotAnAddress:
        fault = CliText::tr("--slave %1: \"%2\" is no slave address 1-247 or range of them").arg(list, item);
        break;
    case slavelist::Fault::Backwards:
        fault = CliText::tr("--slave %1: the range %2 goes backwards").arg(list, item);
        break;
    case slavelist::Fault::Repeated:
        fault = CliText::tr("--slave %1: slave %2 is listed twice").arg(list, item);
        break;
    }
    // The sensor count is checked only once the list itself parsed, so each bad list gets one
    // message.
    if (fault.isEmpty() && int(parsed.slaves.size()) > SensorRoster::maxSensors)
        fault = CliText::tr("--slave %1: at most %2 sensors").arg(list).arg(SensorRoster::maxSensors);
    if (!fault.isEmpty()) {
        *outcome = usageError(fault);
        return false;
    }
    // The sensors keep the list's order, and the first of them becomes the address the core itself
    // talks to.
    sensors = QList<int>(parsed.slaves.begin(), parsed.slaves.end());
    firstSlave = quint8(sensors.first());
    return true;
}

// Every request of the core waits as long as --timeout says.
void DeviceJob::connectLink()
{
    // Everything here comes from the fields prepareLink() filled, so it must have returned true
    // first.
    device = std::make_unique<DeviceCore>(product, report, QString());
    // A one-shot command should end on a lost link rather than wait for it to return, so
    // reconnection and presence probing are off.
    device->setReconnectEnabled(false);
    device->setPresenceProbeEnabled(false);
    device->setSlaveAddress(firstSlave);
    // The parameter master keeps its own slave address and timeout, so both are set besides the
    // core's.
    device->paramMaster().setSlaveAddress(firstSlave);
    device->paramMaster().setTimeoutMs(timeoutMs);
    device->connection().setProbeTimeoutMs(timeoutMs);
    device->batchWrite().setStepTimeoutMs(timeoutMs);
    device->commands().setAnswerTimeoutMs(timeoutMs);
    device->sampler().setPollTimeoutMs(timeoutMs);
    // Both helpers are children of the job and are deleted with it.
    replies = new ReplyWaiter(device->serialPort(), device->paramMaster(), this);
    opening = new PortOpening(device->serialPort(), this);
    connect(opening, &PortOpening::finished, this, [this](const QString &error) {
        if (error.isEmpty())
            opened();
        else
            finish(deviceFailure(error));
    });
    // The opening gets NetworkLink::connectTimeoutMs on top of --timeout, so with the default 1000
    // ms a network link has that connect time plus one second.
    opening->start(portName, baud, NetworkLink::connectTimeoutMs + timeoutMs);
}

} // namespace cli
