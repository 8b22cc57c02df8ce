#pragma once
// Keyboard checks for window tests: keys go where a user's keys go (the
// window's keyboard focus, shortcuts first), and a Tab walk records which
// controls take the focus and what each looks like with and without it.
#include <OVUI/OVContrast.h>

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QPointer>
#include <QTest>
#include <QWidget>

#include <vector>

namespace ovtest {

// Where keys typed into window go: its focus widget, else the window.
inline QWidget* keyboardFocusIn(QWidget* window)
{
    QWidget* focus = window->focusWidget();
    return focus ? focus : window;
}

// One key typed into window, at its keyboard focus.
inline void typeKey(QWidget* window, Qt::Key key, Qt::KeyboardModifiers mods = {})
{
    QTest::keyClick(keyboardFocusIn(window), key, mods);
    QApplication::processEvents();
}

// The control a focus stands for: the focus widget or its nearest ancestor
// with an object name (an unnamed inner part stands for its named owner).
inline QWidget* namedControl(QWidget* w)
{
    while (w && w->objectName().isEmpty() && !w->isWindow())
        w = w->parentWidget();
    return w;
}

struct FocusStop {
    QPointer<QWidget> control; // the focus widget at this stop
    QRect area;                // its rectangle in the window, with a margin for a ring drawn round it
    QImage focused;            // the window's pixels there while it has the focus
    QImage unfocused;          // the same pixels once the focus has moved on
};

// Tabs through window from its current focus until the focus is back where
// it started (at most maxSteps). Each stop keeps its pictures.
inline std::vector<FocusStop> tabWalk(QWidget* window, int maxSteps = 80)
{
    std::vector<FocusStop> stops;
    QApplication::processEvents();
    QWidget* first = window->focusWidget();
    if (!first)
        return stops;
    auto area = [window](QWidget* w) {
        return QRect(w->mapTo(window, QPoint(0, 0)), w->size()).adjusted(-4, -4, 4, 4) & window->rect();
    };
    QWidget* current = first;
    for (int i = 0; i < maxSteps; ++i) {
        FocusStop stop;
        stop.control = current;
        stop.area = area(current);
        stop.focused = window->grab(stop.area).toImage();
        typeKey(window, Qt::Key_Tab);
        QApplication::processEvents();
        stop.unfocused = window->grab(stop.area).toImage();
        stops.push_back(stop);
        current = window->focusWidget();
        if (!current || current == first)
            break;
    }
    return stops;
}

// Pixels that differ between two pictures of one size.
inline int differingPixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return a.width() * a.height();
    const QImage x = a.convertToFormat(QImage::Format_ARGB32), y = b.convertToFormat(QImage::Format_ARGB32);
    int n = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col)
            n += x.pixel(col, row) != y.pixel(col, row) ? 1 : 0;
    return n;
}

// Pixels whose look in a stands minRatio or more from the same pixel in b:
// a mark a user can see (the non-text contrast of WCAG 2.1, measured as WCAG
// 2.2 measures a focus indicator, pixel against the same pixel). strongest,
// when given, gets the highest ratio of any pixel (1 when none differ).
inline int pixelsApart(const QImage& a, const QImage& b, double minRatio = 3.0, double* strongest = nullptr)
{
    if (strongest)
        *strongest = 1.0;
    if (a.size() != b.size())
        return 0;
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    int n = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col) {
            if (x.pixel(col, row) == y.pixel(col, row))
                continue;
            const double ratio = contrastRatio(QColor(x.pixel(col, row)), QColor(y.pixel(col, row)));
            n += ratio >= minRatio ? 1 : 0;
            if (strongest && ratio > *strongest)
                *strongest = ratio;
        }
    return n;
}

} // namespace ovtest
