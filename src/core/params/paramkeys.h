#pragma once

#include <Qt>

// The keyboard path of the parameter table on the main tab: digits pick a
// writable parameter, space opens its editor, Ctrl+Enter reads all and
// Alt+Enter writes. Which key does what, decided without a widget.
namespace paramkeys {

// Where the keyboard focus is, as far as these keys care.
enum class Focus {
    None,       // no widget has the focus
    CellEditor, // an editor open inside the parameter table: it keeps every key
    TextInput,  // text field, text editor or spin box: it keeps all but Ctrl/Alt+Enter
    Button,     // push button or check box: space presses it
    Other,
};

enum class Action { Pass, ReadAll, WriteParams, EditCurrentValue, SelectWritable };

struct KeyAction
{
    Action action = Action::Pass;
    int ordinal = -1; // SelectWritable: the writable field, counted from 0
};

// Pass leaves the key to its widget; every other action consumes it.
KeyAction actionForKey(int key, Qt::KeyboardModifiers modifiers, Focus focus);

// "1"…"9" → 0…8, "0" → 9, "-" → 10, "+" and "=" → 11; -1 for any other key.
int writableOrdinalForKey(int key);

} // namespace paramkeys
