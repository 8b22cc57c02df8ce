/*
 * Translates Qt key, modifier and click data into the header's character codes and flag bits, and
 * turns a key equivalent back into a Qt shortcut. The functions keep no state between calls, and
 * those that read an event accept null. The readers build on each other: the modifier-free
 * character falls back to the plain one, and the Command test uses the key event form of
 * OVModifierFlags, which extends the modifiers-only form. The last function works on widgets
 * instead, invoking a named edit slot on the focus widget.
 */
#include "OVUI/OVUIEvents.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMetaObject>
#include <QMouseEvent>
#include <QWidget>

#include <cstring>

char32_t OVKeyCharacter(const QKeyEvent* event)
{
    if (!event)
        return 0;
    // The key code is tried before the text because text cannot tell these keys apart: Return and
    // keypad Enter normally both carry a carriage return, and arrows carry nothing.
    switch (event->key()) {
    case Qt::Key_Return: return OVReturnCharacter;
    case Qt::Key_Enter: return OVEnterCharacter;
    case Qt::Key_Tab: return OVTabCharacter;
    case Qt::Key_Backtab: return OVBackTabCharacter;
    case Qt::Key_Escape: return OVEscapeCharacter;
    case Qt::Key_Backspace: return OVDeleteCharacter;
    case Qt::Key_Delete: return OVDeleteFunctionKey;
    case Qt::Key_Up: return OVUpArrowFunctionKey;
    case Qt::Key_Down: return OVDownArrowFunctionKey;
    case Qt::Key_Left: return OVLeftArrowFunctionKey;
    case Qt::Key_Right: return OVRightArrowFunctionKey;
    case Qt::Key_Home: return OVHomeFunctionKey;
    case Qt::Key_End: return OVEndFunctionKey;
    case Qt::Key_PageUp: return OVPageUpFunctionKey;
    case Qt::Key_PageDown: return OVPageDownFunctionKey;
    default: break;
    }
    const QString text = event->text();
    if (text.isEmpty())
        return 0;
    // UCS-4 joins a surrogate pair, so a character beyond 16 bits comes back whole.
    return text.toUcs4().value(0, 0);
}

char32_t OVKeyCharacterIgnoringModifiers(const QKeyEvent* event)
{
    if (!event)
        return 0;
    const int key = event->key();
    // Read from the key code, because with Ctrl held the text can be a control character: Ctrl+C
    // can give 3, the value of OVEnterCharacter.
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return char32_t('a' + (key - Qt::Key_A));
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return char32_t('0' + (key - Qt::Key_0));
    return OVKeyCharacter(event);
}

bool OVIsDeleteKey(const QKeyEvent* event)
{
    return event && (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace);
}

unsigned OVModifierFlags(Qt::KeyboardModifiers modifiers)
{
    unsigned flags = 0;
    if (modifiers & Qt::ShiftModifier)
        flags |= OVShiftKeyMask;
    if (modifiers & Qt::ControlModifier)
        flags |= OVCommandKeyMask;
    if (modifiers & Qt::MetaModifier)
        flags |= OVControlKeyMask;
    if (modifiers & Qt::AltModifier)
        flags |= OVAlternateKeyMask;
    if (modifiers & Qt::KeypadModifier)
        flags |= OVNumericPadKeyMask;
    return flags;
}

unsigned OVModifierFlags(const QKeyEvent* event)
{
    if (!event)
        return 0;
    unsigned flags = OVModifierFlags(event->modifiers());
    // X11 and xkb report Caps Lock as the lock bit of the native state.
    constexpr quint32 kLockMask = 0x2;
    if (event->nativeModifiers() & kLockMask)
        flags |= OVAlphaShiftKeyMask;
    return flags;
}

bool OVIsCommandOnly(const QKeyEvent* event)
{
    // Equality, not a bit test: Ctrl+S gives 0x100000 and passes, but with Caps Lock reported it
    // is 0x110000 and fails. A null event gives 0 and fails too.
    return (OVModifierFlags(event) & OVDeviceIndependentModifierFlagsMask) == OVCommandKeyMask;
}

QKeySequence OVKeyEquivalent(const QString& key, unsigned flags)
{
    if (key.isEmpty())
        return {};
    const char32_t c = key.toUcs4().value(0, 0);
    int qtKey = 0;
    if (c >= 'a' && c <= 'z') {
        qtKey = Qt::Key_A + int(c - 'a');
    } else if (c >= 'A' && c <= 'Z') {
        qtKey = Qt::Key_A + int(c - 'A');
        flags |= OVShiftKeyMask;
    } else {
        switch (c) {
        case OVReturnCharacter: qtKey = Qt::Key_Return; break;
        case OVDeleteCharacter:
        case 8: qtKey = Qt::Key_Backspace; break;
        case OVDeleteFunctionKey: qtKey = Qt::Key_Delete; break;
        case OVEscapeCharacter: qtKey = Qt::Key_Escape; break;
        case OVUpArrowFunctionKey: qtKey = Qt::Key_Up; break;
        case OVDownArrowFunctionKey: qtKey = Qt::Key_Down; break;
        case OVLeftArrowFunctionKey: qtKey = Qt::Key_Left; break;
        case OVRightArrowFunctionKey: qtKey = Qt::Key_Right; break;
        default: qtKey = c < 0x80 ? int(c) : 0; break; // Qt's keys for ASCII symbols are their codes
        }
    }
    // Zero means no key was found, as for a non-ASCII symbol; the empty sequence avoids a shortcut
    // made of modifiers alone.
    if (!qtKey)
        return {};
    int modifiers = 0;
    if (flags & OVCommandKeyMask)
        modifiers |= Qt::CTRL;
    if (flags & OVControlKeyMask)
        modifiers |= Qt::META;
    if (flags & OVAlternateKeyMask)
        modifiers |= Qt::ALT;
    if (flags & OVShiftKeyMask)
        modifiers |= Qt::SHIFT;
    return QKeySequence(qtKey | modifiers);
}

int OVClickCount(const QMouseEvent* event)
{
    return event && event->type() == QEvent::MouseButtonDblClick ? 2 : 1;
}

bool OVSendActionToFirstResponder(QWidget* from, const char* action)
{
    if (!action)
        return false;
    // Only these names get through, since invokeMethod would otherwise run whatever invokable
    // method the caller names.
    static const char* const kAllowed[] = {"cut", "copy", "paste", "selectAll", "undo", "redo"};
    bool allowed = false;
    for (const char* a : kAllowed)
        allowed = allowed || std::strcmp(a, action) == 0;
    if (!allowed)
        return false;
    QWidget* window = from ? from->window() : QApplication::activeWindow();
    // A window remembers its focus widget even while inactive; when it has none, from itself is
    // tried.
    QWidget* responder = window ? window->focusWidget() : nullptr;
    if (!responder)
        responder = from;
    if (!responder)
        return false;
    const char* slot = action;
    const QMetaObject* meta = responder->metaObject();
    // Looks for the overload without arguments first, so a widget lacking the action yields false
    // without Qt's warning about a missing method.
    if (meta->indexOfMethod(QMetaObject::normalizedSignature((QByteArray(slot) + "()").constData())) < 0)
        return false;
    // The direct connection runs the slot before returning; true says it was called, not that it
    // changed anything.
    return QMetaObject::invokeMethod(responder, slot, Qt::DirectConnection);
}
