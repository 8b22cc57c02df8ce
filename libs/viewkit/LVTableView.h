#pragma once
// A table whose column header and corner (the square above the vertical
// scroller) wear the application's skin. The first skin message installs an
// LVTableHeaderView and an LVView corner in place of the standard ones;
// later messages only change their colours. Header and corner gradients run
// the same way: the first colour at the top. Setters never repaint.
// Main thread only.
#include <QColor>
#include <QTableView>

class LVTableHeaderView;
class LVView;

class LVTableView : public QTableView {
    Q_OBJECT
public:
    explicit LVTableView(QWidget* parent = nullptr);
    ~LVTableView() override;

    void setHeadHeight(double height);
    void setheadGradent(const QColor& startColor, const QColor& endColor);
    void setHeadTitleColor(const QColor& colour);

    // Installs a new styled header (and corner) in place of the current one.
    void createHeadView();
    void createLVView();

    // The corner view above the vertical scroller; null until a skin message needs it.
    QWidget* cornerView() const { return m_cornerView; }
    // The header when it is exactly an LVTableHeaderView, else null.
    LVTableHeaderView* styledHeader() const;

protected:
    // While the table has the keys, the row the arrows start from is
    // outlined, chosen or not: the style's own mark on it hardly shows.
    void paintEvent(QPaintEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QRect rowRect(int row) const;
    void ensureHeader();
    void ensureCorner();

    QWidget* m_cornerView = nullptr;
};
