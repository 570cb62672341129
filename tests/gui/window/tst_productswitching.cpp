/*
 * Tests how the main window finds product JSON files in a products folder beside the test
 * executable, lists them in the menu bar's third menu, and loads one of them. The window loads the
 * first file by name, or falls back to the built-in resource product when there are no files or
 * loading fails. Each test writes its files before it builds a MainWindow, and cleanup deletes the
 * folder, so no test sees another's files. Helpers read that menu by position: entry 0 reloads,
 * and product entries start at index 2. Results are read from the parameter table, the window
 * title, the frame-register combo, the log and the serial-port buttons.
 */
#include "gui/appidentity.h"
#include "gui/window/mainwindow.h"
#include "support/simprocess.h"
#include "support/windowdriver.h"

#include <QtTest>
#include <QtWidgets>
#include <pty.h>
#include <unistd.h>

// Product files beside the executable, the Product menu, and switching.
class TestProductSwitching : public QObject
{
    Q_OBJECT

    QString productsDir() const { return QCoreApplication::applicationDirPath() + "/products"; }

    // mkpath creates the folder on a test's first write. A failed open records a failure and
    // returns from this helper only, so the calling test goes on.
    void writeProduct(const QString &fileName, const QByteArray &json)
    {
        QDir().mkpath(productsDir());
        QFile file(productsDir() + "/" + fileName);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(json);
    }

    // Builds a four-register product with defaults of baud 9600 and slave 3. It has two fields:
    // "a" at address 0 and "baud" at address 2, which spans two words. The id fills the display
    // name. shortName fills %2, and the title tests show that an empty short name makes the title
    // use the display name.
    static QByteArray smallProduct(const QString &id, const QString &shortName = QString())
    {
        return QStringLiteral(R"({"id":"%1","displayName":"小产品 %1","app":{"shortName":"%2"},
            "protocol":{"registersTotal":4,"defaultBaud":9600,"defaultSlave":3},
            "fields":[{"id":"a","name":"甲","address":0,"access":"rw"},
                      {"id":"baud","name":"乙","address":2,"words":2,"access":"rw"}]})")
            .arg(id, shortName)
            .toUtf8();
    }

    // Collects the texts of the third menu's entries from index 2 on. When checked is given, it
    // also collects the checked ones, which shows which product is current.
    static QStringList productEntries(MainWindow &window, QStringList *checked = nullptr)
    {
        QMenu *menu = window.menuBar()->actions().at(2)->menu();
        QStringList names;
        const QList<QAction *> entries = menu->actions();
        for (int i = 2; i < entries.size(); ++i) {
            names << entries.at(i)->text();
            if (checked && entries.at(i)->isChecked())
                *checked << entries.at(i)->text();
        }
        return names;
    }

    // Scans every entry of the third menu, the leading ones included, and returns null when no
    // text matches exactly.
    static QAction *productEntry(MainWindow &window, const QString &name)
    {
        for (QAction *entry : window.menuBar()->actions().at(2)->menu()->actions()) {
            if (entry->text() == name)
                return entry;
        }
        return nullptr;
    }

    // Compares only what follows the first "] " of a log line, so the text before that bracket
    // does not matter.
    static bool logHas(const MainWindow &window, const QString &text)
    {
        for (const QString &line : window.logLines()) {
            if (line.endsWith("] " + text))
                return true;
        }
        return false;
    }

private slots:
    // Every window built by these tests sees the same application identity.
    void initTestCase() { appidentity::applyToApplication(); }
    // Because the folder is removed after each test, the next test starts with no product files.
    void cleanup() { QDir(productsDir()).removeRecursively(); }

    // With no folder, the menu has one placeholder entry, which is disabled. The built-in product
    // is reported with 18 fields over 36 registers.
    void noFilesMeansBuiltInAndADisabledEntry()
    {
        MainWindow window;
        QCOMPARE(productEntries(window), QStringList{"（未找到产品配置）"});
        QVERIFY(!productEntry(window, "（未找到产品配置）")->isEnabled());
        QVERIFY(logHas(window, "产品：LMV 激光测距传感器（18 个字段，共 36 个寄存器）"));
    }

    // b.json is written before a.json, yet "a" is checked, so files load in name order. notes.txt
    // is not listed. Two table rows, slave 3 and baud 9600 show that the small product reached the
    // controls.
    void firstFileByNameIsLoadedAtStart()
    {
        writeProduct("b.json", smallProduct("B"));
        writeProduct("a.json", smallProduct("A"));
        writeProduct("notes.txt", "not a product");
        MainWindow window;
        QStringList checked;
        QCOMPARE(productEntries(window, &checked), (QStringList{"a", "b"}));
        QCOMPARE(checked, QStringList{"a"});
        QCOMPARE(window.findChild<QTableWidget *>("tblParams")->rowCount(), 2);
        QCOMPARE(window.findChild<QSpinBox *>("spnSlaveAddr")->value(), 3);
        QCOMPARE(window.findChild<QComboBox *>("cmbBaud")->currentText(), QStringLiteral("9600"));
    }

    // A file that fails to parse stays listed and checked under its base name, but the built-in
    // product's 18 rows are shown. The failure must be the first log line, with the full path and
    // the reason.
    void brokenFileFallsBackToTheBuiltInProduct()
    {
        writeProduct("lmv.json", "{ broken");
        MainWindow window;
        QStringList checked;
        QCOMPARE(productEntries(window, &checked), QStringList{"lmv"});
        QCOMPARE(checked, QStringList{"lmv"});
        QVERIFY(logHas(window, "已退回内置产品配置"));
        const QString failure = window.logLines().at(0);
        QVERIFY2(failure.contains("加载产品配置失败（" + productsDir() + "/lmv.json）：JSON 语法错误"),
                 qPrintable(failure));
        QCOMPARE(window.findChild<QTableWidget *>("tblParams")->rowCount(), 18);
    }

    // The window refuses what the command line refuses: no address of the file is
    // clamped into the box; the built-in product takes over, with the key named.
    void aFileWithAnOutOfRangeSlaveFallsBackToTheBuiltInProduct()
    {
        // Only the slave default changes, to 300, which is outside 1~247. The log names the key
        // and the value. The box shows 1 rather than 247, so the file's value was not clamped into
        // it.
        writeProduct("a.json", smallProduct("A").replace(R"("defaultSlave":3)", R"("defaultSlave":300)"));
        MainWindow window;
        QVERIFY(logHas(window, "加载产品配置失败（" + productsDir() +
                                   "/a.json）：protocol.defaultSlave 应在 1~247，文件中是 300"));
        QVERIFY(logHas(window, "已退回内置产品配置"));
        QCOMPARE(window.findChild<QSpinBox *>("spnSlaveAddr")->value(), 1);
        QCOMPARE(window.findChild<QTableWidget *>("tblParams")->rowCount(), 18);
    }

    // Copies the built-in resource into the folder, so the built-in product also appears as an
    // entry named "lmv" that can be switched to.
    void writeBuiltInCopy()
    {
        QFile builtIn(":/products/lmv.json");
        QVERIFY(builtIn.open(QIODevice::ReadOnly));
        writeProduct("lmv.json", builtIn.readAll());
    }

    void switchingRebuildsTableTitleMenuAndFrameBuilder()
    {
        writeBuiltInCopy();
        writeProduct("tiny.json", smallProduct("TINY"));
        writeProduct("my.product.json", smallProduct("other", "短名"));
        MainWindow window;
        windowdriver::showTab(window, "tabDebug");
        auto *table = window.findChild<QTableWidget *>("tblParams");
        // Sorted names show that only the final ".json" is stripped: "my.product.json" becomes
        // "my.product".
        QCOMPARE(productEntries(window), (QStringList{"lmv", "my.product", "tiny"}));

        productEntry(window, "tiny")->trigger();
        QCOMPARE(table->rowCount(), 2);
        // Row 1 is the two-word field at address 2, so its address column reads 2~3.
        QCOMPARE(table->item(1, 3)->text(), QStringLiteral("2~3"));
        QCOMPARE(window.windowTitle(), QStringLiteral("小产品 TINY —— 小产品 TINY-V2.1.10"));
        QStringList checked;
        productEntries(window, &checked);
        QCOMPARE(checked, QStringList{"tiny"}); // the id is compared ignoring case
        QVERIFY(logHas(window, "已切换产品：小产品 TINY（TINY）"));
        auto *frameRegisters = window.findChild<QComboBox *>("cmbFrameReg");
        // The combo holds three items for two fields. Item 2 is the two-word field, shown with its
        // register span 0x02-0x03.
        QCOMPARE(frameRegisters->count(), 3);
        QCOMPARE(frameRegisters->itemText(2), QStringLiteral("乙  0x02-0x03"));

        productEntry(window, "my.product")->trigger();
        QCOMPARE(window.windowTitle(), QStringLiteral("小产品 other —— 短名-V2.1.10"));
        // After switching twice, exactly one label may carry the logo tooltip, so a rebuild must
        // not add a second logo.
        int logos = 0;
        for (QLabel *label : window.findChildren<QLabel *>())
            logos += label->toolTip() == QStringLiteral("澄岳仪表 Korvu");
        QCOMPARE(logos, 1);
    }

    void editedMarksAreDroppedBySwitching()
    {
        writeBuiltInCopy();
        MainWindow window;
        auto *table = window.findChild<QTableWidget *>("tblParams");
        // qWait(0) lets pending events run so the edit is marked before the switch. Choosing the
        // already loaded product still rebuilds the table.
        table->item(4, 1)->setText("7");
        QTest::qWait(0);
        productEntry(window, "lmv")->trigger();
        // The rebuild resets the edited cell to "--" and clears the background of all five
        // columns.
        QCOMPARE(table->item(4, 1)->text(), QStringLiteral("--"));
        for (int column = 0; column < 5; ++column)
            QCOMPARE(table->item(4, column)->background().style(), Qt::NoBrush);
    }

    void failingSwitchAppliesTheBuiltInProduct()
    {
        writeProduct("a.json", smallProduct("A"));
        // "[1, 2]" is valid JSON, but its root is an array. The switch then applies the built-in
        // product and logs the failure, the fallback and a switch to the built-in product.
        writeProduct("z.json", "[1, 2]");
        MainWindow window;
        QCOMPARE(window.findChild<QTableWidget *>("tblParams")->rowCount(), 2);
        productEntry(window, "z")->trigger();
        QCOMPARE(window.findChild<QTableWidget *>("tblParams")->rowCount(), 18);
        QVERIFY(logHas(window, "加载产品配置失败（" + productsDir() + "/z.json）：根节点必须是 JSON 对象"));
        QVERIFY(logHas(window, "已退回内置产品配置"));
        QVERIFY(logHas(window, "已切换产品：LMV 激光测距传感器（LMV）"));
    }

    void reloadPicksTheCurrentIdOrTheFirstFile()
    {
        writeProduct("a.json", smallProduct("A"));
        writeProduct("b.json", smallProduct("B"));
        MainWindow window;
        productEntry(window, "b")->trigger();
        writeProduct("b.json", smallProduct("B", "改过"));
        // Entry 0 reloads the current id's file, so the short name changed on disk shows in the
        // title.
        window.menuBar()->actions().at(2)->menu()->actions().at(0)->trigger();
        QCOMPARE(window.windowTitle(), QStringLiteral("小产品 B —— 改过-V2.1.10"));

        QFile::remove(productsDir() + "/b.json");
        // With b.json gone, reload takes the first remaining file, a.
        window.menuBar()->actions().at(2)->menu()->actions().at(0)->trigger();
        QCOMPARE(window.windowTitle(), QStringLiteral("小产品 A —— 小产品 A-V2.1.10"));

        QFile::remove(productsDir() + "/a.json");
        // With no files left, reload leaves the window on product A and its title unchanged.
        window.menuBar()->actions().at(2)->menu()->actions().at(0)->trigger();
        QCOMPARE(window.windowTitle(), QStringLiteral("小产品 A —— 小产品 A-V2.1.10"));
    }

    // A file name is shown as it is: an '&' in it is no shortcut letter.
    void aNameWithAnAmpersandShowsIt()
    {
        writeProduct("R&D.json", smallProduct("R&D"));
        MainWindow window;
        // Index 2 is the first product entry, and the only one here.
        QAction *entry = window.menuBar()->actions().at(2)->menu()->actions().at(2);
        QCOMPARE(entry->iconText(), QStringLiteral("R&D")); // the text as the menu draws it
        QVERIFY(entry->isChecked());
    }

    // While the adapter is out the port is closed, so a switch is allowed; it
    // ends the old product's sampling, which the reconnection must not revive.
    void aSwitchWhileReconnectingKeepsSamplingStopped()
    {
        writeBuiltInCopy();
        QFile builtIn(":/products/lmv.json");
        QVERIFY(builtIn.open(QIODevice::ReadOnly));
        // The second product is the built-in copy with only its id changed. The switch log
        // therefore shows the built-in display name next to OTHER.
        writeProduct("other.json", builtIn.readAll().replace("\"id\": \"LMV\"", "\"id\": \"OTHER\""));
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        MainWindow window;
        windowdriver::openPort(window, sim.linkPath());
        windowdriver::click(window, "btnCurveStart");
        // Waits up to 1 s for the simulator to log a transmitted request with this prefix, which
        // shows that sampling has started.
        QVERIFY(!sim.waitForLine(QStringLiteral("tx 01 03 04 "), 1000).isNull());

        QVERIFY(sim.send(QStringLiteral("unplug")));
        auto *start = window.findChild<QPushButton *>("btnCurveStart");
        // The open button's text returning to the open label shows that the port closed after the
        // unplug.
        QTRY_COMPARE(window.findChild<QPushButton *>("btnOpen")->text(), QStringLiteral("打开串口"));
        productEntry(window, "other")->trigger();
        QVERIFY(logHas(window, "已切换产品：LMV 激光测距传感器（OTHER）"));
        // The count is taken before the replug, so the later comparison shows the reconnection
        // started no sampling.
        const int samplingStarts = windowdriver::eventsStartingWith(window, "开始采集「").size();

        QVERIFY(sim.send(QStringLiteral("replug")));
        // Waits up to 5 s for the automatic reconnection to log its event.
        QTRY_VERIFY_WITH_TIMEOUT(!windowdriver::eventsStartingWith(window, "已自动重连").isEmpty(), 5000);
        QCOMPARE(window.findChild<QPushButton *>("btnOpen")->text(), QStringLiteral("关闭串口"));
        QCOMPARE(windowdriver::eventsStartingWith(window, "开始采集「").size(), samplingStarts);
        QCOMPARE(start->text(), QStringLiteral("开始采集"));
    }

    void switchingAndReloadingAreRefusedWhileThePortIsOpen()
    {
        writeProduct("a.json", smallProduct("A"));
        writeProduct("b.json", smallProduct("B"));
        int master = -1;
        int slave = -1;
        char name[128];
        // A pseudo-terminal gives a device path the window can open as a serial port, with no
        // hardware needed.
        QVERIFY(openpty(&master, &slave, name, nullptr, nullptr) == 0);
        MainWindow window;
        auto *ports = window.findChild<QComboBox *>("cmbPort");
        ports->setEditText(QString::fromLocal8Bit(name));
        QTest::mouseClick(window.findChild<QPushButton *>("btnOpen"), Qt::LeftButton);
        QCOMPARE(window.findChild<QPushButton *>("btnOpen")->text(), QStringLiteral("关闭串口"));

        // With the port open, a reload is refused, and the refusal is logged.
        window.menuBar()->actions().at(2)->menu()->actions().at(0)->trigger();
        QVERIFY(logHas(window, "请先关闭串口再重新加载产品配置"));

        QString boxText;
        // The zero-delay timer fires inside the message box's modal loop. It records the title and
        // text and accepts the box so that trigger() can return.
        QTimer::singleShot(0, [&boxText] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                boxText = box->windowTitle() + "/" + box->text();
                box->accept();
            }
        });
        productEntry(window, "b")->trigger();
        QCOMPARE(boxText, QStringLiteral("切换产品/请先关闭串口再切换产品。"));
        QCOMPARE(window.windowTitle(), QStringLiteral("小产品 A —— 小产品 A-V2.1.10"));
        QStringList checked;
        productEntries(window, &checked);
        QCOMPARE(checked, QStringList{"a"}); // only the product still shown
        // The status label still shows the reload refusal, so the refused switch changed neither
        // the status nor the product.
        QCOMPARE(window.findChild<QLabel *>("labStatus")->text(),
                 QStringLiteral("请先关闭串口再重新加载产品配置"));
        ::close(slave);
        ::close(master);
    }
};

// QTEST_MAIN creates the QApplication that the widgets need.
QTEST_MAIN(TestProductSwitching)
#include "tst_productswitching.moc"
