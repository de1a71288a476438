/*
 * Maps one key press to a main-window command. Ctrl+Shift+O is checked first; then the table's
 * rows are tried in order until one matches, and None is the result when no row matches.
 */
#include "app/KeyboardMap.h"

KeyCommand MatchKey(int key, Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons) {
    // The keypad flag tells where a key is, it is no modifier that the user holds.
    const Qt::KeyboardModifiers held = modifiers & ~Qt::KeypadModifier;
    // Ctrl with Shift or Alt also held fails here, so Ctrl+Shift+S gives None.
    const bool ctrlOnly = held == Qt::ControlModifier && buttons == Qt::NoButton;

    struct Row {
        int key;
        bool anyModifiers;
        KeyCommand command;
    };
    static const Row kRows[] = {
        {Qt::Key_O, false, KeyCommand::OpenFile},  {Qt::Key_R, false, KeyCommand::RemoveFile},
        {Qt::Key_L, false, KeyCommand::ClearFile}, {Qt::Key_I, false, KeyCommand::Options},
        {Qt::Key_P, false, KeyCommand::Play},      {Qt::Key_U, false, KeyCommand::Pause},
        {Qt::Key_T, false, KeyCommand::Stop},      {Qt::Key_S, false, KeyCommand::Convert},
        {Qt::Key_F1, true, KeyCommand::Help},      {Qt::Key_N, false, KeyCommand::Convert},
        {Qt::Key_B, false, KeyCommand::SelectOutputFolder},
    };
    // The only chord with two modifiers; the table cannot give it, because ctrlOnly is false while
    // Shift is held.
    if (key == Qt::Key_O && held == (Qt::ControlModifier | Qt::ShiftModifier) && buttons == Qt::NoButton)
        return KeyCommand::AddFolder;
    for (const Row& row : kRows) {
        // The first matching row wins; S and N both give Convert, and F1 matches whatever
        // modifiers or buttons are held.
        if (row.key == key && (row.anyModifiers || ctrlOnly)) return row.command;
    }
    return KeyCommand::None;
}
