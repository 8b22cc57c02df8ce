#include "LVButtonTitle.h"

#include <OVUI/OVUIColor.h>
#include <OVUI/OVUIFont.h>

#include <QAbstractButton>
#include <QPalette>

void setButtonColor(QAbstractButton* button, const QColor& colour, bool centred)
{
    (void)centred;
    if (!button)
        return;
    const QColor c = OVColorOr(colour, OVRedColor());
    QPalette palette = button->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::ButtonText, c);
    button->setPalette(palette);
    button->setFont(OVSystemFont(12));
}
