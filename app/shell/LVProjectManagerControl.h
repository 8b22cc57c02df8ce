#pragma once
// The start-up project window and the keeper of the recent-documents list.
// Stands in by returning at once on the empty project.
#include <QObject>
#include <QString>

class CLVSlideshowManager;

class LVProjectManagerControl : public QObject {
    Q_OBJECT
public:
    explicit LVProjectManagerControl(QObject* parent = nullptr);
    ~LVProjectManagerControl() override;

    // Runs the window modally over the project; returns when the user has
    // chosen, loaded or created a project, or chosen Quit.
    virtual void showProjectWindow(CLVSlideshowManager* project);
    virtual bool isClickQuit() const { return m_clickQuit; }
    // The chosen project loaded with slides whose resources are missing.
    virtual bool isLoadField() const { return m_loadField; }
    virtual bool isShow() const { return false; }
    virtual void closeWindow() {}
    // Notes path at the front of the recent-documents list.
    virtual void upDataRecentProject(const QString& path);

protected:
    bool m_clickQuit = false;
    bool m_loadField = false;
};
