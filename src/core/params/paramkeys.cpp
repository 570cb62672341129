/*
 * Decides what a key press does to the parameter table from the key, its modifiers and where the
 * focus lies. The cell editor keeps every key, Ctrl or Alt with Enter works from any other focus,
 * and space and the ordinal keys act only outside text inputs.
 */
#include "core/params/paramkeys.h"

namespace paramkeys {

int writableOrdinalForKey(int key)
{
    if (key >= Qt::Key_1 && key <= Qt::Key_9)
        return key - Qt::Key_1;
    switch (key) {
    case Qt::Key_0:
        return 9;
    case Qt::Key_Minus:
        return 10;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        return 11;
    default:
        return -1;
    }
}

KeyAction actionForKey(int key, Qt::KeyboardModifiers modifiers, Focus focus)
{
    if (focus == Focus::CellEditor)
        return {};
    // Before the text-input test, so both work from a spin box too.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // Ctrl is tested first, so Ctrl+Alt+Enter reads all.
        if (modifiers & Qt::ControlModifier)
            return {Action::ReadAll};
        if (modifiers & Qt::AltModifier)
            return {Action::WriteParams};
        return {};
    }
    if (focus == Focus::TextInput)
        return {};
    if (key == Qt::Key_Space)
        return focus == Focus::Button ? KeyAction{} : KeyAction{Action::EditCurrentValue};
    const int ordinal = writableOrdinalForKey(key);
    if (ordinal >= 0)
        return {Action::SelectWritable, ordinal};
    return {};
}

} // namespace paramkeys
