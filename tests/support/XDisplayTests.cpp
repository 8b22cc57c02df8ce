// The window tests' view of the X server, against windows of this process
// on a real server without a window manager: a process's shown windows and
// their stacking, and keys that go only where the focus is in the process.
#include "ProgramRun.h"
#include "XDisplay.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QWidget>
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <unistd.h>

#include <functional>
#include <vector>

namespace {

using zido::test::XDisplay;

// A window that keeps the keys pressed in it.
class KeyCounter : public QWidget {
public:
    std::vector<int> pressed;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        pressed.push_back(event->key());
        QWidget::keyPressEvent(event);
    }
};

// Waits, the application's events running, while it or the X server works.
bool settle(const std::function<bool()>& done)
{
    return zido::test::waitWhileWorking(done, std::chrono::milliseconds(5000),
                                        [] { QApplication::processEvents(QEventLoop::AllEvents, 20); });
}

bool isShown(XDisplay& x, XDisplay::WindowId id)
{
    for (const XDisplay::Shown& s : x.shownWindowsOf(::getpid()))
        if (s.window == id)
            return true;
    return false;
}

} // namespace

TEST(XDisplay, FindsTheProcesssShownWindowsAndTheirStacking)
{
    XDisplay x;
    ASSERT_TRUE(x.isOpen());
    QWidget a, b;
    a.setGeometry(100, 100, 300, 200);
    b.setGeometry(150, 150, 320, 210);
    a.show();
    b.show();
    const XDisplay::WindowId ida = a.winId(), idb = b.winId();
    ASSERT_TRUE(settle([&] { return isShown(x, ida) && isShown(x, idb); }));
    EXPECT_EQ(x.ownerOf(ida), long(::getpid()));
    EXPECT_EQ(x.topOf(ida), ida) << "without a window manager a window is its own top";
    for (const XDisplay::Shown& s : x.shownWindowsOf(::getpid()))
        if (s.window == idb)
            EXPECT_EQ(std::make_pair(s.width, s.height), std::make_pair(320, 210));

    // Qt's requests reach the server at its next flush: sync() sends them.
    a.raise();
    QGuiApplication::sync();
    EXPECT_TRUE(x.stackedOver(ida, idb));
    EXPECT_FALSE(x.stackedOver(idb, ida));
    b.raise();
    QGuiApplication::sync();
    EXPECT_TRUE(x.stackedOver(idb, ida));

    b.hide();
    QGuiApplication::sync();
    EXPECT_FALSE(isShown(x, idb)) << "a hidden window still counts as shown";
    EXPECT_TRUE(isShown(x, ida));
}

TEST(XDisplay, KeysGoOnlyWhileTheFocusIsInTheProcess)
{
    XDisplay x;
    ASSERT_TRUE(x.isOpen());
    KeyCounter w;
    w.setGeometry(200, 200, 240, 160);
    w.show();
    w.activateWindow();
    ASSERT_TRUE(settle([&] { return x.focusIn(w.winId()) && w.isActiveWindow(); })) << x.describeFocus();
    EXPECT_TRUE(x.focusOwnedBy(::getpid()));
    EXPECT_NE(x.describeFocus().find("of process " + std::to_string(::getpid())), std::string::npos)
        << x.describeFocus();

    // Refused, and nothing sent, for a process that does not have the focus;
    // the server keeps the order of keys, so a sent A would come before B.
    EXPECT_FALSE(x.pressKeyInto(long(::getpid()) + 1, XK_a));
    EXPECT_TRUE(x.pressKeyInto(::getpid(), XK_b, {XK_Shift_L}));
    ASSERT_TRUE(settle([&] { return !w.pressed.empty() && w.pressed.back() == Qt::Key_B; }))
        << "the key sent into the focused window never came";
    EXPECT_EQ(w.pressed, (std::vector<int>{Qt::Key_Shift, Qt::Key_B}));
}
