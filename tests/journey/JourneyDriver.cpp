#include "JourneyDriver.h"

#include "OVUITestSupport.h"
#include "ProgramRun.h"
#include "XDisplay.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMetaObject>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QThread>
#include <QWindow>
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

// Counts, by X key code, the key presses the X server hands the
// application: a key sent through the server has arrived once its press or
// the shortcut check every press gets first has reached us (a shortcut
// takes the press itself).
class KeyArrivals : public QObject {
public:
    int seen(unsigned code) const { return code < 256 ? m_seen[code].load() : 0; }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::KeyPress || type == QEvent::ShortcutOverride) {
            const quint32 code = static_cast<QKeyEvent*>(event)->nativeScanCode();
            if (code > 0 && code < 256)
                ++m_seen[code];
        }
        return false;
    }

private:
    std::atomic<int> m_seen[256] = {};
};

} // namespace

namespace journey {

namespace {

void sleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

QString plain(QString text)
{
    return text.remove(QLatin1Char('&')).trimmed();
}

// The visible widgets named name, the active modal window's and the active
// window's first, then the most recently made window's.
QWidget* findVisible(QWidget* root, const QString& name)
{
    QList<QWidget*> roots;
    if (root) {
        roots << root;
    } else {
        if (QWidget* modal = QApplication::activeModalWidget())
            roots << modal;
        if (QWidget* active = QApplication::activeWindow())
            roots << active;
        const QWidgetList tops = QApplication::topLevelWidgets();
        for (auto it = tops.rbegin(); it != tops.rend(); ++it)
            if ((*it)->isVisible())
                roots << *it;
    }
    for (QWidget* r : roots) {
        if (!r->isVisible())
            continue;
        if (r->objectName() == name)
            return r;
        const QList<QWidget*> found = r->findChildren<QWidget*>(name);
        for (QWidget* w : found)
            if (w->isVisible())
                return w;
    }
    return nullptr;
}

template <class W>
W* visibleWindowOf()
{
    if (auto* modal = qobject_cast<W*>(QApplication::activeModalWidget()); modal && modal->isVisible())
        return modal;
    const QWidgetList tops = QApplication::topLevelWidgets();
    for (auto it = tops.rbegin(); it != tops.rend(); ++it)
        if (auto* w = qobject_cast<W*>(*it); w && w->isVisible())
            return w;
    return nullptr;
}

// A control the user acts on carries a spoken name: the widget itself, or
// the nearest named widget above an unnamed inner part (a list's viewport).
// Qt's own dialogs (file dialog, message box) name their parts themselves.
void expectSpoken(QWidget* w)
{
    if (!w || qobject_cast<QFileDialog*>(w->window()) || qobject_cast<QMessageBox*>(w->window()))
        return;
    QWidget* named = w;
    while (named && (named->objectName().isEmpty() || named->objectName().startsWith(QLatin1String("qt_"))) &&
           !named->isWindow())
        named = named->parentWidget();
    if (!named)
        return;
    EXPECT_FALSE(named->accessibleName().isEmpty())
        << "the control \"" << named->objectName().toStdString() << "\" (" << named->metaObject()->className()
        << ") has no accessible name";
}

// Where a user's keys go, as Qt routes them: a keyboard grab, else an open
// popup's focus widget (or the popup), else the active window's focus widget.
QWidget* keyboardFocus()
{
    if (QWidget* grabber = QWidget::keyboardGrabber())
        return grabber;
    if (QWidget* popup = QApplication::activePopupWidget())
        return popup->focusWidget() ? popup->focusWidget() : popup;
    return QApplication::focusWidget();
}

QString describeWidget(const QWidget* w)
{
    if (!w)
        return QStringLiteral("nothing");
    return QStringLiteral("\"%1\" (%2) in \"%3\"")
        .arg(w->objectName(), QString::fromLatin1(w->metaObject()->className()), w->window()->objectName());
}

// What a real press does before the widget sees it: the nearest widget
// under the pointer that takes the focus by a click gets it. The driver's
// clicks are sent to the widget, so it does this itself.
void focusAsAPressDoes(QWidget* w, QPoint pos)
{
    for (QWidget* f = w; f; f = f->parentWidget()) {
        QWidget* proxy = f;
        while (proxy->focusProxy())
            proxy = proxy->focusProxy();
        const bool takes = (f->focusPolicy() & Qt::ClickFocus) == Qt::ClickFocus &&
                           (proxy->focusPolicy() & Qt::ClickFocus) == Qt::ClickFocus;
        if (f->isEnabled() && f->rect().contains(pos) && takes) {
            f->setFocus(Qt::MouseFocusReason);
            return;
        }
        if (f->isWindow())
            return;
        pos += f->pos();
    }
}

// The X key a Qt key stands for; 0 for one the journey does not type.
zido::test::XDisplay::KeySymbol keysymFor(Qt::Key key)
{
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return XK_a + (key - Qt::Key_A);
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return XK_0 + (key - Qt::Key_0);
    switch (key) {
    case Qt::Key_Tab: return XK_Tab;
    case Qt::Key_Return: return XK_Return;
    case Qt::Key_Enter: return XK_KP_Enter;
    case Qt::Key_Escape: return XK_Escape;
    case Qt::Key_Space: return XK_space;
    case Qt::Key_Up: return XK_Up;
    case Qt::Key_Down: return XK_Down;
    case Qt::Key_Left: return XK_Left;
    case Qt::Key_Right: return XK_Right;
    case Qt::Key_Home: return XK_Home;
    case Qt::Key_End: return XK_End;
    case Qt::Key_PageUp: return XK_Prior;
    case Qt::Key_PageDown: return XK_Next;
    case Qt::Key_Minus: return XK_minus;
    case Qt::Key_Alt: return XK_Alt_L;
    default: return 0;
    }
}

QPoint centreOr(QWidget* w, QPoint pos)
{
    return pos.x() < 0 ? w->rect().center() : pos;
}

} // namespace

// The X server connection for a user's keys and pointer, used by the script thread.
struct Driver::XInput {
    zido::test::XDisplay display;
    KeyArrivals* arrivals = nullptr; // made on the GUI thread, lives with the application
};

Driver::Driver() : m_x(new XInput) {}

Driver::~Driver()
{
    delete m_x;
}

void Driver::gui(const std::function<void()>& fn)
{
    if (QThread::currentThread() == qApp->thread()) {
        fn();
        return;
    }
    QMetaObject::invokeMethod(qApp, fn, Qt::BlockingQueuedConnection);
}

void Driver::post(std::function<void()> fn)
{
    QMetaObject::invokeMethod(qApp, std::move(fn), Qt::QueuedConnection);
}

bool Driver::waitFor(const std::function<bool()>& done, int ms)
{
    // The application works on its own thread; this one only looks.
    return zido::test::waitWhileWorking([&] { return get<bool>(done); }, std::chrono::milliseconds(ms));
}

void Driver::pause(int ms)
{
    sleepMs(ms);
}

QPointer<QWidget> Driver::find(const QString& name, int ms)
{
    return findIn(QPointer<QWidget>(), name, ms);
}

QPointer<QWidget> Driver::findIn(const QPointer<QWidget>& root, const QString& name, int ms)
{
    const bool rooted = !root.isNull();
    QPointer<QWidget> found;
    waitFor(
        [&] {
            if (rooted && !root)
                return true;
            found = findVisible(root.data(), name);
            return !found.isNull();
        },
        ms);
    return found;
}

QPointer<QWidget> Driver::modalWindow(int ms)
{
    QPointer<QWidget> found;
    waitFor(
        [&] {
            QWidget* w = QApplication::activeModalWidget();
            found = w && w->isVisible() ? w : nullptr;
            return !found.isNull();
        },
        ms);
    return found;
}

void Driver::click(const QPointer<QWidget>& w, QPoint pos, Qt::KeyboardModifiers mods)
{
    gui([&] { expectSpoken(w); });
    post([w, pos, mods] {
        if (!w)
            return;
        focusAsAPressDoes(w, centreOr(w, pos));
        if (w)
            ovtest::click(w, centreOr(w, pos), mods);
    });
}

void Driver::click(const QString& name)
{
    QPointer<QWidget> w = find(name);
    EXPECT_TRUE(w) << "no visible widget \"" << name.toStdString() << "\"";
    click(w);
}

void Driver::doubleClick(const QPointer<QWidget>& w, QPoint pos)
{
    gui([&] { expectSpoken(w); });
    post([w, pos] {
        if (!w)
            return;
        focusAsAPressDoes(w, centreOr(w, pos));
        if (w)
            ovtest::doubleClick(w, centreOr(w, pos));
    });
}

// A person looks before typing: a window that has just opened takes the
// keyboard once the window manager makes it active, which on a busy machine
// comes late. Waits a bounded time, then fails with where the keys would go.
bool Driver::expectKeyboardIn(const QPointer<QWidget>& w)
{
    QString why;
    const bool ok = waitFor(
        [&] {
            QWidget* focus = keyboardFocus();
            if (w && focus && (focus == w || w->isAncestorOf(focus)))
                return true;
            why = QStringLiteral("keys meant for %1 would go to %2").arg(describeWidget(w), describeWidget(focus));
            return false;
        },
        5000);
    EXPECT_TRUE(ok) << why.toStdString();
    return ok;
}

bool Driver::key(const QPointer<QWidget>& w, Qt::Key key, Qt::KeyboardModifiers mods)
{
    gui([&] { expectSpoken(w); });
    if (!expectKeyboardIn(w))
        return false;
    post([key, mods] {
        if (QWidget* target = keyboardFocus())
            QTest::keyClick(target, key, mods);
    });
    gui([] {});
    return true;
}

bool Driver::type(const QPointer<QWidget>& w, const QString& text)
{
    gui([&] { expectSpoken(w); });
    if (!expectKeyboardIn(w))
        return false;
    post([text] {
        // Each character to wherever the focus is by then, as typed keys go.
        for (const QChar c : text)
            if (QWidget* target = keyboardFocus())
                QTest::keyClicks(target, QString(c));
    });
    // Lets the keys arrive before the script goes on.
    gui([] {});
    return true;
}

bool Driver::realKey(const QPointer<QWidget>& window, Qt::Key key, Qt::KeyboardModifiers mods)
{
    if (!get<bool>([&] { return window && window->isActiveWindow(); }) && !activate(window)) {
        ADD_FAILURE() << "keys meant for " << describeWidget(window).toStdString() << " would go to "
                      << describeWidget(get<QWidget*>([] { return keyboardFocus(); })).toStdString();
        return false;
    }
    const zido::test::XDisplay::KeySymbol sym = keysymFor(key);
    if (!sym) {
        ADD_FAILURE() << "no X key for Qt key " << key;
        return false;
    }
    zido::test::XDisplay& x = m_x->display;
    if (!x.isOpen()) {
        ADD_FAILURE() << "no X display for the keyboard";
        return false;
    }
    std::vector<zido::test::XDisplay::KeySymbol> held;
    if (mods & Qt::ControlModifier)
        held.push_back(XK_Control_L);
    if (mods & Qt::ShiftModifier)
        held.push_back(XK_Shift_L);
    const unsigned code = x.keyCode(sym);
    bool keyboardHasThem = code != 0;
    for (zido::test::XDisplay::KeySymbol k : held)
        keyboardHasThem = keyboardHasThem && x.keyCode(k) != 0;
    if (!keyboardHasThem) {
        ADD_FAILURE() << "the X keyboard has no key for Qt key " << key;
        return false;
    }
    if (!m_x->arrivals)
        gui([this] {
            m_x->arrivals = new KeyArrivals;
            m_x->arrivals->setParent(qApp);
            qApp->installEventFilter(m_x->arrivals);
        });
    const int before = m_x->arrivals->seen(code);
    // A person types once the window has the keyboard. The X server's focus
    // comes with the window manager, which under load may still be settling
    // a new window's focus (moving it to a window of its own and back) after
    // the application took the window for active: the keys go once the
    // server's focus is in this program, in the same breath as the look.
    const long self = static_cast<long>(::getpid());
    if (!zido::test::waitOnWorkers([&] { return x.pressKeyInto(self, sym, held); })) {
        ADD_FAILURE() << "the keys for Qt key " << key << " were not sent: the X server's focus stayed out of the "
                      << "application; " << x.describeFocus();
        return false;
    }
    // The server has the keys; the application has them once the key's
    // press reaches it, however long a loaded machine takes to read it (the
    // modifiers come before it). What it does runs on the turns after.
    if (!zido::test::waitOnWorkers([&] { return m_x->arrivals->seen(code) != before; }))
        ADD_FAILURE() << "the application never received the keys sent for Qt key " << key << "; "
                      << x.describeFocus() << "; the application's active window: "
                      << describeWidget(get<QWidget*>([] { return QApplication::activeWindow(); })).toStdString();
    gui([] {});
    gui([] {});
    return true;
}

QString Driver::focusName()
{
    // The focus comes with a window's activation, which the window server
    // may bring a while after the window shows: a modal window just shown
    // holds it once it has it.
    waitFor([] {
        QWidget* focus = keyboardFocus();
        QWidget* modal = QApplication::activeModalWidget();
        return focus && (!modal || modal == focus->window() || modal->isAncestorOf(focus));
    }, 2000);
    return get<QString>([] {
        QWidget* w = keyboardFocus();
        while (w && (w->objectName().isEmpty() || w->objectName().startsWith(QLatin1String("qt_"))) && !w->isWindow())
            w = w->parentWidget();
        return w ? w->objectName() : QString();
    });
}

bool Driver::tabTo(const QPointer<QWidget>& window, const QString& name, bool backwards, int max)
{
    for (int i = 0; i <= max; ++i) {
        if (focusName() == name)
            return true;
        if (i < max && !realKey(window, Qt::Key_Tab, backwards ? Qt::ShiftModifier : Qt::KeyboardModifiers()))
            return false;
    }
    ADD_FAILURE() << "Tab did not reach \"" << name.toStdString() << "\"; the focus is on \"" << focusName().toStdString()
                  << "\"";
    return false;
}

bool Driver::replaceText(const QPointer<QWidget>& w, const QString& text)
{
    gui([&] { expectSpoken(w); });
    if (!get<bool>([&] { QWidget* focus = keyboardFocus(); return w && focus && (focus == w || w->isAncestorOf(focus)); }))
        click(w); // a user clicks into the field first
    return key(w, Qt::Key_A, Qt::ControlModifier) && type(w, text) && key(w, Qt::Key_Return);
}

void Driver::choose(const QPointer<QWidget>& comboBox, const QString& text)
{
    auto* box = get<QComboBox*>([&] { return qobject_cast<QComboBox*>(comboBox.data()); });
    ASSERT_TRUE(box) << "not a combo box";
    gui([&] { expectSpoken(box); });
    const int index = get<int>([&] { return box->findText(text); });
    ASSERT_GE(index, 0) << "no entry \"" << text.toStdString() << "\"";
    click(comboBox);
    QPointer<QListView> list;
    ASSERT_TRUE(waitFor([&] {
        auto* view = qobject_cast<QListView*>(box->view());
        list = view && view->isVisible() ? view : nullptr;
        return !list.isNull();
    })) << "the combo box's list did not open";
    // The list opens with the current entry under the pointer; a click on it
    // within the double-click interval of the opening one is ignored.
    pause(get<int>([] { return QApplication::doubleClickInterval(); }) + 100);
    post([list, box, index] {
        if (!list || !box)
            return;
        const QModelIndex item = box->model()->index(index, box->modelColumn(), box->rootModelIndex());
        list->scrollTo(item);
        const QPoint at = list->visualRect(item).center();
        ovtest::click(list->viewport(), at);
    });
    EXPECT_TRUE(waitFor([&] { return box->currentIndex() == index && !box->view()->isVisible(); }))
        << "the entry was not chosen";
}

void Driver::drag(const QPointer<QWidget>& from, QPoint fromPos, const QPointer<QWidget>& to, QPoint toPos)
{
    QPoint start, end;
    gui([&] {
        if (from)
            start = from->mapToGlobal(centreOr(from, fromPos));
        if (to)
            end = to->mapToGlobal(centreOr(to, toPos));
    });
    ASSERT_TRUE(from && to) << "drag: a widget went away";
    gui([&] {
        expectSpoken(from);
        expectSpoken(to);
    });
    zido::test::XDisplay& x = m_x->display;
    ASSERT_TRUE(x.isOpen()) << "no X display for the pointer";
    auto moveTo = [&](QPoint p) { x.moveTo(p.x(), p.y()); };
    moveTo(start);
    sleepMs(150);
    x.button(1, true);
    sleepMs(150);
    // Past the start distance in small moves, then across, then a little
    // wiggle over the target so it sees the drag move.
    const int steps = 20;
    for (int i = 1; i <= steps; ++i) {
        const QPoint p = start + (end - start) * i / steps;
        moveTo(p);
        sleepMs(i < 4 ? 80 : 30);
    }
    for (int i = 0; i < 4; ++i) {
        moveTo(end + QPoint(i % 2, 1 - i % 2));
        sleepMs(60);
    }
    moveTo(end);
    sleepMs(200);
    x.button(1, false);
    sleepMs(300);
    // Moves the pointer out of the way, so hover effects stay out of shots.
    moveTo(QPoint(1430, 890));
    gui([] {});
}

bool Driver::windowManagerRuns()
{
    return m_x->display.windowManagerRuns();
}

zido::test::XDisplay& Driver::xDisplay()
{
    return m_x->display;
}

bool Driver::activate(const QPointer<QWidget>& window)
{
    if (get<bool>([&] { return !window || window->isActiveWindow(); }))
        return !window.isNull();
    // Without a window manager the X server's focus goes by real input: a
    // synthetic event carries no server time for Qt to ask for the focus with.
    const QPoint spot = get<QPoint>([&] { return window->mapToGlobal(QPoint(window->width() - 6, 4)); });
    zido::test::XDisplay& x = m_x->display;
    if (!x.isOpen())
        return false;
    x.clickAt(spot.x(), spot.y());
    x.moveTo(1430, 890);
    return waitFor([&] { return window && window->isActiveWindow(); }, 5000);
}

void Driver::menu(const QString& menuName, const QString& itemName)
{
    QPointer<QMenuBar> bar;
    QPointer<QMenu> popup;
    QAction* item = nullptr;
    QRect at;
    ASSERT_TRUE(waitFor([&] {
        auto* window = visibleWindowOf<QMainWindow>();
        bar = window ? window->menuBar() : nullptr;
        if (!bar)
            return false;
        for (QAction* a : bar->actions())
            if (a->menu() && a->menu()->objectName() == menuName) {
                popup = a->menu();
                at = bar->actionGeometry(a);
                return true;
            }
        return false;
    })) << "no menu \"" << menuName.toStdString() << "\"";
    post([bar, at] {
        if (bar)
            ovtest::click(bar, at.center());
    });
    ASSERT_TRUE(waitFor([&] {
        if (!popup || !popup->isVisible())
            return false;
        for (QAction* a : popup->actions())
            if (a->objectName() == itemName) {
                item = a;
                at = popup->actionGeometry(a);
                return true;
            }
        return false;
    })) << "no item \"" << itemName.toStdString() << "\" in menu \"" << menuName.toStdString() << "\"";
    EXPECT_TRUE(get<bool>([&] { return item->isEnabled(); }))
        << "\"" << menuName.toStdString() << " > " << itemName.toStdString() << "\" is disabled";
    post([popup, at] {
        if (!popup)
            return;
        // A menu triggers on a release that follows its own press.
        ovtest::mouseMove(popup, at.center());
        ovtest::click(popup, at.center());
    });
    waitFor([&] { return !popup || !popup->isVisible(); }, 5000);
}

QString Driver::alertText(int ms)
{
    QString text;
    waitFor(
        [&] {
            QMessageBox* box = visibleWindowOf<QMessageBox>();
            if (box)
                text = box->text() + (box->informativeText().isEmpty() ? QString() : "\n" + box->informativeText());
            return box != nullptr;
        },
        ms);
    return text;
}

void Driver::answerAlert(const QString& buttonText, int ms)
{
    QPointer<QAbstractButton> button;
    QStringList offered;
    const bool shown = waitFor(
        [&] {
            QMessageBox* box = visibleWindowOf<QMessageBox>();
            if (!box)
                return false;
            offered.clear();
            for (QAbstractButton* b : box->buttons()) {
                offered << plain(b->text());
                if (plain(b->text()) == buttonText)
                    button = b;
            }
            return true;
        },
        ms);
    ASSERT_TRUE(shown) << "no message box shown";
    ASSERT_TRUE(button) << "no button \"" << buttonText.toStdString() << "\" among "
                        << offered.join(", ").toStdString();
    QPointer<QWidget> w = get<QWidget*>([&] { return static_cast<QWidget*>(button.data()); });
    click(w);
    waitFor([&] { return !w || !w->isVisible(); }, 10000);
}

void Driver::answerFileDialog(const QStringList& paths, int ms)
{
    QPointer<QFileDialog> dialog;
    ASSERT_TRUE(waitFor(
        [&] {
            dialog = visibleWindowOf<QFileDialog>();
            return !dialog.isNull();
        },
        ms))
        << "no file dialog shown";
    QPointer<QLineEdit> field = get<QLineEdit*>([&] { return dialog->findChild<QLineEdit*>("fileNameEdit"); });
    ASSERT_TRUE(field) << "the file dialog has no name field";
    QString text;
    if (paths.size() == 1) {
        text = paths.first();
    } else {
        for (const QString& p : paths)
            text += QStringLiteral("\"%1\" ").arg(p);
    }
    // Typed at once (a path a character at a time would make the completer
    // chase every prefix), then Return as a user presses it.
    post([field, text] {
        if (!field)
            return;
        field->setFocus(Qt::OtherFocusReason);
        field->setText(text);
        QTest::keyClick(field, Qt::Key_Return);
    });
    EXPECT_TRUE(waitFor([&] { return !dialog || !dialog->isVisible(); }, 15000))
        << "the file dialog did not take \"" << text.toStdString() << "\"";
}

QImage Driver::grab(const QPointer<QWidget>& w)
{
    // On the screen first: a window not yet exposed shows nothing of its own.
    waitFor([&] {
        QWindow* handle = w ? w->window()->windowHandle() : nullptr;
        return !w || (handle && handle->isExposed());
    }, 30000);
    return get<QImage>([&] {
        if (!w)
            return QImage();
        // Painted and flushed now, through the connection the grab reads
        // back on: the picture is the window's state at this moment, not
        // whatever a loaded machine had got round to painting.
        w->window()->repaint();
        QScreen* screen = w->screen();
        const QPoint origin = w->mapToGlobal(QPoint(0, 0));
        return screen->grabWindow(0, origin.x(), origin.y(), w->width(), w->height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    });
}

QImage Driver::shot(const QPointer<QWidget>& w, const QString& name)
{
    // The window manager-less server paints a window a moment after it maps.
    pause(300);
    QPointer<QWidget> window = get<QWidget*>([&] { return w ? w->window() : nullptr; });
    const QImage image = grab(window);
    EXPECT_FALSE(image.isNull()) << "no picture of \"" << name.toStdString() << "\"";
    const QString file = QStringLiteral("%1-%2").arg(++m_shotNumber, 2, 10, QLatin1Char('0')).arg(name);
    const QString folder = QDir(ovtest::testOutputFolder()).filePath(QStringLiteral("Journey"));
    QDir().mkpath(folder);
    if (!image.isNull())
        image.save(QDir(folder).filePath(file + QStringLiteral(".png")));
    return image;
}

QString Driver::describeWindows()
{
    return get<QString>([] {
        QString out;
        std::function<void(QWidget*, int)> walk = [&](QWidget* w, int depth) {
            if (!w->isVisible())
                return;
            if (!w->objectName().isEmpty() || depth == 0) {
                out += QString(depth * 2, QLatin1Char(' ')) +
                       QStringLiteral("%1 \"%2\" [%3] %4,%5 %6x%7\n")
                           .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(), w->accessibleName())
                           .arg(w->x())
                           .arg(w->y())
                           .arg(w->width())
                           .arg(w->height());
            }
            for (QObject* c : w->children())
                if (c->isWidgetType())
                    walk(static_cast<QWidget*>(c), depth + 1);
        };
        for (QWidget* top : QApplication::topLevelWidgets())
            walk(top, 0);
        return out;
    });
}

bool Driver::applicationEnded() const
{
    return m_endedRuns > m_restarts;
}

int Driver::exitCode() const
{
    return m_exitCode;
}

bool Driver::waitForApplicationEnd(int ms)
{
    return zido::test::waitWhileWorking([this] { return applicationEnded(); }, std::chrono::milliseconds(ms));
}

bool Driver::runEnded(int exitCode)
{
    m_exitCode = exitCode;
    // The restart is counted first, so the script never sees an ended run
    // that is about to start again as the application's end.
    const bool again = m_restart.exchange(false);
    if (again)
        ++m_restarts;
    ++m_endedRuns;
    return again;
}

} // namespace journey
