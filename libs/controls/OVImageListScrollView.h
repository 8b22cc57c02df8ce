#pragma once
// The scroll view of OVImageListView, with an optional background colour
// drawn behind the document (visible where the document does not cover the
// content area). Created by OVImageListView only. Main thread only.
#include "WidgettaExport.h"

#include <QColor>
#include <QScrollArea>

class OVImageListScroller;

class WIDGETTA_EXPORT OVImageListScrollView : public QScrollArea {
    Q_OBJECT
public:
    explicit OVImageListScrollView(QWidget* parent = nullptr);
    ~OVImageListScrollView() override;

    // Keeps a copy; nil clears. No repaint of its own.
    void setBackColor(const QColor& colour) { m_backColor = colour; }
    QColor backColor() const { return m_backColor; }

    OVImageListScroller* horizontalScroller() const { return m_horizontal; }
    OVImageListScroller* verticalScroller() const { return m_vertical; }
    // True while this view is being deleted (and deleting its list).
    bool going() const { return m_going; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_backColor;
    OVImageListScroller* m_horizontal = nullptr;
    OVImageListScroller* m_vertical = nullptr;
    bool m_going = false;
};
