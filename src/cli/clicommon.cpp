#include "cli/clicommon.h"

#include "params/fieldcodec.h"
#include "product/productsource.h"

#include <cstdio>

namespace cli {

QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

QTextStream &err()
{
    static QTextStream stream(stderr);
    return stream;
}

void printJson(const QJsonDocument &document)
{
    out() << QString::fromUtf8(document.toJson(QJsonDocument::Indented)) << Qt::flush;
}

QString hexText(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

void StderrReport::appendLog(const QString &message)
{
    err() << message << '\n' << Qt::flush;
}

void StderrReport::appendError(const QString &message)
{
    appendLog(message);
}

void StderrReport::reportError(const QString &message)
{
    appendLog(message);
}

void StderrReport::showStatus(const QString &text, bool)
{
    appendLog(text);
}

Outcome usageError(const QString &message)
{
    return {Usage, message};
}

Outcome deviceFailure(const QString &message)
{
    return {Failure, message};
}

CommandLine::CommandLine(const QString &commandName, const QString &description, const QString &positional)
    : command(commandName)
{
    parser.setApplicationDescription(description);
    parser.addPositionalArgument(commandName, CliText::tr("the command"), commandName);
    if (!positional.isEmpty())
        parser.addPositionalArgument(positional.section(QLatin1Char(' '), 0, 0),
                                     positional.section(QLatin1Char(' '), 1),
                                     positional.section(QLatin1Char(' '), 0, 0));
    parser.addHelpOption();
}

void CommandLine::addLinkOptions()
{
    parser.addOptions({
        {QStringLiteral("port"), CliText::tr("serial port, or tcp://HOST:PORT"), QStringLiteral("P")},
        {QStringLiteral("baud"), CliText::tr("baud rate (default: the product's)"), QStringLiteral("B")},
        {QStringLiteral("slave"), CliText::tr("slave address 1-255 (default: the product's)"),
         QStringLiteral("N")},
        {QStringLiteral("product"),
         CliText::tr("product id in the catalogue, or a product file (default: built-in)"),
         QStringLiteral("ID|FILE")},
        {QStringLiteral("timeout"), CliText::tr("answer timeout in ms (default 1000)"), QStringLiteral("MS")},
    });
}

void CommandLine::addJsonOption()
{
    parser.addOption({QStringLiteral("json"), CliText::tr("machine-readable output")});
}

bool CommandLine::parse(const QStringList &arguments, Outcome *outcome)
{
    if (!parser.parse(QStringList{QCoreApplication::applicationFilePath()} + arguments)) {
        *outcome = usageError(parser.errorText());
        return false;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        out() << parser.helpText() << Qt::flush;
        *outcome = {};
        return false;
    }
    return true;
}

bool CommandLine::intOption(const QString &name, int min, int max, int fallback, int *value,
                            Outcome *outcome) const
{
    if (!parser.isSet(name)) {
        *value = fallback;
        return true;
    }
    bool ok = false;
    const int number = parser.value(name).toInt(&ok);
    if (!ok || number < min || number > max) {
        *outcome = usageError(CliText::tr("--%1 takes a whole number from %2 to %3, not \"%4\"")
                                  .arg(name, QString::number(min), QString::number(max), parser.value(name)));
        return false;
    }
    *value = number;
    return true;
}

bool prepareLink(const CommandLine &line, Link *link, Outcome *outcome)
{
    const QCommandLineParser &parser = line.parser;
    link->portName = parser.value(QStringLiteral("port"));
    if (link->portName.isEmpty()) {
        *outcome = usageError(CliText::tr("--port is required"));
        return false;
    }
    QString error;
    if (!loadNamedProduct(parser.value(QStringLiteral("product")), QCoreApplication::applicationDirPath(),
                          &link->product, &error)) {
        *outcome = usageError(error);
        return false;
    }
    int slave = 0, timeoutMs = 0;
    if (!line.intOption(QStringLiteral("baud"), 1, INT_MAX, link->product.defaultBaud, &link->baud,
                        outcome) ||
        !line.intOption(QStringLiteral("slave"), 1, 255, link->product.defaultSlave, &slave, outcome) ||
        !line.intOption(QStringLiteral("timeout"), 10, 60000, DeviceSession::defaultTimeoutMs, &timeoutMs,
                        outcome))
        return false;
    if (!fieldcodec::standardBaudRates().contains(link->baud)) {
        *outcome = usageError(CliText::tr("--baud %1 is not a rate the device supports").arg(link->baud));
        return false;
    }
    link->session.setSlaveAddress(quint8(slave));
    link->session.setTimeoutMs(timeoutMs);
    return true;
}

bool connectLink(Link *link, Outcome *outcome)
{
    QString error;
    if (!link->session.open(link->portName, link->baud, &error)) {
        *outcome = deviceFailure(error);
        return false;
    }
    return true;
}

bool openLink(const CommandLine &line, Link *link, Outcome *outcome)
{
    return prepareLink(line, link, outcome) && connectLink(link, outcome);
}

} // namespace cli
