#include "OVUI/LVInlineEditField.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPointer>

LVInlineEditField::LVInlineEditField(QWidget* parent) : QLineEdit(parent)
{
    setFrame(false);
    hide();
}

LVInlineEditField::~LVInlineEditField() = default;

void LVInlineEditField::beginEditing(const QString& text)
{
    m_startText = text;
    setText(text);
    show();
    raise();
    setFocus(Qt::OtherFocusReason);
    // All selected with the cursor at the start, so a text wider than the
    // field shows its beginning, not its end.
    setSelection(int(text.size()), -int(text.size()));
}

bool LVInlineEditField::endEditing()
{
    if (m_ending || !m_onEnd)
        return false;
    m_ending = true;
    QPointer<LVInlineEditField> self(this);
    const std::function<bool()> onEnd = m_onEnd; // the owner may replace it meanwhile
    const bool ended = onEnd();
    if (self)
        m_ending = false;
    return ended;
}

void LVInlineEditField::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        endEditing();
        event->accept();
        return;
    case Qt::Key_Escape: {
        QPointer<LVInlineEditField> self(this);
        setText(m_startText);
        m_escaped = true;
        endEditing();
        if (self)
            m_escaped = false;
        event->accept();
        return;
    }
    default: QLineEdit::keyPressEvent(event);
    }
}

bool LVInlineEditField::focusNextPrevChild(bool next)
{
    // Tab ends the edit first; the focus then moves on as usual.
    if (isVisible())
        endEditing();
    return QLineEdit::focusNextPrevChild(next);
}

void LVInlineEditField::focusOutEvent(QFocusEvent* event)
{
    QPointer<LVInlineEditField> self(this);
    if (event->reason() != Qt::PopupFocusReason && isVisible())
        endEditing();
    if (self)
        QLineEdit::focusOutEvent(event);
}
