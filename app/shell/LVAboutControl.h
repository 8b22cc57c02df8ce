#pragma once
// The About window: the product name, its version and the notice line, a
// More Info button that opens the product's page and a close button. Created
// once by the main window controller; each About command runs it modally.
// Main thread only.
#include <QDialog>
#include <QObject>
#include <QPointer>

class QLabel;
class QPushButton;

class LVAboutControl : public QObject {
    Q_OBJECT
public:
    explicit LVAboutControl(QObject* parent = nullptr);
    ~LVAboutControl() override;

    // Runs the window until it is closed.
    virtual void showAboutWindowForModel();
    void clickMoreInfo(QObject* sender);

    QDialog* window() const { return m_wndAbout; }
    QPushButton* closeButton() const { return m_aboutCloseBtn; }
    QPushButton* moreInfoButton() const { return m_moreInfoBtn; }
    QLabel* softText() const { return _softText; }
    QLabel* versionText() const { return _versionText; }
    QLabel* productText() const { return _productText; }

private:
    void awakeFromNib();

    QPointer<QDialog> m_wndAbout;
    QPushButton* m_aboutCloseBtn = nullptr;
    QPushButton* m_moreInfoBtn = nullptr;
    QLabel* _softText = nullptr;
    QLabel* _versionText = nullptr;
    QLabel* _productText = nullptr;
};
