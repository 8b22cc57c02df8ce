#pragma once
// A duration field shown as HH:MM:SS.mmm in four digit groups (hours,
// minutes, seconds, milliseconds), each an OVTimeEditViewItem child. A click
// selects a group (when the delegate allows it), digits typed into it start
// the group afresh, and one second after the last accepted digit, or when the
// group loses the selection, the value is committed to the delegate.
// Tab reaches each group in turn and selects it as a click does; a click
// anywhere in the field selects the nearest group. Return commits pending
// digits at once. Main thread only; the commit timer runs on OVClock.
#include "OVCoreLib/OVGeometry.h"

#include <QColor>
#include <QWidget>

#include <array>
#include <optional>
#include <vector>

class OVTimeEditView;
class OVTimeEditViewItem;
class OVTimer;

// Both members optional: std::nullopt means "does not respond".
class OVTimeEditViewDelegate {
public:
    virtual ~OVTimeEditViewDelegate() = default;
    // A single click on group type (0 hours .. 3 milliseconds); true lets it become selected.
    virtual std::optional<bool> OVTimeEditViewDelegate_Select(int type, OVTimeEditView* view)
    {
        (void)type, (void)view;
        return std::nullopt;
    }
    // A group committed typed digits; value is the field's whole value in ms.
    virtual std::optional<bool> OVTimeEditViewDelegate_ChangeValue(long long value, OVTimeEditView* view)
    {
        (void)value, (void)view;
        return std::nullopt;
    }
};

// The groups' rectangles in the field's lower-left coordinates, laid out once
// from the creation size: u = (W - 2) / 21, widths 4u, 4u, 4u, 6u, gaps u.
std::array<COVRectEx, 4> OVTimeEditLayout(double width, double height);
// The group a click at x selects: the one whose span holds x, else the
// nearest (a gap splits at its middle, the left group taking the middle).
int OVTimeEditNearestGroup(const std::array<COVRectEx, 4>& groups, double x);
// Hours (not limited to 99), minutes, seconds, milliseconds of a value in ms.
std::array<long long, 4> OVTimeEditSplit(long long ms);

// One typed key of a group. Returns the group's new value, or nullopt when
// the key is dropped. editing: typing had already started.
std::optional<long long> OVTimeEditTypeDigit(long long value, int length, long long max, bool editing, int digit);

class OVTimeEditViewItem : public QWidget {
public:
    OVTimeEditViewItem(const QRect& frame, OVTimeEditView* field);
    ~OVTimeEditViewItem() override;

    void setValue(long long value) { m_value = value; }
    long long getValue() const { return m_value; }
    void setMaxValue(long long max) { m_max = max; }
    void setValueLength(int length) { m_length = length; }
    void setvalueLength(int length) { m_length = length; }
    bool isCurEdit() const { return m_isEdit; }
    // Commits pending typing (if any), then redraws.
    void setStopSelect();
    // The commit of the timer.
    void handleTimer();

    QString text() const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    OVTimeEditView* m_timeEditView;
    long long m_value = 0;
    long long m_max = 59;
    int m_length = 2;
    bool m_isEdit = false;
    OVTimer* m_time = nullptr; // pending commit, null when none
    QColor m_selectItemColor{163, 208, 255};
};

class OVTimeEditView : public QWidget {
public:
    // The groups are laid out once from frame's size and not again on resize.
    explicit OVTimeEditView(const QRect& frame, QWidget* parent = nullptr);
    ~OVTimeEditView() override;

    void setDelegate(OVTimeEditViewDelegate* delegate) { m_delegate = delegate; }
    OVTimeEditViewDelegate* delegate() const { return m_delegate; }
    // The colours of the field's face, which the digits stand on.
    static std::vector<QColor> faceColours();
    // Splits ms into the groups; the caller asks for the redraw.
    void setValue(long long ms);
    long long getValue() const;
    bool isCurEdit() const;
    // Drops the selection, committing the group's typing.
    void setNoSelect();

    int itemType(const OVTimeEditViewItem* item) const;
    // Type 0..3; null otherwise.
    OVTimeEditViewItem* getItemByType(int type) const;
    void itemClick(OVTimeEditViewItem* item);
    void itemDoubleClick(OVTimeEditViewItem* item) { (void)item; }
    bool itemIsSelect(const OVTimeEditViewItem* item) const { return item && item == m_select; }
    bool itemChangValue(OVTimeEditViewItem* item);

    void setBorderColor(const QColor& color) { m_borderColor = color; }
    // The separator positions (x of ":", ":", ".") in the field's coordinates.
    std::array<double, 3> separatorX() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void createTimeControl(double width, double height);

    std::array<OVTimeEditViewItem*, 4> m_itemArray{};
    OVTimeEditViewItem* m_select = nullptr;
    QColor m_borderColor{0, 0, 0};
    OVTimeEditViewDelegate* m_delegate = nullptr;
    double m_unit = 0;
};
