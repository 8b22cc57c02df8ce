#pragma once
// The controls of the window's strips: flat buttons titled in grey, centred,
// and grey labels, added to the strip's row. Internal to the window.
#include <LVButtonTitle.h>
#include <LVContrast.h>
#include <LVFocusRing.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

inline QColor retouvoStripGrey()
{
    return QColor(155, 155, 155);
}

// What the strips are drawn over: the window's grey 0.2.
inline QColor retouvoStripBack()
{
    return QColor(51, 51, 51);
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
    // Flat: the title stands on the strip, so it is measured against the strip.
    QPalette behind = b->palette();
    behind.setColor(QPalette::Window, retouvoStripBack());
    b->setPalette(behind);
    setButtonColor(b, retouvoStripGrey(), true);
    // A flat button draws no focus of its own on the dark strip: the shared ring goes round it.
    LVShowFocusRing(b, b);
    row->addWidget(b);
    return b;
}

// A strip button that stays pressed (Bold, Italic): pressed, it shows a face
// in the titles' grey, which stands from the strip as the titles do, with its
// title in the strip's colour on it, darkened as small text needs.
inline void retouvoStripToggle(QPushButton* b)
{
    b->setCheckable(true);
    const QColor face = readableOn(retouvoStripGrey(), retouvoStripBack());
    const QColor title = readableOn(retouvoStripBack(), face, kItemTextContrast);
    b->setStyleSheet(QStringLiteral("QPushButton:checked:enabled { background-color: %1; color: %2; border: none; "
                                    "border-radius: 3px; }")
                         .arg(face.name(), title.name()));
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
