/*
 * Carries the newest picture from the thread calling Present to the widget's paint on the main
 * thread. Present overwrites the stored picture and queues an update, so pictures arriving faster
 * than paints replace one another. Both sides share ownership of the slot; once the widget has
 * cleared its pointer there, Present still stores but posts nothing.
 */
#include "COVPlayerView.h"

#include "OVPlayerGeometry.h"

#include <QMetaObject>
#include <QPainter>

void COVPlayerView::FrameSlot::Present(const QImage& image, double pixelAspect)
{
    std::lock_guard lock(m_mutex);
    m_image = image;
    m_pixelAspect = pixelAspect;
    // Posting under the lock: the widget's destructor takes it before Qt
    // discards the widget's pending events, so the post never races a delete.
    if (m_view)
        QMetaObject::invokeMethod(m_view, [view = m_view] { view->update(); }, Qt::QueuedConnection);
}

void COVPlayerView::FrameSlot::Take(QImage* image, double* pixelAspect)
{
    std::lock_guard lock(m_mutex);
    *image = m_image;
    *pixelAspect = m_pixelAspect;
}

COVPlayerView::COVPlayerView(QWidget* parent)
    : QWidget(parent)
    , m_slot(std::make_shared<FrameSlot>())
{
    setObjectName(QStringLiteral("OVPlayerView"));
    setAccessibleName(QStringLiteral("Picture"));
    // Qt skips erasing the background for this, so paintEvent must cover the whole widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
    m_slot->m_view = this;
}

COVPlayerView::~COVPlayerView()
{
    std::lock_guard lock(m_slot->m_mutex);
    m_slot->m_view = nullptr;
}

void COVPlayerView::paintEvent(QPaintEvent*)
{
    QImage image;
    double pixelAspect = 1.0;
    // Copied out so the drawing runs without holding up Present.
    m_slot->Take(&image, &pixelAspect);
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    const QRect target = OVPlayerFitRect(image.size(), pixelAspect, size());
    if (!target.isEmpty()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.drawImage(target, image);
    }
}
