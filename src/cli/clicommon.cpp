/*
 * Shared plumbing for the command-line commands: buffered standard output and error streams, JSON
 * printers that note whether an answer went out, a reporter that writes log lines to standard
 * error, builders for usage and device failures, and CommandLine, which wraps a
 * QCommandLineParser. A command builds a CommandLine, adds the option groups it needs, calls parse
 * once and only then reads values such as intOption. parse can merge a "key = value" configuration
 * file into the given arguments and rejects empty or repeated options, so every value a command
 * reads has already been checked once.
 */
#include "cli/clicommon.h"

#include "core/channel/tcpaddress.h"
#include "core/diskfile.h"
#include "core/sampling/sensorroster.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <algorithm>

namespace cli {

QTextStream &out()
{
    // Created on first use and shared by every caller; each writer flushes explicitly, so output
    // and error lines keep their order on a terminal.
    static QTextStream stream(stdout);
    return stream;
}

QTextStream &err()
{
    static QTextStream stream(stderr);
    return stream;
}

namespace {
// Only printJson sets this; printJsonLine and printJsonText leave it unchanged.
bool answerPrinted = false; // a command printed its JSON answer
} // namespace

void printJson(const QJsonDocument &document)
{
    answerPrinted = true;
    out() << QString::fromUtf8(document.toJson(QJsonDocument::Indented)) << Qt::flush;
}

void printJsonLine(const QJsonObject &object)
{
    printJsonText(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

void printJsonText(const QByteArray &json)
{
    out() << QString::fromUtf8(json) << '\n' << Qt::flush;
}

QString hexText(const QByteArray &bytes)
{
    // Two bytes 0x01 0xAB give "01 AB".
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

bool jsonAnswerPrinted()
{
    return answerPrinted;
}

void StderrReport::appendLog(const QString &message)
{
    // appendError and reportError route through here, so clearing shown silences all three.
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
    // The command name is declared as a positional argument so that the help text lists it first.
    parser.addPositionalArgument(commandName, CliText::tr("the command"), commandName);
    // positional is "NAME description": "FILE the product file" gives the name and syntax "FILE"
    // and the description "the product file".
    if (!positional.isEmpty())
        parser.addPositionalArgument(positional.section(QLatin1Char(' '), 0, 0),
                                     positional.section(QLatin1Char(' '), 1),
                                     positional.section(QLatin1Char(' '), 0, 0));
    parser.addHelpOption();
}

void CommandLine::addLinkOptions(bool severalSlaves)
{
    // Both variants are named "slave"; only the help text and the value name differ.
    const QCommandLineOption slave =
        severalSlaves ? QCommandLineOption(QStringLiteral("slave"),
                                           CliText::tr("slave address 1-255 (default: the product's), or "
                                                       "several sensors on the bus as 1,2,3,4, 1-4 or "
                                                       "1-3,7 (1-247 each, at most %1)")
                                               .arg(SensorRoster::maxSensors),
                                           QStringLiteral("N|LIST"))
                      : QCommandLineOption(QStringLiteral("slave"),
                                           CliText::tr("slave address 1-255 (default: the product's)"),
                                           QStringLiteral("N"));
    parser.addOptions({
        {QStringLiteral("port"), CliText::tr("serial port, or tcp://HOST:PORT"), QStringLiteral("P")},
        {QStringLiteral("baud"), CliText::tr("baud rate (default: the product's)"), QStringLiteral("B")},
        slave,
        {QStringLiteral("product"),
         CliText::tr("product id in the catalogue, or a product file (default: built-in)"),
         QStringLiteral("ID|FILE")},
        severalSlaves
            ? QCommandLineOption(QStringLiteral("timeout"),
                                 CliText::tr("answer timeout in ms (default 1000; with several "
                                             "sensors 500)"),
                                 QStringLiteral("MS"))
            : QCommandLineOption(QStringLiteral("timeout"),
                                 CliText::tr("answer timeout in ms (default 1000)"), QStringLiteral("MS")),
    });
}

void CommandLine::addJsonOption()
{
    parser.addOption({QStringLiteral("json"), CliText::tr("machine-readable output, also for a failure")});
    hasJsonOption = true;
}

void CommandLine::addConfigOption()
{
    parser.addOption({QStringLiteral("config"),
                      CliText::tr("read the options from this file too, one \"key = value\" per line"),
                      QStringLiteral("FILE")});
    hasConfigOption = true;
}

bool CommandLine::parse(const QStringList &arguments, Outcome *outcome)
{
    if (!parseGiven(arguments, outcome))
        return false;
    // The first parse already rejected bad arguments and handled --help, so a file is read only
    // for a command line that is valid on its own.
    if (!hasConfigOption || !parser.isSet(QStringLiteral("config")))
        return true;
    QStringList fromFile;
    // An option both on the command line and in the file is given twice.
    return readConfig(parser.value(QStringLiteral("config")), &fromFile, outcome) &&
           parseGiven(arguments + fromFile, outcome);
}

namespace {
// A configuration is a screenful of lines, not a log someone named by mistake.
constexpr qint64 maxConfigBytes = 64 * 1024;
} // namespace

bool CommandLine::readConfig(const QString &path, QStringList *arguments, Outcome *outcome)
{
    QFile file;
    QString reason;
    if (!diskfile::openRegular(&file, path, &reason)) {
        *outcome = usageError(CliText::tr("the configuration %1 cannot be read: %2").arg(path, reason));
        return false;
    }
    // The read below is capped as well, in case the file grows after this check.
    if (file.size() > maxConfigBytes) {
        *outcome = usageError(
            CliText::tr("the configuration %1 is larger than %2 bytes").arg(path).arg(maxConfigBytes));
        return false;
    }
    // trimmed() also removes a trailing '\r', so files with CRLF line ends read the same; line
    // numbers count from 1 for the messages.
    const QStringList lines = QString::fromUtf8(file.read(maxConfigBytes)).split(QLatin1Char('\n'));
    QHash<QString, int> firstLine;
    for (int number = 1; number <= lines.size(); ++number) {
        const QString line = lines.at(number - 1).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QString where = QStringLiteral("%1:%2: ").arg(path).arg(number);
        const int equals = line.indexOf(QLatin1Char('='));
        const QString key = line.left(equals).trimmed();
        const QString value = line.mid(equals + 1).trimmed();
        QString argument;
        QString error;
        if (equals < 0)
            error = CliText::tr("a line is \"key = value\", not \"%1\"").arg(line);
        else if (firstLine.contains(key))
            error = CliText::tr("\"%1\" is given again, first on line %2").arg(key).arg(firstLine.value(key));
        else if (value.isEmpty())
            error = CliText::tr("\"%1\" needs a value").arg(key);
        else
            configArgument(key, value, &argument, &error);
        if (!error.isEmpty()) {
            *outcome = usageError(where + error);
            return false;
        }
        // Recorded only for a line without error; a flag set to false adds no argument but still
        // counts as given.
        firstLine.insert(key, number);
        if (!argument.isEmpty())
            *arguments << argument;
    }
    return true;
}

// The command-line argument for one line of the file; a flag set to false
// gives none. The parser itself tells a flag from an option with a value.
bool CommandLine::configArgument(const QString &key, const QString &value, QString *argument, QString *error)
{
    // "config" and "help" are refused, so a file can neither chain another file nor print help.
    static const QRegularExpression keyShape(QStringLiteral("^[a-z][a-z0-9-]*$"));
    const QString program = QCoreApplication::applicationFilePath();
    const QString option = QStringLiteral("--") + key;
    // "--key=x" parses only for an option that takes a value; a flag rejects the value but is not
    // reported as unknown, so it still counts as known.
    const bool known = keyShape.match(key).hasMatch() && key != QLatin1String("config") &&
                       key != QLatin1String("help") &&
                       (parser.parse({program, option + QStringLiteral("=x")}) ||
                        !parser.unknownOptionNames().contains(key));
    if (!known) {
        *error = CliText::tr("unknown key \"%1\"").arg(key);
        return false;
    }
    // A bare "--key" fails for an option that needs a value, so the value is passed as
    // "--key=value".
    if (!parser.parse({program, option})) {
        *argument = option + QLatin1Char('=') + value;
        return true;
    }
    if (value == QLatin1String("true"))
        *argument = option;
    else if (value != QLatin1String("false"))
        *error = CliText::tr("\"%1\" is true or false, not \"%2\"").arg(key, value);
    return error->isEmpty();
}

bool CommandLine::parseGiven(const QStringList &arguments, Outcome *outcome)
{
    // QCommandLineParser treats the first element as the program name. The trial parses in
    // configArgument overwrite the parser's state, so the final parseGiven in parse reparses
    // everything.
    const bool parsed = parser.parse(QStringList{QCoreApplication::applicationFilePath()} + arguments);
    // When parsing fails the raw arguments are searched, so a usage error can still be answered in
    // JSON.
    jsonWanted = hasJsonOption && (parsed ? parser.isSet(QStringLiteral("json"))
                                          : arguments.contains(QStringLiteral("--json")));
    if (!parsed) {
        *outcome = usageError(parser.errorText());
        return false;
    }
    // The help text is the whole answer: an empty outcome together with false tells the caller to
    // stop without an error.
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
        // Names in repeatable may take several values; any other option must appear once.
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
    // The fallback is returned without the range check.
    if (!parser.isSet(name)) {
        *value = fallback;
        return true;
    }
    // Digits only: toInt would also take " 7" and "+7".
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    const QString text = parser.value(name);
    bool ok = false;
    const int number = text.toInt(&ok);
    // With 1 to 255: "300" converts but exceeds max, "+7" converts but fails the digits test, and
    // a number too large for int fails toInt, so each of them is refused.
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
    // TCP names, bare names without '/' and absolute paths pass unchanged; a relative path is made
    // absolute against the current folder, so "../ports/x" run from /work/run becomes
    // "/work/ports/x".
    if (isTcpPortName(given) || !given.contains(QLatin1Char('/')) || QDir::isAbsolutePath(given))
        return given;
    return QDir::cleanPath(QDir::current().absoluteFilePath(given));
}

} // namespace cli
