/*
 * Checks the pure planning functions of searchplan: which registers a search read covers, the
 * order of baud rates, the address range check, per-try timeouts, the mapping of a try index to a
 * rate and an address, and the duration estimate with its text. Products come either from inline
 * JSON through product(), which aborts the run on a document that does not load, or from the
 * built-in product. Data tables drive each check, and the worked figures beside them show how each
 * expected value follows.
 */
#include "core/product/productconfig.h"
#include "resources/lmvresources.h"
#include "core/device/searchplan.h"
#include "support/builtinproduct.h"

#include <QtTest>

// Lets ProductConfig serve as a QTest data column.
Q_DECLARE_METATYPE(ProductConfig)

namespace {

ProductConfig product(const QByteArray &json)
{
    ProductConfig config;
    QString error;
    if (!config.loadFromJson(json, &error))
        qFatal("test product does not load: %s", qPrintable(error));
    return config;
}

} // namespace

class TestSearchPlan : public QObject
{
    Q_OBJECT
private slots:
    void request_data()
    {
        QTest::addColumn<ProductConfig>("config");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("quantity");
        QTest::newRow("built-in: version in register 0") << builtInProduct() << 0 << 1;
        // The version at 3, two words long, ends at register 4, so the read spans 0 to 4: five
        // registers.
        QTest::newRow("two-word version further up")
            << product(R"({"id":"P","protocol":{"registersTotal":36},"fields":[
                {"id":"dist","name":"D","address":0,"words":2},
                {"id":"version","name":"V","address":3,"words":2}]})")
            << 0 << 5;
        // With no version field the read runs from 0 to the end of the first listed field, dist at
        // 4 and 5, giving six; mode at 0 lies inside that span.
        QTest::newRow("no version field: through the first field")
            << product(R"({"id":"P","protocol":{"registersTotal":36},"fields":[
                {"id":"dist","name":"D","address":4,"words":2},
                {"id":"mode","name":"M","address":0}]})")
            << 0 << 6;
        // One read carries at most 125 registers.
        QTest::newRow("version ending at register 125")
            << product(R"({"id":"P","protocol":{"registersTotal":300},"fields":[
                {"id":"version","name":"V","address":123,"words":2}]})")
            << 0 << 125;
        // Here the version ends at register 125, so reading from 0 would need 126 registers; the
        // read then asks for the two version registers alone.
        QTest::newRow("version beyond one read: the version alone")
            << product(R"({"id":"P","protocol":{"registersTotal":300},"fields":[
                {"id":"dist","name":"D","address":0,"words":2},
                {"id":"version","name":"V","address":124,"words":2}]})")
            << 124 << 2;
    }
    void request()
    {
        QFETCH(ProductConfig, config);
        QFETCH(int, start);
        QFETCH(int, quantity);

        const searchplan::ReadRequest request = searchplan::searchRequest(config);
        // Every search read uses function 0x03.
        QCOMPARE(int(request.function), 0x03);
        QCOMPARE(int(request.start), start);
        QCOMPARE(int(request.quantity), quantity);
    }

    void baudOrder_data()
    {
        QTest::addColumn<int>("lastUsed");
        QTest::addColumn<QList<int>>("order");
        // The remembered rate moves to the front and the rest keep the default order: 115200,
        // 9600, then the others rising.
        QTest::newRow("last used first")
            << 19200 << QList<int>{19200, 115200, 9600, 1200, 2400, 4800, 14400, 38400, 57600, 76800};
        // 115200 already leads, so it appears only once.
        QTest::newRow("last used 115200 not twice")
            << 115200 << QList<int>{115200, 9600, 1200, 2400, 4800, 14400, 19200, 38400, 57600, 76800};
        QTest::newRow("last used 9600 before 115200")
            << 9600 << QList<int>{9600, 115200, 1200, 2400, 4800, 14400, 19200, 38400, 57600, 76800};
        // A rate outside the ten is dropped, as if none were remembered.
        QTest::newRow("not a standard rate: not tried")
            << 250000 << QList<int>{115200, 9600, 1200, 2400, 4800, 14400, 19200, 38400, 57600, 76800};
        QTest::newRow("none remembered")
            << 0 << QList<int>{115200, 9600, 1200, 2400, 4800, 14400, 19200, 38400, 57600, 76800};
    }
    void baudOrder()
    {
        QFETCH(int, lastUsed);
        QFETCH(QList<int>, order);
        QCOMPARE(searchplan::baudOrder(lastUsed), order);
    }

    void addressRange_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::addColumn<QString>("error");
        // Addresses 1 to 247 are accepted; 0 and 248 fall outside, and a reversed range is refused
        // with both numbers in its message.
        QTest::newRow("default") << 1 << 247 << QString();
        QTest::newRow("one address") << 5 << 5 << QString();
        QTest::newRow("broadcast 0") << 0 << 247 << "从机地址范围应在 1~247 之间";
        QTest::newRow("reserved 248") << 1 << 248 << "从机地址范围应在 1~247 之间";
        QTest::newRow("reversed") << 10 << 5 << "起始地址 10 大于结束地址 5";
    }
    void addressRange()
    {
        QFETCH(int, first);
        QFETCH(int, last);
        QFETCH(QString, error);

        QString message;
        searchplan::Plan plan;
        // A value no row uses, so a failed makePlan can be seen to leave the plan untouched.
        plan.firstAddress = 42;
        const bool ok = searchplan::makePlan(builtInProduct(), 9600, first, last, &plan, &message);
        QCOMPARE(ok, error.isEmpty());
        QCOMPARE(message, error);
        QCOMPARE(plan.firstAddress, ok ? first : 42);
    }

    // Request 8 + silence 4 + answer (5 + 2 × quantity) characters of 11 bits, rounded up
    // to whole ms, plus 100 ms.
    void timeout_data()
    {
        QTest::addColumn<int>("baud");
        QTest::addColumn<int>("quantity");
        QTest::addColumn<int>("timeoutMs");
        // Worked: 8 + 4 + 7 = 19 characters, 209 bits, 209 / 9600 s = 21.8 ms, rounded up to 22,
        // plus 100 gives 122.
        QTest::newRow("9600, 1 register: 209 bits = 21.8 ms") << 9600 << 1 << 122;
        QTest::newRow("1200, 1 register: 174.2 ms") << 1200 << 1 << 275;
        QTest::newRow("115200, 1 register: 1.8 ms") << 115200 << 1 << 102;
        // 36 registers make the answer 77 characters, 89 in all, 979 bits, 815.8 ms at 1200,
        // rounded up to 816, plus 100 gives 916.
        QTest::newRow("1200, 36 registers: 979 bits = 815.8 ms") << 1200 << 36 << 916;
    }
    void timeout()
    {
        QFETCH(int, baud);
        QFETCH(int, quantity);
        QFETCH(int, timeoutMs);

        searchplan::ReadRequest request;
        // Only quantity feeds the timeout; the request's other fields stay at their defaults.
        request.quantity = quint16(quantity);
        QCOMPARE(searchplan::tryTimeoutMs(baud, request), timeoutMs);
    }

    void tryOrder_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("baud");
        QTest::addColumn<int>("address");
        // With 38400 remembered the rates run 38400, 115200, 9600, and so on up to 76800, and
        // addresses 10 to 12 are tried in turn at each rate: index 3 is rate 1 at address 10,
        // index 29 is rate 9 at address 12.
        QTest::newRow("first") << 0 << 38400 << 10;
        QTest::newRow("last address at the first rate") << 2 << 38400 << 12;
        QTest::newRow("then the next rate") << 3 << 115200 << 10;
        QTest::newRow("last try") << 29 << 76800 << 12;
    }
    void tryOrder()
    {
        QFETCH(int, index);
        QFETCH(int, baud);
        QFETCH(int, address);

        searchplan::Plan plan;
        QVERIFY(searchplan::makePlan(builtInProduct(), 38400, 10, 12, &plan, nullptr));
        // Three addresses at ten rates give 30 tries.
        QCOMPARE(plan.tryCount(), 30);
        const searchplan::Try attempt = plan.tryAt(index);
        QCOMPARE(attempt.baud, baud);
        QCOMPARE(attempt.address, address);
    }

    // One register at the ten rates: 275 + 188 + 144 + 122 + 115 + 111 + 106 + 104 + 103
    // + 102 = 1370 ms per address, plus 100 ms per rate for the reopen.
    void estimate_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::addColumn<qint64>("durationMs");
        QTest::addColumn<QString>("text");
        // Two addresses: 2 × 1370 + 1000 = 3740 ms, shown as 4 seconds because part of a second
        // rounds up.
        QTest::newRow("two addresses") << 1 << 2 << qint64(2 * 1370 + 1000) << "约 4 秒";
        // 247 × 1370 + 1000 = 339390 ms, rounded up to 340 s, which is 5 min 40 s.
        QTest::newRow("default range") << 1 << 247 << qint64(247 * 1370 + 1000) << "约 5 分 40 秒";
    }
    void estimate()
    {
        QFETCH(int, first);
        QFETCH(int, last);
        QFETCH(qint64, durationMs);
        QFETCH(QString, text);

        searchplan::Plan plan;
        QVERIFY(searchplan::makePlan(builtInProduct(), 115200, first, last, &plan, nullptr));
        QCOMPARE(searchplan::estimatedDurationMs(plan), durationMs);
        QCOMPARE(searchplan::durationText(durationMs), text);
    }

    void durationText_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("text");
        QTest::newRow("part of a second counts as one") << qint64(1) << "约 1 秒";
        QTest::newRow("59 s") << qint64(59000) << "约 59 秒";
        // 59001 ms rounds up to 60 s, which turns into minutes with a zero second count.
        QTest::newRow("just over a minute") << qint64(59001) << "约 1 分 0 秒";
    }
    void durationText()
    {
        QFETCH(qint64, ms);
        QFETCH(QString, text);
        QCOMPARE(searchplan::durationText(ms), text);
    }
};

QTEST_GUILESS_MAIN(TestSearchPlan)
#include "tst_searchplan.moc"
