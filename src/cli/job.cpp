#include "cli/job.h"

#include "core/channel/networklink.h"
#include "core/device/commandjob.h"
#include "core/device/deviceconnection.h"
#include "core/device/devicecore.h"
#include "core/device/portopening.h"
#include "core/modbus/replywaiter.h"
#include "core/params/batchwritejob.h"
#include "core/params/fieldcodec.h"
#include "core/product/productsource.h"

#include <QJsonArray>
#include <QJsonObject>

namespace cli {

Job::Job(const QString &command, const QString &description, const QString &positional)
    : line(command, description, positional)
{
}

void Job::start(const QStringList &arguments)
{
    Outcome outcome;
    if (line.parse(arguments, &outcome))
        run();
    else
        finish(outcome);
}

void Job::finish(const Outcome &outcome)
{
    if (ended)
        return;
    ended = true;
    if (line.json() && outcome.failed() && !jsonAnswerPrinted()) {
        QJsonObject failure{{QStringLiteral("error"), outcome.message}};
        if (!outcome.details.isEmpty())
            failure.insert(QStringLiteral("details"), QJsonArray::fromStringList(outcome.details));
        printJsonLine(failure);
    }
    for (const QString &detail : outcome.details)
        err() << detail << '\n';
    if (!outcome.message.isEmpty())
        err() << QStringLiteral("lmv-cli: ") << outcome.message << '\n';
    err() << Qt::flush;
    emit finished(outcome.exitCode);
}

DeviceJob::DeviceJob(const QString &command, const QString &description, const QString &positional)
    : Job(command, description, positional)
{
    line.addLinkOptions();
}

DeviceJob::~DeviceJob() = default;

bool DeviceJob::prepareLink(Outcome *outcome)
{
    const QCommandLineParser &parser = line.parser;
    portName = portArgument(parser.value(QStringLiteral("port")));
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
    int slaveOption = 0;
    if (!line.intOption(QStringLiteral("baud"), 1, INT_MAX, product.defaultBaud, &baud, outcome) ||
        !line.intOption(QStringLiteral("slave"), 1, 255, product.defaultSlave, &slaveOption, outcome) ||
        !line.intOption(QStringLiteral("timeout"), 10, 60000, defaultTimeoutMs, &timeoutMs, outcome))
        return false;
    if (!fieldcodec::standardBaudRates().contains(baud)) {
        *outcome = usageError(CliText::tr("--baud %1 is not a rate the device supports").arg(baud));
        return false;
    }
    slave = quint8(slaveOption);
    return true;
}

// Every request of the core waits as long as --timeout says.
void DeviceJob::connectLink()
{
    device = std::make_unique<DeviceCore>(product, report, QString());
    device->setReconnectEnabled(false);
    device->setPresenceProbeEnabled(false);
    device->setSlaveAddress(slave);
    device->paramMaster().setSlaveAddress(slave);
    device->paramMaster().setTimeoutMs(timeoutMs);
    device->connection().setProbeTimeoutMs(timeoutMs);
    device->batchWrite().setStepTimeoutMs(timeoutMs);
    device->commands().setAnswerTimeoutMs(timeoutMs);
    device->sampler().setPollTimeoutMs(timeoutMs);
    replies = new ReplyWaiter(device->serialPort(), device->paramMaster(), this);
    opening = new PortOpening(device->serialPort(), this);
    connect(opening, &PortOpening::finished, this, [this](const QString &error) {
        if (error.isEmpty())
            opened();
        else
            finish(deviceFailure(error));
    });
    opening->start(portName, baud, NetworkLink::connectTimeoutMs + timeoutMs);
}

} // namespace cli
