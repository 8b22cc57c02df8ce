#include "LVTestHooks.h"

#include "LVThumbnailService.h"
#include "LVVozudodivControl.h"
#include "Lumi_VistaAppDelegate.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QImage>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QSaveFile>
#include <QScreen>
#include <QSet>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <utility>

namespace {

// Lets a shown window reach the screen before it is grabbed.
constexpr int kSettleMs = 600;
// How often a wait for a settled state looks again, and for how many looks
// at most (so a window that never settles cannot keep the run alive; the
// test then fails on the missing picture, not on a picture taken early).
constexpr int kLookMs = 100;
constexpr int kMostLooks = 600;

// The application has nothing left to show: the launch work is done and
// every picture asked of the thumbnail service has arrived.
bool settled(const LVVozudodivControl* control)
{
    return control->isLaunchWorkDone() && LVThumbnailService::shared().isIdle();
}

// Calls then() once ready() holds, looking again every kLookMs; gives up
// after kMostLooks looks and calls then() all the same.
void whenReady(QObject* context, std::function<bool()> ready, std::function<void()> then, int looksLeft = kMostLooks)
{
    if (ready() || looksLeft <= 0) {
        then();
        return;
    }
    QTimer::singleShot(kLookMs, context, [context, ready = std::move(ready), then = std::move(then), looksLeft]() mutable {
        whenReady(context, std::move(ready), std::move(then), looksLeft - 1);
    });
}

class SnapshotFilter : public QObject {
public:
    SnapshotFilter(const QString& folder, QObject* parent) : QObject(parent), m_folder(folder) {}

    // A window shown but not yet grabbed once: a quit waits for it, so a
    // slow machine still leaves a picture of every window that came up.
    bool awaitingFirstGrab() const { return !m_ungrabbed.isEmpty(); }

    // Paints every window still up and grabs it: called once the
    // application has settled, this is the picture the test reads. False
    // while a window's grab has not reached the screen yet.
    bool grabSettled()
    {
        bool all = true;
        for (QWidget* w : std::as_const(m_seen)) {
            if (!w->isVisible())
                continue;
            all = grabNow(w) && all;
        }
        return all;
    }

    // The same for one window.
    bool grabNow(QWidget* w)
    {
        // Painted and flushed now, on the connection the grab then reads
        // back through, so the grab shows this state.
        w->repaint();
        if (!grab(w))
            return false;
        m_ungrabbed.remove(w);
        return true;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* w = static_cast<QWidget*>(watched);
            const Qt::WindowType type = w->windowType();
            if (w->isWindow() && type != Qt::Popup && type != Qt::ToolTip && !m_seen.contains(w)) {
                m_seen.insert(w);
                m_ungrabbed.insert(w);
                connect(w, &QObject::destroyed, this, [this, w] {
                    m_seen.remove(w);
                    m_ungrabbed.remove(w);
                });
                regrab(QPointer<QWidget>(w));
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // Grabbed again while it stays up, so a window that closes before the
    // quit still leaves its last picture.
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

// Quits once the application has settled and every window still up has
// been grabbed in that state, and no window that came up was left without
// a picture.
void quitWhenSettled(Lumi_VistaAppDelegate* delegate, LVVozudodivControl* control, QPointer<SnapshotFilter> snapshots)
{
    if (!snapshots) {
        delegate->requestQuit();
        return;
    }
    whenReady(
        delegate,
        [control, snapshots] {
            return snapshots && settled(control) && snapshots->grabSettled() && !snapshots->awaitingFirstGrab();
        },
        [delegate] { delegate->requestQuit(); });
}

// Presses the start-up window's Quit button once that window has shown and,
// with pictures asked for, been grabbed.
class StartWindowQuitter : public QObject {
public:
    StartWindowQuitter(int afterMs, QPointer<SnapshotFilter> snapshots, QObject* parent)
        : QObject(parent), m_afterMs(afterMs), m_snapshots(snapshots)
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType() &&
            watched->objectName() == QLatin1String("LVProjectManagerWindow")) {
            QPointer<QWidget> window(static_cast<QWidget*>(watched));
            QPointer<SnapshotFilter> snapshots = m_snapshots;
            QTimer::singleShot(m_afterMs, this, [this, window, snapshots] {
                whenReady(
                    this, [window, snapshots] { return !window || !snapshots || snapshots->grabNow(window); },
                    [window] { pressQuit(window); });
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    static void pressQuit(const QPointer<QWidget>& window)
    {
        QWidget* quit = window ? window->findChild<QWidget*>(QStringLiteral("LVProjectQuitButton")) : nullptr;
        if (!quit || !window->isVisible())
            return;
        const QPointF centre = QRectF(quit->rect()).center();
        const QPointF global = quit->mapToGlobal(centre);
        QMouseEvent press(QEvent::MouseButtonPress, centre, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(quit, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, centre, global, Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(quit, &release);
    }

    int m_afterMs;
    QPointer<SnapshotFilter> m_snapshots;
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
    // When the run was asked to end, on the system's steady clock (in
    // milliseconds), for a test that times the end of the process.
    const QString quitStamp = qEnvironmentVariable("ZIDORAZI_TEST_QUIT_STAMP");
    if (!quitStamp.isEmpty())
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, [quitStamp] {
            QSaveFile file(quitStamp);
            const auto now = std::chrono::steady_clock::now().time_since_epoch();
            if (file.open(QIODevice::WriteOnly)) {
                file.write(QByteArray::number(
                    static_cast<qlonglong>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count())));
                file.commit();
            }
        });
    bool ok = false;
    const int quitAfter = qEnvironmentVariableIntValue("ZIDORAZI_TEST_QUIT_AFTER_MS", &ok);
    if (ok && quitAfter >= 0) {
        qApp->installEventFilter(new StartWindowQuitter(quitAfter, snapshots, control));
        QObject::connect(control, &LVVozudodivControl::mainWindowShown, delegate,
                         [delegate, control, quitAfter, snapshots] {
                             QTimer::singleShot(quitAfter, delegate, [delegate, control, snapshots] {
                                 quitWhenSettled(delegate, control, snapshots);
                             });
                         });
    }
}
