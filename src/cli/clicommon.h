#pragma once

#include "app/eventreport.h"
#include "device/devicesession.h"
#include "product/productconfig.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QJsonDocument>
#include <QString>
#include <QStringList>
#include <QTextStream>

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
};

QTextStream &out();
QTextStream &err();
void printJson(const QJsonDocument &document);
QString hexText(const QByteArray &bytes);

// A command's parser with --help; parse() fills *outcome and returns false
// when the command should end (after the help, or on a usage error).
class CommandLine
{
public:
    CommandLine(const QString &command, const QString &description, const QString &positional = {});
    QCommandLineParser parser;

    void addLinkOptions();
    void addJsonOption();
    bool parse(const QStringList &arguments, Outcome *outcome);

    bool json() const { return parser.isSet(QStringLiteral("json")); }
    // An integer option within [min, max], or fallback when not given.
    bool intOption(const QString &name, int min, int max, int fallback, int *value, Outcome *outcome) const;

private:
    QString command;
};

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
