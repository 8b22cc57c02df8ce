#pragma once
// The editor pane below the tab bar: storyboard or timeline of the selected
// slideshow. Stands in with an empty pane until the editors are built here.
#include "ILVPreview.h"

#include <QObject>
#include <QPointer>

class ILVMainControl;
class QWidget;

class LVTimeAxisEditorControl : public QObject {
    Q_OBJECT
public:
    explicit LVTimeAxisEditorControl(ILVMainControl* mainControl, QObject* parent = nullptr);
    ~LVTimeAxisEditorControl() override;

    // The pane's view; the main window controller places it.
    virtual QWidget* m_viewTimeAxisEditor() const;
    // Shows the selected slideshow again (after a tab change or an edit).
    virtual void updateShow() {}
    virtual void refresh() {}
    virtual void clearSelect() {}
    virtual bool isSelectItem() const { return false; }
    virtual void editSlide() {}
    virtual void addColorSlide() {}
    // The timeline controller: the preview's position target.
    virtual QObject* getTimeLineControl() const { return nullptr; }
    // The timeline's position report, bound to getTimeLineControl().
    virtual LVPlayAction getPlayAction() const { return {}; }

protected:
    ILVMainControl* m_mainControl = nullptr;

private:
    QPointer<QWidget> m_view;
};
