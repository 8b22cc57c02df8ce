#pragma once
// Key and click adapters: Qt events read the way the old platform's event
// handlers read theirs. Command is Ctrl, the old Control key is Meta, Option
// is Alt. Delete acts on both Delete and Backspace (OVIsDeleteKey).
#include "OVUIExport.h"

#include <QKeySequence>
#include <Qt>

class QKeyEvent;
class QMouseEvent;
class QWidget;

// Characters of special keys as the old platform reported them.
enum : char32_t {
    OVEnterCharacter = 3,      // keypad Enter
    OVTabCharacter = 9,
    OVReturnCharacter = 13,
    OVBackTabCharacter = 25,
    OVEscapeCharacter = 27,
    OVDeleteCharacter = 127,   // Backspace
    OVUpArrowFunctionKey = 0xF700,
    OVDownArrowFunctionKey = 0xF701,
    OVLeftArrowFunctionKey = 0xF702,
    OVRightArrowFunctionKey = 0xF703,
    OVDeleteFunctionKey = 0xF728, // forward Delete
    OVHomeFunctionKey = 0xF729,
    OVEndFunctionKey = 0xF72B,
    OVPageUpFunctionKey = 0xF72C,
    OVPageDownFunctionKey = 0xF72D,
};

// Modifier flags in the old layout (the device-independent upper 16 bits).
enum : unsigned {
    OVAlphaShiftKeyMask = 0x10000, // Caps Lock
    OVShiftKeyMask = 0x20000,
    OVControlKeyMask = 0x40000,
    OVAlternateKeyMask = 0x80000,
    OVCommandKeyMask = 0x100000,
    OVNumericPadKeyMask = 0x200000,
    OVDeviceIndependentModifierFlagsMask = 0xFFFF0000u,
};

// The first character of the key, special keys mapped as above; 0 when the
// event carries no character.
OVUI_EXPORT char32_t OVKeyCharacter(const QKeyEvent* event);
// As above, but letters and digits as their unmodified lower-case character.
OVUI_EXPORT char32_t OVKeyCharacterIgnoringModifiers(const QKeyEvent* event);
// Delete and Backspace both mean "delete".
OVUI_EXPORT bool OVIsDeleteKey(const QKeyEvent* event);

OVUI_EXPORT unsigned OVModifierFlags(Qt::KeyboardModifiers modifiers);
// Adds Caps Lock from the native state where the platform reports it.
OVUI_EXPORT unsigned OVModifierFlags(const QKeyEvent* event);
// True when Command (Ctrl) is the only device-independent modifier.
OVUI_EXPORT bool OVIsCommandOnly(const QKeyEvent* event);

// A menu key equivalent of the old form (a character and modifier flags) as a
// Qt shortcut: "s" with Command is Ctrl+S, an upper-case letter adds Shift.
OVUI_EXPORT QKeySequence OVKeyEquivalent(const QString& key, unsigned flags = OVCommandKeyMask);

// 2 for the press that Qt reports as a double click, otherwise 1. Qt sends
// press, release, double-click, release; a view that routes the double-click
// event into its press handler sees the old click counts 1 and 2.
OVUI_EXPORT int OVClickCount(const QMouseEvent* event);

// Sends a standard edit action ("cut", "copy", "paste", "selectAll", "undo",
// "redo") to the focus widget of from's window, the old first
// responder. True when that widget has the action and it was performed.
OVUI_EXPORT bool OVSendActionToFirstResponder(QWidget* from, const char* action);
