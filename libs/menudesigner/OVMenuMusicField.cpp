/*
 * Keeps a read-only line of text whose content decides what the field offers: while it is not
 * empty the field takes focus, shows a delete button under the pointer and answers the Delete key.
 * Button and key both end in the same stored callback. The field does not clear its own text, so
 * the callback has to. awakeFromNib creates the button and places it once, from the size the field
 * has at that moment.
 */
#include "OVMenuMusicField.h"

#include "OVHandleImage.h"

#include <LVFocusRing.h>
#include <OVUI/OVUIEvents.h>
#include <OVUI/OVUIGeometry.h>

#include <QEnterEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QPixmap>
#include <QToolButton>

OVMenuMusicField::OVMenuMusicField(QWidget* parent)
    : QLineEdit(parent)
{
    setReadOnly(true);
    // A Tab stop while it holds music: Delete there removes it, as the button the pointer finds does.
    setFocusPolicy(Qt::NoFocus);
    LVShowFocusRing(this, this);
    connect(this, &QLineEdit::textChanged, this,
            [this](const QString& text) { setFocusPolicy(text.isEmpty() ? Qt::NoFocus : Qt::StrongFocus); });
    m_delImage = OVHandleImage::loadImage("menu_delete");
}

OVMenuMusicField::~OVMenuMusicField() = default;

void OVMenuMusicField::awakeFromNib()
{
    // A second call keeps the existing button and its connection.
    if (m_delBtn)
        return;
    m_delBtn = new QToolButton(this);
    m_delBtn->setObjectName(QStringLiteral("DVDMenuMusicDelete"));
    m_delBtn->setAccessibleName(QStringLiteral("Remove Music"));
    m_delBtn->setToolTip(QStringLiteral("Remove Music"));
    m_delBtn->setAutoRaise(true);
    m_delBtn->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    m_delBtn->setCursor(Qt::ArrowCursor);
    if (!m_delImage.isNull()) {
        m_delBtn->setIcon(QIcon(QPixmap::fromImage(m_delImage)));
        m_delBtn->setIconSize(QSize(18, 18));
    }
    // (W - 20, 2, 18, 18) with the origin at the lower left.
    m_delBtn->setGeometry(OVFlipRect(COVRectEx(width() - 20, 2, 18, 18), height()).toRect());
    m_delBtn->hide();
    connect(m_delBtn, &QToolButton::clicked, this, [this] {
        // Calling an empty std::function throws, so a click before an action is set does nothing.
        if (m_action)
            m_action();
    });
}

void OVMenuMusicField::keyPressEvent(QKeyEvent* event)
{
    // An empty field leaves Delete to QLineEdit.
    if (OVIsDeleteKey(event) && hasValue()) {
        event->accept();
        if (m_action)
            m_action();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void OVMenuMusicField::enterEvent(QEnterEvent* event)
{
    QLineEdit::enterEvent(event);
    if (hasValue()) {
        // The pointer can enter before awakeFromNib has made the button.
        if (m_delBtn)
            m_delBtn->show();
        setToolTip(m_fullPath);
    } else {
        setToolTip(QString());
    }
}

void OVMenuMusicField::leaveEvent(QEvent* event)
{
    QLineEdit::leaveEvent(event);
    if (m_delBtn && m_delBtn->isVisible())
        m_delBtn->hide();
}
