/*
 * Checks the parameter table of a newly built MainWindow before any device is read. It covers the
 * header and row texts, the red colour and missing edit flag of read-only rows, the edit tooltips,
 * the combo delegate on the baud row, and the register list on the debug tab. One window is
 * created in initTestCase and shared by every test slot, so a test that switches tabs switches
 * back. rowOf finds a row by the exact name in column 0.
 */
#include "gui/appidentity.h"
#include "gui/params/baudcombodelegate.h"
#include "gui/params/onelineitemdelegate.h"
#include "gui/window/mainwindow.h"
#include "support/windowdriver.h"

#include <QtTest>
#include <QtWidgets>

// The parameter table built from the built-in product, as the user sees it.
class TestParamTable : public QObject
{
    Q_OBJECT

    MainWindow *window = nullptr;
    // Found by the object name "tblParams" inside the window built in initTestCase.
    QTableWidget *table = nullptr;

    // Scans column 0 in order and returns the first row whose text equals name exactly, or -1 when
    // no row carries that name; rowTexts checks for -1 before using the result.
    int rowOf(const QString &name) const
    {
        for (int row = 0; row < table->rowCount(); ++row) {
            if (table->item(row, 0)->text() == name)
                return row;
        }
        return -1;
    }

private slots:
    void initTestCase()
    {
        // Runs before the window is constructed, so the window is built under the application
        // identity the tests expect.
        appidentity::applyToApplication();
        window = new MainWindow;
        table = window->findChild<QTableWidget *>("tblParams");
    }
    void cleanupTestCase() { delete window; }

    void columnsAndRows()
    {
        // 18 rows and five columns: name, value, unit/hint, registers and access.
        QCOMPARE(table->rowCount(), 18);
        QCOMPARE(table->columnCount(), 5);
        QStringList headers;
        for (int column = 0; column < 5; ++column)
            headers << table->horizontalHeaderItem(column)->text();
        QCOMPARE(headers, (QStringList{"参数", "值", "单位/说明", "寄存器", "权限"}));
        QVERIFY(!table->verticalHeader()->isVisible());
        // The row height must exceed one text line, which leaves padding around each cell's text.
        QVERIFY(table->verticalHeader()->defaultSectionSize() > table->fontMetrics().height());
        QCOMPARE(table->columnWidth(1), 140);
        QCOMPARE(table->horizontalHeader()->sectionResizeMode(0), QHeaderView::Stretch);
        QCOMPARE(table->horizontalHeader()->sectionResizeMode(3), QHeaderView::ResizeToContents);
    }

    // Each data row gives a field name and the texts expected in columns 2 to 4. The register
    // column shows one address for a one-word field, such as 0, and first~last for a two-word
    // field, such as distance at 2~3.
    void rowTexts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("unitAndHint");
        QTest::addColumn<QString>("registers");
        QTest::addColumn<QString>("access");
        QTest::newRow("version") << "固件版本"
                                 << ""
                                 << "0"
                                 << "只读";
        QTest::newRow("distance") << "实测距离"
                                  << "mm"
                                  << "2~3"
                                  << "只读";
        QTest::newRow("slave") << "从机地址"
                               << "1~255"
                               << "5"
                               << "读写";
        QTest::newRow("baud") << "波特率"
                              << "bps"
                              << "6~7"
                              << "读写";
        QTest::newRow("out1_low") << "OUT1 低阈值"
                                  << "mm"
                                  << "10~11"
                                  << "读写";
        QTest::newRow("offset") << "距离偏移量"
                                << "mm（可填负数）"
                                << "26~27"
                                << "读写";
        QTest::newRow("ana_k") << "模拟量 K"
                               << "系数（小数，可负；寄存器按 ×100000 存储）"
                               << "32~33"
                               << "读写";
    }
    void rowTexts()
    {
        QFETCH(QString, name);
        QFETCH(QString, unitAndHint);
        QFETCH(QString, registers);
        QFETCH(QString, access);
        const int row = rowOf(name);
        QVERIFY(row >= 0);
        // Before any read, every value cell shows the placeholder "--".
        QCOMPARE(table->item(row, 1)->text(), QStringLiteral("--"));
        QCOMPARE(table->item(row, 2)->text(), unitAndHint);
        QCOMPARE(table->item(row, 3)->text(), registers);
        QCOMPARE(table->item(row, 4)->text(), access);
    }

    void readOnlyRowsAreRedAndNotEditable()
    {
        // For each of the three read-only fields, every column of the row uses the foreground
        // (0xDC, 0x3C, 0x3C), and the value cell has neither the ItemIsEditable flag nor an edit
        // tooltip.
        for (const char *name : {"固件版本", "错误码", "实测距离"}) {
            const int row = rowOf(QString::fromUtf8(name));
            for (int column = 0; column < 5; ++column)
                QCOMPARE(table->item(row, column)->foreground().color(), QColor(0xDC, 0x3C, 0x3C));
            QVERIFY(!(table->item(row, 1)->flags() & Qt::ItemIsEditable));
            QVERIFY(table->item(row, 1)->toolTip().isEmpty());
        }
        const int writable = rowOf(QStringLiteral("输出延时"));
        QVERIFY(table->item(writable, 1)->flags() & Qt::ItemIsEditable);
        // A writable row sets no foreground brush at all, so it keeps the default text colour
        // instead of an explicit one.
        QCOMPARE(table->item(writable, 0)->foreground().style(), Qt::NoBrush);
        QCOMPARE(table->item(writable, 1)->toolTip(),
                 QStringLiteral("双击改值，然后点「写入参数」一次性下发"));
    }

    void doubleClickOnAReadOnlyValueOpensNoEditor()
    {
        // The window is shown and exposed first, so the double-click lands on a painted cell at
        // its visual rectangle.
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        const int row = rowOf(QStringLiteral("固件版本"));
        const QRect cell = table->visualItemRect(table->item(row, 1));
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, cell.center());
        // An opened editor would be a QLineEdit child of the table; finding none means the
        // double-click started no edit.
        QVERIFY(!table->findChild<QLineEdit *>());
    }

    void scaledRowsCarryTheFactorTooltip()
    {
        // Both scaled fields share one tooltip, which says the decimal typed is multiplied by
        // 100000 when it is written.
        for (const char *name : {"模拟量 K", "模拟量 B"}) {
            const int row = rowOf(QString::fromUtf8(name));
            QCOMPARE(table->item(row, 1)->toolTip(), QStringLiteral("双击填小数，写入时自动 ×100000 后下发"));
        }
    }

    void onlyTheBaudRowHasTheDropDown()
    {
        const int baudRow = rowOf(QStringLiteral("波特率"));
        // Every row is checked, so the combo delegate must be set on the baud row alone and not on
        // the whole table.
        for (int row = 0; row < table->rowCount(); ++row)
            QCOMPARE(qobject_cast<BaudComboDelegate *>(table->itemDelegateForRow(row)) != nullptr,
                     row == baudRow);
        QCOMPARE(table->item(baudRow, 1)->toolTip(),
                 QStringLiteral("双击从下拉列表选择，然后点「写入参数」下发"));
    }

    // selected is the expected combo index among the 10 rates: 9600 is index 3 and 115200 is index
    // 9, and spaces around the text are tolerated. An unlisted rate or the never-read "--" selects
    // nothing (-1) and sets a warning tooltip that quotes the cell text.
    void baudDropDown_data()
    {
        QTest::addColumn<QString>("cellText");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QString>("toolTip");
        QTest::newRow("standard rate") << "9600" << 3 << "";
        QTest::newRow("padded standard rate") << " 115200 " << 9 << "";
        QTest::newRow("not a standard rate")
            << "250000" << -1 << "设备当前值 250000 不是标准档位，请重新选择";
        QTest::newRow("never read") << "--" << -1 << "设备当前值 -- 不是标准档位，请重新选择";
    }
    void baudDropDown()
    {
        QFETCH(QString, cellText);
        QFETCH(int, selected);
        QFETCH(QString, toolTip);
        const int row = rowOf(QStringLiteral("波特率"));
        QAbstractItemDelegate *delegate = table->itemDelegateForRow(row);
        QTableWidgetItem *item = table->item(row, 1);
        // Blocks the table's own signals, such as itemChanged, while the test writes the cell text
        // directly.
        const QSignalBlocker blocker(table);
        item->setText(cellText);
        const QModelIndex index = table->model()->index(row, 1);
        // The editor is created by hand instead of by a double-click, and QScopedPointer deletes
        // it at the end of each data row.
        QScopedPointer<QWidget> editor(
            delegate->createEditor(table->viewport(), QStyleOptionViewItem(), index));
        auto *combo = qobject_cast<QComboBox *>(editor.data());
        QVERIFY(combo);
        QCOMPARE(combo->count(), 10);
        QVERIFY(!combo->isEditable());
        delegate->setEditorData(combo, index);
        QCOMPARE(combo->currentIndex(), selected);
        QCOMPARE(combo->toolTip(), toolTip);

        // Writing back with nothing selected (-1) leaves the cell text unchanged; with a match,
        // the cell takes the combo's text.
        delegate->setModelData(combo, table->model(), index);
        QCOMPARE(item->text(), selected >= 0 ? combo->currentText() : cellText);
        // Index 0 holds 1200, so choosing it must overwrite the cell whatever it held before.
        combo->setCurrentIndex(0);
        delegate->setModelData(combo, table->model(), index);
        QCOMPARE(item->text(), QStringLiteral("1200"));
    }

    // The table's cells are painted by a leaner delegate: plain, coloured
    // and too long cells look as the style paints them, and so do the
    // selected, current and checkable ones it leaves to the style.
    void cellsLookAsTheStyleDrawsThem()
    {
        // A standalone 3×3 table, separate from the window's, grabbed once with the default
        // delegate as the reference image.
        QTableWidget cells(3, 3);
        // The last column is narrowed so that the long hint text in cell (1,2) does not fit.
        cells.setColumnWidth(2, 60);
        const QStringList texts{
            QStringLiteral("最小量程"), QStringLiteral("0.001 m"),
            QStringLiteral("读写"),     QStringLiteral("--"),
            QStringLiteral("只读"),     QStringLiteral("双击改值，然后点「写入参数」一次性下发")};
        // Fills the cells row by row, since i/3 is the row and i%3 the column, so the six texts
        // fill rows 0 and 1.
        for (int i = 0; i < texts.size(); ++i)
            cells.setItem(i / 3, i % 3, new QTableWidgetItem(texts.at(i)));
        cells.item(0, 1)->setForeground(QColor(220, 60, 60));
        cells.item(1, 0)->setBackground(QColor(255, 244, 214));
        auto *checkable = new QTableWidgetItem(QStringLiteral("勾选"));
        checkable->setCheckState(Qt::Checked);
        // Puts a checked item in row 2, column 0 to cover the check-box painting path.
        cells.setItem(2, 0, checkable);
        cells.setCurrentCell(1, 1);
        cells.item(0, 2)->setSelected(true);
        cells.show();
        QVERIFY(QTest::qWaitForWindowExposed(&cells));
        // With focus set, the current and selected cells paint in their focused state in both
        // grabs.
        cells.setFocus();

        const QImage styled = cells.grab().toImage();
        // The same widget is grabbed again after the delegate is swapped, and the two images must
        // match pixel for pixel.
        cells.setItemDelegate(new OneLineItemDelegate(&cells));
        QCOMPARE(cells.grab().toImage(), styled);
    }

    void frameBuilderListsEveryField()
    {
        windowdriver::showTab(*window, "tabDebug");
        auto *combo = window->findChild<QComboBox *>("cmbFrameReg");
        // 19 entries: a custom-address entry at index 0 with data -1, then, by count, one entry
        // for each of the 18 table rows. Index 6 is the baud field, whose item data 6 is its first
        // register address.
        QCOMPARE(combo->count(), 19);
        QCOMPARE(combo->itemText(0), QStringLiteral("自定义（手填地址）"));
        QCOMPARE(combo->itemData(0).toInt(), -1);
        QCOMPARE(combo->itemText(6), QStringLiteral("波特率  0x06-0x07"));
        QCOMPARE(combo->itemData(6).toInt(), 6);
        QCOMPARE(combo->currentIndex(), 0);
        // Switches back so that later test slots see the main tab in the shared window.
        windowdriver::showTab(*window, "tabMain");
    }
};

// Expands to a main() that creates the QApplication the widgets need and runs each private slot in
// order.
QTEST_MAIN(TestParamTable)
#include "tst_paramtable.moc"
