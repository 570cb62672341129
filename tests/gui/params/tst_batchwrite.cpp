/*
 * Drives the main window's batch parameter write end to end, through the widgets a user would use,
 * against a simulator process or a scripted byte-level device. Each test opens the port, marks
 * rows modified in the parameter table and clicks the write button. It then waits on the event log
 * or hint label and checks the exact request frames the device received and the state of each row.
 * The static helpers find a row by the name in its column 0, and every lookup aborts the run on an
 * unknown name. init removes the settings file before each test, so nothing one test saves reaches
 * the next.
 */
#include "core/modbus/modbusrtu.h"
#include "support/scripteddevice.h"
#include "support/simprocess.h"
#include "support/windowdriver.h"

using namespace windowdriver;

namespace {

// Formats bytes the way the simulator reports requests, so lists compare directly: bytes 0x01 and
// 0xab become "01 AB".
QString hex(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

// Takes a frame body as hex without its check bytes and appends the CRC computed by ModbusRtu, so
// expectations need no precomputed CRC.
QByteArray frame(const char *hexWithoutCrc)
{
    return ModbusRtu::appendCrc(QByteArray::fromHex(hexWithoutCrc));
}

} // namespace

// The batch parameter write against a device: write order, confirmation and
// read-back, the slave-address follow-up, and each way a step can fail.
class TestBatchWrite : public QObject
{
    Q_OBJECT

private:
    // Every other helper reaches the parameter table through this lookup by object name.
    static QTableWidget *table(const MainWindow &window) { return widget<QTableWidget>(window, "tblParams"); }

    // findItems matches text in any column, and a value cell may hold the same text as a name, so
    // only a column-0 hit counts as the row. With no match qFatal ends the whole run rather than
    // letting a test index row -1.
    static int rowOf(const MainWindow &window, const QString &name)
    {
        const QList<QTableWidgetItem *> found = table(window)->findItems(name, Qt::MatchExactly);
        for (QTableWidgetItem *item : found) {
            if (item->column() == 0)
                return item->row();
        }
        qFatal("no row %s", qPrintable(name));
        return -1;
    }

    // As the user's committed edit: the row becomes modified.
    static void edit(const MainWindow &window, const QString &name, const QString &text)
    {
        // Sets the cell text directly, with no editor or mouse, so it works on a window that was
        // never shown.
        table(window)->item(rowOf(window, name), 1)->setText(text);
    }

    static QString valueText(const MainWindow &window, const QString &name)
    {
        return table(window)->item(rowOf(window, name), 1)->text();
    }

    static bool isMarked(const MainWindow &window, const QString &name)
    {
        // Column 0 of a modified row carries this background; an unmodified row compares false
        // even if its value changed.
        return table(window)->item(rowOf(window, name), 0)->background().color() == QColor(255, 244, 214);
    }

    // A write the device did not keep.
    static bool isFailed(const MainWindow &window, const QString &name)
    {
        // A second background, distinct from the modified one, so a row can be checked as failed
        // and not marked at the same time.
        return table(window)->item(rowOf(window, name), 0)->background().color() == QColor(253, 226, 225);
    }

    static QTableWidgetItem *valueCell(const MainWindow &window, const QString &name)
    {
        return table(window)->item(rowOf(window, name), 1);
    }

    static QString hint(const MainWindow &window) { return widget<QLabel>(window, "labParamHint")->text(); }

    static void showActive(MainWindow &window)
    {
        // The mouse and keyboard helpers need a visible, active window; tests that only call edit
        // skip this.
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
    }

    // As a user types: double-click the value cell and, if an editor opens,
    // type into it and commit with Return. False when no editor opened.
    static bool typeValue(const MainWindow &window, const QString &name, const QString &text)
    {
        QTableWidget *tableWidget = table(window);
        QTableWidgetItem *item = tableWidget->item(rowOf(window, name), 1);
        tableWidget->scrollToItem(item);
        const QPoint centre = tableWidget->visualItemRect(item).center();
        // The single click makes the cell current first, so the double click that follows opens
        // its editor.
        QTest::mouseClick(tableWidget->viewport(), Qt::LeftButton, {}, centre);
        QTest::mouseDClick(tableWidget->viewport(), Qt::LeftButton, {}, centre);
        // During a batch no editor opens, so whatever holds focus is outside the viewport and the
        // helper reports false instead of typing elsewhere.
        QWidget *editor = QApplication::focusWidget();
        if (!editor || !tableWidget->viewport()->isAncestorOf(editor))
            return false;
        // Selecting the old text makes the typed text replace it rather than append to it.
        if (auto *line = qobject_cast<QLineEdit *>(editor))
            line->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents(); // the commit is queued
        return true;
    }

    // Reads all parameters again (sampling stopped, answers prompt) and
    // compares what the device holds.
    static bool readsBack(const MainWindow &window, SimProcess &sim, const QString &name,
                          const QString &value)
    {
        auto *start = widget<QPushButton>(window, "btnCurveStart");
        // The button's text reads stop-sampling while the curve is running; clicking it stops the
        // polling before the read-all.
        if (start->text() == QStringLiteral("停止采集"))
            click(window, "btnCurveStart");
        // Switches off the delayed and doubled answers that earlier steps of a test may have
        // turned on, so the read-all completes inside its wait.
        if (!sim.send(QStringLiteral("late 0")) || !sim.send(QStringLiteral("twice off")))
            return false;
        // Counts earlier read-all success messages so that an old one cannot satisfy the wait
        // below; only a new message counts.
        const int reads = events(window, QStringLiteral("参数读取成功（起始 0，36 个）")).size();
        click(window, "btnReadAll");
        if (!QTest::qWaitFor(
                [&] {
                    return events(window, QStringLiteral("参数读取成功（起始 0，36 个）")).size() > reads;
                },
                2000))
            return false;
        // Compares after the read-all has refreshed the table, so the value is what the device
        // holds, not what was typed.
        return valueText(window, name) == value;
    }

    static bool started(SimProcess &sim, const QStringList &args = {})
    {
        // On failure the simulator's error string goes to the log, so a failed QVERIFY shows why
        // the process did not start.
        if (sim.start(args))
            return true;
        qWarning("%s", qPrintable(sim.errorString()));
        return false;
    }

private slots:
    // Runs once before any init, so the QSettings() location that init removes is computed after
    // this call.
    void initTestCase() { appidentity::applyToApplication(); }
    // Deletes the stored settings before each test function, so the port, slave address and other
    // saved state start from defaults.
    void init() { QFile::remove(QSettings().fileName()); }

    // The simulator takes its new address as soon as its echo is out: the
    // read-back asks there, the window follows, and the next read-all works.
    void offsetAndSlaveAddressAgainstADeviceThatMovesAtOnce()
    {
        SimProcess sim;
        QVERIFY(started(sim));
        MainWindow window;
        openPort(window, sim.linkPath());
        // The slave address is edited first, yet the hint below names the offset as step 1 of 2:
        // the address write is held back to the end.
        edit(window, QStringLiteral("从机地址"), QStringLiteral("2"));
        edit(window, QStringLiteral("距离偏移量"), QStringLiteral("-10"));
        click(window, "btnWriteParam");
        QCOMPARE(hint(window), QStringLiteral("正在写入 1/2：「距离偏移量」等待设备确认…"));

        QTRY_VERIFY_WITH_TIMEOUT(logHas(window, QStringLiteral("批量写入结束：成功 2 个，失败 0 个")), 3000);
        // Order matters: the offset write and its read-back come first, then the address write.
        // The last read-back, built with frame() so its CRC is computed, goes to the new address.
        QCOMPARE(sim.requests(),
                 QStringList({QStringLiteral("01 10 00 1A 00 02 04 FF FF FF F6 B3 4E"),
                              QStringLiteral("01 03 00 1A 00 02 E5 CC"),
                              QStringLiteral("01 06 00 05 00 02 18 0A"), hex(frame("020300050001"))}));
        QVERIFY(logHas(window, QStringLiteral("提示：从机地址已改为 2，后续请求将使用新地址")));
        QCOMPARE(widget<QSpinBox>(window, "spnSlaveAddr")->value(), 2);
        QCOMPARE(valueText(window, QStringLiteral("距离偏移量")), QStringLiteral("-10"));
        QCOMPARE(valueText(window, QStringLiteral("从机地址")), QStringLiteral("2"));
        QVERIFY(!isMarked(window, QStringLiteral("距离偏移量")));
        QVERIFY(!isMarked(window, QStringLiteral("从机地址")));

        // A read-all after the batch must reach the device at address 2, shown by the simulator
        // logging that request as received.
        click(window, "btnReadAll");
        QTRY_VERIFY(logHas(window, QStringLiteral("参数读取成功（起始 0，36 个）")));
        QVERIFY(!sim.waitForLine(QStringLiteral("rx ") + hex(frame("020300000024")), 0).isNull());
        // The idle probe goes to the new address too, and nothing is discarded.
        QVERIFY(!sim.waitForLine(QStringLiteral("rx ") + hex(frame("020300000001")), 7000).isNull());
        // Waits for the simulator's answer to the probe, then gives the window 100 ms to handle
        // it, so a discarded frame would show in the events.
        QVERIFY(!sim.waitForLine(QStringLiteral("tx 02 03 02 "), 1000).isNull());
        QTest::qWait(100);
        QCOMPARE(eventTexts(window).filter(QStringLiteral("丢弃数据帧")), QStringList());
        QVERIFY(connectionLabel(window)->text().endsWith(QStringLiteral("设备在线")));
    }

    // A device that keeps answering at its old address until it is restarted:
    // the new address stays silent, so the window keeps the old one and says so.
    void aDeviceThatStaysAtItsOldAddressIsKept()
    {
        ScriptedDevice device;
        QVERIFY(!device.path.isEmpty());
        // The address write is given whole, check bytes included; the device echoes it unchanged
        // as its confirmation.
        const QByteArray slaveWrite = QByteArray::fromHex("010600050002180A");
        device.expect(slaveWrite, slaveWrite);
        // An empty answer leaves the read-back at the new address unanswered, which starts the
        // fallback to the old address.
        device.expect(frame("020300050001"), QByteArray());
        device.expect(frame("010300050001"), frame("0103020002"));

        MainWindow window;
        openPort(window, device.path);
        edit(window, QStringLiteral("从机地址"), QStringLiteral("2"));
        click(window, "btnWriteParam");

        QTRY_VERIFY_WITH_TIMEOUT(logHas(window, QStringLiteral("批量写入结束：成功 1 个，失败 0 个")), 3000);
        // The received bytes, in order: the address write, the silent read-back at address 2, then
        // the read-back repeated at address 1.
        QCOMPARE(hex(device.received), hex(slaveWrite + frame("020300050001") + frame("010300050001")));
        QVERIFY(logHas(window, QStringLiteral("新从机地址 2 没有应答，改用原地址 1 回读")));
        QVERIFY(logHas(window, QStringLiteral("设备仍在原地址 1 应答，继续使用从机地址 1")));
        // The device answered only at the old address, so the window keeps slave address 1.
        QCOMPARE(widget<QSpinBox>(window, "spnSlaveAddr")->value(), 1);
    }

    void slaveAddressAndBaudRateGoLast()
    {
        SimProcess sim;
        QVERIFY(started(sim));
        MainWindow window;
        openPort(window, sim.linkPath());
        edit(window, QStringLiteral("波特率"), QStringLiteral("115200"));
        edit(window, QStringLiteral("OUT1 低阈值"), QStringLiteral("300"));
        edit(window, QStringLiteral("从机地址"), QStringLiteral("1"));
        edit(window, QStringLiteral("距离偏移量"), QStringLiteral("5"));
        click(window, "btnWriteParam");

        QTRY_VERIFY_WITH_TIMEOUT(logHas(window, QStringLiteral("批量写入结束：成功 4 个，失败 0 个")), 3000);
        QStringList writes;
        // Read requests carry 03 in their second byte, at characters 3 and 4 of the hex text, so
        // dropping them leaves the writes. left(11) keeps the first four bytes, 4 × 3 characters
        // minus the trailing space.
        for (const QString &request : sim.requests()) {
            if (request.mid(3, 2) != QLatin1String("03"))
                writes << request.left(11);
        }
        // Whatever order the edits were made in, the ordinary rows go first, then the slave
        // address, and the baud rate is written last.
        QCOMPARE(writes, QStringList({QStringLiteral("01 10 00 0A"), QStringLiteral("01 10 00 1A"),
                                      QStringLiteral("01 06 00 05"), QStringLiteral("01 10 00 06")}));
    }

    void anInvalidRowCancelsTheWholeBatch()
    {
        SimProcess sim;
        QVERIFY(started(sim));
        MainWindow window;
        openPort(window, sim.linkPath());
        edit(window, QStringLiteral("OUT1 低阈值"), QStringLiteral("300"));
        // 70000 is above 65535, the largest value a 16-bit register holds, so validation rejects
        // this row before anything is sent.
        edit(window, QStringLiteral("输出延时"), QStringLiteral("70000"));
        edit(window, QStringLiteral("距离偏移量"), QStringLiteral("5"));
        click(window, "btnWriteParam");

        const QString error = QStringLiteral("「输出延时」是 16 位参数，最大 65535");
        QCOMPARE(eventTexts(window).last(), QStringLiteral("写入已取消：%1").arg(error));
        QCOMPARE(hint(window), error);
        // The current cell moves to the rejected value so the user can correct it at once.
        QCOMPARE(table(window)->currentRow(), rowOf(window, QStringLiteral("输出延时")));
        QCOMPARE(table(window)->currentColumn(), 1);
        QTest::qWait(300);
        // The 300 ms wait gives any request time to reach the simulator; none must, not even the
        // valid rows edited before the bad one.
        QCOMPARE(sim.requests(), QStringList());
        // Cancelling leaves the other edits marked, ready for the next attempt.
        QVERIFY(isMarked(window, QStringLiteral("OUT1 低阈值")));
    }

    // Without an edit the current row is written as it stands, if it can be.
    void currentRowIsWrittenWhenNothingIsModified_data()
    {
        // currentRow names the row made current; expectedRequests are the frames the write may
        // send; expectedHint is the text the hint label ends on.
        QTest::addColumn<QString>("currentRow");
        QTest::addColumn<QStringList>("expectedRequests");
        QTest::addColumn<QString>("expectedHint");
        QTest::newRow("writable") << QStringLiteral("输出延时")
                                  << QStringList({hex(frame("0106001801F4")), hex(frame("010300180001"))})
                                  << QStringLiteral("批量写入结束：成功 1 个，失败 0 个");
        // A read-only row has nothing to write, so the hint asks for an edit and no request goes
        // out.
        QTest::newRow("read-only") << QStringLiteral("固件版本") << QStringList()
                                   << QStringLiteral("没有要写入的修改，双击「值」列改完再点「写入参数」");
    }
    void currentRowIsWrittenWhenNothingIsModified()
    {
        QFETCH(QString, currentRow);
        QFETCH(QStringList, expectedRequests);
        QFETCH(QString, expectedHint);
        SimProcess sim;
        QVERIFY(started(sim));
        // Presets the value for the row that the read-all below loads, so the writable case
        // re-sends 500 and reads it back.
        QVERIFY(sim.send(QStringLiteral("set 24 500")));
        MainWindow window;
        openPort(window, sim.linkPath());
        click(window, "btnReadAll");
        QTRY_COMPARE(valueText(window, QStringLiteral("输出延时")), QStringLiteral("500"));
        table(window)->setCurrentCell(rowOf(window, currentRow), 1);
        // Requests up to here belong to the read-all; only those after this count are compared.
        const int before = sim.requests().size();

        click(window, "btnWriteParam");
        QTRY_COMPARE_WITH_TIMEOUT(hint(window), expectedHint, 3000);
        // Lets any stray request arrive before the list is compared, so an extra frame fails the
        // test.
        QTest::qWait(200);
        QCOMPARE(sim.requests().mid(before), expectedRequests);
    }

    // The table never shows a value the device does not hold as if it held it:
    // the cell shows the device's value, the row is marked failed with the value
    // tried, and it is no edit that the next batch would write and "confirm".
    void aClampedValueShowsTheDevicesValueAsFailed()
    {
        SimProcess sim;
        QVERIFY(started(sim));
        // Per the test's premise, the simulator keeps 100 for this register whatever value is
        // written.
        QVERIFY(sim.send(QStringLiteral("clamp 24 100")));
        MainWindow window;
        showActive(window);
        openPort(window, sim.linkPath());
        QVERIFY(typeValue(window, QStringLiteral("输出延时"), QStringLiteral("300")));
        click(window, "btnWriteParam");

        QTRY_VERIFY_WITH_TIMEOUT(logHas(window, QStringLiteral("批量写入结束：成功 0 个，失败 1 个")), 3000);
        QVERIFY(logHas(window, QStringLiteral("「输出延时」回读不一致（写入 300，设备实际 100）")));
        QCOMPARE(
            hint(window),
            QStringLiteral("批量写入结束：成功 0 个，失败 1 个；「输出延时」写入 300 未生效，设备实际 100"));
        const QString delay = QStringLiteral("输出延时");
        QCOMPARE(valueText(window, delay), QStringLiteral("100"));
        // The row holds the device's value, so it is not counted as an edit the next batch would
        // write again.
        QVERIFY(!isMarked(window, delay));
        QVERIFY(isFailed(window, delay));
        QCOMPARE(valueCell(window, delay)->toolTip(),
                 QStringLiteral("写入 300 未生效：设备回读为 100，这里显示的是设备的值"));

        // Still the current row, but nothing of it goes out again.
        click(window, "btnWriteParam");
        QTRY_COMPARE(hint(window),
                     QStringLiteral("「输出延时」上次写入 300 未生效，设备实际 100；改值后再点「写入参数」"));
        QTest::qWait(300);
        // Exactly one write to this register went out, so the second click sent nothing for the
        // failed row.
        QCOMPARE(sim.requests().filter(QStringLiteral("01 06 00 18 ")),
                 QStringList({hex(frame("01060018012C"))}));
        QVERIFY(isFailed(window, delay));

        // A new edit replaces the failure with the usual mark.
        QVERIFY(typeValue(window, delay, QStringLiteral("90")));
        // Typing a new value clears the failed state and marks the row modified as usual.
        QVERIFY(isMarked(window, delay));
        QVERIFY(!isFailed(window, delay));
    }

    // A device answering in 600 ms while the curve samples: the answer to the
    // last poll arrives while the write waits for its echo and is not taken
    // for the read-back.
    void aLatePollAnswerIsNotTakenForTheReadBack()
    {
        SimProcess sim;
        QVERIFY(started(sim));
        QVERIFY(sim.send(QStringLiteral("late 600")));
        MainWindow window;
        showActive(window);
        openPort(window, sim.linkPath());
        // Starts sampling so polls are in flight with answers delayed by 600 ms.
        click(window, "btnCurveStart");
        // Waits until a poll has been received, so its late answer is still pending when the write
        // goes out.
        QVERIFY(!sim.waitForLine(QStringLiteral("rx 01 03 00 02 00 02"), 1000).isNull());
        QVERIFY(typeValue(window, QStringLiteral("OUT1 低阈值"), QStringLiteral("300")));
        click(window, "btnWriteParam");

        // The wait is 4000 ms rather than 3000 to cover several answers each delayed by 600 ms.
        QTRY_VERIFY_WITH_TIMEOUT(logHas(window, QStringLiteral("批量写入结束：成功 1 个，失败 0 个")), 4000);
        QVERIFY(!sim.waitForLine(QStringLiteral("tx 01 03 04 "), 0).isNull()); // the late poll answer came
        QCOMPARE(eventsStartingWith(window, QStringLiteral("「OUT1 低阈值」回读不一致")), QStringList());
        QCOMPARE(valueText(window, QStringLiteral("OUT1 低阈值")), QStringLiteral("300"));
        QVERIFY(!isMarked(window, QStringLiteral("OUT1 低阈值")));
        // The table showing 300 alone proves little; the read-all confirms the device really holds
        // it.
        QVERIFY(readsBack(window, sim, QStringLiteral("OUT1 低阈值"), QStringLiteral("300")));
    }

    // Every answer comes twice: the spare copy of one step's answer never
    // counts for the next step.
    void repeatedAnswersCountOnce()
    {
        SimProcess sim;
        QVERIFY(started(sim));
        QVERIFY(sim.send(QStringLiteral("twice on")));
        MainWindow window;
        showActive(window);
        openPort(window, sim.linkPath());
        // Both values go in through the editor, so each row becomes modified just as a user's edit
        // would.
        QVERIFY(typeValue(window, QStringLiteral("测距开关"), QStringLiteral("0")));
        QVERIFY(typeValue(window, QStringLiteral("输出延时"), QStringLiteral("123")));
        click(window, "btnWriteParam");

        QTRY_VERIFY_WITH_TIMEOUT(logHas(window, QStringLiteral("批量写入结束：成功 2 个，失败 0 个")), 3000);
        // Per-parameter failure messages start with this bracket, so no step took a spare copy as
        // its own answer.
        QCOMPARE(eventsStartingWith(window, QStringLiteral("「")), QStringList());
        QCOMPARE(valueText(window, QStringLiteral("测距开关")), QStringLiteral("0"));
        QCOMPARE(valueText(window, QStringLiteral("输出延时")), QStringLiteral("123"));
        QVERIFY(readsBack(window, sim, QStringLiteral("输出延时"), QStringLiteral("123")));
    }

    // A device answering in 300 ms, the write pressed right after an idle
    // probe: the probe's answer is the probe's, not the read-back.
    void theProbesAnswerIsNotTakenForTheReadBack()
    {
        SimProcess sim;
        QVERIFY(started(sim));
        QVERIFY(sim.send(QStringLiteral("late 300")));
        // With the register clamped the true read-back gives 100, and only that leads to the
        // failure checked below.
        QVERIFY(sim.send(QStringLiteral("clamp 24 100")));
        MainWindow window;
        showActive(window);
        openPort(window, sim.linkPath());
        // The probe reads register 0, which holds 258 (0x0102).
        QVERIFY(typeValue(window, QStringLiteral("输出延时"), QStringLiteral("258")));
        // Waits up to 4 s for the probe to be sent, so its delayed answer arrives after the write
        // has started.
        QVERIFY(!sim.waitForLine(QStringLiteral("rx 01 03 00 00 00 01 84 0A"), 4000).isNull());
        click(window, "btnWriteParam");

        QTRY_VERIFY_WITH_TIMEOUT(logHas(window, QStringLiteral("批量写入结束：成功 0 个，失败 1 个")), 3000);
        QVERIFY(logHas(window, QStringLiteral("「输出延时」回读不一致（写入 258，设备实际 100）")));
        QVERIFY(isFailed(window, QStringLiteral("输出延时")));
    }

    // The read-all's answer would land in the table under the batch.
    void writingWhileAReadAllWaitsIsRefused()
    {
        SimProcess sim;
        QVERIFY(started(sim));
        QVERIFY(sim.send(QStringLiteral("late 300")));
        MainWindow window;
        openPort(window, sim.linkPath());
        // The edit stays in the row while the read-all is pending; the refused write must not send
        // it.
        edit(window, QStringLiteral("输出延时"), QStringLiteral("20"));
        click(window, "btnReadAll");
        click(window, "btnWriteParam");
        QCOMPARE(eventTexts(window).last(), QStringLiteral("正在读取全部参数，请等读完再写入"));
        QCOMPARE(widget<QLabel>(window, "labStatus")->text(),
                 QStringLiteral("正在读取全部参数，请等读完再写入"));

        QTRY_VERIFY(logHas(window, QStringLiteral("参数读取成功（起始 0，36 个）")));
        // The read-all's answer replaces the edited 20 with the device's value, so the refused
        // edit is not kept.
        QCOMPARE(valueText(window, QStringLiteral("输出延时")), QStringLiteral("10"));
        QTest::qWait(300);
        // No single-register write reached the simulator, even 300 ms after the read finished.
        QCOMPARE(sim.requests().filter(QStringLiteral("01 06 ")), QStringList());
    }

    // The device answered, so the step ends at once and says what failed.
    void anExceptionEndsTheStepAtOnce_data()
    {
        // controls are lines sent to the simulator before the window opens; failure is the event
        // expected just before the batch summary.
        QTest::addColumn<QStringList>("controls");
        QTest::addColumn<QString>("parameter");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("failure");
        // The simulator refuses 248 for the slave address and answers with exception 0x03.
        QTest::newRow("write refused") << QStringList() << QStringLiteral("从机地址") << QStringLiteral("248")
                                       << QStringLiteral("写入「从机地址」被设备拒绝：非法数据值（0x03）");
        // The 100 ms delay gives the test time to send an exception command after the write
        // arrives, so the read-back gets it.
        QTest::newRow("read-back refused")
            << QStringList{QStringLiteral("late 100")} << QStringLiteral("输出延时") << QStringLiteral("20")
            << QStringLiteral("回读「输出延时」失败：非法数据地址（0x02）");
    }
    void anExceptionEndsTheStepAtOnce()
    {
        QFETCH(QStringList, controls);
        QFETCH(QString, parameter);
        QFETCH(QString, value);
        QFETCH(QString, failure);
        SimProcess sim;
        QVERIFY(started(sim));
        for (const QString &line : controls)
            QVERIFY(sim.send(line));
        MainWindow window;
        openPort(window, sim.linkPath());
        edit(window, parameter, value);
        click(window, "btnWriteParam");
        // Only the read-back case needs the exception switched on mid-step, after the simulator
        // has received the write.
        if (failure.startsWith(QStringLiteral("回读"))) {
            QVERIFY(!sim.waitForLine(QStringLiteral("rx 01 06 "), 1000).isNull());
            QVERIFY(sim.send(QStringLiteral("exception 2")));
        }

        QTRY_VERIFY_WITH_TIMEOUT(logHas(window, QStringLiteral("批量写入结束：成功 0 个，失败 1 个")), 3000);
        const QStringList texts = eventTexts(window);
        // The failure is the last event before the summary, with no timeout logged in between.
        QCOMPARE(texts.mid(texts.size() - 2),
                 QStringList({failure, QStringLiteral("批量写入结束：成功 0 个，失败 1 个")}));
        QVERIFY(
            eventsStartingWith(window, QStringLiteral("写入「")).filter(QStringLiteral("超时")).isEmpty());
        // Waits past the 1 s step timeout, so a timer left running by the ended step would have
        // logged by now.
        QTest::qWait(1100);
        QVERIFY(!logHas(window, QStringLiteral("读取超时")));
        // A failed step keeps its row marked, so the edit can be retried.
        QVERIFY(isMarked(window, parameter));
    }

    // While a batch runs, a double-click opens no editor and typing changes nothing.
    void theTableCannotBeEditedDuringABatch()
    {
        SimProcess sim;
        QVERIFY(started(sim));
        // With the device silent, the batch stays in progress for about a second, long enough to
        // try editing during it.
        QVERIFY(sim.send(QStringLiteral("silent on")));
        MainWindow window;
        showActive(window);
        openPort(window, sim.linkPath());
        QVERIFY(typeValue(window, QStringLiteral("输出延时"), QStringLiteral("20")));
        click(window, "btnWriteParam");

        // Both tries must fail: a row outside the batch and the row being written.
        QVERIFY(!typeValue(window, QStringLiteral("OUT1 低阈值"), QStringLiteral("77")));
        QVERIFY(!typeValue(window, QStringLiteral("输出延时"), QStringLiteral("77")));
        QTRY_VERIFY_WITH_TIMEOUT(logHas(window, QStringLiteral("批量写入结束：成功 0 个，失败 1 个")), 3000);
        // The rejected typing left no trace: the row still shows its unread value and no mark.
        QCOMPARE(valueText(window, QStringLiteral("OUT1 低阈值")), QStringLiteral("--"));
        QVERIFY(!isMarked(window, QStringLiteral("OUT1 低阈值")));
        // With no read-back the row keeps the value that was typed, not a device value.
        QCOMPARE(valueText(window, QStringLiteral("输出延时")), QStringLiteral("20"));

        // Editing works again once the batch is over.
        QVERIFY(typeValue(window, QStringLiteral("OUT1 低阈值"), QStringLiteral("77")));
        QVERIFY(isMarked(window, QStringLiteral("OUT1 低阈值")));
    }

    void aSilentDeviceTimesOutEveryField()
    {
        SimProcess sim;
        QVERIFY(started(sim));
        QVERIFY(sim.send(QStringLiteral("silent on")));
        MainWindow window;
        openPort(window, sim.linkPath());
        edit(window, QStringLiteral("OUT1 低阈值"), QStringLiteral("300"));
        edit(window, QStringLiteral("输出延时"), QStringLiteral("20"));
        click(window, "btnWriteParam");

        // A second click during the batch is refused, as is the read-all after it; both report
        // their refusal in the event log and the status label.
        click(window, "btnWriteParam");
        QCOMPARE(eventTexts(window).last(), QStringLiteral("上一批参数还在写入，请等写完再点"));
        click(window, "btnReadAll");
        QCOMPARE(eventTexts(window).last(), QStringLiteral("正在批量写入参数，请等写完再读取"));
        QCOMPARE(widget<QLabel>(window, "labStatus")->text(),
                 QStringLiteral("正在批量写入参数，请等写完再读取"));

        // Each of the two steps waits its own 1 s timeout, so the wait allows 4000 ms.
        QTRY_VERIFY_WITH_TIMEOUT(logHas(window, QStringLiteral("批量写入结束：成功 0 个，失败 2 个")), 4000);
        const QStringList texts = eventTexts(window);
        const int end = texts.indexOf(QStringLiteral("批量写入结束：成功 0 个，失败 2 个"));
        // The two timeout messages come just before the summary, one per step in write order.
        QCOMPARE(texts.mid(end - 2, 2),
                 QStringList({QStringLiteral("写入「OUT1 低阈值」超时：1 秒内没有收到设备确认或回读"),
                              QStringLiteral("写入「输出延时」超时：1 秒内没有收到设备确认或回读")}));
        // Only the two writes went out: no read-back, no second batch, no read-all.
        QCOMPARE(sim.requests().size(), 2);
        // Timed-out rows stay marked, so the next batch writes them again.
        QVERIFY(isMarked(window, QStringLiteral("OUT1 低阈值")));
        QVERIFY(isMarked(window, QStringLiteral("输出延时")));
    }

    void writingWithThePortClosedIsRefused()
    {
        MainWindow window;
        // No openPort call: the port is closed when the write is pressed.
        edit(window, QStringLiteral("输出延时"), QStringLiteral("20"));
        click(window, "btnWriteParam");
        QCOMPARE(eventTexts(window).last(), QStringLiteral("串口未打开，无法写入"));
        // The refusal shows in the status label styled with a red text colour.
        QCOMPARE(widget<QLabel>(window, "labStatus")->styleSheet(), QStringLiteral("color:#b42318;"));
    }
};

// QTEST_MAIN creates the application object and runs every private slot as a test; the moc include
// is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestBatchWrite)
#include "tst_batchwrite.moc"
