#include "support/simprocess.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace {

struct Run
{
    int exitCode = -1;
    QString out;
    QString err;
};

Run runScan(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral(LMV_CLI), QStringList{QStringLiteral("scan")} + arguments);
    Run run;
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

bool startSensor(SimProcess &sim)
{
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
        const Run run = runScan({QStringLiteral("--port"), sim.linkPath(), QStringLiteral("--from"),
                                 QStringLiteral("16"), QStringLiteral("--to"), QStringLiteral("18")});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, QStringLiteral("found %1 baud 19200 slave 17 firmware 261\n").arg(sim.linkPath()));
    }

    void jsonGivesOneObjectPerFind()
    {
        SimProcess sim;
        QVERIFY2(startSensor(sim), qPrintable(sim.errorString()));
        const Run run = runScan({QStringLiteral("--port"), sim.linkPath(), QStringLiteral("--from"),
                                 QStringLiteral("17"), QStringLiteral("--to"), QStringLiteral("17"),
                                 QStringLiteral("--baud"), QStringLiteral("9600"), QStringLiteral("--baud"),
                                 QStringLiteral("19200"), QStringLiteral("--json")});
        QCOMPARE(run.exitCode, 0);
        const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 1);
        const QJsonObject find = QJsonDocument::fromJson(lines.first().toUtf8()).object();
        QCOMPARE(find.value(QStringLiteral("port")).toString(), sim.linkPath());
        QCOMPARE(find.value(QStringLiteral("baud")).toInt(), 19200);
        QCOMPARE(find.value(QStringLiteral("slave")).toInt(), 17);
        QCOMPARE(find.value(QStringLiteral("firmware")).toString(), QStringLiteral("261"));
    }

    // A network serial server has no rate on this side: one pass, and the estimate says so.
    void aNetworkLinkIsSearchedInOnePass()
    {
        SimProcess sim;
        QVERIFY2(sim.start({QStringLiteral("--tcp"), QStringLiteral("0"), QStringLiteral("--slave"),
                            QStringLiteral("5")}),
                 qPrintable(sim.errorString()));
        const Run run = runScan({QStringLiteral("--port"), sim.linkPath(), QStringLiteral("--from"),
                                 QStringLiteral("1"), QStringLiteral("--to"), QStringLiteral("10")});
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.err.startsWith(QStringLiteral("searching %1: 10 tries, at most ").arg(sim.linkPath())),
                 qPrintable(run.err));
        QVERIFY2(run.out.contains(QLatin1String(" slave 5 ")), qPrintable(run.out));
    }

    void nothingFoundFails()
    {
        SimProcess sim;
        QVERIFY2(startSensor(sim), qPrintable(sim.errorString()));
        const Run run = runScan({QStringLiteral("--port"), sim.linkPath(), QStringLiteral("--from"),
                                 QStringLiteral("1"), QStringLiteral("--to"), QStringLiteral("3"),
                                 QStringLiteral("--baud"), QStringLiteral("19200")});
        QCOMPARE(run.exitCode, 1);
        QVERIFY(run.out.isEmpty());
        QVERIFY(run.err.contains(QLatin1String("no device answered")));
    }

    void usageErrors_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("no port") << QStringList{QStringLiteral("--from"), QStringLiteral("1")};
        QTest::newRow("address 0") << QStringList{QStringLiteral("--port"), QStringLiteral("/dev/null"),
                                                  QStringLiteral("--from"), QStringLiteral("0")};
        QTest::newRow("range backwards")
            << QStringList{QStringLiteral("--port"), QStringLiteral("/dev/null"), QStringLiteral("--from"),
                           QStringLiteral("9"),      QStringLiteral("--to"),      QStringLiteral("3")};
        QTest::newRow("odd rate") << QStringList{QStringLiteral("--port"), QStringLiteral("/dev/null"),
                                                 QStringLiteral("--baud"), QStringLiteral("12345")};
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
