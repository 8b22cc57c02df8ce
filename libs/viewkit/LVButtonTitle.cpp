#include "LVButtonTitle.h"

#include "LVContrast.h"

#include <OVUI/OVUIColor.h>
#include <OVUI/OVUIFont.h>

#include <QAbstractButton>
#include <QPushButton>
#include <QToolButton>
#include <QPalette>

void setButtonColor(QAbstractButton* button, const QColor& colour, bool centred)
{
    (void)centred;
    if (!button)
        return;
    const QColor c = OVColorOr(colour, OVRedColor());
    QPalette palette = button->palette();
    // The title keeps its hue but must read on the button's face; a disabled
    // title is mixed into the face so enabled and disabled buttons differ.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        const QColor face = palette.color(group, QPalette::Button);
        palette.setColor(group, QPalette::ButtonText, readableOn(c, face));
    }
    const QColor disabledFace = palette.color(QPalette::Disabled, QPalette::Button);
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, dimmedOn(c, disabledFace));
    // Check boxes and radio buttons draw their title on the window, not on a face.
    if (!qobject_cast<QPushButton*>(button) && !qobject_cast<QToolButton*>(button))
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
            palette.setColor(group, QPalette::WindowText, c);
    button->setPalette(palette);
    button->setFont(OVSystemFont(12));
}
