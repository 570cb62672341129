/*
 * Tests `paramkeys::actionForKey`, which maps a key, its modifiers and the kind of widget with
 * focus to an action and, for selection keys, a zero-based ordinal among writable rows. Each data
 * row states one key combination and the expected result.
 */
#include "core/params/paramkeys.h"

#include <QtTest>

using paramkeys::Action;
using paramkeys::Focus;

// Registers the two enums as metatypes so they can serve as test data columns.
Q_DECLARE_METATYPE(Focus)
Q_DECLARE_METATYPE(Action)

// Which key does what on the main tab, for every kind of focus.
class TestParamKeys : public QObject
{
    Q_OBJECT
private slots:
    void actionForKey_data()
    {
        QTest::addColumn<int>("key");
        // Modifiers are stored as int and turned back into flags in `actionForKey`.
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<Focus>("focus");
        QTest::addColumn<Action>("action");
        QTest::addColumn<int>("ordinal");
        // The ordinal defaults to -1 and is only checked when the action is `SelectWritable`.
        const auto row = [](const char *name, int key, Qt::KeyboardModifiers modifiers, Focus focus,
                            Action action, int ordinal = -1) {
            QTest::newRow(name) << key << int(modifiers) << focus << action << ordinal;
        };
        const Qt::KeyboardModifiers none = Qt::NoModifier;

        // Keys 1 to 9 give ordinals 0 to 8; 0, - and = (or +) go on to 9, 10 and 11.
        row("1 picks the first", Qt::Key_1, none, Focus::Other, Action::SelectWritable, 0);
        row("9 picks the ninth", Qt::Key_9, none, Focus::Other, Action::SelectWritable, 8);
        row("0 picks the tenth", Qt::Key_0, none, Focus::Other, Action::SelectWritable, 9);
        row("- picks the eleventh", Qt::Key_Minus, none, Focus::Other, Action::SelectWritable, 10);
        row("+ picks the twelfth", Qt::Key_Plus, Qt::ShiftModifier, Focus::Other, Action::SelectWritable, 11);
        row("= picks the twelfth", Qt::Key_Equal, none, Focus::Other, Action::SelectWritable, 11);
        // The keypad modifier does not change which row a digit picks.
        row("keypad 3", Qt::Key_3, Qt::KeypadModifier, Focus::Other, Action::SelectWritable, 2);
        row("digit without focus", Qt::Key_2, none, Focus::None, Action::SelectWritable, 1);
        row("digit on a button", Qt::Key_2, none, Focus::Button, Action::SelectWritable, 1);
        // Digits are passed on to text inputs and cell editors, where they are typed.
        row("digit in a spin box", Qt::Key_2, none, Focus::TextInput, Action::Pass);
        row("digit in a cell editor", Qt::Key_2, none, Focus::CellEditor, Action::Pass);
        row("letter", Qt::Key_A, none, Focus::Other, Action::Pass);
        row("* is no selection key", Qt::Key_Asterisk, none, Focus::Other, Action::Pass);

        row("space edits", Qt::Key_Space, none, Focus::Other, Action::EditCurrentValue);
        row("space without focus", Qt::Key_Space, none, Focus::None, Action::EditCurrentValue);
        // Space is passed on when a button or text field has focus, so it still works there.
        row("space presses a button", Qt::Key_Space, none, Focus::Button, Action::Pass);
        row("space in a text field", Qt::Key_Space, none, Focus::TextInput, Action::Pass);
        row("space in a cell editor", Qt::Key_Space, none, Focus::CellEditor, Action::Pass);

        row("Ctrl+Return in a spin box", Qt::Key_Return, Qt::ControlModifier, Focus::TextInput,
            Action::ReadAll);
        row("Ctrl+keypad Enter", Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier, Focus::Other,
            Action::ReadAll);
        row("Alt+Return in a spin box", Qt::Key_Return, Qt::AltModifier, Focus::TextInput,
            Action::WriteParams);
        row("Alt+Return without focus", Qt::Key_Return, Qt::AltModifier, Focus::None, Action::WriteParams);
        row("Alt+Return on a button", Qt::Key_Return, Qt::AltModifier, Focus::Button, Action::WriteParams);
        // With both Ctrl and Alt held, the read action wins.
        row("Ctrl wins over Alt", Qt::Key_Return, Qt::ControlModifier | Qt::AltModifier, Focus::Other,
            Action::ReadAll);
        row("plain Return", Qt::Key_Return, none, Focus::Other, Action::Pass);
        row("Shift+Return", Qt::Key_Return, Qt::ShiftModifier, Focus::Other, Action::Pass);
        // A cell editor gets Ctrl+Return passed on, unlike a spin box.
        row("Ctrl+Return in a cell editor", Qt::Key_Return, Qt::ControlModifier, Focus::CellEditor,
            Action::Pass);
    }
    void actionForKey()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(Focus, focus);
        QFETCH(Action, action);
        QFETCH(int, ordinal);
        const paramkeys::KeyAction got =
            paramkeys::actionForKey(key, Qt::KeyboardModifiers(modifiers), focus);
        // Actions are compared as int.
        QCOMPARE(int(got.action), int(action));
        if (action == Action::SelectWritable)
            QCOMPARE(got.ordinal, ordinal);
    }
};

// Runs without creating an application object.
QTEST_APPLESS_MAIN(TestParamKeys)
#include "tst_paramkeys.moc"
