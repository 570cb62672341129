/*
 * Implements the scan command. ScanJob reads the port, product, address range and rates, builds a
 * searchplan::Plan from them (rates in the order given, then fitted to the port) and hands it to
 * DeviceSearch. Each find is printed as it arrives, stray answers are reported on standard error,
 * and the search's finished signal ends the job: status 0 with at least one find, 1 with none.
 * Without --all the first find cancels the search on the next turn of the event loop.
 */
#include "cli/scancommand.h"

#include "core/device/devicesearch.h"
#include "core/params/fieldcodec.h"
#include "core/product/productsource.h"

#include <QJsonObject>
#include <QTimer>

namespace cli {

namespace {

// The rates of --baud in the order given, each once; else the plan's own order.
bool chooseRates(const QStringList &given, searchplan::Plan *plan, Outcome *outcome)
{
    // With no --baud the plan keeps the rates makePlan gave it.
    if (given.isEmpty())
        return true;
    QList<int> rates;
    for (const QString &rateText : given) {
        bool ok = false;
        // Text that is not a number fails toInt and gets the same message as an unsupported rate.
        const int baud = rateText.toInt(&ok);
        if (!ok || !fieldcodec::standardBaudRates().contains(baud)) {
            *outcome = usageError(CliText::tr("--baud %1 is not a rate the device supports").arg(rateText));
            return false;
        }
        // "--baud 9600 --baud 19200 --baud 9600" gives [9600, 19200]: first order kept, repeats
        // dropped.
        if (!rates.contains(baud))
            rates.append(baud);
    }
    plan->baudRates = rates;
    return true;
}

void printFind(const DeviceSearchResult &result, bool json)
{
    if (json) {
        // One JSON object per line per find, so a script can read finds as they come.
        printJsonLine(QJsonObject{{QStringLiteral("port"), result.portName},
                                  {QStringLiteral("baud"), result.baud},
                                  {QStringLiteral("slave"), result.address},
                                  {QStringLiteral("firmware"), result.firmware}});
        return;
    }
    // An empty firmware prints as "-" so the line always has four fields.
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
    // Both ends are bounded by the plan's own address limits and default to its own range.
    if (!line.intOption(QStringLiteral("from"), searchplan::lowestAddress, searchplan::highestAddress,
                        searchplan::defaultFirstAddress, &first, outcome) ||
        !line.intOption(QStringLiteral("to"), searchplan::lowestAddress, searchplan::highestAddress,
                        searchplan::defaultLastAddress, &last, outcome))
        return false;
    QString error;
    // makePlan gets the product's default baud, which shapes the plan's own rate order when --baud
    // is absent.
    if (!searchplan::makePlan(product, product.defaultBaud, first, last, plan, &error)) {
        *outcome = usageError(error);
        return false;
    }
    // The given rates replace the plan's after makePlan, or makePlan would overwrite them.
    if (!chooseRates(line.parser.values(QStringLiteral("baud")), plan, outcome))
        return false;
    // The plan is fitted to the port last, once its rates are final.
    searchplan::fitToPort(plan, port);
    return true;
}

// Searches until the first find, or with --all the whole range.
class ScanJob : public Job
{
public:
    ScanJob()
        : Job(QStringLiteral("scan"),
              CliText::tr("Searches the port for the sensor: every slave address of the range at each "
                          "baud rate, reading only, until the first find (--all: the whole range). "
                          "Prints each find as it arrives; exit status 0 when at least one was found, "
                          "1 when none."))
    {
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
            {QStringLiteral("all"),
             CliText::tr("search the whole range instead of stopping at the first find")},
        });
        // Without allowRepeated, a second --baud would not reach values() as a further rate.
        line.allowRepeated(QStringLiteral("baud"));
        line.addJsonOption();
        connect(&search, &DeviceSearch::found, this, &ScanJob::onFound);
        // A stray answer is only reported; the search goes on.
        connect(&search, &DeviceSearch::strayAnswer, this, [](int baud, int address, const QString &discard) {
            err() << CliText::tr("baud %1 slave %2: %3\n")
                         .arg(QString::number(baud), QString::number(address), discard)
                  << Qt::flush;
        });
        // The error text alone decides the outcome, and with none the find count sets the exit
        // status.
        connect(&search, &DeviceSearch::finished, this, [this](bool, const QString &searchError) {
            if (!searchError.isEmpty())
                finish(deviceFailure(searchError));
            else
                finish(finds ? Outcome() : deviceFailure(CliText::tr("no device answered")));
        });
    }

private:
    void run() override
    {
        // Every input is an option, so any positional argument is a usage error.
        if (!line.parser.positionalArguments().isEmpty()) {
            finish(usageError(CliText::tr("scan takes no arguments besides its options")));
            return;
        }
        const QString port = portArgument(line.parser.value(QStringLiteral("port")));
        if (port.isEmpty()) {
            finish(usageError(CliText::tr("--port is required")));
            return;
        }
        ProductConfig product;
        QString error;
        if (!loadNamedProduct(line.parser.value(QStringLiteral("product")),
                              QCoreApplication::applicationDirPath(), &product, &error)) {
            finish(usageError(error));
            return;
        }
        searchplan::Plan plan;
        Outcome outcome;
        if (!scanPlan(line, product, port, &plan, &outcome)) {
            finish(outcome);
            return;
        }
        // The estimate is rounded up to whole seconds: 1500 ms prints 2 s, 2000 ms prints 2 s.
        err() << CliText::tr("searching %1: %2 tries, at most %3 s\n")
                     .arg(port)
                     .arg(plan.tryCount())
                     .arg((searchplan::estimatedDurationMs(plan) + 999) / 1000)
              << Qt::flush;
        // The search runs asynchronously; the job ends only from its finished signal.
        search.start(port, product, plan);
    }

    void onFound(const DeviceSearchResult &result)
    {
        // The count is read when the search finishes, to choose between success and "no device
        // answered".
        ++finds;
        printFind(result, line.json());
        // Not from inside the report of the answer, which the port is still delivering.
        if (!line.parser.isSet(QStringLiteral("all")))
            QTimer::singleShot(0, &search, &DeviceSearch::cancel);
    }

    // The search is a member so its signals, connected in the constructor, exist for the job's
    // whole life.
    DeviceSearch search;
    int finds = 0;
};

} // namespace

std::unique_ptr<Job> scanJob()
{
    return std::make_unique<ScanJob>();
}

} // namespace cli
