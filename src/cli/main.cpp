// lmv-cli: the device core without a window, for scripts and end-of-line stations.
#include "core/language.h"
#include "core/linefile.h"
#include "cli/commands.h"
#include "cli/scancommand.h"
#include "cli/writecommand.h"
#include "resources/lmvresources.h"
#include "core/channel/openfailure.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTranslator>

namespace {

struct Command
{
    const char *name;
    const char *summary;
    cli::Outcome (*run)(const QStringList &arguments);
};

const Command commands[] = {
    {"ports", QT_TRANSLATE_NOOP("CliText", "list the serial ports"), cli::portsCommand},
    {"read", QT_TRANSLATE_NOOP("CliText", "read all parameters"), cli::readCommand},
    {"sample", QT_TRANSLATE_NOOP("CliText", "poll the live value, to standard output or a CSV file"),
     cli::sampleCommand},
    {"scan", QT_TRANSLATE_NOOP("CliText", "search the port for the sensor's rate and slave address"),
     cli::scanCommand},
    {"send", QT_TRANSLATE_NOOP("CliText", "send one raw frame and print the answer"), cli::sendCommand},
    {"write", QT_TRANSLATE_NOOP("CliText", "write parameters, confirmed and read back"), cli::writeCommand},
};

QString usageText()
{
    QString usage = CliText::tr("Usage: lmv-cli <command> [options]\n\nCommands:\n");
    for (const Command &command : commands)
        usage += QStringLiteral("  %1  %2\n")
                     .arg(QLatin1String(command.name), -7)
                     .arg(CliText::tr(command.summary));
    usage += CliText::tr("\n\"lmv-cli <command> --help\" describes a command's options.\n"
                         "Exit status: 0 success, 1 device or validation failure, 2 usage error.\n");
    return usage;
}

cli::Outcome dispatch(const QStringList &arguments)
{
    if (arguments.isEmpty())
        return cli::usageError(usageText());
    const QString name = arguments.first();
    if (name == QLatin1String("--help") || name == QLatin1String("-h") || name == QLatin1String("help")) {
        cli::out() << usageText() << Qt::flush;
        return {};
    }
    if (name == QLatin1String("--version")) {
        cli::out() << QStringLiteral("lmv-cli " LMV_VERSION "\n") << Qt::flush;
        return {};
    }
    for (const Command &command : commands) {
        if (name == QLatin1String(command.name))
            return command.run(arguments.mid(1));
    }
    return cli::usageError(CliText::tr("unknown command \"%1\"\n\n%2").arg(name, usageText()));
}

// The locale of messages as every command-line tool reads it: LC_ALL, then
// LC_MESSAGES, then LANG; with none of them set, the "C" locale.
QLocale messagesLocale()
{
    for (const char *variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QByteArray name = qgetenv(variable);
        if (!name.isEmpty())
            return QLocale(QString::fromLocal8Bit(name));
    }
    return QLocale::c();
}

// Chinese under a Chinese locale, English under any other. The command line's
// own texts are written in English and lmvcore's in Chinese, so each language
// needs one translation: Chinese the command line's, English the program's.
void followLocale()
{
    const UiLanguage shown = language::choose(QString(), messagesLocale());
    language::apply(shown);
    if (shown != UiLanguage::Chinese)
        return;
    auto *translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(QStringLiteral(":/translations/lmvcli_zh_CN.qm")))
        QCoreApplication::installTranslator(translator);
}

} // namespace

int main(int argc, char *argv[])
{
    LineFile::reportFileSizeLimitAsWriteError();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("lmv-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(LMV_VERSION));
    lmv::initResources();
    followLocale();
    openfailure::setAudience(openfailure::Audience::CommandLine);
    const cli::Outcome outcome = dispatch(QCoreApplication::arguments().mid(1));
    for (const QString &detail : outcome.details)
        cli::err() << detail << '\n';
    if (!outcome.message.isEmpty())
        cli::err() << QStringLiteral("lmv-cli: ") << outcome.message << '\n' << Qt::flush;
    return outcome.exitCode;
}
