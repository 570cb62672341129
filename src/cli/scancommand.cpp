#include "cli/scancommand.h"

#include "params/fieldcodec.h"
#include "product/productsource.h"
#include "serial/devicesearch.h"

#include <QEventLoop>
#include <QJsonObject>

namespace cli {

namespace {

// The rates of --baud in the order given, each once; else the plan's own order.
bool chooseRates(const QStringList &given, searchplan::Plan *plan, Outcome *outcome)
{
    if (given.isEmpty())
        return true;
    QList<int> rates;
    for (const QString &rateText : given) {
        bool ok = false;
        const int baud = rateText.toInt(&ok);
        if (!ok || !fieldcodec::standardBaudRates().contains(baud)) {
            *outcome = usageError(CliText::tr("--baud %1 is not a rate the device supports").arg(rateText));
            return false;
        }
        if (!rates.contains(baud))
            rates.append(baud);
    }
    plan->baudRates = rates;
    return true;
}

void printFind(const DeviceSearchResult &result, bool json)
{
    if (json) {
        const QJsonObject object{{QStringLiteral("port"), result.portName},
                                 {QStringLiteral("baud"), result.baud},
                                 {QStringLiteral("slave"), result.address},
                                 {QStringLiteral("firmware"), result.firmware}};
        out() << QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)) << '\n' << Qt::flush;
        return;
    }
    out() << CliText::tr("found %1 baud %2 slave %3 firmware %4\n")
                 .arg(result.portName)
                 .arg(result.baud)
                 .arg(result.address)
                 .arg(result.firmware.isEmpty() ? QStringLiteral("-") : result.firmware)
          << Qt::flush;
}

} // namespace

Outcome scanCommand(const QStringList &arguments)
{
    CommandLine line(
        QStringLiteral("scan"),
        CliText::tr("Searches the port for the sensor: every slave address of the range at each "
                    "baud rate, reading only. Prints each find as it arrives; exit status 0 when "
                    "at least one was found, 1 when none."));
    line.parser.addOptions({
        {QStringLiteral("port"), CliText::tr("serial port, or tcp://HOST:PORT"), QStringLiteral("P")},
        {QStringLiteral("product"),
         CliText::tr("product id in the catalogue, or a product file (default: built-in)"),
         QStringLiteral("ID|FILE")},
        {QStringLiteral("from"), CliText::tr("first slave address (default 1)"), QStringLiteral("N")},
        {QStringLiteral("to"), CliText::tr("last slave address (default 247)"), QStringLiteral("M")},
        {QStringLiteral("baud"),
         CliText::tr("a baud rate to try; repeat for more (default: all ten, likeliest first)"),
         QStringLiteral("B")},
    });
    line.addJsonOption();
    Outcome outcome;
    if (!line.parse(arguments, &outcome))
        return outcome;
    if (!line.parser.positionalArguments().isEmpty())
        return usageError(CliText::tr("scan takes no arguments besides its options"));
    const QString port = line.parser.value(QStringLiteral("port"));
    if (port.isEmpty())
        return usageError(CliText::tr("--port is required"));
    ProductConfig product;
    QString error;
    if (!loadNamedProduct(line.parser.value(QStringLiteral("product")),
                          QCoreApplication::applicationDirPath(), &product, &error))
        return usageError(error);
    int first = 0, last = 0;
    if (!line.intOption(QStringLiteral("from"), searchplan::lowestAddress, searchplan::highestAddress,
                        searchplan::defaultFirstAddress, &first, &outcome) ||
        !line.intOption(QStringLiteral("to"), searchplan::lowestAddress, searchplan::highestAddress,
                        searchplan::defaultLastAddress, &last, &outcome))
        return outcome;
    searchplan::Plan plan;
    if (!searchplan::makePlan(product, product.defaultBaud, first, last, &plan, &error))
        return usageError(error);
    if (!chooseRates(line.parser.values(QStringLiteral("baud")), &plan, &outcome))
        return outcome;
    searchplan::fitToPort(&plan, port);
    err() << CliText::tr("searching %1: %2 tries, at most %3 s\n")
                 .arg(port)
                 .arg(plan.tryCount())
                 .arg((searchplan::estimatedDurationMs(plan) + 999) / 1000)
          << Qt::flush;

    DeviceSearch search;
    int finds = 0;
    QString failure;
    QEventLoop loop;
    QObject::connect(&search, &DeviceSearch::found, [&](const DeviceSearchResult &result) {
        ++finds;
        printFind(result, line.json());
    });
    QObject::connect(&search, &DeviceSearch::finished, [&](bool, const QString &searchError) {
        failure = searchError;
        loop.quit();
    });
    search.start(port, product, plan);
    if (search.isRunning())
        loop.exec();
    if (!failure.isEmpty())
        return deviceFailure(failure);
    if (finds == 0)
        return deviceFailure(CliText::tr("no device answered"));
    return {};
}

} // namespace cli
