/*
 * Tests reading all parameters. The main window is driven against a simulated sensor process, or
 * against ManyRegisterDevice on a pseudo-terminal. The checks cover the request frame, the decoded
 * table, the greying of old values after a change of device, the timeout after about one second,
 * exception answers, and how noise and unusable answers appear in the event log, the frame trace
 * and the quick-log file. They also cover the chunked read of a 300-register product. init deletes
 * the settings file, each test slot builds its own MainWindow, and the helpers find cells by row
 * name and parse log lines through LogLine.
 */
#include "core/modbus/modbusrtu.h"
#include "core/params/paramstore.h"
#include "support/logline.h"
#include "support/simprocess.h"
#include "support/windowdriver.h"

#include <QScopeGuard>
#include <QSocketNotifier>
#include <pty.h>
#include <unistd.h>

using namespace windowdriver;

namespace {

// A device with more registers than one read may carry, scripted on a pseudo-terminal:
// every register holds its own address, a read of more than 125 registers gets exception 3
// as from a conforming device, and after answerLimit answers it falls silent.
class ManyRegisterDevice : public QObject
{
public:
    // Opens a pseudo-terminal pair. The window opens the slave side by its path, while this object
    // reads requests from the master side and writes replies to it. A QSocketNotifier owned by
    // this object calls readRequests whenever the master has data.
    explicit ManyRegisterDevice(int answers) : answerLimit(answers)
    {
        char name[128];
        if (openpty(&master, &slave, name, nullptr, nullptr) != 0)
            qFatal("no pseudo-terminal");
        path = QString::fromLocal8Bit(name);
        auto *notifier = new QSocketNotifier(master, QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this, &ManyRegisterDevice::readRequests);
    }
    ~ManyRegisterDevice() override
    {
        ::close(slave);
        ::close(master);
    }

    // Device name of the slave side, passed to the window as the port to open.
    QString path;
    // Every request received, as upper-case, space-separated hex. Requests past answerLimit are
    // recorded too, even though they get no reply.
    QStringList requests;

private:
    // Reads up to 256 bytes per notification into pending, because a request may arrive split
    // across reads or several may arrive at once. Each full 8 bytes (address, function, start,
    // count, two CRC bytes) is answered as one request, and the CRC is not checked.
    void readRequests()
    {
        char buffer[256];
        const ssize_t size = ::read(master, buffer, sizeof buffer);
        if (size > 0)
            pending.append(buffer, int(size));
        while (pending.size() >= 8) {
            answer(pending.left(8));
            pending.remove(0, 8);
        }
    }

    void answer(const QByteArray &request)
    {
        requests << QString::fromLatin1(request.toHex(' ').toUpper());
        // Requests past the limit are recorded but unanswered, so the window sees silence. For
        // example, with answerLimit 2 the third chunk request gets no reply.
        if (requests.size() > answerLimit)
            return;
        const auto byteAt = [&](int i) { return quint8(request.at(i)); };
        // Start and count are big-endian; for example, 00 7D 00 7C gives start 125 and count 124.
        const int start = byteAt(2) << 8 | byteAt(3);
        const int count = byteAt(4) << 8 | byteAt(5);
        QByteArray reply;
        reply.append(char(byteAt(0)));
        // A function other than 0x03, or more than 125 registers, gets an exception answer: the
        // function with bit 0x80 set, then code 3.
        if (byteAt(1) != 0x03 || count > 125) {
            reply.append(char(byteAt(1) | 0x80)).append(char(3));
        } else {
            // The byte count is twice the register count, at most 250 for 125 registers, so it
            // fits in one byte. Each register's value is its own address, high byte first.
            reply.append(char(0x03)).append(char(2 * count));
            for (int reg = start; reg < start + count; ++reg)
                reply.append(char(reg >> 8)).append(char(reg & 0xFF));
        }
        // Appends the Modbus CRC so that the window accepts the reply.
        reply = ModbusRtu::appendCrc(reply);
        // Inside this void member, QVERIFY records a failed write against the running test slot
        // and returns.
        QVERIFY(::write(master, reply.constData(), size_t(reply.size())) == reply.size());
    }

    // Both stay -1 until openpty fills them.
    int master = -1;
    int slave = -1;
    int answerLimit;
    // Bytes received that do not yet make up a full 8-byte request.
    QByteArray pending;
};

} // namespace

// Reading all parameters from the simulated sensor: the one request, the
// decoded table, and how exceptions, silence, noise and unusable answers are
// reported.
class TestReadAll : public QObject
{
    Q_OBJECT

    static const QString timeoutText;
    // Tooltip expected on a value that was read from the previously connected device.
    static const QString otherDeviceTip;
    // Foreground colour expected on values greyed out as belonging to another device.
    static inline const QColor otherDeviceGrey{150, 150, 150};

    // What is changed between the first read and the checks in valuesOfAnotherDeviceAreGreyed.
    enum class Change { AnotherPort, AnotherSlaveAddress, SamePortAgain, AddressMovedByAWrite };

    // Stops the whole run with qFatal when no row has the name, so callers can use the row
    // directly.
    static int rowOf(const MainWindow &window, const QString &name)
    {
        auto *table = widget<QTableWidget>(window, "tblParams");
        for (int row = 0; row < table->rowCount(); ++row) {
            if (table->item(row, 0)->text() == name)
                return row;
        }
        qFatal("no row %s", qPrintable(name));
    }

    static QString valueOf(const MainWindow &window, const QString &name)
    {
        return widget<QTableWidget>(window, "tblParams")->item(rowOf(window, name), 1)->text();
    }

    static QString hint(const MainWindow &window) { return widget<QLabel>(window, "labParamHint")->text(); }

    // Matches a log line where the mark and hex directly follow a closing bracket, so a prefix of
    // a frame is enough to match.
    static bool hasFrameLine(const MainWindow &window, const QString &markAndHex)
    {
        for (const QString &line : window.logLines()) {
            if (line.contains(QLatin1Char(']') + markAndHex))
                return true;
        }
        return false;
    }

    // The frame trace as shown on the debug tab, each line read back by the log's rules.
    static QList<LogLine> tracedFrames(const MainWindow &window)
    {
        // Switches the window to the debug tab before reading the log widget.
        showTab(window, "tabDebug");
        QList<LogLine> read;
        const QString shown = widget<QPlainTextEdit>(window, "txtLog")->toPlainText();
        // Empty lines are skipped, and every other line becomes a LogLine whatever its kind.
        for (const QString &line : shown.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            read << LogLine::read(line);
        return read;
    }

    // Keeps only the lines that carry a discard reason, in trace order.
    static QList<LogLine> discardedFrames(const QList<LogLine> &lines)
    {
        QList<LogLine> discarded;
        for (const LogLine &line : lines) {
            if (!line.discardReason.isEmpty())
                discarded << line;
        }
        return discarded;
    }

    // Matches the note added to a discard longer than 64 bytes, which gives the total byte count.
    // Removing the note lets the rest be compared with an expected prefix.
    static QRegularExpression lengthNote()
    {
        return QRegularExpression(QStringLiteral("，共 \\d+ 字节，只列出前 64 个"));
    }

    // Rebuilds the event-log text that a traced discard should have produced, with its reason and
    // upper-case hex bytes, so trace lines and events can be matched.
    static QString discardEvent(const LogLine &line)
    {
        return QStringLiteral("丢弃数据帧（%1）：%2")
            .arg(line.discardReason, QString::fromLatin1(line.bytes.toHex(' ').toUpper()));
    }

    // Starts the simulator with args, then sends each control line. A failure reports the
    // simulator's error text or the control line that was refused.
    static void startSim(SimProcess &sim, const QStringList &controls, const QStringList &args = {})
    {
        QVERIFY2(sim.start(args), qPrintable(sim.errorString()));
        for (const QString &control : controls)
            QVERIFY2(sim.send(control), qPrintable(control));
    }

    // The window must be shown and active before the port is opened through the UI. The open
    // button's text changing to the close label confirms that the port is open.
    static void openShown(MainWindow &window, const QString &path)
    {
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        openPort(window, path);
        QCOMPARE(widget<QPushButton>(window, "btnOpen")->text(), QStringLiteral("关闭串口"));
    }
    static void openShown(MainWindow &window, const SimProcess &sim) { openShown(window, sim.linkPath()); }

    // A product of 300 registers beside the executable, so the next window starts with it;
    // the returned guard removes it again.
    static auto useManyRegisterProduct()
    {
        // Written under products next to the test executable, so a MainWindow built afterwards
        // loads this product.
        const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/products");
        QDir().mkpath(dir);
        QFile file(dir + QStringLiteral("/many.json"));
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(file.fileName()));
        // 300 registers with three fields: one-word fields at 0 and 299, and a two-word field at
        // 124~125 that straddles the 125-register limit of the first read.
        file.write(R"({"id":"MANY","protocol":{"registersTotal":300},"fields":[
            {"id":"first","name":"首","address":0},
            {"id":"across","name":"跨块","address":124,"words":2},
            {"id":"last","name":"末","address":299}]})");
        // Removing the directory leaves later windows with the built-in product only, so the
        // caller must keep the guard alive for the whole test.
        return qScopeGuard([dir] { QDir(dir).removeRecursively(); });
    }

    // Edits a value cell as a user would: it opens the editor, replaces all the text, confirms
    // with Return, and waits until the cell shows the new text.
    static void editValue(const MainWindow &window, const QString &name, const QString &text)
    {
        auto *table = widget<QTableWidget>(window, "tblParams");
        QTableWidgetItem *item = table->item(rowOf(window, name), 1);
        table->editItem(item);
        // editItem gives focus to the delegate's editor, so the focus widget is expected to be the
        // line edit.
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY(editor);
        editor->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(item->text(), text);
    }

private slots:
    void initTestCase() { appidentity::applyToApplication(); }
    // Deleting the settings file keeps values saved by an earlier test slot out of the next
    // window.
    void init() { QFile::remove(QSettings().fileName()); }

    void oneRequestFillsEveryRowAndDropsEdits()
    {
        // The simulator words below are 16-bit. Two-word fields combine high word first as a
        // signed 32-bit value: 65535, 65526 is 0xFFFFFFF6 = -10, and 65534, 31072 is 0xFFFE7960 =
        // -100000, which is shown divided by 100000 as -1.00000.
        SimProcess sim;
        // Distance held still at 4321; offset -10 and K/B ±1 to see the signed decoding.
        startSim(sim, {"set 4 0", "set 2 0", "set 3 4321", "set 26 65535", "set 27 65526", "set 34 65534",
                       "set 35 31072"});
        MainWindow window;
        openShown(window, sim);
        auto *params = window.findChild<ParamStore *>();
        // An edit made before the read, to check that the read discards pending edits.
        editValue(window, QStringLiteral("输出延时"), QStringLiteral("250"));
        const int delayRow = rowOf(window, QStringLiteral("输出延时"));
        QVERIFY(params->isEdited(delayRow));

        click(window, "btnReadAll");
        // The single request: slave 1, function 0x03, start 0, count 0x24 = 36 registers, then the
        // CRC.
        QCOMPARE(sim.waitForLine(QStringLiteral("rx ")), QStringLiteral("rx 01 03 00 00 00 24 45 D1"));
        QVERIFY(hasFrameLine(window, QStringLiteral("发→◇01 03 00 00 00 24 45 D1")));
        QTRY_VERIFY(logHas(window, QStringLiteral("参数读取成功（起始 0，36 个）")));
        QVERIFY2(QRegularExpression("^读取成功 \\d\\d:\\d\\d:\\d\\d，共 36 个寄存器$")
                     .match(hint(window))
                     .hasMatch(),
                 qPrintable(hint(window)));
        // The byte count 0x48 = 72 is two bytes for each of 36 registers. The 01 02 that follows
        // is register 0, expected below as firmware version 258 (0x0102).
        QVERIFY(hasFrameLine(window, QStringLiteral("收←◆01 03 48 01 02 ")));

        // Distance comes from registers 2~3 (0 and 4321), offset and B come from the signed pairs
        // set above, and K and B are shown as the raw value divided by 100000.
        const QList<QPair<const char *, const char *>> expected{
            {"固件版本", "258"},   {"错误码", "0"},         {"实测距离", "4321"},
            {"测距开关", "0"},     {"从机地址", "1"},       {"波特率", "115200"},
            {"OUT1 模式", "0"},    {"OUT1 低阈值", "500"},  {"OUT1 高阈值", "1500"},
            {"OUT2 模式", "1"},    {"OUT2 低阈值", "1000"}, {"OUT2 高阈值", "3000"},
            {"模拟量起点", "100"}, {"模拟量终点", "5000"},  {"输出延时", "10"},
            {"距离偏移量", "-10"}, {"模拟量 K", "1.00000"}, {"模拟量 B", "-1.00000"}};
        QCOMPARE(widget<QTableWidget>(window, "tblParams")->rowCount(), expected.size());
        for (const auto &row : expected)
            QCOMPARE(valueOf(window, QString::fromUtf8(row.first)), QString::fromUtf8(row.second));

        // The read clears every pending edit and removes the edited row's background highlight.
        QVERIFY(params->editedRows().isEmpty());
        auto *table = widget<QTableWidget>(window, "tblParams");
        for (int column = 0; column < table->columnCount(); ++column)
            QCOMPARE(table->item(delayRow, column)->background().style(), Qt::NoBrush);
        // A successful read sends no second request.
        QCOMPARE(sim.requests().size(), 1);
    }

    // Another port or another slave address is another device: the values read
    // so far are greyed and say so until the next read of all parameters. The
    // same port opened again, or the address a write moved the device to, is
    // still the device the values came from.
    void valuesOfAnotherDeviceAreGreyed_data()
    {
        QTest::addColumn<int>("change");
        QTest::addColumn<bool>("greyed");
        QTest::newRow("another port") << int(Change::AnotherPort) << true;
        QTest::newRow("another slave address") << int(Change::AnotherSlaveAddress) << true;
        QTest::newRow("same port again") << int(Change::SamePortAgain) << false;
        QTest::newRow("address moved by a write") << int(Change::AddressMovedByAWrite) << false;
    }
    void valuesOfAnotherDeviceAreGreyed()
    {
        QFETCH(int, change);
        QFETCH(bool, greyed);
        // The two simulators hold different output delays in register 24, so a new read from the
        // second shows 22 in place of 11.
        SimProcess first, second;
        startSim(first, {"set 24 11"});
        startSim(second, {"set 24 22"});
        MainWindow window;
        openShown(window, first);
        click(window, "btnReadAll");
        const QString delay = QStringLiteral("输出延时");
        QTRY_COMPARE(valueOf(window, delay), QStringLiteral("11"));

        QString nowConnected = first.linkPath();
        int nowSlave = 1;
        switch (Change(change)) {
        case Change::AnotherPort:
            // The first click closes the port; the second simulator is then opened in its place.
            click(window, "btnOpen");
            openShown(window, second);
            nowConnected = second.linkPath();
            break;
        case Change::AnotherSlaveAddress: {
            auto *slave = widget<QSpinBox>(window, "spnSlaveAddr");
            slave->setFocus();
            QTRY_COMPARE(QApplication::focusWidget(), slave);
            // Ctrl+A selects the spin box text, so typing 2 replaces the slave address.
            QTest::keyClick(slave, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(slave, QStringLiteral("2"));
            nowSlave = 2;
            break;
        }
        case Change::SamePortAgain:
            click(window, "btnOpen");
            openShown(window, first);
            break;
        case Change::AddressMovedByAWrite:
            editValue(window, QStringLiteral("从机地址"), QStringLiteral("2"));
            // A batch write of the single edited value. Afterwards the spin box is expected to
            // follow the device to address 2.
            click(window, "btnWriteParam");
            QTRY_VERIFY_WITH_TIMEOUT(logHas(window, QStringLiteral("批量写入结束：成功 1 个，失败 0 个")),
                                     3000);
            QCOMPARE(widget<QSpinBox>(window, "spnSlaveAddr")->value(), 2);
            break;
        }

        QTableWidgetItem *cell = widget<QTableWidget>(window, "tblParams")->item(rowOf(window, delay), 1);
        QCOMPARE(valueOf(window, delay), QStringLiteral("11"));
        // The grey colour and the tooltip appear together, and only in the cases that change the
        // device.
        QCOMPARE(cell->foreground().color() == otherDeviceGrey, greyed);
        QCOMPARE(cell->toolTip() == otherDeviceTip, greyed);
        if (!greyed)
            return;
        QCOMPARE(
            hint(window),
            QStringLiteral("表中灰色的值读自之前连接的设备，不是 %1 从机 %2 的值；点「读取全部参数」刷新")
                .arg(nowConnected)
                .arg(nowSlave));
        // Only the other-port case goes on to check that a new read restores the normal colour and
        // tooltip.
        if (Change(change) != Change::AnotherPort)
            return;
        click(window, "btnReadAll");
        QTRY_COMPARE(valueOf(window, delay), QStringLiteral("22"));
        QVERIFY(cell->foreground().color() != otherDeviceGrey);
        QVERIFY(cell->toolTip() != otherDeviceTip);
    }

    // The key does what the button does: one request, and the table shows the device.
    void ctrlEnterOnTheTableReadsAll()
    {
        SimProcess sim;
        startSim(sim, {"set 24 321"});
        MainWindow window;
        openShown(window, sim);
        auto *table = widget<QTableWidget>(window, "tblParams");
        table->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), table);
        // Ctrl+Return on the focused table starts the same read as the button.
        QTest::keyClick(table, Qt::Key_Return, Qt::ControlModifier);
        QTRY_COMPARE(valueOf(window, QStringLiteral("输出延时")), QStringLiteral("321"));
        QVERIFY2(hint(window).startsWith(QStringLiteral("读取成功 ")), qPrintable(hint(window)));
        // Exactly one request, the same bytes the button sends.
        QCOMPARE(sim.requests(), QStringList{"01 03 00 00 00 24 45 D1"});
    }

    void requestGoesToTheSlaveAddressOfTheSpinBox()
    {
        SimProcess sim;
        // The simulator is started as slave 7, and the spin box is set to 7 before the read.
        startSim(sim, {}, {"--slave", "7"});
        MainWindow window;
        openShown(window, sim);
        widget<QSpinBox>(window, "spnSlaveAddr")->setValue(7);
        click(window, "btnReadAll");
        // The request frame starts with address 07.
        QVERIFY(sim.waitForLine(QStringLiteral("rx 07 03 00 00 00 24 ")).size() > 0);
        // The slave-address field read back from the device shows 7.
        QTRY_COMPARE(valueOf(window, QStringLiteral("从机地址")), QStringLiteral("7"));
    }

    void silentDeviceTimesOutAfterOneSecond()
    {
        SimProcess sim;
        startSim(sim, {"silent on"});
        MainWindow window;
        openShown(window, sim);
        click(window, "btnReadAll");
        QCOMPARE(hint(window), QStringLiteral("已发送，等待响应…"));
        // No timeout at 500 ms, but one within a further 2 s, so the timeout falls between 0.5 s
        // and 2.5 s after the click.
        QTest::qWait(500);
        QVERIFY(!logHas(window, timeoutText));
        QTRY_VERIFY_WITH_TIMEOUT(logHas(window, timeoutText), 2000);
        QCOMPARE(hint(window), QStringLiteral("读取超时"));
        QCOMPARE(valueOf(window, QStringLiteral("波特率")), QStringLiteral("--"));
        // The timeout ends the read without a resend.
        QCOMPARE(sim.requests().size(), 1);
    }

    void exceptionAnswerIsReported_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        // Every code's text, and that the exception ends the read, are checked on the reader itself.
        QTest::newRow("2") << 2 << "非法数据地址";
        QTest::newRow("4") << 4 << "未知异常";
    }
    void exceptionAnswerIsReported()
    {
        QFETCH(int, code);
        QFETCH(QString, text);
        SimProcess sim;
        startSim(sim, {QStringLiteral("exception %1").arg(code)});
        MainWindow window;
        openShown(window, sim);
        click(window, "btnReadAll");
        // The code is formatted as two hex digits, so 2 becomes 02. The frame check upper-cases
        // the whole string, giving 01 83 02, where 0x83 is function 0x03 with its exception bit
        // set.
        const QString line = QStringLiteral("设备返回异常：功能 0x03，%1（0x%2）")
                                 .arg(text)
                                 .arg(code, 2, 16, QLatin1Char('0'));
        QTRY_VERIFY2(logHas(window, line), qPrintable(eventTexts(window).join('\n')));
        QCOMPARE(hint(window), QStringLiteral("读取失败：%1").arg(text));
        QVERIFY(hasFrameLine(window,
                             QStringLiteral("收←◆01 83 %1 ").arg(code, 2, 16, QLatin1Char('0')).toUpper()));
        QCOMPARE(valueOf(window, QStringLiteral("波特率")), QStringLiteral("--"));
    }

    // One line for the run of skipped bytes, traced as received; the answer behind them is taken.
    void noiseBeforeTheAnswerIsDiscardedAsOneRun()
    {
        SimProcess sim;
        // The simulator sends 55 11 ahead of its answer. These two bytes are expected as a single
        // discard whose reason names 0x11, the second byte, as an unknown function code.
        startSim(sim, {"noise 55 11"});
        MainWindow window;
        openShown(window, sim);
        click(window, "btnReadAll");
        QTRY_VERIFY(logHas(window, QStringLiteral("参数读取成功（起始 0，36 个）")));
        const QStringList discards = eventTexts(window).filter(QStringLiteral("丢弃数据帧"));
        QCOMPARE(discards, QStringList{QStringLiteral("丢弃数据帧（未知功能码 0x11）：55 11")});
        QVERIFY(hasFrameLine(window, QStringLiteral("收←◆55 11")));
        QCOMPARE(valueOf(window, QStringLiteral("波特率")), QStringLiteral("115200"));

        // The trace marks the noise with its reason; the answer behind it stays a plain line.
        const QList<LogLine> traced = tracedFrames(window);
        const QList<LogLine> dropped = discardedFrames(traced);
        QCOMPARE(dropped.size(), 1);
        QCOMPARE(dropped.first().kind, LogLine::Kind::Received);
        QCOMPARE(dropped.first().bytes, QByteArray::fromHex("5511"));
        QCOMPARE(dropped.first().discardReason, QStringLiteral("未知功能码 0x11"));
        const auto isAnswer = [](const LogLine &line) {
            return line.kind == LogLine::Kind::Received &&
                   line.bytes.startsWith(QByteArray::fromHex("010348"));
        };
        // The real answer is the received line that starts 01 03 48, and it must carry no discard
        // reason.
        const auto answer = std::find_if(traced.begin(), traced.end(), isAnswer);
        QVERIFY(answer != traced.end());
        QCOMPARE(answer->discardReason, QString());
    }

    void unusableAnswerEndsInTheTimeout_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("discard");
        // A frame is discarded in one line; bytes skipped one by one, in a line per received chunk.
        QTest::addColumn<bool>("wholeFrame");
        // short 4 leaves 32 of the 36 words, so the byte count is 0x40 = 64.
        QTest::newRow("32 of 36 words")
            << "short 4"
            << "丢弃数据帧（应答与请求不符（64 个字节的数据，请求的是 36 个寄存器））：01 03 40 " << true;
        QTest::newRow("another slave") << "as-slave 2"
                                       << "丢弃数据帧（从机地址不匹配（期望 1，收到 2））：02 03 48 " << true;
        QTest::newRow("bad CRC") << "corrupt-crc"
                                 << "丢弃数据帧（CRC 校验失败）：01 03 48 " << false;
    }
    void unusableAnswerEndsInTheTimeout()
    {
        QFETCH(QString, control);
        QFETCH(QString, discard);
        QFETCH(bool, wholeFrame);
        SimProcess sim;
        startSim(sim, {control});
        MainWindow window;
        openShown(window, sim);
        click(window, "btnReadAll");
        // Waits for the simulator to log its transmission, so the unusable answer has really been
        // sent.
        QVERIFY(!sim.waitForLine(QStringLiteral("tx ")).isNull());
        // An unusable answer is never taken, so the read ends in the same timeout as silence.
        QTRY_VERIFY_WITH_TIMEOUT(logHas(window, timeoutText), 2500);
        QCOMPARE(hint(window), QStringLiteral("读取超时"));
        QCOMPARE(valueOf(window, QStringLiteral("波特率")), QStringLiteral("--"));
        // There is no success line for the 32 registers of the short answer.
        QVERIFY(!logHas(window, QStringLiteral("参数读取成功（起始 0，32 个）")));
        const QStringList discards = eventTexts(window).filter(QStringLiteral("丢弃数据帧"));
        QVERIFY(wholeFrame ? discards.size() == 1 : !discards.isEmpty());
        // A run of skipped bytes longer than 64 tells its length and shows its first 64.
        const QString shown = QString(discards.first()).remove(lengthNote());
        QVERIFY2(shown.startsWith(discard), qPrintable(discards.first()));

        // Each discard is marked on its own trace line with the reason its event line gives.
        const QList<LogLine> dropped = discardedFrames(tracedFrames(window));
        QVERIFY(!dropped.isEmpty());
        for (const LogLine &line : dropped) {
            QCOMPARE(line.kind, LogLine::Kind::Received);
            // Each discard in the trace must match an event line exactly, as rebuilt by
            // discardEvent.
            QVERIFY2(discards.contains(discardEvent(line)), qPrintable(discardEvent(line)));
        }
        QVERIFY2(discardEvent(dropped.first()).remove(lengthNote()).startsWith(discard),
                 qPrintable(discardEvent(dropped.first())));
    }

    // A quick-log file of a read answered with a bad checksum reads by the same
    // rules as the trace: the request plain, the dropped answer with its reason.
    void quickLogCarriesTheDiscardReason()
    {
        SimProcess sim;
        startSim(sim, {"corrupt-crc"});
        MainWindow window;
        openShown(window, sim);
        // Turns quick log on. The hint then names the file being written, and the path is the text
        // after the fixed prefix.
        click(window, "chkQuickLog");
        const QString started = QStringLiteral("快速保存已开始，正在逐行写入：");
        QVERIFY2(hint(window).startsWith(started), qPrintable(hint(window)));
        const QString path = QDir::fromNativeSeparators(hint(window).mid(started.size()));
        // Deletes the log file when the test slot ends, whatever its outcome.
        const auto removeFile = qScopeGuard([&] { QFile::remove(path); });

        click(window, "btnReadAll");
        const QString request = sim.waitForLine(QStringLiteral("rx "));
        QVERIFY(!request.isNull());
        QTRY_VERIFY_WITH_TIMEOUT(logHas(window, timeoutText), 2500);
        // Turns quick log off before the file is read.
        click(window, "chkQuickLog");

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
        QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY(lines.size() > 2);
        lines = lines.mid(1, lines.size() - 2); // header and footer
        QList<LogLine> read;
        for (const QString &line : lines) {
            read << LogLine::read(line);
            // Every line between the header and the footer must parse as a known kind of log line.
            QVERIFY2(read.last().kind != LogLine::Kind::Unreadable, qPrintable(line));
        }
        const auto sent = std::find_if(read.begin(), read.end(),
                                       [](const LogLine &line) { return line.kind == LogLine::Kind::Sent; });
        QVERIFY(sent != read.end());
        // The request logged by the simulator, without its "rx " prefix, must equal the bytes of
        // the sent line.
        QCOMPARE(sent->bytes, QByteArray::fromHex(request.mid(3).toLatin1()));
        const QList<LogLine> dropped = discardedFrames(read);
        QVERIFY(!dropped.isEmpty());
        QCOMPARE(QString(dropped.first().discardReason).remove(lengthNote()), QStringLiteral("CRC 校验失败"));
        QVERIFY(dropped.first().bytes.startsWith(QByteArray::fromHex("010348")));
        // The discard events in the file; each dropped frame needs an event whose text ends with
        // the rebuilt discard text.
        const QStringList events = lines.filter(QStringLiteral("] 丢弃数据帧"));
        for (const LogLine &line : dropped)
            QVERIFY2(std::any_of(events.begin(), events.end(),
                                 [&](const QString &event) { return event.endsWith(discardEvent(line)); }),
                     qPrintable(discardEvent(line)));
    }

    // 300 registers in three requests; a two-word field spans the first two chunks.
    void manyRegistersAreReadInChunks()
    {
        // Held until the test slot ends, so the product file exists while the window is built.
        const auto removeProducts = useManyRegisterProduct();
        // Answers all three chunk requests.
        ManyRegisterDevice device(3);
        MainWindow window;
        openShown(window, device.path);

        click(window, "btnReadAll");

        QTRY_VERIFY(logHas(window, QStringLiteral("参数读取成功（起始 0，300 个）")));
        // Chunks: start 0, count 0x7D = 125; start 0x7D = 125, count 0x7C = 124; start 0xF9 = 249,
        // count 0x33 = 51; and 125 + 124 + 51 = 300.
        QCOMPARE(device.requests, (QStringList{"01 03 00 00 00 7D 85 EB", "01 03 00 7D 00 7C D4 33",
                                               "01 03 00 F9 00 33 D5 EE"}));
        QVERIFY2(QRegularExpression("^读取成功 \\d\\d:\\d\\d:\\d\\d，共 300 个寄存器$")
                     .match(hint(window))
                     .hasMatch(),
                 qPrintable(hint(window)));
        QCOMPARE(valueOf(window, QStringLiteral("首")), QStringLiteral("0"));
        // Registers hold their own addresses, so the two-word field at 124~125 reads 124 << 16 |
        // 125 = 8126589, with one word from each of the first two chunks.
        QCOMPARE(valueOf(window, QStringLiteral("跨块")), QString::number(124 << 16 | 125));
        QCOMPARE(valueOf(window, QStringLiteral("末")), QStringLiteral("299"));
        // Waits beyond the one-second timeout to check that no late timeout or second success
        // follows.
        QTest::qWait(1200);
        QCOMPARE(eventsStartingWith(window, QStringLiteral("参数读取成功")).size(), 1);
        QVERIFY(!logHas(window, timeoutText));
    }

    // The last chunk never comes: one timeout, and the table shows nothing of the first two.
    void missingChunkLeavesTheTableAlone()
    {
        const auto removeProducts = useManyRegisterProduct();
        // Answers only the first two requests; the third is recorded but never answered.
        ManyRegisterDevice device(2);
        MainWindow window;
        openShown(window, device.path);

        click(window, "btnReadAll");

        QTRY_VERIFY_WITH_TIMEOUT(logHas(window, timeoutText), 2500);
        // All three requests were sent before the timeout.
        QCOMPARE(device.requests.size(), 3);
        QCOMPARE(hint(window), QStringLiteral("读取超时"));
        // Chunks that did arrive are not applied, so the table still shows placeholders.
        QCOMPARE(valueOf(window, QStringLiteral("首")), QStringLiteral("--"));
        QCOMPARE(valueOf(window, QStringLiteral("跨块")), QStringLiteral("--"));
        QVERIFY(eventsStartingWith(window, QStringLiteral("参数读取成功")).isEmpty());
        QTest::qWait(1200);
        // After another 1.2 s there is still one timeout and three requests, so the read is not
        // retried.
        QCOMPARE(events(window, timeoutText).size(), 1);
        QCOMPARE(device.requests.size(), 3);
    }

    void closedPortIsRefused()
    {
        // No port is opened before the click.
        MainWindow window;
        click(window, "btnReadAll");
        QCOMPARE(eventTexts(window).last(), QStringLiteral("串口未打开，无法读取"));
        auto *status = widget<QLabel>(window, "labStatus");
        QCOMPARE(status->text(), QStringLiteral("串口未打开，无法读取"));
        QCOMPARE(status->styleSheet(), QStringLiteral("color:#b42318;"));
        // No sent-frame line was logged.
        QVERIFY(!hasFrameLine(window, QStringLiteral("发→◇")));
        QCOMPARE(hint(window), QStringLiteral("尚未读取"));
    }
};

// Expected event-log line for a read that ends without a usable answer.
const QString TestReadAll::timeoutText =
    QStringLiteral("读取超时：1 秒内没有收到响应。检查从机地址、波特率、接线 A/B 是否接反");
const QString TestReadAll::otherDeviceTip =
    QStringLiteral("这个值读自之前连接的设备，不是当前设备的值；点「读取全部参数」刷新");

// Expands to a main() that creates the QApplication and runs each private slot in order.
QTEST_MAIN(TestReadAll)
#include "tst_readall.moc"
