/*
 * Ties one tab's view, thumbnail, delete button and rename field together and turns what happens
 * on them into delegate calls. The view reports clicks here, and they go on to the strip, sorted
 * by whether they hit the thumbnail. A rename runs from beginEditing to editItem, which asks the
 * delegate before it changes the title. The child widgets belong to the view, so their raw
 * pointers hold only as long as it does.
 */
#include "OVTablabelItemControl.h"

#include "LVFocusRing.h"
#include "LVImageViewForControl.h"
#include <OVUI/LVInlineEditField.h>
#include "LVNamedImage.h"
#include "OVTabLabelGeometry.h"

#include <OVCoreLib/COVLocalizedStrings.h>
#include <OVUI/OVUIGeometry.h>

#include <QPixmap>
#include <QToolButton>

namespace {
QRect inTab(const COVRectEx& r)
{
    return OVFlipRect(r, OVTabLabelGeometry::kTabHeight).toRect();
}
} // namespace

OVTablabelItemControl::OVTablabelItemControl(QObject* parent) : QObject(parent)
{
    m_itemView = new OVTabLabelItem;
    m_itemView->setDelegate(this);
    m_thumbImageView = new LVImageViewForControl(m_itemView);
    m_thumbImageView->setGeometry(inTab(OVTabLabelGeometry::kThumbRect));
    // Clicks on the picture belong to the tab, which hit-tests them.
    m_thumbImageView->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_mDeleteBtn = new QToolButton(m_itemView);
    m_mDeleteBtn->setObjectName(QStringLiteral("OVTabDeleteButton"));
    m_mDeleteBtn->setAccessibleName(QString::fromUtf8(OVLocalizedString("LV_A_DELETE_SLIDESHOW")));
    m_mDeleteBtn->setAutoRaise(true);
    m_mDeleteBtn->setGeometry(inTab(OVTabLabelGeometry::kDeleteRect));
    // Reads the size just set, so it must follow setGeometry.
    m_mDeleteBtn->setIconSize(m_mDeleteBtn->size());
    m_mDeleteBtn->setIcon(QPixmap::fromImage(LVNamedImage(QStringLiteral("pic_tab_delete"))));
    m_mDeleteBtn->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    LVShowFocusRing(m_mDeleteBtn, m_mDeleteBtn); // borderless: the shared ring shows its focus
    connect(m_mDeleteBtn, &QToolButton::clicked, this, [this] { deleteItem(); });
    m_editField = new LVInlineEditField(m_itemView);
    m_editField->setObjectName(QStringLiteral("OVTabNameField"));
    m_editField->setAccessibleName(QString::fromUtf8(OVLocalizedString("LV_A_SLIDESHOW_NAME")));
    // The field takes the title's font and the room between the thumbnail
    // and the delete button, so a title that is drawn whole is edited whole.
    m_editField->setFont(OVTabLabelItem::titleAttributes(true).font);
    const QRect title = inTab(OVTabLabelGeometry::kTitleRect);
    // QRect's right() is inclusive: the thumbnail ends at 44 and the button starts at 132, so the
    // field spans 46 to 131, 86 pixels against the title's 79.
    const int left = inTab(OVTabLabelGeometry::kThumbRect).right() + 2;
    const int right = inTab(OVTabLabelGeometry::kDeleteRect).left() - 1;
    m_editField->setGeometry(QRect(QPoint(left, title.top() - 2), QPoint(right, title.bottom() + 2)));
    m_editField->setOnEndEditing([this] {
        editItem();
        return true;
    });
    m_editField->hide();
}

OVTablabelItemControl::~OVTablabelItemControl()
{
    // The view is created without a parent and may later be destroyed by a widget tree; the
    // QPointer is then null and the delete does nothing.
    delete m_itemView.data();
}

void OVTablabelItemControl::setTabitemThumbImage(const QImage& image)
{
    if (!image.isNull())
        m_thumbImageView->setImage(image);
}

void OVTablabelItemControl::deleteItem()
{
    if (m_delegate)
        m_delegate->OVTablabelItemControlDeleteTabitem(this);
}

void OVTablabelItemControl::beginEditing(const QString& text)
{
    m_editField->beginEditing(text);
}

void OVTablabelItemControl::hideEditField()
{
    m_editField->hide();
}

void OVTablabelItemControl::editItem()
{
    const QString text = m_editField->text();
    // An edit that ends with the text it began with (Escape, or nothing
    // typed) keeps the title and asks nobody.
    if (!text.isEmpty() && text != m_editField->startText() && m_delegate &&
        m_delegate->OVTablabelItemControlTextEditTabitem(m_identifer, text)) {
        m_editName = text;
        if (m_itemView)
            m_itemView->setItemString(text);
    }
    // Emptying the field means a second call finds no text and asks the delegate nothing; an edit
    // that ends empty puts m_editName back instead.
    if (!text.isEmpty())
        m_editField->clear();
    else
        m_editField->setText(m_editName);
    m_editField->hide();
}

void OVTablabelItemControl::OVTablabelItemEdited()
{
    // The view calls this before OVTablabelItemClickThumbImage for the same press, so a click on
    // the thumbnail reports the tab first and the picture second.
    if (m_delegate)
        m_delegate->OVTablabelItemControlClickTabitem(this);
}

void OVTablabelItemControl::OVTablabelItemClickThumbImage(const COVPointEx& point)
{
    if (m_delegate && OVTabLabelGeometry::hitsThumbnail(point))
        m_delegate->OVTablabelItemControlClickThumbImage();
}

void OVTablabelItemControl::OVTablabelItemDoubleClick(const COVPointEx& point)
{
    if (!m_delegate)
        return;
    if (OVTabLabelGeometry::hitsThumbnail(point))
        m_delegate->OVTablabelItemControlDoubleClickedThumbImage();
    else
        m_delegate->OVTablabelItemControlDoubleClicked(this);
}

bool OVTablabelItemControl::OVTablabelItemTextFieldIsHidden()
{
    // isHidden() looks at the field's own flag, so an open editor still counts as shown while the
    // strip itself is off screen.
    return m_editField->isHidden();
}
