#pragma once
// A text cell with an image at its left: 3 points from the cell's left edge
// to the image and 3 from the image to the text. The image is shown at its own
// size unless its area exceeds the cell's, then scaled down into the cell
// keeping its aspect. Text is cut at the tail. Rectangles are in the
// coordinates of the view the cell is drawn in (Qt's, y downward), so the
// image's vertical centring offset counts from the frame's top.
// A value type: a copy shares the image.
#include "WidgettaExport.h"

#include <OVCoreLib/OVGeometry.h>

#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>

class QPainter;

class WIDGETTA_EXPORT OVImageAndTextCell {
public:
    static constexpr double kImageSpace = 3;
    // Horizontal inset of a plain text cell's text.
    static constexpr double kTextInset = 2;
    // Hit-test answers (bits): the cell's content, and its (selectable) text.
    enum HitResult { HitNone = 0, HitContentArea = 1, HitEditableTextArea = 2 };

    OVImageAndTextCell();

    QImage image() const { return m_image; }
    void setImage(const QImage& image) { m_image = image; }
    QString stringValue() const { return m_text; }
    void setStringValue(const QString& text) { m_text = text; }
    QFont font() const { return m_font; }
    void setFont(const QFont& font) { m_font = font; }
    void setTextColor(const QColor& colour) { m_textColor = colour; }
    bool isSelectable() const { return m_selectable; }

    // The size the image is shown at in bounds of that size.
    COVSizeEx imageSize(const COVSizeEx& bounds) const;
    COVRectEx imageRectForBounds(const COVRectEx& b) const;
    COVRectEx titleRectForBounds(const COVRectEx& b) const;
    // Where an editor for the text goes: over the text only.
    COVRectEx editorRectForFrame(const COVRectEx& frame) const { return titleRectForBounds(frame); }
    // The frame the text is drawn in after the image.
    COVRectEx textFrame(const COVRectEx& frame) const;

    void drawWithFrame(QPainter* painter, const COVRectEx& frame) const;
    // A plain text cell's size, widened by the shown image and 3 more points.
    COVSizeEx cellSize() const;
    int hitTest(const COVPointEx& p, const COVRectEx& frame) const;

private:
    COVSizeEx plainCellSize() const;

    QImage m_image;
    QString m_text;
    QFont m_font;
    QColor m_textColor;
    bool m_selectable = true;
};
