#pragma once

#include "core/report/eventreport.h"
#include "core/device/devicesession.h"
#include "core/product/productconfig.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <functional>

// The command line's own texts, written in English; a Chinese locale gets
// their Chinese translation. Texts from lmvcore keep their own contexts.
// lupdate reads CliText::tr as the "CliText" context.
class CliText
{
    Q_DECLARE_TR_FUNCTIONS(CliText)
};

namespace cli {

enum Exit { Ok = 0, Failure = 1, Usage = 2 };

// Carries a text to standard error and the exit status it ends with.
struct Outcome
{
    int exitCode = Ok;
    QString message;
    QStringList details; // lines before the message, e.g. one per refused value

    bool failed() const { return exitCode != Ok; }
};

QTextStream &out();
QTextStream &err();
// A command's whole answer as JSON on standard output.
void printJson(const QJsonDocument &document);
// One object of a stream of JSON lines.
void printJsonLine(const QJsonObject &object);
QString hexText(const QByteArray &bytes);

// A command's parser with --help. Every option is given once at most unless
// allowed to repeat, and none with an empty value.
class CommandLine
{
public:
    CommandLine(const QString &command, const QString &description, const QString &positional = {});
    QCommandLineParser parser;

    void addLinkOptions();
    void addJsonOption();
    void allowRepeated(const QString &name) { repeatable << name; }

    // Parses the arguments and runs the command: the help, a usage error, or
    // body's outcome. With --json, a failure whose command printed no JSON of
    // its own prints {"error": …} on standard output, so that a script can
    // parse every outcome.
    Outcome run(const QStringList &arguments, const std::function<Outcome()> &body);

    bool json() const { return jsonWanted; }
    // An integer option within [min, max], or fallback when not given.
    bool intOption(const QString &name, int min, int max, int fallback, int *value, Outcome *outcome) const;

private:
    bool parse(const QStringList &arguments, Outcome *outcome);
    bool checkGivenOnce(Outcome *outcome) const;

    QString command;
    QStringList repeatable;
    bool hasJsonOption = false;
    bool jsonWanted = false;
};

// --port as given: a path with a folder in it is taken from the working
// directory; a bare name (ttyUSB0, COM3) and tcp://HOST:PORT stay as they are.
QString portArgument(const QString &given);

// The product and the open link that --port, --baud, --slave, --product and
// --timeout describe.
struct Link
{
    ProductConfig product;
    QString portName;
    int baud = 0;
    DeviceSession session;
};
// Takes the link's options and the product without touching the port.
bool prepareLink(const CommandLine &line, Link *link, Outcome *outcome);
// Opens the port prepareLink described.
bool connectLink(Link *link, Outcome *outcome);
bool openLink(const CommandLine &line, Link *link, Outcome *outcome);

// The device core's event lines, on standard error; frames are not shown.
class StderrReport : public EventReport
{
public:
    void appendLog(const QString &message) override;
    void appendError(const QString &message) override;
    void reportError(const QString &message) override;
    void logFrame(bool, const QByteArray &) override {}
    void showStatus(const QString &text, bool isError) override;
};

Outcome usageError(const QString &message);
Outcome deviceFailure(const QString &message);

} // namespace cli
