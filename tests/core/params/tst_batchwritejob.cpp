/*
 * Drives BatchWriteJob end to end over a real SerialPort, against a ScriptedDevice that answers
 * each expected request frame with a scripted reply. Each test queues request and answer pairs,
 * opens the bench, runs a batch of built-in product fields, then checks the finished summary and
 * the per-field signals. The job writes each field and reads it back to confirm it, goes on after
 * a failed field, follows a changed slave address, and hands on a new baud rate without reading it
 * back. writeOrder is tested on its own, without a device.
 */
#include "core/channel/serialport.h"
#include "core/modbus/modbusrtu.h"
#include "core/params/batchwritejob.h"
#include "support/builtinproduct.h"
#include "support/recordedreport.h"
#include "support/scripteddevice.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

QByteArray frame(const char *hexWithoutCrc)
{
    // Test frames are written as hex without the CRC; fromHex skips the spaces, and the CRC is
    // added here so the bytes match what the master sends.
    return ModbusRtu::appendCrc(QByteArray::fromHex(hexWithoutCrc));
}

BatchWriteJob::Item item(const QString &id, qint32 raw)
{
    const ProductConfig product = builtInProduct();
    // Looks up the field by id in the built-in product and pairs it with the raw value to write.
    return {product.fields.at(product.indexOfField(id)), raw};
}

// The batch job on a real port against a scripted device, without a window.
struct Bench
{
    ScriptedDevice device;
    SerialPort port;
    ModbusRtu master;
    RecordedReport report;
    // Members are built in declaration order: the job needs port, master and report already built,
    // and the spies need the job.
    BatchWriteJob job{port, master, report};
    QSignalSpy finished{&job, &BatchWriteJob::finished};
    QSignalSpy confirmed{&job, &BatchWriteJob::fieldConfirmed};
    QSignalSpy failed{&job, &BatchWriteJob::fieldFailed};

    bool open()
    {
        // Received bytes go to the master, which assembles answers, and the master's outgoing
        // frames go to the port; the transport counts a write as sent unless it returns a negative
        // count.
        QObject::connect(&port, &SerialPort::received, &master, &ModbusRtu::feed);
        master.setTransport([this](const QByteArray &frame) { return port.write(frame) >= 0; });
        // Fails when the scripted device has no path to open.
        return !device.path.isEmpty() && port.open(device.path, 115200);
    }

    // Runs the batch to its end; false when it never ends.
    bool run(const QList<BatchWriteJob::Item> &items, quint8 slave = 1)
    {
        job.start(items, slave);
        // finished may already have fired during start, so the spy is checked before waiting up to
        // ten seconds.
        return !finished.isEmpty() || finished.wait(10000);
    }

    QList<int> summary() const
    {
        const QList<QVariant> arguments = finished.first();
        // In these tests the summary reads as confirmed count, failed count, and the baud rate
        // handed on without read-back, which is zero when there is none.
        return {arguments.at(0).toInt(), arguments.at(1).toInt(), arguments.at(2).toInt()};
    }
};

} // namespace

class TestBatchWriteJob : public QObject
{
    Q_OBJECT
private slots:
    void slaveAddressAndBaudRateGoLast_data()
    {
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QList<int>>("order");
        QTest::newRow("ordinary fields keep their order")
            << QStringList{"delay", "offset"} << QList<int>{0, 1};
        // writeOrder returns indices into the given list: ordinary fields in their order, then the
        // slave address, then the baud rate. Here that is delay (1), offset (3), slave_addr (2),
        // baud (0).
        QTest::newRow("baud first") << QStringList{"baud", "delay", "slave_addr", "offset"}
                                    << QList<int>{1, 3, 2, 0};
        QTest::newRow("slave address before baud") << QStringList{"baud", "slave_addr"} << QList<int>{1, 0};
        QTest::newRow("nothing") << QStringList{} << QList<int>{};
    }
    void slaveAddressAndBaudRateGoLast()
    {
        QFETCH(QStringList, ids);
        QFETCH(QList<int>, order);
        QList<FieldSpec> fields;
        for (const QString &id : ids)
            fields << item(id, 0).field;
        QCOMPARE(BatchWriteJob::writeOrder(fields), order);
    }

    void eachFieldIsConfirmedAndReadBack()
    {
        Bench bench;
        // Each write is answered by its echo and then read back; 0x012C is 300.
        bench.device.expect(frame("0106 0018 012C"), frame("0106 0018 012C"));
        bench.device.expect(frame("0103 0018 0001"), frame("0103 02 012C"));
        // The two-word offset goes out as one multiple-register write of FFFF FFE7, the 32-bit
        // pattern of -25.
        bench.device.expect(frame("0110 001A 0002 04 FFFF FFE7"), frame("0110 001A 0002"));
        bench.device.expect(frame("0103 001A 0002"), frame("0103 04 FFFF FFE7"));
        QVERIFY(bench.open());
        QVERIFY(bench.run({item("delay", 300), item("offset", -25)}));
        QCOMPARE(bench.summary(), (QList<int>{2, 0, 0}));
        QCOMPARE(bench.confirmed.size(), 2);
        // fieldConfirmed carries the field's index in the batch and, at position 2, the value as
        // text.
        QCOMPARE(bench.confirmed.at(1).at(0).toInt(), 1);
        QCOMPARE(bench.confirmed.at(1).at(2).toString(), QStringLiteral("-25"));
        QVERIFY(bench.failed.isEmpty());
        QVERIFY(!bench.job.isBusy());
    }

    // Duplicated and stray frames around the step's answers never count twice
    // nor for another step.
    void strayAndRepeatedAnswersAreIgnored()
    {
        Bench bench;
        const QByteArray echo = frame("0106 0018 012C");
        const QByteArray readBack = frame("0103 02 012C");
        // Answers from slave 2 and repeated echoes arrive along with the expected reply; only one
        // of them may count.
        bench.device.expect(echo, frame("0203 02 0007") + echo + echo);
        bench.device.expect(frame("0103 0018 0001"), frame("0206 0018 0064") + readBack + readBack);
        QVERIFY(bench.open());
        QVERIFY(bench.run({item("delay", 300)}));
        QCOMPARE(bench.summary(), (QList<int>{1, 0, 0}));
        QCOMPARE(bench.confirmed.size(), 1);
    }

    void aDifferentValueReadBackFails()
    {
        Bench bench;
        bench.device.expect(frame("0106 0018 012C"), frame("0106 0018 012C"));
        // The read-back gives 0x0064, that is 100, instead of 300; the failure text names it and
        // is also the report's only error.
        bench.device.expect(frame("0103 0018 0001"), frame("0103 02 0064"));
        QVERIFY(bench.open());
        QVERIFY(bench.run({item("delay", 300)}));
        QCOMPARE(bench.summary(), (QList<int>{0, 1, 0}));
        QVERIFY(bench.failed.first().at(1).toString().contains(QLatin1String("100")));
        QCOMPARE(bench.report.errors, QStringList{bench.failed.first().at(1).toString()});
    }

    void anExceptionFailsTheStepAndTheBatchGoesOn()
    {
        Bench bench;
        // An exception reply fails the first write, yet the job still goes on to out1_mode.
        bench.device.expect(frame("0106 0018 012C"), frame("0186 03"));
        bench.device.expect(frame("0106 0009 0001"), frame("0106 0009 0001"));
        bench.device.expect(frame("0103 0009 0001"), frame("0103 02 0001"));
        QVERIFY(bench.open());
        QVERIFY(bench.run({item("delay", 300), item("out1_mode", 1)}));
        QCOMPARE(bench.summary(), (QList<int>{1, 1, 0}));
        QCOMPARE(bench.failed.first().at(0).toInt(), 0);
        QCOMPARE(bench.confirmed.first().at(0).toInt(), 1);
    }

    void aNewSlaveAddressIsFollowed()
    {
        Bench bench;
        QSignalSpy followed(&bench.job, &BatchWriteJob::slaveAddressFollowed);
        bench.device.expect(frame("0106 0005 0009"), frame("0106 0005 0009"));
        // Once slave 1 echoes the new address, the read-back is already addressed to slave 9.
        bench.device.expect(frame("0903 0005 0001"), frame("0903 02 0009"));
        QVERIFY(bench.open());
        QVERIFY(bench.run({item("slave_addr", 9)}));
        QCOMPARE(bench.summary(), (QList<int>{1, 0, 0}));
        QCOMPARE(followed.size(), 1);
        QCOMPARE(followed.first().at(0).toInt(), 9);
        QCOMPARE(bench.job.slaveAddress(), quint8(9));
    }

    // Already at the new rate, the device cannot answer the read-back.
    void aBaudRateConfirmedWithoutReadBackIsHandedOn()
    {
        Bench bench;
        QSignalSpy taken(&bench.job, &BatchWriteJob::baudTakenWithoutReadBack);
        // 0x00002580 is 9600; only the write is scripted, with no read-back.
        bench.device.expect(frame("0110 0006 0002 04 0000 2580"), frame("0110 0006 0002"));
        QVERIFY(bench.open());
        QVERIFY(bench.run({item("baud", 9600)}));
        // The baud write counts as confirmed in the summary and its rate is the third value, yet
        // fieldConfirmed is not emitted for it.
        QCOMPARE(bench.summary(), (QList<int>{1, 0, 9600}));
        QCOMPARE(taken.size(), 1);
        QVERIFY(bench.confirmed.isEmpty());
    }

    void aSilentDeviceFailsEveryField()
    {
        Bench bench;
        // No answers are scripted, so both writes go unanswered.
        QVERIFY(bench.open());
        QVERIFY(bench.run({item("delay", 300), item("slave_addr", 3)}));
        QCOMPARE(bench.summary(), (QList<int>{0, 2, 0}));
        // The failed slave_addr write leaves the job's address at 1.
        QCOMPARE(bench.job.slaveAddress(), quint8(1));
    }

    // An abort ends the batch without a summary; the echo arriving after it
    // starts nothing.
    void anAbortedBatchIgnoresItsLateAnswer()
    {
        Bench bench;
        QVERIFY(bench.open());
        bench.job.start({item("delay", 300), item("out1_mode", 1)}, 1);
        QVERIFY(bench.job.abort());
        QVERIFY(!bench.job.isBusy());
        // The late echo is fed to the master directly, without passing through the port.
        bench.master.feed(frame("0106 0018 012C"));
        QVERIFY(!bench.job.isBusy());
        QVERIFY(bench.finished.isEmpty());
        QVERIFY(bench.confirmed.isEmpty());
        // A second abort has nothing to stop and returns false.
        QVERIFY(!bench.job.abort());
    }
};

QTEST_GUILESS_MAIN(TestBatchWriteJob)
#include "tst_batchwritejob.moc"
