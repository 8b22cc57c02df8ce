#pragma once
// The About window. Stands in without a window.
#include <QObject>

class LVAboutControl : public QObject {
    Q_OBJECT
public:
    explicit LVAboutControl(QObject* parent = nullptr);
    ~LVAboutControl() override;

    virtual void showAboutWindowForModel() {}
};
