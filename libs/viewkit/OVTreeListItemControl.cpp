/*
 * Runs one row of the tree list: it builds the row view with its two buttons and title editor, and
 * sits between that view and the delegate. Questions from the view come in through the
 * OVTreeListItemView_Delegate methods and are mostly handed on with this row as the argument.
 * Layout runs through flush(), which takes the row's frame from the delegate and places the
 * buttons and editor from it. A title edit opens on a double click the delegate agrees to, and
 * ends either in endEdit(), which reports the text, or in discardEdit(), which does not. Delegate
 * calls can change or delete the row, so code that runs after one must check before touching
 * members.
 */
#include "OVTreeListItemControl.h"

#include <OVUI/LVInlineEditField.h>
#include "LVNamedImage.h"

#include <OVUI/OVUIGeometry.h>

#include <QIcon>
#include <QPixmap>
#include <QToolButton>

namespace {

// The row's buttons: 20 x 20, the expand button 5 from the left edge, the
// delete button 5 from the right edge, both centred vertically.
constexpr int kButtonSize = 20;
constexpr int kButtonMargin = 5;

QToolButton* makeButton(QWidget* parent, const QString& imageName)
{
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    // Without a focus policy, a click on the button leaves the keyboard with the widget that has
    // it.
    button->setFocusPolicy(Qt::NoFocus);
    button->setIconSize(QSize(14, 14));
    button->setIcon(QIcon(QPixmap::fromImage(LVNamedImage(imageName))));
    button->resize(kButtonSize, kButtonSize);
    return button;
}

} // namespace

OVTreeListItemControl::OVTreeListItemControl(QWidget* container)
{
    // What the row's interface file held: the view, two buttons and the editor.
    m_itemView = new OVTreeListItemView(container);
    m_itemView->setDelegate(this);
    m_expandBtn = makeButton(m_itemView, QStringLiteral("NSRemoveTemplate"));
    m_deleteBtn = makeButton(m_itemView, QStringLiteral("NSStopProgressTemplate"));
    // Stays hidden until flush() asks the delegate whether this row has a delete button.
    m_deleteBtn->hide();
    // Rows share their names; a row is told apart by its title, which is
    // also what a screen reader announces for it.
    m_itemView->setObjectName(QStringLiteral("OVTreeListRow"));
    m_expandBtn->setObjectName(QStringLiteral("OVTreeListExpandButton"));
    m_expandBtn->setAccessibleName(QObject::tr("Show or Hide"));
    m_deleteBtn->setObjectName(QStringLiteral("OVTreeListDeleteButton"));
    m_deleteBtn->setAccessibleName(QObject::tr("Delete"));
    connect(m_expandBtn, &QToolButton::clicked, this, [this] { clickExpand(); });
    connect(m_deleteBtn, &QToolButton::clicked, this, [this] { clickDelete(); });
    m_editor = new LVInlineEditField(m_itemView);
    m_editor->setObjectName(QStringLiteral("OVTreeListTitleField"));
    m_editor->setAccessibleName(QObject::tr("Name"));
    m_editor->hide();
    m_editor->setOnEndEditing([this] {
        enterKeyForEdit();
        return true;
    });
    // Needs m_expandBtn, as does the next call, so both come after the buttons are made.
    setItemType(0);
    setIsExpand(true);
}

OVTreeListItemControl::~OVTreeListItemControl()
{
    // The container owns the view as its parent and may have destroyed it already; the QPointer is
    // null then. Otherwise the delegate is unset first, so the view cannot call back into a
    // controller that is being destroyed. Deleting the view also deletes the buttons, which are
    // its children.
    if (m_itemView) {
        m_itemView->setDelegate(nullptr);
        delete m_itemView.data();
    }
}

void OVTreeListItemControl::setItemType(int type)
{
    m_type = type;
    // contentRect() depends on the type too, so the editor's frame is only right again after the
    // next flush().
    m_expandBtn->setVisible(type == 0);
}

void OVTreeListItemControl::setExpand(bool expand)
{
    // A refusal, or a missing delegate, leaves flag and icon as they were. The flag is stored
    // before the second call, so the delegate already sees the new state through getIsExpand().
    if (!m_delegate || !m_delegate->OVTreeListItemControl_Delegate_clickExpand(expand, this))
        return;
    setIsExpand(expand);
    if (m_delegate)
        m_delegate->OVTreeListItemControl_Delegate_Expanded(m_isExpand, this);
}

void OVTreeListItemControl::setIsExpand(bool expand)
{
    m_isExpand = expand;
    m_expandBtn->setIcon(
        QIcon(QPixmap::fromImage(LVNamedImage(expand ? QStringLiteral("NSRemoveTemplate") : QStringLiteral("NSAddTemplate")))));
}

void OVTreeListItemControl::setHideExPandBtn(bool hide)
{
    // isHidden() reads the button's own flag, so the comparison also holds while the row or its
    // window is not on screen.
    if (m_expandBtn->isHidden() != hide)
        m_expandBtn->setHidden(hide);
}

bool OVTreeListItemControl::hasDeleteButton() const
{
    return m_delegate && m_delegate->OVTreeListItemControl_Delegate_hasDeleBtn(const_cast<OVTreeListItemControl*>(this));
}

void OVTreeListItemControl::placeButtons()
{
    // With the layout's heights, a parent row of 40 puts the buttons at y = (40 - 20) / 2 = 10 and
    // a child row of 30 at y = 5. In a row 200 wide the delete button starts at x = 200 - 5 - 20 =
    // 175.
    const int h = m_itemView->height();
    m_expandBtn->move(kButtonMargin, (h - kButtonSize) / 2);
    m_deleteBtn->move(m_itemView->width() - kButtonMargin - kButtonSize, (h - kButtonSize) / 2);
}

void OVTreeListItemControl::resetItemFrame()
{
    // An open editor keeps its place, and so does the whole row, until the edit is over.
    if (!m_delegate || !m_editor->isHidden())
        return;
    const QWidget* container = m_itemView->parentWidget();
    const double H = container ? container->height() : 0;
    const COVRectEx frame = m_delegate->OVTreeListItemControl_Delegate_getItemRect(this);
    // The order matters: placeButtons() uses the view's new size, and getEditRect() then uses the
    // new button positions.
    m_itemView->setGeometry(OVFlipRect(frame, H).toRect());
    placeButtons();
    m_editor->setGeometry(OVFlipRect(getEditRect(), m_itemView->height()).toRect());
}

void OVTreeListItemControl::flush()
{
    if (m_delegate)
        m_itemView->setAccessibleName(OVTreeListItemView_Delegate_getItemTitle(m_itemView));
    resetItemFrame();
    // May follow the framing because contentRect() asks the delegate about the delete button, not
    // whether the button is showing.
    m_deleteBtn->setVisible(hasDeleteButton());
}

bool OVTreeListItemControl::isEditing() const
{
    return !m_editor->isHidden() && m_editable;
}

COVRectEx OVTreeListItemControl::contentRect() const
{
    COVRectEx r(0, 0, m_itemView->width(), m_itemView->height());
    // Example for a parent row 200 wide: the expand button ends at 5 + 20 = 25, so x = 25 and w =
    // 175. A delete button at x = 175 takes another 200 - 175 = 25, which leaves w = 150.
    if (m_type == 0) {
        const double e = m_expandBtn->x() + m_expandBtn->width();
        r.x += e;
        r.w -= e;
    }
    if (hasDeleteButton())
        r.w -= m_itemView->width() - m_deleteBtn->x(); // the content ends where the button begins
    return r;
}

COVRectEx OVTreeListItemControl::getEditRect() const
{
    COVRectEx r = contentRect();
    if (m_delegate && !m_delegate->OVTreeListItemControl_Delegate_getItemImage(const_cast<OVTreeListItemControl*>(this)).isNull()) {
        // Works out to the height of the row: 18 + 12 = 30 for a child row. A row with an image
        // therefore has its editor moved right, and narrowed, by that much.
        const double shift = (r.h - 12) + 12;
        r.x += shift;
        r.w -= shift;
    }
    return r;
}

void OVTreeListItemControl::clickExpand()
{
    setExpand(!m_isExpand);
}

void OVTreeListItemControl::clickDelete()
{
    if (m_delegate)
        m_delegate->OVTreeListItemControl_Delegate_clickDelete(this);
}

void OVTreeListItemControl::enterKeyForEdit()
{
    // Does nothing once the edit is closed, so a late end signal from the editor reports no text.
    if (isEditing())
        endEdit();
}

void OVTreeListItemControl::endEdit()
{
    if (!isEditing())
        return;
    // Hidden before the report: the control's own commit inside the report
    // then finds nothing left to close, so the text is reported once.
    m_editor->hide();
    const QString text = m_editor->text();
    // The report can lead to this row being deleted; the flag is then left alone.
    QPointer<OVTreeListItemControl> self(this);
    if (m_delegate)
        m_delegate->OVTreeListItemControl_Delegate_itemEndEdit(text, this);
    if (self)
        m_editable = false;
}

void OVTreeListItemControl::discardEdit()
{
    // Cleared before hiding, so if hiding makes the editor signal its end, isEditing() is already
    // false and nothing is reported.
    m_editable = false;
    m_editor->hide();
}

// ---- questions of the row view ---------------------------------------------

bool OVTreeListItemControl::OVTreeListItemView_Delegate_WillFulsh(OVTreeListItemView*)
{
    if (!m_delegate)
        return true;
    // The button is right when hidden and wanted differ: hidden with none wanted, or showing with
    // one wanted.
    bool current = m_deleteBtn->isHidden() != hasDeleteButton();
    // The frame is not compared during an edit, because resetItemFrame() would refuse to correct
    // it and each paint would ask for a layout again.
    if (m_editor->isHidden()) {
        const QWidget* container = m_itemView->parentWidget();
        const QRect want =
            OVFlipRect(m_delegate->OVTreeListItemControl_Delegate_getItemRect(this), container ? container->height() : 0)
                .toRect();
        current = current && want == m_itemView->geometry();
    }
    // Only asks for a layout; no widget is moved from within this call.
    if (!current)
        m_delegate->OVTreeListItemControl_Delegate_needsLayout(this);
    return current;
}

COVRectEx OVTreeListItemControl::OVTreeListItemView_Delegate_getDrawContentRect(OVTreeListItemView*)
{
    return contentRect();
}

QColor OVTreeListItemControl::OVTreeListItemView_Delegate_getBackColor(OVTreeListItemView*)
{
    // Without a delegate this and the similar methods below answer with an empty value: an invalid
    // colour, a null image or string, default attributes, or false.
    return m_delegate ? m_delegate->OVTreeListItemControl_Delegate_getBkColor(this) : QColor();
}

QColor OVTreeListItemControl::OVTreeListItemView_Delegate_getSelectColor(OVTreeListItemView*)
{
    return m_delegate ? m_delegate->OVTreeListItemControl_Delegate_getItemSelectColor(this) : QColor();
}

QColor OVTreeListItemControl::OVTreeListItemView_Delegate_getInsetColor(OVTreeListItemView*)
{
    return m_delegate ? m_delegate->OVTreeListItemControl_Delegate_getInsetColor(this) : QColor();
}

bool OVTreeListItemControl::OVTreeListItemView_Delegate_isInsert(OVTreeListItemView*)
{
    return m_delegate && m_delegate->OVTreeListItemControl_Delegate_isInsert(this);
}

bool OVTreeListItemControl::OVTreeListItemView_Delegate_getItemIsSelect(OVTreeListItemView*)
{
    return m_delegate && m_delegate->OVTreeListItemControl_Delegate_getItemIsSelect(this);
}

QImage OVTreeListItemControl::OVTreeListItemView_Delegate_getDrawImage(OVTreeListItemView*)
{
    return m_delegate ? m_delegate->OVTreeListItemControl_Delegate_getItemImage(this) : QImage();
}

QString OVTreeListItemControl::OVTreeListItemView_Delegate_getItemTitle(OVTreeListItemView*)
{
    return m_delegate ? m_delegate->OVTreeListItemControl_Delegate_getItemTitle(this) : QString();
}

OVTextAttributes OVTreeListItemControl::OVTreeListItemView_Delegate_getTitleFont(OVTreeListItemView*)
{
    return m_delegate ? m_delegate->OVTreeListItemControl_Delegate_getItemTitleFont(this) : OVTextAttributes();
}

QString OVTreeListItemControl::OVTreeListItemView_Delegate_getTipsString(OVTreeListItemView*)
{
    return m_delegate ? m_delegate->OVTreeListItemControl_Delegate_getItemTipsString(this) : QString();
}

QStringList OVTreeListItemControl::OVTreeListItemView_Delegate_getCustomSuport(OVTreeListItemView*)
{
    return m_delegate ? m_delegate->OVTreeListItemControl_Delegate_getCustomSuport(this) : QStringList();
}

bool OVTreeListItemControl::OVTreeListItemView_Delegate_clickItem(OVTreeListItemView*)
{
    // Parent rows report no click to the delegate; they act on mouse down instead.
    if (m_type != 1)
        return true;
    return m_delegate && m_delegate->OVTreeListItemControl_Delegate_clickItem(this);
}

bool OVTreeListItemControl::OVTreeListItemView_Delegate_doubleClickItem(OVTreeListItemView*)
{
    if (m_type != 1 || !m_delegate)
        return true;
    QPointer<OVTreeListItemControl> self(this);
    // The delegate may delete the row or unset itself while deciding, so self is tested before
    // m_delegate is read again.
    if (!m_delegate->OVTreeListItemControl_Delegate_itemWillEdit(this) || !self || !m_delegate)
        return true;
    const OVTextAttributes attrs = m_delegate->OVTreeListItemControl_Delegate_getItemTitleFont(this);
    const QString title = m_delegate->OVTreeListItemControl_Delegate_getItemTitle(this);
    m_editor->setFont(attrs.font);
    // Set before the editor opens, since isEditing() needs both the flag and a visible editor;
    // without it the text would never be reported.
    m_editable = true;
    m_editor->setReadOnly(false);
    m_editor->beginEditing(title);
    return true;
}

bool OVTreeListItemControl::OVTreeListItemView_Delegate_mouseDown(OVTreeListItemView*)
{
    // A press on a parent row toggles it through setExpand(), so the delegate can still refuse.
    if (m_type == 0)
        setExpand(!m_isExpand);
    return true;
}

bool OVTreeListItemControl::OVTreeListItemView_Delegate_willDragIn(int dragType, const QStringList& filePaths,
                                                                   const OVDragResourceData* customData,
                                                                   const QString& customType, OVTreeListItemView*)
{
    // Without a delegate the drag is refused. The drag data is passed straight through and not
    // kept here.
    return m_delegate &&
           m_delegate->OVTreeListItemControl_Delegate_willDragIn(dragType, filePaths, customData, customType, this);
}

bool OVTreeListItemControl::OVTreeListItemView_Delegate_endDragIn(int dragType, const QStringList& filePaths,
                                                                  const OVDragResourceData* customData,
                                                                  const QString& customType, OVTreeListItemView*)
{
    return m_delegate &&
           m_delegate->OVTreeListItemControl_Delegate_endDragIn(dragType, filePaths, customData, customType, this);
}

void OVTreeListItemControl::OVTreeListItemView_Delegate_dragExited(OVTreeListItemView*)
{
    if (m_delegate)
        m_delegate->OVTreeListItemControl_Delegate_dragExited(this);
}
