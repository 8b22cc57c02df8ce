#include "LVButtonTitle.h"

#include "LVContrast.h"

#include <OVUI/OVUIColor.h>
#include <OVUI/OVUIFont.h>

#include <QAbstractButton>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QToolButton>

#include <vector>

namespace {

bool isFlat(const QAbstractButton* button)
{
    if (const auto* push = qobject_cast<const QPushButton*>(button))
        return push->isFlat();
    if (const auto* tool = qobject_cast<const QToolButton*>(button))
        return tool->autoRaise();
    return false;
}

// The lightest and darkest colours inside the face the button's style really
// paints in a state (styles shade a face away from the palette's colour), over
// behind, the colour the button stands on.
std::vector<QColor> paintedFace(QPushButton* button, const QPalette& palette, QPalette::ColorGroup group,
                                QStyle::State state, const QColor& behind, bool asDefault = false)
{
    QStyleOptionButton option;
    option.initFrom(button);
    option.palette = palette;
    option.palette.setCurrentColorGroup(group);
    option.rect = QRect(0, 0, 64, 26);
    option.state = (option.state & ~(QStyle::State_HasFocus | QStyle::State_MouseOver | QStyle::State_Sunken |
                                     QStyle::State_On | QStyle::State_Enabled)) |
                   state | (group == QPalette::Disabled ? QStyle::State_None : QStyle::State_Enabled);
    option.features = button->isFlat() ? QStyleOptionButton::Flat : QStyleOptionButton::None;
    if (asDefault)
        option.features |= QStyleOptionButton::DefaultButton;
    QImage face(option.rect.size(), QImage::Format_RGB32);
    face.fill(behind);
    QPainter painter(&face);
    button->style()->drawControl(QStyle::CE_PushButtonBevel, &option, &painter, button);
    painter.end();
    // The inside only: the frame and its shading are not behind the title.
    const QRect inside = face.rect().adjusted(6, 6, -6, -6);
    // Faces are mostly runs of one colour: a pixel like the one before costs
    // nothing (every button of every window comes here as it is built).
    QRgb previous = face.pixel(inside.topLeft());
    QColor lightest(previous), darkest = lightest;
    double high = relativeLuminance(lightest), low = high;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QRgb pixel = face.pixel(x, y);
            if (pixel == previous)
                continue;
            previous = pixel;
            const QColor c(pixel);
            const double l = relativeLuminance(c);
            if (l > high) {
                high = l;
                lightest = c;
            }
            if (l < low) {
                low = l;
                darkest = c;
            }
        }
    return {lightest, darkest};
}

QColor middleOf(const std::vector<QColor>& faces)
{
    int r = 0, g = 0, b = 0;
    for (const QColor& f : faces) {
        r += f.red();
        g += f.green();
        b += f.blue();
    }
    const int n = static_cast<int>(faces.size());
    return QColor(r / n, g / n, b / n);
}

} // namespace

void setButtonColor(QAbstractButton* button, const QColor& colour, bool centred)
{
    (void)centred;
    if (!button)
        return;
    const QColor c = OVColorOr(colour, OVRedColor());
    QPalette palette = button->palette();
    const bool flat = isFlat(button);
    auto* push = qobject_cast<QPushButton*>(button);
    // A flat button's title stands on what is behind the button; pressed or
    // checked it shows a face a shade darker than that, so the title reads on both.
    if (flat)
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            palette.setColor(group, QPalette::Button, palette.color(group, QPalette::Window).darker(150));
    const auto facesIn = [&](QPalette::ColorGroup group) -> std::vector<QColor> {
        const QColor behind = palette.color(group, QPalette::Window);
        if (!push)
            return {palette.color(group, flat ? QPalette::Window : QPalette::Button)};
        // Every look the face takes: at rest, under the pointer, pressed,
        // checked, and as the window's default button.
        std::vector<QStyle::State> states{QStyle::State_Raised, QStyle::State_Raised | QStyle::State_MouseOver,
                                          QStyle::State_Sunken};
        if (button->isCheckable() || flat)
            states.push_back(QStyle::State_On);
        std::vector<QColor> faces;
        for (const QStyle::State state : states)
            for (const bool asDefault : {false, true}) {
                const std::vector<QColor> face = paintedFace(push, palette, group, state, behind, asDefault && !flat);
                faces.insert(faces.end(), face.begin(), face.end());
            }
        return faces;
    };
    // The title keeps its hue but must read on the face really drawn; a
    // disabled title is mixed into it so enabled and disabled buttons differ.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        palette.setColor(group, QPalette::ButtonText, readableOnAll(c, facesIn(group)));
    const std::vector<QColor> disabledFaces =
        push ? paintedFace(push, palette, QPalette::Disabled, QStyle::State_Raised,
                           palette.color(QPalette::Disabled, QPalette::Window))
             : std::vector<QColor>{palette.color(QPalette::Disabled, flat ? QPalette::Window : QPalette::Button)};
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, dimmedOn(c, middleOf(disabledFaces)));
    // Check boxes and radio buttons draw their title on the window, not on a face.
    if (!push && !qobject_cast<QToolButton*>(button))
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
            palette.setColor(group, QPalette::WindowText, c);
    button->setPalette(palette);
    button->setFont(OVSystemFont(12));
}
