#include "cli/scancommand.h"

#include "core/params/fieldcodec.h"
#include "core/product/productsource.h"
#include "core/device/devicesearch.h"

#include <QEventLoop>
#include <QJsonObject>
#include <QTimer>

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
        printJsonLine(QJsonObject{{QStringLiteral("port"), result.portName},
                                  {QStringLiteral("baud"), result.baud},
                                  {QStringLiteral("slave"), result.address},
                                  {QStringLiteral("firmware"), result.firmware}});
        return;
    }
    out() << CliText::tr("found %1 baud %2 slave %3 firmware %4\n")
                 .arg(result.portName)
                 .arg(result.baud)
                 .arg(result.address)
                 .arg(result.firmware.isEmpty() ? QStringLiteral("-") : result.firmware)
          << Qt::flush;
}

// The plan of the options: the address range and the rates to try.
bool scanPlan(const CommandLine &line, const ProductConfig &product, const QString &port,
              searchplan::Plan *plan, Outcome *outcome)
{
    int first = 0, last = 0;
    if (!line.intOption(QStringLiteral("from"), searchplan::lowestAddress, searchplan::highestAddress,
                        searchplan::defaultFirstAddress, &first, outcome) ||
        !line.intOption(QStringLiteral("to"), searchplan::lowestAddress, searchplan::highestAddress,
                        searchplan::defaultLastAddress, &last, outcome))
        return false;
    QString error;
    if (!searchplan::makePlan(product, product.defaultBaud, first, last, plan, &error)) {
        *outcome = usageError(error);
        return false;
    }
    if (!chooseRates(line.parser.values(QStringLiteral("baud")), plan, outcome))
        return false;
    searchplan::fitToPort(plan, port);
    return true;
}

// Runs the search; without --all it ends at the first find.
Outcome runSearch(const CommandLine &line, const QString &port, const ProductConfig &product,
                  const searchplan::Plan &plan)
{
    const bool all = line.parser.isSet(QStringLiteral("all"));
    DeviceSearch search;
    int finds = 0;
    QString failure;
    QEventLoop loop;
    QObject::connect(&search, &DeviceSearch::found, [&](const DeviceSearchResult &result) {
        ++finds;
        printFind(result, line.json());
        // Not from inside the report of the answer, which the port is still delivering.
        if (!all)
            QTimer::singleShot(0, &search, &DeviceSearch::cancel);
    });
    QObject::connect(&search, &DeviceSearch::strayAnswer, [](int baud, int address, const QString &discard) {
        err() << CliText::tr("baud %1 slave %2: %3\n")
                     .arg(QString::number(baud), QString::number(address), discard)
              << Qt::flush;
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

Outcome scan(const CommandLine &line)
{
    if (!line.parser.positionalArguments().isEmpty())
        return usageError(CliText::tr("scan takes no arguments besides its options"));
    const QString port = portArgument(line.parser.value(QStringLiteral("port")));
    if (port.isEmpty())
        return usageError(CliText::tr("--port is required"));
    ProductConfig product;
    QString error;
    if (!loadNamedProduct(line.parser.value(QStringLiteral("product")),
                          QCoreApplication::applicationDirPath(), &product, &error))
        return usageError(error);
    searchplan::Plan plan;
    Outcome outcome;
    if (!scanPlan(line, product, port, &plan, &outcome))
        return outcome;
    err() << CliText::tr("searching %1: %2 tries, at most %3 s\n")
                 .arg(port)
                 .arg(plan.tryCount())
                 .arg((searchplan::estimatedDurationMs(plan) + 999) / 1000)
          << Qt::flush;
    return runSearch(line, port, product, plan);
}

} // namespace

Outcome scanCommand(const QStringList &arguments)
{
    CommandLine line(QStringLiteral("scan"),
                     CliText::tr("Searches the port for the sensor: every slave address of the range at each "
                                 "baud rate, reading only, until the first find (--all: the whole range). "
                                 "Prints each find as it arrives; exit status 0 when at least one was found, "
                                 "1 when none."));
    line.parser.addOptions({
        {QStringLiteral("port"), CliText::tr("serial port, or tcp://HOST:PORT"), QStringLiteral("P")},
        {QStringLiteral("product"),
         CliText::tr("product id in the catalogue, or a product file (default: built-in)"),
         QStringLiteral("ID|FILE")},
        {QStringLiteral("from"), CliText::tr("first slave address (default 1)"), QStringLiteral("N")},
        {QStringLiteral("to"), CliText::tr("last slave address, at most 247 (default 247)"),
         QStringLiteral("M")},
        {QStringLiteral("baud"),
         CliText::tr("a baud rate to try; repeat for more (default: all ten, likeliest first)"),
         QStringLiteral("B")},
        {QStringLiteral("all"), CliText::tr("search the whole range instead of stopping at the first find")},
    });
    line.allowRepeated(QStringLiteral("baud"));
    line.addJsonOption();
    return line.run(arguments, [&line] { return scan(line); });
}

} // namespace cli
