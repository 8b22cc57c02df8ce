#pragma once
// The menu canvas: shows the current page of the model at the edit size.
// This form shows the page and keeps the selection; editing on it comes later.
#include "PallenorExport.h"

#include <QWidget>

#include <functional>

class PallenorModel;

class PALLENOR_EXPORT OVMenuWindowView : public QWidget {
public:
    explicit OVMenuWindowView(QWidget* parent = nullptr);

    void setDataSource(PallenorModel* model) { m_model = model; }
    void setTarget(QObject* target) { m_target = target; }
    void setAction(std::function<void()> action) { m_action = std::move(action); }
    // 0 to 9 a title frame, -1000 the page title, -1001 to -1003 the buttons, 1000 nothing.
    void setSelectedIndex(int index);
    int selectedIndex() const { return m_selected; }
    void setIsFlicker(bool flicker) { m_flicker = flicker; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PallenorModel* m_model = nullptr;
    QObject* m_target = nullptr;
    std::function<void()> m_action;
    int m_selected = 1000;
    bool m_flicker = false;
};
