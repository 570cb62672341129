/*
 * Drives a real MainWindow through Qt Test and checks what a user sees: form properties and layout
 * order, menus, title, about box, and how events and serial frames are split between the history,
 * the events view and the trace. It also checks which settings survive a restart. Every slot
 * starts from an empty settings file, because init deletes it first. Persistence tests build a
 * window, close it inside a scope so its settings get written, then build a fresh window that
 * reads them. Widgets of the debug tab are reached only after showTab(window, "tabDebug"), since
 * that tab is built the first time it is shown.
 */
#include "core/language.h"
#include "gui/appidentity.h"
#include "gui/lineview.h"
#include "gui/messagelog.h"
#include "gui/window/mainwindow.h"
#include "support/windowdriver.h"

#include <QtTest>
#include <QtWidgets>

using windowdriver::showTab;

// The shell of the main window as a user meets it: form, menus, title,
// message log, status line and the settings that survive a restart.
class TestMainWindow : public QObject
{
    Q_OBJECT

    static QString settingsFile() { return QSettings().fileName(); }

private slots:
    // Runs once before the first slot, so every QSettings made later, in settingsFile() and inside
    // each window, uses whatever application identity this applies.
    void initTestCase() { appidentity::applyToApplication(); }

    // Runs before every slot. Removing the file means no saved geometry, connection values, fold
    // state or HEX mode can carry over from an earlier test. Removing a file that does not exist
    // only returns false.
    void init() { QFile::remove(settingsFile()); }

    // Qt's own buttons speak the program's language.
    void qtDialogsAreChinese()
    {
        // apply must report success; the comparisons below then show that Qt's standard buttons
        // carry Chinese text, not Qt's defaults.
        QVERIFY(language::apply(UiLanguage::Chinese));
        // The box is built only to read the text of its standard buttons; its title and message
        // play no part in the check.
        QMessageBox box(QMessageBox::Warning, QStringLiteral("保存日志"), QStringLiteral("写入失败"),
                        QMessageBox::Ok | QMessageBox::Cancel);
        QCOMPARE(box.button(QMessageBox::Ok)->text(), QStringLiteral("确定"));
        QCOMPARE(box.button(QMessageBox::Cancel)->text(), QStringLiteral("取消"));
    }

    // The default size on a 1366×768 screen (the form's 1120×720 fits it):
    // every parameter of the built-in product without scrolling, the chart
    // with room to draw, the live value at its fixed size, and a long hint
    // neither widening the parameter panel nor clipping the live value.
    void defaultSizeShowsEveryParameterAndTheChart()
    {
        MainWindow window;
        window.resize(1120, 720);
        window.show();
        // Row positions and widget sizes mean nothing until the window is exposed and laid out, so
        // every geometry check waits here first.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *table = window.findChild<QTableWidget *>("tblParams");
        const int last = table->rowCount() - 1;
        // The built-in product's table has 18 rows; the fit check below is only meaningful for
        // that count.
        QCOMPARE(table->rowCount(), 18);
        // The last row's top in the viewport plus its height must not pass the viewport's height,
        // so no row needs scrolling. On failure the message gives row count, row height and
        // viewport height.
        QVERIFY2(table->rowViewportPosition(last) + table->rowHeight(last) <= table->viewport()->height(),
                 qPrintable(QStringLiteral("%1 rows of %2 px in %3 px")
                                .arg(table->rowCount())
                                .arg(table->rowHeight(last))
                                .arg(table->viewport()->height())));
        auto *chart = window.findChild<QWidget *>("wdgChart");
        QVERIFY2(chart->height() >= 280, qPrintable(QString::number(chart->height())));
        auto *value = window.findChild<QLabel *>("labDistance");
        // Equal minimum and maximum sizes mean the live value label is fixed, so a reading with
        // more digits cannot resize it.
        QCOMPARE(value->minimumSize(), value->maximumSize());
        QVERIFY(value->width() >= 180 && value->height() >= 46);

        // Width taken before the hint gets long, so the comparison after the click shows the long
        // text did not widen the panel.
        const int panelWidth = window.findChild<QWidget *>("wdgParams")->width();
        auto *hint = window.findChild<QLabel *>("labParamHint");
        // Ticking the quick-log box is used only to put a long text (over 40 characters) into the
        // hint. The click at the end unticks it again before the window is destroyed.
        QTest::mouseClick(window.findChild<QCheckBox *>("chkQuickLog"), Qt::LeftButton);
        QVERIFY(hint->text().size() > 40);
        // Lets the pending layout requests run, so the widths read next reflect the new hint text.
        QCoreApplication::processEvents();
        QCOMPARE(window.findChild<QWidget *>("wdgParams")->width(), panelWidth);
        QCOMPARE(value->size(), value->minimumSize());
        // The value label's right edge must stay inside wdgCurve's width, so the value is not
        // clipped.
        QVERIFY(value->geometry().right() < window.findChild<QWidget *>("wdgCurve")->width());
        QTest::mouseClick(window.findChild<QCheckBox *>("chkQuickLog"), Qt::LeftButton);
    }

    // A hint too long for its line is shown elided, the whole of it as a tooltip.
    void longHintShowsWholeAsToolTip()
    {
        MainWindow window;
        window.resize(1120, 720);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *hint = window.findChild<QLabel *>("labParamHint");
        // Sixty copies of a five-character phrase make 300 characters, far wider than the hint
        // line at this window size.
        const QString longText = QStringLiteral("很长的提示").repeated(60);
        hint->setText(longText);
        // A ToolTip help event at (5, 5) inside the label, with its global position mapped from
        // there, stands in for hovering the mouse.
        QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), hint->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(hint, &help);
        // QTRY_COMPARE keeps processing events until the tooltip text appears or the default
        // timeout runs out.
        QTRY_COMPARE(QToolTip::text(), longText);
        // A label narrower than the text's full advance proves the text was cut short rather than
        // the label growing to fit it.
        QVERIFY(hint->width() < hint->fontMetrics().horizontalAdvance(longText));
    }

    void titleNamesTheBuiltInProduct()
    {
        MainWindow window;
        // The title joins the built-in product's name and the program name with its version; an
        // icon must also be set.
        QCOMPARE(window.windowTitle(), QStringLiteral("LMV 激光测距传感器 —— LMV上位机-V2.1.10"));
        QVERIFY(!window.windowIcon().isNull());
    }

    void formWidgets_data()
    {
        // Each row gives a widget's objectName, a class it must inherit, a property name and that
        // property's expected value.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("property");
        QTest::addColumn<QVariant>("expected");
        // Rows are tagged "name.property", e.g. "cmbBaud.count", so a failure names the property
        // that differs. Each name/property pair is listed once, which keeps every tag unique.
        auto row = [](const char *name, const char *kind, const char *property, const QVariant &expected) {
            QTest::addRow("%s.%s", name, property) << name << kind << property << expected;
        };
        // String literals become QString variants and integers become int variants; formWidgets
        // compares them against the widget property's value.
        row("labPort", "QLabel", "text", "串口");
        row("cmbPort", "QComboBox", "minimumWidth", 160);
        row("btnRefresh", "QPushButton", "text", "刷新");
        row("labBaud", "QLabel", "text", "波特率");
        row("cmbBaud", "QComboBox", "minimumWidth", 100);
        row("cmbBaud", "QComboBox", "count", 10);
        row("cmbBaud", "QComboBox", "currentText", "115200");
        row("btnOpen", "QPushButton", "text", "打开串口");
        row("btnOpen", "QPushButton", "minimumWidth", 100);
        // tabMain is checked only for an empty windowTitle; the row mainly proves that a QWidget
        // with that name exists.
        row("tabMain", "QWidget", "windowTitle", QString());
        row("splitterMain", "QSplitter", "orientation", QVariant::fromValue(Qt::Horizontal));
        row("labSlave", "QLabel", "text", "从机地址");
        row("spnSlaveAddr", "QSpinBox", "minimum", 1);
        row("spnSlaveAddr", "QSpinBox", "maximum", 255);
        row("spnSlaveAddr", "QSpinBox", "value", 1);
        row("btnReadAll", "QPushButton", "text", "读取全部参数");
        row("btnReadAll", "QPushButton", "toolTip", "快捷键 Ctrl+Enter：一次读回全部参数");
        row("btnWriteParam", "QPushButton", "text", "写入参数");
        row("btnWriteParam", "QPushButton", "toolTip", "快捷键 Alt+Enter：把改过的参数一次性写入设备");
        row("chkQuickLog", "QCheckBox", "text", "快速保存日志");
        row("chkQuickLog", "QCheckBox", "checked", false);
        row("chkQuickLog", "QCheckBox", "toolTip",
            "勾选后，从此刻起把日志逐行写入 logs\\quick；取消勾选即停止并保存");
        row("chkQuickLog", "QCheckBox", "styleSheet",
            "QCheckBox { color: #9E1B32; font-weight: bold; font-size: 11pt; } "
            "QCheckBox::indicator { width: 18px; height: 18px; }");
        row("tblParams", "QTableWidget", "alternatingRowColors", true);
        row("tblParams", "QTableWidget", "selectionBehavior",
            QVariant::fromValue(QAbstractItemView::SelectRows));
        row("labParamHint", "QLabel", "text", "尚未读取");
        row("btnCurveStart", "QPushButton", "text", "开始采集");
        row("btnCurveStart", "QPushButton", "minimumWidth", 100);
        row("labInterval", "QLabel", "text", "采样间隔");
        row("spnInterval", "QSpinBox", "minimum", 50);
        row("spnInterval", "QSpinBox", "maximum", 5000);
        row("spnInterval", "QSpinBox", "singleStep", 50);
        row("spnInterval", "QSpinBox", "value", 200);
        row("spnInterval", "QSpinBox", "suffix", " ms");
        row("chkShowPollFrames", "QCheckBox", "text", "显示采集报文");
        row("chkShowPollFrames", "QCheckBox", "toolTip",
            "勾上后，连续采集时把每次轮询的收发帧实时显示到「串口调试」页");
        row("labDistance", "QLabel", "text", "--");
        row("labDistanceUnit", "QLabel", "styleSheet", "color:#595959;");
        // Given as a plain int, so formWidgets has to convert the property's value to int before
        // it can compare the two.
        row("labDistanceUnit", "QLabel", "alignment", 0x83);
        row("wdgChart", "QWidget", "enabled", true);
        row("txtLog", "QPlainTextEdit", "readOnly", true);
        row("txtLog", "QPlainTextEdit", "maximumBlockCount", 5000);
        row("grpFrameBuilder", "QGroupBox", "title", "① 拼指令（CRC 自动算）");
        row("grpFrameBuilder", "QGroupBox", "minimumWidth", 330);
        row("grpFrameBuilder", "QGroupBox", "maximumWidth", 370);
        row("labFrameSlave", "QLabel", "text", "从机地址");
        row("spnFrameSlave", "QSpinBox", "maximum", 255);
        row("spnFrameSlave", "QSpinBox", "value", 1);
        row("spnFrameSlave", "QSpinBox", "toolTip", "和设备的 485 地址一致，出厂一般是 1");
        row("labFrameFunc", "QLabel", "text", "功能码");
        row("cmbFrameFunc", "QComboBox", "count", 3);
        row("cmbFrameFunc", "QComboBox", "currentText", "03 读寄存器");
        row("cmbFrameFunc", "QComboBox", "toolTip", "03 读 / 06 写一个 16 位 / 10 写多个（32 位）");
        row("labFrameReg", "QLabel", "text", "寄存器");
        row("cmbFrameReg", "QComboBox", "toolTip",
            "从参数表里选，选中后自动填下面的地址；量程等隐藏寄存器请选「自定义」手填");
        row("labFrameAddr", "QLabel", "text", "地址");
        row("spnFrameAddr", "QSpinBox", "maximum", 65535);
        row("spnFrameAddr", "QSpinBox", "displayIntegerBase", 16);
        row("spnFrameAddr", "QSpinBox", "prefix", "0x");
        row("spnFrameAddr", "QSpinBox", "toolTip", "十六进制显示，可直接手填（如量程 0x1E）");
        row("labFrameValue", "QLabel", "text", "数值");
        row("edFrameValue", "QLineEdit", "placeholderText", "十进制或 0x1F（多个值用空格分开）");
        row("edFrameValue", "QLineEdit", "toolTip",
            "十进制 / 0x 十六进制 / 负数；写多个时按「个数」用空格分开填，如 100 200 300");
        row("labFrameCount", "QLabel", "text", "个数");
        row("spnFrameCount", "QSpinBox", "minimum", 1);
        row("spnFrameCount", "QSpinBox", "toolTip",
            "读：读几个寄存器（最多 125）；写多个：写几个寄存器（最多 99）；只填一个值且个数=2 时按 32 "
            "位拆高低字");
        row("btnBuildFrame", "QPushButton", "text", "生成 →（CRC 自动算）");
        row("labFrameResult", "QLabel", "text", "生成结果（自动填入下方发送框）");
        row("edFrameResult", "QLineEdit", "readOnly", true);
        row("edFrameResult", "QLineEdit", "clearButtonEnabled", true);
        row("edFrameResult", "QLineEdit", "placeholderText", "点「生成」后这里显示完整指令");
        row("btnClearLog", "QPushButton", "text", "清空日志");
        row("txtSend", "QPlainTextEdit", "minimumHeight", 84);
        row("txtSend", "QPlainTextEdit", "maximumHeight", 84);
        row("txtSend", "QPlainTextEdit", "placeholderText",
            "粘贴要发送的指令（HEX 示例：01 03 00 00 00 01 84 0A），Ctrl+Enter 发送");
        row("chkHexSend", "QCheckBox", "text", "HEX 发送");
        row("chkHexSend", "QCheckBox", "checked", false);
        row("btnSend", "QPushButton", "text", "发送");
        row("btnSend", "QPushButton", "minimumWidth", 90);
        // Compared as a QKeySequence, so the shortcut's key combination is checked, not its text.
        row("btnSend", "QPushButton", "shortcut", QKeySequence(Qt::CTRL | Qt::Key_Return));
        row("labStatus", "QLabel", "minimumWidth", 240);
    }
    void formWidgets()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(QString, property);
        QFETCH(QVariant, expected);
        MainWindow window;
        // Shows the debug tab so that its widgets exist before findChild looks them up.
        showTab(window, "tabDebug");
        QWidget *widget = window.findChild<QWidget *>(name);
        QVERIFY2(widget, qPrintable(name));
        // inherits also accepts subclasses, so a widget derived from the listed class passes. On
        // failure the message is the widget's real class name.
        QVERIFY2(widget->inherits(kind.toLatin1().constData()), widget->metaObject()->className());
        QVariant actual = widget->property(property.toLatin1().constData());
        // An invalid QVariant means the widget has no property of that name, which catches
        // misspelt property names in the data.
        QVERIFY2(actual.isValid(), qPrintable(property));
        // Converts only when the types differ and a conversion exists, as for the alignment row
        // given as an int. If no conversion exists, QCOMPARE fails and shows both values.
        if (expected.userType() != actual.userType() && actual.canConvert(expected.userType()))
            actual.convert(expected.userType());
        QCOMPARE(actual, expected);
    }

    void fontsOfTheForm()
    {
        MainWindow window;
        const QFont unitFont = window.findChild<QLabel *>("labDistanceUnit")->font();
        // The unit label uses an 18-point bold font.
        QCOMPARE(unitFont.pointSize(), 18);
        QVERIFY(unitFont.bold());
        // Consolas where there is one, else another fixed-pitch font: whatever is installed.
        showTab(window, "tabDebug");
        const QFont logFont = window.findChild<QPlainTextEdit *>("txtLog")->font();
        // QFontInfo reports the font actually resolved, not the one requested, so this holds on
        // systems without the preferred family. On failure the message prints the family found.
        QVERIFY2(QFontInfo(logFont).fixedPitch(), qPrintable(QFontInfo(logFont).family()));
        QCOMPARE(logFont.pointSize(), 11);
    }

    // A family the platform has is taken; a missing one gives way to the
    // platform's font for the role, a fixed-pitch one for the fixed role.
    void preferredFontFallsBackToThePlatform_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("expectedFamily"); // empty: any fixed-pitch family
        // Listed names may carry a foundry ("C059 [UKWN]") that the database does not take back.
        const QFontDatabase fonts;
        QString present;
        QString proportional;
        // Picks the first family the database confirms and the first confirmed family that
        // resolves to a proportional font. The latter is needed to show the fixed role overriding
        // an unsuitable family.
        for (const QString &family : fonts.families()) {
            if (!fonts.hasFamily(family))
                continue;
            if (present.isEmpty())
                present = family;
            if (proportional.isEmpty() && !QFontInfo(QFont(family)).fixedPitch())
                proportional = family;
        }
        // Both rows that need a real family depend on this; a system with only fixed-pitch fonts
        // fails here rather than later.
        QVERIFY(!present.isEmpty() && !proportional.isEmpty());
        // A name no installed font is expected to carry, so lookup must fall back.
        const QString missing = QStringLiteral("No Such Family 7f3a");
        QTest::newRow("present") << present << int(QFontDatabase::GeneralFont) << present;
        // A proportional family asked for in the fixed role must still give a fixed-pitch font;
        // the empty expected family selects that check.
        QTest::newRow("proportional, fixed") << proportional << int(QFontDatabase::FixedFont) << QString();
        // Asked for in the general role, a missing family must resolve to exactly the platform's
        // general font family.
        QTest::newRow("missing, general") << missing << int(QFontDatabase::GeneralFont)
                                          << QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
        QTest::newRow("missing, fixed") << missing << int(QFontDatabase::FixedFont) << QString();
    }
    void preferredFontFallsBackToThePlatform()
    {
        QFETCH(QString, family);
        QFETCH(int, role);
        QFETCH(QString, expectedFamily);
        // The role travels as an int in the data table and is cast back to the enum here. Size 13
        // checks that the point size survives the fallback.
        const QFont font = appidentity::preferredFont(family, 13, QFontDatabase::SystemFont(role));
        if (expectedFamily.isEmpty())
            QVERIFY(QFontInfo(font).fixedPitch());
        else
            QCOMPARE(font.family(), expectedFamily);
        QCOMPARE(font.pointSize(), 13);
    }

    void layoutOrder_data()
    {
        QTest::addColumn<QString>("layout");
        // Each item is a widget's objectName, "<name>" for a nested layout, or "-" for any other
        // item, such as a spacer.
        QTest::addColumn<QStringList>("items");
        QTest::newRow("toolbar") << "horizontalLayoutToolbar"
                                 << QStringList{"labPort", "cmbPort", "btnRefresh", "labBaud",
                                                "cmbBaud", "-",       "btnOpen"};
        QTest::newRow("param tools") << "horizontalLayoutParamTools"
                                     << QStringList{"labSlave",      "spnSlaveAddr", "btnReadAll",
                                                    "btnWriteParam", "wdgCommands",  "-",
                                                    "chkQuickLog"};
        QTest::newRow("params panel")
            << "verticalLayoutParams"
            << QStringList{"<horizontalLayoutParamTools>", "tblParams", "labParamHint"};
        QTest::newRow("curve tools") << "horizontalLayoutCurveTools"
                                     << QStringList{"btnCurveStart", "labInterval", "spnInterval", "-",
                                                    "chkShowPollFrames"};
        QTest::newRow("live value") << "horizontalLayoutLiveValue"
                                    << QStringList{"sensorList", "-", "labDistance", "labDistanceUnit"};
        QTest::newRow("curve panel") << "verticalLayoutCurve"
                                     << QStringList{"<horizontalLayoutCurveTools>",
                                                    "<horizontalLayoutLiveValue>",
                                                    "wdgChart",
                                                    "wdgChartMeasure",
                                                    "<horizontalLayoutEventTools>",
                                                    "txtEvents"};
        QTest::newRow("event tools") << "horizontalLayoutEventTools"
                                     << QStringList{"btnToggleEvents", "-", "btnClearEvents"};
        // The debug tab's top row: the trace on the left and the frame builder on the right.
        QTest::newRow("debug top") << "horizontalLayout_4" << QStringList{"txtLog", "grpFrameBuilder"};
        QTest::newRow("log tools") << "horizontalLayoutLogTools" << QStringList{"-", "btnClearLog"};
        QTest::newRow("send row") << "horizontalLayoutSend"
                                  << QStringList{"txtSend", "chkHexSend", "btnSend"};
        QTest::newRow("central") << "verticalLayout" << QStringList{"<horizontalLayoutToolbar>", "tabWidget"};
    }
    void layoutOrder()
    {
        QFETCH(QString, layout);
        QFETCH(QStringList, items);
        MainWindow window;
        showTab(window, "tabDebug");
        auto *found = window.findChild<QLayout *>(layout);
        QVERIFY2(found, qPrintable(layout));
        QStringList actual;
        // Box layouts keep their items in visual order, so index order is the order on screen.
        for (int i = 0; i < found->count(); ++i) {
            QLayoutItem *item = found->itemAt(i);
            // Widgets are checked first; an item that is neither a widget nor a layout is recorded
            // as "-".
            if (item->widget())
                actual << item->widget()->objectName();
            else if (item->layout())
                actual << QStringLiteral("<%1>").arg(item->layout()->objectName());
            else
                actual << QStringLiteral("-");
        }
        QCOMPARE(actual, items);
    }

    void frameBuilderGridRows()
    {
        MainWindow window;
        showTab(window, "tabDebug");
        auto *grid = window.findChild<QGridLayout *>("gridLayoutFrame");
        QVERIFY(grid);
        // Column 0 of rows 0 to 8 must hold these widgets in this order.
        const QStringList left{"labFrameSlave", "labFrameFunc",   "labFrameReg",
                               "labFrameAddr",  "labFrameValue",  "labFrameCount",
                               "btnBuildFrame", "labFrameResult", "edFrameResult"};
        for (int row = 0; row < left.size(); ++row) {
            QLayoutItem *item = grid->itemAtPosition(row, 0);
            QVERIFY(item && item->widget());
            QCOMPARE(item->widget()->objectName(), left.at(row));
        }
        // Row 4, column 1 holds the value field beside its label.
        QCOMPARE(grid->itemAtPosition(4, 1)->widget()->objectName(), QStringLiteral("edFrameValue"));
    }

    void tabsAndFirstTabCurrent()
    {
        MainWindow window;
        auto *tabs = window.findChild<QTabWidget *>("tabWidget");
        // There are exactly two tabs, and the first one is current when the window opens.
        QCOMPARE(tabs->count(), 2);
        QCOMPARE(tabs->tabText(0), QStringLiteral("主界面"));
        QCOMPARE(tabs->tabText(1), QStringLiteral("串口调试"));
        QCOMPARE(tabs->currentWidget()->objectName(), QStringLiteral("tabMain"));
        // qobject_cast gives null unless the top-right corner widget is a QLabel, and QVERIFY then
        // fails.
        auto *logo = qobject_cast<QLabel *>(tabs->cornerWidget(Qt::TopRightCorner));
        QVERIFY(logo);
        QCOMPARE(logo->toolTip(), QStringLiteral("澄岳仪表 Korvu"));
        const QPixmap pixmap = logo->pixmap(Qt::ReturnByValue);
        // The logo must fit 22×22 so it sits within the tab bar.
        QVERIFY(!pixmap.isNull() && pixmap.width() <= 22 && pixmap.height() <= 22);
    }

    void menus()
    {
        MainWindow window;
        QStringList captions;
        QMap<QString, QStringList> entries;
        // Records each top-level menu's caption and the text of its entries, with separators
        // recorded as "-".
        for (QAction *menuAction : window.menuBar()->actions()) {
            captions << menuAction->text();
            for (QAction *entry : menuAction->menu()->actions())
                entries[menuAction->text()] << (entry->isSeparator() ? QStringLiteral("-") : entry->text());
        }
        QCOMPARE(captions, (QStringList{"文件(&F)", "视图(&V)", "产品(&P)", "工具(&T)", "语言 / &Language",
                                        "帮助(&H)"}));
        QCOMPARE(entries["文件(&F)"],
                 (QStringList{"打开记录…", "最近的记录", "-", "手动保存日志…", "打开日志目录", "-",
                              "导出参数…", "导入参数…", "-", "退出"}));
        QCOMPARE(entries["视图(&V)"],
                 (QStringList{"曲线抗锯齿（更漂亮，稍费 CPU）", "设备在线检测（空闲每 3 秒探活）"}));
        // Only the first two entries of the product menu are fixed here; anything after them is
        // left unchecked.
        QCOMPARE(entries["产品(&P)"].mid(0, 2), (QStringList{"重新加载产品配置", "-"}));
        QCOMPARE(entries["工具(&T)"], QStringList{"设备搜索…"});
        QCOMPARE(entries["语言 / &Language"], (QStringList{"中文", "English"}));
        QCOMPARE(entries["帮助(&H)"], QStringList{"关于"});

        // Entry 3 is the manual log save, after open record, recent records and a separator. The
        // last entry is quit.
        const QList<QAction *> file = window.menuBar()->actions().at(0)->menu()->actions();
        QCOMPARE(file.at(0)->shortcut(), QKeySequence(QKeySequence::Open));
        QCOMPARE(file.at(3)->shortcut(), QKeySequence(QKeySequence::Save));
        QCOMPARE(file.last()->shortcut(), QKeySequence(QKeySequence::Quit));
        const QList<QAction *> view = window.menuBar()->actions().at(1)->menu()->actions();
        // Curve antialiasing is checkable and off by default; the online check is checkable and
        // on.
        QVERIFY(view.at(0)->isCheckable() && !view.at(0)->isChecked());
        QVERIFY(view.at(1)->isCheckable() && view.at(1)->isChecked());
    }

    void quitClosesTheWindow()
    {
        MainWindow window;
        window.show();
        // The last entry of the first menu is quit.
        QAction *quit = window.menuBar()->actions().at(0)->menu()->actions().last();
        quit->trigger();
        QVERIFY(!window.isVisible());
        // init removed the settings file, so its existence proves that quitting wrote the
        // settings.
        QVERIFY(QFile::exists(settingsFile()));
    }

    void aboutBoxNamesProductAndRegisters()
    {
        MainWindow window;
        // The scoped pointer deletes the returned box when the test ends.
        QScopedPointer<QMessageBox> box(window.createAboutBox());
        QCOMPARE(box->windowTitle(), QStringLiteral("关于"));
        QCOMPARE(box->textFormat(), Qt::RichText);
        // The expected text is built at run time from Qt's version and the logs folder beside the
        // executable, in native separators. The register count of 36 belongs to the built-in
        // product.
        QCOMPARE(box->text(),
                 QStringLiteral("<h3>澄岳仪表 Korvu</h3><p><b>LMV上位机-V2.1.10</b></p><p>当前产品："
                                "LMV 激光测距传感器<br>寄存器数量：36<br>通信协议：Modbus RTU<br>Qt %1</p>"
                                "<p>日志目录：%2</p>")
                     .arg(QString::fromLatin1(qVersion()),
                          QDir::toNativeSeparators(QCoreApplication::applicationDirPath() + "/logs")));
        QVERIFY(!box->iconPixmap().isNull());
        // The icon is at most 180×150 pixels.
        QVERIFY(box->iconPixmap().width() <= 180 && box->iconPixmap().height() <= 150);
    }

    void eventAndFrameLinesGoToTheirPlaces()
    {
        MainWindow window;
        showTab(window, "tabDebug");
        auto *view = window.findChild<QPlainTextEdit *>("txtLog");
        // The window may already have logged lines at start, so counts are taken relative to this.
        const int before = window.logLines().size();
        // The "%1" must appear literally in the stored line, showing the message is not treated as
        // a format string.
        window.appendLog(QStringLiteral("事件 %1"));
        window.logFrame(true, QByteArray::fromHex("010300000001840a"));
        QCOMPARE(window.logLines().size(), before + 2);
        // An event line is a bracketed timestamp (two digits, dash, two digits, dot, two digits,
        // dash, hh:mm:ss.mmm), a space, then the text.
        const QRegularExpression event(R"(^\[\d\d-\d\d\.\d\d-\d\d:\d\d:\d\d\.\d{3}\] 事件 %1$)");
        QVERIFY2(event.match(window.logLines().at(before)).hasMatch(),
                 qPrintable(window.logLines().at(before)));
        const QRegularExpression frame(
            R"(^\[\d\d-\d\d\.\d\d-\d\d:\d\d:\d\d\.\d{3}\]发→◇01 03 00 00 00 01 84 0A$)");
        QVERIFY(frame.match(window.logLines().last()).hasMatch());
        // The trace shows only the frame line; the event logged just before it stays out.
        QCOMPARE(view->toPlainText(), window.logLines().last());

        // Clearing the log empties the trace, but the history keeps both lines.
        QTest::mouseClick(window.findChild<QPushButton *>("btnClearLog"), Qt::LeftButton);
        QVERIFY(view->toPlainText().isEmpty());
        QCOMPARE(window.logLines().size(), before + 2);
    }

    void historyKeepsTheNewest20000Lines()
    {
        MainWindow window;
        // Logs 20006 lines, numbered 0 to 20005. With a cap of 20000 the newest kept run from 6 to
        // 20005, as the next two checks expect.
        for (int i = 0; i < 20001 + 5; ++i)
            window.appendLog(QString::number(i));
        QCOMPARE(window.logLines().size(), 20000);
        QVERIFY(window.logLines().first().endsWith(QStringLiteral("] 6")));
        QVERIFY(window.logLines().last().endsWith(QStringLiteral("] 20005")));
    }

    void viewKeepsTheNewest5000Frames()
    {
        MainWindow window;
        showTab(window, "tabDebug");
        auto *view = window.findChild<QPlainTextEdit *>("txtLog");
        // 5001 received one-byte frames against a 5000-block cap: frame 0 is dropped, so the first
        // block holds frame 1, shown as "01".
        for (int i = 0; i < 5001; ++i)
            window.logFrame(false, QByteArray(1, char(i & 0xFF)));
        QCOMPARE(view->document()->blockCount(), 5000);
        QVERIFY(view->document()->firstBlock().text().endsWith(QStringLiteral("收←◆01")));
        // The history is not bound by the trace's cap and keeps every frame.
        QVERIFY(window.logLines().size() >= 5001);
    }

    // The debug tab is built the first time it is shown: its trace then holds
    // the newest frame lines logged before, as many as it keeps and no event
    // line, shows the newest of them, and goes on with the next.
    void traceShowsTheFramesFromBeforeItsTabWasFirstShown()
    {
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Three more frames than the trace keeps, alternating sent and received, with an event
        // after every thousandth. The event lines must not reach the trace, and the oldest frames
        // must be cut.
        for (int i = 0; i < MessageLog::maxViewBlocks + 3; ++i) {
            window.logFrame(i % 2 == 0, QByteArray(1, char(i & 0xFF)));
            if (i % 1000 == 0)
                window.appendLog(QStringLiteral("事件 %1").arg(i));
        }
        QStringList frameLines;
        for (const QString &line : window.logLines()) {
            // Event lines have "] " after the timestamp and frame lines do not, so this keeps only
            // the frames.
            if (!line.contains(QLatin1String("] ")))
                frameLines << line;
        }

        showTab(window, "tabDebug");

        auto *trace = window.findChild<QPlainTextEdit *>("txtLog");
        QVERIFY(trace->isVisible());
        // The trace must hold exactly the newest maxViewBlocks frame lines, joined by newlines.
        QCOMPARE(trace->toPlainText(),
                 frameLines.mid(frameLines.size() - MessageLog::maxViewBlocks).join('\n'));
        QScrollBar *bar = trace->verticalScrollBar();
        // A maximum above zero proves the text overflows the view, so being at the end says
        // something.
        QVERIFY(bar->maximum() > 0);
        // QTRY_COMPARE allows the scroll to the end to happen after pending events.
        QTRY_COMPARE(bar->value(), bar->maximum());
        window.logFrame(true, QByteArray::fromHex("0103"));
        // One more frame keeps the block count at the cap, puts the newest line last and keeps the
        // view at the end.
        QCOMPARE(trace->document()->blockCount(), MessageLog::maxViewBlocks);
        QCOMPARE(trace->document()->lastBlock().text(), window.logLines().last());
        QCOMPARE(bar->value(), bar->maximum());
    }

    // The send box's HEX mode outlives a run that never showed the debug tab.
    void hexModeSurvivesARunWithoutTheDebugTab()
    {
        {
            // First run: ticks HEX mode and closes, which saves it.
            MainWindow window;
            window.show();
            showTab(window, "tabDebug");
            QTest::mouseClick(window.findChild<QCheckBox *>("chkHexSend"), Qt::LeftButton);
            window.close();
        }
        {
            // Second run: never shows the debug tab, yet closing must not overwrite the saved HEX
            // mode.
            MainWindow window;
            window.show();
            window.close();
        }
        // Third run: the debug tab, built now, must show HEX mode still ticked.
        MainWindow window;
        showTab(window, "tabDebug");
        QVERIFY(window.findChild<QCheckBox *>("chkHexSend")->isChecked());
    }

    // A refused action is an error line in the events view and on the status
    // line; an ordinary event follows in the normal colour; frames stay out.
    void eventsViewShowsEventsInOrderWithErrorsInRed()
    {
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The events view lives on the main tab and is visible without opening the debug tab.
        auto *events = window.findChild<LineView *>("txtEvents");
        QVERIFY(events->isVisible());
        QVERIFY(window.findChild<QWidget *>("tabMain")->isAncestorOf(events));

        showTab(window, "tabDebug");
        // With no port open, clicking send is refused, which logs an error.
        QTest::mouseClick(window.findChild<QPushButton *>("btnSend"), Qt::LeftButton);
        window.logFrame(true, QByteArray::fromHex("0103"));
        window.appendLog(QStringLiteral("之后的事件 <b>&amp;</b>"));

        // The frame logged after the refusal does not enter the events view, so the refusal is the
        // line just before the last.
        const int last = events->lineCount() - 1;
        const int refused = last - 1;
        QVERIFY2(events->lineText(refused).endsWith(QStringLiteral("] 串口未打开，无法发送")),
                 qPrintable(events->lineText(refused)));
        // The error colour, RGB 180, 35, 24, equals the #b42318 used for the status line.
        QCOMPARE(events->lineColour(refused), QColor(0xb4, 0x23, 0x18));
        // The markup arrives as plain text: the tags and entity are shown, not interpreted.
        QVERIFY(events->lineText(last).endsWith(QStringLiteral("] 之后的事件 <b>&amp;</b>")));
        QVERIFY(events->lineColour(last) != QColor(0xb4, 0x23, 0x18));
        QVERIFY(!events->toPlainText().contains(QStringLiteral("01 03")));
        // The refusal appears in the history exactly once.
        QCOMPARE(window.logLines().filter(QStringLiteral("] 串口未打开，无法发送")).size(), 1);

        auto *status = window.findChild<QLabel *>("labStatus");
        QCOMPARE(status->text(), QStringLiteral("串口未打开，无法发送"));
        QCOMPARE(status->styleSheet(), QStringLiteral("color:#b42318;"));
    }

    void aLongLineDoesNotScrollTheViewsSideways()
    {
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Three hundred characters, enough to give the events view a horizontal range.
        const QString longMessage = QStringLiteral("很长的事件").repeated(60);
        window.appendLog(longMessage);
        // A 200-byte frame gives the trace one very long line.
        window.logFrame(false, QByteArray(200, '\x5a'));
        window.appendLog(QStringLiteral("短事件"));
        QCoreApplication::processEvents();
        auto *events = window.findChild<LineView *>("txtEvents");
        QVERIFY(events->horizontalScrollBar()->maximum() > 0);
        // Although the view can scroll sideways, the later short event leaves it at the left edge.
        QCOMPARE(events->horizontalScrollBar()->value(), 0);
        // The trace wraps its lines: it has nowhere to scroll sideways.
        showTab(window, "tabDebug");
        auto *trace = window.findChild<QPlainTextEdit *>("txtLog");
        QCOMPARE(trace->horizontalScrollBar()->value(), 0);
        // The last block of the trace is laid out on more than one line, showing that it wraps.
        QVERIFY(trace->document()->lastBlock().layout()->lineCount() > 1);
    }

    // Scrolled up to read, the user keeps the place while events come in;
    // back at the end, the view follows the newest again.
    void eventsViewFollowsOnlyFromItsEnd()
    {
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *events = window.findChild<LineView *>("txtEvents");
        // Forty events overflow the view vertically, as the next check confirms.
        for (int i = 0; i < 40; ++i)
            window.appendLog(QStringLiteral("事件 %1").arg(i));
        QScrollBar *bar = events->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        QCOMPARE(bar->value(), bar->maximum());

        // The click gives the view focus so the key press reaches it; focusWidget is used because
        // focus may land on a child widget.
        QTest::mouseClick(events->viewport(), Qt::LeftButton);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
        QCOMPARE(bar->value(), 0);
        // A refused read of all parameters adds an error line; the view must still stay at the
        // top.
        QTest::mouseClick(window.findChild<QPushButton *>("btnReadAll"), Qt::LeftButton);
        window.appendLog(QStringLiteral("之后的事件"));
        QCOMPARE(bar->value(), 0);

        QTest::mouseClick(events->viewport(), Qt::LeftButton);
        // End returns to the bottom, after which new events are followed again.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
        window.appendLog(QStringLiteral("最新的事件"));
        QCOMPARE(bar->value(), bar->maximum());
        QVERIFY(events->lineText(events->lineCount() - 1).endsWith(QStringLiteral("] 最新的事件")));
    }

    // Full, the view drops its oldest line with each new one: the lines a reader
    // scrolled up to stay where they are.
    void aFullEventsViewKeepsTheReadersPlace()
    {
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *events = window.findChild<LineView *>("txtEvents");
        // Fills the view to its cap, so every further event drops the oldest line.
        for (int i = 0; i < MessageLog::maxViewBlocks; ++i)
            window.appendLog(QStringLiteral("事件 %1").arg(i));
        QTest::mouseClick(events->viewport(), Qt::LeftButton);
        // Three pages up scrolls well away from the newest line.
        for (int page = 0; page < 3; ++page)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageUp);
        // Reads the line under point (4, 4) of the viewport, the top visible line.
        const auto topLine = [events] { return events->lineText(events->rowAt(QPoint(4, 4))); };
        const QString readingFrom = topLine();
        // Confirms the view really left the newest line, so the final comparison is not trivially
        // true.
        QVERIFY(!readingFrom.endsWith(QStringLiteral("] 事件 %1").arg(MessageLog::maxViewBlocks - 1)));

        for (int i = 0; i < 3; ++i)
            window.appendLog(QStringLiteral("之后的事件 %1").arg(i));
        QCOMPARE(events->lineCount(), MessageLog::maxViewBlocks);
        // The view stays full while the lines shift up, and the scroll position adjusts so the
        // same line stays on top.
        QCOMPARE(topLine(), readingFrom);
    }

    // A click leaves the trace's cursor inside a line; frames traced while
    // the user is on the main tab still leave the newest lines in sight when
    // the user comes back.
    void traceShowsItsNewestLinesAfterAClickInIt()
    {
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The request and answer of a read of all parameters.
        const auto readAll = [&window](int times) {
            for (int i = 0; i < times; ++i) {
                window.logFrame(true, QByteArray::fromHex("0103000000044409"));
                window.logFrame(false, QByteArray::fromHex("0103080102000000000000aabb"));
            }
        };
        showTab(window, "tabDebug");
        auto *trace = window.findChild<QPlainTextEdit *>("txtLog");
        readAll(20);
        // A click at (60, 8) near the top leaves the cursor inside an early line; that cursor must
        // not hold the view there later.
        QTest::mouseClick(trace->viewport(), Qt::LeftButton, {}, QPoint(60, 8));

        // Frames logged while the main tab is current must still bring the view to its newest
        // lines on return.
        showTab(window, "tabMain");
        readAll(5);
        showTab(window, "tabDebug");

        QScrollBar *bar = trace->verticalScrollBar();
        QCOMPARE(bar->value(), bar->maximum());
        const QTextBlock last = trace->document()->lastBlock();
        // Four pixels above the viewport's bottom edge, the bottom row must show the last block.
        const int bottom = trace->viewport()->height() - 4;
        QCOMPARE(trace->cursorForPosition(QPoint(4, bottom)).block().text(), last.text());
        // The top row is more than two blocks above the last one, so the view is full, not
        // scrolled to a near-empty end.
        QVERIFY(trace->cursorForPosition(QPoint(4, 4)).block().blockNumber() < last.blockNumber() - 2);

        // Scrolled up to read, the user keeps the place.
        QTest::mouseClick(trace->viewport(), Qt::LeftButton);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
        QCOMPARE(bar->value(), 0);
        // One more exchange must not move a reader who scrolled to the top.
        readAll(1);
        QCOMPARE(bar->value(), 0);
    }

    void eventsViewIsCappedLikeTheTrace()
    {
        MainWindow window;
        auto *events = window.findChild<LineView *>("txtEvents");
        for (int i = 0; i < 5001; ++i)
            window.appendLog(QString::number(i));
        QCOMPARE(events->lineCount(), 5000);
        QVERIFY(events->lineText(0).endsWith(QStringLiteral("] 1")));
    }

    void clearingTheEventsLeavesTraceAndHistory()
    {
        MainWindow window;
        showTab(window, "tabDebug");
        auto *events = window.findChild<LineView *>("txtEvents");
        auto *trace = window.findChild<QPlainTextEdit *>("txtLog");
        window.appendLog(QStringLiteral("事件"));
        window.logFrame(false, QByteArray::fromHex("01"));
        const int history = window.logLines().size();

        // The clear button of the events view empties only that view; the trace and the history
        // keep their lines.
        QTest::mouseClick(window.findChild<QPushButton *>("btnClearEvents"), Qt::LeftButton);
        QVERIFY(events->toPlainText().isEmpty());
        QVERIFY(!trace->toPlainText().isEmpty());
        QCOMPARE(window.logLines().size(), history);
    }

    // Folding the view is remembered; new events take no focus from the user.
    void foldedEventsViewStaysFoldedAndNeverTakesTheFocus()
    {
        {
            MainWindow window;
            window.show();
            // The window must be active before a widget in it can take keyboard focus.
            QVERIFY(QTest::qWaitForWindowActive(&window));
            auto *slave = window.findChild<QSpinBox *>("spnSlaveAddr");
            slave->setFocus();
            // QTRY_COMPARE because the focus change may be applied only after events are
            // processed.
            QTRY_COMPARE(QApplication::focusWidget(), slave);
            // Folds the events view; the fold state is then saved on close.
            QTest::mouseClick(window.findChild<QToolButton *>("btnToggleEvents"), Qt::LeftButton);
            QVERIFY(!window.findChild<LineView *>("txtEvents")->isVisible());
            QTest::keyClick(slave, Qt::Key_Return, Qt::ControlModifier); // read all: refused
            QVERIFY(window.logLines().last().endsWith(QStringLiteral("] 串口未打开，无法读取")));
            // The refused read logged a new event, but focus stays on the spin box.
            QCOMPARE(QApplication::focusWidget(), slave);
            window.close();
        }
        // A new window reads the saved state and opens with the view folded; one click unfolds it.
        MainWindow again;
        again.show();
        QVERIFY(QTest::qWaitForWindowExposed(&again));
        QVERIFY(!again.findChild<LineView *>("txtEvents")->isVisible());
        QTest::mouseClick(again.findChild<QToolButton *>("btnToggleEvents"), Qt::LeftButton);
        QVERIFY(again.findChild<LineView *>("txtEvents")->isVisible());
    }

    void statusColoursAndClearing()
    {
        MainWindow window;
        auto *status = window.findChild<QLabel *>("labStatus");
        auto *timer = window.findChild<QTimer *>("statusClearTimer");
        QVERIFY(timer);
        // The status text is cleared by a single-shot timer of 10 seconds.
        QCOMPARE(timer->interval(), 10000);
        QVERIFY(timer->isSingleShot());

        window.showStatus(QStringLiteral("坏了"), true);
        QCOMPARE(status->text(), QStringLiteral("坏了"));
        QCOMPARE(status->styleSheet(), QStringLiteral("color:#b42318;"));
        QVERIFY(timer->isActive());

        // Shortens the timer to 50 ms so the clearing can be seen within QTRY_VERIFY's default
        // timeout, which is shorter than 10 seconds.
        timer->setInterval(50);
        window.showStatus(QStringLiteral("好了"), false);
        // A normal message is grey; after the text is cleared the colour stays grey, not the red
        // of the earlier error.
        QCOMPARE(status->styleSheet(), QStringLiteral("color:#595959;"));
        QTRY_VERIFY(status->text().isEmpty());
        QCOMPARE(status->styleSheet(), QStringLiteral("color:#595959;"));
    }

    void savedConnectionValuesWinOverProductDefaults_data()
    {
        // The slave value is saved as a QVariant so rows can store an int or text.
        QTest::addColumn<QVariant>("savedSlave");
        QTest::addColumn<int>("expectedSlave");
        QTest::newRow("slave 7") << QVariant(7) << 7;
        // 0 and text are ignored in favour of the default of 1; 300 is clamped to the spin box
        // maximum of 255.
        QTest::newRow("slave 0 ignored") << QVariant(0) << 1;
        QTest::newRow("text ignored") << QVariant(QStringLiteral("abc")) << 1;
        QTest::newRow("300 clamped") << QVariant(300) << 255;
    }
    void savedConnectionValuesWinOverProductDefaults()
    {
        QFETCH(QVariant, savedSlave);
        QFETCH(int, expectedSlave);
        {
            // The scope destroys the QSettings object, which writes the values before the window
            // reads them.
            QSettings settings;
            settings.setValue("connection/baud", "9600");
            settings.setValue("connection/slave", savedSlave);
            // No such port exists, yet the window must still take the saved baud rate and slave
            // address.
            settings.setValue("connection/port", "no-such-port");
        }
        MainWindow window;
        QCOMPARE(window.findChild<QComboBox *>("cmbBaud")->currentText(), QStringLiteral("9600"));
        QCOMPARE(window.findChild<QSpinBox *>("spnSlaveAddr")->value(), expectedSlave);
    }

    void geometryAndSplitterSurviveARestart()
    {
        QList<int> sizesBefore;
        {
            MainWindow window;
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            auto *splitter = window.findChild<QSplitter *>("splitterMain");
            splitter->setSizes({300, 700});
            // Sizes are read back after setSizes rather than taken as 300 and 700, because the
            // splitter may adjust the values it is given.
            sizesBefore = splitter->sizes();
            window.close();
        }
        QSettings settings;
        QVERIFY(settings.contains("ui/geometry"));
        QVERIFY(settings.contains("ui/splitter"));
        // Closing writes the connection values and product id even though the test never changed
        // them; these are the defaults.
        QCOMPARE(settings.value("connection/baud").toString(), QStringLiteral("115200"));
        QCOMPARE(settings.value("connection/slave").toInt(), 1);
        QCOMPARE(settings.value("product/id").toString(), QStringLiteral("LMV"));

        MainWindow again;
        again.show();
        QVERIFY(QTest::qWaitForWindowExposed(&again));
        QCOMPARE(again.findChild<QSplitter *>("splitterMain")->sizes(), sizesBefore);
        // The minimum size is 1000×620.
        QCOMPARE(again.minimumSize(), QSize(1000, 620));
    }

    void maximisedWindowReopensMaximised()
    {
        {
            MainWindow window;
            window.showMaximized();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            window.close();
        }
        MainWindow again;
        // The maximised state is restored when the window is constructed, before it is ever shown.
        QVERIFY(again.isMaximized());
    }

    void restoredGeometryIsClampedIntoTheScreen()
    {
        {
            MainWindow window;
            // A geometry far outside any usual screen, saved on close without the window ever
            // being shown.
            window.setGeometry(5000, 4000, 1000, 620);
            window.close();
        }
        MainWindow again;
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        // The restored window's top-left corner must fall within the primary screen's available
        // area.
        QVERIFY(area.contains(again.geometry().topLeft()));
    }
};

// QTEST_MAIN creates the application object and runs every private slot in order. The moc include
// is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
