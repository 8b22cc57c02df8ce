#include "RetouvoCtrl.h"

#include "CRetouvoContext.h"
#include "Retouvo.h"
#include "RetouvoCustomView.h"
#include "RetouvoScroller.h"

#include <LVButtonTitle.h>
#include <OVCoreLib/COVLocalizedStrings.h>
#include <OVUI/OVSheet.h>

#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

QString text(const char* key) { return QString::fromUtf8(OVLocalizedString(key)); }

// The window: Escape and the close button both run the controller's closing steps.
class RetouvoWindow : public QDialog {
public:
    explicit RetouvoWindow(RetouvoCtrl* ctrl) : m_ctrl(ctrl) {}
    void reject() override { m_ctrl->windowShouldClose(); }
    void closeEvent(QCloseEvent* event) override
    {
        m_ctrl->windowShouldClose();
        QDialog::closeEvent(event);
    }

private:
    RetouvoCtrl* m_ctrl;
};

} // namespace

RetouvoCtrl::RetouvoCtrl() = default;

RetouvoCtrl::~RetouvoCtrl()
{
    delete m_window.data();
}

void RetouvoCtrl::loadWindow()
{
    auto* window = new RetouvoWindow(this);
    window->setWindowTitle(QStringLiteral("Photo editor"));
    window->resize(960, 720);
    auto* outer = new QVBoxLayout(window);
    outer->setContentsMargins(0, 0, 0, 0);
    m_content = new RetouvoCustomView(window);
    m_content->setViewType(1);
    m_content->setBackColor(QColor(51, 51, 51));
    outer->addWidget(m_content);
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The main strip: 49 points above the canvas. The tools' strips join it here.
    m_mainMenuView = new QWidget(m_content);
    m_mainMenuView->setFixedHeight(49);
    auto* strip = new QHBoxLayout(m_mainMenuView);
    strip->setContentsMargins(12, 8, 12, 8);
    const QColor grey(155, 155, 155);
    const auto button = [&](const QString& title) {
        auto* b = new QPushButton(title, m_mainMenuView);
        b->setFlat(true);
        setButtonColor(b, grey, true);
        strip->addWidget(b);
        return b;
    };
    for (const char* tool : {"Crop", "Rotate", "Text", "Effects"})
        button(QString::fromLatin1(tool))->setEnabled(false); // the tools are not built yet
    strip->addStretch();
    m_saveBtn = button(QStringLiteral("Save"));
    connect(m_saveBtn, &QPushButton::clicked, this, [this] { saveImageContext(); });
    column->addWidget(m_mainMenuView);

    m_scrollView = new QScrollArea(m_content);
    m_scrollView->setFrameStyle(QFrame::NoFrame);
    m_scrollView->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* horizontal = new RetouvoScroller(Qt::Horizontal);
    auto* vertical = new RetouvoScroller(Qt::Vertical);
    horizontal->setScrollerColor(QColor(70, 70, 70));
    vertical->setScrollerColor(QColor(70, 70, 70));
    m_scrollView->setHorizontalScrollBar(horizontal);
    m_scrollView->setVerticalScrollBar(vertical);
    m_scrollView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_editView = new RetouvoView;
    m_editView->setDelegate(this);
    m_scrollView->setWidget(m_editView);
    column->addWidget(m_scrollView, 1);
    m_window = window;
    m_saveBtn->setEnabled(false);
    m_editView->setIsExitCropRect(-1);
}

bool RetouvoCtrl::begin(const QImage& picture, CRetouvoContext* context, double pictureScale)
{
    if (!context)
        return false;
    m_oldOrderCount = m_tempOrderCount = context->getOrderCount();
    m_imageEditCtx = context;
    m_pictureScale = pictureScale > 0 ? pictureScale : 1.0;
    if (!m_window)
        loadWindow();
    m_window->show();
    m_window->layout()->activate();
    m_content->layout()->activate();
    const QSize view = m_scrollView->size();
    m_imageScaling = RetouvoViewLayout::scaleFor(COVSizeEx(picture.width(), picture.height()),
                                                 COVSizeEx(view.width(), view.height()));
    m_invariantImage = picture.copy();
    if (context->getOrderCount() > 0)
        setReturnImage();
    else
        m_drawImage = m_invariantImage;
    m_mainMenuView->show();
    m_editView->resetFrame();
    m_editView->update();
    return true;
}

void RetouvoCtrl::startWithCGImage(const QImage& picture, CRetouvoContext* context, double pictureScale)
{
    if (!begin(picture, context, pictureScale))
        return;
    m_window->setWindowModality(Qt::ApplicationModal);
    m_window->exec();
}

void RetouvoCtrl::setReturnImage()
{
    m_drawImage = Retouvo_CreateImageByContext(m_invariantImage, m_imageEditCtx, nullptr, m_pictureScale);
    if (m_editView) {
        m_editView->resetFrame();
        m_editView->update();
    }
}

bool RetouvoCtrl::saveEnabled() const
{
    return m_saveBtn && m_saveBtn->isEnabled();
}

void RetouvoCtrl::noteAcceptedAction()
{
    if (!m_imageEditCtx)
        return;
    m_tempOrderCount = m_imageEditCtx->getOrderCount();
    m_saveBtn->setEnabled(m_tempOrderCount != 0);
}

void RetouvoCtrl::removeDisabledTextOrders()
{
    for (int i = m_imageEditCtx->getOrderCount() - 1; i >= 0; --i) {
        const CRetouvoOrder* order = m_imageEditCtx->getOrderByIndex(i);
        if (order && order->getType() == ImageEditOrderText && !order->getAble())
            m_imageEditCtx->deleteOrderByIndex(i);
    }
}

void RetouvoCtrl::saveImageContext()
{
    if (!m_imageEditCtx)
        return;
    removeDisabledTextOrders();
    m_oldOrderCount = m_imageEditCtx->getOrderCount();
    m_saveBtn->setEnabled(false);
}

int RetouvoCtrl::askToKeepChanges()
{
    return OVRunAlert(m_window, text("OV_IMAGE_EDIT_SAVE_TITLE"), text("OV_IMAGE_EDIT_SAVE_Content"),
                      {text("LV_C_OK"), text("LV_C_CANCEL")}, 1);
}

bool RetouvoCtrl::windowShouldClose()
{
    if (m_closing)
        return true;
    m_closing = true;
    if (m_imageEditCtx) {
        if (saveEnabled()) {
            if (askToKeepChanges() == 0) {
                removeDisabledTextOrders();
                m_oldOrderCount = m_imageEditCtx->getOrderCount();
            } else {
                const int added = m_imageEditCtx->getOrderCount() - m_oldOrderCount;
                if (added > 0)
                    m_imageEditCtx->pop_upOrderByCount(added);
            }
        }
        // A text being changed or deleted comes back when its change was not kept.
        for (int i = 0; i < m_imageEditCtx->getOrderCount(); ++i)
            if (CRetouvoOrder* order = m_imageEditCtx->getOrderByIndex(i);
                order && order->getType() == ImageEditOrderText && !order->getAble())
                order->setAble(true);
    }
    resetTools();
    m_imageEditCtx = nullptr;
    if (m_window) {
        m_window->done(0);
        m_window->hide();
    }
    m_closing = false;
    return true;
}

void RetouvoCtrl::resetTools()
{
    m_isDraw = false;
    if (!m_editView)
        return;
    m_editView->show();
    m_editView->setIsCrop(false);
    m_editView->setMouseDrag(false);
    m_editView->setIsText(false);
    m_editView->setRectIsMove(false);
    m_editView->setIsDrawRect(false);
    m_editView->setIsExitTrackArea(true);
    m_editView->removeTextTrackArea();
    m_editView->removeTrackArea();
    m_editView->removeCropTrackArea();
    m_editView->setIsExitCropRect(-1);
    m_saveBtn->setEnabled(false);
}

COVRectEx RetouvoCtrl::getScrollViewRect()
{
    const QSize v = m_scrollView ? m_scrollView->viewport()->size() : QSize();
    return COVRectEx(0, 0, v.width(), v.height());
}

void RetouvoCtrl::setHasHorizontalScroll(bool on)
{
    m_scrollView->setHorizontalScrollBarPolicy(on ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    m_scrollView->update();
}

void RetouvoCtrl::setHasVerticalScroll(bool on)
{
    m_scrollView->setVerticalScrollBarPolicy(on ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    m_scrollView->update();
}

// The text and crop tools answer these once they are built.
void RetouvoCtrl::viewClick_withClickCount(const COVPointEx&, int) {}
void RetouvoCtrl::doubleClickCropImage() {}
void RetouvoCtrl::setCropRectInfo(const COVRectEx&) {}
