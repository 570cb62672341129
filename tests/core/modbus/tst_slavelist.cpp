/*
 * Table-driven test of slavelist::parse. It turns a comma-separated text of slave addresses and
 * dash ranges into the addresses in written order, or into the first fault together with the item
 * that caused it. Every faulty row expects an empty list, so parse gives no partial result once
 * any item fails.
 */
#include "core/modbus/slavelist.h"

#include <QtTest>

// Lets Fault serve as a QTest column and be read back with QFETCH.
Q_DECLARE_METATYPE(slavelist::Fault)

class TestSlaveList : public QObject
{
    Q_OBJECT
private slots:
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("slaves");
        QTest::addColumn<slavelist::Fault>("fault");
        QTest::addColumn<QString>("item");
        using F = slavelist::Fault;
        QTest::newRow("one") << "7" << QList<int>{7} << F::None << "";
        QTest::newRow("list in its order") << "3,1,2" << QList<int>{3, 1, 2} << F::None << "";
        QTest::newRow("range") << "1-4" << QList<int>{1, 2, 3, 4} << F::None << "";
        QTest::newRow("ranges and single") << "1-3,7,9-10" << QList<int>{1, 2, 3, 7, 9, 10} << F::None << "";
        QTest::newRow("range of one") << "5-5" << QList<int>{5} << F::None << "";
        // 1 and 247 are the lowest and highest addresses accepted; 0 inside a range and 248 are
        // refused in the rows below.
        QTest::newRow("edges") << "1,247" << QList<int>{1, 247} << F::None << "";
        // An empty text counts as one empty item, and the item column stays empty for it.
        QTest::newRow("empty") << "" << QList<int>{} << F::EmptyItem << "";
        QTest::newRow("empty item") << "1,,2" << QList<int>{} << F::EmptyItem << "";
        QTest::newRow("trailing comma") << "1," << QList<int>{} << F::EmptyItem << "";
        QTest::newRow("broadcast") << "0-2" << QList<int>{} << F::NotAnAddress << "0-2";
        QTest::newRow("reserved") << "2,248" << QList<int>{} << F::NotAnAddress << "248";
        QTest::newRow("sign") << "+3" << QList<int>{} << F::NotAnAddress << "+3";
        // Nothing is trimmed: the reported item keeps its leading space, so whitespace makes an
        // item not an address.
        QTest::newRow("space") << "1, 2" << QList<int>{} << F::NotAnAddress << " 2";
        QTest::newRow("two dashes") << "1-2-3" << QList<int>{} << F::NotAnAddress << "1-2-3";
        QTest::newRow("huge") << "99999999999" << QList<int>{} << F::NotAnAddress << "99999999999";
        QTest::newRow("backwards") << "4-2" << QList<int>{} << F::Backwards << "4-2";
        // A repeat is reported by the address itself, even when the second use comes from inside a
        // range, as in the next row.
        QTest::newRow("repeated") << "1,2,1" << QList<int>{} << F::Repeated << "1";
        QTest::newRow("inside a range") << "2,1-3" << QList<int>{} << F::Repeated << "2";
    }
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(QList<int>, slaves);
        QFETCH(slavelist::Fault, fault);
        QFETCH(QString, item);
        const slavelist::Parsed parsed = slavelist::parse(text.toStdString());
        // The parsed addresses are copied into a QList so they compare directly with the expected
        // column.
        QCOMPARE(QList<int>(parsed.slaves.begin(), parsed.slaves.end()), slaves);
        QCOMPARE(parsed.fault, fault);
        QCOMPARE(QString::fromStdString(parsed.item), item);
    }
};

QTEST_MAIN(TestSlaveList)
#include "tst_slavelist.moc"
