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

void send(const MainWindow &window, const QString &text, bool hex)
{
    widget<QPlainTextEdit>(window, "txtSend")->setPlainText(text);
    widget<QCheckBox>(window, "chkHexSend")->setChecked(hex);
    click(window, "btnSend");
}

const QString readFirstRegister = QStringLiteral("01 03 00 00 00 01 84 0A");

} // namespace

// The send box of the debug tab against the simulated sensor: bytes go out
// exactly as typed and are traced, refusals are logged and send nothing.
class TestRawSending : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { appidentity::applyToApplication(); }
    void init() { QFile::remove(QSettings().fileName()); }

    void hexFrameGoesOutUnchangedAndItsAnswerIsTraced()
    {
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        MainWindow window;
        openPort(window, sim.linkPath());
        const QString typed = QStringLiteral("\n 01 03 00 00 00 01 84 0A \n");

        send(window, typed, true);

        QVERIFY(!sim.waitForLine(QStringLiteral("rx ") + readFirstRegister).isNull());
        const QString answer = sim.waitForLine(QStringLiteral("tx "));
        QVERIFY(!answer.isNull());
        // No master asked for the answer: the trace says so beside its bytes.
        QTRY_COMPARE(frameTexts(window), QStringList({QStringLiteral("发→◇") + readFirstRegister,
                                                      QStringLiteral("收←◆") + answer.mid(3) +
                                                          QStringLiteral(" × 没有等待中的请求")}));
        QVERIFY(widget<QPlainTextEdit>(window, "txtLog")
                    ->toPlainText()
                    .contains(QStringLiteral("]发→◇") + readFirstRegister));
        QCOMPARE(widget<QPlainTextEdit>(window, "txtSend")->toPlainText(), typed);
    }

    // Return in the send box breaks the line; the line break separates bytes like a space.
    void frameTypedOverTwoLinesGoesOut()
    {
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        MainWindow window;
        openPort(window, sim.linkPath());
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
        openPort(window, sim.linkPath());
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
        openPort(window, sim.linkPath());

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
