#pragma once
// The view of one tab, 150 x 35: its background picture (highlighted or
// not), its title, and the clicks on it. Main thread only.
#include <OVCoreLib/OVGeometry.h>
#include <OVUI/OVUIFont.h>

#include <QString>
#include <QWidget>

// What the view reports to its item control; all required.
class OVTablabelItemDelegate {
public:
    virtual ~OVTablabelItemDelegate() = default;
    // A single click on the tab.
    virtual void OVTablabelItemEdited() = 0;
    // Points in the tab's lower-left coordinates.
    virtual void OVTablabelItemClickThumbImage(const COVPointEx& point) = 0;
    virtual void OVTablabelItemDoubleClick(const COVPointEx& point) = 0;
    virtual bool OVTablabelItemTextFieldIsHidden() = 0;
};

class OVTabLabelItem : public QWidget {
    Q_OBJECT
public:
    explicit OVTabLabelItem(QWidget* parent = nullptr);
    ~OVTabLabelItem() override;

    void setItemString(const QString& name);
    const QString& itemName() const { return m_itemName; }
    void setHighLight(bool on);
    bool isHighLight() const { return m_isHighLight; }
    void setDelegate(OVTablabelItemDelegate* delegate) { m_delegate = delegate; }
    // The title as drawn (shortened to fit).
    QString drawnTitle() const;
    // Font and colour of a tab's title; the rename field takes the same font.
    static OVTextAttributes titleAttributes(bool highlighted);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QString m_itemName;
    bool m_isHighLight = false;
    OVTablabelItemDelegate* m_delegate = nullptr;
};
