#include "core/params/paramstore.h"
#include "support/builtinproduct.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

const DeviceIdentity firstDevice{QStringLiteral("/dev/ttyUSB0"), 1};

// The registers of a device whose output delay (register 24) is 10 and whose
// slave address (register 5) is 1.
QList<quint16> deviceRegisters()
{
    QList<quint16> registers = QVector<quint16>(36, 0).toList();
    registers[5] = 1;
    registers[24] = 10;
    return registers;
}

} // namespace

// The parameters as the program knows them: the device's values, the user's
// edits, the writes the device did or did not keep, and whose values they are.
class TestParamStore : public QObject
{
    Q_OBJECT

    ProductConfig product = builtInProduct();

    int rowOf(const char *id) const { return product.indexOfField(QString::fromLatin1(id)); }

    // One step on the output delay row: read, edit:<text>, confirm:<value>,
    // reject:<device value>/<written>, reset.
    void apply(ParamStore &store, const QString &step)
    {
        const int row = rowOf("delay");
        const QString argument = step.section(QLatin1Char(':'), 1);
        if (step == QLatin1String("read")) {
            store.takeDeviceValues(deviceRegisters(), firstDevice);
        } else if (step.startsWith(QLatin1String("edit:"))) {
            QVERIFY(store.edit(row, argument));
        } else if (step.startsWith(QLatin1String("confirm:"))) {
            store.confirmWrite(row, {quint16(argument.toUInt())}, argument);
        } else if (step.startsWith(QLatin1String("reject:"))) {
            const QString holds = argument.section(QLatin1Char('/'), 0, 0);
            store.rejectWrite(row, {quint16(holds.toUInt())}, holds, argument.section(QLatin1Char('/'), 1));
        } else if (step == QLatin1String("reset")) {
            store.reset();
        } else {
            QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
        }
    }

private slots:
    void initTestCase() { qRegisterMetaType<DeviceIdentity>(); }

    void aRowAfterSteps_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("edited");
        QTest::addColumn<QString>("rejectedWritten");
        // Register 24 as the store keeps it from the last read; -1 when it has none.
        QTest::addColumn<int>("register24");

        QTest::newRow("never read") << QStringList{} << "--" << false << "" << -1;
        QTest::newRow("read") << QStringList{"read"} << "10" << false << "" << 10;
        QTest::newRow("edited before any read") << QStringList{"edit:250"} << "250" << true << "" << -1;
        QTest::newRow("edited after a read") << QStringList{"read", "edit:250"} << "250" << true << "" << 10;
        QTest::newRow("a read drops the edit")
            << QStringList{"edit:250", "read"} << "10" << false << "" << 10;
        QTest::newRow("confirmed write")
            << QStringList{"read", "edit:250", "confirm:250"} << "250" << false << "" << 250;
        QTest::newRow("write the device did not keep")
            << QStringList{"read", "edit:250", "reject:10/250"} << "10" << false << "250" << 10;
        QTest::newRow("edited again after a rejected write")
            << QStringList{"read", "edit:250", "reject:10/250", "edit:300"} << "300" << true << "" << 10;
        QTest::newRow("a read clears the rejection")
            << QStringList{"read", "edit:250", "reject:10/250", "read"} << "10" << false << "" << 10;
        QTest::newRow("reset forgets everything")
            << QStringList{"read", "edit:250", "reject:10/250", "reset"} << "--" << false << "" << -1;
    }
    void aRowAfterSteps()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, text);
        QFETCH(bool, edited);
        QFETCH(QString, rejectedWritten);
        QFETCH(int, register24);
        ParamStore store(product);
        for (const QString &step : steps)
            apply(store, step);

        const int row = rowOf("delay");
        QCOMPARE(store.text(row), text);
        QCOMPARE(store.isEdited(row), edited);
        QCOMPARE(store.editedRows(), edited ? QList<int>{row} : QList<int>{});
        const ParamStore::RejectedWrite *rejected = store.rejectedWrite(row);
        QCOMPARE(rejected ? rejected->written : QString(), rejectedWritten);
        if (rejected)
            QCOMPARE(rejected->deviceHolds, text);
        QCOMPARE(store.deviceRegisters().isEmpty(), register24 < 0);
        if (register24 >= 0)
            QCOMPARE(int(store.deviceRegisters().at(24)), register24);
        QCOMPARE(store.deviceReadTime().isValid(), register24 >= 0);
    }

    // A write's result for a row the store does not have (the product changed
    // under the batch) changes nothing.
    void writeResultsForRowsNotThereAreIgnored_data()
    {
        QTest::addColumn<int>("row");
        QTest::newRow("before the first") << -1;
        QTest::newRow("after the last") << ParamStore(product).rowCount();
    }
    void writeResultsForRowsNotThereAreIgnored()
    {
        QFETCH(int, row);
        ParamStore store(product);
        store.takeDeviceValues(deviceRegisters(), firstDevice);
        QSignalSpy changes(&store, &ParamStore::rowChanged);
        store.confirmWrite(row, {7}, QStringLiteral("7"));
        store.rejectWrite(row, {7}, QStringLiteral("7"), QStringLiteral("8"));
        QCOMPARE(changes.count(), 0);
        QVERIFY(!store.rejectedWrite(row));
        QCOMPARE(store.deviceRegisters(), deviceRegisters());
    }

    // A baud rate written but not read back is the device's once the device
    // answers at that rate; not when the user typed another rate since, nor
    // when the row was forgotten meanwhile (a new batch or a new product).
    void aProvenBaudSwitchConfirmsTheRowAwaitingIt_data()
    {
        QTest::addColumn<QString>("textAtProof");
        QTest::addColumn<bool>("forgotten");
        QTest::addColumn<bool>("confirmed");
        QTest::newRow("proven") << "9600" << false << true;
        QTest::newRow("typed with spaces") << " 9600 " << false << true;
        QTest::newRow("edited again since") << "19200" << false << false;
        QTest::newRow("forgotten") << "9600" << true << false;
    }
    void aProvenBaudSwitchConfirmsTheRowAwaitingIt()
    {
        QFETCH(QString, textAtProof);
        QFETCH(bool, forgotten);
        QFETCH(bool, confirmed);
        ParamStore store(product);
        store.takeDeviceValues(deviceRegisters(), firstDevice);
        const int row = rowOf("baud");
        QVERIFY(store.edit(row, QStringLiteral("9600")));
        store.awaitBaudSwitch(row);
        QVERIFY(store.edit(row, textAtProof));
        if (forgotten)
            store.awaitBaudSwitch(-1);

        store.confirmBaudSwitch(9600);
        QCOMPARE(store.isEdited(row), !confirmed);
        QCOMPARE(store.text(row), confirmed ? QStringLiteral("9600") : textAtProof);
        QCOMPARE(store.deviceRegisters().mid(6, 2),
                 confirmed ? (QList<quint16>{0, 9600}) : deviceRegisters().mid(6, 2));
        // The proof is the row's once: an edit after it waits for a write of its own.
        QVERIFY(store.edit(row, QStringLiteral("9600")));
        store.confirmBaudSwitch(9600);
        QVERIFY(store.isEdited(row));
    }

    // Only the user's value of a writable field is kept.
    void editsOfReadOnlyFieldsAreRefused()
    {
        ParamStore store(product);
        store.takeDeviceValues(deviceRegisters(), firstDevice);
        QSignalSpy edits(&store, &ParamStore::edited);
        QSignalSpy changes(&store, &ParamStore::rowChanged);
        QVERIFY(!store.edit(rowOf("version"), QStringLiteral("7")));
        QVERIFY(!store.edit(-1, QStringLiteral("7")));
        QVERIFY(!store.edit(store.rowCount(), QStringLiteral("7")));
        QCOMPARE(store.text(rowOf("version")), QStringLiteral("0"));
        QVERIFY(store.editedRows().isEmpty());
        QCOMPARE(edits.count(), 0);
        QCOMPARE(changes.count(), 0);

        QVERIFY(store.edit(rowOf("delay"), QStringLiteral("20")));
        QCOMPARE(edits.count(), 1);
        QCOMPARE(changes.takeFirst(), QVariantList{rowOf("delay")});
    }

    void anotherDevice_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<int>("slave");
        // The device itself moved to this address by a confirmed write.
        QTest::addColumn<int>("movedTo");
        QTest::addColumn<bool>("other");

        QTest::newRow("same device") << firstDevice.port << 1 << 0 << false;
        QTest::newRow("another port") << "/dev/ttyUSB1" << 1 << 0 << true;
        QTest::newRow("another slave") << firstDevice.port << 2 << 0 << true;
        QTest::newRow("the device moved to the new address") << firstDevice.port << 2 << 2 << false;
        QTest::newRow("the device moved elsewhere") << firstDevice.port << 3 << 2 << true;
    }
    void anotherDevice()
    {
        QFETCH(QString, port);
        QFETCH(int, slave);
        QFETCH(int, movedTo);
        QFETCH(bool, other);
        ParamStore store(product);
        store.takeDeviceValues(deviceRegisters(), firstDevice);
        QVERIFY(store.edit(rowOf("out1_low"), QStringLiteral("600")));
        QSignalSpy told(&store, &ParamStore::valuesFromOtherDevice);
        if (movedTo > 0)
            store.followSlaveAddress(movedTo);

        const DeviceIdentity now{port, slave};
        store.noteConnectedDevice(now);
        QCOMPARE(store.isFromOtherDevice(rowOf("delay")), other);
        QCOMPARE(store.registersFromConnectedDevice(), !other);
        // The user's value is nobody's device value.
        QVERIFY(!store.isFromOtherDevice(rowOf("out1_low")));
        QCOMPARE(told.count(), other ? 1 : 0);
        if (other)
            QVERIFY(told.first().first().value<DeviceIdentity>() == now);
        // Said once; the values stay the other device's until the next read.
        store.noteConnectedDevice({QStringLiteral("/dev/ttyUSB2"), 9});
        QCOMPARE(told.count(), 1);
        store.takeDeviceValues(deviceRegisters(), now);
        QVERIFY(!store.isFromOtherDevice(rowOf("delay")));
        QVERIFY(store.registersFromConnectedDevice());
    }

    // A write on another device than the one read keeps the read's registers as they were.
    void writesToAnotherDeviceLeaveTheRegistersAlone()
    {
        ParamStore store(product);
        store.takeDeviceValues(deviceRegisters(), firstDevice);
        store.noteConnectedDevice({firstDevice.port, 2});
        store.confirmWrite(rowOf("delay"), {55}, QStringLiteral("55"));
        QCOMPARE(store.text(rowOf("delay")), QStringLiteral("55"));
        QVERIFY(!store.isFromOtherDevice(rowOf("delay")));
        QCOMPARE(int(store.deviceRegisters().at(24)), 10);
    }
};

QTEST_MAIN(TestParamStore)
#include "tst_paramstore.moc"
