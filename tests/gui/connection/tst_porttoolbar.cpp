/*
 * Checks the connection toolbar of the main window against a simulated sensor link: how ports are
 * listed, how a typed port opens or fails, what the toolbar looks like when open or closed, and
 * what the log says. Each test builds its own MainWindow, and most drive it through the
 * windowdriver helpers (openPort, click, widget, logHas, eventTexts). Settings are wiped before
 * every test function, so only a test that opens and closes a window itself sees a saved port.
 * Tests that need a device start a SimProcess first and use its link path as a typed port name.
 * One test builds a PortToolbar directly on bare widgets, with no window.
 */
#include "core/channel/serialport.h"
#include "core/device/devicecore.h"
#include "gui/connection/porttoolbar.h"
#include "gui/messagelog.h"
#include "support/builtinproduct.h"
#include "support/simprocess.h"
#include "support/windowdriver.h"

#include <QSerialPortInfo>

using namespace windowdriver;

// The connection toolbar against the simulated sensor: listing, opening a
// typed port, the open and closed looks, and the log lines of both.

namespace {

// A window that opened the simulator's link at 9600 baud and closed, leaving
// both in the settings.
bool openedAt9600AndClosed(const SimProcess &sim)
{
    // The window is never shown; openPort drives it straight away, and the log is read before the
    // window closes.
    MainWindow window;
    openPort(window, sim.linkPath(), 9600);
    const bool opened =
        logHas(window, QStringLiteral("打开 %1 成功（9600 8N1，从机地址 1）").arg(sim.linkPath()));
    window.close();
    return opened;
}

} // namespace

class TestPortToolbar : public QObject
{
    Q_OBJECT

private slots:
    // Runs once, before any test, so that QSettings in init() and in every window resolves to the
    // application's own settings file.
    void initTestCase() { appidentity::applyToApplication(); }
    // Deleting the settings file before each test stops a port or baud saved by an earlier test
    // from being preselected in the next window.
    void init() { QFile::remove(QSettings().fileName()); }

    // The platform's ports are listed once the window has painted; the first
    // status line tells what was found.
    void refreshListsThePlatformPorts()
    {
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *ports = widget<QComboBox>(window, "cmbPort");
        const QList<QSerialPortInfo> infos = QSerialPortInfo::availablePorts();
        // The list is filled only after the first paint, so QTRY_COMPARE polls until the count
        // matches instead of reading it once.
        QTRY_COMPARE(ports->count(), infos.size());
        for (int i = 0; i < infos.size(); ++i) {
            const QString name = infos.at(i).portName();
            const QString description = infos.at(i).description();
            QCOMPARE(ports->itemData(i).toString(), name);
            // The item data always holds the bare port name used for opening; the shown text adds
            // " — description" only when the platform gives one.
            QCOMPARE(ports->itemText(i),
                     description.isEmpty() ? name : QStringLiteral("%1 — %2").arg(name, description));
        }
        // A fresh window offers the first port found.
        QCOMPARE(ports->currentText(), infos.isEmpty() ? QString() : ports->itemText(0));
        const QString status = widget<QLabel>(window, "labStatus")->text();
        QCOMPARE(status, infos.isEmpty() ? QStringLiteral("未发现串口 —— 请确认 USB-485 已插好并装好驱动")
                                         : QStringLiteral("发现 %1 个串口，等待打开").arg(infos.size()));
    }

    void typedLinkOpensAndCloses()
    {
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        MainWindow window;
        openPort(window, sim.linkPath(), 115200);

        // While the port is open the button reads 关闭串口 and the port box, baud box and refresh
        // button are locked, so the open port's settings cannot change under it.
        QCOMPARE(widget<QPushButton>(window, "btnOpen")->text(), QStringLiteral("关闭串口"));
        for (const char *name : {"cmbPort", "cmbBaud", "btnRefresh"})
            QVERIFY2(!widget(window, name)->isEnabled(), name);
        QVERIFY(logHas(window, QStringLiteral("打开 %1 成功（115200 8N1，从机地址 1）").arg(sim.linkPath())));
        auto *ports = widget<QComboBox>(window, "cmbPort");
        // A typed link path is stored as the current item's data, the same way a listed port's
        // name is.
        QCOMPARE(ports->currentData().toString(), sim.linkPath());

        click(window, "btnOpen");
        QCOMPARE(widget<QPushButton>(window, "btnOpen")->text(), QStringLiteral("打开串口"));
        for (const char *name : {"cmbPort", "cmbBaud", "btnRefresh"})
            QVERIFY2(widget(window, name)->isEnabled(), name);
        // Closing appends exactly the closed message as the newest log entry.
        QCOMPARE(eventTexts(window).last(), QStringLiteral("串口已关闭"));
    }

    void typedPortIsSavedAndOfferedAgain()
    {
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        // init() runs only between test functions, so this second window reads the port and baud
        // the helper left in the settings.
        QVERIFY(openedAt9600AndClosed(sim));
        MainWindow again;
        // The saved path and the 9600 baud are both restored, and the button then opens the port
        // with no further input.
        QCOMPARE(widget<QComboBox>(again, "cmbPort")->currentText(), sim.linkPath());
        QCOMPARE(widget<QComboBox>(again, "cmbBaud")->currentText(), QStringLiteral("9600"));
        click(again, "btnOpen");
        QCOMPARE(widget<QPushButton>(again, "btnOpen")->text(), QStringLiteral("关闭串口"));
    }

    // The saved path is on screen from the start and stays through the
    // listing that follows the first paint; it opens as it is.
    void savedPathStaysThroughTheFirstListing()
    {
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        QVERIFY(openedAt9600AndClosed(sim));
        MainWindow again;
        auto *ports = widget<QComboBox>(again, "cmbPort");
        auto *status = widget<QLabel>(again, "labStatus");
        QCOMPARE(ports->currentText(), sim.linkPath());
        again.show();
        QVERIFY(QTest::qWaitForWindowExposed(&again));
        // The listing has finished once the status starts with either the found or the not-found
        // text; both branches are accepted because the machine may have no serial ports.
        QTRY_VERIFY(status->text().startsWith(QStringLiteral("发现")) ||
                    status->text().startsWith(QStringLiteral("未发现")));
        // The listing must not replace the saved path with the first listed port.
        QCOMPARE(ports->currentText(), sim.linkPath());
        click(again, "btnOpen");
        QCOMPARE(widget<QPushButton>(again, "btnOpen")->text(), QStringLiteral("关闭串口"));
    }

    // Typing into the box before the ports are listed loses no key.
    void textTypedBeforeTheListingStays()
    {
        MainWindow window;
        window.show();
        // No wait for exposure here: the keys arrive before the deferred listing runs, which is
        // the case this test checks.
        typeIntoPortBox(widget<QComboBox>(window, "cmbPort"), QStringLiteral("/dev/ttyLMV9"));
        auto *status = widget<QLabel>(window, "labStatus");
        QTRY_VERIFY(status->text().startsWith(QStringLiteral("发现")) ||
                    status->text().startsWith(QStringLiteral("未发现")));
        QCOMPARE(widget<QComboBox>(window, "cmbPort")->currentText(), QStringLiteral("/dev/ttyLMV9"));
    }

    void failedOpenIsLoggedAndShown()
    {
        MainWindow window;
        const QString missing = QStringLiteral("/nonexistent/ttyNothing");
        openPort(window, missing);
        QCOMPARE(widget<QPushButton>(window, "btnOpen")->text(), QStringLiteral("打开串口"));
        const QStringList texts = eventTexts(window);
        // The open error text comes after this prefix, so only the prefix is compared; the status
        // label repeats the same message in red.
        QVERIFY2(texts.last().startsWith(QStringLiteral("打开 %1 失败：").arg(missing)),
                 qPrintable(texts.last()));
        QCOMPARE(widget<QLabel>(window, "labStatus")->text(), texts.last());
        QCOMPARE(widget<QLabel>(window, "labStatus")->styleSheet(), QStringLiteral("color:#b42318;"));
    }

    // The port box is an editable combo box: the parameter table's keys
    // (digits, "-", "+", "=", space) must not be taken from it.
    void typedPortNameKeepsEveryKey_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("usb") << "ttyUSB0";
        QTest::newRow("windows") << "COM3";
        QTest::newRow("path") << "/tmp/lmv-sim/ttyLMV0";
        // This row holds a space, "+", "=", "-" and digits, the keys the comment above says the
        // parameter table takes.
        QTest::newRow("signs") << "a b+c=1-9";
    }
    void typedPortNameKeepsEveryKey()
    {
        QFETCH(QString, name);
        MainWindow window;
        window.show();
        // The window must be active, or the simulated key clicks would not reach the focused box.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        auto *ports = widget<QComboBox>(window, "cmbPort");
        typeIntoPortBox(ports, name);
        QCOMPARE(ports->currentText(), name);
        // Focus stays in the port box, so no key moved it elsewhere.
        QCOMPARE(QApplication::focusWidget(), ports);
    }

    void typedPathOpensWithEnterAndStaysListed()
    {
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        auto *ports = widget<QComboBox>(window, "cmbPort");
        const int listed = ports->count();

        typeIntoPortBox(ports, sim.linkPath());
        // Return goes to whichever widget holds focus, as a user's key would, rather than straight
        // to the combo box.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);

        QCOMPARE(widget<QPushButton>(window, "btnOpen")->text(), QStringLiteral("关闭串口"));
        QVERIFY(logHas(window, QStringLiteral("打开 %1 成功（115200 8N1，从机地址 1）").arg(sim.linkPath())));
        // A successful Enter adds the typed path as exactly one new item, which then becomes
        // current.
        QCOMPARE(ports->count(), listed + 1);
        QCOMPARE(ports->currentData().toString(), sim.linkPath());
    }

    // Enter on a name that does not open adds no empty item: 打开串口 then
    // tries the same shown name again and reports it.
    void typedNameThatFailsIsTriedAgainByTheButton()
    {
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        auto *ports = widget<QComboBox>(window, "cmbPort");
        const int listed = ports->count();
        const QString missing = QStringLiteral("/nonexistent/ttyNothing1");

        typeIntoPortBox(ports, missing);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // A failed Enter adds no item, so the count stays as listed.
        QCOMPARE(ports->count(), listed);
        click(window, "btnOpen");
        // Two failure entries are expected: one from Enter and one from the button, both for the
        // same name, which is still shown.
        QCOMPARE(eventsStartingWith(window, QStringLiteral("打开 %1 失败：").arg(missing)).size(), 2);
        QCOMPARE(ports->currentText(), missing);
    }

    void openingWithoutAPortNameIsRefused()
    {
        MainWindow window;
        auto *ports = widget<QComboBox>(window, "cmbPort");
        // Both the items and the edit text are cleared, so the open request has no name at all.
        ports->clear();
        ports->setEditText(QString());
        click(window, "btnOpen");
        QCOMPARE(eventTexts(window).last(), QStringLiteral("没有可用串口，请先刷新列表"));
        QCOMPARE(widget<QLabel>(window, "labStatus")->text(), QStringLiteral("没有可用串口，请先刷新列表"));
        QCOMPARE(widget<QLabel>(window, "labStatus")->styleSheet(), QStringLiteral("color:#b42318;"));
    }

    // Without the window the toolbar binds only the widgets it is given: the
    // address box shows the core's address and asks the core for a typed one.
    void addressBoxShowsAndAsksTheCore()
    {
        QWidget form;
        QPlainTextEdit trace;
        QLabel status;
        // The log writes into this text edit and status label, with no window around them.
        MessageLog log(&trace, &status, nullptr);
        const ProductConfig product = builtInProduct();
        QTemporaryDir csvFolder;
        DeviceCore core(product, log, csvFolder.path());
        // The address is set before the toolbar exists, so the check below shows that the toolbar
        // reads it from the core when it is built.
        core.setSlaveAddress(9);

        auto *ports = new QComboBox(&form);
        ports->setEditable(true);
        auto *slave = new QSpinBox(&form);
        slave->setRange(1, 255);
        // The spin box is the last widget passed in, and the box under test binds to it; the other
        // widgets exist only to fill the list.
        PortToolbar toolbar(
            {ports, new QPushButton(&form), new QPushButton(&form), new QComboBox(&form), slave}, core, &log,
            &form);
        QCOMPARE(slave->value(), 9);

        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        slave->setFocus();
        // Ctrl+A selects the spin box text so "42" replaces 9; typing onto it instead would give
        // 942, which is outside the 1..255 range.
        QTest::keyClick(slave, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(slave, QStringLiteral("42"));
        QCOMPARE(core.slaveAddress(), 42);

        // Binding runs both ways: a later change in the core updates the spin box.
        core.setSlaveAddress(7);
        QCOMPARE(slave->value(), 7);
    }

    void unplugClosesOnceAndReportsOnce()
    {
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        MainWindow window;
        openPort(window, sim.linkPath());
        QVERIFY(sim.send(QStringLiteral("unplug")));
        QTRY_COMPARE(widget<QPushButton>(window, "btnOpen")->text(), QStringLiteral("打开串口"));
        // The extra 200 ms after the button flips gives time for any duplicate close or disconnect
        // report to arrive before counting.
        QTest::qWait(200);
        QCOMPARE(events(window, QStringLiteral("串口已关闭")).size(), 1);
        QCOMPARE(events(window, QStringLiteral("串口异常断开：设备无响应或已断开")).size(), 1);
    }
};

QTEST_MAIN(TestPortToolbar)
#include "tst_porttoolbar.moc"
