/*
 * Drives the parameter table of a shown, active main window with real key events sent to whichever
 * widget has the focus, and checks what the table, the ParamStore behind it and the status and
 * hint labels do. openWindow builds a fresh window and caches the table, ParamTable and ParamStore
 * pointers the helpers use. init removes the settings file and calls it; cleanup destroys the
 * window and deletes any product file a test wrote, so each test starts from the same products. A
 * row counts as marked only when every cell has the edit background and the store reports it
 * edited, and as clean only when no cell has a brush and the store agrees.
 */
#include "gui/params/paramtable.h"
#include "support/windowdriver.h"
#include "core/params/paramstore.h"

using namespace windowdriver;

// Editing the parameter table as a user does, on the shown window: the
// selection keys, space, the Ctrl/Alt+Enter shortcuts, committed edits and
// their marks.
class TestParamEditing : public QObject
{
    Q_OBJECT

    QScopedPointer<MainWindow> window;
    // Set by openWindow; they are valid only while the current window lives.
    QTableWidget *table = nullptr;
    ParamTable *params = nullptr;
    ParamStore *store = nullptr;

    // Product definitions are read from this folder beside the test binary.
    static QString productsDir() { return QCoreApplication::applicationDirPath() + "/products"; }

    // Scans column 0 for the name; an unknown name stops the run through qFatal.
    int rowOf(const QString &name) const
    {
        for (int row = 0; row < table->rowCount(); ++row) {
            if (table->item(row, 0)->text() == name)
                return row;
        }
        qFatal("no row %s", qPrintable(name));
    }

    // With no current row, -1, the name is empty.
    QString currentName() const
    {
        const int row = table->currentRow();
        return row < 0 ? QString() : table->item(row, 0)->text();
    }

    QString hint() const { return widget<QLabel>(*window, "labParamHint")->text(); }
    QLabel *status() const { return widget<QLabel>(*window, "labStatus"); }

    // The key goes where a user's key goes: to the widget with the focus.
    static void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // Sending to the focus widget rather than to the table checks where the key really goes.
        QWidget *target = QApplication::focusWidget();
        QVERIFY(target);
        QTest::keyClick(target, Qt::Key(key), modifiers);
    }

    static void focusOn(QWidget *widget)
    {
        widget->setFocus();
        // The focus change can land only after events are processed, so the check retries.
        QTRY_COMPARE(QApplication::focusWidget(), widget);
    }

    // The cell's open editor, or null when none is open for it.
    QWidget *editorOf(int row, int column) const
    {
        return table->indexWidget(table->model()->index(row, column));
    }

    // Both the look and the store must agree: every cell with the edit color and the row edited in
    // the store.
    bool marked(int row) const
    {
        for (int column = 0; column < table->columnCount(); ++column) {
            if (table->item(row, column)->background() != QBrush(QColor(0xFF, 0xF4, 0xD6)))
                return false;
        }
        return store->isEdited(row);
    }

    // The opposite of marked: no cell has any brush, and the store has no edit for the row.
    bool clean(int row) const
    {
        for (int column = 0; column < table->columnCount(); ++column) {
            if (table->item(row, column)->background().style() != Qt::NoBrush)
                return false;
        }
        return !store->isEdited(row);
    }

    // Opens the cell's editor, types the keys into it and commits with Return.
    void editCell(int row, int column, const QString &keys)
    {
        // The editor takes the focus as it opens, so the focus widget is taken for the editor, and
        // it must sit inside the table's viewport.
        table->setCurrentCell(row, column);
        table->editItem(table->item(row, column));
        QWidget *editor = QApplication::focusWidget();
        QVERIFY(editor && table->viewport()->isAncestorOf(editor));
        // Selecting first makes the typed keys replace the old text; a drop-down gets the keys as
        // a search instead, so typing 9 in the baud box picks 9600.
        if (auto *line = qobject_cast<QLineEdit *>(editor))
            line->selectAll();
        QTest::keyClicks(editor, keys);
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_VERIFY(!editorOf(row, column)); // the commit is queued
    }

    void openWindow()
    {
        // reset destroys any earlier window before the cached pointers are refreshed.
        window.reset(new MainWindow);
        table = widget<QTableWidget>(*window, "tblParams");
        params = window->findChild<ParamTable *>();
        QVERIFY(params);
        store = window->findChild<ParamStore *>();
        QVERIFY(store);
        // Shortcuts and focus only behave as for a user in a shown, active window.
        window->show();
        QVERIFY(QTest::qWaitForWindowActive(window.data()));
    }

private slots:
    void initTestCase() { appidentity::applyToApplication(); }
    void init()
    {
        QFile::remove(QSettings().fileName());
        // Every test gets a freshly built window.
        openWindow();
    }
    void cleanup()
    {
        window.reset();
        // Removes a product file a test wrote, so later windows do not load it.
        QDir(productsDir()).removeRecursively();
    }

    // Keys pick writable rows by position: 1 to 9 first, then 0, '-' and '=' go on as the tenth to
    // twelfth; Shift with '+' lands on the same row as '=', and keypad 4 picks the fourth row like
    // the main 4.
    void selectionKeysPickWritableRows_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("name");
        QTest::newRow("1") << int(Qt::Key_1) << 0 << "测距开关";
        QTest::newRow("2") << int(Qt::Key_2) << 0 << "从机地址";
        QTest::newRow("3") << int(Qt::Key_3) << 0 << "波特率";
        QTest::newRow("9") << int(Qt::Key_9) << 0 << "OUT2 高阈值";
        QTest::newRow("0") << int(Qt::Key_0) << 0 << "模拟量起点";
        QTest::newRow("-") << int(Qt::Key_Minus) << 0 << "模拟量终点";
        QTest::newRow("+") << int(Qt::Key_Plus) << int(Qt::ShiftModifier) << "输出延时";
        QTest::newRow("=") << int(Qt::Key_Equal) << 0 << "输出延时";
        QTest::newRow("keypad 4") << int(Qt::Key_4) << int(Qt::KeypadModifier) << "OUT1 模式";
    }
    void selectionKeysPickWritableRows()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, name);
        // The focus starts in the baud box, proving the key is taken from it: the table gets the
        // focus and the value column, and the baud choice stays 115200.
        focusOn(widget(*window, "cmbBaud"));
        press(key, Qt::KeyboardModifiers(modifiers));
        QCOMPARE(currentName(), name);
        QCOMPARE(table->currentColumn(), ParamTable::valueColumn);
        QCOMPARE(QApplication::focusWidget(), table);
        QCOMPARE(widget<QComboBox>(*window, "cmbBaud")->currentText(), QStringLiteral("115200"));
    }

    // Three writable fields: key 5 finds none. It is still taken, so the baud
    // box with the focus does not jump to 57600 as it does on the debug tab.
    void keyBeyondTheWritableFieldsIsConsumed()
    {
        // A product with four fields, one of them read-only, so only three keys select anything.
        QDir().mkpath(productsDir());
        QFile file(productsDir() + "/tiny.json");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(R"({"id":"tiny","displayName":"小产品","protocol":{"registersTotal":4},
            "fields":[{"id":"a","name":"甲","address":0,"access":"rw"},
                      {"id":"r","name":"只读","address":1,"access":"ro"},
                      {"id":"b","name":"乙","address":2,"access":"rw"},
                      {"id":"c","name":"丙","address":3,"access":"rw"}]})");
        file.close();
        // A second window is needed to load the new product file; openWindow drops the one init
        // built.
        openWindow();
        QCOMPARE(table->rowCount(), 4);
        auto *baud = widget<QComboBox>(*window, "cmbBaud");

        focusOn(baud);
        // Key 3 picks the third writable field, skipping the read-only one at address 1.
        press(Qt::Key_3);
        QCOMPARE(currentName(), QStringLiteral("丙"));
        focusOn(baud);
        // Key 5 finds no fifth writable field; the selection stays and the baud box keeps its
        // value.
        press(Qt::Key_5);
        QCOMPARE(baud->currentText(), QStringLiteral("115200"));
        QCOMPARE(currentName(), QStringLiteral("丙"));

        // On tab index 1 the digits are no selection keys, so the baud box's own key search moves
        // it to 57600.
        widget<QTabWidget>(*window, "tabWidget")->setCurrentIndex(1);
        focusOn(baud);
        press(Qt::Key_5);
        QCOMPARE(baud->currentText(), QStringLiteral("57600"));
    }

    void spaceOpensTheEditorOfTheCurrentRow_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("editorClass");
        // The baud row edits through a drop-down, the delay row through a line edit.
        QTest::newRow("baud row: drop-down") << int(Qt::Key_3) << "QComboBox";
        QTest::newRow("delay row: text") << int(Qt::Key_Equal) << "QLineEdit";
    }
    void spaceOpensTheEditorOfTheCurrentRow()
    {
        QFETCH(int, key);
        QFETCH(QString, editorClass);
        focusOn(table);
        press(key);
        press(Qt::Key_Space);
        QWidget *editor = editorOf(table->currentRow(), ParamTable::valueColumn);
        QVERIFY(editor);
        QCOMPARE(QApplication::focusWidget(), editor);
        QVERIFY2(editor->inherits(qPrintable(editorClass)), editor->metaObject()->className());
        QCOMPARE(table->currentColumn(), ParamTable::valueColumn);
    }

    // The window goes while a typed value waits in an open editor: the editor
    // commits as the widgets are torn down, and no edit handler may run then.
    void closingWithAnOpenEditorRunsNoEditHandler_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("text editor") << int(Qt::Key_1);
        QTest::newRow("baud editor") << int(Qt::Key_3);
    }
    void closingWithAnOpenEditorRunsNoEditHandler()
    {
        QFETCH(int, key);
        focusOn(table);
        press(key);
        press(Qt::Key_Space);
        QWidget *editor = QApplication::focusWidget();
        QVERIFY(editor && table->viewport()->isAncestorOf(editor));
        // Typing leaves an uncommitted value waiting in the editor.
        QTest::keyClicks(editor, QStringLiteral("9"));
        QPointer<QWidget> watched(editor);

        // The test passes only if the window can be torn down with the editor still holding a
        // value.
        window.reset();

        // The editor went with the window.
        QVERIFY(watched.isNull());
    }

    void spaceOnAReadOnlyRowIsRefused()
    {
        // A read-only row made current on its name column.
        const int row = rowOf(QStringLiteral("固件版本"));
        table->setCurrentCell(row, 0);
        focusOn(table);
        press(Qt::Key_Space);
        QVERIFY(!editorOf(row, ParamTable::valueColumn));
        QCOMPARE(QApplication::focusWidget(), table);
        QCOMPARE(status()->text(), QStringLiteral("「固件版本」是只读参数，不能改"));
        // Refusals are shown in red.
        QCOMPARE(status()->styleSheet(), QStringLiteral("color:#b42318;"));
    }

    // The baud box would open its list on space; the key is taken instead.
    void spaceWithoutACurrentRowExplains()
    {
        // No row is current yet in a fresh window.
        QCOMPARE(table->currentRow(), -1);
        focusOn(widget(*window, "cmbBaud"));
        press(Qt::Key_Space);
        // No popup list opened from the baud box.
        QVERIFY(!QApplication::activePopupWidget());
        QCOMPARE(status()->text(), QStringLiteral("先用数字键选参数，再按空格改值"));
        // A hint is gray, unlike the red refusals.
        QCOMPARE(status()->styleSheet(), QStringLiteral("color:#595959;"));
    }

    void spaceOnAButtonPressesIt()
    {
        // Space still presses a focused button; the read is refused because the port is closed.
        focusOn(widget(*window, "btnReadAll"));
        press(Qt::Key_Space);
        QCOMPARE(eventTexts(*window).last(), QStringLiteral("串口未打开，无法读取"));
    }

    // Both run their slot once, even from a spin box; the port is closed, so
    // each slot's first refusal shows that it ran.
    void enterShortcutsWorkFromASpinBox_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("refusal");
        // Ctrl with Return or keypad Enter reads, Alt alone writes, and Ctrl with Alt together
        // reads.
        QTest::newRow("Ctrl+Return reads")
            << int(Qt::Key_Return) << int(Qt::ControlModifier) << "串口未打开，无法读取";
        QTest::newRow("Ctrl+keypad Enter reads")
            << int(Qt::Key_Enter) << int(Qt::ControlModifier | Qt::KeypadModifier) << "串口未打开，无法读取";
        QTest::newRow("Alt+Return writes")
            << int(Qt::Key_Return) << int(Qt::AltModifier) << "串口未打开，无法写入";
        QTest::newRow("Ctrl+Alt+Return reads")
            << int(Qt::Key_Return) << int(Qt::ControlModifier | Qt::AltModifier) << "串口未打开，无法读取";
    }
    void enterShortcutsWorkFromASpinBox()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, refusal);
        // Counting log lines first shows exactly one new line, so the slot ran once.
        const int linesBefore = window->logLines().size();
        focusOn(widget(*window, "spnSlaveAddr"));
        press(key, Qt::KeyboardModifiers(modifiers));
        QCOMPARE(window->logLines().mid(linesBefore).size(), 1);
        QCOMPARE(eventTexts(*window).last(), refusal);
        QCOMPARE(status()->text(), refusal);
        QCOMPARE(status()->styleSheet(), QStringLiteral("color:#b42318;"));
    }

    void digitGoesIntoTheSpinBox()
    {
        auto *slave = widget<QSpinBox>(*window, "spnSlaveAddr");
        focusOn(slave);
        // With the text selected, the digit replaces it and the value becomes exactly 3.
        slave->selectAll();
        press(Qt::Key_3);
        QCOMPARE(slave->value(), 3);
        // The digit went into the spin box and selected no table row.
        QCOMPARE(table->currentRow(), -1);
    }

    // An open cell editor keeps every key: digits are typed, Ctrl+Return reads nothing.
    void openCellEditorKeepsItsKeys()
    {
        const int row = rowOf(QStringLiteral("输出延时"));
        focusOn(table);
        // '=' selects the output delay row, then space opens its text editor.
        press(Qt::Key_Equal);
        press(Qt::Key_Space);
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY(editor);
        editor->selectAll();
        // Inside the editor, 7 is typed instead of selecting the seventh writable row.
        press(Qt::Key_7);
        QCOMPARE(editor->text(), QStringLiteral("7"));
        QCOMPARE(currentName(), QStringLiteral("输出延时"));
        // Ctrl+Return commits the editor; the table then shows 7 and no read was attempted.
        press(Qt::Key_Return, Qt::ControlModifier);
        QTRY_COMPARE(table->item(row, 1)->text(), QStringLiteral("7"));
        QVERIFY(!logHas(*window, QStringLiteral("串口未打开，无法读取")));
    }

    // Only a changed value column marks a row: typing "--" into a never-read delay that already
    // shows "--" changes nothing, and edits in the name or unit column change only their text.
    void committedEditsMarkOnlyChangedValues_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("marks");
        QTest::newRow("value typed") << "输出延时" << 1 << "250"
                                     << "250" << true;
        // Typing 9 in the baud drop-down picks 9600.
        QTest::newRow("baud from the drop-down") << "波特率" << 1 << "9"
                                                 << "9600" << true;
        // Any text is accepted when edited; it is checked only when it is encoded.
        QTest::newRow("any text is kept") << "距离偏移量" << 1 << "abc"
                                          << "abc" << true;
        QTest::newRow("unchanged text") << "输出延时" << 1 << "--"
                                        << "--" << false;
        QTest::newRow("name column") << "输出延时" << 0 << "X"
                                     << "X" << false;
        QTest::newRow("unit column") << "输出延时" << 2 << "s"
                                     << "s" << false;
    }
    void committedEditsMarkOnlyChangedValues()
    {
        QFETCH(QString, name);
        QFETCH(int, column);
        QFETCH(QString, keys);
        QFETCH(QString, text);
        QFETCH(bool, marks);
        const int row = rowOf(name);
        editCell(row, column, keys);
        QCOMPARE(table->item(row, column)->text(), text);
        if (marks) {
            QVERIFY(marked(row));
            QCOMPARE(hint(), QStringLiteral("已修改 1 个参数，点「写入参数」一次性下发到设备"));
        } else {
            QVERIFY(clean(row));
            QVERIFY(store->editedRows().isEmpty());
            // With nothing edited, the hint stays in its unread state.
            QCOMPARE(hint(), QStringLiteral("尚未读取"));
        }
    }

    void hintCountsEachModifiedRowOnce()
    {
        editCell(rowOf(QStringLiteral("输出延时")), 1, QStringLiteral("250"));
        editCell(rowOf(QStringLiteral("从机地址")), 1, QStringLiteral("3"));
        QCOMPARE(hint(), QStringLiteral("已修改 2 个参数，点「写入参数」一次性下发到设备"));
        // Editing a row that is already edited again keeps the count at 2.
        editCell(rowOf(QStringLiteral("输出延时")), 1, QStringLiteral("300"));
        QCOMPARE(hint(), QStringLiteral("已修改 2 个参数，点「写入参数」一次性下发到设备"));
        QCOMPARE(store->editedRows().size(), 2);
    }

    void programWritesMarkNothing()
    {
        const int row = rowOf(QStringLiteral("输出延时"));
        // A value set by the program counts as no user edit.
        params->setValueText(row, QStringLiteral("500"));
        // 36 registers, all zero except 24, which the delay row shows.
        QList<quint16> registers = QVector<quint16>(36, 0).toList();
        registers[24] = 42;
        // The device's values replace the table's, so the program's 500 becomes 42 and no mark
        // appears.
        store->takeDeviceValues(registers, {});
        QCOMPARE(table->item(row, 1)->text(), QStringLiteral("42"));
        QVERIFY(clean(row));
        QVERIFY(store->editedRows().isEmpty());
        QCOMPARE(hint(), QStringLiteral("尚未读取"));
    }

    // raw is the encoded register value: spaces around " 12 " are trimmed to 12, the baud rate
    // encodes as the rate itself, the scaled field turns -1 into -100000, and a never-read "--"
    // fails with the message and leaves encoded at 0.
    void validateAndEncodeTakesTheEditedText_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint32>("raw");
        QTest::addColumn<QString>("error");
        QTest::newRow("padded slave address") << "从机地址"
                                              << " 12 " << 12 << "";
        QTest::newRow("baud") << "波特率"
                              << "115200" << 115200 << "";
        QTest::newRow("scaled") << "模拟量 K"
                                << "-1" << -100000 << "";
        QTest::newRow("never read") << "从机地址"
                                    << "--" << 0 << "「从机地址」的值必须是非负整数";
    }
    void validateAndEncodeTakesTheEditedText()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(qint32, raw);
        QFETCH(QString, error);
        const int row = rowOf(name);
        // edit stores the text as the user's edit; validateAndEncode returns true only when it
        // sets no message.
        QVERIFY(store->edit(row, text));
        qint32 encoded = 0;
        QString message;
        QCOMPARE(store->validateAndEncode(row, &encoded, &message), error.isEmpty());
        QCOMPARE(message, error);
        QCOMPARE(encoded, raw);
    }
};

QTEST_MAIN(TestParamEditing)
#include "tst_paramediting.moc"
