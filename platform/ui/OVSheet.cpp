#include "OVUI/OVSheet.h"

#include "OVUI/OVContrast.h"

#include <OVCoreLib/COVLocalizedStrings.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPainter>
#include <QPalette>
#include <QPointer>
#include <QPushButton>
#include <QEventLoop>
#include <QSet>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace {

// The style's focus outline is the one line a default button wears anyway,
// and the view kit's ring lives above this layer: a focused alert button
// draws its own ring, two pixels wide just inside its frame, on the face.
class AlertButton : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPushButton::paintEvent(event);
        if (!hasFocus())
            return;
        QPainter p(this);
        p.setPen(QPen(OVAlertFocusColour(palette()), 2));
        p.drawRect(QRectF(rect()).adjusted(2, 2, -2, -2));
    }
};

QMessageBox* makeAlert(QWidget* parent, const QString& title, const QString& message, const QStringList& buttons,
                       int escapeIndex)
{
    auto* box = new QMessageBox(parent);
    box->setIcon(QMessageBox::Warning);
    box->setWindowTitle(title);
    box->setText(message);
    box->setTextFormat(Qt::PlainText);
    const QStringList labels = buttons.isEmpty() ? QStringList{QStringLiteral("OK")} : buttons;
    QList<QPushButton*> added;
    for (int i = 0; i < labels.size(); ++i) {
        auto* b = new AlertButton(labels[i]);
        box->addButton(b, i == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole);
        b->setProperty("ovIndex", i);
        added.append(b);
        if (i == 0)
            box->setDefaultButton(b);
    }
    // With more than one reject button Qt finds no escape button of its own,
    // and Escape would do nothing: name it.
    const int escape = (escapeIndex >= 0 && escapeIndex < labels.size()) ? escapeIndex : labels.size() - 1;
    box->setEscapeButton(added.at(escape));
    box->setProperty("ovEscapeIndex", escape);
    return box;
}

// A closed sheet hands the keyboard back to the window it was over. Without
// this the keyboard goes nowhere until the user clicks that window's frame
// (no window manager, or one that does not refocus transients).
void returnKeyboard(const QDialog* sheet)
{
    QWidget* parent = sheet->parentWidget();
    QWidget* window = parent ? parent->window() : nullptr;
    if (window && window->isVisible() && !window->isActiveWindow())
        window->activateWindow();
}

int chosenIndex(const QMessageBox* box)
{
    const QAbstractButton* b = box->clickedButton();
    return b ? b->property("ovIndex").toInt() : -1;
}

// Alerts begun and not yet answered, oldest first. Two window-modal alerts
// over one window block each other and neither takes a key, so the alerts
// over a window and its sheets are shown one at a time, in the order begun;
// a modal alert (OVRunAlert) holds back every alert begun after it.
QList<QPointer<QMessageBox>>& pendingAlerts()
{
    static QList<QPointer<QMessageBox>> pending;
    return pending;
}

// The local loops of modal alerts waiting for their turn.
QList<QEventLoop*>& turnWaiters()
{
    static QList<QEventLoop*> waiters;
    return waiters;
}

constexpr const char* kModalRun = "ovModalRun";
// Set once the window an alert is over has been on screen: its closing then
// ends the alert, where a window not shown yet is waited for.
constexpr const char* kOverShown = "ovOverShown";
// Set on an alert begun before its window was shown, over a window that
// asked for it (OVAlertsWaitForWindow): it shows once that window is on
// screen (mapped and exposed), so that the window manager has activated the
// window before the alert comes up over it.
constexpr const char* kAwaitsWindow = "ovAwaitsWindow";
constexpr const char* kAlertsWait = "ovAlertsWaitForWindow";

// The outermost window above w: a window, its sheets and their alerts share it.
const QWidget* rootWindow(const QWidget* w)
{
    const QWidget* root = w ? w->window() : nullptr;
    while (root && root->parentWidget())
        root = root->parentWidget()->window();
    return root;
}

// The window an alert is over, or null for a free-standing one.
QWidget* overWindow(const QMessageBox* box)
{
    return box && box->parentWidget() ? box->parentWidget()->window() : nullptr;
}

QMessageBox* firstPendingOver(const QWidget* root)
{
    for (const QPointer<QMessageBox>& box : pendingAlerts())
        if (box && rootWindow(box->parentWidget()) == root)
            return box;
    return nullptr;
}

bool readyFor(const QMessageBox* box, const QWidget* window)
{
    if (!box->property(kAwaitsWindow).toBool())
        return true;
    return window->isVisible() && window->windowHandle() && window->windowHandle()->isExposed();
}

void showWaitingAlerts();

// Watches the windows alerts are over: one that comes on screen lets its
// alert show; a sheet that closes ends the alerts over it; one that becomes
// active while its alert is up hands the keys back to the alert (a window
// manager may activate the window after the alert that came up over it).
class AlertWindowWatcher : public QObject {
public:
    static AlertWindowWatcher& instance()
    {
        static auto* watcher = new AlertWindowWatcher;
        return *watcher;
    }

    void watch(QWidget* window)
    {
        if (!window || m_watched.contains(window))
            return;
        m_watched.insert(window);
        window->installEventFilter(this);
        connect(window, &QObject::destroyed, this, [this, window] { m_watched.remove(window); });
        watchExposure(window);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Show:
            if (auto* w = qobject_cast<QWidget*>(watched)) {
                for (const QPointer<QMessageBox>& box : pendingAlerts())
                    if (box && overWindow(box) == w)
                        box->setProperty(kOverShown, true);
                watchExposure(w);
            }
            QTimer::singleShot(0, qApp, showWaitingAlerts);
            break;
        case QEvent::Expose:
            QTimer::singleShot(0, qApp, showWaitingAlerts);
            break;
        case QEvent::Hide:
            // A sheet closed (or deleted) under its alerts; a main window
            // that goes ends the program, and its alerts with it.
            if (auto* w = qobject_cast<QWidget*>(watched); w && !w->isVisible() && w->parentWidget())
                endAlertsOver(w);
            break;
        case QEvent::WindowActivate:
            if (auto* w = qobject_cast<QWidget*>(watched)) {
                QMessageBox* box = firstPendingOver(rootWindow(w));
                if (box && box->isVisible() && !box->property(kModalRun).toBool()) {
                    QPointer<QMessageBox> guard(box);
                    QTimer::singleShot(0, box, [guard] {
                        if (guard && guard->isVisible() && !guard->isActiveWindow())
                            guard->activateWindow();
                    });
                }
            }
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void watchExposure(QWidget* window)
    {
        QWindow* handle = window->windowHandle();
        if (handle && !m_exposures.contains(handle)) {
            m_exposures.insert(handle);
            handle->installEventFilter(this);
            connect(handle, &QObject::destroyed, this, [this, handle] { m_exposures.remove(handle); });
        }
    }

    // The sheet an alert was about has closed: the alert is answered as its
    // escape button answers it, so its completion still runs.
    static void endAlertsOver(QWidget* window)
    {
        for (const QPointer<QMessageBox>& box : QList<QPointer<QMessageBox>>(pendingAlerts())) {
            if (!box || overWindow(box) != window || !box->property(kOverShown).toBool() ||
                box->property(kModalRun).toBool())
                continue;
            if (QAbstractButton* escape = box->escapeButton())
                escape->click();
        }
    }

    QSet<QWidget*> m_watched;
    QSet<QWindow*> m_exposures;
};

// The shown alert has the keys and its default button the focus, whatever
// the window manager does with a window that maps over an active one.
void showAlert(QMessageBox* box)
{
    box->open();
    box->raise();
    box->activateWindow();
    if (QPushButton* button = box->defaultButton())
        button->setFocus(Qt::ActiveWindowFocusReason);
}

// Shows the oldest waiting alert of every window that shows none, once that
// window is on screen; nothing shows behind a modal alert begun earlier.
void showWaitingAlerts()
{
    QList<QPointer<QMessageBox>>& pending = pendingAlerts();
    pending.removeAll(QPointer<QMessageBox>());
    QList<const QWidget*> roots;
    bool behindModal = false;
    for (const QPointer<QMessageBox>& box : QList<QPointer<QMessageBox>>(pending)) {
        if (!box)
            continue;
        const bool modal = box->property(kModalRun).toBool();
        const QWidget* root = rootWindow(box->parentWidget());
        const bool first = !roots.contains(root);
        roots << root;
        if (first && !modal && !behindModal && !box->isVisible()) {
            QWidget* over = overWindow(box);
            if (!over || readyFor(box, over))
                showAlert(box);
            else
                AlertWindowWatcher::instance().watch(over);
        }
        behindModal = behindModal || modal;
    }
    for (QEventLoop* loop : turnWaiters())
        loop->quit();
}

// A modal alert waits while an earlier alert over its window is up and can
// be answered (on top of every modal window); one buried under another
// modal window is not waited for, or the two would wait for each other.
bool mustWaitForTurn(const QMessageBox* box)
{
    const QMessageBox* first = firstPendingOver(rootWindow(box->parentWidget()));
    return first && first != box && first->isVisible() && QApplication::activeModalWidget() == first;
}

} // namespace

void OVAlertsWaitForWindow(QWidget* window)
{
    if (window)
        window->setProperty(kAlertsWait, true);
}

bool OVAlertPending(const QMessageBox* box)
{
    return box && pendingAlerts().contains(const_cast<QMessageBox*>(box));
}

bool OVAlertsPendingOver(const QWidget* window)
{
    return window && firstPendingOver(rootWindow(window));
}

QMessageBox* OVBeginAlertSheet(QWidget* window, const QString& title, const QString& message,
                               const QStringList& buttons, OVSheetCompletion done, int escapeIndex)
{
    // A sheet that has closed leaves its alert to the nearest window that is up.
    while (window && !window->window()->isVisible() && window->window()->parentWidget())
        window = window->window()->parentWidget();
    QMessageBox* box = makeAlert(window, title, message, buttons, escapeIndex);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    box->setProperty(kOverShown, window && window->window()->isVisible());
    box->setProperty(kAwaitsWindow, window && !window->window()->isVisible() &&
                                        window->window()->property(kAlertsWait).toBool());
    QObject::connect(box, &QMessageBox::finished, box, [box, done](int) {
        pendingAlerts().removeAll(box);
        // The next alert over the same window takes the keyboard instead.
        if (!firstPendingOver(rootWindow(box->parentWidget())))
            returnKeyboard(box);
        if (done)
            done(chosenIndex(box));
        showWaitingAlerts();
    });
    // An alert that goes with its window unanswered lets the next one show.
    QObject::connect(box, &QObject::destroyed, qApp, [] { QTimer::singleShot(0, qApp, showWaitingAlerts); });
    AlertWindowWatcher::instance().watch(overWindow(box));
    AlertWindowWatcher::instance().watch(const_cast<QWidget*>(rootWindow(window)));
    pendingAlerts().append(box);
    showWaitingAlerts();
    return box;
}

int OVRunAlert(QWidget* parent, const QString& title, const QString& message, const QStringList& buttons,
               int escapeIndex)
{
    QPointer<QMessageBox> box = makeAlert(parent, title, message, buttons, escapeIndex);
    box->setProperty(kModalRun, true);
    // An alert gone with its window before it was answered answers as Escape.
    int index = box->property("ovEscapeIndex").toInt();
    pendingAlerts().append(box);
    while (box && mustWaitForTurn(box)) {
        QEventLoop loop;
        turnWaiters().append(&loop);
        loop.exec();
        turnWaiters().removeAll(&loop);
    }
    if (box) {
        box->exec();
        if (box)
            index = chosenIndex(box);
        delete box.data();
    }
    pendingAlerts().removeAll(box);
    QTimer::singleShot(0, qApp, showWaitingAlerts);
    return index;
}

QColor OVAlertFocusColour(const QPalette& palette)
{
    const QColor ring = palette.color(QPalette::Highlight);
    for (QPalette::ColorRole back : {QPalette::Button, QPalette::Window})
        if (contrastRatio(ring, palette.color(back)) < 3.5)
            return palette.color(QPalette::ButtonText);
    return ring;
}

int OVSaveQuestionCode(int buttonIndex)
{
    switch (buttonIndex) {
    case 0:
        return 1;
    case 1:
        return 0;
    default:
        return -1;
    }
}

QMessageBox* OVBeginSaveQuestionSheet(QWidget* window, const QString& message, std::function<void(int code)> done)
{
    const auto text = [](const char* key) { return QString::fromUtf8(OVLocalizedString(key)); };
    return OVBeginAlertSheet(window, text("LV_C_WARNING"), message,
                             {text("LV_C_SAVE"), text("LV_C_NOSAVE"), text("LV_C_CANCEL")},
                             [done](int index) {
                                 if (done)
                                     done(OVSaveQuestionCode(index));
                             },
                             2);
}

void OVBeginSheet(QDialog* dialog, std::function<void(int result)> done)
{
    if (!dialog)
        return;
    dialog->setWindowModality(dialog->parentWidget() ? Qt::WindowModal : Qt::ApplicationModal);
    // One completion per opening: the connection removes itself.
    auto conn = std::make_shared<QMetaObject::Connection>();
    *conn = QObject::connect(dialog, &QDialog::finished, dialog, [conn, dialog, done](int result) {
        QObject::disconnect(*conn);
        returnKeyboard(dialog);
        if (done)
            done(result);
    });
    dialog->open();
}
