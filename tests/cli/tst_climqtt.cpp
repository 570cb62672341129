// lmv-cli sample --mqtt against a real mosquitto of the test's own.
#include "support/brokerprocess.h"
#include "support/simprocess.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// One run of lmv-cli with a per-user data folder of the test's own.
class Cli
{
public:
    explicit Cli(const QString &dataHome, const QMap<QString, QString> &variables = {})
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LANG"), QStringLiteral("C"));
        environment.remove(QStringLiteral("LC_ALL"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
        for (auto it = variables.cbegin(); it != variables.cend(); ++it)
            environment.insert(it.key(), it.value());
        process.setProcessEnvironment(environment);
    }
    ~Cli()
    {
        process.kill();
        process.waitForFinished();
    }

    void start(const QStringList &arguments) { process.start(QStringLiteral(LMV_CLI), arguments); }
    bool finish(int timeoutMs = 30000)
    {
        const bool finished = process.waitForFinished(timeoutMs);
        out += process.readAllStandardOutput();
        err += QString::fromUtf8(process.readAllStandardError());
        return finished && process.exitStatus() == QProcess::NormalExit;
    }
    int run(const QStringList &arguments, int timeoutMs = 30000)
    {
        start(arguments);
        return finish(timeoutMs) ? process.exitCode() : -1;
    }
    int exitCode() const { return process.exitCode(); }
    // The --json lines printed so far.
    QList<QByteArray> lines()
    {
        out += process.readAllStandardOutput();
        QList<QByteArray> whole = out.split('\n');
        whole.removeLast(); // unfinished or empty
        return whole;
    }

    QProcess process;
    QByteArray out;
    QString err;
};

QJsonObject object(const QByteArray &payload)
{
    return QJsonDocument::fromJson(payload).object();
}

qint64 sampleTimeMs(const QByteArray &payload)
{
    return QDateTime::fromString(object(payload).value(QStringLiteral("t")).toString(), Qt::ISODateWithMs)
        .toMSecsSinceEpoch();
}

// QoS 1 may deliver a message twice; a repeat is told by its seq and time.
QList<QByteArray> withoutRepeats(const QList<QByteArray> &payloads)
{
    QList<QByteArray> once;
    QSet<QByteArray> seen;
    for (const QByteArray &payload : payloads) {
        if (!seen.contains(payload))
            once << payload;
        seen.insert(payload);
    }
    return once;
}

// The simulator's distance moves by 3 on every read: a gap or a swap shows.
bool inTheDevicesOrder(const QList<QByteArray> &payloads)
{
    for (int i = 1; i < payloads.size(); ++i) {
        const int step = object(payloads.at(i)).value(QStringLiteral("raw")).toInt() -
                         object(payloads.at(i - 1)).value(QStringLiteral("raw")).toInt();
        if (qAbs(step) != 3)
            return false;
    }
    return true;
}

bool numberedFromOne(const QList<QByteArray> &payloads)
{
    for (int i = 0; i < payloads.size(); ++i) {
        if (object(payloads.at(i)).value(QStringLiteral("seq")).toInt() != i + 1)
            return false;
    }
    return true;
}

// The retained status of the topic, as a new subscriber sees it.
QByteArray retainedStatus(int port, const QString &topic, const QStringList &extraArgs = {})
{
    QProcess sub;
    sub.start(QStringLiteral("mosquitto_sub"),
              QStringList{QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"),
                          QString::number(port), QStringLiteral("-t"), topic + QStringLiteral("/status"),
                          QStringLiteral("-C"), QStringLiteral("1"), QStringLiteral("-W"),
                          QStringLiteral("5")} +
                  extraArgs);
    sub.waitForFinished(10000);
    return sub.readAllStandardOutput().trimmed();
}

bool makeCertificates(const QString &dir, const QString &name)
{
    const QString ca = dir + QLatin1Char('/') + name;
    const QString ext = dir + QStringLiteral("/server.ext");
    QFile extFile(ext);
    if (!extFile.open(QIODevice::WriteOnly) || extFile.write("subjectAltName=IP:127.0.0.1\n") < 0)
        return false;
    extFile.close();
    const QList<QStringList> steps{
        {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
         ca + ".key", "-out", ca + ".pem", "-days", "2", "-subj", "/CN=LMV test CA " + name, "-addext",
         "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=keyCertSign,cRLSign"},
        {"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
         ca + "-server.key", "-out", ca + "-server.csr", "-subj", "/CN=127.0.0.1"},
        {"x509", "-req", "-in", ca + "-server.csr", "-CA", ca + ".pem", "-CAkey", ca + ".key",
         "-CAcreateserial", "-out", ca + "-server.pem", "-days", "2", "-extfile", ext},
    };
    for (const QStringList &step : steps) {
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"), step);
        if (!openssl.waitForFinished(20000) || openssl.exitCode() != 0) {
            qWarning() << openssl.readAllStandardError();
            return false;
        }
    }
    return true;
}

} // namespace

class TestCliMqtt : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        data = std::make_unique<QTemporaryDir>();
        simulator = std::make_unique<SimProcess>();
        QVERIFY2(sim().start(), qPrintable(sim().errorString()));
    }

    void everySampleArrivesOnceInOrder()
    {
        BrokerProcess broker;
        QVERIFY2(broker.start(), qPrintable(broker.errorString()));
        TopicSubscriber subscriber;
        QVERIFY(subscriber.start(broker.port(), QStringLiteral("lmv/once")));
        Cli cli(data->path());
        QCOMPARE(cli.run({"sample", "--port", sim().linkPath(), "--count", "40", "--interval", "20", "--mqtt",
                          url(broker, "lmv/once")}),
                 0);
        QVERIFY(subscriber.waitForPayloads(40, 10000));
        const QList<QByteArray> payloads = subscriber.payloads();
        QCOMPARE(payloads.size(), 40);
        QVERIFY(numberedFromOne(payloads));
        QVERIFY(inTheDevicesOrder(payloads));
        QCOMPARE(object(payloads.first()).value(QStringLiteral("product")).toString(), QStringLiteral("LMV"));
        QCOMPARE(retainedStatus(broker.port(), QStringLiteral("lmv/once")), QByteArray("offline"));
        QCOMPARE(cli.out, QByteArray()); // standard output stays quiet without --json
    }

    // Several sensors on one bus: each sample goes out with its own sensor's
    // address, each sensor's numbered on their own.
    void eachSensorPublishesWithItsOwnSlave()
    {
        SimProcess bus;
        QVERIFY2(bus.start({"--slaves", "2,5"}), qPrintable(bus.errorString()));
        BrokerProcess broker;
        QVERIFY2(broker.start(), qPrintable(broker.errorString()));
        TopicSubscriber subscriber;
        QVERIFY(subscriber.start(broker.port(), QStringLiteral("lmv/bus")));
        Cli cli(data->path());
        QCOMPARE(cli.run({"sample", "--port", bus.linkPath(), "--slave", "2,5", "--count", "10", "--interval",
                          "20", "--mqtt", url(broker, "lmv/bus")}),
                 0);
        QVERIFY(subscriber.waitForPayloads(10, 10000));
        QMap<int, QList<QByteArray>> bySlave;
        for (const QByteArray &payload : withoutRepeats(subscriber.payloads()))
            bySlave[object(payload).value(QStringLiteral("slave")).toInt()] << payload;
        QCOMPARE(bySlave.keys(), (QList<int>{2, 5}));
        for (const int slave : {2, 5}) {
            QCOMPARE(bySlave[slave].size(), 5);
            QVERIFY(numberedFromOne(bySlave[slave]));
            QVERIFY(inTheDevicesOrder(bySlave[slave]));
            const int raw = object(bySlave[slave].first()).value(QStringLiteral("raw")).toInt();
            QVERIFY2(qAbs(raw - (slave * 1000 + 234)) <= 60, qPrintable(QString::number(raw)));
        }
    }

    // The broker stops while the run goes on; what was taken meanwhile
    // arrives after its return, in order, and the run ends with success.
    void aBrokerOutageLosesNothing()
    {
        BrokerProcess broker;
        QVERIFY2(broker.start(), qPrintable(broker.errorString()));
        TopicSubscriber subscriber;
        QVERIFY(subscriber.start(broker.port(), QStringLiteral("lmv/outage")));
        Cli cli(data->path());
        cli.start({"sample", "--port", sim().linkPath(), "--duration", "12", "--interval", "50", "--json",
                   "--mqtt", url(broker, "lmv/outage")});
        QTest::qWait(3000);
        QVERIFY(broker.stop());
        const qint64 stoppedMs = QDateTime::currentMSecsSinceEpoch();
        QTest::qWait(5000);
        const qint64 restartedMs = QDateTime::currentMSecsSinceEpoch();
        QVERIFY2(broker.restart(), qPrintable(broker.errorString()));
        QVERIFY2(cli.finish(), qPrintable(cli.err));
        QCOMPARE(cli.exitCode(), 0);
        const QList<QByteArray> taken = cli.lines();
        QVERIFY(subscriber.waitForPayloads(taken.size(), 20000));
        QTRY_COMPARE_WITH_TIMEOUT(withoutRepeats(subscriber.payloads()), taken, 5000);
        QVERIFY(numberedFromOne(taken));
        QVERIFY(inTheDevicesOrder(taken));
        const qint64 duringOutage =
            std::count_if(taken.cbegin(), taken.cend(), [&](const QByteArray &payload) {
                const qint64 ms = QDateTime::fromString(object(payload).value(QStringLiteral("t")).toString(),
                                                        Qt::ISODateWithMs)
                                      .toMSecsSinceEpoch();
                return ms > stoppedMs && ms < restartedMs;
            });
        QVERIFY(duringOutage > 0);
        QVERIFY2(cli.err.contains(QLatin1String("no connection to the broker")), qPrintable(cli.err));
        QCOMPARE(cli.err.count(QLatin1String("connected to the broker")), 2);
    }

    // A run that must last (publishing, or a station's configuration) rides
    // through a lost link to the device: it says so, reopens the port and
    // goes on numbering; the samples missed are a gap in the times, and a
    // missed poll is no failure.
    void aLostDeviceIsReopened_data()
    {
        QTest::addColumn<bool>("fromConfig");
        QTest::newRow("--mqtt") << false;
        QTest::newRow("--config") << true;
    }
    void aLostDeviceIsReopened()
    {
        QFETCH(bool, fromConfig);
        BrokerProcess broker;
        QVERIFY2(fromConfig || broker.start(), qPrintable(broker.errorString()));
        Cli cli(data->path());
        const QStringList options{"--port", sim().linkPath(), "--duration", "8", "--interval",
                                  "50",     "--json"};
        if (fromConfig)
            cli.start({"sample", "--config", writeConfig(options)});
        else
            cli.start(QStringList{"sample", "--mqtt", url(broker, "lmv/device")} + options);
        QTest::qWait(2000);
        QVERIFY(sim().send(QStringLiteral("unplug")));
        QTest::qWait(1000);
        QVERIFY(sim().send(QStringLiteral("replug")));
        QVERIFY2(cli.finish(), qPrintable(cli.err));
        QCOMPARE(cli.exitCode(), 0);
        QVERIFY2(cli.err.contains(QLatin1String("the link to the device is lost")), qPrintable(cli.err));
        QVERIFY2(cli.err.contains(QLatin1String("the link to the device is back")), qPrintable(cli.err));
        const QList<QByteArray> taken = cli.lines();
        QVERIFY(numberedFromOne(taken));
        qint64 longestGapMs = 0;
        for (int i = 1; i < taken.size(); ++i)
            longestGapMs = qMax(longestGapMs, sampleTimeMs(taken.at(i)) - sampleTimeMs(taken.at(i - 1)));
        QVERIFY2(longestGapMs >= 1000, qPrintable(QString::number(longestGapMs)));
    }

    void aConfigFileGivesTheOptions()
    {
        BrokerProcess broker;
        QVERIFY2(broker.start(), qPrintable(broker.errorString()));
        TopicSubscriber subscriber;
        QVERIFY(subscriber.start(broker.port(), QStringLiteral("lmv/config")));
        QFile config(data->filePath(QStringLiteral("station.conf")));
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write("# station\n\n  port = " + sim().linkPath().toUtf8() +
                     "\ninterval=20\ncount = 3\njson = false\nmqtt = " + url(broker, "lmv/config").toUtf8() +
                     '\n');
        config.close();
        Cli cli(data->path());
        QCOMPARE(cli.run({"sample", "--config", config.fileName()}), 0);
        QVERIFY(subscriber.waitForPayloads(3, 10000));
        QVERIFY(numberedFromOne(subscriber.payloads()));
        QCOMPARE(cli.out, QByteArray());
    }

    // A station's configuration is checked as strictly as a command line.
    void aBadConfigIsRefused_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("alsoGiven");
        QTest::addColumn<QString>("says");
        QTest::newRow("unknown key") << QByteArray("count = 3\nspeed = 9\n") << QStringList()
                                     << ":3: unknown key";
        QTest::newRow("key twice") << QByteArray("count = 3\ncount = 4\n") << QStringList()
                                   << "first on line 2";
        QTest::newRow("no value") << QByteArray("count =\n") << QStringList() << "needs a value";
        QTest::newRow("no equals sign") << QByteArray("count 3\n") << QStringList() << "key = value";
        QTest::newRow("flag not true or false")
            << QByteArray("json = yes\n") << QStringList() << "true or false";
        QTest::newRow("bad value") << QByteArray("interval = fast\n") << QStringList() << "--interval takes";
        QTest::newRow("also on the command line")
            << QByteArray("count = 3\n") << QStringList{"--count", "4"} << "--count is given more than once";
        QTest::newRow("a config in the config")
            << QByteArray("config = other.conf\n") << QStringList() << "unknown key";
    }
    void aBadConfigIsRefused()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, alsoGiven);
        QFETCH(QString, says);
        QFile config(data->filePath(QStringLiteral("bad.conf")));
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write("port = " + sim().linkPath().toUtf8() + '\n' + content);
        config.close();
        Cli cli(data->path());
        QCOMPARE(cli.run(QStringList{"sample", "--config", config.fileName()} + alsoGiven), 2);
        QVERIFY2(cli.err.contains(says), qPrintable(cli.err));
        QCOMPARE(cli.err.count(QLatin1Char('\n')), 1);
        QVERIFY(sim().send(QStringLiteral("silent off")));
        QCOMPARE(sim().requests(), QStringList());
    }

    // The broker takes only its user with the right password.
    void theLoginIsChecked_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("environmentPassword");
        QTest::addColumn<QString>("filePassword");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("wrong password") << "station"
                                        << "wrong"
                                        << "" << 1;
        QTest::newRow("no user") << ""
                                 << "right"
                                 << "" << 1;
        QTest::newRow("right password from the environment") << "station"
                                                             << "right"
                                                             << "" << 0;
        QTest::newRow("the file before the environment") << "station"
                                                         << "wrong"
                                                         << "right" << 0;
    }
    void theLoginIsChecked()
    {
        QFETCH(QString, user);
        QFETCH(QString, environmentPassword);
        QFETCH(QString, filePassword);
        QFETCH(int, exitCode);
        BrokerProcess broker;
        BrokerProcess::Options options;
        options.passwordUser = QStringLiteral("station");
        options.password = QStringLiteral("right");
        QVERIFY2(broker.start(options), qPrintable(broker.errorString()));
        QStringList arguments{
            "sample",
            "--port",
            sim().linkPath(),
            "--count",
            "2",
            "--interval",
            "20",
            "--mqtt",
            QStringLiteral("mqtt://%1@127.0.0.1:%2/lmv/login").arg(user).arg(broker.port())};
        if (user.isEmpty())
            arguments.last().remove(QLatin1Char('@'));
        if (!filePassword.isEmpty()) {
            QFile file(data->filePath(QStringLiteral("password")));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(filePassword.toUtf8() + '\n');
            file.close();
            arguments << "--mqtt-password-file" << file.fileName();
        }
        Cli cli(data->path(), {{QStringLiteral("LMV_MQTT_PASSWORD"), environmentPassword}});
        QCOMPARE(cli.run(arguments), exitCode);
        if (exitCode != 0) {
            QVERIFY2(cli.err.startsWith(QLatin1String("lmv-cli: the broker refused the login")),
                     qPrintable(cli.err));
            QCOMPARE(cli.err.count(QLatin1Char('\n')), 1);
        }
    }

    // mqtts against a broker whose certificate a CA made here signed.
    void tlsNeedsTheBrokersCa_data()
    {
        QTest::addColumn<QString>("ca");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("the broker's CA") << "ca" << 0;
        QTest::newRow("another CA") << "other" << 1;
    }
    void tlsNeedsTheBrokersCa()
    {
        QFETCH(QString, ca);
        QFETCH(int, exitCode);
        const QString dir = data->path();
        QVERIFY(makeCertificates(dir, QStringLiteral("ca")));
        QVERIFY(makeCertificates(dir, QStringLiteral("other")));
        BrokerProcess broker;
        BrokerProcess::Options options;
        options.caFile = dir + QStringLiteral("/ca.pem");
        options.certFile = dir + QStringLiteral("/ca-server.pem");
        options.keyFile = dir + QStringLiteral("/ca-server.key");
        QVERIFY2(broker.start(options), qPrintable(broker.errorString()));
        const QStringList subscriberTls{QStringLiteral("--cafile"), options.caFile};
        TopicSubscriber subscriber;
        QVERIFY(subscriber.start(broker.port(), QStringLiteral("lmv/tls"), subscriberTls));
        Cli cli(dir);
        QCOMPARE(cli.run({"sample", "--port", sim().linkPath(), "--count", "3", "--interval", "20", "--mqtt",
                          QStringLiteral("mqtts://127.0.0.1:%1/lmv/tls").arg(broker.port()), "--mqtt-ca",
                          dir + QLatin1Char('/') + ca + QStringLiteral(".pem")}),
                 exitCode);
        if (exitCode == 0) {
            QVERIFY(subscriber.waitForPayloads(3, 10000));
            QVERIFY(numberedFromOne(subscriber.payloads()));
        } else {
            QVERIFY2(cli.err.startsWith(QLatin1String("lmv-cli: TLS failure")), qPrintable(cli.err));
            QCOMPARE(cli.err.count(QLatin1Char('\n')), 1);
        }
    }

    // A run killed while the broker is away leaves its samples in the queue;
    // the next run with the topic sends them before its own.
    void aKilledRunLeavesItsQueueToTheNext()
    {
        BrokerProcess broker;
        QVERIFY2(broker.start(), qPrintable(broker.errorString()));
        TopicSubscriber subscriber;
        QVERIFY(subscriber.start(broker.port(), QStringLiteral("lmv/killed")));
        QVERIFY(broker.stop());
        const QStringList arguments{"sample", "--port", sim().linkPath(), "--interval",
                                    "20",     "--json", "--mqtt",         url(broker, "lmv/killed")};
        QList<QByteArray> killedRun;
        {
            Cli first(data->path());
            first.start(arguments);
            QTRY_VERIFY_WITH_TIMEOUT(first.lines().size() >= 10, 10000);
            first.process.kill();
            QVERIFY(first.process.waitForFinished());
            killedRun = first.lines();
        }
        QVERIFY2(broker.restart(), qPrintable(broker.errorString()));
        Cli second(data->path());
        QCOMPARE(second.run(arguments + QStringList{"--count", "3"}), 0);
        QVERIFY2(second.err.contains(QLatin1String("left by an earlier run")), qPrintable(second.err));
        const QList<QByteArray> nextRun = second.lines();
        QCOMPARE(nextRun.size(), 3);
        // A sample may have reached the queue and not yet standard output when the kill came.
        QVERIFY(subscriber.waitForPayloads(killedRun.size() + 3, 20000));
        const QList<QByteArray> received = withoutRepeats(subscriber.payloads());
        QVERIFY(received.size() <= killedRun.size() + 4);
        QCOMPARE(received.mid(0, killedRun.size()), killedRun);
        QCOMPARE(received.mid(received.size() - 3), nextRun);
        QCOMPARE(QDir(data->filePath(QStringLiteral("lmv-cli/mqtt-queue"))).entryList({"*.jsonl"}),
                 QStringList());
    }

    // A run whose samples the broker never acknowledged fails, and keeps them.
    void aRunEndsWithSuccessOnlyWhenAllWereAcknowledged()
    {
        BrokerProcess broker;
        QVERIFY2(broker.start(), qPrintable(broker.errorString()));
        QVERIFY(broker.stop());
        const QStringList arguments{
            "sample", "--port", sim().linkPath(),        "--interval", "20", "--json", "--mqtt-drain",
            "1",      "--mqtt", url(broker, "lmv/drain")};
        Cli first(data->path());
        QCOMPARE(first.run(arguments + QStringList{"--count", "3"}), 1);
        QVERIFY2(first.err.contains(QLatin1String("3 sample(s) not acknowledged by the broker within 1 s")),
                 qPrintable(first.err));
        QVERIFY2(broker.restart(), qPrintable(broker.errorString()));
        TopicSubscriber subscriber;
        QVERIFY(subscriber.start(broker.port(), QStringLiteral("lmv/drain")));
        Cli second(data->path());
        QCOMPARE(second.run(arguments + QStringList{"--count", "1"}), 0);
        QVERIFY(subscriber.waitForPayloads(4, 10000));
        // --json ends a failed run with its error object.
        const QList<QByteArray> firstSamples = first.lines().mid(0, 3);
        QVERIFY(object(first.lines().value(3)).contains(QStringLiteral("error")));
        QCOMPARE(withoutRepeats(subscriber.payloads()), firstSamples + second.lines());
    }

    // Each ends before a sample is taken, with one line that says why.
    void aBadBrokerIsNamed_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("says");
        QTest::newRow("other scheme") << QStringList{"--mqtt", "http://127.0.0.1/t"} << 2 << "--mqtt takes";
        QTest::newRow("no topic") << QStringList{"--mqtt", "mqtt://127.0.0.1"} << 2 << "--mqtt takes";
        QTest::newRow("port 0") << QStringList{"--mqtt", "mqtt://127.0.0.1:0/t"} << 2 << "from 1 to 65535";
        QTest::newRow("port too high")
            << QStringList{"--mqtt", "mqtt://127.0.0.1:65536/t"} << 2 << "from 1 to 65535";
        QTest::newRow("bad host") << QStringList{"--mqtt", "mqtt://a b/t"} << 2 << "not a name or address";
        QTest::newRow("password in the URL") << QStringList{"--mqtt", "mqtt://user:secret@127.0.0.1/t"} << 2
                                             << "never goes on the command line";
        QTest::newRow("wildcard +") << QStringList{"--mqtt", "mqtt://127.0.0.1/a/+/b"} << 1
                                    << "invalid topic";
        QTest::newRow("wildcard #") << QStringList{"--mqtt", "mqtt://127.0.0.1/a/#"} << 1 << "invalid topic";
        QTest::newRow("empty topic") << QStringList{"--mqtt", "mqtt://127.0.0.1/"} << 1 << "invalid topic";
        QTest::newRow("system topic")
            << QStringList{"--mqtt", "mqtt://127.0.0.1/$SYS/x"} << 1 << "invalid topic";
        QTest::newRow("CA without TLS")
            << QStringList{"--mqtt", "mqtt://127.0.0.1/t", "--mqtt-ca", "ca.pem"} << 2 << "needs an mqtts://";
        QTest::newRow("password file without user")
            << QStringList{"--mqtt", "mqtt://127.0.0.1/t", "--mqtt-password-file", "pw"} << 2
            << "needs a user";
        QTest::newRow("drain without broker") << QStringList{"--mqtt-drain", "5"} << 2 << "needs --mqtt";
        QTest::newRow("unknown host")
            << QStringList{"--mqtt", "mqtt://no-such-broker.invalid/t"} << 1 << "unknown broker host";
    }
    void aBadBrokerIsNamed()
    {
        QFETCH(QStringList, options);
        QFETCH(int, exitCode);
        QFETCH(QString, says);
        Cli cli(data->path());
        QCOMPARE(cli.run(QStringList{"sample", "--port", sim().linkPath(), "--count", "5"} + options),
                 exitCode);
        QVERIFY2(cli.err.startsWith(QLatin1String("lmv-cli: ")) && cli.err.contains(says),
                 qPrintable(cli.err));
        QCOMPARE(cli.err.count(QLatin1Char('\n')), 1);
        QCOMPARE(cli.out, QByteArray());
    }

private:
    // The options as a configuration file: "--key value" becomes "key = value".
    QString writeConfig(const QStringList &options)
    {
        QFile config(data->filePath(QStringLiteral("options.conf")));
        if (!config.open(QIODevice::WriteOnly))
            return QString();
        for (int i = 0; i < options.size(); ++i) {
            const QString key = options.at(i).mid(2);
            const bool flag = i + 1 == options.size() || options.at(i + 1).startsWith(QLatin1String("--"));
            config.write(QStringLiteral("%1 = %2\n")
                             .arg(key, flag ? QStringLiteral("true") : options.at(++i))
                             .toUtf8());
        }
        return config.fileName();
    }

    static QString url(const BrokerProcess &broker, const char *topic)
    {
        return QStringLiteral("mqtt://127.0.0.1:%1/%2").arg(broker.port()).arg(QLatin1String(topic));
    }

    SimProcess &sim() { return *simulator; }

    std::unique_ptr<QTemporaryDir> data;
    std::unique_ptr<SimProcess> simulator;
};

QTEST_GUILESS_MAIN(TestCliMqtt)
#include "tst_climqtt.moc"
