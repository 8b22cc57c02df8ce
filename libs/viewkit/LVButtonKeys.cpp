#include "LVButtonKeys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QToolButton>

namespace {

class ReturnPresses : public QObject {
public:
    ReturnPresses() : QObject(qApp) { setObjectName(QStringLiteral("LVReturnPressesFocusedButton")); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
            (key->modifiers() & ~Qt::KeypadModifier))
            return false;
        auto* button = qobject_cast<QAbstractButton*>(watched);
        if (!button || !(qobject_cast<QPushButton*>(button) || qobject_cast<QToolButton*>(button)) ||
            !button->hasFocus() || !button->isEnabled() || !button->isVisible())
            return false;
        // A held key presses once, as Space does. Accepted, or the key goes on
        // to the parents and a dialog presses its default button too.
        if (!key->isAutoRepeat())
            button->animateClick();
        key->accept();
        return true;
    }
};

} // namespace

void LVReturnPressesFocusedButton()
{
    if (qApp && !qApp->findChild<QObject*>(QStringLiteral("LVReturnPressesFocusedButton"), Qt::FindDirectChildrenOnly))
        qApp->installEventFilter(new ReturnPresses);
}
