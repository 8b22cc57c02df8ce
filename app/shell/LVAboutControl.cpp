/*
 * Builds the About dialog once, in the constructor, and runs that same dialog again for each
 * request. The constructor creates the widgets with fixed geometry and names, then awakeFromNib
 * colours them and fills in the texts, so showing needs no further set-up. The labels and buttons
 * sit in the content view, itself a child of the dialog, so the plain pointers hold as long as the
 * dialog lives.
 */
#include "LVAboutControl.h"

#include "LVButtonTitle.h"
#include "LVNamedImage.h"
#include "LVView.h"

#include <OVCoreLib/COVLocalizedStrings.h>
#include <OVCoreLib/COVObject.h>
#include <OVUI/OVOpener.h>

#include <QLabel>
#include <QPushButton>
#include <QUrl>

namespace {

QString text(const char* key)
{
    return QString::fromUtf8(OVLocalizedString(key));
}

QLabel* makeLabel(QWidget* parent, const char* name, const QRect& frame, int pointSize, int grey)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(frame);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    // Plain text keeps a localised string with angle brackets from being read as markup.
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPointSize(pointSize);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(grey, grey, grey));
    label->setPalette(palette);
    return label;
}

} // namespace

LVAboutControl::LVAboutControl(QObject* parent) : QObject(parent)
{
    m_wndAbout = new QDialog;
    m_wndAbout->setObjectName(QStringLiteral("LVAboutWindow"));
    m_wndAbout->setFixedSize(380, 250);
    auto* content = new LVView(m_wndAbout);
    content->setObjectName(QStringLiteral("LVAboutContent"));
    content->setGeometry(0, 0, 380, 250);
    _softText = makeLabel(content, "LVAboutProductName", QRect(20, 30, 340, 36), 20, 230);
    _versionText = makeLabel(content, "LVAboutVersion", QRect(20, 72, 340, 22), 11, 175);
    _productText = makeLabel(content, "LVAboutNotice", QRect(20, 110, 340, 60), 10, 155);
    m_moreInfoBtn = new QPushButton(text("LV_M_CT_MORE_INFO"), content);
    m_moreInfoBtn->setObjectName(QStringLiteral("LVAboutMoreInfoButton"));
    m_moreInfoBtn->setAccessibleName(text("LV_M_CT_MORE_INFO"));
    // The buttons are centred as a pair: 70 to 180, a gap of 20, then 200 to 310, which leaves 70
    // of the 380 on the right.
    m_moreInfoBtn->setGeometry(70, 195, 110, 30);
    m_aboutCloseBtn = new QPushButton(text("LV_C_CLOSE"), content);
    m_aboutCloseBtn->setObjectName(QStringLiteral("LVAboutCloseButton"));
    m_aboutCloseBtn->setAccessibleName(text("LV_C_CLOSE"));
    m_aboutCloseBtn->setGeometry(200, 195, 110, 30);
    m_aboutCloseBtn->setDefault(true);
    connect(m_moreInfoBtn, &QPushButton::clicked, this, [this] { clickMoreInfo(m_moreInfoBtn); });
    // The close button ends the modal run, as closing the window does.
    connect(m_aboutCloseBtn, &QPushButton::clicked, m_wndAbout, &QDialog::accept);
    // Runs last because it looks the content view up by object name and writes to the labels and
    // buttons made above.
    awakeFromNib();
}

LVAboutControl::~LVAboutControl()
{
    // The dialog was made without a parent, so no parent widget frees it; the guarded pointer
    // gives null if it is already gone, and deleting null does nothing.
    delete m_wndAbout.data();
}

void LVAboutControl::awakeFromNib()
{
    // 1
    auto* content = m_wndAbout->findChild<LVView*>(QStringLiteral("LVAboutContent"));
    content->setLVViewType(LVView::kTypeSolid);
    content->setBackColor(QColor::fromRgbF(0.2f, 0.2f, 0.2f, 1.0f));
    // 2
    setButtonColor(m_aboutCloseBtn, QColor(155, 155, 155), true);
    setButtonColor(m_moreInfoBtn, QColor(155, 155, 155), true);
    // 3 to 5
    m_wndAbout->setWindowTitle(text("LV_M_CT_ABOUT_MENU_TITLE"));
    _softText->setText(QStringLiteral("%1").arg(QStringLiteral("Vozuvad Zidorazi")));
    _versionText->setText(QStringLiteral("Version %1").arg(QStringLiteral("2.2.2")));
    _productText->setText(text("LV_M_CT_PRODUCT_COPYRIGHT"));
}

void LVAboutControl::showAboutWindowForModel()
{
    // Blocks in a nested event loop; closing only hides the dialog, which stays ready for the next
    // call.
    m_wndAbout->exec();
}

void LVAboutControl::clickMoreInfo(QObject*)
{
    if (!OVOpenURL(QUrl(text("LV_M_CT_PRODUCT_URL"))))
        COVObject::LogMessage(OV_LOG_WARNING, "%s", "Vozudodiv:the product page could not be opened");
}
