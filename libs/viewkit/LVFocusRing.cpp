/*
 * Draws one rectangular ring over whichever marked widget has the keyboard focus. Marking stores
 * two dynamic properties on the view and makes sure that a follower object hangs on the
 * application. On a focus change the follower reads those properties, watches the view and its
 * ancestors for geometry events, and places a ring widget that is a child of the view's window.
 */
#include "LVFocusRing.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QWidget>

namespace {

const char* const kMarked = "lvShowsFocusRing";
const char* const kAround = "lvFocusRingAround";
constexpr int kWidth = 2;

class FocusRing : public QWidget {
public:
    explicit FocusRing(QWidget* window) : QWidget(window)
    {
        setObjectName(QStringLiteral("LVFocusRing"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setPen(QPen(LVFocusRingColour(), kWidth));
        // A pen stroke straddles its line, so the rectangle is drawn in by half the width (1
        // pixel) to keep the stroke inside the widget.
        p.drawRect(QRectF(rect()).adjusted(kWidth / 2.0, kWidth / 2.0, -kWidth / 2.0, -kWidth / 2.0));
    }
};

// Follows the focus: places the ring over the visible part of a marked view.
class Follower : public QObject {
public:
    Follower() : QObject(qApp)
    {
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { follow(now); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            if (m_view)
                place();
            break;
        default: break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // Takes the filters off the old chain of ancestors first; otherwise widgets that no longer
    // matter would go on triggering place().
    void follow(QWidget* now)
    {
        for (QObject* o : m_watched)
            if (o)
                o->removeEventFilter(this);
        m_watched.clear();
        m_view = now && now->property(kMarked).toBool() ? now : nullptr;
        m_outside = false;
        if (m_view) {
            if (auto* around = qobject_cast<QWidget*>(m_view->property(kAround).value<QObject*>())) {
                m_view = around;
                m_outside = true;
            }
        }
        if (!m_view) {
            if (m_ring)
                m_ring->hide();
            return;
        }
        // Scrolling moves the view inside its viewport; resizing the viewport changes what shows.
        for (QWidget* w = m_view; w && !w->isWindow(); w = w->parentWidget()) {
            w->installEventFilter(this);
            m_watched.append(w);
        }
        place();
    }

    void place()
    {
        QWidget* window = m_view ? m_view->window() : nullptr;
        if (!window || !m_view->isVisible()) {
            if (m_ring)
                m_ring->hide();
            return;
        }
        // The view's rectangle cut by every ancestor, in the window's coordinates.
        QRect visible(m_view->mapTo(window, QPoint(0, 0)), m_view->size());
        // Grown before the clipping below, so that an outside ring is still cut by the ancestors:
        // a 100 by 20 view asks for 104 by 24.
        if (m_outside)
            visible.adjust(-kWidth, -kWidth, kWidth, kWidth);
        for (QWidget* w = m_view->parentWidget(); w && w != window; w = w->parentWidget())
            visible &= QRect(w->mapTo(window, QPoint(0, 0)), w->size());
        // A ring serves one window, so it is made anew when the focus goes to another; the pointer
        // is null if the old window took the ring with it.
        if (!m_ring || m_ring->parentWidget() != window) {
            delete m_ring.data();
            m_ring = new FocusRing(window);
        }
        // Two opposite strokes take 4 pixels, so a view scrolled almost or wholly out of sight
        // gets no ring.
        if (visible.width() <= 2 * kWidth || visible.height() <= 2 * kWidth) {
            m_ring->hide();
            return;
        }
        m_ring->setGeometry(visible);
        m_ring->show();
        m_ring->raise();
        m_ring->update();
    }

    QPointer<QWidget> m_view;
    bool m_outside = false; // the ring goes round m_view, not inside it
    QPointer<QWidget> m_ring;
    QList<QPointer<QObject>> m_watched;
};

// One follower per application, whichever library (each links the view kit) marks a view first.
void ensureFollower()
{
    static const QString name = QStringLiteral("LVFocusRingFollower");
    // Looked up by name on the application, because a static flag would exist once in each library
    // that links this code.
    if (qApp && !qApp->findChild<QObject*>(name, Qt::FindDirectChildrenOnly))
        (new Follower)->setObjectName(name);
}

} // namespace

void LVShowFocusRing(QWidget* view, QWidget* shownAround)
{
    if (!view)
        return;
    view->setProperty(kMarked, true);
    // Stored as QObject*, the type follow() reads back; null means a ring inside the view. The
    // pointer is kept raw, so shownAround must live as long as the view can take the focus.
    view->setProperty(kAround, QVariant::fromValue<QObject*>(shownAround));
    ensureFollower();
}

QColor LVFocusRingColour()
{
    return QColor(120, 190, 255);
}

QWidget* LVFocusRingWidget()
{
    QWidget* focus = QApplication::focusWidget();
    QWidget* ring = focus ? focus->window()->findChild<QWidget*>(QStringLiteral("LVFocusRing")) : nullptr;
    return ring && ring->isVisible() ? ring : nullptr;
}
