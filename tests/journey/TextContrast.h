#pragma once
// Reads text contrast off pictures of real windows: the colour around the
// text, the text's own colour (its strongest pixels) and their WCAG ratio.
// Also lists the controls of a window that show text, with the area their
// text is drawn in, so an audit can measure each one in a window picture.
#include <QColor>
#include <QImage>
#include <QList>
#include <QRect>
#include <QString>

class QWidget;

namespace journey {

struct TextContrast {
    QColor back;       // the most common colour of the area
    QColor text;       // the text's colour as drawn (its strongest pixels)
    double ratio = 1;  // 1 when no text shows at all
    int inkPixels = 0; // pixels that stand out from the back
};

// Measures the text drawn in area of image (window coordinates).
TextContrast measureTextContrast(const QImage& image, const QRect& area);

struct TextControl {
    QString what;    // class and object name, for a failure's message
    QString objectName;
    QString text;    // what it says
    QRect area;      // where its text is drawn, in the window's coordinates
    bool enabled = true;
};

// Every visible control under window that shows text: labels, buttons,
// fields, combo boxes and the storyboard's time groups. GUI thread only.
QList<TextControl> textControlsOf(QWidget* window);

} // namespace journey
