/*
 * Checks how an open failure is classified and worded. `openfailure::causeOf` picks a `Cause` from
 * a serial error code and whether the device file exists and is accessible. `openfailure::message`
 * builds the report from the port name, the platform's text and that cause. The `cause_data` rows
 * drive `cause()`, the `message_data` rows drive `message()`, and `otherCausesKeepThePlainText`
 * pins the exact text when no explanation is added.
 */
#include "core/channel/openfailure.h"

#include <QtTest>

// What an open failure tells the technician, beside the platform's own text.
class TestOpenFailure : public QObject
{
    Q_OBJECT
private slots:
    void cause_data()
    {
        QTest::addColumn<int>("error");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<bool>("accessible");
        // Enums travel through the table as ints and are cast back in the test functions.
        QTest::addColumn<int>("cause");
        using openfailure::Cause;
        QTest::newRow("no such device")
            << int(QSerialPort::DeviceNotFoundError) << false << false << int(Cause::NotFound);
        // A missing file is expected to give NotFound even under a generic OpenError code: the
        // file's absence, not the code, decides this row.
        QTest::newRow("missing file, other code")
            << int(QSerialPort::OpenError) << false << false << int(Cause::NotFound);
        // PermissionError alone does not settle the cause: it becomes NoPermission when the file
        // is not accessible and Busy when it is.
        QTest::newRow("permission denied")
            << int(QSerialPort::PermissionError) << true << false << int(Cause::NoPermission);
        QTest::newRow("busy or locked")
            << int(QSerialPort::PermissionError) << true << true << int(Cause::Busy);
        QTest::newRow("anything else")
            << int(QSerialPort::UnsupportedOperationError) << true << true << int(Cause::Other);
    }
    void cause()
    {
        QFETCH(int, error);
        QFETCH(bool, exists);
        QFETCH(bool, accessible);
        QFETCH(int, cause);
        // The int columns are cast back to `QSerialPort::SerialPortError` and to `Cause` before
        // calling and comparing.
        QCOMPARE(int(openfailure::causeOf(QSerialPort::SerialPortError(error), exists, accessible)), cause);
    }

    void message_data()
    {
        QTest::addColumn<int>("cause");
        QTest::addColumn<QString>("fix");
        using openfailure::Cause;
        QTest::newRow("not found") << int(Cause::NotFound) << "USB-485 可能已拔出，或串口名写错了";
        // These two rows share the NoPermission cause, so its single explanation must contain both
        // the group command and the mention of udev rules.
        QTest::newRow("group") << int(Cause::NoPermission) << "sudo usermod -aG dialout $USER";
        QTest::newRow("udev") << int(Cause::NoPermission) << "udev 规则";
        QTest::newRow("busy") << int(Cause::Busy) << "串口正被其他程序占用";
    }
    void message()
    {
        QFETCH(int, cause);
        QFETCH(QString, fix);
        // Every row uses the same name and platform text, so only the explanation after the
        // separator differs between causes.
        const QString text =
            openfailure::message("/dev/ttyUSB0", "Permission denied", openfailure::Cause(cause));
        QVERIFY2(text.startsWith(QStringLiteral("打开 /dev/ttyUSB0 失败：Permission denied —— ")),
                 qPrintable(text));
        QVERIFY2(text.contains(fix), qPrintable(text));
    }

    void otherCausesKeepThePlainText()
    {
        // For Other the whole string is compared, so no separator and no explanation may follow
        // the platform text.
        QCOMPARE(openfailure::message("COM3", "Unknown error", openfailure::Cause::Other),
                 QStringLiteral("打开 COM3 失败：Unknown error"));
    }
};

QTEST_APPLESS_MAIN(TestOpenFailure)
#include "tst_openfailure.moc"
