#pragma once
// The X server a window test runs on, as the test sees it through a
// connection of its own: which windows a process shows, where the keyboard
// focus and the stacking stand, and a user's keys and pointer sent through
// the server's test extension (XTest), so they go where a person's would.
// Xlib stays out of this header: its macros (KeyPress, None, Bool) clash
// with Qt's names. One thread uses an XDisplay at a time.
#include <string>
#include <vector>

struct _XDisplay;

namespace zido::test {

class XDisplay {
public:
    using WindowId = unsigned long; // an X window; 0 for none
    using KeySymbol = unsigned long; // an X key symbol (XK_... of X11/keysym.h)

    // Connects to DISPLAY; isOpen() tells whether that worked.
    XDisplay();
    ~XDisplay();
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;
    bool isOpen() const { return m_dpy != nullptr; }

    // The process that owns w or the nearest of its parents that says
    // (_NET_WM_PID, which Qt sets on its windows); 0 when none does.
    long ownerOf(WindowId w);
    // The child of the root window that holds w (its frame under a window
    // manager); 0 when w is gone.
    WindowId topOf(WindowId w);
    // The window holding the keyboard focus; 0 when none or the pointer's
    // root has it.
    WindowId focus();
    // Whether the keyboard focus lies in the top window that holds w.
    bool focusIn(WindowId w);
    // Whether the keyboard focus lies in a window of process pid.
    bool focusOwnedBy(long pid);
    // Whether above's top window is stacked over below's.
    bool stackedOver(WindowId above, WindowId below);

    struct Shown {
        WindowId window = 0; // the program's own window (inside a frame)
        int width = 0;
        int height = 0;
    };
    // The shown top-level windows of process pid, bottom to top.
    std::vector<Shown> shownWindowsOf(long pid);
    // Whether a window manager runs: it names its check window on the root.
    bool windowManagerRuns();
    // Where the keys go now, for a failure's message: the focus window, its
    // process and its name.
    std::string describeFocus();

    // The key code of a key symbol on the server's keyboard; 0 when none.
    unsigned keyCode(KeySymbol key);
    // key pressed and released with held down around it (XK_Control_L...);
    // false, and nothing sent, when the keyboard lacks one of them. The
    // server has them when this returns.
    bool pressKey(KeySymbol key, const std::vector<KeySymbol>& held = {});
    // As pressKey, but only when the keyboard focus lies in a window of
    // process pid as the server takes the keys: the server serves this
    // connection alone from that look to the keys, so no other client (a
    // window manager settling a new window's focus) moves the focus in
    // between. False, and nothing sent, when the focus is elsewhere.
    bool pressKeyInto(long pid, KeySymbol key, const std::vector<KeySymbol>& held = {});
    // The pointer moved to a point of the screen, a button pressed or released.
    void moveTo(int x, int y);
    void button(unsigned button, bool down);
    // A click of button at a point of the screen, or of window w.
    void clickAt(int x, int y, unsigned button = 1);
    void click(WindowId w, int x, int y);
    // What a window manager's close button sends.
    void close(WindowId w);
    // Sends what was asked without waiting for the server.
    void flush();

private:
    long pidOf(WindowId w);
    WindowId clientIn(WindowId w, long pid, int depth);

    _XDisplay* m_dpy = nullptr;
};

} // namespace zido::test
