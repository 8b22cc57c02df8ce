// A document handed over by a second start while the user has a file panel
// up, in the real application under a real X server, with and without a
// window manager: the panel stays over its window and keeps the keys (a
// name typed on the X server's keyboard reaches it), and the document waits
// until the panel is answered, then opens.
#include "JourneyDriver.h"
#include "ProgramRun.h"

#include "TestSupport.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QProcess>
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <xcb/xcb.h>

#include <cstdlib>

namespace {

using journey::Driver;
using journey::JourneyState;

// The child of the root window that holds w (its frame under a window manager).
Window topOf(Display* dpy, Window w)
{
    for (;;) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(dpy, w, &root, &parent, &children, &count))
            return None;
        if (children)
            XFree(children);
        if (parent == root || parent == None)
            return w;
        w = parent;
    }
}

// Whether above is stacked over below on the screen.
bool stackedOver(Display* dpy, Window above, Window below)
{
    const Window a = topOf(dpy, above), b = topOf(dpy, below);
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &count))
        return false;
    int ia = -1, ib = -1;
    for (unsigned i = 0; i < count; ++i) {
        ia = children[i] == a ? int(i) : ia;
        ib = children[i] == b ? int(i) : ib;
    }
    if (children)
        XFree(children);
    return ia >= 0 && ib >= 0 && ia > ib;
}

// Whether the X server's keyboard focus lies in window.
bool focusIn(Display* dpy, Window window)
{
    Window focus = None;
    int revert = 0;
    XGetInputFocus(dpy, &focus, &revert);
    return focus != None && focus != PointerRoot && topOf(dpy, focus) == topOf(dpy, window);
}

// On the GUI thread: a round trip on the application's own connection, so
// every request it made (a raise, a focus) has reached the X server.
void applicationRoundTrip()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (xcb_connection_t* c = x11 ? x11->connection() : nullptr)
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

} // namespace

TEST(HandoverPanel, TheOpenPanelKeepsTheKeysAndTheDocumentWaits)
{
    const char* exe = std::getenv("ZIDO_ZIDORAZI_EXE");
    ASSERT_NE(exe, nullptr);
    const QString manager = qEnvironmentVariable("ZIDO_XVFB_WINDOW_MANAGER");
    JourneyState s;
    s.root = QString::fromStdString(zido::test::makeTempFolder("handover-panel"));
    ASSERT_TRUE(journey::writeDevProject(s));
    Display* dpy = XOpenDisplay(nullptr);
    ASSERT_NE(dpy, nullptr);

    Driver d;
    EXPECT_EQ(d.windowManagerRuns(), !manager.isEmpty()) << "window manager: " << manager.toStdString();
    journey::runJourney(d, [&] {
        QPointer<QWidget> start = d.find(QStringLiteral("LVProjectManagerWindow"));
        if (!start || !d.realKey(start, Qt::Key_O, Qt::ControlModifier))
            return 3;
        QPointer<QFileDialog> panel;
        const bool up = d.waitFor([&] {
            panel = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            return panel && panel->isVisible() && panel->isActiveWindow();
        });
        if (!up) {
            ADD_FAILURE() << "the Open panel did not come up with the keys; windows:\n" << d.describeWindows().toStdString();
            return 3;
        }
        const Window panelId = d.get<Window>([&] { return panel ? Window(panel->winId()) : None; });
        const Window startId = d.get<Window>([&] { return start ? Window(start->winId()) : None; });

        // A second start hands a document over; it ends once it is taken.
        const zido::test::ProgramRun handed =
            zido::test::runProgram(QString::fromLocal8Bit(exe), {s.projectPath});
        EXPECT_TRUE(handed.succeeded) << handed.output.toStdString();
        d.gui(applicationRoundTrip);
        d.gui([] {});
        EXPECT_TRUE(focusIn(dpy, panelId)) << "the keys left the panel; windows:\n" << d.describeWindows().toStdString();
        EXPECT_TRUE(stackedOver(dpy, panelId, startId)) << "the start-up window covers its panel";
        if (!d.get<bool>([&] { return panel && panel->isActiveWindow(); })) {
            ADD_FAILURE() << "the panel is no longer the active window";
            return 3;
        }

        // The user types a name: it reaches the panel's name field.
        for (Qt::Key key : {Qt::Key_Z, Qt::Key_I, Qt::Key_D, Qt::Key_O})
            if (!d.realKey(QPointer<QWidget>(panel.data()), key))
                return 3;
        const QString typed = d.get<QString>([&] {
            auto* name = panel ? panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
            return name ? name->text() : QString();
        });
        EXPECT_EQ(typed, QStringLiteral("zido"));
        EXPECT_TRUE(focusIn(dpy, panelId));
        EXPECT_TRUE(stackedOver(dpy, panelId, startId));

        // Escape closes the panel; the document that waited opens then.
        if (!d.realKey(QPointer<QWidget>(panel.data()), Qt::Key_Escape))
            return 3;
        QPointer<QWidget> main = d.find(QStringLiteral("LVMainWindow"));
        EXPECT_TRUE(d.waitFor([&] {
            return main && main->isVisible() && main->windowTitle().endsWith(QFileInfo(s.projectPath).completeBaseName());
        })) << "the handed-over document did not open; windows:\n" << d.describeWindows().toStdString();
        return 0;
    });
    XCloseDisplay(dpy);
}
