#pragma once
// The slideshow thumbnail chooser, a sheet on the main window. Stands in
// without a window.
#include <OVUI/OVTargetAction.h>

#include <QObject>
#include <QPointer>

class CLVSlideshowManager;
class QWidget;

class LVThumbnailSetControl : public QObject {
    Q_OBJECT
public:
    explicit LVThumbnailSetControl(CLVSlideshowManager* project, QObject* parent = nullptr);
    ~LVThumbnailSetControl() override;

    // Performed when a thumbnail was chosen.
    virtual void setTarget(QObject* target) { m_target = target; }
    virtual void setAction(OVAction action) { m_action = std::move(action); }
    virtual void showWindow(QWidget* /*window*/) {}

protected:
    CLVSlideshowManager* m_project = nullptr;
    QPointer<QObject> m_target;
    OVAction m_action;
};
