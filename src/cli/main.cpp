// lmv-cli: the device core without a window, for scripts and end-of-line stations.
#include "cli/commands.h"
#include "cli/scancommand.h"
#include "cli/writecommand.h"
#include "core/channel/openfailure.h"
#include "core/language.h"
#include "core/linefile.h"
#include "resources/lmvresources.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTimer>
#include <QTranslator>

#include <memory>

namespace {

struct Command
{
    const char *name;
    const char *summary;
    std::unique_ptr<cli::Job> (*makeJob)();
};

const Command commands[] = {
    {"ports", QT_TRANSLATE_NOOP("CliText", "list the serial ports"), cli::portsJob},
    {"read", QT_TRANSLATE_NOOP("CliText", "read all parameters"), cli::readJob},
    {"sample",
     QT_TRANSLATE_NOOP("CliText", "poll the live value, to standard output, a CSV file or an MQTT broker"),
     cli::sampleJob},
    {"scan", QT_TRANSLATE_NOOP("CliText", "search the port for the sensor's rate and slave address"),
     cli::scanJob},
    {"send", QT_TRANSLATE_NOOP("CliText", "send one raw frame and print the answer"), cli::sendJob},
    {"write", QT_TRANSLATE_NOOP("CliText", "write parameters, confirmed and read back"), cli::writeJob},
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

// The job of the command named first, or the outcome of a line that names
// none: the usage, the version or a usage error.
std::unique_ptr<cli::Job> chooseJob(const QStringList &arguments, cli::Outcome *outcome)
{
    if (arguments.isEmpty()) {
        *outcome = cli::usageError(usageText());
        return nullptr;
    }
    const QString name = arguments.first();
    if (name == QLatin1String("--help") || name == QLatin1String("-h") || name == QLatin1String("help")) {
        cli::out() << usageText() << Qt::flush;
        return nullptr;
    }
    if (name == QLatin1String("--version")) {
        cli::out() << QStringLiteral("lmv-cli " LMV_VERSION "\n") << Qt::flush;
        return nullptr;
    }
    for (const Command &command : commands) {
        if (name == QLatin1String(command.name))
            return command.makeJob();
    }
    *outcome = cli::usageError(CliText::tr("unknown command \"%1\"\n\n%2").arg(name, usageText()));
    return nullptr;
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
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    cli::Outcome outcome;
    const std::unique_ptr<cli::Job> job = chooseJob(arguments, &outcome);
    if (!job) {
        if (!outcome.message.isEmpty())
            cli::err() << QStringLiteral("lmv-cli: ") << outcome.message << '\n' << Qt::flush;
        return outcome.exitCode;
    }
    QObject::connect(job.get(), &cli::Job::finished, &app, &QCoreApplication::exit);
    QTimer::singleShot(0, job.get(), [&job, &arguments] { job->start(arguments.mid(1)); });
    return app.exec();
}
