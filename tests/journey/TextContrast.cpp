/*
 * Finds the texts showing in a window and measures, from an image, how strongly each stands out
 * from what lies behind it. One collector lists widgets that carry their own text, the other lists
 * texts painted inside lists, tables, trees, headers and similar views. Both clip each text's area
 * to its visible part and give it in window coordinates, together with a description for reports.
 * The measurement takes such an area in image pixels and counts colours in it, so image and window
 * coordinates have to match. No state is kept between calls.
 */
#include "TextContrast.h"

#include "OVTimeAxisAudioItemView.h"
#include "OVTimeEditView.h"

#include <LVContrast.h>
#include <LVInforListView.h>
#include <OVExportFormatCell.h>
#include <OVImageListView.h>
#include <OVTreeListItemView.h>
#include <OVUI/OVUIGeometry.h>
#include <ZKImageListView.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QAbstractItemView>
#include <QComboBox>
#include <QHeaderView>
#include <QIcon>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTreeView>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <vector>

namespace journey {

namespace {

// Anti-aliased edges reach the text's colour only in the middle of strokes
// (small digits and a slanted letter such as "X" hardly anywhere): the text's
// colour is its strongest pixel. The areas hold nothing but the text.
constexpr double kInk = 1.25;

// The result is in w's own coordinates. Combo boxes, check boxes and radio buttons ask the style
// for the text part, because an arrow or indicator inside the area would be counted as ink.
QRect textAreaOf(QWidget* w)
{
    QStyle* style = w->style();
    if (auto* box = qobject_cast<QComboBox*>(w)) {
        QStyleOptionComboBox opt;
        opt.initFrom(box);
        // initFrom fills in only what every widget has, so the combo-specific field is set by hand
        // before the style computes the edit field.
        opt.editable = box->isEditable();
        return style->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, box);
    }
    if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)) {
        QStyleOptionButton opt;
        opt.initFrom(w);
        return style->subElementRect(qobject_cast<QCheckBox*>(w) ? QStyle::SE_CheckBoxContents
                                                                 : QStyle::SE_RadioButtonContents,
                                     &opt, w);
    }
    if (auto* label = qobject_cast<QLabel*>(w))
        return label->contentsRect();
    if (dynamic_cast<OVTimeEditViewItem*>(w))
        return w->rect();
    // Buttons and fields: inside their frame, where only the text is.
    return w->rect().adjusted(4, 3, -4, -3);
}

// An empty result means that no readable text is drawn, and textControlsOf then skips the widget.
QString textOf(QWidget* w)
{
    if (auto* label = qobject_cast<QLabel*>(w))
        return label->pixmap().isNull() ? label->text() : QString();
    if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        auto* tool = qobject_cast<QToolButton*>(w);
        // An icon-only tool button still returns a text(), often taken from its action, though it
        // paints only the icon. Without an icon Qt falls back to drawing the text, so that case is
        // kept.
        return tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly && !tool->icon().isNull() ? QString()
                                                                                                   : button->text();
    }
    // In the other echo modes text() returns the real characters rather than what is painted.
    if (auto* field = qobject_cast<QLineEdit*>(w))
        return field->echoMode() == QLineEdit::Normal ? field->text() : QString();
    if (auto* box = qobject_cast<QComboBox*>(w))
        return box->currentText();
    // A fixed label stands in for the digits, so that the item isn't dropped as empty; reports
    // show this label, not the time.
    if (dynamic_cast<OVTimeEditViewItem*>(w))
        return QStringLiteral("time group");
    return QString();
}

} // namespace

// Works in two passes: the first counts colours for the whole area and for each pixel row, the
// second takes as text the colour with the highest contrast to its back. With backPerLine each row
// is compared with its own most common colour, otherwise with the area's.
TextContrast measureTextContrast(const QImage& image, const QRect& area, bool backPerLine)
{
    TextContrast m;
    // Pixels outside the image can't be read. An area that misses the image entirely gives a
    // default TextContrast with no ink.
    const QRect r = area & image.rect();
    if (r.isEmpty())
        return m;
    const auto mostCommon = [](const QHash<QRgb, int>& counts) {
        QRgb back = 0;
        // Starting below zero lets the first colour win at once. On a tie the winner depends on
        // the hash's iteration order.
        int most = -1;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            if (it.value() > most) {
                most = it.value();
                back = it.key();
            }
        return back;
    };
    // The back of every pixel row: the area's most common colour, or the row's own.
    QHash<QRgb, int> counts;
    std::vector<QHash<QRgb, int>> lines(static_cast<size_t>(r.height()));
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            // Forcing full alpha makes pixels that differ only in alpha count as one colour.
            const QRgb pixel = image.pixel(x, y) | 0xff000000u;
            ++counts[pixel];
            ++lines[static_cast<size_t>(y - r.top())][pixel];
        }
    const QRgb areaBack = mostCommon(counts);
    m.back = QColor(areaBack);
    // A flat area thus reports the same colour for text and back, with inkPixels showing that
    // nothing was found.
    m.text = m.back;
    double strongest = 0;
    std::vector<QColor> inkLineBacks;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        const QHash<QRgb, int>& line = lines[static_cast<size_t>(y - r.top())];
        // On a gradient a single back would turn the rows far from the common colour into false
        // ink.
        const QColor back(backPerLine ? mostCommon(line) : areaBack);
        int inkHere = 0;
        // Goes through the distinct colours of the row, not its pixels, so each ratio is computed
        // once and weighted by its count.
        for (auto it = line.cbegin(); it != line.cend(); ++it) {
            const double ratio = contrastRatio(QColor(it.key()), back);
            // Colours this close to the back are taken as background: a ratio of 1.2 is dropped,
            // 1.25 already counts.
            if (ratio < kInk)
                continue;
            inkHere += it.value();
            // The maximum runs across all rows, and the back is stored with it so that text, back
            // and ratio belong to the same row.
            if (ratio > strongest) {
                strongest = ratio;
                m.text = QColor(it.key());
                m.back = back;
            }
        }
        m.inkPixels += inkHere;
        // Rows without ink are left out, so the blank part of a gradient above or below the
        // letters can't lower the result.
        if (inkHere > 0)
            inkLineBacks.push_back(back);
    }
    // On a gradient the text is read against every line it lies on: its
    // colour (the strongest pixel) against the weakest of those backs.
    if (backPerLine && m.inkPixels > 0)
        for (const QColor& back : inkLineBacks) {
            // From here strongest turns into a minimum. If the text colour scored 5.0 on its own
            // row but gives 4.2 against another inked row's back, the result is 4.2 with that
            // other back.
            const double ratio = contrastRatio(m.text, back);
            if (ratio < strongest) {
                strongest = ratio;
                m.back = back;
            }
        }
    if (m.inkPixels > 0)
        m.ratio = strongest;
    return m;
}

// Lists descendants only; the window itself is never examined. Texts painted by item views are
// left to itemTextsOf.
QList<TextControl> textControlsOf(QWidget* window)
{
    QList<TextControl> controls;
    const QList<QWidget*> all = window->findChildren<QWidget*>();
    for (QWidget* w : all) {
        // findChildren also returns the contents of child windows such as dialogs, which have a
        // different window() and aren't part of this window's picture.
        if (!w->isVisible() || w->window() != window)
            continue;
        const QString text = textOf(w).trimmed();
        if (text.isEmpty())
            continue;
        // The visible region leaves out what parents clip and other widgets cover, but its
        // bounding rectangle can still enclose a covered part in the middle.
        const QRect visible = w->visibleRegion().boundingRect();
        const QRect area = textAreaOf(w) & visible;
        // A sliver under 4 pixels either way, such as a label scrolled almost out of sight, holds
        // too little of the text to judge.
        if (area.width() < 4 || area.height() < 4)
            continue;
        TextControl c;
        // Passing both values to one arg call keeps a percent sign in the first from being taken
        // as a placeholder for the second.
        c.what = QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(w->metaObject()->className()), w->objectName());
        c.objectName = w->objectName();
        c.text = text.left(60);
        c.area = QRect(w->mapTo(window, area.topLeft()), area.size());
        c.enabled = w->isEnabled();
        // The time groups draw their thin digits themselves, as items do.
        c.inItem = dynamic_cast<OVTimeEditViewItem*>(w) != nullptr;
        controls << c;
    }
    return controls;
}

namespace {

// One text of an item: area in view's coordinates, clipped to what shows.
void addItemText(QList<TextControl>& out, QWidget* window, QWidget* view, const QString& what, const QString& text,
                 const QRectF& area, bool backPerLine = false)
{
    // Callers pass missing titles as empty strings and rely on this check to drop them.
    if (text.trimmed().isEmpty() || area.isEmpty())
        return;
    // Rounds outwards to whole pixels, so a span from 10.4 to 20.2 covers pixels 10 to 20. Items
    // scrolled out of sight end up empty here, which is why callers may pass every row.
    const QRect shown = area.toAlignedRect() & view->visibleRegion().boundingRect();
    if (shown.width() < 4 || shown.height() < 4)
        return;
    TextControl c;
    QWidget* named = view;
    // An unnamed view is reported under its nearest named ancestor. The climb stops at the window,
    // whose name is used even if empty.
    while (named && named != window && named->objectName().isEmpty())
        named = named->parentWidget();
    c.what = QStringLiteral("%1 in %2 \"%3\"")
                 .arg(what, QString::fromLatin1(view->metaObject()->className()),
                      named ? named->objectName() : QString());
    c.objectName = named ? named->objectName() : QString();
    c.text = text.trimmed().left(60);
    c.area = QRect(view->mapTo(window, shown.topLeft()), shown.size());
    c.enabled = view->isEnabled();
    c.backPerLine = backPerLine;
    c.inItem = true;
    out << c;
}

void recentRows(QList<TextControl>& out, QWidget* window, LVInforListView* list)
{
    LVInforListView_DataSource* source = list->dataSource();
    if (!source)
        return;
    const int64_t n = source->LVInforListView_DataSource_getCount(list);
    // Goes through all rows, seen or not; addItemText discards the hidden ones.
    for (int64_t i = 0; i < n; ++i) {
        const QString state = i == list->selectedIndex() ? QStringLiteral("chosen row %1").arg(i)
                                                         : QStringLiteral("row %1").arg(i);
        // The two line boxes overlap by a pixel or two: each is measured
        // without the other's part, so a title's descender never stands in
        // for the path below it.
        QRectF title = list->titleTextRect(i), info = list->infoTextRect(i);
        if (!title.isEmpty() && !info.isEmpty() && title.bottom() > info.top()) {
            // With a title ending at 20 and a path starting at 18 the split is 19: the title now
            // ends at 18 and the path starts at 20, leaving a gap between them. Floor and ceil
            // keep that gap for fractional splits too.
            const double split = (title.bottom() + info.top()) / 2;
            title.setBottom(std::floor(split) - 1);
            info.setTop(std::ceil(split) + 1);
        }
        addItemText(out, window, list, state + QStringLiteral(" title"),
                    source->LVInforListView_DataSource_getItemTitleByIndex(i, list).value_or(QString()), title);
        addItemText(out, window, list, state + QStringLiteral(" path"),
                    source->LVInforListView_DataSource_getItemInforByIndex(i, list).value_or(QString()), info);
    }
}

// The text part of every cell in sight, as the style lays it out beside the
// cell's icon; the format chooser's cells split into their name and description.
void cells(QList<TextControl>& out, QWidget* window, QAbstractItemView* view)
{
    QAbstractItemModel* model = view->model();
    QWidget* port = view->viewport();
    if (!model || !port->isVisible())
        return;
    const bool formats = dynamic_cast<OVExportFormatCell*>(view->itemDelegate()) != nullptr;
    const QRect sight = port->rect();
    // Walk every index, the children of the expanded ones too.
    std::vector<QModelIndex> todo{QModelIndex()};
    // Uses a stack instead of recursion, starting from the invalid index, which stands for the
    // model's root.
    while (!todo.empty()) {
        const QModelIndex parent = todo.back();
        todo.pop_back();
        for (int r = 0; r < model->rowCount(parent); ++r)
            for (int col = 0; col < model->columnCount(parent); ++col) {
                const QModelIndex index = model->index(r, col, parent);
                auto* tree = qobject_cast<QTreeView*>(view);
                auto* table = qobject_cast<QTableView*>(view);
                if ((tree && tree->isRowHidden(r, parent)) || (table && table->isRowHidden(r)))
                    continue;
                // Children hang off column 0 by Qt convention, so testing only that column queues
                // each parent once. This comes before the sight check because a parent scrolled
                // out of view can still have visible children.
                if (col == 0 && model->hasChildren(index) && (!tree || tree->isExpanded(index)))
                    todo.push_back(index);
                // Item rectangles are in viewport coordinates, which is why port rather than view
                // goes to addItemText.
                const QRect cell = view->visualRect(index);
                if (!cell.intersects(sight))
                    continue;
                const QString text = index.data(Qt::DisplayRole).toString();
                const bool selected = view->selectionModel() && view->selectionModel()->isSelected(index);
                const QString state = QStringLiteral("%1cell %2,%3").arg(selected ? QStringLiteral("chosen ") : QString()).arg(r).arg(col);
                if (formats) {
                    QRect frame = cell;
                    const QImage image = index.data(OVExportFormatCell::kImageRole).value<QImage>();
                    const bool described = index.data(OVExportFormatCell::kHasDescriptionRole).toBool();
                    if (described && !image.isNull())
                        frame = OVExportFormatCell::titleRect(frame, image.size());
                    // In a frame 40 pixels high the name takes rows 1 to 17 and the description
                    // rows 19 to 38, so neither is measured with the other's pixels.
                    const QRect name(frame.x() + 2, frame.y() + 1, frame.width() - 4, 17);
                    addItemText(out, window, port, state + QStringLiteral(" name"), text, QRectF(name));
                    if (described)
                        addItemText(out, window, port, state + QStringLiteral(" description"),
                                    index.data(OVExportFormatCell::kDescriptionRole).toString(),
                                    QRectF(frame.x() + 2, frame.y() + 19, frame.width() - 4, frame.height() - 20));
                    continue;
                }
                // The delegate's own initStyleOption is protected, so the fields that decide the
                // text's position are filled in here.
                QStyleOptionViewItem opt;
                opt.initFrom(port);
                opt.rect = cell;
                opt.text = text;
                opt.features = QStyleOptionViewItem::HasDisplay;
                opt.displayAlignment = Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt());
                // As the standard delegate lays it out: an empty icon takes no room.
                const QVariant decoration = index.data(Qt::DecorationRole);
                // A view whose icon size was never set returns an invalid one; 16 by 16 stands in
                // for it.
                const QSize iconSize = view->iconSize().isValid() ? view->iconSize() : QSize(16, 16);
                const QSize decorationSize = decoration.canConvert<QIcon>()
                                                 ? qvariant_cast<QIcon>(decoration).actualSize(iconSize)
                                                 : (decoration.isNull() ? QSize() : iconSize);
                // The style reserves space for an icon only when this feature is set; setting it
                // for an empty icon would shift the measured area away from the text.
                if (!decorationSize.isEmpty()) {
                    opt.features |= QStyleOptionViewItem::HasDecoration;
                    opt.decorationSize = decorationSize;
                }
                const QRect textRect = view->style()->subElementRect(QStyle::SE_ItemViewItemText, &opt, view);
                addItemText(out, window, port, state, text, QRectF(textRect).adjusted(0, 1, 0, -1));
            }
    }
}

// Header titles, inside the separators and the outline; headers are gradients.
void headers(QList<TextControl>& out, QWidget* window, QHeaderView* header)
{
    QAbstractItemModel* model = header->model();
    if (!model || !header->isVisible())
        return;
    for (int visual = 0; visual < header->count(); ++visual) {
        // Users can reorder sections, so the screen position is translated into the logical index
        // that the model and the size queries expect.
        const int logical = header->logicalIndex(visual);
        if (logical < 0 || header->isSectionHidden(logical))
            continue;
        const QString title = model->headerData(logical, header->orientation(), Qt::DisplayRole).toString();
        const QRectF section(header->sectionViewportPosition(logical), 0, header->sectionSize(logical),
                             header->viewport()->height());
        addItemText(out, window, header->viewport(), QStringLiteral("header %1").arg(logical), title,
                    section.adjusted(3, 2, -3, -2), true);
    }
}

void treeRow(QList<TextControl>& out, QWidget* window, OVTreeListItemView* row)
{
    OVTreeListItemView_Delegate* d = row->delegate();
    if (!d)
        return;
    const COVRectEx content = d->OVTreeListItemView_Delegate_getDrawContentRect(row);
    const bool image = !d->OVTreeListItemView_Delegate_getDrawImage(row).isNull();
    // Whether the row has an image affects where its title starts. The rectangle is flipped using
    // the row's height before it serves as a widget area.
    const QRectF area = OVFlipRect(OVTreeListItemView::titleArea(content, image), row->height());
    const bool selected = d->OVTreeListItemView_Delegate_getItemIsSelect(row);
    addItemText(out, window, row, selected ? QStringLiteral("chosen tree row") : QStringLiteral("tree row"),
                d->OVTreeListItemView_Delegate_getItemTitle(row), area.adjusted(0, 1, 0, -1));
}

void thumbnails(QList<TextControl>& out, QWidget* window, OVImageListView* list)
{
    OVImageListView_DataSource* source = list->getDataSource();
    if (!source || !list->getHasTitle())
        return;
    // The delegate is optional: without one the titles are still measured, but none is marked as
    // chosen.
    OVImageListView_Delegate* delegate = list->getDelegate();
    const int64_t n = source->OVILV_DataSource_SourceCount(list);
    for (int64_t i = 0; i < n; ++i)
        addItemText(out, window, list,
                    QStringLiteral("%1thumbnail %2 title")
                        .arg(delegate && delegate->OVILV_Delegate_IsSelectItem(i, list).value_or(false)
                                 ? QStringLiteral("chosen ")
                                 : QString())
                        .arg(i),
                    source->OVILV_DataSource_SourceTitleAtIndex(i, list).value_or(QString()),
                    OVFlipRect(list->getItemTitleEditRect(i), list->height()));
}

void templates(QList<TextControl>& out, QWidget* window, ZKImageListView* list)
{
    ZKImageListDataSource* source = list->dataSource();
    if (!source)
        return;
    const ZKImageListLayout layout = list->currentLayout();
    const int64_t n = source->numberOfItemsInImageListView(list);
    for (int64_t i = 0; i < n; ++i) {
        const COVRectEx cell = layout.cellRect(i);
        // Only the name strip of the cell is measured, so the picture's colours stay out of the
        // count.
        const COVRectEx name(cell.x, cell.y, cell.w, ZKImageListLayout::kNameHeight);
        // With everything selected, each name counts as chosen whatever the selected index says.
        const bool chosen = i == list->getSelectedIndex() || list->isSelectAll();
        addItemText(out, window, list, QStringLiteral("%1name %2").arg(chosen ? QStringLiteral("chosen ") : QString()).arg(i),
                    source->imageListView_nameForItem(list, i).value_or(QString()),
                    OVFlipRect(name, list->height()).adjusted(0, -2, 0, 1));
    }
}

} // namespace

// Picks the collector by widget type, and the order matters: QHeaderView is itself a
// QAbstractItemView, so it must be tested first or its titles would be walked as cells. A music
// clip's text is its object name, so an unnamed clip yields nothing.
QList<TextControl> itemTextsOf(QWidget* window)
{
    QList<TextControl> out;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisible() || w->window() != window)
            continue;
        if (auto* list = qobject_cast<LVInforListView*>(w))
            recentRows(out, window, list);
        else if (auto* header = qobject_cast<QHeaderView*>(w))
            headers(out, window, header);
        else if (auto* view = qobject_cast<QAbstractItemView*>(w))
            cells(out, window, view);
        else if (auto* row = qobject_cast<OVTreeListItemView*>(w))
            treeRow(out, window, row);
        else if (auto* thumbs = qobject_cast<OVImageListView*>(w))
            thumbnails(out, window, thumbs);
        else if (auto* names = qobject_cast<ZKImageListView*>(w))
            templates(out, window, names);
        else if (auto* clip = qobject_cast<OVTimeAxisAudioItemView*>(w))
            addItemText(out, window, clip, QStringLiteral("music clip"), clip->objectName(),
                        QRectF(clip->rect()).adjusted(3, 3, -3, -3), true);
    }
    return out;
}

} // namespace journey
