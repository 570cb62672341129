/*
 * Runs the built command-line program as a child process against a simulated device and checks
 * exit codes, standard output and error, and what the simulator saw on the line. Exit code 2 marks
 * refused arguments or product files, 1 a failure while running (no answer, an unconfirmed or
 * refused write, a lost link), and 0 success. Cases that must send nothing ask the simulator
 * afterwards whether any request arrived. Helpers build expected request frames with the real
 * ModbusRtu, pick fields out of the JSON output and run a local server that only floods. Messages
 * are checked in the locale set through the child's environment.
 */
#include "core/modbus/modbusrtu.h"
#include "support/fifo.h"
#include "support/programrun.h"
#include "support/simprocess.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <memory>

#include <csignal>
#include <sys/types.h>

namespace {

using Run = ProgramRun;

// Runs the program at LMV_CLI with a 20 s limit by default, the system environment unless one is
// given, and a working directory only when one is given.
Run runCli(const QStringList &arguments, int timeoutMs = 20000,
           const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment(),
           const QString &workingDirectory = QString())
{
    return runProgram(QStringLiteral(LMV_CLI), arguments, timeoutMs, environment, workingDirectory);
}

// Whether any request reached the simulator; the acknowledged control line
// makes sure every line it printed before has been read.
bool simReceivedRequest(SimProcess &sim)
{
    // A control line the simulator fails to acknowledge counts as a request received, so a broken
    // simulator makes a nothing-sent check fail instead of pass.
    return !sim.send(QStringLiteral("silent off")) || !sim.requests().isEmpty();
}

// Built with the program's own ModbusRtu, so the CRC is right. QByteArray::toHex gives lower-case
// pairs separated by spaces; for slave 1, start 0 and count 2 the bytes are 01 03 00 00 00 02 C4
// 0B.
QString readFrameHex(quint8 slave, quint16 start, quint16 count)
{
    ModbusRtu rtu;
    rtu.setSlaveAddress(slave);
    return QString::fromLatin1(rtu.buildReadHoldingRegisters(start, count).toHex(' '));
}

// Linear search by "id". A missing field gives an empty object, so later reads of it yield empty
// values and the comparison fails rather than crashing.
QJsonObject fieldById(const QJsonArray &fields, const QString &id)
{
    for (const QJsonValue &value : fields) {
        if (value.toObject().value(QStringLiteral("id")).toString() == id)
            return value.toObject();
    }
    return {};
}

// The field's value as `read` shows it at these link settings.
QString readValue(SimProcess &sim, const QString &id, const QStringList &link = {})
{
    // A failed read returns a text starting "<read failed" that carries the error, so a mismatch
    // shows why, and writeFollowsANewSlaveAddress can check for the failure itself.
    const Run run = runCli(QStringList{"read", "--port", sim.linkPath(), "--json"} + link);
    if (run.exitCode != 0)
        return QStringLiteral("<read failed: %1>").arg(run.err);
    return fieldById(QJsonDocument::fromJson(run.out).array(), id).value(QStringLiteral("value")).toString();
}

// Write's JSON is an object with a "fields" array, unlike read's top-level array.
QJsonObject writeResult(const Run &run, const QString &id)
{
    return fieldById(QJsonDocument::fromJson(run.out).object().value(QStringLiteral("fields")).toArray(), id);
}

// A network serial server whose line only floods: on connection it sends
// burstBytes zero bytes, and with sustained set keeps sending until the
// client goes.
class FloodServer : public QObject
{
public:
    // burst holds burstBytes zero bytes and is written whole on each connection.
    FloodServer(int burstBytes, bool sustained) : burst(burstBytes, '\0'), keepSending(sustained)
    {
        connect(&server, &QTcpServer::newConnection, this, [this] {
            QTcpSocket *client = server.nextPendingConnection();
            client->write(burst);
            // Each bytesWritten refills the queue while it holds less than one burst, so the
            // server sends without end but keeps under two bursts queued.
            if (keepSending)
                connect(client, &QTcpSocket::bytesWritten, client, [this, client] {
                    if (client->bytesToWrite() < burst.size())
                        client->write(burst);
                });
        });
    }
    // Listens on loopback at a free port chosen by the system.
    bool listen() { return server.listen(QHostAddress::LocalHost); }
    QString portName() const { return QStringLiteral("tcp://127.0.0.1:%1").arg(server.serverPort()); }

private:
    QTcpServer server;
    QByteArray burst;
    bool keepSending;
};

// Runs the command line while this process's event loop keeps serving.
Run runCliServing(const QStringList &arguments, int timeoutMs = 30000)
{
    // QSignalSpy records the finished signal's arguments, and the ExitStatus argument needs a
    // registered metatype.
    qRegisterMetaType<QProcess::ExitStatus>();
    QProcess process;
    // LC_ALL=C gives English messages.
    process.setProcessEnvironment(localeEnvironment({QStringLiteral("LC_ALL=C")}));
    QSignalSpy finished(&process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished));
    QByteArray out;
    // Standard output is drained as it arrives, so the child never blocks on a full pipe while a
    // flood lasts.
    QObject::connect(&process, &QProcess::readyReadStandardOutput,
                     [&process, &out] { out += process.readAllStandardOutput(); });
    process.start(QStringLiteral(LMV_CLI), arguments);
    Run run;
    // QSignalSpy::wait spins this process's event loop, which is what lets the FloodServer in this
    // process accept and send; a blocking waitForFinished would starve it.
    if (!finished.wait(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        // On timeout the child is killed and the Run comes back as default-constructed.
        return run;
    }
    // A crash gives exit code -1, which no case expects.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = out + process.readAllStandardOutput();
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

} // namespace

class TestCli : public QObject
{
    Q_OBJECT
private slots:
    // Each row is refused before a byte goes out. The rows cover an unknown command or option, a
    // missing or twice-given option, a value out of range or badly formed, a stray argument and
    // options that exclude each other.
    void badArgumentsSendNothing_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("no command") << QStringList{};
        QTest::newRow("unknown command") << QStringList{"erase", "--port", "PORT"};
        QTest::newRow("unknown option") << QStringList{"read", "--port", "PORT", "--fast"};
        QTest::newRow("missing port") << QStringList{"read"};
        QTest::newRow("baud not supported") << QStringList{"read", "--port", "PORT", "--baud", "1234"};
        // Slave 0 is outside the range 1 to 255.
        QTest::newRow("slave out of range") << QStringList{"read", "--port", "PORT", "--slave", "0"};
        QTest::newRow("slave not a number") << QStringList{"read", "--port", "PORT", "--slave", "one"};
        QTest::newRow("unknown product") << QStringList{"read", "--port", "PORT", "--product", "nope"};
        QTest::newRow("stray argument") << QStringList{"read", "--port", "PORT", "extra"};
        QTest::newRow("bad hex") << QStringList{"send", "--port", "PORT", "01 0G"};
        QTest::newRow("no frame") << QStringList{"send", "--port", "PORT"};
        QTest::newRow("count zero") << QStringList{"sample", "--port", "PORT", "--count", "0"};
        QTest::newRow("count and duration")
            << QStringList{"sample", "--port", "PORT", "--count", "2", "--duration", "1"};
        QTest::newRow("ports with argument") << QStringList{"ports", "extra"};
        QTest::newRow("write nothing") << QStringList{"write", "--port", "PORT"};
        QTest::newRow("write without =") << QStringList{"write", "--port", "PORT", "delay", "300"};
        QTest::newRow("write without id") << QStringList{"write", "--port", "PORT", "=300"};
        // Only plain digits count as a slave address: a space on either side or a sign is refused.
        QTest::newRow("slave with a space before") << QStringList{"read", "--port", "PORT", "--slave", " 7"};
        QTest::newRow("slave with a space after") << QStringList{"read", "--port", "PORT", "--slave", "7 "};
        QTest::newRow("slave with a sign") << QStringList{"read", "--port", "PORT", "--slave", "+7"};
        // An option given twice is refused even when both values are the same.
        QTest::newRow("port twice") << QStringList{"read", "--port", "PORT", "--port", "PORT"};
        QTest::newRow("timeout twice")
            << QStringList{"send", "--port", "PORT", "--timeout", "300", "--timeout", "400", "01 03"};
        // An empty value for --csv or --product is refused; so is a port name that is only a
        // space.
        QTest::newRow("csv empty") << QStringList{"sample", "--port", "PORT", "--count", "1", "--csv", ""};
        QTest::newRow("product empty") << QStringList{"read", "--port", "PORT", "--product", ""};
        QTest::newRow("port blank") << QStringList{"write", "--port", " ", "delay=300"};
        // --json and --csv together are refused, like --count with --duration.
        QTest::newRow("json and csv")
            << QStringList{"sample", "--port", "PORT", "--count", "1", "--json", "--csv", "x.csv"};
    }
    void badArgumentsSendNothing()
    {
        QFETCH(QStringList, arguments);
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        // A real port stands in for PORT, so each refusal comes from the argument at fault and not
        // from a port that cannot open.
        arguments.replaceInStrings(QStringLiteral("PORT"), sim.linkPath());
        const Run run = runCli(arguments);
        // Exit code 2 with a message on standard error, and the simulator must have seen no
        // request.
        QCOMPARE(run.exitCode, 2);
        QVERIFY(!run.err.trimmed().isEmpty());
        QVERIFY(!simReceivedRequest(sim));
    }

    void everyCommandHasHelp_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("option");
        // Each command's --help must exit 0 and name one of its own options; the ports command's
        // help must name --json.
        QTest::newRow("ports") << "ports"
                               << "--json";
        QTest::newRow("read") << "read"
                              << "--product";
        QTest::newRow("sample") << "sample"
                                << "--csv";
        QTest::newRow("send") << "send"
                              << "--timeout";
        QTest::newRow("write") << "write"
                               << "--slave";
        // Two rows check that the help mentions --crc for send and --all for scan.
        QTest::newRow("send appends the CRC") << "send"
                                              << "--crc";
        QTest::newRow("scan goes on after a find") << "scan"
                                                   << "--all";
    }
    void everyCommandHasHelp()
    {
        QFETCH(QString, command);
        QFETCH(QString, option);
        const Run run = runCli({command, QStringLiteral("--help")});
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.out.contains(option.toUtf8()), run.out.constData());
    }

    // A silent device with --timeout 300 must fail with exit code 1 within 5 s for every command,
    // even write with two fields and sample with two polls.
    void silentDeviceFailsWithinTheTimeouts_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("read") << QStringList{"read"};
        QTest::newRow("send") << QStringList{"send", readFrameHex(1, 0, 2)};
        QTest::newRow("sample") << QStringList{"sample", "--count", "2"};
        QTest::newRow("write") << QStringList{"write", "delay=300", "offset=-5"};
    }
    void silentDeviceFailsWithinTheTimeouts()
    {
        QFETCH(QStringList, arguments);
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        QVERIFY(sim.send(QStringLiteral("silent on")));
        const Run run = runCli(arguments + QStringList{"--port", sim.linkPath(), "--timeout", "300"});
        QCOMPARE(run.exitCode, 1);
        // The whole run, process start included, must stay under 5000 ms, so no step may wait
        // beyond the given timeout.
        QVERIFY2(run.elapsedMs < 5000, qPrintable(QString::number(run.elapsedMs)));
        QVERIFY(!run.err.trimmed().isEmpty());
    }

    // The simulator starts at the given rate and address, and the program reads with the same
    // settings.
    void readShowsTheDeviceSettings_data()
    {
        QTest::addColumn<int>("baud");
        QTest::addColumn<int>("slave");
        QTest::newRow("defaults") << 115200 << 1;
        QTest::newRow("9600, slave 3") << 9600 << 3;
    }
    void readShowsTheDeviceSettings()
    {
        QFETCH(int, baud);
        QFETCH(int, slave);
        SimProcess sim;
        QVERIFY2(sim.start({"--baud", QString::number(baud), "--slave", QString::number(slave)}),
                 qPrintable(sim.errorString()));
        const Run run = runCli({"read", "--port", sim.linkPath(), "--baud", QString::number(baud), "--slave",
                                QString::number(slave), "--json"});
        QCOMPARE(run.exitCode, 0);
        QJsonParseError error;
        const QJsonArray fields = QJsonDocument::fromJson(run.out, &error).array();
        QCOMPARE(error.error, QJsonParseError::NoError);

        const QJsonObject slaveField = fieldById(fields, QStringLiteral("slave_addr"));
        QCOMPARE(slaveField.value(QStringLiteral("value")).toString(), QString::number(slave));
        // The address is one register, so its words array holds the address alone.
        QCOMPARE(slaveField.value(QStringLiteral("words")).toArray(), QJsonArray{slave});
        const QJsonObject baudField = fieldById(fields, QStringLiteral("baud"));
        QCOMPARE(baudField.value(QStringLiteral("value")).toString(), QString::number(baud));
        QCOMPARE(baudField.value(QStringLiteral("unit")).toString(), QStringLiteral("bps"));
        // The rate spans two registers, high word first. Example: 115200 is 0x1C200, so the words
        // are 1 and 49664; 9600 gives 0 and 9600.
        QCOMPARE(baudField.value(QStringLiteral("words")).toArray(), (QJsonArray{baud >> 16, baud & 0xFFFF}));
        // A scaled field shows the table's text, not the raw number.
        QCOMPARE(fieldById(fields, QStringLiteral("ana_k")).value(QStringLiteral("value")).toString(),
                 QStringLiteral("1.00000"));
    }

    // The simulator runs as slave 7 and is sent a read of one register at address 5. The answer
    // starts with slave 7, function 03, byte count 02 and the word 00 07; the next case reads 1
    // from that register at slave 1.
    void sendDecodesTheMatchedAnswer()
    {
        SimProcess sim;
        QVERIFY2(sim.start({"--slave", "7"}), qPrintable(sim.errorString()));
        const Run run = runCli({"send", "--port", sim.linkPath(), "--json", readFrameHex(7, 5, 1)});
        QCOMPARE(run.exitCode, 0);
        const QJsonObject answer = QJsonDocument::fromJson(run.out).object();
        QCOMPARE(answer.value(QStringLiteral("matched")).toBool(), true);
        QCOMPARE(answer.value(QStringLiteral("registers")).toArray(), QJsonArray{7});
        QVERIFY(
            answer.value(QStringLiteral("answer")).toString().startsWith(QLatin1String("07 03 02 00 07")));
    }

    // A typed request waits as long as --timeout says, also past the second
    // the window's typed requests wait.
    void sendWaitsForTheTimeoutGiven_data()
    {
        QTest::addColumn<QString>("timeout");
        QTest::addColumn<bool>("matched");
        QTest::newRow("long enough") << "3000" << true;
        QTest::newRow("too short") << "500" << false;
    }
    // "late 1500" delays each answer by 1.5 s. A 3000 ms timeout matches it with exit code 0; 500
    // ms ends with exit code 1, matched false and an empty registers array, still as JSON.
    void sendWaitsForTheTimeoutGiven()
    {
        QFETCH(QString, timeout);
        QFETCH(bool, matched);
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        QVERIFY(sim.send(QStringLiteral("late 1500")));
        const Run run =
            runCli({"send", "--port", sim.linkPath(), "--timeout", timeout, "--json", readFrameHex(1, 5, 1)});
        QCOMPARE(run.exitCode, matched ? 0 : 1);
        const QJsonObject answer = QJsonDocument::fromJson(run.out).object();
        QCOMPARE(answer.value(QStringLiteral("matched")).toBool(), matched);
        QCOMPARE(answer.value(QStringLiteral("registers")).toArray(), matched ? QJsonArray{1} : QJsonArray());
    }

    // The text form prints one line per sample with three tab-separated columns: a local timestamp
    // with milliseconds, a positive value and the unit m. Nothing goes to standard error.
    void sampleLinesCarryValueAndUnit()
    {
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        const Run run = runCli({"sample", "--port", sim.linkPath(), "--count", "3", "--interval", "50"});
        QCOMPARE(run.exitCode, 0);
        const QStringList lines = QString::fromUtf8(run.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 3);
        for (const QString &line : lines) {
            const QStringList columns = line.split(QLatin1Char('\t'));
            QCOMPARE(columns.size(), 3);
            QVERIFY(
                QDateTime::fromString(columns.at(0), QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).isValid());
            bool number = false;
            QVERIFY(columns.at(1).toDouble(&number) > 0 && number);
            QCOMPARE(columns.at(2), QStringLiteral("m"));
        }
        QCOMPARE(run.err, QString());
    }

    // One object per sample, numbered from 1, with the slave the samples come from.
    void sampleJsonLinesAreNumberedObjects()
    {
        SimProcess sim;
        QVERIFY2(sim.start({"--slave", "5"}), qPrintable(sim.errorString()));
        const Run run = runCli({"sample", "--port", sim.linkPath(), "--slave", "5", "--count", "3",
                                "--interval", "50", "--json"});
        QCOMPARE(run.exitCode, 0);
        const QList<QByteArray> lines = run.out.trimmed().split('\n');
        QCOMPARE(lines.size(), 3);
        for (int i = 0; i < lines.size(); ++i) {
            const QJsonObject object = QJsonDocument::fromJson(lines.at(i)).object();
            QCOMPARE(object.value(QStringLiteral("seq")).toInt(), i + 1);
            QCOMPARE(object.value(QStringLiteral("slave")).toInt(), 5);
            QCOMPARE(object.value(QStringLiteral("unit")).toString(), QStringLiteral("m"));
            QCOMPARE(object.value(QStringLiteral("value")).toDouble(),
                     object.value(QStringLiteral("raw")).toDouble() / 1000);
            QVERIFY(QDateTime::fromString(object.value(QStringLiteral("t")).toString(), Qt::ISODateWithMs)
                        .isValid());
        }
    }

    // The run ends with its last poll, not an interval later.
    void sampleEndsAtItsLimit_data()
    {
        QTest::addColumn<QStringList>("limit");
        QTest::newRow("count") << QStringList{"--count", "1"};
        QTest::newRow("duration") << QStringList{"--duration", "1"};
    }
    // The interval is an hour, so any wait for a further tick would run past runCli's 20 s limit.
    // Exactly one line must come out, for a count of 1 and for a duration alike.
    void sampleEndsAtItsLimit()
    {
        QFETCH(QStringList, limit);
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        const Run run =
            runCli(QStringList{"sample", "--port", sim.linkPath(), "--interval", "3600000"} + limit);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(QString::fromUtf8(run.out).count(QLatin1Char('\n')), 1);
    }

    // --interval 0: each poll goes out once the one before is answered, never
    // two at a time, and each sample is the value of the next answer.
    void sampleBackToBackTakesEveryAnswerInTurn()
    {
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        const Run run =
            runCli({"sample", "--port", sim.linkPath(), "--interval", "0", "--count", "200", "--json"});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.err, QString());
        const QList<QByteArray> lines = run.out.trimmed().split('\n');
        QCOMPARE(lines.size(), 200);
        // The acknowledged control line makes sure the simulator has printed every answer line
        // before they are collected.
        QVERIFY(sim.send(QStringLiteral("late 0")));
        QStringList answers;
        for (const QString &line : sim.lines()) {
            // Lines starting "tx " are answers the simulator sent; their hex follows the
            // three-character prefix.
            if (line.startsWith(QLatin1String("tx ")))
                answers << line;
        }
        QVERIFY(answers.size() >= lines.size());
        QDateTime previous;
        for (int i = 0; i < lines.size(); ++i) {
            const QJsonObject object = QJsonDocument::fromJson(lines.at(i)).object();
            QCOMPARE(object.value(QStringLiteral("seq")).toInt(), i + 1);
            const QDateTime time =
                QDateTime::fromString(object.value(QStringLiteral("t")).toString(), Qt::ISODateWithMs);
            // Sample times must not go backwards.
            QVERIFY(time.isValid() && !(time < previous));
            previous = time;
            const QByteArray answer = QByteArray::fromHex(answers.at(i).mid(3).toLatin1());
            QCOMPARE(answer.size(), 9); // slave, function, byte count, two words, CRC
            // The raw value is the 32-bit big-endian number in the answer's two words, which start
            // at byte 3 after the slave, function and byte count.
            const double raw = double(qFromBigEndian<quint32>(answer.constData() + 3));
            QCOMPARE(object.value(QStringLiteral("raw")).toDouble(), raw);
        }
        // The exchange must alternate rx and tx: one request, then its answer, never two requests
        // outstanding.
        const QStringList traffic = sim.exchange();
        for (int i = 0; i < traffic.size(); ++i)
            QCOMPARE(traffic.at(i), QLatin1String(i % 2 == 0 ? "rx" : "tx"));
    }

    // An answer sent twice: back to back, the copy comes in after its
    // original and must not pass for the answer to the next poll.
    void sampleBackToBackTakesNoDuplicateForTheNextAnswer()
    {
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        QVERIFY(sim.send(QStringLiteral("twice on")));
        const Run run =
            runCli({"sample", "--port", sim.linkPath(), "--interval", "0", "--count", "300", "--json"});
        QCOMPARE(run.exitCode, 0);
        const QList<QByteArray> lines = run.out.trimmed().split('\n');
        QCOMPARE(lines.size(), 300);
        // The simulated distance moves on every read, so a repeat is a copy.
        double previous = -1;
        for (const QByteArray &line : lines) {
            const double raw = QJsonDocument::fromJson(line).object().value(QStringLiteral("raw")).toDouble();
            QVERIFY2(raw != previous, line.constData());
            previous = raw;
        }
    }

    // A device answering 1.5 s late: each poll waits as long as --timeout says.
    void aSampleWaitsForTheTimeoutGiven_data()
    {
        QTest::addColumn<QString>("timeout");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<int>("lines");
        QTest::addColumn<QString>("errors");
        QTest::newRow("long enough") << "3000" << 0 << 1 << QString();
        // With 500 ms, the single poll times out: exit code 1, no output line, and standard error
        // holds exactly the timeout line and the count of missed samples, in English under
        // LC_ALL=C.
        QTest::newRow("too short") << "500" << 1 << 0
                                   << "No reply within 500 ms\nlmv-cli: 1 sample(s) missed\n";
    }
    void aSampleWaitsForTheTimeoutGiven()
    {
        QFETCH(QString, timeout);
        QFETCH(int, exitCode);
        QFETCH(int, lines);
        QFETCH(QString, errors);
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        QVERIFY(sim.send(QStringLiteral("late 1500")));
        const Run run = runCli({"sample", "--port", sim.linkPath(), "--count", "1", "--timeout", timeout},
                               20000, localeEnvironment({QStringLiteral("LC_ALL=C")}));
        QCOMPARE(run.exitCode, exitCode);
        QCOMPARE(QString::fromUtf8(run.out).count(QLatin1Char('\n')), lines);
        QCOMPARE(run.err, errors);
    }

    // One row runs on the simulator's serial link, the other through its TCP server.
    void sampleEndsWhenTheLinkIsLost_data()
    {
        QTest::addColumn<QStringList>("simArguments");
        QTest::newRow("adapter pulled") << QStringList();
        QTest::newRow("network server gone") << QStringList{"--tcp", "0"};
    }
    // Polling a link that is gone would fail on every tick, without end.
    void sampleEndsWhenTheLinkIsLost()
    {
        // The program samples every 50 ms until the link goes, with no count or duration.
        QFETCH(QStringList, simArguments);
        SimProcess sim;
        QVERIFY2(sim.start(simArguments), qPrintable(sim.errorString()));
        QProcess cli;
        cli.setProcessEnvironment(localeEnvironment({QStringLiteral("LC_ALL=C")}));
        cli.start(QStringLiteral(LMV_CLI), {"sample", "--port", sim.linkPath(), "--interval", "50"});
        // Waiting for an answer line ensures at least one poll went through before "unplug"
        // removes the link.
        QVERIFY(!sim.waitForLine(QStringLiteral("tx "), 5000).isNull());
        QVERIFY(sim.send(QStringLiteral("unplug")));
        // It may have ended already while the simulator's answer was awaited.
        QVERIFY(cli.state() == QProcess::NotRunning || cli.waitForFinished(15000));
        // The program must end on its own with exit code 1, not be killed, and name the lost link
        // as the last line of standard error.
        QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
        QCOMPARE(cli.exitCode(), 1);
        const QString errors = QString::fromUtf8(cli.readAllStandardError());
        QVERIFY2(errors.endsWith(QLatin1String("sampling stopped: the link was lost\n")), qPrintable(errors));
    }

    // Ctrl+C ends a run at once with what it has, even an hour before its next poll.
    void sampleEndsOnInterrupt()
    {
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        QProcess cli;
        cli.start(QStringLiteral(LMV_CLI), {"sample", "--port", sim.linkPath(), "--interval", "3600000"});
        // The first output means one sample was printed before SIGINT arrives, with the next poll
        // an hour away.
        QVERIFY(cli.waitForReadyRead(5000));
        ::kill(pid_t(cli.processId()), SIGINT);
        QVERIFY(cli.waitForFinished(10000));
        // An interrupt counts as a normal end with exit code 0, and the sample already taken stays
        // in the output.
        QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
        QCOMPARE(cli.exitCode(), 0);
        const QStringList lines =
            QString::fromUtf8(cli.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 1);
        QVERIFY(lines.first().endsWith(QLatin1String("\tm")));
    }

    // The file records two samples under a header row that begins with the UTF-8 byte order mark.
    void sampleCsvNeverOverwrites()
    {
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("run.csv"));
        const QStringList arguments{"sample", "--port", sim.linkPath(), "--count", "2", "--csv", path};
        QCOMPARE(runCli(arguments).exitCode, 0);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray recorded = file.readAll();
        file.close();
        const QList<QByteArray> rows = recorded.split('\n');
        QVERIFY(rows.at(0).startsWith("\xEF\xBB\xBF"));
        QVERIFY(rows.at(1).contains(','));
        QVERIFY(rows.at(2).contains(','));

        // A second run with the same path exits with 1 and leaves the file byte for byte as it
        // was.
        QCOMPARE(runCli(arguments).exitCode, 1);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), recorded);
    }

    // Messages in Chinese under a Chinese locale, in English under any other:
    // the command line's own texts and those of the core it prints alike.
    void messagesFollowTheLocale_data()
    {
        QTest::addColumn<QStringList>("locale");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        const QStringList noPort{"read"};
        const QStringList noProduct{"read", "--port", "PORT", "--product", "nope"};
        QTest::newRow("Chinese LANG") << QStringList{"LANG=zh_CN.UTF-8"} << noPort << "缺少 --port";
        QTest::newRow("C") << QStringList{"LANG=C"} << noPort << "--port is required";
        QTest::newRow("English LANG") << QStringList{"LANG=en_US.UTF-8"} << noPort << "--port is required";
        QTest::newRow("no locale at all") << QStringList{} << noPort << "--port is required";
        QTest::newRow("Chinese messages, English LANG")
            << QStringList{"LANG=en_US.UTF-8", "LC_MESSAGES=zh_TW.UTF-8"} << noPort << "缺少 --port";
        QTest::newRow("LC_ALL over Chinese LANG")
            << QStringList{"LANG=zh_CN.UTF-8", "LC_MESSAGES=zh_CN.UTF-8", "LC_ALL=C"} << noPort
            << "--port is required";
        // The last two rows check text that comes from the core, here the unknown-product message.
        QTest::newRow("core text, Chinese")
            << QStringList{"LANG=zh_CN.UTF-8"} << noProduct << "找不到产品「nope」";
        QTest::newRow("core text, English")
            << QStringList{"LANG=C.UTF-8"} << noProduct << "Product \"nope\" not found";
    }
    void messagesFollowTheLocale()
    {
        QFETCH(QStringList, locale);
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        arguments.replaceInStrings(QStringLiteral("PORT"), sim.linkPath());
        const Run run = runCli(arguments, 20000, localeEnvironment(locale));
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
    }

    // The usage text follows the locale too: Chinese under zh_CN, English under C.
    void usageFollowsTheLocale()
    {
        const Run chinese = runCli({"--help"}, 20000, localeEnvironment({"LANG=zh_CN.UTF-8"}));
        QCOMPARE(chinese.exitCode, 0);
        QVERIFY2(chinese.out.contains("读取全部参数"), chinese.out.constData());
        const Run english = runCli({"--help"}, 20000, localeEnvironment({"LANG=C"}));
        QCOMPARE(english.exitCode, 0);
        QVERIFY2(english.out.contains("read all parameters"), english.out.constData());
    }

    // Each table row holds id, localized name, value and range, separated by tabs.
    void readTableFollowsTheLocaleButJsonDoesNot_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("row");
        QTest::newRow("Chinese") << "LANG=zh_CN.UTF-8"
                                 << "slave_addr\t从机地址\t1\t1~255";
        QTest::newRow("English") << "LANG=C"
                                 << "slave_addr\tSlave addr.\t1\t1~255";
    }
    void readTableFollowsTheLocaleButJsonDoesNot()
    {
        QFETCH(QString, locale);
        QFETCH(QString, row);
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        const QProcessEnvironment environment = localeEnvironment({locale});
        const Run table = runCli({"read", "--port", sim.linkPath()}, 20000, environment);
        QCOMPARE(table.exitCode, 0);
        const QStringList rows = QString::fromUtf8(table.out).split(QLatin1Char('\n'));
        QVERIFY2(rows.contains(row), table.out.constData());
        // The JSON keeps the Chinese name under every locale, so scripts see the same text
        // everywhere.
        const Run json = runCli({"read", "--port", sim.linkPath(), "--json"}, 20000, environment);
        QCOMPARE(json.exitCode, 0);
        const QJsonArray fields = QJsonDocument::fromJson(json.out).array();
        QCOMPARE(fieldById(fields, QStringLiteral("slave_addr")).value(QStringLiteral("name")).toString(),
                 QStringLiteral("从机地址"));
    }

    // A sensor behind a network serial server, named as in the window; every
    // answer arriving twice or behind stray bytes changes nothing.
    void readsThroughANetworkSerialServer_data()
    {
        QTest::addColumn<QString>("bus");
        QTest::newRow("clean") << QString();
        QTest::newRow("duplicated answers") << "twice on";
        QTest::newRow("noise before the answer") << "noise 00 FF 5A";
    }
    void readsThroughANetworkSerialServer()
    {
        QFETCH(QString, bus);
        SimProcess sim;
        QVERIFY2(sim.start({"--tcp", "0", "--slave", "9"}), qPrintable(sim.errorString()));
        QVERIFY2(sim.linkPath().startsWith(QLatin1String("tcp://127.0.0.1:")), qPrintable(sim.linkPath()));
        if (!bus.isEmpty())
            QVERIFY(sim.send(bus));
        const Run run = runCli({"read", "--port", sim.linkPath(), "--slave", "9", "--json"});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QJsonParseError error;
        const QJsonArray fields = QJsonDocument::fromJson(run.out, &error).array();
        QCOMPARE(error.error, QJsonParseError::NoError);
        // Reading as slave 9 must give the address 9 and the default rate 115200 in every row.
        QCOMPARE(fieldById(fields, QStringLiteral("slave_addr")).value(QStringLiteral("value")).toString(),
                 QStringLiteral("9"));
        QCOMPARE(fieldById(fields, QStringLiteral("baud")).value(QStringLiteral("value")).toString(),
                 QStringLiteral("115200"));
    }

    // A network server's serial side keeps its rate: the command line warns
    // in the window's words, in the language of the locale.
    void baudWrittenThroughANetworkServerIsLeftToTheServer_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("warning");
        QTest::newRow("English")
            << "LANG=C"
            << "Device baud rate changed to 9600: the network serial server's serial side "
               "does not follow, set it to 9600 on the server";
        QTest::newRow("Chinese")
            << "LANG=zh_CN.UTF-8"
            << "设备波特率已改为 9600：网络串口服务器的串口侧不会跟着改，请在服务器上另行设为 9600";
    }
    // Only the warning line on standard error is checked, in English under C and in Chinese under
    // zh_CN; the exit code is not checked.
    void baudWrittenThroughANetworkServerIsLeftToTheServer()
    {
        QFETCH(QString, locale);
        QFETCH(QString, warning);
        SimProcess sim;
        QVERIFY2(sim.start({"--tcp", "0"}), qPrintable(sim.errorString()));
        const Run run =
            runCli({"write", "--port", sim.linkPath(), "baud=9600"}, 20000, localeEnvironment({locale}));
        const QStringList lines = run.err.split(QLatin1Char('\n'));
        QVERIFY2(lines.contains(warning), qPrintable(run.err));
    }

    // Each written field prints its id, its value as the product shows it and confirmed. ana_k
    // shows five decimals: 1.5 prints as 1.50000.
    void writeConfirmsAndReadsBack()
    {
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        const Run run = runCli({"write", "--port", sim.linkPath(), "delay=300", "offset=-25", "ana_k=1.5"});
        QCOMPARE(run.exitCode, 0);
        const QStringList lines = QString::fromUtf8(run.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines, (QStringList{"delay\t300\tconfirmed", "offset\t-25\tconfirmed",
                                     "ana_k\t1.50000\tconfirmed"}));
        // Each value is read back by a separate run of the program.
        QCOMPARE(readValue(sim, QStringLiteral("delay")), QStringLiteral("300"));
        QCOMPARE(readValue(sim, QStringLiteral("offset")), QStringLiteral("-25"));
        QCOMPARE(readValue(sim, QStringLiteral("ana_k")), QStringLiteral("1.50000"));
    }

    // Duplicated answers, noise before an answer and a 300 ms delay must still confirm both
    // fields. An answer from slave 2 must confirm neither and end with exit code 1.
    void writeCopesWithANoisyBus_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("every answer twice") << "twice on";
        QTest::newRow("noise before the answer") << "noise 00 FF 13";
        QTest::newRow("a late answer") << "late 300";
        QTest::newRow("another slave answers") << "as-slave 2";
    }
    void writeCopesWithANoisyBus()
    {
        QFETCH(QString, fault);
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        QVERIFY(sim.send(fault));
        const Run run = runCli({"write", "--port", sim.linkPath(), "--json", "delay=300", "offset=-7"});
        const bool answersAreTheDevices = !fault.startsWith(QLatin1String("as-slave"));
        QCOMPARE(run.exitCode, answersAreTheDevices ? 0 : 1);
        QCOMPARE(writeResult(run, QStringLiteral("delay")).value(QStringLiteral("confirmed")).toBool(),
                 answersAreTheDevices);
        QCOMPARE(writeResult(run, QStringLiteral("offset")).value(QStringLiteral("confirmed")).toBool(),
                 answersAreTheDevices);
    }

    // An answer later than the step's wait never counts for the next step.
    void anAnswerAfterTheStepTimedOutDoesNotCount()
    {
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        QVERIFY(sim.send(QStringLiteral("late 1300")));
        const Run run = runCli({"write", "--port", sim.linkPath(), "--json", "delay=300", "offset=-7"});
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(writeResult(run, QStringLiteral("delay")).value(QStringLiteral("confirmed")).toBool(),
                 false);
        QCOMPARE(writeResult(run, QStringLiteral("offset")).value(QStringLiteral("confirmed")).toBool(),
                 false);
    }

    // Each step of a write waits as long as a read does.
    void aWriteWaitsForTheTimeoutGiven()
    {
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        QVERIFY(sim.send(QStringLiteral("late 1500")));
        const Run tooShort = runCli({"read", "--port", sim.linkPath(), "--timeout", "500"});
        QCOMPARE(tooShort.exitCode, 1);
        const Run run = runCli({"write", "--port", sim.linkPath(), "--timeout", "3000", "delay=300"});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QCOMPARE(QString::fromUtf8(run.out).trimmed(), QStringLiteral("delay\t300\tconfirmed"));
        // Removing the delay lets the read-back use its default wait.
        QVERIFY(sim.send(QStringLiteral("late 0")));
        QCOMPARE(readValue(sim, QStringLiteral("delay")), QStringLiteral("300"));
    }

    // The clamp control makes the device keep a value other than the one written for delay. The
    // error names 100, and out1_mode is still written and confirmed, so one failed field does not
    // stop the rest.
    void aValueTheDeviceStoresDifferentlyFails()
    {
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        QVERIFY(sim.send(QStringLiteral("clamp 24 100")));
        const Run run = runCli({"write", "--port", sim.linkPath(), "--json", "delay=300", "out1_mode=1"});
        QCOMPARE(run.exitCode, 1);
        const QJsonObject delay = writeResult(run, QStringLiteral("delay"));
        QCOMPARE(delay.value(QStringLiteral("confirmed")).toBool(), false);
        QVERIFY(delay.value(QStringLiteral("error")).toString().contains(QLatin1String("100")));
        QCOMPARE(writeResult(run, QStringLiteral("out1_mode")).value(QStringLiteral("confirmed")).toBool(),
                 true);
    }

    // One bad assignment stops the whole write, even the valid delay=300 beside it. The exit code
    // is 1, standard output stays empty and the simulator sees no request.
    void invalidValuesSendNothing_data()
    {
        QTest::addColumn<QStringList>("assignments");
        QTest::newRow("unknown id") << QStringList{"delay=300", "nope=1"};
        QTest::newRow("read-only") << QStringList{"delay=300", "version=2"};
        QTest::newRow("not a number") << QStringList{"delay=abc", "offset=1"};
        QTest::newRow("above the maximum") << QStringList{"out1_mode=2"};
        QTest::newRow("negative unsigned") << QStringList{"delay=-1"};
        QTest::newRow("rate not in the list") << QStringList{"baud=1234"};
        QTest::newRow("given twice") << QStringList{"delay=300", "delay=400"};
        // ana_k keeps five decimals, so 1.234567 has more than it can store, and 0.000001 falls
        // below the last decimal.
        QTest::newRow("more decimals than kept") << QStringList{"delay=300", "ana_k=1.234567"};
        QTest::newRow("below the last decimal") << QStringList{"ana_k=0.000001"};
    }
    void invalidValuesSendNothing()
    {
        QFETCH(QStringList, assignments);
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        const Run run = runCli(QStringList{"write", "--port", sim.linkPath()} + assignments);
        QCOMPARE(run.exitCode, 1);
        QVERIFY(!run.err.trimmed().isEmpty());
        QVERIFY(run.out.isEmpty());
        QVERIFY(!simReceivedRequest(sim));
    }

    // slave_addr is written last although given first, so delay goes to the old address 1.
    // Afterwards delay reads 120 at slave 9 and address 1 no longer answers.
    void writeFollowsANewSlaveAddress()
    {
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        // The address goes last, whatever the order given.
        const Run run = runCli({"write", "--port", sim.linkPath(), "--json", "slave_addr=9", "delay=120"});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(QJsonDocument::fromJson(run.out).object().value(QStringLiteral("slave")).toInt(), 9);
        QCOMPARE(writeResult(run, QStringLiteral("slave_addr")).value(QStringLiteral("value")).toString(),
                 QStringLiteral("9"));
        QCOMPARE(readValue(sim, QStringLiteral("delay"), {"--slave", "9"}), QStringLiteral("120"));
        QVERIFY(readValue(sim, QStringLiteral("delay")).startsWith(QLatin1String("<read failed")));
    }

    // After the rate, then the address, are written, the result names 9600 and slave 4, and delay
    // reads back 77 at those settings.
    void writeFollowsANewBaudRate()
    {
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        const Run run =
            runCli({"write", "--port", sim.linkPath(), "--json", "baud=9600", "slave_addr=4", "delay=77"});
        QCOMPARE(run.exitCode, 0);
        const QJsonObject result = QJsonDocument::fromJson(run.out).object();
        QCOMPARE(result.value(QStringLiteral("baud")).toInt(), 9600);
        QCOMPARE(result.value(QStringLiteral("slave")).toInt(), 4);
        QCOMPARE(writeResult(run, QStringLiteral("baud")).value(QStringLiteral("confirmed")).toBool(), true);
        QCOMPARE(readValue(sim, QStringLiteral("delay"), {"--slave", "4", "--baud", "9600"}),
                 QStringLiteral("77"));
    }

    // The simulator keeps its old rate until a restart. The write falls back to 115200, reports
    // baud unconfirmed and exits with 1, while the register already holds 9600.
    void aDeviceThatKeepsItsOldRateFallsBack()
    {
        SimProcess sim;
        QVERIFY2(sim.start({"--baud-needs-power-cycle"}), qPrintable(sim.errorString()));
        const Run run = runCli({"write", "--port", sim.linkPath(), "--json", "baud=9600"});
        QCOMPARE(run.exitCode, 1);
        const QJsonObject result = QJsonDocument::fromJson(run.out).object();
        QCOMPARE(result.value(QStringLiteral("baud")).toInt(), 115200);
        QCOMPARE(writeResult(run, QStringLiteral("baud")).value(QStringLiteral("confirmed")).toBool(), false);
        // Still reachable at the old rate, holding the new one for its restart.
        QCOMPARE(readValue(sim, QStringLiteral("baud")), QStringLiteral("9600"));
    }

    // The device has taken the new rate; one answer there with a broken CRC
    // must not send the port back to a rate the device no longer hears.
    void oneGarbledAnswerAtTheNewRateIsAskedAgain()
    {
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        QProcess cli;
        cli.start(QStringLiteral(LMV_CLI), {"write", "--port", sim.linkPath(), "--json", "baud=9600"});
        // The read-back at the old rate goes unanswered, so the next answer is the first at the new rate.
        QVERIFY(!sim.waitForLine(QStringLiteral("baud 9600"), 5000).isNull());
        // "baud 9600" appears once the simulator has switched. The next answer then goes out with
        // a broken CRC, and the program must ask again at the new rate and end with exit code 0
        // and rate 9600.
        QVERIFY(sim.send(QStringLiteral("corrupt-crc")));
        QVERIFY(cli.waitForFinished(20000));
        QCOMPARE(cli.exitCode(), 0);
        const QJsonObject result = QJsonDocument::fromJson(cli.readAllStandardOutput()).object();
        QCOMPARE(result.value(QStringLiteral("baud")).toInt(), 9600);
        QCOMPARE(readValue(sim, QStringLiteral("baud"), {"--baud", "9600"}), QStringLiteral("9600"));
    }

    // Every outcome of a --json command is JSON on standard output, a failure
    // an object with the error.
    void failuresAreJsonToo_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("simControl");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("error");
        QTest::newRow("read, no answer")
            << QStringList{"read", "--port", "PORT", "--timeout", "300", "--json"} << "silent on" << 1
            << "No reply within 300 ms";
        QTest::newRow("read, unknown product")
            << QStringList{"read", "--port", "PORT", "--product", "nope", "--json"} << QString() << 2
            << "Product \"nope\" not found";
        QTest::newRow("read, unknown option")
            << QStringList{"read", "--port", "PORT", "--fast", "--json"} << QString() << 2 << "fast";
        QTest::newRow("read, port twice") << QStringList{"read", "--port", "PORT", "--port", "PORT", "--json"}
                                          << QString() << 2 << "--port is given more than once";
        QTest::newRow("send, no answer")
            << QStringList{"send", "--port", "PORT", "--timeout", "300", "--json", readFrameHex(1, 0, 2)}
            << "silent on" << 1 << "No reply within 300 ms";
        QTest::newRow("write, value refused")
            << QStringList{"write", "--port", "PORT", "--json", "ana_k=1.234567"} << QString() << 1
            << "nothing was written";
        QTest::newRow("write, no answer") << QStringList{"write", "--port", "PORT", "--json", "delay=300"}
                                          << "silent on" << 1 << "1 parameter(s) not confirmed";
    }
    void failuresAreJsonToo()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, simControl);
        QFETCH(int, exitCode);
        QFETCH(QString, error);
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        if (!simControl.isEmpty())
            QVERIFY(sim.send(simControl));
        arguments.replaceInStrings(QStringLiteral("PORT"), sim.linkPath());
        // LC_ALL=C makes the expected error texts English.
        const Run run = runCli(arguments, 20000, localeEnvironment({QStringLiteral("LC_ALL=C")}));
        QCOMPARE(run.exitCode, exitCode);
        QJsonParseError parsing;
        const QJsonObject answer = QJsonDocument::fromJson(run.out, &parsing).object();
        QVERIFY2(parsing.error == QJsonParseError::NoError, run.out.constData());
        QVERIFY2(answer.value(QStringLiteral("error")).toString().contains(error), run.out.constData());
    }

    // The refusal lists one detail naming the stored form, 1.23457, which is 1.234567 rounded to
    // five decimals, and nothing reaches the simulator.
    void aRefusedValueNamesWhatWouldBeStored()
    {
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        const Run run = runCli({"write", "--port", sim.linkPath(), "--json", "ana_k=1.234567"}, 20000,
                               localeEnvironment({QStringLiteral("LC_ALL=C")}));
        QCOMPARE(run.exitCode, 1);
        const QJsonArray details = QJsonDocument::fromJson(run.out).object().value("details").toArray();
        QCOMPARE(details.size(), 1);
        QVERIFY2(details.first().toString().contains(QLatin1String("it would be stored as 1.23457")),
                 qPrintable(details.first().toString()));
        QVERIFY(!simReceivedRequest(sim));
    }

    // The window logs such an answer as a discarded frame with its reason; the
    // command line names it the same way instead of a bare "no reply".
    void anAnswerFromAnotherSlaveIsNamed_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("read") << QStringList{"read"};
        QTest::newRow("sample") << QStringList{"sample", "--count", "1"};
        QTest::newRow("send") << QStringList{"send", readFrameHex(1, 0, 2)};
        QTest::newRow("write") << QStringList{"write", "delay=300"};
    }
    void anAnswerFromAnotherSlaveIsNamed()
    {
        QFETCH(QStringList, arguments);
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        QVERIFY(sim.send(QStringLiteral("as-slave 2")));
        const Run run = runCli(arguments + QStringList{"--port", sim.linkPath()}, 20000,
                               localeEnvironment({QStringLiteral("LC_ALL=C")}));
        QCOMPARE(run.exitCode, 1);
        // The message may go to either stream, so both are searched. The quoted frame starts with
        // 02, the answering slave's address.
        const QString said = QString::fromUtf8(run.out) + run.err;
        QVERIFY2(
            said.contains(QLatin1String("Frame discarded (slave address mismatch (expected 1, got 2)): 02 ")),
            qPrintable(said));
    }

    // A server that floods the line costs one frame's worth of output and memory.
    void sendKeepsOneFrameOfAFlood_data()
    {
        QTest::addColumn<bool>("sustained");
        QTest::addColumn<bool>("json");
        QTest::newRow("one burst, JSON") << false << true;
        QTest::newRow("sustained, text") << true << false;
    }
    void sendKeepsOneFrameOfAFlood()
    {
        QFETCH(bool, sustained);
        QFETCH(bool, json);
        // Each burst is 4 MiB of zero bytes.
        FloodServer server(4 * 1024 * 1024, sustained);
        QVERIFY(server.listen());
        QStringList arguments{"send", "--port", server.portName(), "--timeout", "500", "AA BB CC"};
        if (json)
            arguments << "--json";
        const Run run = runCliServing(arguments);
        QCOMPARE(run.exitCode, 0);
        // Output must stay under 2000 bytes however much arrives.
        QVERIFY2(run.out.size() < 2000, qPrintable(QString::number(run.out.size())));
        // The kept frame is 256 zero bytes, the size of the largest Modbus RTU frame.
        const QString frame = QStringLiteral("00 ").repeated(256).trimmed();
        if (json) {
            const QJsonObject answer = QJsonDocument::fromJson(run.out).object();
            QCOMPARE(answer.value(QStringLiteral("answer")).toString(), frame);
            // In JSON, the count of bytes dropped after the kept frame must be positive.
            QVERIFY(answer.value(QStringLiteral("dropped")).toDouble() > 0);
            return;
        }
        const QStringList lines = QString::fromUtf8(run.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // In text, the frame is the first of three lines and the last names the bytes dropped; the
        // middle line is not checked.
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines.at(0), frame);
        QVERIFY2(lines.at(2).endsWith(QLatin1String(" more bytes received after these were dropped")),
                 qPrintable(lines.at(2)));
    }

    // --crc appends C4 0B to the six bytes typed, and the simulator must have seen the whole
    // frame. The acknowledged control line flushes its report first.
    void sendAppendsTheCrcWhenAsked()
    {
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        const Run run = runCli({"send", "--port", sim.linkPath(), "--crc", "01 03 00 00 00 02"});
        QCOMPARE(run.exitCode, 0);
        QVERIFY(sim.send(QStringLiteral("silent off")));
        QCOMPARE(sim.requests(), QStringList{"01 03 00 00 00 02 C4 0B"});
        // The answer is decoded as registers 0 to 1.
        QVERIFY2(run.out.contains("registers 0-1: "), run.out.constData());
    }

    // A wrong CRC may be meant (to see what the device makes of it), so the
    // frame still goes out, after a word that names the right one.
    void aWrongCrcIsNamedBeforeSending_data()
    {
        QTest::addColumn<QString>("frame");
        QTest::addColumn<QString>("message");
        // Without --crc, the last two typed bytes, 00 02, are taken as the CRC; the CRC of the
        // four bytes before them is F1 D8. The message also shows the frame --crc would send.
        QTest::newRow("CRC left off") << "01 03 00 00 00 02"
                                      << "it ends in 00 02, the CRC of the bytes before is F1 D8. A frame "
                                         "without its CRC is sent with --crc, which appends it: "
                                         "01 03 00 00 00 02 C4 0B";
        // A mistyped last byte is named together with the right CRC, C4 0B.
        QTest::newRow("CRC mistyped") << "01 03 00 00 00 02 C4 0C"
                                      << "it ends in C4 0C, the CRC of the bytes before is C4 0B.";
    }
    void aWrongCrcIsNamedBeforeSending()
    {
        QFETCH(QString, frame);
        QFETCH(QString, message);
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        const Run run = runCli({"send", "--port", sim.linkPath(), "--timeout", "300", frame}, 20000,
                               localeEnvironment({QStringLiteral("LC_ALL=C")}));
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.startsWith(QStringLiteral("The frame's CRC is wrong: ") + message),
                 qPrintable(run.err));
        // The frame still goes out after the warning, and the simulator does not answer it within
        // 300 ms.
        QVERIFY2(run.err.contains(QLatin1String("No reply within 300 ms")), qPrintable(run.err));
    }

    // Relative to the working directory, as every command-line tool takes a path.
    void aRelativePortIsTakenFromTheWorkingDirectory()
    {
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("links")));
        QVERIFY(QFile::link(sim.linkPath(), dir.filePath(QStringLiteral("links/x"))));
        const Run run = runCli({"read", "--port", "links/x", "--json"}, 20000,
                               QProcessEnvironment::systemEnvironment(), dir.path());
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QCOMPARE(fieldById(QJsonDocument::fromJson(run.out).array(), QStringLiteral("slave_addr"))
                     .value(QStringLiteral("value"))
                     .toString(),
                 QStringLiteral("1"));
    }

    // A command line has no buttons to click.
    void aMissingPortIsExplainedForTheCommandLine_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("windowAdvice");
        QTest::newRow("English") << "LC_ALL=C"
                                 << "Refresh";
        QTest::newRow("Chinese") << "LC_ALL=zh_CN.UTF-8"
                                 << "刷新";
    }
    // The port path is relative and missing.
    void aMissingPortIsExplainedForTheCommandLine()
    {
        QFETCH(QString, locale);
        QFETCH(QString, windowAdvice);
        QTemporaryDir dir;
        const Run run =
            runCli({"read", "--port", "links/missing"}, 20000, localeEnvironment({locale}), dir.path());
        QCOMPARE(run.exitCode, 1);
        // The message names the absolute path, points to the ports command, and never mentions the
        // window's refresh button in either language.
        QVERIFY2(run.err.contains(dir.filePath(QStringLiteral("links/missing"))), qPrintable(run.err));
        QVERIFY2(run.err.contains(QLatin1String("lmv-cli ports")), qPrintable(run.err));
        QVERIFY2(!run.err.contains(windowAdvice), qPrintable(run.err));
    }

    // Each listed port must have a non-empty name; a machine without ports gives an empty array,
    // which passes.
    void portsJsonIsAnArrayOfNamedPorts()
    {
        const Run run = runCli({"ports", "--json"});
        QCOMPARE(run.exitCode, 0);
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(run.out, &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        QVERIFY(document.isArray());
        for (const QJsonValue &port : document.array())
            QVERIFY(!port.toObject().value(QStringLiteral("name")).toString().isEmpty());
    }

    // A product file the window would refuse is refused here too, before anything
    // is sent: no clamping, no guessing, the key named.
    void badProductFileSendsNothing_data()
    {
        QTest::addColumn<QByteArray>("protocol");
        QTest::addColumn<QString>("named");
        QTest::newRow("broadcast slave") << QByteArray(R"("defaultSlave":0)") << "protocol.defaultSlave";
        QTest::newRow("slave beyond a byte")
            << QByteArray(R"("defaultSlave":300)") << "protocol.defaultSlave";
        QTest::newRow("unsupported baud") << QByteArray(R"("defaultBaud":12345)") << "protocol.defaultBaud";
        QTest::newRow("duplicate key")
            << QByteArray(R"("defaultSlave":1,"defaultSlave":0)") << "protocol.defaultSlave";
        // The FIFO row puts a named pipe nobody writes at the product path. The program must
        // refuse it by name rather than block reading, which would run past runCli's time limit.
        QTest::newRow("FIFO") << QByteArray() << "x.json";
    }
    void badProductFileSendsNothing()
    {
        QFETCH(QByteArray, protocol);
        QFETCH(QString, named);
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("x.json"));
        std::unique_ptr<Fifo> fifo;
        if (protocol.isEmpty()) {
            fifo = std::make_unique<Fifo>(path);
            QVERIFY(fifo->isMade());
        } else {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // A minimal product with one read-write field, delay at address 24, wrapped around the
            // row's protocol keys.
            file.write(R"({"id":"P","protocol":{)" + protocol +
                       R"(},"fields":[{"id":"delay","name":"D","address":24,"access":"rw"}]})");
        }
        const Run run = runCli({"write", "--port", sim.linkPath(), "--product", path, "delay=300"});
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.err.contains(named), qPrintable(run.err));
        QVERIFY(!simReceivedRequest(sim));
    }
};

// Runs with a non-GUI application object, whose event loop serves the QProcess and QTcpServer
// objects the cases use.
QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
