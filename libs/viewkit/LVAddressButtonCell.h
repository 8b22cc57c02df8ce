#pragma once
// A push button with a flat skin: a background picture or colour over the
// whole button, an optional border line, and the title in a chosen colour.
// The output-folder buttons of the export and DVD wizards; the title shows
// the folder path. With nothing set it draws exactly like a plain push button.
// Setters never repaint. Main thread only.
#include <QColor>
#include <QImage>
#include <QPushButton>

class LVAddressButtonCell : public QPushButton {
    Q_OBJECT
public:
    explicit LVAddressButtonCell(QWidget* parent = nullptr);
    explicit LVAddressButtonCell(const QString& title, QWidget* parent = nullptr);
    ~LVAddressButtonCell() override;

    // A picture wins over a colour; nil clears either.
    void setBackImage(const QImage& image);
    void setBackColor(const QColor& colour);
    // nil: the title draws as a plain button's does.
    void setTitleColor(const QColor& colour);
    // nil: a set border draws black.
    void setBorderColor(const QColor& colour);
    // Line width centred on the edge (half of it shows); 0 or less: no border.
    void setBorderWidth(double width);

    QColor titleColor() const { return m_titColor; }

    // The title as drawn: a path too long for the button loses its middle, so
    // the file name at its end stays readable.
    QString shownTitle() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void drawBackground(QPainter& painter);

    QColor m_titColor;
    QColor m_backColor;
    QImage m_backImage;
    QColor m_borderColor;
    double m_borderWidth = 0;
};
