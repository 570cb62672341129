#pragma once

#include "core/report/eventreport.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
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
    QStringList details; // lines before the message, e.g. one per refused value

    bool failed() const { return exitCode != Ok; }
};

QTextStream &out();
QTextStream &err();
// A command's whole answer as JSON on standard output.
void printJson(const QJsonDocument &document);
// One object of a stream of JSON lines.
void printJsonLine(const QJsonObject &object);
// JSON text written already, on a line of its own.
void printJsonText(const QByteArray &json);
QString hexText(const QByteArray &bytes);
// A command printed its JSON answer.
bool jsonAnswerPrinted();

// A command's parser with --help. Every option is given once at most unless
// allowed to repeat, and none with an empty value.
class CommandLine
{
public:
    CommandLine(const QString &command, const QString &description, const QString &positional = {});
    QCommandLineParser parser;

    // With severalSlaves --slave also takes a list of sensors on the bus.
    void addLinkOptions(bool severalSlaves);
    void addJsonOption();
    // --config FILE: the command's other options as "key = value" lines too,
    // a flag as "key = true"; lines starting with # are comments.
    void addConfigOption();
    void allowRepeated(const QString &name) { repeatable << name; }

    // Reads the arguments: false with *outcome for --help (success) or a
    // usage error. Arguments the parser refused may still ask for JSON.
    bool parse(const QStringList &arguments, Outcome *outcome);

    bool json() const { return jsonWanted; }
    // An integer option within [min, max], or fallback when not given.
    bool intOption(const QString &name, int min, int max, int fallback, int *value, Outcome *outcome) const;

private:
    bool parseGiven(const QStringList &arguments, Outcome *outcome);
    bool readConfig(const QString &path, QStringList *arguments, Outcome *outcome);
    bool configArgument(const QString &key, const QString &value, QString *argument, QString *error);
    bool checkGivenOnce(Outcome *outcome) const;

    QString command;
    QStringList repeatable;
    bool hasJsonOption = false;
    bool hasConfigOption = false;
    bool jsonWanted = false;
};

// --port as given: a path with a folder in it is taken from the working
// directory; a bare name (ttyUSB0, COM3) and tcp://HOST:PORT stay as they are.
QString portArgument(const QString &given);

// The device core's event lines, on standard error while shown; frames
// are never shown.
class StderrReport : public EventReport
{
public:
    void setShown(bool show) { shown = show; }

    void appendLog(const QString &message) override;
    void appendError(const QString &message) override;
    void reportError(const QString &message) override;
    void logFrame(bool, const QByteArray &) override {}
    // The window's status line repeats a line of its log: here it would be printed twice.
    void showStatus(const QString &, bool) override {}

private:
    bool shown = false;
};

Outcome usageError(const QString &message);
Outcome deviceFailure(const QString &message);

} // namespace cli
