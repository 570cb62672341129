/*
 * Tests of switching the interface language through the 语言 / Language menu while MainWindow is
 * open. Each test reads fixed sets of texts from named widgets and compares them with the Chinese
 * default. It then switches to English and back with chooseLanguage, which clicks the menu as a
 * user would, and polls with QTRY until the texts change. The tests also check that the choice is
 * saved under language::settingsKey, that log lines and typed text keep their words, that hints
 * under the parameter table are re-shown in the new language, and that Qt's dialogs follow. init
 * removes the saved choice so each test starts in Chinese.
 */
#include "core/language.h"
#include "gui/elidedlabel.h"
#include "support/windowdriver.h"

#include <QtTest>
#include <QtWidgets>

using namespace windowdriver;

namespace {

// Opens 语言 / Language in the menu bar and clicks the entry, as a user does.
void chooseLanguage(MainWindow &window, const QString &entry)
{
    QMenuBar *bar = window.menuBar();
    auto *menu = window.findChild<QMenu *>(QStringLiteral("menuLanguage"));
    QVERIFY(menu);
    // The menu opens from a click on its title in the menu bar, and the test waits until it is
    // shown.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
    QTRY_VERIFY(menu->isVisible());
    QAction *choice = nullptr;
    // Entries match by exact text; if several match, the last one wins.
    for (QAction *action : menu->actions()) {
        if (action->text() == entry)
            choice = action;
    }
    QVERIFY(choice);
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(choice).center());
    QTRY_VERIFY(!menu->isVisible());
    // The entry is checkable and stays checked after the menu closes.
    QVERIFY(choice->isChecked());
}

// One text from each part of the window, in reading order.
QStringList sampleTexts(const MainWindow &window)
{
    auto *table = widget<QTableWidget>(window, "tblParams");
    // Order matters, because callers compare the whole list against one expected list.
    return {window.windowTitle(),
            window.menuBar()->actions().at(0)->text(),
            widget<QPushButton>(window, "btnOpen")->text(),
            widget<QPushButton>(window, "btnReadAll")->text(),
            widget<QLabel>(window, "labParamHint")->text(),
            table->horizontalHeaderItem(0)->text(),
            table->item(0, 0)->text(),
            table->item(0, 4)->text(),
            widget<QPushButton>(window, "btnCurveStart")->text(),
            widget<QPushButton>(window, "btnSend")->text(),
            widget<QComboBox>(window, "cmbFrameFunc")->currentText(),
            connectionLabel(window)->text()};
}

// The events view under the chart, the chart's statistics and exports, and the
// port toolbar while it names a network server.
QStringList newerPartTexts(const MainWindow &window)
{
    auto *toggleEvents = widget<QToolButton>(window, "btnToggleEvents");
    auto *exportImage = widget<QToolButton>(window, "btnExportChartImage");
    return {toggleEvents->text(),
            toggleEvents->toolTip(),
            widget<QPushButton>(window, "btnClearEvents")->text(),
            widget<QLabel>(window, "labChartStats")->text(),
            exportImage->text(),
            exportImage->toolTip(),
            widget<QToolButton>(window, "btnExportChartSamples")->text(),
            widget<QComboBox>(window, "cmbBaud")->toolTip()};
}

// The about box puts Qt's own OK button in once it is shown.
QString okButtonText(MainWindow &window)
{
    QScopedPointer<QMessageBox> about(window.createAboutBox());
    about->show();
    QAbstractButton *ok = about->button(QMessageBox::Ok);
    return ok ? ok->text() : QString();
}

} // namespace

// Switching the interface language from the menu while the window is open.
class TestLanguageSwitch : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { appidentity::applyToApplication(); }
    void init() { QSettings().remove(language::settingsKey()); }

    void everyPartFollowsTheMenu()
    {
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Showing the debug tab once makes its widgets exist for sampleTexts; the main tab is then
        // brought back.
        showTab(window, "tabDebug");
        showTab(window, "tabMain");
        const QStringList chinese{"LMV 激光测距传感器 —— LMV上位机-V2.1.10",
                                  "文件(&F)",
                                  "打开串口",
                                  "读取全部参数",
                                  "尚未读取",
                                  "参数",
                                  "固件版本",
                                  "只读",
                                  "开始采集",
                                  "发送",
                                  "03 读寄存器",
                                  "已断开"};
        const QStringList english{"LMV Laser Distance Sensor —— LMV Host-V2.1.10",
                                  "&File",
                                  "Open port",
                                  "Read all",
                                  "Not read yet",
                                  "Parameter",
                                  "FW version",
                                  "RO",
                                  "Start sampling",
                                  "Send",
                                  "03 Read registers",
                                  "Disconnected"};
        QCOMPARE(sampleTexts(window), chinese);

        chooseLanguage(window, QStringLiteral("English"));
        QTRY_COMPARE(sampleTexts(window), english);
        // The choice is stored as en, and as zh_CN after switching back.
        QCOMPARE(QSettings().value(language::settingsKey()).toString(), QStringLiteral("en"));
        auto *status = widget<QLabel>(window, "labStatus");
        QCOMPARE(status->text(), QStringLiteral("Language switched; older log lines unchanged"));
        // shownText equals the full text, so the status message is not elided.
        QCOMPARE(elidedlabel::shownText(status), status->text()); // whole, not cut
        click(window, "btnReadAll");
        // Actions after the switch log and report in English.
        QVERIFY(logHas(window, QStringLiteral("Port not open, cannot read")));
        QCOMPARE(widget<QLabel>(window, "labStatus")->text(), QStringLiteral("Port not open, cannot read"));
        QScopedPointer<QMessageBox> about(window.createAboutBox());
        // The about box is built on request and its text follows the current language.
        QVERIFY(about->text().contains(QLatin1String("Product: LMV Laser Distance Sensor")));

        chooseLanguage(window, QStringLiteral("中文"));
        QTRY_COMPARE(sampleTexts(window), chinese);
        QCOMPARE(QSettings().value(language::settingsKey()).toString(), QStringLiteral("zh_CN"));
        // After switching back, the status label shows the switch message in Chinese.
        QCOMPARE(elidedlabel::shownText(status),
                 QStringLiteral("界面语言已切换；已记下的日志保持原来的语言"));
        click(window, "btnReadAll");
        QVERIFY(logHas(window, QStringLiteral("串口未打开，无法读取")));
        // Lines logged before the switch keep their words.
        QVERIFY(logHas(window, QStringLiteral("Port not open, cannot read")));
    }

    // The debug tab is built the first time it is shown: after a switch it
    // comes up in the language chosen.
    void aDebugTabFirstShownAfterASwitchSpeaksTheNewLanguage()
    {
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        chooseLanguage(window, QStringLiteral("English"));

        // The debug tab is shown for the first time only now, after the switch.
        showTab(window, "tabDebug");

        QCOMPARE(widget<QPushButton>(window, "btnSend")->text(), QStringLiteral("Send"));
        QCOMPARE(widget<QPushButton>(window, "btnClearLog")->text(), QStringLiteral("Clear log"));
        QCOMPARE(widget<QComboBox>(window, "cmbFrameFunc")->currentText(),
                 QStringLiteral("03 Read registers"));
        auto *registers = widget<QComboBox>(window, "cmbFrameReg");
        QCOMPARE(registers->itemText(0), QStringLiteral("Custom (type the address)"));
        // Register entries combine a translated name with a fixed address range.
        QCOMPARE(registers->itemText(6), QStringLiteral("Baud rate  0x06-0x07"));
        chooseLanguage(window, QStringLiteral("中文"));
    }

    void newerPartsFollowTheMenu()
    {
        MainWindow window;
        window.show();
        // The test waits for activation rather than just exposure because it types into the
        // window.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        typeIntoPortBox(widget<QComboBox>(window, "cmbPort"), QStringLiteral("tcp://127.0.0.1:4001"));
        const QStringList chinese{"事件",      "展开或收起事件列表（出错的事件显示为红色）",
                                  "清空事件",  "图中没有采样点",
                                  "导出图片…", "把当前曲线图（含标题）保存为 PNG 图片",
                                  "导出数据…", "网络串口服务器的波特率在服务器上设置，这里不起作用"};
        const QStringList english{
            "Events",
            "Show or hide the event list (errors in red)",
            "Clear events",
            "No samples in view",
            "Export image…",
            "Save the chart with its title as a PNG image",
            "Export data…",
            "A network serial server's baud rate is set on the server; this box has no effect"};
        QCOMPARE(newerPartTexts(window), chinese);

        chooseLanguage(window, QStringLiteral("English"));
        QTRY_COMPARE(newerPartTexts(window), english);
        // What the user typed stays.
        QCOMPARE(widget<QComboBox>(window, "cmbPort")->currentText(), QStringLiteral("tcp://127.0.0.1:4001"));

        chooseLanguage(window, QStringLiteral("中文"));
        QTRY_COMPARE(newerPartTexts(window), chinese);
    }

    // The message under the table is shown again in the new language, and back.
    void theHintFollowsTheMenu_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("chinese");
        QTest::addColumn<QString>("english");
        QTest::newRow("a parameter edited")
            << "edit"
            << "已修改 1 个参数，点「写入参数」一次性下发到设备"
            << "1 parameter(s) changed; click \"Write\" to send them to the device";
        QTest::newRow("quick saving started") << "quick log"
                                              << "快速保存已开始，正在逐行写入："
                                              << "Quick save started, writing each line to: ";
    }
    void theHintFollowsTheMenu()
    {
        QFETCH(QString, action);
        QFETCH(QString, chinese);
        QFETCH(QString, english);
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        auto *hint = widget<QLabel>(window, "labParamHint");
        if (action == QLatin1String("edit")) {
            auto *table = widget<QTableWidget>(window, "tblParams");
            table->setFocus();
            // Typing 1 and Return into row 3, column 1 marks one parameter as changed.
            table->editItem(table->item(3, 1)); // 测距开关
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("1"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        } else {
            click(window, "chkQuickLog");
        }
        QTRY_VERIFY2(hint->text().startsWith(chinese), qPrintable(hint->text()));
        // Whatever follows the fixed prefix, such as the quick-save path, must survive both
        // switches unchanged; for an edit it is empty.
        const QString detail = hint->text().mid(chinese.size()); // a path stays as it is

        chooseLanguage(window, QStringLiteral("English"));
        QTRY_COMPARE(hint->text(), english + detail);
        chooseLanguage(window, QStringLiteral("中文"));
        QTRY_COMPARE(hint->text(), chinese + detail);
        // A second click on chkQuickLog undoes the quick-log case before the window closes.
        if (action == QLatin1String("quick log"))
            click(window, "chkQuickLog");
    }

    // A text put on the label another way is not replaced by an older message.
    void aLaterTextUnderTheTableIsNotOverwritten()
    {
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        auto *hint = widget<QLabel>(window, "labParamHint");
        click(window, "chkQuickLog");
        click(window, "chkQuickLog");
        // Two clicks start and stop quick saving; the hint then reports that it stopped (快速保存已停止).
        QTRY_VERIFY(hint->text().startsWith(QStringLiteral("快速保存已停止")));
        hint->setText(QStringLiteral("其他消息"));
        chooseLanguage(window, QStringLiteral("English"));
        // The changed menu title shows the switch has been applied, so the hint check below cannot
        // run too early.
        QTRY_COMPARE(window.menuBar()->actions().at(0)->text(), QStringLiteral("&File"));
        QCOMPARE(hint->text(), QStringLiteral("其他消息"));
        chooseLanguage(window, QStringLiteral("中文"));
    }

    // Qt's own dialogs speak the chosen language too.
    void qtDialogsFollow()
    {
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        chooseLanguage(window, QStringLiteral("English"));
        QTRY_COMPARE(window.menuBar()->actions().at(0)->text(), QStringLiteral("&File"));
        // In English, Qt's own OK button reads OK.
        QCOMPARE(okButtonText(window), QStringLiteral("OK"));

        chooseLanguage(window, QStringLiteral("中文"));
        QTRY_COMPARE(window.menuBar()->actions().at(0)->text(), QStringLiteral("文件(&F)"));
        // Back in Chinese, the same button reads 确定.
        QCOMPARE(okButtonText(window), QStringLiteral("确定"));
    }
};

QTEST_MAIN(TestLanguageSwitch)
#include "tst_languageswitch.moc"
