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

// Measures the text drawn in area of image (window coordinates). With
// backPerLine each pixel row of the area has its own back (its most common
// colour), for text on a gradient.
TextContrast measureTextContrast(const QImage& image, const QRect& area, bool backPerLine = false);

struct TextControl {
    QString what;    // class and object name, for a failure's message
    QString objectName;
    QString text;    // what it says
    QRect area;      // where its text is drawn, in the window's coordinates
    bool enabled = true;
    bool backPerLine = false; // drawn on a gradient
    bool inItem = false;      // drawn by a view inside one of its items
};

// Every visible control under window that shows text: labels, buttons,
// fields, combo boxes and the storyboard's time groups. GUI thread only.
QList<TextControl> textControlsOf(QWidget* window);

// Every visible text that views draw themselves inside their items: the
// recent list's titles and paths, table cells and styled headers, tree rows,
// names under thumbnails, the format chooser's rows and the timeline's music
// clips. Each area holds one text and the fill behind it. GUI thread only.
QList<TextControl> itemTextsOf(QWidget* window);

} // namespace journey
