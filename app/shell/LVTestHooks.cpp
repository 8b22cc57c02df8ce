#include "LVTestHooks.h"

#include "LVVozudodivControl.h"
#include "Lumi_VistaAppDelegate.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QImage>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QSet>
#include <QTimer>
#include <QWidget>

namespace {

// Lets a shown window reach the screen before it is grabbed.
constexpr int kSettleMs = 600;

class SnapshotFilter : public QObject {
public:
    SnapshotFilter(const QString& folder, QObject* parent) : QObject(parent), m_folder(folder) {}

    // A window shown but not yet grabbed once: a quit waits for it, so a
    // slow machine still leaves a picture of every window that came up.
    bool awaitingFirstGrab() const { return !m_ungrabbed.isEmpty(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* w = static_cast<QWidget*>(watched);
            const Qt::WindowType type = w->windowType();
            if (w->isWindow() && type != Qt::Popup && type != Qt::ToolTip && !m_seen.contains(w)) {
                m_seen.insert(w);
                m_ungrabbed.insert(w);
                regrab(QPointer<QWidget>(w));
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // Grabbed again while it stays up, so the picture kept is the window's
    // last settled state even when pictures arrive late on a busy machine.
    void regrab(QPointer<QWidget> guard)
    {
        QWidget* window = guard.data();
        QTimer::singleShot(kSettleMs, this, [this, guard, window] {
            if (!guard || !guard->isVisible()) {
                m_ungrabbed.remove(window);
                return;
            }
            if (grab(guard))
                m_ungrabbed.remove(window);
            regrab(guard);
        });
    }

    // False while the window has not reached the screen yet: on a busy
    // machine its first grabs come back one flat colour (black), and such a
    // picture must neither count nor replace a real one.
    bool grab(QWidget* w)
    {
        QString name = w->objectName();
        if (name.isEmpty())
            name = QString::fromLatin1(w->metaObject()->className());
        QScreen* screen = w->screen();
        if (!screen)
            return false;
        const QImage picture = screen->grabWindow(w->winId()).toImage();
        if (isFlat(picture))
            return false;
        QDir().mkpath(m_folder);
        picture.save(QDir(m_folder).filePath(name + QStringLiteral(".png")));
        return true;
    }

    static bool isFlat(const QImage& picture)
    {
        if (picture.isNull())
            return true;
        const QRgb first = picture.pixel(0, 0);
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                if (picture.pixel(x, y) != first)
                    return false;
        return true;
    }

    QString m_folder;
    QSet<QWidget*> m_seen;
    QSet<QWidget*> m_ungrabbed;
};

// Quits once no shown window still waits for its first picture (bounded, so
// a window that never settles cannot keep the run alive).
void quitWhenGrabbed(Lumi_VistaAppDelegate* delegate, QPointer<SnapshotFilter> snapshots, int triesLeft)
{
    if (snapshots && snapshots->awaitingFirstGrab() && triesLeft > 0) {
        QTimer::singleShot(100, delegate, [delegate, snapshots, triesLeft] {
            quitWhenGrabbed(delegate, snapshots, triesLeft - 1);
        });
        return;
    }
    delegate->requestQuit();
}

// Presses the start-up window's Quit button once that window has shown.
class StartWindowQuitter : public QObject {
public:
    StartWindowQuitter(int afterMs, QObject* parent) : QObject(parent), m_afterMs(afterMs) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType() &&
            watched->objectName() == QLatin1String("LVProjectManagerWindow")) {
            QPointer<QWidget> window(static_cast<QWidget*>(watched));
            QTimer::singleShot(m_afterMs, this, [window] {
                QWidget* quit = window ? window->findChild<QWidget*>(QStringLiteral("LVProjectQuitButton")) : nullptr;
                if (!quit || !window->isVisible())
                    return;
                const QPointF centre = QRectF(quit->rect()).center();
                const QPointF global = quit->mapToGlobal(centre);
                QMouseEvent press(QEvent::MouseButtonPress, centre, global, Qt::LeftButton, Qt::LeftButton,
                                  Qt::NoModifier);
                QCoreApplication::sendEvent(quit, &press);
                QMouseEvent release(QEvent::MouseButtonRelease, centre, global, Qt::LeftButton, Qt::NoButton,
                                    Qt::NoModifier);
                QCoreApplication::sendEvent(quit, &release);
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    int m_afterMs;
};

} // namespace

void LVInstallTestHooks(LVVozudodivControl* control, Lumi_VistaAppDelegate* delegate)
{
    const QString folder = qEnvironmentVariable("ZIDORAZI_TEST_SNAPSHOT_DIR");
    QPointer<SnapshotFilter> snapshots;
    if (!folder.isEmpty()) {
        snapshots = new SnapshotFilter(folder, control);
        qApp->installEventFilter(snapshots);
    }
    // Opens a small window once the main window is up, for its picture.
    const QString open = qEnvironmentVariable("ZIDORAZI_TEST_OPEN");
    if (open == QLatin1String("about") || open == QLatin1String("thumbnails")) {
        QObject::connect(control, &LVVozudodivControl::mainWindowShown, control, [control, open] {
            QTimer::singleShot(300, control, [control, open] {
                if (open == QLatin1String("about"))
                    control->clickAbout(nullptr);
                else
                    control->OVTablabelControlDoubleClickThumbImage();
            });
        });
    }
    bool ok = false;
    const int quitAfter = qEnvironmentVariableIntValue("ZIDORAZI_TEST_QUIT_AFTER_MS", &ok);
    if (ok && quitAfter >= 0) {
        qApp->installEventFilter(new StartWindowQuitter(quitAfter, control));
        QObject::connect(control, &LVVozudodivControl::mainWindowShown, delegate, [delegate, quitAfter, snapshots] {
            QTimer::singleShot(quitAfter, delegate, [delegate, snapshots] { quitWhenGrabbed(delegate, snapshots, 300); });
        });
    }
}
