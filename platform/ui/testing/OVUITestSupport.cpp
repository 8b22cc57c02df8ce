/*
 * Drives widgets from tests without a user: it draws them into images and hands them mouse, hover
 * and key events. The input helpers build a Qt event and send it straight to the given widget, so
 * its handlers have run when the helper returns. Work that those handlers post is still waiting
 * then, and needs processEvents, settle or waitUntil.
 */
#include "OVUITestSupport.h"

#include "ProgramRun.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

namespace ovtest {

void processEvents()
{
    // Handling one event can post another, such as a relayout, so several rounds are run; a longer
    // chain needs waitUntil.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

bool waitUntil(const std::function<bool()>& done, int ms)
{
    return zido::test::waitWhileWorking(done, std::chrono::milliseconds(ms),
                                        [] { QApplication::processEvents(QEventLoop::AllEvents, 20); });
}

void settle(int ms)
{
    QElapsedTimer clock;
    clock.start();
    // processEvents returns as soon as nothing is pending, so the loop asks again until the time
    // is up.
    while (clock.elapsed() <= ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

QImage renderWidget(QWidget* widget, const QColor& fill)
{
    if (!widget)
        return {};
    // A widget that was never shown has no final style or layout yet. Both are settled before its
    // size is read for the image.
    widget->ensurePolished();
    if (widget->layout())
        widget->layout()->activate();
    processEvents();
    QImage image(widget->size(), QImage::Format_ARGB32);
    image.fill(fill);
    // The window background flag is left out, so fill stays visible where the widgets paint
    // nothing.
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

QString testOutputFolder()
{
    QString folder = qEnvironmentVariable("ZIDO_TEST_OUTPUT");
    if (folder.isEmpty())
        folder = QDir::current().absoluteFilePath(QStringLiteral("test-output"));
    QDir().mkpath(folder);
    return folder;
}

QString saveRendering(const QImage& image, const QString& name)
{
    const QString path = QDir(testOutputFolder()).absoluteFilePath(name + QStringLiteral(".png"));
    return image.save(path, "PNG") ? path : QString();
}

namespace {

void sendMouse(QWidget* w, QEvent::Type type, QPointF pos, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers mods)
{
    const QPointF global = w->mapToGlobal(pos);
    const QPointF inWindow = w->window() ? w->mapTo(w->window(), pos) : pos;
    QMouseEvent event(type, pos, inWindow, global, button, buttons, mods);
    // Sent directly, the event reaches w even when another widget covers that position.
    QCoreApplication::sendEvent(w, &event);
}

} // namespace

void mousePress(QWidget* w, QPointF pos, Qt::KeyboardModifiers mods, Qt::MouseButton button)
{
    sendMouse(w, QEvent::MouseButtonPress, pos, button, button, mods);
}

void mouseRelease(QWidget* w, QPointF pos, Qt::KeyboardModifiers mods, Qt::MouseButton button)
{
    // buttons is the state after the event, so a release reports none held.
    sendMouse(w, QEvent::MouseButtonRelease, pos, button, Qt::NoButton, mods);
}

void mouseDoubleClickEvent(QWidget* w, QPointF pos, Qt::MouseButton button)
{
    sendMouse(w, QEvent::MouseButtonDblClick, pos, button, button, {});
}

void click(QWidget* w, QPointF pos, Qt::KeyboardModifiers mods)
{
    mousePress(w, pos, mods);
    mouseRelease(w, pos, mods);
}

void doubleClick(QWidget* w, QPointF pos)
{
    mousePress(w, pos);
    mouseRelease(w, pos);
    // Qt delivers the second press of a double click as this event instead of a press.
    mouseDoubleClickEvent(w, pos);
    mouseRelease(w, pos);
}

void mouseMove(QWidget* w, QPointF pos, bool leftButtonHeld)
{
    const Qt::MouseButtons held = leftButtonHeld ? Qt::MouseButtons(Qt::LeftButton) : Qt::MouseButtons(Qt::NoButton);
    sendMouse(w, QEvent::MouseMove, pos, Qt::NoButton, held, {});
}

void enter(QWidget* w, QPointF pos)
{
    QEnterEvent event(pos, w->mapTo(w->window(), pos), w->mapToGlobal(pos));
    QCoreApplication::sendEvent(w, &event);
}

void leave(QWidget* w)
{
    QEvent event(QEvent::Leave);
    QCoreApplication::sendEvent(w, &event);
}

bool keyPress(QWidget* w, Qt::Key key, Qt::KeyboardModifiers mods, const QString& text, quint32 nativeModifiers)
{
    QString t = text;
    if (t.isEmpty()) {
        // Key_C is 2 past Key_A, giving "c", or "C" with Shift. Control leaves the plain letter,
        // so a test that wants a control character passes it as text.
        if (key >= Qt::Key_A && key <= Qt::Key_Z)
            t = QChar(char16_t(((mods & Qt::ShiftModifier) ? 'A' : 'a') + (key - Qt::Key_A)));
        else if (key >= Qt::Key_0 && key <= Qt::Key_9)
            t = QChar(char16_t('0' + (key - Qt::Key_0)));
        else if (key == Qt::Key_Return)
            t = QStringLiteral("\r");
        else if (key == Qt::Key_Backspace)
            t = QStringLiteral("\b");
    }
    QKeyEvent event(QEvent::KeyPress, key, mods, 0, 0, nativeModifiers, t);
    // Key events start out accepted. Clearing that first means a true result comes from a handler
    // that accepted the key, which can be a parent's, since Qt passes refused keys up.
    event.setAccepted(false);
    QCoreApplication::sendEvent(w, &event);
    return event.isAccepted();
}

unsigned pixelAt(const QImage& image, int x, int y)
{
    return image.pixel(x, y);
}

} // namespace ovtest
