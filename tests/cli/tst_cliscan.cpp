/*
 * Checks the scan command of lmv-cli end to end. Each test starts a SimProcess sensor, runs the
 * built CLI against its link as a child process, and compares the exit code, stdout, stderr and,
 * where needed, the requests the simulator logged. Exit code 0 means at least one find, 1 means
 * the search ended without a usable answer, and 2 means the arguments were refused. The sensor
 * answers at one rate and one slave address only, so the --from/--to range and the --baud list
 * decide which try reaches it.
 */
#include "support/programrun.h"
#include "support/simprocess.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace {

using Run = ProgramRun;

// lmv-cli scan under the C locale: its own texts in English.
Run runScan(const QStringList &arguments)
{
    // "scan" is put in front of the caller's arguments, and the run may take up to 60000 ms;
    // LC_ALL=C keeps the CLI's messages in English so the exact strings below match.
    return runProgram(QStringLiteral(LMV_CLI), QStringList{QStringLiteral("scan")} + arguments, 60000,
                      localeEnvironment({QStringLiteral("LC_ALL=C")}));
}

bool startSensor(SimProcess &sim)
{
    // Starts the sensor at 19200 baud as slave 17 and sends it "set 0 261", the value the scan
    // later reports as firmware; false if either step fails, with the reason in sim.errorString().
    return sim.start({QStringLiteral("--baud"), QStringLiteral("19200"), QStringLiteral("--slave"),
                      QStringLiteral("17")}) &&
           sim.send(QStringLiteral("set 0 261"));
}

} // namespace

class TestCliScan : public QObject
{
    Q_OBJECT

private slots:
    void printsTheFindAndSucceeds()
    {
        SimProcess sim;
        QVERIFY2(startSensor(sim), qPrintable(sim.errorString()));
        // Addresses 16 to 18 with the default rates: only 17 answers, and the whole of stdout must
        // be that one line.
        const Run run = runScan({QStringLiteral("--port"), sim.linkPath(), QStringLiteral("--from"),
                                 QStringLiteral("16"), QStringLiteral("--to"), QStringLiteral("18")});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(QString::fromUtf8(run.out),
                 QStringLiteral("found %1 baud 19200 slave 17 firmware 261\n").arg(sim.linkPath()));
    }

    void jsonGivesOneObjectPerFind()
    {
        SimProcess sim;
        QVERIFY2(startSensor(sim), qPrintable(sim.errorString()));
        // One address and two rates, 9600 first: the try at 9600 gets no answer, and the one at
        // 19200 yields the only JSON object on stdout.
        const Run run = runScan({QStringLiteral("--port"), sim.linkPath(), QStringLiteral("--from"),
                                 QStringLiteral("17"), QStringLiteral("--to"), QStringLiteral("17"),
                                 QStringLiteral("--baud"), QStringLiteral("9600"), QStringLiteral("--baud"),
                                 QStringLiteral("19200"), QStringLiteral("--json")});
        QCOMPARE(run.exitCode, 0);
        const QStringList lines = QString::fromUtf8(run.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 1);
        const QJsonObject find = QJsonDocument::fromJson(lines.first().toUtf8()).object();
        QCOMPARE(find.value(QStringLiteral("port")).toString(), sim.linkPath());
        QCOMPARE(find.value(QStringLiteral("baud")).toInt(), 19200);
        QCOMPARE(find.value(QStringLiteral("slave")).toInt(), 17);
        // The firmware comes as the JSON string "261", while baud and slave are integers.
        QCOMPARE(find.value(QStringLiteral("firmware")).toString(), QStringLiteral("261"));
    }

    // A network serial server has no rate on this side: one pass, and the estimate says so.
    void aNetworkLinkIsSearchedInOnePass()
    {
        SimProcess sim;
        // The simulator listens on TCP here rather than on a serial link at a rate, as slave 5.
        QVERIFY2(sim.start({QStringLiteral("--tcp"), QStringLiteral("0"), QStringLiteral("--slave"),
                            QStringLiteral("5")}),
                 qPrintable(sim.errorString()));
        const Run run = runScan({QStringLiteral("--port"), sim.linkPath(), QStringLiteral("--from"),
                                 QStringLiteral("1"), QStringLiteral("--to"), QStringLiteral("10")});
        QCOMPARE(run.exitCode, 0);
        // Ten addresses give exactly 10 tries, one per address rather than one per address and
        // rate, and stderr must begin with this estimate.
        QVERIFY2(run.err.startsWith(QStringLiteral("searching %1: 10 tries, at most ").arg(sim.linkPath())),
                 qPrintable(run.err));
        QVERIFY2(run.out.contains(" slave 5 "), run.out.constData());
    }

    void nothingFoundFails_data()
    {
        QTest::addColumn<bool>("json");
        QTest::newRow("text") << false;
        QTest::newRow("JSON") << true;
    }
    void nothingFoundFails()
    {
        QFETCH(bool, json);
        SimProcess sim;
        QVERIFY2(startSensor(sim), qPrintable(sim.errorString()));
        // The sensor sits at slave 17, so addresses 1 to 3 at 19200 all stay unanswered.
        QStringList arguments{QStringLiteral("--port"), sim.linkPath(),         QStringLiteral("--from"),
                              QStringLiteral("1"),      QStringLiteral("--to"), QStringLiteral("3"),
                              QStringLiteral("--baud"), QStringLiteral("19200")};
        if (json)
            arguments << QStringLiteral("--json");
        const Run run = runScan(arguments);
        // Exit code 1 marks a search without a find, apart from 2 for refused arguments.
        QCOMPARE(run.exitCode, 1);
        QVERIFY(run.err.contains(QLatin1String("no device answered")));
        // With --json the failure is also written to stdout as a single error object; in text mode
        // stdout stays empty and only stderr carries the message.
        if (json)
            QCOMPARE(QString::fromUtf8(run.out), QStringLiteral("{\"error\":\"no device answered\"}\n"));
        else
            QVERIFY(run.out.isEmpty());
    }

    // The sensor answers at 19200 only, at slave 17; 18 and the rate 9600 come after it.
    void stopsAtTheFirstFindUnlessAll_data()
    {
        QTest::addColumn<bool>("all");
        QTest::addColumn<int>("requests");
        QTest::newRow("first find") << false << 1;
        QTest::newRow("--all") << true << 4;
    }
    void stopsAtTheFirstFindUnlessAll()
    {
        QFETCH(bool, all);
        QFETCH(int, requests);
        SimProcess sim;
        QVERIFY2(startSensor(sim), qPrintable(sim.errorString()));
        // Rates are tried in the given order, 19200 first, so the very first try (17 at 19200)
        // already finds the sensor.
        QStringList arguments{QStringLiteral("--port"), sim.linkPath(),          QStringLiteral("--from"),
                              QStringLiteral("17"),     QStringLiteral("--to"),  QStringLiteral("18"),
                              QStringLiteral("--baud"), QStringLiteral("19200"), QStringLiteral("--baud"),
                              QStringLiteral("9600")};
        if (all)
            arguments << QStringLiteral("--all");
        const Run run = runScan(arguments);
        QCOMPARE(run.exitCode, 0);
        // Both rows print one find: with --all the other three tries get no answer.
        QCOMPARE(QString::fromUtf8(run.out),
                 QStringLiteral("found %1 baud 19200 slave 17 firmware 261\n").arg(sim.linkPath()));
        QVERIFY(sim.send(QStringLiteral("silent off")));
        // Without --all the scan stops after the one request that found the sensor; with --all it
        // sends all 2 addresses × 2 rates = 4.
        QCOMPARE(sim.requests().size(), requests);
    }

    void anAnswerFromAnotherSlaveIsNamed()
    {
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        // The simulator's answers now carry slave address 2, so the request to slave 1 is answered
        // from the wrong address.
        QVERIFY(sim.send(QStringLiteral("as-slave 2")));
        const Run run = runScan({QStringLiteral("--port"), sim.linkPath(), QStringLiteral("--from"),
                                 QStringLiteral("1"), QStringLiteral("--to"), QStringLiteral("1"),
                                 QStringLiteral("--baud"), QStringLiteral("115200")});
        // The mismatching answer is no find, so the run fails with 1, and stderr names the rate
        // and address tried, why the frame was dropped and its bytes, starting 02 03.
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(
            run.err.contains(QLatin1String("baud 115200 slave 1: Frame discarded (slave address mismatch "
                                           "(expected 1, got 2)): 02 03 ")),
            qPrintable(run.err));
    }

    void usageErrors_data()
    {
        // Every row must be refused before any search, with exit code 2 and nothing on stdout.
        // /dev/null stands in as the port, so apart from "no port" each row fails on its other
        // arguments: address 0, a backwards range, the rate 12345, address 248, a number with a
        // leading space, and --port given twice.
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("no port") << QStringList{QStringLiteral("--from"), QStringLiteral("1")};
        QTest::newRow("address 0") << QStringList{QStringLiteral("--port"), QStringLiteral("/dev/null"),
                                                  QStringLiteral("--from"), QStringLiteral("0")};
        QTest::newRow("range backwards")
            << QStringList{QStringLiteral("--port"), QStringLiteral("/dev/null"), QStringLiteral("--from"),
                           QStringLiteral("9"),      QStringLiteral("--to"),      QStringLiteral("3")};
        QTest::newRow("odd rate") << QStringList{QStringLiteral("--port"), QStringLiteral("/dev/null"),
                                                 QStringLiteral("--baud"), QStringLiteral("12345")};
        QTest::newRow("reserved address 248")
            << QStringList{QStringLiteral("--port"), QStringLiteral("/dev/null"), QStringLiteral("--to"),
                           QStringLiteral("248")};
        QTest::newRow("address with a space")
            << QStringList{QStringLiteral("--port"), QStringLiteral("/dev/null"), QStringLiteral("--from"),
                           QStringLiteral(" 2")};
        QTest::newRow("port twice") << QStringList{QStringLiteral("--port"), QStringLiteral("/dev/null"),
                                                   QStringLiteral("--port"), QStringLiteral("/dev/null")};
    }

    void usageErrors()
    {
        QFETCH(QStringList, arguments);
        const Run run = runScan(arguments);
        QCOMPARE(run.exitCode, 2);
        QVERIFY(run.out.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestCliScan)
#include "tst_cliscan.moc"
