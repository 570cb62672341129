/*
 * Drives the main window's device search dialog against a simulated sensor process. Helpers open
 * the dialog through its menu action and find its widgets by object name. They also rebuild the
 * expected estimate with searchplan, so the label is compared with the same plan code instead of a
 * fixed string. Each test starts from empty settings, sets a port, runs or refuses a search, and
 * checks the labels, the results list and what reaches the main window.
 */
#include "core/device/searchplan.h"
#include "core/params/fieldcodec.h"
#include "support/builtinproduct.h"
#include "support/simprocess.h"
#include "support/windowdriver.h"

using namespace windowdriver;

namespace {

void showActive(MainWindow &window)
{
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
}

// Opens 工具 → 设备搜索… and returns the dialog it shows.
QDialog *openSearchDialog(MainWindow &window)
{
    window.findChild<QAction *>(QStringLiteral("actDeviceSearch"))->trigger();
    // The lookup right after trigger needs the dialog to be a child of the window by the time
    // trigger returns. A missing dialog, or one not exposed in time, comes back as nullptr for the
    // caller's single QVERIFY.
    auto *dialog = window.findChild<QDialog *>(QStringLiteral("dlgDeviceSearch"));
    if (dialog && !QTest::qWaitForWindowExposed(dialog))
        return nullptr;
    return dialog;
}

template <typename T> T *part(QDialog *dialog, const char *name)
{
    T *found = dialog->findChild<T *>(QString::fromLatin1(name));
    // qFatal aborts the whole run rather than failing one test, so a renamed object shows up at
    // once.
    if (!found)
        qFatal("no %s in the search dialog", name);
    return found;
}

// Selects the spin box's text and types the number over it.
void typeNumber(QSpinBox *box, int value)
{
    box->setFocus();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, QString::number(value));
}

QString stateText(QDialog *dialog)
{
    return part<QLabel>(dialog, "labSearchState")->text();
}

// Builds a plan for the built-in product at 115200 over the address range, then replaces its baud
// rates with the given list. The try count and longest duration are therefore computed from those
// rates only.
QString estimateForRates(int firstAddress, int lastAddress, const QList<int> &rates)
{
    searchplan::Plan plan;
    searchplan::makePlan(builtInProduct(), 115200, firstAddress, lastAddress, &plan, nullptr);
    // For addresses 16 to 18 and rates {1200, 19200} the count is 3 × 2 = 6, as the dialog's 第 6/6
    // 次 later confirms.
    plan.baudRates = rates;
    return QStringLiteral("共 %1 次尝试，最长耗时%2")
        .arg(plan.tryCount())
        .arg(searchplan::durationText(searchplan::estimatedDurationMs(plan)));
}

// Takes the first entries of the order baudOrder builds for 115200. The default of 10 is compared
// with a dialog that has every standard rate ticked, and 1 with the single pass of a network link.
QString estimateFor(int firstAddress, int lastAddress, int rates = 10)
{
    return estimateForRates(firstAddress, lastAddress, searchplan::baudOrder(115200).mid(0, rates));
}

QCheckBox *rateBox(QDialog *dialog, int baud)
{
    // Each rate's box is named chkSearchBaud followed by the rate, e.g. chkSearchBaud19200.
    return part<QCheckBox>(dialog, qPrintable(QStringLiteral("chkSearchBaud%1").arg(baud)));
}

QList<int> tickedRates(QDialog *dialog)
{
    QList<int> ticked;
    // The result follows the standard rates' own order, not the order in which boxes were clicked.
    for (int baud : fieldcodec::standardBaudRates()) {
        if (rateBox(dialog, baud)->isChecked())
            ticked << baud;
    }
    return ticked;
}

void closeSearchDialog(MainWindow &window, QDialog *dialog)
{
    QTest::keyClick(dialog, Qt::Key_Escape);
    // findChild also finds hidden children, so this passes only once the dialog object is gone.
    // The next openSearchDialog therefore gets a new dialog, and any earlier choice it shows must
    // come from the settings.
    QTRY_VERIFY(!window.findChild<QDialog *>(QStringLiteral("dlgDeviceSearch")));
}

} // namespace

class TestDeviceSearchDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { appidentity::applyToApplication(); }
    // An empty settings file before each test keeps remembered choices, such as the ticked rates,
    // from carrying over.
    void init() { QFile::remove(QSettings().fileName()); }

    void aChosenFindOpensThePortAtItsRateAndAddress_data()
    {
        QTest::addColumn<bool>("byKeyboard");
        QTest::newRow("clicked") << false;
        QTest::newRow("selected, then Enter") << true;
    }
    void aChosenFindOpensThePortAtItsRateAndAddress()
    {
        QFETCH(bool, byKeyboard);
        SimProcess sim;
        // The sim answers only at 19200 as slave 17, so the search has to reach a rate other than
        // 115200.
        QVERIFY2(sim.start({QStringLiteral("--baud"), QStringLiteral("19200"), QStringLiteral("--slave"),
                            QStringLiteral("17")}),
                 qPrintable(sim.errorString()));
        MainWindow window;
        showActive(window);
        typeIntoPortBox(widget<QComboBox>(window, "cmbPort"), sim.linkPath());
        QDialog *dialog = openSearchDialog(window);
        QVERIFY(dialog);
        QCOMPARE(part<QComboBox>(dialog, "cmbSearchPort")->currentText(), sim.linkPath());
        QCOMPARE(part<QLabel>(dialog, "labSearchEstimate")->text(), estimateFor(1, 247));

        typeNumber(part<QSpinBox>(dialog, "spnSearchFirst"), 16);
        typeNumber(part<QSpinBox>(dialog, "spnSearchLast"), 18);
        QCOMPARE(part<QLabel>(dialog, "labSearchEstimate")->text(), estimateFor(16, 18));
        QTest::mouseClick(part<QPushButton>(dialog, "btnStartSearch"), Qt::LeftButton);
        // This is checked without waiting, so the first try's text must be set by the time the
        // click returns.
        QVERIFY(part<QLabel>(dialog, "labSearchTrying")
                    ->text()
                    .startsWith(QStringLiteral("正在尝试：115200 bps，从机地址 16")));
        QTRY_VERIFY_WITH_TIMEOUT(stateText(dialog).startsWith(QStringLiteral("搜索完成")), 60000);
        QCOMPARE(stateText(dialog), QStringLiteral("搜索完成，找到 1 个设备"));

        auto *results = part<QListWidget>(dialog, "lstSearchResults");
        QCOMPARE(results->count(), 1);
        QVERIFY2(results->item(0)->text().startsWith(
                     QStringLiteral("%1，19200 bps，从机地址 17，固件版本 ").arg(sim.linkPath())),
                 qPrintable(results->item(0)->text()));
        // Both paths choose the only find: Home then Return on the focused list, or a click on the
        // first item's centre.
        if (byKeyboard) {
            results->setFocus();
            QTest::keyClick(results, Qt::Key_Home);
            QTest::keyClick(results, Qt::Key_Return);
        } else {
            QTest::mouseClick(results->viewport(), Qt::LeftButton, {},
                              results->visualItemRect(results->item(0)).center());
        }

        // Choosing a find closes the dialog and opens the window's port with that find's rate and
        // address.
        QTRY_COMPARE(widget<QPushButton>(window, "btnOpen")->text(), QStringLiteral("关闭串口"));
        QCOMPARE(widget<QComboBox>(window, "cmbBaud")->currentText(), QStringLiteral("19200"));
        QCOMPARE(widget<QSpinBox>(window, "spnSlaveAddr")->value(), 17);
        QVERIFY(logHas(window, QStringLiteral("打开 %1 成功（19200 8N1，从机地址 17）").arg(sim.linkPath())));
        QTRY_VERIFY(!window.findChild<QDialog *>(QStringLiteral("dlgDeviceSearch")));
    }

    // The finds of a bus join the sensors list, each address once.
    void findsAreAddedToTheSensorsList()
    {
        SimProcess sim;
        // Slave 3 is put into the sensors list first, so one of the three finds is a duplicate.
        QVERIFY2(sim.start({QStringLiteral("--slaves"), QStringLiteral("2,3,5")}),
                 qPrintable(sim.errorString()));
        MainWindow window;
        showActive(window);
        auto *sensorAddress = widget<QLineEdit>(window, "edtSensorAddress");
        sensorAddress->setFocus();
        QTest::keyClicks(sensorAddress, QStringLiteral("3"));
        QTest::keyClick(sensorAddress, Qt::Key_Return);
        typeIntoPortBox(widget<QComboBox>(window, "cmbPort"), sim.linkPath());
        QDialog *dialog = openSearchDialog(window);
        QVERIFY(dialog);
        auto *addButton = part<QPushButton>(dialog, "btnAddFindsToSensors");
        QVERIFY(addButton->isVisible());
        // The add button is shown but stays disabled until a search has finds.
        QVERIFY(!addButton->isEnabled());
        // With only 115200 ticked and addresses 1 to 6, the search makes 6 tries, one per address.
        for (int baud : fieldcodec::standardBaudRates()) {
            if (baud != 115200)
                QTest::mouseClick(rateBox(dialog, baud), Qt::LeftButton);
        }
        typeNumber(part<QSpinBox>(dialog, "spnSearchLast"), 6);
        QTest::mouseClick(part<QPushButton>(dialog, "btnStartSearch"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(stateText(dialog).startsWith(QStringLiteral("搜索完成")), 60000);
        QCOMPARE(stateText(dialog), QStringLiteral("搜索完成，找到 3 个设备"));

        QTest::mouseClick(addButton, Qt::LeftButton);
        // Finds are added in address order, and the one already listed is reported instead of
        // being added twice.
        QCOMPARE(stateText(dialog),
                 QStringLiteral(
                     "已添加到传感器列表：从机 2、5\n从机 3 未添加：已在列表中，或列表已满（最多 16 个）"));
        QTest::mouseClick(addButton, Qt::LeftButton);
        QCOMPARE(stateText(dialog),
                 QStringLiteral("从机 2、3、5 未添加：已在列表中，或列表已满（最多 16 个）"));
        closeSearchDialog(window, dialog);
        auto *sensors = widget<QTableWidget>(window, "tblSensors");
        QStringList listed;
        for (int row = 0; row < sensors->rowCount(); ++row)
            listed << sensors->item(row, 0)->text();
        // The sensor listed earlier keeps the first row, and the finds follow in the order they
        // were added.
        QCOMPARE(listed, (QStringList{"3", "2", "5"}));
        QVERIFY(logHas(window, QStringLiteral("已添加传感器：从机 5")));
    }

    // Only the ticked rates are tried, and the choice is there again next time.
    void tickedRatesAreSearchedAndRemembered()
    {
        SimProcess sim;
        QVERIFY2(sim.start({QStringLiteral("--baud"), QStringLiteral("19200"), QStringLiteral("--slave"),
                            QStringLiteral("17")}),
                 qPrintable(sim.errorString()));
        MainWindow window;
        showActive(window);
        typeIntoPortBox(widget<QComboBox>(window, "cmbPort"), sim.linkPath());
        QDialog *dialog = openSearchDialog(window);
        QVERIFY(dialog);
        QCOMPARE(tickedRates(dialog), fieldcodec::standardBaudRates());
        for (int baud : fieldcodec::standardBaudRates()) {
            if (baud != 19200 && baud != 1200)
                QTest::mouseClick(rateBox(dialog, baud), Qt::LeftButton);
        }
        QCOMPARE(tickedRates(dialog), (QList<int>{1200, 19200}));
        typeNumber(part<QSpinBox>(dialog, "spnSearchFirst"), 16);
        typeNumber(part<QSpinBox>(dialog, "spnSearchLast"), 18);
        QCOMPARE(part<QLabel>(dialog, "labSearchEstimate")->text(), estimateForRates(16, 18, {1200, 19200}));

        QTest::mouseClick(part<QPushButton>(dialog, "btnStartSearch"), Qt::LeftButton);
        QVERIFY(part<QLabel>(dialog, "labSearchTrying")
                    ->text()
                    .startsWith(QStringLiteral("正在尝试：1200 bps，从机地址 16（第 1/6 次）")));
        QTRY_VERIFY_WITH_TIMEOUT(stateText(dialog).startsWith(QStringLiteral("搜索完成")), 60000);
        QCOMPARE(stateText(dialog), QStringLiteral("搜索完成，找到 1 个设备"));
        // The label still shows the last try after completion, so the search went on to 6/6 past
        // the find of slave 17.
        QVERIFY(part<QLabel>(dialog, "labSearchTrying")
                    ->text()
                    .startsWith(QStringLiteral("正在尝试：19200 bps，从机地址 18（第 6/6 次）")));
        closeSearchDialog(window, dialog);

        dialog = openSearchDialog(window);
        QVERIFY(dialog);
        QCOMPARE(tickedRates(dialog), (QList<int>{1200, 19200}));
        // Nothing ticked cannot be searched, and is not kept: the last rate ticked stays.
        QTest::mouseClick(rateBox(dialog, 1200), Qt::LeftButton);
        // With nothing ticked, the estimate label shows the refusal instead of a count, and
        // starting shows it in the state label.
        QTest::mouseClick(rateBox(dialog, 19200), Qt::LeftButton);
        QCOMPARE(part<QLabel>(dialog, "labSearchEstimate")->text(), QStringLiteral("请至少勾选一个波特率"));
        QTest::mouseClick(part<QPushButton>(dialog, "btnStartSearch"), Qt::LeftButton);
        QCOMPARE(stateText(dialog), QStringLiteral("请至少勾选一个波特率"));
        closeSearchDialog(window, dialog);
        dialog = openSearchDialog(window);
        QVERIFY(dialog);
        // Only the state with 19200 alone was stored, because the empty state after it was not
        // kept.
        QCOMPARE(tickedRates(dialog), QList<int>{19200});
    }

    void cancelStopsTheSearchAndAllowsANewOne()
    {
        SimProcess sim;
        // Slave 200 lies far into a full 1 to 247 search, so the search is still running when it
        // is cancelled.
        QVERIFY2(sim.start({QStringLiteral("--slave"), QStringLiteral("200")}),
                 qPrintable(sim.errorString()));
        MainWindow window;
        showActive(window);
        typeIntoPortBox(widget<QComboBox>(window, "cmbPort"), sim.linkPath());
        QDialog *dialog = openSearchDialog(window);
        QVERIFY(dialog);
        QTest::mouseClick(part<QPushButton>(dialog, "btnStartSearch"), Qt::LeftButton);
        // A request reaching the sim that starts with address 02 and function 03 shows the search
        // is past address 1.
        QVERIFY(sim.waitForLine(QStringLiteral("rx 02 03")).size() > 0);
        QTest::mouseClick(part<QPushButton>(dialog, "btnCancelSearch"), Qt::LeftButton);

        // Cancelling reports what was found so far and swaps which of start and cancel is enabled.
        QCOMPARE(stateText(dialog), QStringLiteral("搜索已取消，找到 0 个设备"));
        QVERIFY(part<QPushButton>(dialog, "btnStartSearch")->isEnabled());
        QVERIFY(!part<QPushButton>(dialog, "btnCancelSearch")->isEnabled());
        // The search has let the port go: the window opens it.
        QTest::keyClick(dialog, Qt::Key_Escape);
        QTRY_VERIFY(!window.findChild<QDialog *>(QStringLiteral("dlgDeviceSearch")));
        // The window opening the port shows the cancelled search released it.
        click(window, "btnOpen");
        QCOMPARE(widget<QPushButton>(window, "btnOpen")->text(), QStringLiteral("关闭串口"));
    }

    void refusedWhileTheWindowHoldsThePort()
    {
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        MainWindow window;
        showActive(window);
        typeIntoPortBox(widget<QComboBox>(window, "cmbPort"), sim.linkPath());
        click(window, "btnOpen");
        QCOMPARE(widget<QPushButton>(window, "btnOpen")->text(), QStringLiteral("关闭串口"));
        QDialog *dialog = openSearchDialog(window);
        QVERIFY(dialog);
        QTest::mouseClick(part<QPushButton>(dialog, "btnStartSearch"), Qt::LeftButton);

        // The refusal leaves start enabled and adds no results.
        QCOMPARE(stateText(dialog), QStringLiteral("串口正在使用：请先在主窗口关闭串口，再开始搜索"));
        QVERIFY(part<QPushButton>(dialog, "btnStartSearch")->isEnabled());
        QCOMPARE(part<QListWidget>(dialog, "lstSearchResults")->count(), 0);
    }

    // A network serial server has no rate on this side: the search makes one pass, and
    // the estimate and the progress say so.
    void aNetworkLinkIsSearchedInOnePass()
    {
        SimProcess sim;
        QVERIFY2(sim.start({QStringLiteral("--tcp"), QStringLiteral("0"), QStringLiteral("--slave"),
                            QStringLiteral("3")}),
                 qPrintable(sim.errorString()));
        MainWindow window;
        showActive(window);
        QDialog *dialog = openSearchDialog(window);
        QVERIFY(dialog);
        // No window port is set, so the address goes straight into the dialog's own port box.
        typeIntoPortBox(part<QComboBox>(dialog, "cmbSearchPort"), sim.linkPath());
        typeNumber(part<QSpinBox>(dialog, "spnSearchLast"), 4);
        // A network link counts as one rate, so addresses 1 to 4 give 4 tries, matching the
        // progress bar's maximum below.
        QCOMPARE(part<QLabel>(dialog, "labSearchEstimate")->text(), estimateFor(1, 4, 1));

        QTest::mouseClick(part<QPushButton>(dialog, "btnStartSearch"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(stateText(dialog).startsWith(QStringLiteral("搜索完成")), 60000);
        QCOMPARE(stateText(dialog), QStringLiteral("搜索完成，找到 1 个设备"));
        QCOMPARE(part<QProgressBar>(dialog, "barSearch")->maximum(), 4);
        QVERIFY(part<QLabel>(dialog, "labSearchTrying")->text().endsWith(QStringLiteral("（第 4/4 次）")));
    }
};

QTEST_MAIN(TestDeviceSearchDialog)
#include "tst_devicesearchdialog.moc"
