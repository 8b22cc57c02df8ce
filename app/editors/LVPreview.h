#pragma once
// The region of the preview pane in which the player draws its picture (a
// child widget of its own). Whenever the region is resized or shown it sends
// its action, so the controller moves the picture with the pane.
#include <OVUI/OVTargetAction.h>

#include <QWidget>

class LVPreview : public QWidget {
public:
    explicit LVPreview(QWidget* parent = nullptr);

    void setAction(OVAction action) { m_action = std::move(action); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    OVAction m_action;
};
