/*
 * Checks the frame builder on the debug tab. From slave, function, address, count and value it
 * builds a Modbus frame with its CRC and puts the hex text in the result box. A built frame is
 * also copied to the send box with hex mode on. A refused input shows only a message in the result
 * box and leaves the send box, hex mode and log as they were. Other tests check how the count and
 * value fields follow the chosen function, and how the register list and the typed address follow
 * each other. The helpers switch the function by its code, pick a register by its list text, or
 * type hex digits into the address box.
 */
#include "support/windowdriver.h"

using namespace windowdriver;

namespace {

// Placed in the send box before building, so a refusal can be shown to leave it unchanged.
const QString untouched = QStringLiteral("text typed earlier");

// The index counts values from 1: in "1 2 65536" the third value is out of range, giving 3.
QString rangeError(int index)
{
    return QStringLiteral("第 %1 个值超出 16 位范围（0~65535）").arg(index);
}

const QString singleWriteError = QStringLiteral("「06 写一个」只能写 16 位，最大 65535");

// The item is found by its function code held as item data, so a code with no item leaves no item
// selected.
void chooseFunction(const MainWindow &window, int function)
{
    auto *functions = widget<QComboBox>(window, "cmbFrameFunc");
    functions->setCurrentIndex(functions->findData(function));
}

// Replaces the hexadecimal digits after the "0x" prefix, as a user types them.
void typeAddress(const MainWindow &window, const QString &digits)
{
    // The user types on the debug tab; on the main tab digits pick parameter rows.
    auto *tabs = widget<QTabWidget>(window, "tabWidget");
    tabs->setCurrentWidget(widget(window, "tabDebug"));
    auto *address = widget<QSpinBox>(window, "spnFrameAddr");
    address->selectAll();
    QTest::keyClicks(address, digits);
}

void chooseRegister(const MainWindow &window, const QString &itemText)
{
    auto *registers = widget<QComboBox>(window, "cmbFrameReg");
    const int index = registers->findText(itemText);
    QVERIFY2(index >= 0, qPrintable(itemText));
    registers->setCurrentIndex(index);
}

} // namespace

// The frame builder group of the debug tab: frames with their CRC handed to
// the send box, refusals shown in the result box only, and the fields that
// follow the function and the register list.
class TestFrameBuilderPanel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { appidentity::applyToApplication(); }
    void init() { QFile::remove(QSettings().fileName()); }

    // Accepted values differ by function: 10 takes -32768..65535 per word (negatives as two's
    // complement), while 06 takes only 0..65535.
    void build_data()
    {
        QTest::addColumn<int>("slave");
        QTest::addColumn<int>("function");
        QTest::addColumn<int>("address");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("built");
        QTest::addColumn<QString>("result");

        // Tokens are slave, function, two address bytes, two count bytes and two CRC bytes;
        // function 03 ignores the value text entirely.
        QTest::newRow("03 one register") << 1 << 3 << 0 << 1 << "" << true << "01 03 00 00 00 01 84 0A";
        QTest::newRow("03 ignores the value")
            << 1 << 3 << 0 << 1 << "no number" << true << "01 03 00 00 00 01 84 0A";
        QTest::newRow("03 other slave and address")
            << 0x11 << 3 << 0x1E << 2 << "" << true << "11 03 00 1E 00 02 A6 9D";
        // 100000 is 0x000186A0: one value with count 2 becomes two words, high word 00 01 first,
        // then 86 A0, after a byte count of 04.
        QTest::newRow("10 one 32-bit value, high word first")
            << 1 << 16 << 0 << 2 << "100000" << true << "01 10 00 00 00 02 04 00 01 86 A0 C0 77";
        QTest::newRow("10 two separate values")
            << 1 << 16 << 0 << 2 << "100 200" << true << "01 10 00 00 00 02 04 00 64 00 C8 B3 E6";
        // -1 is sent as FF FF, and -32768 as 80 00.
        QTest::newRow("10 -1 as 0xFFFF")
            << 1 << 16 << 0 << 1 << "-1" << true << "01 10 00 00 00 01 02 FF FF A7 E0";
        QTest::newRow("10 -1 and -32768")
            << 1 << 16 << 0 << 2 << "-1 -32768" << true << "01 10 00 00 00 02 04 FF FF 80 00 92 4B";
        // Full-width comma and semicolon separate values just as spaces do.
        QTest::newRow("10 full-width separators")
            << 1 << 16 << 0 << 3 << "1，2；3" << true << "01 10 00 00 00 03 06 00 01 00 02 00 03 3A 81";
        QTest::newRow("10 -32769 refused") << 1 << 16 << 0 << 1 << "-32769" << false << rangeError(1);
        QTest::newRow("10 65536 refused") << 1 << 16 << 0 << 3 << "1 2 65536" << false << rangeError(3);
        // Three values are required for count 3; the message also suggests count 2 for a single
        // 32-bit number.
        QTest::newRow("10 fewer values than the count") << 1 << 16 << 0 << 3 << "5" << false
                                                        << "「个数」是 3，请填 3 个值（空格分隔，如 100 200 "
                                                           "300）；只想写一个 32 位数时请把「个数」改成 2";
        // Hexadecimal input is accepted: 0x1F is sent as 00 1F.
        QTest::newRow("06 hexadecimal") << 1 << 6 << 0 << 1 << "0x1F" << true << "01 06 00 00 00 1F C8 02";
        QTest::newRow("06 largest") << 1 << 6 << 0x1A << 1 << "65535" << true << "01 06 00 1A FF FF A9 BD";
        QTest::newRow("06 -1 refused") << 1 << 6 << 0 << 1 << "-1" << false << singleWriteError;
        QTest::newRow("06 65536 refused") << 1 << 6 << 0 << 1 << "65536" << false << singleWriteError;
        // A value of only whitespace counts as no value.
        QTest::newRow("06 without a value") << 1 << 6 << 0 << 1 << " " << false << "请先填「数值」";
    }
    void build()
    {
        QFETCH(int, slave);
        QFETCH(int, function);
        QFETCH(int, address);
        QFETCH(int, count);
        QFETCH(QString, value);
        QFETCH(bool, built);
        QFETCH(QString, result);
        MainWindow window;
        showTab(window, "tabDebug");
        auto *sendBox = widget<QPlainTextEdit>(window, "txtSend");
        auto *hexMode = widget<QCheckBox>(window, "chkHexSend");
        auto *resultBox = widget<QLineEdit>(window, "edFrameResult");
        sendBox->setPlainText(untouched);
        resultBox->setText(QStringLiteral("an earlier result"));
        widget<QSpinBox>(window, "spnFrameSlave")->setValue(slave);
        chooseFunction(window, function);
        widget<QSpinBox>(window, "spnFrameAddr")->setValue(address);
        widget<QSpinBox>(window, "spnFrameCount")->setValue(count);
        widget<QLineEdit>(window, "edFrameValue")->setText(value);
        // The log is taken before building; building must add no log line, whether it succeeds or
        // is refused.
        const QStringList logBefore = window.logLines();

        click(window, "btnBuildFrame");

        QCOMPARE(resultBox->text(), result);
        // The send box is replaced only when a frame is built.
        QCOMPARE(sendBox->toPlainText(), built ? result : untouched);
        // Hex mode starts unchecked in a fresh window, so it is on afterwards exactly when a frame
        // was built.
        QCOMPARE(hexMode->isChecked(), built);
        QCOMPARE(window.logLines(), logBefore);
    }

    void startsAsARead()
    {
        MainWindow window;
        showTab(window, "tabDebug");
        auto *functions = widget<QComboBox>(window, "cmbFrameFunc");
        // A fresh builder starts on function 03 with slave 1; the count is enabled up to 125 and
        // the value is disabled.
        QCOMPARE(functions->currentData().toInt(), 3);
        QCOMPARE(widget<QSpinBox>(window, "spnFrameSlave")->value(), 1);
        QCOMPARE(widget<QSpinBox>(window, "spnFrameCount")->maximum(), 125);
        QVERIFY(!widget(window, "edFrameValue")->isEnabled());
        QVERIFY(!widget(window, "labFrameValue")->isEnabled());
        QVERIFY(widget(window, "spnFrameCount")->isEnabled());
    }

    void functionSwitch_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("expectedCount");
        QTest::addColumn<int>("expectedMaximum");
        QTest::addColumn<bool>("countEnabled");
        QTest::addColumn<bool>("valueEnabled");
        // Function 06 writes one register, so the count is forced to 1 with a maximum of 1, and
        // the count is disabled while the value is enabled.
        QTest::newRow("03 to 06: one register") << 3 << 50 << 6 << 1 << 1 << false << true;
        // Switching to 10 lowers the maximum to 99, clamping 120 down to 99.
        QTest::newRow("03 to 10 clamps the count") << 3 << 120 << 16 << 99 << 99 << true << true;
        // Going back to 03 raises the maximum to 125 and keeps 80 as it was.
        QTest::newRow("10 to 03 keeps the count") << 16 << 80 << 3 << 80 << 125 << true << false;
        QTest::newRow("06 to 10") << 6 << 1 << 16 << 1 << 99 << true << true;
        QTest::newRow("06 to 03") << 6 << 1 << 3 << 1 << 125 << true << false;
    }
    void functionSwitch()
    {
        QFETCH(int, from);
        QFETCH(int, count);
        QFETCH(int, to);
        QFETCH(int, expectedCount);
        QFETCH(int, expectedMaximum);
        QFETCH(bool, countEnabled);
        QFETCH(bool, valueEnabled);
        MainWindow window;
        showTab(window, "tabDebug");
        auto *countBox = widget<QSpinBox>(window, "spnFrameCount");
        chooseFunction(window, from);
        countBox->setValue(count);
        QCOMPARE(countBox->value(), count);

        chooseFunction(window, to);

        QCOMPARE(countBox->value(), expectedCount);
        QCOMPARE(countBox->maximum(), expectedMaximum);
        // The minimum is 1 after every switch.
        QCOMPARE(countBox->minimum(), 1);
        QCOMPARE(countBox->isEnabled(), countEnabled);
        QCOMPARE(widget(window, "labFrameCount")->isEnabled(), countEnabled);
        QCOMPARE(widget(window, "edFrameValue")->isEnabled(), valueEnabled);
        QCOMPARE(widget(window, "labFrameValue")->isEnabled(), valueEnabled);
    }

    void registerListFollowsTheAddress_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("item");
        QTest::newRow("first word of a field") << "1a"
                                               << "距离偏移量  0x1A-0x1B";
        QTest::newRow("one-word field at 0") << "0"
                                             << "固件版本  0x00";
        QTest::newRow("second word of a field") << "1B"
                                                << "自定义（手填地址）";
        QTest::newRow("no field there") << "300"
                                        << "自定义（手填地址）";
    }
    void registerListFollowsTheAddress()
    {
        QFETCH(QString, typed);
        QFETCH(QString, item);
        MainWindow window;
        showTab(window, "tabDebug");
        // A different register is chosen first, so the list must visibly move away from it.
        chooseRegister(window, QStringLiteral("波特率  0x06-0x07"));

        typeAddress(window, typed);

        // The typed text is read as hex: "1a" is 26, and "300" is 768.
        QCOMPARE(widget<QSpinBox>(window, "spnFrameAddr")->value(), typed.toInt(nullptr, 16));
        // Only the first word of a field selects it; its second word, or an address with no field,
        // shows the custom entry.
        QCOMPARE(widget<QComboBox>(window, "cmbFrameReg")->currentText(), item);
    }

    void choosingARegisterSetsTheAddress()
    {
        MainWindow window;
        showTab(window, "tabDebug");
        auto *address = widget<QSpinBox>(window, "spnFrameAddr");
        // 0x123 is typed first, so the register choice below has to overwrite it.
        typeAddress(window, QStringLiteral("123"));

        chooseRegister(window, QStringLiteral("模拟量起点  0x14-0x15"));
        QCOMPARE(address->value(), 0x14);
        // The box shows the value as hex with the 0x prefix.
        QCOMPARE(address->text(), QStringLiteral("0x14"));

        chooseRegister(window, QStringLiteral("自定义（手填地址）"));
        // Choosing the custom entry leaves the address as it was.
        QCOMPARE(address->value(), 0x14);
    }

    // "10 写多个" writes a picked field whole, whichever comes first: the
    // function, the register or its typed address.
    void multipleWriteCountFollowsThePickedField_data()
    {
        QTest::addColumn<bool>("functionFirst");
        QTest::addColumn<QString>("pick");
        QTest::addColumn<int>("count");
        QTest::newRow("two words, function first") << true << "模拟量起点  0x14-0x15" << 2;
        QTest::newRow("two words, register first") << false << "模拟量起点  0x14-0x15" << 2;
        QTest::newRow("one word") << true << "从机地址  0x05" << 1;
        QTest::newRow("typed address of a two-word field") << true << "1a" << 2;
    }
    void multipleWriteCountFollowsThePickedField()
    {
        QFETCH(bool, functionFirst);
        QFETCH(QString, pick);
        QFETCH(int, count);
        MainWindow window;
        showTab(window, "tabDebug");
        auto *counts = widget<QSpinBox>(window, "spnFrameCount");
        // The count starts at 5, a value no tested field has, so the final count must come from
        // the picked field.
        counts->setValue(5);
        auto pickIt = [&] {
            // Register list items contain two spaces between name and address; any other pick is
            // typed into the address box as hex.
            if (pick.contains(QLatin1String("  ")))
                chooseRegister(window, pick);
            else
                typeAddress(window, pick);
        };
        if (functionFirst) {
            chooseFunction(window, 16);
            pickIt();
        } else {
            pickIt();
            chooseFunction(window, 16);
        }
        QCOMPARE(counts->value(), count);

        // The debug tab is made current again before the value is typed.
        widget<QTabWidget>(window, "tabWidget")->setCurrentWidget(widget(window, "tabDebug"));
        QTest::keyClicks(widget<QLineEdit>(window, "edFrameValue"), QStringLiteral("7"));
        click(window, "btnBuildFrame");
        // Function 10 gives 9 fixed tokens plus two per word: with a count of 2 that is 13 tokens,
        // which means 12 spaces.
        QCOMPARE(widget<QLineEdit>(window, "edFrameResult")->text().count(QLatin1Char(' ')) + 1,
                 9 + 2 * count); // slave, function, address, count, byte count, words, CRC
    }
};

QTEST_MAIN(TestFrameBuilderPanel)
#include "tst_framebuilderpanel.moc"
