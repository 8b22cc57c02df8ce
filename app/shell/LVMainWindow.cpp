/*
 * Passes Qt's close and window-state events on to the delegate, which may refuse a close; without
 * a delegate the window closes unasked.
 */
#include "LVMainWindow.h"

#include <QCloseEvent>

LVMainWindow::LVMainWindow(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("LVMainWindow"));
}

LVMainWindow::~LVMainWindow() = default;

void LVMainWindow::closeEvent(QCloseEvent* event)
{
    if (m_delegate && !m_delegate->windowShouldClose()) {
        event->ignore();
        return;
    }
    event->accept();
    if (m_delegate)
        m_delegate->windowWillClose();
}

void LVMainWindow::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || !m_delegate)
        return;
    const bool minimised = isMinimized();
    // Maximising also changes the window state, so only a flip of the remembered minimised flag is
    // reported.
    if (minimised == m_minimised)
        return;
    m_minimised = minimised;
    if (minimised)
        m_delegate->windowDidMiniaturize();
    else
        m_delegate->windowDidDeminiaturize();
}
