#pragma once
// The resource explorer panel of the main window. Stands in with an empty
// pane until the explorer's panel is built here.
#include <QObject>
#include <QPointer>

class ILVMainControl;
class QWidget;

class LVExplorerControl : public QObject {
    Q_OBJECT
public:
    // Takes the explorer model and the preview from mainControl.
    explicit LVExplorerControl(ILVMainControl* mainControl, QObject* parent = nullptr);
    ~LVExplorerControl() override;

    // The panel's view; the main window controller places it.
    virtual QWidget* m_viewExplorer() const;
    virtual void upDataView() {}
    virtual void displayView() {}
    virtual void clearSelect() {}
    // Whether the selected category accepts new resources.
    virtual bool isSelectCanAddCategory() const { return false; }
    virtual void addResourceFromFinder() {}
    virtual void addCategory() {}
    virtual void Recoding() {}

protected:
    ILVMainControl* m_mainControl = nullptr;

private:
    QPointer<QWidget> m_view;
};
