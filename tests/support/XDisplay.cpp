/*
 * Answers questions about windows by asking the X server afresh each time over the connection
 * m_dpy, and sends input through XTest. childrenOf wraps the tree query; parentOf, and through it
 * ownerOf and topOf, climb towards the root, while clientIn searches downwards. Windows may vanish
 * between two requests, so a process-wide error handler turns those errors into failed calls,
 * which the walks read as 0 or an empty list. Public calls cope with a connection that did not
 * open; pidOf and clientIn leave that check to their callers.
 */
#include "XDisplay.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <cstdio>
#include <mutex>

namespace zido::test {

namespace {

// The handler in place before ours, which still gets every error other than a missing window or
// drawable.
XErrorHandler previousHandler = nullptr;

// A window that went away between two looks (a program ending, a menu
// closing) is no fault of the test; Xlib's default handler would end the
// process on it.
int forgiveGoneWindows(Display* dpy, XErrorEvent* error)
{
    if (error->error_code == BadWindow || error->error_code == BadDrawable)
        return 0;
    return previousHandler ? previousHandler(dpy, error) : 0;
}

void installErrorHandler()
{
    // Installed once per process: a second XSetErrorHandler would hand back forgiveGoneWindows as
    // the previous handler, and any other error would then call itself without end.
    static std::once_flag once;
    std::call_once(once, [] { previousHandler = XSetErrorHandler(forgiveGoneWindows); });
}

// The children of w, bottom to top, and its parent (0 when w is gone).
std::vector<Window> childrenOf(Display* dpy, Window w, Window* parentOut = nullptr)
{
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    std::vector<Window> result;
    if (parentOut)
        *parentOut = 0;
    // For a window that is gone the error is swallowed and the query returns 0, leaving an empty
    // list and a parent of 0.
    if (!XQueryTree(dpy, w, &root, &parent, &children, &count))
        return result;
    result.assign(children, children + count);
    if (children)
        XFree(children);
    if (parentOut)
        *parentOut = parent;
    return result;
}

Window parentOf(Display* dpy, Window w)
{
    Window parent = 0;
    childrenOf(dpy, w, &parent);
    return parent;
}

} // namespace

XDisplay::XDisplay()
{
    installErrorHandler();
    m_dpy = XOpenDisplay(nullptr);
}

XDisplay::~XDisplay()
{
    if (m_dpy)
        XCloseDisplay(m_dpy);
}

long XDisplay::pidOf(WindowId w)
{
    // True asks for an existing atom only. If the name was never interned on this server, no
    // window can carry the property.
    const Atom pidAtom = XInternAtom(m_dpy, "_NET_WM_PID", True);
    if (pidAtom == None)
        return 0;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    long pid = 0;
    // Xlib hands over format 32 items as C longs, even where a long has 64 bits, hence the read
    // through unsigned long. A property of another type comes back with a count of 0 and is
    // refused.
    if (XGetWindowProperty(m_dpy, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
            Success &&
        data && count == 1 && format == 32)
        pid = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
    if (data)
        XFree(data);
    return pid;
}

long XDisplay::ownerOf(WindowId w)
{
    if (!m_dpy)
        return 0;
    const Window root = DefaultRootWindow(m_dpy);
    // Ends at the root, or at 0 when a window on the way has vanished. A child widget's window
    // without a pid thus gets the pid of the nearest window above it.
    while (w && w != root) {
        if (const long pid = pidOf(w))
            return pid;
        w = parentOf(m_dpy, w);
    }
    return 0;
}

XDisplay::WindowId XDisplay::topOf(WindowId w)
{
    if (!m_dpy)
        return 0;
    const Window root = DefaultRootWindow(m_dpy);
    while (w && w != root) {
        const Window parent = parentOf(m_dpy, w);
        if (parent == 0)
            return 0;
        // For root > frame > client, a call with client moves up to frame and returns it, as
        // frame's parent is the root.
        if (parent == root)
            return w;
        w = parent;
    }
    return 0;
}

XDisplay::WindowId XDisplay::focus()
{
    if (!m_dpy)
        return 0;
    Window w = None;
    int revert = 0;
    XGetInputFocus(m_dpy, &w, &revert);
    // PointerRoot is the constant 1, not a real window, so it must not reach calls that take a
    // window id.
    return w == PointerRoot ? 0 : w;
}

bool XDisplay::focusIn(WindowId w)
{
    const WindowId f = focus();
    // topOf gives 0 for the root and for windows that are gone; without the last test two such
    // windows would count as the same.
    return f && w && topOf(f) == topOf(w) && topOf(w) != 0;
}

bool XDisplay::focusOwnedBy(long pid)
{
    const WindowId f = focus();
    return f && ownerOf(f) == pid;
}

bool XDisplay::stackedOver(WindowId above, WindowId below)
{
    if (!m_dpy)
        return false;
    const Window a = topOf(above), b = topOf(below);
    const std::vector<Window> tops = childrenOf(m_dpy, DefaultRootWindow(m_dpy));
    int ia = -1, ib = -1;
    // The server lists children bottom to top, so the higher index lies on top. With tops {7, 9},
    // 9 has index 1 and 7 index 0, so 9 is over 7. A window not in the list keeps -1 and makes the
    // answer false.
    for (size_t i = 0; i < tops.size(); ++i) {
        ia = tops[i] == a ? int(i) : ia;
        ib = tops[i] == b ? int(i) : ib;
    }
    return ia >= 0 && ib >= 0 && ia > ib;
}

// Searches depth first and returns the first window whose own pid matches. depth counts the levels
// still allowed below w: 3 looks at w, its children, grandchildren and great-grandchildren.
XDisplay::WindowId XDisplay::clientIn(WindowId w, long pid, int depth)
{
    if (pidOf(w) == pid)
        return w;
    if (depth == 0)
        return 0;
    for (Window child : childrenOf(m_dpy, w))
        if (const WindowId found = clientIn(child, pid, depth - 1))
            return found;
    return 0;
}

std::vector<XDisplay::Shown> XDisplay::shownWindowsOf(long pid)
{
    std::vector<Shown> shown;
    if (!m_dpy)
        return shown;
    for (Window top : childrenOf(m_dpy, DefaultRootWindow(m_dpy))) {
        XWindowAttributes a{};
        // Also skips a window that closed after the list was fetched.
        if (!XGetWindowAttributes(m_dpy, top, &a) || a.map_state != IsViewable)
            continue;
        // Under a window manager the program's window sits inside a frame
        // of a few windows.
        const WindowId client = clientIn(top, pid, 3);
        XWindowAttributes c{};
        // The size reported is the client's, without the frame's borders and title.
        if (client && XGetWindowAttributes(m_dpy, client, &c))
            shown.push_back({client, c.width, c.height});
    }
    return shown;
}

bool XDisplay::windowManagerRuns()
{
    if (!m_dpy)
        return false;
    const Atom check = XInternAtom(m_dpy, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None)
        return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // Asks for one 32-bit item, enough for a window id, and requires the type to be a window.
    const bool found = XGetWindowProperty(m_dpy, DefaultRootWindow(m_dpy), check, 0, 1, False, XA_WINDOW, &type,
                                          &format, &count, &after, &data) == Success &&
                       type == XA_WINDOW && count == 1;
    if (data)
        XFree(data);
    return found;
}

std::string XDisplay::describeFocus()
{
    if (!m_dpy)
        return "no X display";
    Window w = None;
    int revert = 0;
    // Asked directly rather than through focus(), which turns both "none" and "follows the
    // pointer" into 0.
    XGetInputFocus(m_dpy, &w, &revert);
    if (w == None)
        return "the keyboard focus is on no window";
    if (w == PointerRoot)
        return "the keyboard focus follows the pointer";
    if (w == DefaultRootWindow(m_dpy))
        return "the keyboard focus is on the root window";
    char id[32];
    std::snprintf(id, sizeof id, "0x%lx", static_cast<unsigned long>(w));
    std::string text = std::string("the keyboard focus is on window ") + id;
    char* name = nullptr;
    if (XFetchName(m_dpy, w, &name) && name)
        text += std::string(" \"") + name + "\"";
    if (name)
        XFree(name);
    const long pid = ownerOf(w);
    text += pid ? " of process " + std::to_string(pid) : std::string(" of no process that says which");
    return text;
}

unsigned XDisplay::keyCode(KeySymbol key)
{
    return m_dpy ? XKeysymToKeycode(m_dpy, key) : 0;
}

namespace {

// The key codes of key and held on dpy's keyboard, held first; empty when
// one is missing.
std::vector<KeyCode> keyCodes(Display* dpy, XDisplay::KeySymbol key, const std::vector<XDisplay::KeySymbol>& held)
{
    std::vector<KeyCode> codes;
    for (XDisplay::KeySymbol k : held)
        codes.push_back(XKeysymToKeycode(dpy, k));
    // The main key goes last; sendKeys takes it from the back and treats all before it as held.
    codes.push_back(XKeysymToKeycode(dpy, key));
    for (KeyCode c : codes)
        if (!c)
            return {};
    return codes;
}

void sendKeys(Display* dpy, const std::vector<KeyCode>& codes)
{
    const KeyCode key = codes.back();
    for (size_t i = 0; i + 1 < codes.size(); ++i)
        XTestFakeKeyEvent(dpy, codes[i], True, CurrentTime);
    XTestFakeKeyEvent(dpy, key, True, CurrentTime);
    XTestFakeKeyEvent(dpy, key, False, CurrentTime);
    // Releases the held keys in reverse. For {Ctrl, Shift, A} i starts at 2 and the body sees 1,
    // then 0: Shift, then Ctrl. With a single code the body never runs.
    for (size_t i = codes.size() - 1; i-- > 0;)
        XTestFakeKeyEvent(dpy, codes[i], False, CurrentTime);
}

} // namespace

bool XDisplay::pressKey(KeySymbol key, const std::vector<KeySymbol>& held)
{
    if (!m_dpy)
        return false;
    const std::vector<KeyCode> codes = keyCodes(m_dpy, key, held);
    if (codes.empty())
        return false;
    sendKeys(m_dpy, codes);
    XSync(m_dpy, False);
    return true;
}

bool XDisplay::pressKeyInto(long pid, KeySymbol key, const std::vector<KeySymbol>& held)
{
    if (!m_dpy)
        return false;
    const std::vector<KeyCode> codes = keyCodes(m_dpy, key, held);
    if (codes.empty())
        return false;
    // The key codes are worked out before the grab, so other clients are shut out only for the
    // focus check and the keys.
    XGrabServer(m_dpy);
    const bool there = focusOwnedBy(pid);
    if (there) {
        sendKeys(m_dpy, codes);
        // A round trip while the server is still ours: the keys have gone
        // where the focus was.
        XSync(m_dpy, False);
    }
    // Reached whether or not keys were sent. The ungrab is only queued until the XSync after it;
    // without that, other clients could stay blocked.
    XUngrabServer(m_dpy);
    XSync(m_dpy, False);
    return there;
}

void XDisplay::moveTo(int x, int y)
{
    if (!m_dpy)
        return;
    // Screen -1 means the screen the pointer is on now.
    XTestFakeMotionEvent(m_dpy, -1, x, y, CurrentTime);
    XFlush(m_dpy);
}

void XDisplay::button(unsigned button, bool down)
{
    if (!m_dpy)
        return;
    XTestFakeButtonEvent(m_dpy, button, down ? True : False, CurrentTime);
    XFlush(m_dpy);
}

void XDisplay::clickAt(int x, int y, unsigned button)
{
    if (!m_dpy)
        return;
    XTestFakeMotionEvent(m_dpy, -1, x, y, CurrentTime);
    XTestFakeButtonEvent(m_dpy, button, True, CurrentTime);
    XTestFakeButtonEvent(m_dpy, button, False, CurrentTime);
    // Waits until the server has processed the motion, press and release, unlike moveTo and
    // button, which only flush.
    XSync(m_dpy, False);
}

void XDisplay::click(WindowId w, int x, int y)
{
    if (!m_dpy)
        return;
    int rx = 0, ry = 0;
    Window child = None;
    // clickAt expects root coordinates: for a window at (100, 50), the point (10, 5) becomes (110,
    // 55).
    XTranslateCoordinates(m_dpy, w, DefaultRootWindow(m_dpy), x, y, &rx, &ry, &child);
    clickAt(rx, ry);
}

void XDisplay::close(WindowId w)
{
    if (!m_dpy)
        return;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(m_dpy, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(XInternAtom(m_dpy, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the event goes to the client that created w. It is a request, so
    // the program itself decides whether to close.
    XSendEvent(m_dpy, w, False, NoEventMask, &e);
    XSync(m_dpy, False);
}

void XDisplay::flush()
{
    if (m_dpy)
        XFlush(m_dpy);
}

} // namespace zido::test
