#pragma once
// The export wizard, shown as a sheet on the main window. Stands in with an
// empty sheet until the wizard is built here; closing it performs the
// action on the main thread, as the finished wizard will.
#include <OVUI/OVTargetAction.h>

#include <QObject>
#include <QPointer>

class CLVSlideshowManager;
class QDialog;
class QWidget;

class LVExportVideoCtrl : public QObject {
    Q_OBJECT
public:
    explicit LVExportVideoCtrl(CLVSlideshowManager* project, QObject* parent = nullptr);
    ~LVExportVideoCtrl() override;

    // The action runs (sender: this wizard) on the main thread after the
    // sheet has closed; target only guards it: a destroyed target gets nothing.
    virtual void setTarget(QObject* target) { m_target = target; }
    virtual void setAction(OVAction action) { m_action = std::move(action); }
    virtual void showWindow(QWidget* window);

protected:
    void performAction();

    CLVSlideshowManager* m_project = nullptr;

private:
    QPointer<QObject> m_target;
    OVAction m_action;
    QPointer<QDialog> m_sheet;
};
