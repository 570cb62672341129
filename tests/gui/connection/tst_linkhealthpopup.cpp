/*
 * Drives the link health button and popup of the main window against the simulated sensor. Four
 * full reads are made while the sim corrupts a CRC, stays silent or injects noise, and then the
 * shown counters are checked and reset.
 */
#include "support/simprocess.h"
#include "support/windowdriver.h"

using namespace windowdriver;

namespace {

QWidget *popup(const MainWindow &window)
{
    return widget<QWidget>(window, "frmLinkHealth");
}

QString counters(const MainWindow &window)
{
    return widget<QLabel>(window, "labLinkCounters")->text();
}

// Reads all parameters and waits for the success line or the timeout line.
void readAllAndWait(const MainWindow &window)
{
    // Only events logged after this click count, so an earlier read's success line cannot end the
    // wait at once.
    const int before = eventTexts(window).size();
    click(window, "btnReadAll");
    QTRY_VERIFY(eventTexts(window)
                    .mid(before)
                    .filter(QRegularExpression(QStringLiteral("^(参数读取成功|读取超时)")))
                    .size() > 0);
}

} // namespace

class TestLinkHealthPopup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { appidentity::applyToApplication(); }
    void init() { QFile::remove(QSettings().fileName()); }

    void showsTheCountersAfterFaultsAndResets()
    {
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Only the reads below go out: the idle probe is switched off as the view menu offers.
        for (QAction *action : window.findChildren<QAction *>()) {
            if (action->text() == QStringLiteral("设备在线检测（空闲每 3 秒探活）"))
                action->trigger();
        }
        openPort(window, sim.linkPath());

        readAllAndWait(window);
        QVERIFY(sim.send(QStringLiteral("corrupt-crc")));
        // The corrupt-crc read and the silent read both count as timeouts: 4 requests, 2 answers,
        // 2 timeouts.
        readAllAndWait(window);
        QVERIFY(sim.send(QStringLiteral("silent on")));
        readAllAndWait(window);
        QVERIFY(sim.send(QStringLiteral("silent off")));
        // The noise arrives ahead of the reply and is dropped while that read still succeeds, so
        // dropped bytes come to 77 + 3 = 80.
        QVERIFY(sim.send(QStringLiteral("noise 00 11 22")));
        readAllAndWait(window);

        auto *button = widget<QToolButton>(window, "btnLinkHealth");
        QTRY_COMPARE(button->text(), QStringLiteral("应答 2/4 超时 2"));
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(popup(window)->isVisible());
        // The broken answer of 36 registers (77 bytes) and the three bytes of noise.
        QCOMPARE(counters(window),
                 QStringLiteral("请求 4\n应答 2\n超时 2\nCRC 错误 1\n异常应答 0\n丢弃字节 80"));
        QVERIFY(widget<QLabel>(window, "labLinkRoundTrip")
                    ->text()
                    .contains(QRegularExpression(QStringLiteral(
                        "^往返时间：最近 \\d+ ms，中位数 \\d+ ms，P99 \\d+ ms（最近 1000 次）$"))));

        QTest::mouseClick(widget<QPushButton>(window, "btnLinkHealthReset"), Qt::LeftButton);
        QCOMPARE(counters(window),
                 QStringLiteral("请求 0\n应答 0\n超时 0\nCRC 错误 0\n异常应答 0\n丢弃字节 0"));
        // After the reset no round trip is left, so each figure shows a dash.
        QCOMPARE(widget<QLabel>(window, "labLinkRoundTrip")->text(),
                 QStringLiteral("往返时间：最近 —，中位数 —，P99 —（最近 1000 次）"));
    }
};

QTEST_MAIN(TestLinkHealthPopup)
#include "tst_linkhealthpopup.moc"
