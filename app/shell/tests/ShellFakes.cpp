// The fakes are header-only; this unit keeps their vtables in one place, and
// runs the start-up window for the tests that drive it.
#include "ShellFakes.h"

#include <QTimer>
#include <gtest/gtest.h>

namespace shelltest {

void runStartWindow(LVProjectManagerControl& pm, CLVSlideshowManager* project, const std::function<void()>& script)
{
    QTimer::singleShot(0, [&] { script(); });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        ADD_FAILURE() << "the start-up window is still up";
        pm.closeWindow();
    });
    guard.start(20000);
    pm.showProjectWindow(project);
}

} // namespace shelltest
