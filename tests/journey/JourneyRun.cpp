#include "JourneyDriver.h"

#include "LVApplicationMain.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <atomic>
#include <thread>

namespace journey {

int runJourney(Driver& d, const std::function<int()>& script)
{
    std::atomic<bool> done{false};
    std::thread thread([&] {
        const int code = script();
        // A script that did not quit the application ends it itself.
        if (!d.applicationEnded())
            d.post([code] { QCoreApplication::exit(code); });
        done = true;
    });
    int result = 0;
    do
        result = LVApplicationRun(QStringList{QStringLiteral("Zidorazi")} + d.arguments());
    while (d.runEnded(result));
    // The script's last checks may still ask the GUI thread for answers.
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    thread.join();
    QCoreApplication::processEvents();
    return result;
}

} // namespace journey
