/*
 * Adds a skinned header, a matching corner and an outline around the current row to QTableView.
 * The skin setters first make sure that a header of the exact class is installed, replacing the
 * present one if needed, and then pass the values on. The gradient setter does the same for the
 * corner. The outline is painted over the finished table and depends on focus, so focus and
 * current-cell changes request repaints.
 */
#include "LVTableView.h"

#include "LVContrast.h"
#include "LVFocusRing.h"
#include "LVTableHeaderView.h"
#include "LVView.h"

#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>

#include <typeinfo>

LVTableView::LVTableView(QWidget* parent) : QTableView(parent)
{
    // The skinned tables have no row numbers.
    verticalHeader()->hide();
}
LVTableView::~LVTableView() = default;

QRect LVTableView::rowRect(int row) const
{
    // Uses the viewport's width, not the columns' total, so the outline spans the visible row
    // however the table is scrolled sideways.
    return QRect(0, rowViewportPosition(row), viewport()->width(), rowHeight(row));
}

void LVTableView::paintEvent(QPaintEvent* event)
{
    QTableView::paintEvent(event);
    const QModelIndex current = currentIndex();
    if (!hasFocus() || !current.isValid() || isRowHidden(current.row()))
        return;
    // The ring's blue, made to stand 3:1 from both row colours.
    const QPalette& p = palette();
    const QColor edge = readableOnAll(LVFocusRingColour(), {p.color(QPalette::Base), p.color(QPalette::AlternateBase)}, 3.0);
    constexpr int kWidth = 2;
    QPainter painter(viewport());
    painter.setPen(QPen(edge, kWidth));
    // Moving the rectangle in by half the pen width keeps the whole stroke inside the row.
    // currentChanged repaints just that row's rectangle, so a stroke outside it could leave
    // traces.
    painter.drawRect(QRectF(rowRect(current.row())).adjusted(kWidth / 2.0, kWidth / 2.0, -kWidth / 2.0, -kWidth / 2.0));
}

void LVTableView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    // The old row has to lose its outline and the new one gain it; an invalid index, as when there
    // was no current cell, is skipped.
    for (const QModelIndex& index : {previous, current})
        if (index.isValid())
            viewport()->update(rowRect(index.row()));
}

void LVTableView::focusInEvent(QFocusEvent* event)
{
    QTableView::focusInEvent(event);
    viewport()->update();
}

void LVTableView::focusOutEvent(QFocusEvent* event)
{
    QTableView::focusOutEvent(event);
    viewport()->update();
}

LVTableHeaderView* LVTableView::styledHeader() const
{
    QHeaderView* header = horizontalHeader();
    // The exact class, not a subclass.
    return header && typeid(*header) == typeid(LVTableHeaderView) ? static_cast<LVTableHeaderView*>(header) : nullptr;
}

void LVTableView::createHeadView()
{
    QHeaderView* old = horizontalHeader();
    auto* header = new LVTableHeaderView(this);
    // The settings have to be copied now, because installing the new header deletes the old one.
    if (old) {
        header->setGeometry(old->geometry());
        header->setSectionsClickable(old->sectionsClickable());
        header->setHighlightSections(old->highlightSections());
        header->setStretchLastSection(old->stretchLastSection());
        header->setDefaultSectionSize(old->defaultSectionSize());
        header->setMinimumSectionSize(old->minimumSectionSize());
        header->setSortIndicatorShown(old->isSortIndicatorShown());
        header->setVisible(!old->isHidden());
    }
    // Sizes are read before the swap and applied after it, since the new header has no sections
    // until it is given the table's model.
    QList<int> sizes;
    if (old)
        for (int i = 0; i < old->count(); ++i)
            sizes << old->sectionSize(i);
    setHorizontalHeader(header); // the old header, ours as child, is deleted
    for (int i = 0; i < sizes.size() && i < header->count(); ++i)
        header->resizeSection(i, sizes[i]);
}

void LVTableView::createLVView()
{
    auto* corner = new LVView;
    corner->setBorderWidth(1);
    // The old corner passes on its width; its height is overwritten below by the header's, or by
    // 20 without a header.
    if (m_cornerView) {
        corner->setFixedSize(m_cornerView->size());
    }
    // Above the vertical scroller, as tall as the header.
    corner->setFixedHeight(horizontalHeader() ? horizontalHeader()->sizeHint().height() : 20);
    addScrollBarWidget(corner, Qt::AlignTop);
    delete m_cornerView;
    m_cornerView = corner;
}

void LVTableView::ensureHeader()
{
    if (!styledHeader())
        createHeadView();
}

void LVTableView::ensureCorner()
{
    // The exact class is required because setheadGradent casts the corner to LVView without a
    // check.
    if (!m_cornerView || typeid(*m_cornerView) != typeid(LVView))
        createLVView();
}

void LVTableView::setHeadHeight(double height)
{
    ensureHeader();
    styledHeader()->setHeadHeight(height);
    if (m_cornerView)
        m_cornerView->setFixedHeight(styledHeader()->sizeHint().height());
    // Lays the table out again so that the viewport's top margin follows the header's new height.
    updateGeometries();
}

void LVTableView::setheadGradent(const QColor& startColor, const QColor& endColor)
{
    ensureHeader();
    ensureCorner();
    styledHeader()->setheadGradent(startColor, endColor);
    auto* corner = static_cast<LVView*>(m_cornerView);
    corner->setLVViewType(LVView::kTypeGradient);
    corner->setStartGradentColor(startColor);
    corner->setEndGradentColor(endColor);
    corner->setFixedHeight(styledHeader()->sizeHint().height());
}

void LVTableView::setHeadTitleColor(const QColor& colour)
{
    ensureHeader();
    styledHeader()->setTitleColor(colour);
}
