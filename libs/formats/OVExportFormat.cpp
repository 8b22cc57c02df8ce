/*
 * Runs a pop-up menu whose one item is a panel with a search field, an outline of categories and a
 * table of formats. InitWithDocument parses the catalogue, finds the subtree to show and fills the
 * outline, which in turn fills the table and sizes its rows. Outline items and m_formats hold raw
 * pointers into document, which this object owns. A choice by mouse or keyboard ends in chooseRow,
 * which stores the ids, hides the menu and tells the delegate. m_reloading and m_browsing keep
 * refills and arrow-key moves from counting as choices.
 */
#include "OVExportFormat.h"

#include "COVProfileMgr.h"
#include "OVExportFormatCell.h"
#include "OVFormatContext.h"

#include "OVCoreLib/COVObject.h"
#include "OVCoreLib/COVResourceLoad.h"
#include "OVCoreLib/OVNumberText.h"
#include "OVCoreLib/OVXmlRead.h"
#include "OVUI/OVUIFont.h"

#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <libxml/parser.h>

#include <algorithm>
#include <climits>

using namespace profilor::chooser;

namespace {

constexpr int kElementRole = Qt::UserRole + 10;

// The pointer is kept in the item as a quintptr; an item without one, or no item, gives null.
xmlNode* elementOf(const QTreeWidgetItem* item)
{
    return item ? reinterpret_cast<xmlNode*>(item->data(0, kElementRole).value<quintptr>()) : nullptr;
}

QString utf8(const std::string& s)
{
    return QString::fromUtf8(s.c_str());
}

QIcon iconFor(const xmlNode* element)
{
    const std::string icon = attributeText(element, "iconid");
    if (icon.empty())
        return QIcon();
    const QImage image = OVExportFormat::GetResourceImage(utf8(icon));
    return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
}

void logParserMessage(void*, xmlErrorPtr error)
{
    if (!error)
        return;
    // Levels rise from warning through error to fatal, so the last two are both logged as errors.
    const OVLogLevel level = error->level >= XML_ERR_ERROR ? OV_LOG_ERROR : OV_LOG_WARNING;
    COVObject::LogMessage(level, "Format catalogue line %d: %s", error->line, error->message ? error->message : "");
}

} // namespace

void OVExportFormatDelegate::didSelectedItem(OVExportFormat*, const std::string&, const std::string&,
                                             const std::string&)
{
}

OVExportFormat::OVExportFormat()
{
    // Comes first, because the menu's action takes menuView below.
    buildPanel();
    // The menu "Custom" with one item whose view is the panel.
    popuMenu = new QMenu(QStringLiteral("Custom"));
    popuMenu->setObjectName(QStringLiteral("OVExportFormatMenu"));
    popuMenu->setAccessibleName(QStringLiteral("Formats"));
    auto* item = new QWidgetAction(popuMenu);
    item->setDefaultWidget(menuView); // the action owns the panel from now on
    popuMenu->addAction(item);
    // The chooser opens with the keyboard in its search field (or its first
    // list when the catalogue part has no search), not on the menu.
    popuMenu->installEventFilter(this);
}

OVExportFormat::~OVExportFormat()
{
    delete popuMenu; // with its action and the panel
    // Freed after the widgets, whose items hold pointers into it. It is null when nothing was
    // loaded, which xmlFreeDoc accepts.
    xmlFreeDoc(document);
}

void OVExportFormat::buildPanel()
{
    menuView = new QWidget;
    // Fixed, because the menu lays its widget item out at its size hint.
    menuView->setFixedSize(640, 440);
    searchTxt = new QLineEdit(menuView);
    searchTxt->setPlaceholderText(QStringLiteral("Search"));
    searchTxt->setClearButtonEnabled(true);
    searchTxt->setObjectName(QStringLiteral("OVExportFormatSearchField"));
    searchTxt->setAccessibleName(searchTxt->placeholderText());

    leftview = new QWidget(menuView);
    leftview->setFixedWidth(200);
    outlineView = new QTreeWidget(leftview);
    outlineView->setHeaderHidden(true);
    outlineView->setColumnCount(1);
    outlineView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    outlineView->setSelectionMode(QAbstractItemView::SingleSelection);
    outlineView->setObjectName(QStringLiteral("OVExportFormatOutline"));
    outlineView->setAccessibleName(QStringLiteral("Categories"));
    auto* leftLayout = new QVBoxLayout(leftview);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(outlineView);

    rightview = new QWidget(menuView);
    tableViewer = new QTableWidget(rightview);
    tableViewer->setColumnCount(1);
    tableViewer->horizontalHeader()->hide();
    tableViewer->horizontalHeader()->setStretchLastSection(true);
    tableViewer->verticalHeader()->hide();
    tableViewer->setShowGrid(false);
    tableViewer->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tableViewer->setSelectionMode(QAbstractItemView::SingleSelection);
    tableViewer->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The table is the delegate's parent and so deletes it; setItemDelegate does not take
    // ownership.
    tableViewer->setItemDelegate(new OVExportFormatCell(tableViewer));
    tableViewer->setObjectName(QStringLiteral("OVExportFormatTable"));
    tableViewer->setAccessibleName(QStringLiteral("File Formats"));
    auto* rightLayout = new QVBoxLayout(rightview);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(tableViewer);

    auto* columns = new QHBoxLayout;
    columns->setContentsMargins(0, 0, 0, 0);
    columns->addWidget(leftview);
    // The stretch gives the table the width that the outline's fixed 200 leaves, or all of it when
    // leftview is hidden.
    columns->addWidget(rightview, 1);
    auto* panel = new QVBoxLayout(menuView);
    panel->setContentsMargins(4, 4, 4, 4);
    panel->addWidget(searchTxt);
    panel->addLayout(columns, 1);

    // The style's focus outline is faint on the light panel: a dark blue
    // frame (over 3:1 on it) shows which part has the keys.
    menuView->setStyleSheet(QStringLiteral("QLineEdit:focus, QTreeWidget:focus, QTableWidget:focus"
                                           " { border: 2px solid rgb(16, 86, 158); }"));
    tableViewer->installEventFilter(this);
    searchTxt->installEventFilter(this);
    outlineView->installEventFilter(this);
    // A click on the row the arrows went to chooses it, as a click on any other row does.
    QObject::connect(tableViewer, &QTableWidget::clicked, this, [this](const QModelIndex& index) {
        // Pressing on an unselected row changes the selection, which has already chosen the row
        // and hidden the menu by the time clicked arrives. Without this test the delegate would be
        // told twice.
        if (popuMenu->isVisible())
            chooseRow(index.row());
    });
    QObject::connect(searchTxt, &QLineEdit::textChanged, this, [this] { reloadTable(); });
    QObject::connect(outlineView, &QTreeWidget::itemSelectionChanged, this, [this] { outlineSelectionChanged(); });
    QObject::connect(tableViewer, &QTableWidget::itemSelectionChanged, this, [this] { tableSelectionChanged(); });
}

bool OVExportFormat::InitWithDocument(const char* path, const char* subtreeId)
{
    subID = subtreeId ? subtreeId : "";
    std::string file = path ? path : "";
    // A null or empty path, or one that is not a file, falls back to the catalogue in the resource
    // folder.
    if (file.empty() || !QFileInfo(utf8(file)).isFile())
        file = OVGetBundleResourceFolder(OVFormat_getBundleID()) + "/formatContext.xml";

    // The handler is a libxml2 setting outside this one document, so it is taken off right after
    // the read; otherwise later XML errors from elsewhere would be logged as catalogue errors.
    xmlSetStructuredErrorFunc(nullptr, logParserMessage);
    xmlDocPtr doc = OVXmlReadFile(file.c_str(), 0, "Format catalogue");
    xmlSetStructuredErrorFunc(nullptr, nullptr);
    if (!doc)
        return false;
    // Looked up in the new document while the earlier one is still held, so an unknown id does not
    // cost the chooser the document it had.
    const std::optional<Subtree> subtree = findSubtree(doc, subID);
    if (!subtree) {
        COVObject::LogMessage(OV_LOG_WARNING, "Format chooser: no category, profile or format \"%s\" in %s.", subID.c_str(),
                              file.c_str());
        xmlFreeDoc(doc);
        return false;
    }
    xmlFreeDoc(document);
    document = doc;
    m_subtree = *subtree;
    // Adds an "All" row to the tree itself. It comes last among the root's children and so last in
    // the outline; it has no id and no profiles, and tableFormats knows it by its name.
    if (subID == "ALL") {
        xmlNode* all = xmlNewChild(m_subtree.root, nullptr, BAD_CAST "Category", nullptr);
        xmlSetProp(all, BAD_CAST "name", BAD_CAST "All");
    }
    layoutForKind();
    reloadOutline();
    menuView->update();
    return true;
}

void OVExportFormat::layoutForKind()
{
    const int kind = m_subtree.kind;
    // Search is offered only over the whole catalogue. A single profile or format leaves nothing
    // to pick on the left, so the table stands alone.
    searchTxt->setVisible(kind == kWholeCatalogue);
    leftview->setVisible(kind == kWholeCatalogue || kind == kCategory);
    settleLayout();
}

void OVExportFormat::settleLayout()
{
    // The panel is laid out now, hidden as it is, so the table has its
    // width before its rows are measured.
    for (QWidget* w : {menuView, leftview, rightview}) {
        // activate does nothing on a layout that counts as up to date, hence invalidate first. The
        // outer panel goes before its two sides, which need their new sizes to lay out their own
        // contents.
        w->layout()->invalidate();
        w->layout()->activate();
    }
}

void OVExportFormat::reloadOutline()
{
    // Without the block, clearing the outline could run outlineSelectionChanged, which empties the
    // search field and refills the table half way. The table is refilled once at the end instead;
    // with no row selected by then, it stays empty unless there is search text.
    const QSignalBlocker block(outlineView);
    outlineView->clear();
    for (xmlNode* row : outlineRows(m_subtree)) {
        auto* item = new QTreeWidgetItem(outlineView);
        item->setText(0, getLocaleLanguage(utf8(attributeText(row, "name"))));
        item->setIcon(0, iconFor(row));
        item->setData(0, kElementRole, QVariant::fromValue(reinterpret_cast<quintptr>(row)));
        for (xmlNode* child : outlineChildren(row)) {
            auto* sub = new QTreeWidgetItem(item);
            sub->setText(0, getLocaleLanguage(utf8(attributeText(child, "name"))));
            sub->setIcon(0, iconFor(child));
            sub->setData(0, kElementRole, QVariant::fromValue(reinterpret_cast<quintptr>(child)));
        }
    }
    reloadTable();
}

xmlNode* OVExportFormat::selectedOutlineElement() const
{
    const QList<QTreeWidgetItem*> selected = outlineView->selectedItems();
    return selected.isEmpty() ? nullptr : elementOf(selected.front());
}

void OVExportFormat::reloadTable()
{
    // Row i of the table is always filled from m_formats[i]; chooseRow and applyRowHeights index
    // by row and rely on that order.
    m_formats = document ? tableFormats(m_subtree, subID, searchTxt->text().toStdString(), selectedOutlineElement())
                         : std::vector<xmlNode*> {};
    // Clearing the selection and changing the row count can signal a selection change, which
    // tableSelectionChanged must not take for a choice.
    m_reloading = true;
    tableViewer->clearSelection();
    tableViewer->setRowCount(static_cast<int>(m_formats.size()));
    for (int row = 0; row < static_cast<int>(m_formats.size()); ++row) {
        const xmlNode* format = m_formats[static_cast<size_t>(row)];
        auto* item = new QTableWidgetItem(getLocaleLanguage(utf8(attributeText(format, "name"))));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        if (hasDescription(format)) {
            item->setData(OVExportFormatCell::kHasDescriptionRole, true);
            item->setData(OVExportFormatCell::kDescriptionRole, getLocaleLanguage(utf8(descriptionOf(format))));
            item->setData(OVExportFormatCell::kImageRole, GetResourceImage(utf8(attributeText(format, "iconid"))));
        }
        tableViewer->setItem(row, 0, item);
    }
    tableViewer->clearSelection();
    m_reloading = false;
    applyRowHeights();
}

// Runs after each refill and again when the table is resized, since the number of lines a
// description needs depends on the width.
void OVExportFormat::applyRowHeights()
{
    const int rows = tableViewer->rowCount();
    const QFont plain = OVFont(QStringLiteral("Lucida Grande"), 12);
    const double width = tableViewer->width();
    for (int row = 0; row < rows; ++row) {
        const xmlNode* format = m_formats[static_cast<size_t>(row)];
        const bool described = hasDescription(format);
        // Stays unset for a format without a description; rowHeight does not look at it then.
        QSizeF size;
        if (described)
            size = OVSizeWithAttributes(getLocaleLanguage(utf8(descriptionOf(format))), {plain, QColor()});
        const int height = rowHeight(described, size.width(), size.height(), width);
        tableViewer->setRowHeight(row, height);
        // Adds up the rows with 2 extra for each, starting afresh at row 0: three rows of 40 give
        // 126, and the panel becomes 136 high. Above 429 the panel keeps its height of 440 and the
        // table scrolls.
        if (m_subtree.kind == kProfile) {
            if (row == 0)
                totalHeight = 0;
            totalHeight += height + 2;
        }
        // The panel is sized once, by the first layout of the last row.
        if (row == rows - 1 && !bChange) {
            if (m_subtree.kind == kProfile) {
                // Set before resizing, because settleLayout can resize the table, and eventFilter
                // then calls this method again; the flag stops that inner call from sizing the
                // panel too.
                bChange = true;
                if (totalHeight <= 429) {
                    menuView->setFixedSize(menuView->width(), totalHeight + 10);
                    settleLayout();
                }
            } else if (m_subtree.kind == kFormat) {
                bChange = true;
                menuView->setFixedSize(menuView->width(), height);
                settleLayout();
            }
        }
    }
}

bool OVExportFormat::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress &&
        (watched == searchTxt || watched == outlineView || watched == tableViewer)) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Accepted too: an unaccepted key goes on to the menu even when taken here.
        if (panelKey(static_cast<QWidget*>(watched), key->key(), key->modifiers())) {
            key->accept();
            return true;
        }
    }
    // The event is not consumed, so the table still handles its own resize.
    if (watched == tableViewer && event->type() == QEvent::Resize)
        applyRowHeights();
    if (watched == popuMenu && event->type() == QEvent::Show) {
        for (QWidget* w : {static_cast<QWidget*>(searchTxt), static_cast<QWidget*>(outlineView),
                           static_cast<QWidget*>(tableViewer)})
            if (!w->isHidden()) {
                w->setFocus(Qt::PopupFocusReason);
                break;
            }
    }
    return QObject::eventFilter(watched, event);
}

void OVExportFormat::outlineSelectionChanged()
{
    {
        // Search text overrides the selection in tableFormats, so it has to go before the new row
        // can show its formats. The block keeps textChanged from reloading the table a second
        // time.
        const QSignalBlocker block(searchTxt);
        searchTxt->clear();
    }
    reloadTable();
}

void OVExportFormat::tableSelectionChanged()
{
    // Only a selection change made outside a refill or browseTo counts as a choice.
    if (m_reloading || m_browsing)
        return;
    const QList<QTableWidgetItem*> selected = tableViewer->selectedItems();
    if (selected.isEmpty())
        return;
    chooseRow(selected.front()->row());
}

bool OVExportFormat::panelKey(QWidget* part, int key, Qt::KeyboardModifiers mods)
{
    // Returning false leaves the key to the widget that has the focus.
    if (mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const int rows = tableViewer->rowCount();
    const int current = tableViewer->selectedItems().isEmpty() ? -1 : tableViewer->selectedItems().front()->row();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
        focusPart(key == Qt::Key_Backtab || (mods & Qt::ShiftModifier) ? -1 : 1);
        return true;
    }
    if (part == searchTxt) {
        // Moves into the table without choosing; a row reached earlier stays current, and row 0 is
        // taken only when there is none.
        if (key == Qt::Key_Down && rows > 0) {
            tableViewer->setFocus(Qt::TabFocusReason);
            if (current < 0)
                browseTo(0);
            return true;
        }
        // Return takes the row the arrows went to, else the first match of
        // the search; with nothing to take, the pop-up stays open.
        if (enter) {
            if (current >= 0)
                chooseRow(current);
            else if (rows > 0 && !searchTxt->text().isEmpty())
                chooseRow(0);
            return true;
        }
        // The field has no use for them; the menu would move its own highlight.
        return key == Qt::Key_Up || key == Qt::Key_PageUp || key == Qt::Key_PageDown;
    }
    if (part == outlineView) {
        if (enter) {
            if (rows > 0) {
                tableViewer->setFocus(Qt::TabFocusReason);
                if (current < 0)
                    browseTo(0);
            }
            // Taken even when the table is empty, so that Return does not reach the menu.
            return true;
        }
        // Arrows and other keys keep their normal meaning in the tree.
        return false;
    }
    // The table.
    if (enter) {
        if (current >= 0)
            chooseRow(current);
        return true;
    }
    // Rows per page, measured by the first row: a viewport of 400 over rows of 40 gives 10. The
    // inner max avoids dividing by zero when there are no rows, the outer one makes a page move at
    // least one row.
    const int page = std::max(1, tableViewer->viewport()->height() / std::max(1, tableViewer->rowHeight(0)));
    int to = current;
    switch (key) {
    case Qt::Key_Down: to = current + 1; break;
    case Qt::Key_Up:
        // From the first row, or with no row current, Up goes back to the search field if there is
        // one.
        if (current <= 0 && !searchTxt->isHidden()) {
            searchTxt->setFocus(Qt::BacktabFocusReason);
            return true;
        }
        to = current - 1;
        break;
    case Qt::Key_PageDown: to = current + page; break;
    case Qt::Key_PageUp: to = current - page; break;
    case Qt::Key_Home: to = 0; break;
    case Qt::Key_End: to = rows - 1; break;
    default: return false;
    }
    // With no rows the upper bound would be -1, below the lower one, which std::clamp does not
    // allow. Otherwise the clamp stops moves at the ends: Page Down from row 3 of 8 with a page of
    // 10 asks for 13 and lands on 7.
    if (rows > 0)
        browseTo(std::clamp(to, 0, rows - 1));
    return true;
}

// Highlights a row without choosing it. The flag must be up while selectRow runs, since the
// selection signal arrives inside that call. row must exist in the table.
void OVExportFormat::browseTo(int row)
{
    m_browsing = true;
    tableViewer->selectRow(row);
    tableViewer->scrollToItem(tableViewer->item(row, 0));
    m_browsing = false;
}

void OVExportFormat::focusPart(int step)
{
    // The list order is the Tab order: search, table, outline. isVisibleTo also leaves out the
    // outline when only its container leftview is hidden.
    std::vector<QWidget*> parts;
    for (QWidget* w : {static_cast<QWidget*>(searchTxt), static_cast<QWidget*>(tableViewer),
                       static_cast<QWidget*>(outlineView)})
        if (!w->isHidden() && w->isVisibleTo(menuView))
            parts.push_back(w);
    if (parts.empty())
        return;
    const auto at = std::find_if(parts.begin(), parts.end(), [](QWidget* w) { return w->hasFocus(); });
    const int n = static_cast<int>(parts.size());
    const int from = at == parts.end() ? -1 : static_cast<int>(at - parts.begin());
    // The remainder of a negative number is negative in C++, so n is added before the second one:
    // with three parts, going back from 0 gives -1, then 2, the last part.
    QWidget* next = parts[static_cast<size_t>(((from + step) % n + n) % n)];
    next->setFocus(step > 0 ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}

void OVExportFormat::chooseRow(int row)
{
    if (row < 0 || row >= static_cast<int>(m_formats.size()))
        return;
    const xmlNode* format = m_formats[static_cast<size_t>(row)];
    // Stored before the delegate is called, so that getProfileID and getformateID already give the
    // new choice inside its callback.
    formatName = attributeText(format, "name");
    // Read from the tree, not from the outline, because a search or the "All" row lists formats of
    // many profiles.
    profileID = attributeText(format->parent, "id");
    formatID = attributeText(format, "id");
    popuMenu->hide();
    if (m_delegate)
        m_delegate->didSelectedItem(this, formatName, profileID, formatID);
}

// Lists items in the same order in which outlineRowForProfile counts rows: each category, then its
// profiles if it is open. The two must stay in step.
std::vector<QTreeWidgetItem*> OVExportFormat::visibleOutlineItems() const
{
    std::vector<QTreeWidgetItem*> rows;
    for (int i = 0; i < outlineView->topLevelItemCount(); ++i) {
        QTreeWidgetItem* top = outlineView->topLevelItem(i);
        rows.push_back(top);
        if (top->isExpanded())
            for (int j = 0; j < top->childCount(); ++j)
                rows.push_back(top->child(j));
    }
    return rows;
}

// Searches the top level only, which is where the categories that can be opened are.
QTreeWidgetItem* OVExportFormat::itemForElement(const xmlNode* element) const
{
    for (int i = 0; i < outlineView->topLevelItemCount(); ++i)
        if (elementOf(outlineView->topLevelItem(i)) == element)
            return outlineView->topLevelItem(i);
    return nullptr;
}

void OVExportFormat::setSelectedid(const std::string& profileId, const std::string& formatId)
{
    if (!document)
        return;
    const int outlineRow = outlineRowForProfile(
        document, profileId,
        [this](const xmlNode* category) {
            QTreeWidgetItem* item = itemForElement(category);
            return item && item->isExpanded();
        },
        [this](const xmlNode* category) {
            if (QTreeWidgetItem* item = itemForElement(category))
                item->setExpanded(true);
        });
    const int tableRow = tableRowForFormat(document, formatId);
    // Collected after outlineRowForProfile, which may have opened a category and so added rows.
    const std::vector<QTreeWidgetItem*> rows = visibleOutlineItems();
    if (outlineRow < static_cast<int>(rows.size())) {
        // Cleared first so that selecting the row that was already selected still signals a
        // change.
        outlineView->clearSelection();
        // The signal refills the table through outlineSelectionChanged, so the row count tested
        // below is that of the new list.
        rows[static_cast<size_t>(outlineRow)]->setSelected(true);
        outlineView->scrollToItem(rows[static_cast<size_t>(outlineRow)]);
        if (tableRow < tableViewer->rowCount()) {
            tableViewer->clearSelection();
            // Not marked as browsing, so this goes through tableSelectionChanged to chooseRow: the
            // ids are stored and the delegate is told, as for a choice by the user.
            tableViewer->selectRow(tableRow);
            tableViewer->scrollToItem(tableViewer->item(tableRow, 0));
        }
    }
}

namespace {
int idValue(const std::string& text)
{
    // Clamped before the cast, so a parsed 3000000000 becomes 2147483647 and does not wrap to a
    // negative id.
    return static_cast<int>(std::clamp<int64_t>(OVParseInt64(text.c_str()), INT_MIN, INT_MAX));
}
} // namespace

int OVExportFormat::getProfileID() const
{
    return idValue(profileID);
}

int OVExportFormat::getformateID() const
{
    return idValue(formatID);
}

QImage OVExportFormat::GetResourceImage(const QString& name)
{
    // Names are plain file names without the extension. An empty one, one with a slash and one
    // whose image cannot be loaded all give a null image, which iconFor turns into an empty icon.
    if (name.isEmpty() || name.contains(QLatin1Char('/')))
        return QImage();
    const QString folder = utf8(OVGetBundleResourceFolder(OVFormat_getBundleID()));
    return QImage(QStringLiteral("%1/%2.png").arg(folder, name));
}

QString OVExportFormat::getLocaleLanguage(const QString& text)
{
    // Held in a local so that the bytes behind constData last through the call; fromUtf8 then
    // copies the result.
    const QByteArray key = text.toUtf8();
    return QString::fromUtf8(COVProfileMgr::localized(key.constData()));
}
