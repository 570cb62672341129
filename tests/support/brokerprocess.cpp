/*
 * These helpers run a private mosquitto broker and a mosquitto_sub client as child processes for
 * tests. BrokerProcess::start finds the broker, picks a free local port, writes a configuration
 * into its temporary folder and calls launch. restart calls launch again after stop, so the same
 * port and folder serve again. launch polls the port until the broker accepts connections.
 * TopicSubscriber runs mosquitto_sub through stdbuf and splits its output into lines. It counts
 * the subscription as confirmed once a SUBACK line appears and collects payload lines for the
 * topic in order.
 */
#include "support/brokerprocess.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QThread>

#include <pwd.h>
#include <unistd.h>

namespace {

QString brokerProgram()
{
    // PATH is searched first, then /usr/sbin and /usr/local/sbin, which may be missing from PATH.
    const QString inPath = QStandardPaths::findExecutable(QStringLiteral("mosquitto"));
    return inPath.isEmpty() ? QStandardPaths::findExecutable(
                                  QStringLiteral("mosquitto"),
                                  {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/local/sbin")})
                            : inPath;
}

int freePort()
{
    QTcpServer server;
    // Port 0 lets the system choose one. The listener closes on return, leaving the port for the
    // broker, and 0 comes back if listening failed.
    return server.listen(QHostAddress::LocalHost, 0) ? server.serverPort() : 0;
}

bool accepts(int port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, quint16(port));
    // Each attempt waits at most 200 ms, and launch keeps retrying until its own deadline.
    return socket.waitForConnected(200);
}

// A broker started by root would switch to the user "mosquitto", which may
// not write the temporary folder: it stays the user that runs the test.
QString currentUser()
{
    const passwd *entry = getpwuid(getuid());
    // If the uid has no passwd entry, the name falls back to root.
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QStringLiteral("root");
}

bool runTool(const QString &program, const QStringList &arguments, QString *error)
{
    QProcess tool;
    tool.start(program, arguments);
    // Success needs the tool to finish within 10 s with a normal exit and code 0. Anything else
    // reports the tool's stderr through error.
    if (tool.waitForFinished(10000) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0)
        return true;
    *error = program + QStringLiteral(": ") + QString::fromLocal8Bit(tool.readAllStandardError());
    return false;
}

} // namespace

BrokerProcess::BrokerProcess()
{
    // The broker's own output is discarded. It logs to broker.log through the configuration
    // instead.
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
}

BrokerProcess::~BrokerProcess()
{
    stop();
}

bool BrokerProcess::start(const Options &options)
{
    const QString program = brokerProgram();
    if (program.isEmpty()) {
        error = QStringLiteral("mosquitto is not installed");
        return false;
    }
    // The port is chosen once here. launch and restart keep using listenPort.
    listenPort = freePort();
    QStringList config{
        QStringLiteral("listener %1 127.0.0.1").arg(listenPort), QStringLiteral("persistence true"),
        QStringLiteral("persistence_location %1/").arg(directory.path()),
        QStringLiteral("user %1").arg(currentUser()),
        // A pipe nobody reads while the test waits would stall the broker.
        QStringLiteral("log_dest file %1").arg(directory.filePath(QStringLiteral("broker.log"))),
        QStringLiteral("log_type all")};
    if (options.passwordUser.isEmpty()) {
        config << QStringLiteral("allow_anonymous true");
    } else {
        const QString passwords = directory.filePath(QStringLiteral("passwords"));
        // -c creates the password file, and -b takes the password from the command line.
        if (!runTool(QStringLiteral("mosquitto_passwd"),
                     {QStringLiteral("-c"), QStringLiteral("-b"), passwords, options.passwordUser,
                      options.password},
                     &error))
            return false;
        config << QStringLiteral("allow_anonymous false")
               << QStringLiteral("password_file %1").arg(passwords);
    }
    // TLS is switched on by certFile alone. caFile and keyFile are written as given.
    if (!options.certFile.isEmpty())
        config << QStringLiteral("cafile %1").arg(options.caFile)
               << QStringLiteral("certfile %1").arg(options.certFile)
               << QStringLiteral("keyfile %1").arg(options.keyFile);
    QFile file(directory.filePath(QStringLiteral("mosquitto.conf")));
    // Failing to open or to write the file ends start with the file's error. The configuration
    // ends with a newline.
    if (!file.open(QIODevice::WriteOnly) || file.write(config.join(QLatin1Char('\n')).toUtf8() + '\n') < 0) {
        error = file.errorString();
        return false;
    }
    file.close();
    process.setProgram(program);
    process.setArguments({QStringLiteral("-c"), file.fileName()});
    return launch();
}

bool BrokerProcess::launch()
{
    process.start();
    if (!process.waitForStarted(5000)) {
        error = process.errorString();
        return false;
    }
    const QDeadlineTimer deadline(10000);
    // A TCP connect is retried every 50 ms. The loop gives up if the process stops or 10 s pass,
    // putting the broker's log into the error.
    while (!accepts(listenPort)) {
        if (process.state() != QProcess::Running || deadline.hasExpired()) {
            error = QStringLiteral("mosquitto did not listen on %1: %2").arg(listenPort).arg(log());
            return false;
        }
        QThread::msleep(50);
    }
    return true;
}

bool BrokerProcess::stop()
{
    // A broker that is not running counts as stopped, so the destructor can call this after a
    // failed or repeated stop.
    if (process.state() == QProcess::NotRunning)
        return true;
    // terminate asks the broker to end on its own. If it has not finished within 10 s, it is
    // killed, and stop returns false.
    process.terminate();
    if (process.waitForFinished(10000))
        return true;
    process.kill();
    process.waitForFinished();
    return false;
}

bool BrokerProcess::restart()
{
    // This starts the same program with the same -c arguments still set on process and waits on
    // the same listenPort.
    return launch();
}

QString BrokerProcess::log() const
{
    QFile file(directory.filePath(QStringLiteral("broker.log")));
    // If the log cannot be opened, the file's error text is returned instead.
    return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : file.errorString();
}

TopicSubscriber::~TopicSubscriber()
{
    // The subscriber is killed outright and waited for, so no mosquitto_sub outlives the object.
    process.kill();
    process.waitForFinished();
}

bool TopicSubscriber::start(int port, const QString &topic, const QStringList &extraArgs)
{
    subscribedTopic = topic;
    // The handler is connected before the process starts, so no output is missed.
    QObject::connect(&process, &QProcess::readyReadStandardOutput, [this] { readOutput(); });
    // -d prints the broker's confirmation of the subscription; stdbuf lets
    // every line through the pipe as it is printed.
    process.start(QStringLiteral("stdbuf"),
                  QStringList{QStringLiteral("-oL"), QStringLiteral("mosquitto_sub"), QStringLiteral("-h"),
                              QStringLiteral("127.0.0.1"), QStringLiteral("-p"), QString::number(port),
                              QStringLiteral("-i"),
                              QStringLiteral("lmv-test-%1").arg(QCoreApplication::applicationPid()),
                              QStringLiteral("-c"), QStringLiteral("-q"), QStringLiteral("1"),
                              QStringLiteral("-t"), topic, QStringLiteral("-v"), QStringLiteral("-d")} +
                      extraArgs);
    // qWaitFor keeps the event loop running, which lets readOutput set subscribed when the SUBACK
    // line arrives.
    if (QTest::qWaitFor([this] { return subscribed; }, 10000))
        return true;
    qWarning() << "mosquitto_sub did not subscribe:" << process.readAllStandardError();
    return false;
}

void TopicSubscriber::readOutput()
{
    // Output can end mid-line, and the unfinished tail stays in partial for the next read.
    partial += process.readAllStandardOutput();
    const QByteArray prefix = subscribedTopic.toUtf8() + ' ';
    for (int end = partial.indexOf('\n'); end >= 0; end = partial.indexOf('\n')) {
        const QByteArray line = partial.left(end);
        partial.remove(0, end + 1);
        // Because of -v, payload lines start with the topic and a space. Other lines come from the
        // -d debug output.
        if (line.startsWith(prefix))
            received << line.mid(prefix.size());
        else if (line.contains("received SUBACK"))
            subscribed = true;
    }
}

QList<QByteArray> TopicSubscriber::payloads()
{
    return received;
}

bool TopicSubscriber::waitForPayloads(int count, int timeoutMs)
{
    // The wait succeeds at count or more, so extra payloads do not make it fail.
    return QTest::qWaitFor([this, count] { return received.size() >= count; }, timeoutMs);
}
