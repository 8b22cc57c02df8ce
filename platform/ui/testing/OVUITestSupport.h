#pragma once
// Helpers for widget tests: render a widget offscreen into an image, keep the
// image as a PNG for looking at, and send mouse and key events the way a user
// would produce them. Positions are in the widget's own Qt coordinates.
#include <QColor>
#include <QImage>
#include <QPointF>
#include <QString>
#include <Qt>

#include <functional>

class QWidget;

namespace ovtest {

// The widget (and its children) painted into an ARGB32 image of its size over
// fill (transparent by default). Layouts and pending relayouts are settled first.
QImage renderWidget(QWidget* widget, const QColor& fill = Qt::transparent);

// Folder for rendered images: $ZIDO_TEST_OUTPUT, else "test-output" in the
// working folder of the test. Created when missing.
QString testOutputFolder();
// Saves image as <folder>/<name>.png; the path, or empty on failure.
QString saveRendering(const QImage& image, const QString& name);

// Runs the posted events, so queued set-up steps and relayouts happen.
void processEvents();
// Runs the event loop until done() is true (true), or, once ms have passed,
// the program and the window server have stopped working without it (false):
// a loaded machine that is still at it gets the time it needs.
bool waitUntil(const std::function<bool()>& done, int ms);
// Runs the event loop for ms, so a real window server catches up.
void settle(int ms);

void mousePress(QWidget* w, QPointF pos, Qt::KeyboardModifiers mods = {}, Qt::MouseButton button = Qt::LeftButton);
void mouseRelease(QWidget* w, QPointF pos, Qt::KeyboardModifiers mods = {}, Qt::MouseButton button = Qt::LeftButton);
void mouseDoubleClickEvent(QWidget* w, QPointF pos, Qt::MouseButton button = Qt::LeftButton);
// Press and release.
void click(QWidget* w, QPointF pos, Qt::KeyboardModifiers mods = {});
// Press, release, double-click, release: Qt's order for a double click.
void doubleClick(QWidget* w, QPointF pos);
// A move with no button held (hover), or with the left button held (drag).
void mouseMove(QWidget* w, QPointF pos, bool leftButtonHeld = false);
void enter(QWidget* w, QPointF pos);
void leave(QWidget* w);

// Sends a key press; true when the widget accepted it. text defaults to the
// key's character for letters, digits, Return and Backspace.
bool keyPress(QWidget* w, Qt::Key key, Qt::KeyboardModifiers mods = {}, const QString& text = QString(),
              quint32 nativeModifiers = 0);

// Colour of a pixel as 0xAARRGGBB, for readable comparisons.
unsigned pixelAt(const QImage& image, int x, int y);

} // namespace ovtest
