#include "cli/clicommon.h"

#include "core/channel/tcpaddress.h"

#include <QDir>
#include <QRegularExpression>
#include <algorithm>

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

namespace {
bool answerPrinted = false; // a command printed its JSON answer
} // namespace

void printJson(const QJsonDocument &document)
{
    answerPrinted = true;
    out() << QString::fromUtf8(document.toJson(QJsonDocument::Indented)) << Qt::flush;
}

void printJsonLine(const QJsonObject &object)
{
    out() << QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)) << '\n' << Qt::flush;
}

QString hexText(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

bool jsonAnswerPrinted()
{
    return answerPrinted;
}

void StderrReport::appendLog(const QString &message)
{
    if (shown)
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

Outcome usageError(const QString &message)
{
    return {Usage, message, {}};
}

Outcome deviceFailure(const QString &message)
{
    return {Failure, message, {}};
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
    parser.addOption({QStringLiteral("json"), CliText::tr("machine-readable output, also for a failure")});
    hasJsonOption = true;
}

bool CommandLine::parse(const QStringList &arguments, Outcome *outcome)
{
    const bool parsed = parser.parse(QStringList{QCoreApplication::applicationFilePath()} + arguments);
    jsonWanted = hasJsonOption && (parsed ? parser.isSet(QStringLiteral("json"))
                                          : arguments.contains(QStringLiteral("--json")));
    if (!parsed) {
        *outcome = usageError(parser.errorText());
        return false;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        out() << parser.helpText() << Qt::flush;
        *outcome = {};
        return false;
    }
    return checkGivenOnce(outcome);
}

// A second --port would otherwise quietly win over the first, and an empty
// --csv write to standard output.
bool CommandLine::checkGivenOnce(Outcome *outcome) const
{
    const QStringList given = parser.optionNames();
    for (const QString &name : given) {
        const QStringList values = parser.values(name);
        if (std::any_of(values.cbegin(), values.cend(),
                        [](const QString &value) { return value.trimmed().isEmpty(); })) {
            *outcome = usageError(CliText::tr("--%1 needs a value").arg(name));
            return false;
        }
        if (values.size() > 1 && !repeatable.contains(name)) {
            *outcome = usageError(CliText::tr("--%1 is given more than once").arg(name));
            return false;
        }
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
    // Digits only: toInt would also take " 7" and "+7".
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    const QString text = parser.value(name);
    bool ok = false;
    const int number = text.toInt(&ok);
    if (!ok || !digits.match(text).hasMatch() || number < min || number > max) {
        *outcome = usageError(CliText::tr("--%1 takes a whole number from %2 to %3, not \"%4\"")
                                  .arg(name, QString::number(min), QString::number(max), parser.value(name)));
        return false;
    }
    *value = number;
    return true;
}

QString portArgument(const QString &given)
{
    if (isTcpPortName(given) || !given.contains(QLatin1Char('/')) || QDir::isAbsolutePath(given))
        return given;
    return QDir::cleanPath(QDir::current().absoluteFilePath(given));
}

} // namespace cli
