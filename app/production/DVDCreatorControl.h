#pragma once
// The DVD wizard. Built once on a worker thread at start-up, so its
// constructor makes no widget; everything else runs on the main thread.
// Stands in with an empty sheet until the wizard is built here.
#include <OVUI/OVTargetAction.h>

#include <QObject>
#include <QPointer>

class CLVSlideshowManager;
class QDialog;
class QWidget;

class DVDCreatorControl : public QObject {
    Q_OBJECT
public:
    explicit DVDCreatorControl(CLVSlideshowManager* project, QObject* parent = nullptr);
    ~DVDCreatorControl() override;

    virtual void setTarget(QObject* target) { m_target = target; }
    virtual void setAction(OVAction action) { m_action = std::move(action); }
    // Opens the wizard as a sheet on window at its menu page.
    virtual void loadDVDCreatorView(CLVSlideshowManager* project, QWidget* window);
    virtual void resetWindow() {}
    // The menu titles follow the project's slideshows.
    virtual void addZORObject(int /*count*/) {}
    virtual void deleteZORObject(int /*index*/) {}
    virtual void deleteZORObject(int /*first*/, int /*last*/) {}
    virtual void updateZORTitle(const char* /*name*/, int /*index*/) {}
    virtual void resetMenuTempLate() {}

protected:
    void performAction();

    CLVSlideshowManager* m_project = nullptr;

private:
    QPointer<QObject> m_target;
    OVAction m_action;
    QPointer<QDialog> m_sheet;
};
