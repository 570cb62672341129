// lmv-cli: the device core without a window, for scripts and end-of-line stations.
#include "app/linefile.h"
#include "cli/commands.h"
#include "cli/scancommand.h"
#include "resources/lmvresources.h"

#include <QCoreApplication>

namespace {

struct Command
{
    const char *name;
    const char *summary;
    cli::Outcome (*run)(const QStringList &arguments);
};

const Command commands[] = {
    {"ports", QT_TRANSLATE_NOOP("lmv-cli", "list the serial ports"), cli::portsCommand},
    {"read", QT_TRANSLATE_NOOP("lmv-cli", "read all parameters"), cli::readCommand},
    {"sample", QT_TRANSLATE_NOOP("lmv-cli", "poll the live value, to standard output or a CSV file"),
     cli::sampleCommand},
    {"scan", QT_TRANSLATE_NOOP("lmv-cli", "search the port for the sensor's rate and slave address"),
     cli::scanCommand},
    {"send", QT_TRANSLATE_NOOP("lmv-cli", "send one raw frame and print the answer"), cli::sendCommand},
};

QString usageText()
{
    QString usage = cli::text("Usage: lmv-cli <command> [options]\n\nCommands:\n");
    for (const Command &command : commands)
        usage +=
            QStringLiteral("  %1  %2\n").arg(QLatin1String(command.name), -7).arg(cli::text(command.summary));
    usage += cli::text("\n\"lmv-cli <command> --help\" describes a command's options.\n"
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
    return cli::usageError(cli::text("unknown command \"%1\"\n\n%2").arg(name, usageText()));
}

} // namespace

int main(int argc, char *argv[])
{
    LineFile::reportFileSizeLimitAsWriteError();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("lmv-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(LMV_VERSION));
    lmv::initResources();
    const cli::Outcome outcome = dispatch(QCoreApplication::arguments().mid(1));
    if (!outcome.message.isEmpty())
        cli::err() << QStringLiteral("lmv-cli: ") << outcome.message << '\n' << Qt::flush;
    return outcome.exitCode;
}
