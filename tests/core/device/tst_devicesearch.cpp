/*
 * Drives DeviceSearch end to end against a simulated sensor process, a scripted device and a port
 * that cannot open, and checks what the search reports through its signals. planFor builds a
 * search plan from the built-in product and can narrow its baud rates. runSearch connects to the
 * found, progress and finished signals, starts the search and spins the event loop until finished
 * arrives, collecting everything in a SearchRun. Each test then compares that record, and where
 * the simulator is used the requests it logged, against the expected outcome.
 */
#include "core/channel/openfailure.h"
#include "core/device/devicesearch.h"
#include "support/builtinproduct.h"
#include "support/scripteddevice.h"
#include "support/simprocess.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// Upper bound for one whole search; a search still running by then aborts the test binary through
// qFatal instead of hanging it.
constexpr int searchWaitMs = 60000;

searchplan::Plan planFor(int firstAddress, int lastAddress, const QList<int> &rates = {})
{
    searchplan::Plan plan;
    QString error;
    // The remembered rate 115200 only sets the rate order; a plan that fails to build means a
    // broken test, so it stops the run.
    if (!searchplan::makePlan(builtInProduct(), 115200, firstAddress, lastAddress, &plan, &error))
        qFatal("bad plan: %s", qPrintable(error));
    // An empty list keeps the plan's own ten-rate order; a non-empty one replaces it, so {19200}
    // has each address tried once, at 19200 only.
    if (!rates.isEmpty())
        plan.baudRates = rates;
    return plan;
}

struct SearchRun
{
    QList<DeviceSearchResult> finds;
    int tries = 0;
    bool cancelled = false;
    QString error;
    // Counts finished signals, so a test can check that the search ended exactly once.
    int finishes = 0;
};

// Runs the search to its end; cancelAfterTries > 0 cancels once that many tries began.
SearchRun runSearch(const QString &port, const searchplan::Plan &plan, int cancelAfterTries = 0,
                    const ProductConfig &product = builtInProduct())
{
    DeviceSearch search;
    SearchRun run;
    // Set only by the finished handler; the wait below polls it.
    bool ended = false;
    QObject::connect(&search, &DeviceSearch::found,
                     [&run](const DeviceSearchResult &result) { run.finds.append(result); });
    QObject::connect(&search, &DeviceSearch::progress, [&](int tryIndex, int, int, int) {
        // progress gives a zero-based try index, so index 0 means one try has begun.
        run.tries = tryIndex + 1;
        // The cancel is issued from inside the progress handler; with 3 the search must stop after
        // its third try has begun.
        if (cancelAfterTries > 0 && run.tries == cancelAfterTries)
            search.cancel();
    });
    QObject::connect(&search, &DeviceSearch::finished, [&](bool cancelled, const QString &error) {
        run.cancelled = cancelled;
        run.error = error;
        ++run.finishes;
        ended = true;
    });
    search.start(port, product, plan);
    // qWaitFor keeps processing events, so the search's signals are delivered while the test waits
    // here.
    if (!QTest::qWaitFor([&ended] { return ended; }, searchWaitMs))
        qFatal("search did not end");
    return run;
}

} // namespace

class TestDeviceSearch : public QObject
{
    Q_OBJECT

private slots:
    void findsTheSensorAtItsRateAndAddressOnlyReading()
    {
        SimProcess sim;
        // The simulated sensor answers only at 19200 and as slave 17, so every other rate, and
        // addresses 15, 16 and 18, must go unanswered.
        QVERIFY2(sim.start({QStringLiteral("--baud"), QStringLiteral("19200"), QStringLiteral("--slave"),
                            QStringLiteral("17")}),
                 qPrintable(sim.errorString()));
        // Register 0 holds 513, which the find must report as its firmware text.
        QVERIFY(sim.send(QStringLiteral("set 0 513")));

        const searchplan::Plan plan = planFor(15, 18);
        const SearchRun run = runSearch(sim.linkPath(), plan);

        QVERIFY(run.error.isEmpty());
        QVERIFY(!run.cancelled);
        // Every try in the plan still ran: finding the device does not end the search early.
        QCOMPARE(run.tries, plan.tryCount());
        QCOMPARE(run.finds.size(), 1);
        QCOMPARE(run.finds.first().portName, sim.linkPath());
        QCOMPARE(run.finds.first().baud, 19200);
        QCOMPARE(run.finds.first().address, 17);
        QCOMPARE(run.finds.first().firmware, QStringLiteral("513"));

        // Every request on the line was a read of the first register: the search never writes.
        // The acknowledged control line: every request before it has been printed.
        QVERIFY(sim.send(QStringLiteral("silent off")));
        const QStringList requests = sim.requests();
        QVERIFY(!requests.isEmpty());
        // Each request is logged as hex text; after its first three characters, the address byte
        // and a space, every request must match the same read of register 0.
        for (const QString &request : requests)
            QVERIFY2(request.mid(3, 11) == QLatin1String("03 00 00 00"), qPrintable(request));
    }

    void strayAnswersMakeNoFalseFind_data()
    {
        // Each row is a simulator command that spoils the answer, paired with the addresses that
        // must still be found.
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QList<int>>("foundAddresses");
        // A repeated answer or leading noise still yields the one find at 17, and nothing is
        // credited to a later address.
        QTest::newRow("answer sent twice") << "twice on" << QList<int>{17};
        QTest::newRow("noise before the answer") << "noise FF 03 02 7A" << QList<int>{17};
        // The last four rows must each leave no find at all.
        QTest::newRow("answer after the next try began") << "late 150" << QList<int>{};
        QTest::newRow("answer from another address") << "as-slave 18" << QList<int>{};
        QTest::newRow("broken checksum") << "corrupt-crc" << QList<int>{};
        QTest::newRow("read refused") << "exception 4" << QList<int>{};
    }

    void strayAnswersMakeNoFalseFind()
    {
        QFETCH(QString, fault);
        QFETCH(QList<int>, foundAddresses);
        SimProcess sim;
        QVERIFY2(sim.start({QStringLiteral("--baud"), QStringLiteral("19200"), QStringLiteral("--slave"),
                            QStringLiteral("17")}),
                 qPrintable(sim.errorString()));
        QVERIFY(sim.send(fault));

        // One rate and the nine addresses 16 to 24 keep each row to nine tries.
        const SearchRun run = runSearch(sim.linkPath(), planFor(16, 24, {19200}));

        QList<int> found;
        for (const DeviceSearchResult &result : run.finds)
            found << result.address;
        QCOMPARE(found, foundAddresses);
    }

    // A version field beyond the reach of one read is read on its own, and still shown.
    void findsADeviceWhoseVersionIsFarUp()
    {
        ProductConfig product;
        QString error;
        QVERIFY2(product.loadFromJson(R"({"id":"P","protocol":{"registersTotal":300},"fields":[
                     {"id":"dist","name":"D","address":0,"words":2},
                     {"id":"version","name":"V","address":200}]})",
                                      &error),
                 qPrintable(error));
        ModbusRtu master;
        master.setSlaveAddress(5);
        ScriptedDevice device;
        // The scripted device answers only the read of register 200 from slave 5, so the find
        // depends on the search reading the version field on its own.
        device.expect(master.buildReadHoldingRegisters(200, 1),
                      ModbusRtu::appendCrc(QByteArray::fromHex("0503020107")));
        searchplan::Plan plan;
        // The single address 5 and the single rate 9600 make a plan of one try.
        QVERIFY(searchplan::makePlan(product, 9600, 5, 5, &plan, &error));
        plan.baudRates = {9600};

        const SearchRun run = runSearch(device.path, plan, 0, product);

        QCOMPARE(run.finds.size(), 1);
        QCOMPARE(run.finds.first().address, 5);
        QCOMPARE(run.finds.first().firmware, QStringLiteral("263"));
    }

    void cancelEndsTheSearchAndFreesThePort()
    {
        SimProcess sim;
        // Started without arguments the simulator answers as address 1 at 115200, as the second
        // search below relies on.
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        // 246 addresses at ten rates make a long search, so its end here can only come from the
        // cancel.
        const searchplan::Plan plan = planFor(2, 247);

        const SearchRun run = runSearch(sim.linkPath(), plan, 3);

        QVERIFY(run.cancelled);
        QVERIFY(run.error.isEmpty());
        QCOMPARE(run.tries, 3);
        // No try after the cancel: the simulator got no more than the three reads.
        QVERIFY(sim.send(QStringLiteral("silent off")));
        // Reads begun before the cancel may or may not have reached the line, hence at most three
        // rather than exactly three.
        QVERIFY(sim.requests().size() <= 3);
        // The port is free again: a search of the sensor's own address finds it.
        const SearchRun again = runSearch(sim.linkPath(), planFor(1, 1, {115200}));
        QCOMPARE(again.finds.size(), 1);
    }

    void aPortThatDoesNotOpenEndsTheSearchWithItsError()
    {
        // A path that cannot exist makes the port fail to open before any try.
        const SearchRun run = runSearch(QStringLiteral("/nonexistent/ttyNothing"), planFor(1, 3));
        QVERIFY(!run.cancelled);
        QVERIFY(run.finds.isEmpty());
        QVERIFY(run.error.contains(QLatin1String("/nonexistent/ttyNothing")));
        // The port's own report, with why it failed, ends the search, and only once.
        QVERIFY2(run.error.contains(openfailure::explanation(openfailure::Cause::NotFound)),
                 qPrintable(run.error));
        QCOMPARE(run.finishes, 1);
    }
};

QTEST_GUILESS_MAIN(TestDeviceSearch)
#include "tst_devicesearch.moc"
