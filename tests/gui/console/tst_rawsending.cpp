#include "support/simprocess.h"
#include "support/windowdriver.h"

using namespace windowdriver;

namespace {

const QRegularExpression
    timestamp(QStringLiteral("^\\[\\d\\d-\\d\\d\\.\\d\\d-\\d\\d:\\d\\d:\\d\\d\\.\\d{3}\\]"));

// Frame lines in arrival order, without their time stamps.
QStringList frameTexts(const MainWindow &window)
{
    QStringList texts;
    for (const QString &line : window.logLines()) {
        const QRegularExpressionMatch stamp = timestamp.match(line);
        const QString rest = line.mid(stamp.capturedLength());
        if (stamp.hasMatch() && !rest.startsWith(QLatin1Char(' ')))
            texts << rest;
    }
    return texts;
}

// Types the text over the send box's content, a line break as Return.
void typeIntoSendBox(const MainWindow &window, const QString &text)
{
    showTab(window, "tabDebug");
    auto *sendBox = widget<QPlainTextEdit>(window, "txtSend");
    sendBox->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), sendBox);
    QTest::keyClick(sendBox, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(sendBox, Qt::Key_Delete);
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        if (i > 0)
            QTest::keyClick(sendBox, Qt::Key_Return);
        QTest::keyClicks(sendBox, lines.at(i));
    }
}

void setHexMode(const MainWindow &window, bool hex)
{
    if (widget<QCheckBox>(window, "chkHexSend")->isChecked() != hex)
        click(window, "chkHexSend");
}

void send(const MainWindow &window, const QString &text, bool hex)
{
    typeIntoSendBox(window, text);
    setHexMode(window, hex);
    click(window, "btnSend");
}

// Clears the send box and pastes the text into it with Ctrl+V.
void pasteIntoSendBox(const MainWindow &window, const QString &text)
{
    typeIntoSendBox(window, QString());
    QGuiApplication::clipboard()->setText(text);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(widget<QPlainTextEdit>(window, "txtSend")->toPlainText(), text);
}

// The question how to send byte pairs typed with HEX mode off, once it is up.
QMessageBox *howToSendBox()
{
    if (!QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; }))
        return nullptr;
    return qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
}

// Clicks the button of that text; an empty text presses Escape.
void answerBox(QMessageBox *box, const QString &button, bool remember)
{
    if (box->checkBox()->isChecked() != remember)
        QTest::mouseClick(box->checkBox(), Qt::LeftButton);
    if (button.isEmpty()) {
        QTest::keyClick(box, Qt::Key_Escape);
        return;
    }
    for (QAbstractButton *candidate : box->buttons()) {
        if (candidate->text() == button) {
            QTest::mouseClick(candidate, Qt::LeftButton);
            return;
        }
    }
    QFAIL(qPrintable(QStringLiteral("no button %1").arg(button)));
}

QString asTextLine(const QString &text)
{
    return QStringLiteral("发→◇") + QString::fromLatin1(text.toLatin1().toHex(' ').toUpper());
}

// The window shown, as typing needs, and its port open on the simulator.
void openShown(MainWindow &window, const SimProcess &sim)
{
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    openPort(window, sim.linkPath());
}

const QString readFirstRegister = QStringLiteral("01 03 00 00 00 01 84 0A");
const QString readDelay = QStringLiteral("01 03 00 18 00 01 04 0D");

} // namespace

// The send box of the debug tab against the simulated sensor: bytes go out
// exactly as typed and are traced, refusals are logged and send nothing.
class TestRawSending : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { appidentity::applyToApplication(); }
    void init() { QFile::remove(QSettings().fileName()); }

    // A request typed by hand is one like the program's own: its answer is
    // traced as received and described in the log and on the status line.
    void typedRequestIsAnsweredAndDescribed_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("event");
        QTest::addColumn<QString>("status");
        QTest::newRow("read, between line breaks") << "\n 01 03 00 18 00 01 04 0D \n"
                                                   << "应答：从寄存器 0x0018 起读到 1 个值：321"
                                                   << "应答：从寄存器 0x0018 起读到 1 个值：321";
        QTest::newRow("single write") << "01 06 00 18 01 2C 09 80"
                                      << "应答：寄存器 0x0018 已写入 300"
                                      << "应答：寄存器 0x0018 已写入 300";
        QTest::newRow("multiple write") << "01 10 00 18 00 01 02 01 2C A5 C5"
                                        << "应答：从寄存器 0x0018 起已写入 1 个寄存器"
                                        << "应答：从寄存器 0x0018 起已写入 1 个寄存器";
        QTest::newRow("exception") << "01 03 01 00 00 01 85 F6"
                                   << "设备返回异常：功能 0x03，非法数据地址（0x02）"
                                   << "设备返回异常：非法数据地址";
    }
    void typedRequestIsAnsweredAndDescribed()
    {
        QFETCH(QString, typed);
        QFETCH(QString, event);
        QFETCH(QString, status);
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        QVERIFY(sim.send(QStringLiteral("set 24 321")));
        MainWindow window;
        openShown(window, sim);
        const QString hint = widget<QLabel>(window, "labParamHint")->text();

        send(window, typed, true);

        const QString request = typed.trimmed();
        QVERIFY(!sim.waitForLine(QStringLiteral("rx ") + request).isNull());
        const QString answer = sim.waitForLine(QStringLiteral("tx "));
        QVERIFY(!answer.isNull());
        QTRY_COMPARE(eventTexts(window).last(), event);
        QCOMPARE(frameTexts(window),
                 QStringList({QStringLiteral("发→◇") + request, QStringLiteral("收←◆") + answer.mid(3)}));
        QCOMPARE(widget<QLabel>(window, "labStatus")->text(), status);
        // The parameter table's read has nothing to do with it.
        QCOMPARE(widget<QLabel>(window, "labParamHint")->text(), hint);
        QCOMPARE(widget<QPlainTextEdit>(window, "txtSend")->toPlainText(), typed);
    }

    // Sampling pauses for a typed request as for a command: it goes out once
    // the poll in flight has its answer, nothing goes out before its own
    // answer, and sampling goes on.
    void typedRequestTakesItsTurnWhileSampling()
    {
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        QVERIFY(sim.send(QStringLiteral("set 24 321")));
        QVERIFY(sim.send(QStringLiteral("late 300")));
        MainWindow window;
        openShown(window, sim);
        click(window, "btnCurveStart");
        QVERIFY(!sim.waitForLine(QStringLiteral("rx 01 03 00 02 00 02 ")).isNull());

        send(window, readDelay, true);

        QTRY_VERIFY_WITH_TIMEOUT(logHas(window, QStringLiteral("应答：从寄存器 0x0018 起读到 1 个值：321")),
                                 3000);
        QTRY_VERIFY_WITH_TIMEOUT(logHas(window, QStringLiteral("采集已恢复")), 3000);
        QVERIFY(!sim.waitForLine(QStringLiteral("rx 01 03 00 02 00 02 ")).isNull());
        QVERIFY(sim.send(QStringLiteral("late 0")));
        QCOMPARE(sim.requests().count(readDelay), 1);
        const QStringList exchange = sim.exchange();
        for (int i = 1; i < exchange.size(); ++i)
            QVERIFY2(exchange.at(i) != exchange.at(i - 1), qPrintable(exchange.join(' ')));
    }

    // While a typed request waits for its answer, nothing else is sent; a
    // device that stays silent ends the wait after a second.
    void typedRequestWaitsOneSecondAndBlocksTheNext()
    {
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        QVERIFY(sim.send(QStringLiteral("set 24 321")));
        QVERIFY(sim.send(QStringLiteral("silent on")));
        MainWindow window;
        openShown(window, sim);

        send(window, readDelay, true);
        click(window, "btnSend");
        QCOMPARE(eventTexts(window).last(),
                 QStringLiteral("设备正忙：上一个请求还在等待应答，请稍后再发命令"));

        QTRY_COMPARE_WITH_TIMEOUT(eventTexts(window).last(),
                                  QStringLiteral("请求超时：1 秒内没有收到设备应答"), 3000);
        QVERIFY(sim.send(QStringLiteral("silent off")));
        QCOMPARE(sim.requests().count(readDelay), 1);
        click(window, "btnSend");
        QTRY_VERIFY(logHas(window, QStringLiteral("应答：从寄存器 0x0018 起读到 1 个值：321")));
    }

    // Byte pairs pasted with HEX mode off: nothing goes out before the user
    // has said how they are meant.
    void hexPairsWithHexModeOffAreAskedAbout_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QStringList>("traced");
        QTest::addColumn<bool>("hexMode");
        QTest::newRow("as HEX") << "按 HEX 发送" << QStringList{QStringLiteral("发→◇") + readFirstRegister}
                                << true;
        QTest::newRow("as text") << "按文本发送" << QStringList{asTextLine(readFirstRegister)} << false;
        QTest::newRow("cancelled") << QString() << QStringList{} << false;
    }
    void hexPairsWithHexModeOffAreAskedAbout()
    {
        QFETCH(QString, button);
        QFETCH(QStringList, traced);
        QFETCH(bool, hexMode);
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        MainWindow window;
        openShown(window, sim);
        pasteIntoSendBox(window, readFirstRegister);

        click(window, "btnSend");
        QMessageBox *box = howToSendBox();
        QVERIFY(box);
        QVERIFY(frameTexts(window).isEmpty());
        answerBox(box, button, true);

        QTRY_COMPARE(frameTexts(window).mid(0, 1), traced);
        QCOMPARE(widget<QCheckBox>(window, "chkHexSend")->isChecked(), hexMode);
        QVERIFY(!QApplication::activeModalWidget());
    }

    // The choice outlives the window; switching HEX mode by hand asks anew.
    void aRememberedChoiceIsNotAskedAgain_data()
    {
        QTest::addColumn<bool>("remember");
        QTest::addColumn<bool>("switchHexModeByHand");
        QTest::addColumn<bool>("askedAgain");
        QTest::newRow("remembered") << true << false << false;
        QTest::newRow("not remembered") << false << false << true;
        QTest::newRow("remembered, HEX mode switched by hand") << true << true << true;
    }
    void aRememberedChoiceIsNotAskedAgain()
    {
        QFETCH(bool, remember);
        QFETCH(bool, switchHexModeByHand);
        QFETCH(bool, askedAgain);
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        {
            MainWindow first;
            openShown(first, sim);
            pasteIntoSendBox(first, readFirstRegister);
            click(first, "btnSend");
            QMessageBox *box = howToSendBox();
            QVERIFY(box);
            answerBox(box, QStringLiteral("按文本发送"), remember);
            QCOMPARE(frameTexts(first), QStringList{asTextLine(readFirstRegister)});
        }
        MainWindow window;
        openShown(window, sim);
        if (switchHexModeByHand) {
            showTab(window, "tabDebug");
            click(window, "chkHexSend");
            click(window, "chkHexSend");
        }
        pasteIntoSendBox(window, readFirstRegister);

        click(window, "btnSend");

        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QCOMPARE(box != nullptr, askedAgain);
        if (box)
            answerBox(box, QString(), false);
        const QStringList traced = askedAgain ? QStringList() : QStringList{asTextLine(readFirstRegister)};
        QCOMPARE(frameTexts(window), traced);
    }

    // The send box takes the focus when the port opens while it is on screen;
    // on the main tab the focus stays out of the hidden box, where keys
    // typed would be lost.
    void sendBoxTakesTheFocusOnlyWhereItIsSeen_data()
    {
        QTest::addColumn<QString>("tabAtOpen");
        QTest::addColumn<bool>("debugTabSeenBefore");
        QTest::newRow("debug tab") << "tabDebug" << false;
        QTest::newRow("main tab") << "tabMain" << false;
        QTest::newRow("main tab, debug tab seen before") << "tabMain" << true;
    }
    void sendBoxTakesTheFocusOnlyWhereItIsSeen()
    {
        QFETCH(QString, tabAtOpen);
        QFETCH(bool, debugTabSeenBefore);
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        if (debugTabSeenBefore)
            showTab(window, "tabDebug");
        showTab(window, qPrintable(tabAtOpen));

        openPort(window, sim.linkPath());

        QTRY_COMPARE(widget<QPushButton>(window, "btnOpen")->text(), QStringLiteral("关闭串口"));
        QWidget *focus = QApplication::focusWidget();
        QVERIFY2(!focus || focus->isVisible(), qPrintable(focus->objectName()));
        auto *sendBox = window.findChild<QPlainTextEdit *>(QStringLiteral("txtSend"));
        QCOMPARE(sendBox && focus == sendBox, tabAtOpen == QLatin1String("tabDebug"));
    }

    // Return in the send box breaks the line; the line break separates bytes like a space.
    void frameTypedOverTwoLinesGoesOut()
    {
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        MainWindow window;
        openShown(window, sim);
        // On the main tab digits pick parameter rows; the user types on the debug tab.
        widget<QTabWidget>(window, "tabWidget")->setCurrentWidget(widget(window, "tabDebug"));
        auto *sendBox = widget<QPlainTextEdit>(window, "txtSend");
        QTest::keyClicks(sendBox, QStringLiteral("01 03 00 00"));
        QTest::keyClick(sendBox, Qt::Key_Return);
        QTest::keyClicks(sendBox, QStringLiteral("00 01 84 0A"));
        QCOMPARE(sendBox->toPlainText(), QStringLiteral("01 03 00 00\n00 01 84 0A"));
        click(window, "chkHexSend");

        click(window, "btnSend");

        QVERIFY(!sim.waitForLine(QStringLiteral("rx ") + readFirstRegister).isNull());
        QCOMPARE(frameTexts(window).first(), QStringLiteral("发→◇") + readFirstRegister);
    }

    void textModeSendsTheCharactersOnly()
    {
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        MainWindow window;
        openShown(window, sim);
        const QStringList eventsBefore = eventTexts(window);

        send(window, QStringLiteral(" \n"), false);
        QCOMPARE(eventTexts(window), eventsBefore);
        send(window, QStringLiteral("AT"), false);

        QCOMPARE(frameTexts(window), QStringList(QStringLiteral("发→◇41 54")));
        // Two bytes are no Modbus request: the sensor sees them and waits in vain for the rest.
        QVERIFY(!sim.waitForLine(QStringLiteral("ignore ")).isNull());
        QCOMPARE(eventTexts(window), eventsBefore);
    }

    void closedPortSendsNothing()
    {
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));

        send(window, readFirstRegister, true);

        QCOMPARE(eventTexts(window).last(), QStringLiteral("串口未打开，无法发送"));
        QVERIFY(frameTexts(window).isEmpty());
    }

    void refusedHexIsLoggedAndNotSent_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("event");
        const QString illegal = QStringLiteral("发送取消：存在非法的十六进制字符：%1");
        QTest::newRow("empty") << " \n "
                               << "发送取消：内容为空";
        QTest::newRow("odd count") << "01 03 0"
                                   << "发送取消：HEX 字符数必须是偶数（2 个字符 = 1 个字节）";
        QTest::newRow("x starting a token") << "10 x5" << illegal.arg("x");
        QTest::newRow("semicolons") << "01;03;" << illegal.arg(";");
    }
    void refusedHexIsLoggedAndNotSent()
    {
        QFETCH(QString, text);
        QFETCH(QString, event);
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        MainWindow window;
        openShown(window, sim);

        send(window, text, true);
        QCOMPARE(eventTexts(window).last(), event);
        send(window, readFirstRegister, true);

        // The first request the sensor sees is the one sent after the refusal.
        const QString first = sim.waitForLine(QStringLiteral("rx "));
        QCOMPARE(first, QStringLiteral("rx ") + readFirstRegister);
        QCOMPARE(frameTexts(window).first(), QStringLiteral("发→◇") + readFirstRegister);
    }
};

QTEST_MAIN(TestRawSending)
#include "tst_rawsending.moc"
