/*
 * A line edit that maps four Command keys to named edit actions and sends them to the first
 * responder. The same lookup serves the shortcut override and the key press, so the field claims
 * just the keys it has an action for.
 */
#include "LVTextField.h"

#include <OVUI/OVUIEvents.h>

#include <QKeyEvent>

LVTextField::LVTextField(QWidget* parent) : QLineEdit(parent) {}
LVTextField::~LVTextField() = default;

const char* LVTextField::editActionForKey(QKeyEvent* event)
{
    if (!event || !OVIsCommandOnly(event))
        return nullptr;
    switch (OVKeyCharacterIgnoringModifiers(event)) {
    case 'x': return "cut";
    case 'c': return "copy";
    case 'v': return "paste";
    case 'a': return "selectAll";
    default: return nullptr;
    }
}

bool LVTextField::performKeyEquivalent(QKeyEvent* event)
{
    const char* action = editActionForKey(event);
    return action && OVSendActionToFirstResponder(this, action);
}

bool LVTextField::event(QEvent* event)
{
    // Keep window shortcuts from taking the keys this field carries out itself.
    if (event->type() == QEvent::ShortcutOverride && editActionForKey(static_cast<QKeyEvent*>(event))) {
        // Accepting the override makes Qt deliver the key as an ordinary press, which then reaches
        // keyPressEvent.
        event->accept();
        return true;
    }
    return QLineEdit::event(event);
}

void LVTextField::keyPressEvent(QKeyEvent* event)
{
    // A key without an action, or an action that was not handled, falls through to QLineEdit.
    if (performKeyEquivalent(event)) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}
