#pragma once
// The controls of the window's strips: flat buttons titled in grey, centred,
// and grey labels, added to the strip's row. Internal to the window.
#include <LVButtonTitle.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

inline QColor retouvoStripGrey()
{
    return QColor(155, 155, 155);
}

// Names a control for tests and screen readers: the accessible name is the
// user's word for it.
inline void retouvoName(QWidget* w, const char* objectName, const QString& accessibleName)
{
    w->setObjectName(QString::fromLatin1(objectName));
    w->setAccessibleName(accessibleName);
}

inline QPushButton* retouvoStripButton(QWidget* strip, QHBoxLayout* row, const QString& title,
                                       const char* objectName = nullptr)
{
    auto* b = new QPushButton(title, strip);
    if (objectName)
        retouvoName(b, objectName, title);
    b->setFlat(true);
    // Return belongs to the text field: no strip button is the dialog's default.
    b->setAutoDefault(false);
    setButtonColor(b, retouvoStripGrey(), true);
    row->addWidget(b);
    return b;
}

inline QLabel* retouvoStripLabel(QWidget* strip, QHBoxLayout* row, const QString& text = QString())
{
    auto* l = new QLabel(text, strip);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, retouvoStripGrey());
    l->setPalette(p);
    row->addWidget(l);
    return l;
}
