/*
 * Loads the three pictures of the pop-up skin from the designer's resource folder and sets a light
 * grey title colour.
 */
#include "PallenorPopUpButtonCell.h"

#include "OVHandleImage.h"

void PallenorPopUpButtonCell::awakeFromNib()
{
    const QString folder = OVHandleImage::designerResourceFolder() + QLatin1Char('/');
    m_backImage = QImage(folder + "menu_pop_back.png");
    m_upImage = QImage(folder + "menu_pop_up.png");
    m_downImage = QImage(folder + "menu_pop_down.png");
    m_titColor = QColor(200, 200, 200);
}
