#pragma once
// The main window. Built in code by its controller; hands its close and
// minimise events to that controller, its delegate, which it never owns.
#include <QMainWindow>

class LVMainWindowDelegate {
public:
    virtual ~LVMainWindowDelegate() = default;
    // false keeps the window open (the save question may follow).
    virtual bool windowShouldClose() = 0;
    // The window closed for good.
    virtual void windowWillClose() {}
    virtual void windowDidMiniaturize() {}
    virtual void windowDidDeminiaturize() {}
};

class LVMainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit LVMainWindow(QWidget* parent = nullptr);
    ~LVMainWindow() override;

    void setWindowDelegate(LVMainWindowDelegate* delegate) { m_delegate = delegate; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    LVMainWindowDelegate* m_delegate = nullptr;
    bool m_minimised = false;
};
